#include "analysis/descriptive/DescriptiveMath.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>

#include "numeric/DecimalDeviation.h"
#include "numeric/Numerics.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"

void SortByValue(std::vector<StagedValue>& values) {
    std::sort(values.begin(), values.end(), [](const StagedValue& a, const StagedValue& b) { return a.x < b.x; });
}

int16_t PercentileGroups(const std::string& strPcntiles) {
    if (strPcntiles.empty()) return 0;
    switch (std::tolower(static_cast<unsigned char>(strPcntiles[0]))) {
        case 'm':
            return 2;
        case 'q':
            return 4;
        case '5':
            return 5;
        case 'd':
            return 10;
        case 'p':
            return 100;
        default:
            return 0;
    }
}

namespace {

// The cumulative weights of values sorted ascending against the shares k/G
// of their total, each comparison exact over one reading of the weights:
// the decimals they were typed as where every weight is typed (so that
// weights 0.1 and 0.2 reach what 0.3 does), else the weights as stored.
class WeightShares {
public:
    WeightShares(const std::vector<StagedValue>& sorted, int16_t G) : sorted_(sorted), g_(G), groups_(G) {
        decimal_ = Decimals();
        if (decimal_) return;
        // Weights far from 1 scaled by a power of two, exactly, so that
        // G times a sum neither overflows nor falls among the subnormals.
        double largest = 0;
        for (const StagedValue& v : sorted) largest = std::max(largest, v.w);
        scale_ = largest > 0x1p900 ? -200 : largest < 0x1p-900 ? 1000 : 0;
        for (const StagedValue& v : sorted) total_.Add(std::ldexp(v.w, scale_));
    }
    // Adds the weight of value r to the cumulative one.
    void Take(size_t r) {
        if (decimal_)
            cumulDecimal_ += mantissas_[r];
        else
            cumul_.Add(std::ldexp(sorted_[r].w, scale_));
    }
    // Whether the cumulative weight has reached k/G of the total.
    bool Reached(int16_t k) {
        if (decimal_) return cumulDecimal_ * g_ >= totalDecimal_ * k;
        ExactSum d;
        AddTimes(d, cumul_, groups_);
        AddTimes(d, total_, -k);
        return d.Value() >= 0;
    }

private:
    static void AddTimes(ExactSum& sum, const ExactSum& s, double factor) {
        const ExactSum parts = s.Expanded();
        const double* part = nullptr;
        for (int j = parts.Parts(part); j-- > 0;) sum.AddProduct(factor, part[j]);
    }
    // Every weight as a whole number of units of one power of ten, where
    // each is typed and G times the total stays within 127 bits.
    bool Decimals() {
        int common = 0;
        std::vector<std::pair<int64_t, int>> digits;
        digits.reserve(sorted_.size());
        for (const StagedValue& v : sorted_) {
            int64_t m = 0;
            int scale = 0;
            if (!(v.w > 0 && v.w < 1e15)) return false;
            if (v.w == std::floor(v.w)) {
                m = static_cast<int64_t>(v.w);  // a whole weight, the common case
            } else {
                if (!DecimalDigits15(v.w, m, scale) || scale < 0 || scale > 22) return false;
                double ten = 1;
                for (int i = 0; i < scale; ++i) ten *= 10;
                if (static_cast<double>(m) / ten != v.w) return false;
                while (scale > 0 && m % 10 == 0) m /= 10, --scale;
            }
            common = std::max(common, scale);
            digits.emplace_back(m, scale);
        }
        __int128 total = 0;
        mantissas_.reserve(digits.size());
        for (const auto& [m, scale] : digits) {
            __int128 term = m;
            for (int i = scale; i < common; ++i)
                if (__builtin_mul_overflow(term, 10, &term)) return false;
            if (__builtin_add_overflow(total, term, &total)) return false;
            mantissas_.push_back(term);
        }
        __int128 product = 0;
        if (__builtin_mul_overflow(total, static_cast<__int128>(g_), &product)) return false;
        totalDecimal_ = total;
        return true;
    }

