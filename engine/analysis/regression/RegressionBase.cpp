#include "analysis/regression/RegressionBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "RunContext.h"
#include "StatsGeneral.h"
#include "analysis/regression/RegressionHeldRows.h"
#include "numeric/CZValue.h"
#include "numeric/Numerics.h"
#include "vb/Conversions.h"

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// A term whose part independent of the terms before it (1 - R^2 of it on
// them, the relative pivot of the factor) is below what the extended type
// resolves counts as a linear combination of them.
constexpr long double kCollinearTolerance = std::numeric_limits<long double>::epsilon();
// A residual sum of squares within what the factor's rounding can leave (a
// few units of the extended type in each row's residual) is an exact fit.
constexpr long double kExactFit = 1024;
// The group's held records stay in memory up to this many numbers (8 MB);
// the rest go to a temporary file, so memory stays bounded whatever the
// group size.
constexpr size_t kHeldInMemory = size_t(1) << 20;

// A deviation beyond a Double, in the extended type.
[[gnu::noinline]] long double BeyondDouble(const DecimalValue& x, const DecimalValue& shift, double& hi, double& lo) {
    const long double d = DecimalDeviationExtended(x, shift);
    hi = static_cast<double>(d);
    lo = 0;
    return d;
}

// x - shift as decimals (DecimalDeviation), to some 2^-105 of it: returned in
// the extended type for the factor, and as hi + lo for the sums, whose
// products would otherwise carry the extended type's rounding of each
// deviation (a weak term's coefficient among 100,000 records shows it). The
// binary difference and its exact error take in the corrections' difference
// by a second exact addition; a difference beyond a Double is the extended
// type's.
[[gnu::always_inline]] inline long double Deviation(const DecimalValue& x, const DecimalValue& shift, double& hi,
                                                    double& lo) {
    const double a = x.value, b = -shift.value;
    const double h = a + b;
    const double back = h - a;
    const double e = (a - (h - back)) + (b - back);
    const double l = e + (x.correction - shift.correction);
    hi = h + l;
    const double sumBack = hi - h;
    lo = (h - (hi - sumBack)) + (l - sumBack);
    if (std::isfinite(hi)) [[likely]]
        return static_cast<long double>(hi) + lo;
    return BeyondDouble(x, shift, hi, lo);
}

const char* const kFamilies[] = {"Coef_of_", "SE_of_", "Beta_of_", "t-Value_of_", "Prob_of_"};
enum Family { kCoef, kSe, kBeta, kT, kProb };

// The column of a coefficient family for term j (0: the intercept).
std::string CoefficientColumn(int family, int j, const std::vector<std::string>& labels) {
    if (j == 0) return family == kCoef ? std::string("Y-Intercept") : std::string(kFamilies[family]) + "Y-Intercept";
    return vb::LeftChars(std::string(kFamilies[family]) + labels[static_cast<size_t>(j - 1)], 64);
}

}  // namespace

CRegressBase::CRegressBase(RegressionShape shape) : shape_(std::move(shape)) {}
CRegressBase::~CRegressBase() = default;

std::string CRegressBase::Run(const std::string& OutTableName, const std::string& ResidualTblName,
                              const std::string& strUserTable, FieldNames& strFields, int16_t intGroupFields,
                              int16_t intNumFields, bool fWeightField, bool fAnova, bool fYInt, RunContext& Zantels) {
    ProcScope scope(ErrStack(), shape_.entryName);
    zantels_ = &Zantels;
    fields_ = &strFields;
    nG_ = intGroupFields;
    m_ = intNumFields;
    weighted_ = fWeightField;
    anova_ = fAnova;
    yInt_ = fYInt;
    yPos_ = static_cast<int16_t>(nG_ + m_ + 1);

    std::vector<int32_t> types, sizes;
    CZValue zvalue;
    return RunAnalysisPhases(
        Zantels, {.openSource = [&] { return Zantels.Quarn_InitDataTable(strUserTable, strFields, nG_, types, sizes); },
                  .createOutput =
                      [&] {
                          std::string result = CreateOutput(OutTableName, types, sizes);
                          if (!result.empty()) return result;
                          residual_ = !ResidualTblName.empty();
                          if (residual_) result = CreateResidual(ResidualTblName, types, sizes);
                          return result;
                      },
                  .readRecords =
                      [&] {
                          zvalue_ = &zvalue;
                          ReadRecords();
                          zvalue_ = nullptr;
                      },
                  .afterRecords =
                      [&] {
                          if (!residual_) return;
                          if (residualsDone_ > 0)
                              Zantels.Quarn_Msg(0, true, "Residual analysis record: " + std::to_string(residualsDone_));
                          Zantels.OutputRecordset2()->Close();
                      }});
}

