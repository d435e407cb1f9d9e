// A running sum held exactly and rounded once: the one accumulation behind
// every sum the engine writes and behind the data layer's SQL sums.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "vb/FusedMultiplyAdd.h"

namespace vb {

// A running sum held exactly: the terms' sum as a few Doubles that do not
// overlap (an expansion, as in Shewchuk's and Python's fsum), each addition
// error-free. Value() is that sum rounded once, so that a sum of weights such
// as 0.1 or 1.3 is right to the last digit however many terms it has and
// whatever their order. A term first meets three running Doubles, each passing
// the exact error of its addition (Knuth's two-sum) to the next, so that the
// additions of successive terms overlap in the processor; only what all three
// leave goes into the expansion, which sums of ordinary data seldom reach.
// More than two parts are kept off the object. Where the running sums would
// pass the largest Double, whole multiples of 2^1000 are counted apart, so
// that a total a Double holds is exact whatever its partial sums.
class ExactSum {
public:
    void Add(double x) {
        const double before = hi_;
        const double hi = before + x;
        const double back = hi - before;
        const double e = (before - (hi - back)) + (x - back);
        hi_ = hi;
        if (e != 0) {
            // A term or a running sum that is no finite Double leaves e NaN.
            if (std::isnan(e)) [[unlikely]] {
                hi_ = before;
                Beyond(x);
                return;
            }
            AddSmall(e);
        }
    }
    // Adds a * b exactly; false (the rounded product added) where its
    // rounding error is not a Double (a product below 2^-968, whose error
    // falls among the subnormals) or the sum is no longer finite.
    bool AddProduct(double a, double b) {
        const double p = a * b;
        Add(p);
        const double size = std::fabs(p);
        if (!(size >= 0x1p-968 && size <= kLargest)) [[unlikely]]
            return p == 0 && (a == 0 || b == 0) && Finite();
        // A product by a power of two (a weight of 1 or 2, say) is exact;
        // another's error is below half a unit of p and goes in with the
        // small terms.
        if ((std::bit_cast<uint64_t>(a) << 12) != 0) {
            const double e = FusedMultiplyAdd(a, b, -p);
            if (e != 0) AddSmall(e);
        }
        return Finite();
    }
    // Adds w x^2 exactly where |w| and |x| lie between 2^-200 and 2^201, so
    // that every product and its error are normal Doubles; elsewhere adds
    // nothing and returns false.
    bool AddWeightedSquare(double w, double x) {
        if (!Moderate(x) || !Moderate(w)) return false;
        const double square = x * x;
        const double error = FusedMultiplyAdd(x, x, -square);
        const double p = w * square;
        Add(p);
        // The terms below the square's own units go straight to the small ones.
        if ((std::bit_cast<uint64_t>(w) << 12) == 0) {
            if (error != 0) AddSmall(w * error);  // exact: w is a power of two
        } else {
            const double pe = FusedMultiplyAdd(w, square, -p);
            if (pe != 0) AddSmall(pe);
            if (error != 0) {
                const double q = w * error;
                AddSmall(q);
                const double qe = FusedMultiplyAdd(w, error, -q);
                if (qe != 0) AddSmall(qe);
            }
        }
        return true;
    }
    void Add(const ExactSum& other) {
        if (!other.Finite()) special_ += other.special_;
        AddFar(other.far_);
        const double* q = other.Parts();
        for (int j = 0; j < other.count_; ++j) Add(q[j]);
        Add(other.lo_);
        Add(other.mid_);
        Add(other.hi_);
    }
    // The sum rounded once to the nearest Double (ties to even).
    double Value() const {
        // Two running Doubles alone: their sum rounded once is one addition.
        if (count_ == 0 && lo_ == 0 && far_ == 0 && special_ == 0) return hi_ + mid_;
        return Rounded();
    }
    // Multiplies the sum by 2^exponent (exact while it stays normal).
    void Scale(int exponent) {
        const int64_t far = far_;
        far_ = 0;
        double* p = Parts();
        for (int j = 0; j < count_; ++j) p[j] = std::ldexp(p[j], exponent);
        hi_ = std::ldexp(hi_, exponent);
        mid_ = std::ldexp(mid_, exponent);
        lo_ = std::ldexp(lo_, exponent);
        special_ = std::ldexp(special_, exponent);
        if (far != 0) [[unlikely]]
            AddFarAt(far, kFarExponent + exponent);
    }
    void Clear() { *this = ExactSum(); }
    // The same sum as an expansion alone: its parts, smallest magnitude
    // first, add up to it exactly (an infinity where it is beyond a Double).
    ExactSum Expanded() const;
    int Parts(const double*& parts) const {
        parts = Parts();
        return count_;
    }
    // False once a term or the sum was an infinity or NaN.
    bool Finite() const { return special_ == 0; }
    // Whether the sum is held as two Doubles alone, exactly hi + mid.
    bool Running(double& hi, double& mid) const {
        hi = hi_;
        mid = mid_;
        return count_ == 0 && lo_ == 0 && far_ == 0 && special_ == 0;
    }

private:
    static constexpr int kInline = 2;
    static constexpr double kLargest = 0x1.fffffffffffffp1023;
    // Whether 2^-200 <= |v| < 2^201, from its exponent alone.
    static bool Moderate(double v) {
        const uint64_t exponent = (std::bit_cast<uint64_t>(v) >> 52) & 0x7FF;
        return exponent - (1023 - 200) <= 400;
    }
    // Where the running sums would pass the largest Double, whole multiples
    // of 2^kFarExponent are counted apart (far_).
    static constexpr int kFarExponent = 1000;
    // Adds a finite x through the second running Double, and what that
    // leaves through the third.
    void AddSmall(double x) {
        const double mid = mid_ + x;
        const double back = mid - mid_;
        const double f = (mid_ - (mid - back)) + (x - back);
        mid_ = mid;
        if (f != 0) [[unlikely]] {
            const double lo = lo_ + f;
            const double lowBack = lo - lo_;
            const double g = (lo_ - (lo - lowBack)) + (f - lowBack);
            lo_ = lo;
            if (g != 0) [[unlikely]]
                AddPart(g);
        }
    }
    // The parts beyond kInline, held off the object (copied with it).
    struct MoreParts {
        std::unique_ptr<std::vector<double>> parts;
        MoreParts() = default;
        MoreParts(const MoreParts& o) : parts(o.parts ? std::make_unique<std::vector<double>>(*o.parts) : nullptr) {}
        MoreParts& operator=(const MoreParts& o) {
            if ((parts || o.parts) && this != &o) [[unlikely]]
                parts = o.parts ? std::make_unique<std::vector<double>>(*o.parts) : nullptr;
            return *this;
        }
        MoreParts(MoreParts&&) = default;
        MoreParts& operator=(MoreParts&&) = default;
        ~MoreParts() = default;
    };

    double* Parts() { return more_.parts ? more_.parts->data() : inline_; }
    const double* Parts() const { return more_.parts ? more_.parts->data() : inline_; }
    // Value() beyond the running Doubles.
    double Rounded() const;
    // Adds x to the expansion (Python's fsum step).
    void AddPart(double x);
    // An infinity or NaN term, kept as it is.
    void Overflow(double x);
    // Adds a finite x where hi_ + x is beyond the largest Double.
    void Beyond(double x);
    // Adds far multiples of 2^kFarExponent to the count, and far multiples
    // of 2^exponent to the parts.
    void AddFar(int64_t far);
    void AddFarAt(int64_t far, int exponent);

    double hi_ = 0, mid_ = 0, lo_ = 0;
    int count_ = 0;
    double inline_[kInline] = {};
    int64_t far_ = 0;     // the multiples of 2^kFarExponent beside the parts
    double special_ = 0;  // the infinities and NaNs met
    MoreParts more_;      // the parts, where more than kInline
};

}  // namespace vb
