// Keys as another tool's file holds them: every analysis groups a key as
// SQLite's GROUP BY groups it and writes it, and labels a group of several
// spellings, as SQLite does; SQLite itself, asked through its own library,
// is the reference.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

class KeysAsStored : public EngineTest {
protected:
    // SQL as another tool runs it; the rows as "a|b|..." texts.
    std::vector<std::string> Sqlite(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(dbPath.c_str(), &raw), SQLITE_OK);
        const auto collect = [](void* to, int n, char** values, char**) {
            std::string row;
            for (int i = 0; i < n; ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "<null>");
            static_cast<std::vector<std::string>*>(to)->push_back(row);
            return 0;
        };
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), collect, &rows, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(raw);
        return rows;
    }
    bool RunOn(StoredScenario s, const char* source) {
        s.input = source;
        return Run(AddScenario(db, s));
    }
};

// A date, a time written three ways, a nullable Yes/No flag and 16-digit
// codes: each analysis writes every key with the type and value the source
// stores, in a column of no declared type, grouped as GROUP BY groups it.
TEST_F(KeysAsStored, EveryKeyIsWrittenAndGroupedAsTheFileHoldsIt) {
    Sqlite("CREATE TABLE K (d DATE, t DATETIME, b BOOLEAN, code NUMERIC, x REAL);"
           "INSERT INTO K VALUES ('2024-01-03', '2024-01-05 12:00:00', 1, 1234567890123456, 1),"
           "('2024-01-03', '2024-01-05T12:00:00', 0, 1234567890123457, 2),"
           "('2024-01-04', '2024-01-05 12:00', NULL, 1234567890123456, 3),"
           "('2024-01-04', '2024-01-06', 1, 1234567890123457, 4),"
           "('2024-01-03', '2024-01-05 12:00:00', 0, 1234567890123456, 6),"
           "('2024-01-04', '2024-01-06', NULL, 1234567890123457, 9);");
    for (const char* key : {"d", "t", "b", "code"}) {
        SCOPED_TRACE(key);
        const std::string k = key;
        ASSERT_TRUE(RunOn(StoredScenario::Of("P", "Describe", {{k, "G", 1}, {"x", "X", 1}}, {{"Sum", true}}), "K"))
            << engine->get_ErrorInfo();
        EXPECT_EQ(Sqlite("SELECT typeof(" + k + "), quote(" + k + "), Count, Sum FROM Out1 ORDER BY StatOutputID"),
                  Sqlite("SELECT typeof(" + k + "), quote(" + k + "), count(x) * 1.0, sum(x) FROM K GROUP BY " + k +
                         " ORDER BY " + k));
        EXPECT_EQ(Sqlite("SELECT type FROM pragma_table_info('Out1') WHERE name = '" + k + "'"),
                  std::vector<std::string>{""});
    }
    // The t-test's compare columns and detail rows, 0 as 0: x 2, 6 against 1, 4.
    StoredScenario t = StoredScenario::Of("G", "Two Sample t-Test", {{"b", "C", 1}, {"x", "X", 1}}, {});
    t.options["GroupIgnoreBlanks"] = true;
    t.options["GroupDetail"] = true;
    ASSERT_TRUE(RunOn(t, "K")) << engine->get_ErrorInfo();
    EXPECT_EQ(Sqlite("SELECT quote([b-1]), quote([b-2]), [Mean-1], [Mean-2] FROM Out1"),
              std::vector<std::string>{"0|1|4.0|2.5"});
    EXPECT_EQ(Sqlite("SELECT quote(b), Count FROM Out2 ORDER BY StatOutputID"),
              (std::vector<std::string>{"0|2.0", "1|2.0"}));
    // Crosstab's columns named by the keys' full values, Null apart from 0.
    for (const char* column : {"b", "code"}) {
        SCOPED_TRACE(column);
        ASSERT_TRUE(
            RunOn(StoredScenario::Of("P", "Crosstab", {{"d", "G", 1}, {column, "C", 1}}, {{"XType", "C"}}), "K"))
            << engine->get_ErrorInfo();
        const std::vector<std::string> names = ColumnNames(db, "Out1");
        const std::vector<std::string> values(names.begin() + 5, names.end());
        const std::vector<std::string> expected =
            std::string(column) == "b" ? std::vector<std::string>{"<NULL>", "0", "1"}
                                       : std::vector<std::string>{"1234567890123456", "1234567890123457"};
        EXPECT_EQ(values, expected);
        EXPECT_EQ(Sqlite("SELECT quote(d) FROM Out1 ORDER BY StatOutputID LIMIT 1"),
                  std::vector<std::string>{"'2024-01-03'"});
    }
}

