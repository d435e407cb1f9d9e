// The machinery the three regression classes share: the output and residual
// tables, the least-squares fit of each model (the weighted sums of the
// design in a basis taken about the model's first record, to some 106 bits,
// their factor formed when the group ends, and the factor's solution refined
// against them), the writer of coefficients, measures of fit and the
// analysis-of-variance columns, and the residual rows, written
// once each when their group's fit is known, their fitted values from the
// refined solution in that basis.
//
// Two shapes of model are fitted:
// - per field (simple and polynomial regression): every independent field of
//   a group gets a fit of its own on the powers 1..n of that one field, a
//   row of its own (with "DataField") and residual rows of its own; a
//   missing x drops the record for that field only;
// - listwise (multiple regression): one fit of Y on all independent fields
//   together per group, one row per group, one residual row per record used;
//   a missing value in any field drops the record.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GroupWalker.h"
#include "analysis/AnalysisEntries.h"
#include "dao/Dao.h"
#include "numeric/DecimalDeviation.h"
#include "numeric/LeastSquares.h"
#include "numeric/WideLeastSquares.h"
#include "numeric/Numerics.h"
#include "vb/Variant.h"

class RunContext;
class CZValue;
class HeldRows;

// What tells one regression class from another.
struct RegressionShape {
    // The entry's name on the error stack.
    std::string entryName;
    // Per field (true) or listwise (false).
    bool perField = true;
    // Coefficients besides the intercept: the order of a polynomial, 1 for a
    // straight line, the number of independent fields listwise.
    int16_t terms = 1;
    // Stems of the coefficient columns: "Coef_of_" + stem and alike.
    std::vector<std::string> termLabels;
    // Listwise: the residual table's X columns.
    std::vector<std::string> residualXColumns;
    // Multiple_R is written for R-Square = 0 too (simple regression).
    bool multipleRAtZero = false;
};

class CRegressBase {
public:
    explicit CRegressBase(RegressionShape shape);
    virtual ~CRegressBase();
    CRegressBase(const CRegressBase&) = delete;
    CRegressBase& operator=(const CRegressBase&) = delete;

    // The whole run: sorted source, both tables, and the record loop in one
    // transaction, which writes each group's output rows and residual rows as
    // the group ends. Returns "" or the error text.
    std::string Run(const std::string& OutTableName, const std::string& ResidualTblName,
                    const std::string& strUserTable, FieldNames& strFields, int16_t intGroupFields,
                    int16_t intNumFields, bool fWeightField, bool fAnova, bool fYInt, RunContext& Zantels);

private:
    // One model's running fit: the design's weighted sums to some 106 bits,
    // with what the measures of fit need beside them, and the factor of the
    // design, formed from the sums when the group ends. A record the sums
    // cannot hold (a weight more than 1e16 from the others, a value whose
    // products leave a Double's range) hands the rows so far over to the
    // factor, formed then, which rotates in that record and every later one.
    // The design's columns, with d = x - x0 the deviation from the model's
    // first record (its decimal with an intercept):
    // - per field with an intercept: 1, d, d^2, .., d^n, against y - y0;
    // - per field through the origin: x, x d, .., x d^(n-1) (which span the
    //   powers x .. x^n), against y;
    // - listwise: 1, d1, .., dk against y - y0; through the origin the
    //   fields as they are, against y.
    // Powers of x far from 0 are nearly collinear; powers of d are not.
    struct Model {
        GivensLeastSquares qr;
        WideGram gram;
        int32_t used = 0;                  // records used
        long double sw = 0;                // sum of weights
        ExactSum weights;                  // the same held exactly: the count written
        bool started = false;              // the shifts are set
        std::vector<DecimalValue> xShift;  // listwise: one per field; per field: x
        DecimalValue yShift;
        std::vector<bool> varies;  // a field's value differs from its first
        bool yVaries = false;
        bool allVary = false;  // y and every field: no record need look again
    };

