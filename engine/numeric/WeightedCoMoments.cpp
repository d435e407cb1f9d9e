#include "numeric/WeightedCoMoments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/Numerics.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

double WeightedCoMoments::MeanOf(const ExactMean& exact, const DecimalValue& shift, const ScaledSum& s) const {
    if (const std::optional<double> m = means_ ? exact.Mean(weights_, Typed()) : std::nullopt) return *m;
    if (!(weights_.Held() > 0)) return shift.value;
    const Scaled mean = s.Value() / W();
    return MeanAbout(shift, mean.v.Value(), mean.e);
}

std::optional<double> WeightedCoMoments::ExactMeanDifference() const {
    if (means_ && exactX_.HoldsProducts() && exactY_.HoldsProducts() && weights_.Exponent() == 0 &&
        weights_.Held() > 0) {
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

Scaled WeightedCoMoments::Central(const ScaledSum& a, const ScaledSum& b, const ScaledSum& ab) const {
    if (!(weights_.Held() > 0)) return {};
    const Scaled c = ab.Value() + -(a.Value() / W() * b.Value());
    return &a == &b && c.v.hi < 0 ? Scaled{} : c;
}

void WeightedCoMoments::Centred(Scaled& xx, Scaled& yy, Scaled& xy) const {
    xx = Central(sx_, sx_, sxx_);
    yy = same_ ? xx : Central(sy_, sy_, syy_);
    xy = same_ ? xx : Central(sx_, sy_, sxy_);
}

std::optional<double> WeightedCoMoments::Correlation() const {
    Scaled xx, yy, xy;
    Centred(xx, yy, xy);
    if (!(xx.v.hi > 0 && yy.v.hi > 0)) return std::nullopt;
    // r is free of the scales; a field with itself gives 1.
    if (same_) return 1.0;
    return std::clamp((xy / Sqrt(xx * yy)).Value(), -1.0, 1.0);
}

std::optional<double> WeightedCoMoments::RSquare() const {
    Scaled xx, yy, xy;
    Centred(xx, yy, xy);
    if (!(xx.v.hi > 0 && yy.v.hi > 0)) return std::nullopt;
    if (same_) return 1.0;
    return std::min(1.0, (xy * xy / (xx * yy)).Value());
}

double WeightedCoMoments::Covariance() const {
    Scaled xx, yy, xy;
    Centred(xx, yy, xy);
    return (xy / (W() + Scaled{{-1, 0}, 0})).Value();
}

namespace {

// Whether each of two deviations is held as it is (HeldAsIs), from their
// exponents' bits at once.
[[gnu::always_inline]] inline bool BothHeldAsIs(double a, double b) {
    const auto outside = [](double v) {
        const uint64_t exponent = (std::bit_cast<uint64_t>(v) >> 52) & 0x7FF;
        // 2^-128 <= |v| < 2^128, with 2^128 itself (HeldAsIs takes it).
        return (exponent - (1023 - 128) > 255 && v != 0) && std::fabs(v) != kScaleLimit;
    };
    return !(outside(a) || outside(b));
}

// a b added to sum, the product with its rounding error.
[[gnu::always_inline]] inline void AddProduct(WideSum& sum, const Wide& a, const Wide& b) {
    const double p = a.hi * b.hi;
    sum.Add(p, FusedMultiplyAdd(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi));
}

// w a in two Doubles (a itself for a weight of 1).
template <bool kWeighted>
[[gnu::always_inline]] inline Wide Weighted(double w, const Wide& a) {
    if constexpr (!kWeighted) return a;
    const double p = w * a.hi;
    return {p, FusedMultiplyAdd(w, a.hi, -p) + w * a.lo};
}

}  // namespace

template <bool kSame, bool kWeighted>
bool WeightedCoMoments::Summed(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!(w >= kTinyWeight && w <= kLargeWeight) || !plain_) [[unlikely]]
        return false;
    const Wide dx = WideDeviation(x, shiftX_);
    const Wide dy = kSame ? dx : WideDeviation(y, shiftY_);
    if (!BothHeldAsIs(dx.hi, dy.hi)) [[unlikely]]
        return false;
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
    weights_.Add(weights_.Hold(w));
    const Scaled ws = Scaled{{w, 0}, 0}.Normal();
    const Scaled dx = ScaledDifference(x, shiftX_);
    const Scaled tx = ws * dx;
    sx_.Add(tx);
    sxx_.Add(tx * dx);
    if (same_) return;
    const Scaled dy = ScaledDifference(y, shiftY_);
    const Scaled ty = ws * dy;
    sy_.Add(ty);
    syy_.Add(ty * dy);
    sxy_.Add(tx * dy);
}

void WeightedCoMoments::Reshift(const DecimalValue& x, const DecimalValue& y, double w) {
    // About shifts moved by a and b: S'a = Sa - W a, S'aa = Saa - 2 a Sa + W a^2,
    // S'ab = Sab - a Sb - b Sa + W a b.
    plain_ = false;
    const Scaled weight = W(), a = ScaledDifference(x, shiftX_), b = ScaledDifference(y, shiftY_);
    const Scaled sx = sx_.Value(), sy = sy_.Value();
    const Scaled two{{2, 0}, 0};
    sxx_ = ScaledSum::Of(sxx_.Value() + -(two * a * sx) + weight * a * a);
    sx_ = ScaledSum::Of(sx + -(weight * a));
    if (!same_) {
        syy_ = ScaledSum::Of(syy_.Value() + -(two * b * sy) + weight * b * b);
        sxy_ = ScaledSum::Of(sxy_.Value() + -(a * sy) + -(b * sx) + weight * a * b);
        sy_ = ScaledSum::Of(sy + -(weight * b));
    }
    shiftX_ = x;
    shiftY_ = y;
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
    for (int i = 0, n = weight.Parts(parts); i < n; ++i) m.weights_.Add(parts[i]);
    // The shifts' own weights are not kept: the mean weight stands for them.
    m.reshiftAbove_ = std::ldexp(m.weights_.Held() / sums.count, 40);
    m.shiftX_ = sums.shiftX;
    m.sx_.s = {sums.sx.hi, sums.sx.lo};
    m.sxx_.s = {sums.sxx.hi, sums.sxx.lo};
    m.same_ = fSame;
    m.shiftY_ = fSame ? sums.shiftX : sums.shiftY;
    if (fSame) return m;
    m.sy_.s = {sums.sy.hi, sums.sy.lo};
    m.syy_.s = {sums.syy.hi, sums.syy.lo};
    m.sxy_.s = {sums.sxy.hi, sums.sxy.lo};
    return m;
}

template <bool kSame>
[[gnu::always_inline]] inline void WeightedCoMoments::AddPair(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!(w > 0)) return;
    if (count_ == 0) [[unlikely]] {
        shiftX_ = x;
        shiftY_ = y;
        weights_.Start(w);
        plain_ = weights_.Exponent() == 0;
        reshiftAbove_ = std::ldexp(w, 40);
    } else if (w > reshiftAbove_) [[unlikely]] {
        Reshift(x, y, w);
    }
    if (means_) {
        exactX_.Add(x, w);
        exactY_.Add(y, w);
    }
    if (!kSame && same_) [[unlikely]] {
        // The pairs so far were a field with itself.
        same_ = false;
        sy_ = sx_;
        syy_ = sxy_ = sxx_;
    }
    if (w == 1 ? Summed<kSame, false>(x, y, w) : Summed<kSame, true>(x, y, w)) [[likely]]
        return;
    AddScaled(x, y, w);
}
