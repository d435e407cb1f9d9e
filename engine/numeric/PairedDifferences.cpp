#include "numeric/PairedDifferences.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/Numerics.h"

namespace {

// v times factor, a power of two, where that lies between 2^-200 and 2^200
// (or is 0): a normal Double there, so the product is exact.
[[gnu::always_inline]] inline bool Scaled(double v, double factor, double& scaled) {
    scaled = factor == 1 ? v : v * factor;
    const double a = std::fabs(scaled);
    return (a >= 0x1p-200 && a <= 0x1p200) || v == 0;
}

// The exponent at which the first of some numbers is held: 0 for one between
// 2^-100 and 2^100, else its own (even, with fEven).
int ExponentFor(double v, bool fEven) {
    const double a = std::fabs(v);
    if (a >= 0x1p-100 && a <= 0x1p100) return 0;
    const int e = std::clamp(std::ilogb(a), -1000, 1000);
    return fEven ? e - (e & 1) : e;
}

}  // namespace

bool PairedDifferences::Typed(const DecimalValue& v) {
    if (v.correction != 0) return true;
    const double a = std::fabs(v.value);
    if (a < 1e15 && v.value == std::floor(v.value)) return true;
    // Between 1e-8 and 1e15 a short decimal has at most 50 significant
    // bits, which seven in eight values formed in binary exceed.
    if (a >= 1e-8 && a < 1e15 && (std::bit_cast<uint64_t>(v.value) & 7) != 0) return false;
    return IsWritten(v.value);
}

void PairedDifferences::Add(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!held_) return;
    // The values are held multiplied by valueFactor_ and the weights by
    // unit_, powers of two fixed by the first ones (1 for ordinary ones):
    // exact, so the figures of data times a power of two are the same
    // figures scaled.
    if (!started_) [[unlikely]] {
        started_ = true;
        weightExponent_ = ExponentFor(w, true);
        unit_ = std::ldexp(1.0, -weightExponent_);
    }
    if (!valueStarted_ && (x.value != 0 || y.value != 0)) [[unlikely]] {
        valueStarted_ = true;
        valueExponent_ = ExponentFor(std::max(std::fabs(x.value), std::fabs(y.value)), false);
        valueFactor_ = std::ldexp(1.0, -valueExponent_);
    }
    double ws = 0, xs = 0, ys = 0;
    held_ = Scaled(w, unit_, ws) && ws > 0 && Scaled(x.value, valueFactor_, xs) && Scaled(y.value, valueFactor_, ys);
    if (!held_) return;
    // d = x - y exactly, as dh + dl (Knuth's two-sum), then its deviation
    // from the first difference, e = eh + el.
    const double dh = xs - ys;
    const double back = dh - xs;
    const double dl = (xs - (dh - back)) + (-ys - back);
    if (weight_.hi == 0) [[unlikely]] {
        shift_ = dh;
        shiftLow_ = dl;
    }
    const double eh = dh - shift_;
    const double eBack = eh - dh;
    const double el = ((dh - (eh - eBack)) + (-shift_ - eBack)) + (dl - shiftLow_);
    const double ae = std::fabs(eh);
    if (ae != 0 && !(ae >= 0x1p-200 && ae <= 0x1p200)) [[unlikely]] {
        held_ = false;
        return;
    }
    weight_.Add(ws, 0);
    // w e and w e^2, each product exact in its leading part.
    const double p = ws * eh;
    first_.Add(p, std::fma(ws, eh, -p) + ws * el);
    const double square = eh * eh;
    const double squareLow = std::fma(eh, eh, -square) + 2 * eh * el;
    const double q = ws * square;
    second_.Add(q, std::fma(ws, square, -q) + ws * squareLow);
    if (typed_) typed_ = Typed(x) && Typed(y);
    if (typed_) {
        // The typed deviation is e + c: w c and w (2 e c + c^2) more.
        const double c = (x.correction - y.correction) * valueFactor_;
        if (c != 0) {
            firstTyped_.Add(ws * c, 0);
            secondTyped_.Add(ws * ((2 * eh + c) * c), 0);
        }
    }
}

TwoDoubles PairedDifferences::First() const {
    return typed_ ? ValueOf(first_) + ValueOf(firstTyped_) : ValueOf(first_);
}

TwoDoubles PairedDifferences::Second() const {
    return typed_ ? ValueOf(second_) + ValueOf(secondTyped_) : ValueOf(second_);
}

TwoDoubles PairedDifferences::Spread() const {
    const TwoDoubles first = First();
    return Weight() * Second() + (first * first) * -1.0;
}

double PairedDifferences::MeanDifference() const {
    const TwoDoubles mean = Over(First(), Weight()) + TwoDoubles::Sum(shift_, shiftLow_);
    return std::ldexp(mean.Value(), valueExponent_);
}

double PairedDifferences::DifferenceDeviation() const {
    const TwoDoubles spread = Spread();
    if (!(spread.Value() > 0)) return 0;
    const double variance = Over(spread, Weight() * Degrees()).Value();
    return std::ldexp(std::sqrt(variance), valueExponent_);
}

std::optional<double> PairedDifferences::PairedT() const {
    const TwoDoubles spread = Spread();
    if (!(spread.Value() > 0)) return std::nullopt;
    // mean / sqrt(var / W) = sum w d sqrt((W - 1) / (W sum w d^2 - (sum w d)^2)),
    // which the values' scale leaves unchanged and the weights' moves by
    // half its exponent; sum w d = sum w e + W shift.
    const TwoDoubles sum = First() + Weight() * TwoDoubles::Sum(shift_, shiftLow_);
    const double t = std::ldexp(sum.Value() * std::sqrt(Over(Degrees(), spread).Value()), weightExponent_ / 2);
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}
