#include "numeric/PairedDifferences.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/Numerics.h"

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

void PairedDifferences::AddTyped(const DecimalValue& x, const DecimalValue& y, double w, double eh) {
    typed_ = IsTyped(x) && IsTyped(y);
    if (!typed_) return;
    // The typed deviation is e + c, c what the decimals add to this
    // difference less what they add to the first (so that pairs alike
    // leave no spread): w c and w (2 e c + c^2) more.
    const double c = (DecimalPart(x) - DecimalPart(y)) - typedShift_.v.hi;
    if (c != 0) {
        firstTyped_.s.Add(w * c, 0);
        secondTyped_.s.Add(w * ((2 * eh + c) * c), 0);
    }
}

void PairedDifferences::AddScaled(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!(w > 0 && std::isfinite(w))) return;
    plain_ = false;
    const Scaled d = ScaledDifference(Stored(x), Stored(y));
    const Scaled c = ScaledDifference({DecimalPart(x), 0}, {DecimalPart(y), 0});
    if (!shifted_) {
        shifted_ = true;
        shift_ = d;
        typedShift_ = c;
        reshiftAbove_ = std::ldexp(w, 40);
    } else if (w > reshiftAbove_) {
        Reshift(d, c, w);
    }
    const Scaled t = Scaled{{w, 0}, 0}.Normal();
    const Scaled e = d + -shift_;
    weight_.Add(t);
    first_.Add(t * e);
    second_.Add(t * e * e);
    if (typed_) typed_ = IsTyped(x) && IsTyped(y);
    if (!typed_) return;
    const Scaled ct = c + -typedShift_;
    firstTyped_.Add(t * ct);
    secondTyped_.Add(t * (e + e + ct) * ct);
}

void PairedDifferences::Reshift(const Scaled& d, const Scaled& c, double w) {
    // The deviations move by a (and their decimals' part by b): with the
    // typed deviation t = e + c, sum w e' = sum w e - W a, sum w e'^2 =
    // sum w e^2 - 2 a sum w e + W a^2, and the decimals' sums so that
    // sum w t'^2 = sum w t^2 - 2 (a + b) sum w t + W (a + b)^2.
    const Scaled weight = Weight(), a = d + -shift_, b = c + -typedShift_, two{{2, 0}, 0};
    const Scaled first = first_.Value(), firstTyped = firstTyped_.Value();
    second_ = ScaledSum::Of(second_.Value() + -(two * a * first) + weight * a * a);
    first_ = ScaledSum::Of(first + -(weight * a));
    secondTyped_ = ScaledSum::Of(secondTyped_.Value() + -(two * a * firstTyped) + -(two * b * (first + firstTyped)) +
                                 weight * (two * a + b) * b);
    firstTyped_ = ScaledSum::Of(firstTyped + -(weight * b));
    shift_ = d;
    typedShift_ = c;
    reshiftAbove_ = std::ldexp(w, 40);
}

Scaled PairedDifferences::Spread() const {
    const Scaled first = First();
    return Plus(Weight() * Second(), -(first * first));
}

namespace {

// The square root of a scaled number as a Double.
double RootOf(const Scaled& v) {
    const int odd = v.e & 1;
    return std::ldexp(std::sqrt(std::ldexp(v.v.Value(), odd)), (v.e - odd) / 2);
}

}  // namespace

double PairedDifferences::MeanDifference() const { return Plus(Over(First(), Weight()), Shift()).Value(); }

double PairedDifferences::DifferenceDeviation() const {
    const Scaled spread = Spread();
    if (!(spread.v.Value() > 0)) return 0;
    return RootOf(Over(spread, Weight() * Degrees()));
}

std::optional<double> PairedDifferences::PairedT() const {
    const Scaled spread = Spread();
    if (!(spread.v.Value() > 0)) return std::nullopt;
    // mean / sqrt(var / W) = sum w d sqrt((W - 1) / (W sum w d^2 - (sum w d)^2));
    // sum w d = sum w e + W shift.
    const Scaled sum = Plus(First(), Weight() * Shift());
    const Scaled share = Over(Degrees(), spread);
    const int odd = share.e & 1;
    const double t =
        std::ldexp(sum.v.Value() * std::sqrt(std::ldexp(share.v.Value(), odd)), sum.e + (share.e - odd) / 2);
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}
