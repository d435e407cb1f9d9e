// Weighted moments and co-moments about a shift, the one accumulator behind
// every mean, variance, covariance and sum of squares of the analyses.
//
// Each value's deviation from the shift (the first valid value) is formed
// from the decimal the value was typed as (DecimalDeviation.h), so that
// 1000000.3 - 1000000.2 is 0.1 and not 0.10000000009. While every deviation
// and weight lies in the ordinary range (below), the weighted sums of the
// deviations' powers and products are kept, each deviation and term held in
// two Doubles (Wide) and each sum error-free but for some 2^-104 of its
// terms, and the central moments are formed from them once, when read:
// right to the last digit at any number of records, where a recurrence
// loses a little with every one. At the first deviation or weight outside
// that range the moments so far become the state of West's weighted
// recurrence (Pebay's for the third and fourth), which carries on from there
// and takes values and weights of any size.
//
// Deviations beyond 2^128 (values far from zero, whose squares and fourth
// powers would overflow) are held divided by a power of two, 2^ScaleExponent();
// deviations below 2^-128 (values far below 1, whose squares and fourth powers
// would fall below the smallest normal Double), where the moments hold no
// larger spread, are held multiplied by a power of two, 2^-ScaleExponent()
// with a negative exponent. The scaling is exact, so the moments are those of the
// unscaled values, and a statistic whose value a Double holds can be formed
// from the scaled ones even where M2, M3 or M4 themselves cannot be held.
//
// Weights far from 1 are held divided by a power of two too (HeldWeights).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>
#include <optional>
#include <string_view>

#include "numeric/DecimalDeviation.h"
#include "numeric/DifferenceSums.h"
#include "numeric/Numerics.h"
#include "numeric/PairedDifferences.h"
#include "numeric/TwoDoubles.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

// x - shift as decimals (DecimalDeviation), in two Doubles: the binary
// difference and its exact error, with the decimal corrections, which may be
// large beside a small difference of large values (at 1e12, 2^-13 beside
// 0.1), taken in by a second exact addition so that lo is below half a unit of hi.
[[gnu::always_inline]] inline Wide WideDeviation(const DecimalValue& x, const DecimalValue& shift) {
    const double a = x.value, b = -shift.value;
    const double h = a + b;
    const double back = h - a;
    const double e = (a - (h - back)) + (b - back);
    const double c = x.correction - shift.correction;
    if (c == 0) return {h, e};  // values without corrections: h + e exactly
    const double l = e + c;
    const double s = h + l;
    const double sBack = s - h;
    return {s, (h - (s - sBack)) + (l - sBack)};
}

// Arithmetic on Wide values for the moments' final forms (not the hot loop).
namespace wide {
Wide Sum(double a, double b);
Wide Add(const Wide& a, const Wide& b);
Wide Neg(const Wide& a);
Wide Mul(const Wide& a, const Wide& b);
Wide Div(const Wide& a, const Wide& b);
// The square root (0 for a value not above 0).
Wide Sqrt(const Wide& a);
// a times 2^e.
Wide Scale(const Wide& a, int e);
// The exact sum as a Wide (its two largest parts).
Wide Of(const ExactSum& s);
}  // namespace wide

// Multiplies a sum held with its weights by 2^by (HeldWeights::MoveTo).
inline void ScaleHeld(double& sum, int by) { sum = std::ldexp(sum, by); }
inline void ScaleHeld(ExactSum& sum, int by) { sum.Scale(by); }
inline void ScaleHeld(WideSum& sum, int by) {
    sum.hi = std::ldexp(sum.hi, by);
    sum.lo = std::ldexp(sum.lo, by);
}

