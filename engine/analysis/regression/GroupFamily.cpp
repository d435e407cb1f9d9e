// The steps the group analyses share.
#include "analysis/regression/GroupFamily.h"

#include <algorithm>
#include <cstring>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "RunContext.h"
#include "analysis/ValueAsRead.h"
#include "dao/TextNumber.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"

// --- compare values ------------------------------------------------------------------

void CompareValueIndex::Reset(keys::Collation collation) {
    // Reset clears the list, the key map and the recent-value cache; the collation set here
    // decides which values share a key.
    collation_ = collation;
    values_.clear();
    numbers_.clear();
    recent_.clear();
    nextRecent_ = 0;
    lastRecent_ = 0;
}

std::string CompareValueIndex::Key(const vb::Variant& value) const { return keys::KeyText(value, collation_); }

// The number is the value's place in values_ after the push, so the first value is 1 and 0 stays
// free for 'not in the list'.
void CompareValueIndex::Add(const vb::Variant& value) {
    values_.push_back(value);
    numbers_.emplace(Key(value), static_cast<int>(values_.size()));
}

int CompareValueIndex::Find(const vb::Variant& value) const {
    const auto it = numbers_.find(Key(value));
    // 0 tells the caller that the value is not in the list; Walk then drops the record.
    return it == numbers_.end() ? 0 : it->second;
}

int CompareValueIndex::FindRecord(const GroupWalker& walk, int16_t pos) {
    // Up to eight stored values are kept with their numbers. Values not in the list are kept as
    // well, with number 0, so repeats of them also skip the keyed lookup.
    constexpr size_t kRecent = 8;
    // Identical stored values read as identical values, which have the same
    // key. The value met last is tried first.
    const StoredView stored = walk.Stored(pos);
    if (lastRecent_ < recent_.size() && recent_[lastRecent_].first.Matches(stored)) return recent_[lastRecent_].second;
    for (size_t i = 0; i < recent_.size(); ++i) {
        if (recent_[i].first.Matches(stored)) {
            lastRecent_ = i;
            return recent_[i].second;
        }
    }
    // The stored bytes are kept before the value is read.
    StoredKey key;
    key.Keep(stored);
    const int j = Find(walk.KeyValue(pos));
    // The cache fills slots 0–7 in order; after that, misses overwrite slots round-robin from 0.
    // The 9th distinct value replaces slot 0, the 10th slot 1.
    if (recent_.size() < kRecent) {
        lastRecent_ = recent_.size();
        recent_.emplace_back(std::move(key), j);
    } else {
        lastRecent_ = nextRecent_;
        recent_[nextRecent_] = {std::move(key), j};
        nextRecent_ = (nextRecent_ + 1) % kRecent;
    }
    return j;
}

// --- cells -----------------------------------------------------------------------------

void CompareCells::Resize(size_t dataFields, const std::vector<CompareValueIndex>& values) {
    compares_ = values.size();
    maxValues_ = 0;
    counts_.clear();
    for (const CompareValueIndex& v : values) {
        counts_.push_back(v.Count());
        maxValues_ = std::max(maxValues_, static_cast<size_t>(v.Count()));
    }
    // Each data field has compares_ blocks of maxValues_ + 1 slots, with slot 0 unused and shorter
    // lists padded. Two data fields and lists of 3 and 5 values give 2×2×6 = 24 cells.
    cells_.assign(dataFields * compares_ * (maxValues_ + 1), CellSums());
    fields_.assign(dataFields, CellSums());
}

// CellSums::Clear leaves the bounds, but count 0 lets the next record overwrite them.
void CompareCells::Clear() {
    for (CellSums& c : cells_) c.Clear();
    for (CellSums& c : fields_) c.Clear();
}

void CompareCells::Add(size_t k, const std::vector<int>& valueNumbers, const DecimalValue& x, double w) {
    // The field total gets only count and bounds here; Finish merges its moments later.
    fields_[k].AddBounds(x);
    for (size_t c = 0; c < compares_; ++c) {
        CellSums& cell = cells_[At(k, c, valueNumbers[c])];
        // Moments go only into the first compare field's cell, and then only when they are not
        // merged from finer cells; every other cell gets count and bounds alone.
        if (c == 0 && !finer_) {
            cell.Add(x, w);
        } else {
            cell.AddBounds(x);
        }
    }
}

