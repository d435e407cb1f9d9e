// TableDefs, fields, indexes, properties and saved queries; the DDL that
// carries Jet's rules into SQLite constraints.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "dao/DaoInternal.h"
#include "vb/Conversions.h"

namespace dao {

// --- Property -------------------------------------------------------------------------

Property::Property(std::string name, int16_t type, vb::Variant value)
    : name_(std::move(name)), type_(type), value_(std::move(value)) {}

// Stores the value before running the change hook, so the property keeps the new value even if the
// hook fails. Field::Properties installs the hook to mirror the value into the field's definition
// and, when the field is bound, into the catalog.
void Property::Value(const vb::Variant& v) {
    value_ = v;
    if (onChange_) onChange_(v);
}

// Positions are zero-based and checked against Count(); a negative or too-large index fails with
// kItemNotFound.
PropertyPtr Properties::Item(int32_t index) const {
    if (index < 0 || index >= Count())
        Fail(err::kItemNotFound, "Property " + std::to_string(index) + " does not exist.");
    return items_[static_cast<size_t>(index)];
}
// The lookup ignores case and returns the first match. With no match it ends in Fail, without
// returning a property.
PropertyPtr Properties::Item(std::string_view name) const {
    for (auto& p : items_)
        if (vb::EqualsNoCase(p->Name(), name)) return p;
    Fail(err::kPropertyNotFound, "The property '" + std::string(name) + "' does not exist.");
}
// A null pointer raises kObjectVariableNotSet. A name already present, case ignored, fails before
// the hook runs. The hook runs before the push, so a hook that fails leaves the collection
// unchanged.
void Properties::Append(const PropertyPtr& p) {
    if (!p) vb::Raise(vb::err::kObjectVariableNotSet);
    for (auto& q : items_)
        if (vb::EqualsNoCase(q->Name(), p->Name()))
            Fail(err::kPropertyExists, "The property '" + p->Name() + "' already exists.");
    if (onAppend_) onAppend_(p);
    items_.push_back(p);
}

// --- Field (definition side; values are in DaoRecordset.cpp) -------------------------------

Field::Field(std::shared_ptr<FieldDef> def) : def_(std::move(def)) {}
// A field made for a recordset column has a non-null rs_, which makes every definition setter
// refuse through CheckUnbound.
Field::Field(std::shared_ptr<FieldDef> def, RecordsetState* rs, int column)
    : def_(std::move(def)), rs_(rs), column_(column) {}
Field::~Field() = default;

// Only the store callback is kept. Once it is set, the field counts as bound, and its definition
// setters refuse.
void Field::Bind(std::weak_ptr<void>, std::function<void(const std::string&, const vb::Variant&)> store) {
    store_ = std::move(store);
}

// Definition setters work only on a free-standing field: one with neither a store callback nor a
// recordset behind it, such as one fresh from CreateField.
void Field::CheckUnbound(const char* what) const {
    if (store_ || rs_)
        Fail(err::kInvalidOperation, std::string("The property ") + what + " of the field '" + def_->name +
                                         "' cannot be changed once the field is part of a table or record set.");
}

const std::string& Field::Name() const { return def_->name; }
void Field::Name(const std::string& name) {
    CheckUnbound("Name");
    CheckName(name);
    def_->name = name;
}
void Field::Type(int16_t type) {
    CheckUnbound("Type");
    def_->type = type;
}
// Fixed-width types report their byte width. Text reports its set size, or 255 when the size is
// zero or negative. Memo, binary and untyped fields report 0.
int32_t Field::Size() const {
    switch (def_->type) {
        case dbBoolean:
        case dbByte:
            return 1;
        case dbInteger:
            return 2;
        case dbLong:
        case dbSingle:
            return 4;
        case dbCurrency:
        case dbDouble:
        case dbDate:
            return 8;
        case dbGUID:
            return 16;
        case dbText:
            return def_->size > 0 ? def_->size : 255;
        default:
            return 0;
    }
}
void Field::Size(int32_t size) {
    CheckUnbound("Size");
    def_->size = size;
}
// The fixed or variable bit is worked out from the type on every read and never stored. A Text
// field with stored attributes 0 reads as dbVariableField, and a Long reads as dbFixedField.
int32_t Field::Attributes() const {
    int32_t a = def_->attributes;
    if (def_->type == dbText || def_->type == dbMemo || def_->type == dbLongBinary)
        a |= dbVariableField;
    else
        a |= dbFixedField;
    return a;
}
void Field::Attributes(int32_t attributes) {
    CheckUnbound("Attributes");
    // Clears the derived bits so stored attributes hold only flags set by the caller. For example,
    // setting dbFixedField|dbAutoIncrField keeps only dbAutoIncrField.
    def_->attributes = attributes & ~(dbFixedField | dbVariableField);
}
bool Field::AllowZeroLength() const { return def_->allowZeroLength; }
void Field::AllowZeroLength(bool on) {
    CheckUnbound("AllowZeroLength");
    def_->allowZeroLength = on;
}
bool Field::Required() const { return def_->required; }
void Field::Required(bool on) {
    CheckUnbound("Required");
    def_->required = on;
}
std::string Field::DefaultValue() const { return def_->defaultValue; }
void Field::DefaultValue(const vb::Variant& v) {
    CheckUnbound("DefaultValue");
    // Null or Empty clears the default. Any other value is kept as its string form and turned into
    // SQL later by DefaultToSql.
    def_->defaultValue = v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}
std::string Field::ValidationRule() const { return def_->validationRule; }
void Field::ValidationRule(const std::string& rule) {
    CheckUnbound("ValidationRule");
    def_->validationRule = rule;
}
std::string Field::ValidationText() const { return def_->validationText; }
void Field::ValidationText(const std::string& text) {
    CheckUnbound("ValidationText");
    def_->validationText = text;
}
int16_t Field::OrdinalPosition() const { return def_->ordinal; }
// The collation of a query column is asked of the recordset once, then cached in the shared
// definition with the flag cleared. So a const read can change the definition.
int32_t Field::CollatingOrder() const {
    if (def_->collationOfQuery && rs_) {
        def_->collatingOrder = ColumnCollatingOrder(*rs_, column_);
        def_->collationOfQuery = false;
    }
    return def_->collatingOrder;
}
std::string Field::SourceTable() const { return def_->sourceTable; }
std::string Field::SourceField() const { return def_->sourceField; }
bool Field::TypeChecked() const { return def_->typeChecked; }

// Built on the first call and reused afterwards. The saved properties come from userProps, whose
// entries line up by index with userPropTypes. Each change hook copies the definition pointer and
// the store callback as they are at this moment, so a store bound after this call is not seen by
// these properties.
PropertiesPtr Field::Properties() {
    if (!props_) {
        props_ = std::make_shared<dao::Properties>();
        for (size_t i = 0; i < def_->userProps.size(); ++i) {
            auto p =
                std::make_shared<Property>(def_->userProps[i].first, def_->userPropTypes[i], def_->userProps[i].second);
            std::shared_ptr<FieldDef> def = def_;
            auto store = store_;
            std::string name = p->Name();
            p->onChange_ = [def, store, name](const vb::Variant& v) {
                for (auto& up : def->userProps)
                    if (vb::EqualsNoCase(up.first, name)) up.second = v;
                if (store) store(name, v);
            };
            props_->items_.push_back(p);
        }
        // An appended property goes into userProps and userPropTypes together, keeping the two
        // lists in step. Its value goes to the store at once, and then it gets the same mirroring
        // hook as the saved properties.
        props_->onAppend_ = [this](const PropertyPtr& p) {
            CheckName(p->Name());
            def_->userProps.emplace_back(p->Name(), p->Value());
            def_->userPropTypes.push_back(p->Type());
            std::shared_ptr<FieldDef> def = def_;
            auto store = store_;
            std::string name = p->Name();
            if (store) store(name, p->Value());
            p->onChange_ = [def, store, name](const vb::Variant& v) {
                for (auto& up : def->userProps)
                    if (vb::EqualsNoCase(up.first, name)) up.second = v;
                if (store) store(name, v);
            };
        };
    }
    return props_;
}

// Only checks the name. The property is not kept until it is passed to Properties()->Append.
PropertyPtr Field::CreateProperty(const std::string& name, int16_t type, const vb::Variant& value) {
    CheckName(name);
    return std::make_shared<Property>(name, type, value);
}

// --- Index ------------------------------------------------------------------------------

Index::Index(std::string name) : name_(std::move(name)), fields_(std::make_shared<dao::Fields>()) {}
// Primary and Unique are frozen once appended_ is set, which CreateIndexOn and TableDef::Load do.
void Index::Primary(bool on) {
    if (appended_) Fail(err::kInvalidOperation, "An appended index cannot be changed.");
    primary_ = on;
}
void Index::Unique(bool on) {
    if (appended_) Fail(err::kInvalidOperation, "An appended index cannot be changed.");
    unique_ = on;
}
// A type of 0 becomes dbText. CreateIndexOn matches index fields to table fields by name only.
FieldPtr Index::CreateField(const std::string& name, int16_t type, int32_t size) {
    CheckName(name);
    auto def = std::make_shared<FieldDef>();
    def->name = name;
    def->type = type ? type : static_cast<int16_t>(dbText);
    def->size = size;
    return std::make_shared<Field>(def);
}

// --- DDL ----------------------------------------------------------------------------------

namespace {
// Joins kind, table and column with the 0x1f unit separator before quoting, so each check gets a
// distinct name per table and column, such as dao_range, Orders, Qty joined by that separator.
std::string ConstraintName(const char* kind, const std::string& table, const std::string& col) {
    return QuoteId(std::string(kind) + '\x1f' + table + '\x1f' + col);
}

// The whole string must parse and give a finite number. An empty string, "12abc" and "1e999"
// (infinite) all return false.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// One token of a validation rule, as SQL: a name quoted, a text quoted (a
// LIKE pattern's wildcards turned into SQL's), an operator, a word, or one
// other character ("&" as "||").
struct RuleToken {
    enum Kind { Word, Text, Op, Other } kind = Other;
    std::string sql;
};

// The text in quotes that begins at i (the quote doubled inside it), i then
// past its closing quote.
std::string ReadRuleText(const std::string& rule, size_t& i) {
    // Reads a quoted text in which a doubled quote stands for one quote. For example, "it""s"
    // gives it"s, with i left just past the closing quote. A text with no closing quote fails with
    // kSyntaxError.
    const char quote = rule[i];
    std::string v;
    size_t j = i + 1;
    for (;; ++j) {
        if (j >= rule.size()) Fail(err::kSyntaxError, "The validation rule '" + rule + "' has an unclosed text.");
        if (rule[j] == quote) {
            if (j + 1 < rule.size() && rule[j + 1] == quote) {
                v += quote;
                ++j;
                continue;
            }
            break;
        }
        v += rule[j];
    }
    i = j + 1;
    return v;
}

// The token that begins at i (not a space), i then past it.
RuleToken ReadRuleToken(const std::string& rule, size_t& i, bool afterLike) {
    // The first character picks the kind of token. A bracketed name runs to the first ']'. Words
    // take letters, digits, '_' and '.', so 1.5 is one word. Up to two characters from <>= form
    // one operator, such as <=, <> or >=. Any other character stands alone.
    const char c = rule[i];
    RuleToken t;
    if (c == '[') {
        size_t j = rule.find(']', i);
        if (j == std::string::npos) Fail(err::kSyntaxError, "The validation rule '" + rule + "' lacks a closing ].");
        t.sql = QuoteId(rule.substr(i + 1, j - i - 1));
        i = j + 1;
    } else if (c == '"' || c == '\'') {
        std::string v = ReadRuleText(rule, i);
        // Only a text that directly follows LIKE has its Jet wildcards turned into SQL ones: *
        // becomes % and ? becomes _.
        if (afterLike) {
            for (char& ch : v) ch = ch == '*' ? '%' : ch == '?' ? '_' : ch;
        }
        t.sql = QuoteText(v);
        t.kind = RuleToken::Text;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
        size_t j = i;
        while (j < rule.size() &&
               (std::isalnum(static_cast<unsigned char>(rule[j])) || rule[j] == '_' || rule[j] == '.'))
            ++j;
        t.sql = rule.substr(i, j - i);
        t.kind = RuleToken::Word;
        i = j;
    } else if (std::string_view("<>=").find(c) != std::string_view::npos) {
        size_t n = (i + 1 < rule.size() && std::string_view("<>=").find(rule[i + 1]) != std::string_view::npos) ? 2 : 1;
        t.sql = rule.substr(i, n);
        t.kind = RuleToken::Op;
        i += n;
    } else {
        t.sql = c == '&' ? std::string("||") : std::string(1, c);
        ++i;
    }
    return t;
}

// A Jet validation rule ("Is Null Or >0", "Between 1 And 10", "<> ''") as an
// SQLite expression on the column: a term that starts with an operator
// applies to the column.
std::string RuleToSql(const std::string& rule, const std::string& column) {
    // Example: "Is Null Or >0" on column C. IS starts a term, so C is emitted first, then IS NULL.
    // OR starts a new term, and > starts it with an operator, so C comes again, giving "C IS NULL
    // OR C > 0". For "Between 1 And 10", the column comes only before BETWEEN, because 10 is a
    // word and not an operator.
    std::string out;
    bool termStart = true;
    bool afterLike = false;
    size_t i = 0;
    auto emit = [&](const std::string& t) {
        if (!out.empty()) out += ' ';
        out += t;
    };
    while (i < rule.size()) {
        if (std::isspace(static_cast<unsigned char>(rule[i]))) {
            ++i;
            continue;
        }
        const RuleToken t = ReadRuleToken(rule, i, afterLike);
        const bool word = t.kind == RuleToken::Word;
        // TRUE and FALSE become -1 and 0, matching the numbers that DefaultToSql writes for Yes
        // and No.
        std::string up = vb::UCase(t.sql);
        bool isColumnOp =
            t.kind == RuleToken::Op || (word && (up == "IS" || up == "BETWEEN" || up == "LIKE" || up == "IN"));
        if (termStart && isColumnOp) emit(column);
        if (word && (up == "TRUE" || up == "FALSE"))
            emit(up == "TRUE" ? std::string("-1") : std::string("0"));
        else
            emit(t.sql);
        afterLike = word && up == "LIKE";
        // A term starts after "(", AND, OR or NOT. Elsewhere an operator joins its left operand,
        // and no column is inserted before it.
        termStart = t.sql == "(" || (word && (up == "AND" || up == "OR" || up == "NOT"));
    }
    return out;
}

// A leading '=' is dropped. Yes/No words become -1 or 0, and Date() and Now() become local-time
// expressions in parentheses. A quoted value has its doubled quotes undone, so ="a""b" gives the
// text a"b. A number becomes (5) for a Long field but stays the text '5' for Text or Memo.
// Anything else is quoted as text.
std::string DefaultToSql(const std::string& value, int16_t type) {
    std::string v = vb::Trim(value);
    if (!v.empty() && v[0] == '=') v = vb::Trim(v.substr(1));
    if (v.empty()) return {};
    std::string up = vb::UCase(v);
    if (up == "TRUE" || up == "YES" || up == "ON") return "-1";
    if (up == "FALSE" || up == "NO" || up == "OFF") return "0";
    if (up == "DATE()") return "(date('now','localtime'))";
    if (up == "NOW()") return "(datetime('now','localtime'))";
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
        std::string inner = v.substr(1, v.size() - 2);
        std::string d(1, v[0]);
        std::string undoubled;
        for (size_t k = 0; k < inner.size(); ++k) {
            undoubled += inner[k];
            if (inner[k] == v[0] && k + 1 < inner.size() && inner[k + 1] == v[0]) ++k;
        }
        return QuoteText(undoubled);
    }
    double d;
    if (type != dbText && type != dbMemo && ParseNumber(v, d)) return "(" + vb::NumberToSql(d) + ")";
    return QuoteText(v);
}

// Changes the definition in place. Text with no size gets 255, every other type gets size 0, and
// Text and Memo collate as dbSortGeneral while other types use dbSortNeutral.
void NormalizeDef(FieldDef& f) {
    if (f.type == dbText && f.size <= 0) f.size = 255;
    if (f.type != dbText) f.size = 0;
    f.collatingOrder = (f.type == dbText || f.type == dbMemo) ? dbSortGeneral : dbSortNeutral;
}

// A column's declared type, with the range or size check its type keeps.
std::string ColumnType(const std::string& table, const FieldDef& f, bool rowidAlias) {
    std::string c;
    const std::string col = QuoteId(f.name);
    // Adds a named CHECK that keeps the column within the range its Jet type can hold.
    auto range = [&](const char* lo, const char* hi) {
        c += " CONSTRAINT " + ConstraintName("dao_range", table, f.name) + " CHECK(" + col + " BETWEEN " + lo +
             " AND " + hi + ")";
    };
    switch (f.type) {
        // SQLite takes the affinity from the type name: BOOLEAN, CURRENCY and DATETIME give
        // NUMERIC, TINYINT and SMALLINT give INTEGER, and FLOAT and DOUBLE give REAL.
        case dbBoolean:
            c += "BOOLEAN";
            break;
        case dbByte:
            c += "TINYINT";
            range("0", "255");
            break;
        case dbInteger:
            c += "SMALLINT";
            range("-32768", "32767");
            break;
        case dbLong:
            // INTEGER PRIMARY KEY makes the column an alias of the rowid, and AUTOINCREMENT keeps
            // SQLite from reusing a rowid once it has been used.
            if (rowidAlias)
                c += "INTEGER PRIMARY KEY AUTOINCREMENT";
            else
                c += "INTEGER";
            range("-2147483648", "2147483647");
            break;
        case dbCurrency:
            c += "CURRENCY";
            break;
        case dbSingle:
            c += "FLOAT";
            break;
        case dbDouble:
            c += "DOUBLE";
            break;
        case dbDate:
            c += "DATETIME";
            break;
        case dbText:
            // SQLite does not enforce a length in VARCHAR(n), so a named CHECK does. NOCASE makes
            // comparisons ignore case.
            c += "VARCHAR(" + std::to_string(f.size) + ") COLLATE NOCASE";
            c += " CONSTRAINT " + ConstraintName("dao_size", table, f.name) + " CHECK(length(" + col +
                 ") <= " + std::to_string(f.size) + ")";
            break;
        case dbMemo:
            c += "TEXT COLLATE NOCASE";
            break;
        case dbLongBinary:
            c += "BLOB";
            break;
        case dbGUID:
            c += "TEXT";
            break;
        case dbNoType:
            // No declared type, so no affinity: a value is stored as given.
            break;
        default:
            // An unknown type fails here, before any SQL for the table runs.
            Fail(err::kNotSupported,
                 "The field type " + std::to_string(f.type) + " of '" + f.name + "' is not supported.");
    }
    return c;
}

// The parts come in this order: name, type with its checks, zero-length check, NOT NULL, DEFAULT,
// then the rule. The <> '' check passes on NULL, so only Required keeps NULL out.
std::string ColumnSql(const std::string& table, const FieldDef& f, bool rowidAlias) {
    std::string c = QuoteId(f.name) + " ";
    c += ColumnType(table, f, rowidAlias);
    std::string col = QuoteId(f.name);
    if ((f.type == dbText || f.type == dbMemo) && !f.allowZeroLength)
        c += " CONSTRAINT " + ConstraintName("dao_zls", table, f.name) + " CHECK(" + col + " <> '')";
    if (f.required) c += " NOT NULL";
    std::string def = DefaultToSql(f.defaultValue, f.type);
    // A Boolean with no default gets 0, so new rows start as False and not NULL.
    if (f.type == dbBoolean && def.empty()) def = "0";
    if (!def.empty()) c += " DEFAULT " + def;
    if (!f.validationRule.empty())
        c += " CONSTRAINT " + ConstraintName("dao_rule", table, f.name) + " CHECK(" + RuleToSql(f.validationRule, col) +
             ")";
    return c;
}

// Type, Size, Attributes, AllowZeroLength and Required are always written. Default, rule and text
// are written only when they are non-empty. User properties are written under "P:" plus their
// name, the same key that TableDef::Load's store callback writes.
void StoreFieldCatalog(DatabaseImpl& d, const std::string& table, const FieldDef& f) {
    d.SetCatalog("F", table, f.name, "Type", vb::Variant(static_cast<int32_t>(f.type)));
    d.SetCatalog("F", table, f.name, "Size", vb::Variant(f.size));
    d.SetCatalog("F", table, f.name, "Attributes", vb::Variant(f.attributes));
    d.SetCatalog("F", table, f.name, "AllowZeroLength", vb::Variant(static_cast<int32_t>(f.allowZeroLength)));
    d.SetCatalog("F", table, f.name, "Required", vb::Variant(static_cast<int32_t>(f.required)));
    if (!f.defaultValue.empty()) d.SetCatalog("F", table, f.name, "DefaultValue", vb::Variant(f.defaultValue));
    if (!f.validationRule.empty()) d.SetCatalog("F", table, f.name, "ValidationRule", vb::Variant(f.validationRule));
    if (!f.validationText.empty()) d.SetCatalog("F", table, f.name, "ValidationText", vb::Variant(f.validationText));
    for (auto& [name, value] : f.userProps) d.SetCatalog("F", table, f.name, "P:" + name, value);
}

// Example: {"A", "B"} gives A and B joined by the 0x1f unit separator, which is how an index's
// fields are kept in the catalog.
std::string JoinUnit(const std::vector<std::string>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "\x1f" : "") + v[i];
    return s;
}