    const std::vector<StagedValue>& sorted_;
    __int128 g_;
    double groups_;  // the same as a Double
    bool decimal_ = false;
    std::vector<__int128> mantissas_;
    __int128 totalDecimal_ = 0;
    __int128 cumulDecimal_ = 0;
    int scale_ = 0;
    ExactSum total_;
    ExactSum cumul_;
};

// Whole weights (counts, the common case) whose total times G stays below
// 2^53 add and compare exactly as integers, against the total the caller
// summed: each weight is checked as it is taken, the rest after the last
// point, and the running sum must come to that total. G C >= k T is, for a
// whole C, C >= the ceiling of k T / G. False, with out to be written again,
// where they do not.
bool WholeWeightPoints(const std::vector<StagedValue>& sorted, int16_t G, double total, std::vector<double>& out) {
    if (!(total >= 1 && total * G < 0x1p53)) return false;
    const auto T = static_cast<int64_t>(total);
    if (static_cast<double>(T) != total) return false;
    // The weight of one value as a whole number, or 0 where it is not one.
    const auto whole = [](double w) -> int64_t {
        if (!(w < 0x1p53)) return 0;
        const auto m = static_cast<int64_t>(w);
        return m > 0 && static_cast<double>(m) == w ? m : 0;
    };
    int64_t cumul = 0;
    int16_t k = 1;
    int64_t reach = (T + G - 1) / G;
    size_t r = 0;
    for (; r < sorted.size() && k < G; ++r) {
        const int64_t m = whole(sorted[r].w);
        if (m == 0) return false;
        cumul += m;
        while (cumul >= reach) {
            out[static_cast<size_t>(k)] = sorted[r].x;
            if (++k == G) break;
            reach = (T * k + G - 1) / G;
        }
    }
    for (; r < sorted.size(); ++r) {
        const int64_t m = whole(sorted[r].w);
        if (m == 0) return false;
        cumul += m;
    }
    return cumul == T;
}

}  // namespace

void PercentilePoints(const std::vector<StagedValue>& sorted, bool fWeighted, int16_t G, double dblTotal,
                      std::vector<double>& out) {
    if (sorted.empty() || G < 1) return;
    const size_t M = sorted.size();
    out.assign(static_cast<size_t>(G) + 1, sorted.front().x);
    if (fWeighted) {
        // The first value at which the cumulative weight reaches k/G of the
        // whole weight, compared exactly: G C >= k T.
        if (!WholeWeightPoints(sorted, G, dblTotal, out)) {
            WeightShares shares(sorted, G);
            int16_t k = 1;
            for (size_t r = 0; r < M && k < G; ++r) {
                shares.Take(r);
                while (k < G && shares.Reached(k)) {
                    out[static_cast<size_t>(k)] = sorted[r].x;
                    ++k;
                }
            }
        }
    } else {
        // Position (N - 1)k/G + 1, 1-based: its whole part and the
        // remainder of (N - 1)k over G, so that the fraction past the value
        // is exactly the remainder over G.
        const auto below = static_cast<uint64_t>(std::max(0.0, dblTotal - 1));
        for (int16_t k = 1; k < G; ++k) {
            const uint64_t product = below * static_cast<uint64_t>(k);
            uint64_t whole = product / static_cast<uint64_t>(G) + 1;
            uint64_t rest = product % static_cast<uint64_t>(G);
            if (whole >= M) {
                whole = M;
                rest = 0;
            }
            const size_t i = static_cast<size_t>(whole) - 1;
            const double xi = sorted[i].x;
            if (rest == 0 || sorted[i + 1].x == xi) {
                out[static_cast<size_t>(k)] = xi;
            } else {
                // x(i) + f (x(i+1) - x(i)) exactly, rounded once: 10 + 0.2
                // (20 - 10) is exactly 12.
                out[static_cast<size_t>(k)] =
                    InterpolatedValue(xi, sorted[i + 1].x, static_cast<double>(rest), static_cast<double>(G));
            }
        }
    }
    out[static_cast<size_t>(G)] = sorted.back().x;
}

namespace {

// A sum of weights as the decimals they stand for, so that sums the data
// make equal compare equal: 0.1 + 0.2 is not 0.3 in binary, but it is in
// the decimals typed. Each weight that is the nearest Double of a decimal of
// at most 15 significant digits adds that decimal exactly (an integer at a
// power of ten); a weight that is not one, or a sum beyond 127 bits, leaves
// only the exact binary sum rounded once, compared as written, to 15 digits.
// Most values come once or a few times with whole weights: the binary sum is
// a plain Double while that holds it exactly.
class WeightCount {
public:
    void Add(double w) {
        if (plain_ == 0 && !binary_) {
            plain_ = w;  // the first weight, as it is
        } else if (!binary_) {
            const double s = plain_ + w;
            const double back = s - plain_;
            if (std::isfinite(s) && (plain_ - (s - back)) + (w - back) == 0) {
                plain_ = s;
            } else {
                binary_.emplace();
                binary_->Add(plain_);
                binary_->Add(w);
            }
        } else {
            binary_->Add(w);
        }
        if (exact_) exact_ = AddDecimal(w);
    }
    double Value() const { return binary_ ? binary_->Value() : plain_; }
    // The sign of a - b.
    static int Compare(const WeightCount& a, const WeightCount& b) {
        // Decimal sums at one scale, the common case, compare as they are.
        if (a.exact_ && b.exact_ && a.scale_ == b.scale_)
            return (a.mantissa_ > b.mantissa_) - (a.mantissa_ < b.mantissa_);
        return CompareApart(a, b);
    }

private:
    [[gnu::noinline]] static int CompareApart(const WeightCount& a, const WeightCount& b) {
        if (a.exact_ && b.exact_) {
            __int128 x = a.mantissa_, y = b.mantissa_;
            if (Rescale(a.scale_ < b.scale_ ? x : y, std::abs(a.scale_ - b.scale_))) return (x > y) - (x < y);
        }
        const double x = Written(a.Value()), y = Written(b.Value());
        return (x > y) - (x < y);
    }

private:
    static constexpr int kMaxScale = 22;  // 10^22 is the largest power of ten a Double holds exactly

