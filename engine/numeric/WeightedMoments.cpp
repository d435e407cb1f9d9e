#include "numeric/WeightedMoments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "numeric/IntervalBounds.h"
#include "numeric/Numerics.h"

namespace {

// A weight at the central sums' exponent outside these is brought nearer 1
// (the sums with it) where the sums allow, so that its terms keep their digits.
constexpr double kTinyWeight = 0x1p-64;
constexpr double kLargeWeight = 0x1p64;
// A share of the weight below this is near the subnormal Doubles.
constexpr double kTinyShare = 0x1p-960;

// Deviations at most this far from the shift are held unscaled at first: their
// fourth powers stay far inside a Double.
constexpr double kScaleLimit = 0x1p128;
// Deviations this close to the shift (but not on it), where the moments hold
// no larger spread yet, are held multiplied by a power of two: their squares
// and fourth powers would fall below the smallest normal Double and lose
// their digits.
constexpr double kSmallLimit = 0x1p-128;

// Whether a scaled deviation is held as it is: 0, or one whose powers up to
// the fourth are normal Doubles.
[[gnu::always_inline]] inline bool HeldAsIs(double d) {
    const double a = std::fabs(d);
    return a <= kScaleLimit && (a >= kSmallLimit || a == 0);
}

// (x - shift) / 2^exponent; the division is exact, and a difference beyond the
// largest Double is taken from the scaled parts.
[[gnu::always_inline]] inline double ScaledDeviation(const DecimalValue& x, const DecimalValue& shift, int exponent) {
    const double d = DecimalDeviation(x, shift);
    if (exponent == 0) return d;
    if (std::isfinite(d)) return std::ldexp(d, -exponent);
    return (std::ldexp(x.value, -exponent) - std::ldexp(shift.value, -exponent)) +
           std::ldexp(x.correction - shift.correction, -exponent);
}

// The scale that brings the larger of a value and its shift below 1.
int ScaleExponentFor(const DecimalValue& x, const DecimalValue& shift) {
    return std::max(std::ilogb(x.value), std::ilogb(shift.value)) + 1;
}

// The scale at which moments held at `scale`, whose spread there is `spread`
// (0 for none yet), take in x, whose deviation from the shift is d at that
// scale (d not HeldAsIs): one that brings the larger of value and shift below
// 1 for a deviation too large, one that brings the deviation (or the spread)
// near 1 for one too small, unless the spread is one beside which it
// vanishes.
int ScaleFor(const DecimalValue& x, const DecimalValue& shift, double d, int scale, double spread) {
    if (!(std::fabs(d) <= kScaleLimit)) return ScaleExponentFor(x, shift);
    if (d == 0 || spread >= kSmallLimit) return scale;
    return scale + std::ilogb(std::max(spread, std::fabs(d))) + 1;
}

// The spread of moments about their shift, at their scale: the larger of the
// mean's distance from the shift and the root mean square deviation.
double Spread(double mean, double m2, double weight) {
    return std::max(std::fabs(mean), weight > 0 && m2 > 0 ? std::sqrt(m2 / weight) : 0.0);
}

// The mean of values whose mean deviation from the shift, divided by
// 2^exponent, is scaledMean.
double MeanAbout(const DecimalValue& shift, double scaledMean, int exponent) {
    const double deviation = exponent == 0 ? scaledMean : std::ldexp(scaledMean, exponent);
    if (std::isfinite(deviation)) return shift.value + (shift.correction + deviation);
    // The mean lies between the values, but its distance from the shift may not.
    return std::ldexp(std::ldexp(shift.value, -exponent) + scaledMean, exponent);
}

}  // namespace

namespace wide {

Wide Sum(double a, double b) {
    const double s = a + b;
    const double back = s - a;
    return {s, (a - (s - back)) + (b - back)};
}

Wide Add(const Wide& a, const Wide& b) {
    const Wide s = Sum(a.hi, b.hi);
    return Sum(s.hi, s.lo + (a.lo + b.lo));
}

Wide Neg(const Wide& a) { return {-a.hi, -a.lo}; }

Wide Mul(const Wide& a, const Wide& b) {
    const double p = a.hi * b.hi;
    return Sum(p, std::fma(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi));
}

Wide Div(const Wide& a, const Wide& b) {
    const double q = a.hi / b.hi;
    if (!std::isfinite(q) || q == 0) return Sum(q, a.lo / b.hi);
    // The remainder a - q b, whose leading parts cancel exactly.
    const Wide r = Add(a, Neg(Mul(b, {q, 0})));
    return Sum(q, r.Value() / b.hi);
}

Wide Sqrt(const Wide& a) {
    if (!(a.hi > 0)) return {};
    const double r = std::sqrt(a.hi);
    if (!std::isfinite(r)) return {r, 0};
    // One Newton step from the rounded root: r + (a - r^2) / 2r.
    const Wide rest = Add(a, Neg(Mul({r, 0}, {r, 0})));
    return Sum(r, rest.Value() / (2 * r));
}

Wide Scale(const Wide& a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }

Wide Of(const ExactSum& s) {
    double hi = 0, mid = 0;
    if (s.Running(hi, mid)) return Sum(hi, mid);
    const double v = s.Value();
    ExactSum rest = s;
    rest.Add(-v);
    return {v, rest.Value()};
}

}  // namespace wide

