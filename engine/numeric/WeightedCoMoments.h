// Weighted co-moments of pairs of fields over the same records.
#pragma once

#include <cstdint>
#include <optional>

#include "numeric/ExactMean.h"
#include "numeric/ScaledSums.h"

// Moments of x and y over the same records, with the co-moment: the sums of
// w dx, w dy, w dx^2, w dy^2 and w dx dy of the stored values' deviations
// from the first pair (the shifts), each product and sum in two Doubles,
// with what the decimals add to each while every value of both fields is
// typed (the pair is read as decimals or as stored, as WeightedMoments
// reads a field), and every figure formed from them once and rounded once.
// Where a weight or deviation lies far from 1 the sums are held times
// powers of two of their own (ScaledSum), so that they hold at any
// magnitude a Double holds. A weight far above the shift's (2^40 times)
// takes the shift to its pair first: the sums about a shift of little
// weight far from the mean would lose the digits of the spread. The differences x - y are PairedDifferences'.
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
    // The sums are the stored values' (the shifts' too), a those the
    // decimals add to them where fTyped.
    struct Sums {
        int32_t count = 0;
        ExactSum weight;
        DecimalValue shiftX, shiftY;
        Wide sx, sy, sxx, syy, sxy;
        bool fTyped = true;
        Wide ax, ay, axx, ayy, axy;
    };
    // The moments of such a pair (fSame: a field with itself, y as x); Add
    // carries on from them. The means are not kept.
    static WeightedCoMoments FromSums(const Sums& sums, bool fSame);

    int32_t Count() const { return count_; }
    double Weight() const { return weights_.Value(); }
    // Whether every value of both fields was typed: the pair is then read
    // as decimals, else as stored.
    bool Typed() const { return typed_; }
    // As WeightedMoments::Mean, in the pair's reading.
    double MeanX() const { return MeanOf(exactX_, shiftX_, Read().x); }
    double MeanY() const { return MeanOf(exactY_, shiftY_, Read().y); }
    // MeanX less MeanY exactly, rounded once, from the exact sums of w x and
    // w y where both are kept and held as given (else empty).
    std::optional<double> ExactMeanDifference() const;
    // Weighted central sums of squares and products (infinities where a sum
    // exceeds a Double).
    double Mxx() const { return Centred().xx.Value(); }
    double Myy() const { return Centred().yy.Value(); }
    double Mxy() const { return Centred().xy.Value(); }

    // For a weight above 1 (W = Weight()): Pearson's r (empty without
    // spread), r^2, and the covariance Mxy / (W - 1).
    std::optional<double> Correlation() const;
    std::optional<double> RSquare() const;
    double Covariance() const;

private:
    // The sums in the pair's reading, or the central ones.
    struct Five {
        Scaled x, y, xx, yy, xy;
    };
    double MeanOf(const ExactMean& exact, const DecimalValue& shift, const Scaled& s) const;
    template <bool kSame>
    void AddPair(const DecimalValue& x, const DecimalValue& y, double w);
    // Adds the pair to the sums as they are, for a weight between 2^-64 and
    // 2^64 and deviations held as they are (HeldAsIs) while no sum is
    // scaled; false, adding nothing, otherwise.
    template <bool kSame, bool kWeighted>
    [[gnu::always_inline]] inline bool Summed(const DecimalValue& x, const DecimalValue& y, double w);
    // The same at any magnitude.
    void AddScaled(const DecimalValue& x, const DecimalValue& y, double w);
    // While every value is typed: what the decimals of a pair of weight w,
    // at stored deviations ex and ey, add to the sums.
    template <bool kSame>
    [[gnu::always_inline]] inline void AddTyped(const DecimalValue& x, const DecimalValue& y, double w, double ex,
                                                double ey);
    // Moves the shifts to the pair (x, y) of weight w.
    void Reshift(const DecimalValue& x, const DecimalValue& y, double w);
    Scaled W() const { return Scaled{wide::Of(weights_.Sum()), weights_.Exponent()}.Normal(); }
    Five Read() const;
    // sum w (a - ma)(b - mb) = Sab - ma Sb, with ma = Sa / W, for x and y
    // and their product (Mxx, Myy, Mxy); 0 for a square below 0.
    Five Centred() const;

    int32_t count_ = 0;
    HeldWeights weights_;
    DecimalValue shiftX_, shiftY_;
    double reshiftAbove_ = 0;
    // No sum held scaled: pairs in the ordinary range go into them as they are.
    bool plain_ = true;
    // Only AddSame so far: the sums of y are those of x.
    bool same_ = true;
    ScaledSum sx_, sy_, sxx_, syy_, sxy_;
    // Every value so far typed, and what the decimals add to the sums.
    bool typed_ = true;
    ScaledSum ax_, ay_, axx_, ayy_, axy_;
    ExactMean exactX_, exactY_;
    bool means_ = true;
};
