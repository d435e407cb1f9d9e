// The Jet SQL translator: each construct on a query of the kind the system builds,
// run on a real SQLite database, against results worked out by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dao/JetSql.h"
#include "vb/VbError.h"

namespace {

// Used by ExternalFileTest::In to put a file path inside a single-quoted IN clause; "O'Brien's"
// becomes "O''Brien''s".
std::string Doubled(const std::string& s) {  // an apostrophe doubled, for a Jet text literal
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// Each test gets its own in-memory database with the Jet functions registered. Every translation
// goes through schemaFor_, which by default maps any external file path to the schema "ext".
class JetSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ":memory:" gives every test a fresh empty database that is discarded by sqlite3_close in
        // TearDown. Registration comes before any statement runs, so that translated SQL and the
        // direct jet_ calls later in this file find their functions on this connection.
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        dao::RegisterJetFunctions(db_);
    }
    void TearDown() override { sqlite3_close(db_); }

    // Runs one or more statements on db_, or on the connection passed in. A failing ASSERT here
    // returns from Exec only, so the calling test goes on with a recorded failure.
    void Exec(const std::string& sql, sqlite3* db = nullptr) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db ? db : db_, sql.c_str(), nullptr, nullptr, &err);
        ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n  in: " << sql;
        sqlite3_free(err);
    }

    // Keeps only the SQL text and drops the list of external files. Tests that check that list
    // call TranslateJetSql themselves.
    std::string Translate(std::string_view jet) { return dao::TranslateJetSql(jet, schemaFor_).sql; }

    // The rows of a translated statement, each as its values joined by "|" (Null as NULL).
    std::vector<std::string> Rows(std::string_view jet, sqlite3* db = nullptr) { return SqlRows(Translate(jet), db); }

    // The same for SQLite SQL, run as it stands.
    std::vector<std::string> SqlRows(const std::string& sql, sqlite3* db = nullptr) {
        // EXPECT is used rather than ASSERT because this helper returns a value. A statement that
        // fails to prepare yields an empty row list.
        sqlite3_stmt* st = nullptr;
        std::vector<std::string> rows;
        const int rc = sqlite3_prepare_v2(db ? db : db_, sql.c_str(), -1, &st, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db ? db : db_) << "\n  in: " << sql;
        if (rc != SQLITE_OK) return rows;
        int step;
        // The loop ends on SQLITE_DONE or on an error. Rows read before an error are still
        // returned, and the EXPECT after the loop reports the error.
        while ((step = sqlite3_step(st)) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) row += "|";
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_NULL:
                        row += "NULL";
                        break;
                    case SQLITE_FLOAT: {
                        char buf[40];
                        // Fifteen significant digits hide the last bits of a double. 0.1 + 0.2
                        // prints as 0.3, and 20.080000000000002 prints as 20.08, which is why
                        // later tests compare exact values inside the SQL instead.
                        std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(st, c));
                        row += buf;
                        break;
                    }
                    default:
                        // Integers and text come through sqlite3_column_text, so a 64-bit integer
                        // such as 9007199254740994 prints exactly, with no rounding through a
                        // double.
                        row += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        break;
                }
            }
            rows.push_back(row);
        }
        EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(db ? db : db_) << "\n  in: " << sql;
        sqlite3_finalize(st);
        return rows;
    }

    std::string Value(std::string_view jet) {
        const auto rows = Rows(jet);
        // Any row count other than one turns into a marker such as "<0 rows>", so a failed
        // comparison shows how many rows came back.
        return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
    }

    // The SQLite error a translated statement fails with, or "" when it runs.
    std::string RunError(std::string_view jet) {
        // Translation errors are not caught here: a VbError thrown by Translate leaves RunError.
        // Use it only for statements that translate and then fail, or succeed, in SQLite.
        const std::string sql = Translate(jet);
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        // "error" stands in for a failure that SQLite reported without a message.
        std::string text = rc == SQLITE_OK ? "" : (err ? err : "error");
        sqlite3_free(err);
        return text;
    }

    // Returns the Number of the VbError thrown during translation, or 0 when translation succeeds.
    // Exceptions of any other type pass through to the test.
    int32_t TranslateError(std::string_view jet, std::string* text = nullptr) {
        try {
            Translate(jet);
        } catch (const vb::VbError& e) {
            if (text) *text = e.Description();
            return e.Number();
        }
        return 0;
    }

    // Counts the rows changed by the latest INSERT, UPDATE or DELETE on db_, so it must be read
    // straight after the Exec it checks.
    int64_t Changes() { return sqlite3_changes(db_); }

    sqlite3* db_ = nullptr;
    std::function<std::string(const std::string&)> schemaFor_ = [](const std::string&) { return std::string("ext"); };
};

// --- the scenario store's own queries --------------------------------------------

class ScenarioStoreTest : public JetSqlTest {
protected:
    // The text columns are NOCASE, so = and ORDER BY ignore case. Scenario 3 has the type
    // 'regression' in lower case and a description containing an apostrophe.
    void SetUp() override {
        JetSqlTest::SetUp();
        Exec(
            "CREATE TABLE usysQuarnScenarios (Scenario_ID INTEGER, Scenario_Analysis_SubType TEXT COLLATE NOCASE,"
            " Scenario_Analysis_Type TEXT COLLATE NOCASE, Scenario_Description TEXT COLLATE NOCASE, SortOrder INTEGER);"
            "CREATE TABLE usysQuarnOptions (Scenario_ID INTEGER, Opt TEXT COLLATE NOCASE);"
            "CREATE TABLE usysQuarnFields (Scenario_ID INTEGER, FieldDef_Name TEXT COLLATE NOCASE,"
            " FieldDef_Ordinal_Position INTEGER, FieldDef_Choice INTEGER);"
            "INSERT INTO usysQuarnScenarios VALUES (7, 'Simple', 'Regression', 'Sales on price', 2),"
            " (12, 'Describe', 'Descriptive', 'Yields', 1), (3, 'Multiple', 'regression', 'It''s mine', 1);"
            "INSERT INTO usysQuarnOptions VALUES (7, 'o7'), (12, 'o12'), (3, 'o3');"
            "INSERT INTO usysQuarnFields VALUES (12, 'Yield', 2, 1), (12, 'Region', 1, 0), (12, 'Dose', 1, 1),"
            " (7, 'Price', 1, 0);");
    }
};

