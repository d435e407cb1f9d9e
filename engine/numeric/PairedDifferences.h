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
// is formed from them once and rounded once. Where a value, weight or
// deviation lies far from 1 the sums are held times powers of two of their
// own (ScaledSum), so that they hold at any magnitude a Double holds; a
// weight far above the shift's (2^40 times) takes the shift to its pair
// first, as in WeightedCoMoments.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "numeric/DecimalDeviation.h"
#include "numeric/ScaledSums.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

// Whether a value is the nearest Double of a decimal of at most 15
// significant digits, as a typed one is: one with a correction, or one that
// is such a decimal itself (12, 2.5), not one formed in binary (1/3).
bool IsTyped(const DecimalValue& v);

class PairedDifferences {
public:
    [[gnu::always_inline]] inline void Add(const DecimalValue& x, const DecimalValue& y, double w);

    // The mean of the differences, sum w d / sum w.
    double MeanDifference() const;
    // The standard deviation of the differences (divisor W - 1), 0 without
    // spread; for a weight above 1.
    double DifferenceDeviation() const;
    // The paired t of the mean difference, mean / sqrt(var / W); empty
    // without spread.
    std::optional<double> PairedT() const;

private:
    // Adds the pair at any magnitude.
    [[gnu::noinline]] void AddScaled(const DecimalValue& x, const DecimalValue& y, double w);
    // While every value is typed: whether this pair's are, and what their
    // decimals add to the sums.
    void AddTyped(const DecimalValue& x, const DecimalValue& y, double w, double eh);
    // Moves the shift to the difference d, its decimals' correction c, of weight w.
    void Reshift(const Scaled& d, const Scaled& c, double w);
    // The first difference, and sum w e and sum w e^2 of the deviations e
    // from it, in the reading the data allow.
    Scaled Shift() const { return typed_ ? Plus(shift_, typedShift_) : shift_; }
    Scaled First() const {
        return typed_ ? Plus(first_.Renormalized(), firstTyped_.Renormalized()) : first_.Renormalized();
    }
    Scaled Second() const {
        return typed_ ? Plus(second_.Renormalized(), secondTyped_.Renormalized()) : second_.Renormalized();
    }
    // W sum w e^2 - (sum w e)^2 (free of the shift).
    Scaled Spread() const;
    // Weights of 1 are counted apart (units_), the others summed.
    Scaled Weight() const { return Plus(weight_.Renormalized(), Scaled{{static_cast<double>(units_), 0}, 0}); }
    // W - 1.
    Scaled Degrees() const { return Plus(Weight(), Scaled{{-1, 0}, 0}); }

    // Magnitudes between 2^-200 and 2^200 (normal Doubles there, whose
    // products and squares are exact in two Doubles) tested from the bits:
    // the magnitudes of Doubles order as their bits do.
    static constexpr uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;
    static constexpr uint64_t kLeast = std::bit_cast<uint64_t>(0x1p-200);
    static constexpr uint64_t kSpan = std::bit_cast<uint64_t>(0x1p200) - kLeast;
    // A value the plain path takes as its Double: in that range and below
    // 2^53, beyond which an integer's correction is part of what is stored.
    static constexpr uint64_t kValueSpan = std::bit_cast<uint64_t>(0x1p53) - kLeast;
    static bool ValueInRange(double v) { return (std::bit_cast<uint64_t>(v) & kMagnitude) - kLeast < kValueSpan; }
    // A deviation in that range, or 0.
    static bool InRangeOrZero(double v) {
        const uint64_t a = std::bit_cast<uint64_t>(v) & kMagnitude;
        return (a - kLeast <= kSpan) | (a == 0);
    }

    // No sum held scaled: pairs in the ordinary range go into them as they are.
    bool plain_ = true;
    bool shifted_ = false;  // the first difference taken
    bool typed_ = true;     // every value so far typed
    double reshiftAbove_ = std::numeric_limits<double>::infinity();
    // The first difference in two Doubles, and what its typed decimals add to it.
    Scaled shift_, typedShift_;
    int64_t units_ = 0;
    ScaledSum weight_;
    // The stored values' sums, and what the typed decimals add.
    ScaledSum first_, second_;
    ScaledSum firstTyped_, secondTyped_;
};

void PairedDifferences::Add(const DecimalValue& x, const DecimalValue& y, double w) {
    const double xs = x.value, ys = y.value;
    // A weight in the range held, its sign's bit with the others (so that
    // one below 0 is none), and values in it too; else the slower path.
    const bool inRange = (std::bit_cast<uint64_t>(w) - kLeast <= kSpan) & ValueInRange(xs) & ValueInRange(ys);
    if (!inRange || !plain_ || w > reshiftAbove_) [[unlikely]] {
        AddScaled(x, y, w);
        return;
    }
    // d = x - y exactly, as dh + dl (Knuth's two-sum), then its deviation
    // from the first difference, e = eh + el.
    const double dh = xs - ys;
    const double back = dh - xs;
    const double dl = (xs - (dh - back)) + (-ys - back);
    if (!shifted_) [[unlikely]] {
        shifted_ = true;
        shift_ = {{dh, dl}, 0};
        typedShift_ = {{DecimalPart(x) - DecimalPart(y), 0}, 0};
        reshiftAbove_ = std::ldexp(w, 40);
    }
    const double eh = dh - shift_.v.hi;
    const double eBack = eh - dh;
    const double el = ((dh - (eh - eBack)) + (-shift_.v.hi - eBack)) + (dl - shift_.v.lo);
    if (!InRangeOrZero(eh)) [[unlikely]] {
        AddScaled(x, y, w);
        return;
    }
    // w e and w e^2, each product exact in its leading part (a weight of 1,
    // as in every record without a weight field, multiplies nothing).
    const double square = eh * eh;
    const double squareLow = FusedMultiplyAdd(eh, eh, -square) + 2 * eh * el;
    if (w == 1) {
        ++units_;
        first_.s.Add(eh, el);
        second_.s.Add(square, squareLow);
    } else {
        weight_.s.Add(w, 0);
        const double p = w * eh;
        first_.s.Add(p, FusedMultiplyAdd(w, eh, -p) + w * el);
        const double q = w * square;
        second_.s.Add(q, FusedMultiplyAdd(w, square, -q) + w * squareLow);
    }
    if (typed_) AddTyped(x, y, w, eh);
}
