#include "numeric/WideLeastSquares.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "numeric/LeastSquares.h"

using wideext::QuickTwoSum;
using wideext::Split;
using wideext::TwoSum;

WideExtended operator*(const WideExtended& a, const WideExtended& b) {
    WideExtended p = ExactProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}

WideExtended operator/(const WideExtended& a, const WideExtended& b) {
    // A quotient and the quotient of what it leaves.
    const long double q = a.hi / b.hi;
    const WideExtended r = a - b * q;
    return QuickTwoSum(q, r.Value() / b.Value());
}

namespace {

// Dekker's split of a Double into two halves of 26 bits.
inline void SplitDouble(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// Two Doubles that the processor adds and multiplies together.
typedef double Doubles2 __attribute__((vector_size(16)));
inline Doubles2 Load2(const double* p) {
    Doubles2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store2(double* p, Doubles2 v) { std::memcpy(p, &v, sizeof v); }

// Adds p + e to a running pair whose low part gathers the errors.
inline void AccumulatePair(double& hi, double& lo, double p, double e) {
    const double s = hi + p;
    const double back = s - hi;
    lo += ((hi - (s - back)) + (p - back)) + e;
    hi = s;
}

// An extended value as the pair of Doubles that holds it exactly, both
// times `scale` (a power of two).
inline void ToPair(long double v, long double scale, double& hi, double& lo) {
    v *= scale;
    hi = static_cast<double>(v);
    lo = static_cast<double>(v - hi);
}

// The rows of products of a row's values (pairs xh + xl, n of them with y
// last) by w x(i), added to the triangle of the design with y beside it and
// y^2 last (gh, gl), on a processor with fused multiply-add: a product's
// error is one instruction, and four columns go at a time.
__attribute__((target("avx2,fma"))) void IncludeFused(size_t n, const double* xh, const double* xl, double wh,
                                                      double wl, double* gh, double* gl) {
    size_t g = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double p = wh * xh[i];
        const double e = __builtin_fma(wh, xh[i], -p) + (wh * xl[i] + wl * xh[i]);
        const double ah = p + e;
        const double al = e - (ah - p);
        size_t j = i;
        const __m256d AH = _mm256_set1_pd(ah), AL = _mm256_set1_pd(al);
        for (; j + 4 <= n; j += 4, g += 4) {
            const __m256d XH = _mm256_loadu_pd(xh + j);
            const __m256d q = _mm256_mul_pd(AH, XH);
            const __m256d f = _mm256_add_pd(_mm256_fmsub_pd(AH, XH, q),
                                            _mm256_fmadd_pd(AH, _mm256_loadu_pd(xl + j), _mm256_mul_pd(AL, XH)));
            const __m256d hi = _mm256_loadu_pd(gh + g);
            const __m256d s = _mm256_add_pd(hi, q);
            const __m256d back = _mm256_sub_pd(s, hi);
            const __m256d error = _mm256_add_pd(_mm256_sub_pd(hi, _mm256_sub_pd(s, back)), _mm256_sub_pd(q, back));
            _mm256_storeu_pd(gl + g, _mm256_add_pd(_mm256_loadu_pd(gl + g), _mm256_add_pd(error, f)));
            _mm256_storeu_pd(gh + g, s);
        }
        const __m128d BH = _mm_set1_pd(ah), BL = _mm_set1_pd(al);
        for (; j + 2 <= n; j += 2, g += 2) {
            const __m128d XH = _mm_loadu_pd(xh + j);
            const __m128d q = _mm_mul_pd(BH, XH);
            const __m128d f =
                _mm_add_pd(_mm_fmsub_pd(BH, XH, q), _mm_fmadd_pd(BH, _mm_loadu_pd(xl + j), _mm_mul_pd(BL, XH)));
            const __m128d hi = _mm_loadu_pd(gh + g);
            const __m128d s = _mm_add_pd(hi, q);
            const __m128d back = _mm_sub_pd(s, hi);
            const __m128d error = _mm_add_pd(_mm_sub_pd(hi, _mm_sub_pd(s, back)), _mm_sub_pd(q, back));
            _mm_storeu_pd(gl + g, _mm_add_pd(_mm_loadu_pd(gl + g), _mm_add_pd(error, f)));
            _mm_storeu_pd(gh + g, s);
        }
        for (; j < n; ++j, ++g) {
            const double q = ah * xh[j];
            AccumulatePair(gh[g], gl[g], q, __builtin_fma(ah, xh[j], -q) + (ah * xl[j] + al * xh[j]));
        }
    }
    // y^2 last.
    const double yh = xh[n - 1], yl = xl[n - 1];
    const double p = wh * yh;
    const double e = __builtin_fma(wh, yh, -p) + (wh * yl + wl * yh);
    const double ah = p + e;
    const double al = e - (ah - p);
    const double q = ah * yh;
    AccumulatePair(gh[g], gl[g], q, __builtin_fma(ah, yh, -q) + (ah * yl + al * yh));
}

// The power sums of IncludePowers with fused multiply-add: the sums of
// (vh + vl) d^k for k < count in (hi, lo) and of (uh + ul) d^k for k < columns
// in (rightHi, rightLo), d = dh + dl, the two runs side by side in the
// processor's pairs of Doubles while both last; with y, the sum (sh, sl) of
// (uh + ul) y too.
__attribute__((target("avx2,fma"))) void TwoPowersFused(double vh, double vl, double uh, double ul, double dh,
                                                        double dl, double* hi, double* lo, size_t count,
                                                        double* rightHi, double* rightLo, size_t columns,
                                                        const double* y, double* sh, double* sl) {
    if (y) {
        const double p = uh * y[0];
        AccumulatePair(*sh, *sl, p, __builtin_fma(uh, y[0], -p) + (uh * y[1] + ul * y[0]));
    }
    const __m128d DH = _mm_set1_pd(dh), DL = _mm_set1_pd(dl);
    __m128d th = _mm_set_pd(uh, vh), tl = _mm_set_pd(ul, vl);
    size_t k = 0;
    for (; k < columns && k < count; ++k) {
        const __m128d h = _mm_set_pd(rightHi[k], hi[k]);
        const __m128d s = _mm_add_pd(h, th);
        const __m128d back = _mm_sub_pd(s, h);
        const __m128d error = _mm_add_pd(_mm_sub_pd(h, _mm_sub_pd(s, back)), _mm_sub_pd(th, back));
        const __m128d l = _mm_add_pd(_mm_set_pd(rightLo[k], lo[k]), _mm_add_pd(error, tl));
        _mm_storel_pd(hi + k, s);
        _mm_storeh_pd(rightHi + k, s);
        _mm_storel_pd(lo + k, l);
        _mm_storeh_pd(rightLo + k, l);
        const __m128d p = _mm_mul_pd(th, DH);
        const __m128d e = _mm_add_pd(_mm_fmsub_pd(th, DH, p), _mm_fmadd_pd(th, DL, _mm_mul_pd(tl, DH)));
        th = _mm_add_pd(p, e);
        tl = _mm_sub_pd(e, _mm_sub_pd(th, p));
    }
    double t = _mm_cvtsd_f64(th), u = _mm_cvtsd_f64(tl);
    for (; k < count; ++k) {
        AccumulatePair(hi[k], lo[k], t, u);
        const double p = t * dh;
        const double e = __builtin_fma(t, dh, -p) + (t * dl + u * dh);
        t = p + e;
        u = e - (t - p);
    }
}

// a * b - p exactly, for p the rounded product, with fused multiply-add.
__attribute__((target("fma"))) double ProductErrorFused(double a, double b, double p) {
    return __builtin_fma(a, b, -p);
}

// Whether the processor has fused multiply-add and four-wide Doubles.
bool Fused() {
    static const bool fused = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return fused;
}

}  // namespace

void WideGram::Reset(int columns) {
    p_ = columns;
    powers_ = false;
    // Rows 0..p-1 of the design's triangle with y beside it: p + 1 - i
    // entries in row i, the last of them X'Wy(i); then y'Wy.
    const size_t triangle = static_cast<size_t>(columns) * static_cast<size_t>(columns + 3) / 2 + 1;
    gramHi_.assign(triangle, 0.0);
    gramLo_.assign(triangle, 0.0);
    rightHi_.assign(static_cast<size_t>(columns) + 1, 0.0);
    rightLo_.assign(static_cast<size_t>(columns) + 1, 0.0);
    split_.assign(2 * static_cast<size_t>(columns + 1), 0.0);
    scale_ = 0;
    unscale_ = 1;
    scaled_ = false;
    handedOver_ = false;
    heaviest_ = 0;
    lightest_ = HUGE_VALL;
    lastWeight_ = 0;
    fused_ = Fused();
}

void WideGram::Weigh(long double w) {
    // A weight like the row before's changes nothing.
    if (w == lastWeight_) return;
    lastWeight_ = w;
    w = std::fabs(w);
    if (w == 0) return;
    heaviest_ = std::max(heaviest_, w);
    lightest_ = std::min(lightest_, w);
    if (!scaled_) {
        scale_ = std::ilogb(w);
        unscale_ = std::ldexp(1.0L, -scale_);
        scaled_ = true;
    }
}

bool WideGram::HoldsEveryRow() const {
    if (handedOver_ || heaviest_ > lightest_ * 1e16L) return false;
    for (const std::vector<double>* sums : {&gramHi_, &gramLo_, &rightHi_, &rightLo_})
        for (const double v : *sums)
            if (!std::isfinite(v)) return false;
    return true;
}

void WideGram::Include(long double w, const double* valueHi, const double* valueLo) {
    Weigh(w);
    // Each value a pair (high, low), y last; without fused multiply-add the
    // high parts split in halves, two rows of p + 1 numbers.
    const size_t n = static_cast<size_t>(p_) + 1;
    const double* __restrict xh = valueHi;
    const double* __restrict xl = valueLo;
    double* __restrict x1 = split_.data();
    double* __restrict x2 = x1 + n;
    double wh, wl, wHalf1, wHalf2;
    ToPair(w, unscale_, wh, wl);
    if (fused_) {
        IncludeFused(n, xh, xl, wh, wl, gramHi_.data(), gramLo_.data());
        return;
    }
    for (size_t j = 0; j < n; ++j) SplitDouble(xh[j], x1[j], x2[j]);
    SplitDouble(wh, wHalf1, wHalf2);
    double* __restrict gh = gramHi_.data();
    double* __restrict gl = gramLo_.data();
    size_t g = 0;
    for (size_t i = 0; i < n; ++i) {
        // w x(i) as a pair, its high part split.
        const double p = wh * xh[i];
        const double e =
            ((wHalf1 * x1[i] - p) + wHalf1 * x2[i] + wHalf2 * x1[i]) + wHalf2 * x2[i] + (wh * xl[i] + wl * xh[i]);
        const double ah = p + e;
        const double al = e - (ah - p);
        double a1, a2;
        SplitDouble(ah, a1, a2);
        // Two products at a time in the processor's pairs of Doubles.
        const Doubles2 AH = {ah, ah}, AL = {al, al}, A1 = {a1, a1}, A2 = {a2, a2};
        size_t j = i;
        for (; j + 2 <= n; j += 2, g += 2) {
            const Doubles2 XH = Load2(xh + j), X1 = Load2(x1 + j), X2 = Load2(x2 + j);
            const Doubles2 q = AH * XH;
            const Doubles2 f = ((A1 * X1 - q) + A1 * X2 + A2 * X1) + A2 * X2 + (AH * Load2(xl + j) + AL * XH);
            const Doubles2 hi = Load2(gh + g);
            const Doubles2 s = hi + q;
            const Doubles2 back = s - hi;
            Store2(gl + g, Load2(gl + g) + (((hi - (s - back)) + (q - back)) + f));
            Store2(gh + g, s);
        }
        const auto product = [&](size_t at, double& hi, double& lo) {
            const double q = ah * xh[at];
            AccumulatePair(hi, lo, q,
                           ((a1 * x1[at] - q) + a1 * x2[at] + a2 * x1[at]) + a2 * x2[at] + (ah * xl[at] + al * xh[at]));
        };
        for (; j < n; ++j, ++g) product(j, gh[g], gl[g]);
    }
}

void WideGram::IncludePowers(const WideExtended& v, const WideExtended& u, double dh, double dl, const double* y) {
    Weigh(v.hi);
    if (!powers_) {
        // 2p - 1 power sums take the place of the triangle.
        powers_ = true;
        const size_t sums = static_cast<size_t>(std::max(2 * p_ - 1, 1));
        gramHi_.assign(sums, 0.0);
        gramLo_.assign(sums, 0.0);
    }
    const size_t columns = static_cast<size_t>(p_);
    if (fused_) {
        double vh, vl, uh, ul;
        ToPair(v.hi, unscale_, vh, vl);
        vl += static_cast<double>(v.lo * unscale_);
        ToPair(u.hi, unscale_, uh, ul);
        ul += static_cast<double>(u.lo * unscale_);
        TwoPowersFused(vh, vl, uh, ul, dh, dl, gramHi_.data(), gramLo_.data(), gramHi_.size(), rightHi_.data(),
                       rightLo_.data(), columns, y, &rightHi_[columns], &rightLo_[columns]);
        return;
    }
    double d1, d2;
    SplitDouble(dh, d1, d2);
    // Each term is the one before times d, as a pair; y'Wy as u y.
    const auto run = [&](const WideExtended& first, double* hi, double* lo, size_t count, const double* times) {
        double th, tl;
        ToPair(first.hi, unscale_, th, tl);
        tl += static_cast<double>(first.lo * unscale_);
        if (times) {
            double t1, t2, y1, y2;
            SplitDouble(th, t1, t2);
            SplitDouble(times[0], y1, y2);
            const double q = th * times[0];
            AccumulatePair(rightHi_[columns], rightLo_[columns], q,
                           ((t1 * y1 - q) + t1 * y2 + t2 * y1) + t2 * y2 + (th * times[1] + tl * times[0]));
        }
        for (size_t k = 0; k < count; ++k) {
            AccumulatePair(hi[k], lo[k], th, tl);
            double t1, t2;
            SplitDouble(th, t1, t2);
            const double p = th * dh;
            const double e = ((t1 * d1 - p) + t1 * d2 + t2 * d1) + t2 * d2 + (th * dl + tl * dh);
            th = p + e;
            tl = e - (th - p);
        }
    };
    run(v, gramHi_.data(), gramLo_.data(), gramHi_.size(), nullptr);
    run(u, rightHi_.data(), rightLo_.data(), columns, y);
}

void WideGram::IncludeSquare(const WideExtended& wy, double yh, double yl) {
    double uh, ul;
    ToPair(wy.hi, unscale_, uh, ul);
    ul += static_cast<double>(wy.lo * unscale_);
    const double p = uh * yh;
    double e;
    if (fused_) {
        e = ProductErrorFused(uh, yh, p);
    } else {
        double u1, u2, y1, y2;
        SplitDouble(uh, u1, u2);
        SplitDouble(yh, y1, y2);
        e = ((u1 * y1 - p) + u1 * y2 + u2 * y1) + u2 * y2;
    }
    const size_t at = static_cast<size_t>(p_);
    AccumulatePair(rightHi_[at], rightLo_[at], p, e + (uh * yl + ul * yh));
}

WideExtended WideGram::Unscaled(double hi, double lo) const {
    const long double h = std::ldexp(static_cast<long double>(hi), scale_);
    const long double l = std::ldexp(static_cast<long double>(lo), scale_);
    return wideext::TwoSum(h, l);
}

size_t WideGram::At(int i, int j) const {
    // Row i starts after the rows 0..i-1 of p + 1, p, ... entries.
    return static_cast<size_t>(i) * static_cast<size_t>(2 * p_ + 3 - i) / 2 + static_cast<size_t>(j - i);
}

WideExtended WideGram::Gram(int i, int j) const {
    if (i > j) std::swap(i, j);
    const size_t at = powers_ ? static_cast<size_t>(i + j) : At(i, j);
    return Unscaled(gramHi_[at], gramLo_[at]);
}

WideExtended WideGram::Square() const {
    const size_t at = powers_ ? static_cast<size_t>(p_) : At(p_, p_);
    const std::vector<double>& hi = powers_ ? rightHi_ : gramHi_;
    const std::vector<double>& lo = powers_ ? rightLo_ : gramLo_;
    return Unscaled(hi[at], lo[at]);
}

WideExtended WideGram::Right(int i) const {
    if (powers_) return Unscaled(rightHi_[static_cast<size_t>(i)], rightLo_[static_cast<size_t>(i)]);
    const size_t at = At(i, p_);
    return Unscaled(gramHi_[at], gramLo_[at]);
}

void WideGram::Factor(GivensLeastSquares& factor) const {
    const size_t p = static_cast<size_t>(p_);
    // Row i of Rbar, theta(i) and D(i) from the rows before it:
    // D(i) = G(i, i) - sum D(k) Rbar(k, i)^2, Rbar(i, j) = (G(i, j) - sum D(k)
    // Rbar(k, i) Rbar(k, j)) / D(i), theta(i) likewise from X'Wy. A pivot
    // within the sums' rounding of its column's sum of squares is a column
    // the ones before it span: it and its row are 0, as the rotations leave
    // them.
    std::vector<WideExtended> d(p), rbar(p * p), theta(p);
    const auto at = [p](size_t i, size_t j) { return i * p + j; };
    for (size_t i = 0; i < p; ++i) {
        const int row = static_cast<int>(i);
        WideExtended pivot = Gram(row, row);
        std::vector<WideExtended> scaled(i);  // D(k) Rbar(k, i)
        for (size_t k = 0; k < i; ++k) {
            scaled[k] = d[k] * rbar[at(k, i)];
            pivot = pivot - scaled[k] * rbar[at(k, i)];
        }
        if (!(pivot.hi > std::fabs(Gram(row, row).hi) * 0x1p-100L)) continue;
        d[i] = pivot;
        for (size_t j = i + 1; j < p; ++j) {
            WideExtended v = Gram(row, static_cast<int>(j));
            for (size_t k = 0; k < i; ++k) v = v - scaled[k] * rbar[at(k, j)];
            rbar[at(i, j)] = v / pivot;
        }
        WideExtended v = Right(row);
        for (size_t k = 0; k < i; ++k) v = v - scaled[k] * theta[k];
        theta[i] = v / pivot;
    }
    WideExtended sse = Square();
    for (size_t i = 0; i < p; ++i) sse = sse - d[i] * theta[i] * theta[i];
    std::vector<long double> dl(p), rbarl, thetal(p);
    rbarl.reserve(p * (p > 0 ? p - 1 : 0) / 2);
    for (size_t i = 0; i < p; ++i) {
        dl[i] = d[i].Value();
        thetal[i] = theta[i].Value();
        for (size_t j = i + 1; j < p; ++j) rbarl.push_back(rbar[at(i, j)].Value());
    }
    // What the sums' rounding leaves in the residual: some 2^-106 of y'Wy.
    const long double yy = std::fabs(Square().hi);
    factor.Assign(std::move(dl), std::move(rbarl), std::move(thetal), std::max(sse.Value(), 0.0L), yy * 0x1p-106L);
}

void WideGram::Solve(const GivensLeastSquares& factor, const std::vector<WideExtended>& rhs,
                     std::vector<WideExtended>& z) const {
    const size_t p = static_cast<size_t>(p_);
    z.assign(p, WideExtended());
    std::vector<long double> step(p);
    const bool refine = HoldsEveryRow();
    // Columns are compared by their size in the fit: a step's part in a
    // column is |step| times the column's root sum of squares.
    std::vector<long double> size(p, 1.0L);
    if (refine)
        for (size_t i = 0; i < p; ++i)
            size[i] = std::sqrt(std::fabs(Gram(static_cast<int>(i), static_cast<int>(i)).hi));
    long double previous = HUGE_VALL;
    for (int round = 0; round < (refine ? 12 : 1); ++round) {
        // The residual of the system in WideExtended arithmetic (the right-hand side
        // itself at first), then the step from the extended factor:
        // (X'WX)^-1 = Rbar^-1 D^-1 Rbar^-T.
        for (size_t i = 0; i < p; ++i) {
            WideExtended r = rhs[i];
            if (round > 0)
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
        // A step that does not shrink is the factor failing as an inverse
        // (or noise): the solution so far stands.
        if (round > 0 && !(change < previous)) break;
        for (size_t i = 0; i < p; ++i) z[i] = z[i] + WideExtended(step[i]);
        previous = change;
        if (change == 0 || change <= whole * 1e-36L) break;
    }
}