// A running sum of the weights of a set of moments. Weights far from 1
// (beyond 2^64 or below 2^-64) are held divided by 2^Exponent() (even, so
// that the square root of a sum of weights takes half of it exactly); the
// central sums of the set, which carry one weight each, are held divided by
// it too, so that the products of weights and deviations neither overflow
// nor lose their digits.
class HeldWeights {
public:
    // Takes the exponent at which a set whose first weight is w holds them.
    void Start(double w);
    // A weight as held. One far above those before moves the sum, and the
    // set's central sums given, to its own exponent first.
    template <class... Sums>
    double Hold(double given, Sums&... sums) {
        const double w = given * unit_;  // exact: unit_ is a power of two
        if (w > kLimit) [[unlikely]] {
            const int e = ExponentFor(given);
            MoveTo(e, sums...);
            return std::ldexp(given, -e);
        }
        return w;
    }
    // Holds the sum, and the central sums given, divided by 2^exponent from now on.
    template <class... Sums>
    void MoveTo(int exponent, Sums&... sums) {
        const int by = exponent_ - exponent;
        (ScaleHeld(sums, by), ...);
        running_ = std::ldexp(running_, by);
        sum_.Scale(by);
        exponent_ = exponent;
        unit_ = std::ldexp(1.0, -exponent);
    }
    void Add(double held) {
        running_ += held;
        sum_.Add(held);
    }
    // Adds to the exact sum alone, the running one left behind until
    // Caught() brings it up (for sets whose updates do not use it yet).
    void AddExact(double held) { sum_.Add(held); }
    void Caught() { running_ = Held(); }
    // Takes in another sum held at the same exponent.
    void Add(const HeldWeights& other) {
        running_ += other.running_;
        sum_.Add(other.sum_);
    }

    int Exponent() const { return exponent_; }
    // The sum so held: the running one the updates use, and the exact
    // one every statistic is formed from.
    double Running() const { return running_; }
    double Held() const { return sum_.Value(); }
    // The sum so held, exactly.
    const ExactSum& Sum() const { return sum_; }
    // What a weight of 1 is held as, 2^-Exponent().
    double Unit() const { return unit_; }
    // The sum itself, and the sum held at another exponent.
    double Value() const { return exponent_ == 0 ? Held() : std::ldexp(Held(), exponent_); }
    double HeldAt(int exponent) const { return std::ldexp(Held(), exponent_ - exponent); }

private:
    static constexpr double kLimit = 0x1p64;
    static int ExponentFor(double w);

    int exponent_ = 0;
    double unit_ = 1;
    double running_ = 0;
    ExactSum sum_;
};

