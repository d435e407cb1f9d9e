// Scenarios written by another tool that break their columns' rules: each is
// refused with a message that names the problem, before any table is touched.
#include <sqlite3.h>

#include <limits>

#include "EngineTestSupport.h"
#include "QuantaraImpl.h"
#include "../support/ListsAgree.h"

using namespace enginetest;

namespace {

// Builders for stored scenarios on top of FourRowTest's database; both set flagsNotGiven to Off
// and move the given option map into the scenario, so each test states only the options it needs.
class BrokenScenario : public FourRowTest {
protected:
    // Regression scenario with X field X1 and Y field Y, each at position 1, so only the options
    // decide whether a run is refused.
    static StoredScenario Regression(std::map<std::string, vb::Variant> options) {
        StoredScenario s;
        s.flagsNotGiven = StoredScenario::Unset::Off;
        s.subType = "Regression";
        s.fields = {{"X1", "X", 1}, {"Y", "Y", 1}};
        s.options = std::move(options);
        return s;
    }
    // Keeps the default subtype and fields and carries only the given options; the tests below
    // treat it as a describe run.
    static StoredScenario Describe(std::map<std::string, vb::Variant> options) {
        StoredScenario s;
        s.flagsNotGiven = StoredScenario::Unset::Off;
        s.options = std::move(options);
        return s;
    }
};

TEST_F(BrokenScenario, OptionsOutsideTheirRangesAreRefusedWithTheRulesText) {
    // 32767 is the largest int16_t, so this is the highest order the option can hold, and the
    // message names it with the limit of the output table.
    EXPECT_TRUE(FailsWith(Regression({{"RegressType", "P"}, {"RPoly", int16_t(32767)}}),
                          "The polynomial order 32767 is too high: at most 398 powers fit in the output table"));
    // A negative order is refused with its own text rather than the too-high one.
    EXPECT_TRUE(FailsWith(Regression({{"RegressType", "P"}, {"RPoly", int16_t(-3)}}),
                          "The polynomial order must be 1 or more"));

    StoredScenario frequency;

    frequency.flagsNotGiven = StoredScenario::Unset::Off;
    frequency.subType = "Frequency";
    // Given ("Specified") intervals starting at 0; a width of -10 and then 0 both get the same
    // message, so the check is strictly greater than zero.
    frequency.options = {{"InterV", int16_t(5)},
                         {"FreqGroupRadio", "Specified"},
                         {"FreqInit", 0.0},
                         {"FreqWidth", -10.0},
                         {"FreqIncRadio", "Lower"}};
    EXPECT_TRUE(FailsWith(frequency, "Interval Width must be greater than zero"));
    frequency.options["FreqWidth"] = 0.0;
    EXPECT_TRUE(FailsWith(frequency, "Interval Width must be greater than zero"));
    frequency.options["FreqWidth"] = 2.0;
    // The width is now valid at 2, so the only fault left is 0 intervals, below the 2 that the
    // message gives as its floor.
    frequency.options["InterV"] = int16_t(0);
    EXPECT_TRUE(FailsWith(frequency, "The number of intervals must be between 2 and 50"));

    // Normal intervals with a negative standard deviation are refused by the deviation check.
    EXPECT_TRUE(FailsWith(Describe({{"CI", true}, {"CITypeRadio", "Normal"}, {"CI95", true}, {"CIStdDev", -2.0}}),
                          "The standard deviation for the confidence intervals must be greater than zero"));
    // CI95 is false, so the user percentage is the one read, and 100 lies just past the top of 1
    // to 99.
    EXPECT_TRUE(FailsWith(Describe({{"CI", true}, {"CI95", false}, {"CIUser", int16_t(100)}}),
                          "The confidence interval percentage must be between 1 and 99"));
    // An empty deviation for Normal intervals is refused like a 0, never run as one.
    EXPECT_TRUE(FailsWith(Describe({{"CI", true}, {"CITypeRadio", "Normal"}, {"CI95", true}}),
                          "CIStdDev, the standard deviation for Normal confidence intervals, is empty: Normal "
                          "intervals need it"));
}

TEST_F(BrokenScenario, LettersOutsideTheKnownOnesAreRefusedAndNamed) {
    // Each radio value lies outside the accepted set and comes back quoted in the message; the
    // percentile case shows that only the first letter "T" of "Tertiles" is named.
    EXPECT_TRUE(FailsWith(Describe({{"VarStd", true}, {"VarNRadio", "N-2"}}), "Unknown variance divisor: N-2"));
    EXPECT_TRUE(FailsWith(Describe({{"FreqN", true}, {"FreqIncRadio", "Middle"}}), "Unknown interval border: Middle"));
    EXPECT_TRUE(
        FailsWith(Describe({{"FreqN", true}, {"FreqDispRadio", "Running"}}), "Unknown frequency display: Running"));
    EXPECT_TRUE(
        FailsWith(Describe({{"Percentile", true}, {"PercentileRadio", "Tertiles"}}), "Unknown percentile type: T"));
    // An interval method of neither letter would write no interval at all.
    for (const char* method : {"  ", "xyz"}) {
        // Two spaces and an unknown word get the same message, so a blank method is not taken as
        // either of the two methods.
        EXPECT_TRUE(FailsWith(Describe({{"CI", true}, {"CITypeRadio", method}, {"CI95", true}}),
                              std::string("CITypeRadio holds \"") + method +
                                  "\", which is no confidence interval method: \"t-Test\" or \"Normal\""));
    }

    StoredScenario matrix;

    matrix.flagsNotGiven = StoredScenario::Unset::Off;
    matrix.subType = "Matrix";
    matrix.fields = {{"X1", "X", 1}, {"X2", "X", 2}};
    // Two X fields for the matrix, and a tail text outside the known ones.
    matrix.options = {{"MProb", true}, {"MProbTail", "3-tail"}};
    EXPECT_TRUE(FailsWith(matrix, "Unknown probability tails: 3-tail"));
}

// Another tool can store an infinity in a number column (SQLite keeps it;
// the data layer would refuse to write it): written here by SQL.
void StoreInfinity(const dao::DatabasePtr& db, int32_t id, const std::string& table, const std::string& column,
                   bool negative = false) {
    // Table and column are bracketed and the id appended as digits; 9e999 overflows a double, so
    // SQLite stores it as infinity, and the minus gives negative infinity.
    db->Execute("UPDATE [" + table + "] SET [" + column + "] = " + (negative ? "-9e999" : "9e999") +
                " WHERE [Scenario_ID] = " + std::to_string(id) + ";");
}

TEST_F(BrokenScenario, OnlyTheOptionsOfTheScenariosOwnAnalysisAreJudged) {
    // Values a describe run never reads, and letters in another case, pass.
    StoredScenario s = Describe({{"RPoly", int16_t(32767)},
                                 {"MProbTail", "3-tail"},
                                 {"SignValue", 1.0},
                                 {"VarStd", true},
                                 {"VarNRadio", "n-1"}});
    // The options here would be refused by a regression or matrix run, but a describe run does not
    // judge them.
    const int32_t id = AddScenario(db, s);
    // SignValue is made infinite after the scenario is stored, in a column this run does not read,
    // so the run must still succeed.
    StoreInfinity(db, id, "usysQuarnOptions", "SignValue");
    EXPECT_TRUE(Run(id)) << engine->get_ErrorInfo();
    // Lowercase "p" runs just as "n-1" above does, so these letters are matched without regard to
    // case.
    EXPECT_TRUE(Run(AddScenario(db, Regression({{"RegressType", "p"}, {"RPoly", int16_t(2)}}))))
        << engine->get_ErrorInfo();
}

TEST_F(BrokenScenario, InfiniteNumbersAreRefused) {
    // The t-test value is made infinite only after storing, so the refusal comes from reading the
    // table.
    const int32_t tTest = AddScenario(db, Describe({{"TTestMean", true}, {"TTestValue", 1.0}}));
    StoreInfinity(db, tTest, "usysQuarnOptions", "TTestValue");
    EXPECT_FALSE(Run(tTest));
    EXPECT_EQ(engine->get_ErrorInfo(), "TTestValue must be a finite number");
    StoredScenario missing;
    missing.flagsNotGiven = StoredScenario::Unset::Off;
    // Type "1" reads MissingEqual, which lives in the scenarios table rather than the options
    // table.
    missing.missingType = "1";
    missing.missingEqual = 1.0;
    const int32_t missingId = AddScenario(db, missing);
    // Negative infinity is refused like positive.
    StoreInfinity(db, missingId, "usysQuarnScenarios", "MissingEqual", true);
    EXPECT_FALSE(Run(missingId));
    EXPECT_EQ(engine->get_ErrorInfo(), "MissingEqual must be a finite number");
    // In a whole-number column as in a Double one (by SQLite itself, past the
    // range check the data layer gives the column, as a table another tool
    // made has none).
    const auto storeInfinity = [&](int32_t id, const char* column) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath.c_str(), &raw), SQLITE_OK);
        const std::string sql = std::string("PRAGMA ignore_check_constraints = ON; UPDATE usysQuarnOptions SET ") +
                                column + " = 9e999 WHERE Scenario_ID = " + std::to_string(id);
        // A failed exec reports SQLite's own error text.
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    };
    StoredScenario frequency = Describe({{"InterV", int16_t(5)}});
    frequency.subType = "Frequency";
    const int32_t intervals = AddScenario(db, frequency);
    // InterV is a whole-number column, so this shows the finiteness check covers it as well as
    // Double columns.
    storeInfinity(intervals, "InterV");
    EXPECT_FALSE(Run(intervals));
    EXPECT_EQ(engine->get_ErrorInfo(), "InterV must be a finite number");
    const int32_t poly = AddScenario(db, Regression({{"RegressType", "P"}, {"RPoly", int16_t(2)}}));
    storeInfinity(poly, "RPoly");
    EXPECT_FALSE(Run(poly));
    EXPECT_EQ(engine->get_ErrorInfo(), "RPoly must be a finite number");
    // None of the refused runs made Out1, so each refusal came before any output table was
    // written.
    EXPECT_FALSE(db->TableDefs()->Contains("Out1"));
}

