#include "numeric/WeightedMoments.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numeric/Numerics.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

double WeightedMoments::Mean() const {
    if (const std::optional<double> exact = exact_.Mean(weights_, exact_.Typed())) return *exact;
    return MeanAbout(Origin(), SummedMean().Value(), scale_);
}

double WeightedMoments::ScaledMean() const {
    const DecimalValue origin = Origin();
    return std::ldexp(origin.value, -scale_) + (std::ldexp(origin.correction, -scale_) + SummedMean().Value());
}

double WeightedMoments::ScaledMeanLess(double value) const {
    // The shift's distance from the value and the mean deviation, added
    // before the one rounding.
    const Wide d = wide::Neg(ScaledWideDeviation(SplitDecimal(value), Origin()));
    return std::isfinite(d.hi) ? wide::Add(d, SummedMean()).Value() : d.hi;
}

Wide WeightedMoments::SummedMean() const {
    const Wide w = HeldN();
    if (!(w.hi > 0)) return {};
    return wide::Div(Summed(s1_, a1_), w);
}

WeightedMoments::Central WeightedMoments::Centred(bool fHigher) const {
    // sum w (d - m)^k from the sums of powers of d, with m their mean.
    Central c;
    const Wide m = c.mean = SummedMean();
    const Wide s1 = Summed(s1_, a1_), s2 = Summed(s2_, a2_);
    const Wide ms1 = wide::Mul(m, s1);
    c.m2 = wide::Add(s2, wide::Neg(ms1));
    if (c.m2.hi < 0) c.m2 = {};
    if (higher_ && fHigher) {
        // M3 = S3 - 3 m S2 + 2 m^2 S1, M4 = S4 - 4 m S3 + 6 m^2 S2 - 3 m^3 S1.
        const Wide s3 = Summed(s3_, a3_), s4 = Summed(s4_, a4_);
        const Wide ms2 = wide::Mul(m, s2), ms3 = wide::Mul(m, s3);
        const Wide m2s1 = wide::Mul(m, ms1), m2s2 = wide::Mul(m, ms2);
        const Wide m3s1 = wide::Mul(m, m2s1);
        const auto times = [](double k, const Wide& a) { return wide::Mul({k, 0}, a); };
        c.m3 = wide::Add(wide::Add(s3, times(-3, ms2)), times(2, m2s1));
        c.m4 = wide::Add(wide::Add(s4, times(-4, ms3)), wide::Add(times(6, m2s2), times(-3, m3s1)));
        if (c.m4.hi < 0) c.m4 = {};
    }
    return c;
}

Wide WeightedMoments::ScaledWide(const DecimalValue& x, const DecimalValue& shift, int exponent) {
    const Wide d = WideDeviation(x, shift);
    if (exponent == 0) return d;
    if (std::isfinite(d.hi)) return wide::Scale(d, -exponent);
    // A difference beyond the largest Double, taken from the scaled parts.
    const auto scaled = [exponent](const DecimalValue& v) {
        return DecimalValue{std::ldexp(v.value, -exponent), std::ldexp(v.correction, -exponent)};
    };
    return WideDeviation(scaled(x), scaled(shift));
}

Wide WeightedMoments::Rescaled(const DecimalValue& x, Wide d) {
    // One that brings the larger of value and shift below 1 for a deviation
    // too large, one that brings it near 1 for one too small; a deviation
    // far below a spread held is kept as it is.
    const Central c = Centred(false);
    const int scale = ScaleFor(x, shift_, d.hi, scale_, Spread(c.mean.hi, c.m2.hi, weights_.Held()));
    if (scale == scale_) return d;
    RescaleSums(scale);
    return StoredDeviation(x);
}

namespace {

// A weight this far above the one at the shift moves the sums to its value:
// the central sums' cancellation from the sums of powers loses some
// log2(W / w) of their 104 bits where the mean lies far from a shift of
// weight w beside the spread.
constexpr double kReshiftAbove = 0x1p40;

}  // namespace

void WeightedMoments::Reshifted(double w) {
    shiftWeight_ = w;
    heavyAbove_ = std::min(std::ldexp(kLargeWeight, WeightExponent()), kReshiftAbove * w);
}

double WeightedMoments::Heavier(const DecimalValue& x, double w) {
    // Held at the weight's exponent where it lies far above those before.
    const double held = weights_.Hold(w, s1_, s2_, s3_, s4_, a1_, a2_, a3_, a4_);
    double atShift = shiftWeight_;
    if (w > kReshiftAbove * shiftWeight_) {
        // The sums moved to x as their shift: the mean now lies near it.
        Wide d = StoredDeviation(x);
        if (!HeldAsIs(d.hi)) d = Rescaled(x, d);
        const WeightedMoments before = *this;
        s1_ = s2_ = s3_ = s4_ = WideSum();
        a1_ = a2_ = a3_ = a4_ = WideSum();
        AddMoved(before, wide::Neg(d), -ScaledCorrection(x));
        shift_ = x;
        atShift = w;
    }
    Reshifted(atShift);
    return held;
}

