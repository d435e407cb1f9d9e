/*
 * Fits weighted least squares one row at a time by Givens rotations without square roots. The
 * factor is kept as diagonal weights d_, the entries above the unit diagonal packed row by row in
 * rbar_, and the rotated response theta_. Reset or Assign sets the size first. Include then folds
 * in each row and adds what remains of it to sse_. Solve back-substitutes the coefficients, while
 * InverseRbar and ColumnSs read the same packed factor.
 */
#include "numeric/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

void GivensLeastSquares::Reset(int columns) {
    p_ = columns;
    d_.assign(static_cast<size_t>(columns), 0.0L);
    theta_.assign(static_cast<size_t>(columns), 0.0L);
    // Only the entries above the unit diagonal are stored, p(p-1)/2 of them: 6 for 4 columns.
    rbar_.assign(static_cast<size_t>(columns) * static_cast<size_t>(std::max(columns - 1, 0)) / 2, 0.0L);
    sse_ = 0;
    noise_ = 0;
}

void GivensLeastSquares::Assign(std::vector<long double> d, std::vector<long double> rbar,
                                std::vector<long double> theta, long double sse, long double noise) {
    // The column count comes from d, so rbar must hold p(p-1)/2 entries and theta p.
    p_ = static_cast<int>(d.size());
    d_ = std::move(d);
    rbar_ = std::move(rbar);
    theta_ = std::move(theta);
    sse_ = sse;
    noise_ = noise;
}

// The row x is overwritten in place as each pivot removes its part, and w shrinks by cbar at every
// pivot the row touches.
void GivensLeastSquares::Include(long double w, long double* x, long double y) {
    long double* rbar = rbar_.data();
    const long double size = y;
    for (int i = 0; i < p_; ++i) {
        // A row absorbed whole into a new pivot leaves no residual.
        if (w == 0) return;
        const long double xi = x[i];
        if (xi == 0) {
            // A skipped pivot still moves past its p-i-1 packed entries, so rbar stays on the
            // right row.
            rbar += p_ - i - 1;
            continue;
        }
        const long double di = d_[static_cast<size_t>(i)];
        const long double dpi = di + w * xi * xi;
        const long double cbar = di / dpi;
        const long double sbar = w * xi / dpi;
        // On an empty pivot (di = 0), cbar is 0 and w becomes 0, so the row stops at the next step
        // without adding to sse_.
        w *= cbar;
        d_[static_cast<size_t>(i)] = dpi;
        for (int k = i + 1; k < p_; ++k, ++rbar) {
            const long double xk = x[k];
            x[k] = xk - xi * *rbar;
            *rbar = cbar * *rbar + sbar * xk;
        }
        const long double yk = y;
        y = yk - xi * theta_[static_cast<size_t>(i)];
        theta_[static_cast<size_t>(i)] = cbar * theta_[static_cast<size_t>(i)] + sbar * yk;
    }
    // What is left of y after every pivot is the row's residual, added at the weight that remains.
    sse_ += w * y * y;
    constexpr long double eps = std::numeric_limits<long double>::epsilon();
    // Adds the rounding scale of the row's y, eps times its size squared, at the final weight.
    noise_ += w * (eps * size) * (eps * size);
}

long double GivensLeastSquares::Rbar(int i, int j) const {
    if (j == i) return 1;
    if (j < i) return 0;
    // Row i starts after the rows 0..i-1 of p-1, p-2, ... entries.
    const size_t start = static_cast<size_t>(i) * static_cast<size_t>(2 * p_ - i - 1) / 2;
    return rbar_[start + static_cast<size_t>(j - i - 1)];
}

long double GivensLeastSquares::ColumnSs(int j, int first) const {
    // Gives the column's squared length in the weighted factor, counting only rows from first to
    // j.
    long double ss = d_[static_cast<size_t>(j)];
    for (int i = first; i < j; ++i) {
        const long double r = Rbar(i, j);
        ss += d_[static_cast<size_t>(i)] * r * r;
    }
    return ss;
}

bool GivensLeastSquares::Solve(std::vector<long double>& b) const {
    b.assign(static_cast<size_t>(p_), 0.0L);
    for (int i = p_ - 1; i >= 0; --i) {
        // A zero, negative or NaN pivot returns false, with the entries above i solved and the
        // rest left at 0.
        if (!(d_[static_cast<size_t>(i)] > 0)) return false;
        long double v = theta_[static_cast<size_t>(i)];
        for (int j = i + 1; j < p_; ++j) v -= Rbar(i, j) * b[static_cast<size_t>(j)];
        b[static_cast<size_t>(i)] = v;
    }
    return true;
}

void GivensLeastSquares::InverseRbar(std::vector<long double>& inverse) const {
    const size_t p = static_cast<size_t>(p_);
    inverse.assign(p * p, 0.0L);
    for (size_t j = 0; j < p; ++j) {
        inverse[j * p + j] = 1;
        // Back-substitutes column j of the inverse of the unit upper triangular factor, from row
        // j-1 up to 0. The i-- > 0 test lets the unsigned index stop after 0.
        for (size_t i = j; i-- > 0;) {
            long double v = 0;
            for (size_t k = i + 1; k <= j; ++k)
                v -= Rbar(static_cast<int>(i), static_cast<int>(k)) * inverse[k * p + j];
            inverse[i * p + j] = v;
        }
    }
}