TEST_F(BrokenScenario, OptionValuesThatCannotBeReadAreNamed) {
    StoredScenario given;
    given.flagsNotGiven = StoredScenario::Unset::Off;
    given.subType = "Frequency";
    given.options = {{"InterV", int16_t(5)}, {"FreqGroupRadio", "Specified"}, {"FreqInit", 0.0}, {"FreqWidth", 2.0}};
    // Stores the scenario, rewrites one column with the given SQL for that id only, then runs it;
    // it fails with the SQL in the text when the run succeeds or the error differs from the
    // expected message.
    const auto refusedAfter = [&](const StoredScenario& s, const std::string& sql, const std::string& message) {
        const int32_t id = AddScenario(db, s);
        db->Execute(sql + " WHERE [Scenario_ID] = " + std::to_string(id));
        if (Run(id)) return ::testing::AssertionFailure() << sql << ": the run succeeded";
        if (engine->get_ErrorInfo() != message)
            return ::testing::AssertionFailure() << sql << ": refused with \"" << engine->get_ErrorInfo() << "\"";
        return ::testing::AssertionSuccess();
    };
    // Given intervals need both values, and a custom sign test its value;
    // the columns may be empty otherwise. '' is as empty as Null.
    const StoredScenario sign =
        StoredScenario::Of("N", "Sign Test", {{"X1", "X", 1}}, {{"SignCustom", true}, {"SignValue", 1.0}});
    // Each required value is tried as Null and as an empty string, and both must give the same
    // message.
    for (const std::string blank : {"Null", "''"}) {
        // These three values are needed only by given intervals and a custom sign test.
        const std::string set = "UPDATE usysQuarnOptions SET ";
        EXPECT_TRUE(refusedAfter(given, set + "FreqInit = " + blank,
                                 "FreqInit, the first interval's lower bound, is empty: given intervals need it"));
        EXPECT_TRUE(refusedAfter(given, set + "FreqWidth = " + blank,
                                 "FreqWidth, the interval width, is empty: given intervals need it"));
        EXPECT_TRUE(refusedAfter(sign, set + "SignValue = " + blank,
                                 "SignValue, the value of the custom sign test, is empty: a custom test needs it"));
    }
    // Texts another tool stored in number and flag columns.
    EXPECT_TRUE(refusedAfter(given, "UPDATE usysQuarnOptions SET FreqInit = 'low'",
                             "FreqInit holds \"low\", which is not a number"));
    // Text stored in a flag column is named with the two accepted values.
    EXPECT_TRUE(refusedAfter(Describe({{"Mean", true}}), "UPDATE usysQuarnOptions SET Mean = 'yes'",
                             "Mean holds \"yes\", which is not True or False"));
    // These refusals also come before Out1 is made.
    EXPECT_FALSE(db->TableDefs()->Contains("Out1"));
}

