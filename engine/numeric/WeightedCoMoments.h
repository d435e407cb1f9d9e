// Weighted co-moments of pairs of fields over the same records.
#pragma once

#include <cstdint>
#include <optional>

#include "numeric/ExactMean.h"
#include "numeric/ScaledSums.h"

// Moments of x and y over the same records, with the co-moment: the sums of
// w dx, w dy, w dx^2, w dy^2 and w dx dy of the deviations from the first
// pair (the shifts), each product and sum in two Doubles, and every figure
// formed from them once and rounded once. Where a weight or deviation lies
// far from 1 the sums are held times powers of two of their own
// (ScaledSum), so that they hold at any magnitude a Double holds. A weight
// far above the shift's (2^40 times) takes the shift to its pair first: the
// sums about a shift of little weight far from the mean would lose the
// digits of the spread. The differences x - y are PairedDifferences'.
class WeightedCoMoments {
public:
    WeightedCoMoments() = default;
    // fMeans false: MeanX and MeanY are never written (the correlation
    // matrix), so their exact sums are not kept; they are then the shifted means.
    explicit WeightedCoMoments(bool fMeans) : means_(fMeans) {}
    void Add(double x, double y, double w) { Add(SplitDecimal(x), SplitDecimal(y), w); }
    void Add(const DecimalValue& x, const DecimalValue& y, double w);
    // A field paired with itself: as Add(x, x, w).
    void AddSame(const DecimalValue& x, double w);
    void Clear() { *this = WeightedCoMoments(means_); }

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
    // The moments of such a pair (fSame: a field with itself, y as x); Add
    // carries on from them. The means are not kept.
    static WeightedCoMoments FromSums(const Sums& sums, bool fSame);

    int32_t Count() const { return count_; }
    double Weight() const { return weights_.Value(); }
    // Whether every value of both fields was typed: the pair is then read
    // as decimals, else as stored.
    bool Typed() const { return exactX_.Typed() && exactY_.Typed(); }
    // As WeightedMoments::Mean, in the pair's reading.
    double MeanX() const { return MeanOf(exactX_, shiftX_, sx_); }
    double MeanY() const { return MeanOf(exactY_, shiftY_, same_ ? sx_ : sy_); }
    // MeanX less MeanY exactly, rounded once, from the exact sums of w x and
    // w y where both are kept and held as given (else empty).
    std::optional<double> ExactMeanDifference() const;
    // Weighted central sums of squares and products (infinities where a sum
    // exceeds a Double).
    double Mxx() const { return Central(sx_, sx_, sxx_).Value(); }
    double Myy() const { return same_ ? Mxx() : Central(sy_, sy_, syy_).Value(); }
    double Mxy() const { return same_ ? Mxx() : Central(sx_, sy_, sxy_).Value(); }

    // For a weight above 1 (W = Weight()): Pearson's r (empty without
    // spread), r^2, and the covariance Mxy / (W - 1).
    std::optional<double> Correlation() const;
    std::optional<double> RSquare() const;
    double Covariance() const;

private:
    double MeanOf(const ExactMean& exact, const DecimalValue& shift, const ScaledSum& s) const;
    template <bool kSame>
    void AddPair(const DecimalValue& x, const DecimalValue& y, double w);
    // Adds the pair to the sums as they are, for a weight between 2^-64 and
    // 2^64 and deviations held as they are (HeldAsIs) while no sum is
    // scaled; false, adding nothing, otherwise.
    template <bool kSame, bool kWeighted>
    [[gnu::always_inline]] inline bool Summed(const DecimalValue& x, const DecimalValue& y, double w);
    // The same at any magnitude.
    void AddScaled(const DecimalValue& x, const DecimalValue& y, double w);
    // Moves the shifts to the pair (x, y) of weight w.
    void Reshift(const DecimalValue& x, const DecimalValue& y, double w);
    Scaled W() const { return Scaled{wide::Of(weights_.Sum()), weights_.Exponent()}.Normal(); }
    // sum w (a - ma)(b - mb) = Sab - ma Sb, with ma = Sa / W; 0 for a square below 0.
    Scaled Central(const ScaledSum& a, const ScaledSum& b, const ScaledSum& ab) const;
    // The central sums of x and y and their product (Mxx, Myy, Mxy).
    void Centred(Scaled& xx, Scaled& yy, Scaled& xy) const;

    int32_t count_ = 0;
    HeldWeights weights_;
    DecimalValue shiftX_, shiftY_;
    double reshiftAbove_ = 0;
    // No sum held scaled: pairs in the ordinary range go into them as they are.
    bool plain_ = true;
    // Only AddSame so far: the sums of y are those of x.
    bool same_ = true;
    ScaledSum sx_, sy_, sxx_, syy_, sxy_;
    ExactMean exactX_, exactY_;
    bool means_ = true;
};
