// The runners: each turns the stored options of the current scenario into
// the arguments of one analysis entry, calls it once and returns its text,
// or its own check message without calling it.
#include "ErrorStack.h"
#include "RunContext.h"
#include "QuantaraImpl.h"
#include "Runners.h"
#include "ScenarioSchema.h"
#include "analysis/AnalysisEntries.h"
#include "vb/Conversions.h"

namespace engine {

using vb::EqualsNoCase;
using vb::Flag;

namespace {

std::string FirstLetter(const std::string& text) { return vb::Left(text, 1); }

// Null counts as 0; anything else converts as a Double.
double DoubleOrZero(const vb::Variant& value) { return value.IsNull() ? 0.0 : value.ToDouble(); }

// The interval letter and, for given intervals, their first value and width;
// default intervals are left to the analysis (RunContext::ResolveFrequencyDefaults).
// Returns its text.
std::string IntervalOptions(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nX,
                            bool fFraction, bool fLower, std::string& options, double& first, double& width) {
    // Any choice other than "Default" (case ignored) counts as given intervals. Each path appends
    // one letter to options: "Y" when the first value and width come from the scenario, "N" when
    // they are left to the analysis. Either path then returns empty.
    if (!EqualsNoCase(s.FreqGroupRadio(), "Default")) {
        // Given intervals need both values; the stored rule lets either be empty.
        if (s.FreqInit().IsNull())
            return "FreqInit, the first interval's lower bound, is empty: given intervals need it";
        if (s.FreqWidth().IsNull()) return "FreqWidth, the interval width, is empty: given intervals need it";
        // Both values were checked for Null above, so these conversions read real stored values.
        options += "Y";
        first = s.FreqInit().ToDouble();
        width = s.FreqWidth().ToDouble();
        return {};
    }
    // On this path first and width keep the caller's zeros. The deferral names fields nG+1 ..
    // nG+nX, the value fields after the group fields. RunContext::ResolveFrequencyDefaults later
    // fills them from the bounds the sorted read gathers.
    options += "N";
    // The analysis's sorted read gathers the bounds as it sorts.
    q.DeferFrequencyDefaults(fFraction, s.InterV(), fLower, s.Table(), strFields, nG, nX);
    return {};
}

}  // namespace

std::string RunDescribe_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nX,
                               bool fW) {
    ProcScope scope(ErrStack(), "RunDescribe_s_Zelk");
    // Empty when the variance option is off, so the entry gets no variance mode.
    const std::string var = s.VarStd() ? s.VarNRadio() : std::string();
    // "-" tells the entry the option is off; otherwise the radio's first letter picks the method.
    const std::string pcntiles = s.Percentile() ? FirstLetter(s.PercentileRadio()) : "-";
    const std::string conInt = s.CI() ? FirstLetter(s.CITypeRadio()) : "-";
    // Any other letter would run with success and write no interval at all.
    if (s.CI() && !EqualsNoCase(conInt, "T") && !EqualsNoCase(conInt, "N"))
        return "CITypeRadio holds \"" + s.CITypeRadio() +
               "\", which is no confidence interval method: \"t-Test\" or \"Normal\"";
    // A Null CIUser is passed as 0.
    const int16_t ciUser = s.CIUser().IsNull() ? int16_t(0) : s.CIUser().ToInteger();
    // One-based arrays with one slot per value field; slot 0 stays unused. For nX = 3 each array
    // has four entries.
    std::vector<double> popDev(static_cast<size_t>(nX) + 1, 0.0);
    std::vector<double> popMean(static_cast<size_t>(nX) + 1, 0.0);
    // Normal intervals rest on the given deviation, which must be above 0: an
    // empty one is refused as a 0 would be, not run as a band of no width.
    if (s.CI() && EqualsNoCase(conInt, "N") && s.CIStdDev().IsNull())
        return "CIStdDev, the standard deviation for Normal confidence intervals, is empty: Normal intervals need it";
    // A Null deviation reaches here only when Normal intervals are not requested, so reading it as
    // 0 does no harm.
    const double stdDev = DoubleOrZero(s.CIStdDev());
    // Every value field gets the same deviation and the same test mean from the scenario.
    for (int16_t i = 1; i <= nX; ++i) {
        popDev[static_cast<size_t>(i)] = stdDev;
        popMean[static_cast<size_t>(i)] = s.TTestValue();
    }

    std::string freq;
    int16_t intervals = 0;
    double first = 0;
    double width = 0;
    // Count and percent together give "B", count alone "N", percent alone "P", neither "-", which
    // skips frequencies entirely.
    if (s.FreqN() && s.FreqP()) {
        freq = "B";
    } else if (s.FreqN()) {
        freq = "N";
    } else if (s.FreqP()) {
        freq = "P";
    } else {
        freq = "-";
    }
    // The letters are built in a fixed order: counts/percents, "C", display, lower bound, then
    // IntervalOptions' Y/N. For count-only, Count display and given intervals this gives "N", "C",
    // "N", the lower-bound letter, then "Y". Intervals stays 0 when no frequencies are asked for.
    if (freq != "-") {
        const bool lower = EqualsNoCase(s.FreqIncRadio(), "Lower");
        freq += "C";
        freq += EqualsNoCase(s.FreqDispRadio(), "Count") ? "N" : "Y";
        freq += YesNoLetter(lower);
        intervals = s.InterV();
        // fFraction is false here; the Frequency runner passes true for the same deferral.
        std::string err = IntervalOptions(q, s, strFields, nG, nX, false, lower, freq, first, width);
        if (!err.empty()) return err;
    }
    return AnalysisEntries().Describe(s.OutputTable1(), s.Table(), strFields, nG, nX, fW, Flag(s.Range()), var,
                                      Flag(s.Sum()), Flag(s.Mean()), Flag(s.Skew()), Flag(s.Mode()), pcntiles, conInt,
                                      Flag(s.CI95()), ciUser, popDev, Flag(s.TTestMean()), popMean, freq, intervals,
                                      first, width, q);
}

