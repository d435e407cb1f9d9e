// Field comparison: within each group, one Y field against each X field, pair
// by pair: order counts, means, the spread of the difference, covariance,
// correlation and a paired t test. Every sum carries the row's weight.
#include <cmath>
#include <vector>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "GroupWalker.h"
#include "RunContext.h"
#include "StatsGeneral.h"
#include "analysis/PairedSums.h"
#include "analysis/AnalysisEntries.h"
#include "analysis/ValueAsRead.h"
#include "numeric/CZValue.h"
#include "numeric/WeightedMoments.h"
#include "vb/Conversions.h"

namespace {

// Holds one run's state. The options are read once in Quarn_Compare, types_ and sizes_ are filled
// by the source-opening phase, and sums_ is reset at each group start and written out at each
// group end.
class CCompare {
public:
    // The arguments are stored as members first, because the phase lambdas call CreateOutput and
    // ReadRecords, which read them.
    std::string Quarn_Compare(const std::string& OutTableName, FieldNames& strFields, int16_t intGroupFields,
                              int16_t intNumFields, bool fWeightField, const std::string& strOptions,
                              const std::string& strUserTable, RunContext& Zantels);

private:
    void CalcData(const GroupWalker& walk, double w);
    std::string CreateOutput(const std::string& OutTableName);
    void InitData();
    void ReadRecords();
    void WriteData(const GroupValues& group, int32_t lngRecords);

    RunContext* z_ = nullptr;
    FieldNames* fields_ = nullptr;
    int16_t g_ = 0, n_ = 0;
    bool weighted_ = false;
    bool counts_ = false, means_ = false, corr_ = false, ttest_ = false;
    // Set by CreateOutput and reused by WriteData, so each row's count goes into the very column
    // that was created.
    std::string countName_;
    std::vector<int32_t> types_, sizes_;
    // One-based: entry k holds the pairs of X field k with Y. Entry 0 is allocated but unused.
    std::vector<PairedSums> sums_;
    const GroupValues* group_ = nullptr;
    dao::RecordsetPtr data_, out_;
    CZValue prob_;
};

std::string CCompare::Quarn_Compare(const std::string& OutTableName, FieldNames& strFields, int16_t intGroupFields,
                                    int16_t intNumFields, bool fWeightField, const std::string& strOptions,
                                    const std::string& strUserTable, RunContext& Zantels) {
    ProcScope scope(ErrStack(), "Quarn_Compare");
    z_ = &Zantels;
    fields_ = &strFields;
    g_ = intGroupFields;
    n_ = intNumFields;
    weighted_ = fWeightField;
    // Letters 0 to 3 switch on counts, means, correlation and the t test. A short option text
    // leaves the later ones off, so "YY" gives counts and means only.
    counts_ = OptionLetterIs(strOptions, 0, 'Y');
    means_ = OptionLetterIs(strOptions, 1, 'Y');
    corr_ = OptionLetterIs(strOptions, 2, 'Y');
    ttest_ = OptionLetterIs(strOptions, 3, 'Y');

    return RunAnalysisPhases(
        Zantels,
        {.openSource = [&] { return Zantels.Quarn_InitDataTable(strUserTable, strFields, g_, types_, sizes_); },
         .createOutput = [&] { return CreateOutput(OutTableName); },
         .readRecords = [&] { ReadRecords(); }});
}

std::string CCompare::CreateOutput(const std::string& OutTableName) {
    ProcScope scope(ErrStack(), "CreateOutput");
    dao::TableDefPtr tdf = NewResultTable(*z_, OutTableName);
    // The field list runs group fields 1..g, then the X fields g+1..g+n, then Y at g+n+1. For
    // example, Y named Sales gives the column Count_of_Sales, cut to 64 characters.
    const std::string& y = fields_->at(static_cast<size_t>(g_ + n_ + 1));
    countName_ = vb::LeftChars("Count_of_" + y, 64);
    int16_t ordinal = BuildOutputFields(
        tdf, *fields_, types_, sizes_,
        {.groupFields = g_, .dataField = true, .count = countName_, .observations = weighted_, .missing = "Missing"});
    auto add = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) AddOutputField(tdf, name, dao::dbDouble, ordinal);
    };
    if (counts_) add({"Count<Y", "Count=Y", "Count>Y"});
    if (means_) add({"MeanX", "MeanY", "MeanDiff", "StdDevDiff"});
    if (corr_) add({"Covariance", "Correlation", "R-Square"});
    if (ttest_) add({"T-DF", "Paired_t-Value", "Prob_(1-tail)", "Prob_(2-tail)"});
    std::string result = z_->Quarn_CreateTable(tdf, true);
    // out_ is set only when table creation returns no error text.
    if (result.empty()) out_ = z_->OutputRecordset();
    return result;
}

// Sized n+1 so that X field k sits at index k. Runs before the walk and again at each group start,
// so every group's sums start empty.
void CCompare::InitData() { sums_.assign(static_cast<size_t>(n_) + 1, PairedSums{}); }