std::string CRegressBase::CreateOutput(const std::string& OutTableName, const std::vector<int32_t>& types,
                                       const std::vector<int32_t>& sizes) {
    ProcScope scope(ErrStack(), "CreateOutput");
    RunContext& z = *zantels_;
    dao::TableDefPtr tdf = NewResultTable(z, OutTableName);
    countColumn_ = vb::LeftChars("Count_of_" + (*fields_)[static_cast<size_t>(yPos_)], 64);
    int16_t ordinal = BuildOutputFields(tdf, *fields_, types, sizes,
                                        {.groupFields = nG_,
                                         .dataField = shape_.perField,
                                         .count = countColumn_,
                                         .observations = weighted_,
                                         .missing = "Missing"});
    const int k = shape_.terms;
    for (int family = kCoef; family <= kProb; ++family) {
        if (yInt_ && family != kBeta)
            AddOutputField(tdf, CoefficientColumn(family, 0, shape_.termLabels), dao::dbDouble, ordinal, 0);
        for (int j = 1; j <= k; ++j)
            AddOutputField(tdf, CoefficientColumn(family, j, shape_.termLabels), dao::dbDouble, ordinal, 0);
    }
    AddRegressionFields(tdf, anova_ ? int16_t(-1) : int16_t(0), ordinal);
    return z.Quarn_CreateTable(tdf, true);
}

std::string CRegressBase::CreateResidual(const std::string& ResidualTblName, const std::vector<int32_t>& types,
                                         const std::vector<int32_t>& sizes) {
    ProcScope scope(ErrStack(), "CreateResidual");
    RunContext& z = *zantels_;
    const dao::DatabasePtr& db = z.OutputDatabase();
    dao::TableDefPtr tdf = NewResultTable(z, ResidualTblName);
    int16_t ordinal = BuildOutputFields(tdf, *fields_, types, sizes,
                                        {.groupFields = nG_, .dataField = shape_.perField, .observations = weighted_});
    residualDataFieldCol_ = shape_.perField ? nG_ + 1 : -1;
    residualObsCol_ = weighted_ ? ordinal - 1 : -1;
    residualFirstXCol_ = ordinal;
    if (shape_.perField) {
        AddOutputField(tdf, "X_Value", dao::dbDouble, ordinal, 0);
    } else {
        for (const std::string& name : shape_.residualXColumns) AddOutputField(tdf, name, dao::dbDouble, ordinal, 0);
    }
    residualYColumn_ = vb::LeftChars("Y:" + (*fields_)[static_cast<size_t>(yPos_)], 64);
    residualYCol_ = ordinal;
    AddOutputField(tdf, residualYColumn_, dao::dbDouble, ordinal, 0);
    residualEstimateCol_ = ordinal;
    AddOutputField(tdf, "Estimated_Y", dao::dbDouble, ordinal, 0);
    residualResidualCol_ = ordinal;
    AddOutputField(tdf, "Residual", dao::dbDouble, ordinal, 0);
    std::string result = z.Quarn_CreateTable(tdf, false);
    if (!result.empty()) return result;
    // Each residual row is written once, complete, through an append-only
    // record set over every column but the counter, which the table numbers
    // itself (a record set holding it would look up the next number for each
    // new row), in batches of many rows to a statement. Positions in it are
    // one less than in the table.
    std::string sql;
    for (const dao::FieldPtr& field : *tdf->Fields()) {
        if (field->Name() == "StatOutputID") continue;
        sql += (sql.empty() ? "SELECT " : ", ") + BracketName(field->Name());
    }
    sql += " FROM " + BracketName(ResidualTblName);
    z.OutputRecordset2(db->OpenRecordset(sql, dao::dbOpenDynaset, dao::dbAppendOnly | dao::dbAppendInBatches));
    for (int* column : {&residualDataFieldCol_, &residualObsCol_, &residualFirstXCol_, &residualYCol_,
                        &residualEstimateCol_, &residualResidualCol_})
        if (*column > 0) --*column;
    return result;
}

void CRegressBase::InitData() {
    const int k = shape_.terms;
    const int columns = k + (yInt_ ? 1 : 0);
    const size_t fieldsPerModel = shape_.perField ? 1 : static_cast<size_t>(k);
    models_.resize(shape_.perField ? static_cast<size_t>(m_) : 1);
    for (Model& model : models_) {
        model.qr.Reset(columns);
        model.gram.Reset(columns);
        model.used = 0;
        model.sw = 0;
        model.weights.Clear();
        model.started = false;
        model.xShift.assign(fieldsPerModel, DecimalValue());
        model.varies.assign(fieldsPerModel, false);
        model.yVaries = false;
        model.allVary = false;
    }
    if (held_) held_->Clear();
}

