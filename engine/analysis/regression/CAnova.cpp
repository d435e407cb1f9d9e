/*
 * Runs the group analyses on top of GroupFamily. The free entry builds a fresh CAnova for each
 * call, so no cells or pairs carry over between runs. Quarn_ANOVA gives GroupFamily::Run the
 * result-table creator and three walk callbacks: InitPairs at each group's start, AddToPairs for
 * each counted value, and WriteData at each group's end. With two compare fields or more, values
 * go into the two-way cells of every pair. MergeCells then rebuilds the one-way cells and field
 * totals from those pair cells before the t-test or analysis-of-variance rows are written. cells_,
 * pairs_, tTest_ and z_ are the state these calls share.
 */
#include "analysis/regression/CAnova.h"

#include <cmath>

#include "ErrorStack.h"
#include "RunContext.h"
#include "StatsGeneral.h"
#include "ZantelsScenario.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"

namespace {

// The DF column is a Long: a sum of weights beyond its range cannot be
// written there, and the run is refused saying so.
void SetDegreesOfFreedom(const dao::RecordsetPtr& rs, double df, const std::string& field, const RunContext& run) {
    // trunc drops the fraction toward zero: a sum of weights of 12.7 is written as 12, and -3.9 as
    // -3.
    const double whole = std::trunc(df);
    if (std::fabs(whole) > 2147483647.0) {
        const auto& scenario = run.CurrentScenario();
        // The error names the data field and the current scenario's table, or an empty name when
        // there is no scenario; it is thrown, not returned as text.
        throw vb::VbError(vb::err::kOverflow,
                          "The degrees of freedom of the field [" + field + "] of [" +
                              (scenario ? scenario->Table() : std::string()) + "] (" + vb::CStr(whole) +
                              ") are beyond the whole numbers the DF column holds (up to 2147483647): the weights "
                              "add up to too much. Analyse a query that scales the weights down so that they add up "
                              "to less than that, or leave the weight field out.",
                          "WriteAnova");
    }
    ::SetIfFinite(rs, "DF", whole);
}

}  // namespace

// --- the entry -------------------------------------------------------------------------

std::string Quarn_ANOVA(const std::string& strCalcType, int16_t incBlank_b, const std::string& OutTableName,
                        const std::string& DetailTblName, const std::string& strUserTable, FieldNames& strFields,
                        int16_t intGroupFields, int16_t intCompareFields, int16_t intNumFields, bool fWeightField,
                        RunContext& Zantels) {
    CAnova anova(Zantels, strFields, intGroupFields, intCompareFields, intNumFields, fWeightField);
    return anova.Quarn_ANOVA(strCalcType, incBlank_b, OutTableName, DetailTblName, strUserTable);
}

CAnova::CAnova(RunContext& Zantels, FieldNames& strFields, int16_t intGroupFields, int16_t intCompareFields,
               int16_t intNumFields, bool fWeightField)
    : family_(Zantels, strFields, intGroupFields, intCompareFields, intNumFields, fWeightField) {}

std::string CAnova::Quarn_ANOVA(const std::string& strCalcType, int16_t incBlank_b, const std::string& OutTableName,
                                const std::string& DetailTblName, const std::string& strUserTable) {
    ProcScope scope(ErrStack(), "Quarn_ANOVA");
    // The t-test table pairs the values of one compare field.
    tTest_ = vb::UCase(strCalcType) == "T";
    // With two compare fields or more each record's moments go into the
    // two-way cells alone, and the one-way cells are merged from them.
    const bool pairs = family_.Compares() >= 2;
    // With pairs, CompareCells::Add keeps only counts and bounds, and MergeCells fills the
    // moments; with one compare field, Add puts the moments straight into the first compare
    // field's cells.
    cells_.MomentsFromFinerCells(pairs);
    // Left null, the walk's record handler skips the value step, because it calls walker.value
    // only when it is set.
    decltype(GroupFamily::Walker::value) toPairs = nullptr;  // one compare field: no two-way cells
    if (pairs)
        toPairs = [&](size_t k, const DecimalValue& x, double w, const std::vector<int>& valueNumbers) {
            AddToPairs(k, x, w, valueNumbers);
        };
    // The text Run returns (compare-field checks, source, output and walk) is the entry's result.
    return family_.Run({.table = strUserTable,
                        .includeBlanks = incBlank_b != 0,
                        .oneCompare = tTest_,
                        .output = OutTableName,
                        .detail = DetailTblName,
                        .createOutput = [&] { return tTest_ ? CreateTTest(OutTableName) : CreateAnova(OutTableName); },
                        .walk = {.value = toPairs,
                                 .groupEnd = [&](const GroupValues& group, int32_t) { WriteData(group); },
                                 .groupStart = [&] { InitPairs(); }}},
                       cells_);
}