// The mean of the values as the sum of w x over the sum of weights, each
// held exactly (ExactSum) and the quotient rounded once, so that the same
// values give the same mean in every analysis: 0.1, 0.2, ..., 2.9 give 1.5,
// where the shifted mean's own rounding gives 1.5000000000000004. Weights
// far from 1 (from the first one) enter the exact sum divided by a power of
// two, so that weights of 1e300 or of the subnormals keep every product.
// Where a product w x is still beyond what an exact sum takes, the sums of
// w x and of w are kept instead while a Double holds every product and every
// sum exactly (each held divided by a power of two fixed by its first term,
// so that values and weights at any scale keep the same digits); at the
// first product or sum that a Double does not hold that gives up too, and
// the shifted mean serves.
class ExactMean {
public:
    [[gnu::always_inline]] void Add(const DecimalValue& x, double w) {
        if (products_) [[likely]]
            products_ = AddProduct(w, x.value);
        // Most values' products leave the Doubles at the first records, and
        // most fields hold a value not typed: one test for both.
        if (pending_) [[unlikely]] {
            if (typed_) AddTyped(x, w);
            if (exact_) AddToDoubles(x, w);
            pending_ = typed_ || exact_;
        }
    }
    void Merge(const ExactMean& other) {
        products_ = products_ && other.products_ && (!other.started_ || !started_ || scaleW_ == other.scaleW_);
        if (!started_ && other.started_) {
            started_ = true;
            scaleW_ = other.scaleW_;
        }
        if (products_) sumWX_.Add(other.sumWX_);
        typed_ = typed_ && other.typed_;
        if (products_ && typed_) corrections_.Add(other.corrections_);
        exact_ = exact_ && other.exact_ && Take(weight_, weightExponent_, other.weight_, other.weightExponent_) &&
                 TakeSum(other.sum_, other.sumExponent_);
        if (exact_) correction_ += std::ldexp(other.correction_, other.sumExponent_ - sumExponent_);
        pending_ = typed_ || exact_;
    }
    // Whether every value was typed (IsTyped): the values are then read as
    // their decimals, else as stored.
    bool Typed() const { return typed_; }
    // The sum of w x in a reading (fTyped: the decimals, where every value
    // was typed) rounded once (an infinity beyond a Double); NaN once a
    // product passed a Double.
    double SumOfProducts(bool fTyped) const {
        return products_ ? std::ldexp(Products(fTyped).Value(), scaleW_) : std::numeric_limits<double>::quiet_NaN();
    }
    // The sum of w x so read, held exactly (divided by 2^scaleW_).
    ExactSum Products(bool fTyped) const {
        ExactSum sum = sumWX_;
        if (fTyped && typed_) sum.Add(corrections_);
        return sum;
    }
    // Whether the sum of w x is held exactly and unscaled.
    bool HoldsProducts() const { return products_ && scaleW_ == 0; }
    // The sums of w x and of w as sum 2^sumExponent and weight
    // 2^weightExponent, where both are held exactly in Doubles and the
    // reading took no decimal correction into them; false otherwise.
    bool BinarySums(bool fTyped, double& sum, int& sumExponent, double& weight, int& weightExponent) const {
        if (!exact_ || (fTyped && typed_ && correction_ != 0) || !(weight_ > 0)) return false;
        sum = sum_;
        sumExponent = sumExponent_;
        weight = weight_;
        weightExponent = weightExponent_;
        return true;
    }
    // The mean so read, empty where a sum was not held exactly: the exact
    // sum of w x over weights (a sum of weights held as given) rounded once,
    // or else the sums kept in Doubles, whose quotient takes in the values'
    // decimal corrections (DecimalDeviation.h) through its exact remainder.
    std::optional<double> Mean(const HeldWeights& weights, bool fTyped) const {
        if (products_ && weights.Held() > 0) {
            const ExactSum sum = Products(fTyped);
            if (weights.Exponent() == 0 && scaleW_ == 0) {
                // A sum of w x beyond a Double leaves the mean to the sums below.
                double mean = 0;
                if (!PlainQuotient(sum, weights.Sum(), mean)) mean = ExactQuotient(sum, weights.Sum());
                if (std::isfinite(mean)) return mean;
            } else {
                // Both sums held scaled: their quotient scaled back, exact
                // where the mean is a normal Double.
                const double mean = std::ldexp(ExactQuotient(sum, weights.Sum()), scaleW_ - weights.Exponent());
                if (std::isfinite(mean) && (mean == 0 || std::fabs(mean) >= 0x1p-1022)) return mean;
            }
        }
        if (!exact_ || !(weight_ > 0)) return std::nullopt;
        const double correction = fTyped && typed_ ? correction_ : 0;
        const double q = sum_ / weight_;
        const double mean = correction == 0 ? q : q + (std::fma(-q, weight_, sum_) + correction) / weight_;
        return std::ldexp(mean, sumExponent_ - weightExponent_);
    }

private:
    // Adds x at weight w to the sums kept in Doubles, or gives them up.
    void AddToDoubles(const DecimalValue& x, double w);
    // Takes in x's decimal correction while every value is typed.
    void AddTyped(const DecimalValue& x, double w);
    // Adds w x to the sum of products exactly; false where it cannot. Weights
    // far from 1 (the first one fixes it) are held divided by a power of two,
    // so that weights of 1e300 or of the subnormals keep every product exact.
    bool AddProduct(double w, double x) {
        if (!started_) [[unlikely]] {
            started_ = true;
            const double a = std::fabs(w);
            scaleW_ = a >= 0x1p-300 && a <= 0x1p300 ? 0 : std::clamp(std::ilogb(a), -1000, 1000);
        }
        if (scaleW_ == 0) return sumWX_.AddProduct(w, x);
        const double ws = std::ldexp(w, -scaleW_);
        return std::ldexp(ws, scaleW_) == w && sumWX_.AddProduct(ws, x);
    }
    // num / den rounded once, as ExactQuotient, where num is held in two
    // Doubles and den in one, all far from the ends of a Double, and the
    // quotient of their rounded values lies clearly within half a unit of
    // the exact one (most means); false elsewhere.
    static bool PlainQuotient(const ExactSum& num, const ExactSum& den, double& quotient) {
        double a = 0, b = 0, d = 0, dLow = 0;
        if (!num.Running(a, b) || !den.Running(d, dLow) || dLow != 0) return false;
        const double s = a + b;  // num.Value(); s + t is a + b exactly
        const double back = s - a;
        const double t = (a - (s - back)) + (b - back);
        const double q = s / d;
        const double size = std::fabs(q), sumSize = std::fabs(s);
        if (!(size >= 0x1p-900 && size <= 0x1p900 && sumSize >= 0x1p-900 && d >= 0x1p-900 && d <= 0x1p900))
            return false;
        // The remainder a + b - q d: q d is p + pe exactly, and s - p is
        // exact (p lies within two units of s); what rounds in r is some
        // 2^-51 of a unit of s, far inside the margin below.
        const double p = q * d;
        const double pe = std::fma(q, d, -p);
        const double r = (s - p) + (t - pe);
        // The distance to the neighbour toward 0, the nearer one.
        const double spacing = std::fabs(q - std::bit_cast<double>(std::bit_cast<uint64_t>(q) - 1));
        if (!(std::fabs(r) < 0.49 * d * spacing)) return false;
        quotient = q;
        return true;
    }
    // v = m 2^e with |m| in [1, 2).
    static double Mantissa(double v, int& e) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        const int biased = static_cast<int>((bits >> 52) & 0x7FF);
        if (biased == 0) {  // subnormal
            const double m = std::frexp(v, &e);
            --e;
            return 2 * m;
        }
        e = biased - 1023;
        return std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    }
    // Adds m 2^e to the sum held divided by 2^exponent (the first term fixes
    // it); false when the term or the sum is not held exactly.
    static bool Take(double& held, int& exponent, double m, int e) {
        if (held == 0 && m != 0) {
            held = m;
            exponent = e;
            return true;
        }
        const double term = std::ldexp(m, e - exponent);
        // A normal term is exact; a smaller one may have lost digits.
        if (!std::isfinite(term) || (term != 0 && std::fabs(term) < 0x1p-1022)) return false;
        const double t = held + term;
        const double back = t - held;
        const bool exact = std::isfinite(t) && (held - (t - back)) + (term - back) == 0;
        held = t;
        return exact;
    }

    // Take for the sum of w x, whose exponent may start afresh where the sum
    // has cancelled to 0: the corrections, held with it, follow.
    bool TakeSum(double m, int e) {
        const int before = sumExponent_;
        const bool exact = Take(sum_, sumExponent_, m, e);
        if (sumExponent_ != before) correction_ = std::ldexp(correction_, before - sumExponent_);
        return exact;
    }

    ExactSum sumWX_;        // held divided by 2^scaleW_
    bool products_ = true;  // every product w x went into sumWX_ exactly
    // sum w c of the values' decimal corrections c, held as sumWX_, while
    // every value is typed.
    ExactSum corrections_;
    bool typed_ = true;
    bool pending_ = true;  // typed_ or exact_
    bool started_ = false;
    int scaleW_ = 0;
    bool exact_ = true;
    double sum_ = 0, weight_ = 0, correction_ = 0;
    int sumExponent_ = 0, weightExponent_ = 0;
};