// SELECT * over the join gives the five scenario columns followed by both option columns, seven
// values per row.
TEST_F(ScenarioStoreTest, JoinedAndFilteredSelectsWithBracketedNames) {
    EXPECT_EQ(Rows("SELECT  * FROM [usysQuarnScenarios] INNER JOIN [usysQuarnOptions] ON "
                   "[usysQuarnScenarios].Scenario_ID = [usysQuarnOptions].Scenario_ID "
                   "WHERE [usysQuarnScenarios].Scenario_ID=12"),
              (std::vector<std::string>{"12|Describe|Descriptive|Yields|1|12|o12"}));
    // The rows sort on choice and then position: Region (0, 1), then Dose (1, 1), then Yield (1,
    // 2).
    EXPECT_EQ(Rows("SELECT * FROM [usysQuarnFields] WHERE Scenario_ID=12 "
                   "order by FieldDef_Choice, FieldDef_Ordinal_Position"),
              (std::vector<std::string>{"12|Region|1|0", "12|Dose|1|1", "12|Yield|2|1"}));
    EXPECT_EQ(Rows("SELECT  * from [usysQuarnScenarios] WHERE Scenario_ID = 99").size(), 0u);
}

// 'REGRESSION' matches both 'Regression' and 'regression' through NOCASE. With '*', scenarios 3
// (SortOrder 1) and 7 (SortOrder 2) qualify. With 's*', only Simple does.
TEST_F(ScenarioStoreTest, LikeWithStarAndCaseInsensitiveFilter) {
    const std::string head =
        "SELECT  Scenario_ID, Scenario_Analysis_SubType, Scenario_Description FROM usysQuarnScenarios "
        "WHERE ((Scenario_Analysis_SubType Like '";
    EXPECT_EQ(Rows(head + "*') And (Scenario_Analysis_Type = 'REGRESSION')) ORDER BY SortOrder, Scenario_ID;"),
              (std::vector<std::string>{"3|Multiple|It's mine", "7|Simple|Sales on price"}));
    EXPECT_EQ(Rows(head + "s*') And (Scenario_Analysis_Type = 'Regression')) ORDER BY SortOrder, Scenario_ID;"),
              (std::vector<std::string>{"7|Simple|Sales on price"}));
}

TEST_F(ScenarioStoreTest, CopyAndDeleteStatements) {
    // The columns of INSERT ... SELECT pair up by position, so the constant 40 aliased Expr1 lands
    // in Scenario_Id. Scenario 12's three field rows are copied under ID 40.
    Exec(Translate("INSERT INTO [usysQuarnFields] (Scenario_Id, FieldDef_Name, FieldDef_Ordinal_Position, "
                   "FieldDef_Choice ) SELECT 40 AS Expr1, [FieldDef_Name], [FieldDef_Ordinal_Position], "
                   "[FieldDef_Choice] FROM [usysQuarnFields] WHERE [Scenario_ID]=12"));
    EXPECT_EQ(Rows("SELECT FieldDef_Name FROM usysQuarnFields WHERE Scenario_ID = 40 ORDER BY FieldDef_Name"),
              (std::vector<std::string>{"Dose", "Region", "Yield"}));
    // Three DELETE spellings are checked in turn. ID 40 holds the 3 copies, ID 7 holds only Price,
    // and the final unfiltered delete removes the 3 rows left for scenario 12.
    Exec(Translate("DELETE * FROM [usysQuarnFields] WHERE [Scenario_ID] = 40;"));
    EXPECT_EQ(Changes(), 3);
    Exec(Translate("DELETE [usysQuarnFields].* FROM [usysQuarnFields] WHERE [Scenario_ID] = 7"));
    EXPECT_EQ(Changes(), 1);
    Exec(Translate("DELETE DISTINCTROW * FROM usysQuarnFields"));
    EXPECT_EQ(Changes(), 3);
    EXPECT_EQ(Value("SELECT Count(*) FROM usysQuarnFields"), "0");
}

// --- names and literals ----------------------------------------------------------

TEST_F(JetSqlTest, BracketedNamesBecomeQuotedNamesAndBadNamesAreRefused) {
    // The names hold a space, a caret and embedded double quotes, and are created here with
    // SQLite's own quoting. The bracketed forms in the Jet query must map onto exactly these
    // names.
    Exec("CREATE TABLE \"Coef Table\" (\"Coef_of_X^2\" REAL, \"Say \"\"hi\"\"\" TEXT)");
    Exec("INSERT INTO \"Coef Table\" VALUES (1.5, 'x')");
    // 1.5 * 2 is the real 3.0, which %.15g prints as "3".
    EXPECT_EQ(Value("SELECT [Coef_of_X^2] * 2, [Coef Table].[Say \"hi\"] FROM [Coef Table]"), "3|x");

    std::string text;
    // A "]" inside brackets, a tab, an unclosed bracket and an empty pair of brackets are each
    // refused with 3126 at translation time.
    EXPECT_EQ(TranslateError("SELECT [a]] FROM t", &text), 3126);
    EXPECT_NE(text.find("']'"), std::string::npos) << text;
    EXPECT_EQ(TranslateError("SELECT [a\tb] FROM t", &text), 3126);
    EXPECT_NE(text.find("control character"), std::string::npos) << text;
    EXPECT_EQ(TranslateError("SELECT [a FROM t"), 3126);
    EXPECT_EQ(TranslateError("SELECT [] FROM t"), 3126);
    // A misspelt name fails; SQLite must not read "Nope" as a text.
    EXPECT_NE(RunError("SELECT [Nope] FROM [Coef Table]"), "");
}

