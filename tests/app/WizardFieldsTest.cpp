// The wizard's source page (listing, typing, the Change dialog), the field
// roles page (reading the source and the stored roles, each analysis's role
// rules, transfers and their order, the quick assignment, leaving the page),
// the values-to-ignore dialog, and a scenario with odd field names made
// through the whole wizard and run by the engine.
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolTip>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "AppTestSupport.h"
#include "FormLookup.h"
#include "CurrentDatabase.h"
#include "Merivox6/Quantara.h"
#include "ScenarioSchema.h"
#include "ScenarioTables.h"
#include "shell/MDIMain.h"
#include "shell/Program.h"
#include "shell/modMerivox.h"
#include "models/DataGridModel.h"
#include "models/DataGridView.h"
#include "wizard/CZantelsPropWiz.h"
#include "wizard/FieldRowDelegate.h"
#include "wizard/ScenarioCommands.h"
#include "wizard/TransferButton.h"
#include "wizard/WizardPage.h"
#include "wizard/frmIgnore.h"
#include "wizard/frmQuarn_Fields.h"
#include "wizard/frmQuarn_SelectTable.h"

namespace {

using Names = QStringList;

// Looks the button up by object name among all descendants and stops the whole run with qFatal
// when it is missing, so a renamed control fails at once with its name. Focus moves to the button
// before the click, as a real mouse click would move it, so whatever the previously focused
// control does when it loses focus has happened first.
void Click(QWidget* page, const QString& button) {
    auto* b = page->findChild<QAbstractButton*>(button);
    if (!b) qFatal("no button %s", qPrintable(button));
    b->setFocus();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Takes column 0 of the top-level rows in display order, which is the field or source name; the
// second column with the type or kind is left out.
Names Rows(QTreeWidget* list) {
    Names out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

// Takes each item's full display text, which in the role lists includes the " - (type)" part the
// comparisons expect.
Names Rows(QListWidget* list) {
    Names out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// A double click as a user makes it: the first click, then the second.
void DoubleClick(QTreeWidget* list, QTreeWidgetItem* row) {
    // The point is in viewport coordinates, as visualItemRect gives them, so both events land on
    // the centre of that row.
    const QPoint at = list->visualItemRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // mouseDClick sends only the double-click event; the mouseClick before it supplies the first
    // press and release, so whatever reacts to the first click, such as selecting the row, runs
    // before the double click does.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The page's list of fields that hold no role, looked up by object name; assigned fields leave it
// and fields given back return to it.
QTreeWidget* Available(QWidget* page) { return page->findChild<QTreeWidget*>("lvwAvailableFields"); }
// Any list widget of the page by object name; the role lists carry the number of the field frame
// that holds them, such as _1 or _3.
QListWidget* List(QWidget* page, const QString& name) { return page->findChild<QListWidget*>(name); }

// Highlights the available field of that name.
void Pick(QWidget* page, const QString& name) {
    // The search is linear over the top-level rows and compares column 0 exactly, so the first row
    // with that exact name wins.
    QTreeWidget* list = Available(page);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) != name) continue;
        // Both the current item and the selection are set, so code that reads either one finds
        // this field.
        list->setCurrentItem(list->topLevelItem(i));
        list->topLevelItem(i)->setSelected(true);
        return;
    }
    // Reached only when no row matched; stopping here keeps a transfer from moving whatever was
    // highlighted before.
    qFatal("no available field %s", qPrintable(name));
}

// The index picks one of the control's buttons; the tests use 0 to give back the highlighted
// field, 1 to add the highlighted available field, 2 to move down, 3 to move up and 4 to give back
// all.
void Transfer(QWidget* page, const char* control, int index) {
    auto* t = page->findChild<TransferButton*>(control);
    if (!t) qFatal("no transfer control %s", control);
    // click() emits the button's signals without mouse events, so the control needs no visible
    // geometry; a disabled button ignores click(), which is how a role a rule switches off takes
    // nothing.
    t->Button(index)->click();
}

// Gives the available field `name` the role of `control`.
void Assign(QWidget* page, const QString& name, const char* control) {
    // A refused assignment, such as a text field for a numbers-only role, leaves a message box in
    // the recording and the field in the available list, so callers check rec_.boxes rather than
    // assume it moved.
    Pick(page, name);
    Transfer(page, control, 1);
}

}  // namespace

// Each slot runs against a fresh database file that init() creates and cleanup() closes; message
// boxes and help calls go to a recording UI installed once for the run, so the tests read prompts
// and script answers instead of facing real dialogs.
class WizardFieldsTest : public QObject {
    Q_OBJECT

    apptest::Environment env_;
    // Records every message box with its prompt and style, and every help call; Script queues the
    // answers that the next boxes return, in order.
    ui::RecordingUi rec_;
    // Keeps rec_ installed as the UI from initTestCase until the test object is destroyed.
    std::unique_ptr<ui::ScopedUi> installed_;
    // The error stack of the current test; cleanup fails the test when any error number was left
    // on it.
    std::shared_ptr<CErr_Zelk> stack_;
    dao::WorkspacePtr ws_;
    dao::DatabasePtr db_;
    // Numbers the database files fields1.db, fields2.db and so on, so no test sees another test's
    // tables or scenarios.
    int counter_ = 0;

    // Fields are appended in the order given, and that order is the source order the available
    // list shows; the table joins the file only after all its fields are appended.
    void Table(const std::string& name, const std::vector<std::pair<std::string, int16_t>>& fields) {
        dao::TableDefPtr t = db_->CreateTableDef(name);
        for (const auto& [field, type] : fields) t->Fields()->Append(t->CreateField(field, type));
        db_->TableDefs()->Append(t);
    }
    // The study table: numbers, texts and types the page does not offer.
    void Study() {
        // Notes and Photo are the memo and long-binary fields that the field page leaves out of a
        // table's fields, while a query that selects Notes still offers it.
        Table("Study", {{"ID", dao::dbLong},
                        {"Age", dao::dbDouble},
                        {"Weight", dao::dbSingle},
                        {"Clinic", dao::dbText},
                        {"Smoker", dao::dbBoolean},
                        {"Visit", dao::dbDate},
                        {"Notes", dao::dbMemo},
                        {"Photo", dao::dbLongBinary},
                        {"Score", dao::dbInteger}});
    }
    // Gives an empty string when no box was shown, so a comparison with an expected message fails
    // instead of reading back() of an empty list.
    std::string LastPrompt() const { return rec_.boxes.empty() ? std::string() : rec_.boxes.back().prompt; }
    // A field page bound to a new scenario of `calcType` on Study.
    std::unique_ptr<frmQuarn_Fields> FieldPage(CZantelsPropWiz& w, const std::string& calcType) {
        // The scenario type and the source are set before Wiz binds the page, so the page reads
        // them as it is bound.
        w.SetNewScenario("P", calcType);
        w.Table("Study");
        auto page = std::make_unique<frmQuarn_Fields>();
        page->Wiz(&w);
        return page;
    }
    // Both the recorded boxes and NavResult are reset before Next is clicked, so the result tells
    // only what this click did: "<passed>" when no box appeared, otherwise the newest prompt; for
    // Describe with no X field it is "Independent (X) field must be assigned."
    std::string NextMessage(frmQuarn_Fields& page) {
        rec_.boxes.clear();
        page.NavResult(0);
        Click(&page, "cmdNav_2");
        return rec_.boxes.empty() ? std::string("<passed>") : LastPrompt();
    }

private slots:
    // Installed once for the whole run and never replaced, so every slot and both init and cleanup
    // record into the same rec_.
    void initTestCase() { installed_ = std::make_unique<ui::ScopedUi>(rec_); }
    void init() {
        // Forgets the boxes, help calls and scripted answers of the previous test.
        rec_.Reset();
        stack_ = std::make_shared<CErr_Zelk>();
        // Errors are written to error.log in the environment's directory instead of being shown,
        // so nothing modal interrupts a test.
        stack_->DisplayError(false);
        stack_->Destination(vb::Variant(env_.Path().toStdString() + "/error.log"));
        SetErrStack(stack_);
        // Each test gets a new file name from counter_, so no file from an earlier test is
        // reopened.
        const std::string path = env_.Path().toStdString() + "/fields" + std::to_string(++counter_) + ".db";
        ws_ = dao::DBEngine().Workspaces(0);
        db_ = ws_->CreateDatabase(path);
        // The file becomes the current database before CreateScenarioTables and Study run, so the
        // scenario tables and the study table land in the same fresh file.
        store::SetCurrentDatabase(ws_, db_);
        QVERIFY(store::CreateScenarioTables());
        Study();
    }
    void cleanup() {
        // Checked first, so scripted modal answers left unused fail the test along with any error
        // on the stack.
        apptest::CheckModalAnswersUsed();
        QVERIFY2(stack_->ErrNumber() == 0, stack_->ErrDescription().c_str());
        store::ClearCurrentDatabase();
        if (db_) db_->Close();
        db_.reset();
        SetErrStack(nullptr);
        // Runs pending deleteLater deletions, so a dialog of one test no longer counts as loaded
        // in the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sourcePageHidesSystemTablesAndActionQueries() {
        // The five names cover the usys and msys prefixes in several letter cases and the ~TMPCLP
        // prefix; none of these tables may be listed.
        for (const char* hidden : {"usysMine", "MSysObjects2", "msysLower", "~TMPCLP4711", "UsYsMixed"})
            Table(hidden, {{"x", dao::dbLong}});
        db_->CreateQueryDef("qAdults", "SELECT * FROM [Study] WHERE [Age] >= 18");
        // A query named with usys in capitals stays listed, while the lower-case ~tmpclp query
        // below is hidden, so for queries only that prefix counts, in any letter case.
        db_->CreateQueryDef("USYS Select", "SELECT [Age] FROM [Study]");  // only ~TMPCLP hides a query
        db_->CreateQueryDef("~tmpclpQuery", "SELECT [Age] FROM [Study]");
        // UPDATE and DELETE queries are action queries and stay out of the list although their
        // names have no hidden prefix.
        db_->CreateQueryDef("qRaise", "UPDATE [Study] SET [Age] = [Age] + [Years]");
        db_->CreateQueryDef("qPurge", "DELETE * FROM [Study] WHERE [Age] < [Limit]");

        frmQuarn_SelectTable page;
        QCOMPARE(page.windowTitle(), QString("Zelk Statistics Table Selection"));
        // The page has a fixed size, compared exactly.
        QCOMPARE(page.size(), QSize(445, 410));
        auto* list = page.findChild<QTreeWidget*>("lvwTableQuery");
        auto* tabs = page.findChild<QTabBar*>("tabSource");
        // Tab 0 lists tables, tab 1 queries and tab 2 both, with tables before queries.
        QCOMPARE(tabs->tabText(0), QString("Tables"));
        QCOMPARE(tabs->tabText(2), QString("Both"));
        // Of all the tables only Study passes the filter; the second column names the kind of
        // source.
        QCOMPARE(Rows(list), Names({"Study"}));
        QCOMPARE(list->topLevelItem(0)->text(1), QString("Table"));
        tabs->setCurrentIndex(1);
        QCOMPARE(Rows(list), Names({"qAdults", "USYS Select"}));
        QCOMPARE(list->topLevelItem(0)->text(1), QString("Query"));
        tabs->setCurrentIndex(2);
        QCOMPARE(Rows(list), Names({"Study", "qAdults", "USYS Select"}));

        // Only hidden tables: an empty list, Next disabled until a name is typed.
        CZantelsPropWiz w;
        page.Wiz(&w);
        // With Study deleted only hidden tables remain, and choosing tab 0 again refills the list
        // from the file, which leaves it empty.
        db_->TableDefs()->Delete("Study");
        tabs->setCurrentIndex(0);
        QCOMPARE(Rows(list), Names());
        auto* next = page.findChild<QPushButton*>("cmdNav_2");
        QVERIFY(!next->isEnabled());
        auto* name = page.findChild<QLineEdit*>("txtTable");
        // A name of blanks only counts as no name for enabling Next.
        name->setText("   ");
        QVERIFY(!next->isEnabled());
        // Any character other than a blank enables Next; the surrounding blanks stay in the text.
        name->setText("  typed ");
        QVERIFY(next->isEnabled());
        page.show();
        Click(&page, "cmdNav_2");
        // The name names no source in the file, so it is taken with its blanks.
        QCOMPARE(w.Table(), std::string("  typed "));  // as typed
        // NavResult 2 is the result of Next, 1 of Back and 4 of Cancel on these pages.
        QCOMPARE(page.NavResult(), 2L);
        // Choosing a source on this page does not mark the scenario as changed.
        QVERIFY(!w.Changed());
    }