std::string RunFrequency_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nX,
                                bool fW) {
    ProcScope scope(ErrStack(), "RunFrequency_s_Zelk");
    const bool lower = EqualsNoCase(s.FreqIncRadio(), "Lower");
    // The option string is "S" or "-" for sums, then the lower-bound letter, then the Y/N that
    // IntervalOptions appends.
    std::string freq = s.FreqSum() ? "S" : "-";
    freq += YesNoLetter(lower);
    double first = 0;
    double width = 0;
    // Unlike Describe, the interval options are always built here, since the frequency analysis
    // always needs intervals.
    std::string err = IntervalOptions(q, s, strFields, nG, nX, true, lower, freq, first, width);
    if (!err.empty()) return err;
    return AnalysisEntries().Frequency(s.OutputTable1(), s.Table(), strFields, nG, nX, Flag(fW), freq, s.InterV(),
                                       first, width, q);
}

std::string RunPercentile_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG,
                                 int16_t nX, bool fW) {
    ProcScope scope(ErrStack(), "RunPercentile_s_Zelk");
    // The percentile method goes to the entry as the first letter of the stored radio text.
    return AnalysisEntries().Percentile(s.OutputTable1(), s.Table(), strFields, nG, nX, fW,
                                        FirstLetter(s.PercentileRadio()), q);
}

std::string RunCompare_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nX,
                              bool fY, bool fW) {
    ProcScope scope(ErrStack(), "RunCompare_s_Zelk");
    // The comparison needs a Y field; without one it is refused before the entry runs.
    if (!fY) return "Y Field not assigned";
    // Four option letters in the entry's order (count, mean, correlation, t-test), followed by a
    // fixed "N".
    const std::string options =
        YesNoLetter(s.CountXY()) + YesNoLetter(s.MeanXY()) + YesNoLetter(s.CorrXY()) + YesNoLetter(s.TTest()) + "N";
    return AnalysisEntries().Compare(s.OutputTable1(), s.Table(), strFields, nG, nX, fW, options, q);
}

std::string RunMatrix_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nX,
                             bool fW) {
    ProcScope scope(ErrStack(), "RunMatrix_s_Zelk");
    std::string options;
    // Nine letters in a fixed order, one per matrix statistic; reordering this list would change
    // which statistic each letter switches.
    for (bool flag : {s.MCnt(), s.MMis(), s.MMean(), s.MDev(), s.MCov(), s.MCor(), s.MR2(), s.MT(), s.MProb()}) {
        options += YesNoLetter(flag);
    }
    // The probability tail goes to the entry as the first letter of MProbTail.
    return AnalysisEntries().Matrix(s.OutputTable1(), s.Table(), strFields, nG, nX, Flag(fW),
                                    FirstLetter(s.MProbTail()), options, q);
}

