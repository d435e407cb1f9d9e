// Frequency distribution: for every group and analysed field, the weighted
// count of values in each of a row of equal-width intervals, with running
// totals and shares, and optionally the weighted sums of the values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "GroupWalker.h"
#include "RunContext.h"
#include "StatsGeneral.h"
#include "analysis/AnalysisEntries.h"
#include "analysis/descriptive/DescriptiveMath.h"
#include "numeric/Numerics.h"
#include "vb/Conversions.h"

namespace {

// Holds one call's arguments and the current group's sums. Quarn_Frequency stores the arguments,
// then CreateOutput decodes the options and fixes bounds_. During the walk, InitData runs at each
// group start, CalcData at each record and WriteData at each group end, so a group's rows are
// written as soon as it is read.
class CFrequency {
public:
    std::string Quarn_Frequency(const std::string& OutTableName, const std::string& strUserTable, FieldNames& strFields,
                                int16_t intGroupFields, int16_t intNumFields, int16_t intWeightField_b,
                                const std::string& strFreqOptions, int16_t intFreqIntervals, double dblFreqFirst,
                                double dblFreqWidth, RunContext& Zantels);

private:
    std::string CreateOutput(const std::string& table, const std::vector<int32_t>& types,
                             const std::vector<int32_t>& sizes, const std::string& options);
    void InitData();
    void CalcData(double w);
    void WriteData(const GroupValues& group);

