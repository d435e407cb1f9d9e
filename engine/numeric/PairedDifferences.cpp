#include "numeric/PairedDifferences.h"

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

void PairedDifferences::Add(const DecimalValue& x, const DecimalValue& y, double w) {
    if (!held_) return;
    // d = x - y exactly, as dh + dl (Knuth's two-sum).
    const double dh = x.value - y.value;
    const double back = dh - x.value;
    const double dl = (x.value - (dh - back)) + (-y.value - back);
    constexpr double kLow = 0x1p-200, kHigh = 0x1p200;
    const double ad = std::fabs(dh);
    if (!(w >= kLow && w <= kHigh) || !(ad <= kHigh) || (ad != 0 && ad < kLow) || !std::isfinite(dl)) {
        held_ = false;
        return;
    }
    weight_.Add(w);
    if (dh != 0) {
        first_.AddProduct(w, dh);
        second_.AddWeightedSquare(w, dh);
    }
    if (dl != 0) {
        first_.AddProduct(w, dl);
        // 2 w dh dl: its own rounding is some 2^-105 of w dh^2.
        second_.AddProduct(w, 2 * dh * dl);
    }
    if (typed_) typed_ = Typed(x) && Typed(y);
    if (typed_) {
        // The typed difference is d + c: w c and w (2 d c + c^2) more.
        const double c = x.correction - y.correction;
        if (c != 0) {
            firstTyped_.AddProduct(w, c);
            secondTyped_.AddProduct(w, (2 * dh + c) * c);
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

double PairedDifferences::MeanDifference() const { return ExactQuotient(First(), weight_); }

double PairedDifferences::DifferenceDeviation() const {
    const ExactSum spread = Spread();
    if (!(spread.Value() > 0)) return 0;
    // W (W - 1)
    ExactSum degrees = weight_;
    degrees.Add(-1);
    ExactSum divisor;
    AddProducts(divisor, weight_, degrees, false);
    return std::sqrt(ExactQuotient(spread, divisor));
}

std::optional<double> PairedDifferences::PairedT() const {
    const ExactSum spread = Spread();
    if (!(spread.Value() > 0)) return std::nullopt;
    // mean / sqrt(var / W) = sum w d sqrt((W - 1) / (W sum w d^2 - (sum w d)^2)).
    ExactSum degrees = weight_;
    degrees.Add(-1);
    const double t = First().Value() * std::sqrt(ExactQuotient(degrees, spread));
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}
