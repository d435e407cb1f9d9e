// Sums and means as the result tables write them: the exact sum of the terms
// rounded once, and the exact mean rounded once, whichever analysis writes
// them. Expected values are the stored Doubles' exact sums and quotients,
// worked in exact rational arithmetic (Python's fractions.Fraction).
#include <cmath>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using vb::Variant;

class WrittenSumsTest : public EngineTest {
protected:
    // Group "m": 0.1, 0.2, ..., 2.9 with weight 1, whose stored values sum
    // to 43.5 exactly rounded (a running sum ends 1.5000000000000004 as mean).
    // Group "w": 0.1, 1.4, 1.0 with weights 0.1, 0.2, 0.3: sum w x over sum
    // w is 0.98333333333333333703... (0.9833333333333333; the running mean
    // gives 0.9833333333333332). Group "s": twenty records of weight 0.1
    // with X1 < X2 < Y, whose weights sum to 2.00000000000000011102...
    // (2; added one by one 2.0000000000000004).
    void SetUp() override {
        EngineTest::SetUp();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 29; ++i) {
            const double x = std::stod(std::to_string(i / 10) + "." + std::to_string(i % 10));
            rows.push_back({"m", "-", x, x, x, 1.0});
        }
        rows.push_back({"w", "-", 0.1, 0.1, 0.1, 0.1});
        rows.push_back({"w", "-", 1.4, 1.4, 1.4, 0.2});
        rows.push_back({"w", "-", 1.0, 1.0, 1.0, 0.3});
        for (int i = 1; i <= 20; ++i) rows.push_back({"s", "-", double(i), i + 100.0, i + 200.0, 0.1});
        AppendRows(rows);
    }

    std::vector<ResultRow> RunOf(const char* family, const char* subType,
                                 std::vector<std::tuple<std::string, Variant, int16_t>> fields,
                                 std::map<std::string, Variant> options, const std::string& table = "Out1",
                                 const char* input = "Data") {
        fields.insert(fields.begin(), {"G1", "G", 1});
        fields.emplace_back("W", "W", 1);
        StoredScenario s = StoredScenario::Of(family, subType, std::move(fields), std::move(options));
        s.input = input;
        EXPECT_TRUE(Run(AddScenario(db, s))) << subType << ": " << engine->get_ErrorInfo();
        return ReadResultRows(db, table);
    }
    static const ResultRow* Group(const std::vector<ResultRow>& rows, const std::string& g,
                                  const std::string& field = "") {
        for (const ResultRow& r : rows)
            if (r.at("G1").ToString() == g && (field.empty() || r.at("DataField").ToString() == field)) return &r;
        ADD_FAILURE() << "no row of group " << g << " " << field;
        static const ResultRow none;
        return &none;
    }
};

TEST_F(WrittenSumsTest, TheSameValuesGiveTheSameMeanInEveryAnalysis) {
    const double exactM = 1.5, exactW = 0.98333333333333333;
    auto describe = RunOf("P", "Describe", {{"X1", "X", 1}}, {{"Mean", true}});
    EXPECT_EQ(Num(*Group(describe, "m"), "Mean"), exactM);
    EXPECT_EQ(Num(*Group(describe, "w"), "Mean"), exactW);

    auto compare = RunOf("P", "Compare", {{"X1", "X", 1}, {"Y", "Y", 1}}, {{"MeanXY", true}});
    for (const char* g : {"m", "w"}) {
        const double mean = g[0] == 'm' ? exactM : exactW;
        EXPECT_EQ(Num(*Group(compare, g), "MeanX"), mean) << g;
        EXPECT_EQ(Num(*Group(compare, g), "MeanY"), mean) << g;
    }

    auto paired = RunOf("N", "Paired Fields", {{"X1", "X", 1}, {"Y", "Y", 1}}, {{"NPPair_Sign", true}});
    for (const char* g : {"m", "w"}) {
        const double mean = g[0] == 'm' ? exactM : exactW;
        EXPECT_EQ(Num(*Group(paired, g), "Mean"), mean) << g;
        EXPECT_EQ(Num(*Group(paired, g), "MeanY"), mean) << g;
    }

    auto fit = RunOf("N", "K-S Fit", {{"X1", "X", 1}}, {{"FitNormal", true}});
    EXPECT_EQ(Num(*Group(fit, "m"), "Mean"), exactM);

    auto sign = RunOf("N", "Sign Test", {{"X1", "X", 1}}, {{"SignMean", true}});
    EXPECT_EQ(Num(*Group(sign, "m"), "TestValue"), exactM);
}

