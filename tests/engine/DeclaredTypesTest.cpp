// Columns declared as other tools declare them (BOOLEAN, CURRENCY, STRING,
// MEMO, DATE, DATETIME) hold what those tools stored: every analysis reads
// them as a REAL or TEXT column holding the same values reads them.
#include <sqlite3.h>

#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

class DeclaredTypes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Shop as SQLAlchemy, pandas or a warehouse export leaves it: Yes/No
        // as 0 and 1, amounts of five and six decimals, dates as ISO texts
        // with milliseconds. ShopRef holds the same in REAL and TEXT columns,
        // the dates as days since 30 December 1899, worked out with Python's
        // date and fractions (the exact quotient, correctly rounded).
        Sqlite("CREATE TABLE Shop (region STRING, note MEMO, member BOOLEAN, price CURRENCY, sold DATE, "
               "at DATETIME, y REAL, score STRING);"
               "CREATE TABLE ShopRef (region TEXT, note TEXT, member INTEGER, price REAL, sold REAL, at REAL, y REAL, "
               "score REAL);");
        struct Row {
            const char *region, *note;
            int member;
            const char *price, *sold, *at, *soldDays, *atDays, *y;
        };
        const Row rows[] = {
            {"East", "red", 1, "3.80037", "2024-01-05", "2024-01-05 12:00:00.250", "45296", "45296.50000289352",
             "10.5"},
            {"West", "blue", 0, "12.50001", "2024-02-29", "2024-02-29 23:59:59.999", "45351", "45351.999999988424",
             "7.25"},
            {"East", "blue", 1, "7.123456", "2023-12-31", "2023-12-31 00:00:00.001", "45291", "45291.000000011576",
             "9"},
            {"West", "red", 1, "0.00005", "2024-03-01", "2024-03-01T06:30:15.5", "45352", "45352.27101273148", "12.75"},
            {"East", "red", 0, "100.99999", "2024-01-06", "2024-01-06 18:45:00.125", "45297", "45297.78125144676",
             "6.5"},
            {"West", "blue", 1, "45.67891", "2024-07-04", "2024-07-04 09:15:30.750", "45477", "45477.38577256945",
             "11"},
            {"East", "blue", 0, "2.22222", "2024-01-05", "2024-01-05 12:00:00.500", "45296", "45296.500005787035",
             "8.25"},
            {"West", "red", 0, "19.99995", "2024-12-31", "2024-12-31 23:00:00.050", "45657", "45657.958333912036",
             "5.5"},
            {"East", "red", 1, "8.00001", "2024-06-15", "2024-06-15 15:15:15.015", "45458", "45458.63559045139", "10"},
            {"West", "blue", 1, "33.33333", "2024-09-09", "2024-09-09 09:09:09.909", "45544", "45544.3813646875",
             "13.5"},
        };
        std::string sql;
        for (const Row& r : rows) {
            const std::string common = std::string("'") + r.region + "', '" + r.note + "', " +
                                       std::to_string(r.member) + ", " + r.price + ", ";
            sql += "INSERT INTO Shop VALUES (" + common + "'" + r.sold + "', '" + r.at + "', " + r.y + ", Null);";
            sql += "INSERT INTO ShopRef VALUES (" + common + r.soldDays + ", " + r.atDays + ", " + r.y + ", Null);";
        }
        // Numbers of 17 digits in a text field: read as stored, not as their 15-digit text.
        sql += "UPDATE Shop SET score = y / 3; UPDATE ShopRef SET score = y / 3;";
        Sqlite(sql);
    }
    // SQL as another tool runs it.
    void Sqlite(const std::string& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath.c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    // The result tables of the scenario over a source, as text; dropped after.
    std::vector<std::string> Results(StoredScenario s, const char* source) {
        s.input = source;
        std::vector<std::string> rows;
        if (!Run(AddScenario(db, s))) {
            ADD_FAILURE() << source << ": " << engine->get_ErrorInfo();
            return rows;
        }
        for (const char* table : {"Out1", "Out2"}) {
            if (!db->TableDefs()->Contains(table)) continue;
            for (const std::string& row : TableAsText(db, table)) rows.push_back(row);
            db->TableDefs()->Delete(table);
        }
        return rows;
    }
};

