// Field comparison, correlation matrix and cross-tabulation against the raw
// sorted scan of the same columns. Each case writes tables of its own names.
#include "AnalysisBench.h"
#include "RawSqlite.h"

// Its own output1 name keeps its rows apart from other cases' output tables. The raw scan reads
// the same five columns, ordered by G, then X1.
static BenchCase compareCase("Compare, 2 field pairs, weighted, all blocks", 2.0, [](BenchContext& c) {
    return c.Measure({.subType = "Compare",
                      .output1 = "BenchCompare",
                      .fields = {{"G", "G"}, {"X1", "X"}, {"X2", "X"}, {"Y", "Y"}, {"W", "W"}},
                      .options = {{"CountXY", true}, {"MeanXY", true}, {"CorrXY", true}, {"TTest", true}}},
                     "SELECT G, X1, X2, Y, W FROM Source ORDER BY G, X1");
});

// No group field here, so the raw scan sorts by X1 alone.
static BenchCase matrixCase("Matrix, 6 fields, every measure", 1.5, [](BenchContext& c) {
    return c.Measure({.subType = "Matrix",
                      .output1 = "BenchMatrix",
                      .fields = {{"X1", "X"}, {"X2", "X"}, {"X3", "X"}, {"X4", "X"}, {"X5", "X"}, {"Y", "X"}},
                      .options = {{"MCnt", true},
                                  {"MMis", true},
                                  {"MMean", true},
                                  {"MDev", true},
                                  {"MCov", true},
                                  {"MCor", true},
                                  {"MR2", true},
                                  {"MT", true},
                                  {"MProb", true},
                                  {"MProbTail", "2-tail"}}},
                     "SELECT X1, X2, X3, X4, X5, Y FROM Source ORDER BY X1");
});

static BenchCase crosstabCase("Crosstab, count 10 x 20 with percents and chi-square", 1.5, [](BenchContext& c) {
    // This is the only case in this file that names a second output table; the others keep
    // ScenarioRows' BenchOut2.
    return c.Measure({.subType = "Crosstab",
                      .output1 = "BenchCrosstab",
                      .output2 = "BenchCrosstabChi",
                      .fields = {{"G", "G"}, {"C20", "C"}, {"X1", "X"}},
                      .options = {{"XType", "C"},
                                  {"XRowPCnt", true},
                                  {"XColPcnt", true},
                                  {"xTotPcnt", true},
                                  {"xExpectPcnt", true},
                                  {"xExpect", true},
                                  {"xChi", true}}},
                     "SELECT G, C20, X1 FROM Source ORDER BY G, C20");
});

static BenchCase
    crosstabSpreadCase("Crosstab, weighted standard deviation 10 x 20, 2 fields", 2.0, [](BenchContext& c) {
        // The same 10 by 20 grid as the count case above, with two fields and a weight. The raw
        // scan reads those five columns ordered by G and C20.
        return c.Measure({.subType = "Crosstab",
                          .output1 = "BenchCrosstabSd",
                          .fields = {{"G", "G"}, {"C20", "C"}, {"X1", "X"}, {"X2", "X"}, {"W", "W"}},
                          .options = {{"XType", "D"}, {"XRowPCnt", true}}},
                         "SELECT G, C20, X1, X2, W FROM Source ORDER BY G, C20");
    });

// A view that computes its text key (200 keys) against the same Crosstab
// over the table it reads, made once.
static BenchCase
    crosstabComputedKey("Crosstab, count by a view's computed key (raw: by the table's)", 1.5, [](BenchContext& c) {
        const dao::DatabasePtr& db = c.Db();
        // Keyed and its view are made only when Keyed is missing, so a kept database keeps both
        // from run to run.
        if (!db->TableDefs()->Contains("Keyed")) {
            db->Execute("CREATE TABLE Keyed (K TEXT, C20 TEXT, X1 REAL)");
            // K joins three factors, such as "G03", "B01" and "C04" into "G03B01C04". With 10, 4
            // and 5 levels that gives 10 × 4 × 5 = 200 keys.
            db->Execute("INSERT INTO Keyed SELECT G & F4 & F5, C20, X1 FROM Source");
            // As the user writes it in SQLite's own SQL.
            rawsqlite::Execute(c.Path(), "CREATE VIEW KeyedView AS SELECT K || '' AS K, C20, X1 FROM Keyed");
        }
        // The table scenario is the raw side. RunTwins runs it over Keyed, then runs the same
        // scenario over KeyedView as the engine side.
        const ScenarioRows table = {.subType = "Crosstab",
                                    .input = "Keyed",
                                    .output1 = "BenchCrosstabKeyed",
                                    .fields = {{"K", "G"}, {"C20", "C"}, {"X1", "X"}},
                                    .options = {{"XType", "C"}, {"XRowPCnt", true}}};
        return c.RunTwins(table, "KeyedView");
    });
