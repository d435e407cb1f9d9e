// Result-table builders and SQL helpers shared by the analyses.
#include "StatsGeneral.h"

#include <cmath>
#include <utility>

#include "vb/Conversions.h"
#include "vb/VbError.h"

// Walks the name once, stopping at the first byte below 0x20 or equal to 0x7f and doubling each
// "]", so a]b becomes [a]]b]. Bytes are tested as unsigned, so bytes of 0x80 and above, such as
// those of multibyte text, pass through unchanged.
std::string BracketName(const std::string& strName) {
    // The empty case is tested before the loop, since an empty name would otherwise come out as
    // "[]".
    if (strName.empty()) throw vb::VbError(dao::err::kInvalidName, "A name cannot be empty.", "BracketName");
    std::string bracketed = "[";
    for (char c : strName) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            throw vb::VbError(dao::err::kInvalidName,
                              "The name '" + strName + "' contains a control character, which names cannot hold.",
                              "BracketName");
        // "]]" in brackets stands for a "]" of the name.
        bracketed += c == ']' ? "]]" : std::string(1, c);
    }
    return bracketed + "]";
}

dao::RecordsetPtr OpenResultTable(const dao::DatabasePtr& db, const std::string& strName) {
    // BracketName raises for an empty name, or one holding a control character, before any
    // recordset is opened.
    return db->OpenRecordset(BracketName(strName), dao::dbOpenDynaset);
}

std::string InFileClause(const std::string& strPath) {
    std::string clause = "IN '";
    for (char c : strPath) {
        clause += c;
        if (c == '\'') clause += '\'';
    }
    return clause + "'";
}

void AddOutputField(const dao::TableDefPtr& tdf, const std::string& strName, int16_t intType, int16_t& intOrdinal,
                    int32_t lngSize) {
    dao::FieldPtr f = tdf->CreateField(strName, intType);
    // Fields take their ordinal positions in the order they are appended.
    if (lngSize != 0) f->Size(lngSize);
    // Both conditions are needed, so a source field named StatOutputID at a later ordinal is not
    // made auto-increment. It meets the duplicate test below instead.
    if (intOrdinal == 0 && strName == "StatOutputID") f->Attributes(dao::dbAutoIncrField);
    // Group values copied from the source may be empty texts.
    if (intType == dao::dbText || intType == dao::dbMemo) f->AllowZeroLength(true);
    ++intOrdinal;
    // The test runs against the fields already appended to tdf, so it catches a source field named
    // like an earlier leading column, for example a group field called DataField.
    if (tdf->Fields()->Contains(strName)) throw ResultColumnClash(strName, tdf->Name());
    tdf->Fields()->Append(f);
}

std::string PairColumnName(const std::string& strField, int intWhich) {
    // Cutting the name to 62 characters keeps it, with its two-character suffix, within 64: a
    // 70-character name gives its first 62 characters plus "-2". Any intWhich other than 1 gives
    // "-2".
    return vb::LeftChars(strField, 62) + (intWhich == 1 ? "-1" : "-2");
}