class WeightedMoments {
public:
    // fHigher: keep the third and fourth central moments too.
    WeightedMoments() = default;
    explicit WeightedMoments(bool fHigher) : higher_(fHigher) {}

    void Add(double x, double w) { Add(SplitDecimal(x), w); }
    void Add(const DecimalValue& x, double w);
    // Takes in the values accumulated by another (Chan's pairwise update).
    void Merge(const WeightedMoments& other);
    void Clear();

    int32_t Count() const { return count_; }
    // The sum of the weights rounded once: what a weighted count shows.
    double Weight() const { return weights_.Value(); }
    // Weights are held divided by 2^WeightExponent(); HeldWeight() is their
    // sum so held, HeldWeightAt the sum held at another exponent and Unit()
    // what a weight of 1 is held as.
    int WeightExponent() const { return weights_.Exponent(); }
    double HeldWeight() const { return weights_.Held(); }
    double HeldWeightAt(int weightExponent) const { return weights_.HeldAt(weightExponent); }
    // The sum of weights held at an exponent, exactly.
    ExactSum HeldWeightSumAt(int weightExponent) const {
        ExactSum sum = weights_.Sum();
        sum.Scale(weights_.Exponent() - weightExponent);
        return sum;
    }
    double Unit() const { return weights_.Unit(); }
    const DecimalValue& Shift() const { return shift_; }
    // The sum of w x over the weight rounded once where a Double holds that
    // sum exactly (ExactMean), else the shift plus the mean deviation.
    double Mean() const;
    // The sum of w x rounded once (not finite beyond a Double): what a Sum shows.
    double SumOfProducts() const { return exact_.SumOfProducts(exact_.Typed()); }
    // The mean divided by 2^ScaleExponent(), with every digit where the mean
    // itself would be subnormal.
    double ScaledMean() const;
    // The weighted central sum of squares, sum w (x - mean)^2 (an infinity
    // where it exceeds a Double, 0 or a subnormal where it is below one).
    double M2() const { return M2At(0); }
    // The same divided by 2^(2 exponent + weightExponent): at ScaleExponent()
    // and WeightExponent(), as held, it is right wherever a statistic formed
    // from it with HeldWeight() is. exponent is at least ScaleExponent() (or
    // one that holds the spread, such as a CommonScale).
    double M2At(int exponent, int weightExponent = 0) const {
        return std::ldexp(Settled().m2_, 2 * (scale_ - exponent) + weights_.Exponent() - weightExponent);
    }
    // sum w (x - mean)^2, ^3 and ^4 as held: divided by 2^ScaleExponent() to
    // the power of the moment and by 2^WeightExponent().
    double HeldM2() const { return Settled().m2_; }
    double HeldM3() const { return Settled().m3_; }
    double HeldM4() const { return Settled().m4_; }
    int ScaleExponent() const { return scale_; }