TEST_F(JetSqlTest, TextNumberAndBooleanLiterals) {
    // Jet takes either quote character around text. A doubled quote of the enclosing kind stands
    // for one quote, and the other kind passes through unchanged.
    EXPECT_EQ(Value("SELECT \"it's\", 'say \"\"', \"a\"\"b\", 'x''y'"), "it's|say \"\"|a\"b|x'y");
    // True comes out as -1 and False as 0, which is why Flag = True below matches the two rows
    // holding -1.
    EXPECT_EQ(Value("SELECT True, False, Null, 1.5E+15, 1E-05, .5"), "-1|0|NULL|1.5e+15|1e-05|0.5");
    EXPECT_EQ(TranslateError("SELECT 'open"), 3075);
    Exec("CREATE TABLE f (Flag INTEGER)");
    Exec("INSERT INTO f VALUES (-1), (0), (-1)");
    EXPECT_EQ(Value("SELECT Count(*) FROM f WHERE Flag = True"), "2");
    // Not -1 is false and Not 0 is true, so only the row holding 0 is counted.
    EXPECT_EQ(Value("SELECT Count(*) FROM f WHERE Not Flag"), "1");
}

TEST_F(JetSqlTest, DateLiteralsBecomeTheStoredIsoText) {
    // Slashed dates are month/day/year, and dashed or year-first dates are ISO. A time on its own
    // is placed on 1899-12-30, and 12:00 AM is midnight. Every literal becomes text of the form
    // YYYY-MM-DD HH:MM:SS.
    EXPECT_EQ(Value("SELECT #1/15/2024#, #2024-01-15 13:45#, #3:05:09 PM#, #12:00 AM#"),
              "2024-01-15 00:00:00|2024-01-15 13:45:00|1899-12-30 15:05:09|1899-12-30 00:00:00");
    // Two-digit years map as shown: 99 gives 1999 and 29 gives 2029.
    EXPECT_EQ(Value("SELECT #12/31/99#, #1/1/29#, #2/29/2000 11:59:59 pm#, #2024/3/1#"),
              "1999-12-31 00:00:00|2029-01-01 00:00:00|2000-02-29 23:59:59|2024-03-01 00:00:00");
    // Refused cases: 1900 is not a leap year, month 13, hour 25, a word, an empty literal, a date
    // with no year, 13 PM, and a literal with no closing #.
    for (const char* bad :
         {"#2/29/1900#", "#13/1/2024#", "#1/15/2024 25:00#", "#tomorrow#", "##", "#1/2#", "#13:00 PM#", "#1/15/2024"})
        EXPECT_EQ(TranslateError(std::string("SELECT ") + bad), 3075) << bad;
    Exec("CREATE TABLE d (Created TEXT)");
    Exec("INSERT INTO d VALUES ('2024-01-15 00:00:00'), ('2024-01-16 08:00:00')");
    // Dates are stored as text, so the literal must match the stored text exactly; 01/15 and 1/15
    // give the same string.
    EXPECT_EQ(Value("SELECT Count(*) FROM d WHERE Created = #01/15/2024#"), "1");
    EXPECT_EQ(Value("SELECT Count(*) FROM d WHERE Created > #1/15/2024 23:59:59#"), "1");
}

// --- operators ---------------------------------------------------------------------

TEST_F(JetSqlTest, PowerBindsAboveNegationAndIsLeftAssociative) {
    // -2^2 = -(2^2); 2^3^2 = (2^3)^2; 2^-1 = 0.5; 1 + 2 * 3^2 = 19.
    EXPECT_EQ(Value("SELECT 2^10, -2^2, 2^3^2, 2^-1, 1 + 2 * 3^2, 9^0.5, '3' ^ 2, Null ^ 2"),
              "1024|-4|64|0.5|19|3|9|NULL");
    // 1/3 is a Double, and a negative base raised to a fractional power has no real value, so the
    // statement fails when it runs.
    EXPECT_NE(RunError("SELECT (-8)^(1/3)"), "");  // no real result
    // Jet's "/" gives a Double whatever its operands.
    EXPECT_EQ(Value("SELECT 7 / 2, 1 / 4 * 2, 6 / 3 / 2, 2 ^ 3 / 16, Null / 2"), "3.5|0.5|1|0.5|NULL");
    // '3' ^ 2 works because '3' reads as a number, while 'abc' does not and fails at run time.
    EXPECT_NE(RunError("SELECT 'abc'^2"), "");
}

TEST_F(JetSqlTest, ConcatenationTreatsALoneNullAsEmpty) {
    // Null & "x" is "x"; only Null & Null is Null. & binds below + and above =.
    EXPECT_EQ(Value("SELECT 'a' & Null, Null & 'b', Null & Null, 1.5 & 'x', 3 & 4, 1 + 2 & 3, 0.1 + 0.2 & ''"),
              "a|b|NULL|1.5x|34|33|0.3");
    // The WHERE clause keeps Ann Lee by the concatenation test and both rows with a Null First.
    // Last DESC puts Null last, and Null & ' ' & Null gives " ".
    Exec("CREATE TABLE p (First TEXT, Last TEXT)");
    Exec("INSERT INTO p VALUES ('Ann', 'Lee'), (NULL, 'Bo'), (NULL, NULL)");
    EXPECT_EQ(Rows("SELECT [First] & ' ' & [Last] FROM p WHERE [First] & [Last] = 'AnnLee' OR [First] Is Null "
                   "ORDER BY [Last] DESC"),
              (std::vector<std::string>{"Ann Lee", " Bo", " "}));
}

