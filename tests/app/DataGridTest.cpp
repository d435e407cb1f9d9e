// The data grid windows: the child window and the modal dialog over a real
// database, their captions, the messages for a table that cannot be opened,
// and the windows they leave behind (or not).
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>
#include <filesystem>

#include "AppTestSupport.h"
#include "OtherProgram.h"
#include "FormLookup.h"
#include "CurrentDatabase.h"
#include "shell/MDIMain.h"
#include "shell/Program.h"
#include "forms/frmDataGrid.h"
#include "forms/frmDataGridDialog.h"
#include "shell/modMerivox.h"
#include "models/DataGridModel.h"
#include "models/DataGridView.h"
#include "services/QtUi.h"

// Each check gets a new frame and a newly built database from init, and cleanup deletes both, so
// no window or open database carries over into the next check.
class DataGridTest : public QObject {
    Q_OBJECT

    apptest::Environment env_;
    // Records the message boxes and other UI calls made by the code under test; initTestCase
    // installs it as the UI for the whole run through installed_.
    ui::RecordingUi rec_;
    std::unique_ptr<ui::ScopedUi> installed_;
    // A new error stack for each check, set not to show errors itself; cleanup detaches it.
    std::shared_ptr<CErr_Zelk> stack_;
    // A QPointer becomes null if the frame is deleted some other way, so cleanup only deletes a
    // frame that still exists.
    QPointer<MDIMain> frame_;
    dao::DatabasePtr db_;

    QList<QMdiSubWindow*> Children() const { return frame_->MdiArea()->subWindowList(); }
    // A grid window as the program opens one; null when none opened.
    frmDataGrid* Open(const std::string& table, const std::string& caption) {
        // Open counts the child windows before and after the request: a larger count means a
        // window was opened, and the last one in the list is returned; otherwise null, as when the
        // table cannot be opened.
        const auto before = Children().size();
        frame_->OpenDataGridWindow(QString::fromStdString(caption), QString::fromStdString(table));
        return Children().size() > before ? qobject_cast<frmDataGrid*>(Children().back()->widget()) : nullptr;
    }
    // Reads a cell's display text; a Null value gives an empty string, as the all-Null row shows.
    static QString Cell(DataGridModel* m, int row, int column) { return m->data(m->index(row, column)).toString(); }
    void Settle() {
        // Widgets closed with deferred deletion are destroyed first, then pending events run, so a
        // window closed during a check is gone before the check looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

private slots:
    void initTestCase() { installed_ = std::make_unique<ui::ScopedUi>(rec_); }

    void init() {
        rec_.Reset();
        stack_ = std::make_shared<CErr_Zelk>();
        stack_->DisplayError(false);
        // Errors caught by the stack are logged to the program's error log file.
        stack_->Destination(vb::Variant(program::ErrorLogPath()));
        SetErrStack(stack_);
        // The frame is made the program's main window and shown at a fixed geometry; the dialog
        // check measures its placement against this frame.
        frame_ = new MDIMain;
        program::SetMainWindow(frame_);
        frame_->setGeometry(100, 50, 1000, 800);
        frame_->show();

        std::string path = env_.Path().toStdString() + "/grid.db";
        // The old file is removed first so CreateDatabase starts from nothing and every check sees
        // the same three rows.
        std::filesystem::remove(path);
        dao::WorkspacePtr ws = dao::DBEngine().Workspaces(0);
        db_ = ws->CreateDatabase(path);
        auto td = db_->CreateTableDef("Source");
        td->Fields()->Append(td->CreateField("Name", dao::dbText, 20));
        td->Fields()->Append(td->CreateField("Flag", dao::dbBoolean));
        td->Fields()->Append(td->CreateField("Born", dao::dbDate));
        td->Fields()->Append(td->CreateField("X", dao::dbDouble));
        db_->TableDefs()->Append(td);
        db_->Execute("INSERT INTO Source VALUES ('Ann', True, #1970-05-06#, 2.5)");
        // Row 1 is all Null, so the checks can test how a Null shows in each field type; row 2 has
        // a time part in its date.
        db_->Execute("INSERT INTO Source VALUES (Null, Null, Null, Null)");
        db_->Execute("INSERT INTO Source VALUES ('Zoe', False, #2001-02-03 04:05:06#, -1)");
        // Keeps only the rows that have an X and orders them by X: Zoe (-1) first, then Ann (2.5),
        // which savedQueryOpensReadOnly checks.
        db_->CreateQueryDef("Named", "SELECT Name, X FROM Source WHERE X Is Not Null ORDER BY X");
        // MinX is not a field of Source, so opening this query fails; otherFailureGivesItsNumber
        // expects that failure's number in the message.
        db_->CreateQueryDef("Asking", "SELECT * FROM Source WHERE X > MinX");
        // Makes this the current database, from which the grid forms open their tables.
        store::SetCurrentDatabase(ws, db_);
    }

    void cleanup() {
        // Fails the check if an answer set up with WhenModal was never used.
        apptest::CheckModalAnswersUsed();
        if (frame_) delete frame_.data();
        // Any top-level window still visible after the frame is deleted, such as a message box, is
        // closed here.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        Settle();
        // The current database is cleared before the database is closed, so nothing still refers
        // to a closed database.
        store::ClearCurrentDatabase();
        if (db_) db_->Close();
        db_.reset();
        SetErrStack(nullptr);
    }

    void tableInAChildWindow() {
        frmDataGrid* grid = Open("Source", "Source Table");
        QCOMPARE(Children().size(), 1);
        QCOMPARE(grid->windowTitle(), QString("Source Table: Source"));
        QVERIFY(IsFormLoaded("frmDataGrid"));
        QVERIFY(rec_.boxes.empty());
        DataGridModel* m = grid->Model();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QString("Born"));
        QCOMPARE(Cell(m, 0, 0), QString("Ann"));
        // The Boolean True shows as -1; row 2's False shows as 0.
        QCOMPARE(Cell(m, 0, 1), QString("-1"));
        QCOMPARE(Cell(m, 0, 2), QString("1970-05-06"));
        QCOMPARE(Cell(m, 0, 3), QString("2.5"));
        for (int c = 0; c < 4; ++c) QCOMPARE(Cell(m, 1, c), QString());
        QCOMPARE(Cell(m, 2, 1), QString("0"));
        QCOMPARE(Cell(m, 2, 2), QString("2001-02-03 04:05:06"));
        QCOMPARE(Cell(m, 2, 3), QString("-1"));
        // Read-only: a snapshot.
        QVERIFY(!m->Recordset()->Updatable());
        QCOMPARE(grid->Grid()->objectName(), QString("grdDataGrid"));
    }

