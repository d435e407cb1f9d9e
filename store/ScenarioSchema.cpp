/*
 * Describes the three scenario tables (scenarios, options and fields) as constant column lists
 * with their indexes. Each column ties a stored field to an object property, the analyses that
 * read it, its value for a new scenario or for a column added to a table, and a value rule. The
 * public functions find columns by name or by property without regard to case, turn the schema's
 * text values into typed variants, and read a stored row, using those values where the table lacks
 * a column. They also judge a stored value or an output table name and return a message, where an
 * empty string means accepted.
 */
#include "ScenarioSchema.h"

#include <array>
#include <cctype>
#include <cmath>

#include "vb/Conversions.h"
#include "vb/VbError.h"

namespace store {
namespace {

// Column makers: fixed-width types are created with their width as size.
constexpr ColumnDef Long(std::string_view name) { return {.name = name, .type = dao::dbLong, .size = 4}; }
// The key columns use this: a Long that also carries the auto-increment attribute.
constexpr ColumnDef Counter(std::string_view name) {
    return {.name = name, .type = dao::dbLong, .size = 4, .attributes = dao::dbAutoIncrField};
}
// The sizes are the type's width in bytes: 2 for an Integer, 1 for a Boolean, 8 for a Double or a
// Date.
constexpr ColumnDef Integer(std::string_view name) { return {.name = name, .type = dao::dbInteger, .size = 2}; }
constexpr ColumnDef Bool(std::string_view name) { return {.name = name, .type = dao::dbBoolean, .size = 1}; }
constexpr ColumnDef Double(std::string_view name) { return {.name = name, .type = dao::dbDouble, .size = 8}; }
constexpr ColumnDef Date(std::string_view name) { return {.name = name, .type = dao::dbDate, .size = 8}; }
// For text the size is the longest text the column takes; a zero-length string is refused unless
// allowZeroLength is given.
constexpr ColumnDef Text(std::string_view name, int32_t size, bool allowZeroLength = false) {
    return {.name = name,
            .type = dao::dbText,
            .size = size,
            .zeroLength = allowZeroLength ? ZeroLength::Allowed : ZeroLength::Refused};
}

using K = PropertyKind;
using enum Analysis;
// A column carried by both objects that the engine's loader also fills; kCarried below differs
// only by leaving out the kEngineLoads bit.
constexpr uint8_t kAllObjects = kEngineObject | kEngineLoads | kWizardObject;
// Carried by both objects and by a save, but never filled by the engine's loader.
constexpr uint8_t kCarried = kEngineObject | kWizardObject;

// A column of the scenarios table that both objects hold under the given property.
constexpr ColumnDef Mapped(ColumnDef c, std::string_view property, PropertyKind kind, EditNull editNull,
                           SaveAs saveAs) {
    // Every analysis reads a mapped column, and its property name can differ from the column's:
    // Scenario_Analysis_Type is held as Scenario_Type, for example.
    return c.Property(property, kind, kAllObjects, editNull, saveAs).ReadBy(kEveryAnalysis);
}

// An option column: its property has the column's name (as addressed); the
// kind follows the column type (a Double column is a variant that may be
// Null, meaning "not given"). A blank in any other option reads as the new
// scenario's value.
constexpr ColumnDef Option(ColumnDef c, AnalysisSet readBy, std::string_view newValue = {},
                           uint8_t holders = kAllObjects) {
    // Types other than boolean, integer and double stay Text; the option columns here use only
    // those three and text.
    PropertyKind kind = K::Text;
    if (c.type == dao::dbBoolean) kind = K::Flag;
    if (c.type == dao::dbInteger) kind = K::Integer;
    if (c.type == dao::dbDouble) kind = K::Variant;
    // Only a variant keeps a Null through an edit and reads a blank as not given; every other kind
    // refuses Null and reads a blank as newValue. For example, a blank CIStdDev reads as Null,
    // while a blank InterV reads as 10.
    const EditNull editNull = kind == K::Variant ? EditNull::Kept : EditNull::Refused;
    const IfBlank ifBlank = kind == K::Variant ? IfBlank::NotGiven : IfBlank::NewValue;
    // The property takes c.Name(), which is the addressed name where one is set: RANova's property
    // is RAnova. Later calls on the result, such as the Property call on CIUser and TTestValue,
    // replace what is set here.
    return c.Property(c.Name(), kind, holders, editNull, SaveAs::AsHeld).ReadBy(readBy).New(newValue).Blank(ifBlank);
}

// The values are separated by '|' and are matched without regard to case unless caseSensitive is
// set. namesValue appends the judged text to the message, and required turns a blank into an
// error.
constexpr ValueRule OneOf(std::string_view values, std::string_view text, bool required = false) {
    return {.kind = ValueRule::Kind::OneOf, .values = values, .required = required, .namesValue = true, .text = text};
}
// Both ends are included, since CheckValue tests low <= number <= high: for InterV, 2 and 50 pass,
// while 1 and 51 are refused.
constexpr ValueRule Between(double low, double high, std::string_view text) {
    return {.kind = ValueRule::Kind::Between, .low = low, .high = high, .text = text};
}
// Strictly above zero, so a stored 0 is refused, while a blank is accepted because the rule is not
// required.
constexpr ValueRule AboveZero(std::string_view text) {
    return {.kind = ValueRule::Kind::Above, .low = 0, .text = text};
}

// Sets of analyses as bits. kIntervals is read by both Describe and Frequency, and kNoAnalysis
// marks columns that are stored and carried but read by no run.
constexpr AnalysisSet kDescribe = Bit(Describe);
constexpr AnalysisSet kIntervals = Bit(Describe) | Bit(Frequency);
constexpr AnalysisSet kNoAnalysis = 0;

// usysQuarnScenarios: one row per scenario. No descriptions.
constexpr std::array kScenarioColumns{
    Counter("Scenario_ID")
        .Property("Scenario_ID", K::Long, kWizardObject, EditNull::NotRead, SaveAs::NotWritten)
        .New("0"),
    Integer("SortOrder").Property({}, K::None, 0, EditNull::NotRead, SaveAs::SortOrder),
    Mapped(Text("Scenario_Description", 255), "Scenario_Description", K::Text, EditNull::EmptyText,
           SaveAs::EmptyToNull),
    // Only exactly "P", "G" or "N" runs: anything else would run as another family.
    Mapped(Text("Scenario_Analysis_Type", 1), "Scenario_Type", K::Text, EditNull::EmptyText, SaveAs::AsHeld)
        .Rule({.kind = ValueRule::Kind::OneOf,
               .values = "P|G|N",
               .caseSensitive = true,
               .namesValue = true,
               .text = "Unknown scenario family: "}),
    Mapped(Text("Scenario_Analysis_SubType", 30), "CalcType", K::Text, EditNull::EmptyText, SaveAs::AsHeld),
    Mapped(Text("Scenario_Input_Table_Name", 64, true), "Table", K::Text, EditNull::EmptyText, SaveAs::AsHeld),
    Mapped(Text("Scenario_Output_Table1_Name", 50, true), "OutputTable1", K::Text, EditNull::EmptyText, SaveAs::AsHeld),
    Mapped(Text("Scenario_Output_Table2_Name", 64, true), "OutputTable2", K::Text, EditNull::EmptyText, SaveAs::AsHeld),
    Mapped(Text("Scenario_Version", 5), "Scenario_Version", K::Text, EditNull::EmptyText, SaveAs::VersionMark),
    Date("Scenario_DateCreated").Property({}, K::None, 0, EditNull::NotRead, SaveAs::NowWhenNew),
    Date("Scenario_LastModified").Property({}, K::None, 0, EditNull::NotRead, SaveAs::NowWhenEdited),
    Text("Scenario_CreatedBy", 15).Property({}, K::None, 0, EditNull::NotRead, SaveAs::UserWhenNew),
    Text("Scenario_ModifiedBy", 50).Property({}, K::None, 0, EditNull::NotRead, SaveAs::UserWhenEdited),
    Mapped(Text("MissingType", 1), "MissingType", K::Text, EditNull::EmptyText, SaveAs::EmptyToNull)
        .New("0")
        .Rule({.kind = ValueRule::Kind::OneOf,
               .values = "0|1|2",
               .required = true,
               .text = "The missing-value type must be \"0\", \"1\" or \"2\""}),
    Mapped(Double("MissingEqual"), "MissingEqual", K::Variant, EditNull::JoinedText, SaveAs::EmptyToNull),
    Mapped(Double("MissingLow"), "MissingLow", K::Variant, EditNull::JoinedText, SaveAs::EmptyToNull),
    Mapped(Double("MissingHigh"), "MissingHigh", K::Variant, EditNull::JoinedText, SaveAs::EmptyToNull),
    Text("PageLockField1", 255).Property({}, K::None, 0, EditNull::NotRead, SaveAs::Filler),
    Text("PageLockField2", 255).Property({}, K::None, 0, EditNull::NotRead, SaveAs::Filler),
    Text("PageLockField3", 255).Property({}, K::None, 0, EditNull::NotRead, SaveAs::Filler),
    Text("PageLockField4", 255).Property({}, K::None, 0, EditNull::NotRead, SaveAs::Filler),
};

// usysQuarnOptions: one row per scenario, one column per option of every
// analysis. Scenario_ID is a counter, yet writers store the scenario's own
// number in it. A rule stands where a value outside it would run wrongly
// without a word; the crosstab type and the confidence interval method are
// judged by their analyses, any grouping but "Default" means given
// intervals, and an empty regression or two-sample type is refused by its
// runner, after the field roles have been checked.
constexpr std::array kOptionColumns{
    Counter("Scenario_ID").Describe("Scenario ID").Property({}, K::None, 0, EditNull::NotRead, SaveAs::Key),
    Option(Bool("Range").Default("True").Describe("Describe: Range"), kDescribe, "True"),
    Option(Bool("VarStd").Default("True").Describe("Describe: Stanard deviation, variance"), kDescribe, "True"),
    Option(Text("VarNRadio", 3).Default("N-1").Describe("Describe: N or N-1 Method"), kDescribe, "N-1")
        .Rule(OneOf("N|N-1", "Unknown variance divisor: ")),
    Option(Bool("Mean").Default("False").Describe("Describe: Harmonic, Geometric, RMS"), kDescribe, "False"),
    Option(Bool("Skew").Default("False").Describe("Describe: Skewness, Kurtosis"), kDescribe, "False"),
    Option(Bool("Sum").Default("True").Describe("Describe: Sum, Sum Squared"), kDescribe, "True"),
    Option(Bool("Mode").Default("False").Describe("Describe: Mode, Mode Count"), kDescribe, "False"),
    Option(Bool("CI").Default("False").Describe("Describe: Confidence Intervals"), kDescribe, "False"),
    Option(Text("CITypeRadio", 7).Default("t-Test").Describe("Describe: t-Test or Normal CI method"), kDescribe,
           "t-Test"),
    Option(Double("CIStdDev").Describe("Describe: std. dev. for Normal calc"), kDescribe)
        .Rule(AboveZero("The standard deviation for the confidence intervals must be greater than zero")),
    Option(Bool("CI95").Default("True").Describe("Describe: CI 95% option"), kDescribe, "True"),
    // An Integer column read as a variant: Null means no further interval.
    Option(Integer("CIUser").Describe("Describe: CI User % option"), kDescribe)
        .Property("CIUser", K::Variant, kAllObjects, EditNull::Kept, SaveAs::AsHeld)
        .Blank(IfBlank::NotGiven)
        .Rule(Between(1, 99, "The confidence interval percentage must be between 1 and 99")),
    Option(Bool("TTestMean").Default("False").Describe("Describe: t-Test vs. Mean"), kDescribe),
    Option(Double("TTestValue").Describe("Describe: t-Test vs. Mean value to test"), kDescribe, "0")
        .Property("TTestValue", K::Double, kAllObjects, EditNull::Refused, SaveAs::AsHeld)
        .Blank(IfBlank::NewValue),
    Option(Bool("Percentile").Default("False").Describe("Describe: Percentile"), kDescribe),
    Option(Text("PercentileRadio", 11).Default("Median").Describe("Percentile type: Median, Quartiles, etc."),
           kDescribe | Bit(Percentiles), "Median")
        // The runs read the first letter of "Median", "Quartiles", "5", "Deciles" or "Percentiles".
        .Rule({.kind = ValueRule::Kind::OneOf,
               .values = "M|Q|5|D|P",
               .firstLetter = true,
               .namesValue = true,
               .text = "Unknown percentile type: "}),
    Option(Bool("FreqN").Default("False").Describe("Describe: Frequency Count"), kDescribe),
    Option(Bool("FreqP").Default("False").Describe("Describe: Frequency Percent"), kDescribe),
    Option(Integer("InterV").Default("10").Describe("Frequency: Number of intervals"), kIntervals, "10")
        .Rule(Between(2, 50, "The number of intervals must be between 2 and 50")),
    Option(Text("FreqIncRadio", 11).Default("Lower").Describe("Frequency: Include border in lower or upper range"),
           kIntervals, "Lower")
        .Rule(OneOf("Lower|Upper", "Unknown interval border: ")),
    Option(Text("FreqDispRadio", 10).Default("Count").Describe("Frequency: Count or cumulative"), kDescribe, "Count")
        .Rule(OneOf("Count|Cumulative", "Unknown frequency display: ")),
    Option(Text("FreqGroupRadio", 10).Default("Default").Describe("Frequency: Default or specified"), kIntervals,
           "Default"),
    Option(Double("FreqWidth")
               .Validation("Is Null Or >0", "Interval Width must be greater than zero")
               .Describe("Frequency: Specified interval width"),
           kIntervals)
        .Rule(AboveZero("Interval Width must be greater than zero")),
    Option(Double("FreqInit").Describe("Frequency: Specified initial interval value"), kIntervals),
    Option(Bool("FreqSum").Describe("Frequency: Sum intervals"), Bit(Frequency)),
    Option(Text("FreqType", 1), kNoAnalysis, {}, kCarried)
        .Property("FreqType", K::Text, kCarried, EditNull::EmptyText, SaveAs::EmptyToNull),
    Option(Bool("CountXY").Default("True").Describe("Compare: Count"), Bit(Compare), "True"),
    Option(Bool("MeanXY").Default("True").Describe("Compare: Mean X-Y"), Bit(Compare), "True"),
    Option(Bool("CorrXY").Default("True").Describe("Compare: Correlation"), Bit(Compare), "True"),
    Option(Bool("TTest").Default("True").Describe("Compare: t-Test"), Bit(Compare), "True"),
    Option(Bool("Chi").Default("False").Describe("Compare: Chi-Square"), kNoAnalysis, "False", kCarried),
    Option(Bool("MCnt").Default("False").Describe("Matrix: Count"), Bit(Matrix), "True"),
    Option(Bool("MMis").Default("False").Describe("Matrix: Missing"), Bit(Matrix), "False"),
    Option(Bool("MMean").Default("False").Describe("Matrix: Mean X-Y"), Bit(Matrix), "False"),
    Option(Bool("MDev").Default("False").Describe("Matrix: Std. Dev X-Y"), Bit(Matrix), "False"),
    Option(Bool("MCov").Default("False").Describe("Matrix: Covariance"), Bit(Matrix), "False"),
    Option(Bool("MCor").Default("False").Describe("Matrix: Correlation"), Bit(Matrix), "False"),
    Option(Bool("MR2").Default("False").Describe("Matrix: R-Square"), Bit(Matrix), "False"),
    Option(Bool("MT").Default("False").Describe("Matrix: t-Test"), Bit(Matrix), "False"),
    Option(Bool("MProb").Default("False").Describe("Matrix: Probability"), Bit(Matrix), "False"),
    Option(Text("MProbTail", 6).Describe("Matrix: Probability tails"), Bit(Matrix), "2-tail")
        .Rule(OneOf("1-tail|2-tail", "Unknown probability tails: ")),
    Option(Text("RegressType", 1).Default("S").Describe("Regression: Type"), Bit(Regression), "S")
        .Rule(OneOf("S|M|P", "Unknown regression type: ")),
    // Far above any order a double-precision fit resolves (the wizard offers
    // 2 to 9), and low enough that the sums and the output table stay small.
    Option(Integer("RPoly").Default("2").Describe("Regression: Polynomial order"), Bit(Regression), "2")
        // The highest order is judged by the regression: as many powers as its
        // output table can hold.
        .Rule(AboveZero("The polynomial order must be 1 or more")),
    Option(Bool("RYInt").Default("True").Describe("Regression: Y-intercept"), Bit(Regression), "True"),
    Option(Bool("RANova").Default("True").Describe("Regression: ANOVA").AddressedAs("RAnova"), Bit(Regression), "True"),
    Option(Bool("Residual").Default("False").Describe("Regression: Residual table"), kNoAnalysis, "False", kCarried),
    Option(Text("XType", 1).Default("C").Describe("Crosstab: Type"), Bit(Crosstab), "C"),
    Option(Bool("XRowPCnt").Describe("Crosstab: % of row"), Bit(Crosstab), "False"),
    Option(Bool("XColPcnt").Describe("Crosstab: % of column"), Bit(Crosstab), "False"),
    Option(Bool("xTotPcnt").Describe("Crosstab: % of total").AddressedAs("XTotPcnt"), Bit(Crosstab), "False"),
    Option(Bool("xExpectPcnt").Describe("Crosstab: % of expected").AddressedAs("XExpectPcnt"), Bit(Crosstab), "False"),
    Option(Bool("xExpect").Describe("Crosstab: Expected").AddressedAs("XExpect"), Bit(Crosstab), "False"),
    Option(Bool("xChi").Describe("Crosstab: Chi-Square").AddressedAs("XChi"), Bit(Crosstab), "False"),
    Option(Bool("GroupIgnoreBlanks").Default("False").Describe("Group: Ignore blanks"), kGroupAnalyses, "False"),
    Option(Bool("GroupDetail").Default("False").Describe("Group: Create detail table"), kNoAnalysis, "False"),
    Option(Bool("ChiAll").Default("False").Describe("Chi-Square: All groups use the compare values"), Bit(ChiSquare),
           "False"),
    Option(Bool("ChiIgnoreBlanks").Default("False").Describe("Chi-Square: Ignore blanks"), Bit(ChiSquare), "False"),
    Option(Bool("ChiDetail").Default("True").Describe("Chi-Square: Detail table"), Bit(ChiSquare), "True"),
    Option(Bool("SignMean").Default("True").Describe("Sign Test: Mean"), Bit(SignTest), "True"),
    Option(Bool("SignMedian").Default("False").Describe("Sign Test: Median"), Bit(SignTest), "False"),
    Option(Bool("SignCustom").Default("False").Describe("Sign Test: Custom"), Bit(SignTest), "False"),
    // Created without a size, unlike every other fixed-width column.
    Option(ColumnDef{.name = "SignValue", .type = dao::dbDouble}.Describe("Sign Test: Custom value"), Bit(SignTest)),
    Option(Bool("FitUniform").Default("True").Describe("K-S Fit: Uniform distribution"), Bit(KSFit), "True"),
    Option(Bool("FitNormal").Default("False").Describe("K-S Fit: Normal distribution"), Bit(KSFit), "False"),
    Option(Bool("FitPoisson").Default("True").Describe("K-S Fit: Poisson distribution"), Bit(KSFit), "True"),
    Option(Bool("NPPair_Sign").Default("True").Describe("Paired: Sign Test"), Bit(PairedFields), "True"),
    Option(Bool("NPPair_Wilcoxon").Default("True").Describe("Paired: Wilcoxon"), Bit(PairedFields), "True"),
    Option(Bool("NPPair_Spearman").Default("True").Describe("Paired: Spearman"), Bit(PairedFields), "True"),
    Option(Bool("NPPair_Tau").Default("False").Describe("Paired: Tau - disabled"), kNoAnalysis, "False", kCarried),
    Option(Bool("NPFriedmanDetail").Default("True").Describe("N Fields: Friedman Detail"), kNoAnalysis, "True"),
    Option(Text("NPTwoType", 4).Default("Mann").Describe("2 Sample: Wald-Wolfowitz Runs or Mann-Whitney"),
           Bit(TwoSample), "Mann")
        .Rule(OneOf("Mann|Wald", "Unknown two-sample test type: ")),
    Option(Bool("NPKruskalDetail").Default("True").Describe("N Sample: Kruskal Wallis detail table"), kNoAnalysis,
           "True"),
};

// usysQuarnFields: one row per source field with a role in a scenario. The
// properties are those of the program's field object.
constexpr std::array kFieldColumns{
    Long("Scenario_ID").Describe("Scenario ID"),
    Text("FieldDef_Name", 64).Describe("Field Name").Property("Name", K::Text, 0, EditNull::Refused, SaveAs::AsHeld),
    Integer("FieldDef_Ordinal_Position")
        .Describe("The field's ordinal position in the set")
        .Property("OrdinalPosition", K::Long, 0, EditNull::Refused, SaveAs::AsHeld),
    Text("FieldDef_Choice", 1)
        .Describe("Field assignment type (X, Y, etc.)")
        .Property("Choice", K::Text, 0, EditNull::Refused, SaveAs::AsHeld)
        .Rule(OneOf("G|C|X|Y|W", "Unknown field role: ", true)),
};

// These are the key lists of the indexes below, in column order.
constexpr std::array<std::string_view, 1> kByScenario{"Scenario_ID"};
constexpr std::array<std::string_view, 2> kByScenarioAndName{"Scenario_ID", "FieldDef_Name"};

// Each scenario has at most one row in the scenarios table and one in the options table. In the
// fields table a field name is unique within a scenario, and a non-unique index on Scenario_ID
// alone serves lookups of a scenario's fields.
constexpr std::array kScenarioIndexes{IndexDef{"PrimaryKey", true, kByScenario}};
constexpr std::array kOptionIndexes{IndexDef{"PrimaryKey", true, kByScenario}};
constexpr std::array kFieldIndexes{IndexDef{"PrimaryKey", true, kByScenarioAndName},
                                   IndexDef{"IX_Scenario_ID", false, kByScenario}};

// This is the case-insensitive comparison behind every lookup of a column, a property or an
// analysis in this file.
bool SameName(std::string_view a, std::string_view b) { return vb::EqualsNoCase(a, b); }

// The stored value as text for a message; a value with no text form gives "".
std::string TextOf(const vb::Variant& v) {
    // A blank gives "" before any conversion is tried, and a value whose ToString throws VbError
    // also gives "", so a message can always be built.
    if (IsBlankOption(v)) return {};
    try {
        return v.ToString();
    } catch (const vb::VbError&) {
        return {};
    }
}

// The list is walked one '|'-separated item at a time. For values "N|N-1" and text "n-1" without
// case: "N" fails, then "N-1" matches and the result is true. Once the last item, found with bar
// at npos, fails, the result is false.
bool InList(std::string_view values, std::string_view text, bool caseSensitive) {
    while (true) {
        const size_t bar = values.find('|');
        const std::string_view value = values.substr(0, bar);
        if (caseSensitive ? value == text : SameName(value, text)) return true;
        if (bar == std::string_view::npos) return false;
        values.remove_prefix(bar + 1);
    }
}

// The part of a stored text that a rule judges.
std::string Judged(const ValueRule& rule, const vb::Variant& value) {
    // With firstLetter set, "Quartiles" is judged as "Q" and "5" as "5"; substr(0, 1) on an empty
    // text gives "".
    std::string text = TextOf(value);
    if (rule.firstLetter) text = text.substr(0, 1);
    return text;
}

// The message is the rule's text, followed where namesValue is set by the judged value: "Unknown
// regression type: " plus "X" for a stored "X". A blank adds nothing, since TextOf gives "".
std::string Message(const ValueRule& rule, const vb::Variant& value) {
    std::string text(rule.text);
    if (rule.namesValue) text += Judged(rule, value);
    return text;
}

// A value given as text in the schema, as the column's type holds it.
vb::Variant Typed(const ColumnDef& column, std::string_view text) {
    const vb::Variant given{std::string(text)};
    switch (column.type) {
        case dao::dbText:
            return given;
        case dao::dbBoolean:
            return vb::Variant(given.ToBool());
        case dao::dbInteger:
            return vb::Variant(given.ToInteger());
        case dao::dbLong:
            return vb::Variant(given.ToLong());
        default:
            return vb::Variant(given.ToDouble());
    }
}

}  // namespace

// The value given to existing rows when the column is added to a table: the Default text in the
// column's type, otherwise False for a Boolean and Null for everything else.
vb::Variant AddedColumnValue(const ColumnDef& column) {
    if (!column.defaultValue.empty()) return Typed(column, column.defaultValue);
    return column.type == dao::dbBoolean ? vb::Variant(false) : vb::Variant::Null();
}

// A linear search that returns the first column whose name matches without regard to case, or
// nullptr.
const ColumnDef* TableSchema::Column(std::string_view column) const {
    for (const ColumnDef& c : columns)
        if (SameName(c.name, column)) return &c;
    return nullptr;
}

// The table is built on the first call as a function-local static, which C++ initialises once even
// under concurrent calls, and the same object is returned from then on.
const TableSchema& ScenariosSchema() {
    static const TableSchema schema{kScenariosTable, kScenarioColumns, kScenarioIndexes};
    return schema;
}

const TableSchema& OptionsSchema() {
    static const TableSchema schema{kOptionsTable, kOptionColumns, kOptionIndexes};
    return schema;
}

const TableSchema& FieldsSchema() {
    static const TableSchema schema{kFieldsTable, kFieldColumns, kFieldIndexes};
    return schema;
}

// The scenarios table is searched before the options table, and columns with no property are
// skipped, so the first match wins. The fields table is never searched, so its properties give
// nullptr.
const ColumnDef* PropertyColumn(std::string_view property) {
    for (const TableSchema* table : {&ScenariosSchema(), &OptionsSchema()})
        for (const ColumnDef& c : table->columns)
            if (!c.property.empty() && SameName(c.property, property)) return &c;
    return nullptr;
}

// The value a new scenario gets: InterV gives Integer 10, RANova gives True, and CIStdDev, which
// has no newValue, gives Null; a Boolean without newValue gives False.
vb::Variant NewScenarioValue(const ColumnDef& column) {
    if (column.newValue.empty()) return column.type == dao::dbBoolean ? vb::Variant(false) : vb::Variant::Null();
    return Typed(column, column.newValue);
}

// Used where the stored table lacks the column. A column whose blank reads as the new scenario's
// value gets that value; any other gets the value an added column would have been filled with.
vb::Variant AbsentColumnValue(const ColumnDef& column) {
    return column.ifBlank == IfBlank::NewValue ? NewScenarioValue(column) : AddedColumnValue(column);
}

// The field is read only if the recordset has it, so a row from a table missing the column reads
// the absent value instead of failing on Item.
vb::Variant StoredValue(const dao::RecordsetPtr& row, const ColumnDef& column) {
    const dao::FieldsPtr fields = row->Fields();
    return fields->Contains(column.Name()) ? fields->Item(column.Name())->Value() : AbsentColumnValue(column);
}

// Null, Empty and a zero-length string are blank; a string of spaces is not.
bool IsBlankOption(const vb::Variant& value) {
    return value.IsNull() || value.IsEmpty() || (value.IsString() && value.String().empty());
}

// A non-blank value passes unchanged. A blank becomes the new scenario's value for
// IfBlank::NewValue, and Null (not given) otherwise.
vb::Variant ReadAs(const ColumnDef& column, const vb::Variant& value) {
    if (!IsBlankOption(value)) return value;
    return column.ifBlank == IfBlank::NewValue ? NewScenarioValue(column) : vb::Variant::Null();
}

// Letters are matched in either case. C needs compareMax above zero, X needs valueMax above zero,
// and Y and W need their flags; any other letter, G included, is taken.
bool TakesRole(const RoleRule& rule, char role) {
    switch (role) {
        case 'C':
        case 'c':
            return rule.compareMax > 0;
        case 'X':
        case 'x':
            return rule.valueMax > 0;
        case 'Y':
        case 'y':
            return rule.y;
        case 'W':
        case 'w':
            return rule.weight;
        default:
            return true;
    }
}

// Roles without a word come back as their upper-case letter, so 'x' gives "X" and 'y' gives "Y".
std::string RoleName(char role) {
    switch (role) {
        case 'C':
        case 'c':
            return "compare";
        case 'W':
        case 'w':
            return "weight";
        case 'G':
        case 'g':
            return "group";
        default:
            return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(role))));
    }
}

