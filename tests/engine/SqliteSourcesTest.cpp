// Sources SQLite allows and other tools make: a STRICT table's ANY column,
// which keeps each value as it was given, and names holding brackets.
#include <sqlite3.h>

#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

class SqliteSources : public EngineTest {
protected:
    // SQL as another tool runs it.
    void Sqlite(const std::string& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath.c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    std::vector<ResultRow> Describe(const char* source, const char* group, const char* field) {
        StoredScenario s = StoredScenario::Of("P", "Describe", {{group, "G", 1}, {field, "X", 1}}, {});
        s.input = source;
        if (!Run(AddScenario(db, s))) ADD_FAILURE() << source << ": " << engine->get_ErrorInfo();
        return ReadResultRows(db, "Out1");
    }
};

TEST_F(SqliteSources, AnyColumnKeysAndBracketedNamesAreRead) {
    // k holds 1, '1' and 2 as given: three groups, numbers before texts
    // (1: x 1, 5; 2: x 3; '1': x 2, 6).
    Sqlite("CREATE TABLE Loose (k ANY, x REAL) STRICT;"
           "INSERT INTO Loose VALUES (1, 1), ('1', 2), (2, 3), (1, 5), ('1', 6);");
    std::vector<ResultRow> out = Describe("Loose", "k", "x");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Num(out[0], "Count"), 2);
    EXPECT_EQ(Num(out[0], "Mean"), 3);
    EXPECT_EQ(Num(out[1], "Count"), 1);
    EXPECT_EQ(Num(out[1], "Mean"), 3);
    EXPECT_EQ(Num(out[2], "Count"), 2);
    EXPECT_EQ(Num(out[2], "Mean"), 4);

    // A spreadsheet's sheet name, and fields with brackets, the group's
    // copied into the result: a: 1, 2; b: 3, 5.
    Sqlite("CREATE TABLE \"sheet [2024]\" (\"g [1]\" TEXT, \"t]1\" REAL);"
           "INSERT INTO \"sheet [2024]\" VALUES ('a', 1), ('a', 2), ('b', 3), ('b', 5);");
    out = Describe("sheet [2024]", "g [1]", "t]1");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].at("g [1]").ToString(), "b");
    EXPECT_EQ(out[1].at("DataField").ToString(), "t]1");
    EXPECT_EQ(Num(out[0], "Mean"), 1.5);
    EXPECT_EQ(Num(out[1], "Mean"), 4);
}

}  // namespace