void CRegressBase::ReadRecords() {
    ProcScope scope(ErrStack(), "ReadRecords");
    row_.assign(static_cast<size_t>(shape_.terms) + 1, 0.0L);
    // The sums multiply up to 2 k values per field (the powers of d, or of
    // x and d through the origin) and 2 listwise: each within 2^(850 / that)
    // either way keeps every product, its error and its weight's share within
    // 2^+-903, which a Double's normal range holds over 2^31 rows.
    const double factors = shape_.perField ? 2.0 * shape_.terms * (yInt_ ? 1 : 2) : 2.0;
    largest_ = std::exp2(850 / factors);
    smallest_ = 1 / largest_;
    pairs_.assign(2 * (static_cast<size_t>(shape_.terms) + 2), 0.0);
    // With an intercept the deviations from the first record's values follow
    // the held record, each as two Doubles that hold it exactly, for the
    // fitted value: per field that of x after (field, x, y, w), listwise each
    // field's after (x1 .. xk, y, w).
    values_.assign(static_cast<size_t>(shape_.perField ? (yInt_ ? 6 : 4) : yInt_ ? 3 * m_ + 2 : m_ + 2), 0.0);
    if (residual_) held_ = std::make_unique<HeldRows>(values_.size(), kHeldInMemory);
    residualsDone_ = 0;
    residualsBegun_ = false;
    InitData();
    GroupWalker walk(*zantels_, *fields_, nG_, weighted_, static_cast<int16_t>(yPos_ + 1));
    GroupWalker::Handlers handlers;
    handlers.record = [&](double w) { CalcData(walk, w); };
    handlers.groupEnd = [&](const GroupValues& group, int32_t records) { WriteData(group, records); };
    handlers.groupStart = [&] { InitData(); };
    walk.Walk(handlers);
}

// The model's first record sets the shifts and the values the spread tests
// compare with.
void CRegressBase::StartModel(Model& model, const double* x, double y) {
    model.started = true;
    model.yShift = SplitDecimal(y);
    for (size_t j = 0; j < model.xShift.size(); ++j) model.xShift[j] = SplitDecimal(x[j]);
}

// Adds one record to the model's sums, or, once a record lies beyond what
// they hold, rotates it into the factor: x holds the record's field values
// (one per field of the model), y its dependent value.
void CRegressBase::AddRow(Model& model, const double* x, double y, double w) {
    if (!model.started) StartModel(model, x, y);
    const int k = shape_.terms;
    const size_t fields = model.xShift.size();
    if (!model.allVary) {
        bool all = true;
        for (size_t j = 0; j < fields; ++j) {
            if (x[j] != model.xShift[j].value) model.varies[j] = true;
            all = all && model.varies[j];
        }
        if (y != model.yShift.value) model.yVaries = true;
        model.allVary = all && model.yVaries;
    }
    ++model.used;
    model.sw += w;
    model.weights.Add(w);
    const long double wl = w;
    long double* t = row_.data();
    if (shape_.perField) {
        if (yInt_) {
            // 1, d, .., d^k against the deviation of y, both as decimals; d
            // held after x, y and w for the fitted value.
            const long double d = Deviation(SplitDecimal(x[0]), model.xShift[0], values_[4], values_[5]);
            double deviation[2];
            const long double dy = Deviation(SplitDecimal(y), model.yShift, deviation[0], deviation[1]);
            if (Summed(model, wl, Within(values_[4]) & Within(deviation[0]))) {
                // w (y - y0), exact but for the low part's product (none at
                // a weight of 1).
                WideExtended wy(deviation[0], deviation[1]);
                if (w != 1) {
                    wy = ExactProduct(wl, deviation[0]);
                    wy.lo += wl * deviation[1];
                }
                model.gram.IncludePowers(WideExtended(wl), wy, values_[4], values_[5], deviation);
                return;
            }
            long double power = 1;
            for (int j = 0; j <= k; ++j, power *= d) t[j] = power;
            model.qr.Include(wl, t, dy);
            return;
        }
        // x, x d, .., x d^(k-1) against y.
        const long double d = static_cast<long double>(x[0]) - model.xShift[0].value;
        const WideExtended wx = ExactProduct(wl, x[0]);
        const WideExtended lead = wx * static_cast<long double>(x[0]);
        const double dh = static_cast<double>(d);
        if (Summed(model, lead.hi, Within(x[0]) & Within(dh) & Within(y))) {
            model.gram.IncludePowers(lead, wx * static_cast<long double>(y), dh, static_cast<double>(d - dh), nullptr);
            model.gram.IncludeSquare(ExactProduct(wl, y), y, 0);
            return;
        }
        long double term = x[0];
        for (int j = 0; j < k; ++j, term *= d) t[j] = term;
        model.qr.Include(wl, t, y);
        return;
    }
    // The row for the sums as pairs, y last.
    double* hi = pairs_.data();
    double* lo = hi + pairs_.size() / 2;
    bool within = true;
    if (yInt_) {
        // The constant, then each field's deviation from the first record's,
        // held after the record's values, y and w for the fitted value.
        *hi++ = 1;
        *lo++ = 0;
        Deviation(SplitDecimal(y), model.yShift, hi[k], lo[k]);
        within = Within(hi[k]);
        for (int j = 0; j < k; ++j) {
            Deviation(SplitDecimal(x[j]), model.xShift[static_cast<size_t>(j)], hi[j], lo[j]);
            within &= Within(hi[j]);
            if (residual_) {
                double* deviation = values_.data() + k + 2 + 2 * j;
                deviation[0] = hi[j];
                deviation[1] = lo[j];
            }
        }
        hi = pairs_.data();
        lo = hi + pairs_.size() / 2;
    } else {
        for (int j = 0; j < k; ++j) {
            hi[j] = x[j];
            lo[j] = 0;
            within &= Within(x[j]);
        }
        hi[k] = y;
        lo[k] = 0;
        within &= Within(y);
    }
    const size_t columns = static_cast<size_t>(model.qr.Columns());
    if (Summed(model, wl, within)) {
        model.gram.Include(wl, hi, lo);
        return;
    }
    for (size_t j = 0; j < columns; ++j) t[j] = static_cast<long double>(hi[j]) + lo[j];
    model.qr.Include(wl, t, static_cast<long double>(hi[columns]) + lo[columns]);
}

