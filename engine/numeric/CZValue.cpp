#include "numeric/CZValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "ErrorStack.h"
#include "numeric/GammaCoefficients.h"
#include "numeric/Numerics.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"

namespace {

using Extended = long double;

constexpr double kNormalCutOff = 6.3;  // the normal series is not summed above this
constexpr double kNormalTailEnd = 40;  // the normal tail beyond this is below the smallest Double
constexpr double kLargeDf = 1e8;       // two degrees of freedom of F above this take a limiting form
constexpr double kExpFloor = -2000;    // exponents at or below this give 0
constexpr int kMaxTerms = 1000;        // series and continued fractions take at least this many terms before giving up

// Series and continued fractions run until a step changes the value by less
// than this, relative: below a Double's last place, so the truncation never
// shows in a result.
constexpr Extended kConvergence = 1e-17L;

constexpr Extended kSqrtHalf = 0.707106781186547524400844362104849039L;  // 1 / sqrt(2)

// Hard bounds on the inverse search; the Illinois steps need a few dozen.
constexpr int kMaxSearchIterations = 2000;
constexpr int kMaxBracketSteps = 2000;

// A result leaves extended precision as a Double; one that does not fit
// raises the overflow error like any other arithmetic.
double ToDouble(Extended v) { return vb::Checked(static_cast<double>(v)); }

Extended LogOf(Extended v) {
    if (!(v > 0)) vb::Raise(vb::err::kInvalidProcedureCall);
    return std::log(v);
}

// Terms a series or fraction may take: near its turning point one with a
// parameter a needs some 9 sqrt(a) terms to reach double precision, more
// than the fixed limit once degrees of freedom pass some 20,000.
int MaxTerms(Extended a) { return kMaxTerms + static_cast<int>(std::min<Extended>(12 * std::sqrt(a), 1e8L)); }

Extended DivideBy(Extended numerator, Extended denominator) {
    if (denominator == 0) vb::Raise(vb::err::kDivisionByZero);
    return numerator / denominator;
}

double Probability01(double p) { return std::clamp(p, 0.0, 1.0); }

char Letter(const std::string& strProbType) {
    if (strProbType.size() != 1) return '\0';
    return vb::UCase(strProbType)[0];
}

void RequireFinite(double v, const char* what) {
    if (!std::isfinite(v)) {
        vb::Raise(vb::err::kInvalidProcedureCall, std::string("The ") + what + " is not a finite number");
    }
}

// A value carried as the unevaluated sum of two Doubles (about 32 digits), for
// the alternating normal series, whose terms grow to millions before they
// cancel to a sum below 1 (Dekker's and Knuth's exact sum and product).
struct DoubleDouble {
    double hi = 0;
    double lo = 0;
};

DoubleDouble QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

DoubleDouble Add(DoubleDouble x, DoubleDouble y) {
    const double s = x.hi + y.hi;
    const double v = s - x.hi;
    const double e = (x.hi - (s - v)) + (y.hi - v);
    return QuickTwoSum(s, e + x.lo + y.lo);
}

DoubleDouble Multiply(DoubleDouble x, DoubleDouble y) {
    const double p = x.hi * y.hi;
    const double e = std::fma(x.hi, y.hi, -p);
    return QuickTwoSum(p, e + (x.hi * y.lo + x.lo * y.hi));
}

DoubleDouble Multiply(DoubleDouble x, double d) { return Multiply(x, DoubleDouble{d, 0}); }

DoubleDouble Divide(DoubleDouble x, double d) {
    const double q1 = x.hi / d;
    const DoubleDouble r = Add(x, Multiply(DoubleDouble{-q1, 0}, d));
    return QuickTwoSum(q1, r.hi / d);
}

// B(2k) / (2k (2k - 1)) for k = 1 .. 10, the coefficients of Stirling's series.
constexpr Extended kStirlingTerms[] = {1.0L / 12,         -1.0L / 360,        1.0L / 1260, -1.0L / 1680,
                                       1.0L / 1188,       -691.0L / 360360,   1.0L / 156,  -3617.0L / 122400,
                                       43867.0L / 244188, -174611.0L / 125400};

constexpr Extended kHalfLnTwoPi = 0.918938533204672741780329736405617639861L;
constexpr Extended kStirlingFrom = 10;  // Stirling's series serves from here up

// ln Gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)) for x >= 10 by Stirling's
// series with ten Bernoulli terms (truncation below 2e-20).
Extended StirlingCorrection(Extended x) {
    const Extended inverse = 1 / x;
    const Extended inverse2 = inverse * inverse;
    Extended series = 0;
    for (int k = 9; k >= 0; --k) series = series * inverse2 + kStirlingTerms[k];
    return series * inverse;
}

// ln Gamma(x) for x > 0: Stirling's series, smaller x raised to its range by
// Gamma(x + 1) = x Gamma(x).
Extended LnGammaPositive(Extended x) {
    Extended product = 1;
    while (x < kStirlingFrom) product *= x++;
    const Extended stirling = (x - 0.5L) * std::log(x) - x + kHalfLnTwoPi + StirlingCorrection(x);
    return product == 1 ? stirling : stirling - std::log(product);
}

// zeta(2) .. zeta(30).
constexpr Extended kZeta[] = {
    1.644934066848226436472L, 1.2020569031595942854L,   1.082323233711138191516L, 1.036927755143369926331L,
    1.017343061984449139715L, 1.00834927738192282684L,  1.004077356197944339379L, 1.002008392826082214418L,
    1.000994575127818085337L, 1.000494188604119464559L, 1.000246086553308048299L, 1.000122713347578489147L,
    1.000061248135058704829L, 1.000030588236307020494L, 1.000015282259408651872L, 1.000007637197637899762L,
    1.00000381729326499984L,  1.000001908212716553939L, 1.000000953962033872796L, 1.000000476932986787806L,
    1.000000238450502727733L, 1.000000119219925965311L, 1.000000059608189051259L, 1.000000029803503514652L,
    1.000000014901554828365L, 1.000000007450711789835L, 1.000000003725334024788L, 1.000000001862659723513L,
    1.00000000093132743242L};

// ln Gamma(1 + b) for 0 <= b <= 1/2 to its last digits however small b is:
// below 0.2 its series -gamma b + sum (-1)^k zeta(k) b^k / k (the terms past
// the 30th are below 1e-22 of it); above, the value is large enough for
// Stirling's absolute error.
Extended LnGammaOnePlus(Extended b) {
    constexpr Extended kEulerGamma = 0.5772156649015328606065121L;
    if (b >= 0.2L) return LnGammaPositive(1 + b);
    Extended series = 0;
    for (int k = 30; k >= 2; --k) series = series * b + (k % 2 == 0 ? 1 : -1) * kZeta[k - 2] / k;
    return -kEulerGamma * b + b * b * series;
}

// ln Gamma(a + b) - ln Gamma(a) for 0 < b <= 1/2, to its last digits however
// small b is: a is raised to Stirling's range by Gamma(a + 1) = a Gamma(a),
// and every difference is written as a log1p or expm1 of b / a.
Extended LnGammaRatio(Extended a, Extended b) {
    Extended raised = 0;
    for (; a < kStirlingFrom; a += 1) raised -= std::log1p(b / a);
    const Extended u = std::log1p(b / a);
    // The difference of the Stirling corrections, term by term:
    // c a^-(2k-1) ((1 + b / a)^-(2k-1) - 1).
    Extended correction = 0;
    Extended power = 1 / a;
    const Extended inverse2 = power * power;
    for (int k = 0; k < 10; ++k) {
        correction += kStirlingTerms[k] * power * std::expm1(-(2 * k + 1) * u);
        power *= inverse2;
    }
    return raised + (a - 0.5L) * u + b * std::log(a + b) - b + correction;
}

// 1 - I_y(b, a) for b below 1/2, the upper tail whose second parameter (half
// the degrees of freedom of an F's numerator) is small: there I_y(b, a) lies
// within b of 1, and 1 minus it would keep nothing of the tail. By the power
// series I_y(b, a) = K (1 + b S), K = y^b / (b B(b, a)),
// S = sum (1 - a)_n y^n / (n! (b + n)), the tail is -expm1(ln K) - K b S, with
// ln K from the small-b forms above. The caller's y lies below 0.6.
Extended UpperBetaSmallB(Extended a, Extended b, Extended y) {
    const Extended lnK = b * std::log(y) + LnGammaRatio(a, b) - LnGammaOnePlus(b);
    Extended term = 1;  // (1 - a)_n y^n / n!
    Extended sum = 0;
    const int limit = MaxTerms(a);
    for (int n = 1; n <= limit && term != 0; ++n) {
        term *= (n - a) * y / n;
        const Extended add = term / (b + n);
        sum += add;
        if (std::fabs(add) < kConvergence * std::fabs(sum)) break;
    }
    return -std::expm1(lnK) - std::exp(lnK) * b * sum;
}

// Q(a, x) for a below 1/2 and x below a + 1, where 1 - P(a, x) would keep
// nothing of a small tail: with K = x^a / Gamma(1 + a) and
// S = sum (-x)^n / (n! (a + n)), P = K (1 + a S), so Q = -expm1(ln K) - K a S.
Extended UpperGammaSmallA(Extended a, Extended x) {
    const Extended lnK = a * std::log(x) - LnGammaOnePlus(a);
    Extended term = 1;  // (-x)^n / n!
    Extended sum = 0;
    for (int n = 1; n <= kMaxTerms; ++n) {
        term *= -x / n;
        const Extended add = term / (a + n);
        sum += add;
        if (std::fabs(add) < kConvergence * std::fabs(sum)) break;
    }
    return -std::expm1(lnK) - std::exp(lnK) * a * sum;
}

// ln(1 + u) where the caller has 1 + u also as a product of its own: near 1
// the small u keeps the digits, far from 1 the product does.
Extended LnOnePlus(Extended u, Extended onePlusU) { return std::fabs(u) < 0.5L ? std::log1p(u) : LogOf(onePlusU); }

// ln(x^a y^b / B(a, b)), y = 1 - x, the prefactor of the incomplete beta. For
// large a or b its log-gammas run to millions and cancel against a ln x and
// b ln y; written with Stirling's forms, the large parts cancel on paper and
// what is left is a ln(x (a + b) / a) + b ln(y (a + b) / b), whose arguments
// lie near 1 exactly when the large terms would cancel.
Extended LnBetaPrefactor(Extended a, Extended b, Extended x, Extended y) {
    const Extended sum = a + b;
    const Extended d = x * b - y * a;  // x (a + b) - a
    if (a >= kStirlingFrom && b >= kStirlingFrom) {
        return a * LnOnePlus(d / a, x * sum / a) + b * LnOnePlus(-d / b, y * sum / b) + 0.5L * std::log(a / sum * b) -
               kHalfLnTwoPi + StirlingCorrection(sum) - StirlingCorrection(a) - StirlingCorrection(b);
    }
    if (a >= kStirlingFrom) {
        return a * LnOnePlus(d / a, x * sum / a) + b * LogOf(y * sum) - 0.5L * std::log1p(b / a) - b +
               StirlingCorrection(sum) - StirlingCorrection(a) - LnGammaPositive(b);
    }
    if (b >= kStirlingFrom) {
        return b * LnOnePlus(-d / b, y * sum / b) + a * LogOf(x * sum) - 0.5L * std::log1p(a / b) - a +
               StirlingCorrection(sum) - StirlingCorrection(b) - LnGammaPositive(a);
    }
    return LnGammaPositive(sum) - LnGammaPositive(a) - LnGammaPositive(b) + a * LogOf(x) + b * LogOf(y);
}

// -x + a ln x - ln Gamma(a), the prefactor of the incomplete gamma: for large
// a, a (ln(1 + u) - u) + ln sqrt(a / (2 pi)) - the Stirling correction, with
// u = (x - a) / a, free of the cancellation of -x + a ln x against ln Gamma(a).
Extended LnGammaPrefactor(Extended a, Extended x) {
    if (a < kStirlingFrom) return -x + a * LogOf(x) - LnGammaPositive(a);
    const Extended u = (x - a) / a;
    const Extended core = std::fabs(u) < 0.5L ? std::log1p(u) - u : LogOf(x / a) - u;
    return a * core + 0.5L * std::log(a) - kHalfLnTwoPi - StirlingCorrection(a);
}

// Below this the prefactors' logarithms are formed as products instead:
// exp of a logarithm of some 700 keeps only 17 of its digits, and the tail
// of a small number of degrees of freedom far out then misses the nearest
// Double of its inverse; powl, expl and tgammal keep the extended type's.
constexpr Extended kProductBelow = 10;
constexpr Extended kProductFloor = -11000;  // products of these factors stay normal above this

// x^a y^b / B(a, b), y = 1 - x, or 0 where its logarithm is at or below kExpFloor.
Extended BetaPrefactor(Extended a, Extended b, Extended x, Extended y) {
    const Extended e = LnBetaPrefactor(a, b, x, y);
    if (e <= kExpFloor) return 0;
    if (a >= kProductBelow || b >= kProductBelow || e <= kProductFloor) return std::exp(e);
    return std::pow(x, a) * std::pow(y, b) * (std::tgamma(a + b) / (std::tgamma(a) * std::tgamma(b)));
}

// e^-x x^a / Gamma(a), or 0 where its logarithm is at or below kExpFloor.
Extended GammaPrefactor(Extended a, Extended x) {
    const Extended e = LnGammaPrefactor(a, x);
    if (e <= kExpFloor) return 0;
    if (a >= kProductBelow || e <= kProductFloor || x >= -kProductFloor) return std::exp(e);
    if (a - 0.5L != std::floor(a)) return std::exp(-x) * std::pow(x, a) / std::tgamma(a);
    // A half-integer (the t's expansion takes 2.5, 4.5, ...): x^a / Gamma(a)
    // as sqrt(x / pi) times x / c for c = 1/2 to a - 1, a few roundings of
    // the extended type where powl and tgammal cost as many hundreds.
    constexpr Extended kSqrtPi = 1.77245385090551602729816748334114518L;
    Extended p = std::exp(-x) * std::sqrt(x) / kSqrtPi;
    for (Extended c = 0.5L; c < a; c += 1) p *= x / c;
    return p;
}

// ln(1 + r) - r for r > -1, free of the cancellation of its two terms near 0
// (there it is -r^2 / 2 + r^3 / 3 - ...). Large parameters multiply it, so it
// must keep its relative digits however small r is.
Extended Log1pMinus(Extended r) {
    if (!(std::fabs(r) <= 0.25L)) return std::log1p(r) - r;
    Extended power = r * r;
    Extended sum = 0;
    for (int n = 2; n < 80; ++n) {
        const Extended term = power / n;
        sum += n % 2 == 0 ? -term : term;
        if (std::fabs(term) < 1e-21L * std::fabs(sum)) break;
        power *= r;
    }
    return sum;
}

constexpr Extended kPi = 3.14159265358979323846264338327950288L;

// Temme's uniform expansion of the incomplete gamma ratios serves from this a
// up, within this |eta| (beyond it the tail lies below e^-250, where the
// series and fraction converge in few terms).
constexpr Extended kUniformGammaFrom = 500;
constexpr Extended kUniformEtaLimit = 1;

// Q(a, x) (upper) or P(a, x) for large a by Temme's uniform expansion:
// erfc(+-eta sqrt(a / 2)) / 2 +- exp(-a eta^2 / 2) / sqrt(2 pi a) sum C_k(eta) a^-k,
// eta^2 / 2 = lambda - 1 - ln lambda with lambda = x / a, eta of the sign of
// lambda - 1. The series and the continued fraction need some sqrt(a) terms
// and lose digits to them near x = a; this needs ten. False where |eta| is
// beyond the coefficients' range.
bool UniformGamma(Extended a, Extended x, bool upper, Extended& result) {
    const Extended mu = (x - a) / a;
    if (!(mu > -1)) return false;
    const Extended half = -Log1pMinus(mu);  // eta^2 / 2
    const Extended eta = std::copysign(std::sqrt(2 * half), mu);
    if (!(std::fabs(eta) <= kUniformEtaLimit)) return false;
    Extended sum = 0;
    Extended power = 1;
    for (int k = 0; k < kGammaUniformOrders; ++k) {
        Extended ck = 0;
        for (int j = kGammaUniformTerms - 1; j >= 0; --j) ck = ck * eta + kGammaUniform[k][j];
        sum += ck * power;
        power /= a;
    }
    const Extended w = std::copysign(std::sqrt(a * half), mu);  // eta sqrt(a / 2)
    const Extended r = std::exp(-a * half) / std::sqrt(2 * kPi * a) * sum;
    result = upper ? std::erfc(w) / 2 + r : std::erfc(-w) / 2 - r;
    return true;
}

// The incomplete beta's expansion for a large beside b serves from this a up.
constexpr Extended kBetaExpansionFrom = 1000;
constexpr int kBetaExpansionTerms = 60;

// Whether BetaLargeA serves I_x(a, b): a large, b small enough beside it that
// its terms fall by a tenth or more each (they go as b^3 / (24 T^2)), and
// x not so far below 1 that the expansion of h(s) below diverges (it
// converges for s < 2 pi; at a >= 1000 the tail beyond s = 4 is below e^-4000).
bool BetaExpansionFits(Extended a, Extended b, Extended x, Extended y) {
    if (!(a >= kBetaExpansionFrom) || !(x > 0) || !(y > 0)) return false;
    const Extended t = a + (b - 1) / 2;
    if (!(b * (b + 10) * (b + 10) <= 2.4L * t * t)) return false;
    const Extended u = x > 0.5L ? -std::log1p(-y) : -std::log(x);
    return u < 4;
}

// zeta(2k) for k >= 1.
Extended ZetaEven(int k) {
    if (2 * k <= 30) return kZeta[2 * k - 2];
    const auto beyond = [](int j) {
        return 1 + std::pow(2.0L, -2 * j) + std::pow(3.0L, -2 * j) + std::pow(4.0L, -2 * j);
    };
    // The expansion asks for each of these on every call: formed once.
    static const std::array<Extended, kBetaExpansionTerms + 1> held = [&] {
        std::array<Extended, kBetaExpansionTerms + 1> values{};
        for (int j = 16; j <= kBetaExpansionTerms; ++j) values[static_cast<size_t>(j)] = beyond(j);
        return values;
    }();
    return k <= kBetaExpansionTerms ? held[static_cast<size_t>(k)] : beyond(k);
}

}  // namespace

