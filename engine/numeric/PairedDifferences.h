// The mean and spread of the differences x - y of paired values, each the
// exact value of its formula over one reading of the pairs: the decimals
// the values were typed as where every value of both fields is typed (at
// most 15 significant digits), else the values as stored. A pair's
// difference is never rounded on its own, so a field of typed readings
// beside one computed in software (x + 0.3 at 1e9) gives the figures of the
// stored values, not a mixture of the two readings.
#pragma once

#include <optional>

#include "numeric/DecimalDeviation.h"
#include "numeric/Numerics.h"

class PairedDifferences {
public:
    void Add(const DecimalValue& x, const DecimalValue& y, double w);

    // Whether every sum was held exactly: values and weights within 2^200
    // of the first ones (beyond, the figures are left to the scaled moments).
    bool Held() const { return held_; }
    // The mean of the differences, sum w d / sum w, rounded once.
    double MeanDifference() const;
    // The standard deviation of the differences (divisor W - 1), 0 without
    // spread; for a weight above 1.
    double DifferenceDeviation() const;
    // The paired t of the mean difference, mean / sqrt(var / W); empty
    // without spread.
    std::optional<double> PairedT() const;

private:
    // Whether a value is the nearest Double of a decimal of at most 15
    // significant digits.
    static bool Typed(const DecimalValue& v);
    // sum w d and sum w d^2 in the reading the data allow.
    ExactSum First() const;
    ExactSum Second() const;
    // W sum w d^2 - (sum w d)^2, exactly.
    ExactSum Spread() const;
    // W - 1.
    ExactSum Degrees() const;

    bool held_ = true;
    bool started_ = false, valueStarted_ = false;
    int weightExponent_ = 0, valueExponent_ = 0;
    double unit_ = 1;    // a weight of 1 as held
    bool typed_ = true;  // every value so far typed
    ExactSum weight_;
    // As held: the stored values' sums, and what the typed decimals add.
    ExactSum first_, second_;
    ExactSum firstTyped_, secondTyped_;
};