    RunContext* zantels_ = nullptr;
    GroupWalker* walk_ = nullptr;
    FieldNames* fields_ = nullptr;
    int16_t nG_ = 0, nX_ = 0;
    bool weighted_ = false;
    // Number of equal-width intervals, never negative (see Quarn_Frequency); bounds_ holds n_+1
    // boundaries, bounds_[0..n_].
    int16_t n_ = 0;
    double first_ = 0, width_ = 0;
    IntervalBounds bounds_;  // placed against, and written
    // Options.
    bool sumOption_ = false, lowerInclusive_ = false, specified_ = false;
    // Column headers follow lowerInclusive_, which decides the interval a value lying exactly on a
    // boundary falls in.
    std::string lowColumn_, highColumn_;
    // Per field i (1..nX) of the current group; bins 0..n+1. Weighted counts
    // and sums are compensated, so that weights such as 0.1 add up exactly.
    std::vector<ExactSum> sumW_, sumWX_;
    // Bin 0 lies below bounds_[0], bins 1..n_ are the intervals and bin n_+1 lies above
    // bounds_[n_], as WriteData's bound columns show.
    std::vector<std::vector<ExactSum>> binW_, binWX_;
};

std::string CFrequency::Quarn_Frequency(const std::string& OutTableName, const std::string& strUserTable,
                                        FieldNames& strFields, int16_t intGroupFields, int16_t intNumFields,
                                        int16_t intWeightField_b, const std::string& strFreqOptions,
                                        int16_t intFreqIntervals, double dblFreqFirst, double dblFreqWidth,
                                        RunContext& Zantels) {
    ProcScope scope(ErrStack(), "Quarn_Frequency");
    zantels_ = &Zantels;
    fields_ = &strFields;
    nG_ = intGroupFields;
    nX_ = intNumFields;
    weighted_ = intWeightField_b != 0;
    // A negative interval count becomes 0, leaving only the two open-ended bins, so the bin
    // vectors sized n_+2 below stay valid.
    n_ = intFreqIntervals < 0 ? int16_t(0) : intFreqIntervals;
    first_ = dblFreqFirst;
    width_ = dblFreqWidth;

    std::vector<int32_t> types, sizes;
    return RunAnalysisPhases(
        Zantels,
        {.openSource =
             [&] { return Zantels.Quarn_InitDataTable(strUserTable, strFields, intGroupFields, types, sizes); },
         .createOutput = [&] { return CreateOutput(OutTableName, types, sizes, strFreqOptions); },
         .readRecords =
             [&] {
                 // One slot more than the analysed fields so that field i indexes slot i directly;
                 // slot 0 stays unused.
                 const size_t fields = static_cast<size_t>(nX_) + 1;
                 // For example, n_ = 5 gives seven bins, 0..6; each field's count and sum rows are
                 // copies of this one.
                 const std::vector<ExactSum> bins(static_cast<size_t>(n_) + 2);
                 sumW_.assign(fields, {});
                 sumWX_.assign(fields, {});
                 binW_.assign(fields, bins);
                 binWX_.assign(fields, bins);
                 GroupWalker walk(Zantels, strFields, nG_, weighted_, static_cast<int16_t>(nG_ + nX_ + 1));
                 // walk_ lets CalcData read the current record's values; it points at this local
                 // walker only while Walk runs.
                 walk_ = &walk;
                 walk.Walk({.record = [this](double w) { CalcData(w); },
                            .groupEnd = [this](const GroupValues& g, int32_t) { WriteData(g); },
                            .groupStart = [this] { InitData(); }});
                 walk_ = nullptr;
             }});
}

std::string CFrequency::CreateOutput(const std::string& table, const std::vector<int32_t>& types,
                                     const std::vector<int32_t>& sizes, const std::string& options) {
    ProcScope scope(ErrStack(), "CreateOutput");
    // Options are read by position: letter 0 'S' turns on the sum columns, letter 1 'Y' makes
    // intervals include their lower bound, letter 2 'Y' marks the intervals as specified rather
    // than default.
    sumOption_ = OptionLetterIs(options, 0, 'S');
    lowerInclusive_ = OptionLetterIs(options, 1, 'Y');
    specified_ = OptionLetterIs(options, 2, 'Y');
    lowColumn_ = lowerInclusive_ ? "Low<=Range" : "Low<Range";
    highColumn_ = lowerInclusive_ ? "Range<High" : "Range<=High";

    RunContext& z = *zantels_;
    // A non-empty message from resolving the defaults ends the run before the table exists.
    if (std::string err = z.ResolveFrequencyDefaults(first_, width_); !err.empty()) return err;
    // Every row writes its interval's bounds: intervals that reach beyond
    // the largest number, or whose bounds are the same number, are refused
    // before any is written.
    bounds_ = IntervalBounds(n_, first_, width_, !specified_);
    if (!bounds_.Distinct()) return IntervalsRefusal(bounds_, first_, width_);
    dao::TableDefPtr tdf = NewResultTable(z, table);
    // ord is the running position of the next column and is advanced by each AddOutputField.
    int16_t ord = BuildOutputFields(tdf, *fields_, types, sizes, {.groupFields = nG_, .dataField = true});
    AddOutputField(tdf, "Interval", dao::dbInteger, ord);
    for (const std::string& c : {lowColumn_, highColumn_, std::string("Count"), std::string("Cumulative"),
                                 std::string("Count%"), std::string("Cumulative%")})
        AddOutputField(tdf, c, dao::dbDouble, ord);
    if (sumOption_) {
        for (const char* c : {"Sum", "CumulativeSum", "Sum%", "CumulativeSum%"})
            AddOutputField(tdf, c, dao::dbDouble, ord);
    }
    return z.Quarn_CreateTable(tdf, true);
}

// The vectors were sized once before the walk, so each new group only zeroes them in place.
void CFrequency::InitData() {
    for (int16_t i = 1; i <= nX_; ++i) {
        const size_t f = static_cast<size_t>(i);
        sumW_[f].Clear();
        sumWX_[f].Clear();
        std::fill(binW_[f].begin(), binW_[f].end(), ExactSum());
        std::fill(binWX_[f].begin(), binWX_[f].end(), ExactSum());
    }
}

void CFrequency::CalcData(double w) {
    // A record with zero or negative weight adds to neither the totals nor any bin.
    if (w <= 0) return;
    for (int16_t i = 1; i <= nX_; ++i) {
        double x = 0;
        // A missing value is skipped for this field only; the record's other fields still count.
        if (!walk_->PresentValue(static_cast<int16_t>(nG_ + i), x)) continue;
        const size_t f = static_cast<size_t>(i);
        // The total includes values that land in the open-ended bins, so with default intervals
        // those values still lower every share.
        sumW_[f].Add(w);
        const size_t k = static_cast<size_t>(FrequencyBin(x, bounds_, lowerInclusive_, !specified_));
        // The bin is chosen once per value and serves both the count and, with the sum option, the
        // sum.
        binW_[f][k].Add(w);
        // The sums of the values are shown only with the sum option.
        if (sumOption_) {
            sumWX_[f].AddProduct(w, x);
            binWX_[f][k].AddProduct(w, x);
        }
    }
}

void CFrequency::WriteData(const GroupValues& group) {
    ProcScope scope(ErrStack(), "WriteData");
    const dao::RecordsetPtr& rs = zantels_->OutputRecordset();
    // Specified intervals report the open-ended bins too; default intervals
    // only the n intervals (values outside them still count in the shares).
    const int32_t firstBin = specified_ ? 0 : 1;
    // For example, with n_ = 4 specified intervals rows cover bins 0..5, while default intervals
    // give rows for bins 1..4 only.
    const int32_t lastBin = specified_ ? n_ + 1 : n_;
    for (int16_t i = 1; i <= nX_; ++i) {
        const size_t f = static_cast<size_t>(i);
        const std::string& field = (*fields_)[static_cast<size_t>(nG_ + i)];
        auto set = [&](std::string_view column, double value) { SetOrOverflow(rs, column, value, field); };
        const double total = sumW_[f].Value();
        const double totalX = sumWX_[f].Value();
        // A field with no positive weight in this group writes no rows; the negated test also
        // skips a NaN total.
        if (!(total > 0)) continue;
        // Running totals restart for each field and are kept compensated, like the bins they add
        // up.
        ExactSum cum, cumSum;
        for (int32_t k = firstBin; k <= lastBin; ++k) {
            const size_t b = static_cast<size_t>(k);
            const double count = binW_[f][b].Value();
            const double sum = binWX_[f][b].Value();
            // Adding the bin's ExactSum rather than its rounded value keeps the running total
            // exact; with default intervals bin 0 is never added, so Cumulative% can end below 1.
            cum.Add(binW_[f][b]);
            rs->AddNew();
            WriteGroupValues(rs, *fields_, group, {.groupFields = nG_, .dataFieldOf = nG_ + i});
            // An interval row gets both bounds; bin 0 gets only its upper bound bounds_[0], and
            // bin n_+1 only its lower bound bounds_[n_], leaving the other column unset.
            if (k >= 1 && k <= n_) {
                set(lowColumn_, bounds_[k - 1]);
                set(highColumn_, bounds_[k]);
            } else if (k == 0) {
                set(highColumn_, bounds_[0]);
            } else {
                set(lowColumn_, bounds_[n_]);
            }
            // Intervals are numbered from 1 whichever bin comes first: bin 0 with specified
            // intervals, bin 1 with default ones.
            rs->Fields(std::string_view("Interval"))->Value(static_cast<int16_t>(k - firstBin + 1));
            set("Count", count);
            set("Cumulative", cum.Value());
            set("Count%", count / total);
            set("Cumulative%", cum.Value() / total);
            if (sumOption_) {
                cumSum.Add(binWX_[f][b]);
                set("Sum", sum);
                set("CumulativeSum", cumSum.Value());
                // When the values sum to zero, for instance -2 and 2, the two sum shares are left
                // unset instead of dividing by zero.
                if (totalX != 0) {
                    set("Sum%", sum / totalX);
                    set("CumulativeSum%", cumSum.Value() / totalX);
                }
            }
            rs->Update();
        }
    }
}

}  // namespace

// A new CFrequency per call keeps one run's options, bounds and sums from reaching the next.
std::string Quarn_Frequency(const std::string& OutTableName, const std::string& strUserTable, FieldNames& strFields,
                            int16_t intGroupFields, int16_t intNumFields, int16_t intWeightField_b,
                            const std::string& strFreqOptions, int16_t intFreqIntervals, double dblFreqFirst,
                            double dblFreqWidth, RunContext& Zantels) {
    CFrequency frequency;
    return frequency.Quarn_Frequency(OutTableName, strUserTable, strFields, intGroupFields, intNumFields,
                                     intWeightField_b, strFreqOptions, intFreqIntervals, dblFreqFirst, dblFreqWidth,
                                     Zantels);
}