TEST_F(BrokenScenario, AMissingValueTypeOutsideZeroOneTwoIsRefused) {
    const std::string message = "The missing-value type must be \"0\", \"1\" or \"2\"";
    // A digit outside the range, a letter and Null all give the same message.
    for (const vb::Variant& type : {vb::Variant("3"), vb::Variant("A"), vb::Variant::Null()}) {
        StoredScenario s;
        s.flagsNotGiven = StoredScenario::Unset::Off;
        s.missingType = type;
        EXPECT_TRUE(FailsWith(s, message));
    }
    StoredScenario two;
    two.flagsNotGiven = StoredScenario::Unset::Off;
    // Type "2" with only missingLow set runs, showing the range check accepts this type without
    // MissingEqual.
    two.missingType = "2";
    two.missingLow = 1.5;
    EXPECT_TRUE(Run(AddScenario(db, two))) << engine->get_ErrorInfo();
}

// The rule of one value to ignore stored without its value names the
// setting and what it lacks.
TEST_F(BrokenScenario, AValueToIgnoreWithoutItsValueIsNamed) {
    StoredScenario s;
    s.flagsNotGiven = StoredScenario::Unset::Off;
    s.missingType = "1";
    EXPECT_TRUE(FailsWith(s, "The scenario's values to ignore are set to Ignore a Specific Value, but no value to "
                             "ignore is stored with it (its MissingEqual is empty). Edit the scenario's values to "
                             "ignore: give the value that stands for a missing one, or choose Analyze All values."));
}

