// The wizard's option pages: each loads a stored scenario without
// marking it changed and writes back exactly what the user changed; then the
// rules of particular pages: the describe page's enabling and number boxes,
// frequency's specified intervals, the regression order, the crosstab
// letters, the sign test and goodness-of-fit checks, the paired-test check;
// and every option a run reads has a control on its analysis's page.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <clocale>
#include <map>

#include "AppTestSupport.h"
#include "CurrentDatabase.h"
#include "forms/frmHelp.h"
#include "ScenarioQueries.h"
#include "ScenarioTables.h"
#include "vb/Conversions.h"
#include "wizard/CZantelsPropWiz.h"
#include "wizard/frmQuarn_Options.h"

namespace {

// Every property as its type and text, to compare two loads of a scenario.
std::map<std::string, std::string> Snapshot(const CZantelsPropWiz& w) {
    std::map<std::string, std::string> all;
    for (std::string_view name : CZantelsPropWiz::PropertyNames()) {
        const vb::Variant v = w.GetProperty(name);
        // The variant's type code is prefixed to the text, so a Boolean and a string with the same
        // text still compare unequal between two loads.
        all[std::string(name)] = std::to_string(v.Type()) + ":" + optionpage::StoredText(v);
    }
    return all;
}

// The user's edit on a page: a click on a button, or a text typed into a box and the box left.
struct Edit {
    // The options page number, as passed to CreateOptionPage and matched against
    // AnalysisDef::optionsPage.
    long page;
    const char* analysis;
    // Passed to SetNewScenario together with the analysis name; the entries use "P", "G" and "N".
    const char* family;
    // The objectName of the control to click or type into, looked up with W.
    const char* control;
    const char* typed;  // null: a click
    // The name used with GetProperty and PropertyColumn, and the key into a Snapshot.
    const char* property;
    const char* expected;  // the property's text afterwards
};

// One edit per options page, pages 4 to 18 each listed once; the first test fails if an analysis
// has an options page with no entry here. A click toggles a check box, so an expected "False"
// means a new scenario of that analysis starts with the box checked. The typed "2.50" expects
// "2.5" because the stored text is the number, not the keystrokes.
constexpr Edit kEdits[] = {
    {4, "Describe", "P", "chkSkew", nullptr, "Skew", "True"},
    {5, "Frequency", "P", "txtInterV", "12", "InterV", "12"},
    {6, "Percentiles", "P", "optPcntRadioPercentiles", nullptr, "PercentileRadio", "Percentiles"},
    {7, "Compare", "P", "chktTest", nullptr, "TTest", "False"},
    {8, "Matrix", "P", "chkMProb", nullptr, "MProb", "True"},
    {9, "Regression", "P", "optRegressTypePoly", nullptr, "RegressType", "P"},
    {10, "Crosstab", "P", "optXTypeMax", nullptr, "XType", "X"},
    {11, "Two way ANOVA", "G", "chkGroupDetail", nullptr, "GroupDetail", "True"},
    {12, "Chi-Square", "N", "chkChiAll", nullptr, "ChiAll", "True"},
    {13, "Sign Test", "N", "txtSignValue", "2.50", "SignValue", "2.5"},
    {14, "K-S Fit", "N", "chkFitNormal", nullptr, "FitNormal", "True"},
    {15, "2 Sample", "N", "optNPTwoTypeWald", nullptr, "NPTwoType", "Wald"},
    {16, "N Sample", "N", "chkNPKruskalDetail", nullptr, "NPKruskalDetail", "False"},
    {17, "Paired Fields", "N", "chkNPPair_Spearman", nullptr, "NPPair_Spearman", "False"},
    {18, "N Fields", "N", "chkNPFriedmanDetail", nullptr, "NPFriedmanDetail", "False"},
};

// Booleans are rendered as "True" or "False" so kEdits can spell its expected values directly;
// every other type uses StoredText, the same text Snapshot compares.
std::string TextOf(const CZantelsPropWiz& w, const char* property) {
    const vb::Variant v = w.GetProperty(property);
    if (v.Type() == vb::vbBoolean) return v.ToBool() ? "True" : "False";
    return optionpage::StoredText(v);
}

}  // namespace

// Each private slot is one test. init gives every test a fresh database file and error stack, and
// cleanup fails the test if anything was logged to that stack.
class OptionPagesTest : public QObject {
    Q_OBJECT

    apptest::Environment env_;
    // Records the message boxes and help calls made through the installed UI; Reset clears them so
    // later checks see only new ones.
    ui::RecordingUi rec_;
    // Created once in initTestCase and kept for the whole run. It is declared after rec_, so it is
    // destroyed before the recorder it was given.
    std::unique_ptr<ui::ScopedUi> installed_;
    // A fresh stack per test that shows nothing and logs to error.log; cleanup fails the test on
    // any error number left in it.
    std::shared_ptr<CErr_Zelk> stack_;
    dao::DatabasePtr db_;
    // Numbers the database files so each test gets its own, e.g. options1.db, then options2.db.
    int counter_ = 0;
    // The page keeps a pointer to wiz_ once Wiz is called, so Open and cleanup drop the page
    // before the wizard.
    std::unique_ptr<COptionPage> page_;
    std::unique_ptr<CZantelsPropWiz> wiz_;

    // A stored scenario read back as Edit reads it.
    std::unique_ptr<CZantelsPropWiz> Load(int32_t id) {
        auto w = std::make_unique<CZantelsPropWiz>();
        // A read-only snapshot of the scenario's option row. It is closed once LoadScenario has
        // filled the new wizard from it.
        dao::RecordsetPtr row = db_->OpenRecordset(store::GetScenOptionSQL(id), dao::dbOpenSnapshot, dao::dbReadOnly);
        w->Scenario_ID(id);
        w->LoadScenario(row);
        row->Close();
        return w;
    }