// I_x(a, b) for a large beside b, or with complement its complement I_y(b, a)
// (the expansion of DiDonato and Morris, ACM TOMS 18 (1992), for a > b).
// With x = e^-u and T = a + (b - 1) / 2, I_x(a, b) is
// (1 / B(a, b)) int_u^inf e^(-T s) s^(b-1) h(s) ds, h(s) = (sinh(s/2) / (s/2))^(b-1).
// h = sum p_n s^2n, so I_x(a, b) = K sum p_n Gamma(b + 2n) / (Gamma(b) T^2n) Q(b + 2n, T u),
// K = Gamma(a + b) / (Gamma(a) T^b), and its complement the same with P for Q.
// The sum for the complement converges for u < 2 pi; that for I_x is
// asymptotic in 1 / T and its terms fall far below the last digit first.
Extended CZValue::BetaLargeA(Extended a, Extended b, Extended x, Extended y, bool complement) {
    ProcScope scope(ErrStack(), "BetaLargeA");
    const Extended t = a + (b - 1) / 2;
    const Extended z = t * (x > 0.5L ? -std::log1p(-y) : -std::log(x));
    // ln K by Stirling's forms: with a + b - 1/2 = T + b / 2, a - 1/2 = T - b / 2,
    // r1 = (b + 1) / 2T, r2 = (1 - b) / 2T, the terms in ln T and the
    // linear ones cancel on paper.
    const Extended r1 = (b + 1) / (2 * t), r2 = (1 - b) / (2 * t);
    const Extended lnK = t * (Log1pMinus(r1) - Log1pMinus(r2)) + b / 2 * (std::log1p(r1) + std::log1p(r2)) +
                         StirlingCorrection(a + b) - StirlingCorrection(a);
    // ln(sinh(s/2) / (s/2)) = sum (-1)^(k+1) zeta(2k) / (k (2 pi)^2k) s^2k; h is
    // its exponential to the power b - 1: p_n = (1/n) sum k e_k p_(n-k).
    Extended e[kBetaExpansionTerms + 1] = {};
    Extended p[kBetaExpansionTerms + 1] = {1};
    const Extended twoPi2 = 4 * kPi * kPi;
    Extended scale = 1;
    for (int k = 1; k <= kBetaExpansionTerms; ++k) {
        scale /= twoPi2;
        e[k] = (k % 2 == 1 ? 1 : -1) * (b - 1) * ZetaEven(k) * scale / k;
    }
    Extended sum = 0;
    Extended ratio = 1;  // Gamma(b + 2n) / (Gamma(b) T^2n)
    int small = 0;
    for (int n = 0; n <= kBetaExpansionTerms; ++n) {
        if (n > 0) {
            Extended pn = 0;
            for (int k = 1; k <= n; ++k) pn += k * e[k] * p[n - k];
            p[n] = pn / n;
            ratio *= (b + 2 * n - 2) / t * ((b + 2 * n - 1) / t);
        }
        const Extended c = b + 2 * n;
        const Extended term = p[n] * ratio * (complement ? GammaP(c, z) : GammaQ(c, z));
        sum += term;
        // Two terms in a row below the last digit end the sum.
        small = std::fabs(term) <= 1e-21L * std::fabs(sum) ? small + 1 : 0;
        if (small == 2) break;
    }
    return std::exp(lnK) * sum;
}