void CompareCells::Finish() {
    // Without a compare field there are no cells to merge from.
    if (compares_ == 0) return;
    for (size_t k = 0; k < fields_.size(); ++k) {
        WeightedMoments& field = fields_[k].moments;
        field.Clear();
        // Every counted record has a value in the first compare field, so merging its cells gives
        // the field's moments once per record.
        for (int j = 1; j <= counts_[0]; ++j) field.Merge(cells_[At(k, 0, j)].moments);
    }
}

std::vector<CellSums> CompareCells::OneWay(size_t k, size_t c) const {
    // counts_.at throws for a compare field out of range; entry 0 of the copy is an empty
    // CellSums.
    std::vector<CellSums> cells(static_cast<size_t>(counts_.at(c)) + 1, CellSums());
    for (int j = 1; j <= counts_[c]; ++j) cells[static_cast<size_t>(j)] = Cell(k, c, j);
    return cells;
}

// --- the run ---------------------------------------------------------------------------

GroupFamily::GroupFamily(RunContext& Zantels, FieldNames& strFields, int16_t intGroupFields, int16_t intCompareFields,
                         int16_t intNumFields, bool fWeightField)
    : zantels_(Zantels), fields_(strFields), nG_(static_cast<size_t>(std::max<int16_t>(intGroupFields, 0))),
      nC_(static_cast<size_t>(std::max<int16_t>(intCompareFields, 0))),
      nX_(static_cast<size_t>(std::max<int16_t>(intNumFields, 0))), weighted_(fWeightField) {}

std::string GroupFamily::Run(const Steps& steps, CompareCells& cells) {
    // The values compared are those of the compare fields: without one there
    // is nothing to compare.
    if (nC_ == 0) return "At least one Compare field must be assigned";
    // The t-test pairs values of one field, so more than one compare field is refused as text, not
    // thrown.
    if (steps.oneCompare && nC_ > 1) return "Only one Compare field may be assigned";

    zantels_.Quarn_Msg(0, true, "Analyzing comparison fields");
    // The compare-value lists must exist before the source opens: InitAnovaTable's filter and
    // Walk's lookups depend on them.
    std::string result = AnovaGroups(steps.table, steps.includeBlanks);
    if (!result.empty()) return result;

    // A result table never replaces the source itself.
    for (const std::string* name : {&steps.output, &steps.detail}) {
        // The comparison ignores case, and an empty detail name is never tested.
        if (!name->empty() && vb::EqualsNoCase(*name, steps.table))
            return "The output table " + *name + " cannot be the source table.";
    }
    // The phases run in order: open the source, create the output, read the records. The detail
    // table is created only when the output was created without an error text.
    result =
        RunAnalysisPhases(zantels_, {.openSource = [&] { return InitAnovaTable(steps.table, steps.includeBlanks); },
                                     .createOutput =
                                         [&] {
                                             std::string text = steps.createOutput();
                                             if (text.empty() && !steps.detail.empty())
                                                 text = CreateDetail(steps.detail);
                                             return text;
                                         },
                                     .readRecords = [&] { Walk(cells, steps.walk); }});
    // The detail table is closed on every return from Run, whatever the phases returned.
    CloseDetail();
    return result;
}

namespace {

// Null, or a text or bytes of blanks only, as jet_filled finds them.
bool IsBlank(const dao::Field& field) {
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
    // StoredValue fills only the slot that matches the stored kind; numbers and other kinds are
    // never blank.
    switch (field.StoredValue(integer, real, bytes)) {
        case dao::Field::Stored::kNull:
            return true;
        case dao::Field::Stored::kText:
        case dao::Field::Stored::kBlob:
            return dao::IsBlankText(bytes);
        default:
            return false;
    }
}

}  // namespace

