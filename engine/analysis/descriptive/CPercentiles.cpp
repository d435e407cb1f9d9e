// Percentile points of every analysed field, group by group: one row per
// point from 0 (the smallest value) to 100 (the largest).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "GroupWalker.h"
#include "RunContext.h"
#include "numeric/Numerics.h"
#include "StatsGeneral.h"
#include "analysis/AnalysisEntries.h"
#include "analysis/descriptive/CDescribe.h"
#include "analysis/descriptive/StagedSort.h"
#include "vb/Conversions.h"

namespace {

// Gathers each group's valid values and weights per field, hands the finished group to staged_ for
// sorting while the next group is read, then writes one row per percentile point. InitData must
// run before each group, and after the walk Flush writes the group still staged.
class CPercentiles {
public:
    std::string Quarn_Percentile(const std::string& OutTableName, const std::string& strUserTable,
                                 FieldNames& strFields, int16_t intGroupFields, int16_t intNumFields, bool fWeightField,
                                 const std::string& strPcntiles, RunContext& Zantels);

private:
    std::string CreateOutput(const std::string& table, const std::vector<int32_t>& types,
                             const std::vector<int32_t>& sizes);
    // What a group gathers, kept until its rows are written.
    struct GroupData {
        GroupValues group;
        // Per field: sum of weights (compensated: weights such as 0.1 add up
        // exactly) and the valid values.
        std::vector<ExactSum> sumW;
        std::vector<std::vector<StagedValue>> stage;
    };

    void InitData();
    void CalcData(double w);
    void EndGroup(const GroupValues& group);
    void WriteData(const GroupData& g);

