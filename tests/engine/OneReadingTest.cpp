// One data set through Describe, Compare, Paired Fields, Matrix, Chi-Square
// and Percentiles:
// every figure is its formula's exact value over one reading of the data,
// rounded once.
//
// References: Python's fractions over the stored Doubles (Fraction(x) is a
// Double's exact value) and decimal at 60 digits for square roots; the typed
// values as Fraction(Decimal('%.15g' % x)).
//   Group p: ten-digit readings x with one decimal against y = x + c formed
//     in binary (c = 0.3, 0.7, 0.1, 0.45, 0.2, 0.6), two of them typed
//     values, the others not, with decimal weights: the pairs are read as
//     stored throughout (d = Fraction(x) - Fraction(y)).
//   Group w: differences 0.1 + 0.2 - 0.3 (0 as 15 digits write them), -1,
//     2, 2 and 3.
//   Group q: seven prices with two decimals, all 101 percentiles.
//   Group v: 1000000.1, 1000000.2 and 1000000.1 + 2^-30 (not typed): read
//     as stored; group t: 1000000.1, 1000000.2 and 1000000.3, as decimals.
#include <cmath>
#include <map>
#include <string>

#include "EngineTestSupport.h"

namespace enginetest {
namespace {

using vb::Variant;
const Variant N = Variant::Null();

class OneReadingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const double x[] = {1234567890.1, 1234567891.4, 1234567893.7, 1234567890.9, 1234567895.2, 1234567892.6};
        const double c[] = {0.3, 0.7, 0.1, 0.45, 0.2, 0.6};
        const double w[] = {1.1, 0.7, 2.3, 0.45, 1.65, 0.8};
        const char* g2[] = {"a", "b", "a", "c", "b", "a"};
        std::vector<std::vector<Variant>> rows;
        for (int i = 0; i < 6; ++i) rows.push_back({"p", g2[i], x[i], x[i], x[i] + c[i], w[i]});
        const double tenths = 0.1;
        rows.push_back({"w", "a", tenths + 0.2, tenths + 0.2, 0.3, 1.0});
        rows.push_back({"w", "a", 1.0, 1.0, 2.0, 1.0});
        rows.push_back({"w", "a", 3.0, 3.0, 1.0, 1.0});
        rows.push_back({"w", "a", 2.5, 2.5, 0.5, 1.0});
        rows.push_back({"w", "a", 5.0, 5.0, 2.0, 1.0});
        for (double price : {1.55, 12.84, 15.06, 15.09, 16.11, 18.52, 18.91})
            rows.push_back({"q", "a", price, N, N, 1.0});
        for (double v : {1000000.1, 1000000.2, 1000000.1 + 0x1p-30}) rows.push_back({"v", "a", v, v, v, 1.0});
        for (double v : {1000000.1, 1000000.2, 1000000.3}) rows.push_back({"t", "a", v, v, v, 1.0});
        AppendRows(rows);
    }
};

