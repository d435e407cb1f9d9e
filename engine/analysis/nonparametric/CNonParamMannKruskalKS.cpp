// Mann-Whitney rank-sum and two-sample Kolmogorov-Smirnov tests for every
// pair of compare values, and the Kruskal-Wallis test over all of them, per
// group of the group fields and analysed field. The accepted values of a
// group are held in memory and ranked with the shared tie-averaging ranker:
// a record counts as many times as the whole part of its weight, in the ranks
// and in every count the tests are formed from; Count and Cases are the
// weights as they are.
#include <algorithm>
#include <cmath>
#include <set>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "RunContext.h"
#include "analysis/AnalysisEntries.h"
#include "analysis/nonparametric/CompareSamples.h"
#include "GroupWalker.h"
#include "StatsGeneral.h"
#include "analysis/nonparametric/NormalTails.h"
#include "analysis/nonparametric/TwoSampleMath.h"
#include "numeric/CZValue.h"
#include "numeric/Numerics.h"
#include "vb/VbError.h"

namespace {

// Run first lists the compare values, then opens the source and creates the tables, then walks the
// records group by group. CalcData files each present value under its analysed field with its
// sample position, and the (g, f) tables count, weigh and whole-weigh it. At each group's end
// WriteData sorts every field's values once, and either the Kruskal-Wallis writer or the pairwise
// Mann-Whitney/Kolmogorov-Smirnov writer turns them into rows.
class MannKruskalKS {
public:
    // The table names and the user table are held as references to the caller's strings, so those
    // strings must outlive the object; a non-empty second table name turns on the Kruskal-Wallis
    // detail rows.
    MannKruskalKS(RunContext& z, const std::string& out, const std::string& out2, const std::string& table,
                  FieldNames& fields, int groupCount, int fieldCount, bool weighted, bool mann, bool ks, bool kruskal)
        : Zantels(z), OutTableName(out), OutTableName2(out2), strUserTable(table), strFields(fields),
          samples(fields, groupCount), nFields(fieldCount), fWeight(weighted), fMann(mann), fKS(ks), fKruskal(kruskal),
          fDetail(!out2.empty()) {}

    std::string Run();

private:
    std::string CreateOutput();
    std::string CreateKruskalWallis();
    std::string CreateKruskalDetail();
    void ReadRecords();
    void InitData();
    void CalcData(const GroupWalker& walk, double w);
    void WriteData(const GroupValues& group, int32_t records);
    void WriteMannKS(const GroupValues& group);
    void WritePair(const GroupValues& group, int f, int g1, int g2);
    void WriteMannWhitney(const dao::RecordsetPtr& out, int f, const PairBlocks& b, double n1, double n2);
    void WriteKolmogorovSmirnov(const dao::RecordsetPtr& out, const PairBlocks& b, double n1, double n2);
    void SetOrNote(const dao::RecordsetPtr& rs, std::string_view column, double value, int f);
    void ReportBeyond();
    void WriteKruskalWallis(GroupValues group, int32_t records);
    // The name of the f-th analysed field, looked up through its column position in strFields; it
    // keys the statistics reported as beyond a Double.
    const std::string& FieldName(int f) const { return strFields.at(static_cast<size_t>(samples.ValueAt(f))); }
    // Row-major index into the per (g, f) tables: each sample g takes a row of nFields + 1 cells.
    // For example, with nFields = 3, g = 2 and f = 1 this gives 2 * 4 + 1 = 9; row 0 and column 0
    // are never filled, since samples and fields count from 1.
    size_t Cell(int g, int f) const {
        return static_cast<size_t>(g) * static_cast<size_t>(nFields + 1) + static_cast<size_t>(f);
    }

    RunContext& Zantels;
    const std::string& OutTableName;
    const std::string& OutTableName2;
    const std::string& strUserTable;
    FieldNames& strFields;
    CompareSamples samples;
    int nFields;
    bool fWeight, fMann, fKS, fKruskal, fDetail;

    // Set by Run from the compare values found; it sizes the per-group tables, which InitData
    // therefore must not build before Run has set it.
    int n = 0;  // compare values
    CZValue zv;
    dao::RecordsetPtr detail;

