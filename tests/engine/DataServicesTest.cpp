// Source data and row tests of the engine object: the sorted data query, the
// open failures, field types and the case rule, the missing-value condition
// against its per-row twin, weights, group breaks and value equality.
#include <cmath>
#include <set>

#include "EngineTestSupport.h"
#include "QuantaraImpl.h"
#include "RunContextSupport.h"
#include "vb/VbError.h"

using namespace enginetest;

namespace {

using Row = std::vector<vb::Variant>;
// A Null Variant for absent cells in appended rows and in compared values; it differs from
// vb::Variant(), which these tests use only to fill the unused slot 0.
const vb::Variant kNull = vb::Variant::Null();

// Each test gets its own RunContext, with the fixture's db as both its source and its output
// database.
class DataServices : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        run.SourceDatabase(db);
        run.OutputDatabase(db);
    }
    void TearDown() override {
        // Recordsets opened through run are closed before the base fixture's own teardown runs.
        run.CloseRecordsets();
        EngineTest::TearDown();
    }

    // A run context of its own, with no engine object.
    RunContext run;

    // The column of DataRecordset as texts, in record order.
    std::vector<std::string> Column(const std::string& name) {
        // Null values become the text "Null", so a missing cell stays apart from an empty text in
        // the compared vectors.
        std::vector<std::string> values;
        const dao::RecordsetPtr& rs = run.DataRecordset();
        // Reads from the current position to Eof and leaves the recordset there, so a second call
        // returns nothing unless the set is reopened first.
        for (; !rs->Eof(); rs->MoveNext()) {
            const vb::Variant v = rs->Fields(std::string_view(name))->Value();
            values.push_back(v.IsNull() ? "Null" : v.ToString());
        }
        return values;
    }

    FieldNames Fields(std::initializer_list<std::string> names) {
        // Slot 0 holds an empty name so field names are 1-based, as the calls expect:
        // Fields({"G1", "X1"}) gives f[1] == "G1" and f[2] == "X1".
        FieldNames f{""};
        f.insert(f.end(), names);
        return f;
    }

    // Out-parameters of Quarn_InitDataTable and Quarn_InitFieldTypes. They are indexed like
    // FieldNames, so slot 0 belongs to the empty name.
    std::vector<int32_t> types, sizes;
};

// --- the sorted data query ------------------------------------------------------------------

TEST_F(DataServices, SortedQuerySortsByTheGroupFieldsAndTheFirstFieldAfterThem) {
    const FieldNames f = Fields({"G1", "G2", "X1"});
    // The count k sorts by the first k + 1 fields. Here 0 gives [G1] and 1 gives [G1],[G2].
    EXPECT_EQ(engine::SortedDataSql("Orders", f, 0), "SELECT [G1], [G2], [X1] FROM [Orders] ORDER BY [G1]");
    EXPECT_EQ(engine::SortedDataSql("Orders", f, 1), "SELECT [G1], [G2], [X1] FROM [Orders] ORDER BY [G1],[G2]");
    // n - 1 and n both sort by every field.
    EXPECT_EQ(engine::SortedDataSql("Orders", f, 2), "SELECT [G1], [G2], [X1] FROM [Orders] ORDER BY [G1],[G2],[X1]");
    EXPECT_EQ(engine::SortedDataSql("Orders", f, 3), "SELECT [G1], [G2], [X1] FROM [Orders] ORDER BY [G1],[G2],[X1]");
}

