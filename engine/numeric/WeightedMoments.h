// Weighted moments about a shift, the one accumulator behind every mean,
// variance and sum of squares of the analyses (co-moments of pairs in
// WeightedCoMoments.h, which this header brings in with them).
//
// The values are read one way: as the decimals they were typed as
// (DecimalDeviation.h) while every value is typed, so that 1000000.3 -
// 1000000.2 is 0.1 and not 0.10000000009, else as stored. The weighted sums
// of the powers of the stored values' deviations from the shift (the first
// valid value) are kept, each deviation and term held in two Doubles (Wide)
// and each sum error-free but for some 2^-104 of its terms, with what the
// decimals add to each while every value is typed (dropped at the first
// that is not). The central moments are formed from them once, when read:
// right to the last digit at any number of records, where a recurrence
// loses a little with every one.
//
// Values and weights of any size a Double holds are taken so: deviations
// far from 1 are held scaled by a power of two, 2^ScaleExponent()
// (MomentScaling.h), weights far from 1 divided by another, 2^WeightExponent()
// (HeldWeights, ExactMean.h), and the sums move with either when a larger
// deviation or weight arrives. A term far below the largest then falls below
// the sums' last digit, as it would in any sum.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "numeric/ExactMean.h"
#include "numeric/MomentScaling.h"
#include "numeric/WeightedCoMoments.h"

class WeightedMoments {
public:
    // fHigher: keep the third and fourth central moments too.
    WeightedMoments() = default;
    explicit WeightedMoments(bool fHigher) : higher_(fHigher) {}

    void Add(double x, double w) { Add(SplitDecimal(x), w); }
    void Add(const DecimalValue& x, double w);
    // Takes in the values accumulated by another: its sums moved to this
    // shift by the binomial terms.
    void Merge(const WeightedMoments& other);
    void Clear() { *this = WeightedMoments(higher_); }

    int32_t Count() const { return count_; }
    // Whether every value was typed: they are then read as their decimals,
    // else as stored.
    bool Typed() const { return exact_.Typed(); }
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
        return std::ldexp(HeldM2(), 2 * (scale_ - exponent) + weights_.Exponent() - weightExponent);
    }
    // sum w (x - mean)^2, ^3 and ^4 as held: divided by 2^ScaleExponent() to
    // the power of the moment and by 2^WeightExponent().
    double HeldM2() const { return Centred(false).m2.Value(); }
    double HeldM3() const { return Centred(true).m3.Value(); }
    double HeldM4() const { return Centred(true).m4.Value(); }
    int ScaleExponent() const { return scale_; }

    // Whether any value lies off the shift: the moments then hold a spread.
    bool HasSpread() const { return s2_.hi > 0 || s1_.hi != 0; }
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
    // The mean less c and the sample deviation (divisor W - 1, 0 without
    // spread), in the extended type from the sums: what a fit to the normal
    // standardises by, with the digits their Doubles would round away.
    long double ExtendedMeanLess(const DecimalValue& c) const;
    long double ExtendedDeviation() const;

    // This mean less other's: the exact difference of the exact means
    // (ExactMean) rounded once where both are held so, else exact in the shifts.
    double MeanLess(const WeightedMoments& other) const;
    // The same divided by 2^exponent.
    double MeanLessAt(const WeightedMoments& other, int exponent) const;
    // This mean less other's divided by 2^exponent in two Doubles; empty
    // where that is beyond a Double.
    std::optional<Wide> WideMeanLess(const WeightedMoments& other, int exponent) const;
    // The sum of weights in two Doubles, where they are held as given (else empty).
    std::optional<Wide> WideWeight() const {
        if (weights_.Exponent() != 0) return std::nullopt;
        return wide::Of(weights_.Sum());
    }
    // Where the values spread: Student's t of the mean against a value,
    // (mean - value) / (s / sqrt(W)) with s the sample deviation (empty
    // beyond a Double), and the adjusted skewness G1 and excess kurtosis G2
    // (for W above 2 and 3), each rounded once.
    std::optional<double> StudentT(double value) const;
    std::optional<double> Skewness() const;
    std::optional<double> Kurtosis() const;
    // This mean less a value.
    double MeanLess(double value) const { return Unscaled(ScaledMeanLess(value), 1); }
    // This mean less a value, divided by 2^ScaleExponent().
    double ScaledMeanLess(double value) const;

