/*
 * Reads a compare field's distinct values as 1-based samples, builds and fills the leading columns
 * of output rows, and places each walked record in a sample. Find must run first: it stores the
 * run context that SampleOf later passes to Match, and the samples that Sample, Count and
 * WritePair read. StartGroup clears the cached position and key at each group. SampleOf re-matches
 * only when the walker's Refresh returns true; otherwise it reuses the last result.
 */
#include "analysis/nonparametric/CompareSamples.h"

#include "RunContext.h"
#include "analysis/nonparametric/QueryGroups.h"

int CompareSamples::Find(const std::string& strUserTable, RunContext& z) {
    z_ = &z;
    std::vector<vb::Variant> samples;
    const int n = Quarn_QueryGroups(strUserTable, fields_, compareAt_, types_, sizes_, samples, z);
    // On 0 the samples keep their single placeholder, so Count() stays 0.
    if (n >= 1) samples_ = std::move(samples);
    return n;
}

int16_t CompareSamples::BuildPairColumns(const dao::TableDefPtr& tdf, LeadingColumns more) const {
    more.groupFields = GroupFields();
    more.dataField = true;
    more.pairOf = CompareAt();
    return BuildOutputFields(tdf, fields_, types_, sizes_, more);
}

int16_t CompareSamples::BuildColumns(const dao::TableDefPtr& tdf, LeadingColumns more, bool withCompare) const {
    more.groupFields = withCompare ? CompareAt() : GroupFields();
    more.dataField = true;
    return BuildOutputFields(tdf, fields_, types_, sizes_, more);
}

void CompareSamples::WritePair(const dao::RecordsetPtr& rs, const GroupValues& group, int f, int g1, int g2,
                               LeadingValues more) const {
    more.groupFields = GroupFields();
    more.dataFieldOf = ValueAt(f);
    more.pairOf = CompareAt();
    more.pair1 = Sample(g1);
    more.pair2 = Sample(g2);
    WriteGroupValues(rs, fields_, group, more);
}

bool CompareSamples::Match(RunContext& z, const vb::Variant& value) {
    // A Null matches the Null sample, like any other value.
    auto same = [&](int g) { return z.SameKeyAt(static_cast<int16_t>(CompareAt()), value, Sample(g)); };
    const int n = Count();
    // A position of 0, as after StartGroup, skips straight to the full scan. The next sample is
    // tried only below n, so Sample never reads past the end; e.g. with 3 samples and position 3,
    // only sample 3 is tried first.
    if (position_ >= 1) {
        if (same(position_)) return true;
        if (position_ < n && same(position_ + 1)) {
            ++position_;
            return true;
        }
    }
    // The first equal sample wins; on no match the position is left as it was.
    for (int g = 1; g <= n; ++g) {
        if (same(g)) {
            position_ = g;
            return true;
        }
    }
    return false;
}

int CompareSamples::SampleOf(const GroupWalker& walk) {
    if (walk.Refresh(static_cast<int16_t>(CompareAt()), key_, value_)) listed_ = Match(*z_, value_);
    if (!listed_) {
        // Counted per record: while the key is unchanged, listed_ stays false and each following
        // record adds one.
        ++unlisted_;
        return 0;
    }
    return position_;
}

void CompareSamples::StartGroup() {
    position_ = 0;
    key_.Forget();
}
