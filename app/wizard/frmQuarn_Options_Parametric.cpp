// The option pages of the parametric analyses: Describe, Frequency,
// Percentiles, Compare, Matrix, Regression and Crosstab. Each page's class is
// known only here; the analysis catalogue makes it through the page's
// factory in the namespace optionpages.
#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "services/ErrorBoundary.h"
#include "wizard/COptionPage.h"

using namespace optionpage;

namespace {

// A row of widgets and stretch (a null pointer).
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    // Adds each widget in order, and each null pointer becomes a stretch. Row({a, b, nullptr})
    // keeps a and b at the left and pushes the free room to the right.
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) {
        if (w)
            row->addWidget(w);
        else
            row->addStretch();
    }
    return row;
}

// The gap between a label and the control beside it.
constexpr int kLabelGap = 6;

// The control must be a QLineEdit, because the static cast does not check. Widths are in pixels,
// 60 by default, and the width is set again each time the same box is passed.
QLineEdit* NarrowBox(QWidget* box, int width = 60) {
    auto* edit = static_cast<QLineEdit*>(box);
    edit->setFixedWidth(width);
    return edit;
}

}  // namespace

// --- Describe -------------------------------------------------------------------------------------

namespace {

// Each row ties a control name to a caption, a scenario property and a kind. Option rows that
// share a property form one choice and carry the value stored when chosen: optPcntRadioQuintiles
// stores "5", not "Quintiles". Designated rows give a Blank rule or bounds instead of a caption.
// The layout's Control calls and the enabling table use these control names exactly, spellings
// like optFreqIncRadioUppper included, so a rename must change every use. txtInterV here is
// Kind::Intervals with no bounds, while the Frequency page binds the same property as Whole from 2
// to 50.
constexpr Binding kDescribe[] = {
    {"chkRange", "Minimum, Maximum, Range", "Range", Kind::Check},
    {"chkVarStd", "", "VarStd", Kind::Check},
    {"optMethodN1", "N-1", "VarNRadio", Kind::Option, "N-1"},
    {"optMethodN", "N", "VarNRadio", Kind::Option, "N"},
    {"chkSum", "Sum, Sum Squared", "Sum", Kind::Check, nullptr, "chkSum_CLick"},
    {"chkMean", "Means: Geometric, Harmonic, &RMS", "Mean", Kind::Check},
    {"chkSkew", "Skewness, &Kurtosis", "Skew", Kind::Check},
    {"chkMode", "Mode, Mode Count", "Mode", Kind::Check},
    {"chkCI", "Confidence Intervals", "CI", Kind::Check},
    {"chkCI95", "95%", "CI95", Kind::Check},
    {.control = "txtCIUser", .property = "CIUser", .kind = Kind::Percent, .blank = Blank::Null},
    {"optConfidenceTTest", "t-Test", "CITypeRadio", Kind::Option, "t-Test"},
    {"optConfidenceNormal", "Normal (requires std. dev.)", "CITypeRadio", Kind::Option, "Normal"},
    {.control = "txtCIStdDev", .property = "CIStdDev", .kind = Kind::Positive, .blank = Blank::Null},
    {"chkTTestMean", "t-test &vs. Mean", "TTestMean", Kind::Check},
    {.control = "txtTTestValue", .property = "TTestValue", .kind = Kind::Number, .blank = Blank::Default},
    {"chkPercentile", "Percentiles", "Percentile", Kind::Check},
    {"optPcntRadioMedian", "Median", "PercentileRadio", Kind::Option, "Median"},
    {"optPcntRadioQuartiles", "Quartiles", "PercentileRadio", Kind::Option, "Quartiles"},
    {"optPcntRadioDeciles", "Deciles", "PercentileRadio", Kind::Option, "Deciles"},
    {"optPcntRadioQuintiles", "Quintiles", "PercentileRadio", Kind::Option, "5"},
    {"chkFreqN", "Count of Occurrences", "FreqN", Kind::Check},
    {"chkFreqP", "Percent of Occurrences", "FreqP", Kind::Check},
    {"txtInterV", nullptr, "InterV", Kind::Intervals},
    {"optFreqIncRadioLower", "Lower", "FreqIncRadio", Kind::Option, "Lower"},
    {"optFreqIncRadioUppper", "Upper Limit", "FreqIncRadio", Kind::Option, "Upper", "optFreqIncRadioUpper_Click"},
    {"optFreqDispRadioCount", "Count", "FreqDispRadio", Kind::Option, "Count"},
    {"optFreqDispRadioCum", "Cumulative", "FreqDispRadio", Kind::Option, "Cumulative", "optFreqdispRadioCum_Click"},
    {"optFreqGroupRadioDefault", "Default", "FreqGroupRadio", Kind::Option, "Default"},
    {"optFreqGroupRadioSpec", "Specified", "FreqGroupRadio", Kind::Option, "Specified"},
    {.control = "txtFreqInit", .property = "FreqInit", .kind = Kind::Number, .blank = Blank::Null},
    {.control = "txtFreqWidth", .property = "FreqWidth", .kind = Kind::Positive, .blank = Blank::Null},
};

// Each row names a rule, the property and value it watches, and the controls it governs. The
// method buttons follow VarStd being True, and the standard deviation box and its label follow
// CITypeRadio being Normal. Labels such as lblCIStdDev and lblFreqWidth are listed by the names
// the constructor gives them, so those names must match.
constexpr Enabling kDescribeEnabling[] = {
    {"SetMethodOptionEnabled", "VarStd", "True", {"optMethodN1", "optMethodN"}},
    {"SetPercentileOptionEnabled",
     "Percentile",
     "True",
     {"optPcntRadioMedian", "optPcntRadioQuartiles", "optPcntRadioDeciles", "optPcntRadioQuintiles"}},
    {"SetStdDevEnabled", "CITypeRadio", "Normal", {"txtCIStdDev", "lblCIStdDev"}},
    {"SetFreqGroupSpecEnabled",
     "FreqGroupRadio",
     "Specified",
     {"txtFreqInit", "lblFreqInit", "txtFreqWidth", "lblFreqWidth"}},
};

// Holds the object name, window title, bindings, enabling rules and the captions of the Help and
// Cancel buttons, which carry mnemonics on this page but not on every page.
constexpr Definition kDescribeDef{
    "frmQuarn_Options_Describe", "Zelk Statistics Describe Options", kDescribe, kDescribeEnabling, "&Help", "&Cancel"};

// The class sits in an unnamed namespace, so only the factory function below can make it.
class frmQuarn_Options_Describe : public COptionPage {
public:
    explicit frmQuarn_Options_Describe(QWidget* parent);
};

}  // namespace

