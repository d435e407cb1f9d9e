// A field's value as the analyses read it: an integer beyond 2^53, which its
// Double may not hold, as the whole number it is (its Double with the
// correction GroupWalker::IntegerCorrection gives), any other value as the
// decimal it stands for (SplitDecimal). Every moment, co-moment, difference
// and extreme of the values is formed from this reading, so that 2^53 + 1
// and 2^53 + 3 are 2 apart in every analysis.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "GroupWalker.h"
#include "numeric/DecimalDeviation.h"

// A value with its correction: an integer beyond 2^53 as itself, any other
// value (correction NaN) as its decimal.
inline DecimalValue AsRead(double x, double correction) {
    return std::isnan(correction) ? SplitDecimal(x) : DecimalValue{x, correction};
}

// The correction of the value walk.PresentValue has just given for the field
// strFields[intPos]: NaN but for an integer beyond 2^53. Ordinary values cost
// one test of the walker's flag.
inline double CorrectionAsRead(const GroupWalker& walk, int16_t intPos) {
    if (walk.IntegerBeyondDoubleRead()) [[unlikely]]
        return walk.IntegerCorrection(intPos);
    return std::numeric_limits<double>::quiet_NaN();
}

// That value x as read.
inline DecimalValue ValueAsRead(const GroupWalker& walk, int16_t intPos, double x) {
    if (walk.IntegerBeyondDoubleRead()) [[unlikely]]
        return AsRead(x, walk.IntegerCorrection(intPos));
    return SplitDecimal(x);
}
