// The deviations of values from a shift as the moments hold them, and the
// powers of two they are held scaled by: deviations beyond 2^128 (whose
// squares and fourth powers would overflow) divided by one, those below
// 2^-128 (whose powers would fall below the normal Doubles) multiplied by one.
// The scaling is exact, so a statistic a Double holds can be formed from the
// scaled moments where M2, M3 or M4 themselves cannot be held.
#pragma once

#include <algorithm>
#include <cmath>

#include "numeric/DecimalDeviation.h"
#include "numeric/TwoDoubles.h"

// A weight at the central sums' exponent outside these is brought nearer 1
// (the sums with it) where the sums allow, so that its terms keep their digits.
inline constexpr double kTinyWeight = 0x1p-64;
inline constexpr double kLargeWeight = 0x1p64;

// Deviations at most this far from the shift are held unscaled at first: their
// fourth powers stay far inside a Double.
inline constexpr double kScaleLimit = 0x1p128;
// Deviations this close to the shift (but not on it), where the moments hold
// no larger spread yet, are held multiplied by a power of two: their squares
// and fourth powers would fall below the smallest normal Double and lose
// their digits.
inline constexpr double kSmallLimit = 0x1p-128;

// Whether a scaled deviation is held as it is: 0, or one whose powers up to
// the fourth are normal Doubles.
[[gnu::always_inline]] inline bool HeldAsIs(double d) {
    const double a = std::fabs(d);
    return a <= kScaleLimit && (a >= kSmallLimit || a == 0);
}

// The scale that brings the larger of a value and its shift below 1.
inline int ScaleExponentFor(const DecimalValue& x, const DecimalValue& shift) {
    return std::max(std::ilogb(x.value), std::ilogb(shift.value)) + 1;
}

// The scale at which moments held at `scale`, whose spread there is `spread`
// (0 for none yet), take in x, whose deviation from the shift is d at that
// scale (d not HeldAsIs): one that brings the larger of value and shift below
// 1 for a deviation too large, one that brings the deviation (or the spread)
// near 1 for one too small, unless the spread is one beside which it
// vanishes.
inline int ScaleFor(const DecimalValue& x, const DecimalValue& shift, double d, int scale, double spread) {
    if (!(std::fabs(d) <= kScaleLimit)) return ScaleExponentFor(x, shift);
    if (d == 0 || spread >= kSmallLimit) return scale;
    return scale + std::ilogb(std::max(spread, std::fabs(d))) + 1;
}

// The spread of moments about their shift, at their scale: the larger of the
// mean's distance from the shift and the root mean square deviation.
inline double Spread(double mean, double m2, double weight) {
    return std::max(std::fabs(mean), weight > 0 && m2 > 0 ? std::sqrt(m2 / weight) : 0.0);
}

// The mean of values whose mean deviation from the shift, divided by
// 2^exponent, is scaledMean.
inline double MeanAbout(const DecimalValue& shift, double scaledMean, int exponent) {
    const double deviation = exponent == 0 ? scaledMean : std::ldexp(scaledMean, exponent);
    if (std::isfinite(deviation)) return shift.value + (shift.correction + deviation);
    // The mean lies between the values, but its distance from the shift may not.
    return std::ldexp(std::ldexp(shift.value, -exponent) + scaledMean, exponent);
}

// x - shift as decimals (DecimalDeviation), in two Doubles: the binary
// difference and its exact error, with the decimal corrections, which may be
// large beside a small difference of large values (at 1e12, 2^-13 beside
// 0.1), taken in by a second exact addition so that lo is below half a unit of hi.
[[gnu::always_inline]] inline Wide WideDeviation(const DecimalValue& x, const DecimalValue& shift) {
    const double a = x.value, b = -shift.value;
    const double h = a + b;
    const double back = h - a;
    const double e = (a - (h - back)) + (b - back);
    const double c = x.correction - shift.correction;
    if (c == 0) return {h, e};  // values without corrections: h + e exactly
    const double l = e + c;
    const double s = h + l;
    const double sBack = s - h;
    return {s, (h - (s - sBack)) + (l - sBack)};
}