private:
    // The central sums sum w (d - m)^k, k = 2 to 4 (3 and 4 with fHigher),
    // and the mean deviation m, as held, formed from the sums of powers.
    struct Central {
        Wide mean, m2, m3, m4;
    };
    Central Centred(bool fHigher) const;
    // The same, m2, m3 and m4 divided by one power of two to their powers
    // where G1 and G2 need it.
    Central ForShape() const;
    // sum w (x - mean)^2 over the sum of weights (fPopulation) or that less
    // 1, as held; 0 without spread.
    Wide HeldVariance(bool fPopulation) const;
    double Unscaled(double v, int power) const { return scale_ == 0 ? v : std::ldexp(v, power * scale_); }
    // The mean deviation from the shift, from the sums (divided by 2^ScaleExponent()).
    Wide SummedMean() const;
    // The sum of weights as held and what a weight of 1 is held as, in two Doubles.
    Wide HeldN() const { return wide::Of(weights_.Sum()); }
    Wide HeldUnit(double k) const { return {k * weights_.Unit(), 0}; }
    // The shift in the values' reading: its decimal while every value is typed.
    DecimalValue Origin() const { return exact_.Typed() ? shift_ : Stored(shift_); }
    // x less from divided by 2^ScaleExponent() (not finite beyond a Double).
    [[gnu::always_inline]] Wide ScaledWideDeviation(const DecimalValue& x, const DecimalValue& from) const {
        return scale_ == 0 ? WideDeviation(x, from) : ScaledWide(x, from, scale_);
    }
    // The stored x less the stored shift, so.
    [[gnu::always_inline]] Wide StoredDeviation(const DecimalValue& x) const {
        return ScaledWideDeviation(Stored(x), Stored(shift_));
    }
    // x's correction less the shift's, so.
    double ScaledCorrection(const DecimalValue& x) const {
        const double c = DecimalPart(x) - DecimalPart(shift_);
        return scale_ == 0 ? c : std::ldexp(c, -scale_);
    }
    // What x's decimal, at stored deviation e and held weight w, adds to the
    // sums of powers.
    void AddTyped(const DecimalValue& x, double w, double e);
    // The sum of powers s, with what the decimals add to it (a) while every
    // value is typed.
    Wide Summed(const WideSum& s, const WideSum& a) const {
        return exact_.Typed() ? wide::Add(s.Value(), a.Value()) : s.Value();
    }
    static Wide ScaledWide(const DecimalValue& x, const DecimalValue& shift, int exponent);
    // A scale that holds x's stored deviation d (not HeldAsIs), the sums
    // moved there; d at it.
    Wide Rescaled(const DecimalValue& x, Wide d);
    // Holds the sums of powers divided by 2^exponent from now on.
    void RescaleSums(int exponent);
    // Sets the weight at the shift, and the weight above which Heavier takes a record.
    void Reshifted(double w);
    // A record's weight as held where it lies far above those before: the
    // sums moved to its exponent, and to x as their shift where it lies far
    // above the weight at the shift.
    double Heavier(const DecimalValue& x, double w);
    // Adds other's sums, moved to this shift by delta (the stored shifts'
    // distance) and deltaC (their corrections').
    void AddMoved(const WeightedMoments& other, const Wide& delta, double deltaC);
    // Holds the sums of powers with weights divided by 2^exponent from now on.
    void MoveWeights(int exponent) { weights_.MoveTo(exponent, s1_, s2_, s3_, s4_, a1_, a2_, a3_, a4_); }

    bool higher_ = false;
    int scale_ = 0;
    int32_t count_ = 0;
    HeldWeights weights_;
    DecimalValue shift_;
    double shiftWeight_ = 0, heavyAbove_ = 0;
    // sum w d^k of the stored deviations d from the shift, k = 1 to 4, and
    // what the decimals add to each while every value is typed.
    WideSum s1_, s2_, s3_, s4_;
    WideSum a1_, a2_, a3_, a4_;
    ExactMean exact_;
};

// Variance and standard deviation from a sum of weights n and a central sum
// of squares m2: strMode "N" divides by n, anything else by n - 1 (variance 0
// for n <= 1). n and m2 may both be held divided by one power of two, unit
// being what 1 is held as. Returns the deviation; neither is ever negative.
double VarianceFromCentred(std::string_view strMode, double n, double m2, double& dblVariance, double unit = 1);
