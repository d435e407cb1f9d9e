/*
 * Accumulates weighted sums of the deviations of x and y from a shift pair, their squares and
 * their cross product, and forms means, covariance, correlation and R squared from them. AddPair
 * takes the first pair as the shift, moves it through Reshift when a weight exceeds 2^40 times the
 * shift's, and tracks whether every value is typed. It then tries Summed, the two-Double path, and
 * falls back to AddScaled. Once AddScaled or Reshift clears plain_, every later pair goes scaled.
 * While typed_ holds, the a-sums carry what the decimals add beyond the stored values, and Read
 * adds them in. While same_ holds, only the x sums are kept.
 */
#include "numeric/WeightedCoMoments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/Numerics.h"
#include "numeric/PairedDifferences.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

// An exact mean wins when means_ is set and one exists. With no held weight the shift itself is
// the mean. Otherwise s / W is the mean deviation, which is added back to the shift: the typed
// shift while typed_ holds, else the stored one.
double WeightedCoMoments::MeanOf(const ExactMean& exact, const DecimalValue& shift, const Scaled& s) const {
    if (const std::optional<double> m = means_ ? exact.Mean(weights_, Typed()) : std::nullopt) return *m;
    if (!(weights_.Held() > 0)) return shift.value;
    const Scaled mean = s / W();
    return MeanAbout(typed_ ? shift : Stored(shift), mean.v.Value(), mean.e);
}

std::optional<double> WeightedCoMoments::ExactMeanDifference() const {
    // The exact route needs product sums on both sides and unscaled, positive weights; anything
    // else yields empty.
    if (means_ && exactX_.HoldsProducts() && exactY_.HoldsProducts() && weights_.Exponent() == 0 &&
        weights_.Held() > 0) {
        // The y products are combined into the x ones with a factor of one, and the result is
        // divided by the exact weight sum. It is returned only if every step stays finite.
        ExactSum sum = exactX_.Products(Typed()), one;
        const ExactSum y = exactY_.Products(Typed());
        one.Add(1);
        // Sums beyond a Double are left to the paired differences.
        if (std::isfinite(sum.Value()) && std::isfinite(y.Value()) && AddExactProducts(sum, y, one, true) &&
            sum.Finite())
            if (const double mean = ExactQuotient(sum, weights_.Sum()); std::isfinite(mean)) return mean;
    }
    return std::nullopt;
}

// While same_ holds, the y, yy and xy sums are all read from the x and xx ones.
WeightedCoMoments::Five WeightedCoMoments::Read() const {
    const auto sum = [this](const ScaledSum& s, const ScaledSum& a) {
        return typed_ ? s.Value() + a.Value() : s.Value();
    };
    Five r{sum(sx_, ax_), {}, sum(sxx_, axx_), {}, {}};
    if (same_) return {r.x, r.x, r.xx, r.xx, r.xx};
    return {r.x, sum(sy_, ay_), r.xx, sum(syy_, ayy_), sum(sxy_, axy_)};
}

// ab - a b / W turns sums about the shift into sums about the mean, so the shift drops out. For
// deviations 0 and 2 at weight 1: 4 - 2 * 2 / 2 = 2. A centred square below 0 can only come from
// rounding, so it becomes 0.
WeightedCoMoments::Five WeightedCoMoments::Centred() const {
    if (!(weights_.Held() > 0)) return {};
    const Five r = Read();
    const Scaled w = W();
    const auto central = [&w](const Scaled& a, const Scaled& b, const Scaled& ab) { return ab + -(a / w * b); };
    const auto square = [](const Scaled& c) { return c.v.hi < 0 ? Scaled{} : c; };
    const Scaled xx = square(central(r.x, r.x, r.xx));
    if (same_) return {{}, {}, xx, xx, xx};
    return {{}, {}, xx, square(central(r.y, r.y, r.yy)), central(r.x, r.y, r.xy)};
}

std::optional<double> WeightedCoMoments::Correlation() const {
    const auto [x, y, xx, yy, xy] = Centred();
    // A field without spread has no correlation.
    if (!(xx.v.hi > 0 && yy.v.hi > 0)) return std::nullopt;
    // r is free of the scales; a field with itself gives 1.
    if (same_) return 1.0;
    // The clamp keeps rounding from pushing r past plus or minus 1.
    return std::clamp((xy / Sqrt(xx * yy)).Value(), -1.0, 1.0);
}

