// Differences of the decimals that values were typed or imported as, the one
// source of the deviations every variance, sum of squares and least-squares
// fit is formed from.
//
// A Double read from "1000000.3" is not 1000000.3 but the nearest binary
// number; the difference of two such values in binary carries the error of
// both (1000000.3 - 1000000.2 gives 0.10000000009313226). Each value is split
// once into its Double and the correction that makes it the decimal of at
// most 15 significant digits it stands for; deviations are then formed from
// both parts, so that 1000000.3 - 1000000.2 is 0.1. A value with more digits
// than that (a computed one, such as 1/3) keeps its binary value.
#pragma once

#include <cmath>
#include <cstdint>

// A value with the correction that turns it into the decimal it stands for:
// decimal = value + correction (0 when the value is not the nearest Double of
// a decimal of at most 15 significant digits).
struct DecimalValue {
    double value = 0;
    double correction = 0;
};

DecimalValue SplitDecimal(double x);

// Whether a value lies beyond the integers a Double holds one by one: its
// correction is then that of an integer read as itself (ValueAsRead.h), the
// whole number its Double misses it by, which the file holds (a typed value
// that large, from 2^55 up, may have a whole correction of its decimal).
inline bool BeyondWholeDoubles(double v) { return std::fabs(v) >= 0x1p53; }
// The value as stored: its decimal correction left out, an integer's kept.
inline DecimalValue Stored(const DecimalValue& x) { return BeyondWholeDoubles(x.value) ? x : DecimalValue{x.value, 0}; }
// What the decimal a value was typed as adds to it as stored.
inline double DecimalPart(const DecimalValue& x) { return BeyondWholeDoubles(x.value) ? 0 : x.correction; }

// x - shift as decimals: exact but for the rounding of the result (and the
// corrections' own, some 2^-105 of the values).
inline double DecimalDeviation(const DecimalValue& x, const DecimalValue& shift) {
    return (x.value - shift.value) + (x.correction - shift.correction);
}

// The same in the extended type, for the least-squares factor.
inline long double DecimalDeviationExtended(const DecimalValue& x, const DecimalValue& shift) {
    return (static_cast<long double>(x.value) - static_cast<long double>(shift.value)) +
           (static_cast<long double>(x.correction) - static_cast<long double>(shift.correction));
}

// The decimal itself in the extended type.
inline long double DecimalExtended(const DecimalValue& x) {
    return static_cast<long double>(x.value) + static_cast<long double>(x.correction);
}

// a - b as the decimals they stand for.
inline double DecimalDifference(double a, double b) { return DecimalDeviation(SplitDecimal(a), SplitDecimal(b)); }

// The 15-significant-digit decimal nearest x as mantissa * 10^-scale, for
// magnitudes from 1e-8 below 1e15 (and 0); false outside that range and in
// the rare case where x lies too near the midpoint of two such decimals for
// the fast form to decide.
bool DecimalDigits15(double x, int64_t& mantissa, int& scale);

// a - b as PreciseDifference forms it, for operands that DecimalDigits15
// takes: both cut to 15 significant digits, subtracted exactly, the
// difference rounded once to Double. False, with d untouched, for other
// operands and for differences too long for a Double to hold exactly.
bool DecimalDigits15Difference(double a, double b, double& d);

// A value split as SplitDecimal splits it, with the 15-significant-digit
// decimal nearest it as DecimalDigits15 gives it (where held), both from one
// scaling: what a test that reads values both ways takes each value as.
struct DecimalDigitsValue {
    DecimalValue split;
    int64_t mantissa = 0;  // the decimal is mantissa 10^-scale
    int scale = 0;
    bool held = false;  // whether DecimalDigits15 takes the value
};

DecimalDigitsValue SplitDecimalDigits(double x);

// Powers of ten that Doubles hold exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ma 10^-ea less mb 10^-eb, for mantissas of at most 10^15 (as DecimalDigits15
// gives them) at scales 0 to 22, rounded once; false, with d untouched, where
// the exact difference is too long for a Double to hold.
bool MantissaDifference(int64_t ma, int ea, int64_t mb, int eb, double& d);

// The same at one scale e, where it always succeeds: the difference, below
// 2 10^15 < 2^53, and 10^e are both exact, so their quotient is rounded once.
inline bool MantissaDifferenceAtOneScale(int64_t ma, int64_t mb, int e, double& d) {
    d = static_cast<double>(ma - mb) / kExactPowersOfTen[e];
    return true;
}

// DecimalDigits15Difference of the values two such splits hold, without
// scaling either again.
inline bool DecimalDigits15Difference(const DecimalDigitsValue& a, const DecimalDigitsValue& b, double& d) {
    if (!(a.held && b.held)) return false;
    if (a.scale == b.scale) [[likely]]
        return MantissaDifferenceAtOneScale(a.mantissa, b.mantissa, a.scale, d);
    return MantissaDifference(a.mantissa, a.scale, b.mantissa, b.scale, d);
}