    void twoRequestsGiveTwoWindows() {
        Open("Source", "Output");
        // The name differs from the first request only in case, but it still gets a window of its
        // own, and its caption keeps the name as typed.
        Open("source", "Output");
        QCOMPARE(Children().size(), 2);
        QCOMPARE(Children()[0]->widget()->windowTitle(), QString("Output: Source"));
        QCOMPARE(Children()[1]->widget()->windowTitle(), QString("Output: source"));
        // The scenario windows' shutdown closes them all.
        frame_->CloseScenarioWindows();
        // Settle lets the closed windows be deleted before IsFormLoaded is asked.
        Settle();
        QVERIFY(!IsFormLoaded("frmDataGrid"));
    }

    void missingTableLeavesNoWindow() {
        // A QPointer because the window may be created and then destroyed; Settle must leave it
        // null.
        QPointer<frmDataGrid> grid = Open("Brux_Describe", "Output");
        Settle();
        QVERIFY(grid.isNull());
        QVERIFY(Children().isEmpty());
        QVERIFY(!IsFormLoaded("frmDataGrid"));
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QCOMPARE(rec_.boxes[0].prompt,
                 std::string("The table [Brux_Describe] does not exist in the database. \r\n\r\nIf this is an output "
                             "table created by running a scenario, you must run the scenario first to create the "
                             "table"));
        QCOMPARE(rec_.boxes[0].style, int(ui::vbOKOnly));
    }

    void otherFailureGivesItsNumber() {
        QPointer<frmDataGrid> grid = Open("Asking", "Source");
        Settle();
        QVERIFY(grid.isNull());
        QVERIFY(Children().isEmpty());
        QCOMPARE(rec_.boxes.size(), size_t(1));
        const std::string prefix =
            "An unexpected error was encountered when attempting to open the table [Asking]: \r\n\r\n3061: ";
        // Only the prefix, up to and including the error number, is compared; the rest of the text
        // comes from the database engine.
        QCOMPARE(rec_.boxes[0].prompt.substr(0, prefix.size()), prefix);
    }

    void savedQueryOpensReadOnly() {
        frmDataGrid* grid = Open("Named", "Source Query");
        QCOMPARE(grid->windowTitle(), QString("Source Query: Named"));
        DataGridModel* m = grid->Model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(Cell(m, 0, 0), QString("Zoe"));
        QCOMPARE(Cell(m, 1, 1), QString("2.5"));
        QVERIFY(!m->Recordset()->Updatable());
    }

    // A name that reads like a statement is still a name: the table's own
    // rows, never those of the table the statement names.
    void aTableNamedLikeAStatementShowsItsOwnRows() {
        // Each of these names is given its own one-column table holding the single row "mine"; a
        // grid showing Source's four columns and three rows would fail the counts below.
        for (const char* name : {"SELECT * FROM Source", "WITH x AS (SELECT 1) SELECT * FROM Source"}) {
            auto td = db_->CreateTableDef(name);
            td->Fields()->Append(td->CreateField("Own", dao::dbText, 20));
            db_->TableDefs()->Append(td);
            // dbOpenTable opens the object with exactly this name, so the row goes into the new
            // table.
            dao::RecordsetPtr rs = db_->OpenRecordset(name, dao::dbOpenTable);
            rs->AddNew();
            rs->Fields(0)->Value(vb::Variant("mine"));
            rs->Update();
            rs->Close();
            frmDataGrid* grid = Open(name, "Output");
            QVERIFY(rec_.boxes.empty());
            DataGridModel* m = grid->Model();
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(m->columnCount(), 1);
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Own"));
            QCOMPARE(Cell(m, 0, 0), QString("mine"));
        }
    }

