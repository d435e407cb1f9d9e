// The analysis choice page and the finish page on their own (captions,
// binding, defaults and labels for every analysis, the three ways to close),
// then New and Edit from start to end with the program's pages: a Describe
// scenario made with every default and saved, an edited one saved, a save
// that fails keeping the page open, and Save and Run leading to a real run.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLayout>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "AppTestSupport.h"
#include "OtherProgram.h"
#include "FormLookup.h"
#include "CurrentDatabase.h"
#include "Merivox6/Quantara.h"
#include "shell/ProgramInfo.h"
#include "ProgramSettings.h"
#include "ScenarioTables.h"
#include "forms/frmHelp.h"
#include "services/HelpTopics.h"
#include "shell/modMerivox.h"
#include "wizard/AnalysisCatalog.h"
#include "wizard/CZantelsPropWiz.h"
#include "wizard/ScenarioCommands.h"
#include "wizard/WizardPage.h"
#include "wizard/frmQuarn_Create.h"
#include "wizard/TransferButton.h"
#include "wizard/frmQuarn_Finish.h"

namespace {

// Neither helper needs the focus or the page's window to be active: the
// pages commit their boxes on every way out.
void Click(QWidget* page, const char* button) {
    // The lookup is recursive and by object name. qFatal ends the whole run when the name is
    // absent, so a renamed button stops the test at once instead of dereferencing null in
    // mouseClick.
    auto* b = page->findChild<QAbstractButton*>(button);
    if (!b) qFatal("no button %s", button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the box's text with keystrokes.
void Type(QWidget* page, const char* box, const QString& text) {
    // Select-all and Delete empty the box the way a user would, then keyClicks types each
    // character. The page therefore sees the change as keystrokes rather than as a setText.
    // Passing "" leaves the box empty.
    auto* edit = page->findChild<QLineEdit*>(box);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QString Text(QWidget* page, const char* name) {
    if (auto* label = page->findChild<QLabel*>(name)) return label->text();
    if (auto* edit = page->findChild<QLineEdit*>(name)) return edit->text();
    if (auto* frame = page->findChild<QGroupBox*>(name)) return frame->title();
    if (auto* button = page->findChild<QAbstractButton*>(name)) return button->text();
    return "<none>";
}

// Passes the source page (the table Study), the field roles page (its
// first field as the value) and Describe's option page, then acts on the
// finish page.
void ThroughSourceAndFields(std::function<void(QWidget*)> finish) {
    // Each page's handler is registered inside the previous page's handler, before that page's
    // Next click, because the next page opens modally during that click. Registering it after the
    // click would be too late.
    apptest::WhenModalNamed("frmQuarn_SelectTable", [finish](QWidget* select) {
        apptest::WhenModalNamed("frmQuarn_Fields", [finish](QWidget* fields) {
            apptest::WhenModalNamed("frmQuarn_Options_Describe", [finish](QWidget* options) {
                apptest::WhenModalNamed("frmQuarn_Finish", finish);
                // Next on the options page opens the finish page, where the caller's action runs.
                Click(options, "cmdNav_2");
            });
            // The first available field is made both current and selected. Whichever of the two
            // the transfer button reads, it is the first field, which is Age in the database
            // NewDatabase makes.
            auto* available = fields->findChild<QTreeWidget*>("lvwAvailableFields");
            available->setCurrentItem(available->topLevelItem(0));
            available->topLevelItem(0)->setSelected(true);
            // Button index 1 of the transfer control moves the chosen field into its role. Then
            // Next goes on to the options page.
            fields->findChild<TransferButton*>("cmdTX")->Button(1)->click();
            Click(fields, "cmdNav_2");
        });
        // setText is enough here because the page reads its table box when Next is clicked.
        select->findChild<QLineEdit*>("txtTable")->setText("Study");
        Click(select, "cmdNav_2");
    });
}

}  // namespace

// One object serves every test slot in turn. Members set in initTestCase live for the whole run,
// while init and cleanup renew the error stack, the recorder's contents and the database for each
// slot.
class WizardPagesTest : public QObject {
    Q_OBJECT

    apptest::Environment env_;
    // Records every message box (its prompt and style), every help call and the scripted answers
    // the boxes return, in order. Tests read it instead of showing real dialogs.
    ui::RecordingUi rec_;
    // Keeps the recording UI installed for the whole run. Releasing it would bring back the real
    // boxes.
    std::unique_ptr<ui::ScopedUi> installed_;
    // A fresh stack is made for each test and logs to a file without displaying anything. Tests
    // read ErrNumber from it to prove that no error was raised.
    std::shared_ptr<CErr_Zelk> stack_;

    // The text of the last message box, or "" when none was shown.
    std::string LastPrompt() const { return rec_.boxes.empty() ? std::string() : rec_.boxes.back().prompt; }
    // The open workspace and database. Every helper below queries db_, so it must be set before
    // any test body runs.
    dao::WorkspacePtr ws_;
    dao::DatabasePtr db_;
    // Grows across the whole run, so each created or copied database gets a file name no earlier
    // test used.
    int counter_ = 0;

    // The database is also registered as the store's current one, so code that reads the current
    // database sees this file.
    void OpenDatabase(const std::string& path) {
        ws_ = dao::DBEngine().Workspaces(0);
        db_ = ws_->OpenDatabase(path);
        store::SetCurrentDatabase(ws_, db_);
    }
    void NewDatabase() {
        // The counter is incremented before use. The first call makes pages1.db and a later test's
        // call makes pages2.db, so no test reopens another's file.
        const std::string path = env_.Path().toStdString() + "/pages" + std::to_string(++counter_) + ".db";
        ws_ = dao::DBEngine().Workspaces(0);
        db_ = ws_->CreateDatabase(path);
        store::SetCurrentDatabase(ws_, db_);
        // QVERIFY inside a helper records the failure and returns from the helper only. The test
        // is already failed, but its body goes on.
        QVERIFY(store::CreateScenarioTables());
        // Study holds a single double field, Age. It is the source table that
        // ThroughSourceAndFields types and whose first field it picks.
        dao::TableDefPtr study = db_->CreateTableDef("Study");
        study->Fields()->Append(study->CreateField("Age", dao::dbDouble));
        db_->TableDefs()->Append(study);
    }
    // A copy of the example database, with its five scenarios and the study table.
    void ExampleDatabase() {
        const std::string path = env_.Path().toStdString() + "/example" + std::to_string(++counter_) + ".db";
        // Overwriting keeps copy_file from throwing when a file of that name is left in the
        // directory.
        std::filesystem::copy_file(MERIVOX_BIN_DIR "/../examples/example.db", path,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenDatabase(path);
    }
    // The table name is bracketed and the filter is pasted in as raw SQL. Count("usysQuarnFields",
    // "Scenario_ID = 1") runs SELECT Count(*) AS N FROM [usysQuarnFields] WHERE Scenario_ID = 1.
    int Count(const std::string& table, const std::string& where = {}) {
        auto rs =
            db_->OpenRecordset("SELECT Count(*) AS N FROM [" + table + "]" + (where.empty() ? "" : " WHERE " + where),
                               dao::dbOpenSnapshot);
        return rs->Fields(0)->Value().ToLong();
    }
    // Reads the named column of the first row with that Scenario_ID.
    vb::Variant Stored(const std::string& table, const std::string& column, long id) {
        auto rs = db_->OpenRecordset("SELECT * FROM [" + table + "] WHERE Scenario_ID = " + std::to_string(id),
                                     dao::dbOpenSnapshot);
        // With no row, the string "<no row>" comes back, so an equality check fails with a visible
        // value. An IsNull check on it is false.
        return rs->Eof() ? vb::Variant(std::string("<no row>")) : rs->Fields(column)->Value();
    }

private slots:
    // Installed once, before any test, and kept until the object goes away.
    void initTestCase() { installed_ = std::make_unique<ui::ScopedUi>(rec_); }
    // Settings are cleared first, so a prefix written by one test never reaches the defaults of
    // the next. The recorder is emptied, errors go to a log in the test directory, and each test
    // starts on a fresh database with the scenario tables and Study.
    void init() {
        env_.ClearSettings();
        rec_.Reset();
        stack_ = std::make_shared<CErr_Zelk>();
        stack_->DisplayError(false);
        stack_->Destination(vb::Variant(env_.Path().toStdString() + "/error.log"));
        SetErrStack(stack_);
        NewDatabase();
    }
    void cleanup() {
        apptest::CheckModalAnswersUsed();
        // The current database is cleared before the database is closed, so nothing keeps pointing
        // at a closed file. The order matters.
        store::ClearCurrentDatabase();
        if (db_) db_->Close();
        db_.reset();
        SetErrStack(nullptr);
        // Deletes the pages queued with deleteLater now, before the next test looks pages up by
        // name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Checks the page's captions and size, and how its radio buttons map to the catalogue's
    // analyses and families.
    void analysisPageCaptionsAndChoice() {
        frmQuarn_Create page;
        QCOMPARE(page.windowTitle(), QString("Zelk Statistics -- Select Analysis Type"));
        // 445 by 410 pixels, or taller: every analysis's button at its own height at least.
        QCOMPARE(page.width(), 445);
        QVERIFY(page.height() >= 410);
        // The layout's minimum height is compared with the real height. If the buttons need more
        // room than the page has, they overlap. The failure message counts the buttons and gives
        // both heights.
        QVERIFY2(page.layout()->minimumSize().height() <= page.height(),
                 qPrintable(QString("frmQuarn_Create (app/wizard/frmQuarn_Create.cpp) squeezes its %1 analysis "
                                    "buttons: they want %2 pixels, the page is %3 high")
                                .arg(page.findChildren<QRadioButton*>().size())
                                .arg(page.layout()->minimumSize().height())
                                .arg(page.height())));
        QCOMPARE(Text(&page, "fraType"), QString("Analysis Type"));
        QCOMPARE(Text(&page, "lblTypes_0"), QString("Parametric"));
        QCOMPARE(Text(&page, "lblTypes_1"), QString("Group"));
        QCOMPARE(Text(&page, "lblTypes_2"), QString("Non-Parametric"));
        QCOMPARE(Text(&page, "cmdNav_0"), QString("Help"));
        QCOMPARE(Text(&page, "cmdNav_1"), QString("< &Back"));
        QCOMPARE(Text(&page, "cmdNav_2"), QString("&Next >"));
        QVERIFY(!page.findChild<QWidget*>("cmdNav_4"));
        // One button per analysis of the catalogue, numbered by family (from
        // 1, 20 and 30) in the list's order; a click chooses the analysis and
        // its family.
        QCOMPARE(page.findChildren<QRadioButton*>().size(), qsizetype(store::kAnalysisList.size()));
        QCOMPARE(Text(&page, "optType_1"), QString("&Describe"));
        QCOMPARE(Text(&page, "optType_20"), QString("&Two Sample t-Test"));
        QCOMPARE(Text(&page, "optType_36"), QString("N Fie&lds"));

        CZantelsPropWiz w;
        page.Wiz(&w);  // a fresh object: Describe chosen and written
        // Binding an object that has no stored choice both checks Describe and writes Describe and
        // family P into the object.
        QVERIFY(page.findChild<QRadioButton*>("optType_1")->isChecked());
        QCOMPARE(w.CalcType(), std::string("Describe"));
        QCOMPARE(w.Scenario_Type(), std::string("P"));
        page.show();
        // Holds the next button number for each family. With the post-increment, the first P
        // analysis in list order is expected at optType_1, the first G at optType_20, the next G
        // at optType_21, and so on.
        std::map<std::string_view, int> button = {{"P", 1}, {"G", 20}, {"N", 30}};
        for (const store::AnalysisDef& a : store::kAnalysisList) {
            auto* b = page.findChild<QRadioButton*>(QString("optType_%1").arg(button[a.family]++));
            QVERIFY2(b, a.subType.data());
            QCOMPARE(b->text(), QString(catalog::Entry(a.id).caption));
            // The click lands 5 pixels from the left edge, on the indicator, rather than at the
            // button's default centre.
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
            QCOMPARE(w.CalcType(), std::string(a.subType));
            QCOMPARE(w.Scenario_Type(), std::string(a.family));
        }
        // Choices made by clicking change the analysis but do not mark the object as changed.
        QVERIFY(!w.Changed());

        // Binding again marks the stored choice and writes nothing.
        CZantelsPropWiz other;
        other.CalcType("Chi-Square");
        frmQuarn_Create second;
        second.Wiz(&other);
        // optType_30 is the first button of family N, so Chi-Square has to come first among the N
        // analyses in the list.
        QVERIFY(second.findChild<QRadioButton*>("optType_30")->isChecked());
        QCOMPARE(other.Scenario_Type(), std::string());  // not written by marking
        // A name in another letter case matches none: Describe is written.
        CZantelsPropWiz lower;
        // The stored name differs from "Describe" only in letter case. The expectations below show
        // that the match is case-sensitive and falls back to Describe.
        lower.CalcType("describe");
        frmQuarn_Create third;
        third.Wiz(&lower);
        QCOMPARE(lower.CalcType(), std::string("Describe"));
        QCOMPARE(lower.Scenario_Type(), std::string("P"));

        // Only Back and Next are results of this page.
        page.NavResult(2);
        page.NavResult(4);
        QCOMPARE(page.NavResult(), 2L);
        // Back both sets the result to 1 and hides the page.
        Click(&page, "cmdNav_1");
        QCOMPARE(page.NavResult(), 1L);
        QVERIFY(page.isHidden());
    }

    // For every analysis and both states of its second-table option, checks the finish page's
    // title, labels, default names and whether the second table's boxes show.
    void finishPageDefaultsAndLabelsForEveryAnalysis() {
        struct Expect {
            const char* calcType;
            const char* label1;
            const char* name1;
            const char* label2;  // with the second table on
            const char* name2;
            const char* option;  // the option that brings the second table; "" none
        };
        // Each row gives the calculation type, the first table's label and its default name
        // without the prefix, the second table's pair, and the option that turns the second table
        // on. Labels can differ from the type: "N Sample" shows "N Sample Kruskal". The row
        // "Unknown" has no labels or names.
        const Expect all[] = {
            {"Describe", "Describe", "Describe", "", "", ""},
            {"Frequency", "Freqency", "Frequency", "", "", ""},
            {"Percentiles", "Percentiles", "Percentiles", "", "", ""},
            {"Compare", "Compare", "Compare", "", "", ""},
            {"Matrix", "Matrix", "Matrix", "", "", ""},
            {"Regression", "Regression", "Regression", "Residual", "Residual", "Residual"},
            {"Crosstab", "Crosstab", "Crosstab", "Crosstab Chi-Square", "Crosstab Chi-Square", "XChi"},
            {"Two Sample t-Test", "Two Sample t-Test", "Two Sample t-Test", "Two Sample t-Test Details",
             "Two Sample t-Test Details", "GroupDetail"},
            {"ANOVA", "ANOVA", "ANOVA", "ANOVA Details", "ANOVA Details", "GroupDetail"},
            {"Two way ANOVA", "Two Way ANOVA", "Two Way ANOVA", "Two Way ANOVA Details", "Two Way ANOVA Details",
             "GroupDetail"},
            {"Chi-Square", "Chi-Square", "Chi-Square", "Chi-Square Details", "Chi-Square Details", "ChiDetail"},
            {"Sign Test", "SignTest", "SignTest", "", "", ""},
            {"K-S Fit", "K-S Fit", "K-S Fit", "", "", ""},
            {"2 Sample", "2 Sample", "2 Sample", "", "", ""},
            {"N Sample", "N Sample Kruskal", "N Sample Kruskal", "N Sample Kruskal Details", "N Sample Kruskal Details",
             "NPKruskalDetail"},
            {"Paired Fields", "PairedFields", "PairedFields", "", "", ""},
            {"N Fields", "N Fields Friedman", "N Fields Friedman", "N Fields Friedman Details",
             "N Fields Friedman Details", "NPFriedmanDetail"},
            {"Unknown", "", "", "", "", ""},
        };
        // Guards the table itself: a catalogue analysis without a row fails here, naming the
        // missing type, instead of going untested.
        for (const store::AnalysisDef& a : store::Analyses()) {
            const bool listed =
                std::any_of(std::begin(all), std::end(all), [&](const Expect& e) { return e.calcType == a.subType; });
            QVERIFY2(listed, qPrintable(QString("finishPageDefaultsAndLabelsForEveryAnalysis has no row for %1: "
                                                "add its labels and names")
                                            .arg(QString::fromUtf8(a.subType.data(), a.subType.size()))));
        }
        // Every second-table option of the catalogue, switched on only for its own analysis.
        std::set<std::string_view> secondTables;
        // A set keeps each option once. "GroupDetail", which serves three analyses, is switched
        // only once per pass.
        for (const store::AnalysisDef& a : store::Analyses())
            if (!a.secondTable.empty()) secondTables.insert(a.secondTable);
        for (const Expect& e : all) {
            for (bool second : {false, true}) {
                CZantelsPropWiz w;
                w.SetNewScenario("P", e.calcType);
                // Every known option is written explicitly. All are false, except the row's own
                // option on the second pass. An option that wrongly brought a second table would
                // then show up as an unexpected box.
                for (std::string_view option : secondTables)
                    w.SetProperty(option, vb::Variant(second && option == e.option));
                frmQuarn_Finish page;
                page.Wiz(&w);
                // Describe on the second pass has no option, so applies is false and its second
                // table must stay hidden.
                const bool applies = second && *e.option;
                QCOMPARE(page.windowTitle(), QString("Zelk Statistics Output Tables and Description"));
                QCOMPARE(Text(&page, "txtAnalysisType"), QString(e.calcType));
                QCOMPARE(Text(&page, "lblScenario_Output_Table1_Name"),
                         QString("Name for %1 output table: ").arg(e.label1));
                // The default is the prefix plus name1. Since init cleared the settings, that is
                // the built-in prefix. The row "Unknown" expects an empty box.
                QCOMPARE(Text(&page, "txtScenario_Output_Table1_Name"),
                         *e.name1 ? QString("Brux_") + e.name1 : QString());
                QCOMPARE(page.findChild<QWidget*>("lblScenario_Output_Table2_Name")->isHidden(), !applies);
                QCOMPARE(page.findChild<QWidget*>("txtScenario_Output_Table2_Name")->isHidden(), !applies);
                // The frame's title becomes plural only when the second table applies.
                QCOMPARE(Text(&page, "fraOutputTables"), applies ? QString("Output Tables") : QString("Output Table"));
                QCOMPARE(Text(&page, "txtScenario_Output_Table2_Name"),
                         applies ? QString("Brux_") + e.name2 : QString());
                if (applies)
                    QCOMPARE(Text(&page, "lblScenario_Output_Table2_Name"),
                             QString("Name for %1 output table: ").arg(e.label2));
                // Shown only: the defaults are not in the object until saved.
                QCOMPARE(w.OutputTable1(), std::string());
            }
        }
        // Crosstab: the chi-square table only for types within "CS".
        for (const char* type : {"C", "S", "CS", "", "A", "SC"}) {
            // A fresh object for each type, with XChi on, so only the type decides.
            CZantelsPropWiz w;
            w.SetNewScenario("P", "Crosstab");
            w.XChi(true);
            w.XType(type);
            // The expected value is a substring test on "CS". find gives 0 for "C", 1 for "S", 0
            // for "CS" and 0 for "" (an empty string is found at 0), so those four apply. "A" and
            // "SC" give npos and do not.
            QVERIFY(frmQuarn_Finish::SecondTableApplies(w) == (std::string("CS").find(type) != std::string::npos));
        }
    }

    // Checks the box limits and button captions, the prefix setting, and how a name typed on one
    // visit survives a later binding.
    void finishPageKeepsNamesAndReadsThePrefix() {
        frmQuarn_Finish probe;
        QCOMPARE(probe.findChild<QLineEdit*>("txtDescription")->maxLength(), 255);
        QCOMPARE(probe.findChild<QLineEdit*>("txtScenario_Output_Table1_Name")->maxLength(), 50);
        QCOMPARE(probe.findChild<QLineEdit*>("txtScenario_Output_Table2_Name")->maxLength(), 64);
        QVERIFY(probe.findChild<QLineEdit*>("txtAnalysisType")->isReadOnly());
        // Index order of the navigation buttons. The other tests use these numbers: 0 Help, 1
        // Back, 2 Cancel, 3 Save, 4 Save and Run.
        const char* captions[] = {"Help", "< &Back", "Cancel", "&Save", "Save and &Run"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Text(&probe, QString("cmdNav_%1").arg(i).toLatin1().constData()), QString(captions[i]));

        // With the prefix "Res_", the first default becomes "Res_Chi-Square". The second table
        // keeps the name already stored in the object instead of a default.
        program::Settings().WriteEntry("OutputTablePrefix", "Res_");
        CZantelsPropWiz w;
        w.SetNewScenario("N", "Chi-Square");
        w.OutputTable2("Stored Details");
        frmQuarn_Finish page;
        page.show();
        page.activateWindow();
        // Waiting until the window is active lets the Tab below really move the focus out of the
        // name box.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.Wiz(&w);
        QCOMPARE(Text(&page, "txtScenario_Output_Table1_Name"), QString("Res_Chi-Square"));
        QCOMPARE(Text(&page, "txtScenario_Output_Table2_Name"), QString("Stored Details"));
        page.findChild<QLineEdit*>("txtScenario_Output_Table1_Name")->setFocus();
        Type(&page, "txtScenario_Output_Table1_Name", "Mine");
        // Tab moves the focus out of the box. The assertions that follow show this is the point
        // where the typed name reaches the object and marks it changed.
        QTest::keyClick(&page, Qt::Key_Tab);  // leaving the name box stores it
        QCOMPARE(w.OutputTable1(), std::string("Mine"));
        QVERIFY(w.Changed());
        w.ChiDetail(false);
        // With ChiDetail off the second table no longer applies. Its box is hidden and emptied,
        // while the first name, now "Mine" in the object, is shown instead of a default.
        page.Wiz(&w);  // a later visit: typed names kept, the second emptied
        QCOMPARE(Text(&page, "txtScenario_Output_Table1_Name"), QString("Mine"));
        QVERIFY(page.findChild<QWidget*>("txtScenario_Output_Table2_Name")->isHidden());
        QCOMPARE(Text(&page, "txtScenario_Output_Table2_Name"), QString());
        // An empty prefix setting counts as none: the default prefix.
        program::Settings().WriteEntry("OutputTablePrefix", "");
        CZantelsPropWiz fresh;
        fresh.SetNewScenario("P", "Describe");
        frmQuarn_Finish again;
        again.Wiz(&fresh);
        // A fresh object, with the empty prefix setting, gets the built-in prefix.
        QCOMPARE(Text(&again, "txtScenario_Output_Table1_Name"), QString("Brux_Describe"));
    }

    // Checks that each page's Help opens a topic present in the built help file, and how each page
    // treats its window's close box.
    void helpAndTheWindowsCloseBox() {
        // Help opens the page's own topic, which the help file has.
        QFile file(MERIVOX_BIN_DIR "/Merivox.HLP");
        // The built help file, read from the binary directory and parsed into topic numbers.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QSet<int> topics;
        // Only the numbers are kept, as a set, to test each help call against.
        for (const auto& t : frmHelp::ParseTopics(QString::fromUtf8(file.readAll()))) topics.insert(t.number);
        CZantelsPropWiz w;
        frmQuarn_Create create;
        frmQuarn_Finish finish;
        create.Wiz(&w);
        finish.Wiz(&w);
        Click(&create, "cmdNav_0");
        Click(&finish, "cmdNav_0");
        QCOMPARE(rec_.helpCalls.size(), size_t(2));
        for (const std::string& call : rec_.helpCalls) {
            // The topic number is taken from the text after the first '#' in the recorded call.
            const int topic = std::stoi(call.substr(call.find('#') + 1));
            QVERIFY2(topics.contains(topic), call.c_str());
        }
        // The two pages must open different topics.
        QVERIFY(rec_.helpCalls[0] != rec_.helpCalls[1]);
        QVERIFY(topics.contains(help::kWizard));

        // The close box leaves the analysis page as Back, the finish page as Cancel.
        create.show();
        // close() on the analysis page gives result 1, the same as Back.
        create.close();
        QCOMPARE(create.NavResult(), 1L);
        finish.show();
        w.Changed(true);
        // The scripted No answers the question the changed object raises. The close is then
        // refused and the page stays visible.
        rec_.Script(ui::vbNo);
        finish.close();
        QVERIFY(finish.isVisible());
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QCOMPARE(rec_.boxes[0].prompt,
                 std::string("You have made changes to this scenario. Are you sure you want to exit?"));
        // Once the object is unchanged, closing asks nothing and hides the page.
        w.Changed(false);
        finish.close();
        QVERIFY(finish.isHidden());
        // Result 2 is what Cancel gives on the finish page.
        QCOMPARE(finish.NavResult(), 2L);
    }

    // The help's own lists of analyses, the analysis page's families and the
    // field page's roles, name every analysis of the catalogue, and the topic
    // of each analysis's options page says how its numbers are computed and
    // how weights enter them: a "Method" paragraph (one per analysis where
    // analyses share the page, "Method, <analysis>") and a "Weights" one.
    void helpCoversEveryAnalysis() {
        // The source help file is parsed here, so gaps in the help are caught in the tree that is
        // edited.
        QFile file(MERIVOX_SOURCE_DIR "/app/help/Merivox.HLP");
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::map<int, QString> topics;
        for (const auto& t : frmHelp::ParseTopics(QString::fromUtf8(file.readAll()))) topics[t.number] = t.html;
        // The analysis page: "<li><b>Family</b>: name, name.</li>".
        std::map<QString, QStringList> families;
        // Captures the family and its comma list up to the closing period. A made-up item
        // "<li><b>Group</b>: A, B.</li>" gives families["Group"] = {"A", "B"}, trimmed by
        // simplified.
        QRegularExpression familyItem("<li><b>([^<]+)</b>:([^<]+)\\.</li>");
        for (auto it = familyItem.globalMatch(topics[help::kWizardAnalysis]); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (const QString& name : m.captured(2).split(',')) families[m.captured(1)] << name.simplified();
        }
        // The field page: every bold name in its list of the analyses' roles.
        const QString& fields = topics[help::kWizardFields];
        // The roles list is the text from that phrase to the next </ul>. Bold names outside that
        // slice are not counted as roles.
        const qsizetype from = fields.indexOf("The lists depend on the analysis");
        const QString roles = fields.mid(from, fields.indexOf("</ul>", from) - from);
        QStringList roleNames;
        QRegularExpression bold("<b>([^<]+)</b>");
        for (auto it = bold.globalMatch(roles); it.hasNext();)
            for (const QString& name : it.next().captured(1).split(',')) roleNames << name.simplified();

        const std::map<std::string_view, QString> familyName = {
            {"P", "Parametric"}, {"G", "Group"}, {"N", "Non-Parametric"}};
        // Counts how many analyses point at each options topic. That count decides whether their
        // Method paragraph must carry the analysis's name.
        std::map<int, int> sharing;  // analyses per options topic
        for (const store::AnalysisDef& a : store::Analyses()) ++sharing[catalog::Entry(a.id).helpTopic];
        // The optional group holds the analysis after "Method, ". When a paragraph is a plain
        // "Method", the capture is a null string.
        const QRegularExpression method("<p><b>Method(?:, ([^<]+))?</b>");
        const QRegularExpression weights("<p><b>Weights</b>");
        QStringList faults;
        for (const store::AnalysisDef& a : store::Analyses()) {
            // Accelerator marks are removed, so "&Describe" is compared as "Describe".
            const QString caption = QString(catalog::Entry(a.id).caption).remove('&');
            const int topic = catalog::Entry(a.id).helpTopic;
            QStringList methods;
            for (auto it = method.globalMatch(topics[topic]); it.hasNext();) methods << it.next().captured(1);
            // A topic used by one analysis needs a plain "Method" paragraph: the null capture
            // equals QString(). A topic shared by two or more needs "Method, <caption>" for each
            // of them.
            if (!methods.contains(sharing[topic] > 1 ? caption : QString()))
                faults << QString("the topic %1 of %2 has no \"Method\" paragraph for it").arg(topic).arg(caption);
            if (!weights.match(topics[topic]).hasMatch())
                faults << QString("the topic %1 of %2 has no \"Weights\" paragraph").arg(topic).arg(caption);
            const QString subType = QString::fromUtf8(a.subType.data(), a.subType.size());
            if (!families[familyName.at(a.family)].contains(caption))
                faults << QString("the topic \"Choosing the analysis\" lists no %1 under %2")
                              .arg(caption, familyName.at(a.family));
            // The roles list may give either the caption or the calculation type.
            if (!roleNames.contains(caption) && !roleNames.contains(subType))
                faults << QString("the topic \"Field roles\" gives no roles for %1").arg(subType);
        }
        // Every fault is gathered and printed before the single check, so one run reports all the
        // gaps in the help instead of stopping at the first.
        for (const QString& fault : faults) qWarning("Merivox.HLP: %s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), "the warnings above name each analysis the help lacks");
    }

    // Walks through New from start to end with every default and Save, then leaves by Back on the
    // first page.
    void newDescribeWithEveryDefaultFromTheList() {
        // The analysis page (Next), the source, the field, the options, the finish page (Save).
        apptest::WhenModalNamed("frmQuarn_Create", [](QWidget* page) {
            // The Save button, index 3, is pressed on the finish page.
            ThroughSourceAndFields([](QWidget* finish) { Click(finish, "cmdNav_3"); });
            Click(page, "cmdNav_2");
        });
        // Save gives result 2. The tests below show Save and Run giving 1.
        WizardOutcome out = RunNewScenarioWizard("P", "Describe", nullptr);
        QCOMPARE(out.result, 2L);
        QVERIFY(out.scenarioId > 0);
        QCOMPARE(out.calcType, std::string("Describe"));
        QCOMPARE(out.scenarioType, std::string("P"));
        QVERIFY(out.wizard && !out.wizard->Changed());
        QVERIFY(rec_.boxes.empty());
        QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Output_Table1_Name", out.scenarioId).ToString(),
                 std::string("Brux_Describe"));
        QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Analysis_SubType", out.scenarioId).ToString(),
                 std::string("Describe"));
        // Left at its default on the options page, InterV is saved as 10 in the options table.
        QCOMPARE(Stored("usysQuarnOptions", "InterV", out.scenarioId).ToLong(), 10);
        // After Save, neither page stays loaded.
        QVERIFY(!IsFormLoaded("frmQuarn_Finish") && !IsFormLoaded("frmQuarn_Create"));

        // Back on the analysis page: nothing saved, result 0.
        apptest::WhenModalNamed("frmQuarn_Create", [](QWidget* page) { Click(page, "cmdNav_1"); });
        // Back on the first page returns 0 with no scenario id. The outcome still reports the
        // requested calculation type, and only the first scenario exists.
        out = RunNewScenarioWizard("G", "Two Sample t-Test", nullptr);
        QCOMPARE(out.result, 0L);
        QCOMPARE(out.scenarioId, 0L);
        QCOMPARE(out.calcType, std::string("Two Sample t-Test"));
        QCOMPARE(Count("usysQuarnScenarios"), 1);
    }

    // Checks Cancel with and without changes, and Save on a stored scenario that was not changed.
    void finishPageCloseButtons() {
        // Cancel with changes asks: No stays, Yes closes with 2 and writes nothing.
        apptest::WhenModalNamed("frmQuarn_Create", [this](QWidget* page) {
            ThroughSourceAndFields([this](QWidget* finish) {
                finish->findChild<QLineEdit*>("txtDescription")->setText("typed");
                // The two answers are used in order: No for the first Cancel and Yes for the
                // second. The typed description is the change that makes Cancel ask.
                rec_.Script({ui::vbNo, ui::vbYes});
                // The first Cancel is answered No, so the page must stay open.
                Click(finish, "cmdNav_2");
                QVERIFY(finish->isVisible());
                // The second Cancel is answered Yes and closes the page.
                Click(finish, "cmdNav_2");
            });
            Click(page, "cmdNav_2");
        });
        WizardOutcome out = RunNewScenarioWizard("P", "Describe", nullptr);
        QCOMPARE(out.result, 2L);
        QCOMPARE(out.scenarioId, 0L);
        QCOMPARE(rec_.boxes.size(), size_t(2));
        QCOMPARE(rec_.boxes[0].prompt,
                 std::string("You have made changes to this scenario. Are you sure you want to exit?"));
        // The question shows the Yes and No buttons with the question icon.
        QCOMPARE(rec_.boxes[0].style, int(ui::vbYesNo | ui::vbQuestion));
        QCOMPARE(Count("usysQuarnScenarios"), 0);

        // Save on an unchanged stored scenario writes nothing, not even the names shown.
        auto w = std::make_shared<CZantelsPropWiz>();
        // Saved once directly, without the pages, so the wizard below opens a stored scenario.
        w->SetNewScenario("P", "Regression");
        w->OutputTable1("Stored");
        QVERIFY(w->PostScenario());
        // Residual is set after posting, so a second table applies while its name is blank. Saving
        // an unchanged scenario must not fill it in.
        w->Residual(true);  // as loaded: a second table applies, its name is blank
        apptest::WhenModalNamed("frmQuarn_Finish", [](QWidget* finish) { Click(finish, "cmdNav_3"); });
        QCOMPARE(w->ShowStatWizard(50), 2L);
        QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Output_Table2_Name", w->Scenario_ID()).ToString(),
                 std::string());
        // No last-modified time shows that nothing was written at all.
        QVERIFY(Stored("usysQuarnScenarios", "Scenario_LastModified", w->Scenario_ID()).IsNull());
    }

    // Checks that the finish page's name checks refuse a Save or a Save and Run and leave the page
    // open, and that a later valid entry is saved.
    void finishChecksKeepThePageOpen() {
        rec_.Reset();
        apptest::WhenModalNamed("frmQuarn_Finish", [this](QWidget* finish) {
            // This equals the first table's default name in upper case. The message below shows
            // that the names are compared without regard to case.
            Type(finish, "txtScenario_Output_Table2_Name", "BRUX_TWO SAMPLE T-TEST");
            Click(finish, "cmdNav_3");
            QVERIFY(finish->isVisible());
            QCOMPARE(LastPrompt(), std::string("The first and second output table names names must not be the same."));
            // After the refusal the focus is on the box that broke the rule.
            QCOMPARE(finish->focusWidget()->objectName(), QString("txtScenario_Output_Table2_Name"));
            // Emptying the first name makes Save and Run fail on the required name instead.
            Type(finish, "txtScenario_Output_Table1_Name", "");
            Click(finish, "cmdNav_4");
            QVERIFY(finish->isVisible());
            QCOMPARE(LastPrompt(), std::string("Output table name required."));
            Type(finish, "txtScenario_Output_Table1_Name", "TTest");
            Type(finish, "txtScenario_Output_Table2_Name", "TTest Details");
            // Valid, distinct names: Save and Run closes the page with result 1.
            Click(finish, "cmdNav_4");
        });
        auto w = std::make_shared<CZantelsPropWiz>();
        w->SetNewScenario("G", "Two Sample t-Test");
        // GroupDetail on makes the second table apply, so its box is shown for typing.
        w->GroupDetail(true);
        QCOMPARE(w->ShowStatWizard(50), 1L);
        QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Output_Table2_Name", w->Scenario_ID()).ToString(),
                 std::string("TTest Details"));
        // Two boxes: one for each refused click.
        QCOMPARE(rec_.boxes.size(), size_t(2));

        // An output named like the source, in any letter case, is refused
        // before the question about tables that exist; nothing is written.
        rec_.Reset();
        auto same = std::make_shared<CZantelsPropWiz>();
        same->SetNewScenario("P", "Describe");
        same->Table("Study");
        apptest::WhenModalNamed("frmQuarn_Finish", [this](QWidget* finish) {
            // "STUDY" differs from the source "Study" only in case. It is still refused.
            Type(finish, "txtScenario_Output_Table1_Name", "STUDY");
            Click(finish, "cmdNav_4");
            QVERIFY(finish->isVisible());
            // A single box: the refusal comes before any question about existing tables.
            QCOMPARE(rec_.boxes.size(), size_t(1));
            QCOMPARE(LastPrompt(), std::string("The output table [STUDY] cannot be the source table [Study]: the "
                                               "results would replace the data. Choose another name for the output "
                                               "table."));
            QCOMPARE(finish->focusWidget()->objectName(), QString("txtScenario_Output_Table1_Name"));
            // Save is refused the same way, with a second box.
            Click(finish, "cmdNav_3");
            QCOMPARE(rec_.boxes.size(), size_t(2));
            QVERIFY(finish->isVisible());
            // Cancel closes the page with the scripted Yes.
            Click(finish, "cmdNav_2");
        });
        // The answers are used in order: OK for each of the two refusals, then Yes for Cancel.
        rec_.Script({ui::vbOK, ui::vbOK, ui::vbYes});
        QCOMPARE(same->ShowStatWizard(50), 2L);
        QCOMPARE(same->Scenario_ID(), 0);
        // The only row is the t-test scenario saved earlier in this test.
        QCOMPARE(Count("usysQuarnScenarios"), 1);

        // A value the columns refuse is named on the page; nothing is written.
        rec_.Reset();
        auto bad = std::make_shared<CZantelsPropWiz>();
        bad->SetNewScenario("P", "Describe");
        // A non-numeric value for a field the save checks as a number.
        bad->SignValue(vb::Variant("abc"));
        // After the refused Save, Back leads to the options page. Next returns to the finish page,
        // where Cancel ends the wizard.
        apptest::WhenModalNamed("frmQuarn_Finish", [](QWidget* finish) {
            Click(finish, "cmdNav_3");
            QVERIFY(finish->isVisible());
            finish->findChild<QWidget*>("cmdNav_1")->setFocus();
            Click(finish, "cmdNav_1");  // Back: the option page, then Next to the finish page again
            // Registered before Back is clicked, because Back opens the options page modally.
            apptest::WhenModalNamed("frmQuarn_Options_Describe", [](QWidget* options) {
                apptest::WhenModalNamed("frmQuarn_Finish", [](QWidget* again) { Click(again, "cmdNav_2"); });
                Click(options, "cmdNav_2");
            });
        });
        QCOMPARE(bad->ShowStatWizard(50), 2L);
        // The first box is the refusal, naming the field.
        QCOMPARE(rec_.boxes.at(0).prompt, std::string("SignValue must be a number."));
        QCOMPARE(Count("usysQuarnScenarios"), 1);
    }

    // Checks that a save failing in the database keeps the page open and leaves the stored rows
    // unchanged, and that a corrected save then goes through.
    void failedSaveKeepsThePageOpenAndTheTablesAsTheyWere() {
        auto w = std::make_shared<CZantelsPropWiz>();
        w->SetNewScenario("P", "Describe");
        w->OutputTable1("Kept");
        w->Table("Study");
        // The stored scenario has exactly one field row, so the counts below can tell if a failed
        // save added or lost any.
        w->ScenarioFields()->Add("Age", "X", "7", 1, "Age");
        QVERIFY(w->PostScenario());
        const long id = w->Scenario_ID();
        bool openAfterFailure = false;
        apptest::WhenModalNamed("frmQuarn_Finish", [&](QWidget* finish) {
            // The fields table refuses a name longer than its column.
            CZantelsPropWiz* edited = static_cast<CWizardPage*>(finish)->Wiz();
            QCOMPARE(edited->ScenarioFields()->Count(), 1);  // the stored roles, loaded unseen
            // A name of 65 'F's. The refusal comes from the database during the save, not from the
            // page's own checks.
            edited->ScenarioFields()->Add(std::string(65, 'F'), "X", "7", 2, "long");
            Type(finish, "txtDescription", "new description");
            Click(finish, "cmdNav_4");
            openAfterFailure = finish->isVisible();
            // The failure is reported in one box.
            QVERIFY(QString::fromStdString(LastPrompt()).startsWith("The scenario could not be saved"));
            // The description typed before the failed save is not stored.
            QVERIFY(Stored("usysQuarnScenarios", "Scenario_Description", id).IsNull());
            // Without that field the save goes through.
            edited->ScenarioFields()->Remove(vb::Variant("long"));
            Click(finish, "cmdNav_3");
        });
        WizardOutcome out = RunEditScenarioWizard(id, 50, nullptr);
        QCOMPARE(out.result, 2L);
        QVERIFY(openAfterFailure);
        // The one box is the failure. The successful Save shows none.
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Description", id).ToString(), std::string("new description"));
        // Back to one field row: the failed attempt left no partial rows.
        QCOMPARE(Count("usysQuarnFields"), 1);
        QCOMPARE(Count("usysQuarnScenarios"), 1);
    }

    // For Alt+S and Alt+R, checks that a name typed into a focused box is stored when the
    // accelerator closes the page.
    void acceleratorsSaveWhatWasJustTyped() {
        // Edit Output, type a name and press Alt+S or Alt+R with the focus
        // still in the box: the typed name is what is stored.
        ExampleDatabase();
        // First Alt+S (Save, result 2), then Alt+R (Save and Run, result 1), each on example
        // scenario 2.
        for (const bool run : {false, true}) {
            const QString name = run ? "Brux_Typed R" : "Brux_Typed S";
            bool active = false, closed = false;
            apptest::WhenModalNamed("frmQuarn_Finish", [&](QWidget* finish) {
                // The accelerator only reaches the page if its window is active, so this is
                // recorded and checked after the wizard returns.
                active = QTest::qWaitForWindowActive(finish);
                finish->findChild<QLineEdit*>("txtScenario_Output_Table1_Name")->setFocus();
                Type(finish, "txtScenario_Output_Table1_Name", name);
                QTest::keyClick(finish, run ? Qt::Key_R : Qt::Key_S, Qt::AltModifier);
                // Waits up to 5 seconds for the page to close.
                closed = QTest::qWaitFor([finish] { return finish->isHidden(); }, 5000);
                // If the page never closes, it is hidden so the modal wizard returns and the
                // failure is reported instead of hanging.
                if (!closed) finish->hide();
            });
            WizardOutcome out = RunEditScenarioWizard(2, 50, nullptr);
            QVERIFY(active);
            QVERIFY(closed);
            // Save returns 2 and Save and Run returns 1.
            QCOMPARE(out.result, run ? 1L : 2L);
            QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Output_Table1_Name", 2).ToString(), name.toStdString());
        }
    }

    // Opens each example scenario in Edit and cancels, checking for no errors, no message boxes
    // and no lost field roles.
    void everyExampleScenarioOpensForEditing() {
        ExampleDatabase();
        // Ids 1 to 5, the example database's scenarios.
        for (long id = 1; id <= 5; ++id) {
            apptest::WhenModalNamed("frmQuarn_Finish", [](QWidget* finish) { Click(finish, "cmdNav_2"); });
            WizardOutcome out = RunEditScenarioWizard(id, 50, nullptr);
            // The error text is shown if loading raised one.
            QVERIFY2(stack_->ErrNumber() == 0, stack_->ErrDescription().c_str());
            QCOMPARE(out.result, 2L);
            QVERIFY(out.wizard);
            // Every stored role is read back (beside the source's other fields), none dropped.
            int roles = 0;
            // Only fields with a non-empty choice count as stored roles. The source's other fields
            // are listed too, with no choice.
            for (const ScenarioFieldPtr& field : *out.wizard->ScenarioFields()) roles += !field->Choice().empty();
            // The number of roles must equal the rows stored for that id.
            QCOMPARE(roles, Count("usysQuarnFields", "Scenario_ID = " + std::to_string(id)));
            QVERIFY(rec_.boxes.empty());
        }
    }

    // Edit saves over an existing output table after one question. Then the scenario runs through
    // the engine and writes real rows.
    void editKeepsTheStoredFieldsAndSaveAndRunRuns() {
        ExampleDatabase();
        // Taken before the edit, to prove that Save and Run keeps every stored field row.
        const int fieldsBefore = Count("usysQuarnFields", "Scenario_ID = 1");
        QVERIFY(fieldsBefore > 0);
        // An output table that exists already: the page asks, drops nothing,
        // and hands the name agreed to the run, which does not ask again.
        dao::TableDefPtr existing = db_->CreateTableDef("Brux_Mine");
        // An existing table with the name about to be typed, so Save and Run must ask about it.
        existing->Fields()->Append(existing->CreateField("x", dao::dbLong));
        db_->TableDefs()->Append(existing);
        apptest::WhenModalNamed("frmQuarn_Finish", [](QWidget* finish) {
            Type(finish, "txtScenario_Output_Table1_Name", "Brux_Mine");
            Click(finish, "cmdNav_4");
        });
        // Yes answers the question about replacing the existing table.
        rec_.Script(ui::vbYes);
        WizardOutcome out = RunEditScenarioWizard(1, 50, nullptr);
        QVERIFY2(stack_->ErrNumber() == 0, stack_->ErrDescription().c_str());
        QCOMPARE(out.result, 1L);
        QCOMPARE(out.scenarioId, 1L);
        QCOMPARE(rec_.boxes.size(), size_t(1));
        // The agreed name is handed on in the outcome, so the run does not ask again.
        QCOMPARE(out.replaceAgreed, std::vector<std::string>({"Brux_Mine"}));
        QVERIFY(TableExists(db_, "Brux_Mine"));  // not dropped by the page
        QCOMPARE(Count("usysQuarnFields", "Scenario_ID = 1"), fieldsBefore);
        QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Output_Table1_Name", 1).ToString(), std::string("Brux_Mine"));

        // What the list window then does: run the stored scenario.
        db_->TableDefs()->Delete("Brux_Mine");
        // The engine is given the same open database and runs the stored scenario directly.
        Quantara engine;
        engine.putref_ScenarioDatabase(db_);
        // The outcome holds a long, while the engine takes a 32-bit id.
        const int32_t id = static_cast<int32_t>(out.scenarioId);
        // On failure the engine's error text becomes the message.
        QVERIFY2(engine.RunScenario(id), engine.get_ErrorInfo().c_str());
        // Refreshed so the collection sees the table the engine created.
        db_->TableDefs()->Refresh();
        QVERIFY(TableExists(db_, "Brux_Mine"));
        QVERIFY(Count("Brux_Mine") > 0);
    }

    // Every output name a run refuses, the finish page refuses before it
    // saves, with the run's reason and the focus on the name's box: a blank
    // at either end, the name of a query or of an index. The reference
    // is the run of the scenario stored with that name past the page.
    void finishRefusesEveryOutputNameARunRefuses() {
        ExampleDatabase();
        // The stored name is kept, to restore it after each bad name is forced in.
        const std::string stored = Stored("usysQuarnScenarios", "Scenario_Output_Table1_Name", 1).ToString();
        // A second connection to the same file adds a view and an index, objects that take up
        // names.
        apptest::OtherProgram other(db_->Name());
        QCOMPARE(other.OpenResult(), SQLITE_OK);
        QCOMPARE(other.Exec("CREATE VIEW HeldByQuery AS SELECT 1 AS One; "
                            "CREATE INDEX HeldByIndex ON BloodPressureStudy (Age)"),
                 SQLITE_OK);
        // A trailing blank, a leading blank, a view's name and an index's name in a different
        // case.
        for (const char* name : {"BloodPressureStudy ", " bw_lead", "HeldByQuery", "heldbyindex"}) {
            rec_.Reset();
            std::string refused;
            QString focus;
            apptest::WhenModalNamed("frmQuarn_Finish", [&](QWidget* finish) {
                // Each name is typed and saved. The page must refuse it, stay open and put the
                // focus on the name box.
                Type(finish, "txtScenario_Output_Table1_Name", QString::fromUtf8(name));
                Click(finish, "cmdNav_3");
                QVERIFY(finish->isVisible());
                refused = LastPrompt();
                focus = finish->focusWidget() ? finish->focusWidget()->objectName() : QString();
                Click(finish, "cmdNav_2");
            });
            // OK for the refusal, then Yes for Cancel.
            rec_.Script({ui::vbOK, ui::vbYes});
            QCOMPARE(RunEditScenarioWizard(1, 50, nullptr).result, 2L);
            QCOMPARE(Stored("usysQuarnScenarios", "Scenario_Output_Table1_Name", 1).ToString(), stored);
            QCOMPARE(focus, QString("txtScenario_Output_Table1_Name"));

            // Writes the bad name past the page through the second connection, so the engine meets
            // it exactly as given.
            QCOMPARE(other.Exec(std::string("UPDATE usysQuarnScenarios SET Scenario_Output_Table1_Name = '") + name +
                                "' WHERE Scenario_ID = 1"),
                     SQLITE_OK);
            Quantara engine;
            engine.putref_ScenarioDatabase(db_);
            int32_t id = 1;
            // The run must fail, and its error text must equal the page's refusal word for word.
            QVERIFY2(!engine.RunScenario(id), name);
            QCOMPARE(refused, engine.get_ErrorInfo());
            // The good name is restored before the next case.
            QCOMPARE(other.Exec("UPDATE usysQuarnScenarios SET Scenario_Output_Table1_Name = '" + stored +
                                "' WHERE Scenario_ID = 1"),
                     SQLITE_OK);
        }
        // No case raised an error on the stack.
        QCOMPARE(stack_->ErrNumber(), 0);
    }

    // Checks that on a read-only file, Save and Run is refused before any question about replacing
    // an existing table.
    void saveAndRunOnAReadOnlyFileIsRefusedBeforeAnyQuestion() {
        ExampleDatabase();
        // The existing table is created while the file is still writable.
        dao::TableDefPtr existing = db_->CreateTableDef("Brux_Mine");
        existing->Fields()->Append(existing->CreateField("x", dao::dbLong));
        db_->TableDefs()->Append(existing);
        // The path is read before the database is closed, for reopening it.
        const std::string path = db_->Name();
        // The current database is cleared before the close, as in cleanup, and set again after
        // reopening.
        store::ClearCurrentDatabase();
        db_->Close();
        // Reopened with the arguments that the expected "is read-only" message shows to be
        // read-only.
        db_ = ws_->OpenDatabase(path, false, true);
        store::SetCurrentDatabase(ws_, db_);
        // Save and Run with an output table that exists: refused plainly,
        // without first asking whether to overwrite it; then the page is left.
        apptest::WhenModalNamed("frmQuarn_Finish", [](QWidget* finish) {
            Type(finish, "txtScenario_Output_Table1_Name", "Brux_Mine");
            // Save and Run is refused. Cancel then leaves the page.
            Click(finish, "cmdNav_4");
            Click(finish, "cmdNav_2");
        });
        // OK for the refusal and Yes in case Cancel asks.
        rec_.Script({ui::vbOK, ui::vbYes});
        WizardOutcome out = RunEditScenarioWizard(1, 50, nullptr);
        // Only Save and Run gives 1, so any other result shows it did not go through.
        QVERIFY(out.result != 1);
        QVERIFY(!rec_.boxes.empty());
        // The first box is the read-only refusal.
        QVERIFY2(QString::fromStdString(rec_.boxes[0].prompt).contains("is read-only"), rec_.boxes[0].prompt.c_str());
        // No box, first or later, asks about tables that already exist.
        for (const auto& box : rec_.boxes)
            QVERIFY2(!QString::fromStdString(box.prompt).contains("already exist"), box.prompt.c_str());
    }
};

// QTEST_MAIN makes the application object and runs every private slot in turn.
QTEST_MAIN(WizardPagesTest)
#include "WizardPagesTest.moc"
