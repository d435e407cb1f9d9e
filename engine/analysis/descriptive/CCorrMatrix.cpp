// Correlation matrix: within each group, every pair of the analysed fields
// over the records where both values are valid (pairwise), one row per
// chosen measure and field, one column per field.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "AnalysisPhases.h"
#include "ErrorStack.h"
#include "GroupWalker.h"
#include "RunContext.h"
#include "StatsGeneral.h"
#include "analysis/AnalysisEntries.h"
#include "analysis/ValueAsRead.h"
#include "analysis/descriptive/MatrixMeasures.h"
#include "numeric/CZValue.h"
#include "numeric/PairedDifferences.h"
#include "numeric/WeightedMoments.h"
#include "vb/Conversions.h"

namespace {

class CCorrMatrix {
public:
    std::string Quarn_Matrix(const std::string& OutTableName, const std::string& strUserTable, FieldNames& strFields,
                             int16_t intGroupFields, int16_t intNumFields, int16_t intWeightField_b,
                             const std::string& strTTestTail, const std::string& strOptions, RunContext& Zantels);

private:
    void CalcData(const GroupWalker& walk, double w);
    // The record's values in x_ with the corrections of integers beyond 2^53 (see ValueAsRead.h).
    [[gnu::noinline]] void ReadAgainAsRead(const GroupWalker& walk);
    // Adds the record's values read into x_ and ok_ to the fields' sums;
    // false, adding nothing, where a weight or deviation is outside their range.
    bool AddToSums(double w);
    // The pair at a cell read as stored from now on.
    void Untyped(size_t cell) {
        typedPairs_ -= typed_[cell];
        typed_[cell] = 0;
    }
    // The pair (i, j), i <= j, from the sums.
    WeightedCoMoments::Sums PairSums(int i, int j) const;
    // Hands the sums so far to the pairs' own moments, which take every
    // record from then on.
    void SumsToPairs();
    std::string CreateOutput(const std::string& OutTableName);
    void InitData();
    void ReadRecords();
    void WriteData(const GroupValues& group, int32_t lngRecords);
    void WriteMeasureRow(MatrixMeasure measure, const std::string& label, int r, int32_t lngRecords);

    // Square matrices of order n, one-based in both indices.
    size_t At(int r, int c) const {
        return static_cast<size_t>(r) * static_cast<size_t>(n_ + 1) + static_cast<size_t>(c);
    }