// Each index field must name a field of the table, and the table's own spelling of that name is
// used. An index with no fields, or one whose name is already taken in the table, fails.
void CreateIndexOn(DatabaseImpl& d, const TableInfo& t, Index& ix, int order) {
    CheckName(ix.Name());
    for (auto& existing : t.indexes)
        if (vb::EqualsNoCase(existing.name, ix.Name()))
            Fail(err::kIndexExists, "The table '" + t.name + "' already has an index named '" + ix.Name() + "'.");
    std::vector<std::string> cols;
    for (auto& f : *ix.Fields()) {
        int k = t.FindField(f->Name());
        if (k < 0)
            Fail(err::kItemNotFound,
                 "The index '" + ix.Name() + "' names the field '" + f->Name() + "', which '" + t.name + "' lacks.");
        cols.push_back(t.fields[static_cast<size_t>(k)].name);
    }
    if (cols.empty()) Fail(err::kInvalidOperation, "The index '" + ix.Name() + "' has no fields.");
    // A single-field index on the auto-increment column gets no SQL index, because that column is
    // the rowid. Its SqlName is stored empty.
    bool onRowid = cols.size() == 1 && t.autoIncrement >= 0 &&
                   vb::EqualsNoCase(cols[0], t.fields[static_cast<size_t>(t.autoIncrement)].name);
    std::string sqlName;
    if (!onRowid) {
        sqlName = t.name + "." + ix.Name();
        std::string sql = std::string("CREATE ") + (ix.Unique() ? "UNIQUE " : "") + "INDEX " + QuoteId(sqlName) +
                          " ON " + QuoteId(t.name) + "(";
        for (size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + QuoteId(cols[i]);
        d.ExecDdl(sql + ")");
    }
    d.SetCatalog("I", t.name, ix.Name(), "SqlName", vb::Variant(sqlName));
    d.SetCatalog("I", t.name, ix.Name(), "Primary", vb::Variant(static_cast<int32_t>(ix.Primary())));
    d.SetCatalog("I", t.name, ix.Name(), "Unique", vb::Variant(static_cast<int32_t>(ix.Unique())));
    d.SetCatalog("I", t.name, ix.Name(), "Fields", vb::Variant(JoinUnit(cols)));
    d.SetCatalog("I", t.name, ix.Name(), "Order", vb::Variant(order));
    // Set only after the SQL and catalog writes succeed, so an index that fails to append can
    // still be edited.
    ix.appended_ = true;
}

// Runs `work` as one unit: all or nothing.
template <class F>
void Atomically(DatabaseImpl& d, F&& work) {
    // Rows waiting in batches are written outside the unit, so that undoing a
    // failed change does not take them with it.
    d.WritePendingRows();
    // Outside a transaction the savepoint is one, and its release the commit.
    const bool own = sqlite3_get_autocommit(d.db) != 0;
    // Every change runs inside this savepoint, whether or not a transaction is open, so it can be
    // rolled back on its own.
    Exec(d.db, "SAVEPOINT dao_ddl");
    try {
        work();
        if (own)
            CommitOrRaise(d, "RELEASE dao_ddl");
        else
            Exec(d.db, "RELEASE dao_ddl");
    } catch (...) {
        // Undoing a schema change aborts the reads of running statements.
        d.ParkRecordsets();
        // Inside the caller's transaction, only the savepoint is rolled back and released, so the
        // outer transaction goes on.
        if (!own) {
            sqlite3_exec(d.db, "ROLLBACK TO dao_ddl; RELEASE dao_ddl", nullptr, nullptr, nullptr);
            d.CountRollback();
        } else if (!sqlite3_get_autocommit(d.db)) {
            // A failed release leaves the transaction open, holding the file.
            sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // The cached schema may describe changes that were undone, so the table cache is cleared
        // and the version reset before the error is rethrown.
        d.schemaVersion = -1;
        d.tables.clear();
        throw;
    }
    d.schemaVersion = -1;
}

// Fails if the name is taken by a table or by the catalog, or if the definition has no fields
// (3264). The caller's field definitions are normalized in place.
void CreateTable(DatabaseImpl& d, TableDef& td) {
    d.CheckOpen();
    CheckName(td.Name());
    if (d.FindTable(td.Name()) || vb::EqualsNoCase(td.Name(), kCatalog))
        Fail(err::kTableExists, "The table or query '" + td.Name() + "' already exists.");
    auto fields = td.Fields();
    if (fields->Count() == 0)
        Fail(3264, "The table '" + td.Name() + "' has no fields; append fields before the table.");
    int autoInc = -1;
    for (int i = 0; i < fields->Count(); ++i) {
        FieldDef& f = *fields->Item(i)->Def();
        NormalizeDef(f);
        // Only the first Long field with dbAutoIncrField becomes the rowid alias. Any later such
        // field is a plain INTEGER.
        if ((f.attributes & dbAutoIncrField) && f.type == dbLong && autoInc < 0) autoInc = i;
    }
    Atomically(d, [&] {
        d.PurgeCatalog();
        std::string sql = "CREATE TABLE " + QuoteId(td.Name()) + " (";
        for (int i = 0; i < fields->Count(); ++i)
            sql += (i ? ", " : "") + ColumnSql(td.Name(), *fields->Item(i)->Def(), i == autoInc);
        d.ExecDdl(sql + ")");
        for (int i = 0; i < fields->Count(); ++i) StoreFieldCatalog(d, td.Name(), *fields->Item(i)->Def());
        d.SetCatalog("T", td.Name(), "", "Created", vb::Variant(vb::DateToIso(vb::Now())));
        // Resetting the version makes Table() reload, so the new table is seen. The reload after
        // each index lets the next index's duplicate-name check see the earlier ones. Order counts
        // from 1.
        d.schemaVersion = -1;
        auto info = d.Table(td.Name());
        int order = 0;
        for (auto& ix : *td.Indexes()) {
            CreateIndexOn(d, *info, *ix, ++order);
            d.schemaVersion = -1;
            info = d.Table(td.Name());
        }
    });
}

// A name already in the table fails with 3191. An auto-increment field is refused because SQLite's
// ADD COLUMN cannot add a PRIMARY KEY column.
void AddColumn(DatabaseImpl& d, const std::string& table, FieldDef& f) {
    CheckName(f.name);
    auto info = d.Table(table);
    if (info->FindField(f.name) >= 0)
        Fail(3191, "The table '" + table + "' already has a field named '" + f.name + "'.");
    if (f.attributes & dbAutoIncrField)
        Fail(err::kInvalidOperation, "An auto-increment field can only be made with its table.");
    NormalizeDef(f);
    Atomically(d, [&] {
        d.ExecDdl("ALTER TABLE " + QuoteId(info->name) + " ADD COLUMN " + ColumnSql(info->name, f, false));
        StoreFieldCatalog(d, info->name, f);
    });
}
}  // namespace

// --- TableDef -----------------------------------------------------------------------------

TableDef::TableDef(std::string name)
    : name_(std::move(name)), fields_(std::make_shared<dao::Fields>()), indexes_(std::make_shared<dao::Indexes>()) {
    // The hooks hold this TableDef and the raw collection pointers, so they work only while the
    // TableDef lives.
    auto fields = fields_.get();
    fields_->onAppend_ = [this, fields](const FieldPtr& f) {
        CheckName(f->Name());
        if (fields->Contains(f->Name()))
            Fail(3191, "The field '" + f->Name() + "' is defined more than once in '" + name_ + "'.");
        // Once the table is attached to a database, appending a field adds the column at once, and
        // loaded_ is cleared so the next Fields() rereads the stored schema. A detached TableDef
        // only keeps the field until CreateTable.
        if (auto d = db_.lock()) {
            AddColumn(*d, name_, *f->Def());
            loaded_ = false;
        }
        // The ordinal is the collection's Count at the moment the hook runs.
        f->Def()->ordinal = static_cast<int16_t>(fields->Count());
    };
    auto indexes = indexes_.get();
    // Appending to a stored table creates the index in its own atomic unit. Its order is one past
    // the indexes the table already has.
    indexes_->onAppend_ = [this, indexes](const IndexPtr& ix) {
        CheckName(ix->Name());
        if (indexes->Contains(ix->Name()))
            Fail(err::kIndexExists, "The table '" + name_ + "' already has an index named '" + ix->Name() + "'.");
        if (auto d = db_.lock()) {
            auto info = d->Table(name_);
            int order = static_cast<int>(info->indexes.size()) + 1;
            Atomically(*d, [&] { CreateIndexOn(*d, *info, *ix, order); });
        }
    };
}

// Attaching only marks the definition for reloading. The schema is read lazily on the next
// Fields() or Indexes() call.
void TableDef::Attach(const std::shared_ptr<DatabaseImpl>& db) {
    db_ = db;
    loaded_ = false;
}

// Does nothing when detached or already loaded. Otherwise it rebuilds both lists from the stored
// schema, using the stored spelling of the table name.
void TableDef::Load() {
    auto d = db_.lock();
    if (!d || loaded_) return;
    auto info = d->Table(name_);
    name_ = info->name;
    fields_->items_.clear();
    for (auto& fd : info->fields) {
        auto def = std::make_shared<FieldDef>(fd);
        auto f = std::make_shared<Field>(def);
        std::weak_ptr<DatabaseImpl> weak = d;
        std::string table = info->name, col = fd.name;
        // Binding gives each loaded field a store callback that writes "P:" properties into the
        // catalog. The same binding freezes the field's definition setters. The database is held
        // weakly, so fields do not keep it open.
        f->Bind({}, [weak, table, col](const std::string& prop, const vb::Variant& v) {
            if (auto db = weak.lock()) {
                db->SetCatalog("F", table, col, "P:" + prop, v);
                db->schemaVersion = -1;
            }
        });
        fields_->items_.push_back(f);
    }
    indexes_->items_.clear();
    for (auto& ii : info->indexes) {
        auto ix = std::make_shared<Index>(ii.name);
        // Primary and Unique are set before appended_, because their setters refuse afterwards.
        ix->Primary(ii.primary);
        ix->Unique(ii.unique);
        for (auto& c : ii.fields) ix->Fields()->items_.push_back(ix->CreateField(c));
        ix->appended_ = true;
        indexes_->items_.push_back(ix);
    }
    loaded_ = true;
}

FieldsPtr TableDef::Fields() {
    Load();
    return fields_;
}
std::shared_ptr<Indexes> TableDef::Indexes() {
    Load();
    return indexes_;
}

FieldPtr TableDef::CreateField(const std::string& name, int16_t type, int32_t size) {
    CheckName(name);
    auto def = std::make_shared<FieldDef>();
    def->name = name;
    def->type = type;
    def->size = size;
    NormalizeDef(*def);
    return std::make_shared<Field>(def);
}

IndexPtr TableDef::CreateIndex(const std::string& name) {
    CheckName(name);
    return std::make_shared<Index>(name);
}

// A detached definition reports 0. Otherwise the count comes from count(*) on the stored table
// name.
int32_t TableDef::RecordCount() {
    auto d = db_.lock();
    if (!d) return 0;
    Stmt s(d->db, "SELECT count(*) FROM " + QuoteId(d->Table(name_)->name));
    s.Step();
    return sqlite3_column_int(s.get(), 0);
}

RecordsetPtr TableDef::OpenRecordset(int16_t type, int32_t options) {
    auto d = db_.lock();
    if (!d) Fail(err::kInvalidOperation, "The table '" + name_ + "' has not been appended to a database.");
    // In brackets: a table named like a statement is opened, not run.
    return OpenRecordsetOn(d, Bracketed(name_), type, options);
}

// --- QueryDef -----------------------------------------------------------------------------

QueryDef::QueryDef(std::shared_ptr<DatabaseImpl> db, std::string name, std::string sql)
    : db_(db), name_(std::move(name)), sql_(std::move(sql)) {}

namespace {

// The words of a statement outside quotes, bracketed names and parentheses,
// upper-cased; enough to tell what kind of statement it is.
std::vector<std::string> TopLevelWords(std::string_view sql) {
    // Skips quoted texts and bracketed names and drops words inside parentheses. For example,
    // "SELECT a INTO t FROM (SELECT b)" gives SELECT, A, INTO, T, FROM. An unclosed quote just
    // skips to the end.
    std::vector<std::string> words;
    int depth = 0;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            while (j < sql.size() && sql[j] != close) ++j;
            i = j + 1;
        } else if (c == '(') {
            ++depth;
            ++i;
        } else if (c == ')') {
            if (depth > 0) --depth;
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
            if (depth == 0) words.push_back(vb::UCase(sql.substr(i, j - i)));
            i = j;
        } else {
            ++i;
        }
    }
    return words;
}

}  // namespace