    void minimisingChangesNothingRestoringFits() {
        frmDataGrid* grid = Open("Source", "Source");
        QMdiSubWindow* sub = Children().value(0);
        QVERIFY(sub);
        sub->resize(500, 300);
        QApplication::processEvents();
        // After a resize the grid fills the window's height; minimising must leave its geometry
        // unchanged, and restoring and resizing must make it fill the height again.
        QCOMPARE(grid->Grid()->height(), grid->height());
        QRect before = grid->Grid()->geometry();
        sub->showMinimized();
        QApplication::processEvents();
        QCOMPARE(grid->Grid()->geometry(), before);
        sub->showNormal();
        sub->resize(600, 400);
        QApplication::processEvents();
        QCOMPARE(grid->Grid()->height(), grid->height());
    }

    void dialogSitsOverTheFrameAndReleasesItsRows() {
        frmDataGridDialog dialog;
        // Four fifths of the frame's outer size, a tenth in from its corner.
        QRect f = frame_->frameGeometry();
        // Integer division: for an outer frame width of 1000 the dialog is 800 wide and starts 100
        // to the right of the frame's left edge.
        QCOMPARE(dialog.size(), QSize(f.width() * 8 / 10, f.height() * 8 / 10));
        QCOMPARE(dialog.pos(), QPoint(f.left() + f.width() / 10, f.top() + f.height() / 10));
        QString caption;
        int rows = -1;
        bool modal = false;
        // Runs while the dialog is shown modally: it records the caption, the modality and the row
        // count, then closes the dialog so that ShowTableData returns.
        apptest::WhenModal([&](QWidget* shown) {
            caption = shown->windowTitle();
            modal = shown == &dialog && dialog.isModal();
            rows = dialog.Model() ? dialog.Model()->rowCount() : -1;
            shown->close();
        });
        dialog.ShowTableData("Source", "Preview");
        QCOMPARE(caption, QString("Preview: Source"));
        QVERIFY(modal);
        QCOMPARE(rows, 3);
        QVERIFY(!dialog.Model());  // the record set went with the window
        QVERIFY(!IsFormLoaded("frmDataGridDialog"));
    }

    void dialogForAMissingTableNeverShows() {
        frmDataGridDialog dialog;
        // Shown, it would be closed and fail the test: nothing answers it.
        dialog.ShowTableData("Nothing", "Preview");
        QCOMPARE(rec_.boxes.size(), size_t(1));
        // rfind with a start position of 0 finds a match only at the very start, so this is a
        // prefix check.
        QVERIFY(rec_.boxes[0].prompt.rfind("The table [Nothing] does not exist in the database. ", 0) == 0);
        QVERIFY(!IsFormLoaded("frmDataGridDialog"));
    }

    // Another program drops the tables of two grids: each grid tells of its
    // table in a box of its own, one after the other, never two at once.
    void tablesDroppedElsewhereAreToldOneBoxAtATime() {
        // The real Qt UI replaces the recording one for this check, so actual message boxes named
        // MsgBox appear on screen.
        QtUi qt;
        ui::ScopedUi installed(qt);
        db_->Execute("CREATE TABLE Second (N INTEGER)");
        db_->Execute("INSERT INTO Second VALUES (1)");
        QVERIFY(Open("Source", "Output"));
        QVERIFY(Open("Second", "Output"));
        QApplication::processEvents();
        int told = 0, mostAtOnce = 0;
        // For each box shown: count it, count how many boxes are visible at that moment, and press
        // Return on it 1.5 seconds later.
        apptest::EveryModalNamed answer("MsgBox", [&](QWidget* box) {
            ++told;
            int up = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "MsgBox" && w->isVisible()) ++up;
            mostAtOnce = std::max(mostAtOnce, up);
            // Answered after a while, as a person reads it: the other grid
            // meanwhile looks at the file again.
            QTimer::singleShot(1500, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
        });
        apptest::OtherProgram other(db_->Name());
        // A separate process drops both tables, and it must exit with 0.
        QCOMPARE(other.Exec("DROP TABLE Source; DROP TABLE Second"), 0);
        // Waits up to 15 seconds for both boxes. A maximum of 1 visible at once means the second
        // box appeared only after the first was answered.
        QTRY_COMPARE_WITH_TIMEOUT(told, 2, 15000);
        QCOMPARE(mostAtOnce, 1);
    }
};

// QTEST_MAIN creates the application object and runs every private slot of DataGridTest.
QTEST_MAIN(DataGridTest)
#include "DataGridTest.moc"
