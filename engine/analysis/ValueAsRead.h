// A field's value as the analyses read it: an integer beyond 2^53, which its
// Double may not hold, as the whole number it is (its Double with the
// correction GroupWalker::IntegerCorrection gives), any other value as the
// decimal it stands for (SplitDecimal). Every moment, co-moment, difference
// and extreme of the values is formed from this reading, so that 2^53 + 1
// and 2^53 + 3 are 2 apart in every analysis.
//
// The walker's flag (IntegerBeyondDoubleRead) tells that some number read
// since it was last tested was such an integer, and IntegerCorrection which
// (NaN for any other value): one test after a value's read, or after all of
// a record's, is all an ordinary value costs.
#pragma once

#include <cmath>
#include <cstdint>

#include "GroupWalker.h"
#include "numeric/DecimalDeviation.h"

// A value with its correction: an integer beyond 2^53 as itself, any other
// value (correction NaN) as its decimal.
inline DecimalValue AsRead(double x, double correction) {
    return std::isnan(correction) ? SplitDecimal(x) : DecimalValue{x, correction};
}

// The value x that walk.PresentValue has just given for the field
// strFields[intPos] with its correction, out of the way of ordinary values.
[[gnu::noinline]] inline DecimalValue IntegerValueAsRead(const GroupWalker& walk, int16_t intPos, double x) {
    return AsRead(x, walk.IntegerCorrection(intPos));
}

// That value x as read. Ordinary values cost one test of the walker's flag.
[[gnu::always_inline]] inline DecimalValue ValueAsRead(const GroupWalker& walk, int16_t intPos, double x) {
    if (walk.IntegerBeyondDoubleRead()) [[unlikely]]
        return IntegerValueAsRead(walk, intPos, x);
    return SplitDecimal(x);
}

// Whether that value, split in `value`, is an integer beyond 2^53: true, with
// `value` as read (its correction that of the integer), where it is.
[[gnu::noinline]] inline bool TakeIntegerAsRead(const GroupWalker& walk, int16_t intPos, DecimalValue& value) {
    const double c = walk.IntegerCorrection(intPos);
    if (std::isnan(c)) return false;
    value.correction = c;
    return true;
}
[[gnu::always_inline]] inline bool IsIntegerAsRead(const GroupWalker& walk, int16_t intPos, DecimalValue& value) {
    return walk.IntegerBeyondDoubleRead() && TakeIntegerAsRead(walk, intPos, value);
}
