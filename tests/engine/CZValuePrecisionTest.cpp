// The probability library over a grid of test values and degrees of freedom,
// tails included, against values computed with mpmath at 50 digits
// (tests/data/probability/make_references.py wrote references.txt).
//
// Every probability agrees to 5e-16 relative (15 significant digits), at
// every degrees of freedom the file holds (up to 1e15). An inverse agrees to 1e-13
// relative plus what the last place of its probability allows: near a
// probability of 1, or where the probability hardly changes with the value,
// one unit in the last place of p moves the value by more than 1e-13, and no
// search can do better than that (the file gives that amount per row).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/CZValue.h"

namespace {

struct Row {
    std::string kind;
    std::vector<std::string> fields;
};

std::vector<Row> ReadRows(const std::string& kind) {
    std::ifstream in(std::string(MERIVOX_PROBABILITY_DIR) + "/references.txt");
    EXPECT_TRUE(in.good()) << "references.txt not found";
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row row;
        fields >> row.kind;
        if (row.kind != kind) continue;
        for (std::string f; fields >> f;) row.fields.push_back(f);
        rows.push_back(row);
    }
    return rows;
}

double Num(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

double RelativeError(double actual, double expected) {
    return expected == 0 ? std::fabs(actual) : std::fabs(actual - expected) / std::fabs(expected);
}

// The largest relative error per letter, printed so a run shows the margin.
struct Worst {
    std::map<std::string, std::pair<double, std::string>> byLetter;
    void Add(const std::string& letter, double e, const std::string& where) {
        auto& w = byLetter[letter];
        if (e >= w.first) w = {e, where};
    }
    ~Worst() {
        for (const auto& [letter, w] : byLetter)
            std::printf("  %s: largest relative error %.3g (%s)\n", letter.c_str(), w.first, w.second.c_str());
    }
};

std::string Where(const std::vector<std::string>& fields) {
    std::string s;
    for (const std::string& f : fields) s += (s.empty() ? "" : " ") + f;
    return s;
}

}  // namespace

TEST(CZValuePrecision, ProbabilitiesOverTheGrid) {
    const std::vector<Row> rows = ReadRows("P");
    ASSERT_GT(rows.size(), 1000u);
    CZValue z;
    Worst worst;
    for (const Row& r : rows) {
        const std::string& letter = r.fields[0];
        const double x = Num(r.fields[1]), df1 = Num(r.fields[2]), df2 = Num(r.fields[3]);
        const double expected = Num(r.fields[4]);
        const double actual = z.Quarn_CalcProb(letter, x, df1, df2);
        const double e = RelativeError(actual, expected);
        worst.Add(letter, e, Where(r.fields));
        EXPECT_LE(e, 5e-16) << letter << " x " << r.fields[1] << " df " << r.fields[2] << " " << r.fields[3] << ": "
                            << actual << " against " << r.fields[4];
    }
}

TEST(CZValuePrecision, InversesOverTheGrid) {
    const std::vector<Row> rows = ReadRows("Q");
    ASSERT_GT(rows.size(), 300u);
    CZValue z;
    Worst worst;
    for (const Row& r : rows) {
        const std::string& letter = r.fields[0];
        const double p = Num(r.fields[1]), df1 = Num(r.fields[2]), df2 = Num(r.fields[3]);
        const double expected = Num(r.fields[4]);
        const double lastPlace = Num(r.fields[5]);
        const double actual = z.Quarn_FindValue(letter, p, df1, df2, true);
        const double e = RelativeError(actual, expected);
        worst.Add(letter, e, Where(r.fields));
        EXPECT_LE(e, 1e-13 + 64 * lastPlace) << letter << " p " << r.fields[1] << " df " << r.fields[2] << " "
                                             << r.fields[3] << ": " << actual << " against " << r.fields[4];
    }
}

TEST(CZValuePrecision, BinomialCoefficientsAndPoissonProbabilities) {
    CZValue z;
    z.Quarn_FactorialInit();
    Worst worst;
    for (const Row& r : ReadRows("B")) {
        const int n = std::stoi(r.fields[0]), k = std::stoi(r.fields[1]);
        const double e = RelativeError(z.Quarn_Binomial(n, k), Num(r.fields[2]));
        worst.Add("binomial", e, Where(r.fields));
        EXPECT_LE(e, 1e-13) << n << " over " << k;
    }
    for (const Row& r : ReadRows("O")) {
        const double mean = Num(r.fields[0]), lnMean = Num(r.fields[1]);
        const int y = std::stoi(r.fields[2]);
        const double e = RelativeError(z.Quarn_Poisson(mean, lnMean, y), Num(r.fields[3]));
        worst.Add("Poisson", e, Where(r.fields));
        EXPECT_LE(e, 1e-13) << "mean " << mean << " y " << y;
    }
}

// Inverses far out land on the Double nearest the exact value. The tails of
// few degrees of freedom there fall as a power of the value, so a tail off by
// some 3e-17 of itself picks the neighbour. References: the root of the exact
// tail (mpmath at 80 digits, the incomplete beta summed by its series of
// positive terms) at the probability's exact Double.
TEST(CZValuePrecision, InversesFarOutLandOnTheNearestDouble) {
    const struct {
        const char* letter;
        double p, df1, df2;
        const char* exact;
    } cases[] = {
        {"T", 1.6e-76, 0.5, 0, "1.607017431744281503235317e+151"},
        {"T", 1e-320, 2.5, 0, "1.156611613261206446586891e+128"},
        {"T", 1e-200, 2.5, 0, "1.156606462705685491512073e+80"},
        {"T", 1e-30, 1, 0, "6.366197723675812900219219e+29"},
        {"C", 1e-300, 7.5, 0, "1414.673492096047687948401"},
        {"F", 1e-150, 2, 3, "1.499999999999999993704642e+100"},
        {"F", 1e-150, 999, 380, "18.04493373278538281470827"},
        {"F", 3.1e-294, 5, 1e6, "274.3239490708197309390736"},
        {"F", 1e-250, 5, 1e6, "234.1051032036977653412147"},
    };
    CZValue z;
    for (const auto& c : cases) {
        EXPECT_EQ(z.Quarn_FindValue(c.letter, c.p, c.df1, c.df2, true), std::strtod(c.exact, nullptr))
            << c.letter << " p " << c.p << " df " << c.df1 << " " << c.df2;
    }
}