// A key of bytes is refused, naming its field, before anything is written.
TEST_F(KeysAsStored, ABlobKeyIsRefusedNamingTheField) {
    Sqlite("CREATE TABLE B (g, x REAL); INSERT INTO B VALUES (x'41', 1), ('A', 2), (x'00ff', 3);");
    for (const char* subType : {"Describe", "Crosstab"}) {
        SCOPED_TRACE(subType);
        StoredScenario s = StoredScenario::Of("P", subType, {{"g", "G", 1}, {"x", "X", 1}}, {{"XType", "S"}});
        if (std::string(subType) == "Crosstab") s.fields = {{"x", "G", 1}, {"g", "C", 1}, {"x", "X", 1}};
        EXPECT_FALSE(RunOn(s, "B"));
        EXPECT_EQ(engine->get_ErrorInfo().rfind("13: The field [g] of [B] holds a BLOB of ", 0), 0u)
            << engine->get_ErrorInfo();
        EXPECT_FALSE(db->TableDefs()->Contains("Out1"));
    }
}

// A caseless group spelled three ways is written as its first record spells
// it, as GROUP BY labels it, in every analysis and on both Crosstab routes.
TEST_F(KeysAsStored, ACaselessGroupIsSpelledAsItsFirstRecord) {
    Sqlite("CREATE TABLE C (g TEXT COLLATE NOCASE, c TEXT, x REAL);"
           "INSERT INTO C VALUES ('Harbour', 'q', 9), ('West', 'p', 5), ('HARBOUR', 'p', 1), ('west', 'q', 1),"
           "('harbour', 'p', 0.5), ('WEST', 'q', 2), ('west', 'p', 0.25);"
           // A computed key: Crosstab's grouped query.
           "CREATE VIEW V AS SELECT (g || '') COLLATE NOCASE AS g, c, x FROM C;");
    const std::vector<std::string> firsts = Sqlite("SELECT g FROM C GROUP BY g ORDER BY g");
    ASSERT_EQ(firsts, (std::vector<std::string>{"Harbour", "West"}));
    const auto scenario = &StoredScenario::Of;
    const std::vector<std::pair<StoredScenario, const char*>> runs = {
        {scenario("P", "Describe", {{"g", "G", 1}, {"x", "X", 1}}, {{"Mean", true}}), "Out1"},
        {scenario("P", "Percentiles", {{"g", "G", 1}, {"x", "X", 1}}, {}), "Out1"},
        {scenario("P", "Crosstab", {{"g", "G", 1}, {"c", "C", 1}}, {{"XType", "C"}}), "Out1"},
        {scenario("P", "Crosstab", {{"g", "G", 1}, {"c", "C", 1}, {"x", "X", 1}}, {{"XType", "M"}}), "Out1"},
        {scenario("G", "ANOVA", {{"c", "C", 1}, {"g", "G", 1}, {"x", "X", 1}}, {}), "Out1"},
        {scenario("N", "Chi-Square", {{"g", "G", 1}, {"c", "C", 1}}, {{"ChiIgnoreBlanks", false}}), "Out1"},
        {scenario("N", "N Sample", {{"g", "C", 1}, {"x", "X", 1}}, {{"NPKruskalDetail", true}}), "Out2"},
    };
    for (const char* source : {"C", "V"}) {
        for (const auto& [s, table] : runs) {
            SCOPED_TRACE(std::string(source) + " " + s.subType.ToString());
            ASSERT_TRUE(RunOn(s, source)) << engine->get_ErrorInfo();
            EXPECT_EQ(Sqlite(std::string("SELECT DISTINCT g FROM ") + table + " WHERE g IS NOT NULL ORDER BY g"),
                      firsts);
        }
        // g as Crosstab's column field.
        ASSERT_TRUE(RunOn(scenario("P", "Crosstab", {{"c", "G", 1}, {"g", "C", 1}}, {{"XType", "C"}}), source));
        const std::vector<std::string> names = ColumnNames(db, "Out1");
        EXPECT_EQ(std::vector<std::string>(names.begin() + 5, names.end()), firsts) << source;
    }
}

}  // namespace
