#include "numeric/PairedDifferences.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/Numerics.h"

namespace {

// The exponent at which the first of some numbers is held: 0 for one between
// 2^-100 and 2^100, else its own (even, with fEven).
int ExponentFor(double v, bool fEven) {
    const double a = std::fabs(v);
    if (a >= 0x1p-100 && a <= 0x1p100) return 0;
    const int e = std::clamp(std::ilogb(a), -1000, 1000);
    return fEven ? e - (e & 1) : e;
}

}  // namespace

bool IsTyped(const DecimalValue& v) {
    if (v.correction != 0) return true;
    const double a = std::fabs(v.value);
    // A whole number a 64-bit integer holds is its own decimal.
    if (a < 0x1p63 && v.value == std::floor(v.value)) return true;
    // Between 1e-8 and 1e15 a short decimal has at most 50 significant
    // bits, which seven in eight values formed in binary exceed.
    if (a >= 1e-8 && a < 1e15 && (std::bit_cast<uint64_t>(v.value) & 7) != 0) return false;
    return IsWritten(v.value);
}

void PairedDifferences::Start(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!started_) {
        started_ = true;
        weightExponent_ = ExponentFor(w, true);
        unit_ = std::ldexp(1.0, -weightExponent_);
    }
    if (!valueStarted_ && (x.value != 0 || y.value != 0)) {
        valueStarted_ = true;
        valueExponent_ = ExponentFor(std::max(std::fabs(x.value), std::fabs(y.value)), false);
        valueFactor_ = std::ldexp(1.0, -valueExponent_);
    }
}

void PairedDifferences::AddTyped(const DecimalValue& x, const DecimalValue& y, double ws, double eh) {
    typed_ = IsTyped(x) && IsTyped(y);
    if (!typed_) return;
    // The typed deviation is e + c, c what the decimals add to this
    // difference less what they add to the first (so that pairs alike
    // leave no spread): w c and w (2 e c + c^2) more.
    const double c = (x.correction - y.correction) * valueFactor_ - typedShift_;
    if (c != 0) {
        firstTyped_.Add(ws * c, 0);
        secondTyped_.Add(ws * ((2 * eh + c) * c), 0);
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

TwoDoubles PairedDifferences::Shift() const {
    const TwoDoubles shift = TwoDoubles::Sum(shift_, shiftLow_);
    return typed_ ? shift + TwoDoubles{typedShift_, 0} : shift;
}

double PairedDifferences::MeanDifference() const {
    const TwoDoubles mean = Over(First(), Weight()) + Shift();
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
    const TwoDoubles sum = First() + Weight() * Shift();
    const double t = std::ldexp(sum.Value() * std::sqrt(Over(Degrees(), spread).Value()), weightExponent_ / 2);
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}