void WeightedMoments::Add(const DecimalValue& x, double w) {
    if (!(w > 0)) return;  // a record without weight adds nothing
    if (count_ == 0) {
        shift_ = x;
        weights_.Start(w);
        Reshifted(w);
    }
    exact_.Add(x, w);
    w = w > heavyAbove_ ? Heavier(x, w) : w * weights_.Unit();
    Wide d = StoredDeviation(x);
    if (!HeldAsIs(d.hi)) [[unlikely]]
        d = Rescaled(x, d);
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
    if (exact_.Typed()) AddTyped(x, w, h);
}

void WeightedMoments::AddTyped(const DecimalValue& x, double w, double e) {
    // The decimal's deviation is e + c: w ((e + c)^k - e^k) more in each sum.
    const double c = ScaledCorrection(x);
    if (c == 0) return;
    const double wc = w * c;
    a1_.Add(wc, 0);
    a2_.Add(wc * (2 * e + c), 0);
    if (higher_) {
        a3_.Add(wc * ((3 * e + 3 * c) * e + c * c), 0);
        a4_.Add(wc * (((4 * e + 6 * c) * e + 4 * c * c) * e + c * c * c), 0);
    }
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
    const std::optional<Wide> d = WideMeanLess(other, exponent);
    if (d) return d->Value();
    // Beyond a Double: its infinity.
    return ScaledWide(Origin(), other.Origin(), exponent).hi > 0 ? HUGE_VAL : -HUGE_VAL;
}

std::optional<Wide> WeightedMoments::WideMeanLess(const WeightedMoments& other, int exponent) const {
    const Wide shifts = ScaledWide(Origin(), other.Origin(), exponent);
    if (!std::isfinite(shifts.hi)) return std::nullopt;
    const Wide d = wide::Add(shifts, wide::Add(wide::Scale(SummedMean(), scale_ - exponent),
                                               wide::Neg(wide::Scale(other.SummedMean(), other.scale_ - exponent))));
    if (!std::isfinite(d.hi)) return std::nullopt;
    return d;
}

void WeightedMoments::RescaleSums(int exponent) {
    const int by = scale_ - exponent;
    for (auto [sum, power] : {std::pair{&s1_, 1}, std::pair{&s2_, 2}, std::pair{&s3_, 3}, std::pair{&s4_, 4},
                              std::pair{&a1_, 1}, std::pair{&a2_, 2}, std::pair{&a3_, 3}, std::pair{&a4_, 4}})
        ScaleHeld(*sum, power * by);
    scale_ = exponent;
}

int WeightedMoments::CommonScale(const WeightedMoments& a, const WeightedMoments& b) {
    if (!a.HasSpread()) return b.scale_;
    if (!b.HasSpread()) return a.scale_;
    return std::max(a.scale_, b.scale_);
}

Wide WeightedMoments::HeldVariance(bool fPopulation) const {
    const Wide n = HeldN();
    const Wide m2 = Centred(false).m2;
    if (!(m2.hi > 0 && n.hi > 0 && (fPopulation || n.hi > weights_.Unit()))) return {};
    return wide::Div(m2, fPopulation ? n : wide::Add(n, HeldUnit(-1)));
}

long double WeightedMoments::ExtendedMeanLess(const DecimalValue& c) const {
    // Unscaled in the extended type, whose range keeps the digits of
    // values a Double holds only as subnormals.
    const Wide shift = WideDeviation(Origin(), c), mean = SummedMean();
    return (static_cast<long double>(shift.hi) + shift.lo) +
           std::ldexp(static_cast<long double>(mean.hi) + mean.lo, scale_);
}

long double WeightedMoments::ExtendedDeviation() const {
    const Wide s = wide::Sqrt(HeldVariance(false));
    return std::ldexp(static_cast<long double>(s.hi) + s.lo, scale_);
}

