// Regressions on independent values far from 0 (Unix timestamps, years),
// where the coefficients of the powers of x cancel one another at every
// fitted value, and on weights that span the range of a Double. Coefficients, their standard errors, every Estimated_Y
// and every Residual must agree with the exact least-squares solution to 15 significant digits. The references are the
// exact rational solutions of the weighted normal equations (Python fractions over the values below, which are all
// exact in binary, so typed and stored values agree), each rounded to the nearest Double; standard errors from the
// exact residual sum of squares and inverse, square roots taken in 60-digit decimal arithmetic.
#include <cmath>
#include <map>

#include "RegressionSupport.h"

namespace {

using namespace regressiontest;

const double kT0 = 1735689600;  // 2025-01-01 00:00 UTC
const int kHours[] = {0, 7, 19, 30, 44, 51, 66, 80, 91, 105, 118, 130, 149, 160};
const int kYears[] = {1990, 1991, 1993, 1994, 1996, 1999, 2001, 2002, 2005, 2008, 2010, 2013, 2017, 2020};
const double kY[] = {23.25, 24.5, 22.75, 26.0, 27.5, 25.25, 29.75, 31.5, 30.0, 33.25, 36.5, 35.75, 40.0, 43.25};
const double kW[] = {1, 2, 0.5, 1.5, 3, 1, 2.5, 1, 0.25, 2, 1, 1.75, 3, 1};
constexpr int kRecords = 14;

// One fit's exact values: coefficients and standard errors (intercept first),
// the fitted value of each record, and the standardised coefficients
// b sqrt(Sxx / Syy) (sums of squares about the weighted means).
struct Exact {
    std::vector<double> coef, se, fitted, beta;
};

const Exact kLineOnT{{-56930.715794768614, 3.2812616439377005e-05},
                     {4130.708048785075, 2.3794954825458994e-06},
                     {21.801307847082494, 22.628185781354794, 24.04569081153588, 25.345070422535212, 26.998826291079812,
                      27.825704225352112, 29.59758551307847, 31.25134138162307, 32.5507209926224, 34.204476861167,
                      35.740107310529844, 37.15761234071093, 39.40199530516432, 40.70137491616365},
                     {0.9698660468694517}};
const Exact kQuadraticOnT{{100016219.41153648, -0.11526068732944623, 3.320718635831135e-11},
                          {35801506.912614636, 0.0412466382530883, 1.1879982846502614e-11},
                          {23.346752078339424, 23.721866840016578, 24.46304396800386, 25.251338714532075,
                           26.40525073470747, 27.04547041967011, 28.559390239207282, 30.14711031566802,
                           31.51295507363962, 33.401930744742955, 35.30703774465256, 37.19470759282254,
                           40.43700325039333, 42.456142283604166},
                          {-3406.842833950744, 3407.812703614671}};
const Exact kWeightedCubicOnYears{{-3430091.8463827353, 5145.417613344325, -2.5730840823370644, 0.00042895274197111375},
                                  {3434233.6094730664, 5139.96025119046, 2.5642702092259047, 0.00042642426340998757},
                                  {23.479134278802707, 24.09755310100557, 25.271268334601505, 25.831712178898236,
                                   26.912640904748343, 28.472742333442543, 29.501975537789342, 30.021062964883424,
                                   31.6270931432703, 33.360323212802506, 34.62079275137351, 36.72044562659084,
                                   40.01811621026424, 42.95504928637093},
                                  {8237.691966014952, -16516.14152236187, 8279.460107425086}};
const Exact kWeightedCubicOnT{{-307452555908.791, 531.3685171611666, -3.0612041665333236e-07, 5.878513726230572e-17},
                              {269580477393.65942, 465.87291926673845, 2.683646059008907e-07, 5.1530190837650355e-17},
                              {23.331225600189363, 23.98307865629788, 25.051312080779308, 25.99671612017764,
                               27.188702687987224, 27.792870462131525, 29.138449619742406, 30.497074666869537,
                               31.664332713454527, 33.31434754004565, 35.047969451849085, 36.852517733622314,
                               40.18187192506379, 42.41194010490557},
                              {16345578.890945006, -32694298.65156377, 16348720.770939406}};
const Exact kWeightedTAndYears{{-17872.977697268754, 9.823938789279127e-06, 0.4243818625909232},
                               {30112.541985361917, 1.7738154921454424e-05, 0.3408223061509426},
                               {22.850596875556857, 23.522541995637614, 24.79569987651632, 25.609109715162695,
                                26.95299995532421, 28.473708800586813, 29.852965220389734, 30.772473597960325,
                                32.43464716178855, 34.20291926454099, 35.511443325061094, 37.20898306853072,
                                39.578467932081104, 41.24064149590933},
                               {0.30219699006230866, 0.6794253300103837}};

// Half a unit in the 15th significant digit of `scale`.
double HalfUnit15(double scale) { return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(scale))) - 14); }