// Lays out the controls made from kDescribe: a statistics column on the left takes three parts of
// the width, and the frequency frame on the right takes two.
frmQuarn_Options_Describe::frmQuarn_Options_Describe(QWidget* parent) : COptionPage(kDescribeDef, parent) {
    Guarded("frmQuarn_Options_Describe:Form_Load", [this] {
        auto* stats = new QGridLayout;
        stats->setVerticalSpacing(3);
        int r = 0;
        // r counts the rows, and every row spans all four grid columns.
        stats->addWidget(Control("chkRange"), r++, 0, 1, 4);
        auto* Label2 = Label("Label2", "Var&iance, Coefficient of Variance, Standard Deviation, Standard Error",
                             Control("chkVarStd"));
        Label2->setWordWrap(true);
        // A fixed size keeps the caption-less check box from taking width, so the wrapping label
        // gets the rest of the row.
        Control("chkVarStd")->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The caption-less box has no room of its own after it: the label
        // keeps a gap, its first line level with the box.
        auto* varStd = Row({Control("chkVarStd"), Label2});
        varStd->setSpacing(kLabelGap);
        varStd->setAlignment(Control("chkVarStd"), Qt::AlignTop);
        stats->addLayout(varStd, r++, 0, 1, 4);
        auto* fraMethod = new QWidget;
        fraMethod->setObjectName("fraMethod");
        auto* method = Row({Label("Label3", "Method:"), Control("optMethodN1"), Control("optMethodN"), nullptr});
        // The method row is indented 20 pixels under its check box; the same indent marks the rows
        // under chkTTestMean and chkPercentile.
        method->setContentsMargins(20, 0, 0, 0);
        fraMethod->setLayout(method);
        stats->addWidget(fraMethod, r++, 0, 1, 4);
        stats->addWidget(Control("chkSum"), r++, 0, 1, 4);
        stats->addWidget(Control("chkMean"), r++, 0, 1, 4);
        stats->addWidget(Control("chkSkew"), r++, 0, 1, 4);
        stats->addWidget(Control("chkMode"), r++, 0, 1, 4);

        auto* ci = new QGridLayout;
        ci->setVerticalSpacing(3);
        // Column 0 stays empty at a minimum of 20 pixels, which indents the interval and type rows
        // under chkCI.
        ci->setColumnMinimumWidth(0, 20);
        ci->addWidget(Control("chkCI"), 0, 0, 1, 2);
        auto* intervals =
            Row({Label("Label11", "Intervals"), Control("chkCI95"), Label("lblCIUser", "Other %", Control("txtCIUser")),
                 NarrowBox(Control("txtCIUser"), 40), nullptr});
        intervals->setSpacing(kLabelGap);
        // The row spacing is kLabelGap, and the two inserted spacings double it after the
        // Intervals label and before the Other % label. Index 3 already counts the spacing
        // inserted at index 1.
        intervals->insertSpacing(1, kLabelGap);
        intervals->insertSpacing(3, kLabelGap);
        ci->addLayout(intervals, 1, 1);
        ci->addWidget(Control("optConfidenceTTest"), 2, 1);
        ci->addLayout(Row({Control("optConfidenceNormal"), Label("lblCIStdDev", "Std. Dev.", Control("txtCIStdDev")),
                           NarrowBox(Control("txtCIStdDev")), nullptr}),
                      3, 1);
        stats->addLayout(ci, r++, 0, 1, 4);

        stats->addWidget(Control("chkTTestMean"), r++, 0, 1, 4);
        auto* ttest = Row({Label("lblTTestValue", "Mean to Test:", Control("txtTTestValue")),
                           NarrowBox(Control("txtTTestValue"), 80), nullptr});
        ttest->setContentsMargins(20, 0, 0, 0);
        ttest->setSpacing(kLabelGap);
        stats->addLayout(ttest, r++, 0, 1, 4);
        stats->addWidget(Control("chkPercentile"), r++, 0, 1, 4);
        auto* pcnt = Row({Control("optPcntRadioMedian"), Control("optPcntRadioQuartiles"),
                          Control("optPcntRadioDeciles"), Control("optPcntRadioQuintiles"), nullptr});
        pcnt->setContentsMargins(20, 0, 0, 0);
        stats->addLayout(pcnt, r++, 0, 1, 4);

        // The frequency frame has its own three-column grid of label, narrow box and note, with
        // column 2 taking the spare width.
        auto* Frame2 = Frame("Frame2", "Frequency Distribution");
        auto* freq = new QGridLayout(Frame2);
        freq->setVerticalSpacing(3);
        int f = 0;
        freq->addWidget(Control("chkFreqN"), f++, 0, 1, 3);
        freq->addWidget(Control("chkFreqP"), f++, 0, 1, 3);
        // The interval count row shows the note "(2 to 50)" as text only; the binding on this page
        // sets no bounds.
        freq->addWidget(Label("lblNumIntervals", "Number of Intervals:", Control("txtInterV")), f, 0);
        freq->addWidget(NarrowBox(Control("txtInterV"), 40), f, 1);
        freq->addWidget(Label("lbl2to50", "(2 to 50)"), f++, 2);
        freq->addWidget(Label("lblIncEachInterval", "Include in each interval:"), f++, 0, 1, 3);
        freq->addLayout(Row({Control("optFreqIncRadioLower"), Control("optFreqIncRadioUppper"), nullptr}), f++, 0, 1,
                        3);
        freq->addWidget(Label("lblDisplayType", "Display Type:"), f++, 0, 1, 3);
        freq->addLayout(Row({Control("optFreqDispRadioCount"), Control("optFreqDispRadioCum"), nullptr}), f++, 0, 1, 3);
        // The grouping controls sit in a widget with no margins inside the frame. Its initial
        // value and width rows are the ones kDescribeEnabling enables for Specified.
        auto* fraGroupings = new QWidget;
        fraGroupings->setObjectName("fraGroupings");
        auto* groupings = new QGridLayout(fraGroupings);
        groupings->setContentsMargins(0, 0, 0, 0);
        groupings->setVerticalSpacing(3);
        groupings->addWidget(Label("lblGroupings", "Groupings:"), 0, 0, 1, 3);
        groupings->addLayout(Row({Control("optFreqGroupRadioDefault"), Control("optFreqGroupRadioSpec"), nullptr}), 1,
                             0, 1, 3);
        groupings->addWidget(Label("lblFreqInit", "Initial Value:", Control("txtFreqInit")), 2, 0);
        groupings->addWidget(NarrowBox(Control("txtFreqInit"), 80), 2, 1);
        groupings->addWidget(Label("lblFreqWidth", "Width:", Control("txtFreqWidth")), 3, 0);
        groupings->addWidget(NarrowBox(Control("txtFreqWidth"), 80), 3, 1);
        groupings->setColumnStretch(2, 1);
        freq->addWidget(fraGroupings, f++, 0, 1, 3);
        // A stretching empty row under the last one keeps the frame's rows at the top.
        freq->setRowStretch(f, 1);
        freq->setColumnStretch(2, 1);

        auto* content = new QHBoxLayout;
        content->addLayout(stats, 3);
        content->addWidget(Frame2, 2);
        Arrange(content);
    });
}

