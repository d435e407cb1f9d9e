// One-sample sign test (against the group's weighted mean, its median or a
// given value) and the Kolmogorov-Smirnov goodness-of-fit test (against the
// uniform, normal and Poisson distributions fitted to the group). Each data
// field is read on its own, sorted by the group fields and then by the value,
// so the values of a group arrive in ascending order; they are kept for the
// second look that the median, the counts against the mean and the fit need.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "RunContext.h"
#include "analysis/AnalysisEntries.h"
#include "GroupWalker.h"
#include "StatsGeneral.h"
#include "analysis/descriptive/DescriptiveMath.h"
#include "analysis/nonparametric/NormalTails.h"
#include "numeric/CZValue.h"
#include "numeric/MomentScaling.h"
#include "numeric/Numerics.h"
#include "numeric/TwoDoubles.h"
#include "numeric/WeightedMoments.h"
#include "vb/VbError.h"

namespace {

// The weights of the values below, equal to and above a test value, and the
// observations below and above it that the test counts: each value as many
// times as the whole part of its weight.
struct SignCounts {
    ExactSum below;
    ExactSum equal;
    ExactSum above;
    double countedBelow = 0;
    double countedAbove = 0;
};

// An exact sum in the extended type: its parts added smallest first.
long double ExtendedValue(const ExactSum& sum) {
    const ExactSum expanded = sum.Expanded();
    const double* parts = nullptr;
    const int count = expanded.Parts(parts);
    long double value = 0;
    for (int i = 0; i < count; ++i) value += parts[i];
    return value;
}

// An exact sum in the extended type where it is held as one Double, as sums
// of whole weights are: without the expansion ExtendedValue forms.
long double ExtendedValueOf(const ExactSum& sum) {
    double hi = 0, mid = 0;
    if (sum.Running(hi, mid) && mid == 0) return hi;
    return ExtendedValue(sum);
}

// A number of the extended type in two Doubles, exactly.
Wide WideOf(long double v) {
    const auto hi = static_cast<double>(v);
    return {hi, static_cast<double>(v - hi)};
}

// A difference of the distribution functions: rounded once, and in the
// extended type for the K-S Z.
struct FitDifference {
    double rounded = 0;
    long double extended = 0;
};

// The largest and the most negative difference between the sample's and a
// fitted distribution function. Differences are found in the extended type
// from the fitted function as evaluated; those that might be the extremes
// (within `slack` of the extreme so far, which covers the evaluation's
// error) are kept by where they lie, and their exact values are formed once
// at the end, so that neither rounding noise nor a near tie decides them.
struct Extremes {
    using Extended = long double;
    // Where a difference lies: the distinct value's index, and whether the
    // sample's function is taken just below that value.
    struct Candidate {
        Extended d;
        size_t at;
        bool before;
    };
    std::vector<Candidate> pos, neg;
    Extended largest = 0, smallest = 0;  // the extremes so far
    Extended slack = 0;
    void Record(Extended d, size_t at, bool before) {
        if (d > 0) {
            if (d > largest + slack) pos.clear();
            if (d >= largest - slack) pos.push_back({d, at, before});
            largest = std::max(largest, d);
        } else {
            if (d < smallest - slack) neg.clear();
            if (d <= smallest + slack) neg.push_back({d, at, before});
            smallest = std::min(smallest, d);
        }
    }
    // The extremes and the larger of their sizes (the K-S D), each rounded
    // once, and that size in the extended type for the K-S Z; exact(c) is a
    // candidate's exact difference.
    struct Deviations {
        double positive = 0, negative = 0, absolute = 0;
        Extended extendedAbsolute = 0;
    };
    template <class Exact>
    Deviations Result(const Exact& exact) const {
        FitDifference dPos, dNeg;
        for (const Candidate& c : pos) {
            const FitDifference v = exact(c);
            if (v.extended > dPos.extended) dPos = v;
        }
        for (const Candidate& c : neg) {
            const FitDifference v = exact(c);
            if (v.extended < dNeg.extended) dNeg = v;
        }
        const bool negativeLarger = -dNeg.extended >= dPos.extended;
        return {dPos.rounded, dNeg.rounded, negativeLarger ? -dNeg.rounded : dPos.rounded,
                negativeLarger ? -dNeg.extended : dPos.extended};
    }
    // Where the differences found are exact in the extended type.
    Deviations Result() const {
        return Result([](const Candidate& c) { return FitDifference{static_cast<double>(c.d), c.d}; });
    }
};

class SignFit {
public:
    SignFit(RunContext& z, const std::string& out, const std::string& table, FieldNames& fields, int groupCount,
            int fieldCount, bool weighted, bool fit, const std::vector<int16_t>& fitTests, bool mean, bool median,
            bool custom, double customValue)
        : Zantels(z), OutTableName(out), strUserTable(table), strFields(fields), nG(groupCount), nFields(fieldCount),
          fWeight(weighted), fFit(fit), intFitTests(fitTests), fMean(mean), fMedian(median), fCustom(custom),
          dblCustom(customValue) {}