void CCompare::ReadRecords() {
    ProcScope scope(ErrStack(), "ReadRecords");
    data_ = z_->DataRecordset();
    InitData();
    GroupWalker walk(*z_, *fields_, g_, weighted_, static_cast<int16_t>(g_ + n_ + 2));
    walk.Walk({.record = [&](double w) { CalcData(walk, w); },
               .groupEnd = [&](const GroupValues& group, int32_t records) { WriteData(group, records); },
               .groupStart = [&] { InitData(); }});
}

void CCompare::CalcData(const GroupWalker& walk, double w) {
    // A weight of zero or below adds nothing, not even to the pair count, so such a record counts
    // toward Missing (rows - observed) in WriteData.
    if (w <= 0) return;
    double y;  // PresentValue sets it, and x below, where it gives true
    const auto yPos = static_cast<int16_t>(g_ + n_ + 1);
    // A missing Y drops the record for every X field, while a missing X below drops only its own
    // pair.
    if (!walk.PresentValue(yPos, y)) return;
    const DecimalValue yValue = ValueAsRead(walk, yPos, y);
    // The X fields lie just before Y, their sums from entry 1.
    PairedSums* sums = &sums_[1];
    // The pointer advances with xPos whether or not X is present. With g=1 and n=2, Y is at 4, and
    // X fields 2 and 3 feed sums_[1] and sums_[2].
    for (auto xPos = static_cast<int16_t>(g_ + 1); xPos < yPos; ++xPos, ++sums) {
        double x;
        if (walk.PresentValue(xPos, x)) sums->Add(ValueAsRead(walk, xPos, x), yValue, w);
    }
}

// Writes one row per X field in each group, even when that field has no valid pairs. Such a row
// holds only the leading values: a count of 0, and Missing equal to every record of the group.
void CCompare::WriteData(const GroupValues& group, int32_t lngRecords) {
    ProcScope scope(ErrStack(), "WriteData");
    group_ = &group;
    for (int16_t k = 1; k <= n_; ++k) {
        const PairedSums& s = sums_[static_cast<size_t>(k)];
        const WeightedCoMoments& m = s.moments;
        const double W = s.Weight();
        out_->AddNew();
        WriteGroupValues(out_, *fields_, *group_,
                         {.groupFields = g_,
                          .dataFieldOf = g_ + k,
                          .count = countName_,
                          .countValue = W,
                          .observations = weighted_,
                          .missing = "Missing",
                          .rows = lngRecords,
                          .observed = s.Count()});
        if (W > 0) {
            // Values near the largest Double: a statistic a Double cannot
            // hold is named, as Describe names its own.
            const std::string& field = fields_->at(static_cast<size_t>(g_ + k));
            auto set = [&](std::string_view column, double value) { SetOrOverflow(out_, column, value, field); };
            if (counts_) {
                // The counts go through SetIfFinite, so they are never tested for overflow.
                SetIfFinite(out_, "Count<Y", s.below.Value());
                SetIfFinite(out_, "Count=Y", s.equal.Value());
                SetIfFinite(out_, "Count>Y", s.above.Value());
            }
            if (means_) {
                set("MeanX", m.MeanX());
                set("MeanY", m.MeanY());
                set("MeanDiff", s.MeanDifference());
            }
            // The spread, covariance and t test need more than one unit of weight. T-DF is W - 1,
            // so a single pair of weight 1 gets means but nothing below.
            if (W > 1) {
                // The spread of the differences x - y, accumulated as such.
                const double sdd = s.DifferenceDeviation();
                // Requiring sdd > 0 leaves StdDevDiff empty both for zero spread and for a NaN.
                if (means_ && sdd > 0) set("StdDevDiff", sdd);
                if (corr_) {
                    set("Covariance", m.Covariance());
                    if (const auto r = m.Correlation()) {
                        SetIfFinite(out_, "Correlation", *r);
                        // Uses the moments' own R-square where they give one, otherwise r squared.
                        SetIfFinite(out_, "R-Square", m.RSquare().value_or(*r * *r));
                    }
                }
                if (ttest_) {
                    SetIfFinite(out_, "T-DF", W - 1);
                    if (const auto paired = s.PairedT()) {
                        const double t = *paired;
                        const double p = prob_.Quarn_CalcProb("T", t, W - 1, 0);
                        SetIfFinite(out_, "Paired_t-Value", t);
                        // p is written as the two-tailed probability, and half of it as the
                        // one-tailed one.
                        SetIfFinite(out_, "Prob_(1-Tail)", p / 2);
                        SetIfFinite(out_, "Prob_(2-Tail)", p);
                    }
                }
            }
        }
        // Update runs whatever the guards above skipped, so the row is always stored.
        out_->Update();
    }
}

}  // namespace

std::string Quarn_Compare(const std::string& OutTableName, const std::string& strUserTable, FieldNames& strFields,
                          int16_t intGroupFields, int16_t intNumFields, bool fWeightField,
                          const std::string& strOptions, RunContext& Zantels) {
    // A fresh object per call, so no state carries over between runs. The wrapper reorders the
    // arguments into the member's order.
    CCompare analysis;
    return analysis.Quarn_Compare(OutTableName, strFields, intGroupFields, intNumFields, fWeightField, strOptions,
                                  strUserTable, Zantels);
}