std::string GroupFamily::AnovaGroups(const std::string& table, bool includeBlanks) {
    ProcScope scope(ErrStack(), "AnovaGroups");
    // Each run starts with an empty list and a cleared blank flag for every compare field.
    values_.assign(nC_, CompareValueIndex());
    blanks_.assign(nC_, false);
    for (size_t c = 0; c < nC_; ++c) {
        const std::string& field = CompareName(c);
        const std::string name = BracketName(field);
        const std::string value = zantels_.ValueSql(table, field);
        // Ascending with Null first, asked for rather than left to chance.
        // The inner DISTINCT keeps the few values as it scans; only they are
        // sorted and tested for blanks, not every row.
        const std::string sql = "SELECT DISTINCT " + name + " FROM (SELECT DISTINCT " + value + " AS " + name +
                                " FROM " + BracketName(table) + ") ORDER BY " + name + ";";
        dao::RecordsetPtr rs;
        try {
            rs = zantels_.SourceDatabase()->OpenRecordset(sql);
        } catch (const vb::VbError& e) {
            // A query that needs parameters gets its own message; any other VbError returns its
            // description, and other exceptions pass on.
            if (e.Number() == dao::err::kTooFewParameters)
                return "The selected query expects parameters and cannot be used by Velmora.";
            return e.Description();
        }
        CompareValueIndex& values = values_[c];
        // The list and the lookup tell values apart by the column's collation.
        values.Reset(keys::CollationOf(*rs->Fields(0)));
        while (!rs->Eof()) {
            // A skipped blank has no number, so its records count nowhere; the flag adds a
            // not-blank test for that field in InitAnovaTable.
            if (!includeBlanks && IsBlank(*rs->Fields(0)))
                blanks_[c] = true;
            else
                values.Add(keys::KeyValue(*rs->Fields(0)));
            rs->MoveNext();
        }
        rs->Close();
    }
    return {};
}

std::string GroupFamily::InitAnovaTable(const std::string& table, bool includeBlanks) {
    ProcScope scope(ErrStack(), "InitAnovaTable");
    // With blanks included the data table is opened with no filter, counting group and compare
    // fields together.
    if (includeBlanks)
        return zantels_.Quarn_InitDataTable(table, fields_, static_cast<int16_t>(nG_ + nC_), types_, sizes_);
    // fields_ is read from index 1, so entry 0 is not a source column.
    const int16_t n = static_cast<int16_t>(fields_.size() - 1);
    std::string sql = "SELECT ";
    for (int16_t i = 1; i <= n; ++i) sql += (i > 1 ? ", " : "") + BracketName(fields_[static_cast<size_t>(i)]);
    sql += " FROM " + BracketName(table) + " ";
    // Only a field that held a blank value needs the test on every record
    // (a blank written since counts nowhere, as any value not in the list).
    std::string where;
    for (size_t c = 0; c < nC_; ++c) {
        if (!blanks_[c]) continue;
        where +=
            (where.empty() ? " WHERE " : " AND ") + RunContext::NotBlankSql(zantels_.ValueSql(table, CompareName(c)));
    }
    sql += where;
    // Sorting is by the group fields plus the next field, unless there are none beyond the groups.
    // nG = 2 and n = 5 sort by fields 1–3.
    const size_t sorted = nG_ == static_cast<size_t>(n) ? nG_ : nG_ + 1;
    sql += " ORDER BY ";
    for (size_t i = 1; i <= sorted; ++i) sql += (i > 1 ? "," : "") + zantels_.ValueSql(table, fields_[i]);
    std::string result = zantels_.OpenDataRecordset(sql);
    if (!result.empty()) return result;
    // An empty filtered source ends the run with text rather than empty tables.
    if (zantels_.DataRecordset()->Eof()) return "No records with non-blank Compare Fields found in " + table + ".";
    // The types and sizes read here are those CreateResultTable and CreateDetail use, so the
    // source must be open before the output is created.
    zantels_.Quarn_InitFieldTypes(zantels_.DataRecordset(), n, fields_, types_, sizes_);
    return {};
}

// --- result tables ------------------------------------------------------------------------