TEST_F(DeclaredTypes, EveryAnalysisReadsTheValuesAsStored) {
    const auto scenario = &StoredScenario::Of;
    const std::vector<StoredScenario> scenarios = {
        scenario("P", "Describe",
                 {{"region", "G", 1},
                  {"member", "X", 1},
                  {"price", "X", 2},
                  {"sold", "X", 3},
                  {"at", "X", 4},
                  {"score", "X", 5}},
                 {{"Mean", true}, {"VarStd", true}, {"VarNRadio", "N-1"}, {"Range", true}, {"Sum", true}}),
        scenario("P", "Compare", {{"member", "X", 1}, {"price", "X", 2}, {"y", "Y", 1}},
                 {{"MeanXY", true}, {"TTest", true}}),
        scenario("P", "Regression", {{"member", "X", 1}, {"price", "X", 2}, {"at", "X", 3}, {"y", "Y", 1}},
                 {{"RegressType", "M"}, {"RYInt", true}}),
        scenario("P", "Matrix", {{"member", "X", 1}, {"price", "X", 2}, {"at", "X", 3}, {"y", "X", 4}},
                 {{"MMean", true}, {"MCov", true}, {"MCor", true}}),
        scenario("P", "Crosstab", {{"region", "G", 1}, {"note", "C", 1}, {"price", "X", 1}},
                 {{"XType", "S"}, {"xChi", true}}),
        scenario("P", "Crosstab", {{"region", "G", 1}, {"note", "C", 1}, {"at", "X", 1}}, {{"XType", "A"}}),
        scenario("P", "Frequency", {{"at", "X", 1}},
                 {{"InterV", int16_t(3)}, {"FreqGroupRadio", "Default"}, {"FreqIncRadio", "Lower"}}),
        // A Currency key is written with every digit.
        scenario("P", "Describe", {{"price", "G", 1}, {"y", "X", 1}}, {{"Mean", true}}),
        scenario("N", "Sign Test", {{"note", "G", 1}, {"member", "X", 1}, {"price", "X", 2}},
                 {{"SignMean", true}, {"SignCustom", true}, {"SignValue", 0.5}}),
        scenario("G", "ANOVA", {{"region", "C", 1}, {"price", "X", 1}, {"member", "X", 2}},
                 {{"GroupIgnoreBlanks", false}}),
        scenario("N", "Chi-Square", {{"region", "G", 1}, {"note", "C", 1}},
                 {{"ChiAll", true}, {"ChiIgnoreBlanks", false}, {"ChiDetail", true}}),
    };
    for (const StoredScenario& s : scenarios) {
        SCOPED_TRACE(s.subType.ToString());
        const std::vector<std::string> typed = Results(s, "Shop");
        EXPECT_FALSE(typed.empty());
        EXPECT_EQ(typed, Results(s, "ShopRef"));
    }
    // By hand, in region East: 3 members of 5; the prices' exact sum
    // 122.146046 (3.80037 + 7.123456 + 100.99999 + 2.22222 + 8.00001); a time
    // of day's milliseconds kept (00:00:00.001 is 0.001 / 86400 of a day).
    StoredScenario describe = scenarios.front();
    describe.input = "Shop";
    ASSERT_TRUE(Run(AddScenario(db, describe))) << engine->get_ErrorInfo();
    const auto east = [&](const char* field) {
        const auto rows = ReadResultRows(db, "Out1", std::string("region = 'East' AND DataField = '") + field + "'");
        EXPECT_EQ(rows.size(), 1u) << field;
        return rows.empty() ? ResultRow{} : rows[0];
    };
    EXPECT_EQ(Num(east("member"), "Mean"), 3.0 / 5.0);
    EXPECT_EQ(Num(east("price"), "Sum"), 122.146046);
    EXPECT_EQ(Num(east("sold"), "Minimum"), 45291.0);
    EXPECT_EQ(Num(east("at"), "Minimum"), 45291.000000011576);
    // A Yes/No key is written as stored: 0 and 1.
    StoredScenario byMember = scenario("P", "Describe", {{"member", "G", 1}, {"y", "X", 1}}, {{"Mean", true}});
    byMember.input = "Shop";
    ASSERT_TRUE(Run(AddScenario(db, byMember))) << engine->get_ErrorInfo();
    const auto keys = ReadQueryRows(db, "SELECT member + 0 AS k FROM Out1 ORDER BY StatOutputID;");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].at("k").ToDouble(), 0.0);
    EXPECT_EQ(keys[1].at("k").ToDouble(), 1.0);
}