// The first word decides most kinds. Otherwise a top-level UNION, INTERSECT or EXCEPT makes a set
// operation, and this is checked before INTO. "SELECT … INTO t" is a make-table query. An empty
// statement counts as a select.
int16_t QueryDef::Type() const {
    const std::vector<std::string> words = TopLevelWords(sql_);
    if (words.empty()) return dbQSelect;
    const std::string& first = words.front();
    if (first == "TRANSFORM") return dbQCrosstab;
    if (first == "DELETE") return dbQDelete;
    if (first == "UPDATE") return dbQUpdate;
    if (first == "INSERT" || first == "REPLACE") return dbQAppend;
    if (first == "CREATE" || first == "ALTER" || first == "DROP") return dbQDDL;
    bool into = false;
    for (const std::string& w : words) {
        if (w == "UNION" || w == "INTERSECT" || w == "EXCEPT") return dbQSetOperation;
        if (w == "INTO") into = true;
    }
    if (first == "SELECT" && into) return dbQMakeTable;
    return dbQSelect;
}

RecordsetPtr QueryDef::OpenRecordset(int16_t type, int32_t options) {
    auto d = db_.lock();
    if (!d) Fail(err::kObjectClosed, "The query's database is closed.");
    // A saved query whose name the database finds is opened by its bracketed name. Otherwise, as
    // with a temporary query that has an empty name, its SQL text is run.
    if (!name_.empty() && d->FindTable(name_)) return OpenRecordsetOn(d, Bracketed(name_), type, options);
    return OpenRecordsetOn(d, sql_, type, options);
}