#define EXPECT_15_DIGITS(value, exact, scale, what)                                                                    \
    EXPECT_LE(std::fabs((value) - (exact)), HalfUnit15(scale)) << (what) << ": " << (value) << " where " << (exact)

class RegressionFarFromZeroTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::vector<Row> rows;
        for (int i = 0; i < kRecords; ++i)
            rows.push_back({kT0 + 3600.0 * kHours[i], static_cast<double>(kYears[i]), kY[i], kW[i]});
        MakeTable(db, "Reg", false, {"T", "YR", "Y", "W"}, rows);
    }
    RegressionSetup Scenario(const std::string& type, int order, std::vector<std::string> xs, bool weighted) {
        RegressionSetup r;
        r.type = type;
        r.order = order;
        r.xs = std::move(xs);
        if (weighted) r.weight = "W";
        return r;
    }
    // The row of `field` against its exact fit: the coefficient columns are
    // those of the stems (intercept first).
    void ExpectRow(const std::string& field, const std::vector<std::string>& stems, const Exact& e) {
        bool found = false;
        for (const Record& row : ReadResultRows(db, "Out")) {
            if (row.count("DataField") && row.at("DataField").ToString() != field) continue;
            found = true;
            for (size_t j = 0; j < stems.size(); ++j) {
                const std::string coef = j == 0 ? stems[j] : "Coef_of_" + stems[j];
                EXPECT_15_DIGITS(Num(row, coef), e.coef[j], e.coef[j], field + " " + coef);
                EXPECT_15_DIGITS(Num(row, "SE_of_" + stems[j]), e.se[j], e.se[j], field + " SE_of_" + stems[j]);
                if (j > 0) {
                    EXPECT_15_DIGITS(Num(row, "Beta_of_" + stems[j]), e.beta[j - 1], e.beta[j - 1],
                                     field + " Beta_of_" + stems[j]);
                }
            }
        }
        EXPECT_TRUE(found) << field;
    }
    // Every residual row of `field` ("" listwise) against its record's exact
    // fitted value; the records are told apart by their distinct y.
    void ExpectResiduals(const std::string& field, const Exact& e) {
        std::map<double, int> recordOfY;
        for (int i = 0; i < kRecords; ++i) recordOfY[kY[i]] = i;
        int rows = 0;
        for (const Record& r : ReadResultRows(db, "Res")) {
            if (r.count("DataField") && r.at("DataField").ToString() != field) continue;
            ++rows;
            const double y = Num(r, "Y:Y");
            const double fitted = e.fitted[static_cast<size_t>(recordOfY.at(y))];
            const double estimate = Num(r, "Estimated_Y");
            EXPECT_15_DIGITS(estimate, fitted, fitted, field + " Estimated_Y at y " + std::to_string(y));
            EXPECT_15_DIGITS(Num(r, "Residual"), y - fitted, y, field + " Residual at y " + std::to_string(y));
            // The residual is the written estimate taken from y, rounded once.
            EXPECT_EQ(Num(r, "Residual"), y - estimate);
        }
        EXPECT_EQ(rows, kRecords) << field;
    }
};

TEST_F(RegressionFarFromZeroTest, TimestampsAndYearsFitToFifteenDigits) {
    ASSERT_TRUE(Run(AddRegression(db, Scenario("S", 1, {"T"}, false)))) << engine->get_ErrorInfo();
    ExpectRow("T", {"Y-Intercept", "X"}, kLineOnT);
    ExpectResiduals("T", kLineOnT);

    ASSERT_TRUE(Run(AddRegression(db, Scenario("P", 2, {"T"}, false)))) << engine->get_ErrorInfo();
    ExpectRow("T", {"Y-Intercept", "X^1", "X^2"}, kQuadraticOnT);
    ExpectResiduals("T", kQuadraticOnT);

    ASSERT_TRUE(Run(AddRegression(db, Scenario("P", 3, {"YR", "T"}, true)))) << engine->get_ErrorInfo();
    ExpectRow("YR", {"Y-Intercept", "X^1", "X^2", "X^3"}, kWeightedCubicOnYears);
    ExpectResiduals("YR", kWeightedCubicOnYears);
    ExpectRow("T", {"Y-Intercept", "X^1", "X^2", "X^3"}, kWeightedCubicOnT);
    ExpectResiduals("T", kWeightedCubicOnT);

    ASSERT_TRUE(Run(AddRegression(db, Scenario("M", 2, {"T", "YR"}, true)))) << engine->get_ErrorInfo();
    ExpectRow("", {"Y-Intercept", "X1: T", "X2: YR"}, kWeightedTAndYears);
    ExpectResiduals("", kWeightedTAndYears);
}

