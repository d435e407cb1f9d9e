// Numbers in two Doubles times a power of two, for sums of weighted products
// of deviations that may lie beyond a Double or below its normal numbers
// (values near 1e300, weights of 1e-300), and the figures formed from them.
// A power of two scales exactly, so arithmetic on the scaled parts rounds
// as that on the numbers themselves would: the figures are the same at any
// scale, and those of ordinary data are the ones formed without scaling.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

#include "numeric/MomentScaling.h"
#include "numeric/TwoDoubles.h"

// v 2^e.
struct Scaled {
    Wide v;
    int e = 0;
    // The same number with v.hi in [1, 2) (0 and non-finite ones as they are).
    Scaled Normal() const {
        if (v.hi == 0 || !std::isfinite(v.hi)) return *this;
        const int k = std::ilogb(v.hi);
        return {wide::Scale(v, -k), e + k};
    }
    double Value() const { return e == 0 ? v.Value() : std::ldexp(v.Value(), e); }
};

// The two numbers at the larger exponent, and that exponent.
inline int Aligned(const Scaled& a, const Scaled& b, Wide& va, Wide& vb) {
    const int e = a.v.hi == 0 ? b.e : (b.v.hi == 0 ? a.e : std::max(a.e, b.e));
    va = wide::Scale(a.v, a.e - e);
    vb = wide::Scale(b.v, b.e - e);
    return e;
}

// The moments' forms (wide::).
inline Scaled operator+(const Scaled& a, const Scaled& b) {
    Wide va, vb;
    const int e = Aligned(a, b, va, vb);
    return Scaled{wide::Add(va, vb), e}.Normal();
}
inline Scaled operator-(const Scaled& a) { return {wide::Neg(a.v), a.e}; }
inline Scaled operator*(const Scaled& a, const Scaled& b) { return Scaled{wide::Mul(a.v, b.v), a.e + b.e}.Normal(); }
inline Scaled operator/(const Scaled& a, const Scaled& b) { return Scaled{wide::Div(a.v, b.v), a.e - b.e}.Normal(); }
inline Scaled Sqrt(const Scaled& a) {
    const int odd = a.e & 1;
    return Scaled{wide::Sqrt(wide::Scale(a.v, odd)), (a.e - odd) / 2}.Normal();
}

// The paired differences' forms (TwoDoubles' operator+ and Over).
inline Scaled Plus(const Scaled& a, const Scaled& b) {
    Wide va, vb;
    const int e = Aligned(a, b, va, vb);
    return Scaled{va + vb, e}.Normal();
}
inline Scaled Over(const Scaled& a, const Scaled& b) { return Scaled{Over(a.v, b.v), a.e - b.e}.Normal(); }

// A running sum in two Doubles (WideSum) times 2^e. Terms given as they are
// go into s while e is 0; scaled ones move e where the sum and the term
// would lie too far from it, what the sum held then far below the term
// (some 2^-500 of it) being as nothing beside it.
struct ScaledSum {
    WideSum s;
    int e = 0;
    void Add(const Scaled& t) {
        if (t.v.hi == 0) return;
        const int top = std::max(s.hi == 0 ? INT_MIN : e + std::ilogb(s.hi), t.e + std::ilogb(t.v.hi));
        if (s.hi == 0 || std::abs(top - e) > 500) {
            s.hi = std::ldexp(s.hi, e - top);
            s.lo = std::ldexp(s.lo, e - top);
            e = top;
        }
        s.Add(wide::Scale(t.v, t.e - e));
    }
    // As the moments read it, and as the paired differences do (renormalized).
    Scaled Value() const { return Scaled{s.Value(), e}.Normal(); }
    Scaled Renormalized() const { return Scaled{TwoDoubles::Sum(s.hi, s.lo), e}.Normal(); }
    static ScaledSum Of(const Scaled& v) { return {{v.v.hi, v.v.lo}, v.e}; }
};

// x - y as held in two Doubles, times 2^e: halved where the difference
// would lie beyond a Double (halving values of that size is exact).
inline Scaled ScaledDifference(const DecimalValue& x, const DecimalValue& y) {
    const Wide d = WideDeviation(x, y);
    if (std::isfinite(d.hi)) return Scaled{d, 0}.Normal();
    const auto half = [](const DecimalValue& v) {
        return DecimalValue{std::ldexp(v.value, -1), std::ldexp(v.correction, -1)};
    };
    return Scaled{WideDeviation(half(x), half(y)), 1}.Normal();
}
