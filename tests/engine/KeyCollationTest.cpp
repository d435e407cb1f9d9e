// Keys grouped as the database groups them: each key column by its own
// collation (a view's "COLLATE NOCASE" included), a number never equal to a
// text, in every analysis; and blank compare values left out on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace {

using enginetest::IsNull;
using enginetest::Num;
using enginetest::ReadQueryRows;
using enginetest::ReadResultRows;
using enginetest::StoredScenario;
using Row = enginetest::ResultRow;

class KeyCollation : public enginetest::EngineTest {
protected:
    // g varies in case only within a sex; h varies in case; k, of no type,
    // holds 1 and '1', 2 and '2' (two imports made one); c has '' and Null
    // and texts that differ in a trailing blank.
    void SetUp() override {
        EngineTest::SetUp();
        db->Execute("CREATE TABLE Src (g TEXT, h TEXT, k, c TEXT, x DOUBLE)");
        for (const char* row : {"'Male', 'p', 1, 'A', 1", "'male', 'p', '1', NULL, 2", "'MALE', 'q', 1, 'A ', 3",
                                "'Female', 'q', '1', '', 4", "'female', 'p', 1, 'A', 5", "'Male', 'P', 2, '', 6",
                                "'female', 'Q', '2', 'A ', 7", "'MALE', 'q', 1, 'a', 8"})
            db->Execute(std::string("INSERT INTO Src VALUES (") + row + ")");
        db->Execute("CREATE VIEW V AS SELECT g COLLATE NOCASE AS g, h, k, c, x FROM Src");
        // A computed key: Crosstab groups it with its grouped query.
        db->Execute("CREATE VIEW W AS SELECT Trim(h) AS h, c, x FROM Src");
    }

    bool RunScenario(StoredScenario s, const char* input = "V") {
        s.input = input;
        return Run(enginetest::AddScenario(db, s));
    }
};