Extended CZValue::LnGamma(Extended x) {
    ProcScope scope(ErrStack(), "LnGamma");
    if (!(x > 0)) vb::Raise(vb::err::kInvalidProcedureCall);
    return LnGammaPositive(x);
}

// Regularised incomplete beta I_x(a, b) by its continued fraction, taken on
// the side where it converges fast (Numerical Recipes, betai).
Extended CZValue::IncompleteBeta(Extended a, Extended b, Extended x, Extended y) {
    ProcScope scope(ErrStack(), "IncompleteBeta");
    // A large parameter beside a small one: its expansion, whichever it is
    // (I_x(a, b) = 1 - I_y(b, a)). The continued fraction would need some
    // sqrt(a) terms and lose digits to them.
    if (BetaExpansionFits(a, b, x, y)) return BetaLargeA(a, b, x, y, false);
    if (BetaExpansionFits(b, a, y, x)) return BetaLargeA(b, a, y, x, true);
    Extended bt = 0;
    if (x != 0 && y != 0) {
        bt = BetaPrefactor(a, b, x, y);
    }
    if ((a + 1) / (a + b + 2) > x) return bt * BetaContinuedFraction(a, b, x) / a;
    if (b < 0.5L && y > 0) return UpperBetaSmallB(a, b, y);
    return 1 - bt * BetaContinuedFraction(b, a, y) / b;
}

