#include "numeric/ExactMean.h"

#include "numeric/PairedDifferences.h"
#include "vb/FusedMultiplyAdd.h"

using vb::FusedMultiplyAdd;

// Weights between 2^-64 and 2^64 are held as they are: their products with
// the powers of any deviation held as it is stay far inside a Double. Beyond,
// the even exponent that brings w into [1, 4), kept where 2^-e (a weight of 1
// held) is a normal Double.
int HeldWeights::ExponentFor(double w) {
    if (w >= 0x1p-64 && w <= kLimit) return 0;
    const int e = std::clamp(std::ilogb(w), -1022, 1022);
    return e - (e & 1);  // even, rounded down
}

void HeldWeights::Start(double w) {
    exponent_ = ExponentFor(w);
    unit_ = std::ldexp(1.0, -exponent_);
}

void ExactMean::AddTyped(const DecimalValue& x, double w) {
    typed_ = IsTyped(x);
    const double c = DecimalPart(x);
    if (typed_ && c != 0 && products_) corrections_.AddProduct(scaleW_ == 0 ? w : std::ldexp(w, -scaleW_), c);
}

void ExactMean::AddToDoubles(const DecimalValue& x, double w) {
    if (!std::isfinite(x.value) || !std::isfinite(w)) {
        exact_ = false;
        return;
    }
    int ew = 0;
    const double mw = Mantissa(w, ew);
    exact_ = Take(weight_, weightExponent_, mw, ew);
    if (!exact_ || x.value == 0) return;
    int ex = 0;
    const double mx = Mantissa(x.value, ex);
    const double p = mx * mw;
    exact_ = FusedMultiplyAdd(mx, mw, -p) == 0 && TakeSum(p, ex + ew);
    // The correction is some 2^-53 of x: its own roundings do not show.
    correction_ += std::ldexp(std::ldexp(x.correction, -ex) * mw, ex + ew - sumExponent_);
}

bool AddExactProducts(ExactSum& sum, const ExactSum& a, const ExactSum& b, bool negate) {
    const ExactSum ea = a.Expanded(), eb = b.Expanded();
    const double* pa = nullptr;
    const double* pb = nullptr;
    const int na = ea.Parts(pa), nb = eb.Parts(pb);
    bool exact = true;
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) exact = sum.AddProduct(negate ? -pa[i] : pa[i], pb[j]) && exact;
    return exact;
}
