// A lab's 2,400 readings of 4-decimal concentrations through simple,
// polynomial and multiple regression: every measure of fit, sum of squares,
// coefficient, standard error, t and beta within half a unit in its 15th
// significant digit of the exact least-squares value over the decimals. X2 is
// a second instrument's reading of X1, a unit of the last decimal apart, so
// the two coefficients cancel, and the cubic's highest power is weak: both
// lean on the last digits of every deviation. The references are exact
// rational solutions of the normal equations (Python's fractions over these
// decimals), square roots in 80-digit decimal arithmetic.
#include <cmath>
#include <cstdint>
#include <string>

#include "RegressionSupport.h"

namespace {

using namespace regressiontest;

// Pairs an output column with its reference value. The value is a long double, so where that type
// is wider than double the reference is not first rounded to a double.
struct Expected {
    const char* column;
    long double value;
};

// Straight line of Y on X1 alone. Total_SS here equals the cubic's and the three-field fit's,
// since all three fits share Y and carry an intercept.
const Expected kLine[] = {{"R-Square", 9.99992509718898192617e-01L},
                          {"Adj_R-Square", 9.99992506595344776699e-01L},
                          {"StdError_of_Estimate", 1.42916288766834292945e-01L},
                          {"Regression_SS", 6.53899897238341066986e+06L},
                          {"Residual_SS", 4.89793072965346283354e+01L},
                          {"Total_SS", 6.53904795169070735574e+06L},
                          {"Residual_MS", 2.04250655948851646271e-02L},
                          {"F-Value", 3.20145800365062415600e+08L},
                          {"Y-Intercept", 1.49087209701702638753e+00L},
                          {"SE_of_Y-Intercept", 6.78574831145996922727e-03L},
                          {"t-Value_of_Y-Intercept", 2.19706365250712053694e+02L},
                          {"Coef_of_X", 1.99993095118351482675e+00L},
                          {"SE_of_X", 1.11774078232658799362e-04L},
                          {"t-Value_of_X", 1.78926185999998997431e+04L},
                          {"Beta_of_X", 9.99996254852436039506e-01L}};
// Cubic in X1. The t values of X^2 and X^3 lie near 0, so those terms add almost nothing, yet each
// of their figures must still match to 15 digits.
const Expected kCubic[] = {{"R-Square", 9.99992514681530053622e-01L},
                           {"Adj_R-Square", 9.99992505309261536794e-01L},
                           {"StdError_of_Estimate", 1.42928552508007428168e-01L},
                           {"Regression_SS", 6.53899900483429897577e+06L},
                           {"Residual_SS", 4.89468564083940336218e+01L},
                           {"Total_SS", 6.53904795169070735574e+06L},
                           {"Residual_MS", 2.04285711220342398875e-02L},
                           {"F-Value", 1.06696955059856340289e+08L},
                           {"Y-Intercept", 1.47674866356075229490e+00L},
                           {"SE_of_Y-Intercept", 2.40592433529588610452e-02L},
                           {"t-Value_of_Y-Intercept", 6.13796802291846930189e+01L},
                           {"Coef_of_X^1", 2.00059647223264169824e+00L},
                           {"SE_of_X^1", 1.70045658394227640689e-03L},
                           {"t-Value_of_X^1", 1.17650546983947788249e+03L},
                           {"Beta_of_X^1", 1.00032902561947589781e+00L},
                           {"Coef_of_X^2", -6.09424200298599434515e-06L},
                           {"SE_of_X^2", 3.44359800258514444520e-05L},
                           {"t-Value_of_X^2", -1.76973096116648437315e-01L},
                           {"Beta_of_X^2", -3.42213226004964754436e-04L},
                           {"Coef_of_X^3", 3.81140447714220047338e-10L},
                           {"SE_of_X^3", 2.07529363755191015924e-07L},
                           {"t-Value_of_X^3", 1.83656153913634516937e-03L},
                           {"Beta_of_X^3", 2.09315310031531589733e-06L}};
// The X1 and X2 coefficients, about 13.45 and -11.45, sum to about 2.0, the line's slope, while
// their standard errors near 36 dwarf them. X3 takes no part in building Y.
const Expected kThreeFields[] = {{"R-Square", 9.99992510268486345382e-01L},
                                 {"Adj_R-Square", 9.99992500890692248561e-01L},
                                 {"StdError_of_Estimate", 1.42970678772805448453e-01L},
                                 {"Regression_SS", 6.53899897597719449550e+06L},
                                 {"Residual_SS", 4.89757135130611089835e+01L},
                                 {"Total_SS", 6.53904795169070735574e+06L},
                                 {"Residual_MS", 2.04406149887567216428e-02L},
                                 {"F-Value", 1.06634087405131801963e+08L},
                                 {"Y-Intercept", 1.48400658764963089276e+00L},
                                 {"SE_of_Y-Intercept", 2.61856682888818997901e-02L},
                                 {"t-Value_of_Y-Intercept", 5.66724733269351403919e+01L},
                                 {"Coef_of_X1: X1", 1.34510925396362406303e+01L},
                                 {"SE_of_X1: X1", 3.63438529352742136780e+01L},
                                 {"t-Value_of_X1: X1", 3.70106399109408346071e-01L},
                                 {"Beta_of_X1: X1", 6.72575328430701713245e+00L},
                                 {"Coef_of_X2: X2", -1.14511618614778463154e+01L},
                                 {"SE_of_X2: X2", 3.63438543912528473356e+01L},
                                 {"t-Value_of_X2: X2", -3.15078355151947930857e-01L},
                                 {"Beta_of_X2: X2", -5.72575693827627585364e+00L},
                                 {"Coef_of_X3: X3", 2.74336693370007646871e-04L},
                                 {"SE_of_X3: X3", 1.01005276517990359546e-03L},
                                 {"t-Value_of_X3: X3", 2.71606299024531316899e-01L},
                                 {"Beta_of_X3: X3", 1.51877175634104414080e-05L}};

class RegressionDecimalDataTest : public enginetest::EngineTest {
protected:
    // Runs the regression set up by r and checks each of the count references against its single
    // output row. The text in what labels every failure.
    void Expect(const RegressionSetup& r, const Expected* expected, size_t count, const char* what) {
        // ASSERT stops on a failed run and shows the engine's error text, since there would be no
        // output to read.
        ASSERT_TRUE(Run(AddRegression(db, r))) << engine->get_ErrorInfo();
        const auto out = ReadResultRows(db, "Out");
        // Exactly one row is required because the loop reads out[0] alone.
        ASSERT_EQ(out.size(), 1u) << what;
        for (size_t i = 0; i < count; ++i) {
            const Expected& e = expected[i];
            // The unit of the 15th significant digit is 10 raised to the value's decimal exponent
            // minus 14. For R-Square 0.99999..., log10 is just below 0, floor gives -1 and the
            // unit is 1e-15. For Regression_SS 6.54e6 the unit is 1e-8, so the tolerance is 5e-9.
            const long double unit = std::pow(10.0L, std::floor(std::log10(std::fabs(e.value))) - 14);
            // A Null column fails here, before Num is read for it.
            ASSERT_FALSE(IsNull(out[0], e.column)) << what << " " << e.column;
            const double value = Num(out[0], e.column);
            // The double result is widened to long double for the difference. EXPECT rather than
            // ASSERT reports every column out of tolerance, not only the first.
            EXPECT_LE(std::fabs(value - e.value), unit / 2) << what << " " << e.column << ": " << value;
        }
    }
};

TEST_F(RegressionDecimalDataTest, LabReadingsKeepEveryFigureToItsFifteenthDigit) {
    // Four draws per record, in a fixed order, build the data the references were solved on.
    // Changing the seed, the record count or the order of the draws would invalidate every table
    // above.
    enginetest::Lcg next(2400);
    std::vector<Row> rows;
    for (int i = 0; i < 2400; ++i) {
        // X1 is an integer count of 1e-4 units from 100000 to 999999, so 10.0000 to 99.9999 after
        // dividing by 10000.
        const int64_t x1 = 100000 + static_cast<int64_t>(next() % 900000);
        // X2 is X1 - 0.0001, X1 or X1 + 0.0001.
        const int64_t x2 = x1 + static_cast<int64_t>(next() % 3) - 1;
        // X3 has two decimals, from 20.00 to 29.99, and never enters Y.
        const int64_t x3 = 2000 + static_cast<int64_t>(next() % 1000);
        // Y is 1.2345 + 2 X1 plus noise from 0 to 0.4999. This gives the slope near 2 and the
        // intercept near 1.2345 + 0.25, about 1.49.
        const int64_t y = 12345 + 2 * x1 + static_cast<int64_t>(next() % 5000);
        // Dividing the integers gives the double nearest each decimal.
        rows.push_back({static_cast<double>(x1) / 10000, static_cast<double>(x2) / 10000, static_cast<double>(x3) / 100,
                        static_cast<double>(y) / 10000});
    }
    dao::DBEngine().BeginTrans();  // one commit for the 2,400 rows
    MakeTable(db, "Reg", false, {"X1", "X2", "X3", "Y"}, rows);
    dao::DBEngine().CommitTrans();
    RegressionSetup r;
    r.residual = "";
    // r is reused across the three runs, so its settings carry forward: the cubic keeps xs of X1,
    // and order 3 stays set for the multiple fit.
    r.xs = {"X1"};
    r.type = "S";
    Expect(r, kLine, std::size(kLine), "line");
    r.type = "P";
    r.order = 3;
    // Polynomial columns are named X^1, X^2 and X^3, as in kCubic.
    Expect(r, kCubic, std::size(kCubic), "cubic");
    r.type = "M";
    // Multiple-regression columns pair a position with the field name, as in "X1: X1".
    r.xs = {"X1", "X2", "X3"};
    Expect(r, kThreeFields, std::size(kThreeFields), "three fields");
}

}  // namespace