bool CRegressBase::Summed(Model& model, long double weight, bool within) const {
    if (model.gram.HandedOver()) return false;
    if (within && model.gram.Takes(weight)) return true;
    model.gram.HandOver(model.qr);
    return false;
}

void CRegressBase::CalcData(GroupWalker& walk, double w) {
    if (!(w > 0)) return;
    double* v = values_.data();
    if (shape_.perField) {
        double y = 0;
        if (!walk.PresentValue(yPos_, y)) return;
        for (int16_t f = 1; f <= m_; ++f) {
            double x = 0;
            const int16_t position = static_cast<int16_t>(nG_ + f);
            if (!walk.PresentValue(position, x)) continue;
            AddRow(models_[static_cast<size_t>(f - 1)], &x, y, w);
            if (residual_) {
                v[0] = f;
                v[1] = x;
                v[2] = y;
                v[3] = w;
                held_->Append(v);
            }
        }
        return;
    }
    // Listwise: every X and then Y must be present.
    for (int j = 0; j < m_; ++j) {
        if (!walk.PresentValue(static_cast<int16_t>(nG_ + j + 1), v[j])) return;
    }
    if (!walk.PresentValue(yPos_, v[m_])) return;
    v[m_ + 1] = w;
    AddRow(models_[0], v, v[m_], w);
    if (residual_) held_->Append(v);
}

// A residual row's Observations: the records its weight stands for, the
// whole part of the weight (2.7 stands for 2), in every kind of regression.
double CRegressBase::ResidualObservations(double w) const { return std::floor(w); }

void CRegressBase::WriteData(const GroupValues& group, int32_t groupRecords) {
    ProcScope scope(ErrStack(), "WriteData");
    sets_.resize(models_.size());
    if (shape_.perField) {
        for (int16_t f = 1; f <= m_; ++f)
            WriteRow(models_[static_cast<size_t>(f - 1)], group, groupRecords, static_cast<int16_t>(nG_ + f),
                     static_cast<size_t>(f - 1));
    } else {
        WriteRow(models_[0], group, groupRecords, 0, 0);
    }
    if (residual_) WriteResiduals(group);
}

CRegressBase::Fit CRegressBase::FitModel(const Model& model, int16_t k, bool fYInt, int spreadTerms) const {
    Fit fit;
    const int first = fYInt ? 1 : 0;  // the first term's column
    // The degrees of freedom from the weights' exact sum (decimal weights
    // do not add up exactly in any binary type).
    ExactSum df = model.weights;
    df.Add(-(k + first));
    const ExactSum parts = df.Expanded();
    const double* part = nullptr;
    WideExtended wide;
    for (int i = parts.Parts(part); i-- > 0;) wide = wide + WideExtended(part[i]);
    fit.df = df.Value();
    fit.dfExtended = wide.Value();
    if (!std::isfinite(fit.dfExtended)) fit.dfExtended = model.sw - k - first;
    ExactSum total = model.weights;
    total.Add(-first);
    fit.totalDf = total.Value();
    if (!(fit.df > 0)) return fit;
    if (!Estimable(model, k, first, spreadTerms)) return fit;
    std::vector<long double> b;
    if (!model.qr.Solve(b)) return fit;
    Refine(model, fit);
    if (!FitSums(model, k, first, fit)) return fit;
    fit.ok = FitCoefficients(model, k, fYInt, fit);
    return fit;
}

bool CRegressBase::Estimable(const Model& model, int16_t k, int first, int spreadTerms) {
    const GivensLeastSquares& qr = model.qr;
    const int p = qr.Columns();
    (void)k;
    // y and the terms that must vary.
    if (!model.yVaries) return false;
    for (int j = 0; j < spreadTerms; ++j)
        if (!model.varies[static_cast<size_t>(j)]) return false;
    // Collinear terms: a pivot that is not above the extended type's
    // resolution of its column's sum of squares (about its mean with an
    // intercept) is rounding noise.
    for (int j = first; j < p; ++j) {
        const long double ss = qr.ColumnSs(j, first);
        if (!(ss > 0) || !(qr.D(j) > 0) || !(qr.D(j) >= ss * kCollinearTolerance)) return false;
    }
    return !(first == 1 && !(qr.D(0) > 0));
}

