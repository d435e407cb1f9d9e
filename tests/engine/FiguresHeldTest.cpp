/*
 * Checks that each analysis in store::kAnalysisList has been marked by some test source's
 * HOLDS_FIGURES_OF, whose static flag sets that analysis's bit in figures::Held() when
 * initialized.
 */
#include <gtest/gtest.h>

#include "FiguresHeld.h"

TEST(FiguresHeld, EveryAnalysisHasATestOfItsFigures) {
    for (const store::AnalysisDef& a : store::kAnalysisList) {
        // A zero bit means no source in this test program named this analysis's id.
        EXPECT_TRUE((figures::Held() & store::Bit(a.id)) != 0)
            << "no test holds the figures of '" << a.subType
            << "' against independent references: add a source of its own under tests/engine/ that checks its "
               "result tables against hand-worked cases, textbook formulas or another tool's published values, "
               "and says HOLDS_FIGURES_OF(<its id in store::Analysis>) from tests/engine/FiguresHeld.h";
    }
}