// Built on the first call and kept for later calls. The columns of a snapshot are read, each
// definition is copied into a free-standing field, and the recordset is closed.
FieldsPtr QueryDef::Fields() {
    if (!fields_) {
        auto rs = OpenRecordset(dbOpenSnapshot, 0);
        fields_ = std::make_shared<dao::Fields>();
        for (auto& f : *rs->Fields())
            fields_->items_.push_back(std::make_shared<Field>(std::make_shared<FieldDef>(*f->Def())));
        rs->Close();
    }
    return fields_;
}

// --- Database: definitions -------------------------------------------------------------------

std::shared_ptr<TableDefs> Database::TableDefs() {
    // Builds a new list on each call. SQLite's own tables, the catalog table and names in setAside
    // are left out. The ESCAPE makes '_' literal, and names are sorted ignoring case.
    impl_->CheckOpen();
    auto list = std::make_shared<dao::TableDefs>();
    Stmt s(
        impl_->db,
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> ?1 "
        "ORDER BY name COLLATE NOCASE");
    s.Bind(1, std::string(kCatalog));
    while (s.Step()) {
        if (std::find(impl_->setAside.begin(), impl_->setAside.end(), s.Text(0)) != impl_->setAside.end()) continue;
        auto td = std::make_shared<TableDef>(s.Text(0));
        td->Attach(impl_);
        list->items_.push_back(td);
    }
    std::weak_ptr<DatabaseImpl> weak = impl_;
    // A definition already stored in a database is refused. A new one is created first and
    // attached only after CreateTable succeeds.
    list->onAppend_ = [weak](const TableDefPtr& td) {
        auto d = weak.lock();
        if (!d) Fail(err::kObjectClosed, "The database is closed.");
        if (td->IsStored()) Fail(err::kTableExists, "The table '" + td->Name() + "' is already part of a database.");
        CreateTable(*d, *td);
        td->Attach(d);
    };
    list->onDelete_ = [weak](std::string_view name) {
        auto d = weak.lock();
        if (!d) Fail(err::kObjectClosed, "The database is closed.");
        auto info = d->Table(name);
        // If a transaction is open and reads are running, the table drop is deferred, while the
        // catalog rows go at once. Both happen in the same atomic unit.
        const bool later = !sqlite3_get_autocommit(d->db) && d->ReadsRunning();
        Atomically(*d, [&] {
            if (later)
                d->DropTableLater(info->name);
            else
                d->DropTable(info->name);
            d->DeleteCatalog("F", info->name);
            d->DeleteCatalog("I", info->name);
            d->DeleteCatalog("T", info->name);
        });
    };
    return list;
}