    // Whether any value lies off the shift: the moments then hold a spread.
    bool HasSpread() const { return Settled().m2_ > 0 || mean_ != 0; }
    // The scale at which two sets of moments are taken together: the larger
    // of their scales, or that of the set with spread where the other has none.
    static int CommonScale(const WeightedMoments& a, const WeightedMoments& b);
    // Variance, standard deviation, its standard error and the coefficient of
    // variation, strMode as in VarianceFromCentred, formed at the moments'
    // scales: each right wherever a Double holds it. The held variance and
    // deviation are those divided by 2^(2 ScaleExponent()) and
    // 2^ScaleExponent(), from which the shape and tests of the values are formed.
    struct Deviation {
        double variance = 0, stdDeviation = 0, stdError = 0;
        std::optional<double> coeffOfVariance;  // empty for a mean of 0
        double heldVariance = 0, heldDeviation = 0;
    };
    Deviation Deviations(std::string_view strMode) const;

    // This mean less other's: the exact difference of the exact means
    // (ExactMean) rounded once where both are held so, else exact in the shifts.
    double MeanLess(const WeightedMoments& other) const;
    // The same divided by 2^exponent.
    double MeanLessAt(const WeightedMoments& other, int exponent) const;
    // This mean less other's divided by 2^exponent in two Doubles, where
    // both keep their sums of powers; empty elsewhere.
    std::optional<Wide> WideMeanLess(const WeightedMoments& other, int exponent) const;
    // The sum of weights in two Doubles, where they are held as given (else empty).
    std::optional<Wide> WideWeight() const {
        if (weights_.Exponent() != 0) return std::nullopt;
        return wide::Of(weights_.Sum());
    }
    // Where the sums of powers are kept and the values spread: Student's t of
    // the mean against a value, (mean - value) / (s / sqrt(W)) with s the
    // sample deviation, and the adjusted skewness G1 and excess kurtosis G2
    // (for W above 2 and 3), each rounded once.
    std::optional<double> StudentT(double value) const;
    std::optional<double> Skewness() const;
    std::optional<double> Kurtosis() const;
    // This mean less a value.
    double MeanLess(double value) const { return Unscaled(ScaledMeanLess(value), 1); }
    // This mean less a value, divided by 2^ScaleExponent().
    double ScaledMeanLess(double value) const;

private:
    double Unscaled(double v, int power) const { return scale_ == 0 ? v : std::ldexp(v, power * scale_); }
    // Holds the moments divided by 2^exponent from now on.
    void Rescale(int exponent);
    // Adds x at weight w to the sums of powers; false, adding nothing, where
    // the deviation or the weight lies outside their range.
    [[gnu::always_inline]] inline bool Summed(const DecimalValue& x, double w);
    // The recurrence's state (mean_, m2_, m3_, m4_) formed from the sums of
    // powers while they are kept; this object.
    const WeightedMoments& Settled() const;
    // The mean deviation from the shift, from the sums (divided by 2^ScaleExponent()).
    Wide SummedMean() const;
    // x less the shift divided by 2^ScaleExponent() (not finite beyond a Double).
    Wide ScaledWideDeviation(const DecimalValue& x) const {
        const Wide d = WideDeviation(x, shift_);
        return scale_ == 0 ? d : wide::Scale(d, -scale_);
    }
    // Holds the sums of powers divided by 2^exponent from now on.
    void RescaleSums(int exponent);
    // Takes in another's sums, both kept so; false where the shifts lie too
    // far apart for them.
    bool MergeSums(const WeightedMoments& other);