// Worked cases: 7 Mod 2.5 rounds 2.5 down to 2, giving 1. In 2 + 7 Mod 3 * 2, the product 6 comes
// first, then 7 Mod 6 = 1, then 2 + 1 = 3.
TEST_F(JetSqlTest, ModRoundsItsOperandsAndKeepsTheDividendsSign) {
    // 5.5 rounds to 6, 6.5 to 6, 2.5 to 2 (half to even); Mod ranks below * and above +.
    EXPECT_EQ(Value("SELECT 7 Mod 3, -7 Mod 3, 7 Mod -3, 5.5 Mod 2, 6.5 Mod 4, 7 mod 2.5, 2 + 7 Mod 3 * 2, Null Mod 2"),
              "1|-1|1|0|2|1|3|NULL");
    // Division by zero in Mod is a run-time error.
    EXPECT_NE(RunError("SELECT 5 Mod 0"), "");
    EXPECT_NE(RunError("SELECT 5 Mod 0.4"), "");  // 0.4 rounds to 0
}

// In Jet patterns, * is any run of characters, ? is one character and # is one digit. [!x-z]
// excludes a range. Case is ignored, so 'Qbc' matches '[a-z]bc'.
TEST_F(JetSqlTest, LikeWithJetWildcardsIgnoresCase) {
    EXPECT_EQ(Value("SELECT 'Abc' Like 'a*', 'abc' Like 'A?C', 'a1c' Like 'a#c', 'abc' Like 'a#c', "
                    "'abc' Like '[!x-z]bc', 'ybc' Like '[!x-z]bc', 'Qbc' Like '[a-z]bc'"),
              "-1|-1|-1|0|-1|0|-1");
    // [*] and [?] match the literal characters. A Null on either side gives Null. ? counts a
    // character, so 'été' has three. % is an ordinary character here, so 'a%' does not match
    // 'abc'.
    EXPECT_EQ(Value("SELECT '*x' Like '[*]x', 'ax' Like '[*]x', 'a?' Like 'a[?]', 'ab' Like 'a[]b', "
                    "'abc' Not Like 'b*', Null Like '*', 'x' Like Null, 'été' Like '?t?', 'a%c' Like 'a%c', "
                    "'abc' Like 'a%'"),
              "-1|0|-1|-1|1|NULL|NULL|-1|-1|0");
    // Several stars need backtracking, as 'mississippi' shows. '' matches '*' but not '?', [-] is
    // a literal hyphen, and the number 123 is matched as the text '123'.
    EXPECT_EQ(Value("SELECT 'mississippi' Like '*iss*ip*', 'mississippi' Like 'm*iss?p*i', '' Like '*', "
                    "'' Like '?', 'x-' Like 'x[-]', 123 Like '1#3'"),
              "-1|-1|-1|0|-1|-1");
    // The unclosed bracket in the pattern is reported by SQLite when the statement runs, not by
    // the translator.
    EXPECT_NE(RunError("SELECT 'a' Like '[a'"), "");
}

TEST_F(JetSqlTest, ComparisonsBetweenInAndNullTests) {
    Exec("CREATE TABLE t (x REAL)");
    Exec("INSERT INTO t VALUES (1), (5), (NULL), (10), (-99)");
    // x is 1, 5, Null, 10 and -99. Between -1 And 5 keeps 1 and 5, and In (10, 11) keeps 10,
    // giving 3.
    EXPECT_EQ(Value("SELECT Count(*) FROM t WHERE ([x] Between -1 And 5) Or [x] In (10, 11)"), "3");
    // Not Between 0 And 5 keeps 10 and -99; the Null row drops out.
    EXPECT_EQ(Value("SELECT Count(*) FROM t WHERE [x] Not Between 0 And 5 And [x] Is Not Null"), "2");
    // The subquery returns 5 and 10 and contains no Null, so 1 and -99 qualify. Null Not In (...)
    // is Null, so the Null row is not counted.
    EXPECT_EQ(Value("SELECT Count(*) FROM t WHERE [x] Not In (SELECT [x] FROM t WHERE [x] > 4)"), "2");
    EXPECT_EQ(Value("SELECT Count(*) FROM t WHERE (([x] <> -99)) AND Not [x] Is Null"), "3");
    // Jet has no comments: "--" is two minus signs.
    EXPECT_EQ(Value("SELECT 5--3, 5- -3, -(-2)"), "8|8|2");
}

// --- IIf, IsNull and the aggregates of the grouped queries ---------------------------

class GroupedQueryTest : public JetSqlTest {
protected:
    // Rows with a Null g, a Null x and a weight of -99 give the grouped queries below their
    // missing-value cases.
    void SetUp() override {
        JetSqlTest::SetUp();
        // Inserted out of order, so that the sorted output has to come from the query.
        Exec("CREATE TABLE t (g TEXT COLLATE NOCASE, c TEXT COLLATE NOCASE, x REAL, w REAL)");
        Exec("INSERT INTO t VALUES ('b','p',3,1), ('a','q',4,2), ('a','p',12,1), ('a','p',2,3), ('a','p',NULL,1),"
             " ('b','p',-1,1), (NULL,'p',5,2), ('a','q',10,-99)");
    }
};

TEST_F(GroupedQueryTest, CrosstabSumWithMissingRangeSortedByTheGroupFields) {
    // Missing rule "Both" with Low 0 and High 10: 12 and -1 are missing.
    const std::string ok = "IIf(IsNull([t].[x]), Null, IIf((0<=[t].[x]) And ([t].[x]<= 10),";
    // The value is Null when x is Null or outside 0 to 10. Sum and Count skip Nulls, while the
    // square sum adds 0 for out-of-range values. DISTINCT with GROUP BY and no ORDER BY must come
    // out sorted on g and c, with Null first.
    const std::string jet = "SELECT DISTINCT [g], [c], Sum(" + ok + "[t].[x], Null))) AS [x], Count(" + ok +
                            "[t].[x], Null))) as [Zelk_Count_1], Sum(" + ok +
                            "[t].[x]^2, 0))) as [Zelk_Square_1] FROM [t] GROUP BY [g], [c];";
    // (Null,p): 5 | (a,p): 2 (12 missing, Null skipped), square 4 + 0 | (a,q): 4 + 10, 16 + 100 | (b,p): 3, 9 + 0.
    EXPECT_EQ(Rows(jet), (std::vector<std::string>{"NULL|p|5|1|25", "a|p|2|1|4", "a|q|14|2|116", "b|p|3|1|9"}));
}