std::optional<double> WeightedCoMoments::RSquare() const {
    const auto [x, y, xx, yy, xy] = Centred();
    if (!(xx.v.hi > 0 && yy.v.hi > 0)) return std::nullopt;
    if (same_) return 1.0;
    return std::min(1.0, (xy * xy / (xx * yy)).Value());
}

// The divisor is W - 1, so a total weight of 1 divides by zero.
double WeightedCoMoments::Covariance() const { return (Centred().xy / (W() + Scaled{{-1, 0}, 0})).Value(); }

namespace {

// Whether each of two deviations is held as it is (HeldAsIs), from their
// exponents' bits at once.
[[gnu::always_inline]] inline bool BothHeldAsIs(double a, double b) {
    const auto outside = [](double v) {
        // The unsigned subtraction wraps for exponents below 1023 - 128. One comparison therefore
        // tests 2^-128 <= |v| < 2^128; for 1.0 it gives 1023 - 895 = 128, which is inside.
        const uint64_t exponent = (std::bit_cast<uint64_t>(v) >> 52) & 0x7FF;
        // 2^-128 <= |v| < 2^128, with 2^128 itself (HeldAsIs takes it).
        return (exponent - (1023 - 128) > 255 && v != 0) && std::fabs(v) != kScaleLimit;
    };
    return !(outside(a) || outside(b));
}

// a b added to sum, the product with its rounding error.
[[gnu::always_inline]] inline void AddProduct(WideSum& sum, const Wide& a, const Wide& b) {
    const double p = a.hi * b.hi;
    // The error of the leading product is exact through the fused multiply-add; the cross terms of
    // the low parts follow, and lo times lo is dropped.
    sum.Add(p, FusedMultiplyAdd(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi));
}

// w a in two Doubles (a itself for a weight of 1).
template <bool kWeighted>
[[gnu::always_inline]] inline Wide Weighted(double w, const Wide& a) {
    // A weight of 1 returns a untouched, so the unweighted instantiation does no multiplication.
    if constexpr (!kWeighted) return a;
    const double p = w * a.hi;
    return {p, FusedMultiplyAdd(w, a.hi, -p) + w * a.lo};
}

}  // namespace

template <bool kSame>
void WeightedCoMoments::AddTyped(const DecimalValue& x, const DecimalValue& y, double w, double ex, double ey) {
    // The decimals' deviations are ex + cx and ey + cy: w ((e + c)^2 - e^2)
    // and w ((ex + cx)(ey + cy) - ex ey) more.
    const double cx = DecimalPart(x) - DecimalPart(shiftX_);
    // (e + c)^2 - e^2 = c (2e + c). The cross term (ex + cx)(ey + cy) - ex ey = cy ex + cx (ey +
    // cy), as at the last line.
    const double wcx = w * cx;
    ax_.s.Add(wcx, 0);
    axx_.s.Add(wcx * (2 * ex + cx), 0);
    // For a field with itself, the y terms would repeat the x ones.
    if (kSame && same_) return;
    const double cy = DecimalPart(y) - DecimalPart(shiftY_);
    const double wcy = w * cy;
    ay_.s.Add(wcy, 0);
    ayy_.s.Add(wcy * (2 * ey + cy), 0);
    axy_.s.Add(wcy * ex + wcx * (ey + cy), 0);
}