    bool higher_ = false;
    // Whether the sums of powers hold the moments (else the recurrence does).
    bool summing_ = true;
    int scale_ = 0;
    int32_t count_ = 0;
    HeldWeights weights_;
    DecimalValue shift_;
    // The recurrence's state: the mean deviation from the shift and the
    // central sums, formed from the sums of powers when read while those are kept.
    mutable double mean_ = 0;
    mutable double m2_ = 0, m3_ = 0, m4_ = 0;
    mutable Wide wideM2_, wideM3_, wideM4_;  // m2_, m3_ and m4_ in two Doubles
    // sum w d^k of the deviations d from the shift, k = 1 to 4.
    WideSum s1_, s2_, s3_, s4_;
    ExactMean exact_;
};

// Moments of x and y over the same records, with the co-moment, and the
// moments of the pairs' differences x - y. As in WeightedMoments, deviations
// beyond 2^128 or below 2^-128 are held scaled by a power of two: x's and y's
// each by its own (so that a field of small values beside one of huge values
// keeps its digits; a field without spread so far takes the other's).
// Weights far from 1 are held divided by an even power of two, with the sum
// of weights and the central sums, as there.
//
// Each pair's difference is formed first, as the values were typed (the
// decimal difference where both are typed, else the binary difference
// rounded once; HeldDifference), and its mean and spread are the moments of
// those differences at a scale of their own: two fields that share nearly
// all their variation keep the digits of what tells them apart. The mean of
// the differences is their weighted sum held in two Doubles over the sum of
// weights, rounded once.
class WeightedCoMoments {
public:
    WeightedCoMoments() = default;
    // fMeans false: MeanX and MeanY are never written (the correlation
    // matrix), so their exact sums are not kept; they are then the shifted means.
    // fDifferences false: the differences are left to a PairedDifferences
    // the caller feeds the same pairs (first), which writes their figures
    // while it holds; their sums here start only where it stops holding
    // (TakeDifferences), and MeanDifference, Mdd, DifferenceDeviation and
    // PairedT read them from then on.
    explicit WeightedCoMoments(bool fMeans, bool fDifferences = true)
        : differences_(fDifferences), keepsDifferences_(fDifferences), means_(fMeans) {}
    void Add(double x, double y, double w) { Add(SplitDecimal(x), SplitDecimal(y), w); }
    void Add(const DecimalValue& x, const DecimalValue& y, double w);
    // A field paired with itself: as Add(x, x, w), the differences all 0.
    void AddSame(const DecimalValue& x, double w);
    void Clear() { *this = WeightedCoMoments(means_, keepsDifferences_); }
    // The differences left to a PairedDifferences (fDifferences false)
    // carry on here from its sums so far (PairedDifferences::Sums), it
    // having just stopped holding: the pair it refused is the next one
    // added here.
    void TakeDifferences(const DifferenceSums& d);

    // The sums of a pair's deviations from given shifts, each product and
    // sum in two Doubles as Add keeps them, where a caller forms them itself
    // (the correlation matrix forms each field's deviation once a record):
    // every weight between 2^-64 and 2^64 and every deviation held as it is.
    struct Sums {
        int32_t count = 0;
        ExactSum weight;
        DecimalValue shiftX, shiftY;
        Wide sx, sy, sxx, syy, sxy;
    };
    // The moments of such a pair (fSame: a field with itself, y as x), the
    // differences read from the values as the sums read them; Add carries on
    // from them. The means are not kept.
    static WeightedCoMoments FromSums(const Sums& sums, bool fSame);