TEST_F(GroupedQueryTest, WeightedCountWithMissingWeightAndIsNullAsTrue) {
    // Weight factor: a Null weight or the missing value -99 counts 0.
    const std::string wf = "IIf(IsNull([t].[w]), Null, IIf([t].[w]<>-99,[t].[w], 0))";
    // Each row counts 1 when x is present, 0 when x is -99, or Null when x is Null, multiplied by
    // its weight factor; Sum skips the Null products.
    const std::string jet = "SELECT DISTINCT [g], Sum(IIf(IsNull([t].[x]), Null, IIf([t].[x]<>-99,1, 0)) * " + wf +
                            ") AS [x] FROM [t] GROUP BY [g];";
    // Null: 2 | a: 2 + 1 + 3 + (Null) + 0 = 6 | b: 1 + 1 = 2.
    EXPECT_EQ(Rows(jet), (std::vector<std::string>{"NULL|2", "a|6", "b|2"}));
    // Only one x in t is Null, so Sum(IsNull([x])) is -1.
    EXPECT_EQ(Value("SELECT IsNull(Null), IsNull(0), Sum(IsNull([x])) FROM t"), "-1|0|-1");
    // IIf with two arguments and IsNull with none are both refused when translated.
    EXPECT_EQ(TranslateError("SELECT IIf([x] > 1, 2) FROM t"), 3075);
    EXPECT_EQ(TranslateError("SELECT IsNull() FROM t"), 3075);
}

TEST_F(GroupedQueryTest, ChiSummaryCountsNullCompareValuesAndSortsNullFirst) {
    Exec("INSERT INTO t VALUES ('a', NULL, 1, 1)");
    // The added row has c Null, and the ")GROUP" with no space must still parse. Group (a, q)
    // weighs 2 + -99 = -97. Within g 'a', the Null c sorts first.
    const std::string jet = "SELECT DISTINCTROW [g], [c], Sum(IIF(IsNull([c]), 1, 1)) as Count1, Sum([w]) as Weight1 "
                            "FROM [t] WHERE ([w] Is Not Null)GROUP BY [g], [c];";
    EXPECT_EQ(Rows(jet), (std::vector<std::string>{"NULL|p|1|2", "a|NULL|1|1", "a|p|3|5", "a|q|2|-97", "b|p|2|2"}));
}

TEST_F(GroupedQueryTest, FirstAndLastKeepRowOrderAndSkipNulls) {
    Exec("CREATE TABLE s (g TEXT COLLATE NOCASE, x REAL)");
    Exec("INSERT INTO s VALUES ('b', 7), ('a', NULL), ('a', 3), ('b', 1), ('a', 9), ('a', NULL), ('c', NULL)");
    const std::string value = "IIf(IsNull([s].[x]), Null, [s].[x])";
    // First and Last skip Null values and keep table order. Group a has 3 and 9, group b has 7 and
    // then 1, and group c has only Null, so First is Null and Count is 0.
    EXPECT_EQ(Rows("SELECT DISTINCT [g], First(" + value + ") AS [x], Count(" + value +
                   ") as [Zelk_Count_1] FROM [s] GROUP BY [g];"),
              (std::vector<std::string>{"a|3|2", "b|7|2", "c|NULL|0"}));
    EXPECT_EQ(Rows("SELECT DISTINCT [g], Last(" + value + ") AS [x] FROM [s] GROUP BY [g];"),
              (std::vector<std::string>{"a|9", "b|1", "c|NULL"}));
    // Over the whole table, the first non-Null x is 7 and the last non-Null x is 9; the Null rows
    // after 9 are passed over.
    EXPECT_EQ(Value("SELECT First(x), Last(x) FROM s"), "7|9");
    EXPECT_EQ(Value("SELECT First(x), Last(x) FROM s WHERE 0"), "NULL|NULL");
}

TEST_F(JetSqlTest, FirstAndLastKeepRowOrderWhenGroupingSortsManyRows) {
    // 200000 rows of five groups in scrambled order, x = insertion number: the first
    // value of each group is its smallest x, the last its largest, even when the sort
    // spills to temporary storage.
    Exec("PRAGMA cache_size = 20");
    Exec("CREATE TABLE big (g INTEGER, x INTEGER)");
    // Every run of five consecutive i covers all five groups, so each group's rows are spread
    // through the whole insertion order.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
         "INSERT INTO big SELECT (i * 7919) % 5, i FROM n");
    // Each comparison gives 1 when it holds, so a row of "g|1|1" means First and Last matched the
    // insertion extremes.
    const auto rows = Rows("SELECT [g], First([x]) = Min([x]), Last([x]) = Max([x]) FROM big GROUP BY [g]");
    EXPECT_EQ(rows, (std::vector<std::string>{"0|1|1", "1|1|1", "2|1|1", "3|1|1", "4|1|1"}));
}