// Describe, Chi-Square, the t-test and Crosstab over one view: each writes
// the groups SQLite's GROUP BY makes.
TEST_F(KeyCollation, EveryAnalysisGroupsEachKeyByItsOwnCollation) {
    // g NOCASE and h with case: six groups, not two and not four.
    ASSERT_TRUE(RunScenario(StoredScenario::Of("P", "Describe", {{"g", "G", 1}, {"h", "G", 2}, {"x", "X", 1}}, {})))
        << engine->get_ErrorInfo();
    const std::vector<Row> groups = ReadQueryRows(db, "SELECT g, h, Count(*) AS n FROM V GROUP BY g, h ORDER BY g, h");
    std::vector<Row> out = ReadResultRows(db, "Out1");
    ASSERT_EQ(groups.size(), 6u);
    ASSERT_EQ(out.size(), groups.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].at("h").ToString(), groups[i].at("h").ToString()) << i;
        EXPECT_EQ(Num(out[i], "Count"), Num(groups[i], "n")) << i;
    }
    // Female: 4, 5, 7; Male: 1, 2, 3, 6, 8.
    ASSERT_TRUE(RunScenario(StoredScenario::Of("P", "Describe", {{"g", "G", 1}, {"x", "X", 1}}, {})))
        << engine->get_ErrorInfo();
    out = ReadResultRows(db, "Out1");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Num(out[0], "Count"), 3);
    EXPECT_EQ(Num(out[0], "Mean"), 16.0 / 3);
    EXPECT_EQ(Num(out[1], "Count"), 5);
    EXPECT_EQ(Num(out[1], "Mean"), 4);

    // k: four values, numbers first (1, 2, '1', '2').
    ASSERT_TRUE(RunScenario(StoredScenario::Of("N", "Chi-Square", {{"k", "C", 1}}, {{"ChiIgnoreBlanks", false}})))
        << engine->get_ErrorInfo();
    out = ReadResultRows(db, "Out1");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Num(out[0], "Groups"), 4);
    StoredScenario t = StoredScenario::Of("G", "Two Sample t-Test", {{"k", "C", 1}, {"x", "X", 1}}, {});
    t.options["GroupIgnoreBlanks"] = true;
    ASSERT_TRUE(RunScenario(t)) << engine->get_ErrorInfo();
    out = ReadResultRows(db, "Out1");
    // Of the six pairs only (1, '1') has two values a side: x 1, 3, 5, 8
    // against 2, 4.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Num(out[0], "Mean-1"), 4.25);
    EXPECT_EQ(Num(out[0], "Mean-2"), 3);

    // Counts of g (NOCASE) by h (with case) make the same table whichever is
    // the row: X^2 = 104/45 on 3 DF, by hand; upper tail 0.510395655663048
    // (mpmath). Columns P, Q, p, q; rows Female, Male.
    for (const auto& [row, column] : {std::pair{"g", "h"}, std::pair{"h", "g"}}) {
        SCOPED_TRACE(row);
        StoredScenario x =
            StoredScenario::Of("P", "Crosstab", {{row, "G", 1}, {column, "C", 1}}, {{"XType", "C"}, {"xChi", true}});
        ASSERT_TRUE(RunScenario(x)) << engine->get_ErrorInfo();
        const std::vector<Row> chi = ReadResultRows(db, "Out2");
        ASSERT_EQ(chi.size(), 1u);
        EXPECT_EQ(Num(chi[0], "DF"), 3);
        EXPECT_NEAR(Num(chi[0], "Chi-Square"), 104.0 / 45, 1e-15 * 104 / 45);
        EXPECT_NEAR(Num(chi[0], "Prob"), 0.510395655663048, 1e-14);
    }

    // h by c, counted in memory (Src) and by the grouped query (W): '' and
    // Null apart whatever the record order (the first row, P, has '' and no
    // Null); 'A', 'A ' and 'a' apart. Columns <NULL>, '', A, 'A ', a.
    const double n = -1;
    const std::vector<std::vector<double>> cells = {{n, 1, n, n, n}, {n, n, n, 1, n}, {1, n, 2, n, n}, {n, 1, n, 1, 1}};
    for (const char* input : {"Src", "W"}) {
        SCOPED_TRACE(input);
        ASSERT_TRUE(
            RunScenario(StoredScenario::Of("P", "Crosstab", {{"h", "G", 1}, {"c", "C", 1}}, {{"XType", "C"}}), input))
            << engine->get_ErrorInfo();
        // StatOutputID, DataField, h, DataType, RowSummary and the columns.
        const std::vector<std::string> names = enginetest::ColumnNames(db, "Out1");
        ASSERT_EQ(names.size(), 10u);
        EXPECT_EQ(names[5], "<NULL>");
        out = ReadResultRows(db, "Out1", "DataType = 'Data: Count'");
        ASSERT_EQ(out.size(), cells.size());
        for (size_t r = 0; r < cells.size(); ++r) {
            for (size_t i = 0; i < 5; ++i) {
                const std::string& name = names[5 + i];
                if (cells[r][i] < 0)
                    EXPECT_TRUE(IsNull(out[r], name)) << r << " " << name;
                else
                    EXPECT_EQ(Num(out[r], name), cells[r][i]) << r << " " << name;
            }
        }
    }
}