// Continued fraction of I_x(a, b) by its even/odd recurrence, renormalised at
// every step (Numerical Recipes, betacf).
Extended CZValue::BetaContinuedFraction(Extended a, Extended b, Extended x) {
    ProcScope scope(ErrStack(), "BetaContinuedFraction");
    const Extended qab = a + b;
    const Extended qap = a + 1;
    const Extended qam = a - 1;
    Extended am = 1, bm = 1, az = 1;
    Extended bz = 1 - qab * x / qap;
    const int limit = MaxTerms(std::max(a, b));
    for (int m = 1; m <= limit; ++m) {
        const Extended em = m;
        const Extended tem = 2 * em;
        Extended d = em * (b - em) * x / ((tem + a) * (tem + qam));
        const Extended ap = az + d * am;
        const Extended bp = bz + d * bm;
        d = -(em + a) * (em + qab) * x / ((a + tem) * (tem + qap));
        const Extended app = ap + d * az;
        const Extended bpp = bp + d * bz;
        const Extended aold = az;
        am = DivideBy(ap, bpp);
        bm = DivideBy(bp, bpp);
        az = DivideBy(app, bpp);
        bz = 1;
        if (std::fabs(az - aold) < kConvergence * std::fabs(az)) break;
    }
    return az;
}

// Regularised upper incomplete gamma Q(a, x).
Extended CZValue::GammaQ(Extended a, Extended x) {
    ProcScope scope(ErrStack(), "GammaQ");
    if (Extended r = 0; a >= kUniformGammaFrom && UniformGamma(a, x, true, r)) return r;
    // One degree of freedom (and the t and F that reduce to it): the normal
    // tail itself, to the last place of the extended type.
    if (a == 0.5L && x >= 0) return std::erfc(std::sqrt(x));
    if (x < a + 1) return a < 0.5L && x > 0 ? UpperGammaSmallA(a, x) : 1 - GammaSeries(a, x);
    return GammaContinuedFraction(a, x);
}

// P(a, x) by its power series (Numerical Recipes, gser).
Extended CZValue::GammaSeries(Extended a, Extended x) {
    ProcScope scope(ErrStack(), "GammaSeries");
    if (x <= 0) return 0;
    Extended ap = a;
    Extended del = 1 / a;
    Extended sum = del;
    const int limit = MaxTerms(a);
    for (int n = 1; n <= limit; ++n) {
        ap += 1;
        del *= x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * kConvergence) break;
    }
    return sum * GammaPrefactor(a, x);
}

// Q(a, x) by its continued fraction (Numerical Recipes, gcf).
Extended CZValue::GammaContinuedFraction(Extended a, Extended x) {
    ProcScope scope(ErrStack(), "GammaContinuedFraction");
    // The prefactor's exponent decides first: far out in the tail the result
    // is 0, and the fraction's terms would overflow before it could say so.
    const Extended e = LnGammaPrefactor(a, x);
    if (e <= kExpFloor) return 0;
    Extended gold = 0, a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1, g = 0;
    const int limit = MaxTerms(a);
    for (int n = 1; n <= limit; ++n) {
        const Extended an = n;
        const Extended ana = an - a;
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const Extended anf = an * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1 != 0) {
            fac = 1 / a1;
            g = b1 * fac;
            if (std::fabs(DivideBy(g - gold, g)) < kConvergence) break;
            gold = g;
        }
    }
    return GammaPrefactor(a, x) * g;
}