// Weights of 3e300 beside 1e-300 (a), from 1e-300 to 1e300 by powers of 1e100
// (b), and one of 3e300 among 1e-300 with y near 1e-150 (c): the residual sum
// of squares is the light records' and no rounding, so every standard error
// and t value has its exact value, however small or large. References as
// above: exact rational least squares, square roots in 60-digit decimals.
TEST_F(RegressionFarFromZeroTest, ExtremeWeightsKeepTheirStandardErrors) {
    const double x[] = {1, 2, 3, 4, 5, 6, 7};
    const double y[] = {1.5, 2.25, 3.75, 4.0, 5.5, 6.25, 7.5};
    const double tiny = std::ldexp(1.0, -500);
    std::vector<Row> rows;
    for (int i = 0; i < 6; ++i) rows.push_back({"a", x[i], y[i], i % 2 == 0 ? 3e300 : 1e-300});
    for (int i = 0; i < 7; ++i) rows.push_back({"b", x[i], y[i], std::pow(10.0, 100 * (i - 3))});
    for (int i = 0; i < 6; ++i) rows.push_back({"c", x[i], y[i] * tiny, i == 2 ? 3e300 : 1e-300});
    MakeTable(db, "Weighted", true, {"X", "Y", "W"}, rows);
    RegressionSetup r = Scenario("S", 1, {"X"}, true);
    r.input = "Weighted";
    r.groups = {"G"};
    ASSERT_TRUE(Run(AddRegression(db, r))) << engine->get_ErrorInfo();
    // Per group: (coefficient, standard error, t) of the intercept and of X,
    // and X's standardised coefficient b sqrt(Sxx / Syy).
    struct Expected {
        std::string group;
        double intercept[3], slope[3], beta;
    };
    const Expected expected[] = {{"a",
                                  {0.5833333333333334, 8.216777476527245e-152, 7.09929573971954e+150},
                                  {1.0, 2.4056261216234406e-152, 4.156921938165306e+151},
                                  0.9974059619080593},
                                 {"b", {-1.25, 3.5e-200, -3.5714285714285714e+199}, {1.25, 5e-201, 2.5e+200}, 1.0},
                                 {"c",
                                  {3.135329425696963e-151, 1.2297773787054209e-301, 2.5495097567963926e+150},
                                  {2.7735606458088518e-151, 4.0992579290180695e-302, 6.766006662267349e+150},
                                  0.9687610284372536}};
    const std::vector<Record> out = ReadResultRows(db, "Out");
    ASSERT_EQ(out.size(), 3u);
    for (size_t g = 0; g < 3; ++g) {
        const Expected& e = expected[g];
        const Record& row = out[g];
        ASSERT_EQ(row.at("G").ToString(), e.group);
        const std::string stems[] = {"Y-Intercept", "X"};
        for (int j = 0; j < 2; ++j) {
            const double* v = j == 0 ? e.intercept : e.slope;
            const std::string& stem = stems[j];
            const std::string coef = j == 0 ? stem : "Coef_of_" + stem;
            for (const auto& [column, exact] :
                 {std::pair{coef, v[0]}, std::pair{"SE_of_" + stem, v[1]}, std::pair{"t-Value_of_" + stem, v[2]}}) {
                ASSERT_FALSE(IsNull(row, column)) << e.group << " " << column;
                EXPECT_15_DIGITS(Num(row, column), exact, exact, e.group + " " + column);
            }
        }
        ASSERT_FALSE(IsNull(row, "Beta_of_X")) << e.group;
        EXPECT_15_DIGITS(Num(row, "Beta_of_X"), e.beta, e.beta, e.group + " Beta_of_X");
    }
}

}  // namespace