TEST_F(WrittenSumsTest, SumsOfWeightsAndRanksAreExactSumsRoundedOnce) {
    auto sign = RunOf("N", "Sign Test", {{"X1", "X", 1}}, {{"SignCustom", true}, {"SignValue", 10.5}});
    const ResultRow& s = *Group(sign, "s");
    EXPECT_EQ(Num(s, "Count"), 2);
    EXPECT_EQ(Num(s, "Count<Test"), 1);  // ten weights of 0.1: 1.00000000000000005551...
    EXPECT_EQ(Num(s, "Count>Test"), 1);

    auto fit = RunOf("N", "K-S Fit", {{"X1", "X", 1}}, {{"FitUniform", true}});
    EXPECT_EQ(Num(*Group(fit, "s"), "Count"), 2);

    auto paired = RunOf("N", "Paired Fields", {{"X1", "X", 1}, {"Y", "Y", 1}}, {{"NPPair_Sign", true}});
    EXPECT_EQ(Num(*Group(paired, "s"), "Count<Y"), 2);

    // Every record ranks X1, X2, Y as 1, 2, 3: the rank sums are 20 times
    // 0.1, 0.2 and 0.3 of the stored weight, 2.00000000000000011102...,
    // 4.00000000000000022204... and 6.00000000000000033307... (one by one
    // 2.0000000000000004, 4.000000000000001 and 5.999999999999998).
    auto friedman = RunOf("N", "N Fields", {{"X1", "X", 1}, {"X2", "X", 2}, {"Y", "X", 3}}, {}, "Out2");
    const double sums[] = {2, 4, 6};
    const char* names[] = {"X1", "X2", "Y"};
    for (int b = 0; b < 3; ++b) {
        const ResultRow& r = *Group(friedman, "s", names[b]);
        EXPECT_EQ(Num(r, "SumRanks"), sums[b]) << names[b];
        EXPECT_EQ(Num(r, "MeanRank"), b + 1) << names[b];
    }

    // Sum w x^2 of 0.1 and 0.2: 0.05000000000000000555..., 0.05 (one by one
    // 0.05000000000000001).
    AppendRows({{"q", "-", 0.1, 0.1, 0.1, 1.0}, {"q", "-", 0.2, 0.2, 0.2, 1.0}});
    auto describe = RunOf("P", "Describe", {{"X1", "X", 1}}, {{"Sum", true}});
    EXPECT_EQ(Num(*Group(describe, "q"), "SumSquared"), 0.05);

    // Weights 1, 2^-53 and 2^-106 added by the data layer's Sum: 1 + 2^-53 +
    // 2^-106 lies above the midpoint of 1 and 1 + 2^-52, so it rounds up (a
    // compensated sum gives 1, its error term losing the 2^-106).
    AppendRows(
        {{"c", "-", 1.0, 1.0, 1.0, 1.0}, {"c", "-", 1.0, 1.0, 1.0, 0x1p-53}, {"c", "-", 1.0, 1.0, 1.0, 0x1p-106}});
    auto chi = RunOf("N", "Chi-Square", {{"X1", "C", 1}}, {{"ChiDetail", true}}, "Out2");
    EXPECT_EQ(Num(*Group(chi, "c"), "Observed"), 1 + 0x1p-52);
}

TEST_F(WrittenSumsTest, CountsAndMeansOfSeveralSumsAreOneExactSumRoundedOnce) {
    // Two samples of weights 1.1 + 1.3 and 1.1: 3.50000000000000022204...
    // exactly, 3.5 (the samples' rounded counts added, 3.5000000000000004).
    AppendRows({{"mw", "a", 1.0, 1.0, 1.0, 1.1}, {"mw", "a", 3.0, 3.0, 3.0, 1.3}, {"mw", "b", 2.0, 2.0, 2.0, 1.1}});
    auto mann = RunOf("N", "2 Sample", {{"G2", "C", 1}, {"X1", "X", 1}}, {{"NPTwoType", "Mann"}});
    EXPECT_EQ(Num(*Group(mann, "mw"), "Count"), 3.5);

    // Three values observed 0.1 each: the total 0.30000000000000001665...
    // over 3 is 0.1000000000000000055511... (0.1, which each observes), where
    // the rounded total over 3 gives 0.10000000000000002 and a Chi-Square above 0.
    AppendRows({{"cq", "-", 1.0, 1.0, 1.0, 0.1}, {"cq", "-", 2.0, 2.0, 2.0, 0.1}, {"cq", "-", 3.0, 3.0, 3.0, 0.1}});
    auto chi = RunOf("N", "Chi-Square", {{"X1", "C", 1}}, {});
    EXPECT_EQ(Num(*Group(chi, "cq"), "Expected"), 0.1);
    EXPECT_EQ(Num(*Group(chi, "cq"), "Chi-Square"), 0);
}