namespace optionpages {
// Factory the analysis catalogue calls; owner is passed on as the page's parent.
COptionPage* Describe(QWidget* owner) { return new frmQuarn_Options_Describe(owner); }
}  // namespace optionpages

// --- Frequency ------------------------------------------------------------------------------------

namespace {

// Here InterV is a whole number bounded from 2 to 50, matching its note. The grouping pair differs
// from the Describe page: Specified is OptionElse and stores "Specified:" with a colon, where
// Describe stores "Specified".
constexpr Binding kFrequency[] = {
    {"chkFreqSum", "Calculate sum of values", "FreqSum", Kind::Check},
    {.control = "txtInterV", .property = "InterV", .kind = Kind::Whole, .low = 2, .high = 50},
    {"optFreqIncRadioLower", "Lower", "FreqIncRadio", Kind::Option, "Lower"},
    {"optFreqIncRadioUppper", "Upper Limit", "FreqIncRadio", Kind::Option, "Upper", "optFreqIncRadioUpper_Click"},
    {"optFreqGroupRadioDefault", "Default", "FreqGroupRadio", Kind::Option, "Default"},
    // Any stored grouping but "Default" shows as specified.
    {"optFreqGroupRadioSpec", "Specified", "FreqGroupRadio", Kind::OptionElse,
     "Specified:", "optFreqGroupradioSpec_Click"},
    {.control = "txtFreqInit", .property = "FreqInit", .kind = Kind::Number, .blank = Blank::Null},
    {.control = "txtFreqWidth", .property = "FreqWidth", .kind = Kind::Positive, .blank = Blank::Null},
};

// "!Default" enables the initial value and width whenever the grouping is anything but Default, in
// step with the OptionElse button; the Describe page's rule asks for exactly Specified.
constexpr Enabling kFrequencyEnabling[] = {
    {"SetFreqGroupSpecEnabled",
     "FreqGroupRadio",
     "!Default",
     {"txtFreqInit", "lblFreqInit", "txtFreqWidth", "lblFreqWidth"}},
};

constexpr Definition kFrequencyDef{"frmQuarn_Options_Frequency",
                                   "Zelk Statistics Frequency Options",
                                   kFrequency,
                                   kFrequencyEnabling,
                                   "&Help",
                                   "&Cancel"};

class frmQuarn_Options_Frequency : public COptionPage {
public:
    explicit frmQuarn_Options_Frequency(QWidget* parent);
};

}  // namespace