    // per group
    std::vector<std::vector<Observation>> values;  // per analysed field
    // Records per cell, each counted once whatever its weight.
    std::vector<int32_t> count;                    // per (g, f)
    std::vector<ExactSum> weightSum;               // per (g, f): the weights
    std::vector<ExactSum> wholeSum;                // per (g, f): their whole parts
    // Statistics (column, field) beyond a Double, left empty: reported once.
    std::set<std::pair<std::string, std::string>> beyond;
};

std::string MannKruskalKS::Run() {
    Zantels.Quarn_Msg(0, true, "Retrieving comparison values");
    // With no compare values found the run stops here, before the source is opened or any table is
    // created.
    n = samples.Find(strUserTable, Zantels);
    if (n < 1) return "Problem with input table";

    std::vector<int32_t> types, sizes;
    const std::string result = RunAnalysisPhases(
        Zantels,
        {.openSource =
             [&] {
                 // The compare field's position is passed as the count of leading columns, so the
                 // types and sizes cover the group fields through the compare field.
                 return Zantels.Quarn_InitDataTable(strUserTable, strFields, static_cast<int16_t>(samples.CompareAt()),
                                                    types, sizes);
             },
         .createOutput =
             [&] {
                 std::string text;
                 // The pair table is created only for Mann-Whitney or Kolmogorov-Smirnov; the
                 // Kruskal-Wallis branch below then builds its own table and returns its own
                 // result.
                 if (fMann || fKS) text = CreateOutput();
                 if (fKruskal) {
                     // The detail table is created before the main Kruskal-Wallis table, and it is
                     // opened for writing only once both have been created.
                     if (fDetail) text = CreateKruskalDetail();
                     if (text.empty()) text = CreateKruskalWallis();
                     if (text.empty() && fDetail) {
                         detail = OpenResultTable(Zantels.OutputDatabase(), OutTableName2);
                         // Held in the engine's second slot, so the engine can close it if the run
                         // fails.
                         Zantels.OutputRecordset2(detail);
                     }
                 }
                 return text;
             },
         // The group's values are held in memory; the transaction covers the
         // result rows.
         .readRecords = [&] { ReadRecords(); },
         .afterRecords =
             [&] {
                 // The count of records whose compare value is not among the listed ones; they
                 // were dropped in CalcData.
                 if (samples.Unlisted() > 0) {
                     // Reported once, without stopping the run.
                     Zantels.Quarn_Msg(0, true,
                                       std::to_string(samples.Unlisted()) +
                                           " records with a compare value not in the list of values were left out");
                 }
                 ReportBeyond();
             }});
    // The detail table is closed and the engine's slot cleared after the phases end, whatever the
    // result they returned.
    if (detail) {
        detail->Close();
        Zantels.OutputRecordset2(nullptr);
    }
    return result;
}

std::string MannKruskalKS::CreateOutput() {
    ProcScope scope(ErrStack(), "CreateOutput");
    dao::TableDefPtr tdf = NewResultTable(Zantels, OutTableName);
    int16_t ord = samples.BuildPairColumns(tdf, {.count = "Count"});
    AddOutputField(tdf, "Cases-1", dao::dbDouble, ord);
    AddOutputField(tdf, "Cases-2", dao::dbDouble, ord);
    if (fMann) {
        for (const char* name : {"SumRank-1", "SumRank-2", "MeanRank-1", "MeanRank-2", "Ties", "TiedGroups", "SumTies",
                                 "MW_U", "MW_U_Prime", "MW_W", "MW_Z", "MW_Prob", "MW_Z_(ties)", "MW_Prob_(ties)"}) {
            AddOutputField(tdf, name, dao::dbDouble, ord);
        }
    }
    if (fKS) {
        for (const char* name : {"KS_MaxAbsoluteDiff", "KS_MaxPosDiff", "KS_MaxNegDiff", "KS_Z", "KS_Prob"}) {
            AddOutputField(tdf, name, dao::dbDouble, ord);
        }
    }
    return Zantels.Quarn_CreateTable(tdf, true);
}

std::string MannKruskalKS::CreateKruskalWallis() {
    ProcScope scope(ErrStack(), "CreateKruskalWallis");
    dao::TableDefPtr tdf = NewResultTable(Zantels, OutTableName);
    // Unlike the pair table, this one carries observation and Missing columns, because each row
    // covers one field over all of the samples.
    int16_t ord = samples.BuildColumns(tdf, {.count = "Count", .observations = fWeight, .missing = "Missing"});
    for (const char* name : {"Groups", "Ties", "TiedGroups", "SumTies", "H", "Prob", "H_(ties)", "Prob_(ties)"}) {
        AddOutputField(tdf, name, dao::dbDouble, ord);
    }
    return Zantels.Quarn_CreateTable(tdf, true);
}

std::string MannKruskalKS::CreateKruskalDetail() {
    ProcScope scope(ErrStack(), "CreateKruskalDetail");
    dao::TableDefPtr tdf = NewResultTable(Zantels, OutTableName2);
    // A row per sample: the compare field is one of its group columns.
    int16_t ord = samples.BuildColumns(tdf, {.count = "Count", .observations = fWeight}, true);
    AddOutputField(tdf, "SumRanks", dao::dbDouble, ord);
    AddOutputField(tdf, "MeanRank", dao::dbDouble, ord);
    return Zantels.Quarn_CreateTable(tdf, false);
}

void MannKruskalKS::ReadRecords() {
    ProcScope scope(ErrStack(), "ReadRecords");
    // The weight field follows the analysed fields, at the position after the last of them.
    GroupWalker walk(Zantels, strFields, static_cast<int16_t>(samples.GroupFields()), fWeight,
                     static_cast<int16_t>(samples.ValueAt(nFields + 1)));
    // Sizes the tables for the first group; groupStart clears them again before each later group.
    InitData();
    walk.Walk({.record = [&](double w) { CalcData(walk, w); },
               .groupEnd = [&](const GroupValues& group, int32_t records) { WriteData(group, records); },
               .groupStart = [&] { InitData(); }});
}

void MannKruskalKS::InitData() {
    // Index 0 stays empty, because the analysed fields are numbered from 1.
    values.assign(static_cast<size_t>(nFields) + 1, {});
    count.assign(static_cast<size_t>(n + 1) * static_cast<size_t>(nFields + 1), 0);
    weightSum.assign(count.size(), {});
    wholeSum.assign(count.size(), {});
    samples.StartGroup();
}

void MannKruskalKS::CalcData(const GroupWalker& walk, double w) {
    if (w <= 0) return;
    // A position of 0 means the record's compare value gives no sample, so the record is dropped
    // from every field.
    const int position = samples.SampleOf(walk);
    if (position == 0) return;
    for (int f = 1; f <= nFields; ++f) {
        double x = 0;
        // A missing value drops the record from this field only, so each field keeps its own set
        // of records.
        if (!walk.PresentValue(static_cast<int16_t>(samples.ValueAt(f)), x)) continue;
        count[Cell(position, f)] += 1;
        weightSum[Cell(position, f)].Add(w);
        // Only the whole part of the weight is ranked. For example, a weight of 2.7 adds 2.7 here
        // to weightSum and 2 to wholeSum, while a weight of 0.5 adds 0, which leaves the sample
        // weighed but without a ranked observation.
        wholeSum[Cell(position, f)].Add(std::floor(w));
        values[static_cast<size_t>(f)].push_back({x, position, w});
    }
}

void MannKruskalKS::WriteData(const GroupValues& group, int32_t records) {
    ProcScope scope(ErrStack(), "WriteData");
    for (int f = 1; f <= nFields; ++f) {
        auto& obs = values[static_cast<size_t>(f)];
        // Each field is sorted by value once per group, before either test reads its values.
        std::sort(obs.begin(), obs.end(), [](const Observation& a, const Observation& b) { return a.x < b.x; });
    }
    // Kruskal-Wallis takes precedence: when it is selected, no Mann-Whitney or Kolmogorov-Smirnov
    // rows are written.
    if (fKruskal) {
        WriteKruskalWallis(group, records);
    } else if (fMann || fKS) {
        WriteMannKS(group);
    }
}

void MannKruskalKS::WriteMannKS(const GroupValues& group) {
    ProcScope scope(ErrStack(), "WriteMannKS");
    // A sample without a ranked observation (every weight below 1) is no
    // side of a test, as an empty one.
    for (int f = 1; f <= nFields; ++f) {
        // Only pairs with g1 < g2 are visited, so each unordered pair gives one row; with n = 3
        // the rows are (1,2), (1,3) and (2,3).
        for (int g1 = 1; g1 <= n; ++g1) {
            if (!(wholeSum[Cell(g1, f)].Value() > 0)) continue;
            for (int g2 = g1 + 1; g2 <= n; ++g2) {
                if (wholeSum[Cell(g2, f)].Value() > 0) WritePair(group, f, g1, g2);
            }
        }
    }
}

// One row: samples g1 and g2 of field f. Count and Cases are the weights,
// the tests are formed from the whole counts n1 and n2.
void MannKruskalKS::WritePair(const GroupValues& group, int f, int g1, int g2) {
    // N1 and N2 are the raw weight sums, while n1 and n2 are the whole counts. For example,
    // weights of 2.7 and 1.2 in sample 1 give N1 = 3.9 but n1 = 3.
    const double N1 = weightSum[Cell(g1, f)].Value();
    const double N2 = weightSum[Cell(g2, f)].Value();
    // The count of both samples is their weights' exact sum rounded once.
    ExactSum both = weightSum[Cell(g1, f)];
    both.Add(weightSum[Cell(g2, f)]);
    const double n1 = wholeSum[Cell(g1, f)].Value();
    const double n2 = wholeSum[Cell(g2, f)].Value();
    // Walks the pair's observations out of the field's sorted list, told which of the two tests
    // need blocks formed.
    const PairBlocks blocks = WalkPair(values[static_cast<size_t>(f)], g1, g2, n1, n2, fMann, fKS);
    Zantels.Quarn_Msg(0, true,
                      "Analyzing field: " + std::to_string(f) + ", Group 1: " + std::to_string(g1) +
                          ", Group 2: " + std::to_string(g2));
    const dao::RecordsetPtr& out = Zantels.OutputRecordset();
    out->AddNew();
    // The count written is the exact sum of both samples' weights, rounded only once here.
    samples.WritePair(out, group, f, g1, g2, {.count = "Count", .countValue = both.Value()});
    SetIfFinite(out, "Cases-1", N1);
    SetIfFinite(out, "Cases-2", N2);
    if (fMann) WriteMannWhitney(out, f, blocks, n1, n2);
    if (fKS) WriteKolmogorovSmirnov(out, blocks, n1, n2);
    out->Update();
}

void MannKruskalKS::WriteMannWhitney(const dao::RecordsetPtr& out, int f, const PairBlocks& b, double n1, double n2) {
    const MannWhitney mw = MannWhitneyU(b, n1, n2);
    SetOrNote(out, "SumRank-1", b.R1, f);
    SetOrNote(out, "SumRank-2", b.R2, f);
    SetIfFinite(out, "MeanRank-1", b.meanRank1);
    SetIfFinite(out, "MeanRank-2", b.meanRank2);
    SetIfFinite(out, "Ties", b.ties);
    SetIfFinite(out, "TiedGroups", b.tieSums.tg);
    SetOrNote(out, "SumTies", mw.sumTies, f);
    SetOrNote(out, "MW_U", mw.U, f);
    SetOrNote(out, "MW_U_Prime", mw.UPrime, f);
    SetOrNote(out, "MW_W", mw.W, f);
    // Z is absent when the code computing it gives none; its two cells then stay Null.
    if (mw.Z) {
        SetIfFinite(out, "MW_Z", *mw.Z);
        SetIfFinite(out, "MW_Prob", NormalTwoTails(zv, *mw.Z));
    }
    if (mw.ZTies) {
        SetIfFinite(out, "MW_Z_(ties)", *mw.ZTies);
        SetIfFinite(out, "MW_Prob_(ties)", NormalTwoTails(zv, *mw.ZTies));
    }
}

void MannKruskalKS::WriteKolmogorovSmirnov(const dao::RecordsetPtr& out, const PairBlocks& b, double n1, double n2) {
    const KolmogorovSmirnov ks = KolmogorovSmirnovD(b, n1, n2);
    SetIfFinite(out, "KS_MaxAbsoluteDiff", ks.D);
    SetIfFinite(out, "KS_MaxPosDiff", b.dPos);
    SetIfFinite(out, "KS_MaxNegDiff", b.dNeg);
    SetIfFinite(out, "KS_Z", ks.Z);
    // The Kolmogorov-Smirnov probability is taken from Z alone, not from the counts.
    SetIfFinite(out, "KS_Prob", zv.Quarn_CalcKSProb(ks.Z));
}

// Only whole counts of weights far above 1 take a rank sum, U or tie term
// beyond the largest Double; the tests themselves are still formed. Such a
// cell is left empty, and the run reports it once per statistic and field.
void MannKruskalKS::SetOrNote(const dao::RecordsetPtr& rs, std::string_view column, double value, int f) {
    // An infinite value is recorded under its column and field name, so it is reported once
    // however many groups or pairs hit it. Any other value goes to SetIfFinite.
    if (std::isinf(value)) {
        beyond.emplace(std::string(column), FieldName(f));
        return;
    }
    SetIfFinite(rs, column, value);
}

void MannKruskalKS::ReportBeyond() {
    // The message names the weight field when there is one.
    const std::string weights =
        fWeight ? "the weights of [" + strFields.at(static_cast<size_t>(samples.ValueAt(nFields + 1))) + "]"
                : "the weights";
    for (const auto& [column, field] : beyond) {
        Zantels.Quarn_Msg(0, true,
                          "The " + column + " of the field [" + field +
                              "] is beyond the largest number a result can hold (about 1.8E+308), for " + weights +
                              " are too large for it: its cells are left empty");
    }
}

// The group is taken by value because the compare column is written into it for each detail row;
// the caller's copy is left as it was.
void MannKruskalKS::WriteKruskalWallis(GroupValues group, int32_t records) {
    ProcScope scope(ErrStack(), "WriteKruskalWallis");
    const dao::RecordsetPtr& out = Zantels.OutputRecordset();
    for (int f = 1; f <= nFields; ++f) {
        const SampleRanks ranks = RankSamples(values[static_cast<size_t>(f)], n);
        const KruskalWallis kw = KruskalWallisH(ranks);
        if (fDetail) {
            for (int g = 1; g <= n; ++g) {
                const auto gi = static_cast<size_t>(g);
                // A sample without positive weight in this field gets no detail row.
                if (!(ranks.weight[gi] > 0)) continue;
                // The compare value of the row goes into the compare column.
                const auto compareAt = static_cast<size_t>(samples.CompareAt());
                // Grows the group values up to the compare column, so the detail row carries the
                // sample's compare value next to the group values.
                group.resize(compareAt + 1);
                group[compareAt] = samples.Sample(g);
                detail->AddNew();
                WriteGroupValues(detail, strFields, group,
                                 {.groupFields = samples.CompareAt(),
                                  .dataFieldOf = samples.ValueAt(f),
                                  .count = "Count",
                                  .countValue = ranks.weight[gi],
                                  .observations = fWeight,
                                  .observed = ranks.records[gi]});
                SetOrNote(detail, "SumRanks", ranks.rankSum[gi], f);
                SetIfFinite(detail, "MeanRank", ranks.meanRank[gi]);
                detail->Update();
            }
        }

        // The records used for this field are summed over every sample, and they are written as
        // the observed count beside the group's row total.
        int32_t used = 0;
        for (int g = 1; g <= n; ++g) used += count[Cell(g, f)];
        out->AddNew();
        WriteGroupValues(out, strFields, group,
                         {.groupFields = samples.GroupFields(),
                          .dataFieldOf = samples.ValueAt(f),
                          .count = "Count",
                          .countValue = ranks.count,
                          .observations = fWeight,
                          .missing = "Missing",
                          .rows = records,
                          .observed = used});
        // The number of samples the test was formed from, as KruskalWallisH reports it.
        SetIfFinite(out, "Groups", kw.k);
        SetIfFinite(out, "Ties", ranks.ties);
        SetIfFinite(out, "TiedGroups", ranks.tieSums.tg);
        SetOrNote(out, "SumTies", ranks.SumTies(), f);
        // With fewer than two compare values the test is undefined: H, its
        // tie-corrected form and both probabilities stay Null.
        if (kw.H) {
            SetIfFinite(out, "H", *kw.H);
            SetIfFinite(out, "Prob", zv.Quarn_CalcProb("C", *kw.H, kw.k - 1, 0));
        }
        if (kw.HTies) {
            SetIfFinite(out, "H_(ties)", *kw.HTies);
            // The tie-corrected probability is asked for only when H_(ties) is finite.
            if (std::isfinite(*kw.HTies))
                SetIfFinite(out, "Prob_(ties)", zv.Quarn_CalcProb("C", *kw.HTies, kw.k - 1, 0));
        }
        out->Update();
    }
}

}  // namespace

// The three test flags arrive as integers, and any nonzero value turns that test on.
std::string Quarn_MannKSKruskal(const std::string& OutTableName, const std::string& OutTableName2,
                                const std::string& strUserTable, FieldNames& strFields, int16_t intGroupFields,
                                int16_t intNumFields, bool fWeightField, int16_t Mann_b, int16_t KS_b,
                                int16_t Kruskal_b, RunContext& Zantels) {
    ProcScope scope(ErrStack(), "Quarn_MannKSKruskal");
    MannKruskalKS test(Zantels, OutTableName, OutTableName2, strUserTable, strFields, intGroupFields, intNumFields,
                       fWeightField, Mann_b != 0, KS_b != 0, Kruskal_b != 0);
    return test.Run();
}
