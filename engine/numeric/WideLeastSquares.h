// Least-squares solutions to some 38 digits: the weighted sums of products of
// a design held in twice the extended type, and iterative refinement of a
// solution against them, with the extended factor of the same design as the
// approximate inverse. Where a fit's coefficients cancel one another (powers
// of x far from 0, an intercept far from the data), the extended type's 19
// digits leave too few; these sums and solutions keep them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

class GivensLeastSquares;

// An unevaluated sum hi + lo of two extended numbers that do not overlap:
// about 128 significant bits, with the extended type's range of exponents
// (weights of 1e-300 and 1e300 multiply without leaving it).
struct WideExtended {
    long double hi = 0, lo = 0;
    WideExtended() = default;
    WideExtended(long double v) : hi(v) {}  // NOLINT(google-explicit-constructor): exact
    WideExtended(long double h, long double l) : hi(h), lo(l) {}
    long double Value() const { return hi + lo; }
};

namespace wideext {

// Knuth's two-sum: s + e = a + b exactly.
inline WideExtended TwoSum(long double a, long double b) {
    const long double s = a + b;
    const long double back = s - a;
    return {s, (a - (s - back)) + (b - back)};
}

// s + e = a + b exactly, for |a| >= |b|.
inline WideExtended QuickTwoSum(long double a, long double b) {
    const long double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's split of a 64-bit significand into two halves of 32 bits.
inline void Split(long double a, long double& hi, long double& lo) {
    const long double c = 4294967297.0L * a;  // 2^32 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// a * b exactly, with b split already.
inline WideExtended TwoProduct(long double a, long double b, long double bh, long double bl) {
    const long double p = a * b;
    long double ah, al;
    Split(a, ah, al);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

}  // namespace wideext

// a * b exactly, for extended a and b (a product beyond the type's range
// stays infinite).
inline WideExtended ExactProduct(long double a, long double b) {
    long double bh, bl;
    wideext::Split(b, bh, bl);
    const WideExtended p = wideext::TwoProduct(a, b, bh, bl);
    return std::isfinite(p.hi) ? p : WideExtended(p.hi);
}
// a + b exactly.
inline WideExtended ExactSum2(long double a, long double b) { return wideext::TwoSum(a, b); }

inline WideExtended operator+(const WideExtended& a, const WideExtended& b) {
    WideExtended s = wideext::TwoSum(a.hi, b.hi);
    const WideExtended t = wideext::TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = wideext::QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return wideext::QuickTwoSum(s.hi, s.lo);
}
inline WideExtended operator-(const WideExtended& a) { return {-a.hi, -a.lo}; }
inline WideExtended operator-(const WideExtended& a, const WideExtended& b) { return a + (-b); }
inline WideExtended operator*(const WideExtended& a, long double b) {
    long double bh, bl;
    wideext::Split(b, bh, bl);
    WideExtended p = wideext::TwoProduct(a.hi, b, bh, bl);
    p.lo += a.lo * b;
    return wideext::QuickTwoSum(p.hi, p.lo);
}
WideExtended operator*(const WideExtended& a, const WideExtended& b);
WideExtended operator/(const WideExtended& a, const WideExtended& b);

// The weighted sums of a design's rows: the upper triangle of X'WX, X'Wy and
// y'Wy, each product formed exactly and added with its error. The sums are held
// as pairs of Doubles (about 106 bits, which the arithmetic of Doubles forms
// in a fraction of the extended type's time), scaled by a power of two near
// the first row's weight so that weights of 1e300 stay within range.
class WideGram {
public:
    void Reset(int columns);
    int Columns() const { return p_; }

    // One row: weight w, design values and then the dependent value, each
    // the unevaluated sum hi[j] + lo[j] (columns + 1 of them).
    void Include(long double w, const double* hi, const double* lo);
    // One row whose design is v-weighted powers of d = dh + dl: x[j] = lead
    // d^j, with w lead^2 given as `v` and w lead y as `u`. The powers are
    // formed in pairs of Doubles, so that they carry no rounding of the
    // extended type. With a lead of 1, y as the pair y[0] + y[1] gives the
    // row's w y^2 as u y; otherwise IncludeSquare gives it.
    void IncludePowers(const WideExtended& v, const WideExtended& u, double dh, double dl, const double* y);
    // A row's w y^2, given as wy times y = yh + yl.
    void IncludeSquare(const WideExtended& wy, double yh, double yl);

    // (X'WX)(i, j), either triangle, (X'Wy)(i) and y'Wy.
    WideExtended Gram(int i, int j) const;
    WideExtended Right(int i) const;
    WideExtended Square() const;

    // Whether the sums hold every row: rows whose weights lie within 1e16 of
    // one another (the weight as Include takes it, or w lead^2), every sum
    // finite, and no row handed over. Rows much lighter than the heaviest
    // would leave in them no more than rounding.
    bool HoldsEveryRow() const;
    // Whether a row of weight w (as Include or IncludePowers takes it) would
    // leave the sums holding every row.
    bool Takes(long double w) const {
        if (w == lastWeight_ || !scaled_) return true;
        w = std::fabs(w);
        return w == 0 || std::max(heaviest_, w) <= std::min(lightest_, w) * 1e16L;
    }
    // The factor of the rows summed so far (X'WX = Rbar' D Rbar, with theta
    // and the residual sum of squares), formed in WideExtended arithmetic and
    // rounded once to the extended type.
    void Factor(GivensLeastSquares& factor) const;
    // The same, for rows the sums cannot hold: the factor takes the rows
    // from here on, and these sums no longer hold every row.
    void HandOver(GivensLeastSquares& factor) {
        Factor(factor);
        handedOver_ = true;
    }
    bool HandedOver() const { return handedOver_; }

    // z solving (X'WX) z = rhs: the solution the factor gives, refined
    // against these sums (where they hold every row) until a step changes
    // nothing or stops shrinking.
    void Solve(const GivensLeastSquares& factor, const std::vector<WideExtended>& rhs,
               std::vector<WideExtended>& z) const;

private:
    int p_ = 0;
    bool powers_ = false;  // the sums are held as power sums
    // By rows, the upper triangle with X'Wy beside it and y'Wy last; or the
    // power sums 0..2(p-1), X'Wy apart with y'Wy after it. High and low
    // parts.
    std::vector<double> gramHi_, gramLo_, rightHi_, rightLo_;
    int scale_ = 0;            // the sums are the true ones times 2^-scale_
    long double unscale_ = 1;  // 2^-scale_
    bool scaled_ = false;
    bool handedOver_ = false;
    long double heaviest_ = 0, lightest_ = 0;
    long double lastWeight_ = 0;  // the weight Weigh took last
    bool fused_ = false;          // the processor has fused multiply-add
    std::vector<double> split_;   // a row's high parts split in halves, two numbers each
    void Weigh(long double w);
    WideExtended Unscaled(double hi, double lo) const;
    size_t At(int i, int j) const;  // (i, j) in the triangle with y beside it
};
