// The mean and spread of the differences x - y of paired values, each the
// value of its formula over one reading of the pairs: the decimals the
// values were typed as where every value of both fields is typed (at most
// 15 significant digits), else the values as stored. A pair's difference is
// never rounded on its own, so a field of typed readings beside one
// computed in software (x + 0.3 at 1e9) gives the figures of the stored
// values, not a mixture of the two readings.
//
// Each difference is taken exactly, less the first one (the shift), in two
// Doubles; the weighted sums of these deviations and of their squares are
// kept in two Doubles too (some 2^-104 of each term lost), and every figure
// is formed from them once and rounded once.
#pragma once

#include <optional>

#include "numeric/DecimalDeviation.h"
#include "numeric/TwoDoubles.h"

class PairedDifferences {
public:
    void Add(const DecimalValue& x, const DecimalValue& y, double w);

    // Whether every pair was held: values and weights within some 2^200 of
    // the first ones (beyond, the figures are left to the scaled moments).
    bool Held() const { return held_; }
    // The mean of the differences, sum w d / sum w.
    double MeanDifference() const;
    // The standard deviation of the differences (divisor W - 1), 0 without
    // spread; for a weight above 1.
    double DifferenceDeviation() const;
    // The paired t of the mean difference, mean / sqrt(var / W); empty
    // without spread.
    std::optional<double> PairedT() const;

    // The sums held, in the reading the data allow: the first difference
    // shift 2^valueExponent, the sum of weights weight 2^weightExponent, and
    // sum w e and sum w e^2 of the deviations e from the first difference,
    // first 2^(weightExponent + valueExponent) and second
    // 2^(weightExponent + 2 valueExponent).
    struct State {
        TwoDoubles shift, weight, first, second;
        int valueExponent = 0, weightExponent = 0;
    };
    State Sums() const { return {Shift(), Weight(), First(), Second(), valueExponent_, weightExponent_}; }

private:
    using Running = WideSum;

    // Whether a value is the nearest Double of a decimal of at most 15
    // significant digits.
    static bool Typed(const DecimalValue& v);
    // Takes the scales from the first weight and the first value not 0.
    void Start(const DecimalValue& x, const DecimalValue& y, double w);
    // While every value is typed: whether this pair's are, and what their
    // decimals add to the sums.
    void AddTyped(const DecimalValue& x, const DecimalValue& y, double ws, double eh);
    // The first difference, and sum w e and sum w e^2 of the deviations e
    // from it, in the reading the data allow.
    TwoDoubles Shift() const;
    TwoDoubles First() const;
    TwoDoubles Second() const;
    // W sum w e^2 - (sum w e)^2 (free of the shift).
    TwoDoubles Spread() const;
    TwoDoubles Weight() const { return ValueOf(weight_); }
    // W - 1.
    TwoDoubles Degrees() const { return ValueOf(weight_) + TwoDoubles{-unit_, 0}; }

    bool held_ = true;
    bool started_ = false, valueStarted_ = false;
    bool typed_ = true;  // every value so far typed
    int weightExponent_ = 0, valueExponent_ = 0;
    double unit_ = 1;         // a weight of 1 as held, 2^-weightExponent_
    double valueFactor_ = 1;  // 2^-valueExponent_
    // The first difference as held, in two Doubles, and what its typed
    // decimals add to it.
    double shift_ = 0, shiftLow_ = 0, typedShift_ = 0;
    Running weight_;
    // As held: the stored values' sums, and what the typed decimals add.
    Running first_, second_;
    Running firstTyped_, secondTyped_;
};