std::string GroupFamily::CreateResultTable(const std::string& name, bool comparePair,
                                           std::initializer_list<ResultColumn> columns) {
    ProcScope scope(ErrStack(), "CreateResultTable");
    const int16_t nG = static_cast<int16_t>(nG_);
    dao::TableDefPtr tdf = NewResultTable(zantels_, name);
    // BuildOutputFields returns the next ordinal for the columns added after it; comparePair adds
    // the two value columns of the first compare field.
    int16_t ordinal =
        BuildOutputFields(tdf, fields_, types_, sizes_,
                          {.groupFields = nG, .dataField = true, .pairOf = comparePair ? CompareAt(0) : int16_t(0)});
    for (const ResultColumn& column : columns) AddOutputField(tdf, column.name, column.type, ordinal, column.size);
    return zantels_.Quarn_CreateTable(tdf, true);
}

std::string GroupFamily::CreateDetail(const std::string& name) {
    ProcScope scope(ErrStack(), "CreateDetail");
    const int16_t nG = static_cast<int16_t>(nG_);
    const dao::DatabasePtr db = zantels_.OutputDatabase();
    dao::TableDefPtr tdf = NewResultTable(zantels_, name);
    int16_t ordinal = 0;
    // The compare field is counted as one more group field, so its value gets a column of its own
    // type.
    if (nC_ == 1) {
        // The compare field becomes a column under its own name.
        ordinal =
            BuildOutputFields(tdf, fields_, types_, sizes_,
                              {.groupFields = nG + 1, .dataField = true, .count = "Count", .observations = weighted_});
    } else {
        int32_t size = 0;
        // Compare_Value takes one type shared by all the compare fields, with its size.
        CommonFieldType(nG, static_cast<int16_t>(nC_), types_, sizes_, compareType_, size);
        ordinal = BuildOutputFields(tdf, fields_, types_, sizes_,
                                    {.groupFields = nG, .dataField = true, .observations = weighted_});
        AddOutputField(tdf, "Compare_Field", dao::dbText, ordinal, 64);
        AddOutputField(tdf, "Compare_Value", static_cast<int16_t>(compareType_), ordinal, size);
        AddOutputField(tdf, "Count", dao::dbDouble, ordinal);
    }
    for (const char* column :
         {"Mean", "Minimum", "Maximum", "Range", "Sum", "Variance", "CoeffOfVariance", "StdDeviation", "StdError"})
        AddOutputField(tdf, column, dao::dbDouble, ordinal);
    std::string result = zantels_.Quarn_CreateTable(tdf, false);
    // detail_ is opened only when creation succeeded; with it null, WriteDetail writes nothing.
    if (result.empty()) detail_ = OpenResultTable(db, name);
    return result;
}

void GroupFamily::CloseDetail() {
    if (detail_) detail_->Close();
    // Resetting after Close lets a later Run start without a detail table.
    detail_.reset();
}

// --- the record loop ------------------------------------------------------------------------

void GroupFamily::Walk(CompareCells& cells, const Walker& walker) {
    // The cells are sized from the value lists of this run, so AnovaGroups must already have run.
    cells.Resize(nX_, values_);
    std::vector<int> valueNumbers(nC_, 0);
    GroupWalker walk(zantels_, fields_, static_cast<int16_t>(nG_), weighted_,
                     static_cast<int16_t>(nG_ + nC_ + nX_ + 1));
    GroupWalker::Handlers handlers;
    handlers.record = [&](double w) {
        // A zero or negative weight skips the record entirely, including the bounds of every cell.
        if (w <= 0) return;
        // A record whose compare value is not in the list counts nowhere: in
        // neither the totals nor the cells.
        for (size_t c = 0; c < nC_; ++c) {
            valueNumbers[c] = values_[c].FindRecord(walk, CompareAt(c));
            // The first value not in the list ends the record, before any data field is counted.
            if (valueNumbers[c] == 0) return;
        }
        for (size_t k = 0; k < nX_; ++k) {
            const int16_t position = DataAt(k);
            double x;  // PresentValue sets it where it gives true
            // A data field without a value is skipped alone, so different data fields of one cell
            // can have different counts.
            if (!walk.PresentValue(position, x)) continue;
            const DecimalValue value = ValueAsRead(walk, position, x);
            cells.Add(k, valueNumbers, value, w);
            // The value step runs after cells.Add with the same value numbers, so the pair cells
            // hold the same records as the one-way cells.
            if (walker.value) walker.value(k, value, w, valueNumbers);
        }
    };
    handlers.groupEnd = [&](const GroupValues& group, int32_t records) {
        // When the moments come from finer cells, MergeCells in the walker's group end runs Finish
        // instead.
        if (!cells.MomentsFromFinerCells()) cells.Finish();
        if (walker.groupEnd) walker.groupEnd(group, records);
    };
    handlers.groupStart = [&] {
        cells.Clear();
        if (walker.groupStart) walker.groupStart();
    };
    // The walker's start step runs once before the first record, so the first group's pair cells
    // exist; cells were just zeroed by Resize.
    if (walker.groupStart) walker.groupStart();
    walk.Walk(handlers);
}