    // Whole counts below 10^15 are written as they are.
    static double Written(double c) { return c < 1e15 && c == std::floor(c) ? c : WrittenDouble(c); }

    // m times 10^by; false where that passes 127 bits.
    static bool Rescale(__int128& m, int by) {
        __int128 ten = 1;
        for (int i = 0; i < by; ++i) ten *= 10;
        return !__builtin_mul_overflow(m, ten, &m);
    }

    bool AddDecimal(double w) {
        int64_t m = 0;
        int scale = 0;
        if (std::fabs(w) < 0x1p53 && w == std::floor(w)) {
            m = static_cast<int64_t>(w);  // every weight of a count without fractions
        } else {
            // The 15-digit decimal nearest w, taken only where w is that
            // decimal's own Double: a mantissa below 2^53 over an exact power
            // of ten is rounded once, so it reads back as w just then.
            if (!DecimalDigits15(w, m, scale) || scale < 0 || scale > kMaxScale) return false;
            double ten = 1;
            for (int i = 0; i < scale; ++i) ten *= 10;
            if (static_cast<double>(m) / ten != w) return false;
            while (scale > 0 && m % 10 == 0) {
                m /= 10;
                --scale;
            }
        }
        __int128 term = m;
        if (scale > scale_) {
            if (!Rescale(mantissa_, scale - scale_)) return false;
            scale_ = scale;
        } else if (!Rescale(term, scale_ - scale)) {
            return false;
        }
        return !__builtin_add_overflow(mantissa_, term, &mantissa_);
    }

    double plain_ = 0;                // the binary sum while a Double holds it exactly
    std::optional<ExactSum> binary_;  // the binary sum from then on
    bool exact_ = true;
    __int128 mantissa_ = 0;  // the decimal sum times 10^scale_
    int scale_ = 0;
};

}  // namespace

ModeResult ModeOf(const std::vector<StagedValue>& sorted) {
    // Counts are compared as the decimal sums of the weights (WeightCount),
    // so that a tie the data make is a tie.
    ModeResult best;
    WeightCount bestCount, second;
    bool any = false;
    size_t r = 0;
    while (r < sorted.size()) {
        const double x = sorted[r].x;
        WeightCount count;
        while (r < sorted.size() && sorted[r].x == x) count.Add(sorted[r++].w);
        if (!any || WeightCount::Compare(count, bestCount) > 0) {
            if (any && WeightCount::Compare(bestCount, second) > 0) second = bestCount;
            best.value = x;
            best.count = count.Value();
            bestCount = count;
            any = true;
        } else if (WeightCount::Compare(count, second) > 0) {
            second = count;
        }
    }
    best.unique = any && WeightCount::Compare(bestCount, second) > 0;
    return best;
}

int32_t FrequencyBin(double x, const IntervalBounds& bounds, bool fLowerInclusive, bool fClosedEnds) {
    const int32_t bin = bounds.Bin(x, fLowerInclusive);
    // Default intervals span the data; a value outside them is one their
    // bounds could not reach (at the largest Doubles), counted at the end.
    const int32_t n = bounds.Count();
    return fClosedEnds && n >= 1 ? std::clamp(bin, 1, n) : bin;
}

int32_t FrequencyBin(double x, double dblFirst, double dblWidth, bool fLowerInclusive, int16_t n, bool fDefault) {
    if (dblWidth == 0) vb::Raise(11);
    return FrequencyBin(x, IntervalBounds(n, dblFirst, dblWidth, fDefault), fLowerInclusive, fDefault);
}

namespace {

// The shortest digits that read back as x, in the exponent form of CStr.
std::string AllDigits(double x) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x).ptr;
    std::string digits(text, end);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digits;
}

}  // namespace

