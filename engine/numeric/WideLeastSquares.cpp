#include "numeric/WideLeastSquares.h"

#include <algorithm>
#include <cmath>

#include "numeric/LeastSquares.h"

using wide::QuickTwoSum;
using wide::Split;
using wide::TwoSum;

namespace {

// Adds a term p + e (not necessarily normalised) to a running sum whose low
// part gathers the errors: the high parts' addition is exact, the low parts
// are added as they are, and the sum is normalised only when read.
inline void Accumulate(Wide& sum, long double p, long double e) {
    const long double s = sum.hi + p;
    const long double back = s - sum.hi;
    sum.lo += ((sum.hi - (s - back)) + (p - back)) + e;
    sum.hi = s;
}

// The error of a * b, with both split already.
inline long double ProductError(long double p, long double ah, long double al, long double bh, long double bl) {
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

}  // namespace

Wide operator*(const Wide& a, const Wide& b) {
    Wide p = ExactProduct(a.hi, b.hi);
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
    // Each value split once; w x(i) is exact as a Wide, and its high part
    // split once for its row of products.
    long double high[kMostSplit + 1], low[kMostSplit + 1];
    const bool split = p_ < kMostSplit;
    if (split) {
        for (int j = 0; j < p_; ++j) Split(x[j], high[j], low[j]);
        Split(y, high[p_], low[p_]);
    }
    Wide* g = gram_.data();
    for (int i = 0; i < p_; ++i) {
        const Wide wx = ExactProduct(w, x[i]);
        if (split) {
            long double h, l;
            Split(wx.hi, h, l);
            for (int j = i; j < p_; ++j, ++g) {
                const long double product = wx.hi * x[j];
                Accumulate(*g, product, ProductError(product, h, l, high[j], low[j]) + wx.lo * x[j]);
            }
            const long double product = wx.hi * y;
            Accumulate(right_[static_cast<size_t>(i)], product,
                       ProductError(product, h, l, high[p_], low[p_]) + wx.lo * y);
        } else {
            for (int j = i; j < p_; ++j, ++g) {
                const Wide t = wx * x[j];
                Accumulate(*g, t.hi, t.lo);
            }
            const Wide t = wx * y;
            Accumulate(right_[static_cast<size_t>(i)], t.hi, t.lo);
        }
    }
}

void WideGram::IncludePowers(const Wide& v, const Wide& u, long double d) {
    Weigh(v.hi);
    if (!powers_) {
        // 2p - 1 power sums take the place of the triangle.
        powers_ = true;
        gram_.assign(static_cast<size_t>(std::max(2 * p_ - 1, 1)), Wide());
    }
    long double dh, dl;
    Split(d, dh, dl);
    // Each term is the one before times d, normalised.
    const auto next = [&](const Wide& term) {
        const long double product = term.hi * d;
        long double h, l;
        Split(term.hi, h, l);
        return QuickTwoSum(product, ProductError(product, h, l, dh, dl) + term.lo * d);
    };
    Wide term = v;
    for (Wide& sum : gram_) {
        Accumulate(sum, term.hi, term.lo);
        term = next(term);
    }
    term = u;
    for (Wide& sum : right_) {
        Accumulate(sum, term.hi, term.lo);
        term = next(term);
    }
}

Wide WideGram::Gram(int i, int j) const {
    if (i > j) std::swap(i, j);
    // Row i starts after the rows 0..i-1 of p, p-1, ... entries.
    const Wide& sum =
        powers_ ? gram_[static_cast<size_t>(i + j)]
                : gram_[static_cast<size_t>(i) * static_cast<size_t>(2 * p_ - i + 1) / 2 + static_cast<size_t>(j - i)];
    return QuickTwoSum(sum.hi, sum.lo);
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