TEST_F(JetSqlTest, SumAndAvgAreCompensatedAndKeepSqlitesIntegerAndNullRules) {
    // 1e16 + 1 rounds back to 1e16 in a double: an uncompensated sum of 1e16, 1, -1e16 is 0.
    Exec("CREATE TABLE w (id INTEGER PRIMARY KEY, g TEXT, x)");
    // Group i needs exact 64-bit addition, since 9007199254740993 has no exact double. In group t,
    // '12' counts as 12 and the sum stays an integer. In group u, 'abc' adds 0 but makes the sum
    // real: 3, with an average of 3 / 2.
    Exec("INSERT INTO w (g, x) VALUES ('r', 1e16), ('r', 1.0), ('r', -1e16), ('r', 1.0), "
         "('n', NULL), ('i', 9007199254740993), ('i', 1), ('t', '12'), ('t', 3), ('u', 'abc'), ('u', 3)");
    EXPECT_EQ(Rows("SELECT g, Sum(x), typeof(Sum(x)), Avg(x) FROM w GROUP BY g"),
              (std::vector<std::string>{"i|9007199254740994|integer|4.5035996273705e+15", "n|NULL|null|NULL",
                                        "r|2|real|0.5", "t|15|integer|7.5", "u|3|real|1.5"}));
    // Over no rows, both Sum and Avg are Null.
    EXPECT_EQ(Value("SELECT Sum(x), Avg(x) FROM w WHERE 0"), "NULL|NULL");

    // Integers alone: a running sum past the 64-bit range is an error for Sum, a double
    // for Avg; a double among them makes every sum a double.
    Exec("CREATE TABLE big (x)");
    // The largest 64-bit integer plus 1 overflows, so Sum fails at step rather than at prepare.
    // Avg works in doubles: (2^63 - 1 + 1 - 10) / 3 ≈ 3.07445734561826e+18.
    Exec("INSERT INTO big VALUES (9223372036854775807), (1), (-10)");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, Translate("SELECT Sum(x) FROM big").c_str(), -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ERROR);
    EXPECT_STREQ(sqlite3_errmsg(db_), "integer overflow");
    sqlite3_finalize(st);
    EXPECT_EQ(Value("SELECT Avg(x) FROM big"), "3.07445734561826e+18");
    // One real among the integers turns the whole sum into a double, so it no longer overflows.
    Exec("INSERT INTO big VALUES (0.5)");
    EXPECT_EQ(Value("SELECT Sum(x), typeof(Sum(x)) FROM big"), "9.22337203685478e+18|real");

    // SQL that is not translated (a user's view) keeps SQLite's own sum, total and avg:
    // the sums of 3.3, 3.4, 3.7 over a sliding frame as a connection without the
    // layer's functions gives them, to the bit (10.399999999999999 on SQLite 3.40
    // where the exact sum rounds to 10.4).
    Exec("CREATE TABLE s (id INTEGER PRIMARY KEY, y REAL)");
    Exec("INSERT INTO s (y) VALUES (3.3), (3.4), (3.7), (3.3), (3.6)");
    const std::string own = "SELECT sum(y) OVER (ORDER BY id ROWS 2 PRECEDING), total(y) OVER (ORDER BY id), "
                            "avg(y) OVER (ORDER BY id ROWS 2 PRECEDING) FROM s ORDER BY id";
    // This connection has no Jet functions registered, so its sum, total and avg are SQLite's own
    // and serve as the reference.
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &plain), SQLITE_OK);
    Exec("CREATE TABLE s (id INTEGER PRIMARY KEY, y REAL)", plain);
    Exec("INSERT INTO s (y) VALUES (3.3), (3.4), (3.7), (3.3), (3.6)", plain);
    const auto bits = [&](sqlite3* db) {
        std::vector<double> values;
        sqlite3_stmt* q = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, own.c_str(), -1, &q, nullptr), SQLITE_OK);
        while (sqlite3_step(q) == SQLITE_ROW)
            for (int c = 0; c < 3; ++c) values.push_back(sqlite3_column_double(q, c));
        sqlite3_finalize(q);
        return values;
    };
    const std::vector<double> sqlite = bits(plain);
    sqlite3_close(plain);
    // Five rows of three window values give 15 doubles.
    ASSERT_EQ(sqlite.size(), 15u);
    // Vector equality compares the doubles exactly. Registering the Jet functions on db_ must
    // leave the results of this untranslated SQL unchanged.
    EXPECT_EQ(bits(db_), sqlite);

    // jet_sumproduct(x, w) adds each product exactly: 8 x 1.6 + 5.6 x 1.3 is
    // 20.0800000000000018... (20.080000000000002), the rounded products add
    // to 20.08; (2^62 + 1) x 3 - 2^62 x 3 is 3 where each product overflows
    // 64 bits. A pair with Null or '' adds nothing; integers stay integers.
    Exec("CREATE TABLE p (g, x, w)");
    // '5.6' counts as a number, while the pairs containing Null and '' add nothing. In group b the
    // exact sum is 3·(2^62 + 1) - 3·2^62 = 3, but Sum(x * w) gives 0. Group c is 2·3 + 4·5 = 26
    // and stays an integer.
    Exec("INSERT INTO p VALUES ('a', 8.0, 1.6), ('a', '5.6', 1.3), ('a', NULL, 2), ('a', 3, ''), "
         "('b', 4611686018427387905, 3), ('b', -4611686018427387904, 3), ('c', 2, 3), ('c', 4, 5)");
    EXPECT_EQ(Rows("SELECT g, jet_sumproduct(x, w), typeof(jet_sumproduct(x, w)), Sum(x * w) FROM p GROUP BY g"),
              (std::vector<std::string>{"a|20.08|real|20.08", "b|3|real|0", "c|26|integer|26"}));
    // Both values print as 20.08, so equality inside SQL shows the exact bits: jet_sumproduct
    // gives 20.080000000000002, while the sum of the rounded products is 20.08.
    EXPECT_EQ(Value("SELECT jet_sumproduct(x, w) = 20.080000000000002, Sum(x * w) = 20.08 FROM p WHERE g = 'a'"),
              "1|1");
    // Over no rows, both functions return Null.
    EXPECT_EQ(Value("SELECT jet_sumproduct(x, w), jet_sumparts(x, w) FROM p WHERE 0"), "NULL|NULL");
}

// --- the order Jet gives DISTINCT and GROUP BY ----------------------------------------