// Builds three frames: the distribution frame across the top, with the interval and grouping
// frames sharing the row beneath it in equal halves.
frmQuarn_Options_Frequency::frmQuarn_Options_Frequency(QWidget* parent) : COptionPage(kFrequencyDef, parent) {
    Guarded("frmQuarn_Options_Frequency:Form_Load", [this] {
        auto* fraFreqDist = Frame("fraFreqDist", "Frequency Distribution");
        auto* grid = new QGridLayout(fraFreqDist);
        grid->addWidget(Control("chkFreqSum"), 0, 0, 1, 4);
        grid->addWidget(Label("lblNumIntervals", "Number of Intervals:", Control("txtInterV")), 1, 0);
        grid->addWidget(NarrowBox(Control("txtInterV"), 40), 1, 1);
        grid->addWidget(Label("lbl2to50", "(2 to 50)"), 1, 2);
        // Column 3 takes the spare width, keeping the box and its note next to the label.
        grid->setColumnStretch(3, 1);

        auto* fraIncInterval = Frame("fraIncInterval", "Include in each interval:");
        auto* inc = new QVBoxLayout(fraIncInterval);
        inc->addWidget(Control("optFreqIncRadioLower"));
        inc->addWidget(Control("optFreqIncRadioUppper"));
        inc->addStretch();

        auto* fraGroupings = Frame("fraGroupings", "Groupings:");
        auto* groupings = new QGridLayout(fraGroupings);
        groupings->addWidget(Control("optFreqGroupRadioDefault"), 0, 0, 1, 2);
        groupings->addWidget(Control("optFreqGroupRadioSpec"), 1, 0, 1, 2);
        groupings->addWidget(Label("lblFreqInit", "Initial Value:", Control("txtFreqInit")), 2, 0);
        // The grouping boxes are 90 pixels wide here, against 80 on the Describe page.
        groupings->addWidget(NarrowBox(Control("txtFreqInit"), 90), 2, 1);
        groupings->addWidget(Label("lblFreqWidth", "Width:", Control("txtFreqWidth")), 3, 0);
        groupings->addWidget(NarrowBox(Control("txtFreqWidth"), 90), 3, 1);
        groupings->setColumnStretch(2, 1);

        auto* lower = new QHBoxLayout;
        lower->addWidget(fraIncInterval, 1);
        lower->addWidget(fraGroupings, 1);
        auto* content = new QVBoxLayout;
        content->addWidget(fraFreqDist);
        content->addLayout(lower);
        Arrange(content);
    });
}