bool CRegressBase::FitSums(const Model& model, int16_t k, int first, Fit& fit) {
    const GivensLeastSquares& qr = model.qr;
    const int p = qr.Columns();
    // Sums of squares from the factor: the explained part from Q'y, the
    // residual part left over.
    long double sse = qr.ResidualSs();
    long double regression = 0;
    for (int i = first; i < p; ++i) regression += qr.D(i) * qr.Theta(i) * qr.Theta(i);
    // Each row's rounding counts at the weight it keeps once the rows
    // before it are rotated in: light records among heavy ones (1e-300 beside
    // 3e300) leave a residual sum of squares of their own size, which is no
    // rounding of the heavy ones.
    const bool exactFit = sse <= kExactFit * qr.RoundingSs();
    if (exactFit) sse = 0;
    long double sst = regression + sse;
    if (fit.refined) {
        // The factor's sums lose digits as its columns approach one another
        // (powers of x); the WideExtended sums and the refined solution a do
        // not. The residual sum is y'Wy - 2 a'X'Wy + a'X'WX a, which is
        // stationary at the solution, so a's last digits hardly move it; the
        // total is y'Wy, less (1'Wy)^2 / 1'W1 with an intercept.
        const WideGram& gram = model.gram;
        const std::vector<WideExtended>& a = fit.solution;
        const WideExtended yy = gram.Square();
        WideExtended cross, quadratic;
        long double size = std::fabs(yy.hi);  // the magnitude of the terms that cancel
        for (int i = 0; i < p; ++i) {
            const WideExtended ai = a[static_cast<size_t>(i)];
            const WideExtended right = ai * gram.Right(i);
            WideExtended row;
            long double rowSize = 0;
            for (int j = 0; j < p; ++j) {
                const WideExtended term = gram.Gram(i, j) * a[static_cast<size_t>(j)];
                row = row + term;
                rowSize += std::fabs(term.hi);
            }
            cross = cross + right;
            quadratic = quadratic + ai * row;
            size += 2 * std::fabs(right.hi) + std::fabs(ai.hi) * rowSize;
        }
        const WideExtended residual = (yy - (cross + cross)) + quadratic;
        const WideExtended total = first == 1 ? yy - gram.Right(0) * (gram.Right(0) / gram.Gram(0, 0)) : yy;
        // A residual within the sums' own rounding is a fit exact but for
        // the data's rounding.
        const long double trusted = size * 0x1p-96L;
        if (total.hi > trusted) {
            sst = total.Value();
            sse = residual.hi > trusted ? residual.Value() : 0;
            regression = (total - WideExtended(sse)).Value();
        }
    }
    fit.sse = sse;
    fit.regressionSs = regression;
    fit.sst = sst;
    if (!(fit.sst > 0)) return false;
    fit.r2 = regression / fit.sst;
    // W - k - 1, from the exact sum of weights.
    const long double denominator = fit.dfExtended + first - 1;
    if (denominator > 0) {
        fit.adjusted = true;
        fit.adjustedR2 = fit.r2 - sse / fit.sst * k / denominator;
    }
    return true;
}

namespace {

// The Double nearest a WideExtended number.
double Nearest(const WideExtended& v) {
    const double d = static_cast<double>(v.hi);
    return static_cast<double>(static_cast<long double>(d) + ((v.hi - static_cast<long double>(d)) + v.lo));
}

// (-x0)^e and the binomial coefficients of (d + x0)^i, for the change from
// powers of d = x - x0 to powers of x.
long double Binomial(int n, int r) {
    long double c = 1;
    for (int i = 1; i <= r; ++i) c = c * static_cast<long double>(n - r + i) / static_cast<long double>(i);
    return std::round(c);
}

WideExtended Power(const WideExtended& x, int e) {
    WideExtended p(1);
    for (int i = 0; i < e; ++i) p = p * x;
    return p;
}

WideExtended Dot(const std::vector<WideExtended>& a, const std::vector<WideExtended>& b) {
    WideExtended s;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].hi != 0 && b[i].hi != 0) s = s + a[i] * b[i];
    return s;
}

}  // namespace

void CRegressBase::TermOfBasis(const Model& model, int j, std::vector<WideExtended>& t, WideExtended& offset) const {
    const size_t p = static_cast<size_t>(model.qr.Columns());
    t.assign(p, WideExtended());
    offset = WideExtended();
    if (yInt_ && j == 0) offset = ExactSum2(model.yShift.value, model.yShift.correction);
    if (shape_.perField) {
        // Sum over i of a_i (x - x0)^i: the coefficient of x^m is the sum over
        // i >= m of a_i C(i, m) (-x0)^(i - m). Through the origin the basis is
        // x (x - x0)^i and term j is x^(m + 1).
        const int m = yInt_ ? j : j - 1;
        const WideExtended minusX0 = yInt_ ? -ExactSum2(model.xShift[0].value, model.xShift[0].correction)
                                           : WideExtended(-static_cast<long double>(model.xShift[0].value));
        WideExtended power(1);
        for (size_t i = static_cast<size_t>(m); i < p; ++i) {
            t[i] = power * Binomial(static_cast<int>(i), m);
            power = power * minusX0;
        }
        return;
    }
    if (!yInt_) {
        t[static_cast<size_t>(j - 1)] = WideExtended(1);
        return;
    }
    if (j > 0) {
        t[static_cast<size_t>(j)] = WideExtended(1);
        return;
    }
    // b0 = y0 + a_0 - the sum over the fields of a_j x0_j.
    t[0] = WideExtended(1);
    for (size_t f = 1; f < p; ++f) t[f] = -ExactSum2(model.xShift[f - 1].value, model.xShift[f - 1].correction);
}