    int32_t Count() const { return count_; }
    double Weight() const { return weights_.Value(); }
    // Whether every value of both fields was typed: the pair is then read
    // as decimals, else as stored.
    bool Typed() const;
    // As WeightedMoments::Mean, in the pair's reading.
    double MeanX() const;
    double MeanY() const;
    // The mean of the differences x - y (an infinity beyond a Double).
    double MeanDifference() const;
    // MeanX less MeanY exactly, rounded once, from the exact sums of w x and
    // w y where both are kept and held as given (else empty): the mean of
    // the differences at any magnitude of the values.
    std::optional<double> ExactMeanDifference() const;
    // Weighted central sums of squares and products (infinities where a sum
    // exceeds a Double).
    double Mxx() const { return Unscaled(Settled().mxx_, 2 * scaleX_ + SumsExponent()); }
    double Myy() const { return Unscaled(Settled().myy_, 2 * scaleY_ + SumsExponent()); }
    double Mxy() const { return Unscaled(Settled().mxy_, scaleX_ + scaleY_ + SumsExponent()); }
    // sum w (d - mean d)^2 of the differences d = x - y.
    double Mdd() const {
        return Unscaled(Settled().mdd_, 2 * DifferenceExponent() + weights_.Exponent() + sumsExponentD_);
    }

    // Formed from the scaled and held sums, for a weight above 1 (W = Weight()):
    // Pearson's r (empty without spread), the covariance Mxy / (W - 1), the
    // standard deviation of the differences x - y (0 without spread) and the
    // paired t of their mean, mean / sqrt(Mdd / (W - 1) / W) (empty without
    // spread).
    std::optional<double> Correlation() const;
    // r^2 (empty without spread).
    std::optional<double> RSquare() const;
    double Covariance() const;
    double DifferenceDeviation() const;
    std::optional<double> PairedT() const;

private:
    // kDifferences: the differences' sums are kept here.
    template <bool kSame, bool kDifferences>
    void AddPair(const DecimalValue& x, const DecimalValue& y, double w);
    // Adds the pair to the sums of products (as WeightedMoments::Summed).
    template <bool kSame, bool kWeighted, bool kDifferences>
    [[gnu::always_inline]] inline bool Summed(const DecimalValue& x, const DecimalValue& y, const DecimalValue& d,
                                              double w);
    // The recurrence's state formed from the sums of products while they are kept.
    const WeightedCoMoments& Settled() const;
    // The differences are held divided by 2^pairExponent_ (1 where one is
    // beyond the largest Double, else 0), their deviations from the first
    // further by 2^scaleD_, and their sum further by 2^sumScale_.
    int DifferenceExponent() const { return pairExponent_ + scaleD_; }
    int SumExponent() const { return pairExponent_ + sumScale_; }
    // The pair's difference as held.
    [[gnu::always_inline]] inline DecimalValue HeldDifference(const DecimalValue& x, const DecimalValue& y);
    // Holds the differences halved from now on, where one is beyond a Double.
    void HalveDifferences();
    // Adds w d, d held and divided by 2^sumScale_, to the sum of the differences.
    [[gnu::always_inline]] inline void AddToSum(double w, const DecimalValue& d);
    // Brings the sum to a scale that holds the difference d (as held).
    void RescaleSum(double d);
    // The mean of the differences divided by 2^SumExponent().
    double HeldMeanDifference() const;
    // Mdd / (W - 1) divided by 2^(2 DifferenceExponent() + sumsExponentD_), 0 without spread.
    double ScaledDifferenceVariance() const;
    // W - 1 as the weights are held, in which the held sums' exponent cancels.
    double HeldDegrees() const { return weights_.Held() - weights_.Unit(); }
    // W and W - 1 in two Doubles, while the sums of products are kept.
    Wide WideWeight() const { return wide::Of(weights_.Sum()); }
    Wide WideDegrees() const { return wide::Add(WideWeight(), {-1, 0}); }
    // The central sums are held divided by 2^SumsExponent(): the weights'
    // exponent, and an even one of their own (sumsExponent_) that keeps
    // their digits where weights far apart would carry them beyond a Double
    // or below its normal numbers. The differences' sum of squares has an
    // exponent of its own (sumsExponentD_): its spread may lie far from the
    // fields' (records of 5e-324 beside ones of 1, where only the light
    // records' differences vary).
    int SumsExponent() const { return weights_.Exponent() + sumsExponent_; }
    void ScaleSums(int by);
    void ScaleDifferenceSums(int by);
    // A weight given at the exponent of the fields' central sums or (with
    // fDifference) of the differences', which move first where it would be
    // beyond a Double there.
    double WeightAtSums(double given, bool fDifference);
    // Brings ws, a weight at the sums' exponent, near 1 with the sums where
    // it is tiny; returns it as held then.
    double HoldSumsFor(double ws);
    double HoldDifferenceSumsFor(double wd);
    static double Unscaled(double v, int exponent) { return exponent == 0 ? v : std::ldexp(v, exponent); }
    // Holds the moments of x divided by 2^exponentX and those of y by
    // 2^exponentY from now on.
    void Rescale(int exponentX, int exponentY);
    // The deviations of x and y from the shifts at the scales held, which
    // move first where a value lies beyond them.
    [[gnu::always_inline]] inline void ScaledDeviations(const DecimalValue& x, const DecimalValue& y, double& dx,
                                                        double& dy);
    // The deviation of a difference from the first at the scale held, which
    // moves first where it lies beyond it.
    [[gnu::always_inline]] inline double ScaledDifferenceDeviation(const DecimalValue& d);
    // Adds a value's products of deviations, before and after the means
    // moved, at weight ws (at the sums' exponent) to the central sums.
    [[gnu::always_inline]] inline void AddProducts(double ws, double deltaX, double afterX, double deltaY,
                                                   double afterY);
    [[gnu::always_inline]] inline void AddDifferenceProducts(double wd, double deltaD, double afterD);
    // The same for a weight beyond 2^-64 .. 2^64, where the sums may move.
    void AddProductsAtAnyWeight(double ws, double deltaX, double afterX, double deltaY, double afterY);
    void AddDifferenceProductsAtAnyWeight(double wd, double deltaD, double afterD);

