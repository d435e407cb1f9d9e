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

#include <bit>
#include <cstdint>
#include <optional>

#include "numeric/DecimalDeviation.h"
#include "numeric/TwoDoubles.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

// The sums of a set of paired differences x - y as PairedDifferences holds
// them, from which WeightedCoMoments carries on where it stops holding.
// In the reading the data allow: the first difference shift 2^valueExponent,
// the sum of weights weight 2^weightExponent, and sum w e and sum w e^2 of
// the deviations e from the first difference, first
// 2^(weightExponent + valueExponent) and second 2^(weightExponent + 2 valueExponent).
struct DifferenceSums {
    TwoDoubles shift, weight, first, second;
    int valueExponent = 0, weightExponent = 0;
};

// Whether a value is the nearest Double of a decimal of at most 15
// significant digits, as a typed one is: one with a correction, or one that
// is such a decimal itself (12, 2.5), not one formed in binary (1/3).
bool IsTyped(const DecimalValue& v);

class PairedDifferences {
public:
    [[gnu::always_inline]] inline void Add(const DecimalValue& x, const DecimalValue& y, double w);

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

    // The sums held.
    DifferenceSums Sums() const { return {Shift(), Weight(), First(), Second(), valueExponent_, weightExponent_}; }

private:
    using Running = WideSum;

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
    // Weights of 1 are counted apart (units_), the others summed.
    TwoDoubles Weight() const { return ValueOf(weight_) + TwoDoubles{static_cast<double>(units_), 0}; }
    // W - 1.
    TwoDoubles Degrees() const { return Weight() + TwoDoubles{-unit_, 0}; }

    // Whether |v| lies between 2^-200 and 2^200 (a normal Double there, whose
    // products and squares are exact in two Doubles), from its bits: the
    // magnitudes of Doubles order as their bits do.
    static constexpr uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;
    static constexpr uint64_t kLeast = std::bit_cast<uint64_t>(0x1p-200);
    static constexpr uint64_t kSpan = std::bit_cast<uint64_t>(0x1p200) - kLeast;
    static bool InRange(double v) { return (std::bit_cast<uint64_t>(v) & kMagnitude) - kLeast <= kSpan; }
    // The same, or 0.
    static bool InRangeOrZero(double v) {
        const uint64_t a = std::bit_cast<uint64_t>(v) & kMagnitude;
        return (a - kLeast <= kSpan) | (a == 0);
    }

    bool held_ = true;
    bool started_ = false, valueStarted_ = false;
    bool shifted_ = false;  // the first difference taken
    bool typed_ = true;     // every value so far typed
    int weightExponent_ = 0, valueExponent_ = 0;
    double unit_ = 1;         // a weight of 1 as held, 2^-weightExponent_
    double valueFactor_ = 1;  // 2^-valueExponent_
    // The first difference as held, in two Doubles, and what its typed
    // decimals add to it.
    double shift_ = 0, shiftLow_ = 0, typedShift_ = 0;
    int64_t units_ = 0;
    Running weight_;
    // As held: the stored values' sums, and what the typed decimals add.
    Running first_, second_;
    Running firstTyped_, secondTyped_;
};

void PairedDifferences::Add(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!held_) return;
    // The values are held multiplied by valueFactor_ and the weights by
    // unit_, powers of two fixed by the first ones (1 for ordinary ones):
    // exact, so the figures of data times a power of two are the same
    // figures scaled.
    if (!valueStarted_) [[unlikely]]
        Start(x, y, w);
    const double ws = w * unit_, xs = x.value * valueFactor_, ys = y.value * valueFactor_;
    // A weight in the range held, its sign's bit with the others (so that
    // one below 0 is none), and values in it too, or 0 (on the slower path).
    const bool inRange = (std::bit_cast<uint64_t>(ws) - kLeast <= kSpan) & InRange(xs) & InRange(ys);
    if (!inRange) [[unlikely]] {
        if (!(std::bit_cast<uint64_t>(ws) - kLeast <= kSpan && InRangeOrZero(xs) && InRangeOrZero(ys))) {
            held_ = false;
            return;
        }
    }
    // d = x - y exactly, as dh + dl (Knuth's two-sum), then its deviation
    // from the first difference, e = eh + el.
    const double dh = xs - ys;
    const double back = dh - xs;
    const double dl = (xs - (dh - back)) + (-ys - back);
    if (!shifted_) [[unlikely]] {
        shifted_ = true;
        shift_ = dh;
        shiftLow_ = dl;
        typedShift_ = (x.correction - y.correction) * valueFactor_;
    }
    const double eh = dh - shift_;
    const double eBack = eh - dh;
    const double el = ((dh - (eh - eBack)) + (-shift_ - eBack)) + (dl - shiftLow_);
    if (!InRangeOrZero(eh)) [[unlikely]] {
        held_ = false;
        return;
    }
    // w e and w e^2, each product exact in its leading part (a weight of 1,
    // as in every record without a weight field, multiplies nothing).
    const double square = eh * eh;
    const double squareLow = FusedMultiplyAdd(eh, eh, -square) + 2 * eh * el;
    if (ws == 1) {
        ++units_;
        first_.Add(eh, el);
        second_.Add(square, squareLow);
    } else {
        weight_.Add(ws, 0);
        const double p = ws * eh;
        first_.Add(p, FusedMultiplyAdd(ws, eh, -p) + ws * el);
        const double q = ws * square;
        second_.Add(q, FusedMultiplyAdd(ws, square, -q) + ws * squareLow);
    }
    if (typed_) AddTyped(x, y, ws, eh);
}