void CRegressBase::ColumnOfBasis(const Model& model, int j, std::vector<WideExtended>& c) const {
    const size_t p = static_cast<size_t>(model.qr.Columns());
    c.assign(p, WideExtended());
    if (!shape_.perField) {
        c[static_cast<size_t>(yInt_ ? j : j - 1)] = WideExtended(1);
        return;
    }
    // x^m = (d + x0)^m: C(m, i) x0^(m - i) d^i; through the origin
    // x^j = x (d + x0)^(j - 1).
    const int m = yInt_ ? j : j - 1;
    const WideExtended x0 = yInt_ ? ExactSum2(model.xShift[0].value, model.xShift[0].correction)
                                  : WideExtended(static_cast<long double>(model.xShift[0].value));
    for (int i = 0; i <= m; ++i) c[static_cast<size_t>(i)] = Power(x0, m - i) * Binomial(m, i);
}

void CRegressBase::Refine(const Model& model, Fit& fit) {
    const GivensLeastSquares& qr = model.qr;
    const WideGram& gram = model.gram;
    const size_t P = static_cast<size_t>(qr.Columns());
    fit.refined = gram.HoldsEveryRow();
    if (fit.refined) {
        std::vector<WideExtended> right(P);
        for (size_t i = 0; i < P; ++i) right[i] = gram.Right(static_cast<int>(i));
        gram.Solve(qr, right, fit.solution);
        return;
    }
    std::vector<long double> factored;
    qr.Solve(factored);
    fit.solution.assign(factored.begin(), factored.end());
}

bool CRegressBase::FitCoefficients(const Model& model, int16_t k, bool fYInt, Fit& fit) const {
    const GivensLeastSquares& qr = model.qr;
    const WideGram& gram = model.gram;
    const size_t P = static_cast<size_t>(qr.Columns());
    const bool refined = fit.refined;
    const long double scale = fit.sse / fit.dfExtended;
    std::vector<WideExtended> t, z, c, gc;
    WideExtended offset;
    // Coefficient j: t'a (plus y0 for the intercept), its variance
    // sigma^2 t'(X'WX)^-1 t.
    const auto coefficient = [&](int j, long double& value, double& written, long double& variance) {
        TermOfBasis(model, j, t, offset);
        const WideExtended b = offset + Dot(t, fit.solution);
        value = b.Value();
        written = Nearest(b);
        gram.Solve(qr, t, z);
        variance = scale * Dot(t, z).Value();
        return std::isfinite(value);
    };
    fit.coef.resize(static_cast<size_t>(k));
    fit.coefWritten.resize(static_cast<size_t>(k));
    fit.variance.resize(static_cast<size_t>(k));
    fit.beta.resize(static_cast<size_t>(k));
    for (int j = 1; j <= k; ++j) {
        const size_t at = static_cast<size_t>(j - 1);
        // A coefficient beyond a Double is left empty; the fit's other
        // measures stand.
        if (!coefficient(j, fit.coef[at], fit.coefWritten[at], fit.variance[at])) return false;
        // The term's sum of squares (about its mean with an intercept) over
        // that of y.
        ColumnOfBasis(model, j, c);
        WideExtended ss;
        if (refined) {
            gc.assign(P, WideExtended());
            for (size_t r = 0; r < P; ++r)
                for (size_t q = 0; q < P; ++q)
                    if (c[q].hi != 0) gc[r] = gc[r] + gram.Gram(static_cast<int>(r), static_cast<int>(q)) * c[q];
            ss = Dot(c, gc);
            if (fYInt) {
                const WideExtended g0 = gc[0];
                ss = ss - g0 * (g0 / gram.Gram(0, 0));
            }
        } else {
            // From the factor: the sum over its rows of D(i) (Rbar c)(i)^2,
            // the constant's row left out with an intercept.
            long double sum = 0;
            for (size_t r = fYInt ? 1 : 0; r < P; ++r) {
                long double u = 0;
                for (size_t q = r; q < P; ++q) u += qr.Rbar(static_cast<int>(r), static_cast<int>(q)) * c[q].Value();
                sum += qr.D(static_cast<int>(r)) * u * u;
            }
            ss = WideExtended(sum);
        }
        const long double ratio = ss.Value() / fit.sst;
        fit.beta[at] = ratio > 0 ? static_cast<double>(std::sqrt(ratio) * fit.coef[at]) : kNoValue;
    }
    if (fYInt) {
        if (!coefficient(0, fit.intercept, fit.interceptWritten, fit.interceptVariance)) return false;
    }
    return true;
}