TEST_F(WrittenSumsTest, DifferencesKeepTheDigitsOfValuesBeyondTheir15th) {
    // Weights 1e15 + 0.625 and 1e15 - 0.625 (stored exactly) on two values:
    // each differs from the expected 1e15 by 0.625, which the values cut to
    // 15 digits lose (1e15 less 1e15, 0).
    AppendRows({{"cb", "-", 1.0, 1.0, 1.0, 1e15 + 0.625}, {"cb", "-", 2.0, 2.0, 2.0, 1e15 - 0.625}});
    auto chi = RunOf("N", "Chi-Square", {{"X1", "C", 1}}, {{"ChiDetail", true}}, "Out2");
    std::vector<double> differences;
    for (const ResultRow& r : chi)
        if (r.at("G1").ToString() == "cb") differences.push_back(Num(r, "Difference"));
    EXPECT_EQ(differences, (std::vector<double>{0.625, -0.625}));

    // Y = 1e15 + 0.25, 1e15 - 0.25 at X = 0 and 1e15 + 1.25, 1e15 + 0.75 at
    // X = 1: the line 1e15 + X leaves residuals of 0.25 each way, each the
    // exact Y less the written estimate (close values: a Double holds it).
    AppendRows({{"rg", "-", 0.0, 0.0, 1e15 + 0.25, 1.0},
                {"rg", "-", 0.0, 0.0, 1e15 - 0.25, 1.0},
                {"rg", "-", 1.0, 1.0, 1e15 + 1.25, 1.0},
                {"rg", "-", 1.0, 1.0, 1e15 + 0.75, 1.0}});
    RunOf("P", "Regression", {{"X1", "X", 1}, {"Y", "Y", 1}},
          {{"RegressType", "S"}, {"RPoly", Variant(int16_t{2})}, {"RYInt", true}, {"RANova", false}});
    int seen = 0;
    for (const ResultRow& r : ReadResultRows(db, "Out2")) {
        if (r.at("G1").ToString() != "rg") continue;
        ++seen;
        const double y = Num(r, "Y:Y"), estimate = Num(r, "Estimated_Y");
        EXPECT_NEAR(estimate, 1e15 + Num(r, "X_Value"), 0.25);
        EXPECT_EQ(Num(r, "Residual"), y - estimate) << y;
        EXPECT_NE(Num(r, "Residual"), 0) << y;
    }
    EXPECT_EQ(seen, 4);
}