// No limit (kMany or 0) or a count within the limit gives "". With valueMax 2 and 3 values the
// result is "Only two X fields may be assigned", with valueMax 1 it is "Only one X field may be
// assigned", and with 3 it is "Only 3 X fields may be assigned".
std::string ValueFieldsBeyondMost(const RoleRule& rule, int values) {
    if (rule.valueMax == RoleRule::kMany || rule.valueMax == 0 || values <= rule.valueMax) return {};
    const int most = rule.valueMax;
    const std::string count = most == 1 ? "one" : most == 2 ? "two" : std::to_string(most);
    return "Only " + count + " X field" + (most == 1 ? "" : "s") + " may be assigned";
}

// The steps run in order: a blank is judged only by required, a numeric column's value must
// convert and be finite (and fit an Integer where the kind is Integer), and only then does the
// rule's own test run on the number or on the judged text.
std::string CheckValue(const ColumnDef& column, const vb::Variant& value) {
    const ValueRule& rule = column.rule;
    if (IsBlankOption(value)) return rule.required ? Message(rule, value) : std::string();
    const bool numeric = column.type != dao::dbText;
    double number = 0;
    if (numeric) {
        // Another tool can store a text in a number or flag column: named, not read as 0 or False.
        try {
            // True becomes -1, the Basic value of True, so a Between or Above rule on a flag would
            // see -1 or 0.
            if (column.kind == PropertyKind::Flag) {
                number = value.ToBool() ? -1 : 0;
            } else {
                number = value.ToDouble();
            }
        } catch (const vb::VbError&) {
            return std::string(column.Name()) + " holds \"" + value.ToString() + "\", which is not " +
                   (column.kind == PropertyKind::Flag ? "True or False" : "a number");
        }
        // SQLite keeps an infinity in a column of any number type (1e400 as +Inf).
        if (!std::isfinite(number)) return std::string(column.Name()) + " must be a finite number";
        // The bounds are half-open: 32767.4 and -32768.5 pass, while 32767.5 and -32768.6 are
        // refused. A NaN fails both comparisons and so is refused too, though isfinite has already
        // turned it away.
        if (column.kind == PropertyKind::Integer && !(number >= -32768.5 && number < 32767.5))
            return std::string(column.Name()) + " holds " + value.ToString() +
                   ", which is outside the whole numbers from -32768 to 32767";
    }
    switch (rule.kind) {
        case ValueRule::Kind::None:
            return {};
        case ValueRule::Kind::Between:
            return number >= rule.low && number <= rule.high ? std::string() : Message(rule, value);
        case ValueRule::Kind::Above:
            return number > rule.low ? std::string() : Message(rule, value);
        case ValueRule::Kind::OneOf:
            // OneOf compares text, not the number: only the first letter is compared where
            // firstLetter is set, and case counts only where caseSensitive is set.
            return InList(rule.values, Judged(rule, value), rule.caseSensitive) ? std::string() : Message(rule, value);
    }
    return {};
}

