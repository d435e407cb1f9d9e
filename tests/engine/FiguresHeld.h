// Every analysis has a test source that holds its figures against independent
// references (textbook formulas, hand-worked cases, another tool's published
// values). Such a source says so once, at namespace scope:
//     HOLDS_FIGURES_OF(Describe);
// and FiguresHeld.EveryAnalysisHasATestOfItsFigures names an analysis that no
// source says it of.
#pragma once

#include "ScenarioSchema.h"

namespace figures {
inline store::AnalysisSet& Held() {
    static store::AnalysisSet held = 0;
    return held;
}
inline bool Hold(store::Analysis a) {
    Held() |= store::Bit(a);
    return true;
}
}  // namespace figures

#define HOLDS_FIGURES_OF(Name)                                                                                         \
    [[maybe_unused]] static const bool kHoldsFiguresOf##Name = figures::Hold(store::Analysis::Name)