TEST_F(JetSqlTest, DistinctWithoutOrderByComesSortedWithNullFirst) {
    // Dose holds a Null and a duplicated 5. In Region, 'north' and 'North' are equal under NOCASE.
    Exec("CREATE TABLE Trials (Dose REAL, Region TEXT COLLATE NOCASE)");
    Exec("INSERT INTO Trials VALUES (5, 'north'), (NULL, 'South'), (2, 'North'), (5, 'east'), (10, NULL)");
    EXPECT_EQ(Rows("SELECT DISTINCT [Dose] FROM [Trials];"), (std::vector<std::string>{"NULL", "2", "5", "10"}));
    EXPECT_EQ(Rows("SELECT DISTINCT [Dose] FROM [Trials] WHERE ([Dose] Is Not Null);"),
              (std::vector<std::string>{"2", "5", "10"}));
    const auto regions = Rows("SELECT DISTINCT [Region] FROM [Trials]");
    // Which spelling of north survives is not checked, so only positions 0, 1 and 3 are tested.
    ASSERT_EQ(regions.size(), 4u);  // north and North are one value
    EXPECT_EQ(regions[0], "NULL");
    EXPECT_EQ(regions[1], "east");
    EXPECT_EQ(regions[3], "South");
    // An explicit ORDER BY is kept as it is.
    EXPECT_EQ(Rows("SELECT DISTINCT [Dose] FROM [Trials] WHERE [Dose] > 0 ORDER BY [Dose] DESC"),
              (std::vector<std::string>{"10", "5", "2"}));
}

TEST_F(JetSqlTest, TopLimitsTheRows) {
    Exec("CREATE TABLE t (x INTEGER)");
    Exec("INSERT INTO t VALUES (3), (9), (1), (7)");
    // TOP applies after ORDER BY, so the two largest values are kept.
    EXPECT_EQ(Rows("SELECT TOP 2 [x] FROM [t] ORDER BY [x] DESC"), (std::vector<std::string>{"9", "7"}));
    // DISTINCT without ORDER BY sorts ascending before TOP, giving 1, 3 and 7 rather than the
    // first three in insertion order.
    EXPECT_EQ(Rows("SELECT DISTINCT TOP 3 [x] FROM [t]"), (std::vector<std::string>{"1", "3", "7"}));
    // TOP ... PERCENT raises 3129 and a fractional TOP raises 3075.
    EXPECT_EQ(TranslateError("SELECT TOP 10 PERCENT [x] FROM [t]"), 3129);
    EXPECT_EQ(TranslateError("SELECT TOP 1.5 [x] FROM [t]"), 3075);
}

// --- IN '<file>' ------------------------------------------------------------------------

class ExternalFileTest : public JetSqlTest {
protected:
    void SetUp() override {
        JetSqlTest::SetUp();
        // The random seed and the test name keep each test's directory apart from other runs.
        dir_ = std::filesystem::temp_directory_path() /
               ("jetsql-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // The apostrophes in the file name exercise Doubled inside the IN clause. Any file left
        // from an earlier run is removed before the table is created.
        path_ = (dir_ / "O'Brien's scratch.db").string();
        std::filesystem::remove(path_);
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &file), SQLITE_OK);
        Exec("CREATE TABLE statTemp1 (Field INTEGER, Data REAL, Weight REAL, Rank REAL, Absolute REAL);"
             "INSERT INTO statTemp1 VALUES (2, 4, 1, 2, 4), (1, 8, 2, 3, 0), (2, 1, 1, 1, 1), (1, 2, 1, 1, 2),"
             " (1, 5, 1, 2, 5), (3, 6, 2, 1, 6);",
             file);
        sqlite3_close(file);
        sqlite3_stmt* st = nullptr;
        // The path is bound as a parameter, so it needs no quoting in the ATTACH. The name "ext"
        // matches what schemaFor_ returns.
        ASSERT_EQ(sqlite3_prepare_v2(db_, "ATTACH DATABASE ?1 AS ext", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, path_.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        Exec("CREATE TABLE statTemp1 (Field INTEGER)");  // a local table of the same name must not be read
    }
    void TearDown() override {
        JetSqlTest::TearDown();
        // The base TearDown closes db_ first, so the attached file is closed before its directory
        // is removed.
        std::filesystem::remove_all(dir_);
    }
    // The result is IN '<path with each apostrophe doubled>' plus a trailing space, ready for the
    // next clause.
    std::string In() const { return "IN '" + Doubled(path_) + "' "; }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(ExternalFileTest, TablesOfTheFromClauseAreReadFromTheFile) {
    const std::string jet =
        "SELECT * FROM statTemp1 " + In() + "where (([Field] = 1) AND ([Absolute] > 0)) ORDER BY [Absolute];";
    // The externals entry records the path as written, with no doubling, and the schema returned
    // by schemaFor_.
    const dao::TranslatedSql t = dao::TranslateJetSql(jet, schemaFor_);
    ASSERT_EQ(t.externals.size(), 1u);
    EXPECT_EQ(t.externals[0].path, path_);
    EXPECT_EQ(t.externals[0].schema, "ext");
    // Of the three rows with Field 1, the one with Absolute 0 is filtered out, and the other two
    // sort by Absolute.
    EXPECT_EQ(Rows(jet), (std::vector<std::string>{"1|2|1|1|2", "1|5|1|2|5"}));
    // Grouped without ORDER BY: ascending Field.
    EXPECT_EQ(Rows("SELECT DISTINCTROW [Field], Sum([Weight]*[Rank]) AS [SumRanks] FROM statTemp1 " + In() +
                   "GROUP BY [Field];"),
              (std::vector<std::string>{"1|9", "2|3", "3|2"}));
}

TEST_F(ExternalFileTest, InsertIntoAndDeleteFromTheFile) {
    // The one row with Field 3 is copied into the file as Field 9, bringing the file table to 7
    // rows.
    Exec(Translate("INSERT INTO statTemp1 " + In() + "(Field, Data) SELECT 9, [Data] FROM statTemp1 " + In() +
                   "WHERE [Field] = 3"));
    EXPECT_EQ(Value("SELECT Count(*) FROM statTemp1 " + In() + "WHERE [Field] = 9"), "1");
    const dao::TranslatedSql t = dao::TranslateJetSql("DELETE DISTINCTROW * FROM statTemp1 " + In(), schemaFor_);
    EXPECT_EQ(t.externals.size(), 1u);
    Exec(t.sql);
    // All 7 rows are deleted from the file's table. The local table of the same name stays empty
    // throughout.
    EXPECT_EQ(Changes(), 7);
    EXPECT_EQ(Value("SELECT Count(*) FROM statTemp1"), "0");  // the local table
}

TEST_F(ExternalFileTest, AnEmptySchemaLeavesTheNamesForTheFilesOwnConnection) {
    std::vector<std::string> asked;
    const dao::TranslatedSql t = dao::TranslateJetSql(
        "SELECT * FROM [statTemp1] AS s " + In() + "WHERE (s.[Field] = 2) ORDER BY [Data];", [&](const std::string& p) {
            asked.push_back(p);
            return std::string();
        });
    // schemaFor_ is asked once, with the path without its doubled apostrophes.
    EXPECT_EQ(asked, std::vector<std::string>{path_});
    ASSERT_EQ(t.externals.size(), 1u);
    EXPECT_EQ(t.externals[0].schema, "");
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &file), SQLITE_OK);
    // The file's own connection needs the Jet functions too, because the translated SQL runs on
    // it.
    dao::RegisterJetFunctions(file);
    // Rows translates through schemaFor_, so the mapping is set to return empty before the query
    // is run.
    schemaFor_ = [](const std::string&) { return std::string(); };
    EXPECT_EQ(Rows("SELECT * FROM [statTemp1] AS s " + In() + "WHERE (s.[Field] = 2) ORDER BY [Data];", file),
              (std::vector<std::string>{"2|1|1|1|1", "2|4|1|2|4"}));
    sqlite3_close(file);
}