std::string RunRegression_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG,
                                 int16_t nX, bool fW) {
    ProcScope scope(ErrStack(), "RunRegression_s_Zelk");
    // "S", "M" and "P" (case ignored) choose simple, multiple or polynomial regression.
    const std::string& type = s.RegressType();
    const bool anova = s.RAnova();
    if (EqualsNoCase(type, "S")) {
        return AnalysisEntries().RegressSimple(s.OutputTable1(), s.OutputTable2(), s.Table(), strFields, nG, nX, fW,
                                               anova, Flag(s.RYInt()), 0, q);
    }
    if (EqualsNoCase(type, "M")) {
        return AnalysisEntries().RegressMulti(s.OutputTable1(), s.OutputTable2(), s.Table(), strFields, nG, nX, fW,
                                              anova, Flag(s.RYInt()), 0, q);
    }
    if (EqualsNoCase(type, "P")) {
        // The polynomial entry takes the intercept option as the stored bool and also receives the
        // degree RPoly.
        return AnalysisEntries().RegressPoly(s.OutputTable1(), s.OutputTable2(), s.Table(), strFields, nG, nX, fW,
                                             anova, s.RYInt(), 0, s.RPoly(), q);
    }
    // Succeeding without output would hide a broken scenario.
    return "Unknown regression type: " + type;
}

std::string RunCrosstab_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nX,
                               bool fW) {
    ProcScope scope(ErrStack(), "RunCrosstab_s_Zelk");
    // XType is handed through unchanged, and the six letters follow the entry's order: row,
    // column, total and expected percents, expected counts, chi-square.
    std::string type = s.XType();
    std::string options;
    for (bool flag : {s.XRowPCnt(), s.XColPcnt(), s.XTotPcnt(), s.XExpectPcnt(), s.XExpect(), s.XChi()}) {
        options += YesNoLetter(flag);
    }
    // Crosstabs need at least one row field, so nG of 0 is refused before anything is read.
    if (nG < 1) return "At least one row field must be assigned";
    std::string out1 = s.OutputTable1();
    std::string out2 = s.OutputTable2();
    std::string table = s.Table();
    int16_t rows = nG;
    int16_t fields = nX;
    int16_t weight = Flag(fW);
    return AnalysisEntries().Xtab(out1, out2, table, strFields, rows, fields, weight, type, options, q);
}

std::string RunGroup_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nC,
                            int16_t nX, bool fW) {
    ProcScope scope(ErrStack(), "RunGroup_s_Zelk");
    // FindAnalysis may return null. In that case the check below passes and calcType becomes "A",
    // so an unknown CalcType runs as an analysis of variance.
    const store::AnalysisDef* analysis = store::FindAnalysis(s.CalcType());
    // The entry runs the t-test and the analyses of variance; any other
    // analysis run here would silently be an ANOVA.
    if (analysis && analysis->id != store::Analysis::TwoSampleTTest && analysis->id != store::Analysis::Anova &&
        analysis->id != store::Analysis::TwoWayAnova)
        return "The group runner runs the t-test and the analyses of variance, not " + std::string(analysis->subType) +
               ": give it a runner of its own";
    // "T" selects the two-sample t-test; both the one-way and two-way analyses of variance run as
    // "A".
    const std::string calcType = analysis && analysis->id == store::Analysis::TwoSampleTTest ? "T" : "A";
    // Blank group values take part unless the scenario ignores them.
    const int16_t incBlank = Flag(!s.GroupIgnoreBlanks());
    return AnalysisEntries().ANOVA(calcType, incBlank, s.OutputTable1(), s.OutputTable2(), s.Table(), strFields, nG, nC,
                                   nX, fW, q);
}

std::string RunChiSquare_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nC,
                                bool fW) {
    ProcScope scope(ErrStack(), "RunChiSquare_s_Zelk");
    // As in the group runner, the stored ignore-blanks option is inverted into an include flag.
    return AnalysisEntries().ChiSquare(s.OutputTable1(), s.OutputTable2(), s.Table(), strFields, nG, nC, Flag(fW),
                                       s.ChiDetail(), Flag(!s.ChiIgnoreBlanks()), s.ChiAll(), q);
}