// --- result tables ------------------------------------------------------------------------

std::string CAnova::CreateAnova(const std::string& OutTableName) {
    ProcScope scope(ErrStack(), "CreateAnova");
    // One row per source of variation; Index keeps the rows of a data field in the order
    // AnovaTable gave them.
    return family_.CreateResultTable(OutTableName, false,
                                     {{"Index", dao::dbInteger},
                                      {"Source_of_Variation", dao::dbText, 70},
                                      "Sum_of_Squares",
                                      {"DF", dao::dbLong},
                                      "Mean_Square",
                                      "F-Value",
                                      "Prob"});
}

std::string CAnova::CreateTTest(const std::string& OutTableName) {
    ProcScope scope(ErrStack(), "CreateTTest");
    // comparePair adds the two compare-value columns ahead of these, so each row holds one pair of
    // values of the first compare field.
    return family_.CreateResultTable(OutTableName, true,
                                     {"Count-1", "Count-2", "Mean-1", "Mean-2", "Mean_Diff", "StdDeviation-1",
                                      "StdDeviation-2", "StdError-1", "StdError-2", "DF_Pooled", "t-Value_Pooled",
                                      "Prob_(2-tail)_Pooled", "DF_Separate", "t-Value_Separate",
                                      "Prob_(2-tail)_Separate"});
}

// --- the two-way cells ------------------------------------------------------------------------

void CAnova::InitPairs() {
    const size_t nC = family_.Compares();
    // With one compare field pairs_ stays empty, and WriteAnova passes an empty pair list in its
    // place.
    if (nC < 2) return;
    // The compare values are fixed for the whole run by AnovaGroups, so later groups reuse the
    // shapes and only zero the sums.
    if (!pairs_.empty()) {
        for (auto& field : pairs_)
            for (PairCells& p : field) p.Clear();
        return;
    }
    // Per data field, pairs in the order (0,1), (0,2), …, (1,2), …; three compare fields give
    // three pairs, each sized (rows+1)×(cols+1) with row and column 0 unused.
    pairs_.assign(family_.DataFields(), {});
    for (auto& field : pairs_) {
        for (size_t a = 0; a < nC; ++a) {
            for (size_t b = a + 1; b < nC; ++b) {
                field.emplace_back();
                field.back().Resize(family_.Values(a).Count(), family_.Values(b).Count());
            }
        }
    }
}

void CAnova::AddToPairs(size_t k, const DecimalValue& value, double w, const std::vector<int>& valueNumbers) {
    const size_t nC = family_.Compares();
    // u counts pairs in the same nested order InitPairs built them in, so pairs_[k][u] is the
    // right pair.
    size_t u = 0;
    for (size_t a = 0; a < nC; ++a) {
        for (size_t b = a + 1; b < nC; ++b, ++u) {
            PairCells& p = pairs_[k][u];
            // valueNumbers are 1-based and never 0 here, because Walk drops a record whose value
            // is not in the list. Example: {2,1,3} lands in (2,1) of pair (0,1), (2,3) of (0,2)
            // and (1,3) of (1,2).
            const size_t at = p.At(valueNumbers[a], valueNumbers[b]);
            p.cell[at].Add(value, w);
            // Only the Double part of the value goes into the raw sum.
            p.rawSum[at] += value.value * w;
        }
    }
}

// With two compare fields or more, the moments of every one-way cell from
// the two-way cells of a pair that holds its compare field (the first with
// the second, each other one with the first), then the fields' from the
// first compare field's cells.
void CAnova::MergeCells() {
    const size_t nC = family_.Compares();
    if (nC < 2) return;  // the family's walk has merged the fields
    for (size_t k = 0; k < family_.DataFields(); ++k) {
        for (size_t c = 0; c < nC; ++c) {
            // Pairs run (1,2), (1,3), ...: the first field's with field c is pair c - 1.
            const PairCells& p = pairs_[k][c == 0 ? 0 : c - 1];
            // The first field sums its cells across columns; any other field sums its cells down
            // the rows of its pair with the first.
            const int values = c == 0 ? p.rows : p.cols;
            for (int j = 1; j <= values; ++j) {
                WeightedMoments& cell = cells_.Moments(k, c, j);
                // The cell is cleared first so that the merge gives the same result each time it
                // runs; only the moments are replaced, not count or bounds.
                cell.Clear();
                if (c == 0) {
                    for (int b = 1; b <= p.cols; ++b) cell.Merge(p.cell[p.At(j, b)]);
                } else {
                    for (int a = 1; a <= p.rows; ++a) cell.Merge(p.cell[p.At(a, j)]);
                }
            }
        }
    }
    // The field totals are merged only after every first-field cell holds its moments.
    cells_.Finish();
}

// --- rows of a finished group ------------------------------------------------------------------