template <bool kSame, bool kWeighted>
bool WeightedCoMoments::Summed(const DecimalValue& x, const DecimalValue& y, double w) {
    // NaN fails both comparisons. A weight outside the range, or any earlier scaled pair, sends
    // the pair to AddScaled.
    if (!(w >= kTinyWeight && w <= kLargeWeight) || !plain_) [[unlikely]]
        return false;
    const Wide dx = WideDeviation(Stored(x), Stored(shiftX_));
    const Wide dy = kSame ? dx : WideDeviation(Stored(y), Stored(shiftY_));
    // No sum or count has changed yet, so returning false lets AddScaled add the whole pair
    // exactly once.
    if (!BothHeldAsIs(dx.hi, dy.hi)) [[unlikely]]
        return false;
    // The leading part of each deviation serves as e in the decimals' terms.
    if (typed_) AddTyped<kSame>(x, y, w, dx.hi, dy.hi);
    ++count_;
    weights_.AddExact(w);
    // w dx and w dy each formed once, then their products.
    const Wide tx = Weighted<kWeighted>(w, dx);
    sx_.s.Add(tx);
    AddProduct(sxx_.s, tx, dx);
    if (kSame && same_) return true;
    const Wide ty = Weighted<kWeighted>(w, dy);
    sy_.s.Add(ty);
    AddProduct(syy_.s, ty, dy);
    AddProduct(sxy_.s, tx, dy);
    return true;
}

void WeightedCoMoments::AddScaled(const DecimalValue& x, const DecimalValue& y, double w) {
    plain_ = false;
    ++count_;
    // The weight is held in the scaled form that weights_ gives it, not added exactly as in
    // Summed.
    weights_.Add(weights_.Hold(w));
    const Scaled ws = Scaled{{w, 0}, 0}.Normal();
    const Scaled dx = ScaledDifference(Stored(x), Stored(shiftX_));
    const Scaled cx = ScaledDifference({DecimalPart(x), 0}, {DecimalPart(shiftX_), 0});
    const Scaled tx = ws * dx;
    sx_.Add(tx);
    sxx_.Add(tx * dx);
    if (typed_) {
        ax_.Add(ws * cx);
        axx_.Add(ws * (dx + dx + cx) * cx);
    }
    // A field with itself needs no y or xy sums.
    if (same_) return;
    const Scaled dy = ScaledDifference(Stored(y), Stored(shiftY_));
    const Scaled cy = ScaledDifference({DecimalPart(y), 0}, {DecimalPart(shiftY_), 0});
    const Scaled ty = ws * dy;
    sy_.Add(ty);
    syy_.Add(ty * dy);
    sxy_.Add(tx * dy);
    if (typed_) {
        ay_.Add(ws * cy);
        ayy_.Add(ws * (dy + dy + cy) * cy);
        axy_.Add(ws * (dx * cy + cx * (dy + cy)));
    }
}

namespace {

// Sums about shifts moved by a and b: S'a = Sa - W a, S'aa = Saa - 2 a Sa + W a^2,
// S'ab = Sab - a Sb - b Sa + W a b.
template <class Five>
Five Moved(const Five& s, const Scaled& weight, const Scaled& a, const Scaled& b) {
    const Scaled two{{2, 0}, 0};
    return {s.x + -(weight * a), s.y + -(weight * b), s.xx + -(two * a * s.x) + weight * a * a,
            s.yy + -(two * b * s.y) + weight * b * b, s.xy + -(a * s.y) + -(b * s.x) + weight * a * b};
}

}  // namespace

void WeightedCoMoments::Reshift(const DecimalValue& x, const DecimalValue& y, double w) {
    // The stored sums move by the stored shifts' distances; the decimals'
    // (stored plus what the decimals add) by the decimal shifts', what the
    // decimals add being their difference.
    plain_ = false;
    const Scaled weight = W();
    const Five stored{sx_.Value(), sy_.Value(), sxx_.Value(), syy_.Value(), sxy_.Value()};
    // The stored sums move by the distances between the stored values of the new pair and the old
    // shift.
    const Five moved = Moved(stored, weight, ScaledDifference(Stored(x), Stored(shiftX_)),
                             ScaledDifference(Stored(y), Stored(shiftY_)));
    // This must run before the stored sums are overwritten below, because Read reads them. The
    // decimal reading, moved by the full decimal distances, less the moved stored sums, is the new
    // decimals' part.
    if (typed_) {
        const Five decimals = Moved(Read(), weight, ScaledDifference(x, shiftX_), ScaledDifference(y, shiftY_));
        ax_ = ScaledSum::Of(decimals.x + -moved.x);
        ay_ = ScaledSum::Of(decimals.y + -moved.y);
        axx_ = ScaledSum::Of(decimals.xx + -moved.xx);
        ayy_ = ScaledSum::Of(decimals.yy + -moved.yy);
        axy_ = ScaledSum::Of(decimals.xy + -moved.xy);
    }
    sx_ = ScaledSum::Of(moved.x);
    sy_ = ScaledSum::Of(moved.y);
    sxx_ = ScaledSum::Of(moved.xx);
    syy_ = ScaledSum::Of(moved.yy);
    sxy_ = ScaledSum::Of(moved.xy);
    shiftX_ = x;
    shiftY_ = y;
    // The threshold now follows the weight of the new shift pair.
    reshiftAbove_ = std::ldexp(w, 40);
}