void CRegressBase::WriteRow(Model& model, const GroupValues& group, int32_t groupRecords, int16_t dataField,
                            size_t setAt) {
    const dao::RecordsetPtr& rs = zantels_->OutputRecordset();
    const int k = shape_.terms;
    rs->AddNew();
    WriteGroupValues(rs, *fields_, group,
                     {.groupFields = nG_,
                      .dataFieldOf = dataField,
                      .count = countColumn_,
                      .countValue = model.weights.Value(),
                      .observations = weighted_,
                      .missing = "Missing",
                      .rows = groupRecords,
                      .observed = model.used});
    const int spreadTerms = shape_.perField ? 1 : k;
    if (!model.gram.HandedOver()) model.gram.Factor(model.qr);
    const Fit fit = FitModel(model, static_cast<int16_t>(k), yInt_, spreadTerms);
    CoefficientSet& set = sets_[setAt];
    set.valid = fit.ok;
    set.y0 = ExactSum2(model.yShift.value, model.yShift.correction);
    if (fit.ok) {
        WriteFitMeasures(rs, fit);
        WriteCoefficients(rs, fit, set);
    }
    rs->Update();
}

void CRegressBase::WriteFitMeasures(const dao::RecordsetPtr& rs, const Fit& fit) {
    const int k = shape_.terms;
    const auto D = [](long double v) { return static_cast<double>(v); };
    const double r2 = D(fit.r2);
    if (r2 > 0 || (shape_.multipleRAtZero && r2 == 0)) SetIfFinite(rs, "Multiple_R", D(std::sqrt(fit.r2)));
    SetIfFinite(rs, "R-Square", r2);
    if (fit.adjusted) SetIfFinite(rs, "Adj_R-Square", D(fit.adjustedR2));
    const long double residualMs = fit.sse / fit.dfExtended;
    SetIfFinite(rs, "StdError_of_Estimate", D(std::sqrt(residualMs)));
    if (!anova_) return;
    SetIfFinite(rs, "Regression_DF", k);
    SetIfFinite(rs, "Residual_DF", fit.df);
    SetIfFinite(rs, "Total_DF", fit.totalDf);
    SetIfFinite(rs, "Regression_SS", D(fit.regressionSs));
    SetIfFinite(rs, "Residual_SS", D(fit.sse));
    SetIfFinite(rs, "Total_SS", D(fit.sst));
    const long double regressionMs = fit.regressionSs / k;
    SetIfFinite(rs, "Regression_MS", D(regressionMs));
    SetIfFinite(rs, "Residual_MS", D(residualMs));
    if (fit.sse > 0) {
        const double f = D(regressionMs / residualMs);
        if (std::isfinite(f)) {
            SetIfFinite(rs, "F-Value", f);
            SetIfFinite(rs, "Prob", zvalue_->Quarn_CalcProb("F", f, k, fit.df));
        }
    }
}

void CRegressBase::WriteCoefficients(const dao::RecordsetPtr& rs, const Fit& fit, CoefficientSet& set) {
    const int k = shape_.terms;
    const auto column = [&](int family, int j) { return CoefficientColumn(family, j, shape_.termLabels); };
    const auto D = [](long double v) { return static_cast<double>(v); };
    // A standard error only from a variance not below 0, a t value only from
    // a standard error above 0.
    // t from the coefficient as written, or as fitted where that is beyond a
    // Double or below its normal numbers (and so is its standard error).
    const auto coefficient = [&](int j, long double b, double written, long double variance) {
        SetIfFinite(rs, column(kCoef, j), written);
        if (!(variance >= 0)) return;
        const double se = D(std::sqrt(variance));
        SetIfFinite(rs, column(kSe, j), se);
        if (!(variance > 0)) return;
        const double t = D((std::isnormal(written) ? static_cast<long double>(written) : b) / std::sqrt(variance));
        if (!std::isfinite(t)) return;
        SetIfFinite(rs, column(kT, j), t);
        SetIfFinite(rs, column(kProb, j), zvalue_->Quarn_CalcProb("T", t, fit.df, 0));
    };
    set.solution = fit.solution;
    set.terms.resize(fit.solution.size());
    for (size_t i = 0; i < fit.solution.size(); ++i) set.terms[i] = fit.solution[i].Value();
    if (yInt_) coefficient(0, fit.intercept, fit.interceptWritten, fit.interceptVariance);
    // Residuals only from coefficients a Double holds.
    if (yInt_ && !std::isfinite(fit.interceptWritten)) set.valid = false;
    for (int j = 1; j <= k; ++j) {
        const size_t at = static_cast<size_t>(j - 1);
        if (!std::isfinite(fit.coefWritten[at])) set.valid = false;
        coefficient(j, fit.coef[at], fit.coefWritten[at], fit.variance[at]);
        SetIfFinite(rs, column(kBeta, j), fit.beta[at]);
    }
}