TEST_F(WrittenSumsTest, CrossTabSumsAndExpectedCountsAreExactSumsRoundedOnce) {
    // Cell 1: 8.0 x 1.6 + 5.6 x 1.3, exactly 20.0800000000000018... (the
    // rounded products add to 20.08); cell 2: 0.7 x 2.6 + 5.7 x 0.7, 5.81;
    // all four 25.8900000000000005... (the rounded cells 25.889999999999997).
    // Block "xt": 5.8 x 1.6 + 8.4 x 1.3 is 20.2000000000000028...
    // (20.200000000000003), 2.7 x 0.4 + 6.3 x 0.1 1.71000000000000013...
    // (1.7100000000000002, the rounded products 1.71), all four
    // 21.9100000000000010... (21.91, the rounded cells 21.910000000000004).
    // Counted in memory, and by the grouped query, which a column key
    // computed as text leaves them to.
    AppendRows({{"xs", "r", 8.0, 1.0, 0.0, 1.6},
                {"xs", "r", 5.6, 1.0, 0.0, 1.3},
                {"xs", "r", 0.7, 2.0, 0.0, 2.6},
                {"xs", "r", 5.7, 2.0, 0.0, 0.7},
                {"xt", "r", 5.8, 1.0, 0.0, 1.6},
                {"xt", "r", 8.4, 1.0, 0.0, 1.3},
                {"xt", "r", 2.7, 2.0, 0.0, 0.4},
                {"xt", "r", 6.3, 2.0, 0.0, 0.1}});
    db->Execute("CREATE VIEW DataKeys AS SELECT G1, G2, X1, printf('%g', X2) AS X2, Y, W FROM Data");
    for (const char* source : {"Data", "DataKeys"}) {
        std::vector<ResultRow> rows;
        auto cells = [&](const char* block, const std::string& label) {
            std::vector<double> values;
            for (const ResultRow& r : rows) {
                if (r.at("G1").ToString() != block || r.at("DataType").ToString() != label) continue;
                values = {Num(r, "1"), Num(r, "2"), Num(r, "RowSummary")};
            }
            return values;
        };
        rows =
            RunOf("P", "Crosstab", {{"G2", "G", 2}, {"X2", "C", 1}, {"X1", "X", 1}}, {{"XType", "S"}}, "Out1", source);
        EXPECT_EQ(cells("xs", "Data: Sum"), (std::vector<double>{20.080000000000002, 5.81, 25.89})) << source;
        EXPECT_EQ(cells("xs", "GROUP Total"), (std::vector<double>{20.080000000000002, 5.81, 25.89})) << source;
        EXPECT_EQ(cells("xt", "Data: Sum"), (std::vector<double>{20.200000000000003, 1.7100000000000002, 21.91}))
            << source;
        EXPECT_EQ(cells("xt", "GROUP Total"), (std::vector<double>{20.200000000000003, 1.7100000000000002, 21.91}))
            << source;
        // The exact sums over the exact weights: 20.08000...18 / 2.9 is
        // 6.9241379310344820... (from the rounded sum 6.9241379310344815).
        rows =
            RunOf("P", "Crosstab", {{"G2", "G", 2}, {"X2", "C", 1}, {"X1", "X", 1}}, {{"XType", "A"}}, "Out1", source);
        EXPECT_EQ(cells("xs", "Data: Average"),
                  (std::vector<double>{6.924137931034482, 1.7606060606060605, 4.175806451612903}))
            << source;
    }

    // Weights 8.5 and 7.9 on value 1, 7.9 and 8.1 on 2 and 3: 32.4 over 3
    // is 10.8000000000000000..., where value 1's rounded 16.4 gives a total
    // whose third is 10.799999999999999.
    AppendRows({{"ce", "-", 1.0, 0.0, 0.0, 8.5},
                {"ce", "-", 1.0, 0.0, 0.0, 7.9},
                {"ce", "-", 2.0, 0.0, 0.0, 7.9},
                {"ce", "-", 3.0, 0.0, 0.0, 8.1}});
    const auto chi = RunOf("N", "Chi-Square", {{"X1", "C", 1}}, {});
    EXPECT_EQ(Num(*Group(chi, "ce"), "Expected"), 10.8);
}