std::shared_ptr<QueryDefs> Database::QueryDefs() {
    impl_->CheckOpen();
    auto list = std::make_shared<dao::QueryDefs>();
    Stmt s(impl_->db, "SELECT name, sql FROM sqlite_master WHERE type='view' ORDER BY name COLLATE NOCASE");
    while (s.Step()) {
        std::string name = s.Text(0);
        // The catalog keeps the query text as saved. Only a view with no catalog entry falls back
        // to the view's own SQL.
        std::string sql = impl_->CatalogText("Q", name, "", "SQL").value_or(std::string());
        if (sql.empty()) {
            // A view made by another tool: its SELECT after the first " AS ".
            std::string full = s.Text(1);
            std::string up = vb::UCase(full);
            auto p = up.find(" AS ");
            sql = p == std::string::npos ? full : vb::Trim(full.substr(p + 4));
        }
        list->items_.push_back(std::make_shared<QueryDef>(impl_, name, sql));
    }
    // Saved queries that have no view are then added from the catalog, skipping names the view
    // list already has.
    if (impl_->catalogExists) {
        // Queries with parameters are kept in the catalog only.
        Stmt q(impl_->db, std::string("SELECT tbl, value FROM ") + kCatalog + " WHERE kind='Q' AND prop='SQL'");
        while (q.Step())
            if (!list->Contains(q.Text(0)))
                list->items_.push_back(std::make_shared<QueryDef>(impl_, q.Text(0), q.Text(1)));
    }
    std::weak_ptr<DatabaseImpl> weak = impl_;
    list->onDelete_ = [weak](std::string_view name) {
        auto d = weak.lock();
        if (!d) Fail(err::kObjectClosed, "The database is closed.");
        Atomically(*d, [&] {
            // A parameter query has no view, so only its catalog rows are deleted.
            if (auto v = d->StoredName(name, "view")) d->ExecDdl("DROP VIEW " + QuoteId(*v));
            d->DeleteCatalog("Q", std::string(name));
        });
    };
    list->onAppend_ = [](const QueryDefPtr&) {
        Fail(err::kInvalidOperation, "Queries are saved by CreateQueryDef with a name.");
    };
    return list;
}