// A field named like a column of the result table is refused naming both,
// and the tables of an earlier run stay as they were; in the detail table
// too, which is made after the main one.
TEST_F(BrokenScenario, AFieldNamedLikeAResultColumnIsNamed) {
    // The view renames G1 to count and G2 to Observed, so the field names match the result columns
    // Count and Observed.
    db->Execute("CREATE VIEW Named AS SELECT G1 AS [count], G2 AS Observed, X1 FROM Data");
    // Out1 is filled beforehand so the test can check that a refused run leaves an earlier table
    // alone.
    db->Execute("CREATE TABLE Out1 (kept TEXT)");
    db->Execute("INSERT INTO Out1 VALUES ('earlier run')");
    const auto message = [](const std::string& field, const std::string& column, const std::string& table) {
        return "The field [" + field + "] of [Named] is named like the result column [" + column + "] of [" + table +
               "]: the result table copies the field beside its own columns, and a table cannot hold two columns of "
               "one name (letter case aside). Nothing was written. Run the scenario on a query that renames the "
               "field: one that selects [" +
               field + "] AS [" + field + "_1] in place of [" + field + "].";
    };
    StoredScenario describe = StoredScenario::Of("P", "Describe", {{"count", "G", 1}, {"X1", "X", 1}}, {});
    describe.input = "Named";
    EXPECT_FALSE(Run(AddScenario(db, describe)));
    // The field "count" clashes with the column "Count", so names are compared without regard to
    // case.
    EXPECT_EQ(engine->get_ErrorInfo(), message("count", "Count", "Out1"));
    // ChiDetail makes this run write a detail table Out2, where the field Observed clashes; Out1
    // has no clash for it.
    StoredScenario chi = StoredScenario::Of("N", "Chi-Square", {{"count", "G", 1}, {"Observed", "C", 1}},
                                            {{"ChiDetail", true}, {"ChiAll", true}});
    chi.input = "Named";
    EXPECT_FALSE(Run(AddScenario(db, chi)));
    EXPECT_EQ(engine->get_ErrorInfo(), message("Observed", "Observed", "Out2"));
    // Out1 still holds its single earlier row after both refused runs.
    const auto kept = ReadQueryRows(db, "SELECT * FROM Out1;");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].at("kept").ToString(), "earlier run");
    // Out2 was never made, so the clash is found before the detail table is created.
    EXPECT_FALSE(db->TableDefs()->Contains("Out2"));
}

