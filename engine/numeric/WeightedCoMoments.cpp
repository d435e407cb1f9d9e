#include "numeric/WeightedCoMoments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/Numerics.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

bool WeightedCoMoments::Typed() const { return exactX_.Typed() && exactY_.Typed(); }

double WeightedCoMoments::MeanOf(const ExactMean& exact, const DecimalValue& shift, const double& mean,
                                 int scale) const {
    if (const std::optional<double> m = means_ ? exact.Mean(weights_, Typed()) : std::nullopt) return *m;
    Settled();
    return MeanAbout(shift, mean, scale);
}

std::optional<double> WeightedCoMoments::ExactMeanDifference() const {
    if (means_ && exactX_.HoldsProducts() && exactY_.HoldsProducts() && weights_.Exponent() == 0 &&
        weights_.Held() > 0) {
        ExactSum sum = exactX_.Products(Typed()), one;
        const ExactSum y = exactY_.Products(Typed());
        one.Add(1);
        // Sums beyond a Double are left to the scaled sums.
        if (std::isfinite(sum.Value()) && std::isfinite(y.Value()) && AddExactProducts(sum, y, one, true) &&
            sum.Finite())
            if (const double mean = ExactQuotient(sum, weights_.Sum()); std::isfinite(mean)) return mean;
    }
    return std::nullopt;
}

double WeightedCoMoments::MeanDifference() const {
    if (const std::optional<double> exact = ExactMeanDifference()) return *exact;
    return Unscaled(HeldMeanDifference(), SumExponent());
}

const WeightedCoMoments& WeightedCoMoments::Settled() const {
    if (!summing_) return *this;
    const Wide w = wide::Of(weights_.Sum());
    if (!(w.hi > 0)) return *this;
    // sum w (a - ma)(b - mb) = Sab - ma Sb, with ma = Sa / W.
    const auto central = [&](const WideSum& sa, const WideSum& sb, const WideSum& sab, double& mean, bool square) {
        const Wide m = wide::Div(sa.Value(), w);
        mean = m.Value();
        const Wide c = wide::Add(sab.Value(), wide::Neg(wide::Mul(m, sb.Value())));
        return square && c.hi < 0 ? Wide() : c;
    };
    double unused = 0;
    wideXX_ = central(sx_, sx_, sxx_, meanX_, true);
    if (same_) {
        meanY_ = meanX_;
        wideYY_ = wideXY_ = wideXX_;
    } else {
        wideYY_ = central(sy_, sy_, syy_, meanY_, true);
        wideXY_ = central(sx_, sy_, sxy_, unused, false);
    }
    // sum w (d - shift) of the differences, from their own sum.
    const Wide sd = sd_.Value();
    const Wide md = wide::Div(sd, w);
    meanD_ = md.Value();
    wideDD_ = wide::Add(sdd_.Value(), wide::Neg(wide::Mul(md, sd)));
    if (wideDD_.hi < 0 || same_) wideDD_ = {};
    mxx_ = wideXX_.Value();
    myy_ = wideYY_.Value();
    mxy_ = wideXY_.Value();
    mdd_ = wideDD_.Value();
    return *this;
}