TEST_F(DataServices, InitDataTableOpensTheSortedRowsAndTheirTypes) {
    // Cells map in column order to G1, G2 and X1. Sorted by G1 then G2, the rows come out as
    // (a,y,9), (a,z,3), (b,x,1), (b,y,2).
    AppendRows({{"b", "y", 2.0}, {"a", "z", 3.0}, {"b", "x", 1.0}, {"a", "y", 9.0}});
    FieldNames f = Fields({"G1", "G2", "X1"});
    ASSERT_EQ(run.Quarn_InitDataTable("Data", f, 1, types, sizes), "");
    EXPECT_EQ(Column("G2"), (std::vector<std::string>{"y", "z", "x", "y"}));
    ASSERT_EQ(types.size(), 4u);
    // The empty slot 0 is typed 0. Text fields report size 20 and Double fields size 8.
    EXPECT_EQ(types[0], 0);
    EXPECT_EQ(types[1], dao::dbText);
    EXPECT_EQ(sizes[1], 20);
    EXPECT_EQ(types[3], dao::dbDouble);
    EXPECT_EQ(sizes[3], 8);

    // Each call reopens the data recordset, so Column reads from the first record again after the
    // earlier read reached Eof.
    ASSERT_EQ(run.Quarn_InitDataTable("Data", f, 3, types, sizes), "");
    EXPECT_EQ(Column("G2"), (std::vector<std::string>{"y", "z", "x", "y"}));
    ASSERT_EQ(run.Quarn_InitDataTable("Data", f, 2, types, sizes), "");
    // Sorting also by X1 changes nothing here, because G1 and G2 already order every row.
    EXPECT_EQ(Column("X1"), (std::vector<std::string>{"9", "3", "1", "2"}));
}

TEST_F(DataServices, InitDataTableFailures) {
    FieldNames f = Fields({"G1", "X1"});
    types = {7, 7};
    // An empty source returns this message and leaves types as the caller passed it.
    EXPECT_EQ(run.Quarn_InitDataTable("Data", f, 1, types, sizes), "No records found in Data");
    EXPECT_EQ(types, (std::vector<int32_t>{7, 7}));  // not re-created

    AppendRows({{"a", kNull, 1.0}});
    const std::string missingTable = run.Quarn_InitDataTable("NoSuchTable", f, 1, types, sizes);
    EXPECT_FALSE(missingTable.empty());
    // The message for a missing table includes the table's name.
    EXPECT_NE(missingTable.find("NoSuchTable"), std::string::npos);

    // A parameter query gets its own message.
    db->CreateQueryDef("AskFirst", "SELECT [G1], [X1] FROM [Data] WHERE [X1] > [Smallest value]");
    // [Smallest value] is no field of Data, so the query asks for a parameter.
    EXPECT_EQ(run.Quarn_InitDataTable("AskFirst", f, 1, types, sizes),
              "The selected query expects parameters and cannot be used by Velmora.");
}

TEST_F(DataServices, NamesHoldingBracketsStayOneNameAndBadNamesComeBackAsTheErrorText) {
    AppendRows({{"a", kNull, 1.0, 2.0}});
    ASSERT_EQ(run.OpenDataRecordset("SELECT [X1] FROM [Data]"), "");
    // Kept to show that none of the failures below replaces the open data recordset.
    const dao::RecordsetPtr before = run.DataRecordset();

    // A "]" in a name leaves it one name: a field that would otherwise read
    // two columns, a table that would otherwise add a condition, are names
    // the table does not hold.
    FieldNames f = Fields({"X1], [X2"});
    // The whole text "X1], [X2" is looked up as one field that Data lacks, so the database reports
    // it as an unknown parameter.
    EXPECT_EQ(run.Quarn_InitDataTable("Data", f, 0, types, sizes),
              "The selected query expects parameters and cannot be used by Velmora.");
    FieldNames ok = Fields({"X1"});
    EXPECT_EQ(run.Quarn_InitDataTable("Data] WHERE [X1", ok, 0, types, sizes),
              "The input table or query 'Data] WHERE [X1' does not exist.");
    // A control character in a table name is refused with its own message.
    EXPECT_NE(run.Quarn_InitDataTable("Da\nta", ok, 0, types, sizes).find("control character"), std::string::npos);
    EXPECT_EQ(run.DataRecordset(), before);
}