// --- rows ---------------------------------------------------------------------------------

const dao::RecordsetPtr& GroupFamily::AddResultRow(const GroupValues& group, size_t k) {
    const dao::RecordsetPtr& rs = zantels_.OutputRecordset();
    // The shared output recordset gets a new row with the group values and data field; the caller
    // sets the rest and calls Update.
    rs->AddNew();
    WriteGroupValues(rs, fields_, group, {.groupFields = static_cast<int>(nG_), .dataFieldOf = DataAt(k)});
    return rs;
}

const dao::RecordsetPtr& GroupFamily::AddResultRow(const GroupValues& group, size_t k, int i, int j) {
    const dao::RecordsetPtr& rs = zantels_.OutputRecordset();
    rs->AddNew();
    WriteGroupValues(rs, fields_, group,
                     {.groupFields = static_cast<int>(nG_),
                      .dataFieldOf = DataAt(k),
                      .pairOf = CompareAt(0),
                      .pair1 = values_[0].Value(i),
                      .pair2 = values_[0].Value(j)});
    return rs;
}

void GroupFamily::WriteDetail(size_t k, const GroupValues& group, const CompareCells& cells) {
    if (!detail_) return;
    ProcScope scope(ErrStack(), "WriteDetail");
    for (size_t c = 0; c < nC_; ++c) {
        for (int j = 1; j <= values_[c].Count(); ++j) {
            const CellSums& cell = cells.Cell(k, c, j);
            // Only cells with weight get a row, which also meets CellDetail's condition that the
            // sum of weights is above 0.
            if (cell.Weights() > 0) WriteDetailRow(k, c, j, group, cell);
        }
    }
}

void GroupFamily::WriteDetailRow(size_t k, size_t c, int j, const GroupValues& group, const CellSums& cell) {
    detail_->AddNew();
    WriteGroupValues(detail_, fields_, group,
                     {.groupFields = static_cast<int>(nG_),
                      .dataFieldOf = DataAt(k),
                      .count = "Count",
                      .countValue = cell.Weights(),
                      .observations = weighted_,
                      .observed = cell.count});
    const vb::Variant& value = values_[c].Value(j);
    if (nC_ == 1) {
        detail_->Fields(std::string_view(CompareName(c)))->Value(value);
    } else {
        detail_->Fields(std::string_view("Compare_Field"))->Value(CompareName(c));
        // A column of no type keeps every value as it is.
        const bool sameType =
            compareType_ == dao::dbNoType || types_.at(static_cast<size_t>(CompareAt(c))) == compareType_;
        detail_->Fields(std::string_view("Compare_Value"))
            ->Value(sameType || value.IsNull() ? value : vb::Variant(value.ToString()));
    }
    const DetailMeasures d = CellDetail(cell);
    SetIfFinite(detail_, "Mean", d.mean);
    // Minimum and Maximum are the unweighted extremes as read, while Sum and the other measures
    // are weighted.
    SetIfFinite(detail_, "Minimum", cell.Minimum());
    SetIfFinite(detail_, "Maximum", cell.Maximum());
    SetIfFinite(detail_, "Range", d.range);
    SetIfFinite(detail_, "Sum", cell.Sum());
    SetIfFinite(detail_, "Variance", d.variance);
    SetIfFinite(detail_, "CoeffOfVariance", d.coeffOfVariance);
    SetIfFinite(detail_, "StdDeviation", d.stdDeviation);
    SetIfFinite(detail_, "StdError", d.stdError);
    detail_->Update();
}
