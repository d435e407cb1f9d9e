// Weighted co-moments of pairs of fields over the same records, and the
// moments of the pairs' differences where PairedDifferences stops holding.
#pragma once

#include <cstdint>
#include <optional>

#include "numeric/ExactMean.h"
#include "numeric/MomentScaling.h"
#include "numeric/PairedDifferences.h"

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
    double MeanX() const { return MeanOf(exactX_, shiftX_, meanX_, scaleX_); }
    double MeanY() const { return MeanOf(exactY_, shiftY_, meanY_, scaleY_); }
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
    // The exact mean, else the shift plus mean (as Settled leaves it).
    double MeanOf(const ExactMean& exact, const DecimalValue& shift, const double& mean, int scale) const;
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
    // The same for a weight beyond 2^-64 .. 2^64, where the sums may move: a
    // tiny one is brought near 1 with them.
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

// Pearson's r from central sums of squares and products, plain or scaled
// (r is free of the scales); empty when either field has no spread (sxx * syy
// not above 0).
std::optional<double> CorrelationFromCentred(double sxx, double syy, double sxy);