// A formed value (an estimate, an expected count, an interpolation) keeps
// all its digits in a difference; two typed values subtract as the decimals
// they are typed as, at any magnitude. Expected values are exact rational
// results (Python's fractions.Fraction) rounded once.
TEST_F(WrittenSumsTest, DifferencesOfFormedValuesKeepTheirDigits) {
    // Y near a million at X = 0..6: each residual is Y less the written
    // estimate (a 15-digit estimate gave -0.03571429 where -0.0357142857142857).
    const double ys[] = {1000000, 1000001, 1000003, 1000002, 1000005, 1000004, 1000007};
    const double exact[] = {-0.03571428571428571,
                            -0.07142857142857142,
                            0.8928571428571429,
                            -1.1428571428571428,
                            0.8214285714285714,
                            -1.2142857142857142,
                            0.75};
    for (int x = 0; x < 7; ++x) AppendRows({{"ry", "-", double(x), double(x), ys[x], 1.0}});
    RunOf("P", "Regression", {{"X1", "X", 1}, {"Y", "Y", 1}},
          {{"RegressType", "S"}, {"RPoly", Variant(int16_t{2})}, {"RYInt", true}, {"RANova", false}});
    int seen = 0;
    for (const ResultRow& r : ReadResultRows(db, "Out2")) {
        if (r.at("G1").ToString() != "ry") continue;
        const int x = static_cast<int>(Num(r, "X_Value"));
        const double residual = Num(r, "Residual");
        EXPECT_EQ(residual, Num(r, "Y:Y") - Num(r, "Estimated_Y")) << x;
        EXPECT_NEAR(residual, exact[x], 2e-10) << x;  // the estimate's own rounding
        ++seen;
    }
    EXPECT_EQ(seen, 7);

    // Counts 1000005, 1000000, 999996 expect 3000001 / 3: differences
    // 14/3, -1/3, -13/3, terms d^2 / E; and weights 0.2, 0.3, 1.2 (E
    // 0.5666666666666667; 15 digits of it gave -0.366666666666667).
    const double counts[] = {1000005, 1000000, 999996}, weights[] = {0.2, 0.3, 1.2};
    for (int i = 0; i < 3; ++i) {
        AppendRows({{"cm", "-", i + 1.0, 0.0, 0.0, counts[i]}, {"cw", "-", i + 1.0, 0.0, 0.0, weights[i]}});
    }
    auto chi = RunOf("N", "Chi-Square", {{"X1", "C", 1}}, {{"ChiDetail", true}}, "Out2");
    std::vector<double> differences, terms;
    for (const ResultRow& r : chi) {
        if (r.at("G1").ToString() == "cm") terms.push_back(Num(r, "Chi-Square"));
        if (r.at("G1").ToString()[0] == 'c' && r.at("G1").ToString().size() == 2 && r.at("G1").ToString() != "cb")
            differences.push_back(Num(r, "Difference"));
    }
    EXPECT_EQ(differences, (std::vector<double>{4.666666666666667, -0.3333333333333333, -4.333333333333333,
                                                -0.36666666666666664, -0.26666666666666666, 0.6333333333333333}));
    EXPECT_EQ(terms, (std::vector<double>{2.1777770518520937e-05, 1.1111107407408642e-07, 1.8777771518520606e-05}));
    const auto totals = ReadResultRows(db, "Out1");
    EXPECT_NEAR(Num(*Group(totals, "cm"), "Chi-Square"), 4.066665311111563e-05, 2e-20);

    // A 2 x 3 cross-tabulation of counts near a million.
    const double table[2][3] = {{1000005, 1000000, 999996}, {999998, 1000003, 1000001}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) AppendRows({{"xc", i ? "r2" : "r1", 1.0, j + 1.0, 0.0, table[i][j]}});
    RunOf("P", "Crosstab", {{"G2", "G", 2}, {"X2", "C", 1}, {"X1", "X", 1}},
          {{"XType", "C"}, {"xExpect", true}, {"xChi", true}});
    const auto crosstab = ReadResultRows(db, "Out2");
    EXPECT_NEAR(Num(*Group(crosstab, "xc"), "Chi-Square"), 4.133330866676115e-05, 2e-20);

    // Quartiles between -1.1 and 0.123456789012345: -1.1 + f (1.223456789012345)
    // for f = 1/4, 1/2, 3/4. Ranges of typed values far from 1: 3.3 - 1.1
    // at 1e-300, 1e-20, 1e-15, 1e30 and 1e300 is 2.2 there.
    AppendRows({{"pq", "-", -1.1, 0.0, 0.0, 1.0}, {"pq", "-", 0.123456789012345, 0.0, 0.0, 1.0}});
    const char* scales[] = {"e-300", "e-20", "e-15", "e30", "e300"};
    for (const char* e : scales) {
        const std::string g = std::string("t") + e;
        AppendRows({{g, "-", std::stod(std::string("3.3") + e), 0.0, 0.0, 1.0},
                    {g, "-", std::stod(std::string("1.1") + e), 0.0, 0.0, 1.0}});
    }
    // Unweighted: weighted percentiles take values, not points between them.
    StoredScenario quartiles =
        StoredScenario::Of("P", "Describe", {{"G1", "G", 1}, {"X1", "X", 1}},
                           {{"Range", true}, {"Percentile", true}, {"PercentileRadio", "Quartiles"}});
    quartiles.flagsNotGiven = StoredScenario::Unset::Off;  // no sums of squares of 3.3e300
    ASSERT_TRUE(Run(AddScenario(db, quartiles)));
    const auto describe = ReadResultRows(db, "Out1");
    const ResultRow& pq = *Group(describe, "pq");
    EXPECT_EQ(Num(pq, "25_Percentile"), -0.7941358027469138);
    EXPECT_EQ(Num(pq, "50_Percentile"), -0.4882716054938275);
    EXPECT_EQ(Num(pq, "75_Percentile"), -0.18240740824074125);
    for (const char* e : scales)
        EXPECT_EQ(Num(*Group(describe, std::string("t") + e), "Range"), std::stod(std::string("2.2") + e)) << e;
}

}  // namespace
}  // namespace enginetest
