// The moments of the valid (x, y) pairs of one field over a group, with the
// weights of the pairs whose x lies below, on or above y: what the field
// comparison and the paired-field tests accumulate alike.
#pragma once

#include <cstdint>
#include <optional>

#include "numeric/PairedDifferences.h"
#include "numeric/WeightedMoments.h"

// A sum of weights, exact, those of 1 (every record without a weight
// field) counted apart.
struct WeightTally {
    int64_t units = 0;
    ExactSum others;
    void Add(double w) {
        if (w == 1) {
            ++units;
        } else {
            others.Add(w);
        }
    }
    double Value() const {
        ExactSum sum = others;
        sum.Add(static_cast<double>(units));
        return sum.Value();
    }
};

struct PairedSums {
    WeightedCoMoments moments{true};  // count, weights, means, central sums
    PairedDifferences differences;    // the differences x - y in one reading
    WeightTally below, equal, above;  // weights of x < y, x = y, x > y

    int32_t Count() const { return moments.Count(); }
    double Weight() const { return moments.Weight(); }

    // The mean is MeanX less MeanY exactly, from the means' own sums,
    // wherever those are held; else the differences' own mean.
    double MeanDifference() const { return moments.ExactMeanDifference().value_or(differences.MeanDifference()); }
    double DifferenceDeviation() const { return differences.DifferenceDeviation(); }
    std::optional<double> PairedT() const { return differences.PairedT(); }

    void Add(const DecimalValue& xValue, const DecimalValue& y, double weight) {
        const double x = xValue.value;
        differences.Add(xValue, y, weight);
        moments.Add(xValue, y, weight);
        // Values on one Double (integers beyond 2^53, see ValueAsRead.h) are
        // ordered by their corrections; other equal values have equal ones.
        if (x < y.value) {
            below.Add(weight);
        } else if (x != y.value) {
            above.Add(weight);
        } else if (xValue.correction == y.correction) [[likely]] {
            equal.Add(weight);
        } else if (xValue.correction < y.correction) {
            below.Add(weight);
        } else {
            above.Add(weight);
        }
    }
};
