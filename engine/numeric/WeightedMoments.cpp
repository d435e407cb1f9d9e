#include "numeric/WeightedMoments.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numeric/Numerics.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

double WeightedMoments::Mean() const {
    if (const std::optional<double> exact = exact_.Mean(weights_, exact_.Typed())) return *exact;
    Settled();
    return MeanAbout(shift_, mean_, scale_);
}

double WeightedMoments::ScaledMean() const {
    Settled();
    return std::ldexp(shift_.value, -scale_) + (std::ldexp(shift_.correction, -scale_) + mean_);
}

double WeightedMoments::ScaledMeanLess(double value) const {
    // From the sums: the shift's distance from the value and the mean
    // deviation, added before the one rounding.
    if (summing_) {
        // The shift less the value.
        const Wide d = wide::Neg(ScaledWideDeviation(SplitDecimal(value)));
        if (std::isfinite(d.hi)) return wide::Add(d, SummedMean()).Value();
    }
    Settled();
    return ScaledDeviation(shift_, SplitDecimal(value), scale_) + mean_;
}

Wide WeightedMoments::SummedMean() const {
    const Wide w = wide::Of(weights_.Sum());
    if (!(w.hi > 0)) return {};
    return wide::Div(s1_.Value(), w);
}

const WeightedMoments& WeightedMoments::Settled() const {
    if (!summing_) return *this;
    // sum w (d - m)^k from the sums of powers of d, with m their mean.
    const Wide m = SummedMean();
    const Wide s1 = s1_.Value(), s2 = s2_.Value();
    const Wide ms1 = wide::Mul(m, s1);
    mean_ = m.Value();
    wideM2_ = wide::Add(s2, wide::Neg(ms1));
    if (wideM2_.hi < 0) wideM2_ = {};
    m2_ = wideM2_.Value();
    if (higher_) {
        // M3 = S3 - 3 m S2 + 2 m^2 S1, M4 = S4 - 4 m S3 + 6 m^2 S2 - 3 m^3 S1.
        const Wide s3 = s3_.Value(), s4 = s4_.Value();
        const Wide ms2 = wide::Mul(m, s2), ms3 = wide::Mul(m, s3);
        const Wide m2s1 = wide::Mul(m, ms1), m2s2 = wide::Mul(m, ms2);
        const Wide m3s1 = wide::Mul(m, m2s1);
        const auto times = [](double k, const Wide& a) { return wide::Mul({k, 0}, a); };
        wideM3_ = wide::Add(wide::Add(s3, times(-3, ms2)), times(2, m2s1));
        wideM4_ = wide::Add(wide::Add(s4, times(-4, ms3)), wide::Add(times(6, m2s2), times(-3, m3s1)));
        if (wideM4_.hi < 0) wideM4_ = {};
        m3_ = wideM3_.Value();
        m4_ = wideM4_.Value();
    }
    return *this;
}

bool WeightedMoments::Summed(const DecimalValue& x, double w) {
    if (!(w >= kTinyWeight && w <= kLargeWeight)) [[unlikely]]
        return false;
    Wide d = ScaledWideDeviation(x);
    if (!HeldAsIs(d.hi)) [[unlikely]] {
        // A scale that holds it, as the recurrence takes (ScaleFor); a
        // deviation far below a spread held is kept as it is.
        if (!std::isfinite(d.hi)) return false;
        Settled();
        const int scale = ScaleFor(x, shift_, d.hi, scale_, Spread(mean_, m2_, weights_.Held()));
        if (scale != scale_) {
            RescaleSums(scale);
            d = ScaledWideDeviation(x);
        }
        if (!(std::fabs(d.hi) <= kScaleLimit)) return false;
    }
    ++count_;
    weights_.AddExact(w);
    // Each term in two Doubles: the product's rounded value and its error,
    // with the first-order terms of the deviation's low part.
    const double h = d.hi, l = d.lo;
    // w d, then w d^2 as (w d) d.
    double p = h, pLow = l;
    if (w != 1) {
        p = w * h;
        pLow = FusedMultiplyAdd(w, h, -p) + w * l;
    }
    const double r = p * h;
    const double rLow = FusedMultiplyAdd(p, h, -r) + (p * l + pLow * h);
    s1_.Add(p, pLow);
    s2_.Add(r, rLow);
    if (higher_) {
        const double q = h * h;
        const double qLow = FusedMultiplyAdd(h, h, -q) + (h + h) * l;
        // w d^3 = (w d^2) d and w d^4 = (w d^2) d^2.
        const double c = r * h;
        const double cLow = FusedMultiplyAdd(r, h, -c) + (r * l + rLow * h);
        const double f = r * q;
        const double fLow = FusedMultiplyAdd(r, q, -f) + (r * qLow + rLow * q);
        s3_.Add(c, cLow);
        s4_.Add(f, fLow);
    }
    return true;
}

