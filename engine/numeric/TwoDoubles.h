// A number in two Doubles for statistics formed from exact or nearly exact
// sums and rounded once at the end.
#pragma once

#include <cmath>

#include "numeric/Numerics.h"

// A number held as the unevaluated sum of two Doubles, hi + lo, some 2^-104
// of it lost in each operation (Dekker's and Knuth's error-free forms).
struct TwoDoubles {
    double hi = 0, lo = 0;
    double Value() const { return hi + lo; }
    static TwoDoubles Sum(double a, double b) {
        const double s = a + b;
        const double back = s - a;
        return {s, (a - (s - back)) + (b - back)};
    }
    static TwoDoubles Product(double a, double b) {
        const double p = a * b;
        return {p, std::fma(a, b, -p)};
    }
    static TwoDoubles Of(unsigned __int128 v) {
        const auto hi = static_cast<double>(v);
        const auto whole = static_cast<unsigned __int128>(hi);
        const double lo = v >= whole ? static_cast<double>(v - whole) : -static_cast<double>(whole - v);
        return Sum(hi, lo);
    }
    TwoDoubles operator+(const TwoDoubles& o) const {
        const TwoDoubles s = Sum(hi, o.hi);
        return Sum(s.hi, s.lo + lo + o.lo);
    }
    TwoDoubles operator*(const TwoDoubles& o) const {
        const TwoDoubles p = Product(hi, o.hi);
        return Sum(p.hi, p.lo + (hi * o.lo + lo * o.hi));
    }
    TwoDoubles operator*(double f) const {
        const TwoDoubles p = Product(hi, f);
        return Sum(p.hi, p.lo + lo * f);
    }
};

// The name the moments' sums give a TwoDoubles.
using Wide = TwoDoubles;

// A running sum of terms given as Wide, error-free but for the roundings of
// lo, some 2^-104 of the terms.
struct WideSum {
    double hi = 0, lo = 0;
    [[gnu::always_inline]] void Add(double t, double tLow) {
        const double s = hi + t;
        const double back = s - hi;
        lo += ((hi - (s - back)) + (t - back)) + tLow;
        hi = s;
    }
    [[gnu::always_inline]] void Add(const Wide& t) { Add(t.hi, t.lo); }
    Wide Value() const { return {hi, lo}; }
};

// A running sum in two Doubles as a TwoDoubles.
inline TwoDoubles ValueOf(const WideSum& s) { return TwoDoubles::Sum(s.hi, s.lo); }

// a / b: the quotient of the leading parts, corrected by the remainder.
inline TwoDoubles Over(const TwoDoubles& a, const TwoDoubles& b) {
    const double q = a.hi / b.hi;
    const TwoDoubles back = b * q;
    const double rest = ((a.hi - back.hi) - back.lo + a.lo) / b.hi;
    return TwoDoubles::Sum(q, rest);
}

inline TwoDoubles Over(const TwoDoubles& a, double b) { return Over(a, TwoDoubles{b, 0}); }

// An exact sum in two Doubles: its value and what that rounding left.
inline TwoDoubles InTwo(const ExactSum& s) {
    ExactSum rest = s;
    const double hi = s.Value();
    rest.Add(-hi);
    return TwoDoubles::Sum(hi, rest.Value());
}

// Arithmetic on Wide values for the moments' final forms (not the hot loop).
// Add adds the low parts in another order than operator+ does, and Div
// corrects by the whole remainder, as the moments' figures were first formed.
namespace wide {

inline Wide Add(const Wide& a, const Wide& b) {
    const Wide s = TwoDoubles::Sum(a.hi, b.hi);
    return TwoDoubles::Sum(s.hi, s.lo + (a.lo + b.lo));
}

inline Wide Neg(const Wide& a) { return {-a.hi, -a.lo}; }

inline Wide Mul(const Wide& a, const Wide& b) { return a * b; }

inline Wide Div(const Wide& a, const Wide& b) {
    const double q = a.hi / b.hi;
    if (!std::isfinite(q) || q == 0) return TwoDoubles::Sum(q, a.lo / b.hi);
    // The remainder a - q b, whose leading parts cancel exactly.
    const Wide r = Add(a, Neg(Mul(b, {q, 0})));
    return TwoDoubles::Sum(q, r.Value() / b.hi);
}

inline Wide Sqrt(const Wide& a) {
    if (!(a.hi > 0)) return {};
    const double r = std::sqrt(a.hi);
    if (!std::isfinite(r)) return {r, 0};
    // One Newton step from the rounded root: r + (a - r^2) / 2r.
    const Wide rest = Add(a, Neg(Mul({r, 0}, {r, 0})));
    return TwoDoubles::Sum(r, rest.Value() / (2 * r));
}

inline Wide Scale(const Wide& a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }

inline Wide Of(const ExactSum& s) {
    double hi = 0, mid = 0;
    if (s.Running(hi, mid)) return TwoDoubles::Sum(hi, mid);
    const double v = s.Value();
    ExactSum rest = s;
    rest.Add(-v);
    return {v, rest.Value()};
}

}  // namespace wide
