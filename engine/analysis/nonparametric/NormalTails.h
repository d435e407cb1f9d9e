// Probabilities of the standard normal distribution that the rank and sign
// tests read off the engine's probability library. Every tail is formed
// directly, never as one minus a central probability, so that a p-value far
// out keeps its digits and is 0 only below the smallest Double.
#pragma once

#include <cmath>

#include "numeric/CZValue.h"

// P(Z <= z): the lower tail itself for z < 0, one less the upper tail in
// the extended type above, rounded once (not the central probability,
// which stops at 1 past 6.3).
inline double NormalDistribution(double z) { return static_cast<double>(CZValue::NormalLowerTail(z)); }

// P(Z >= |z|): one tail beyond |z|.
inline double NormalOneTail(CZValue& zv, double z) { return zv.Quarn_NormalUpperTail(std::fabs(z)); }

// P(|Z| >= |z|): both tails beyond |z|.
inline double NormalTwoTails(CZValue& zv, double z) { return zv.Quarn_NormalTail(z); }