TEST_F(OneReadingTest, EachFigureIsExactOverOneReading) {
    // Describe: the mean and variance of the one reading, each rounded once
    // (the untyped value's group mixed in its typed values' decimals:
    // 0.00333333330306535).
    StoredScenario describe;
    describe.flagsNotGiven = StoredScenario::Unset::Off;
    describe.subType = "Describe";
    describe.fields = {{"G1", "G", 1}, {"X1", "X", 1}};
    describe.options = {{"Mean", true}, {"VarStd", true}};
    ASSERT_TRUE(Run(AddScenario(db, describe))) << engine->get_ErrorInfo();
    const std::map<std::string, std::pair<double, double>> meanVariance = {
        {"v", {1000000.1333333337, 0.0033333333007370437}}, {"t", {1000000.2, 0.01}}};
    for (const auto& [g, expected] : meanVariance) {
        const auto r = ReadResultRows(db, "Out1", "G1 = '" + g + "'");
        ASSERT_EQ(r.size(), 1u) << g;
        EXPECT_EQ(Num(r[0], "Mean"), expected.first) << g;
        EXPECT_EQ(Num(r[0], "Variance"), expected.second) << g;
    }

    // Compare: MeanDiff = sum w d / sum w rounded once; StdDevDiff and the
    // paired t from the exact sums of w d and w d^2; the covariance and
    // correlation of the stored pairs too (y has untyped values).
    StoredScenario compare;
    compare.subType = "Compare";
    compare.fields = {{"G1", "G", 1}, {"X1", "X", 1}, {"Y", "Y", 1}, {"W", "W", 1}};
    compare.options = {{"MeanXY", true}, {"CorrXY", true}, {"TTest", true}};
    ASSERT_TRUE(Run(AddScenario(db, compare))) << engine->get_ErrorInfo();
    const auto p = ReadResultRows(db, "Out1", "G1 = 'p'");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(Num(p[0], "MeanDiff"), -0.29464282648903983);
    EXPECT_NEAR(Num(p[0], "StdDevDiff"), 0.22450841268947197, 1e-15 * 0.2245);
    EXPECT_NEAR(Num(p[0], "Paired_t-Value"), -3.47226028254624, 1e-15 * 3.47);
    EXPECT_EQ(Num(p[0], "Covariance"), 3.479987345887232);
    EXPECT_NEAR(Num(p[0], "Correlation"), 0.9944884201631833, 1e-16);

    // Paired Fields: the same MeanDiff; the sign and signed-rank tests take
    // 0.1 + 0.2 against 0.3 as no difference: n- = 1, n+ = 3, SignZ =
    // (3 - 2 - 0.5) / (0.5 sqrt 4); ranks 1 (-1), 2.5, 2.5, 4, z = (1 - 5) /
    // sqrt(7.5).
    StoredScenario paired;
    paired.family = "N";
    paired.subType = "Paired Fields";
    paired.fields = {{"G1", "G", 1}, {"X2", "X", 1}, {"Y", "Y", 1}, {"W", "W", 1}};
    paired.options = {{"NPPair_Sign", true}, {"NPPair_Wilcoxon", true}, {"NPPair_Spearman", false}};
    ASSERT_TRUE(Run(AddScenario(db, paired))) << engine->get_ErrorInfo();
    const auto pp = ReadResultRows(db, "Out1", "G1 = 'p'");
    ASSERT_EQ(pp.size(), 1u);
    EXPECT_EQ(Num(pp[0], "MeanDiff"), -0.29464282648903983);
    const auto pw = ReadResultRows(db, "Out1", "G1 = 'w'");
    ASSERT_EQ(pw.size(), 1u);
    EXPECT_EQ(Num(pw[0], "SignZ"), 0.5);
    EXPECT_EQ(Num(pw[0], "Wilcoxon_Neg_SumRank"), 1);
    EXPECT_EQ(Num(pw[0], "Wilcoxon_Pos_SumRank"), 9);
    EXPECT_NEAR(Num(pw[0], "Wilcoxon_Z"), -4 / std::sqrt(7.5), 1e-15);

    // Matrix: the pair's mean difference, its deviation and t read the
    // pairs as Compare does.
    StoredScenario matrix;
    matrix.flagsNotGiven = StoredScenario::Unset::Off;
    matrix.subType = "Matrix";
    matrix.fields = {{"G1", "G", 1}, {"X1", "X", 1}, {"Y", "X", 2}, {"W", "W", 1}};
    matrix.options = {{"MMean", true}, {"MDev", true}, {"MCov", true}, {"MT", true}};
    ASSERT_TRUE(Run(AddScenario(db, matrix))) << engine->get_ErrorInfo();
    std::map<std::string, ResultRow> m;
    for (ResultRow& r : ReadResultRows(db, "Out1", "G1 = 'p' AND DataField = 'X1'")) m[r.at("CalcType").String()] = r;
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(Num(m["MeanDiff"], "Y"), -0.29464282648903983);
    EXPECT_EQ(Num(m["Covariance"], "Y"), 3.479987345887232);
    EXPECT_NEAR(Num(m["StdDevDiff"], "Y"), 0.22450841268947197, 1e-15 * 0.2245);
    EXPECT_NEAR(Num(m["t-Value"], "Y"), -3.47226028254624, 1e-15 * 3.47);

    // Chi-Square of G2 with decimal weights: the observed weights' exact
    // sums O (a: 1.1 + 2.3 + 0.8, b: 0.7 + 1.65, c: 0.45), E = T / 3, each
    // O - E and (O - E)^2 / E and their sum rounded once.
    StoredScenario chi;
    chi.family = "N";
    chi.subType = "Chi-Square";
    chi.fields = {{"G1", "G", 1}, {"G2", "C", 1}, {"W", "W", 1}};
    chi.options = {{"ChiDetail", true}};
    ASSERT_TRUE(Run(AddScenario(db, chi))) << engine->get_ErrorInfo();
    const auto summary = ReadResultRows(db, "Out1", "G1 = 'p'");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(Num(summary[0], "Chi-Square"), 3.0135714285714283);
    const auto detail = ReadResultRows(db, "Out2", "G1 = 'p'");
    ASSERT_EQ(detail.size(), 3u);
    const double difference[] = {1.8666666666666667, 0.01666666666666659, -1.8833333333333333};
    const double term[] = {1.4933333333333334, 0.00011904761904761794, 1.5201190476190476};
    // The shares: O / T, E / T = 1 / 3 and (O - E) / T.
    const double observedShare[] = {0.6, 0.3357142857142857, 0.0642857142857143};
    const double differenceShare[] = {0.26666666666666666, 0.00238095238095237, -0.26904761904761904};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Num(detail[i], "Difference"), difference[i]) << i;
        EXPECT_EQ(Num(detail[i], "Chi-Square"), term[i]) << i;
        EXPECT_EQ(Num(detail[i], "Observed_Pcnt"), observedShare[i]) << i;
        EXPECT_EQ(Num(detail[i], "Expected_Pcnt"), 1.0 / 3) << i;
        EXPECT_EQ(Num(detail[i], "Pcnt_Diff"), differenceShare[i]) << i;
    }

    // Percentiles: position 6k/100 + 1, the fraction past x(i) exactly the
    // remainder of 6k over 100, the point x(i) + f (x(i+1) - x(i)) of the
    // typed prices rounded once.
    StoredScenario percentiles;
    percentiles.subType = "Percentiles";
    percentiles.fields = {{"G1", "G", 1}, {"X1", "X", 1}};
    percentiles.options = {{"PercentileRadio", "Percentiles"}};
    ASSERT_TRUE(Run(AddScenario(db, percentiles))) << engine->get_ErrorInfo();
    const auto q = ReadResultRows(db, "Out1", "G1 = 'q'");
    ASSERT_EQ(q.size(), 101u);
    const std::pair<int, double> points[] = {{1, 2.2274},  {2, 2.9048},   {3, 3.5822},   {6, 5.6144},
                                             {10, 8.324},  {15, 11.711},  {28, 14.3496}, {51, 15.1512},
                                             {55, 15.396}, {67, 16.1582}, {50, 15.09}};
    for (const auto& [k, value] : points) EXPECT_EQ(Num(q[static_cast<size_t>(k)], "Value"), value) << k;
}

