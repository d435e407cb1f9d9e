#include "vb/ExactSum.h"

#include <cmath>

namespace vb {

namespace {

// Adds x to the n parts of an expansion in p, smallest first, with
// error-free additions: the non-zero errors stay in p, the new largest part
// is left in x. Returns how many parts p keeps.
inline int GrowParts(double* p, int n, double& x) {
    int kept = 0;
    for (int j = 0; j < n; ++j) {
        const double y = p[j];
        const double hi = x + y;
        const double back = hi - x;
        const double lo = (x - (hi - back)) + (y - back);
        if (lo != 0) p[kept++] = lo;
        x = hi;
    }
    return kept;
}

}  // namespace

void ExactSum::AddPart(double x) {
    if (x == 0) return;
    if (!std::isfinite(x)) {
        Overflow(x);
        return;
    }
    double* p = Parts();
    int kept = GrowParts(p, count_, x);
    if (!std::isfinite(x)) {
        Overflow(x);
        return;
    }
    if (x != 0) {
        if (more_.parts) {
            std::vector<double>& more = *more_.parts;
            if (static_cast<size_t>(kept) < more.size()) {
                more[static_cast<size_t>(kept)] = x;
            } else {
                more.push_back(x);
            }
        } else if (kept < kInline) {
            inline_[kept] = x;
        } else {
            more_.parts = std::make_unique<std::vector<double>>(inline_, inline_ + kInline);
            more_.parts->push_back(x);
        }
        ++kept;
    }
    count_ = kept;
}

void ExactSum::Overflow(double x) {
    // An infinity or NaN term is kept as it is; a finite one (a part that
    // passed the largest Double) leaves that infinity.
    special_ += std::isfinite(x) ? (x > 0 ? HUGE_VAL : -HUGE_VAL) : x;
    hi_ = mid_ = lo_ = 0;
    count_ = 0;
    far_ = 0;
}

namespace {

constexpr double kFar = 0x1p1000;
// A multiple of 2^1000 that this many times stays below 2^1023.
constexpr int64_t kFarChunk = int64_t{1} << 23;

// The whole multiples of 2^1000 in x (below 2^24 in magnitude), taken out of x.
int64_t TakeFar(double& x) {
    const double q = std::trunc(x * 0x1p-1000);
    x -= q * kFar;  // exact: what is left holds fewer digits than x
    return static_cast<int64_t>(q);
}

}  // namespace

void ExactSum::Beyond(double x) {
    if (!std::isfinite(x)) {
        Overflow(x);
        return;
    }
    // The running sum is held as hi_ plus multiples of 2^1000 counted apart,
    // so that terms whose partial sums pass the largest Double still add
    // up to a total a Double holds.
    AddFar(TakeFar(hi_) + TakeFar(x));
    Add(x);
}

void ExactSum::AddFar(int64_t far) {
    if (__builtin_add_overflow(far_, far, &far_)) Overflow(far > 0 ? HUGE_VAL : -HUGE_VAL);
}

void ExactSum::AddFarAt(int64_t far, int exponent) {
    while (far != 0 && special_ == 0) {
        const int64_t chunk = far > kFarChunk ? kFarChunk : (far < -kFarChunk ? -kFarChunk : far);
        Add(std::ldexp(static_cast<double>(chunk), exponent));
        far -= chunk;
    }
}

ExactSum ExactSum::Expanded() const {
    ExactSum e;
    if (count_ != 0 || special_ != 0) {
        e = *this;
        e.hi_ = e.mid_ = e.lo_ = 0;
        e.far_ = 0;
    }
    e.AddPart(lo_);
    e.AddPart(mid_);
    e.AddPart(hi_);
    // The multiples of 2^1000 in steps that stay below 2^1023: the partial
    // sums lie between the parts' sum and the total, so they pass the
    // largest Double only where the total does.
    for (int64_t far = far_; far != 0 && e.special_ == 0;) {
        const int64_t chunk = far > kFarChunk ? kFarChunk : (far < -kFarChunk ? -kFarChunk : far);
        e.AddPart(static_cast<double>(chunk) * kFar);
        far -= chunk;
    }
    return e;
}

namespace {

// Adds x to the n parts of an expansion in p (AddPart's step, on the stack);
// false where the sum passes the largest Double.
bool AddToParts(double* p, int& n, double x) {
    if (x == 0) return true;
    int kept = GrowParts(p, n, x);
    if (!std::isfinite(x)) return false;
    if (x != 0) p[kept++] = x;
    n = kept;
    return true;
}

// The n parts of an expansion in p, smallest first, added up and rounded once.
double RoundedParts(const double* p, int n);

}  // namespace

double ExactSum::Rounded() const {
    if (special_ != 0) return special_;  // an infinity, or NaN
    if (count_ == 0 && far_ == 0) {
        // The running Doubles alone: expanded on the stack.
        double p[3];
        int n = 0;
        if (AddToParts(p, n, lo_) && AddToParts(p, n, mid_) && AddToParts(p, n, hi_)) return RoundedParts(p, n);
    }
    const ExactSum e = Expanded();
    if (e.special_ != 0) return e.special_;
    return RoundedParts(e.Parts(), e.count_);
}

namespace {

double RoundedParts(const double* p, int n) {
    if (n == 0) return 0;
    // From the largest part down until a sum is inexact; then the half-way
    // case, where the rounding of hi + lo would tie, is decided by the sign
    // of the parts below (Python's fsum).
    double hi = p[--n];
    double lo = 0;
    while (n > 0) {
        const double x = hi;
        const double y = p[--n];
        hi = x + y;
        lo = y - (hi - x);
        if (lo != 0) break;
    }
    if (n > 0 && ((lo < 0 && p[n - 1] < 0) || (lo > 0 && p[n - 1] > 0))) {
        const double y = lo * 2;
        const double x = hi + y;
        if (y == x - hi) hi = x;
    }
    return hi;
}

}  // namespace

}  // namespace vb