// A text of a date field that is neither a date nor a number is named with
// its field, and how a date is read.
TEST_F(DeclaredTypes, ADateThatCannotBePlacedIsNamed) {
    Sqlite("UPDATE Shop SET sold = '05/01/2024' WHERE price = 3.80037");
    StoredScenario s = StoredScenario::Of("P", "Describe", {{"sold", "X", 1}}, {{"Mean", true}});
    s.input = "Shop";
    ASSERT_FALSE(Run(AddScenario(db, s)));
    EXPECT_EQ(engine->get_ErrorInfo(),
              "The field [sold] of [Shop] holds the text \"05/01/2024\", which cannot be placed as a date: a date "
              "field is read as the days since 30 December 1899, from a date written as 2024-01-05, 2024-01-05 13:30 "
              "or 2024-01-05 13:30:15.250 (or a number of days). Correct that value, or analyse a query that reads it "
              "as a missing value and keeps the record: one that selects NULLIF([sold], '05/01/2024') AS [sold] in "
              "place of [sold].");
    EXPECT_FALSE(db->TableDefs()->Contains("Out1"));
}

// A date field holds the days of the years 100 to 9999 and dates in the
// help's forms only: seconds since 1970 and a date of one-digit month and day
// are refused naming the field, by the records read and by the grouped query.
TEST_F(DeclaredTypes, ADateFieldHoldsDaysOfDatesOnly) {
    const StoredScenario describe = StoredScenario::Of("P", "Describe", {{"sold", "X", 1}}, {{"Mean", true}});
    const StoredScenario sum =
        StoredScenario::Of("P", "Crosstab", {{"region", "G", 1}, {"note", "C", 1}, {"sold", "X", 1}}, {{"XType", "S"}});
    const auto refusal = [&](StoredScenario s) {
        s.input = "Shop";
        EXPECT_FALSE(Run(AddScenario(db, s)));
        EXPECT_FALSE(db->TableDefs()->Contains("Out1"));
        return engine->get_ErrorInfo();
    };
    // 1 January 100 and 31 December 9999 at noon are dates.
    Sqlite(
        "UPDATE Shop SET sold = -657434 WHERE price = 3.80037; UPDATE Shop SET sold = 2958465.5 WHERE price = 0.00005");
    StoredScenario range = describe;
    range.input = "Shop";
    range.options = {{"Range", true}};
    ASSERT_TRUE(Run(AddScenario(db, range))) << engine->get_ErrorInfo();
    const auto rows = ReadResultRows(db, "Out1", "DataField = 'sold'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Num(rows[0], "Minimum"), -657434.0);
    EXPECT_EQ(Num(rows[0], "Maximum"), 2958465.5);
    db->TableDefs()->Delete("Out1");

    Sqlite("UPDATE Shop SET sold = 1704412800 WHERE price = 3.80037");
    const std::string seconds =
        "The field [sold] of [Shop] holds the number 1704412800, which is no date: a date field holds the days since "
        "30 December 1899, from -657434 (1 January 100) to 2958465 (31 December 9999). Correct that value, or analyse "
        "a query that reads it as days: for seconds since 1970 (Unix time), one that selects [sold] / 86400.0 + 25569 "
        "AS [sold] in place of [sold].";
    EXPECT_EQ(refusal(describe), seconds);
    EXPECT_EQ(refusal(sum), seconds);
    Sqlite("UPDATE Shop SET sold = '2024-1-5' WHERE price = 3.80037");
    EXPECT_EQ(refusal(describe).substr(0, 86),
              "The field [sold] of [Shop] holds the text \"2024-1-5\", which cannot be placed as a date");
    EXPECT_EQ(refusal(sum).substr(0, 86),
              "The field [sold] of [Shop] holds the text \"2024-1-5\", which cannot be placed as a date");
}

}  // namespace