// Typed fields read as their decimals in every figure written from them.
// References: Python's fractions over the typed decimals.
//   a: 1.0000008, -0.9999992, 1, -1: sum 1.6e-6, mean 4e-7 (the stored
//      values give 1.600000000046009e-06 and 4.0000000001150227e-07);
//   b: the same at weights 1e12: sum 1600000;
//   l: a ledger, 12345.67, -12345.67, 0.01, 12345.67, -12345.66 at counts
//      250000, 250000, 3, 250001, 250001: sum 2500.04, mean 2500.04 / 1000005;
//   s: two levels at decimal weights adding up to 315.007: DF_Pooled 313.007.
class TypedFieldsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::vector<std::vector<Variant>> rows;
        for (const char* g : {"a", "b"})
            for (double x : {1.0000008, -0.9999992, 1.0, -1.0})
                rows.push_back({g, "m", x, x, 0.0, g[0] == 'a' ? 1 : 1e12});
        const double amounts[] = {12345.67, -12345.67, 0.01, 12345.67, -12345.66};
        const double counts[] = {250000, 250000, 3, 250001, 250001};
        for (int i = 0; i < 5; ++i) rows.push_back({"l", "m", amounts[i], amounts[i], 0.0, counts[i]});
        const double weights[] = {81.752, 25.759, 15.601, 99.056, 32.256, 60.583};
        const double values[] = {1, 2, 4, 3, 5, 8};
        for (int i = 0; i < 6; ++i) rows.push_back({"s", i < 3 ? "m" : "n", values[i], values[i], 0.0, weights[i]});
        AppendRows(rows);
    }
};