// The whole analysis list, unchanged, as a read-only span.
std::span<const AnalysisDef> Analyses() { return kAnalysisList; }

// The first analysis whose subtype matches without regard to case, or nullptr.
const AnalysisDef* FindAnalysis(std::string_view subType) {
    for (const AnalysisDef& a : kAnalysisList)
        if (SameName(a.subType, subType)) return &a;
    return nullptr;
}

// Indexes by the enum's value, so kAnalysisList must list the analyses in the enum's order.
const AnalysisDef& AnalysisOf(Analysis id) { return kAnalysisList[static_cast<size_t>(id)]; }

// An unknown subtype sorts as 0.
int16_t AnalysisSortOrder(std::string_view subType) {
    const AnalysisDef* a = FindAnalysis(subType);
    return a ? a->sortOrder : int16_t{0};
}

// The output name is compared, without regard to case, with the three scenario tables and then
// with each name passed in inUse, and empty entries are skipped. The first clash gives the
// message, which names the table as it stands in the list.
std::string ScenarioTableOutputMessage(std::string_view outputName, const std::vector<std::string>& inUse) {
    std::vector<std::string_view> tables = {kScenariosTable, kOptionsTable, kFieldsTable};
    tables.insert(tables.end(), inUse.begin(), inUse.end());
    for (std::string_view table : tables) {
        if (table.empty() || !vb::EqualsNoCase(outputName, table)) continue;
        return "The output table name [" + std::string(outputName) + "] is the name of the scenario table " +
               std::string(table) +
               ", which holds the saved scenarios: the results would replace it. Choose another name for the output "
               "table.";
    }
    return {};
}