TEST_F(BrokenScenario, AnUnknownFieldRoleIsNamed) {
    StoredScenario s;
    s.flagsNotGiven = StoredScenario::Unset::Off;
    // Q is outside the known roles, and the message names both the role and its field.
    s.fields = {{"X1", "X", 1}, {"X2", "Q", 2}};
    EXPECT_TRUE(FailsWith(s, "Unknown field role: Q (field [X2])"));
    // Lowercase x and g run, so roles are matched without regard to case.
    s.fields = {{"X1", "x", 1}, {"G1", "g", 1}};
    EXPECT_TRUE(Run(AddScenario(db, s))) << engine->get_ErrorInfo();
}

// 70,000 field rows once wrapped a 16-bit counter to 4,466 fields analysed.
TEST_F(BrokenScenario, TooManyFieldRowsAreRefusedBeforeTheyOverflowACounter) {
    StoredScenario s;
    s.flagsNotGiven = StoredScenario::Unset::Off;
    // The scenario is stored with no fields, so the only field rows are the ones added below.
    s.fields.clear();
    const int32_t id = AddScenario(db, s);
    dao::WorkspacePtr ws = dao::DBEngine().Workspaces(0);
    // The 70,000 inserts run inside one transaction committed after the loop.
    ws->BeginTrans();
    dao::RecordsetPtr f = db->OpenRecordset("usysQuarnFields", dao::dbOpenTable);
    // Every row names the same field X1 at position 1, so only the number of rows is at fault.
    for (int32_t i = 1; i <= 70000; ++i) {
        f->AddNew();
        f->Fields(std::string_view("Scenario_ID"))->Value(id);
        f->Fields(std::string_view("FieldDef_Name"))->Value("X1");
        f->Fields(std::string_view("FieldDef_Ordinal_Position"))->Value(int16_t(1));
        f->Fields(std::string_view("FieldDef_Choice"))->Value("X");
        f->Update();
    }
    f->Close();
    ws->CommitTrans();
    EXPECT_FALSE(Run(id));
    // The full count 70000 is named, not a value cut to 16 bits.
    EXPECT_EQ(engine->get_ErrorInfo(), "This scenario has 70000 field rows; a scenario can have at most 32766 fields");
    EXPECT_FALSE(db->TableDefs()->Contains("Out1"));
}

TEST(FieldCount, TheLastCountThatFitsIsAccepted) {
    // A scenario built in memory; SetGlobals returns an empty string when it accepts the fields
    // and fills r with the role counts.
    CZantelsScenario s;
    for (int i = 0; i < 32766; ++i) s.AddField("X1", "X");
    engine::FieldRoles r;
    EXPECT_EQ(engine::SetGlobals(s, "Describe", r), "");
    // All 32766 X rows are counted in nX.
    EXPECT_EQ(r.nX, 32766);
    // One more row makes 32767, one past the limit, and SetGlobals returns the same message the
    // stored case gives.
    s.AddField("X1", "X");
    EXPECT_EQ(engine::SetGlobals(s, "Describe", r),
              "This scenario has 32767 field rows; a scenario can have at most 32766 fields");
}

// The engine's scenario object carries exactly the properties the schema
// gives it, each of the schema's type.
TEST(ScenarioObjectAndSchema, PropertiesAgree) {
    // PropertiesAgree compares the engine object's entry in the schema with the scenario's
    // property names and kinds, and returns text naming each difference; it is empty when they
    // agree.
    const std::string differences =
        listsagree::PropertiesAgree(store::kEngineObject, CZantelsScenario::PropertyNames(),
                                    [](std::string_view p) { return CZantelsScenario::KindOf(p); });
    EXPECT_TRUE(differences.empty()) << differences;
}

}  // namespace
