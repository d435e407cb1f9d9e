// The sums of a set of paired differences x - y as PairedDifferences holds
// them, from which WeightedCoMoments carries on where it stops holding.
#pragma once

#include "numeric/TwoDoubles.h"

// In the reading the data allow: the first difference shift 2^valueExponent,
// the sum of weights weight 2^weightExponent, and sum w e and sum w e^2 of
// the deviations e from the first difference, first
// 2^(weightExponent + valueExponent) and second 2^(weightExponent + 2 valueExponent).
struct DifferenceSums {
    TwoDoubles shift, weight, first, second;
    int valueExponent = 0, weightExponent = 0;
};