// Integers beyond 2^53 are read as themselves, not as their nearest Doubles,
// in every analysis that takes moments. Describe: 2^53 + 1 and 2^53 + 3
// (Doubles 2^53 and 2^53 + 4) are 2 apart, mean 2^53 + 2 and variance
// (1 + 1) / 1 = 2; 2^62 + 1 .. 2^62 + 7 (all on the Double 2^62) span 6, mean
// 2^62 + 4 (written 2^62), variance 28 / 6 = 14 / 3.
TEST_F(DeclaredTypes, IntegersBeyondADoubleAreReadExactly) {
    Sqlite("CREATE TABLE Big (g TEXT, n INTEGER);"
           "INSERT INTO Big VALUES ('a', 9007199254740993), ('a', 9007199254740995);"
           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 7) "
           "INSERT INTO Big SELECT 'b', 4611686018427387904 + i FROM k;");
    StoredScenario s = StoredScenario::Of("P", "Describe", {{"g", "G", 1}, {"n", "X", 1}},
                                          {{"Mean", true}, {"VarStd", true}, {"VarNRadio", "N-1"}, {"Range", true}});
    s.input = "Big";
    ASSERT_TRUE(Run(AddScenario(db, s))) << engine->get_ErrorInfo();
    const auto a = ReadResultRows(db, "Out1", "g = 'a'");
    const auto b = ReadResultRows(db, "Out1", "g = 'b'");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(Num(a[0], "Range"), 2.0);
    EXPECT_EQ(Num(a[0], "Variance"), 2.0);
    EXPECT_EQ(Num(a[0], "Mean"), 9007199254740994.0);
    EXPECT_EQ(Num(a[0], "Minimum"), 0x1p53);
    EXPECT_EQ(Num(a[0], "Maximum"), 0x1p53 + 4);
    EXPECT_EQ(Num(b[0], "Range"), 6.0);
    EXPECT_EQ(Num(b[0], "Variance"), 14.0 / 3.0);
    EXPECT_EQ(Num(b[0], "Mean"), 0x1p62);

    // Pairs at base 2^53 (group a) and 2^62 (group b): x = base + 1, 5, 3 and
    // y = base + 2, 4, 6, by hand: x - y = -1, 1, -3 (mean -1, variance
    // (0 + 4 + 4) / 2 = 4); deviations of x -2, 2, 0 and of y -2, 0, 2, so
    // both variances 8 / 2 = 4, covariance 4 / 2 = 2, r = 2 / 4 = 0.5; paired
    // t = -1 / sqrt(4 / 3) = -sqrt(3) / 2, two-tailed on 2 df 1 - sqrt(3 / 11).
    // As Doubles the pairs would read (b, b + 2), (b + 4, b + 4), (b + 4, b + 6)
    // at 2^53 and all alike at 2^62.
    Sqlite("CREATE TABLE Pairs (g TEXT, c TEXT, x INTEGER, y INTEGER);"
           "INSERT INTO Pairs SELECT g, c, base + dx, base + dy FROM "
           "(SELECT 'a' AS g, 9007199254740992 AS base UNION ALL SELECT 'b', 4611686018427387904) "
           "CROSS JOIN (SELECT 'p' AS c, 1 AS dx, 2 AS dy UNION ALL SELECT 'q', 5, 4 UNION ALL SELECT 'p', 3, 6);");
    const auto run = [&](StoredScenario scenario) {
        scenario.input = "Pairs";
        EXPECT_TRUE(Run(AddScenario(db, scenario))) << engine->get_ErrorInfo();
    };
    const auto row = [&](const char* g, const std::string& where = "") {
        const auto rows = ReadResultRows(db, "Out1", std::string("g = '") + g + "'" + where);
        EXPECT_EQ(rows.size(), 1u) << g << where;
        return rows.empty() ? ResultRow() : rows[0];
    };
    const double t = -0.86602540378443864676, p = 0.47776703213290648547;
    struct Group {
        const char* g;
        double mean;  // the means b + 3 (x) and b + 4 (y), as Doubles
    };
    const Group groups[] = {{"a", 0x1p53 + 4}, {"b", 0x1p62}};

    run(StoredScenario::Of("P", "Compare", {{"g", "G", 1}, {"x", "X", 1}, {"y", "Y", 1}},
                           {{"CountXY", true}, {"MeanXY", true}, {"CorrXY", true}, {"TTest", true}}));
    for (const Group& gr : groups) {
        SCOPED_TRACE(gr.g);
        const ResultRow r = row(gr.g);
        EXPECT_EQ(Num(r, "Count<Y"), 2);
        EXPECT_EQ(Num(r, "Count=Y"), 0);
        EXPECT_EQ(Num(r, "Count>Y"), 1);
        EXPECT_EQ(Num(r, "MeanX"), gr.mean);
        EXPECT_EQ(Num(r, "MeanY"), gr.mean);
        EXPECT_EQ(Num(r, "MeanDiff"), -1);
        EXPECT_EQ(Num(r, "StdDevDiff"), 2);
        EXPECT_EQ(Num(r, "Covariance"), 2);
        EXPECT_EQ(Num(r, "Correlation"), 0.5);
        EXPECT_EQ(Num(r, "R-Square"), 0.25);
        EXPECT_NEAR(Num(r, "Paired_t-Value"), t, 1e-15);
        EXPECT_NEAR(Num(r, "Prob_(2-tail)"), p, 1e-15);
    }

    run(StoredScenario::Of(
        "P", "Matrix", {{"g", "G", 1}, {"x", "X", 1}, {"y", "X", 2}},
        {{"MMean", true}, {"MDev", true}, {"MCov", true}, {"MCor", true}, {"MR2", true}, {"MT", true}}));
    for (const Group& gr : groups) {
        SCOPED_TRACE(gr.g);
        const auto cell = [&](const char* measure, const char* field) {
            return row(gr.g, std::string(" AND CalcType = '") + measure + "' AND DataField = '" + field + "'");
        };
        EXPECT_EQ(Num(cell("MeanDiff", "x"), "y"), -1);
        EXPECT_EQ(Num(cell("MeanDiff", "y"), "x"), 1);
        EXPECT_EQ(Num(cell("StdDevDiff", "x"), "y"), 2);
        EXPECT_EQ(Num(cell("Covariance", "x"), "y"), 2);
        EXPECT_EQ(Num(cell("Covariance", "x"), "x"), 4);
        EXPECT_EQ(Num(cell("Covariance", "y"), "y"), 4);
        EXPECT_EQ(Num(cell("Correlation", "y"), "x"), 0.5);
        EXPECT_EQ(Num(cell("R-Square", "x"), "y"), 0.25);
        EXPECT_NEAR(Num(cell("t-Value", "x"), "y"), t, 1e-15);
    }

    // Paired fields: the signs of x - y (2 below, 1 above) give z = 0 with
    // the continuity correction; |x - y| = 1, 1, 3 rank 1.5, 1.5, 3, so the
    // negative differences' ranks sum to 4.5; ranks of x 1, 3, 2 against y's
    // 1, 2, 3 give Spearman 1 - 6 * 2 / (3 * 8) = 0.5, t = 0.5 sqrt(1 / 0.75).
    run(StoredScenario::Of("N", "Paired Fields", {{"g", "G", 1}, {"x", "X", 1}, {"y", "Y", 1}},
                           {{"NPPair_Sign", true}, {"NPPair_Wilcoxon", true}, {"NPPair_Spearman", true}}));
    for (const Group& gr : groups) {
        SCOPED_TRACE(gr.g);
        const ResultRow r = row(gr.g);
        EXPECT_EQ(Num(r, "Mean"), gr.mean);
        EXPECT_EQ(Num(r, "MeanDiff"), -1);
        EXPECT_EQ(Num(r, "Count<Y"), 2);
        EXPECT_EQ(Num(r, "Count>Y"), 1);
        EXPECT_EQ(Num(r, "Pearson's_R"), 0.5);
        EXPECT_EQ(Num(r, "SignZ"), 0);
        EXPECT_EQ(Num(r, "Wilcoxon_Neg_SumRank"), 4.5);
        EXPECT_EQ(Num(r, "Wilcoxon_Pos_SumRank"), 1.5);
        EXPECT_EQ(Num(r, "TiedGroups_X"), 0);
        EXPECT_EQ(Num(r, "Spearman"), 0.5);
        EXPECT_NEAR(Num(r, "Spearman_t"), 0.57735026918962576451, 1e-15);
    }

    // One-way analysis of variance of x by c: cells p = {b + 1, b + 3} (mean
    // b + 2) and q = {b + 5}, grand mean b + 3: between 2 * 1 + 4 = 6, within
    // 1 + 1 = 2, F = 6 / 2 = 3 on (1, 1) df, Prob = 1 - 2 atan(sqrt(3)) / pi = 1/3.
    run(StoredScenario::Of("G", "ANOVA", {{"g", "G", 1}, {"c", "C", 1}, {"x", "X", 1}}, {{"GroupIgnoreBlanks", true}}));
    for (const Group& gr : groups) {
        SCOPED_TRACE(gr.g);
        EXPECT_EQ(Num(row(gr.g, " AND Source_of_Variation = 'Main: [c]'"), "Sum_of_Squares"), 6);
        EXPECT_EQ(Num(row(gr.g, " AND Source_of_Variation = 'Residual'"), "Sum_of_Squares"), 2);
        EXPECT_EQ(Num(row(gr.g, " AND Source_of_Variation = 'Total'"), "Sum_of_Squares"), 8);
        EXPECT_NEAR(Num(row(gr.g, " AND Source_of_Variation = 'Main: [c]'"), "Prob"), 1.0 / 3, 1e-15);
        // Its detail row of p spans b + 1 .. b + 3: Range 2, where the
        // Doubles are 4 apart at 2^53 and one at 2^62.
        const auto cellP = ReadResultRows(db, "Out2", std::string("g = '") + gr.g + "' AND c = 'p'");
        ASSERT_EQ(cellP.size(), 1u);
        EXPECT_EQ(Num(cellP[0], "Range"), 2);
    }

    // A field read as stored (beside 1/3, not typed) keeps its integers: x =
    // b + 1, b + 5 and y = b, b + 4 at b = 2^53 differ by 1 where their
    // Doubles are equal, so MeanDiff (1 + 1 + 0) / 3 = 2/3 and StdDevDiff
    // sqrt(1/3) = 0.57735026918962576451.
    Sqlite("CREATE TABLE Stored (g TEXT, x INTEGER, y INTEGER);"
           "INSERT INTO Stored VALUES ('s', 9007199254740993, 9007199254740992), "
           "('s', 9007199254740997, 9007199254740996), ('s', 1.0 / 3, 1.0 / 3);");
    StoredScenario stored =
        StoredScenario::Of("P", "Compare", {{"g", "G", 1}, {"x", "X", 1}, {"y", "Y", 1}}, {{"MeanXY", true}});
    stored.input = "Stored";
    ASSERT_TRUE(Run(AddScenario(db, stored))) << engine->get_ErrorInfo();
    EXPECT_EQ(Num(row("s"), "MeanDiff"), 2.0 / 3);
    EXPECT_NEAR(Num(row("s"), "StdDevDiff"), 0.57735026918962576451, 6e-17);
}