    std::string Run();

private:
    std::string ProbeSource();
    std::string OpenField(int c);
    std::string CreateOutput();
    std::string CreateOutputFit();
    void ReadRecords(int c);
    void InitData();
    void CalcData(const GroupWalker& walk, double w);
    void WriteData(int c, const GroupValues& group, int32_t records);
    struct Fit {
        double mean = 0, sd = 0, minimum = 0, maximum = 0, range = 0;
        bool applies[4] = {};  // by distribution, from 1
        Extremes::Deviations dev[4];
        // The mean less `centre` and the deviation in the extended type,
        // from the values as the decimals they stand for.
        DecimalValue centre;
        long double meanLess = 0, deviation = 0;
    };
    Fit FitGroup();
    void SampleFigures(Fit& f);
    void ExtendedFigures(Fit& f);
    void FitStepwise(Fit& f, bool largeMean);
    void FitNormalForms(Fit& f, bool largeMean);
    void WriteDataFit(int c, const GroupValues& group);
    Extremes NormalExtremes(const Fit& f);
    void WriteLeading(const dao::RecordsetPtr& out, int c, const GroupValues& group, const std::string& missing,
                      int32_t records);
    double SignTest(double n, double k);
    bool FitSelected(int t) const {
        return static_cast<size_t>(t) < intFitTests.size() && intFitTests[static_cast<size_t>(t)] != 0;
    }

    RunContext& Zantels;
    const std::string& OutTableName;
    const std::string& strUserTable;
    FieldNames& strFields;
    int nG;
    int nFields;
    bool fWeight, fFit;
    const std::vector<int16_t>& intFitTests;
    bool fMean, fMedian, fCustom;
    double dblCustom;

    std::vector<std::string> list;  // group fields, the data field, the weight field
    std::vector<int32_t> lngTypes, lngSizes;
    CZValue zv;