namespace optionpages {
// Factory the catalogue calls for the Frequency page; owner becomes the parent.
COptionPage* Frequency(QWidget* owner) { return new frmQuarn_Options_Frequency(owner); }
}  // namespace optionpages

// --- Percentiles ----------------------------------------------------------------------------------

namespace {

// A single choice over PercentileRadio. Quintiles stores "5", as on the Describe page, and the
// "Percentiles" value is offered only here. The table order is also the order of the buttons on
// screen.
constexpr Binding kPercentile[] = {
    {"optPcntRadioMedian", "Median", "PercentileRadio", Kind::Option, "Median"},
    {"optPcntRadioQuartiles", "Quartiles", "PercentileRadio", Kind::Option, "Quartiles"},
    {"optPcntRadioQuintiles", "Quintiles", "PercentileRadio", Kind::Option, "5"},
    {"optPcntRadioDeciles", "Deciles", "PercentileRadio", Kind::Option, "Deciles"},
    {"optPcntRadioPercentiles", "Percentiles", "PercentileRadio", Kind::Option, "Percentiles"},
};

// The empty braces give an empty list of enabling rules, and the button captions here have no
// mnemonics.
constexpr Definition kPercentileDef{
    "frmQuarn_Options_Percentile", "Zelk Statistics Percentile Options", kPercentile, {}, "Help", "Cancel"};

class frmQuarn_Options_Percentile : public COptionPage {
public:
    explicit frmQuarn_Options_Percentile(QWidget* parent);
};

}  // namespace

frmQuarn_Options_Percentile::frmQuarn_Options_Percentile(QWidget* parent) : COptionPage(kPercentileDef, parent) {
    Guarded("frmQuarn_Options_Percentile:Form_Load", [this] {
        auto* Frame8 = Frame("Frame8", "Percentile Options");
        auto* column = new QVBoxLayout(Frame8);
        // Buttons are added in the table's order, so reordering kPercentile reorders the page. The
        // stretch after the frame keeps it at its own width on the left.
        for (const Binding& b : kPercentile) column->addWidget(Control(b.control));
        auto* content = new QHBoxLayout;
        content->addWidget(Frame8);
        content->addStretch();
        Arrange(content);
    });
}

namespace optionpages {
COptionPage* Percentile(QWidget* owner) { return new frmQuarn_Options_Percentile(owner); }
}  // namespace optionpages

// --- Compare --------------------------------------------------------------------------------------

namespace {

// Four independent checks, each setting its own property. There are no enabling rules, so all four
// stay available.
constexpr Binding kCompare[] = {
    {"chkCountXY", "C&ount Difference", "CountXY", Kind::Check},
    {"chkMeanXY", "&Mean Difference", "MeanXY", Kind::Check},
    {"chkCorrXY", "Co&rrelation", "CorrXY", Kind::Check},
    {"chktTest", "Paired &t-test", "TTest", Kind::Check, nullptr, "chkTest_Click"},
};

constexpr Definition kCompareDef{
    "frmQuarn_Options_Compare", "Zelk Statistics Compare Options", kCompare, {}, "Help", "&Cancel"};

class frmQuarn_Options_Compare : public COptionPage {
public:
    explicit frmQuarn_Options_Compare(QWidget* parent);
};

}  // namespace