// A leading or trailing blank is reported first. Only then does dao::CheckName judge the name, and
// its error description is set into the message.
std::string OutputTableNameMessage(std::string_view outputName) {
    const std::string name(outputName);
    if (name != vb::Trim(name)) {
        return "The output table name [" + name +
               "] begins or ends with a blank; remove the blank from the output table name.";
    }
    try {
        dao::CheckName(name);
    } catch (const vb::VbError& e) {
        return "The output table name [" + name + "] cannot be the name of a table: " + e.Description() +
               " Choose another name for the output table.";
    }
    return {};
}

// A view is reported as a query and an index as an index. A table, any other kind or no object
// gives no message, and so does any exception from the lookup, so a failed lookup never blocks the
// run.
std::string OutputNameHeldMessage(dao::Database& database, const std::string& outputName) {
    const char* what = nullptr;
    try {
        // Saved queries are views. A trigger has a namespace of its own and
        // takes no name from a table.
        const std::string kind = database.SchemaObjectType(outputName);
        what = kind == "view" ? "a query" : kind == "index" ? "an index" : nullptr;
    } catch (...) {
        return {};
    }
    if (what == nullptr) return {};
    return "The output table name [" + outputName + "] is the name of " + what +
           " in the output database, so no table can be made under it. Choose another name for the output table.";
}

}  // namespace store
