// Weighted least squares one row at a time, by square-root-free Givens
// rotations in the 80-bit extended type: memory of order columns^2 whatever
// the number of rows.
#pragma once

#include <cstddef>
#include <vector>

// The factor R = D^(1/2) Rbar of a weighted design X (Rbar unit upper
// triangular, D diagonal) with Q'y in theta and the residual sum of squares
// left over: Gentleman's square-root-free Givens update (Applied Statistics
// algorithm AS 75, in the form of Miller's AS 274).
class GivensLeastSquares {
public:
    // Clears the factor for `columns` design columns.
    void Reset(int columns);
    int Columns() const { return p_; }
    // Takes a factor formed elsewhere (from the design's sums): d and theta
    // per column, rbar the strict upper triangle by rows, the residual sum of
    // squares and what rounding can leave in it.
    void Assign(std::vector<long double> d, std::vector<long double> rbar, std::vector<long double> theta,
                long double sse, long double noise);

    // Rotates one row in: weight w > 0, its design values x[0..columns-1]
    // (overwritten) and its dependent value y.
    void Include(long double w, long double* x, long double y);

    long double D(int i) const { return d_[static_cast<std::size_t>(i)]; }
    // Rbar(i, j) for j > i; 1 on the diagonal, 0 below.
    long double Rbar(int i, int j) const;
    long double Theta(int i) const { return theta_[static_cast<std::size_t>(i)]; }
    // The weighted sum of squared residuals of the fit on every column.
    long double ResidualSs() const { return sse_; }
    // What the rounding of the extended type can leave in ResidualSs: each
    // row's weight as it leaves the rotations times its y squared, times the
    // type's epsilon squared. A row that the rows before it fix takes its
    // share at its own weight, not at the heaviest's.
    long double RoundingSs() const { return noise_; }

    // The squared norm of column j over the factor's rows first..j:
    // sum of D(i) Rbar(i, j)^2 (the column's sum of squares for first = 0;
    // about the mean for first = 1 when column 0 is the constant).
    long double ColumnSs(int j, int first) const;

    // Coefficients by back substitution; false when a pivot is not above 0.
    bool Solve(std::vector<long double>& b) const;
    // The inverse of Rbar (unit upper triangular), row-major columns x columns.
    void InverseRbar(std::vector<long double>& inverse) const;

private:
    int p_ = 0;
    std::vector<long double> d_, rbar_, theta_;  // rbar_: the strict upper triangle by rows
    long double sse_ = 0;
    long double noise_ = 0;
};