    // The statistics of one fitted model.
    struct Fit {
        bool ok = false;
        double df = 0, totalDf = 0;  // rounded once from the exact sum of weights
        long double dfExtended = 0;  // the residual degrees of freedom to the extended type's digits
        long double sst = 0, sse = 0, regressionSs = 0, r2 = 0, adjustedR2 = 0;
        bool adjusted = false;
        std::vector<long double> coef;  // 1..k at 0..k-1
        long double intercept = 0;
        std::vector<double> coefWritten;  // the same rounded once to Double
        double interceptWritten = 0;
        std::vector<WideExtended> solution;  // the refined solution in the design's basis
        bool refined = false;                // refined against sums that hold every row
        std::vector<long double> variance;   // per term
        long double interceptVariance = 0;
        std::vector<double> beta;  // NaN where not defined
    };
    // Fits a model of k terms whose record rows have been included; spreadTerms
    // of its fields (from the first) must vary.
    Fit FitModel(const Model& model, int16_t k, bool fYInt, int spreadTerms) const;
    // Whether y and the terms that must vary do, and no term is collinear with
    // those before it.
    static bool Estimable(const Model& model, int16_t k, int first, int spreadTerms);
    // The solution in the design's basis, refined against the WideExtended
    // sums where they hold every row, else the factor's own.
    static void Refine(const Model& model, Fit& fit);
    // The fit's sums of squares and R-Square; false when y has no variation.
    static bool FitSums(const Model& model, int16_t k, int first, Fit& fit);
    // The coefficients of the powers of x (per field) or of the fields
    // (listwise), with their variances and betas, from the refined solution;
    // false on one that is not finite.
    bool FitCoefficients(const Model& model, int16_t k, bool fYInt, Fit& fit) const;
    // The coefficient of term j (0: the intercept) as offset + t'a, a the
    // solution in the design's basis (offset: y0 for the intercept, else 0).
    void TermOfBasis(const Model& model, int j, std::vector<WideExtended>& t, WideExtended& offset) const;
    // Term j (1..k) as a combination c of the design's columns (its values
    // at each record).
    void ColumnOfBasis(const Model& model, int j, std::vector<WideExtended>& c) const;
    struct CoefficientSet;
    // The fitted value of a held record from its model's refined solution.
    WideExtended Fitted(const Model& model, const CoefficientSet& set, const double* x) const;

    std::string CreateOutput(const std::string& OutTableName, const std::vector<int32_t>& types,
                             const std::vector<int32_t>& sizes);
    std::string CreateResidual(const std::string& ResidualTblName, const std::vector<int32_t>& types,
                               const std::vector<int32_t>& sizes);
    void ReadRecords();
    void InitData();
    void CalcData(GroupWalker& walk, double w);
    void WriteData(const GroupValues& group, int32_t groupRecords);
    void WriteRow(Model& model, const GroupValues& group, int32_t groupRecords, int16_t dataField, size_t setAt);
    void WriteFitMeasures(const dao::RecordsetPtr& rs, const Fit& fit);
    void WriteResiduals(const GroupValues& group);

    void StartModel(Model& model, const double* x, double y);
    void AddRow(Model& model, const double* x, double y, double w);
    // Whether a row of this weight (as the sums take it) goes to the sums;
    // within: its values' products stay in a Double's range. Otherwise the
    // factor takes it, and the rows before it are handed over.
    bool Summed(Model& model, long double weight, bool within) const;
    // A value whose every product in the sums stays in a Double's normal
    // range: 0, or within smallest_ .. largest_ in size.
    bool Within(double v) const {
        const double a = std::fabs(v);
        return a == 0 || (a >= smallest_ && a <= largest_);
    }
    double smallest_ = 0, largest_ = 0;
    double ResidualObservations(double w) const;

    RegressionShape shape_;
    RunContext* zantels_ = nullptr;
    FieldNames* fields_ = nullptr;
    int16_t nG_ = 0;    // group fields
    int16_t m_ = 0;     // independent fields
    int16_t yPos_ = 0;  // the dependent field's position
    bool weighted_ = false;
    bool anova_ = false;
    bool yInt_ = false;
    bool residual_ = false;
    std::string countColumn_;
    std::string residualYColumn_;
    std::vector<Model> models_;     // one per field (per field) or one (listwise)
    std::vector<long double> row_;  // scratch design row
    std::vector<double> pairs_;     // the same with y as pairs hi + lo: the high parts, then the low
    std::vector<double> values_;    // scratch record values
    CZValue* zvalue_ = nullptr;
    // The coefficients written for each model of the group, for its residuals.
    struct CoefficientSet {
        bool valid = false;
        std::vector<WideExtended> solution;  // the fit in its model's basis
        std::vector<long double> terms;      // the same in the extended type
        WideExtended y0;                     // the model's first y, as a decimal
    };
    std::vector<CoefficientSet> sets_;
    void WriteCoefficients(const dao::RecordsetPtr& rs, const Fit& fit, CoefficientSet& set);
    // One held record's residual row, when its model's fit succeeded.
    void WriteResidualRow(const dao::RecordsetPtr& res, const std::vector<dao::Field*>& column,
                          const GroupValues& group, const std::vector<vb::Variant>& names, const double* v);
    // The group's used records, held until its fit is known: per field
    // (field, x, y, w), listwise (x1..xk, y, w).
    std::unique_ptr<HeldRows> held_;
    int32_t residualsDone_ = 0;
    bool residualsBegun_ = false;  // "Performing residual analysis" shown
    // Residual rows: column positions in OutputRecordset2.
    int residualDataFieldCol_ = -1, residualObsCol_ = -1, residualFirstXCol_ = -1, residualYCol_ = -1;
    int residualEstimateCol_ = -1, residualResidualCol_ = -1;
};