double WeightedMoments::MeanLess(const WeightedMoments& other) const {
    // Sa / Wa - Sb / Wb = (Sa Wb - Sb Wa) / (Wa Wb), each product exact:
    // from the sums held in Doubles at their own exponents where both are
    // (values at any scale), else from the exact sums.
    double sa2 = 0, wa2 = 0, sb2 = 0, wb2 = 0;
    int esa = 0, ewa = 0, esb = 0, ewb = 0;
    // Both read one way: as decimals where every value of both is typed.
    const bool typed = exact_.Typed() && other.exact_.Typed();
    if (exact_.BinarySums(typed, sa2, esa, wa2, ewa) && other.exact_.BinarySums(typed, sb2, esb, wb2, ewb)) {
        const int e1 = esa + ewb, e2 = esb + ewa;
        const int e = std::max(e1, e2);
        ExactSum num, den;
        if (num.AddProduct(std::ldexp(sa2, e1 - e), wb2) && num.AddProduct(-std::ldexp(sb2, e2 - e), wa2) &&
            den.AddProduct(wa2, wb2) && num.Finite() && den.Finite())
            return std::ldexp(ExactQuotient(num, den), e - (ewa + ewb));
    }
    if (exact_.HoldsProducts() && other.exact_.HoldsProducts() && WeightExponent() == 0 &&
        other.WeightExponent() == 0 && HeldWeight() > 0 && other.HeldWeight() > 0) {
        ExactSum num, den;
        if (AddExactProducts(num, exact_.Products(typed), other.weights_.Sum(), false) &&
            AddExactProducts(num, other.exact_.Products(typed), weights_.Sum(), true) &&
            AddExactProducts(den, weights_.Sum(), other.weights_.Sum(), false) && num.Finite() && den.Finite())
            return ExactQuotient(num, den);
    }
    return MeanLessAt(other, 0);
}

double WeightedMoments::MeanLessAt(const WeightedMoments& other, int exponent) const {
    if (const std::optional<Wide> d = WideMeanLess(other, exponent)) return d->Value();
    Settled();
    other.Settled();
    return ScaledDeviation(shift_, other.shift_, exponent) +
           (std::ldexp(mean_, scale_ - exponent) - std::ldexp(other.mean_, other.scale_ - exponent));
}

std::optional<Wide> WeightedMoments::WideMeanLess(const WeightedMoments& other, int exponent) const {
    if (!summing_ || !other.summing_) return std::nullopt;
    const Wide shifts = WideDeviation(shift_, other.shift_);
    if (!std::isfinite(shifts.hi)) return std::nullopt;
    const Wide d = wide::Add(wide::Scale(shifts, -exponent),
                             wide::Add(wide::Scale(SummedMean(), scale_ - exponent),
                                       wide::Neg(wide::Scale(other.SummedMean(), other.scale_ - exponent))));
    if (!std::isfinite(d.hi)) return std::nullopt;
    return d;
}

void WeightedMoments::RescaleSums(int exponent) {
    const int by = scale_ - exponent;
    for (auto [sum, power] : {std::pair{&s1_, 1}, std::pair{&s2_, 2}, std::pair{&s3_, 3}, std::pair{&s4_, 4}}) {
        sum->hi = std::ldexp(sum->hi, power * by);
        sum->lo = std::ldexp(sum->lo, power * by);
    }
    scale_ = exponent;
}

int WeightedMoments::CommonScale(const WeightedMoments& a, const WeightedMoments& b) {
    if (!a.HasSpread()) return b.scale_;
    if (!b.HasSpread()) return a.scale_;
    return std::max(a.scale_, b.scale_);
}