    void sourcePageClicksViewAndBack() {
        db_->CreateQueryDef("qAdults", "SELECT * FROM [Study] WHERE [Age] >= 18");
        db_->Execute("INSERT INTO [Study] ([ID], [Age]) VALUES (1, 40)");
        CZantelsPropWiz w;
        // The scenario's source "Old" is not in the file; the page shows it in the name box all
        // the same.
        w.Table("Old");
        frmQuarn_SelectTable page;
        page.Wiz(&w);
        page.show();
        auto* list = page.findChild<QTreeWidget*>("lvwTableQuery");
        auto* name = page.findChild<QLineEdit*>("txtTable");
        QCOMPARE(name->text(), QString("Old"));
        // View previews modally over the page, four fifths of the frame and
        // centred on it; Escape closes it and nothing stays in the frame.
        MDIMain frame;
        // The preview places itself by the registered main window, so the test shows a frame of
        // known geometry and registers it.
        program::SetMainWindow(&frame);
        frame.setGeometry(100, 80, 900, 700);
        frame.show();
        // Copied while the preview is up, because the widget goes away once Escape closes it; rows
        // stays -1 when no grid or no model is found.
        struct Preview {
            QString caption;
            QRect geometry;
            bool overThePage = false;
            int rows = -1;
        };
        QList<Preview> previews;
        // Watches for the one preview of this test (a second click would show no other).
        apptest::WhenModal([&](QWidget* shown) {
            // The top-left corner of the outer frame with the widget's size, to match the expected
            // rectangle, which is measured from the main frame's outer geometry.
            Preview p{shown->windowTitle(), QRect(shown->frameGeometry().topLeft(), shown->size()),
                      shown->isModal() && shown->parentWidget() == &page, -1};
            if (auto* grid = shown->findChild<DataGridView*>("grdDataGrid"))
                p.rows = grid->Model() ? grid->Model()->rowCount() : -1;
            previews << p;
            // Escape closes the modal preview, so the Click that opened it can return.
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        // A name typed and no row highlighted: View looks for the name Next takes.
        QVERIFY(list->selectedItems().isEmpty());
        // With no row highlighted, View uses the typed name "Old"; the file has no such table, so
        // a message appears and no preview opens.
        Click(&page, "cmdViewTable");
        QVERIFY(previews.isEmpty());
        QVERIFY2(QString::fromStdString(LastPrompt()).startsWith("The table [Old] does not exist"),
                 LastPrompt().c_str());
        // On tab 2 this test's file lists Study and then qAdults.
        page.findChild<QTabBar*>("tabSource")->setCurrentIndex(2);
        // Typed into the list, a name's first letters choose its row and name the source.
        list->setFocus();
        // The keys reach the list's own keyboard search, which matches "qa" to qAdults regardless
        // of letter case; choosing that row copies its name into the name box.
        QTest::keyClicks(list, "qa");
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems()[0]->text(0), QString("qAdults"));
        QCOMPARE(name->text(), QString("qAdults"));
        const QRect second = list->visualItemRect(list->topLevelItem(1));
        // Row 1 is qAdults, the row already chosen, so clicking it leaves the name box as it was.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(name->text(), QString("qAdults"));
        Click(&page, "cmdViewTable");
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0].caption, QString("Input table or query - : qAdults"));
        const QRect outer = frame.frameGeometry();
        // An outer frame 900 wide and 700 high would give a preview 720 by 560, set 90 and 70 in
        // from the frame's corner; integer division rounds each part down.
        QCOMPARE(previews[0].geometry, QRect(outer.left() + outer.width() / 10, outer.top() + outer.height() / 10,
                                             outer.width() * 8 / 10, outer.height() * 8 / 10));
        QVERIFY(previews[0].overThePage);
        // The one inserted row has Age 40, which passes the query's Age >= 18.
        QCOMPARE(previews[0].rows, 1);
        // Once deferred deletions run, the closed preview is no longer loaded and left no
        // subwindow in the frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!IsFormLoaded("frmDataGridDialog"));
        QVERIFY(frame.MdiArea()->subWindowList().isEmpty());
        // Unregistered because the frame is destroyed at the end of this scope while the program
        // setting would outlive it.
        program::SetMainWindow(nullptr);
        // Back keeps the scenario's source.
        Click(&page, "cmdNav_1");
        // Back leaves the scenario's source as it was, although qAdults was chosen on the page.
        QCOMPARE(page.NavResult(), 1L);
        QCOMPARE(w.Table(), std::string("Old"));
        // A double click takes the row and goes on in one gesture.
        page.show();
        // Row 0 on tab 2 is Study; one double click both chooses it and goes on as Next does.
        DoubleClick(list, list->topLevelItem(0));
        QCOMPARE(w.Table(), std::string("Study"));
        QCOMPARE(page.NavResult(), 2L);
        QVERIFY(page.isHidden());
        // Shown again, it lists the sources the file holds now, and the row
        // chosen stays chosen while the file still has it.
        auto chosen = [list] { return list->selectedItems().size() == 1 ? list->selectedItems()[0]->text(0) : ""; };
        page.show();
        QCOMPARE(chosen(), QString("Study"));
        page.hide();
        // A table added while the page is hidden appears when it is shown again, since showing
        // refills the list from the file.
        Table("Later", {{"x", dao::dbLong}});
        name->setText("Typed");
        page.show();
        // Three sources: Later and Study as tables, qAdults as a query.
        QCOMPARE(Rows(list).size(), 3);
        QCOMPARE(chosen(), QString("Study"));
        // A refill keeps the text typed into the name box rather than overwriting it with the
        // chosen row.
        QCOMPARE(name->text(), QString("Typed"));
        page.hide();
        db_->TableDefs()->Delete("Study");
        page.show();
        // With Study gone the list holds Later and qAdults, tables first, and no row is chosen.
        QCOMPARE(Rows(list), Names({"Later", "qAdults"}));
        QCOMPARE(chosen(), QString());