// A compound view's column compares as SQLite's GROUP BY compares it: by the
// collation of its left-most select, whichever select SQLite names as the
// column's origin.
TEST_F(KeyCollation, ACompoundViewsKeyTakesItsLeftMostSelectsCollation) {
    db->Execute("CREATE TABLE Halves (id INTEGER, r TEXT, g TEXT, x DOUBLE)");
    for (const char* row : {"1, 'a', 'Male', 1", "2, 'a', 'female', 2", "3, 'a', 'MALE', 3", "4, 'a', 'Female', 4",
                            "5, 'a', 'male', 5", "6, 'a', 'FEMALE', 6", "7, 'a', 'Male', 7", "8, 'a', 'female', 8"})
        db->Execute(std::string("INSERT INTO Halves VALUES (") + row + ")");
    db->Execute("CREATE VIEW Caseless AS SELECT r, g COLLATE NOCASE AS g, x FROM Halves WHERE id <= 4 "
                "UNION ALL SELECT r, g, x FROM Halves WHERE id > 4");
    db->Execute("CREATE VIEW Cased AS SELECT r, g, x FROM Halves WHERE id <= 4 "
                "UNION ALL SELECT r, g COLLATE NOCASE, x FROM Halves WHERE id > 4");

    // Female 2, 4, 6, 8; Male 1, 3, 5, 7.
    ASSERT_TRUE(RunScenario(StoredScenario::Of("P", "Describe", {{"g", "G", 1}, {"x", "X", 1}}, {}), "Caseless"))
        << engine->get_ErrorInfo();
    std::vector<Row> out = ReadResultRows(db, "Out1");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Num(out[0], "Count"), 4);
    EXPECT_EQ(Num(out[0], "Mean"), 5);
    EXPECT_EQ(Num(out[1], "Count"), 4);
    EXPECT_EQ(Num(out[1], "Mean"), 4);
    // As Crosstab's column field: two columns (after StatOutputID, DataField,
    // r, DataType and RowSummary) of four records each.
    ASSERT_TRUE(
        RunScenario(StoredScenario::Of("P", "Crosstab", {{"r", "G", 1}, {"g", "C", 1}}, {{"XType", "C"}}), "Caseless"))
        << engine->get_ErrorInfo();
    const std::vector<std::string> names = enginetest::ColumnNames(db, "Out1");
    ASSERT_EQ(names.size(), 7u);
    out = ReadResultRows(db, "Out1", "DataType = 'Data: Count'");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Num(out[0], names[5]), 4);
    EXPECT_EQ(Num(out[0], names[6]), 4);

    // With case on the left: the six spellings SQLite groups apart.
    ASSERT_TRUE(RunScenario(StoredScenario::Of("P", "Describe", {{"g", "G", 1}, {"x", "X", 1}}, {}), "Cased"))
        << engine->get_ErrorInfo();
    EXPECT_EQ(ReadResultRows(db, "Out1").size(), 6u);
}

// With blanks ignored, a compare value of Null, '' or white space only is left out
// by every analysis that has the option.
TEST_F(KeyCollation, IgnoringBlanksLeavesOutEmptyTexts) {
    db->Execute("CREATE TABLE Blank (c TEXT, x DOUBLE)");
    // Tabs, line ends and form feeds are blanks too (a CSV made on another
    // system leaves a carriage return in its last column).
    for (const char* row :
         {"'x', 1", "'x', 2", "'y', 4", "'y', 6", "'', 3", "' ', 5", "NULL, 7", "'  ', 9", "char(9), 10",
          "char(13), 11", "char(10), 12", "char(13, 10), 13", "char(32, 9, 32), 14", "char(12), 15", "char(11), 16"})
        db->Execute(std::string("INSERT INTO Blank VALUES (") + row + ")");
    StoredScenario t = StoredScenario::Of("G", "Two Sample t-Test", {{"c", "C", 1}, {"x", "X", 1}}, {});
    t.input = "Blank";
    t.options["GroupIgnoreBlanks"] = true;
    ASSERT_TRUE(Run(enginetest::AddScenario(db, t))) << engine->get_ErrorInfo();
    std::vector<Row> out = ReadResultRows(db, "Out1");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].at("c-1").ToString(), "x");
    EXPECT_EQ(out[0].at("c-2").ToString(), "y");

    t.subType = "ANOVA";
    ASSERT_TRUE(Run(enginetest::AddScenario(db, t))) << engine->get_ErrorInfo();
    out = ReadResultRows(db, "Out1");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Num(out[0], "DF"), 1);
    EXPECT_EQ(Num(out[2], "DF"), 3);

    StoredScenario chi = StoredScenario::Of("N", "Chi-Square", {{"c", "C", 1}}, {{"ChiIgnoreBlanks", true}});
    chi.input = "Blank";
    ASSERT_TRUE(Run(enginetest::AddScenario(db, chi))) << engine->get_ErrorInfo();
    out = ReadResultRows(db, "Out1");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Num(out[0], "Groups"), 2);
    EXPECT_EQ(Num(out[0], "Count"), 4);
}

}  // namespace
