#include "numeric/WideLeastSquares.h"

#include <algorithm>
#include <cmath>

#include "numeric/LeastSquares.h"

namespace {

// Knuth's two-sum: s + e = a + b exactly.
inline Wide TwoSum(long double a, long double b) {
    const long double s = a + b;
    const long double back = s - a;
    return {s, (a - (s - back)) + (b - back)};
}

// s + e = a + b exactly, for |a| >= |b|.
inline Wide QuickTwoSum(long double a, long double b) {
    const long double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's split of a 64-bit significand into two halves of 32 bits.
inline void Split(long double a, long double& hi, long double& lo) {
    const long double c = 4294967297.0L * a;  // 2^32 + 1
    hi = c - (c - a);
    lo = a - hi;
}

inline Wide TwoProduct(long double a, long double b) {
    const long double p = a * b;
    if (!std::isfinite(p)) return {p, 0};
    long double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

}  // namespace

Wide ExactProduct(long double a, long double b) { return TwoProduct(a, b); }
Wide ExactSum2(long double a, long double b) { return TwoSum(a, b); }

Wide operator+(const Wide& a, const Wide& b) {
    Wide s = TwoSum(a.hi, b.hi);
    const Wide t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

Wide operator-(const Wide& a) { return {-a.hi, -a.lo}; }

Wide operator*(const Wide& a, long double b) {
    Wide p = TwoProduct(a.hi, b);
    p.lo += a.lo * b;
    return QuickTwoSum(p.hi, p.lo);
}

Wide operator*(const Wide& a, const Wide& b) {
    Wide p = TwoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}

Wide operator/(const Wide& a, const Wide& b) {
    // A quotient and the quotient of what it leaves.
    const long double q = a.hi / b.hi;
    const Wide r = a - b * q;
    return QuickTwoSum(q, r.Value() / b.Value());
}

void WideGram::Reset(int columns) {
    p_ = columns;
    powers_ = false;
    gram_.assign(static_cast<size_t>(columns) * static_cast<size_t>(columns + 1) / 2, Wide());
    right_.assign(static_cast<size_t>(columns), Wide());
    heaviest_ = 0;
    lightest_ = HUGE_VALL;
}

void WideGram::Weigh(long double w) {
    w = std::fabs(w);
    if (w == 0) return;
    heaviest_ = std::max(heaviest_, w);
    lightest_ = std::min(lightest_, w);
}

void WideGram::Include(long double w, const long double* x, long double y) {
    Weigh(w);
    Wide* g = gram_.data();
    for (int i = 0; i < p_; ++i) {
        const Wide wx = TwoProduct(w, x[i]);
        for (int j = i; j < p_; ++j, ++g) *g = *g + wx * x[j];
        right_[static_cast<size_t>(i)] = right_[static_cast<size_t>(i)] + wx * y;
    }
}

void WideGram::IncludePowers(const Wide& v, const Wide& u, long double d) {
    Weigh(v.hi);
    if (!powers_) {
        // 2p - 1 power sums take the place of the triangle.
        powers_ = true;
        gram_.assign(static_cast<size_t>(std::max(2 * p_ - 1, 1)), Wide());
    }
    Wide term = v;
    for (Wide& sum : gram_) {
        sum = sum + term;
        term = term * d;
    }
    term = u;
    for (Wide& sum : right_) {
        sum = sum + term;
        term = term * d;
    }
}

const Wide& WideGram::Gram(int i, int j) const {
    if (i > j) std::swap(i, j);
    if (powers_) return gram_[static_cast<size_t>(i + j)];
    // Row i starts after the rows 0..i-1 of p, p-1, ... entries.
    const size_t start = static_cast<size_t>(i) * static_cast<size_t>(2 * p_ - i + 1) / 2;
    return gram_[start + static_cast<size_t>(j - i)];
}

void WideGram::Solve(const GivensLeastSquares& factor, const std::vector<Wide>& rhs, std::vector<Wide>& z) const {
    const size_t p = static_cast<size_t>(p_);
    z.assign(p, Wide());
    std::vector<long double> step(p);
    // Columns are compared by their size in the fit: a step's part in a
    // column is |step| times the column's root sum of squares.
    std::vector<long double> size(p);
    for (size_t i = 0; i < p; ++i) size[i] = std::sqrt(std::fabs(Gram(static_cast<int>(i), static_cast<int>(i)).hi));
    long double previous = HUGE_VALL;
    const int rounds = HoldsEveryRow() ? 12 : 1;
    for (int round = 0; round < rounds; ++round) {
        // The residual of the system in Wide arithmetic, then the step from
        // the extended factor: (X'WX)^-1 = Rbar^-1 D^-1 Rbar^-T.
        for (size_t i = 0; i < p; ++i) {
            Wide r = rhs[i];
            for (size_t j = 0; j < p; ++j) r = r - Gram(static_cast<int>(i), static_cast<int>(j)) * z[j];
            step[i] = r.Value();
        }
        for (size_t i = 0; i < p; ++i) {
            long double v = step[i];
            for (size_t j = 0; j < i; ++j) v -= factor.Rbar(static_cast<int>(j), static_cast<int>(i)) * step[j];
            step[i] = v;
        }
        for (size_t i = 0; i < p; ++i) {
            const long double d = factor.D(static_cast<int>(i));
            step[i] = d > 0 ? step[i] / d : 0;
        }
        for (size_t i = p; i-- > 0;) {
            long double v = step[i];
            for (size_t j = i + 1; j < p; ++j) v -= factor.Rbar(static_cast<int>(i), static_cast<int>(j)) * step[j];
            step[i] = v;
        }
        long double change = 0, whole = 0;
        for (size_t i = 0; i < p; ++i) {
            change = std::max(change, std::fabs(step[i]) * size[i]);
            whole = std::max(whole, std::fabs(z[i].hi) * size[i]);
        }
        if (!std::isfinite(change)) break;
        // A step that does not shrink is the factor failing as an inverse
        // (or noise): the solution so far stands.
        if (round > 0 && !(change < previous)) break;
        for (size_t i = 0; i < p; ++i) z[i] = z[i] + Wide(step[i]);
        previous = change;
        if (change == 0 || change <= whole * 1e-36L) break;
    }
}