namespace {

// Upper normal tail P(Z >= z) of a standard normal, in the extended type.
Extended UpperNormal(Extended z) { return std::erfc(z * kSqrtHalf) / 2; }

// Both parameters of the incomplete beta at least this large: their joint
// asymptotic expansion serves, to 20 orders in 1 / sqrt(min(a, b)).
constexpr Extended kBothLargeFrom = 5e4;
constexpr int kBothLargeOrders = 20;

// I_x(a, b) for a, b >= kBothLargeFrom, given lambda = a - (a + b) x >= 0 (x at
// or below the mean, so this is the smaller tail): the expansion of DiDonato
// and Morris (ACM TOMS 18 (1992), for a and b both large) in the repeated
// integrals of erfc at z0 = sqrt(f), f = a phi(-lambda / a) + b phi(lambda / b),
// phi(r) = r - ln(1 + r). The caller forms lambda from its own quotients, so
// it keeps its relative digits where (a + b) x - a would cancel.
Extended BetaBothLarge(Extended a, Extended b, Extended lambda) {
    constexpr Extended kE0 = 1.12837916709551257389615890312154517L;   // 2 / sqrt(pi)
    constexpr Extended kE1 = 0.353553390593273762200422181052424520L;  // 2^(-3/2)
    const Extended h = a < b ? a / b : b / a;
    const Extended r0 = 1 / (1 + h);
    const Extended r1 = (b - a) / (a < b ? b : a);
    const Extended w0 = 1 / std::sqrt((a < b ? a : b) * (1 + h));
    const Extended f = -a * Log1pMinus(-lambda / a) - b * Log1pMinus(lambda / b);
    if (f > -kExpFloor * 5) return 0;  // far below the smallest Double
    const Extended z0 = std::sqrt(f);
    const Extended z2 = f + f;
    Extended a0[kBothLargeOrders + 1] = {}, b0[kBothLargeOrders + 1] = {};
    Extended c[kBothLargeOrders + 1] = {}, d[kBothLargeOrders + 1] = {};
    a0[0] = 2 * r1 / 3;
    c[0] = -a0[0] / 2;
    d[0] = -c[0];
    // j0, j1: the scaled integrals of even and odd order; erfc times e^f.
    Extended j0 = 0.5L / kE0 * std::exp(f) * std::erfc(z0);
    Extended j1 = kE1;
    Extended sum = j0 + d[0] * w0 * j1;
    Extended s = 1, hn = 1, w = w0, znm1 = z0 / (2 * kE1), zn = z2;
    for (int n = 2; n <= kBothLargeOrders; n += 2) {
        hn *= h * h;
        a0[n - 1] = 2 * r0 * (1 + h * hn) / (n + 2);
        s += hn;
        a0[n] = 2 * r1 * s / (n + 3);
        for (int i = n; i <= n + 1; ++i) {
            const Extended r = -0.5L * (i + 1);
            b0[0] = r * a0[0];
            for (int m = 2; m <= i; ++m) {
                Extended bsum = 0;
                for (int j = 1; j < m; ++j) bsum += (j * r - (m - j)) * a0[j - 1] * b0[m - j - 1];
                b0[m - 1] = r * a0[m - 1] + bsum / m;
            }
            c[i - 1] = b0[i - 1] / (i + 1);
            Extended dsum = 0;
            for (int j = 1; j < i; ++j) dsum += d[i - j - 1] * c[j - 1];
            d[i - 1] = -(dsum + c[i - 1]);
        }
        j0 = kE1 * znm1 + (n - 1) * j0;
        j1 = kE1 * zn + n * j1;
        znm1 *= z2;
        zn *= z2;
        w *= w0;
        const Extended t0 = d[n - 1] * w * j0;
        w *= w0;
        const Extended t1 = d[n] * w * j1;
        sum += t0 + t1;
        if (std::fabs(t0) + std::fabs(t1) <= 1e-21L * std::fabs(sum)) break;
    }
    const Extended correction = StirlingCorrection(a) + StirlingCorrection(b) - StirlingCorrection(a + b);
    return kE0 * std::exp(-f - correction) * sum;
}

}  // namespace

Extended CZValue::GammaP(Extended a, Extended x) {
    if (x <= 0) return 0;
    if (Extended r = 0; a >= kUniformGammaFrom && UniformGamma(a, x, false, r)) return r;
    if (a == 0.5L) return std::erf(std::sqrt(x));
    if (x < a + 1) return GammaSeries(a, x);
    return 1 - GammaContinuedFraction(a, x);
}

double CZValue::Quarn_NormalTail(double z) {
    ProcScope scope(ErrStack(), "Quarn_NormalTail");
    RequireFinite(z, "test value");
    return Probability01(ToDouble(2 * UpperNormal(std::fabs(static_cast<Extended>(z)))));
}

double CZValue::Quarn_NormalUpperTail(double z) {
    ProcScope scope(ErrStack(), "Quarn_NormalUpperTail");
    RequireFinite(z, "test value");
    return Probability01(ToDouble(UpperNormal(z)));
}

long double CZValue::NormalLowerTail(long double z) {
    if (std::isnan(z)) vb::Raise(vb::err::kInvalidProcedureCall, "The test value is not a finite number");
    return z < 0 ? UpperNormal(-z) : 1 - UpperNormal(z);
}