WeightedMoments::Deviation WeightedMoments::Deviations(std::string_view strMode) const {
    // The weights' exponent cancels in the variance; the square root of the
    // sum of weights takes half of it (an even one).
    Deviation d;
    const Wide n = wide::Of(weights_.Sum());
    const bool population = strMode == "N";
    if (summing_ && Settled().m2_ > 0 && n.hi > 0 && (population || n.hi > 1)) {
        // From the exact sums, each value rounded once.
        // Held at the moments' scale, as the recurrence's are.
        const Wide variance = wide::Div(wideM2_, population ? n : wide::Add(n, {-1, 0}));
        const Wide deviation = wide::Sqrt(variance);
        d.heldVariance = variance.Value();
        d.heldDeviation = deviation.Value();
        d.variance = Unscaled(d.heldVariance, 2);
        d.stdDeviation = Unscaled(d.heldDeviation, 1);
        d.stdError = Unscaled(wide::Sqrt(wide::Div(variance, n)).Value(), 1);
        const Wide mean = wide::Add(
            TwoDoubles::Sum(std::ldexp(shift_.value, -scale_), std::ldexp(shift_.correction, -scale_)), SummedMean());
        if (mean.hi != 0) d.coeffOfVariance = wide::Div(deviation, mean).Value();
        return d;
    }
    const double held = HeldWeight();
    double variance = 0;
    const double deviation = VarianceFromCentred(strMode, held, Settled().m2_, variance, Unit());
    d.heldVariance = variance;
    d.heldDeviation = deviation;
    d.variance = Unscaled(variance, 2);
    d.stdDeviation = Unscaled(deviation, 1);
    d.stdError = std::ldexp(deviation / std::sqrt(held), scale_ - WeightExponent() / 2);
    if (const double mean = ScaledMean(); mean != 0) d.coeffOfVariance = deviation / mean;
    return d;
}

std::optional<double> WeightedMoments::StudentT(double value) const {
    const Wide n = wide::Of(weights_.Sum());
    if (!summing_ || !(Settled().m2_ > 0) || !(n.hi > 1)) return std::nullopt;
    // (mean - value) sqrt(W (W - 1) / M2).
    const Wide shift = wide::Neg(ScaledWideDeviation(SplitDecimal(value)));  // the shift less the value
    if (!std::isfinite(shift.hi)) return std::nullopt;
    const Wide difference = wide::Add(shift, SummedMean());
    const Wide scale = wide::Sqrt(wide::Div(wide::Mul(n, wide::Add(n, {-1, 0})), wideM2_));
    return wide::Mul(difference, scale).Value();
}

std::optional<double> WeightedMoments::Skewness() const {
    const Wide n = wide::Of(weights_.Sum());
    if (!summing_ || !higher_ || !(Settled().m2_ > 0) || !(n.hi > 2)) return std::nullopt;
    // n M3 / ((n - 1)(n - 2) s^3), s^2 = M2 / (n - 1).
    const Wide n1 = wide::Add(n, {-1, 0}), n2 = wide::Add(n, {-2, 0});
    const Wide s2 = wide::Div(wideM2_, n1);
    const Wide s3 = wide::Mul(s2, wide::Sqrt(s2));
    return wide::Div(wide::Mul(n, wideM3_), wide::Mul(wide::Mul(n1, n2), s3)).Value();
}

std::optional<double> WeightedMoments::Kurtosis() const {
    const Wide n = wide::Of(weights_.Sum());
    if (!summing_ || !higher_ || !(Settled().m2_ > 0) || !(n.hi > 3)) return std::nullopt;
    // n (n + 1) M4 / (s^4 (n - 1)(n - 2)(n - 3)) - 3 (n - 1)^2 / ((n - 2)(n - 3)).
    const Wide n1 = wide::Add(n, {-1, 0}), n2 = wide::Add(n, {-2, 0}), n3 = wide::Add(n, {-3, 0});
    const Wide s2 = wide::Div(wideM2_, n1);
    const Wide n23 = wide::Mul(n2, n3);
    const Wide first = wide::Div(wide::Mul(wide::Mul(n, wide::Add(n, {1, 0})), wideM4_),
                                 wide::Mul(wide::Mul(s2, s2), wide::Mul(n1, n23)));
    const Wide second = wide::Div(wide::Mul({3, 0}, wide::Mul(n1, n1)), n23);
    return wide::Add(first, wide::Neg(second)).Value();
}