// The group's residual rows, each written once and complete, from the
// records held while it was read and the coefficients just written: a
// field whose fit failed writes none.
void CRegressBase::WriteResiduals(const GroupValues& group) {
    ProcScope scope(ErrStack(), "CalcResiduals");
    RunContext& z = *zantels_;
    // The residual rows follow each group's fit rather than a pass of their
    // own: the stage is announced once, before the first group's rows.
    if (!residualsBegun_) {
        z.Quarn_Msg(0, true, "Performing residual analysis");
        residualsBegun_ = true;
    }
    const dao::RecordsetPtr& res = z.OutputRecordset2();
    std::vector<vb::Variant> names;
    if (shape_.perField) {
        for (int16_t f = 1; f <= m_; ++f) names.emplace_back((*fields_)[static_cast<size_t>(nG_ + f)]);
    }
    // The record set's fields, looked up once.
    const dao::FieldsPtr fields = res->Fields();
    std::vector<dao::Field*> column;
    for (int32_t i = 0; i < fields->Count(); ++i) column.push_back(fields->Item(i).get());
    held_->ForEach([&](const double* v) { WriteResidualRow(res, column, group, names, v); });
}

void CRegressBase::WriteResidualRow(const dao::RecordsetPtr& res, const std::vector<dao::Field*>& column,
                                    const GroupValues& group, const std::vector<vb::Variant>& names, const double* v) {
    RunContext& z = *zantels_;
    const int k = shape_.terms;
    const auto setFinite = [](dao::Field* field, double value) {
        if (std::isfinite(value)) field->Value(vb::Variant(value));
    };
    const size_t model = shape_.perField ? static_cast<size_t>(v[0]) - 1 : 0;
    const CoefficientSet& set = sets_[model];
    if (!set.valid) return;
    res->AddNew();
    for (int16_t i = 1; i <= nG_; ++i) {
        const vb::Variant& value = group[static_cast<size_t>(i)];
        if (!value.IsNull()) column[static_cast<size_t>(i - 1)]->Value(value);
    }
    double y = 0, w = 0;
    if (shape_.perField) {
        column[static_cast<size_t>(residualDataFieldCol_)]->Value(names[model]);
        y = v[2];
        w = v[3];
        column[static_cast<size_t>(residualFirstXCol_)]->Value(vb::Variant(v[1]));
    } else {
        for (int j = 0; j < k; ++j) column[static_cast<size_t>(residualFirstXCol_ + j)]->Value(vb::Variant(v[j]));
        y = v[k];
        w = v[k + 1];
    }
    // The fitted value from the fit in its model's basis: the coefficients
    // of the powers of x cancel one another where x is far from 0.
    const double estimated = Nearest(Fitted(models_[model], set, shape_.perField ? v + 1 : v));
    if (weighted_) column[static_cast<size_t>(residualObsCol_)]->Value(vb::Variant(ResidualObservations(w)));
    column[static_cast<size_t>(residualYCol_)]->Value(vb::Variant(y));
    setFinite(column[static_cast<size_t>(residualEstimateCol_)], estimated);
    if (std::isfinite(estimated))
        // The written estimate is formed, not typed: Y less it in binary is
        // their exact difference rounded once, no digit of either cut.
        setFinite(column[static_cast<size_t>(residualResidualCol_)], y - estimated);
    res->Update();
    ++residualsDone_;
    // Shown on every fifth row only: spare the text on the others.
    if (residualsDone_ % 5 == 0)
        z.Quarn_Msg(residualsDone_, false, "Residual analysis record: " + std::to_string(residualsDone_));
}

WideExtended CRegressBase::Fitted(const Model& model, const CoefficientSet& set, const double* x) const {
    // The terms in the design's basis are of the fitted value's own size, so
    // the extended type sums them with digits to spare; only y0 is added in
    // WideExtended arithmetic.
    const std::vector<WideExtended>& a = set.solution;
    const long double* terms = set.terms.data();
    const size_t p = a.size();
    // y0 + sum, its low part taken in after the exact sum of the high parts.
    const auto plusY0 = [&set](long double sum) {
        WideExtended s = wideext::TwoSum(set.y0.hi, sum);
        s.lo += set.y0.lo;
        return wideext::QuickTwoSum(s.hi, s.lo);
    };
    if (shape_.perField) {
        if (yInt_) {
            // y0 + the sum of a_i d^i, by Horner's rule, d held after x, y
            // and w.
            const long double d = static_cast<long double>(x[3]) + x[4];
            long double sum = 0;
            for (size_t i = p; i-- > 0;) sum = sum * d + terms[i];
            return plusY0(sum);
        }
        const long double d = static_cast<long double>(x[0]) - model.xShift[0].value;
        long double sum = 0;
        for (size_t i = p; i-- > 0;) sum = sum * d + terms[i];
        return ExactProduct(sum, x[0]);
    }
    if (yInt_) {
        // The deviations held after the record's values, y and w.
        const double* deviation = x + (p - 1) + 2;
        long double sum = terms[0];
        for (size_t j = 1; j < p; ++j, deviation += 2)
            sum += terms[j] * (static_cast<long double>(deviation[0]) + deviation[1]);
        return plusY0(sum);
    }
    // Through the origin the fields as they are, whose terms may cancel.
    WideExtended sum;
    for (size_t j = 0; j < p; ++j) sum = sum + a[j] * static_cast<long double>(x[j]);
    return sum;
}