        // As the Change dialog: OK, Cancel, Help from left to right.
        frmQuarn_SelectTable dialog;
        // As the Change dialog the page relabels its navigation buttons, cmdNav_2 as OK, cmdNav_1
        // as Cancel and cmdNav_0 as Help.
        dialog.UseAsChangeDialog();
        dialog.show();
        auto* ok = dialog.findChild<QPushButton*>("cmdNav_2");
        auto* cancel = dialog.findChild<QPushButton*>("cmdNav_1");
        auto* help = dialog.findChild<QPushButton*>("cmdNav_0");
        QCOMPARE(ok->text(), QString("OK"));
        QCOMPARE(cancel->text(), QString("Cancel"));
        // The order is checked by x position, not by the order of creation.
        QVERIFY(ok->x() < cancel->x() && cancel->x() < help->x());
    }

    void typeTextsAndFrames() {
        // Each code the page is asked about, with the text it must give; the codes mapped to an
        // empty string are those for which the page gives no text.
        const std::map<int, std::string> texts = {
            {1, "Yes/No"},    {2, "#, Byte"},     {3, "#, Integer"},  {4, "#, Long"},   {5, "#, Currency"},
            {6, "#, Single"}, {7, "#, Double"},   {8, "Date/Time"},   {10, "Text"},     {16, "#, Big Integer"},
            {18, "Char"},     {19, "#, Numeric"}, {20, "#, Decimal"}, {21, "#, Float"}, {22, "Time"},
            {9, ""},          {11, ""},           {12, ""},           {15, ""},         {17, ""},
            {23, ""}};
        // A static function, called with no page at all.
        for (const auto& [code, text] : texts) QCOMPARE(frmQuarn_Fields::GetFieldTypeText(code), text);
        // Each analysis of the list: the field frame its roles take.
        // One row per line: a new row moves no other.
        // clang-format off
        std::map<std::string, int> frames = {
            {"Describe", 1},
            {"Frequency", 1},
            {"Percentiles", 1},
            {"Compare", 3},
            {"Matrix", 1},
            {"Regression", 3},
            {"Crosstab", 5},
            {"Two Sample t-Test", 2},
            {"ANOVA", 2},
            {"Two way ANOVA", 4},
            {"Chi-Square", 6},
            {"Sign Test", 1},
            {"K-S Fit", 1},
            {"2 Sample", 2},
            {"N Sample", 2},
            {"Paired Fields", 3},
            {"N Fields", 1},
        };
        // clang-format on
        for (const store::AnalysisDef& a : store::kAnalysisList)
            QVERIFY2(frames.count(std::string(a.subType)),
                     qPrintable(QString("typeTextsAndFrames in tests/app/WizardFieldsTest.cpp has no field frame for "
                                        "\"%1\": give it the frame its roles take")
                                    .arg(std::string(a.subType).c_str())));
        // Letter case does not matter; a name of no analysis has no frame.
        frames.insert({{"two WAY anova", 4}, {"Nothing", 0}, {"", 0}});
        // Checks every entry, the added one in other letter case and the two names of no analysis
        // included; those two must give frame 0.
        for (const auto& [name, frame] : frames) QCOMPARE(frmQuarn_Fields::GetFieldFrame(name), frame);
    }

    void longNamesToldApartAndThePageGrows() {
        // Exported names that differ only at their end, and names of 32 characters.
        const QString chol1 = "Total_cholesterol_mg_per_dL_fasting_sample_first_draw_1";
        const QString chol2 = "Total_cholesterol_mg_per_dL_fasting_sample_first_draw_2";
        const QString sysA = "Systolic_blood_pressure_measured_at_baseline_visit_A";
        const QString sysB = "Systolic_blood_pressure_measured_at_baseline_visit_B";
        const QString dia = "Diastolic_Pressure_After_Week_12", rate = "Heart_Rate_Resting_Supine_Minute";
        const QString arm = "Treatment_Arm_Assigned_At_Visit1";
        // Names of 32 characters and longer, two pairs of which differ only in their last
        // character, all in one table so one page shows them together.
        Table("Trial", {{chol1.toStdString(), dao::dbDouble},
                        {chol2.toStdString(), dao::dbDouble},
                        {sysA.toStdString(), dao::dbDouble},
                        {sysB.toStdString(), dao::dbDouble},
                        {dia.toStdString(), dao::dbDouble},
                        {rate.toStdString(), dao::dbDouble},
                        {arm.toStdString(), dao::dbText}});
        CZantelsPropWiz w;
        // Two way ANOVA uses field frame 4, so the role lists below carry the suffix _4.
        w.SetNewScenario("G", "Two way ANOVA");
        w.Table("Trial");
        frmQuarn_Fields page;
        page.Wiz(&w);
        page.show();  // at its own size
        QApplication::processEvents();
        // At its first show the page has exactly its default size, the baseline the resizing below
        // grows from.
        QCOMPARE(page.size(), frmQuarn_Fields::kDefaultSize);

        // What a row shows in its list: the delegate's text at the row's width.
        struct Probe : FieldRowDelegate {
            QString Shown(QAbstractItemView* view, const QString& field) {
                QAbstractItemModel* model = view->model();
                for (int i = 0; i < model->rowCount(); ++i) {
                    const QModelIndex index = model->index(i, 0);
                    // A row matches when either its kFieldNameRole data or its display text equals
                    // the field name.
                    if (index.data(kFieldNameRole).toString() != field && index.data().toString() != field) continue;
                    QStyleOptionViewItem option;
                    option.initFrom(view);
                    option.widget = view;
                    option.rect = view->visualRect(index);
                    initStyleOption(&option, index);
                    return option.text;
                }
                // A field with no row gives a marker that fails both whole and ends, so a missing
                // row fails with that marker in the message.
                return "<not listed>";
            }
        } probe;
        // Whole: the name, and in a role list its type, or as much of it as fits.
        auto whole = [](const QString& shown, const QString& name) {
            // "Age - (#, Double)" is whole for Age, and so is "Age - (#, Dou..." whose type is
            // cut; a name cut inside itself is not.
            return shown == name || shown.startsWith(name + " - (");
        };
        // Told apart: its start and its end show.
        auto ends = [](const QString& shown, const QString& name) {
            // The first five characters must open the shown text and the last seven must appear in
            // it: for chol1 that is "Total" and "_draw_1", and for chol2 "_draw_2", so the two
            // rows can only pass if their endings show.
            return shown.startsWith(name.left(5)) && shown.contains(name.right(7));
        };
        // For each pair both ends of both names must show and the two texts must differ; each name
        // in wholeNames must show whole.
        auto check = [&](QAbstractItemView* list, const QList<QPair<QString, QString>>& pairs,
                         const QStringList& wholeNames) {
            for (const auto& [first, second] : pairs) {
                const QString one = probe.Shown(list, first), other = probe.Shown(list, second);
                QVERIFY2(ends(one, first) && ends(other, second) && one != other,
                         qPrintable(list->objectName() + ": " + one + " | " + other));
            }
            for (const QString& name : wholeNames) {
                const QString shown = probe.Shown(list, name);
                QVERIFY2(whole(shown, name), qPrintable(list->objectName() + ": " + shown));
            }
        };
        QTreeWidget* available = Available(&page);
        // Four long names in the available list share all but their last character in pairs, and
        // each pair must still be told apart.
        check(available, {{chol1, chol2}, {sysA, sysB}}, {dia, rate, arm});

        Assign(&page, chol1, "cmdTAnovaDep");
        Assign(&page, chol2, "cmdTAnovaDep");
        Assign(&page, dia, "cmdTAnovaDep");
        Assign(&page, arm, "cmdTAnovaComp");
        for (const QString& name : {sysA, sysB, rate}) Assign(&page, name, "cmdTGroup");
        // None of these assignments was refused: text and number fields both fit these roles.
        QVERIFY(rec_.boxes.empty());
        QApplication::processEvents();
        QListWidget* values = List(&page, "lisIndependentFields_4");
        QListWidget* factors = List(&page, "lisComparisonField_4");
        QListWidget* groups = List(&page, "lisGroupFields");
        QListWidget* weight = List(&page, "lisWeightField");
        check(values, {{chol1, chol2}}, {dia});
        check(factors, {}, {arm});
        check(groups, {{sysA, sysB}}, {rate});
        // Hovering shows the whole entry.
        const QRect first = values->visualItemRect(values->item(0));
        // A ToolTip help event sent to the viewport at that row's centre, as a resting mouse would
        // send it.
        QHelpEvent hover(QEvent::ToolTip, first.center(), values->viewport()->mapToGlobal(first.center()));
        QApplication::sendEvent(values->viewport(), &hover);
        // The tooltip carries the full name with the whole type text, whatever the row itself
        // shows.
        QCOMPARE(QToolTip::text(), chol1 + " - (#, Double)");
        // The weight box, one field at a time.
        Transfer(&page, "cmdTAnovaDep", 4);
        // The weight box holds one field and a new one replaces it, so each weight row is probed
        // right after its assignment.
        Assign(&page, chol1, "cmdTWeight");
        const QString weightOne = probe.Shown(weight, chol1);
        Assign(&page, chol2, "cmdTWeight");
        const QString weightTwo = probe.Shown(weight, chol2);
        QVERIFY2(ends(weightOne, chol1) && ends(weightTwo, chol2) && weightOne != weightTwo,
                 qPrintable(weightOne + " | " + weightTwo));
        Assign(&page, dia, "cmdTWeight");
        QVERIFY2(whole(probe.Shown(weight, dia), dia), qPrintable(probe.Shown(weight, dia)));
        // No horizontal scrolling in these lists: long rows are fitted to the width of the list.
        for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{values, groups, weight})
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