    int scaleX_ = 0, scaleY_ = 0, scaleD_ = 0;
    int pairExponent_ = 0, sumScale_ = 0;
    int sumsExponent_ = 0, sumsExponentD_ = 0;
    int32_t count_ = 0;
    HeldWeights weights_;
    DecimalValue shiftX_, shiftY_, shiftD_;
    // The recurrence's state, formed from the sums of products when read
    // while those are kept (summing_).
    mutable double meanX_ = 0, meanY_ = 0, meanD_ = 0;
    mutable double mxx_ = 0, myy_ = 0, mxy_ = 0, mdd_ = 0;
    mutable Wide wideXX_, wideYY_, wideXY_, wideDD_;  // the same in two Doubles
    bool summing_ = true;
    // Whether the differences' sums are kept here (else a caller's
    // PairedDifferences holds them), and whether they are from the start.
    bool differences_ = true, keepsDifferences_ = true;
    // Only AddSame so far: the sums of y are those of x.
    bool same_ = true;
    // sum w dx, w dy, w dx^2, w dy^2, w dx dy, and w e, w e^2 of the
    // differences' deviations e from the first, the deviations from the
    // shifts. While they are kept, the sum of the differences (sumD_) is
    // formed from them when the recurrence takes over.
    WideSum sx_, sy_, sxx_, syy_, sxy_, sd_, sdd_;
    // The differences' mean from sd_, in two Doubles (while the sums are kept).
    Wide SummedMeanDifference() const;
    // The sum of w d over the differences, as held: the rounded sum and
    // what its roundings dropped.
    double sumD_ = 0, sumDLow_ = 0;
    ExactMean exactX_, exactY_;
    bool means_ = true;
};

// Variance and standard deviation from a sum of weights n and a central sum
// of squares m2: strMode "N" divides by n, anything else by n - 1 (variance 0
// for n <= 1). n and m2 may both be held divided by one power of two, unit
// being what 1 is held as. Returns the deviation; neither is ever negative.
double VarianceFromCentred(std::string_view strMode, double n, double m2, double& dblVariance, double unit = 1);

// Pearson's r from central sums of squares and products, plain or scaled
// (r is free of the scales); empty when either field has no spread (sxx * syy
// not above 0).
std::optional<double> CorrelationFromCentred(double sxx, double syy, double sxy);