TEST_F(TypedFieldsTest, SumsMeansAndDifferencesTakeTheDecimals) {
    const std::map<std::string, std::pair<double, double>> sumMean = {
        {"a", {1.6e-6, 4e-7}}, {"b", {1600000, 4e-7}}, {"l", {2500.04, 0.0025000274998625005}}};
    StoredScenario describe;
    describe.flagsNotGiven = StoredScenario::Unset::Off;
    describe.subType = "Describe";
    describe.fields = {{"G1", "G", 1}, {"X1", "X", 1}, {"W", "W", 1}};
    describe.options = {{"Mean", true}, {"Sum", true}};
    ASSERT_TRUE(Run(AddScenario(db, describe))) << engine->get_ErrorInfo();
    for (const auto& [g, expected] : sumMean) {
        const auto r = ReadResultRows(db, "Out1", "G1 = '" + g + "'");
        ASSERT_EQ(r.size(), 1u) << g;
        EXPECT_EQ(Num(r[0], "Sum"), expected.first) << g;
        EXPECT_EQ(Num(r[0], "Mean"), expected.second) << g;
    }

    // Compare and Paired Fields: MeanX, and MeanDiff beside y = 0, are the
    // same mean.
    for (const char* subType : {"Compare", "Paired Fields"}) {
        StoredScenario pair;
        pair.subType = subType;
        pair.family = subType[0] == 'C' ? "P" : "N";
        pair.fields = {{"G1", "G", 1}, {"X2", "X", 1}, {"Y", "Y", 1}, {"W", "W", 1}};
        pair.options = {{"MeanXY", true}, {"NPPair_Sign", true}};
        ASSERT_TRUE(Run(AddScenario(db, pair))) << engine->get_ErrorInfo();
        for (const auto& [g, expected] : sumMean) {
            const auto r = ReadResultRows(db, "Out1", "G1 = '" + g + "'");
            ASSERT_EQ(r.size(), 1u) << g;
            if (subType[0] == 'C') {
                EXPECT_EQ(Num(r[0], "MeanX"), expected.second) << g;
            }
            EXPECT_EQ(Num(r[0], "MeanDiff"), expected.second) << subType << g;
        }
    }

    // The two-sample t-test: the pooled degrees of freedom are the exact sum
    // of the weights less 2, rounded once.
    StoredScenario ttest;
    ttest.family = "G";
    ttest.subType = "Two Sample t-Test";
    ttest.fields = {{"G1", "G", 1}, {"G2", "C", 1}, {"X1", "X", 1}, {"W", "W", 1}};
    ASSERT_TRUE(Run(AddScenario(db, ttest))) << engine->get_ErrorInfo();
    const auto t = ReadResultRows(db, "Out1", "G1 = 's'");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(Num(t[0], "DF_Pooled"), 313.007);
}

}  // namespace
}  // namespace enginetest
