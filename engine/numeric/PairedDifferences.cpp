#include "numeric/PairedDifferences.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// a b, each held exactly, added to sum (subtracted with fNegate) exactly.
void AddProducts(ExactSum& sum, const ExactSum& a, const ExactSum& b, bool fNegate) {
    const ExactSum ea = a.Expanded(), eb = b.Expanded();
    const double* pa = nullptr;
    const double* pb = nullptr;
    const int na = ea.Parts(pa), nb = eb.Parts(pb);
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) sum.AddProduct(fNegate ? -pa[i] : pa[i], pb[j]);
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

namespace {

// v 2^-by, where that is exact and lies between 2^-200 and 2^200 (or is 0).
bool Scaled(double v, int by, double& scaled) {
    scaled = std::ldexp(v, -by);
    if (scaled == 0) return v == 0;
    const double a = std::fabs(scaled);
    return a >= 0x1p-200 && a <= 0x1p200 && std::ldexp(scaled, by) == v;
}

}  // namespace

void PairedDifferences::Add(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!held_) return;
    // The values are held divided by 2^valueExponent_ and the weights by
    // 2^weightExponent_ (even), both fixed by the first ones: exact, so the
    // figures of data times a power of two are the same figures scaled.
    if (!started_) {
        started_ = true;
        const int e = std::ilogb(w);
        weightExponent_ = std::clamp(e - (e & 1), -1000, 1000);
        unit_ = std::ldexp(1.0, -weightExponent_);
    }
    if (!valueStarted_ && (x.value != 0 || y.value != 0)) {
        valueStarted_ = true;
        valueExponent_ = std::ilogb(std::max(std::fabs(x.value), std::fabs(y.value)));
    }
    double ws = 0, xs = 0, ys = 0;
    held_ = Scaled(w, weightExponent_, ws) && ws > 0 && Scaled(x.value, valueExponent_, xs) &&
            Scaled(y.value, valueExponent_, ys);
    if (!held_) return;
    // d = x - y exactly, as dh + dl (Knuth's two-sum).
    const double dh = xs - ys;
    const double back = dh - xs;
    const double dl = (xs - (dh - back)) + (-ys - back);
    const double ad = std::fabs(dh);
    if (ad != 0 && !(ad >= 0x1p-200 && ad <= 0x1p200)) {
        held_ = false;
        return;
    }
    weight_.Add(ws);
    if (dh != 0) {
        first_.AddProduct(ws, dh);
        second_.AddWeightedSquare(ws, dh);
    }
    if (dl != 0) {
        first_.AddProduct(ws, dl);
        // 2 w dh dl: its own rounding is some 2^-105 of w dh^2.
        second_.AddProduct(ws, 2 * dh * dl);
    }
    if (typed_) typed_ = Typed(x) && Typed(y);
    if (typed_) {
        // The typed difference is d + c: w c and w (2 d c + c^2) more.
        const double c = std::ldexp(x.correction - y.correction, -valueExponent_);
        if (c != 0) {
            firstTyped_.AddProduct(ws, c);
            secondTyped_.AddProduct(ws, (2 * dh + c) * c);
        }
    }
}

ExactSum PairedDifferences::First() const {
    ExactSum s = first_;
    if (typed_) s.Add(firstTyped_);
    return s;
}

ExactSum PairedDifferences::Second() const {
    ExactSum s = second_;
    if (typed_) s.Add(secondTyped_);
    return s;
}

ExactSum PairedDifferences::Spread() const {
    ExactSum spread;
    AddProducts(spread, weight_, Second(), false);
    const ExactSum first = First();
    AddProducts(spread, first, first, true);
    return spread;
}

ExactSum PairedDifferences::Degrees() const {
    ExactSum degrees = weight_;
    degrees.Add(-unit_);
    return degrees;
}

double PairedDifferences::MeanDifference() const { return std::ldexp(ExactQuotient(First(), weight_), valueExponent_); }

double PairedDifferences::DifferenceDeviation() const {
    const ExactSum spread = Spread();
    if (!(spread.Value() > 0)) return 0;
    ExactSum divisor;  // W (W - 1)
    AddProducts(divisor, weight_, Degrees(), false);
    return std::ldexp(std::sqrt(ExactQuotient(spread, divisor)), valueExponent_);
}

std::optional<double> PairedDifferences::PairedT() const {
    const ExactSum spread = Spread();
    if (!(spread.Value() > 0)) return std::nullopt;
    // mean / sqrt(var / W) = sum w d sqrt((W - 1) / (W sum w d^2 - (sum w d)^2)),
    // which the values' scale leaves unchanged and the weights' moves by
    // half its exponent.
    const double t = std::ldexp(First().Value() * std::sqrt(ExactQuotient(Degrees(), spread)), weightExponent_ / 2);
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}
