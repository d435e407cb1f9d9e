// Sums held exactly for the moments: the sum of weights, held divided by a
// power of two where the weights lie far from 1, and the exact mean.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "numeric/DecimalDeviation.h"
#include "numeric/Numerics.h"
#include "numeric/TwoDoubles.h"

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
        // An integer beyond 2^53 is stored as itself: its correction belongs
        // to both readings.
        if (BeyondWholeDoubles(x.value) && x.correction != 0) [[unlikely]]
            AddWhole(x, w);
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
    // Takes in the correction of an integer beyond 2^53 (with the products;
    // the sums kept in Doubles do not hold it).
    void AddWhole(const DecimalValue& x, double w) {
        if (products_) products_ = AddProduct(w, x.correction);
        exact_ = false;
    }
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

// a b, each held exactly, added to sum exactly (less, with negate); false
// where a product of their parts is not held so.
bool AddExactProducts(ExactSum& sum, const ExactSum& a, const ExactSum& b, bool negate);