    // The option page of a new scenario of `analysis`, shown and active;
    // `prepare` sets options before the page loads them.
    COptionPage* Open(const char* family, const char* analysis,
                      const std::function<void(CZantelsPropWiz&)>& prepare = {}) {
        // The old page goes first, because it points at the wizard that is about to be replaced.
        page_.reset();
        wiz_ = std::make_unique<CZantelsPropWiz>();
        wiz_->SetNewScenario(family, analysis);
        // Runs after SetNewScenario has set the defaults and before the page exists, so the page's
        // own load sees these values and the test can check how they are shown.
        if (prepare) prepare(*wiz_);
        // GetOptionsPage gives the page number of the scenario's analysis; the page is built with
        // no parent.
        page_.reset(wizard::CreateOptionPage(wiz_->GetOptionsPage(), nullptr));
        // Binding the page to the wizard is what loads the controls from the properties.
        page_->Wiz(wiz_.get());
        page_->show();
        page_->activateWindow();
        // A page that never becomes active only warns here; the focus checks made later in the
        // test would then fail.
        if (!QTest::qWaitForWindowActive(page_.get())) qWarning("page not active");
        // Clears anything recorded while opening, so LastMessage and boxes.empty() reflect only
        // the test's own actions.
        rec_.Reset();
        return page_.get();
    }
    template <class T = QWidget>
    T* W(const char* name) {
        // Controls are found by objectName. A missing name aborts the whole run rather than
        // carrying on with a null pointer.
        auto* w = page_->findChild<T*>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // Types into a box and leaves it for `next`, as the user does; the
    // message of a refusal is then shown.
    void Leave(const char* box, const QString& text, const char* next = "cmdNav_0") {
        auto* edit = W<QLineEdit>(box);
        // The box gets focus first, and events are processed, so that its text changes while it
        // holds focus, as when the user types.
        edit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        edit->setText(text);
        // Moving the focus away is what makes the page judge the box. The default target is the
        // Help button, which only takes the focus and is not clicked.
        W(next)->setFocus(Qt::TabFocusReason);
        // A refusal is told once the focus has arrived, from a posted call.
        QCoreApplication::processEvents();
    }
    // Gives an empty string when no box was recorded. Tests Reset rec_ before expecting a message,
    // so an older message cannot match.
    std::string LastMessage() const { return rec_.boxes.empty() ? std::string() : rec_.boxes.back().prompt; }
    QString Focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : ""; }
    // Events are processed after the click so posted calls, such as a refusal message, have run
    // before the checks.
    void Press(const char* nav) {
        W<QPushButton>(nav)->click();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { installed_ = std::make_unique<ui::ScopedUi>(rec_); }
    void init() {
        rec_.Reset();
        stack_ = std::make_shared<CErr_Zelk>();
        stack_->DisplayError(false);
        // Errors are written to a log inside the environment's directory instead of being
        // displayed.
        stack_->Destination(vb::Variant(env_.Path().toStdString() + "/error.log"));
        SetErrStack(stack_);
        const std::string path = env_.Path().toStdString() + "/options" + std::to_string(++counter_) + ".db";
        dao::WorkspacePtr ws = dao::DBEngine().Workspaces(0);
        db_ = ws->CreateDatabase(path);
        // Makes the new file the current database and creates the scenario tables, so PostScenario
        // and Load have tables to work against.
        store::SetCurrentDatabase(ws, db_);
        QVERIFY(store::CreateScenarioTables());
    }
    void cleanup() {
        // Runs while the page and wizard still exist.
        apptest::CheckModalAnswersUsed();
        page_.reset();
        wiz_.reset();
        // Checked after the page and wizard are destroyed, so errors raised during their teardown
        // also fail the test.
        QVERIFY2(stack_->ErrNumber() == 0, stack_->ErrDescription().c_str());  // no unexpected error anywhere
        store::ClearCurrentDatabase();
        if (db_) db_->Close();
        db_.reset();
        SetErrStack(nullptr);
    }

    void everyPageWritesBackExactlyWhatTheUserChanged() {
        // Coverage check: every analysis that has an options page must have at least one edit in
        // kEdits.
        for (const store::AnalysisDef& a : store::Analyses()) {
            if (a.optionsPage == store::kNoOptionsPage) continue;  // no page, so nothing to edit
            bool listed = false;
            for (const Edit& e : kEdits) listed = listed || e.page == a.optionsPage;
            const std::string lacks = "kEdits has no edit on page " + std::to_string(a.optionsPage) +
                                      ", the options of " + std::string(a.subType);
            QVERIFY2(listed, lacks.c_str());
        }
        for (const Edit& e : kEdits) {
            const QByteArray what = QByteArray(e.analysis) + " / " + e.control;
            const std::string unstored =
                std::string("kOptionColumns in store/ScenarioSchema.cpp lacks the column of ") + e.property;
            // Without a stored column the property could not survive the post-and-load round trip
            // that this test compares.
            QVERIFY2(store::PropertyColumn(e.property), unstored.c_str());
            // A new scenario of the edit's analysis is given an output table and posted, which
            // yields an id to load from.
            auto made = std::make_unique<CZantelsPropWiz>();
            made->SetNewScenario(e.family, e.analysis);
            made->OutputTable1("Out");
            QVERIFY(made->PostScenario());
            const int32_t id = made->Scenario_ID();

            // Loaded from the database, so the page starts from stored values rather than from
            // SetNewScenario's defaults.
            wiz_ = Load(id);
            const auto before = Snapshot(*wiz_);
            page_.reset(wizard::CreateOptionPage(e.page, nullptr));
            QVERIFY2(page_, what);
            // The page built by number must carry the form name that PageFormName gives for that
            // number.
            QCOMPARE(page_->objectName().toStdString(), wizard::PageFormName(e.page));
            page_->Wiz(wiz_.get());
            QVERIFY2(!wiz_->Changed(), what);  // loading marks nothing
            QVERIFY2(Snapshot(*wiz_) == before, what);
            // Every bound control carries its name and shows its property.
            for (const optionpage::Binding& b : page_->Def().bindings) {
                QWidget* w = page_->findChild<QWidget*>(b.control);
                QVERIFY2(w, b.control);
                if (auto* check = qobject_cast<QCheckBox*>(w))
                    QCOMPARE(check->isChecked(), wiz_->GetProperty(b.property).ToBool());
                else if (auto* box = qobject_cast<QLineEdit*>(w))
                    QCOMPARE(box->text().toStdString(), optionpage::StoredText(wiz_->GetProperty(b.property)));
            }
            page_->show();
            page_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page_.get()));

            // Typed edits go through Leave, which moves the focus to cmdNav_0 so the box is judged
            // and stored.
            if (e.typed) {
                if (e.page == 13) W<QCheckBox>("chkSignCustom")->click();  // the value box needs Custom
                Leave(e.control, e.typed);
            } else {
                W<QAbstractButton>(e.control)->click();
            }
            // Changed must now be set, and the property must read as kEdits expects, before Next
            // is pressed.
            QVERIFY2(wiz_->Changed(), what);
            QCOMPARE(TextOf(*wiz_, e.property), std::string(e.expected));
            // Next must close the page with kNext and no message box; posting then rewrites the
            // same scenario id.
            Press("cmdNav_2");
            QVERIFY2(page_->isHidden(), what);
            QCOMPARE(page_->NavResult(), wizard::kNext);
            QVERIFY(wiz_->PostScenario());

            // The expected result is the first snapshot with only the edited property taken from
            // the reload, plus SignCustom on page 13 because that check box was clicked to enable
            // the value box. Any other property that moved fails the comparison.
            auto expected = before;
            const auto after = Snapshot(*Load(id));
            expected[e.property] = after.at(e.property);
            if (e.page == 13) expected["SignCustom"] = after.at("SignCustom");
            QVERIFY2(after == expected, what);
            // Guards against an edit that happened to store the value already there, which would
            // pass the comparison without testing anything.
            QVERIFY2(after.at(e.property) != before.at(e.property), what);
            QVERIFY2(rec_.boxes.empty(), what);
        }
    }

    void everyOptionARunReadsHasAControl() {
        // An option that a run reads but its options page does not show is
        // one no user can set.
        for (const store::AnalysisDef& a : store::Analyses()) {
            // An analysis without a page must read no option held by the wizard object, since no
            // control could set it.
            if (a.optionsPage == store::kNoOptionsPage) {
                for (const store::ColumnDef& c : store::OptionsSchema().columns) {
                    const std::string unbound = "the run of " + std::string(a.subType) + " reads the option " +
                                                std::string(c.property) +
                                                ", but the analysis has no options page (page 0 in kAnalysisList)";
                    QVERIFY2((c.readBy & store::Bit(a.id)) == 0 || !c.HeldBy(store::kWizardObject), unbound.c_str());
                }
                continue;
            }
            std::unique_ptr<COptionPage> page(wizard::CreateOptionPage(a.optionsPage, nullptr));
            QVERIFY(page);
            for (const store::ColumnDef& c : store::OptionsSchema().columns) {
                // readBy is a mask with one Bit(a.id) per analysis that reads the column; options
                // not read by this analysis, or not held by the wizard object, need no control.
                if ((c.readBy & store::Bit(a.id)) == 0 || !c.HeldBy(store::kWizardObject)) continue;
                bool bound = false;
                for (const optionpage::Binding& b : page->Def().bindings)
                    bound = bound || vb::EqualsNoCase(b.property, c.property);
                const std::string unbound = "the run of " + std::string(a.subType) + " reads the option " +
                                            std::string(c.property) + ", but its options page " + page->Def().form +
                                            " (page " + std::to_string(a.optionsPage) +
                                            ") binds no control to it: add the control to the page's bindings";
                QVERIFY2(bound, unbound.c_str());
            }
        }
    }

    void pagesCaptionsAndNavigation() {
        // Cancel closes without checks; Back closes with 1; Help stays open.
        COptionPage* page = Open("N", "Paired Fields");
        QCOMPARE(page->windowTitle(), QString("Zelk Statistics Paired Fields Options"));
        QCOMPARE(W<QPushButton>("cmdNav_0")->text(), QString("Help"));
        QCOMPARE(W<QPushButton>("cmdNav_4")->text(), QString("Cancel"));
        // This page has no cmdNav_3 control at all.
        QVERIFY(!page->findChild<QWidget*>("cmdNav_3"));
        // Help leaves the page open and makes exactly one help call.
        Press("cmdNav_0");
        QVERIFY(page->isVisible());
        QCOMPARE(rec_.helpCalls.size(), size_t(1));
        // The paired-fields page is page 17; its topic is the help file's "topic-264".
        QVERIFY(rec_.helpCalls[0].ends_with("#264"));
        // Clicking the three boxes clears them all, the state that
        // pairedAndOtherNonParametricChecks shows Next refuses. Cancel still closes the page,
        // without that message.
        for (const char* name : {"chknPPair_Sign", "chkNPPair_Wilcoxon", "chkNPPair_Spearman"})
            W<QCheckBox>(name)->click();
        Press("cmdNav_4");
        QVERIFY(page->isHidden());
        QCOMPARE(page->NavResult(), wizard::kCancel);
        QVERIFY(rec_.boxes.empty());

        // Every page has a topic of its own in the help file.
        QFile file(MERIVOX_SOURCE_DIR "/app/help/Merivox.HLP");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QSet<int> topics;
        for (const auto& t : frmHelp::ParseTopics(QString::fromUtf8(file.readAll()))) topics.insert(t.number);
        QSet<int> pageTopics;
        // Every page number from first to last is built, and its HelpContextID must be a topic
        // found in the file.
        for (long number = wizard::kFirstOptionsPage; number <= wizard::kLastOptionsPage; ++number) {
            std::unique_ptr<COptionPage> p(wizard::CreateOptionPage(number, nullptr));
            const int topic = p->property("HelpContextID").toInt();
            QVERIFY2(topics.contains(topic),
                     qPrintable(QString("Merivox.HLP has no topic %1 for options page %2").arg(topic).arg(number)));
            pageTopics.insert(topic);
        }
        // As many distinct topics as pages, so no two pages share a topic.
        QCOMPARE(pageTopics.size(), qsizetype(wizard::kLastOptionsPage - wizard::kFirstOptionsPage + 1));

        page = Open("P", "Describe");
        QCOMPARE(W<QPushButton>("cmdNav_0")->text(), QString("&Help"));
        QCOMPARE(W<QPushButton>("cmdNav_4")->text(), QString("&Cancel"));
        // Back closes the page with kBack.
        Press("cmdNav_1");
        QCOMPARE(page->NavResult(), wizard::kBack);
        // Escape is Cancel.
        page = Open("P", "Crosstab");
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(page->NavResult(), wizard::kCancel);
    }

    void describeEnablingFollowsTheValues() {
        Open("P", "Describe", [](CZantelsPropWiz& w) {
            w.VarNRadio("N");
            w.VarStd(false);
            w.CITypeRadio("Normal");
            w.PercentileRadio("Percentiles");  // the percentile page's value: no button here
            w.Percentile(true);
            w.FreqGroupRadio("Specified:");  // the frequency page's value: no button here
        });
        // VarNRadio "N" checks optMethodN, while VarStd false disables both method buttons.
        QVERIFY(W<QRadioButton>("optMethodN")->isChecked());
        QVERIFY(!W("optMethodN")->isEnabled() && !W("optMethodN1")->isEnabled());
        QVERIFY(W("txtCIStdDev")->isEnabled() && W("lblCIStdDev")->isEnabled());
        // "Percentiles" matches none of the four buttons, so none is checked; they stay enabled
        // because Percentile is true.
        for (const char* name :
             {"optPcntRadioMedian", "optPcntRadioQuartiles", "optPcntRadioDeciles", "optPcntRadioQuintiles"}) {
            QVERIFY(!W<QRadioButton>(name)->isChecked());
            QVERIFY(W(name)->isEnabled());
        }
        // "Specified:" with a colon is the frequency page's text. This page checks neither button
        // for it, and a click on Spec here stores "Specified" without the colon.
        QVERIFY(!W<QRadioButton>("optFreqGroupRadioDefault")->isChecked());
        QVERIFY(!W<QRadioButton>("optFreqGroupRadioSpec")->isChecked());
        QVERIFY(!W("txtFreqInit")->isEnabled() && !W("lblFreqWidth")->isEnabled());
        QVERIFY(!wiz_->Changed());

        // Turning VarStd on enables the method buttons and marks the wizard changed.
        W<QCheckBox>("chkVarStd")->click();
        QVERIFY(W("optMethodN1")->isEnabled() && wiz_->VarStd() && wiz_->Changed());
        // Choosing t-Test stores "t-Test" and disables the standard-deviation box that Normal
        // enabled.
        W<QRadioButton>("optConfidenceTTest")->click();
        QCOMPARE(wiz_->CITypeRadio(), std::string("t-Test"));
        QVERIFY(!W("txtCIStdDev")->isEnabled());
        W<QRadioButton>("optFreqGroupRadioSpec")->click();
        QCOMPARE(wiz_->FreqGroupRadio(), std::string("Specified"));
        QVERIFY(W("txtFreqInit")->isEnabled() && W("lblFreqInit")->isEnabled() && W("txtFreqWidth")->isEnabled());
        W<QRadioButton>("optPcntRadioQuintiles")->click();
        QCOMPARE(wiz_->PercentileRadio(), std::string("5"));
        // Percentile was set true, so this click clears it and disables the percentile buttons.
        W<QCheckBox>("chkPercentile")->click();
        QVERIFY(!W("optPcntRadioMedian")->isEnabled());

        // While loading, clicks write nothing.
        wiz_->Changed(false);
        page_->Loading(true);
        W<QCheckBox>("chkRange")->click();
        page_->Loading(false);
        QVERIFY(wiz_->Range() && !wiz_->Changed());
    }

    // At the page's size each label of the describe page keeps a gap of at
    // least 4 pixels from the control before or after it on its line.
    void describeLabelsStandClearOfTheirControls() {
        Open("P", "Describe");
        for (auto [left, right] :
             std::initializer_list<std::pair<const char*, const char*>>{{"chkVarStd", "Label2"},
                                                                        {"Label11", "chkCI95"},
                                                                        {"chkCI95", "lblCIUser"},
                                                                        {"lblTTestValue", "txtTTestValue"}}) {
            const QRect a(W(left)->mapTo(page_.get(), QPoint(0, 0)), W(left)->size());
            const QRect b(W(right)->mapTo(page_.get(), QPoint(0, 0)), W(right)->size());
            // The two rectangles overlap vertically, so the controls are on one line.
            QVERIFY2(a.top() <= b.bottom() && b.top() <= a.bottom(), left);  // on one line
            // QRect::right() is left+width-1, hence the -1. Example: a at x 10 with width 50 has
            // right 59; b at left 64 leaves pixels 60 to 63, a gap of 4.
            QVERIFY2(b.left() - a.right() - 1 >= 4,
                     qPrintable(QString("%1 %2: %3 pixels apart").arg(left, right).arg(b.left() - a.right() - 1)));
        }
    }

    void describeNumberBoxes() {
        Open("P", "Describe");
        // Intervals: empty passes while no frequency output is chosen.
        Leave("txtInterV", "");
        QVERIFY(rec_.boxes.empty());
        QCOMPARE(wiz_->InterV(), int16_t(10));
        QVERIFY(!wiz_->Changed());
        W<QCheckBox>("chkFreqN")->click();
        Leave("txtInterV", "");
        QCOMPARE(LastMessage(), std::string("Please enter a number between 2 and 50."));
        QCOMPARE(Focused(), QString("txtInterV"));
        // The page reports itself invalid while a box stands refused.
        QVERIFY(!page_->Valid());
        // Halves round to even: "2.5" stores 2 and "3.5" stores 4.
        for (auto [text, stored] : {std::pair{"2", 2}, {"50", 50}, {"2.5", 2}, {"3.5", 4}}) {
            Leave("txtInterV", text);
            QCOMPARE(wiz_->InterV(), int16_t(stored));
            QVERIFY(page_->Valid());
        }
        // The bounds apply to the number as typed, before rounding: "1.9" would round to 2 but is
        // still refused. "1-2" and "." are not numbers.
        for (const char* bad : {"1.9", "50.1", "1-2", "."}) {
            rec_.Reset();
            Leave("txtInterV", bad);
            QCOMPARE(LastMessage(), std::string("Please enter a number between 2 and 50."));
        }
        Leave("txtInterV", "10");
        wiz_->Changed(false);
        Leave("txtInterV", "10");  // the stored text again: nothing stored, no change mark
        QVERIFY(!wiz_->Changed());

        // The other percentage: whole numbers from 1 to 99; empty is Null.
        for (const char* bad : {"99.999", "100", "0.5", "95.5", "-", "inf"}) {
            rec_.Reset();
            Leave("txtCIUser", bad);
            QCOMPARE(LastMessage(), std::string("Please enter a whole number between 1 and 99."));
        }
        // Both bounds are inclusive.
        Leave("txtCIUser", "99");
        QCOMPARE(wiz_->CIUser().ToLong(), 99);
        Leave("txtCIUser", "1");
        QCOMPARE(wiz_->CIUser().ToLong(), 1);
        Leave("txtCIUser", "");
        QVERIFY(wiz_->CIUser().IsNull());

        // The standard deviation and the width: a number above zero; empty is Null.
        W<QRadioButton>("optConfidenceNormal")->click();
        W<QRadioButton>("optFreqGroupRadioSpec")->click();
        for (const char* box : {"txtCIStdDev", "txtFreqWidth"}) {
            for (const char* bad : {"0", "-1", "1.2.3"}) {
                rec_.Reset();
                Leave(box, bad);
                QCOMPARE(LastMessage(), std::string("Please enter a number greater than zero."));
            }
            Leave(box, "0.25");
            // box + 3 skips the "txt" prefix, so "txtCIStdDev" reads the property "CIStdDev" and
            // "txtFreqWidth" reads "FreqWidth".
            QCOMPARE(wiz_->GetProperty(box + 3).ToDouble(), 0.25);
            Leave(box, "");
            QVERIFY(wiz_->GetProperty(box + 3).IsNull());
        }
        // The initial value: any number; empty is Null.
        rec_.Reset();
        Leave("txtFreqInit", "1.2.3");
        QCOMPARE(LastMessage(), std::string("Please enter a number."));
        Leave("txtFreqInit", "-7.5");
        QCOMPARE(wiz_->FreqInit().ToDouble(), -7.5);

        // The mean to test: emptied shows and stores 0; a typo is refused.
        Leave("txtTTestValue", "12.5");
        QCOMPARE(wiz_->TTestValue(), 12.5);
        Leave("txtTTestValue", "");
        QCOMPARE(W<QLineEdit>("txtTTestValue")->text(), QString("0"));
        QCOMPARE(wiz_->TTestValue(), 0.0);
        rec_.Reset();
        Leave("txtTTestValue", "1-2");
        QCOMPARE(LastMessage(), std::string("Please enter a number."));

        // A refused box blocks Back and Next; Cancel closes without a word.
        Leave("txtTTestValue", "3");
        // "500" is refused with the focus sent to Next, so the refused box is still pending when
        // Next and Back are pressed.
        Leave("txtCIUser", "500", "cmdNav_2");
        Press("cmdNav_2");
        QVERIFY(page_->isVisible());
        rec_.Reset();
        Press("cmdNav_1");  // Back judges the box again
        QVERIFY(page_->isVisible());
        QCOMPARE(LastMessage(), std::string("Please enter a whole number between 1 and 99."));
        rec_.Reset();
        // Cancel closes the page without judging the box again. CIUser stays Null from the earlier
        // empty entry, because the refused "500" was never stored.
        W("cmdNav_4")->setFocus(Qt::MouseFocusReason);
        Press("cmdNav_4");
        QVERIFY(page_->isHidden());
        QCOMPARE(page_->NavResult(), wizard::kCancel);
        QVERIFY(rec_.boxes.empty());
        QVERIFY(wiz_->CIUser().IsNull());
    }

    void describeNextRunsTheChecks() {
        Open("P", "Describe", [](CZantelsPropWiz& w) { w.CI(true); });
        W<QCheckBox>("chkCI95")->click();  // neither 95% nor another percentage
        Press("cmdNav_2");
        // The message names the missing percentage, and the focus goes to the 95% box.
        QCOMPARE(LastMessage(), std::string("Confidence Interval value (95% or Other%) required"));
        QCOMPARE(Focused(), QString("chkCI95"));
        QVERIFY(page_->isVisible());
        // An Other% of 90 satisfies the first check; choosing Normal then needs a standard
        // deviation.
        Leave("txtCIUser", "90");
        W<QRadioButton>("optConfidenceNormal")->click();
        Press("cmdNav_2");
        QCOMPARE(LastMessage(), std::string("Confidence Interval standard deviation required"));
        Leave("txtCIStdDev", "4");
        rec_.Reset();
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
        QVERIFY(rec_.boxes.empty());
        // Numbers read and stored in the C locale, whatever the user's.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        Open("P", "Describe", [](CZantelsPropWiz& w) { w.FreqWidth(vb::Variant(0.5)); });
        QCOMPARE(W<QLineEdit>("txtFreqWidth")->text(), QString("0.5"));
        W<QRadioButton>("optFreqGroupRadioSpec")->click();
        Leave("txtFreqWidth", "2.75");
        QCOMPARE(wiz_->FreqWidth().ToDouble(), 2.75);
        // Both locales are put back so the tests that follow run in C.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void frequencySpecifiedIntervals() {
        Open("P", "Frequency", [](CZantelsPropWiz& w) { w.FreqGroupRadio("Specified"); });  // the describe page's value
        QVERIFY(W<QRadioButton>("optFreqGroupRadioSpec")->isChecked());
        QVERIFY(W("txtFreqInit")->isEnabled() && W("txtFreqWidth")->isEnabled());
        // Unlike the describe page, this page refuses an empty interval count with no frequency
        // output chosen.
        Leave("txtInterV", "");
        QCOMPARE(LastMessage(), std::string("Please enter a number between 2 and 50."));
        Leave("txtInterV", "8");
        rec_.Reset();
        Press("cmdNav_2");
        // Next checks the initial value before the width and puts the focus in the box it wants.
        QCOMPARE(LastMessage(), std::string("Frequency: Specified Initial Value required"));
        QCOMPARE(Focused(), QString("txtFreqInit"));
        // "0" is accepted, since the initial value may be any number.
        Leave("txtFreqInit", "0");
        Press("cmdNav_2");
        QCOMPARE(LastMessage(), std::string("Frequency: Specified Interval Width required"));
        Leave("txtFreqWidth", "2.5");
        // Switching to Default disables the boxes. Switching back stores "Specified:" with the
        // colon, and keeps the values typed earlier.
        W<QRadioButton>("optFreqGroupRadioDefault")->click();
        QVERIFY(!W("txtFreqInit")->isEnabled());
        W<QRadioButton>("optFreqGroupRadioSpec")->click();
        QCOMPARE(wiz_->FreqGroupRadio(), std::string("Specified:"));
        rec_.Reset();
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
        QVERIFY(rec_.boxes.empty());
        QCOMPARE(wiz_->FreqInit().ToDouble(), 0.0);
        QCOMPARE(wiz_->FreqWidth().ToDouble(), 2.5);
        QCOMPARE(wiz_->InterV(), int16_t(8));

        // With the default grouping the initial value and width are not asked for.
        Open("P", "Frequency");
        QVERIFY(W<QRadioButton>("optFreqGroupRadioDefault")->isChecked());
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
        QVERIFY(rec_.boxes.empty());
        // The percentile page never refuses Next; Quintiles is "5".
        Open("P", "Percentiles");
        W<QRadioButton>("optPcntRadioQuintiles")->click();
        QCOMPARE(wiz_->PercentileRadio(), std::string("5"));
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
    }

    void regressionOrder() {
        Open("P", "Regression", [](CZantelsPropWiz& w) { w.RegressType("P"); });
        QVERIFY(W<QRadioButton>("optRegressTypePoly")->isChecked());
        QVERIFY(W("txtRPoly")->isEnabled() && W("lblRPoly")->isEnabled() && W("lbl2to9")->isEnabled());
        // The order is rounded to even on halves: "2.5" gives 2, "3.5" gives 4, "8.6" gives 9.
        for (auto [text, order] : {std::pair{"9", 9}, {"2", 2}, {"2.5", 2}, {"3.5", 4}, {"8.6", 9}}) {
            Leave("txtRPoly", text);
            QCOMPARE(wiz_->RPoly(), int16_t(order));
        }
        QCOMPARE(W<QLineEdit>("txtRPoly")->text(), QString("8.6"));  // kept as typed
        // Each refusal leaves the last accepted order, 9, in place and returns the focus to the
        // box.
        for (const char* bad : {"1.9", "9.1", "", "abc"}) {
            rec_.Reset();
            Leave("txtRPoly", bad);
            QCOMPARE(LastMessage(), std::string("Please enter a number between 2 and 9."));
            QCOMPARE(Focused(), QString("txtRPoly"));
            QCOMPARE(wiz_->RPoly(), int16_t(9));
        }
        // The note on Simple with several X fields shows while Simple is chosen only.
        QVERIFY(!W("lblSimpleNote")->isVisibleTo(page_.get()));
        Leave("txtRPoly", "3");
        W<QRadioButton>("optRegressTypeSimple")->click();
        QCOMPARE(wiz_->RegressType(), std::string("S"));
        QVERIFY(W("lblSimpleNote")->isVisibleTo(page_.get()));
        W<QRadioButton>("optRegressTypeMultiple")->click();
        QVERIFY(!W("lblSimpleNote")->isVisibleTo(page_.get()));
        // Disabling the box for Simple keeps its text, and Poly brings the same order back.
        W<QRadioButton>("optRegressTypeSimple")->click();
        QVERIFY(!W("txtRPoly")->isEnabled());
        QCOMPARE(W<QLineEdit>("txtRPoly")->text(), QString("3"));
        W<QRadioButton>("optRegressTypePoly")->click();
        QVERIFY(W("txtRPoly")->isEnabled());
        QCOMPARE(wiz_->RPoly(), int16_t(3));
        // A refused order: Escape closes the page without another message.
        Leave("txtRPoly", "12", "chkRYInt");
        rec_.Reset();
        QTest::keyClick(page_.get(), Qt::Key_Escape);
        QCOMPARE(page_->NavResult(), wizard::kCancel);
        QVERIFY(rec_.boxes.empty());

        // A type letter that no button has leaves all three unchecked and the order box disabled.
        Open("P", "Regression", [](CZantelsPropWiz& w) { w.RegressType("Q"); });
        for (const char* name : {"optRegressTypeSimple", "optRegressTypeMultiple", "optRegressTypePoly"})
            QVERIFY(!W<QRadioButton>(name)->isChecked());
        QVERIFY(!W("txtRPoly")->isEnabled());
    }

    void aRefusedBoxInsideTheWizard() {
        // The machine shows the page modally: a refused order keeps it open
        // with the message, a corrected one goes on, and Cancel ends the wizard.
        auto w = std::make_unique<CZantelsPropWiz>();
        w->SetNewScenario("P", "Regression");
        w->RegressType("P");
        bool stayed = false;
        // The handler runs while ShowStatWizard shows the page modally.
        apptest::WhenModal([&](QWidget* modal) {
            auto* box = modal->findChild<QLineEdit*>("txtRPoly");
            box->setFocus(Qt::TabFocusReason);
            // "1" is below 2, so Next must keep the page visible, show the message and return the
            // focus to the box; stayed records all three.
            box->setText("1");
            auto* next = modal->findChild<QPushButton*>("cmdNav_2");
            next->setFocus(Qt::MouseFocusReason);
            next->click();
            QCoreApplication::processEvents();
            stayed = modal->isVisible() && LastMessage() == "Please enter a number between 2 and 9." &&
                     QApplication::focusWidget() == box;
            // "4" is typed but never left, and Cancel follows.
            box->setText("4");
            modal->findChild<QPushButton*>("cmdNav_4")->click();
        });
        QCOMPARE(w->ShowStatWizard(wizard::kOptionsJump), wizard::kLeftBeforeFinish);
        QVERIFY(stayed);
        // A single message over the whole run, so Cancel with "4" in the box raised none.
        QCOMPARE(rec_.boxes.size(), size_t(1));
        // Only RegressType was set, so 2 is the order the new scenario began with.
        QCOMPARE(w->RPoly(), int16_t(2));  // Cancel stores nothing
    }

    void crosstabLetters() {
        const std::pair<const char*, const char*> kButtons[] = {
            {"optXTypeCount", "C"},  {"optXTypeSum", "S"},   {"optXTypeAvg", "A"}, {"optXTypeMin", "M"},
            {"optXTypeMax", "X"},    {"optXTypeRange", "R"}, {"optXTypeVar", "V"}, {"optXTypeCVar", "F"},
            {"optXTypeStdDev", "D"}, {"optXTypeStdErr", "E"}};
        // Each stored letter checks its own button. The chi-square options are enabled only for
        // Count "C" and Sum "S".
        for (auto [button, letter] : kButtons) {
            Open("P", "Crosstab", [letter](CZantelsPropWiz& w) { w.XType(letter); });
            QVERIFY2(W<QRadioButton>(button)->isChecked(), button);
            const bool chi = std::string(letter) == "C" || std::string(letter) == "S";
            QCOMPARE(W("fraChiOptions")->isEnabled(), chi);
        }
        // An empty type shows Count checked but leaves the stored text empty, and unlike a click
        // on Count it keeps the chi-square frame disabled.
        Open("P", "Crosstab", [](CZantelsPropWiz& w) {
            w.XType("");
            w.XChi(true);
        });
        QVERIFY(W<QRadioButton>("optXTypeCount")->isChecked());
        QCOMPARE(wiz_->XType(), std::string());
        QVERIFY(!W("fraChiOptions")->isEnabled() && !W("chkXChi")->isEnabled());
        // Each click stores its letter and marks a change. The expected-value box follows C and S,
        // row percentages stay enabled, and XChi stays checked and stored even while disabled.
        for (auto [button, letter] : kButtons) {
            wiz_->Changed(false);
            W<QRadioButton>(button)->click();
            QCOMPARE(wiz_->XType(), std::string(letter));
            QVERIFY(wiz_->Changed());
            const bool chi = std::string(letter) == "C" || std::string(letter) == "S";
            QCOMPARE(W("chkxExpect")->isEnabled(), chi);
            QVERIFY(W("chkXRowPcnt")->isEnabled());
            QVERIFY(W<QCheckBox>("chkXChi")->isChecked() && wiz_->XChi());  // kept while disabled
        }
    }

    void signTestAndFitChecks() {
        Open("N", "Sign Test");
        // The value box is disabled until Custom is checked and takes at most 20 characters.
        QVERIFY(!W("txtSignValue")->isEnabled());
        QCOMPARE(W<QLineEdit>("txtSignValue")->maxLength(), 20);
        W<QCheckBox>("chkSignCustom")->click();
        QVERIFY(W("txtSignValue")->isEnabled());
        Press("cmdNav_2");  // Custom without a value
        QCOMPARE(LastMessage(), std::string("Custom value required"));
        QCOMPARE(Focused(), QString("txtSignValue"));
        // The box is rewritten to the number it holds, which is what is stored: "007" becomes "7",
        // "1.2.3" becomes "1.2", and empty becomes "0".
        for (auto [typed, shown] : {std::pair{"2.5", "2.5"}, {"-3", "-3"}, {"007", "7"}, {"1.2.3", "1.2"}, {"", "0"}}) {
            Leave("txtSignValue", typed);
            QCOMPARE(W<QLineEdit>("txtSignValue")->text(), QString(shown));
            QCOMPARE(wiz_->SignValue().ToDouble(), QString(shown).toDouble());
        }
        // Leaving "0" when "0" is already stored records no change.
        wiz_->Changed(false);
        Leave("txtSignValue", "0");
        QVERIFY(!wiz_->Changed());
        // Unchecking Custom disables the box but keeps its text.
        W<QCheckBox>("chkSignCustom")->click();
        QVERIFY(!W("txtSignValue")->isEnabled());
        QCOMPARE(W<QLineEdit>("txtSignValue")->text(), QString("0"));
        W<QCheckBox>("chkSignMean")->click();  // none chosen now
        rec_.Reset();
        Press("cmdNav_2");
        // With no test type left, Next refuses and puts the focus on the Mean box.
        QCOMPARE(LastMessage(), std::string("No test type selected"));
        QCOMPARE(Focused(), QString("chkSignMean"));
        W<QCheckBox>("chkSignMedian")->click();
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());

        // Next acts on the value shown, also when the box was not left first.
        Open("N", "Sign Test", [](CZantelsPropWiz& w) { w.SignCustom(true); });
        W<QLineEdit>("txtSignValue")->setText("4.5");
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
        QCOMPARE(wiz_->SignValue().ToDouble(), 4.5);

        Open("N", "K-S Fit");
        // Clears whatever fits are checked. The refusal then puts the focus on the first box,
        // Uniform.
        for (const char* name : {"chkFitUniform", "chkFitNormal", "chkFitPoisson"})
            if (W<QCheckBox>(name)->isChecked()) W<QCheckBox>(name)->click();
        Press("cmdNav_2");
        QCOMPARE(LastMessage(), std::string("No test type selected"));
        QCOMPARE(Focused(), QString("chkFitUniform"));
        QVERIFY(page_->isVisible());
        W<QCheckBox>("chkFitPoisson")->click();
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
    }

    void pairedAndOtherNonParametricChecks() {
        Open("N", "Paired Fields");
        // All three start checked, so the clicks clear them; the focus goes to the first box.
        for (const char* name : {"chknPPair_Sign", "chkNPPair_Wilcoxon", "chkNPPair_Spearman"})
            W<QCheckBox>(name)->click();
        Press("cmdNav_2");
        QCOMPARE(LastMessage(), std::string("At least one analysis type must be selected"));
        QCOMPARE(Focused(), QString("chknPPair_Sign"));
        QVERIFY(page_->isVisible());
        W<QCheckBox>("chkNPPair_Wilcoxon")->click();
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
        // Only the Wilcoxon box, clicked back on, is set afterwards.
        QVERIFY(!wiz_->NPPair_Sign() && wiz_->NPPair_Wilcoxon() && !wiz_->NPPair_Spearman());

        // A stored two-sample type other than Mann or Wald selects neither and is kept.
        Open("N", "2 Sample", [](CZantelsPropWiz& w) { w.NPTwoType("Runs"); });
        QVERIFY(!W<QRadioButton>("optNPTwoTypeMann")->isChecked() && !W<QRadioButton>("optNPTwoTypeWald")->isChecked());
        Press("cmdNav_2");
        QVERIFY(page_->isHidden());
        QCOMPARE(wiz_->NPTwoType(), std::string("Runs"));
        // The other pages never block Next.
        for (auto [family, analysis] :
             {std::pair{"N", "N Sample"}, {"N", "N Fields"}, {"G", "ANOVA"}, {"N", "Chi-Square"}}) {
            // These settings are ones the describe page checks, such as CI without 95% and
            // frequency output; they must not stop Next on these pages.
            Open(family, analysis, [](CZantelsPropWiz& w) {
                w.CI(true);
                w.CI95(false);
                w.FreqN(true);
            });
            Press("cmdNav_2");
            QVERIFY2(page_->isHidden(), analysis);
        }
    }

    // A decimal box takes its binding's bounds, both inclusive, and keeps the number as typed.
    void decimalBoxTakesItsBindingsRange() {
        using namespace optionpage;
        // A Decimal binding from 50 to 99.9; the message quotes both bounds.
        const Binding level{.control = "txtLevel", .property = "Level", .kind = Kind::Decimal, .low = 50, .high = 99.9};
        // "49.9" and "99.95" lie just outside the bounds; empty and "abc" are not numbers.
        for (const char* refused : {"49.9", "99.95", "", "abc"}) {
            const Judgement j = Judge(level, refused, false);
            QVERIFY2(!j.ok, refused);
            QCOMPARE(j.message, std::string("Please enter a number between 50 and 99.9."));
        }
        for (const double taken : {50.0, 99.9, 72.25}) {
            // Both bounds and a value between them are accepted, marked to store, and kept at the
            // exact value given.
            const Judgement j = Judge(level, vb::CStr(taken), false);
            QVERIFY(j.ok && j.store);
            QCOMPARE(j.value.ToDouble(), taken);
        }
    }
};

// Builds the application and runs each private slot in turn. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(OptionPagesTest)
#include "OptionPagesTest.moc"