int16_t BuildOutputFields(const dao::TableDefPtr& tdf, const std::vector<std::string>& strFields,
                          const std::vector<int32_t>& lngTypes, const std::vector<int32_t>& lngSizes,
                          const LeadingColumns& columns) {
    int16_t ordinal = 0;
    // The lambdas index with at(), so a position beyond the arrays raises std::out_of_range
    // instead of reading past them. Types are held as int32 and narrowed to the int16 that
    // CreateField takes.
    const auto type = [&](int i) { return static_cast<int16_t>(lngTypes.at(static_cast<size_t>(i))); };
    const auto size = [&](int i) { return lngSizes.at(static_cast<size_t>(i)); };
    const auto name = [&](int i) -> const std::string& { return strFields.at(static_cast<size_t>(i)); };
    AddOutputField(tdf, "StatOutputID", dao::dbLong, ordinal, 0);
    // Positions start at 1 because entry 0 of the arrays is unused. For example, groupFields 2
    // with dataField, count and missing set uses ordinals 0 to 5, and the function returns 6.
    for (int i = 1; i <= columns.groupFields; ++i) AddOutputField(tdf, name(i), type(i), ordinal, size(i));
    if (columns.dataField) AddOutputField(tdf, "DataField", dao::dbText, ordinal, 64);
    if (const int at = columns.fieldAt; at > 0) AddOutputField(tdf, name(at), type(at), ordinal, size(at));
    if (const int pair = columns.pairOf; pair > 0) {
        AddOutputField(tdf, PairColumnName(name(pair), 1), type(pair), ordinal, size(pair));
        AddOutputField(tdf, PairColumnName(name(pair), 2), type(pair), ordinal, size(pair));
    }
    if (!columns.count.empty()) AddOutputField(tdf, columns.count, dao::dbDouble, ordinal, 0);
    if (columns.observations) AddOutputField(tdf, "Observations", dao::dbDouble, ordinal, 0);
    if (!columns.missing.empty()) AddOutputField(tdf, columns.missing, dao::dbLong, ordinal, 0);
    return ordinal;
}

// For example, Long, Long and Text(10) are mixed, so the result is Text with size 25. Text(30) and
// Text(40) share a type, giving Text with size 40. All Long gives Long with size 0. With intCount
// 0 neither loop runs, and the type and size both come out 0.
void CommonFieldType(int16_t intOffset, int16_t intCount, const std::vector<int32_t>& lngTypes,
                     const std::vector<int32_t>& lngSizes, int32_t& lngType, int32_t& lngSize) {
    lngSize = 0;
    int32_t common = 0;
    bool mixed = false;
    for (int16_t i = 1; i <= intCount; ++i) {
        const size_t at = static_cast<size_t>(intOffset + i);
        const int32_t t = lngTypes.at(at);
        if (i == 1) {
            common = t;
        } else if (t != common) {
            mixed = true;
        }
        // The size is tracked over Text fields only, so Memo and numeric sizes never raise it.
        if (t == dao::dbText && lngSizes.at(at) > lngSize) lngSize = lngSizes.at(at);
    }
    bool anyValue = false;
    // This second pass gives dbNoType priority over a mixed result, wherever that field lies in
    // the range.
    for (int16_t i = 1; i <= intCount; ++i)
        anyValue = anyValue || lngTypes.at(static_cast<size_t>(intOffset + i)) == dao::dbNoType;
    if (anyValue) {
        lngType = dao::dbNoType;
        lngSize = 0;
    } else if (mixed) {
        lngType = dao::dbText;
        // The test is below 20 but the floor set is 25, so a largest text of 19 becomes 25 while
        // one of 22 stays 22. A mix with no Text field at all also gets 25.
        if (lngSize < 20) lngSize = 25;
    } else {
        lngType = common;
    }
}

// Adds 4 Double columns, or 14 when intAnova is non-zero. The value returned equals intOrdinal
// after the additions.
int16_t AddRegressionFields(const dao::TableDefPtr& tdf, int16_t intAnova, int16_t& intOrdinal) {
    for (const char* name : {"Multiple_R", "R-Square", "Adj_R-Square", "StdError_of_Estimate"})
        AddOutputField(tdf, name, dao::dbDouble, intOrdinal, 0);
    if (intAnova != 0) {
        for (const char* name : {"Regression_DF", "Residual_DF", "Total_DF", "Regression_SS", "Residual_SS", "Total_SS",
                                 "Regression_MS", "Residual_MS", "F-Value", "Prob"})
            AddOutputField(tdf, name, dao::dbDouble, intOrdinal, 0);
    }
    return intOrdinal;
}