TableDefPtr Database::CreateTableDef(const std::string& name) {
    CheckName(name);
    return std::make_shared<TableDef>(name);
}

// An empty name gives a temporary query, and nothing is stored. A named one must not clash with a
// table or a saved query.
QueryDefPtr Database::CreateQueryDef(const std::string& name, const std::string& sql) {
    impl_->CheckOpen();
    if (name.empty()) return std::make_shared<QueryDef>(impl_, name, sql);
    CheckName(name);
    if (impl_->FindTable(name) || impl_->CatalogText("Q", name, "", "SQL"))
        Fail(err::kIndexExists, "An object named '" + name + "' already exists in the database.");
    auto p = impl_->PrepareJet(sql);
    // Before failing, the attachments made while preparing are released.
    if (p.runOn != impl_ || !p.attachments.empty()) {
        p.runOn->Release(p.attachments);
        Fail(err::kNotSupported, "A saved query cannot read tables of another database file.");
    }
    Atomically(*impl_, [&] {
        // A query whose names are not all fields is a parameter query: it is
        // kept in the catalog, and opening it raises 3061.
        bool asView = true;
        sqlite3_stmt* probe = nullptr;
        // The statement is prepared only as a probe. A failure whose message begins "no such
        // column" means a parameter query, which is kept without a view. Any other failure leaves
        // asView set, so CREATE VIEW reports the error.
        if (sqlite3_prepare_v2(impl_->db, p.sql.c_str(), -1, &probe, nullptr) != SQLITE_OK)
            asView = std::string(sqlite3_errmsg(impl_->db)).rfind("no such column", 0) != 0;
        sqlite3_finalize(probe);
        if (asView) impl_->ExecDdl("CREATE VIEW " + QuoteId(name) + " AS " + p.sql);
        impl_->PurgeCatalog();
        // The original query text is stored, and Stored records whether a view backs it.
        impl_->SetCatalog("Q", name, "", "SQL", vb::Variant(sql));
        impl_->SetCatalog("Q", name, "", "Stored", vb::Variant(static_cast<int32_t>(asView)));
    });
    return std::make_shared<QueryDef>(impl_, name, sql);
}

// The source goes through unchanged: a table name, a query name or an SQL statement.
RecordsetPtr Database::OpenRecordset(const std::string& source, int16_t type, int32_t options) {
    return OpenRecordsetOn(impl_, source, type, options);
}

}  // namespace dao