    RunContext* zantels_ = nullptr;
    GroupWalker* walk_ = nullptr;
    FieldNames* fields_ = nullptr;
    int16_t nG_ = 0, nX_ = 0;
    bool weighted_ = false;
    // Number of divisions of 0..100, set from the option letter by PercentileGroups.
    int16_t groups_ = 0;
    // The group being read, and a finished one whose values are being
    // sorted while the next is read (its rows go out before that one's).
    StagedGroups<GroupData> staged_;
};

std::string CPercentiles::Quarn_Percentile(const std::string& OutTableName, const std::string& strUserTable,
                                           FieldNames& strFields, int16_t intGroupFields, int16_t intNumFields,
                                           bool fWeightField, const std::string& strPcntiles, RunContext& Zantels) {
    ProcScope scope(ErrStack(), "Quarn_Percentile");
    zantels_ = &Zantels;
    // Only the first character names the division.
    const std::string letter = strPcntiles.substr(0, 1);
    // Empty text is refused; other text must be found within "MQ5DP", compared without regard to
    // case, or the run returns the message instead of a table.
    if (strPcntiles.empty() || vb::InStr(1, "MQ5DP", strPcntiles, vb::vbTextCompare) == 0)
        return "Unknown percentile type: " + strPcntiles;
    fields_ = &strFields;
    nG_ = intGroupFields;
    nX_ = intNumFields;
    weighted_ = fWeightField;
    groups_ = PercentileGroups(letter);

    std::vector<int32_t> types, sizes;
    // The groups' values are held in memory; the result rows go out in one
    // transaction.
    return RunAnalysisPhases(
        Zantels,
        {.openSource =
             [&] { return Zantels.Quarn_InitDataTable(strUserTable, strFields, intGroupFields, types, sizes); },
         .createOutput = [&] { return CreateOutput(OutTableName, types, sizes); },
         .readRecords =
             [&] {
                 // Sizes the first group's vectors before any record arrives; later groups are
                 // reset by groupStart.
                 InitData();
                 GroupWalker walk(Zantels, strFields, nG_, weighted_, static_cast<int16_t>(nG_ + nX_ + 1));
                 walk_ = &walk;
                 walk.Walk({.record = [this](double w) { CalcData(w); },
                            .groupEnd = [this](const GroupValues& g, int32_t) { EndGroup(g); },
                            .groupStart = [this] { InitData(); }});
                 // The last finished group is still staged when the walk ends, and only this call
                 // writes its rows.
                 staged_.Flush([this](const GroupData& g) { WriteData(g); });
                 walk_ = nullptr;
             }});
}

std::string CPercentiles::CreateOutput(const std::string& table, const std::vector<int32_t>& types,
                                       const std::vector<int32_t>& sizes) {
    ProcScope scope(ErrStack(), "CreateOutput");
    RunContext& z = *zantels_;
    dao::TableDefPtr tdf = NewResultTable(z, table);
    int16_t ord = BuildOutputFields(tdf, *fields_, types, sizes, {.groupFields = nG_, .dataField = true});
    AddOutputField(tdf, "Percentile", dao::dbDouble, ord);
    AddOutputField(tdf, "Value", dao::dbDouble, ord);
    return z.Quarn_CreateTable(tdf, true);
}

void CPercentiles::InitData() {
    const size_t fields = static_cast<size_t>(nX_) + 1;
    staged_.current.sumW.assign(fields, ExactSum());
    // resize then clear keeps each field's vector capacity from group to group.
    staged_.current.stage.resize(fields);
    for (auto& values : staged_.current.stage) values.clear();
    StagedSort::Prepare(staged_.current.stage);
}

void CPercentiles::CalcData(double w) {
    // A record with zero or negative weight is left out of both the total and the staged values.
    if (w <= 0) return;
    for (int16_t k = 1; k <= nX_; ++k) {
        double x = 0;
        if (!walk_->PresentValue(static_cast<int16_t>(nG_ + k), x)) continue;
        staged_.current.sumW[static_cast<size_t>(k)].Add(w);
        // Values are kept in arrival order with their weights; Quarn_CalcPcntiles needs them
        // ascending, which staging provides before WriteData sees them.
        staged_.current.stage[static_cast<size_t>(k)].push_back({x, w});
    }
}

void CPercentiles::EndGroup(const GroupValues& group) {
    // The group's key values are copied into the gathered data because the rows are written later,
    // after the next group has begun.
    staged_.current.group = group;
    // Passing the group on may first write the previously staged group through WriteData, so rows
    // keep the source's group order.
    staged_.End(true, [this](const GroupData& g) { WriteData(g); });
}

void CPercentiles::WriteData(const GroupData& g) {
    ProcScope scope(ErrStack(), "WriteData");
    const dao::RecordsetPtr& rs = zantels_->OutputRecordset();
    // Integer step between labelled points: for example groups_ = 4 gives 25, so rows are labelled
    // 0, 25, 50, 75 and 100.
    const int16_t step = static_cast<int16_t>(100 / groups_);
    // groups_+1 points, reused for every field; Quarn_CalcPcntiles fills them each time.
    std::vector<double> points(static_cast<size_t>(groups_) + 1, 0.0);
    for (int16_t k = 1; k <= nX_; ++k) {
        const double total = g.sumW[static_cast<size_t>(k)].Value();
        // A field with no positive weight in the group writes no rows; the negated test also skips
        // a NaN total.
        if (!(total > 0)) continue;
        // The compensated sum of weights is passed as the total against which the points are
        // placed.
        CDescribe::Quarn_CalcPcntiles(g.stage[static_cast<size_t>(k)], weighted_, groups_, total, points);
        for (int16_t o = 0; o <= groups_; ++o) {
            rs->AddNew();
            WriteGroupValues(rs, *fields_, g.group, {.groupFields = nG_, .dataFieldOf = nG_ + k});
            rs->Fields(std::string_view("Percentile"))->Value(static_cast<double>(o * step));
            rs->Fields(std::string_view("Value"))->Value(points[static_cast<size_t>(o)]);
            rs->Update();
        }
    }
}

}  // namespace

std::string Quarn_Percentile(const std::string& OutTableName, const std::string& strUserTable, FieldNames& strFields,
                             int16_t intGroupFields, int16_t intNumFields, bool fWeightField,
                             const std::string& strPcntiles, RunContext& Zantels) {
    // A new CPercentiles per call keeps one run's staged groups and options out of the next.
    CPercentiles percentiles;
    return percentiles.Quarn_Percentile(OutTableName, strUserTable, strFields, intGroupFields, intNumFields,
                                        fWeightField, strPcntiles, Zantels);
}