    // per group
    std::vector<std::pair<double, double>> valid;  // (value, weight), ascending
    std::vector<double> corrections;               // the fit's: each value's decimal correction (SplitDecimal)
    double W = 0;             // the sum of their weights, taken from the moments at the group's end
    WeightedMoments moments;  // mean and central sum of squares of the valid values
    bool whole = true;
    // The fit's distinct values with their decimal corrections, the sample
    // distribution function at each, the Poisson one and the fitted normal
    // one where it was needed.
    std::vector<double> distinct, distinctCorrections;
    std::vector<long double> cumulative, poisson, normal;
    std::vector<char> evaluated;
    // The weighted median's working room.
    std::vector<StagedValue> median_;
    std::vector<double> points_;
};

std::string SignFit::Run() {
    list.assign(strFields.begin(), strFields.begin() + nG + 1);
    list.push_back(strFields.at(static_cast<size_t>(nG + 1)));
    if (fWeight) list.push_back(strFields.at(static_cast<size_t>(nG + nFields + 1)));

    // An unsorted look at the source gives the column types of the one
    // result table that every field's sorted read writes into; a source that
    // cannot be read ends the run there, before the earlier table goes. The
    // look stays open while the table is made again, so the source itself is
    // never dropped as an old result table.
    std::string result = ProbeSource();
    if (!result.empty()) return result;
    Zantels.Quarn_Msg(0, true, "Creating output table");
    result = fFit ? CreateOutputFit() : CreateOutput();
    Zantels.DataRecordset()->Close();
    if (!result.empty()) return result;
    zv.Quarn_FactorialInit();
    FieldPhases phases;
    for (int c = 1; c <= nFields; ++c) phases.fieldNames.push_back(strFields.at(static_cast<size_t>(nG + c)));
    phases.openField = [this](int c) { return OpenField(c); };
    phases.readRecords = [this](int c) { ReadRecords(c); };
    return RunFieldPhases(Zantels, phases);
}

// The types and sizes of the leading fields, and whether the source has a row.
std::string SignFit::ProbeSource() {
    std::string sql;
    try {
        for (size_t i = 1; i < list.size(); ++i) sql += (i > 1 ? ", " : "") + BracketName(list[i]);
        sql = "SELECT " + sql + " FROM " + BracketName(strUserTable);
    } catch (const vb::VbError& e) {
        return e.Description();
    }
    std::string result = Zantels.OpenDataRecordset(sql);
    if (!result.empty()) return result;
    const dao::RecordsetPtr rs = Zantels.DataRecordset();
    if (rs->Eof()) {
        rs->Close();
        return "No records found in " + strUserTable;
    }
    Zantels.Quarn_InitFieldTypes(rs, static_cast<int16_t>(nG + 1), list, lngTypes, lngSizes);
    return {};
}

// Opens the data of field c sorted by the group fields and the value.
std::string SignFit::OpenField(int c) {
    list[static_cast<size_t>(nG + 1)] = strFields.at(static_cast<size_t>(nG + c));
    return Zantels.Quarn_InitDataTable(strUserTable, list, static_cast<int16_t>(nG), lngTypes, lngSizes);
}

std::string SignFit::CreateOutput() {
    ProcScope scope(ErrStack(), "CreateOutput");
    dao::TableDefPtr tdf = NewResultTable(Zantels, OutTableName);
    int16_t ord = BuildOutputFields(
        tdf, list, lngTypes, lngSizes,
        {.groupFields = nG, .dataField = true, .count = "Count", .observations = fWeight, .missing = "Missing"});
    AddOutputField(tdf, "TestType", dao::dbText, ord, 6);
    for (const char* name : {"TestValue", "Count<Test", "Count=Test", "Count>Test", "Prob<=Test", "Prob>=Test"}) {
        AddOutputField(tdf, name, dao::dbDouble, ord);
    }
    return Zantels.Quarn_CreateTable(tdf, true);
}

std::string SignFit::CreateOutputFit() {
    ProcScope scope(ErrStack(), "CreateOutputFit");
    dao::TableDefPtr tdf = NewResultTable(Zantels, OutTableName);
    int16_t ord = BuildOutputFields(tdf, list, lngTypes, lngSizes,
                                    {.groupFields = nG, .dataField = true, .count = "Count", .observations = fWeight});
    for (const char* name : {"Mean", "StdDeviation", "Minimum", "Maximum", "Range"}) {
        AddOutputField(tdf, name, dao::dbDouble, ord);
    }
    AddOutputField(tdf, "TestType", dao::dbText, ord, 7);
    for (const char* name : {"Max_Absolute", "Max_Positive", "Max_Negative", "K-S_Z", "Prob"}) {
        AddOutputField(tdf, name, dao::dbDouble, ord);
    }
    return Zantels.Quarn_CreateTable(tdf, true);
}

void SignFit::ReadRecords(int c) {
    ProcScope scope(ErrStack(), "ReadRecords");
    GroupWalker walk(Zantels, list, static_cast<int16_t>(nG), fWeight, static_cast<int16_t>(nG + 2));
    InitData();
    walk.Walk({.record = [&](double w) { CalcData(walk, w); },
               .groupEnd = [&](const GroupValues& group,
                               int32_t records) { fFit ? WriteDataFit(c, group) : WriteData(c, group, records); },
               .groupStart = [&] { InitData(); }});
}

void SignFit::InitData() {
    valid.clear();
    corrections.clear();
    W = 0;
    moments.Clear();
    whole = true;
}

void SignFit::CalcData(const GroupWalker& walk, double w) {
    double x = 0;
    if (w <= 0 || !walk.PresentValue(static_cast<int16_t>(nG + 1), x)) return;
    const DecimalValue split = SplitDecimal(x);
    valid.emplace_back(x, w);
    if (fFit) corrections.push_back(split.correction);
    moments.Add(split, w);
    if (whole) whole = x >= 0 && x == std::floor(x);
}

void SignFit::WriteLeading(const dao::RecordsetPtr& out, int c, const GroupValues& group, const std::string& missing,
                           int32_t records) {
    out->AddNew();
    WriteGroupValues(out, strFields, group,
                     {.groupFields = nG,
                      .count = "Count",
                      .countValue = W,
                      .observations = fWeight,
                      .missing = missing,
                      .rows = records,
                      .observed = static_cast<int32_t>(valid.size())});
    out->Fields(std::string_view("DataField"))->Value(strFields.at(static_cast<size_t>(nG + c)));
}

// P(X <= k) for X binomial with n trials and probability 1/2 (n and k whole
// counts): exact up to 25 trials, else the normal approximation with
// continuity correction.
double SignFit::SignTest(double n, double k) {
    if (n > 25) {
        const double z = PreciseDifference(k + 0.5, n / 2) / (0.5 * std::sqrt(n));
        return NormalDistribution(z);
    }
    const auto trials = static_cast<int32_t>(n);
    double sum = 0;
    for (int32_t i = 0; i <= static_cast<int32_t>(k); ++i) sum += zv.Quarn_Binomial(trials, i);
    return std::pow(0.5, n) * sum;
}

void SignFit::WriteData(int c, const GroupValues& group, int32_t records) {
    ProcScope scope(ErrStack(), "WriteData");
    W = moments.Weight();
    if (!(W > 1)) return;
    const double mean = moments.Mean();
    double median = 0;
    if (fMedian) {
        if (fWeight) {
            // The first value at which the running weight reaches half the
            // whole, by the rule of the weighted percentiles.
            median_.clear();
            ExactSum total;
            for (const auto& [x, w] : valid) {
                median_.push_back({x, w});
                total.Add(w);
            }
            PercentilePoints(median_, true, 2, total.Value(), points_);
            median = points_[1];
        } else {
            const size_t n = valid.size();
            median = n % 2 == 1 ? valid[(n + 1) / 2 - 1].first : (valid[n / 2 - 1].first + valid[n / 2].first) / 2;
        }
    }
    const dao::RecordsetPtr& out = Zantels.OutputRecordset();
    const struct {
        bool on;
        const char* type;
        double value;
    } tests[] = {{fMean, "Mean", mean}, {fMedian, "Median", median}, {fCustom, "Custom", dblCustom}};
    for (const auto& t : tests) {
        if (!t.on) continue;
        SignCounts counts;
        double counted = 0;
        for (const auto& [x, w] : valid) {
            const double times = std::floor(w);
            counted += times;
            if (x < t.value) {
                counts.below.Add(w);
                counts.countedBelow += times;
            } else if (x == t.value) {
                counts.equal.Add(w);
            } else {
                counts.above.Add(w);
                counts.countedAbove += times;
            }
        }
        WriteLeading(out, c, group, "Missing", records);
        out->Fields(std::string_view("TestType"))->Value(t.type);
        SetIfFinite(out, "TestValue", t.value);
        SetIfFinite(out, "Count<Test", counts.below.Value());
        SetIfFinite(out, "Count=Test", counts.equal.Value());
        SetIfFinite(out, "Count>Test", counts.above.Value());
        // Values whose weights are all below 1 leave nothing to test.
        if (counted > 0) {
            const double n = counts.countedBelow + counts.countedAbove;
            SetIfFinite(out, "Prob<=Test", SignTest(n, counts.countedBelow));
            SetIfFinite(out, "Prob>=Test", SignTest(n, counts.countedAbove));
        }
        out->Update();
    }
}

// The fit of one group: the sample's figures and, for each distribution
// (1 uniform, 2 normal, 3 Poisson), whether it can be fitted and the largest
// and most negative difference of the distribution functions.
SignFit::Fit SignFit::FitGroup() {
    Fit f;
    SampleFigures(f);
    // The values in the moments' one reading: a field with a value not
    // typed is read as stored throughout.
    if (!moments.Typed()) std::fill(corrections.begin(), corrections.end(), 0.0);
    // The Poisson of a large mean takes the normal's form.
    const bool largeMean = whole && f.mean > 0 && f.mean >= 100000;
    if ((FitSelected(2) && f.applies[2]) || (FitSelected(3) && f.applies[3])) ExtendedFigures(f);
    FitStepwise(f, largeMean);
    FitNormalForms(f, largeMean);
    return f;
}

// The sample's mean, deviation and range, and which distributions can be
// fitted.
void SignFit::SampleFigures(Fit& f) {
    const double m = f.mean = moments.Mean();
    const WeightedMoments::Deviation spread = moments.Deviations("N-1");
    f.sd = spread.stdDeviation;
    const double minimum = f.minimum = valid.front().first;
    f.maximum = valid.back().first;
    f.range = ValueDifference(f.maximum, minimum);

    const bool poissonInts = whole && m > 0;
    const bool largeMean = poissonInts && m >= 100000;
    f.applies[1] = true;
    f.applies[2] = spread.heldDeviation > 0;
    f.applies[3] = poissonInts && (!largeMean || spread.heldDeviation > 0);
}

// The mean, less a centre at its rounded value, and the deviation in the
// extended type from the moments' sums, so that the fitted functions are
// those of the exact mean and deviation, where a Double's would move them by
// a unit in their last place.
void SignFit::ExtendedFigures(Fit& f) {
    f.centre = SplitDecimal(f.mean);
    f.meanLess = moments.ExtendedMeanLess(f.centre);
    f.deviation = moments.ExtendedDeviation();
    if (!std::isfinite(f.deviation) || !std::isfinite(f.meanLess)) {
        // Beyond the extended type: the Doubles' figures.
        f.centre = {f.mean, 0};
        f.meanLess = 0;
        f.deviation = f.sd;
    }
}

// The Poisson probability of k at a mean (and its log) in the extended type.
long double PoissonTerm(long double mean, long double lnMean, double k) {
    return std::exp(static_cast<long double>(k) * lnMean - mean - std::lgamma(static_cast<long double>(k) + 1));
}

// A difference in two Doubles, rounded once and in the extended type.
FitDifference Rounded(const Wide& d) { return {d.Value(), static_cast<long double>(d.hi) + d.lo}; }

// The uniform and (of a small mean) Poisson fits: both distribution
// functions at each distinct value, the sample's kept in distinct and
// cumulative for the normal fits. The differences are found in the extended
// type and the extremes' formed exactly at the end: the uniform's from the
// values as decimals, the Poisson's from its sum in the extended type.
void SignFit::FitStepwise(Fit& f, bool largeMean) {
    const double minimum = f.minimum;
    const bool uniform = FitSelected(1) && f.range > 0;
    const bool poissonSums = FitSelected(3) && f.applies[3] && !largeMean;
    const long double mean = static_cast<long double>(f.centre.value) + f.centre.correction + f.meanLess;
    const long double lnMean = poissonSums ? std::log(mean) : 0;
    const DecimalValue low{minimum, corrections.front()}, high{f.maximum, corrections.back()};
    const long double range = (static_cast<long double>(high.value) - low.value) +
                              (static_cast<long double>(high.correction) - low.correction);
    const long double weight = ExtendedValue(moments.HeldWeightSumAt(0));
    // Covers the error of the differences as found, some 2^-62.
    constexpr long double kSlack = 0x1p-58L;
    Extremes uniformExt, poissonExt;
    uniformExt.slack = poissonExt.slack = kSlack;
    long double P = 0;     // Poisson distribution function so far
    double nextCount = 0;  // next Poisson count to add
    ExactSum C;            // the weight so far
    long double Fprev = 0;
    double L = minimum, correctionL = low.correction;

    // Evaluates both distribution functions at L, the last distinct value;
    // the normal ones are left to NormalExtremes, which needs fewer.
    distinct.clear();
    distinctCorrections.clear();
    cumulative.clear();
    poisson.clear();
    auto evaluate = [&]() {
        const size_t j = distinct.size();
        const long double weightSoFar = ExtendedValueOf(C);
        const long double F = weightSoFar / weight;
        distinct.push_back(L);
        distinctCorrections.push_back(correctionL);
        cumulative.push_back(weightSoFar);
        if (uniform) {
            const long double G =
                ((static_cast<long double>(L) - minimum) + (static_cast<long double>(correctionL) - low.correction)) /
                range;
            uniformExt.Record(Fprev - G, j, true);
            uniformExt.Record(F - G, j, false);
        }
        if (poissonSums) {
            // The Poisson sum up to floor(L); past the mean, terms that
            // underflow a Double end it, since later ones are smaller still.
            const double top = std::floor(L);
            for (double k = nextCount; k <= top; k += 1) {
                const long double term = PoissonTerm(mean, lnMean, k);
                if (k > mean && static_cast<double>(term) == 0) break;
                P += term;
            }
            nextCount = std::max(nextCount, top + 1);
            poisson.push_back(P);
            poissonExt.Record(F - P, j, false);
        }
        Fprev = F;
    };
    for (size_t i = 0; i < valid.size(); ++i) {
        const double x = valid[i].first;
        if (x != L) {
            evaluate();
            L = x;
            correctionL = corrections[i];
        }
        C.Add(valid[i].second);
    }
    evaluate();
    // The sample function at a candidate: the running weight over the
    // whole, both held exactly.
    const long double total = ExtendedValue(C);
    const auto sample = [&](const Extremes::Candidate& c) {
        const long double weightSoFar = !c.before ? cumulative[c.at] : c.at > 0 ? cumulative[c.at - 1] : 0;
        return wide::Div(WideOf(weightSoFar), WideOf(total));
    };
    if (uniform) {
        const Wide wideRange = WideDeviation(high, low);
        f.dev[1] = uniformExt.Result([&](const Extremes::Candidate& c) {
            const Wide G = wide::Div(WideDeviation({distinct[c.at], distinctCorrections[c.at]}, low), wideRange);
            return Rounded(wide::Add(sample(c), wide::Neg(G)));
        });
    }
    if (poissonSums) {
        f.dev[3] = poissonExt.Result([&](const Extremes::Candidate& c) {
            return Rounded(wide::Add(sample(c), wide::Neg(WideOf(poisson[c.at]))));
        });
    }
    // The sample function at each value in the extended type, for the
    // normal fits.
    for (long double& F : cumulative) F /= total;
}

// The normal fit, which the Poisson of a large mean shares.
void SignFit::FitNormalForms(Fit& f, bool largeMean) {
    bool normalDone = false;
    for (int t = 2; t <= 3; ++t) {
        if (!FitSelected(t) || !f.applies[t] || !(t == 2 || (t == 3 && largeMean))) continue;
        if (!normalDone) f.dev[2] = NormalExtremes(f).Result();
        normalDone = true;
        f.dev[t] = f.dev[2];
    }
}

void SignFit::WriteDataFit(int c, const GroupValues& group) {
    ProcScope scope(ErrStack(), "WriteDataFit");
    W = moments.Weight();
    if (!(W > 1)) return;
    const Fit f = FitGroup();
    const dao::RecordsetPtr& out = Zantels.OutputRecordset();
    static const char* const names[4] = {"", "Uniform", "Normal", "Poisson"};
    for (int t = 1; t <= 3; ++t) {
        if (!FitSelected(t)) continue;
        WriteLeading(out, c, group, "", 0);
        out->Fields(std::string_view("TestType"))->Value(names[t]);
        SetIfFinite(out, "Mean", f.mean);
        SetIfFinite(out, "StdDeviation", f.sd);
        SetIfFinite(out, "Minimum", f.minimum);
        SetIfFinite(out, "Maximum", f.maximum);
        SetIfFinite(out, "Range", f.range);
        if (f.applies[t]) {
            const Extremes::Deviations& d = f.dev[t];
            // Z from D before it is rounded, so that it keeps every digit too.
            const double Z = static_cast<double>(std::sqrt(static_cast<long double>(W)) * d.extendedAbsolute);
            SetIfFinite(out, "Max_Absolute", d.absolute);
            SetIfFinite(out, "Max_Positive", d.positive);
            SetIfFinite(out, "Max_Negative", d.negative);
            SetIfFinite(out, "K-S_Z", Z);
            SetIfFinite(out, "Prob", zv.Quarn_CalcKSProb(Z));
        }
        out->Update();
    }
}

// The extremes of the differences between the sample distribution function
// and the fitted normal one (the mean and deviation of ExtendedFigures) over
// the distinct values, as a walk through all of them in order finds them,
// with the normal function evaluated at far fewer values: both functions
// rise with the value, so the normal at a stretch's ends bounds every
// difference inside it, and a stretch whose bounds cannot beat the extremes
// found so far is passed over but for its last value. A small slack covers
// rounding in the normal function; should its evaluated values ever fall by
// more than that, every value is evaluated after all.
Extremes SignFit::NormalExtremes(const Fit& f) {
    constexpr double kSlack = 1e-12;
    constexpr size_t kShortest = 8;  // stretches this short are walked through
    const size_t n = distinct.size();
    normal.assign(n, 0.0L);
    evaluated.assign(n, 0);
    auto G = [&](size_t j) {
        if (evaluated[j] == 0) {
            // The value less the mean, as decimals.
            const long double d = (static_cast<long double>(distinct[j]) - f.centre.value) +
                                  (static_cast<long double>(distinctCorrections[j]) - f.centre.correction) - f.meanLess;
            normal[j] = CZValue::NormalLowerTail(d / f.deviation);
            evaluated[j] = 1;
        }
        return normal[j];
    };
    auto before = [&](size_t j) { return j == 0 ? 0.0L : cumulative[j - 1]; };
    Extremes e;
    auto visit = [&](size_t j) {
        const long double g = G(j);
        e.Record(before(j) - g, j, true);
        e.Record(cumulative[j] - g, j, false);
    };
    // Visits values a .. b in order; the normal at a - 1 is known when a > 0.
    auto stretch = [&](auto& self, size_t a, size_t b) -> void {
        if (b - a < kShortest) {
            for (size_t j = a; j <= b; ++j) visit(j);
            return;
        }
        const long double lo = a > 0 ? G(a - 1) - kSlack : -HUGE_VALL;
        const long double hi = G(b) + kSlack;
        const bool noPositive = cumulative[b] - lo <= e.largest;
        const bool noNegative = before(a) - hi >= e.smallest;
        if (noPositive && noNegative) {
            visit(b);
            return;
        }
        const size_t m = a + (b - a) / 2;
        self(self, a, m);
        self(self, m + 1, b);
    };
    if (n > 0) stretch(stretch, 0, n - 1);

    long double last = -HUGE_VALL;
    for (size_t j = 0; j < n; ++j) {
        if (evaluated[j] == 0) continue;
        if (normal[j] < last - kSlack / 10) {
            e = Extremes();
            for (size_t k = 0; k < n; ++k) visit(k);
            break;
        }
        last = normal[j];
    }
    return e;
}

}  // namespace

std::string Quarn_SignFitTest(const std::string& OutTableName, const std::string& strUserTable, FieldNames& strFields,
                              int16_t intGroupFields, int16_t intNumFields, bool fWeightField, bool fFit,
                              std::vector<int16_t>& intFitTests, bool fMean, bool fMedian, bool fCustom,
                              double dblCustom, RunContext& Zantels) {
    ProcScope scope(ErrStack(), "Quarn_SignFitTest");
    SignFit test(Zantels, OutTableName, strUserTable, strFields, intGroupFields, intNumFields, fWeightField, fFit,
                 intFitTests, fMean, fMedian, fCustom, dblCustom);
    return test.Run();
}