double CZValue::Quarn_NormalTailInverse(double p) {
    ProcScope scope(ErrStack(), "Quarn_NormalTailInverse");
    RequireFinite(p, "probability");
    // The tail falls steadily, so halving the interval finds its point to the
    // last place on [0, 40], beyond whose end the tail is below the smallest
    // Double: two hundred halvings pass a Double's resolution down to the
    // smallest z a p below 1 has (some 1.4e-16).
    // From 1/2 up the tail lies near 1, where it keeps too few digits of its
    // distance from 1: the central probability erf(z / sqrt 2) is compared
    // with 1 - p instead, which is exact there.
    const bool central = p >= 0.5;
    const Extended q = central ? 1 - p : p;
    Extended lo = 0, hi = kNormalTailEnd;
    for (int i = 0; i < 200 && hi - lo > 0; ++i) {
        const Extended mid = (lo + hi) / 2;
        if (central ? std::erf(mid * kSqrtHalf) < q : 2 * UpperNormal(mid) > q) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return static_cast<double>((lo + hi) / 2);
}

// P(-z < Z < z) by the power series of the normal integral,
// 2/sqrt(2 pi) * sum (-1)^i z^(2i+1) / ((2i+1) i! 2^i).
double CZValue::NormalCentral(double z) {
    ProcScope scope(ErrStack(), "NormalCentral");
    z = std::fabs(z);  // the distribution is symmetric
    if (z == 0) return 0;
    if (z > kNormalCutOff) return 1;
    constexpr Extended kSqrtTwoOverPi = 0.797884560802865355879892119868763736951L;
    const double lnZ = vb::Log(z);
    // Each term comes from the last by the ratio z^2 (2i - 1) / ((2i + 1) 2i);
    // the series runs until a term no longer shows in a Double sum. Up to
    // 2.5 the terms stay below 23 times the sum, so the extended type's 19
    // digits keep 17 through their cancelling (most values come here).
    if (z <= 2.5) {
        const Extended zz = static_cast<Extended>(z) * z;
        Extended term = z;
        Extended sum = z;
        for (int i = 1; i < 5 || term > kConvergence * sum; ++i) {
            const double k = 2.0 * i + 1;
            term = term * zz * (2.0 * i - 1) / (k * (2.0 * i));
            if (k * lnZ <= kExpFloor) term = 0;
            sum += i % 2 == 1 ? -term : term;
        }
        return std::min(static_cast<double>(sum * kSqrtTwoOverPi), 1.0);
    }
    // Near the cut-off the alternating terms reach 6e6 before they cancel, so
    // terms and sum are carried to 32 digits.
    const DoubleDouble z2 = {z * z, std::fma(z, z, -(z * z))};
    DoubleDouble term = {z, 0};
    DoubleDouble sum = term;
    for (int i = 1; i < 5 || term.hi > kConvergence * sum.hi; ++i) {
        const double k = 2.0 * i + 1;
        term = Divide(Multiply(Multiply(term, z2), 2.0 * i - 1), k * (2.0 * i));
        if (k * lnZ <= kExpFloor) term = {};
        sum = Add(sum, i % 2 == 1 ? DoubleDouble{-term.hi, -term.lo} : term);
    }
    const Extended central = (static_cast<Extended>(sum.hi) + sum.lo) * kSqrtTwoOverPi;
    return std::min(static_cast<double>(central), 1.0);
}

// The two tails of t beyond |Tv| with DF1 > 0 degrees of freedom.
long double CZValue::UpperT(double Tv, double DF1) {
    // x = DF1 / (Tv^2 + DF1) and its complement, each as its own quotient:
    // 1 - x would lose the digits of a small Tv.
    const Extended t2 = static_cast<Extended>(Tv) * Tv;
    const Extended total = t2 + DF1;
    return IncompleteBeta(DF1 / 2, 0.5L, DF1 / total, t2 / total);
}

// The upper tail of F beyond Tv >= 0 with DF1, DF2 > 0 degrees of freedom.
long double CZValue::UpperF(double Tv, double DF1, double DF2) {
    return FTail(std::fabs(static_cast<Extended>(Tv)), DF1, DF2, true);
}

// The tail of F above (upper) or below f >= 0, each formed directly.
long double CZValue::FTail(long double f, double DF1, double DF2, bool upper) {
    // I_y(DF1 / 2, DF2 / 2) below, with y = f DF1 / (f DF1 + DF2), and its
    // complement above, each as its own quotient.
    const Extended q = f * DF1;
    const Extended total = q + DF2;
    const Extended half1 = static_cast<Extended>(DF1) / 2, half2 = static_cast<Extended>(DF2) / 2;
    // Two large degrees of freedom: their joint expansion, on the side of the
    // smaller tail. lambda = half1 - (half1 + half2) y, written as one quotient.
    if (half1 >= kBothLargeFrom && half2 >= kBothLargeFrom) {
        const Extended lambda = static_cast<Extended>(DF1) * DF2 * (1 - f) / (2 * total);
        if (lambda >= 0) {
            const Extended lower = BetaBothLarge(half1, half2, lambda);
            return upper ? 1 - lower : lower;
        }
        const Extended above = BetaBothLarge(half2, half1, -lambda);
        return upper ? above : 1 - above;
    }
    // A large degree of freedom beside a small one, so far in a tail that the
    // expansion in the large parameter does not reach it: there the tail lies
    // far below the smallest Double, and Paulson's form (the difference of the
    // two cube roots nearly normal) says so.
    if (std::max(DF1, DF2) > kLargeDf && !BetaExpansionFits(half2, half1, DF2 / total, q / total) &&
        !BetaExpansionFits(half1, half2, q / total, DF2 / total)) {
        const Extended v1 = 2 / (9 * static_cast<Extended>(DF1));
        const Extended v2 = 2 / (9 * static_cast<Extended>(DF2));
        const Extended c = std::cbrt(f);
        const Extended z = ((1 - v2) * c - (1 - v1)) / std::sqrt(v1 + c * c * v2);
        return UpperNormal(upper ? z : -z);
    }
    return upper ? IncompleteBeta(half2, half1, DF2 / total, q / total)
                 : IncompleteBeta(half1, half2, q / total, DF2 / total);
}

double CZValue::Quarn_CalcProb(const std::string& strProbType, double Tv, double DF1, double DF2) {
    ProcScope scope(ErrStack(), "Quarn_CalcProb");
    RequireFinite(Tv, "test value");
    RequireFinite(DF1, "first degrees of freedom");
    RequireFinite(DF2, "second degrees of freedom");
    const char letter = Letter(strProbType);
    switch (letter) {
        case 'Z':
            return Probability01(ToDouble(NormalCentral(Tv)));
        case 'T':
        case 'C':
            if (DF1 <= 0) return 0;
            break;
        case 'F':
            if (DF1 <= 0 || DF2 <= 0) return 0;
            break;
        default:
            return 0;
    }
    return Probability01(ToDouble(UpperTail(letter, Tv, DF1, DF2)));
}

// The upper tails of "T", "C" and "F" with degrees of freedom above 0.
long double CZValue::UpperTail(char letter, double Tv, double DF1, double DF2) {
    switch (letter) {
        case 'T':
            return UpperT(Tv, DF1);
        case 'C':
            return GammaQ(static_cast<Extended>(DF1) / 2, static_cast<Extended>(Tv) / 2);
        default:  // 'F'
            // F takes no value below 0 and is 0 with probability 0: its upper
            // tail from 0 down is the whole.
            if (Tv <= 0) return 1;
            return UpperF(Tv, DF1, DF2);
    }
}

// The complements of the upper tails of "T", "C" and "F" at x >= 0, each
// formed directly: P(|T| < x), P(chi2 < x), P(F < x).
long double CZValue::LowerTail(char letter, double x, double DF1, double DF2) {
    const Extended v = x;
    Extended r = 0;
    switch (letter) {
        case 'T': {
            // I_y(1/2, DF1 / 2) with y = x^2 / (x^2 + DF1).
            const Extended t2 = v * v;
            const Extended total = t2 + DF1;
            r = IncompleteBeta(0.5L, DF1 / 2, t2 / total, DF1 / total);
            break;
        }
        case 'C':
            r = GammaP(static_cast<Extended>(DF1) / 2, v / 2);
            break;
        default:  // 'F'
            r = FTail(v, DF1, DF2, false);
    }
    return std::clamp<Extended>(r, 0, 1);
}

namespace {

void CheckFindValueArguments(char letter, const std::string& strProbType, double dblProb, double DF1, double DF2) {
    if (letter != 'T' && letter != 'Z' && letter != 'C' && letter != 'F') {
        vb::Raise(vb::err::kInvalidProcedureCall, "Probability type: " + strProbType + " not expected");
    }
    RequireFinite(dblProb, "probability");
    RequireFinite(DF1, "first degrees of freedom");
    RequireFinite(DF2, "second degrees of freedom");
    if (!(dblProb > 0 && dblProb < 1)) {
        vb::Raise(vb::err::kInvalidProcedureCall, "Probability value must be greater than 0 and less than 1");
    }
    if ((letter != 'Z' && DF1 <= 0) || (letter == 'F' && DF2 <= 0)) {
        vb::Raise(vb::err::kInvalidProcedureCall, "Degrees of freedom must be greater than 0");
    }
}

// Bracketed false position with the Illinois modification on the logarithm
// of a tail probability's ratio to the one sought.
class InverseSearch {
public:
    // prob gives the tail followed at x; it rises with x when rises is set.
    // A tight search runs until its bracket closes on two neighbouring
    // Doubles and takes the nearer one; otherwise it stops once the tail
    // is within the tolerance of the one sought.
    InverseSearch(std::function<Extended(double)> prob, Extended target, bool rises, bool tight,
                  const std::string& strProbType, double dblProb)
        : prob_(std::move(prob)), target_(target), rises_(rises), tight_(tight), strProbType_(strProbType),
          dblProb_(dblProb) {}

    // The first bracket [lo, hi] of the value sought.
    void Bracket(char letter, double DF1, double DF2, double& lo, double& hi) const;
    // Narrows the bracket to the value sought.
    double Refine(double lo, double hi, bool fAccurate) const;

private:
    // Whether x lies short of the value sought, and beyond it.
    bool ShortOf(double x) const { return rises_ ? F(x) < 0 : F(x) > 0; }
    bool Beyond(double x) const { return rises_ ? F(x) > 0 : F(x) < 0; }
    // The search follows the logarithm of the probability's ratio to
    // dblProb: a tail probability falls by hundreds of orders of magnitude
    // across the first bracket, and a straight line through such ends lands
    // on the end of the larger probability, while the logarithm of a tail is
    // nearly straight. A probability of 0 has no logarithm: the step beside
    // it halves the bracket instead.
    // A tight search follows the tail in the extended type, the others in
    // Doubles.
    Extended F(double x) const {
        if (!tight_) {
            const double ratio = static_cast<double>(prob_(x)) / static_cast<double>(target_);
            return ratio > 0 ? std::log(ratio) : -std::numeric_limits<double>::infinity();
        }
        const Extended ratio = prob_(x) / target_;
        return ratio > 0 ? std::log(ratio) : -std::numeric_limits<Extended>::infinity();
    }
    [[noreturn]] void NoBracket() const {
        vb::Raise(vb::err::kInvalidProcedureCall,
                  "No " + strProbType_ + " value found for the probability " + vb::CStr(dblProb_));
    }
    void StepOut(double& hi) const;
    void MoveOut(double& low, double& hi, bool doubling) const;

    std::function<Extended(double)> prob_;
    Extended target_;
    bool rises_;
    bool tight_;
    const std::string& strProbType_;
    double dblProb_;
};

// Walks the upper end out until the probability there passes dblProb:
// unit steps as the classical search takes them, longer ones if far out.
void InverseSearch::StepOut(double& hi) const {
    double step = 1;
    for (int n = 1; ShortOf(hi); ++n) {
        if (n > kMaxBracketSteps) NoBracket();
        if (n > 64) step *= 2;
        hi = vb::Checked(hi + step);
    }
}

// Beyond the classical bracket of "T" and "Z" (values above 3 or 4) the
// upper end moves out in the same way ("T" doubling it, since its tails are
// long), and the lower end follows to the last point passed.
void InverseSearch::MoveOut(double& low, double& hi, bool doubling) const {
    for (int n = 1; ShortOf(hi); ++n) {
        if (n > kMaxBracketSteps) NoBracket();
        low = hi;
        hi = vb::Checked(doubling ? hi * 2 : hi + 1);
    }
}

void InverseSearch::Bracket(char letter, double DF1, double DF2, double& lo, double& hi) const {
    lo = 0;
    hi = 0;
    switch (letter) {
        case 'T':
            hi = 3;
            MoveOut(lo, hi, true);
            break;
        case 'Z':
            hi = 4;
            MoveOut(lo, hi, false);
            // Above the series' cut-off every value has probability 1: keep the
            // upper end just past it, so no step lands on that flat stretch.
            if (hi > kNormalCutOff) hi = std::nextafter(kNormalCutOff, 7.0);
            break;
        case 'C':
            hi = DF1;
            StepOut(hi);
            break;
        default:  // 'F'
            for (int n = 1; Beyond(lo); ++n) {
                if (n > kMaxBracketSteps) NoBracket();
                lo += (DF1 + DF2) / 10;
            }
            hi = DF1 / DF2;
            StepOut(hi);
            break;
    }
}

double InverseSearch::Refine(double lo, double hi, bool fAccurate) const {
    // The tolerance is a share of the probability sought (the logarithm of
    // the ratio), so that a far tail probability is found to as many digits
    // as a large one. A tight search has none: it closes its bracket.
    double tol = tight_ ? 0 : fAccurate ? 2e-15 : 1e-12;
    Extended flo = F(lo);
    Extended fhi = F(hi);
    // The ends' own values: the Illinois steps halve flo and fhi.
    Extended atLo = flo;
    Extended atHi = fhi;
    Extended fp = 0;
    double x = lo;
    const auto sameSign = [](Extended u, Extended v) { return (u > 0 && v > 0) || (u < 0 && v < 0); };
    for (int iteration = 1;; ++iteration) {
        if (iteration > kMaxSearchIterations) {
            vb::Raise(vb::err::kInvalidProcedureCall, "The search for the " + strProbType_ +
                                                          " value of the probability " + vb::CStr(dblProb_) +
                                                          " does not converge");
        }
        if (std::isfinite(flo) && std::isfinite(fhi)) {
            // (lo fhi - hi flo) / (fhi - flo), written as a step from lo; the
            // ends have opposite signs, so flo / (fhi - flo) lies in [-1, 0]
            // and the step cannot overflow.
            if (tight_) {
                const Extended denominator = fhi - flo;
                if (denominator == 0) NoBracket();  // both ends alike: no secant step exists
                x = ToDouble(lo - (flo / denominator) * (static_cast<Extended>(hi) - lo));
            } else {
                const double dlo = static_cast<double>(flo);
                const double denominator = static_cast<double>(fhi) - dlo;
                if (denominator == 0) NoBracket();
                x = vb::Checked(lo - (dlo / denominator) * (hi - lo));
            }
        } else {
            x = lo + (hi - lo) / 2;
        }
        if (tight_ && !(x > lo && x < hi)) {
            // The step fell on an end: halve the bracket instead, until its
            // ends are neighbouring Doubles.
            x = lo + (hi - lo) / 2;
            if (!(x > lo && x < hi)) break;
        }
        const Extended fx = F(x);
        if (std::fabs(fx) <= tol) return x;
        const bool found = flo == 0;
        if (!found) {
            if (!sameSign(fx, flo)) {
                hi = x;
                fhi = fx;
                atHi = fx;
                if (sameSign(fp, fx)) flo /= 2;
            } else {
                lo = x;
                flo = fx;
                atLo = fx;
                if (sameSign(fp, fx)) fhi /= 2;
            }
        }
        fp = fx;
        if (found) break;
        // The bracket has closed to the last few places of x: the probability
        // cannot tell closer values apart.
        if (!tight_ && hi - lo <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(x)) break;
        // A search that has not settled after 1000 steps accepts a looser tolerance.
        if (fAccurate && iteration + 1 > 1000) tol = 1e-12;
    }
    if (!tight_) return x;
    // The value lies between two neighbouring Doubles: the nearer is the one
    // whose tail is nearer the one sought.
    return std::fabs(atLo) <= std::fabs(atHi) ? lo : hi;
}

}  // namespace

double CZValue::Quarn_FindValue(const std::string& strProbType, double dblProb, double DF1, double DF2,
                                bool fAccurate) {
    ProcScope scope(ErrStack(), "Quarn_FindValue");
    const char letter = Letter(strProbType);
    CheckFindValueArguments(letter, strProbType, dblProb, DF1, DF2);
    // From 1/2 up an upper tail lies near 1, where it keeps too few digits of
    // its distance from 1 (at 1 - 2^-53 none): the search then follows the
    // lower tail, whose value 1 - dblProb is exact there, and which rises.
    const bool lower = letter != 'Z' && dblProb >= 0.5;
    const double target = lower ? 1 - dblProb : dblProb;
    const InverseSearch search(
        [&](double x) -> Extended {
            if (letter == 'Z') return Quarn_CalcProb(strProbType, x, DF1, DF2);
            return lower ? LowerTail(letter, x, DF1, DF2) : UpperTail(letter, x, DF1, DF2);
        },
        target, lower || letter == 'Z', fAccurate && letter != 'Z', strProbType, dblProb);
    double lo = 0;
    double hi = 0;
    search.Bracket(letter, DF1, DF2, lo, hi);
    return search.Refine(lo, hi, fAccurate);
}

Extended CZValue::LnFactorial(int32_t n) {
    ProcScope scope(ErrStack(), "LnFactorial");
    if (n < 0) return 0;
    if (n <= filledTop_) {
        if (lnFactorials_.empty()) vb::Raise(vb::err::kSubscriptOutOfRange);
        return lnFactorials_[n + 1];
    }
    if (n >= 33) return LnGamma(n + 1.0L);
    if (lnFactorials_.empty()) vb::Raise(vb::err::kSubscriptOutOfRange);
    // ln i! = ln (i-1)! + ln i
    for (int i = filledTop_ + 1; i <= n; ++i) lnFactorials_[i + 1] = lnFactorials_[i] + std::log(Extended(i));
    filledTop_ = static_cast<int16_t>(n);
    return lnFactorials_[n + 1];
}

void CZValue::Quarn_FactorialInit() {
    ProcScope scope(ErrStack(), "Quarn_FactorialInit");
    lnFactorials_.assign(34, 0.0L);
    filledTop_ = 0;
    lnFactorials_[1] = 0;
}

double CZValue::Quarn_Binomial(int32_t N, int32_t k) {
    ProcScope scope(ErrStack(), "Quarn_Binomial");
    if (k < 0 || k > N) return 0;  // no way to choose them
    const int32_t nMinusK = N - k;
    return ToDouble(std::exp(LnFactorial(N) - LnFactorial(k) - LnFactorial(nMinusK)));
}

double CZValue::Quarn_Poisson(double dblMean, double dblLnMean, int32_t y) {
    ProcScope scope(ErrStack(), "Quarn_Poisson");
    if (y < 0) return 0;
    const Extended e = static_cast<Extended>(y) * dblLnMean - dblMean - LnFactorial(y);
    return Probability01(ToDouble(std::exp(e)));
}

// P(B <= k) = I_(1-p)(n - k, k + 1) (Abramowitz and Stegun 26.5.24), with
// 1 - p and p handed on apart so that neither is formed from the other. Two
// large parameters take their joint expansion, on the side of the smaller
// tail, with lambda = (n + 1) p - (k + 1) formed from p itself.
double CZValue::Quarn_BinomialLowerTail(int64_t n, int64_t k, double p) {
    ProcScope scope(ErrStack(), "Quarn_BinomialLowerTail");
    if (n < 0 || !(p >= 0 && p <= 1)) vb::Raise(vb::err::kInvalidProcedureCall);
    if (k < 0) return 0;
    if (k >= n || p == 0) return 1;
    if (p == 1) return 0;
    const Extended a = static_cast<Extended>(n - k), b = static_cast<Extended>(k) + 1;
    if (a >= kBothLargeFrom && b >= kBothLargeFrom) {
        // (n + 1) p to its last bit, as the rounded product and its error,
        // since lambda cancels most of it.
        const Extended trials = static_cast<Extended>(n) + 1;
        const Extended product = trials * p;
        const Extended lambda = (product - b) + std::fma(trials, static_cast<Extended>(p), -product);
        return Probability01(ToDouble(lambda >= 0 ? BetaBothLarge(a, b, lambda) : 1 - BetaBothLarge(b, a, -lambda)));
    }
    return Probability01(ToDouble(IncompleteBeta(a, b, 1 - static_cast<Extended>(p), p)));
}

// Q_KS(z) = 2 sum (-1)^(j-1) exp(-2 j^2 z^2), or for small z its equivalent
// 1 - sqrt(2 pi)/z sum exp(-(2j-1)^2 pi^2 / (8 z^2)), three terms of each.
double CZValue::Quarn_CalcKSProb(double z) {
    ProcScope scope(ErrStack(), "Quarn_CalcKSProb");
    RequireFinite(z, "test value");
    if (z < 0.27) return 1;
    if (z < 1) {
        constexpr double kPiSquaredOverEight = 1.2337005501361698273543113749845189;  // pi^2/8
        constexpr double kSqrtTwoPi = 2.5066282746310005024157652848110453;           // sqrt(2 pi)
        const double y = vb::Exp(-kPiSquaredOverEight / (z * z));
        return Probability01(PreciseDifference(1, kSqrtTwoPi * (y + std::pow(y, 9) + std::pow(y, 25)) / z));
    }
    if (z < 3.1) {
        const double x = vb::Exp(-2 * z * z);
        return Probability01(
            2 * (PreciseDifference(std::pow(x, 9), std::pow(x, 16)) + PreciseDifference(x, std::pow(x, 4))));
    }
    // Beyond, the second term is below 1e-25 of the first: the tail is
    // 2 exp(-2 z^2), formed in the extended type so that it keeps its digits
    // down to the smallest Double.
    const Extended zz = static_cast<Extended>(z) * z;
    return Probability01(ToDouble(2 * std::exp(-2 * zz)));
}