// Cells are found by name, so each option here must match the LeadingColumns the table was built
// with. A Null group value is skipped, so its cell keeps what the new or edited row already holds.
void WriteGroupValues(const dao::RecordsetPtr& rs, const std::vector<std::string>& strFields,
                      const std::vector<vb::Variant>& varGroup, const LeadingValues& values) {
    const auto name = [&](int i) -> const std::string& { return strFields.at(static_cast<size_t>(i)); };
    for (int i = 1; i <= values.groupFields; ++i) {
        const vb::Variant& value = varGroup.at(static_cast<size_t>(i));
        if (!value.IsNull()) rs->Fields(std::string_view(name(i)))->Value(value);
    }
    // DataField receives the field's name, not one of its values.
    if (values.dataFieldOf > 0) rs->Fields(std::string_view("DataField"))->Value(vb::Variant(name(values.dataFieldOf)));
    if (values.pairOf > 0) {
        rs->Fields(std::string_view(PairColumnName(name(values.pairOf), 1)))->Value(values.pair1);
        rs->Fields(std::string_view(PairColumnName(name(values.pairOf), 2)))->Value(values.pair2);
    }
    if (!values.count.empty()) rs->Fields(std::string_view(values.count))->Value(vb::Variant(values.countValue));
    if (values.observations) rs->Fields(std::string_view("Observations"))->Value(vb::Variant(values.observed));
    if (!values.missing.empty()) {
        // The difference is formed in 64 bits, so rows - observed cannot wrap before the range
        // test: rows 10 and observed 7 write 3. A result outside int32 raises VbError 6,
        // "Overflow".
        const int64_t missing = static_cast<int64_t>(values.rows) - values.observed;
        if (missing < INT32_MIN || missing > INT32_MAX) throw vb::VbError(6, "Overflow", "WriteGroupValues");
        rs->Fields(std::string_view(values.missing))->Value(vb::Variant(static_cast<int32_t>(missing)));
    }
}

void SetIfFinite(const dao::RecordsetPtr& rs, std::string_view strColumn, double dblValue) {
    // NaN and both infinities fail isfinite, so any of them leaves the cell untouched.
    if (std::isfinite(dblValue)) rs->Fields(strColumn)->Value(dblValue);
}

// The error source is recorded as "SetOrOverflow" whichever code raises it.
ResultOverflow::ResultOverflow(const std::string& field, std::string_view column, std::string weightField)
    : vb::VbError(vb::err::kOverflow, "Overflow", "SetOrOverflow"), field_(field), column_(column),
      weightField_(std::move(weightField)) {}

ResultColumnClash::ResultColumnClash(std::string column, std::string table)
    : std::runtime_error("The field '" + column + "' is defined more than once in '" + table + "'."),
      column_(std::move(column)), table_(std::move(table)) {}

void SetOrOverflow(const dao::RecordsetPtr& rs, std::string_view strColumn, double dblValue,
                   const std::string& strField, bool fOverflowed) {
    // There are four cases. An infinity raises. A NaN raises when fOverflowed is set. A NaN
    // without it leaves the cell Null. A finite value is written. The exception raised here names
    // no weight field.
    if (std::isinf(dblValue) || (std::isnan(dblValue) && fOverflowed)) throw ResultOverflow(strField, strColumn);
    SetIfFinite(rs, strColumn, dblValue);
}

void SetIfFinite(const dao::RecordsetPtr& rs, int32_t intColumn, double dblValue) {
    // Follows the same rule as the named overload, with the column given by its position.
    if (std::isfinite(dblValue)) rs->Fields(intColumn)->Value(dblValue);
}

bool OptionLetterIs(const std::string& strOptions, size_t intPos, char chLetter) {
    // The size is tested first, so a position past the end reads nothing. With "yN", position 0
    // and 'Y' give true, while position 2 gives false because the text has only 2 characters.
    return strOptions.size() > intPos && vb::FoldChar(strOptions[intPos]) == vb::FoldChar(chLetter);
}
