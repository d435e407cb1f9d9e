// Result tables: the leading columns and their types copied from the source,
// the pair and count columns, the row writer, duplicate names, the common
// type of a multi-field column and the regression block.
#include "EngineTestSupport.h"
#include "QuantaraImpl.h"
#include "RunContextSupport.h"
#include "StatsGeneral.h"
#include "analysis/AnalysisEntries.h"
#include "vb/VbError.h"

using namespace enginetest;

namespace {

// A Null value for the row writer; the test sets it against an empty Variant and an empty string
// to show that only Null reads back as Null.
const vb::Variant kNull = vb::Variant::Null();

// Gives both the source and the output of a context with no engine object the fixture's database,
// so tables built here and the recordsets the context opens share one file.
class ResultTables : public EngineTest {
protected:
    // The base set-up runs first so that db exists before the context is given it.
    void SetUp() override {
        EngineTest::SetUp();
        run.SourceDatabase(db);
        run.OutputDatabase(db);
    }
    // The context's recordsets are closed before the base fixture tears down, so none of them is
    // still open on db at that point.
    void TearDown() override {
        run.CloseRecordsets();
        EngineTest::TearDown();
    }

    // A run context of its own, with no engine object.
    RunContext run;

    // (name, type, size, ordinal) of every column of a stored table.
    std::vector<std::tuple<std::string, int, int, int>> Columns(const std::string& table) {
        // Refreshes the collection so a table created since the last read is listed.
        db->TableDefs()->Refresh();
        std::vector<std::tuple<std::string, int, int, int>> columns;
        const dao::FieldsPtr fields = db->TableDefs()->Item(std::string_view(table))->Fields();
        // Fields come in collection order, and the ordinal goes into the tuple, so a comparison
        // checks both the order and the stated positions.
        for (const dao::FieldPtr& f : *fields)
            columns.emplace_back(f->Name(), f->Type(), f->Size(), f->OrdinalPosition());
        return columns;
    }
};

TEST_F(ResultTables, LeadingColumnsTakeTheirTypesFromTheSource) {
    db->Execute("CREATE TABLE Src (Region VARCHAR(12), Year INTEGER, Score DOUBLE, Other DOUBLE)");
    // The pair columns take this 70-character name cut to the 62-character stem below plus "-1"
    // and "-2", which gives 64 characters each.
    const std::string longName(70, 'p');
    // Names are 1-based, and slot 0 of the names, types and sizes stays empty; types and sizes
    // line up with the names by index.
    FieldNames f{"", "Region", "Year", "Score", longName};
    const std::vector<int32_t> types{0, dao::dbText, dao::dbLong, dao::dbDouble, dao::dbSingle};
    const std::vector<int32_t> sizes{0, 12, 4, 8, 4};

    dao::TableDefPtr tdf = db->CreateTableDef("Out");
    // The return value is the next free ordinal. StatOutputID takes 0, Region 1, Year 2, DataField
    // 3, Score 4 (copied from field 3), the two pair columns of field 4's Single type take 5 and
    // 6, Count 7, Observations 8 and Missing 9, so the result is 10.
    const int16_t next = BuildOutputFields(tdf, f, types, sizes,
                                           {.groupFields = 2,
                                            .dataField = true,
                                            .fieldAt = 3,
                                            .pairOf = 4,
                                            .count = "Count",
                                            .observations = true,
                                            .missing = "Missing"});
    // A copy, so AddOutputField can move ordinal to 11 while next keeps 10.
    int16_t ordinal = next;
    AddOutputField(tdf, "Mean", dao::dbDouble, ordinal);
    EXPECT_EQ(next, 10);
    EXPECT_EQ(ordinal, 11);
    // An empty string means success. With true the context also opens the output recordset used
    // below; the false in OnlyTheDataFieldColumn leaves none.
    ASSERT_EQ(run.Quarn_CreateTable(tdf, true), "");

    const std::string stem(62, 'p');
    const std::vector<std::tuple<std::string, int, int, int>> expected = {
        {"StatOutputID", dao::dbLong, 4, 0}, {"Region", dao::dbText, 12, 1}, {"Year", dao::dbLong, 4, 2},
        {"DataField", dao::dbText, 64, 3},   {"Score", dao::dbDouble, 8, 4}, {stem + "-1", dao::dbSingle, 4, 5},
        {stem + "-2", dao::dbSingle, 4, 6},  {"Count", dao::dbDouble, 8, 7}, {"Observations", dao::dbDouble, 8, 8},
        {"Missing", dao::dbLong, 4, 9},      {"Mean", dao::dbDouble, 8, 10}};
    EXPECT_EQ(Columns("Out"), expected);
    dao::TableDefPtr stored = db->TableDefs()->Item(std::string_view("Out"));
    // StatOutputID comes out auto-incremented and is the only field of the primary key.
    EXPECT_EQ(stored->Fields(std::string_view("StatOutputID"))->Attributes() & dao::dbAutoIncrField,
              dao::dbAutoIncrField);
    dao::IndexPtr key = stored->Indexes()->Item(std::string_view("PrimaryKey"));
    EXPECT_TRUE(key->Primary());
    EXPECT_EQ(key->Fields()->Item(0)->Name(), "StatOutputID");

    // One row through the writer: a Null group value stays Null.
    const dao::RecordsetPtr& rs = run.OutputRecordset();
    ASSERT_TRUE(rs);
    rs->AddNew();
    // The values line up with f. Slot 0 is unused, Region gets an empty text and Year gets Null.
    // DataField takes field 3's name, "Score". Observations takes observed (7), and Missing takes
    // rows minus observed, 10 - 7 = 3.
    WriteGroupValues(rs, f, {vb::Variant(), "", kNull},
                     {.groupFields = 2,
                      .dataFieldOf = 3,
                      .pairOf = 4,
                      .pair1 = 1.5,
                      .pair2 = 2.5,
                      .count = "Count",
                      .countValue = 12.5,
                      .observations = true,
                      .missing = "Missing",
                      .rows = 10,
                      .observed = 7});
    // Mean lies outside the writer's block and is set on the same row before Update.
    rs->Fields(std::string_view("Mean"))->Value(3.25);
    rs->Update();
    dao::RecordsetPtr back = db->OpenRecordset("SELECT * FROM [Out]");
    ASSERT_FALSE(back->Eof());
    // The first auto-increment value in a new table is 1.
    EXPECT_EQ(back->Fields(std::string_view("StatOutputID"))->Value().ToLong(), 1);
    EXPECT_EQ(back->Fields(std::string_view("Region"))->Value().ToString(), "");
    EXPECT_TRUE(back->Fields(std::string_view("Year"))->Value().IsNull());
    EXPECT_EQ(back->Fields(std::string_view("DataField"))->Value().ToString(), "Score");
    EXPECT_EQ(back->Fields(std::string_view(stem + "-1"))->Value().ToDouble(), 1.5);
    EXPECT_EQ(back->Fields(std::string_view(stem + "-2"))->Value().ToDouble(), 2.5);
    EXPECT_EQ(back->Fields(std::string_view("Count"))->Value().ToDouble(), 12.5);
    EXPECT_EQ(back->Fields(std::string_view("Observations"))->Value().ToDouble(), 7);
    EXPECT_EQ(back->Fields(std::string_view("Missing"))->Value().ToLong(), 3);
}

TEST_F(ResultTables, OnlyTheDataFieldColumn) {
    FieldNames f{"", "X1"};
    dao::TableDefPtr tdf = db->CreateTableDef("Out");
    // X1's type and size are passed in but make no column, because no field position is asked for;
    // only StatOutputID and DataField are built, so the next ordinal is 2.
    EXPECT_EQ(BuildOutputFields(tdf, f, {0, dao::dbDouble}, {0, 8}, {.dataField = true}), 2);
    ASSERT_EQ(run.Quarn_CreateTable(tdf, false), "");
    // With false, no output recordset is opened.
    EXPECT_FALSE(run.OutputRecordset());
    const std::vector<std::tuple<std::string, int, int, int>> expected = {{"StatOutputID", dao::dbLong, 4, 0},
                                                                          {"DataField", dao::dbText, 64, 1}};
    EXPECT_EQ(Columns("Out"), expected);
}

TEST_F(ResultTables, AnExistingTableNameComesBackAsText) {
    ASSERT_EQ(run.OpenDataRecordset("SELECT * FROM [Data]"), "");
    const dao::RecordsetPtr held = run.DataRecordset();
    // A recordset set beforehand checks that a failed create neither replaces nor clears the
    // context's output recordset.
    run.OutputRecordset(held);
    dao::TableDefPtr tdf = db->CreateTableDef("Data");
    int16_t ordinal = 0;
    AddOutputField(tdf, "StatOutputID", dao::dbLong, ordinal);
    // The Data table already exists in the fixture's database, so the create returns error text
    // instead of throwing.
    const std::string err = run.Quarn_CreateTable(tdf, true);
    EXPECT_NE(err.find("already exists"), std::string::npos) << err;
    EXPECT_EQ(run.OutputRecordset(), held);
}

TEST_F(ResultTables, DuplicateColumnNamesRaiseAndEndTheRunWithTheirText) {
    // A group field of the user's named like a leading column (in other case).
    FieldNames f{"", "dataField", "X1"};
    dao::TableDefPtr tdf = db->CreateTableDef("Out");
    try {
        // The clash is found without regard to case and thrown as ResultColumnClash instead of
        // being returned as text.
        BuildOutputFields(tdf, f, {0, dao::dbText, dao::dbDouble}, {0, 20, 8}, {.groupFields = 1, .dataField = true});
        ADD_FAILURE() << "no error";
    } catch (const ResultColumnClash& e) {
        // The exception names the leading column as the builder spells it, not as the user's field
        // spells it.
        EXPECT_EQ(e.Column(), "DataField");
        EXPECT_EQ(e.Table(), "Out");
    }

    // Inside a run, the same error is the run's error text and leaves no table.
    ScopedAnalysisEntries entries;
    // Replaces the Describe entry for the lifetime of entries. This entry puts "Count" and "count"
    // in one table, so the clash here falls between two counting columns.
    AnalysisEntries().Describe = [](const std::string& out, const std::string&, FieldNames& fields, int16_t nG, int16_t,
                                    bool, int16_t, const std::string&, int16_t, int16_t, int16_t, int16_t,
                                    const std::string&, const std::string&, int16_t, int16_t, std::vector<double>&,
                                    int16_t, std::vector<double>&, const std::string&, int16_t, double, double,
                                    RunContext& z) {
        std::vector<int32_t> types, sizes;
        // Fills types and sizes from Data for the named fields; any error text is returned as the
        // run's error before a table is built.
        std::string err = z.Quarn_InitDataTable("Data", fields, nG, types, sizes);
        if (!err.empty()) return err;
        dao::TableDefPtr t = z.OutputDatabase()->CreateTableDef(out);
        // The clash throws from inside the entry; the run turns it into the error text checked
        // below.
        BuildOutputFields(t, fields, types, sizes,
                          {.groupFields = nG, .dataField = true, .count = "Count", .missing = "count"});
        return z.Quarn_CreateTable(t, true);
    };
    dao::RecordsetPtr rs = db->OpenRecordset("Data", dao::dbOpenTable);
    rs->AddNew();
    rs->Fields(std::string_view("X1"))->Value(1.0);
    rs->Update();
    rs->Close();
    StoredScenario scenario;
    scenario.fields = {{"G1", "G", 1}, {"X1", "X", 2}};
    const int32_t id = AddScenario(db, scenario);
    // Run returns false when the run ends with an error text.
    EXPECT_FALSE(Run(id));
    EXPECT_EQ(engine->get_ErrorInfo(),
              "The result table [Out1] would hold two columns named [count] (letter case aside), which a table cannot "
              "hold: a name taken from the source meets another column's. Nothing was written. Run the scenario on a "
              "query that renames what gives that name.");
    // Refreshes first, so the check sees the stored tables and not a cached list.
    db->TableDefs()->Refresh();
    EXPECT_FALSE(db->TableDefs()->Contains("Out1"));
}

TEST_F(ResultTables, CommonFieldType) {
    const std::vector<int32_t> types{0, dao::dbText, dao::dbText, dao::dbLong, dao::dbText, dao::dbLong, dao::dbLong};
    const std::vector<int32_t> sizes{0, 10, 40, 4, 30, 4, 4};
    // The -1 starting values show that each call sets both outputs.
    int32_t type = -1, size = -1;
    // The first argument is an offset, so (0, 2) covers fields 1 and 2 and (2, 1) covers field 3
    // alone. Text beside Text takes the larger size, 40.
    CommonFieldType(0, 2, types, sizes, type, size);  // Text 10, Text 40
    EXPECT_EQ(type, dao::dbText);
    EXPECT_EQ(size, 40);
    CommonFieldType(0, 1, types, sizes, type, size);
    EXPECT_EQ(std::make_pair(type, size), std::make_pair(int32_t(dao::dbText), int32_t(10)));
    CommonFieldType(2, 1, types, sizes, type, size);  // Long alone
    EXPECT_EQ(std::make_pair(type, size), std::make_pair(int32_t(dao::dbLong), int32_t(0)));
    const std::vector<int32_t> longText{0, dao::dbLong, dao::dbText};
    CommonFieldType(0, 2, longText, {0, 4, 10}, type, size);  // Long, Text 10
    // A Long beside Text gives Text at least 25 wide: 25 beside Text 10 here, and 30 beside Text
    // 30 below.
    EXPECT_EQ(std::make_pair(type, size), std::make_pair(int32_t(dao::dbText), int32_t(25)));
    CommonFieldType(2, 2, types, sizes, type, size);  // Long, Text 30
    EXPECT_EQ(std::make_pair(type, size), std::make_pair(int32_t(dao::dbText), int32_t(30)));
    CommonFieldType(4, 2, types, sizes, type, size);  // Long, Long
    // A result that is not Text has size 0.
    EXPECT_EQ(std::make_pair(type, size), std::make_pair(int32_t(dao::dbLong), int32_t(0)));
}

TEST_F(ResultTables, RegressionBlock) {
    dao::TableDefPtr tdf = db->CreateTableDef("R");
    int16_t ordinal = 3;
    // The result is the ordinal after the block: starting from 3, mode 0 appends four fields and
    // returns 7.
    EXPECT_EQ(AddRegressionFields(tdf, 0, ordinal), 7);
    EXPECT_EQ(tdf->Fields()->Count(), 4);
    EXPECT_EQ(AddRegressionFields(db->CreateTableDef("R2"), -1, ordinal), 21);
    dao::TableDefPtr both = db->CreateTableDef("R3");
    ordinal = 0;
    AddOutputField(both, "StatOutputID", dao::dbLong, ordinal);
    // Mode 1 appends the 14 columns listed below, after StatOutputID.
    AddRegressionFields(both, 1, ordinal);
    ASSERT_EQ(run.Quarn_CreateTable(both, false), "");
    std::vector<std::string> names;
    for (const auto& c : Columns("R3")) names.push_back(std::get<0>(c));
    EXPECT_EQ(names, (std::vector<std::string>{"StatOutputID", "Multiple_R", "R-Square", "Adj_R-Square",
                                               "StdError_of_Estimate", "Regression_DF", "Residual_DF", "Total_DF",
                                               "Regression_SS", "Residual_SS", "Total_SS", "Regression_MS",
                                               "Residual_MS", "F-Value", "Prob"}));
}

TEST_F(ResultTables, StatOutputIdCountsOnlyAtOrdinalZero) {
    dao::TableDefPtr tdf = db->CreateTableDef("T");
    int16_t ordinal = 1;
    AddOutputField(tdf, "StatOutputID", dao::dbLong, ordinal);
    // At ordinal 1 the exact name still gets no auto-increment.
    EXPECT_EQ(tdf->Fields(0)->Attributes() & dao::dbAutoIncrField, 0);
    // The name must match exactly.
    dao::TableDefPtr other = db->CreateTableDef("U");
    ordinal = 0;
    // At ordinal 0, a name that differs only in case gets no auto-increment either.
    AddOutputField(other, "statoutputid", dao::dbLong, ordinal);
    EXPECT_EQ(other->Fields(0)->Attributes() & dao::dbAutoIncrField, 0);
}

// A key's result column holds what the source's key holds, whatever its
// declared or computed type: integers beyond 2^31 and two beyond 2^53 that a
// Double cannot tell apart, a text of 300 characters, a view's computed text.
TEST_F(ResultTables, KeyColumnsHoldWhatTheSourceHolds) {
    // a lies beyond 2^31. c is 2^53 and b is 2^53 + 1, which becomes c when stored as a Double.
    const std::string a = "4102444800", b = "9007199254740993", c = "9007199254740992";
    // 300 characters, ending in the one capital letter, so lower() shows its effect at the tail
    // and any cut would drop it.
    const std::string longText = std::string(299, 'y') + "Z";
    db->Execute("CREATE TABLE Keys (id INTEGER, t TEXT, x REAL)");
    // The x values give group means of 2 for a (1, 2, 3), 10 for b and 25 for c (20, 30).
    for (const std::string& row : {a + ", '" + longText + "', 1", a + ", '" + longText + "', 2",
                                   a + ", '" + longText + "', 3", b + ", 'B', 10", c + ", 'C', 20", c + ", 'C', 30"})
        db->Execute("INSERT INTO Keys VALUES (" + row + ")");
    // The view's code and lt are computed columns, so their type comes from the values and not
    // from a declared column.
    SqliteRows(dbPath, "CREATE VIEW KV AS SELECT id, CAST(id AS TEXT) AS code, lower(t) AS lt, x FROM Keys");
    auto analyse = [&](const char* family, const char* subType, const char* input,
                       std::vector<std::tuple<std::string, vb::Variant, int16_t>> fields,
                       std::map<std::string, vb::Variant> options) {
        StoredScenario s = StoredScenario::Of(family, subType, std::move(fields), std::move(options));
        s.input = input;
        return Run(AddScenario(db, s));
    };
    // Each key as SQLite holds it, with the group's mean of x.
    auto keysAndMeans = [&](const std::string& key) {
        // typeof gives SQLite's storage class. Ordering by StatOutputID reads the rows in the
        // order they were written.
        return SqliteRows(dbPath, "SELECT typeof(" + key + "), " + key + ", Mean FROM Out1 ORDER BY StatOutputID");
    };
    const std::map<std::string, vb::Variant> mean = {{"Mean", true}};
    ASSERT_TRUE(analyse("P", "Describe", "Keys", {{"id", "G", 1}, {"x", "X", 1}}, mean)) << engine->get_ErrorInfo();
    // Numeric order puts a before c before b. Keeping b apart from c, with means 10 and 25, shows
    // that the keys were not passed through a Double.
    EXPECT_EQ(keysAndMeans("id"),
              (std::vector<std::string>{"integer " + a + " 2.0", "integer " + c + " 25.0", "integer " + b + " 10.0"}));
    // The result analysed in its turn keeps them too.
    StoredScenario again = StoredScenario::Of("P", "Describe", {{"id", "G", 1}, {"Mean", "X", 1}}, mean);
    again.input = "Out1";
    again.output1 = "Again";
    ASSERT_TRUE(Run(AddScenario(db, again))) << engine->get_ErrorInfo();
    EXPECT_EQ(SqliteRows(dbPath, "SELECT typeof(id), id, Mean FROM Again ORDER BY StatOutputID"),
              (std::vector<std::string>{"integer " + a + " 2.0", "integer " + c + " 25.0", "integer " + b + " 10.0"}));
    ASSERT_TRUE(analyse("P", "Describe", "KV", {{"lt", "G", 1}, {"x", "X", 1}}, mean)) << engine->get_ErrorInfo();
    // Text keys sort as text, and the 300-character key comes back whole and lowercased.
    EXPECT_EQ(keysAndMeans("lt"),
              (std::vector<std::string>{"text b 10.0", "text c 25.0", "text " + std::string(299, 'y') + "z 2.0"}));

    // Counts 3, 2 and 1 against 2 each: X^2 = (1 + 0 + 1) / 2 = 1 on 2 df, p = exp(-1/2).
    ASSERT_TRUE(analyse("N", "Chi-Square", "KV", {{"code", "C", 1}}, {{"ChiDetail", true}})) << engine->get_ErrorInfo();
    // Out1 holds the single test row; the per-category observed counts go to Out2.
    const auto chi = ReadResultRows(db, "Out1");
    ASSERT_EQ(chi.size(), 1u);
    EXPECT_EQ(Num(chi[0], "Chi-Square"), 1);
    EXPECT_NEAR(Num(chi[0], "Prob"), 0.606530659712633, 1e-12);
    // The code column sorts as text: "4…" before "9…992" before "9…993", with counts 3, 2 and 1.
    EXPECT_EQ(SqliteRows(dbPath, "SELECT typeof(code), code, Observed FROM Out2 ORDER BY StatOutputID"),
              (std::vector<std::string>{"text " + a + " 3.0", "text " + c + " 2.0", "text " + b + " 1.0"}));

    // Rows by the integer, columns by its computed text: the grouped query's route.
    ASSERT_TRUE(analyse("P", "Crosstab", "KV", {{"id", "G", 1}, {"code", "C", 1}}, {{"XType", "C"}}))
        << engine->get_ErrorInfo();
    // The crosstab's columns are named by the code texts. A cell with no record reads back as "-"
    // in this output, and the DataType filter keeps only the count rows.
    EXPECT_EQ(SqliteRows(dbPath, "SELECT typeof(id), id, \"" + a + "\", \"" + c + "\", \"" + b +
                                     "\" FROM Out1 WHERE DataType = 'Data: Count' ORDER BY StatOutputID"),
              (std::vector<std::string>{"integer " + a + " 3.0 - -", "integer " + c + " - 2.0 -",
                                        "integer " + b + " - - 1.0"}));
}

TEST(SqlNames, BracketsAndFileClauses) {
    EXPECT_EQ(BracketName("Sales 2024"), "[Sales 2024]");
    // A closing bracket inside the name is doubled before the name is wrapped.
    EXPECT_EQ(BracketName("sheet [2024]"), "[sheet [2024]]]");
    // Empty names and names holding a tab are refused with VbError.
    EXPECT_THROW(BracketName(""), vb::VbError);
    EXPECT_THROW(BracketName(std::string("a\tb")), vb::VbError);
    // The path is quoted with its single quotes doubled.
    EXPECT_EQ(InFileClause("/tmp/o'brien/kzp1.tmp"), "IN '/tmp/o''brien/kzp1.tmp'");
    // A pair column's name is the field name, a hyphen and the index.
    EXPECT_EQ(PairColumnName("Weight", 2), "Weight-2");
}

}  // namespace