frmQuarn_Options_Compare::frmQuarn_Options_Compare(QWidget* parent) : COptionPage(kCompareDef, parent) {
    Guarded("frmQuarn_Options_Compare:Form_Load", [this] {
        // Each check sits in column 0 beside a label that lists the outputs it adds; column 1
        // takes the spare width.
        auto* frame = Frame("fraComparisonOptions", "Comparison Options");
        auto* grid = new QGridLayout(frame);
        grid->setHorizontalSpacing(16);
        grid->addWidget(Control("chkCountXY"), 0, 0);
        grid->addWidget(Label("Label1", "Count < Y, Count = Y, Count > Y"), 0, 1);
        grid->addWidget(Control("chkMeanXY"), 1, 0);
        grid->addWidget(Label("Label2", "Mean X, Mean Y, Mean X-Y, Standard Deviation X-Y"), 1, 1);
        grid->addWidget(Control("chkCorrXY"), 2, 0);
        grid->addWidget(Label("Label3", "Covariance, Correlation, R-Square"), 2, 1);
        grid->addWidget(Control("chktTest"), 3, 0);
        grid->addWidget(Label("Label4", "Degrees of Freedom, t-Value, Probability (1 and 2 tails)"), 3, 1);
        grid->setColumnStretch(1, 1);
        auto* content = new QVBoxLayout;
        content->addWidget(frame);
        Arrange(content);
    });
}

namespace optionpages {
COptionPage* Compare(QWidget* owner) { return new frmQuarn_Options_Compare(owner); }
}  // namespace optionpages

// --- Matrix ---------------------------------------------------------------------------------------

namespace {

// Nine independent checks and one tail choice, which stores "1-tail" or "2-tail" in MProbTail.
constexpr Binding kMatrix[] = {
    {"chkMCnt", "C&ount", "MCnt", Kind::Check},
    {"chkMMis", "&Missing", "MMis", Kind::Check},
    {"chkMMean", "Mean &Difference", "MMean", Kind::Check},
    {"chkMDev", "&Std. Deviation Difference", "MDev", Kind::Check},
    {"chkMCov", "Co&variance", "MCov", Kind::Check},
    {"chkMCor", "Co&rrelation", "MCor", Kind::Check},
    {"chkMR2", "R-S&quare", "MR2", Kind::Check},
    {"chkMT", "Paired &t-Test (t Value)", "MT", Kind::Check},
    {"chkMProb", "Paired t-Test &Probability", "MProb", Kind::Check},
    {"optMProbTail1", "&1-tail", "MProbTail", Kind::Option, "1-tail"},
    {"optMProbTail2", "&2-tail", "MProbTail", Kind::Option, "2-tail"},
};

// The two tail buttons follow MProb and are enabled only while it is True.
constexpr Enabling kMatrixEnabling[] = {
    {"SetTTestProbEnabled", "MProb", "True", {"optMProbTail1", "optMProbTail2"}},
};

constexpr Definition kMatrixDef{
    "frmQuarn_Options_Matrix", "Zelk Statistics Matrix Options", kMatrix, kMatrixEnabling, "Help", "Cancel"};

class frmQuarn_Options_Matrix : public COptionPage {
public:
    explicit frmQuarn_Options_Matrix(QWidget* parent);
};

}  // namespace

frmQuarn_Options_Matrix::frmQuarn_Options_Matrix(QWidget* parent) : COptionPage(kMatrixDef, parent) {
    Guarded("frmQuarn_Options_Matrix:Form_Load", [this] {
        auto* frame = Frame("fraComparisonOptions", "Comparison Options");
        auto* grid = new QGridLayout(frame);
        grid->setHorizontalSpacing(30);
        // Five checks go in the left column and four in the right. The loop bounds must match
        // these array sizes. The tail row goes to row 4 of the right column, under chkMProb in row
        // 3, indented 20 pixels.
        const char* left[] = {"chkMCnt", "chkMMis", "chkMMean", "chkMDev", "chkMCov"};
        const char* right[] = {"chkMCor", "chkMR2", "chkMT", "chkMProb"};
        for (int i = 0; i < 5; ++i) grid->addWidget(Control(left[i]), i, 0);
        for (int i = 0; i < 4; ++i) grid->addWidget(Control(right[i]), i, 1);
        auto* tails = Row({Control("optMProbTail1"), Control("optMProbTail2"), nullptr});
        tails->setContentsMargins(20, 0, 0, 0);
        grid->addLayout(tails, 4, 1);
        // Column 2 is empty and takes the spare width, keeping both columns of checks to the left.
        grid->setColumnStretch(2, 1);
        auto* content = new QVBoxLayout;
        content->addWidget(frame);
        Arrange(content);
    });
}

namespace optionpages {
COptionPage* Matrix(QWidget* owner) { return new frmQuarn_Options_Matrix(owner); }
}  // namespace optionpages

// --- Regression -----------------------------------------------------------------------------------