std::string RunSignFit_s_Zelk(RunContext& q, const std::string& mode, const CZantelsScenario& s, FieldNames& strFields,
                              int16_t nG, int16_t nX, bool fW) {
    ProcScope scope(ErrStack(), "RunSignFit_s_Zelk");
    // Slots 1..3 hold the uniform, normal and Poisson fit choices; slot 0 stays 0. In sign mode
    // all slots stay 0.
    std::vector<int16_t> fitTests(4, 0);
    // Any mode other than "Fit" (case ignored) runs the sign tests instead.
    const bool fit = EqualsNoCase(mode, "Fit");
    double custom = 0;
    bool mean = false;
    bool median = false;
    bool customTest = false;
    if (!fit) {
        mean = s.SignMean();
        median = s.SignMedian();
        customTest = s.SignCustom();
        // A custom test against a value nobody gave is refused, not run against 0.
        if (customTest && s.SignValue().IsNull())
            return "SignValue, the value of the custom sign test, is empty: a custom test needs it";
        // Custom stays 0 whenever no custom test is requested.
        if (customTest) custom = s.SignValue().ToDouble();
    } else {
        fitTests[1] = Flag(s.FitUniform());
        fitTests[2] = Flag(s.FitNormal());
        fitTests[3] = Flag(s.FitPoisson());
    }
    return AnalysisEntries().SignFitTest(s.OutputTable1(), s.Table(), strFields, nG, nX, fW, fit, fitTests, mean,
                                         median, customTest, custom, q);
}

std::string RunNPPaired_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG, int16_t nX,
                               bool fY, bool fW) {
    ProcScope scope(ErrStack(), "RunNPPaired_s_Zelk");
    if (!fY) return "Y Field not assigned";
    // A zero-filled one-based array with one slot per value field.
    std::vector<double> signTest(static_cast<size_t>(nX) + 1, 0.0);
    // The Y field comes after the group and value fields. With nG = 1 and nX = 2 it is field 4.
    const int16_t yField = static_cast<int16_t>(nG + nX + 1);
    int16_t twoSign = Flag(s.NPPair_Sign());
    int16_t wilcoxon = Flag(s.NPPair_Wilcoxon());
    int16_t spearman = Flag(s.NPPair_Spearman());
    // Kendall's tau and chi-square are never requested by this runner.
    int16_t tau = 0;
    int16_t chi = 0;
    return AnalysisEntries().NonParametric(s.OutputTable1(), s.Table(), strFields, nG, nX, yField, fW, 0, signTest,
                                           twoSign, wilcoxon, spearman, tau, chi, q);
}

namespace {
// Exactly one compare field is accepted. The empty result means the check passed.
std::string CompareFieldCheck(int16_t nC) {
    if (nC == 0) return "At least one Compare field must be assigned";
    if (nC > 1) return "Only one Compare field may be assigned";
    return {};
}
}  // namespace

std::string RunNPTwoSample_s_Zelk(RunContext& q, const CZantelsScenario& s, FieldNames& strFields, int16_t nG,
                                  int16_t nC, int16_t nX, bool fW) {
    ProcScope scope(ErrStack(), "RunNPTwoSample_s_Zelk");
    std::string err = CompareFieldCheck(nC);
    if (!err.empty()) return err;
    // The compare field follows the group fields, so the entry's group count
    // counts it too; the entry's CompareSamples gives its walker nG again.
    const int16_t groups = static_cast<int16_t>(nG + 1);
    const std::string& type = s.NPTwoType();
    // "Wald" selects the runs test and "Mann" the Mann–Whitney path of MannKSKruskal. Any other
    // type is refused with a message instead of succeeding with no output.
    if (EqualsNoCase(type, "Wald")) {
        return AnalysisEntries().NonParametricRuns(s.OutputTable1(), s.Table(), strFields, groups, nX, Flag(fW),
                                                   vb::kTrue, q);
    }
    if (EqualsNoCase(type, "Mann")) {
        // The two-sample path passes True, True, False as the three method flags; the N-sample
        // runner passes False, False, True. No second output table name is given here.
        return AnalysisEntries().MannKSKruskal(s.OutputTable1(), "", s.Table(), strFields, groups, nX, fW, vb::kTrue,
                                               vb::kTrue, vb::kFalse, q);
    }
    return "Unknown two-sample test type: " + type;
}

// Unlike the other runners, this one takes the source and output table names as arguments instead
// of reading them from a scenario.
std::string RunNPNSample_s_Zelk(RunContext& q, const std::string& Table, const std::string& OutputTable1,
                                const std::string& OutputTable2, FieldNames& strFields, int16_t nG, int16_t nC,
                                int16_t nX, bool fW) {
    ProcScope scope(ErrStack(), "RunNPNSample_s_Zelk");
    std::string err = CompareFieldCheck(nC);
    if (!err.empty()) return err;
    // The group count counts the compare field, as the two-sample runner's does.
    return AnalysisEntries().MannKSKruskal(OutputTable1, OutputTable2, Table, strFields, static_cast<int16_t>(nG + 1),
                                           nX, fW, vb::kFalse, vb::kFalse, vb::kTrue, q);
}

}  // namespace engine