    RunContext* z_ = nullptr;
    FieldNames* fields_ = nullptr;
    int16_t g_ = 0, n_ = 0;
    bool weighted_ = false;
    bool oneTail_ = false;
    std::string options_;
    std::string probLabel_;
    std::vector<int32_t> types_, sizes_;
    // The moments of every pair of fields over the records valid for both,
    // at (i, j) with i <= j: x the field i, y the field j; on the diagonal a
    // field paired with itself.
    std::vector<WeightedCoMoments> pairs_;
    // Where the differences' measures are written: each pair's differences
    // (at (i, j), i < j) in one reading, as the field comparison reads them.
    bool differences_ = false;
    std::vector<PairedDifferences> pairDifferences_;
    // While every weight and deviation lies in the ordinary range, each
    // field's deviation from its first value is formed once a record and the
    // pairs' moments come from sums (WeightedCoMoments::Sums): each field's
    // over its valid records, its sums over those where another field is
    // missing (at (i, j): field i's where j is), which the pair's take out,
    // and each pair's cross products (at (i, j), i < j). The deviations are
    // the stored values', with what the decimals add to each sum (a, aa,
    // crossTyped_) for the pairs whose values are all typed (typed_, at (i,
    // j), i <= j), while any is (typedPairs_ of them).
    struct FieldSums {
        int32_t count = 0;
        bool started = false;
        DecimalValue shift;
        ExactSum weight;
        WideSum s, ss, a, aa;
    };
    bool summing_ = true;
    std::vector<FieldSums> field_, absent_;
    std::vector<WideSum> cross_, crossTyped_;
    std::vector<double> c_, typed1_, typed2_;
    std::vector<char> typed_, untyped_;
    int typedPairs_ = 0;
    std::vector<Wide> term1_, term2_, dev_;
    std::vector<DecimalValue> x_;
    std::vector<char> ok_;
    const GroupValues* group_ = nullptr;
    dao::RecordsetPtr data_, out_;
    CZValue prob_;
};

// The CalcType of each measure's rows, in MatrixMeasure order (the
// probability's label names its tails).
const char* const kLabels[] = {"Count",       "Missing",  "MeanDiff", "StdDevDiff", "Covariance",
                               "Correlation", "R-Square", "t-Value",  nullptr};

std::string CCorrMatrix::Quarn_Matrix(const std::string& OutTableName, const std::string& strUserTable,
                                      FieldNames& strFields, int16_t intGroupFields, int16_t intNumFields,
                                      int16_t intWeightField_b, const std::string& strTTestTail,
                                      const std::string& strOptions, RunContext& Zantels) {
    ProcScope scope(ErrStack(), "Quarn_Matrix");
    z_ = &Zantels;
    fields_ = &strFields;
    g_ = intGroupFields;
    n_ = intNumFields;
    weighted_ = intWeightField_b != 0;
    oneTail_ = strTTestTail == "1";
    options_ = strOptions;
    differences_ = false;
    for (const MatrixMeasure m :
         {MatrixMeasure::MeanDiff, MatrixMeasure::StdDevDiff, MatrixMeasure::TValue, MatrixMeasure::Prob})
        if (OptionLetterIs(options_, static_cast<size_t>(m) - 1, 'Y')) differences_ = true;
    probLabel_ = "Prob (" + strTTestTail + "-tail)";

    return RunAnalysisPhases(
        Zantels,
        {.openSource = [&] { return Zantels.Quarn_InitDataTable(strUserTable, strFields, g_, types_, sizes_); },
         .createOutput = [&] { return CreateOutput(OutTableName); },
         .readRecords = [&] { ReadRecords(); }});
}

std::string CCorrMatrix::CreateOutput(const std::string& OutTableName) {
    ProcScope scope(ErrStack(), "CreateOutput");
    dao::TableDefPtr tdf = NewResultTable(*z_, OutTableName);
    int16_t ordinal = BuildOutputFields(tdf, *fields_, types_, sizes_, {.groupFields = g_, .dataField = true});
    AddOutputField(tdf, "CalcType", dao::dbText, ordinal, 13);
    for (int16_t i = 1; i <= n_; ++i) {
        AddOutputField(tdf, fields_->at(static_cast<size_t>(g_ + i)), dao::dbDouble, ordinal);
    }
    std::string result = z_->Quarn_CreateTable(tdf, true);
    if (result.empty()) out_ = z_->OutputRecordset();
    return result;
}

void CCorrMatrix::InitData() {
    const size_t cells = static_cast<size_t>(n_ + 1) * static_cast<size_t>(n_ + 1);
    pairs_.assign(cells, WeightedCoMoments(false));  // the matrix writes no means
    pairDifferences_.assign(differences_ ? cells : 0, PairedDifferences());
    summing_ = true;
    field_.assign(static_cast<size_t>(n_) + 1, FieldSums());
    absent_.assign(cells, FieldSums());
    cross_.assign(cells, WideSum());
    crossTyped_.assign(cells, WideSum());
    typed_.assign(cells, 1);
    typedPairs_ = n_ * (n_ + 1) / 2;
    untyped_.assign(static_cast<size_t>(n_) + 1, 0);
    c_.assign(untyped_.size(), 0);
    typed1_.assign(untyped_.size(), 0);
    typed2_.assign(untyped_.size(), 0);
    term1_.assign(static_cast<size_t>(n_) + 1, Wide());
    term2_.assign(term1_.size(), Wide());
    dev_.assign(term1_.size(), Wide());
}

bool CCorrMatrix::AddToSums(double w) {
    if (!(w >= 0x1p-64 && w <= 0x1p64)) return false;
    const bool typed = typedPairs_ > 0;
    bool untyped = false;
    for (int i = 1; i <= n_; ++i) {
        const size_t u = static_cast<size_t>(i);
        if (!ok_[u]) continue;
        FieldSums& f = field_[u];
        if (!f.started) {
            // A first value far out would carry the shifts' differences beyond a Double.
            if (!(std::fabs(x_[u].value) <= 0x1p1000)) return false;
            f.started = true;
            f.shift = x_[u];
        }
        const Wide d = WideDeviation(Stored(x_[u]), Stored(f.shift));
        const double a = std::fabs(d.hi);
        if (!(a <= 0x1p128 && (a >= 0x1p-128 || a == 0))) return false;
        dev_[u] = d;
        if (!typed) continue;
        c_[u] = DecimalPart(x_[u]) - DecimalPart(f.shift);
        untyped_[u] = !IsTyped(x_[u]);
        untyped = untyped || untyped_[u];
    }
    // Each field's terms w d and w d^2, each in two Doubles.
    for (int i = 1; i <= n_; ++i) {
        const size_t u = static_cast<size_t>(i);
        if (!ok_[u]) continue;
        const Wide d = dev_[u];
        const double q = d.hi * d.hi;
        const double qLow = FusedMultiplyAdd(d.hi, d.hi, -q) + (d.hi + d.hi) * d.lo;
        if (w == 1) {
            term1_[u] = d;
            term2_[u] = {q, qLow};
        } else {
            const double p = w * d.hi, r = w * q;
            term1_[u] = {p, FusedMultiplyAdd(w, d.hi, -p) + w * d.lo};
            term2_[u] = {r, FusedMultiplyAdd(w, q, -r) + w * qLow};
        }
        FieldSums& f = field_[u];
        ++f.count;
        f.weight.Add(w);
        f.s.Add(term1_[u]);
        f.ss.Add(term2_[u]);
        if (!typed) continue;
        // What the decimal, d + c, adds: w c and w ((d + c)^2 - d^2).
        typed1_[u] = w * c_[u];
        typed2_[u] = typed1_[u] * (2 * d.hi + c_[u]);
        f.a.Add(typed1_[u], 0);
        f.aa.Add(typed2_[u], 0);
    }
    for (int i = 1; i <= n_; ++i) {
        const size_t u = static_cast<size_t>(i);
        if (!ok_[u]) continue;
        for (int j = 1; j <= n_; ++j) {
            const size_t v = static_cast<size_t>(j);
            if (j == i) continue;
            if (!ok_[v]) {
                FieldSums& a = absent_[At(i, j)];
                ++a.count;
                a.weight.Add(w);
                a.s.Add(term1_[u]);
                a.ss.Add(term2_[u]);
                if (!typed) continue;
                a.a.Add(typed1_[u], 0);
                a.aa.Add(typed2_[u], 0);
            } else if (j > i) {
                // w dx dy, from w dx, and w ((dx + cx)(dy + cy) - dx dy).
                const Wide& x = term1_[u];
                const Wide& y = dev_[v];
                const double p = x.hi * y.hi;
                cross_[At(i, j)].Add(p, FusedMultiplyAdd(x.hi, y.hi, -p) + (x.hi * y.lo + x.lo * y.hi));
                if (!typed) continue;
                crossTyped_[At(i, j)].Add(x.hi * c_[v] + typed1_[u] * (y.hi + c_[v]), 0);
                if (untyped && (untyped_[u] || untyped_[v])) Untyped(At(i, j));
            }
        }
        if (untyped && untyped_[u]) Untyped(At(i, i));
    }
    return true;
}

WeightedCoMoments::Sums CCorrMatrix::PairSums(int i, int j) const {
    WeightedCoMoments::Sums s;
    const FieldSums& x = field_[static_cast<size_t>(i)];
    s.shiftX = x.shift;
    if (i == j) {
        s.count = x.count;
        s.weight = x.weight;
        s.sx = x.s.Value();
        s.sxx = x.ss.Value();
        s.fTyped = typed_[At(i, i)];
        s.ax = x.a.Value();
        s.axx = x.aa.Value();
        return s;
    }
    const FieldSums& y = field_[static_cast<size_t>(j)];
    const FieldSums& xOut = absent_[At(i, j)];
    const FieldSums& yOut = absent_[At(j, i)];
    const auto less = [](const WideSum& a, const WideSum& b) { return wide::Add(a.Value(), wide::Neg(b.Value())); };
    s.count = x.count - xOut.count;
    s.weight = x.weight;
    const ExactSum out = xOut.weight.Expanded();
    const double* parts = nullptr;
    for (int k = 0, n = out.Parts(parts); k < n; ++k) s.weight.Add(-parts[k]);
    s.shiftY = y.shift;
    s.sx = less(x.s, xOut.s);
    s.sxx = less(x.ss, xOut.ss);
    s.sy = less(y.s, yOut.s);
    s.syy = less(y.ss, yOut.ss);
    s.sxy = cross_[At(i, j)].Value();
    s.fTyped = typed_[At(i, j)];
    s.ax = less(x.a, xOut.a);
    s.axx = less(x.aa, xOut.aa);
    s.ay = less(y.a, yOut.a);
    s.ayy = less(y.aa, yOut.aa);
    s.axy = crossTyped_[At(i, j)].Value();
    return s;
}

void CCorrMatrix::SumsToPairs() {
    summing_ = false;
    for (int i = 1; i <= n_; ++i)
        for (int j = i; j <= n_; ++j) pairs_[At(i, j)] = WeightedCoMoments::FromSums(PairSums(i, j), i == j);
}

void CCorrMatrix::ReadRecords() {
    ProcScope scope(ErrStack(), "ReadRecords");
    data_ = z_->DataRecordset();
    x_.assign(static_cast<size_t>(n_) + 1, DecimalValue());
    ok_.assign(static_cast<size_t>(n_) + 1, 0);
    InitData();
    GroupWalker walk(*z_, *fields_, g_, weighted_, static_cast<int16_t>(g_ + n_ + 1));
    walk.Walk({.record = [&](double w) { CalcData(walk, w); },
               .groupEnd = [&](const GroupValues& group, int32_t records) { WriteData(group, records); },
               .groupStart = [&] { InitData(); }});
}

void CCorrMatrix::CalcData(const GroupWalker& walk, double w) {
    if (w <= 0) return;
    // Each field's value is read and tested once per record.
    for (int i = 1; i <= n_; ++i) {
        ok_[static_cast<size_t>(i)] = 0;
        double x = 0;
        if (!walk.PresentValue(static_cast<int16_t>(g_ + i), x)) continue;
        x_[static_cast<size_t>(i)] = SplitDecimal(x);
        ok_[static_cast<size_t>(i)] = 1;
    }
    // A record holding an integer beyond 2^53 (rare) has its values read again as read.
    if (walk.IntegerBeyondDoubleRead()) [[unlikely]]
        ReadAgainAsRead(walk);
    if (differences_) {
        for (int i = 1; i <= n_; ++i) {
            if (!ok_[static_cast<size_t>(i)]) continue;
            for (int j = i + 1; j <= n_; ++j)
                if (ok_[static_cast<size_t>(j)])
                    pairDifferences_[At(i, j)].Add(x_[static_cast<size_t>(i)], x_[static_cast<size_t>(j)], w);
        }
    }
    if (summing_) {
        if (AddToSums(w)) return;
        SumsToPairs();
    }
    for (int i = 1; i <= n_; ++i) {
        if (!ok_[static_cast<size_t>(i)]) continue;
        pairs_[At(i, i)].AddSame(x_[static_cast<size_t>(i)], w);
        for (int j = i + 1; j <= n_; ++j) {
            if (ok_[static_cast<size_t>(j)])
                pairs_[At(i, j)].Add(x_[static_cast<size_t>(i)], x_[static_cast<size_t>(j)], w);
        }
    }
}

void CCorrMatrix::ReadAgainAsRead(const GroupWalker& walk) {
    for (int i = 1; i <= n_; ++i) {
        DecimalValue& x = x_[static_cast<size_t>(i)];
        if (ok_[static_cast<size_t>(i)]) x = AsRead(x.value, walk.IntegerCorrection(static_cast<int16_t>(g_ + i)));
    }
}

void CCorrMatrix::WriteData(const GroupValues& group, int32_t lngRecords) {
    ProcScope scope(ErrStack(), "WriteData");
    group_ = &group;
    if (summing_) SumsToPairs();
    for (int k = 1; k <= 9; ++k) {
        if (!OptionLetterIs(options_, static_cast<size_t>(k - 1), 'Y')) continue;
        const auto measure = static_cast<MatrixMeasure>(k);
        const std::string label = measure == MatrixMeasure::Prob ? probLabel_ : kLabels[k - 1];
        for (int r = 1; r <= n_; ++r) WriteMeasureRow(measure, label, r, lngRecords);
    }
}

// The row of one measure for field r: one column per field.
void CCorrMatrix::WriteMeasureRow(MatrixMeasure measure, const std::string& label, int r, int32_t lngRecords) {
    out_->AddNew();
    WriteGroupValues(out_, *fields_, *group_, {.groupFields = g_, .dataFieldOf = g_ + r});
    out_->Fields(std::string_view("CalcType"))->Value(label);
    for (int c = 1; c <= n_; ++c) {
        // The pair's moments hold the lower-numbered field as x.
        const WeightedCoMoments& p = pairs_[At(std::min(r, c), std::max(r, c))];
        const int rowSide = r == c ? 0 : (r < c ? 1 : -1);
        const PairedDifferences* d =
            differences_ && r != c ? &pairDifferences_[At(std::min(r, c), std::max(r, c))] : nullptr;
        const std::optional<double> value = PairMeasure(measure, p, rowSide, lngRecords, oneTail_, prob_, d);
        if (!value) continue;
        const std::string& column = fields_->at(static_cast<size_t>(g_ + c));
        // Values near the largest Double: a measure a Double cannot hold is
        // named, with both fields of its pair, as Describe names its own (a
        // t beyond it is left empty, as there).
        if (std::isinf(*value) && measure != MatrixMeasure::TValue)
            throw ResultOverflow(fields_->at(static_cast<size_t>(g_ + r)),
                                 r == c ? label : label + " with [" + column + "]");
        SetIfFinite(out_, column, *value);
    }
    out_->Update();
}

}  // namespace

std::string Quarn_Matrix(const std::string& OutTableName, const std::string& strUserTable, FieldNames& strFields,
                         int16_t intGroupFields, int16_t intNumFields, int16_t intWeightField_b,
                         const std::string& strTTestTail, const std::string& strOptions, RunContext& Zantels) {
    CCorrMatrix analysis;
    return analysis.Quarn_Matrix(OutTableName, strUserTable, strFields, intGroupFields, intNumFields, intWeightField_b,
                                 strTTestTail, strOptions, Zantels);
}