void WeightedMoments::Rescale(int exponent) {
    const int by = scale_ - exponent;
    mean_ = std::ldexp(mean_, by);
    m2_ = std::ldexp(m2_, 2 * by);
    m3_ = std::ldexp(m3_, 3 * by);
    m4_ = std::ldexp(m4_, 4 * by);
    scale_ = exponent;
}

void WeightedMoments::Add(const DecimalValue& x, double w) {
    if (!(w > 0)) return;  // a record without weight adds nothing
    if (count_ == 0) {
        shift_ = x;
        weights_.Start(w);
    }
    exact_.Add(x, w);
    if (summing_) [[likely]] {
        if (Summed(x, w)) [[likely]]
            return;
        // The recurrence carries on from the moments so far.
        Settled();
        summing_ = false;
        weights_.Caught();
    }
    w = weights_.Hold(w, m2_, m3_, m4_);
    ++count_;
    double d = ScaledDeviation(x, shift_, scale_);
    if (!HeldAsIs(d)) [[unlikely]] {
        const int scale = ScaleFor(x, shift_, d, scale_, Spread(mean_, m2_, weights_.Running()));
        if (scale != scale_) {
            Rescale(scale);
            d = ScaledDeviation(x, shift_, scale_);
        }
    }
    const double before = weights_.Running();
    weights_.Add(w);
    const double delta = d - mean_;
    const double share = w / weights_.Running();
    const double deltaShare = delta * share;
    mean_ += deltaShare;
    const double term = delta * deltaShare * before;  // w W delta^2 / W'
    if (higher_) {
        // With s = w / W' and t = 1 - s the old weight's share, the new
        // point's terms are term delta (t - s) and term delta^2 (t^2 - ts + s^2).
        const double t = 1 - share;
        const double ds2 = deltaShare * deltaShare;
        m4_ += term * delta * delta * (t * t - t * share + share * share) + 6 * ds2 * m2_ - 4 * deltaShare * m3_;
        m3_ += term * delta * (t - share) - 3 * deltaShare * m2_;
    }
    m2_ += term;
}

void WeightedMoments::Merge(const WeightedMoments& other) {
    if (other.count_ == 0) return;
    if (count_ == 0) {
        const bool higher = higher_;
        *this = other;
        higher_ = higher;
        return;
    }
    if (summing_ && other.summing_ && MergeSums(other)) return;
    if (other.summing_) {
        WeightedMoments settled = other;
        settled.Settled();
        settled.summing_ = false;
        settled.weights_.Caught();
        Merge(settled);
        return;
    }
    if (summing_) {
        Settled();
        summing_ = false;
        weights_.Caught();
    }
    const int weightExponent = WeightExponent();
    if (other.WeightExponent() > weightExponent) weights_.MoveTo(other.WeightExponent(), m2_, m3_, m4_);
    if (other.WeightExponent() < weightExponent) {
        WeightedMoments held = other;
        held.weights_.MoveTo(weightExponent, held.m2_, held.m3_, held.m4_);
        Merge(held);
        return;
    }
    // Both at the scale of the part with spread (the larger where both have),
    // or at one that holds the distance between the shifts; where all of that
    // is too small for its powers, at one that brings it near 1.
    const double spread = Spread(mean_, m2_, weights_.Running());
    const double otherSpread = Spread(other.mean_, other.m2_, other.weights_.Running());
    int target = !(spread > 0) ? other.scale_ : (!(otherSpread > 0) ? scale_ : std::max(scale_, other.scale_));
    const double between = ScaledDeviation(other.shift_, shift_, target);
    if (!(std::fabs(between) <= kScaleLimit)) {
        target = ScaleExponentFor(other.shift_, shift_);
    } else {
        const double largest = std::max(
            {std::ldexp(spread, scale_ - target), std::ldexp(otherSpread, other.scale_ - target), std::fabs(between)});
        if (largest > 0 && largest < kSmallLimit) target += std::ilogb(largest) + 1;
    }
    if (scale_ != target) Rescale(target);
    if (other.scale_ != target) {
        WeightedMoments scaled = other;
        scaled.Rescale(target);
        Merge(scaled);
        return;
    }
    const double wa = weights_.Running();
    const double wb = other.weights_.Running();
    const double w = wa + wb;
    // The other's mean less this one's, both about this shift (scaled).
    const double delta = ScaledDeviation(other.shift_, shift_, scale_) + (other.mean_ - mean_);
    const double share = wb / w;
    if (higher_) {
        const double d2 = delta * delta;
        m4_ += other.m4_ + d2 * d2 * wa * wb * (wa * wa - wa * wb + wb * wb) / (w * w * w) +
               6 * d2 * (wa * wa * other.m2_ + wb * wb * m2_) / (w * w) + 4 * delta * (wa * other.m3_ - wb * m3_) / w;
        m3_ += other.m3_ + d2 * delta * wa * wb * (wa - wb) / (w * w) + 3 * delta * (wa * other.m2_ - wb * m2_) / w;
    }
    m2_ += other.m2_ + delta * delta * wa * share;
    mean_ += delta * share;
    exact_.Merge(other.exact_);
    weights_.Add(other.weights_);
    count_ += other.count_;
}