        // The page can be enlarged (maximised too), and its lists grow with it.
        QVERIFY(page.windowFlags() & Qt::WindowMaximizeButtonHint);
        // The maximum width is above the default, so the page can be made wider than its default
        // size.
        QVERIFY(page.maximumSize().width() > frmQuarn_Fields::kDefaultSize.width());
        const QList<QAbstractItemView*> lists = {available, values, factors, groups, weight};
        QList<QSize> before;
        for (QAbstractItemView* list : lists) before << list->size();
        // Grows the page 400 wider and 200 taller than its default size.
        page.resize(frmQuarn_Fields::kDefaultSize + QSize(400, 200));
        QApplication::processEvents();
        for (int i = 0; i < lists.size(); ++i) {
            QVERIFY2(lists[i]->width() > before[i].width(), qPrintable(lists[i]->objectName()));
            // The weight box holds one row and is checked only for width; every other list must
            // grow both ways.
            if (lists[i] != weight)
                QVERIFY2(lists[i]->height() > before[i].height(), qPrintable(lists[i]->objectName()));
        }
    }

    void fieldPageReadsTheSourceAndTheStoredRoles() {
        // A stored scenario: two roles of fields still there (one in another
        // letter case, one with a lower-case role), one of a field since removed.
        CZantelsPropWiz stored;
        stored.SetNewScenario("P", "Regression");
        stored.Table("Study");
        stored.OutputTable1("Out");
        // The role is stored under "AGE" in capitals and the second field's role as a lower-case
        // "x", while Gone is no field of Study.
        stored.ScenarioFields()->Add("AGE", "Y", "7", 1, "AGE");
        stored.ScenarioFields()->Add("Weight", "x", "6", 1, "Weight");
        stored.ScenarioFields()->Add("Gone", "X", "7", 2, "Gone");
        // Writes the scenario and its roles to the file, so the second wizard below can read them
        // by the scenario's ID.
        QVERIFY(stored.PostScenario());

        CZantelsPropWiz w;
        w.SetNewScenario("P", "Regression");
        // The new wizard takes the stored scenario's ID, so the page reads that scenario's roles.
        w.Scenario_ID(stored.Scenario_ID());
        w.Table("Study");
        w.Scenario_Description("Pressure");
        frmQuarn_Fields page;
        page.Wiz(&w);
        QCOMPARE(page.windowTitle(), QString("Zelk Statistics Field Selection"));
        QCOMPARE(page.findChild<QLabel*>("lblCalcType")->text(), QString("Regression"));
        QCOMPARE(page.findChild<QLabel*>("lblTable")->text(), QString("Study"));
        QCOMPARE(page.findChild<QLineEdit*>("txtScenario_Description")->text(), QString("Pressure"));
        // The removed field: said once, and no longer in the scenario.
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QVERIFY(QString::fromStdString(LastPrompt()).contains("Gone"));
        // Regression uses field frame 3, the frame typeTextsAndFrames gives it.
        QCOMPARE(page.CurrentFrame(), 3);
        QCOMPARE(page.findChild<QStackedWidget*>("fraFieldFrames")->currentWidget()->objectName(),
                 QString("fraFieldFrame_3"));
        // The name shows as the source spells it, "Age" and not "AGE", followed by its type text.
        QCOMPARE(Rows(List(&page, "lisDependentField_3")), Names({"Age - (#, Double)"}));
        QCOMPARE(Rows(List(&page, "lisIndependentFields_3")), Names({"Weight - (#, Single)"}));
        // The same X field also appears in frame 1's X list, so the X lists of the two frames show
        // the same fields.
        QCOMPARE(Rows(List(&page, "lisIndependentFields_1")), Names({"Weight - (#, Single)"}));
        // The other fields in source order; memo and binary fields are not offered.
        QCOMPARE(Rows(Available(&page)), Names({"ID", "Clinic", "Smoker", "Visit", "Score"}));
        QCOMPARE(Available(&page)->topLevelItem(1)->text(1), QString("Text"));
        // The first available row starts highlighted.
        QVERIFY(Available(&page)->topLevelItem(0)->isSelected());
        // Seven entries: the nine Study fields less Notes and Photo, with Gone dropped.
        QCOMPARE(w.ScenarioFields()->Count(), 7);
        QCOMPARE(w.ScenarioFields()->Item(vb::Variant(1))->Name(), std::string("Weight"));  // stored roles first
        // Looked up as "age", it is found under the spelling the source uses.
        QCOMPARE(w.ScenarioFields()->Item(vb::Variant(std::string("age")))->Name(), std::string("Age"));  // as spelt
        QCOMPARE(page.findChild<QGroupBox*>("fraGroupFields")->title(), QString("Group Fields"));
        QVERIFY(!w.Changed());

        // A query offers every field, the memo too.
        db_->CreateQueryDef("qStudy", "SELECT [Age], [Notes] FROM [Study]");
        CZantelsPropWiz q;
        q.SetNewScenario("P", "Crosstab");
        q.Table("qStudy");
        frmQuarn_Fields queryPage;
        queryPage.Wiz(&q);
        QCOMPARE(Rows(Available(&queryPage)), Names({"Age", "Notes"}));
        // The title of the group frame follows the analysis: Crosstab calls it Row Fields.
        QCOMPARE(queryPage.findChild<QGroupBox*>("fraGroupFields")->title(), QString("Row Fields"));

        // A source that is neither: empty lists, nothing said.
        rec_.boxes.clear();
        CZantelsPropWiz none;
        none.SetNewScenario("P", "Describe");
        // Nowhere is neither a table nor a query of the file.
        none.Table("Nowhere");
        frmQuarn_Fields nonePage;
        nonePage.Wiz(&none);
        QCOMPARE(Available(&nonePage)->topLevelItemCount(), 0);
        QVERIFY(rec_.boxes.empty());
        // A query that cannot be opened: said, with the reason.
        db_->CreateQueryDef("qAsk", "SELECT * FROM [Study] WHERE [Age] > [Minimum]");
        CZantelsPropWiz ask;
        ask.SetNewScenario("P", "Describe");
        ask.Table("qAsk");
        frmQuarn_Fields askPage;
        askPage.Wiz(&ask);
        // The prompt must begin with the query's name line, followed by the error number and text
        // on the next line.
        QVERIFY(LastPrompt().rfind("Unable to open the specified querydef: 'qAsk'\r\n3061: ", 0) == 0);
    }

    void weightBoxFollowsTheAnalysisRule() {
        // The weight frame takes the catalogue's word for each analysis.
        for (const store::AnalysisDef& analysis : store::Analyses()) {
            CZantelsPropWiz w;
            w.SetNewScenario(std::string(analysis.family), std::string(analysis.subType));
            w.Table("Study");
            frmQuarn_Fields page;
            page.Wiz(&w);
            // The weight frame is enabled exactly when the catalogue rule of that analysis takes a
            // weight.
            QCOMPARE(page.findChild<QGroupBox*>("fraWeightField")->isEnabled(), analysis.roles.weight);
        }
        // An analysis that takes no weight: its frame greyed out, and a weight
        // stored anyway is offered again, with a word, not dropped unseen.
        CZantelsPropWiz stored;
        stored.SetNewScenario("P", "Describe");
        stored.Table("Study");
        stored.OutputTable1("Out");
        stored.ScenarioFields()->Add("Age", "X", "7", 1, "Age");
        stored.ScenarioFields()->Add("Weight", "w", "6", 1, "Weight");
        // Describe takes no Y field, so this stored role runs into the same treatment as the
        // weight.
        stored.ScenarioFields()->Add("Score", "Y", "7", 1, "Score");  // Describe takes no Y either
        QVERIFY(stored.PostScenario());
        CZantelsPropWiz w;
        w.SetNewScenario("P", "Describe");
        w.Scenario_ID(stored.Scenario_ID());
        w.Table("Study");
        // The second constructor argument replaces the rule the page uses for each analysis type;
        // here it starts from the catalogue rule and turns the weight off whatever the catalogue
        // says.
        frmQuarn_Fields page(nullptr, [](const std::string& calcType) {
            store::RoleRule rule = frmQuarn_Fields::CatalogueRule(calcType);
            rule.weight = false;
            return rule;
        });
        page.Wiz(&w);
        QVERIFY(!page.findChild<QGroupBox*>("fraWeightField")->isEnabled());
        // Button 1 is the add button, so no field can be moved into the greyed weight box.
        QVERIFY(!page.findChild<TransferButton*>("cmdTWeight")->Button(1)->isEnabled());
        QCOMPARE(List(&page, "lisWeightField")->count(), 0);
        QVERIFY(Rows(Available(&page)).contains("Weight"));
        // Two boxes: one for the weight and one for the Y field.
        QCOMPARE(rec_.boxes.size(), size_t(2));
        // The weight's box is the first one shown, the Y field's the last.
        const QString weightBox = QString::fromStdString(rec_.boxes.front().prompt);
        QVERIFY2(weightBox.contains("takes no weight field") && weightBox.contains("Weight"), qPrintable(weightBox));
        QVERIFY2(QString::fromStdString(LastPrompt()).contains("takes no Y field. The scenario's Y field Score"),
                 LastPrompt().c_str());
        QVERIFY(Rows(Available(&page)).contains("Score"));
        // Both roles are cleared in the scenario, and both fields are back among the available
        // ones.
        QCOMPARE(w.ScenarioFields()->Item(vb::Variant(std::string("Weight")))->Choice(), std::string());
        QCOMPARE(w.ScenarioFields()->Item(vb::Variant(std::string("Score")))->Choice(), std::string());
        // The X role, which Describe does take, is kept.
        QCOMPARE(Rows(List(&page, "lisIndependentFields_1")), Names({"Age - (#, Double)"}));
    }

    void eachAnalysisNeedsItsRoles() {
        struct Case {
            const char* calcType;
            // Each step assigns the field to the role of that transfer control before Next is
            // clicked.
            std::vector<std::pair<const char*, const char*>> steps;  // (field, control) assigned before Next
            // The exact text Next must show, or "<passed>" when it must show none.
            const char* message;                                     // "<passed>" when Next passes
        };
        const Case cases[] = {
            {"Describe", {}, "Independent (X) field must be assigned."},
            {"Describe", {{"Age", "cmdTX"}}, "<passed>"},
            {"N Fields", {{"Age", "cmdTX"}}, "At least 2 Independent (X) fields must be assigned."},
            {"N Fields", {{"Age", "cmdTX"}, {"Weight", "cmdTX"}}, "<passed>"},
            {"ANOVA", {}, "Compare field must be assigned."},
            {"2 Sample", {{"Clinic", "cmdTCXComp"}}, "At least one Dependent field must be assigned."},
            {"N Sample", {{"Clinic", "cmdTCXComp"}, {"Age", "cmdTCX"}}, "<passed>"},
            {"Regression", {}, "Independent (X) field must be assigned."},
            {"Compare", {{"Age", "cmdTXY"}}, "Dependent (Y) field must be assigned."},
            {"Paired Fields", {{"Age", "cmdTXY"}, {"Weight", "cmdTXYDep"}}, "<passed>"},
            {"Two way ANOVA", {{"Clinic", "cmdTAnovaComp"}}, "2 Comparison fields must be assigned."},
            {"Two way ANOVA",
             {{"Clinic", "cmdTAnovaComp"}, {"Smoker", "cmdTAnovaComp"}, {"Visit", "cmdTAnovaComp"}},
             "No more than 2 Comparison fields must be assigned."},
            {"Two way ANOVA",
             {{"Clinic", "cmdTAnovaComp"}, {"Smoker", "cmdTAnovaComp"}},
             "At least one Dependent field must be assigned."},
            {"Crosstab", {}, "At least one Row field must be assigned."},
            {"Crosstab",
             {{"Clinic", "cmdTGroup"}, {"Age", "cmdTWeight"}, {"Smoker", "cmdTXTabCol"}},
             "Weight field requires a value field. Or, you can make the Weight field a Value field and use the Sum "
             "Crosstab option."},
            {"Crosstab", {{"Clinic", "cmdTGroup"}}, "Column field must be assigned."},
            {"Crosstab", {{"Clinic", "cmdTGroup"}, {"Smoker", "cmdTXTabCol"}}, "<passed>"},
            {"Chi-Square", {}, "At least one Comparison field must be assigned."},
            {"Chi-Square", {{"Clinic", "cmdTChi"}}, "<passed>"},
        };
        // Each case gets its own wizard and page, so no role carries over from the previous case.
        for (const Case& c : cases) {
            CZantelsPropWiz w;
            rec_.boxes.clear();
            auto page = FieldPage(w, c.calcType);
            page->show();
            for (const auto& [field, control] : c.steps) Assign(page.get(), field, control);
            // The assignments themselves raise no box; only Next may.
            QVERIFY2(rec_.boxes.empty(), LastPrompt().c_str());
            QCOMPARE(NextMessage(*page), std::string(c.message));
            // A refused Next keeps the page up; a passing Next hides it.
            QCOMPARE(page->isVisible(), std::string(c.message) != "<passed>");
            // Only a passing Next sets NavResult to 2; NextMessage reset it to 0 before clicking.
            if (std::string(c.message) == "<passed>") QCOMPARE(page->NavResult(), 2L);
        }
    }

    // A rule's most of value fields is refused on the page with the words the run gives.
    void aRuleWithAMostOfValueFieldsRefusesOneMore() {
        CZantelsPropWiz w;
        w.SetNewScenario("P", "Compare");
        w.Table("Study");
        // This page's rule allows one value field at most, one fewer than the catalogue's Compare
        // rule would give.
        frmQuarn_Fields page(nullptr, [](const std::string& calcType) {
            store::RoleRule rule = frmQuarn_Fields::CatalogueRule(calcType);
            rule.valueMax = 1;
            return rule;
        });
        page.Wiz(&w);
        page.show();
        Assign(&page, "Age", "cmdTXY");
        Assign(&page, "Weight", "cmdTXYDep");
        // One X and one dependent field are within the rule.
        QCOMPARE(NextMessage(page), std::string("<passed>"));
        // Refused as it is added, not first at Next.
        Assign(&page, "Score", "cmdTXY");
        // The second X field is refused when it is added, with the same words the run would give.
        QCOMPARE(LastPrompt(), std::string("Only one X field may be assigned."));
        // The refused field stays available, and Next still passes with the single X field.
        QVERIFY(Rows(Available(&page)).contains("Score"));
        QCOMPARE(NextMessage(page), std::string("<passed>"));
        store::RoleRule two = frmQuarn_Fields::CatalogueRule("Compare");
        two.valueMax = 2;
        // Three value fields against a most of two give the message; two give an empty string,
        // meaning no objection.
        QCOMPARE(store::ValueFieldsBeyondMost(two, 3), std::string("Only two X fields may be assigned"));
        QCOMPARE(store::ValueFieldsBeyondMost(two, 2), std::string());
    }

    void transfersKeepRolesAndOrder() {
        CZantelsPropWiz w;
        auto page = FieldPage(w, "Describe");
        page->show();
        // The scenario's entry for that field name, to read its role and position.
        auto field = [&](const char* name) { return w.ScenarioFields()->Item(vb::Variant(std::string(name))); };

        // A text field refused by a numbers-only role, but the scenario counts as changed.
        Assign(page.get(), "Clinic", "cmdTX");
        // Describe's X role takes numbers only, so the text field Clinic is refused.
        QCOMPARE(LastPrompt(), std::string("Field must be numeric."));
        // The box is OK-only with the critical icon.
        QCOMPARE(rec_.boxes.back().style, int(ui::vbOKOnly | ui::vbCritical));
        // The refused attempt still marks the scenario as changed.
        QVERIFY(w.Changed());
        QVERIFY(Rows(Available(page.get())).contains("Clinic"));
        QCOMPARE(field("Clinic")->Choice(), std::string());

        // Three X fields, C moved up twice: C, A, B with positions 1, 2, 3.
        for (const char* name : {"Age", "Weight", "Score"}) Assign(page.get(), name, "cmdTX");
        QListWidget* x = List(page.get(), "lisIndependentFields_1");
        QCOMPARE(Rows(x), Names({"Age - (#, Double)", "Weight - (#, Single)", "Score - (#, Integer)"}));
        // Row 2 is Score, the last one.
        x->setCurrentRow(2);
        Transfer(page.get(), "cmdTX", 3);
        Transfer(page.get(), "cmdTX", 3);
        // Score is already first, so a third move up changes nothing.
        Transfer(page.get(), "cmdTX", 3);  // already first: nothing
        QCOMPARE(Rows(x), Names({"Score - (#, Integer)", "Age - (#, Double)", "Weight - (#, Single)"}));
        // The positions start at 1 and follow the order of the list after each move.
        QCOMPARE(field("Score")->OrdinalPosition(), 1);
        QCOMPARE(field("Age")->OrdinalPosition(), 2);
        QCOMPARE(field("Weight")->OrdinalPosition(), 3);
        // Score is still highlighted, so moving it down swaps it with Age.
        Transfer(page.get(), "cmdTX", 2);  // Score down again
        QCOMPARE(field("Score")->OrdinalPosition(), 2);
        QCOMPARE(field("Age")->OrdinalPosition(), 1);
        // Give back the highlighted field; nothing highlighted says so.
        Transfer(page.get(), "cmdTX", 0);
        QCOMPARE(Rows(x), Names({"Age - (#, Double)", "Weight - (#, Single)"}));
        QCOMPARE(field("Score")->Choice(), std::string());
        x->clearSelection();
        rec_.boxes.clear();
        Transfer(page.get(), "cmdTX", 0);
        QCOMPARE(LastPrompt(), std::string("Please highlight a field."));
        // Moving with nothing highlighted asks for a highlight too.
        Transfer(page.get(), "cmdTX", 2);
        QCOMPARE(LastPrompt(), std::string("Please highlight a field."));
        // Give back all; then on an empty list nothing happens and nothing is said.
        Transfer(page.get(), "cmdTX", 4);
        QCOMPARE(x->count(), 0);
        QCOMPARE(field("Age")->Choice(), std::string());
        rec_.boxes.clear();
        // Giving back all, and giving back the highlighted field, on an empty list both do nothing
        // and show no box.
        Transfer(page.get(), "cmdTX", 4);
        Transfer(page.get(), "cmdTX", 0);
        QVERIFY(rec_.boxes.empty());
        // Nothing selected in the available list.
        Available(page.get())->clearSelection();
        // With no available field highlighted, adding asks for a highlight as well.
        Transfer(page.get(), "cmdTGroup", 1);
        QCOMPARE(LastPrompt(), std::string("Please highlight a field."));

        // The weight holds one field: a second one swaps them, position 1.
        Assign(page.get(), "Age", "cmdTWeight");
        // The weight holds one field, so Weight replaces Age and Age goes back to the available
        // list.
        Assign(page.get(), "Weight", "cmdTWeight");
        QCOMPARE(Rows(List(page.get(), "lisWeightField")), Names({"Weight - (#, Single)"}));
        QCOMPARE(field("Weight")->Choice(), std::string("W"));
        QCOMPARE(field("Weight")->OrdinalPosition(), 1);
        QCOMPARE(field("Age")->Choice(), std::string());
        QVERIFY(Rows(Available(page.get())).contains("Age"));
        // A double click on a role list gives its field back (a single one even unhighlighted).
        QListWidget* weight = List(page.get(), "lisWeightField");
        weight->clearSelection();
        // The signal is emitted directly with row 0, without a selection or mouse events.
        emit weight->itemDoubleClicked(weight->item(0));
        QCOMPARE(weight->count(), 0);
        // Every field given back stands at its place among the available
        // ones, in the source's order, not at the end.
        QCOMPARE(Rows(Available(page.get())), Names({"ID", "Age", "Weight", "Clinic", "Smoker", "Visit", "Score"}));
    }

    void keysChooseTheFieldTheArrowsMove() {
        CZantelsPropWiz w;
        auto page = FieldPage(w, "ANOVA");
        page->show();
        page->activateWindow();
        // Waits until the window is active, so the key presses below reach the list.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTreeWidget* list = Available(page.get());
        // Every field given a role, then all given back: a field is shown chosen again.
        for (const char* name : {"ID", "Age", "Weight", "Score"}) Assign(page.get(), name, "cmdTCX");
        for (const char* name : {"Clinic", "Smoker", "Visit"}) Assign(page.get(), name, "cmdTGroup");
        // Seven fields in all, ANOVA's X list and the group list took them, and the available list
        // is empty.
        QCOMPARE(list->topLevelItemCount(), 0);
        Transfer(page.get(), "cmdTCX", 4);
        Transfer(page.get(), "cmdTGroup", 4);
        // Giving all back puts every field at its place in the source order.
        QCOMPARE(Rows(list), Names({"ID", "Age", "Weight", "Clinic", "Smoker", "Visit", "Score"}));
        // The first Down chooses the next field, and the arrow moves that one.
        list->setFocus();
        // The first Down moves from the first row to the second, so Age is the field the next
        // transfer takes.
        QTest::keyClick(list, Qt::Key_Down);
        Transfer(page.get(), "cmdTCXComp", 1);
        QCOMPARE(Rows(List(page.get(), "lisComparisonField_2")), Names({"Age - (#, Double)"}));
        // Age has left the list, so Home and Down choose Weight, which goes to the X list.
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down);
        Transfer(page.get(), "cmdTCX", 1);
        // A name typed chooses its field.
        QTest::keyClicks(list, "Sco");
        Transfer(page.get(), "cmdTCX", 1);
        QCOMPARE(Rows(List(page.get(), "lisIndependentFields_2")),
                 Names({"Weight - (#, Single)", "Score - (#, Integer)"}));
        QVERIFY(rec_.boxes.empty());
    }

    void aNameTypedWithBlanksNamesTheSourceTheListShows() {
        CZantelsPropWiz w;
        frmQuarn_SelectTable page;
        page.Wiz(&w);
        page.show();
        auto* name = page.findChild<QLineEdit*>("txtTable");
        name->setFocus();
        // The leading blank is typed through real key events into the name box.
        QTest::keyClicks(name, " Study");
        Click(&page, "cmdNav_2");
        // Without its blank the name matches the listed table Study, so the source is taken as the
        // list shows it.
        QCOMPARE(w.Table(), std::string("Study"));
        // The name box is rewritten to the name the list shows.
        QCOMPARE(name->text(), QString("Study"));
        // A name that names nothing, with or without its blanks, is taken as typed.
        name->setText(" Nowhere");
        page.show();
        Click(&page, "cmdNav_2");
        // " Nowhere" names no source with or without its blank, so it is taken with its blank.
        QCOMPARE(w.Table(), std::string(" Nowhere"));
    }

    void singleAndAnyTypeRoles() {
        CZantelsPropWiz w;
        auto page = FieldPage(w, "ANOVA");
        page->show();
        // ANOVA's compare role takes a field of any type, here the text field Clinic.
        Assign(page.get(), "Clinic", "cmdTCXComp");  // any type
        Assign(page.get(), "Age", "cmdTCX");
        List(page.get(), "lisComparisonField_2")->clearSelection();
        List(page.get(), "lisIndependentFields_2")->clearSelection();
        rec_.boxes.clear();
        // The compare box holds one field, which goes back without being highlighted.
        Transfer(page.get(), "cmdTCXComp", 0);  // a single field goes back unhighlighted
        QCOMPARE(List(page.get(), "lisComparisonField_2")->count(), 0);
        QVERIFY(rec_.boxes.empty());
        // ANOVA's X list, even holding one field, still asks for a highlight.
        Transfer(page.get(), "cmdTCX", 0);
        QCOMPARE(LastPrompt(), std::string("Please highlight a field."));

        // Crosstab values and chi-square compare fields take text fields.
        CZantelsPropWiz x;
        // This page is never shown, and the transfers and double clicks below still work on it.
        auto crosstab = FieldPage(x, "Crosstab");
        rec_.boxes.clear();
        // Crosstab's value role takes the text field Clinic without a box.
        Assign(crosstab.get(), "Clinic", "cmdTXTab");
        QCOMPARE(Rows(List(crosstab.get(), "lisIndependentFields_5")), Names({"Clinic - (Text)"}));
        // Quick assignment: a number goes to the value fields with role X.
        Pick(crosstab.get(), "Age");
        // The double click on the available list is the quick assignment, which chooses a role by
        // the field's type.
        emit Available(crosstab.get())->itemDoubleClicked(Available(crosstab.get())->currentItem(), 0);
        QCOMPARE(x.ScenarioFields()->Item(vb::Variant(std::string("Age")))->Choice(), std::string("X"));
        // Clinic and Age now share the value list.
        QCOMPARE(List(crosstab.get(), "lisIndependentFields_5")->count(), 2);

        CZantelsPropWiz c;
        auto chi = FieldPage(c, "Chi-Square");
        Assign(chi.get(), "Smoker", "cmdTChi");
        QVERIFY(rec_.boxes.empty());
        // Chi-square's compare role takes the Yes/No field Smoker and stores the role C.
        QCOMPARE(c.ScenarioFields()->Item(vb::Variant(std::string("Smoker")))->Choice(), std::string("C"));
        // A text field double-clicked goes to the groups, a number to the compare fields.
        Pick(chi.get(), "Clinic");
        emit Available(chi.get())->itemDoubleClicked(Available(chi.get())->currentItem(), 0);
        // The text field Clinic goes to the group list.
        QCOMPARE(Rows(List(chi.get(), "lisGroupFields")), Names({"Clinic - (Text)"}));
        Pick(chi.get(), "Age");
        emit Available(chi.get())->itemDoubleClicked(Available(chi.get())->currentItem(), 0);
        QCOMPARE(c.ScenarioFields()->Item(vb::Variant(std::string("Age")))->Choice(), std::string("C"));
        // The number field Age goes to the compare list, next to Smoker.
        QCOMPARE(List(chi.get(), "lisIndependentFields_6")->count(), 2);
        QVERIFY(rec_.boxes.empty());
    }

    void leavingTheFieldPage() {
        // Back without changes leaves at once; after a change it asks first.
        CZantelsPropWiz w;
        auto page = FieldPage(w, "Describe");
        page->show();
        // With no change made, Back leaves the page without a question.
        Click(page.get(), "cmdNav_1");
        QVERIFY(rec_.boxes.empty());
        QCOMPARE(page->NavResult(), 1L);
        page->show();
        Assign(page.get(), "Age", "cmdTX");
        // The next two boxes answer No and then Yes, in that order.
        rec_.Script({ui::vbNo, ui::vbYes});
        page->NavResult(0);
        // The first Back asks and gets No, so the page stays up.
        Click(page.get(), "cmdNav_1");
        QVERIFY(page->isVisible());
        QCOMPARE(LastPrompt(), std::string("You have made changes to this scenario. Are you sure you want to exit?"));
        // The second Back asks again and gets Yes, so the page leaves with result 1.
        Click(page.get(), "cmdNav_1");
        QCOMPARE(page->NavResult(), 1L);
        // Cancel never asks.
        page->show();
        rec_.boxes.clear();
        // cmdNav_4 is Cancel, which leaves at once without a question even though the scenario was
        // changed.
        Click(page.get(), "cmdNav_4");
        QCOMPARE(page->NavResult(), 4L);
        QVERIFY(rec_.boxes.empty());

        // A description changed only in letter case is not written.
        CZantelsPropWiz d;
        d.Scenario_Description("Blood Pressure");
        auto described = FieldPage(d, "Describe");
        d.Scenario_Description("Blood Pressure");
        described->show();
        described->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(described.get()));
        auto* box = described->findChild<QLineEdit*>("txtScenario_Description");
        box->setFocus();
        // The description is taken when the box loses focus, which moving the focus to cmdChange
        // causes.
        box->setText("blood pressure");
        described->findChild<QWidget*>("cmdChange")->setFocus();
        // A text differing only in letter case neither marks the scenario as changed nor replaces
        // the stored spelling.
        QVERIFY(!d.Changed());
        QCOMPARE(d.Scenario_Description(), std::string("Blood Pressure"));
        box->setFocus();
        // Any other difference is taken and marks the scenario as changed.
        box->setText("Blood pressure, all clinics");
        described->findChild<QWidget*>("cmdChange")->setFocus();
        QVERIFY(d.Changed());
        QCOMPARE(d.Scenario_Description(), std::string("Blood pressure, all clinics"));
    }

    void changingTheSource() {
        Table("Other", {{"Height", dao::dbDouble}});
        CZantelsPropWiz w;
        auto page = FieldPage(w, "Describe");
        page->show();
        Assign(page.get(), "Age", "cmdTX");
        // Changed is cleared after the assignment, so only what the Change dialog does can set it
        // again.
        w.Changed(false);
        // Cancel changes nothing.
        apptest::WhenModalNamed("frmQuarn_SelectTable", [](QWidget* dialog) { Click(dialog, "cmdNav_1"); });
        Click(page.get(), "cmdChange");
        QCOMPARE(w.Table(), std::string("Study"));
        QCOMPARE(List(page.get(), "lisIndependentFields_1")->count(), 1);
        QVERIFY(!w.Changed());
        // OK on the same source keeps every role, and the scenario is as it was.
        apptest::WhenModalNamed("frmQuarn_SelectTable", [](QWidget* dialog) {
            // The dialog opens with the current source in its name box.
            QCOMPARE(dialog->findChild<QLineEdit*>("txtTable")->text(), QString("Study"));
            Click(dialog, "cmdNav_2");
        });
        Click(page.get(), "cmdChange");
        QCOMPARE(Rows(List(page.get(), "lisIndependentFields_1")), Names({"Age - (#, Double)"}));
        QCOMPARE(w.ScenarioFields()->Item(vb::Variant(std::string("Age")))->Choice(), std::string("X"));
        // OK on the same source keeps every role and does not mark the scenario as changed, with
        // no question asked.
        QVERIFY(!w.Changed());
        QVERIFY(rec_.boxes.empty());
        // Another source asks before it clears the roles; No keeps the source and the roles.
        auto other = [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("txtTable")->setText("Other");
            Click(dialog, "cmdNav_2");
        };
        // The question about clearing the roles is answered No.
        rec_.Script(ui::vbNo);
        apptest::WhenModalNamed("frmQuarn_SelectTable", other);
        Click(page.get(), "cmdChange");
        // The question names both the current and the new source.
        QCOMPARE(LastPrompt(), std::string("Choosing another source clears the roles given to the fields of "
                                           "'Study'.\r\n\r\nDo you want to change the source to 'Other'?"));
        QCOMPARE(rec_.boxes.back().style, int(ui::vbYesNo | ui::vbQuestion));
        // After No the source, its label and the roles stay as they were.
        QCOMPARE(w.Table(), std::string("Study"));
        QCOMPARE(page->findChild<QLabel*>("lblTable")->text(), QString("Study"));
        QCOMPARE(List(page.get(), "lisIndependentFields_1")->count(), 1);
        QVERIFY(!w.Changed());
        // Yes: the other source's fields only.
        rec_.Script(ui::vbYes);
        apptest::WhenModalNamed("frmQuarn_SelectTable", other);
        Click(page.get(), "cmdChange");
        // After Yes the source changes and the scenario counts as changed.
        QVERIFY(w.Changed());
        QCOMPARE(page->findChild<QLabel*>("lblTable")->text(), QString("Other"));
        QCOMPARE(Rows(Available(page.get())), Names({"Height"}));
        // The scenario now holds only Other's one field.
        QCOMPARE(w.ScenarioFields()->Count(), 1);
        // The Change dialog was closed and unloaded after use.
        QVERIFY(!IsFormLoaded("frmQuarn_SelectTable"));
    }

    void valuesToIgnore() {
        // Makes, binds and shows a new dialog and waits for it to be active, so the key presses
        // below reach it; if it never becomes active only a warning is logged.
        auto open = [](CZantelsPropWiz& w) {
            auto dialog = std::make_unique<frmIgnore>();
            dialog->Wiz(&w);
            dialog->show();
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
            return dialog;
        };
        auto box = [](frmIgnore& d, const char* name) { return d.findChild<QLineEdit*>(name); };
        // The option buttons carry their index in the object name: 0 for all values, 1 for one
        // value and 2 for a range.
        auto option = [](frmIgnore& d, int i) {
            return d.findChild<QRadioButton*>(QString("optMissingtype_%1").arg(i));
        };
        CZantelsPropWiz w;
        w.SetNewScenario("P", "Describe");
        // The scenario starts with no values to ignore, so option 0 is checked and every box is
        // disabled.
        w.MissingType("0");
        {
            auto d = open(w);
            QCOMPARE(d->windowTitle(), QString("Specify Data Values to Ignore"));
            QVERIFY(option(*d, 0)->isChecked());
            for (const char* name : {"txtMissingEqual", "txtMissingLow", "txtMissingHigh"})
                QVERIFY(!box(*d, name)->isEnabled());
            // One value, box empty: said, the focus in the box.
            QTest::mouseClick(option(*d, 1), Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(box(*d, "txtMissingEqual")->isEnabled());
            Click(d.get(), "cmdOK");
            QCOMPARE(LastPrompt(), std::string("Missing required value"));
            // After the message the focus is on the box that needs the value.
            QCOMPARE(QApplication::focusWidget(), box(*d, "txtMissingEqual"));
            // Typed letters do not reach the box; a lone minus sign is no number.
            QTest::keyClicks(box(*d, "txtMissingEqual"), "x-");
            // The letter is filtered out while the minus sign is kept, yet the minus alone is not
            // a number.
            QCOMPARE(box(*d, "txtMissingEqual")->text(), QString("-"));
            Click(d.get(), "cmdOK");
            QCOMPARE(LastPrompt(), std::string("The value to ignore must be a number."));
            QCOMPARE(QApplication::focusWidget(), box(*d, "txtMissingEqual"));
            QVERIFY(d->isVisible());
            // The refused attempts leave the dialog open and the scenario unchanged.
            QVERIFY(!w.Changed());
            box(*d, "txtMissingEqual")->setText("-99");
            Click(d.get(), "cmdOK");
            QVERIFY(d->isHidden());
            // MissingType follows the option chosen: "1" for one value.
            QCOMPARE(w.MissingType(), std::string("1"));
            QCOMPARE(w.MissingEqual().ToString(), std::string("-99"));
            // The range bounds stay Null while one value is chosen.
            QVERIFY(w.MissingLow().IsNull() && w.MissingHigh().IsNull());
            QVERIFY(w.Changed());
            // What the dialog keeps, its number column takes.
            w.OutputTable1("Out");
            QVERIFY(w.PostScenario());
            dao::RecordsetPtr rs = db_->OpenRecordset(
                "SELECT MissingEqual FROM usysQuarnScenarios WHERE Scenario_ID = " + std::to_string(w.Scenario_ID()),
                dao::dbOpenSnapshot);
            // The stored value reads back as the number -99.0.
            QCOMPARE(rs->Fields(0)->Value().ToDouble(), -99.0);
        }
        {
            // A range: both bounds empty, lower above upper, a typo, equal bounds.
            auto d = open(w);
            // Reopened, the dialog shows the stored choice of one value.
            QVERIFY(option(*d, 1)->isChecked());
            QTest::mouseClick(option(*d, 2), Qt::LeftButton, {}, QPoint(5, 5));
            rec_.boxes.clear();
            Click(d.get(), "cmdOK");
            QCOMPARE(LastPrompt(), std::string("Missing required value"));
            // With both bounds empty the focus goes to the upper bound's box.
            QCOMPARE(QApplication::focusWidget(), box(*d, "txtMissingHigh"));
            box(*d, "txtMissingLow")->setText("10");
            box(*d, "txtMissingHigh")->setText("5");
            Click(d.get(), "cmdOK");
            // A lower bound of 10 above an upper bound of 5 is refused.
            QCOMPARE(LastPrompt(), std::string("Greater Than Value must be Larger than Less Than Value"));
            box(*d, "txtMissingHigh")->setText("1.2.3");
            Click(d.get(), "cmdOK");
            // "1.2.3" is no number, and the focus goes to its box.
            QCOMPARE(LastPrompt(), std::string("The Greater Than value must be a number."));
            QCOMPARE(QApplication::focusWidget(), box(*d, "txtMissingHigh"));
            box(*d, "txtMissingHigh")->setText("10");
            const size_t said = rec_.boxes.size();
            Click(d.get(), "cmdOK");
            // Equal bounds of 10 and 10 are accepted: no new box is shown.
            QCOMPARE(rec_.boxes.size(), said);
            QCOMPARE(w.MissingType(), std::string("2"));
            // The box of the option not chosen is emptied and stored as Null.
            QVERIFY(w.MissingEqual().IsNull());  // the unused box emptied
            QCOMPARE(w.MissingLow().ToString(), std::string("10"));
        }
        {
            // Only the lower bound: accepted, the upper one Null.
            auto d = open(w);
            box(*d, "txtMissingHigh")->clear();
            box(*d, "txtMissingLow")->setText("0");
            Click(d.get(), "cmdOK");
            QVERIFY(d->isHidden());
            QVERIFY(w.MissingHigh().IsNull());
            // A lower bound of 0 alone is accepted and stored, and the empty upper bound becomes
            // Null.
            QCOMPARE(w.MissingLow().ToString(), std::string("0"));
        }
        {
            // Enter on a focused Cancel cancels: the typed bound is not kept.
            auto d = open(w);
            box(*d, "txtMissingLow")->setText("7");
            auto* cancel = d->findChild<QPushButton*>("cmdCancel");
            cancel->setFocus();
            // Return on the focused Cancel button rejects the dialog rather than pressing the
            // default button.
            QTest::keyClick(cancel, Qt::Key_Return);
            QVERIFY(d->isHidden());
            QCOMPARE(d->result(), int(QDialog::Rejected));
            // The stored lower bound keeps its earlier value 0, not the typed 7.
            QCOMPARE(w.MissingLow().ToString(), std::string("0"));
        }
        {
            // The disabled boxes are not checked; back to all values stores Nulls.
            auto d = open(w);
            // A lone minus sign in the disabled box would be refused if it were checked.
            box(*d, "txtMissingEqual")->setText("-");
            QTest::mouseClick(option(*d, 0), Qt::LeftButton, {}, QPoint(5, 5));
            Click(d.get(), "cmdOK");
            QVERIFY(d->isHidden());
            QCOMPARE(w.MissingType(), std::string("0"));
            // Going back to all values stores MissingType "0" and clears all three values to Null.
            QVERIFY(w.MissingEqual().IsNull() && w.MissingLow().IsNull() && w.MissingHigh().IsNull());
        }
        {
            // Cancel leaves everything, Changed included.
            w.Changed(false);
            auto d = open(w);
            QTest::mouseClick(option(*d, 1), Qt::LeftButton, {}, QPoint(5, 5));
            box(*d, "txtMissingEqual")->setText("5");
            // Cancel discards both the option chosen and the typed value.
            Click(d.get(), "cmdCancel");
            QCOMPARE(w.MissingType(), std::string("0"));
            QVERIFY(!w.Changed());
        }
    }

    void oddNamesThroughTheWholeWizard() {
        // A quote, a name that reads like a row's type text, non-ASCII letters.
        const std::string quoted = "Patient's \"score\"";
        const std::string odd = "Group - (A) #1";
        const std::string umlaut = "Größe in cm";
        const std::string source = "Études cliniques";
        // The table itself has a name with accented letters and a blank.
        Table(source, {{quoted, dao::dbDouble}, {odd, dao::dbText}, {umlaut, dao::dbDouble}});
        {
            dao::RecordsetPtr rs = db_->OpenRecordset(source, dao::dbOpenTable);
            // Twelve rows; the text field alternates "ä" and "a'b", so quotes and non-ASCII
            // letters also reach the run.
            for (int i = 0; i < 12; ++i) {
                rs->AddNew();
                rs->Fields(quoted)->Value(vb::Variant(double(10 + i)));
                rs->Fields(odd)->Value(vb::Variant(std::string(i % 2 ? "a'b" : "ä")));
                rs->Fields(umlaut)->Value(vb::Variant(double(150 + 3 * i)));
                rs->Update();
            }
            rs->Close();
        }
        // Option pages are passed over here, whichever exist.
        wizard::PageFactory previous = wizard::SetPageFactory([](long page, QWidget* owner) -> CWizardPage* {
            if (page >= wizard::kFirstOptionsPage && page <= wizard::kLastOptionsPage)
                return new CPlaceholderPage(page, owner);
            return wizard::CreatePage(page, owner);
        });
        const QString qQuoted = QString::fromStdString(quoted), qOdd = QString::fromStdString(odd),
                      qUmlaut = QString::fromStdString(umlaut), qSource = QString::fromStdString(source);
        // The handlers are nested: each page's handler registers the next page's handler before
        // its click opens that page, so each handler is in place when its page appears modally.
        apptest::WhenModalNamed("frmQuarn_Create", [=](QWidget* create) {
            apptest::WhenModalNamed("frmQuarn_SelectTable", [=](QWidget* select) {
                apptest::WhenModalNamed("frmQuarn_Fields", [=](QWidget* fields) {
                    apptest::WhenModalNamed("frmQuarn_Finish", [](QWidget* finish) {
                        finish->findChild<QLineEdit*>("txtScenario_Output_Table1_Name")->setText("Ergebnis ü");
                        // cmdNav_3 finishes the wizard with the output table name just typed.
                        Click(finish, "cmdNav_3");
                    });
                    // The umlaut name is assigned before the quoted one, which gives them X
                    // positions 1 and 2.
                    Assign(fields, qUmlaut, "cmdTX");
                    Assign(fields, qQuoted, "cmdTX");
                    Assign(fields, qOdd, "cmdTGroup");
                    Click(fields, "cmdNav_2");
                });
                auto* list = select->findChild<QTreeWidget*>("lvwTableQuery");
                // The source is found by its exact name, and the test stops if no row has it.
                QTreeWidgetItem* row = list->findItems(qSource, Qt::MatchExactly).value(0);
                QVERIFY(row);
                DoubleClick(list, row);
            });
            Click(create, "cmdNav_2");
        });
        WizardOutcome out = RunNewScenarioWizard("P", "Describe", nullptr);
        wizard::SetPageFactory(previous);
        QVERIFY2(rec_.boxes.empty(), LastPrompt().c_str());
        // A wizard finished this way returns 2 and a new scenario ID above 0.
        QCOMPARE(out.result, 2L);
        QVERIFY(out.scenarioId > 0);

        // The stored roles, positions in the order given.
        std::map<std::string, std::pair<std::string, int>> rows;
        dao::RecordsetPtr rs = db_->OpenRecordset("SELECT * FROM [usysQuarnFields] WHERE [Scenario_ID] = " +
                                                      std::to_string(out.scenarioId),
                                                  dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            rows[rs->Fields("FieldDef_Name")->Value().ToString()] = {
                rs->Fields("FieldDef_Choice")->Value().ToString(),
                rs->Fields("FieldDef_Ordinal_Position")->Value().ToLong()};
        rs->Close();
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[umlaut], std::make_pair(std::string("X"), 1));
        QCOMPARE(rows[quoted], std::make_pair(std::string("X"), 2));
        // The group role has its own positions, so the only group field is at 1.
        QCOMPARE(rows[odd], std::make_pair(std::string("G"), 1));

        // Edit reads them back onto the page; the engine runs the scenario.
        WizardOutcome edit;
        apptest::WhenModalNamed("frmQuarn_Fields", [&](QWidget* fields) {
            // Reading the scenario back shows the odd name once, with its type text after it.
            QCOMPARE(Rows(List(fields, "lisGroupFields")), Names({qOdd + " - (Text)"}));
            QCOMPARE(Rows(List(fields, "lisIndependentFields_1")),
                     Names({qUmlaut + " - (#, Double)", qQuoted + " - (#, Double)"}));
            // The odd name's row reads back whole.
            List(fields, "lisGroupFields")->setCurrentRow(0);
            // The odd name contains " - (" itself, so giving the row back must recover the whole
            // name and not stop at that text.
            Transfer(fields, "cmdTGroup", 0);
            QVERIFY(Rows(Available(fields)).contains(qOdd));
            // cmdNav_4 cancels the edit, which the wizard reports as result 0.
            Click(fields, "cmdNav_4");
        });
        edit = RunEditScenarioWizard(out.scenarioId, 3, nullptr);
        QCOMPARE(edit.result, 0L);

        Quantara engine;
        engine.putref_ScenarioDatabase(db_);
        int32_t id = static_cast<int32_t>(out.scenarioId);
        // The engine runs the scenario from the file, and a failed run shows the engine's error
        // text.
        QVERIFY2(engine.RunScenario(id), engine.get_ErrorInfo().c_str());
        dao::RecordsetPtr result = db_->OpenRecordset("SELECT Count(*) AS N FROM [Ergebnis ü]", dao::dbOpenSnapshot);
        // The output table named on the finish page exists and holds at least one row.
        QVERIFY(result->Fields(0)->Value().ToLong() > 0);
    }

    void helpTopicsExist() {
        CZantelsPropWiz w;
        frmQuarn_SelectTable select;
        auto fields = FieldPage(w, "Describe");
        frmIgnore ignore;
        select.Wiz(&w);
        // cmdNav_0 and cmdHelp are the Help buttons of the three pages; each click records one
        // help call.
        Click(&select, "cmdNav_0");
        Click(fields.get(), "cmdNav_0");
        Click(&ignore, "cmdHelp");
        QCOMPARE(rec_.helpCalls.size(), size_t(3));
        // The help file is read from the build's binary directory as UTF-8 text.
        QFile file(MERIVOX_BIN_DIR "/Merivox.HLP");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const std::string& call : rec_.helpCalls) {
            // The topic is what follows '#'; when a call has no '#', find gives npos and npos + 1
            // wraps to 0, so the whole call is taken as the topic.
            const QString topic = QString::fromStdString(call.substr(call.find('#') + 1));
            // Each topic must have a section whose id is "topic-" followed by the topic.
            QVERIFY2(text.contains("<section id=\"topic-" + topic + "\">"), call.c_str());
        }
    }
};

QTEST_MAIN(WizardFieldsTest)
#include "WizardFieldsTest.moc"