TEST_F(DataServices, OpenDataRecordsetAppendsOneSemicolonAndKeepsTheOldSetOnFailure) {
    AppendRows({{"a", kNull, 1.0}, {"b", kNull, 2.0}});
    // A query that already ends in a semicolon still opens, so no second semicolon is added.
    EXPECT_EQ(run.OpenDataRecordset("SELECT [X1] FROM [Data] ORDER BY [X1];"), "");
    EXPECT_EQ(Column("X1"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(run.OpenDataRecordset("SELECT [X1] FROM [Data] ORDER BY [X1] DESC"), "");
    const dao::RecordsetPtr held = run.DataRecordset();
    // The data recordset is opened read-only.
    EXPECT_EQ(run.DataRecordset()->Updatable(), false);

    // A failed open returns its error text and keeps the previous recordset in place.
    EXPECT_NE(run.OpenDataRecordset("SELECT [Nowhere] FROM [Data]"), "");
    EXPECT_EQ(run.DataRecordset(), held);
}

TEST_F(DataServices, CaseSensitivityFollowsTheSortOrderOfTheSourceText) {
    // Bin is created by plain SQL. The test expects its text column to read as case-sensitive,
    // while Data's text field reads as case-insensitive.
    db->Execute("CREATE TABLE Bin (G TEXT, X DOUBLE)");
    AppendRows({{"a", kNull, 1.0}});
    AppendRows({{"a", 1.0}}, "Bin");

    FieldNames general = Fields({"G1", "X1"});
    // The flag is set to true first, so the false below proves the call overwrote it.
    run.CaseSensitive(true);
    ASSERT_EQ(run.Quarn_InitDataTable("Data", general, 1, types, sizes), "");
    EXPECT_FALSE(run.CaseSensitive());

    FieldNames binary = Fields({"G", "X"});
    ASSERT_EQ(run.Quarn_InitDataTable("Bin", binary, 1, types, sizes), "");
    EXPECT_TRUE(run.CaseSensitive());

    // A number first: its sort order says nothing about text; the text group
    // field after it (general order) decides, so abc and ABC stay one group.
    FieldNames numberFirst = Fields({"X1", "G1"});
    ASSERT_EQ(run.Quarn_InitDataTable("Data", numberFirst, 2, types, sizes), "");
    EXPECT_FALSE(run.CaseSensitive());

    // No fields at all.
    run.CaseSensitive(true);
    // With a count of 0 no field is typed. types keeps only slot 0, and case sensitivity falls
    // back to false.
    run.Quarn_InitFieldTypes(run.DataRecordset(), 0, general, types, sizes);
    EXPECT_FALSE(run.CaseSensitive());
    EXPECT_EQ(types.size(), 1u);
}

// --- missing values: the SQL condition and the per-row test agree ----------------------------

TEST_F(DataServices, DataWhereAndDataOkAgreeOnEveryValue) {
    // Bounds with all seventeen significant digits, and their neighbours.
    const double equal = 0.1 + 0.2;  // 0.30000000000000004
    // Bounds whose exact decimal text needs 17 significant digits, each with its neighbours one
    // step up and down. A condition text that rounded a bound would misplace a neighbour.
    const double low = 1.0 / 3.0;
    const double high = 2.0 / 3.0 * 1e-7;
    std::vector<double> values = {0, -1e300, 1e300, 0.3, 123456789.12345678, -low};
    for (double b : {equal, low, high, 2.0 / 3.0}) {
        values.push_back(b);
        values.push_back(std::nextafter(b, 1e9));
        values.push_back(std::nextafter(b, -1e9));
    }
    std::vector<Row> rows;
    for (double v : values) rows.push_back({"g", kNull, v});
    // The Null row is dropped from bySql below and never reaches the per-row test, so only the
    // non-Null values are compared.
    rows.push_back({"g", kNull, kNull});
    AppendRows(rows);

    run.MissingEqual(equal);
    run.MissingLow(low);
    run.MissingHigh(2.0 / 3.0);
    // Modes are matched regardless of case. Unknown modes and the empty mode filter nothing.
    for (const char* mode : {"", "Equal", "Low", "High", "Both", "equal", "BOTH", "Other"}) {
        run.MissingType(mode);
        // High alone is tried with a bound near 1e-8, so its condition text must keep the exponent
        // exactly. It is reset after each mode.
        if (std::string(mode) == "High") run.MissingHigh(high);
        const std::string where = run.Quarn_DataWhere("[X1]");
        dao::RecordsetPtr rs =
            db->OpenRecordset("SELECT [X1] FROM [Data]" + (where.empty() ? std::string() : " WHERE " + where));
        std::multiset<double> bySql;
        for (; !rs->Eof(); rs->MoveNext()) {
            const vb::Variant v = rs->Fields(0)->Value();
            if (!v.IsNull()) bySql.insert(v.ToDouble());
        }
        std::multiset<double> byRow;
        for (double v : values)
            if (run.Quarn_DataOk_b(v, false)) byRow.insert(v);
        // Multisets, so a value kept twice must be kept twice by both paths.
        EXPECT_EQ(bySql, byRow) << "mode " << mode << ", condition " << where;
        run.MissingHigh(2.0 / 3.0);
    }
}

TEST_F(DataServices, DataWhereTexts) {
    run.MissingEqual(-2.5);
    run.MissingLow(1);
    run.MissingHigh(5);
    run.MissingType("");
    EXPECT_EQ(run.Quarn_DataWhere("[X]"), "");
    run.MissingType("equal");
    // Equal excludes the one value with <>. Numbers are written as their text, so -2.5 stays -2.5.
    EXPECT_EQ(run.Quarn_DataWhere("[X]"), "([X] <> -2.5)");
    run.MissingType("Both");
    // Both keeps the inclusive range; whole bounds are written with one decimal, as 1.0.
    EXPECT_EQ(run.Quarn_DataWhere("[X]"), "([X] Between 1.0 And 5.0)");
    run.MissingType("High");
    EXPECT_EQ(run.Quarn_DataWhere("[X]"), "([X] <= 5.0)");
    run.MissingType("Low");
    EXPECT_EQ(run.Quarn_DataWhere("[X]"), "([X] >= 1.0)");
    run.MissingType("Sometimes");
    // An unrecognised mode gives no condition at all.
    EXPECT_EQ(run.Quarn_DataWhere("[X]"), "");
}

TEST_F(DataServices, DataOkRules) {
    run.MissingLow(1);
    run.MissingHigh(5);
    run.MissingEqual(3);
    run.MissingType("Both");
    // The Both range is inclusive at each end.
    EXPECT_TRUE(run.Quarn_DataOk_b(1, false));
    EXPECT_TRUE(run.Quarn_DataOk_b(5, false));
    EXPECT_FALSE(run.Quarn_DataOk_b(0.999, false));
    EXPECT_FALSE(run.Quarn_DataOk_b(5.001, false));
    // The check flag applies only the "Equal" rule.
    EXPECT_TRUE(run.Quarn_DataOk_b(0.999, true));
    run.MissingType("Low");
    EXPECT_TRUE(run.Quarn_DataOk_b(1, false));
    EXPECT_FALSE(run.Quarn_DataOk_b(0.5, false));
    run.MissingType("High");
    EXPECT_TRUE(run.Quarn_DataOk_b(5, false));
    EXPECT_FALSE(run.Quarn_DataOk_b(6, false));
    run.MissingType("EQUAL");
    // The Equal rule applies whether the check flag is true or false.
    EXPECT_FALSE(run.Quarn_DataOk_b(3, false));
    EXPECT_FALSE(run.Quarn_DataOk_b(3, true));
    EXPECT_TRUE(run.Quarn_DataOk_b(3.5, true));
    run.MissingType("Unknown");
    // An unrecognised mode accepts every value.
    EXPECT_TRUE(run.Quarn_DataOk_b(3, false));
}

// --- weights ---------------------------------------------------------------------------------------

TEST_F(DataServices, WeightsOfSkippedAndUsedRows) {
    // The sixth cell is the weight field W, read as f[3] below.
    AppendRows({{"a", kNull, 1.0, kNull, kNull, kNull},
                {"b", kNull, 1.0, kNull, kNull, 0.0},
                {"c", kNull, 1.0, kNull, kNull, -2.0},
                {"d", kNull, 1.0, kNull, kNull, 7.0},
                {"e", kNull, 1.0, kNull, kNull, 0.5},
                {"f", kNull, 1.0, kNull, kNull, 3.0}});
    FieldNames f = Fields({"G1", "X1", "W"});
    ASSERT_EQ(run.Quarn_InitDataTable("Data", f, 1, types, sizes), "");
    run.MissingType("Equal");
    run.MissingEqual(7);
    std::vector<double> weights, unweighted;
    for (const dao::RecordsetPtr& rs = run.DataRecordset(); !rs->Eof(); rs->MoveNext()) {
        // With weighting on, Null, zero, negative and missing-value (7) weights all give 0, and
        // positive weights pass through. With weighting off, the weight is always 1.
        weights.push_back(run.Quarn_WeightCalc(true, f, 3));
        unweighted.push_back(run.Quarn_WeightCalc(false, f, 3));
    }
    EXPECT_EQ(weights, (std::vector<double>{0, 0, 0, 0, 0.5, 3}));
    EXPECT_EQ(unweighted, (std::vector<double>(6, 1.0)));

    // Ranges do not apply to weights.
    run.MissingType("Both");
    run.MissingLow(100);
    run.MissingHigh(200);
    // Reopened because the loop above left the recordset at Eof.
    ASSERT_EQ(run.Quarn_InitDataTable("Data", f, 1, types, sizes), "");
    // Rows are sorted by G1, so three moves from the start land on row d, whose weight is 7. The
    // 100..200 range would exclude 7, yet 7 is returned.
    run.DataRecordset()->Move(3);
    EXPECT_EQ(run.Quarn_WeightCalc(true, f, 3), 7);
}

// --- group breaks and equality ------------------------------------------------------------------

TEST_F(DataServices, SameRecordsCopiesThenComparesPositionByPosition) {
    std::vector<vb::Variant> saved(3), current = {vb::Variant(), "abc", kNull};
    // With the check flag false, positions 1 and 2 of current are copied into saved and false is
    // returned.
    EXPECT_FALSE(run.Quarn_SameRecords_b(2, false, saved, current));
    EXPECT_EQ(saved[1].ToString(), "abc");
    EXPECT_TRUE(saved[2].IsNull());

    run.CaseSensitive(false);
    // With the check flag true, true means some position differs. "ABC" matches "abc" when case is
    // ignored.
    EXPECT_FALSE(run.Quarn_SameRecords_b(2, true, saved, {vb::Variant(), "ABC", kNull}));
    EXPECT_TRUE(run.Quarn_SameRecords_b(2, true, saved, {vb::Variant(), "ABC", ""}));  // Null vs empty text
    // Null against "abc" counts as a difference.
    EXPECT_TRUE(run.Quarn_SameRecords_b(2, true, saved, {vb::Variant(), kNull, kNull}));
    EXPECT_TRUE(run.Quarn_SameRecords_b(2, true, saved, {vb::Variant(), "abd", kNull}));
    run.CaseSensitive(true);
    EXPECT_TRUE(run.Quarn_SameRecords_b(2, true, saved, {vb::Variant(), "ABC", kNull}));
    EXPECT_FALSE(run.Quarn_SameRecords_b(2, true, saved, {vb::Variant(), "abc", kNull}));
    // No group fields: one group.
    EXPECT_FALSE(run.Quarn_SameRecords_b(0, true, saved, {vb::Variant()}));

    std::vector<vb::Variant> numbers(2), one = {vb::Variant(), 1.0};
    run.Quarn_SameRecords_b(1, false, numbers, one);
    // Numbers compare by value, so Double 1 and Integer 1 are the same.
    EXPECT_FALSE(run.Quarn_SameRecords_b(1, true, numbers, {vb::Variant(), int32_t(1)}));
    EXPECT_TRUE(run.Quarn_SameRecords_b(1, true, numbers, {vb::Variant(), 1.5}));
}

TEST_F(DataServices, SameValue) {
    run.CaseSensitive(false);
    // Null matches only Null, in either order.
    EXPECT_TRUE(run.Quarn_SameValue(kNull, kNull, false));
    EXPECT_FALSE(run.Quarn_SameValue(kNull, "", false));
    EXPECT_FALSE(run.Quarn_SameValue("", kNull, false));
    EXPECT_TRUE(run.Quarn_SameValue("Abc", "aBC", false));
    EXPECT_TRUE(run.Quarn_SameValue(2.0, int16_t(2), false));
    run.CaseSensitive(true);
    EXPECT_FALSE(run.Quarn_SameValue("Abc", "aBC", false));
    // A true third argument ignores case even when the run is case-sensitive.
    EXPECT_TRUE(run.Quarn_SameValue("Abc", "aBC", true));
    EXPECT_TRUE(run.Quarn_SameValue("Abc", "Abc", false));
}

// --- default frequency intervals from the source --------------------------------------------

TEST_F(DataServices, FrequencyDefaultsSpanEveryFieldsPresentValues) {
    AppendRows(
        {{"a", kNull, 0.0, 20.0}, {"b", kNull, 50.0, -10.0}, {"c", kNull, 30.0, kNull}, {"d", kNull, kNull, 5.0}});
    FieldNames f = Fields({"G1", "X1", "X2"});
    double first = -99, width = -99;
    // One field, 0 .. 50 in 10 intervals: margin 10^(log10(50) - 1) = 5.
    ASSERT_EQ(run.DescFreqInit_Zelk(false, 10, true, "Data", f, 1, 1, first, width), "");
    EXPECT_DOUBLE_EQ(width, 5.5);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(run.DescFreqInit_Zelk(false, 10, false, "Data", f, 1, 1, first, width), "");
    EXPECT_NEAR(first, -5, 1e-12);
    // Both fields, -10 .. 50: margin 6, width (50 + 6 + 10) / 10.
    ASSERT_EQ(run.DescFreqInit_Zelk(true, 10, true, "Data", f, 1, 2, first, width), "");
    EXPECT_DOUBLE_EQ(width, 6.6);
    EXPECT_EQ(first, -10);
    // The missing value 50 is left out: 0 .. 30 and -10 .. 20 give -10 .. 30,
    // margin 10^(log10(40) - 1) = 4, width 4.4.
    run.MissingType("Equal");
    run.MissingEqual(50);
    ASSERT_EQ(run.DescFreqInit_Zelk(true, 10, true, "Data", f, 1, 2, first, width), "");
    EXPECT_DOUBLE_EQ(width, 4.4);
    EXPECT_EQ(first, -10);
}

TEST_F(DataServices, FrequencyDefaultsWithoutDataOrWithABadName) {
    AppendRows({{"a", kNull, kNull, kNull}});
    FieldNames f = Fields({"G1", "X1", "X2"});
    double first = -99, width = -99;
    // With no present value the outputs keep their inputs.
    EXPECT_EQ(run.DescFreqInit_Zelk(true, 10, true, "Data", f, 1, 2, first, width), "No data found");
    EXPECT_EQ(first, -99);
    EXPECT_EQ(width, -99);
    FieldNames bad = Fields({"G1", "X1]) FROM [Data"});
    // A bad field name throws VbError rather than returning error text.
    EXPECT_THROW(run.DescFreqInit_Zelk(true, 10, true, "Data", bad, 1, 1, first, width), vb::VbError);
    // An infinite bound is refused, naming its field, before any interval is made of it.
    AppendRows({{"b", kNull, 1.0, 2.0}});
    // -9e999 overflows to negative infinity in X2.
    db->Execute("UPDATE Data SET X2 = -9e999 WHERE X2 = 2;");
    const std::string refused = run.DescFreqInit_Zelk(true, 10, true, "Data", f, 1, 2, first, width);
    EXPECT_NE(refused.find("[X2]"), std::string::npos) << refused;
    // The refusal comes before width is set.
    EXPECT_EQ(width, -99);
}

TEST(YesNoLetter, AnyNonZeroFlagIsY) {
    // Any non-zero flag gives "Y", including -1.
    EXPECT_EQ(engine::YesNoLetter(-1), "Y");
    EXPECT_EQ(engine::YesNoLetter(1), "Y");
    EXPECT_EQ(engine::YesNoLetter(0), "N");
}

}  // namespace