std::string IntervalsRefusal(const IntervalBounds& bounds, double dblFirst, double dblWidth) {
    const std::string intervals = "The " + std::to_string(bounds.Count()) + " frequency intervals of width " +
                                  vb::CStr(dblWidth) + " from " + vb::CStr(dblFirst);
    // A wider width cannot bring a bound back below the largest number.
    if (!bounds.Held()) {
        return intervals +
               " reach beyond the largest number a result can hold (about 1.8E+308). Choose a narrower interval "
               "width, fewer intervals, or a first bound nearer 0.";
    }
    return intervals +
           " cannot be told apart: at the size of the values their bounds are the same number. Choose a wider "
           "interval width, or a first bound nearer 0.";
}

bool FrequencyColumnNames(int16_t n, double dblFirst, double dblWidth, bool fLowerInclusive,
                          std::vector<std::string>& countNames, std::vector<std::string>& proportionNames,
                          bool fDefault) {
    const IntervalBounds placed(n, dblFirst, dblWidth, fDefault);
    if (!placed.Distinct()) return false;
    const std::string lowOp = fLowerInclusive ? "<=" : "<";
    const std::string highOp = fLowerInclusive ? "<" : "<=";
    // Each column is named by the bounds that place its values: in 15
    // significant digits where they read back as the bound (every bound of
    // default intervals, and given bounds of up to 15 digits), otherwise in
    // the shortest digits that do (a first bound of 2.0000000001 with a
    // width of 100 names 2.0000000001<=N<102.0000000001, not 2<=N<102).
    std::vector<std::string> text(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double b = placed[i];
        if (!std::isfinite(b)) return false;
        text[static_cast<size_t>(i)] = WrittenDouble(b) == b ? vb::CStr(b) : AllDigits(b);
    }
    const auto bound = [&](int i) { return text[static_cast<size_t>(i)]; };
    const size_t size = static_cast<size_t>(n) + 2;
    countNames.assign(size, std::string());
    proportionNames.assign(size, std::string());
    countNames[0] = "N" + highOp + bound(0);
    proportionNames[0] = "%" + highOp + bound(0);
    for (int i = 1; i <= n; ++i) {
        const std::string lo = bound(i - 1);
        const std::string hi = bound(i);
        countNames[static_cast<size_t>(i)] = lo + lowOp + "N" + highOp + hi;
        proportionNames[static_cast<size_t>(i)] = lo + lowOp + "%" + highOp + hi;
    }
    countNames[size - 1] = bound(n) + lowOp + "N";
    proportionNames[size - 1] = bound(n) + lowOp + "%";
    return true;
}

std::vector<double> FrequencyValues(const std::vector<ExactSum>& buckets, bool fCumulative, bool fOpenEnds) {
    const size_t last = buckets.size() - 1;
    std::vector<double> b(last + 1);
    for (size_t i = 0; i <= last; ++i) b[i] = buckets[i].Value();
    if (fCumulative) {
        ExactSum r;
        if (fOpenEnds) r.Add(buckets[0]);
        for (size_t i = 1; i < last; ++i) {
            r.Add(buckets[i]);
            b[i] = r.Value();
        }
        if (fOpenEnds) {
            r.Add(buckets[last]);
            b[last] = r.Value();
        }
    }
    return b;
}

void PositiveMeans::Add(double x, double w) {
    // x = m 2^e with m in [1/2, 1): from the bits for a normal x (the common
    // case, without a library call), by frexp for a subnormal one.
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int biased = static_cast<int>(bits >> 52);
    int e = biased - 1022;
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FE0000000000000ull);
    if (biased == 0) m = std::frexp(x, &e);
    if (!started_) {
        base_ = e;
        weights_.Start(w);
        started_ = true;
    }
    const double held = weights_.Hold(w, exponents_, logs_, inverses_);
    weights_.Add(held);
    exponents_.Add(held * (e - base_));
    logs_.Add(held * std::log(m));
    // Each quotient with its exact remainder's share: the sum is the exact
    // one but for some 2^-104 of its terms.
    const double q = held / x;
    const double low = std::isfinite(q) && std::fabs(q) >= 0x1p-960 ? std::fma(-q, x, held) / x : 0.0;
    inverses_.Add(q, low);
}

double PositiveMeans::GeometricMean() const {
    // The mean exponent as the whole number q plus r / W, r what remains of
    // the sum (formed in one rounding), so that exp sees only r / W ln 2 plus
    // the mean ln m, both small. The weights' power of two cancels.
    const double W = weights_.Held();
    const double s = exponents_.Value();
    const double q = std::round(s / W);
    const double r = std::fma(-q, W, s);
    return std::ldexp(std::exp(r / W * std::numbers::ln2 + logs_.Value() / W), base_ + static_cast<int>(q));
}

std::optional<double> PositiveMeans::HarmonicMean() const {
    const Wide inverses = inverses_.Value();
    if (inverses.hi == 0) return std::nullopt;
    if (!std::isfinite(inverses.hi)) return weights_.Held() / inverses.hi;
    return wide::Div(wide::Of(weights_.Sum()), inverses).Value();
}