WeightedMoments::Deviation WeightedMoments::Deviations(std::string_view strMode) const {
    // From the exact sums, each value rounded once, held at the moments'
    // scale. The weights' exponent cancels in the variance; the square root
    // of the sum of weights takes half of it (an even one).
    Deviation d;
    const Wide n = HeldN();
    const Wide variance = HeldVariance(strMode == "N");
    const Wide deviation = wide::Sqrt(variance);
    d.heldVariance = variance.Value();
    d.heldDeviation = deviation.Value();
    d.variance = Unscaled(d.heldVariance, 2);
    d.stdDeviation = Unscaled(d.heldDeviation, 1);
    d.stdError = std::ldexp(wide::Sqrt(wide::Div(variance, n)).Value(), scale_ - WeightExponent() / 2);
    const DecimalValue origin = Origin();
    const Wide mean = wide::Add(
        TwoDoubles::Sum(std::ldexp(origin.value, -scale_), std::ldexp(origin.correction, -scale_)), SummedMean());
    if (mean.hi != 0) d.coeffOfVariance = wide::Div(deviation, mean).Value();
    return d;
}

WeightedMoments::Central WeightedMoments::ForShape() const {
    // Divided by the power of two nearest the deviation's to that of each
    // moment (exact), where s^3 and s^4 would leave the normal Doubles: a
    // value of weight far below the others' gives a spread far below its
    // own deviation.
    Central c = Centred(true);
    const int k = std::ilogb(c.m2.hi) / 2;
    if (c.m2.hi > 0 && std::abs(k) > 200) {
        c.m2 = wide::Scale(c.m2, -2 * k);
        c.m3 = wide::Scale(c.m3, -3 * k);
        c.m4 = wide::Scale(c.m4, -4 * k);
    }
    return c;
}

// The statistics below are free of the scale; with n the sum of weights as
// held, a weight of 1 is held as HeldUnit(1), and t takes half of the weights' exponent.
std::optional<double> WeightedMoments::StudentT(double value) const {
    const Wide n = HeldN();
    const Wide m2 = Centred(false).m2;
    if (!(m2.hi > 0) || !(n.hi > weights_.Unit())) return std::nullopt;
    // (mean - value) sqrt(W (W - 1) / M2).
    const Wide shift = wide::Neg(ScaledWideDeviation(SplitDecimal(value), Origin()));  // the shift less the value
    if (!std::isfinite(shift.hi)) return std::nullopt;
    const Wide difference = wide::Add(shift, SummedMean());
    const Wide scale = wide::Sqrt(wide::Div(wide::Mul(n, wide::Add(n, HeldUnit(-1))), m2));
    const double t = std::ldexp(wide::Mul(difference, scale).Value(), WeightExponent() / 2);
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}

std::optional<double> WeightedMoments::Skewness() const {
    const Wide n = HeldN();
    const Central c = ForShape();
    if (!higher_ || !(c.m2.hi > 0) || !(n.hi > 2 * weights_.Unit())) return std::nullopt;
    // n M3 / ((n - 1)(n - 2) s^3), s^2 = M2 / (n - 1).
    const Wide n1 = wide::Add(n, HeldUnit(-1)), n2 = wide::Add(n, HeldUnit(-2));
    const Wide s2 = wide::Div(c.m2, n1);
    const Wide s3 = wide::Mul(s2, wide::Sqrt(s2));
    return wide::Div(wide::Mul(n, c.m3), wide::Mul(wide::Mul(n1, n2), s3)).Value();
}

std::optional<double> WeightedMoments::Kurtosis() const {
    const Wide n = HeldN();
    const Central c = ForShape();
    if (!higher_ || !(c.m2.hi > 0) || !(n.hi > 3 * weights_.Unit())) return std::nullopt;
    // n (n + 1) M4 / (s^4 (n - 1)(n - 2)(n - 3)) - 3 (n - 1)^2 / ((n - 2)(n - 3)).
    const Wide n1 = wide::Add(n, HeldUnit(-1)), n2 = wide::Add(n, HeldUnit(-2)), n3 = wide::Add(n, HeldUnit(-3));
    const Wide s2 = wide::Div(c.m2, n1);
    const Wide n23 = wide::Mul(n2, n3);
    const Wide first = wide::Div(wide::Mul(wide::Mul(n, wide::Add(n, HeldUnit(1))), c.m4),
                                 wide::Mul(wide::Mul(s2, s2), wide::Mul(n1, n23)));
    const Wide second = wide::Div(wide::Mul({3, 0}, wide::Mul(n1, n1)), n23);
    return wide::Add(first, wide::Neg(second)).Value();
}