void CAnova::WriteData(const GroupValues& group) {
    // The one-way moments must be merged before either table reads them; with one compare field
    // MergeCells returns at once.
    MergeCells();
    if (tTest_) {
        WriteTTest(group);
    } else {
        WriteAnova(group);
    }
}

void CAnova::WriteTTest(const GroupValues& group) {
    ProcScope scope(ErrStack(), "WriteTTest");
    const CompareValueIndex& values = family_.Values(0);
    for (size_t k = 0; k < family_.DataFields(); ++k) {
        // The detail rows of a data field are written even when no pair qualifies.
        family_.WriteDetail(k, group, cells_);
        for (int i = 1; i <= values.Count(); ++i) {
            // TwoSampleTTest needs both sums of weights above 1; the negated test also skips a
            // weight that compares false, such as NaN.
            if (!(cells_.Cell(k, 0, i).Weights() > 1)) continue;
            // Each pair i < j is written once. With weights 5, 1 and 4 only the pair (1,3) gets a
            // row.
            for (int j = i + 1; j <= values.Count(); ++j) {
                if (cells_.Cell(k, 0, j).Weights() > 1) WriteTTestRow(group, k, i, j);
            }
        }
    }
}

void CAnova::WriteTTestRow(const GroupValues& group, size_t k, int i, int j) {
    const TTestRow t = TwoSampleTTest(cells_.Cell(k, 0, i), cells_.Cell(k, 0, j), z_);
    // The new row already holds the group, the data field and compare values i and j; the t
    // columns are set on it before Update.
    const dao::RecordsetPtr& rs = family_.AddResultRow(group, k, i, j);
    ::SetIfFinite(rs, "Count-1", t.n1);
    ::SetIfFinite(rs, "Count-2", t.n2);
    ::SetIfFinite(rs, "Mean-1", t.mean1);
    ::SetIfFinite(rs, "Mean-2", t.mean2);
    ::SetIfFinite(rs, "Mean_Diff", t.meanDiff);
    ::SetIfFinite(rs, "StdDeviation-1", t.sd1);
    ::SetIfFinite(rs, "StdDeviation-2", t.sd2);
    ::SetIfFinite(rs, "StdError-1", t.se1);
    ::SetIfFinite(rs, "StdError-2", t.se2);
    // The optional measures go through the unqualified SetIfFinite, while the plain doubles above
    // use the global one.
    SetIfFinite(rs, "DF_Pooled", t.dfPooled);
    SetIfFinite(rs, "t-Value_Pooled", t.tPooled);
    SetIfFinite(rs, "Prob_(2-tail)_Pooled", t.probPooled);
    SetIfFinite(rs, "DF_Separate", t.dfSeparate);
    SetIfFinite(rs, "t-Value_Separate", t.tSeparate);
    SetIfFinite(rs, "Prob_(2-tail)_Separate", t.probSeparate);
    rs->Update();
}

void CAnova::WriteAnova(const GroupValues& group) {
    ProcScope scope(ErrStack(), "WriteAnova");
    const size_t nC = family_.Compares();
    std::vector<std::string> names;
    for (size_t c = 0; c < nC; ++c) names.push_back(family_.CompareName(c));
    // A static empty list gives a reference that lives long enough to pass when there are no
    // pairs.
    static const std::vector<PairCells> kNoPairs;
    std::vector<std::vector<CellSums>> oneWay(nC);
    for (size_t k = 0; k < family_.DataFields(); ++k) {
        // OneWay returns a copy with entry 0 empty, refilled for each data field.
        for (size_t c = 0; c < nC; ++c) oneWay[c] = cells_.OneWay(k, c);
        const std::vector<AnovaRow> rows =
            AnovaTable(cells_.Field(k), oneWay, nC >= 2 ? pairs_[k] : kNoPairs, names, z_, &family_.Context());
        if (rows.empty()) continue;  // nothing to analyse: no detail rows either
        family_.WriteDetail(k, group, cells_);
        // Index restarts at 1 for each data field.
        int16_t index = 0;
        for (const AnovaRow& row : rows) {
            const dao::RecordsetPtr& rs = family_.AddResultRow(group, k);
            rs->Fields(std::string_view("Index"))->Value(++index);
            rs->Fields(std::string_view("Source_of_Variation"))->Value(row.source);
            // DF goes through the range check, which can throw before the other columns are set.
            SetDegreesOfFreedom(rs, row.df, family_.DataName(k), family_.Context());
            ::SetIfFinite(rs, "Sum_of_Squares", row.ss);
            SetIfFinite(rs, "Mean_Square", row.meanSquare);
            SetIfFinite(rs, "F-Value", row.fValue);
            SetIfFinite(rs, "Prob", row.prob);
            rs->Update();
        }
    }
}
