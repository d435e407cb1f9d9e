// The compare-pair steps of the non-parametric tests of one compare field
// (the runs test, Mann-Whitney, Kolmogorov-Smirnov and Kruskal-Wallis): the
// samples are the compare field's values; each record joins the sample of
// its compare value; a pair's row starts with the group values, the analysed
// field's name and the pair's two compare values.
//
// The entry's field array holds the group fields, then the compare field,
// then the value fields and the weight field. Its group count counts the
// compare field with the group fields, while the record walker groups by the
// group fields alone: GroupFields() is the walker's count, CompareAt() the
// entry's, and every position below is taken from these two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GroupWalker.h"
#include "StatsGeneral.h"
#include "analysis/AnalysisEntries.h"
#include "vb/Variant.h"

class RunContext;

class CompareSamples {
public:
    // `entryGroupCount`: the entry's group count, the compare field included.
    CompareSamples(const FieldNames& fields, int entryGroupCount) : fields_(fields), compareAt_(entryGroupCount) {}

    int GroupFields() const { return compareAt_ - 1; }
    int CompareAt() const { return compareAt_; }
    // The position of value field f (1-based); f one past the last gives the weight field's.
    int ValueAt(int f) const { return compareAt_ + f; }

    // Reads the samples, the compare field's distinct values, and the source
    // types and sizes of the group and compare fields. Returns their count;
    // 0 when the source cannot be read or holds no row.
    int Find(const std::string& strUserTable, RunContext& z);
    int Count() const { return static_cast<int>(samples_.size()) - 1; }
    const vb::Variant& Sample(int g) const { return samples_.at(static_cast<size_t>(g)); }

    // The leading columns of a pair's row: the group fields, "DataField" and
    // the compare field's two pair columns, then those `more` adds (its
    // count, observations and missing). Returns the next free ordinal.
    int16_t BuildPairColumns(const dao::TableDefPtr& tdf, LeadingColumns more) const;
    // The leading columns of a row of every sample together: the group
    // fields (and the compare field, withCompare), "DataField", then those
    // `more` adds.
    int16_t BuildColumns(const dao::TableDefPtr& tdf, LeadingColumns more, bool withCompare = false) const;
    // Fills the leading columns of a pair's row for value field f and the
    // samples g1 and g2, then those `more` fills.
    void WritePair(const dao::RecordsetPtr& rs, const GroupValues& group, int f, int g1, int g2,
                   LeadingValues more) const;

    // The sample of the compare value the walk's current record holds; 0 for
    // a value in no sample, which is counted. Records of one sample come
    // together within a group, so the last one matched is tried first.
    int SampleOf(const GroupWalker& walk);
    // Starts a group: the next record's compare value is read afresh.
    void StartGroup();
    // Records whose compare value was in no sample.
    int64_t Unlisted() const { return unlisted_; }

private:
    bool Match(RunContext& z, const vb::Variant& value);

    const FieldNames& fields_;
    int compareAt_;
    std::vector<vb::Variant> samples_{vb::Variant()};  // 1-based
    std::vector<int32_t> types_, sizes_;
    RunContext* z_ = nullptr;

    StoredValueCache key_;
    vb::Variant value_;
    int position_ = 0;
    bool listed_ = false;
    int64_t unlisted_ = 0;
};