void WeightedCoMoments::Add(const DecimalValue& x, const DecimalValue& y, double w) { AddPair<false>(x, y, w); }

void WeightedCoMoments::AddSame(const DecimalValue& x, double w) { AddPair<true>(x, x, w); }

WeightedCoMoments WeightedCoMoments::FromSums(const Sums& sums, bool fSame) {
    WeightedCoMoments m(false);
    if (sums.count == 0) return m;
    m.count_ = sums.count;
    const ExactSum weight = sums.weight.Expanded();
    const double* parts = nullptr;
    // The expanded weight is fed in part by part, so the total is held without rounding.
    for (int i = 0, n = weight.Parts(parts); i < n; ++i) m.weights_.Add(parts[i]);
    // The shifts' own weights are not kept: the mean weight stands for them.
    m.reshiftAbove_ = std::ldexp(m.weights_.Held() / sums.count, 40);
    m.shiftX_ = sums.shiftX;
    m.sx_.s = {sums.sx.hi, sums.sx.lo};
    m.sxx_.s = {sums.sxx.hi, sums.sxx.lo};
    m.typed_ = sums.fTyped;
    m.ax_.s = {sums.ax.hi, sums.ax.lo};
    m.axx_.s = {sums.axx.hi, sums.axx.lo};
    m.same_ = fSame;
    // A field with itself uses the x shift for y too.
    m.shiftY_ = fSame ? sums.shiftX : sums.shiftY;
    if (fSame) return m;
    m.sy_.s = {sums.sy.hi, sums.sy.lo};
    m.syy_.s = {sums.syy.hi, sums.syy.lo};
    m.sxy_.s = {sums.sxy.hi, sums.sxy.lo};
    m.ay_.s = {sums.ay.hi, sums.ay.lo};
    m.ayy_.s = {sums.ayy.hi, sums.ayy.lo};
    m.axy_.s = {sums.axy.hi, sums.axy.lo};
    return m;
}

template <bool kSame>
[[gnu::always_inline]] inline void WeightedCoMoments::AddPair(const DecimalValue& x, const DecimalValue& y, double w) {
    // Weights of zero, below zero or NaN are ignored.
    if (!(w > 0)) return;
    if (count_ == 0) [[unlikely]] {
        shiftX_ = x;
        shiftY_ = y;
        weights_.Start(w);
        // The plain path starts open only when the first weight is held without scaling.
        plain_ = weights_.Exponent() == 0;
        reshiftAbove_ = std::ldexp(w, 40);
    } else if (w > reshiftAbove_) [[unlikely]] {
        Reshift(x, y, w);
    }
    if (means_) {
        exactX_.Add(x, w);
        exactY_.Add(y, w);
        // With exact means kept, typedness is read from them instead of tested per value.
        typed_ = exactX_.Typed() && exactY_.Typed();
    } else if (typed_) {
        typed_ = IsTyped(x) && (kSame || IsTyped(y));
    }
    // The first distinct pair turns the single-field sums into both fields' sums, so that xy
    // starts equal to xx.
    if (!kSame && same_) [[unlikely]] {
        // The pairs so far were a field with itself.
        same_ = false;
        sy_ = sx_;
        syy_ = sxy_ = sxx_;
        ay_ = ax_;
        ayy_ = axy_ = axx_;
    }
    // A weight of exactly 1 takes the instantiation that skips the multiplications.
    if (w == 1 ? Summed<kSame, false>(x, y, w) : Summed<kSame, true>(x, y, w)) [[likely]]
        return;
    AddScaled(x, y, w);
}