namespace {

// Whether each of three deviations is held as it is (HeldAsIs), from their
// exponents' bits at once.
[[gnu::always_inline]] inline bool AllHeldAsIs(double a, double b, double c) {
    const auto outside = [](double v) {
        const uint64_t exponent = (std::bit_cast<uint64_t>(v) >> 52) & 0x7FF;
        // 2^-128 <= |v| < 2^128, with 2^128 itself (HeldAsIs takes it).
        return (exponent - (1023 - 128) > 255 && v != 0) && std::fabs(v) != kScaleLimit;
    };
    return !(outside(a) || outside(b) || outside(c));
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

template <bool kSame, bool kWeighted, bool kDifferences>
bool WeightedCoMoments::Summed(const DecimalValue& x, const DecimalValue& y, const DecimalValue& d, double w) {
    if (!(w >= kTinyWeight && w <= kLargeWeight) || pairExponent_ != 0) [[unlikely]]
        return false;
    const Wide dx = WideDeviation(x, shiftX_);
    const Wide dy = kSame ? dx : WideDeviation(y, shiftY_);
    const Wide dd = kDifferences ? WideDeviation(d, shiftD_) : Wide();
    if (!AllHeldAsIs(dx.hi, dy.hi, dd.hi)) [[unlikely]]
        return false;
    if (!kSame && same_) [[unlikely]] {
        // The pairs so far were a field with itself.
        same_ = false;
        sy_ = sx_;
        syy_ = sxy_ = sxx_;
    }
    ++count_;
    weights_.AddExact(w);
    // w dx, w dy and w dd each formed once, then their products.
    const Wide tx = Weighted<kWeighted>(w, dx);
    sx_.Add(tx);
    AddProduct(sxx_, tx, dx);
    if (kSame && same_) return true;
    const Wide ty = Weighted<kWeighted>(w, dy);
    sy_.Add(ty);
    AddProduct(syy_, ty, dy);
    AddProduct(sxy_, tx, dy);
    if constexpr (kDifferences) {
        const Wide td = Weighted<kWeighted>(w, dd);
        sd_.Add(td);
        AddProduct(sdd_, td, dd);
    }
    return true;
}

Wide WeightedCoMoments::SummedMeanDifference() const {
    const Wide w = WideWeight();
    if (!(w.hi > 0)) return {};
    return wide::Add(TwoDoubles::Sum(shiftD_.value, shiftD_.correction), wide::Div(sd_.Value(), w));
}

double WeightedCoMoments::HeldMeanDifference() const {
    if (summing_) return SummedMeanDifference().Value();
    const double w = weights_.Held();
    if (!(w > 0)) return 0;
    // The quotient corrected by its remainder: rounded once but for a hair.
    const double q = sumD_ / w;
    if (!std::isfinite(q) || q == 0) return q + sumDLow_ / w;
    return q + (std::fma(-q, w, sumD_) + sumDLow_) / w;
}

std::optional<double> WeightedCoMoments::Correlation() const {
    // r is free of the scales.
    Settled();
    if (summing_ && mxx_ > 0 && myy_ > 0) {
        // From the exact sums, rounded once (a field with itself gives 1).
        if (same_) return 1.0;
        const double r = wide::Div(wideXY_, wide::Sqrt(wide::Mul(wideXX_, wideYY_))).Value();
        return std::clamp(r, -1.0, 1.0);
    }
    return CorrelationFromCentred(mxx_, myy_, mxy_);
}

std::optional<double> WeightedCoMoments::RSquare() const {
    Settled();
    if (summing_ && mxx_ > 0 && myy_ > 0) {
        if (same_) return 1.0;
        return std::min(1.0, wide::Div(wide::Mul(wideXY_, wideXY_), wide::Mul(wideXX_, wideYY_)).Value());
    }
    const std::optional<double> r = CorrelationFromCentred(mxx_, myy_, mxy_);
    if (!r) return std::nullopt;
    return *r * *r;
}

// The weights' exponent cancels in Mxy / (W - 1) and Mdd / (W - 1).
double WeightedCoMoments::Covariance() const {
    Settled();
    if (summing_) return wide::Div(wideXY_, WideDegrees()).Value();
    return Unscaled(mxy_ / HeldDegrees(), scaleX_ + scaleY_ + sumsExponent_);
}

double WeightedCoMoments::ScaledDifferenceVariance() const {
    Settled();
    return mdd_ > 0 ? mdd_ / HeldDegrees() : 0;
}

double WeightedCoMoments::DifferenceDeviation() const {
    Settled();
    if (summing_) return mdd_ > 0 ? wide::Sqrt(wide::Div(wideDD_, WideDegrees())).Value() : 0.0;
    const double v = ScaledDifferenceVariance();
    return v > 0 ? Unscaled(std::sqrt(v), DifferenceExponent() + sumsExponentD_ / 2) : 0;
}

std::optional<double> WeightedCoMoments::PairedT() const {
    const double v = ScaledDifferenceVariance();
    if (!(v > 0)) return std::nullopt;
    if (summing_) {
        // mean / sqrt(Mdd / (W - 1) / W) from the exact sums, rounded once.
        const Wide w = WideWeight();
        const Wide mean = SummedMeanDifference();
        return wide::Div(mean, wide::Sqrt(wide::Div(wide::Div(wideDD_, WideDegrees()), w))).Value();
    }
    // The square root of the held sum of weights takes half its (even) exponent.
    // A spread held below the smallest normal number (a weight of 5e-324
    // read first, the others' exponent 0) would vanish in v / W: the roots
    // are taken apart then.
    const double held = weights_.Held();
    const double share = v / held;
    const double root = share >= 0x1p-1022 ? std::sqrt(share) : std::sqrt(v) / std::sqrt(held);
    const double mean = HeldMeanDifference();
    if (mean == 0 || !std::isfinite(mean)) return mean;
    // The mean and the root at their own scales may lie far apart: the
    // quotient of their mantissas, scaled once.
    const int em = std::ilogb(mean), er = std::ilogb(root);
    const double q = std::ldexp(mean, -em) / std::ldexp(root, -er);
    return std::ldexp(q, em - er + SumExponent() - DifferenceExponent() + weights_.Exponent() / 2 - sumsExponentD_ / 2);
}

void WeightedCoMoments::Rescale(int exponentX, int exponentY) {
    const int byX = scaleX_ - exponentX;
    const int byY = scaleY_ - exponentY;
    meanX_ = std::ldexp(meanX_, byX);
    meanY_ = std::ldexp(meanY_, byY);
    mxx_ = std::ldexp(mxx_, 2 * byX);
    myy_ = std::ldexp(myy_, 2 * byY);
    mxy_ = std::ldexp(mxy_, byX + byY);
    scaleX_ = exponentX;
    scaleY_ = exponentY;
}

inline DecimalValue WeightedCoMoments::HeldDifference(const DecimalValue& x, const DecimalValue& y) {
    // Where both values are typed, value plus correction is the decimal
    // difference (the binary one is exact for values within a factor of two
    // of each other, and rounded once beyond); where either is not, the
    // binary difference rounded once.
    double c = x.correction - y.correction;
    // One value with a correction beside one without: a decimal difference
    // only where that one is a decimal as typed itself.
    if (c != 0 && (x.correction == 0 || y.correction == 0)) [[unlikely]]
        if (!IsTyped({x.correction == 0 ? x.value : y.value, 0})) c = 0;
    const double d = x.value - y.value;
    if (pairExponent_ == 0 && std::isfinite(d)) [[likely]]
        return {d, c};
    if (pairExponent_ == 0) HalveDifferences();
    // Halved values of this size are exact.
    return {std::ldexp(x.value, -1) - std::ldexp(y.value, -1), std::ldexp(c, -1)};
}

void WeightedCoMoments::HalveDifferences() {
    // The moments held stay as they are; their exponents take the halving.
    pairExponent_ = 1;
    --scaleD_;
    --sumScale_;
    shiftD_ = {std::ldexp(shiftD_.value, -1), std::ldexp(shiftD_.correction, -1)};
}

inline void WeightedCoMoments::AddToSum(double w, const DecimalValue& d) {
    double v = d.value, c = d.correction;
    // Below 2^-960 (0 too) or beyond 2^960 (by the exponent's bits), or a
    // sum held scaled.
    if ((std::bit_cast<uint64_t>(v) >> 52 & 0x7FF) - (1023 - 960) >= 2 * 960 || sumScale_ != 0) [[unlikely]] {
        if (v == 0) return;
        const uint64_t at = std::bit_cast<uint64_t>(std::ldexp(v, -sumScale_)) >> 52 & 0x7FF;
        if (at - (1023 - 960) >= 2 * 960) RescaleSum(d.value);
        v = std::ldexp(d.value, -sumScale_);
        c = std::ldexp(d.correction, -sumScale_);
    }
    // The product and the sum each with what its rounding dropped (a weight
    // of 1, as in every record without a weight field, drops nothing).
    double p = v, low = c;
    if (w != 1) {
        p = w * v;
        low = std::fma(w, v, -p) + w * c;
    }
    const double sum = sumD_ + p;
    const double back = sum - sumD_;
    sumDLow_ += ((sumD_ - (sum - back)) + (p - back)) + low;
    sumD_ = sum;
}

void WeightedCoMoments::RescaleSum(double d) {
    // The exponent of the difference at the sum's scale.
    const int e = std::ilogb(d) - sumScale_;
    if (sumD_ == 0 && sumDLow_ == 0) {
        // Nothing held yet: the sum takes the difference's scale.
        sumScale_ += e;
    } else if (e > 0) {
        // A difference far beyond those before, beside which they are as small.
        sumScale_ += e;
        sumD_ = std::ldexp(sumD_, -e);
        sumDLow_ = std::ldexp(sumDLow_, -e);
    }
}

void WeightedCoMoments::Add(const DecimalValue& x, const DecimalValue& y, double w) {
    if (differences_) {
        AddPair<false, true>(x, y, w);
    } else {
        AddPair<false, false>(x, y, w);
    }
}

void WeightedCoMoments::AddSame(const DecimalValue& x, double w) { AddPair<true, false>(x, x, w); }

void WeightedCoMoments::TakeDifferences(const DifferenceSums& d) {
    if (differences_) return;
    differences_ = true;
    if (!(d.weight.hi > 0)) return;  // nothing held: the next pair starts them
    const int ve = d.valueExponent, we = d.weightExponent;
    if (summing_) {
        // The sums of powers about the first difference, unscaled, where
        // each is held so (in the ordinary range the sums here take).
        const auto unscaled = [](const TwoDoubles& v, int e) { return Wide{std::ldexp(v.hi, e), std::ldexp(v.lo, e)}; };
        const Wide shift = unscaled(d.shift, ve);
        const Wide first = unscaled(d.first, we + ve);
        const Wide second = unscaled(d.second, we + 2 * ve);
        const auto ordinary = [](const Wide& v) {
            const double a = std::fabs(v.hi);
            return a == 0 || (a >= 0x1p-900 && a <= 0x1p900);
        };
        if (std::isfinite(shift.hi) && ordinary(first) && ordinary(second)) {
            shiftD_ = {shift.hi, shift.lo};
            sd_ = {first.hi, first.lo};
            sdd_ = {second.hi, second.lo};
            return;
        }
        // Beyond it: the recurrence carries on from the sums so far.
        Settled();
        summing_ = false;
        weights_.Caught();
    }
    // The recurrence's state for the differences: their deviations from the
    // first held divided by 2^valueExponent (halved first where the first
    // is beyond a Double), the central sum at the weights' exponent, and
    // the sum of w d.
    pairExponent_ = std::isfinite(std::ldexp(d.shift.hi, ve)) ? 0 : 1;
    shiftD_ = {std::ldexp(d.shift.hi, ve - pairExponent_), std::ldexp(d.shift.lo, ve - pairExponent_)};
    scaleD_ = ve - pairExponent_;
    meanD_ = Over(d.first, d.weight).Value();
    const TwoDoubles spread = d.second + (d.first * Over(d.first, d.weight)) * -1.0;
    mdd_ = std::max(spread.Value(), 0.0);
    wideDD_ = {};
    sumsExponentD_ = we - weights_.Exponent();
    // sum w d = (first + W shift) 2^(we + ve), held with the weights as
    // held here (2^weights_.Exponent()).
    const TwoDoubles sum = d.first + d.weight * d.shift;
    sumD_ = sum.hi;
    sumDLow_ = sum.lo;
    sumScale_ = we + ve - weights_.Exponent() - pairExponent_;
}

WeightedCoMoments WeightedCoMoments::FromSums(const Sums& sums, bool fSame) {
    WeightedCoMoments m(false);
    if (sums.count == 0) return m;
    m.count_ = sums.count;
    const ExactSum weight = sums.weight.Expanded();
    const double* parts = nullptr;
    for (int i = 0, n = weight.Parts(parts); i < n; ++i) m.weights_.Add(parts[i]);
    m.shiftX_ = sums.shiftX;
    m.sx_ = {sums.sx.hi, sums.sx.lo};
    m.sxx_ = {sums.sxx.hi, sums.sxx.lo};
    m.same_ = fSame;
    if (fSame) {
        m.shiftY_ = sums.shiftX;
        return m;
    }
    m.shiftY_ = sums.shiftY;
    m.sy_ = {sums.sy.hi, sums.sy.lo};
    m.syy_ = {sums.syy.hi, sums.syy.lo};
    m.sxy_ = {sums.sxy.hi, sums.sxy.lo};
    // The differences' first is the shifts' difference as Add holds it;
    // each difference's deviation from it is dx - dy + delta.
    m.shiftD_ = m.HeldDifference(sums.shiftX, sums.shiftY);
    const Wide shifts = WideDeviation(sums.shiftX, sums.shiftY);
    const Wide delta = wide::Add(shifts, wide::Neg(TwoDoubles::Sum(m.shiftD_.value, m.shiftD_.correction)));
    const Wide w = wide::Of(sums.weight);
    const Wide spread = wide::Add(wide::Add(sums.sxx, sums.syy), wide::Mul({-2, 0}, sums.sxy));
    const Wide sd = wide::Add(sums.sx, wide::Neg(sums.sy));
    const Wide sdd =
        wide::Add(spread, wide::Add(wide::Mul({2, 0}, wide::Mul(delta, sd)), wide::Mul(wide::Mul(delta, delta), w)));
    m.sdd_ = {sdd.hi, sdd.lo};
    const Wide sdShifted = wide::Add(sd, wide::Mul(w, delta));
    m.sd_ = {sdShifted.hi, sdShifted.lo};
    return m;
}

template <bool kSame, bool kDifferences>
[[gnu::always_inline]] inline void WeightedCoMoments::AddPair(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!(w > 0)) return;
    DecimalValue d;
    if constexpr (kDifferences) d = HeldDifference(x, y);
    if (count_ == 0) [[unlikely]] {
        shiftX_ = x;
        shiftY_ = y;
        shiftD_ = d;
        weights_.Start(w);
    }
    if (means_) {
        exactX_.Add(x, w);
        exactY_.Add(y, w);
    }
    if (summing_) [[likely]] {
        if (w == 1 ? Summed<kSame, false, kDifferences>(x, y, d, w) : Summed<kSame, true, kDifferences>(x, y, d, w))
            [[likely]]
            return;
        // The recurrence carries on from the moments so far, and from the
        // sum of the differences their sums give, at the scale that holds it.
        Settled();
        summing_ = false;
        weights_.Caught();
        if constexpr (kDifferences) {
            const Wide sumD = wide::Mul(SummedMeanDifference(), WideWeight());
            if (sumD.hi != 0) AddToSum(1, {sumD.hi, sumD.lo});
        }
    }
    const double given = w;
    // The central sums keep their own exponent where the weights move.
    const int weightExponent = weights_.Exponent();
    w = weights_.Hold(w, sumD_, sumDLow_);
    if (const int moved = weights_.Exponent() - weightExponent; moved != 0) [[unlikely]] {
        sumsExponent_ -= moved;
        sumsExponentD_ -= moved;
    }
    ++count_;
    if constexpr (kDifferences) AddToSum(w, d);
    double dx = 0, dy = 0;
    if constexpr (kSame) {
        dx = dy = ScaledDeviation(x, shiftX_, scaleX_);
        if (!HeldAsIs(dx)) [[unlikely]]
            ScaledDeviations(x, y, dx, dy);
    } else {
        ScaledDeviations(x, y, dx, dy);
    }
    const double dd = kDifferences ? ScaledDifferenceDeviation(d) : 0.0;
    const double before = weights_.Running();
    weights_.Add(w);
    const double share = w / weights_.Running();
    const double deltaX = dx - meanX_;
    const double deltaY = kSame ? deltaX : dy - meanY_;
    const double deltaD = dd - meanD_;
    meanX_ += deltaX * share;
    meanY_ = kSame ? meanX_ : meanY_ + deltaY * share;
    if constexpr (kDifferences) meanD_ += deltaD * share;
    double afterX = dx - meanX_;
    double afterY = kSame ? afterX : dy - meanY_;
    double afterD = dd - meanD_;
    // The weights at the central sums' exponents (w itself where those are the
    // weights' own), from the weight given, which a subnormal w may have lost.
    double ws = given, wd = given;
    if ((weights_.Exponent() | sumsExponent_ | sumsExponentD_) != 0) [[unlikely]] {
        ws = WeightAtSums(given, false);
        wd = kDifferences ? WeightAtSums(given, true) : 0.0;
    }
    if (before < w) [[unlikely]] {
        // A weight above all those before: the new mean lies near the value,
        // and its distance from it, delta times the old weights' share, is
        // formed as such (the difference would lose it, or all of it where
        // the share rounds to 1).
        const double kept = before / weights_.Running();
        afterX = deltaX * kept;
        afterY = deltaY * kept;
        afterD = deltaD * kept;
        if (kept < kTinyShare && before > 0) [[unlikely]] {
            // Weights before far below this one (some of 5e-324 beside 2):
            // the share they keep, below the normal Doubles, is taken
            // times 2^k and the weight divided by it.
            const int k = -std::ilogb(before);
            const double keptScaled = std::ldexp(before, k) / weights_.Running();
            afterX = deltaX * keptScaled;
            afterY = deltaY * keptScaled;
            afterD = deltaD * keptScaled;
            ws = std::ldexp(ws, -k);
            wd = std::ldexp(wd, -k);
        }
    }
    AddProducts(ws, deltaX, afterX, deltaY, afterY);
    if constexpr (kDifferences) AddDifferenceProducts(wd, deltaD, afterD);
}

double WeightedCoMoments::WeightAtSums(double given, bool fDifference) {
    const int exponent = weights_.Exponent() + (fDifference ? sumsExponentD_ : sumsExponent_);
    if (exponent == 0) return given;
    const double w = std::ldexp(given, -exponent);
    if (std::isfinite(w)) return w;
    // Sums held far below this weight (some of 1e-300 beside 1e300, or of
    // 5e-324 beside 2): they move as far as brings it below 2^64 (by an
    // even exponent), and no farther, where they may hold the only spread.
    const int least = std::ilogb(given) - exponent - 62;
    const int k = least + (least & 1);
    if (fDifference) {
        ScaleDifferenceSums(-k);
    } else {
        ScaleSums(-k);
    }
    return std::ldexp(given, -(exponent + k));
}

inline void WeightedCoMoments::ScaledDeviations(const DecimalValue& x, const DecimalValue& y, double& dx, double& dy) {
    dx = ScaledDeviation(x, shiftX_, scaleX_);
    dy = ScaledDeviation(y, shiftY_, scaleY_);
    if (HeldAsIs(dx) && HeldAsIs(dy)) [[likely]]
        return;
    const double spreadX = Spread(meanX_, mxx_, weights_.Running());
    const double spreadY = Spread(meanY_, myy_, weights_.Running());
    int scaleX = HeldAsIs(dx) ? scaleX_ : ScaleFor(x, shiftX_, dx, scaleX_, spreadX);
    int scaleY = HeldAsIs(dy) ? scaleY_ : ScaleFor(y, shiftY_, dy, scaleY_, spreadY);
    // A field without spread so far holds nothing at any scale: it takes
    // the other's, so that the difference's scale is that of the field
    // with spread.
    if (!(spreadX > 0) && dx == 0) scaleX = scaleY;
    if (!(spreadY > 0) && dy == 0) scaleY = scaleX;
    if (scaleX != scaleX_ || scaleY != scaleY_) {
        Rescale(scaleX, scaleY);
        dx = ScaledDeviation(x, shiftX_, scaleX_);
        dy = ScaledDeviation(y, shiftY_, scaleY_);
    }
}

inline double WeightedCoMoments::ScaledDifferenceDeviation(const DecimalValue& d) {
    double dd = ScaledDeviation(d, shiftD_, scaleD_);
    if (HeldAsIs(dd)) [[likely]]
        return dd;
    const int scale = ScaleFor(d, shiftD_, dd, scaleD_, Spread(meanD_, mdd_, weights_.Running()));
    if (scale == scaleD_) return dd;
    const int by = scaleD_ - scale;
    meanD_ = std::ldexp(meanD_, by);
    mdd_ = std::ldexp(mdd_, 2 * by);
    scaleD_ = scale;
    return ScaledDeviation(d, shiftD_, scaleD_);
}

inline void WeightedCoMoments::AddProducts(double ws, double deltaX, double afterX, double deltaY, double afterY) {
    // Deviations held as they are stay within 2^129 of the means: with a
    // weight up to 2^64 no term overflows.
    if (!(ws >= kTinyWeight) || !(ws <= kLargeWeight)) [[unlikely]] {
        AddProductsAtAnyWeight(ws, deltaX, afterX, deltaY, afterY);
        return;
    }
    mxx_ += ws * deltaX * afterX;
    myy_ += ws * deltaY * afterY;
    mxy_ += ws * deltaX * afterY;
}

namespace {

// The even exponent by which sums at `level` (0 for none yet) take a weight
// ws at their exponent nearer 1: all the way where nothing is held, else as
// far as keeps the sums below 2^64; 0 for a large weight, which moves the
// sums only where a term would overflow.
int HoldingExponent(double ws, double level) {
    int k = -std::ilogb(ws);
    if (k > 0 && level > 0) k = std::min(k, std::max(0, 64 - std::ilogb(level)));
    if (k < 0) return 0;
    return k & ~1;
}

}  // namespace

void WeightedCoMoments::AddProductsAtAnyWeight(double ws, double deltaX, double afterX, double deltaY, double afterY) {
    if (ws > 0 && std::isfinite(ws)) {
        const int k = HoldingExponent(ws, std::max({std::fabs(mxx_), std::fabs(myy_)}));
        ScaleSums(k);
        ws = std::ldexp(ws, k);
    }
    double tx = ws * deltaX * afterX;
    double ty = ws * deltaY * afterY;
    double txy = ws * deltaX * afterY;
    if (!std::isfinite(tx + ty + txy) && std::isfinite(ws) && ws > 1) {
        // A term beyond a Double at the sums' exponent: the sums move to the
        // weight's, beside which what they held so far is as small.
        const int k = std::ilogb(ws) & ~1;
        ScaleSums(-k);
        ws = std::ldexp(ws, -k);
        tx = ws * deltaX * afterX;
        ty = ws * deltaY * afterY;
        txy = ws * deltaX * afterY;
    }
    mxx_ += tx;
    myy_ += ty;
    mxy_ += txy;
}

inline void WeightedCoMoments::AddDifferenceProducts(double wd, double deltaD, double afterD) {
    if (!(wd >= kTinyWeight) || !(wd <= kLargeWeight)) [[unlikely]] {
        AddDifferenceProductsAtAnyWeight(wd, deltaD, afterD);
        return;
    }
    mdd_ += wd * deltaD * afterD;
}

void WeightedCoMoments::AddDifferenceProductsAtAnyWeight(double wd, double deltaD, double afterD) {
    if (wd > 0 && std::isfinite(wd)) {
        const int k = HoldingExponent(wd, std::fabs(mdd_));
        ScaleDifferenceSums(k);
        wd = std::ldexp(wd, k);
    }
    double td = wd * deltaD * afterD;
    if (!std::isfinite(td) && std::isfinite(wd) && wd > 1) {
        const int k = std::ilogb(wd) & ~1;
        ScaleDifferenceSums(-k);
        wd = std::ldexp(wd, -k);
        td = wd * deltaD * afterD;
    }
    mdd_ += td;
}

void WeightedCoMoments::ScaleSums(int by) {
    mxx_ = std::ldexp(mxx_, by);
    myy_ = std::ldexp(myy_, by);
    mxy_ = std::ldexp(mxy_, by);
    sumsExponent_ -= by;
}

void WeightedCoMoments::ScaleDifferenceSums(int by) {
    mdd_ = std::ldexp(mdd_, by);
    sumsExponentD_ -= by;
}

std::optional<double> CorrelationFromCentred(double sxx, double syy, double sxy) {
    if (!(sxx > 0 && syy > 0)) return std::nullopt;
    if (sxy == 0) return 0.0;
    // sqrt of the product where it is finite: a field against itself then
    // gives exactly 1.
    const double product = sxx * syy;
    const double r = sxy / (std::isfinite(product) ? std::sqrt(product) : std::sqrt(sxx) * std::sqrt(syy));
    // Rounding may carry a perfect correlation a hair beyond 1.
    return r > 1 ? 1.0 : (r < -1 ? -1.0 : r);
}