namespace {

// RegressType stores one letter, S, M or P. RPoly is a whole number from 2 to 9, the range lbl2to9
// shows.
constexpr Binding kRegress[] = {
    {"optRegressTypeSimple", "Simple", "RegressType", Kind::Option, "S"},
    {"optRegressTypeMultiple", "Multiple", "RegressType", Kind::Option, "M"},
    {"optRegressTypePoly", "Polynomial", "RegressType", Kind::Option, "P"},
    {.control = "txtRPoly", .property = "RPoly", .kind = Kind::Whole, .low = 2, .high = 9},
    {"chkRYInt", "Calculate &Y-Intercept", "RYInt", Kind::Check},
    {"chkRAnova", "Calculate Regression &ANOVA", "RAnova", Kind::Check},
    {"chkResidual", "Create &Residual Table", "Residual", Kind::Check},
};

// The order row (lblRPoly, txtRPoly and lbl2to9) is enabled only while RegressType is P; these
// names must match the ones the constructor gives.
constexpr Enabling kRegressEnabling[] = {
    {"SetPolyOptionEnabled", "RegressType", "P", {"lblRPoly", "txtRPoly", "lbl2to9"}},
};

constexpr Definition kRegressDef{
    "frmQuarn_Options_Regress", "Zelk Statistics Regression Options", kRegress, kRegressEnabling, "&Help", "&Cancel"};

class frmQuarn_Options_Regress : public COptionPage {
public:
    explicit frmQuarn_Options_Regress(QWidget* parent);
};

}  // namespace

frmQuarn_Options_Regress::frmQuarn_Options_Regress(QWidget* parent) : COptionPage(kRegressDef, parent) {
    Guarded("frmQuarn_Options_Regress:Form_Load", [this] {
        auto* fraType = Frame("fraType", "Regression Type");
        auto* type = new QGridLayout(fraType);
        type->addWidget(Control("optRegressTypeSimple"), 0, 0);
        type->addWidget(Label("Label1", "(y = Ax + C)"), 0, 1, 1, 3);
        type->addWidget(Control("optRegressTypeMultiple"), 1, 0);
        type->addWidget(Label("Label2", "(y = Ax + Bz + ... + C)"), 1, 1, 1, 3);
        type->addWidget(Control("optRegressTypePoly"), 2, 0);
        type->addWidget(Label("Label3", QString::fromUtf8("(y = Ax +Bx\u00b2 + ... + C)")), 2, 1, 1, 3);
        auto* order = Row({Label("lblRPoly", "Polynomial Order:", Control("txtRPoly")),
                           NarrowBox(Control("txtRPoly"), 40), Label("lbl2to9", "(2 to 9)"), nullptr});
        order->setContentsMargins(20, 0, 0, 0);
        type->addLayout(order, 3, 0, 1, 4);
        // Several X fields under Simple read like one fit of them all.
        auto* simpleNote = Label("lblSimpleNote", "Simple with several X fields: one fit and row per X field.");
        simpleNote->setWordWrap(true);
        type->addWidget(simpleNote, 4, 0, 1, 4);
        // It speaks of Simple only, so it shows only while Simple is chosen;
        // its room stays, so the page does not jump.
        QSizePolicy keepRoom = simpleNote->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        simpleNote->setSizePolicy(keepRoom);
        // The first setVisible matches the note to the button's state at this point, and the
        // toggle connection keeps it in step afterwards. If the control is not a button, neither
        // step happens.
        if (auto* simple = qobject_cast<QAbstractButton*>(Control("optRegressTypeSimple"))) {
            simpleNote->setVisible(simple->isChecked());
            connect(simple, &QAbstractButton::toggled, simpleNote, &QWidget::setVisible);
        }
        type->setColumnStretch(3, 1);

        auto* fraCalcOptions = Frame("fraCalcOptions", "Calculation Options");
        auto* calc = new QVBoxLayout(fraCalcOptions);
        calc->setSpacing(3);
        calc->addWidget(Control("chkRYInt"));
        // The note is indented 20 pixels under the Y-intercept check it explains.
        auto* Label5 = Label("Label5", "(Leave blank for zero-intercept)");
        Label5->setContentsMargins(20, 0, 0, 0);
        calc->addWidget(Label5);
        calc->addWidget(Control("chkRAnova"));
        calc->addWidget(Control("chkResidual"));
        calc->addStretch();

        auto* content = new QHBoxLayout;
        content->addWidget(fraType, 1);
        content->addWidget(fraCalcOptions, 1);
        Arrange(content);
    });
}

namespace optionpages {
COptionPage* Regress(QWidget* owner) { return new frmQuarn_Options_Regress(owner); }
}  // namespace optionpages

// --- Crosstab -------------------------------------------------------------------------------------