bool WeightedMoments::MergeSums(const WeightedMoments& other) {
    if (higher_ && !other.higher_) return false;
    // Both at the scale of the set with spread (the larger where both have),
    // or, where their shifts lie too far apart for the powers of their
    // distance, at one that brings the larger shift below 1 (as Summed
    // takes one). The other's sums are moved there on a copy, this set's
    // once the merge is sure to go ahead.
    const Wide between = WideDeviation(other.shift_, shift_);
    if (!std::isfinite(between.hi)) return false;
    int scale = CommonScale(*this, other);
    Wide delta = wide::Scale(between, -scale);
    if (!(std::fabs(delta.hi) <= kScaleLimit)) {
        scale = std::max({scale_, other.scale_, ScaleExponentFor(other.shift_, shift_)});
        delta = wide::Scale(between, -scale);
    }
    if (!HeldAsIs(delta.hi)) return false;
    if (other.scale_ != scale) {
        WeightedMoments held = other;
        held.RescaleSums(scale);
        return MergeSums(held);
    }
    if (scale_ != scale) RescaleSums(scale);
    // The other's deviations about this shift are d + delta: its sums of
    // powers move by the binomial terms.
    const Wide w = wide::Of(other.weights_.Sum());
    const Wide o1 = other.s1_.Value(), o2 = other.s2_.Value();
    const auto times = [](double k, const Wide& a) { return wide::Mul({k, 0}, a); };
    const Wide dw = wide::Mul(delta, w), d2w = wide::Mul(delta, dw);
    const Wide d1 = wide::Mul(delta, o1);
    s1_.Add(wide::Add(o1, dw));
    s2_.Add(wide::Add(wide::Add(o2, times(2, d1)), d2w));
    if (higher_) {
        const Wide o3 = other.s3_.Value(), o4 = other.s4_.Value();
        const Wide d2 = wide::Mul(delta, o2), d3 = wide::Mul(delta, o3);
        const Wide dd1 = wide::Mul(delta, d1), dd2 = wide::Mul(delta, d2);
        const Wide ddd1 = wide::Mul(delta, dd1), d3w = wide::Mul(delta, d2w), d4w = wide::Mul(delta, d3w);
        s3_.Add(wide::Add(wide::Add(o3, times(3, d2)), wide::Add(times(3, dd1), d3w)));
        s4_.Add(wide::Add(wide::Add(wide::Add(o4, times(4, d3)), wide::Add(times(6, dd2), times(4, ddd1))), d4w));
    }
    exact_.Merge(other.exact_);
    weights_.Add(other.weights_);
    count_ += other.count_;
    return true;
}

double VarianceFromCentred(std::string_view strMode, double n, double m2, double& dblVariance, double unit) {
    dblVariance = 0;
    if (n <= 0 || !(m2 > 0)) return 0;
    if (strMode == "N") {
        dblVariance = m2 / n;
    } else if (n > unit) {
        dblVariance = m2 / (n - unit);
    }
    return dblVariance > 0 ? std::sqrt(dblVariance) : 0;
}