TEST_F(ExternalFileTest, OneStatementReadsOneOtherFile) {
    // Two different files in one FROM clause raise 3131, and so does a bracketed connect string
    // after the path.
    EXPECT_EQ(TranslateError("SELECT * FROM a IN 'x.db', b IN 'y.db'"), 3131);
    EXPECT_EQ(TranslateError("SELECT * FROM a IN 'x.db' [dBASE IV;]"), 3131);
}

// --- other statements and errors -----------------------------------------------------

TEST_F(JetSqlTest, UpdateAndCreateTablePassThrough) {
    // The Jet column types TEXT(50) and DOUBLE must be accepted as given.
    Exec(Translate("CREATE TABLE [Out Table] ([Group Value] TEXT(50), [Coef_of_X^1] DOUBLE)"));
    Exec(Translate("INSERT INTO [Out Table] VALUES (\"a\", 3)"));
    Exec(Translate("INSERT INTO [Out Table] ([Group Value], [Coef_of_X^1]) VALUES ('b', -2)"));
    // [Coef_of_X^1] ^ 2 & '' gives the text '9' for row a. A DOUBLE column has real affinity in
    // SQLite, so it is stored as 9. Like "A" matches 'a' regardless of case, and 'b' is left
    // unchanged.
    Exec(Translate("UPDATE [Out Table] SET [Coef_of_X^1] = [Coef_of_X^1] ^ 2 & '' WHERE [Group Value] Like \"A\""));
    EXPECT_EQ(Rows("SELECT [Group Value], [Coef_of_X^1] FROM [Out Table] ORDER BY 1"),
              (std::vector<std::string>{"a|9", "b|-2"}));
    Exec(Translate("DROP TABLE [Out Table];"));
}

TEST_F(JetSqlTest, SyntaxErrorsRaiseJetNumbersWithClearTexts) {
    std::string text;
    // An unclosed parenthesis raises 3075, and its description must contain "expected ')'".
    EXPECT_EQ(TranslateError("SELECT (1 + 2 FROM t", &text), 3075);
    EXPECT_NE(text.find("expected ')'"), std::string::npos) << text;
    EXPECT_EQ(TranslateError("SELECT 1 + FROM t"), 3075);
    EXPECT_EQ(TranslateError("SELECT 1 \\ 2"), 3075);
    EXPECT_EQ(TranslateError("SELECT [t]![x] FROM t"), 3075);
    // Each malformed input below maps to a fixed number: a second statement gives 3142, an empty
    // or unsupported statement gives 3129, and a bad FROM clause gives 3131.
    EXPECT_EQ(TranslateError("SELECT 1; SELECT 2", &text), 3142);
    EXPECT_EQ(TranslateError(""), 3129);
    EXPECT_EQ(TranslateError("TRANSFORM Sum(x) SELECT g FROM t GROUP BY g PIVOT c"), 3129);
    EXPECT_EQ(TranslateError("SELECT x INTO t2 FROM t"), 3129);
    EXPECT_EQ(TranslateError("SELECT * FROM"), 3131);
    EXPECT_EQ(TranslateError("SELECT * FROM a INNER JOIN b"), 3131);
    EXPECT_EQ(TranslateError("DELETE * FROM a, b"), 3129);
    EXPECT_EQ(TranslateError("SELECT x FROM t WHERE x Is 5"), 3075);
    // Functions we do not translate reach SQLite as calls; Left( and Right( are no joins.
    EXPECT_EQ(TranslateError("SELECT Left([a], 2), Right([a], 1) FROM t LEFT JOIN u ON t.k = u.k"), 0);
    // Nz is passed through unchanged, so SQLite reports that it has no such function.
    EXPECT_EQ(RunError("SELECT Nz(Null, 0)"), "no such function: Nz");
}

}  // namespace