namespace {

// XType stores one letter per type, and the letters do not always follow the caption: Average is
// A, Maximum X, Coefficient of Variance F, Std. Deviation D and Std. Error E. The finish page
// reads the same property, and there only C or S lets the chi-square table count as a second
// output.
constexpr Binding kCrosstab[] = {
    // Any other stored type shows as Count.
    {"optXTypeCount", "C&ount", "XType", Kind::OptionElse, "C"},
    {"optXTypeSum", "&Sum", "XType", Kind::Option, "S"},
    {"optXTypeAvg", "&Average", "XType", Kind::Option, "A"},
    {"optXTypeMin", "&Minimum", "XType", Kind::Option, "M"},
    {"optXTypeMax", "Ma&ximum", "XType", Kind::Option, "X"},
    {"optXTypeRange", "&Range", "XType", Kind::Option, "R"},
    {"optXTypeVar", "&Variance", "XType", Kind::Option, "V"},
    {"optXTypeCVar", "Coef. of Var&iance", "XType", Kind::Option, "F"},
    {"optXTypeStdDev", "Std. &Deviation", "XType", Kind::Option, "D"},
    {"optXTypeStdErr", "Std. &Error", "XType", Kind::Option, "E"},
    {"chkXRowPcnt", "% of Row", "XRowPCnt", Kind::Check},
    {"chkXColPcnt", "% of Column", "XColPcnt", Kind::Check},
    {"chkXTotPcnt", "% of Total", "XTotPcnt", Kind::Check},
    {"chkxExpectPcnt", "% of Expected", "XExpectPcnt", Kind::Check},
    {"chkxExpect", "Expected Value", "XExpect", Kind::Check},
    {"chkXChi", "Create Chi-S&quare Table", "XChi", Kind::Check},
};

// The chi-square outputs are offered for counts and sums only.
constexpr Enabling kCrosstabEnabling[] = {
    {"SetFraChiSquareOptionsEnabled", "XType", "S|C", {"fraChiOptions", "chkxExpectPcnt", "chkxExpect", "chkXChi"}},
};

constexpr Definition kCrosstabDef{
    "frmQuarn_Options_Crosstab", "Zelk Statistics Crosstab Options", kCrosstab, kCrosstabEnabling, "Help", "Cancel"};

class frmQuarn_Options_Crosstab : public COptionPage {
public:
    explicit frmQuarn_Options_Crosstab(QWidget* parent);
};

}  // namespace

frmQuarn_Options_Crosstab::frmQuarn_Options_Crosstab(QWidget* parent) : COptionPage(kCrosstabDef, parent) {
    Guarded("frmQuarn_Options_Crosstab:Form_Load", [this] {
        auto* fraType = Frame("fraType", "Cross-Tabulation Type");
        auto* type = new QGridLayout(fraType);
        // columns[c] lists column c from top to bottom, and a null pointer leaves a cell empty. So
        // optXTypeStdErr, at c 2 and r 3, is the only control in the fourth row.
        const char* columns[3][4] = {{"optXTypeCount", "optXTypeSum", "optXTypeAvg", nullptr},
                                     {"optXTypeMin", "optXTypeMax", "optXTypeRange", nullptr},
                                     {"optXTypeVar", "optXTypeCVar", "optXTypeStdDev", "optXTypeStdErr"}};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r)
                if (columns[c][r]) type->addWidget(Control(columns[c][r]), r, c);

        auto* fraPercentageOptions = Frame("fraPercentageOptions", "Percentage Options");
        auto* pcnt = new QVBoxLayout(fraPercentageOptions);
        for (const char* name : {"chkXRowPcnt", "chkXColPcnt", "chkXTotPcnt"}) pcnt->addWidget(Control(name));
        // The frame's object name, fraChiOptions, is the one kCrosstabEnabling lists, so the whole
        // frame is enabled along with its three checks only for S or C.
        auto* fraChiOptions = Frame("fraChiOptions", "Chi Square Options");
        auto* chi = new QVBoxLayout(fraChiOptions);
        for (const char* name : {"chkxExpectPcnt", "chkxExpect", "chkXChi"}) chi->addWidget(Control(name));

        // The percentage and chi-square frames share the row under the type frame in equal halves.
        auto* lower = new QHBoxLayout;
        lower->addWidget(fraPercentageOptions, 1);
        lower->addWidget(fraChiOptions, 1);
        auto* content = new QVBoxLayout;
        content->addWidget(fraType);
        content->addLayout(lower);
        Arrange(content);
    });
}

namespace optionpages {
// Factory the catalogue calls for the Crosstab page; owner becomes the parent.
COptionPage* Crosstab(QWidget* owner) { return new frmQuarn_Options_Crosstab(owner); }
}  // namespace optionpages