void WeightedMoments::Merge(const WeightedMoments& other) {
    if (other.count_ == 0) return;
    if (count_ == 0) {
        const bool higher = higher_;
        *this = other;
        higher_ = higher;
        return;
    }
    if (other.Weight() > kReshiftAbove * Weight()) {
        // The far heavier set's shift serves, as it would in Add.
        WeightedMoments heavier = other;
        heavier.higher_ = higher_;
        heavier.Merge(*this);
        *this = heavier;
        return;
    }
    // Both at the larger weight exponent, and at the scale of the set with
    // spread (the larger where both have), or, where their shifts lie too
    // far apart for the powers of their distance, at one that brings the
    // larger shift below 1, or near their distance where neither spreads.
    // The other's sums are moved there on a copy.
    const int we = std::max(WeightExponent(), other.WeightExponent());
    int scale = CommonScale(*this, other);
    const DecimalValue from = Stored(other.shift_), to = Stored(shift_);
    Wide delta = ScaledWide(from, to, scale);
    if (!(std::fabs(delta.hi) <= kScaleLimit)) {
        scale = std::max({scale_, other.scale_, ScaleExponentFor(other.shift_, shift_)});
        delta = ScaledWide(from, to, scale);
    } else if (!HeldAsIs(delta.hi) && !HasSpread() && !other.HasSpread()) {
        scale += std::ilogb(delta.hi) + 1;
        delta = ScaledWide(from, to, scale);
    }
    if (other.scale_ != scale || other.WeightExponent() != we) {
        WeightedMoments held = other;
        held.RescaleSums(scale);
        held.MoveWeights(we);
        Merge(held);
        return;
    }
    if (scale_ != scale) RescaleSums(scale);
    if (WeightExponent() != we) MoveWeights(we);
    // The other's deviations about this shift are d + delta: its sums of
    // powers move by the binomial terms.
    AddMoved(other, delta, std::ldexp(DecimalPart(other.shift_) - DecimalPart(shift_), -scale));
    exact_.Merge(other.exact_);
    weights_.Add(other.weights_);
    count_ += other.count_;
    Reshifted(shiftWeight_);
}

namespace {

// Sums of powers o[k - 1] = sum w d^k (k = 1 to 4, 3 and 4 with fHigher) of
// weight n, moved to the deviations d + delta by the binomial terms.
void MovedSums(const Wide (&o)[4], const Wide& n, const Wide& delta, bool fHigher, Wide (&moved)[4]) {
    const auto times = [](double k, const Wide& a) { return wide::Mul({k, 0}, a); };
    const Wide dw = wide::Mul(delta, n), d2w = wide::Mul(delta, dw);
    const Wide d1 = wide::Mul(delta, o[0]);
    moved[0] = wide::Add(o[0], dw);
    moved[1] = wide::Add(wide::Add(o[1], times(2, d1)), d2w);
    if (fHigher) {
        const Wide d2 = wide::Mul(delta, o[1]), d3 = wide::Mul(delta, o[2]);
        const Wide dd1 = wide::Mul(delta, d1), dd2 = wide::Mul(delta, d2);
        const Wide ddd1 = wide::Mul(delta, dd1), d3w = wide::Mul(delta, d2w), d4w = wide::Mul(delta, d3w);
        moved[2] = wide::Add(wide::Add(o[2], times(3, d2)), wide::Add(times(3, dd1), d3w));
        moved[3] = wide::Add(wide::Add(wide::Add(o[3], times(4, d3)), wide::Add(times(6, dd2), times(4, ddd1))), d4w);
    }
}

}  // namespace

void WeightedMoments::AddMoved(const WeightedMoments& other, const Wide& delta, double deltaC) {
    // The stored sums move by the stored shifts' distance; the decimals'
    // (stored plus what the decimals add) by the decimal shifts', and what
    // the decimals add is their difference.
    const Wide n = other.HeldN();
    const Wide stored[4] = {other.s1_.Value(), other.s2_.Value(), other.s3_.Value(), other.s4_.Value()};
    Wide moved[4];
    MovedSums(stored, n, delta, higher_, moved);
    WideSum* sums[4] = {&s1_, &s2_, &s3_, &s4_};
    const int powers = higher_ ? 4 : 2;
    for (int k = 0; k < powers; ++k) sums[k]->Add(moved[k]);
    if (!(exact_.Typed() && other.exact_.Typed())) return;
    const Wide typed[4] = {other.Summed(other.s1_, other.a1_), other.Summed(other.s2_, other.a2_),
                           other.Summed(other.s3_, other.a3_), other.Summed(other.s4_, other.a4_)};
    Wide decimals[4];
    MovedSums(typed, n, wide::Add(delta, {deltaC, 0}), higher_, decimals);
    WideSum* added[4] = {&a1_, &a2_, &a3_, &a4_};
    for (int k = 0; k < powers; ++k) added[k]->Add(wide::Add(decimals[k], wide::Neg(moved[k])));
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