// Weights between 2^-64 and 2^64 are held as they are: their products with
// the powers of any deviation held as it is stay far inside a Double. Beyond,
// the even exponent that brings w into [1, 4), kept where 2^-e (a weight of 1
// held) is a normal Double.
int HeldWeights::ExponentFor(double w) {
    if (w >= 0x1p-64 && w <= kLimit) return 0;
    const int e = std::clamp(std::ilogb(w), -1022, 1022);
    return e - (e & 1);  // even, rounded down
}

void HeldWeights::Start(double w) {
    exponent_ = ExponentFor(w);
    unit_ = std::ldexp(1.0, -exponent_);
}

void ExactMean::AddTyped(const DecimalValue& x, double w) {
    typed_ = IsTyped(x);
    if (typed_ && x.correction != 0 && products_)
        corrections_.AddProduct(scaleW_ == 0 ? w : std::ldexp(w, -scaleW_), x.correction);
}

void ExactMean::AddToDoubles(const DecimalValue& x, double w) {
    if (!std::isfinite(x.value) || !std::isfinite(w)) {
        exact_ = false;
        return;
    }
    int ew = 0;
    const double mw = Mantissa(w, ew);
    exact_ = Take(weight_, weightExponent_, mw, ew);
    if (!exact_ || x.value == 0) return;
    int ex = 0;
    const double mx = Mantissa(x.value, ex);
    const double p = mx * mw;
    exact_ = FusedMultiplyAdd(mx, mw, -p) == 0 && TakeSum(p, ex + ew);
    // The correction is some 2^-53 of x: its own roundings do not show.
    correction_ += std::ldexp(std::ldexp(x.correction, -ex) * mw, ex + ew - sumExponent_);
}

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

namespace {

// a b, each held exactly, added to sum exactly; false where a product of
// their parts is not held so.
bool AddExactProducts(ExactSum& sum, const ExactSum& a, const ExactSum& b, bool negate) {
    const ExactSum ea = a.Expanded(), eb = b.Expanded();
    const double* pa = nullptr;
    const double* pb = nullptr;
    const int na = ea.Parts(pa), nb = eb.Parts(pb);
    bool exact = true;
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) exact = sum.AddProduct(negate ? -pa[i] : pa[i], pb[j]) && exact;
    return exact;
}

}  // namespace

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
            wide::Sum(std::ldexp(shift_.value, -scale_), std::ldexp(shift_.correction, -scale_)), SummedMean());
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

void WeightedMoments::Clear() {
    const bool higher = higher_;
    *this = WeightedMoments(higher);
}

bool WeightedCoMoments::Typed() const { return exactX_.Typed() && exactY_.Typed(); }

double WeightedCoMoments::MeanX() const {
    if (const std::optional<double> exact = means_ ? exactX_.Mean(weights_, Typed()) : std::nullopt) return *exact;
    Settled();
    return MeanAbout(shiftX_, meanX_, scaleX_);
}

double WeightedCoMoments::MeanY() const {
    if (const std::optional<double> exact = means_ ? exactY_.Mean(weights_, Typed()) : std::nullopt) return *exact;
    Settled();
    return MeanAbout(shiftY_, meanY_, scaleY_);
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
    return wide::Add(wide::Sum(shiftD_.value, shiftD_.correction), wide::Div(sd_.Value(), w));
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
    const Wide delta = wide::Add(shifts, wide::Neg(wide::Sum(m.shiftD_.value, m.shiftD_.correction)));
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

void WeightedCoMoments::AddProductsAtAnyWeight(double ws, double deltaX, double afterX, double deltaY, double afterY) {
    ws = HoldSumsFor(ws);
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
    wd = HoldDifferenceSumsFor(wd);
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

double WeightedCoMoments::HoldSumsFor(double ws) {
    if (!(ws > 0) || !std::isfinite(ws)) return ws;
    const int k = HoldingExponent(ws, std::max({std::fabs(mxx_), std::fabs(myy_)}));
    ScaleSums(k);
    return std::ldexp(ws, k);
}

double WeightedCoMoments::HoldDifferenceSumsFor(double wd) {
    if (!(wd > 0) || !std::isfinite(wd)) return wd;
    const int k = HoldingExponent(wd, std::fabs(mdd_));
    ScaleDifferenceSums(k);
    return std::ldexp(wd, k);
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
