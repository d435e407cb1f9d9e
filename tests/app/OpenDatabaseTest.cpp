// Opening a database: the dialog's checks and focus, the loop until an open
// succeeds or the user cancels, passwords, workgroup entries of the recent
// list, the scenario tables' question, unreadable files, and the file dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "OtherProgram.h"
#include "shell/AssignDatabase.h"
#include "shell/CCommandArgs.h"
#include "services/CFileDialog.h"
#include "shell/CMRU.h"
#include "CurrentDatabase.h"
#include "shell/MDIMain.h"
#include "shell/ProgramInfo.h"
#include "ProgramSettings.h"
#include "ScenarioTables.h"
#include "forms/frmOpenDatabase.h"
#include "registry/Registry.h"
#include "vb/Conversions.h"

namespace {

const char* kSettingsKey = "SOFTWARE\\Zelk\\Quantara\\6.0\\Settings";

// Returns a value as it is stored under kSettingsKey, or "<missing>", so that a comparison against
// an absent value fails with a readable message instead of matching an empty string.
std::string Stored(const std::string& name) {
    auto v = reg::QueryValue(reg::HKEY_LOCAL_MACHINE, kSettingsKey, name);
    if (!v) return "<missing>";
    std::string s = v->data;
    // A string value may be stored with its terminating NUL, which is dropped so the result
    // compares equal to a plain std::string; at most one NUL is removed.
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Looks a control up by object name; a missing one stops the whole run through qFatal, so callers
// never receive a null pointer.
template <class T>
T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(name);
    if (!child) qFatal("no control %s", name);
    return child;
}

// Uses a real mouse click, so the button's own click handling runs as it would for a user.
void Click(QWidget* dialog, const char* button) {
    QTest::mouseClick(Child<QPushButton>(dialog, button), Qt::LeftButton);
}

}  // namespace

// Each test drives the main frame's open-database loop, and each dialog the loop shows is answered
// by the next queued step; rec_ captures the message boxes so their text, title and style can be
// asserted.
class OpenDatabaseTest : public QObject {
    Q_OBJECT

    apptest::Environment env_;
    // Collects every message box shown while installed_ lives; Script queues the answers given to
    // questions and Reset empties both.
    ui::RecordingUi rec_;
    // Keeps rec_ installed as the UI from initTestCase until the test object is destroyed.
    std::unique_ptr<ui::ScopedUi> installed_;
    // Made anew for each test with display turned off; ErrNumber is checked where no error may be
    // reported.
    std::shared_ptr<CErr_Zelk> stack_;
    // A QPointer becomes null if the frame is destroyed elsewhere, which lets cleanup skip the
    // delete.
    QPointer<MDIMain> frame_;
    // What to do with each "Open Scenario Database" dialog in turn; with
    // nothing left, it is cancelled.
    std::deque<std::function<void(QWidget*)>> steps_;
    // Counts every open dialog answered, including one cancelled because steps_ was empty; init
    // zeroes it after the frame's Load.
    int shown_ = 0;
    // Reset by the test that drives its own dialog, and recreated there by a scope guard.
    std::unique_ptr<apptest::EveryModalNamed> answerer_;

    // Every file a test makes lives in the environment's folder, so tests share no paths outside
    // it.
    std::string PathOf(const std::string& name) const { return env_.Path().toStdString() + "/" + name; }

    // Removes any file left by an earlier test first, so CreateDatabase always starts from
    // nothing; the file is closed before returning, so the open under test starts from a closed
    // file.
    std::string MakeDatabase(const std::string& name, bool withTables = true) {
        std::string path = PathOf(name);
        std::filesystem::remove(path);
        dao::WorkspacePtr ws = dao::DBEngine().Workspaces(0);
        dao::DatabasePtr db = ws->CreateDatabase(path);
        // CreateScenarioTables works on the current database, so the new file is made current just
        // for it and cleared again afterwards; no test starts with it current.
        if (withTables) {
            store::SetCurrentDatabase(ws, db);
            store::CreateScenarioTables();
            store::ClearCurrentDatabase();
        }
        db->Close();
        return path;
    }

    // A step that types the path (and password) and presses OK.
    static std::function<void(QWidget*)> Type(const std::string& path, const std::string& password = {}) {
        // Path and password are captured by value because the step runs later, inside the dialog
        // handler, after Type has returned; the password is always set, even when empty, which
        // overwrites whatever the dialog proposed.
        return [path, password](QWidget* dialog) {
            Child<QComboBox>(dialog, "cboDatabase")->setEditText(QString::fromStdString(path));
            Child<QLineEdit>(dialog, "txtPassword")->setText(QString::fromStdString(password));
            Click(dialog, "cmdOK");
        };
    }

    // Answers every "Open Scenario Database" dialog with the next step.
    void Answer() {
        // Runs for every frmOpenDatabase modal; once the queue is empty it cancels, which ends
        // SelectDatabaseDialog's loop, so a test that queued too few steps still finishes.
        answerer_ = std::make_unique<apptest::EveryModalNamed>("frmOpenDatabase", [this](QWidget* modal) {
            ++shown_;
            if (steps_.empty()) {
                Click(modal, "cmdCancel");
                return;
            }
            // The step is taken off the queue before it runs, so by the time the next dialog
            // appears the queue holds only the later steps.
            auto step = steps_.front();
            steps_.pop_front();
            step(modal);
        });
    }

private slots:
    // Both the UI recorder and the dialog answerer are installed once and serve every test.
    void initTestCase() {
        installed_ = std::make_unique<ui::ScopedUi>(rec_);
        Answer();
    }

    // Each test starts with empty settings, a fresh error stack and a new frame. Load shows the
    // first open dialog, which the empty steps_ cancels; shown_ and rec_ are reset afterwards, so
    // a test counts only its own dialogs and boxes.
    void init() {
        env_.ClearSettings();
        rec_.Reset();
        stack_ = std::make_shared<CErr_Zelk>();
        stack_->DisplayError(false);
        // Errors are written to the program's error log path instead of being displayed.
        stack_->Destination(vb::Variant(program::ErrorLogPath()));
        SetErrStack(stack_);
        frame_ = new MDIMain;
        frame_->Load();  // its first open dialog is cancelled
        shown_ = 0;
        rec_.Reset();
    }

    // Order matters here: widgets are destroyed and pending deletions flushed first, then the
    // current database and workspace are closed and cleared, so the next test begins with nothing
    // open.
    void cleanup() {
        apptest::CheckModalAnswersUsed();
        steps_.clear();
        if (frame_) delete frame_.data();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        // Processes pending deleteLater requests now, so those widgets are gone before the
        // database they may use is closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (auto db = store::CurrentDatabase()) db->Close();
        if (auto ws = store::CurrentWorkspace()) ws->Close();
        store::ClearCurrentDatabase();
        SetErrStack(nullptr);
    }

    // Checks the dialog's initial state first: with the security box clear, the workgroup and user
    // controls are disabled and the password is masked. It then checks that a failed check keeps
    // the dialog open and puts the focus on the box at fault.
    void dialogChecksItsFilesAndMovesTheFocus() {
        frmOpenDatabase dialog(frame_, frame_->MRU().Entries());
        QCOMPARE(dialog.windowTitle(), QString("Open Scenario Database"));
        QVERIFY(!Child<QCheckBox>(&dialog, "chkSecurity")->isChecked());
        for (const char* name : {"lblWorkgroup", "txtWorkgroup", "cmdBrowseWorkgroup", "lblUserid", "txtUserID"})
            QVERIFY2(!Child<QWidget>(&dialog, name)->isEnabled(), name);
        QVERIFY(Child<QWidget>(&dialog, "txtPassword")->isEnabled());
        QCOMPARE(Child<QLineEdit>(&dialog, "txtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QPushButton>(&dialog, "cmdBrowseDatabase")->text(), QString::fromUtf8("\u2026"));

        dialog.show();
        // With empty text, the locate message quotes the empty name as ''.
        Click(&dialog, "cmdOK");  // empty database text
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QCOMPARE(rec_.boxes[0].prompt,
                 std::string("Cannot locate a database named ''\r\n\r\nBe sure that you have typed the path to the "
                             "database correctly, or use the Browse button to locate the database"));
        QCOMPARE(rec_.boxes[0].title, std::string("Quantara"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), Child<QWidget>(&dialog, "cboDatabase"));

        std::string path = MakeDatabase("plain.db");
        Child<QComboBox>(&dialog, "cboDatabase")->setEditText(QString::fromStdString(path));
        Child<QCheckBox>(&dialog, "chkSecurity")->setChecked(true);
        QVERIFY(Child<QWidget>(&dialog, "txtWorkgroup")->isEnabled());
        Child<QLineEdit>(&dialog, "txtWorkgroup")->setText("/no/such/Merivox.MDW");
        Click(&dialog, "cmdOK");
        QCOMPARE(rec_.boxes.size(), size_t(2));
        // rfind(prefix, 0) == 0 is a starts-with test, so only the start of the message is
        // compared.
        QVERIFY(rec_.boxes[1].prompt.rfind("Cannot locate a workgroup database named '/no/such/Merivox.MDW'\r\n\r\n",
                                           0) == 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), Child<QWidget>(&dialog, "txtWorkgroup"));

        // The close box is Cancel.
        dialog.close();
        // Closing the dialog through its close box counts as a cancel and leaves Database empty.
        QVERIFY(dialog.UserCanceled());
        QCOMPARE(dialog.Database(), std::string());
        QVERIFY(!dialog.isVisible());
    }

    void typingReplacesTheProposedPathAndAChosenFileLeavesTheFocusOnOK() {
        // The answerer would cancel this dialog, so it is removed here; the scope guard reinstalls
        // it on every exit, including an early return from a failed QCOMPARE.
        answerer_.reset();  // this dialog is driven here
        const auto restart = qScopeGuard([this] { Answer(); });
        frmOpenDatabase dialog(frame_, frame_->MRU().Entries());
        auto* box = Child<QComboBox>(&dialog, "cboDatabase");
        box->setEditText("/data/a.db");
        dialog.show();
        // The proposed text is selected when the dialog shows, so the typed path replaces it; if
        // the text were not selected, the comparison would see both paths joined together.
        QTest::keyClicks(box->lineEdit(), "/data/b.db");
        QCOMPARE(box->currentText(), QString("/data/b.db"));

        const std::string chosen = MakeDatabase("chosen.db");
        // Answers the file dialog opened by the browse button: the chosen path goes into the name
        // box of Qt's widget-based file dialog, and the dialog is accepted.
        apptest::WhenModal([&](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(chosen));
            static_cast<QDialog*>(files)->accept();
        });
        Click(&dialog, "cmdBrowseDatabase");
        QCOMPARE(box->currentText(), QString::fromStdString(chosen));
        // After a file is chosen, the focus is on OK, so a following Enter opens the file.
        QCOMPARE(dialog.focusWidget(), Child<QWidget>(&dialog, "cmdOK"));
        // Enter in the box, its text selected as when the dialog shows, is OK.
        box->lineEdit()->selectAll();
        // Return in the combo acts as OK: the dialog hides without counting as a cancel.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(dialog.isHidden());
        QVERIFY(!dialog.UserCanceled());
    }

    // One typed path gives one dialog. The file becomes current under workspace StatsGeneric as
    // Admin, the status bar shows the path, and recent entry 1 is written with empty switches.
    void loopOpensAndRecordsTheEntry() {
        std::string path = MakeDatabase("scen.db");
        steps_ = {Type(path)};
        QVERIFY(frame_->SelectDatabaseDialog(""));
        QCOMPARE(shown_, 1);
        QVERIFY(store::CurrentDatabase());
        QCOMPARE(store::CurrentDatabase()->Name(), path);
        QCOMPARE(store::CurrentWorkspace()->Name(), std::string("StatsGeneric"));
        QCOMPARE(store::CurrentWorkspace()->UserName(), std::string("Admin"));
        QCOMPARE(frame_->DatabasePath(), QString::fromStdString(path));
        QCOMPARE(Stored("MRU1"), path);
        // MRUSwitches takes workgroup, user and password in that order, as the call with a
        // workgroup further down shows.
        QCOMPARE(Stored("MRUTAG1"), CCommandArgs::MRUSwitches("", "", ""));
        QCOMPARE(Stored("SavePassword"), std::string("False"));  // the dialog's box was clear
        QVERIFY(rec_.boxes.empty());
    }

    // A refused log-on brings the dialog back with what was typed, the
    // refused value's box holding the focus with its text selected: the
    // database password for a wrong one, the user name for a workgroup
    // account refused (a Tab from it selects the password).
    void wrongPasswordBringsTheDialogBack() {
        std::string path = MakeDatabase("locked.db");
        dao::SetDatabasePassword(path, "secret");
        std::string other = MakeDatabase("other.db");
        // A database is opened first, so the test can check that the failed attempt closes it.
        steps_ = {Type(other)};
        QVERIFY(frame_->SelectDatabaseDialog(""));

        // What each dialog after the first shows: path, tick, workgroup, user,
        // password, and the focused box with its selected text.
        QStringList proposed;
        // Records what the dialog proposes, then cancels, which ends the loop.
        auto look = [&proposed](QWidget* d) {
            QWidget* focus = d->focusWidget();
            auto* box = qobject_cast<QLineEdit*>(focus);
            proposed << Child<QComboBox>(d, "cboDatabase")->currentText()
                     << (Child<QCheckBox>(d, "chkSecurity")->isChecked() ? "ticked" : "clear")
                     << Child<QLineEdit>(d, "txtWorkgroup")->text() << Child<QLineEdit>(d, "txtUserID")->text()
                     << Child<QLineEdit>(d, "txtPassword")->text()
                     << (focus ? focus->objectName() : QString("<none>")) + ": " + (box ? box->selectedText() : "");
            Click(d, "cmdCancel");
        };
        steps_ = {Type(path, "wrong"), look};
        QVERIFY(!frame_->SelectDatabaseDialog(""));
        // The earlier open showed 1 dialog, then this call showed 2 more (the wrong password, then
        // look), which makes 3.
        QCOMPARE(shown_, 3);
        const QString typed = QString::fromStdString(path);
        // Six entries in look's order: path, tick state, workgroup, user, password, and the
        // focused box's name with its selected text.
        QCOMPARE(proposed, QStringList({typed, "clear", "", "", "wrong", "txtPassword: wrong"}));
        QCOMPARE(rec_.boxes.size(), size_t(1));
        // The message begins with a fixed prefix followed by the engine's error number.
        QVERIFY(rec_.boxes[0].prompt.rfind("Unable to open the selected database: \r\n\r\n3031: ", 0) == 0);
        // The old database was closed before the attempt: nothing is current
        // and the status bar says so.
        QVERIFY(!store::CurrentDatabase());
        QCOMPARE(frame_->DatabasePath(), QString());

        rec_.Reset();
        // With SavePassword True, the password that was typed is stored in the entry's switches.
        program::Settings().WriteEntry("SavePassword", "True");
        steps_ = {Type(path, "secret")};
        QVERIFY(frame_->SelectDatabaseDialog(""));
        QCOMPARE(Stored("MRUTAG1"), CCommandArgs::MRUSwitches("", "", "secret"));

        const std::string workgroup = PathOf("Group.MDW");
        std::filesystem::remove(workgroup);
        dao::CreateWorkgroupFile(workgroup);
        dao::SetAccount(workgroup, "ann", "right");
        const std::string plain = MakeDatabase("plain.db");
        proposed.clear();
        rec_.Reset();
        // This time the log-on is through a workgroup account with a wrong password; the user name
        // is the refused value, so the focus lands on txtUserID with "ann" selected.
        steps_ = {[&](QWidget* d) {
                      Child<QComboBox>(d, "cboDatabase")->setEditText(QString::fromStdString(plain));
                      Child<QCheckBox>(d, "chkSecurity")->setChecked(true);
                      Child<QLineEdit>(d, "txtWorkgroup")->setText(QString::fromStdString(workgroup));
                      Child<QLineEdit>(d, "txtUserID")->setText("ann");
                      Child<QLineEdit>(d, "txtPassword")->setText("wrong");
                      Click(d, "cmdOK");
                  },
                  look};
        QVERIFY(!frame_->SelectDatabaseDialog(""));
        QCOMPARE(rec_.boxes.size(), size_t(1));
        // Only the error number is looked for, anywhere in the message.
        QVERIFY(rec_.boxes[0].prompt.find("3029: ") != std::string::npos);
        QCOMPARE(proposed, QStringList({QString::fromStdString(plain), "ticked", QString::fromStdString(workgroup),
                                        "ann", "wrong", "txtUserID: ann"}));
    }

    // With SavePassword False, the stored switches equal those built with an empty password. The
    // last five characters show that the password switch is still written, with nothing after it.
    void passwordLeftOutWhenNotSaved() {
        std::string path = MakeDatabase("pw.db");
        dao::SetDatabasePassword(path, "secret");
        program::Settings().WriteEntry("SavePassword", "False");
        steps_ = {Type(path, "secret")};
        QVERIFY(frame_->SelectDatabaseDialog(""));
        QCOMPARE(Stored("MRUTAG1"), CCommandArgs::MRUSwitches("", "", ""));
        QCOMPARE(Stored("MRUTAG1").substr(Stored("MRUTAG1").size() - 5), std::string("/PWD "));
    }

    void unreadableFilesAreRefused() {
        std::string text = PathOf("notes.db");
        // Plain text written into a .db file, so the file exists but holds no database.
        std::ofstream(text) << "These are not the tables you are looking for.\n";
        steps_ = {Type(text)};
        QVERIFY(!frame_->SelectDatabaseDialog(""));
        // 2 dialogs: the typed path fails with one message, the loop shows the dialog again, and
        // the empty queue cancels it.
        QCOMPARE(shown_, 2);
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QVERIFY(rec_.boxes[0].prompt.rfind("Unable to open the selected database: \r\n\r\n", 0) == 0);
        // Nothing is left current after the failed open, and the status bar is cleared to match.
        QVERIFY(!store::CurrentDatabase());
        QCOMPARE(frame_->DatabasePath(), QString());
    }

    // A database without the scenario tables brings up the Initialize Database question. No leaves
    // the file current without the tables; Yes adds all three.
    void databaseWithoutScenarioTables() {
        std::string path = MakeDatabase("bare.db", false);
        // Queues No as the answer to the Initialize Database question.
        rec_.Script(ui::vbNo);
        steps_ = {Type(path)};  // then cancelled
        // The call returns false after the refusal, yet the file stays open and current.
        QVERIFY(!frame_->SelectDatabaseDialog(""));
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QCOMPARE(rec_.boxes[0].title, std::string("Initialize Database"));
        // Refused: it stays the current database, and the status bar names it.
        QVERIFY(store::CurrentDatabase());
        QCOMPARE(store::CurrentDatabase()->Name(), path);
        QCOMPARE(frame_->DatabasePath(), QString::fromStdString(path));
        QVERIFY(!store::CurrentDatabase()->TableDefs()->Contains("usysQuarnScenarios"));

        rec_.Reset();
        rec_.Script(ui::vbYes);
        steps_ = {Type(path)};
        QVERIFY(frame_->SelectDatabaseDialog(""));
        for (const char* table : {"usysQuarnScenarios", "usysQuarnOptions", "usysQuarnFields"})
            QVERIFY2(store::CurrentDatabase()->TableDefs()->Contains(table), table);
    }

    // Another program holds the write lock of a file without the scenario
    // tables (rollback journal, then WAL): opening it says so plainly, asks
    // nothing, writes nothing and reports no error; so does a lock taken while
    // the question stands, and one the tables' creation itself meets. Once
    // the lock is gone, the next open adds the tables.
    void anotherProgramsWriteLockKeepsTheScenarioTablesOutPlainly() {
        int errorDialogs = 0;
        // Error dialogs are counted and dismissed with their first action; the count must stay 0,
        // since the lock is to be reported plainly.
        apptest::EveryModalNamed errors("frmErrorHandler", [&](QWidget* dialog) {
            ++errorDialogs;
            Click(dialog, "cmdAction_0");
        });
        const int previousWait = dao::LockWaitTimeout();
        // The engine's lock wait is set to 1000 for this test, and the guard restores the old
        // value on any exit.
        const auto restoreWait = qScopeGuard([previousWait] { dao::LockWaitTimeout(previousWait); });
        dao::LockWaitTimeout(1000);
        // True only if that box exists, mentions the lock, and offers just OK, meaning nothing was
        // asked.
        const auto saysLocked = [this](size_t box) {
            return box < rec_.boxes.size() &&
                   QString::fromStdString(rec_.boxes[box].prompt)
                       .contains("is locked by another program, so the scenario tables cannot be added to it now") &&
                   rec_.boxes[box].style == ui::vbOKOnly;
        };
        // Runs twice, first in rollback-journal mode and then in WAL mode, each with its own file,
        // since SQLite locks differently in the two.
        for (const bool wal : {false, true}) {
            const std::string path = MakeDatabase(wal ? "held-wal.db" : "held.db", false);
            // A separate holder of the file, whose OpenResult and Exec report SQLite result codes.
            apptest::OtherProgram other(path);
            QCOMPARE(other.OpenResult(), SQLITE_OK);
            QCOMPARE(other.Exec(wal ? "PRAGMA journal_mode=WAL; CREATE TABLE data(x)" : "CREATE TABLE data(x)"),
                     SQLITE_OK);
            // Sorted, comma-joined names from the schema, compared at the end to prove the program
            // created nothing.
            const std::string schema = "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master ORDER BY 1)";
            const std::string before = other.Value(schema);

            // Held when the file opens: said at once, before anything is asked.
            QCOMPARE(other.Exec("BEGIN IMMEDIATE; INSERT INTO data VALUES (1)"), SQLITE_OK);
            rec_.Reset();
            rec_.Script(ui::vbYes);
            steps_ = {Type(path)};  // then cancelled
            QVERIFY(!frame_->SelectDatabaseDialog(""));
            QCOMPARE(rec_.boxes.size(), size_t(1));
            QVERIFY2(saysLocked(0), rec_.boxes[0].prompt.c_str());
            QCOMPARE(other.Exec("ROLLBACK"), SQLITE_OK);

            // Taken while the question stands: Yes adds nothing.
            rec_.Reset();
            // Takes the write lock between the question and its answer; the lock stays held
            // through the creation check below and is released by the second ROLLBACK.
            rec_.WhileAsked([&](const std::string&) { QCOMPARE(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK); });
            rec_.Script(ui::vbYes);
            steps_ = {Type(path)};
            QVERIFY(!frame_->SelectDatabaseDialog(""));
            // Two boxes: the question, then the plain lock notice in place of any work.
            QCOMPARE(rec_.boxes.size(), size_t(2));
            QCOMPARE(rec_.boxes[0].title, std::string("Initialize Database"));
            QVERIFY2(saysLocked(1), rec_.boxes[1].prompt.c_str());

            // Met by the creation itself, the file being current.
            rec_.Reset();
            // The file is still current from the open just made and the lock is still held, so the
            // creation fails with one notice and the mouse pointer is back to default.
            QVERIFY(!store::CreateScenarioTables());
            QCOMPARE(rec_.boxes.size(), size_t(1));
            QVERIFY2(saysLocked(0), rec_.boxes[0].prompt.c_str());
            QCOMPARE(rec_.pointer, int(ui::vbDefault));
            QCOMPARE(other.Exec("ROLLBACK"), SQLITE_OK);

            QCOMPARE(errorDialogs, 0);
            QCOMPARE(stack_->ErrNumber(), 0);
            QCOMPARE(other.Value(schema), before);
            // 0 rows, because the only insert was rolled back and the program wrote nothing.
            QCOMPARE(other.Value("SELECT count(*) FROM data"), std::string("0"));

            // Let go of: the next open adds them.
            rec_.Reset();
            rec_.Script(ui::vbYes);
            steps_ = {Type(path)};
            QVERIFY(frame_->SelectDatabaseDialog(""));
            // With the lock gone, all three tables are added, and the journal mode is left as the
            // other program set it, "delete" being SQLite's default mode.
            QCOMPARE(other.Value("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'usysQuarn%'"),
                     std::string("3"));
            QCOMPARE(other.Value("PRAGMA journal_mode"), std::string(wal ? "wal" : "delete"));
        }
    }

    // The entry added last is listed first and chosen at load, so the dialog opens with path's
    // workgroup entry filled in.
    void recentEntryWithWorkgroupFillsTheBoxes() {
        std::string path = MakeDatabase("wg.db");
        std::string plain = MakeDatabase("plain.db");
        std::string workgroup = PathOf("My Group.MDW");
        std::filesystem::remove(workgroup);
        dao::CreateWorkgroupFile(workgroup);
        // The password contains a slash, and the switches use slash-prefixed names, so the round
        // trip through MRUSwitches must keep the slash inside the value.
        dao::SetAccount(workgroup, "ann", "pw/1");
        frame_->MRU().SetMRUList(plain, CCommandArgs::MRUSwitches("", "", ""));
        frame_->MRU().SetMRUList(path, CCommandArgs::MRUSwitches(workgroup, "ann", "pw/1"));

        frmOpenDatabase dialog(frame_, frame_->MRU().Entries());
        auto* combo = Child<QComboBox>(&dialog, "cboDatabase");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemData(0).toInt(), -1);
        QCOMPARE(combo->itemData(1).toInt(), 0);
        // The first entry is chosen at load.
        QVERIFY(Child<QCheckBox>(&dialog, "chkSecurity")->isChecked());
        QCOMPARE(dialog.Workgroup(), workgroup);
        QCOMPARE(dialog.UserID(), std::string("ann"));
        QCOMPARE(dialog.Password(), std::string("pw/1"));
        // Proposing the other one clears the log-on boxes.
        dialog.Database(vb::UCase(plain));
        QCOMPARE(dialog.Database(), plain);
        QVERIFY(!Child<QCheckBox>(&dialog, "chkSecurity")->isChecked());
        QCOMPARE(dialog.Workgroup(), std::string());
        QCOMPARE(dialog.Password(), std::string());

        // Opened through the workgroup: the workspace "Stats" as that user.
        steps_ = {[](QWidget* d) { Click(d, "cmdOK"); }};
        QVERIFY(frame_->SelectDatabaseDialog(path));
        QCOMPARE(store::CurrentWorkspace()->Name(), std::string("Stats"));
        QCOMPARE(store::CurrentWorkspace()->UserName(), std::string("ann"));

        // Filled from that entry, another path typed and the box cleared: the
        // greyed boxes keep their text, but the open logs on to no workgroup.
        QString greyed;
        // Space unticks the box that the entry had ticked. greyed is read only while the workgroup
        // box is disabled, so an empty greyed would mean the box stayed enabled.
        steps_ = {[&](QWidget* d) {
            Child<QComboBox>(d, "cboDatabase")->setEditText(QString::fromStdString(plain));
            QTest::keyClick(Child<QCheckBox>(d, "chkSecurity"), Qt::Key_Space);
            Child<QLineEdit>(d, "txtPassword")->clear();
            auto* box = Child<QLineEdit>(d, "txtWorkgroup");
            if (!box->isEnabled()) greyed = box->text();
            Click(d, "cmdOK");
        }};
        rec_.Reset();
        // No message and workspace StatsGeneric as Admin: the greyed workgroup and user text are
        // ignored once the tick is cleared.
        QVERIFY(frame_->SelectDatabaseDialog(""));
        QCOMPARE(greyed, QString::fromStdString(workgroup));
        QVERIFY2(rec_.boxes.empty(), rec_.boxes.empty() ? "" : rec_.boxes[0].prompt.c_str());
        QCOMPARE(store::CurrentDatabase()->Name(), plain);
        QCOMPARE(store::CurrentWorkspace()->Name(), std::string("StatsGeneric"));
        QCOMPARE(store::CurrentWorkspace()->UserName(), std::string("Admin"));
    }

    // Checks FileOpenDialog's return codes. For a name that already exists it returns 0 and keeps
    // the name; for a missing file it returns kObjectError + 1000.
    void fileOpenDialogCodes() {
        std::string existing = MakeDatabase("x.MDB");
        vb::Variant name(existing);
        QCOMPARE(FileOpenDialog(name, frame_, "", "All Files (*.*)|*.*"), 0);
        QCOMPARE(name.String(), existing);
        vb::Variant missing(PathOf("gone.mdb"));
        QCOMPARE(FileOpenDialog(missing, frame_, "", "All Files (*.*)|*.*"), vb::kObjectError + 1000);

        QString title;
        QStringList filters;
        QString folder;
        apptest::WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        vb::Variant empty{std::string()};
        const std::string filter = "SQLite database (*.mdb;*.db;*.sqlite;*.sqlite3)|*.mdb;*.db;*.sqlite;*.sqlite3|"
                                   "All Files (*.*)|*.*";
        // An empty name shows the file dialog. Cancelling it returns kObjectError + 1001 and
        // leaves the name empty.
        QCOMPARE(FileOpenDialog(empty, frame_, env_.Path().toStdString(), filter), vb::kObjectError + 1001);
        QCOMPARE(empty.String(), std::string());
        QCOMPARE(title, QString("Quantara Open Database"));
        // Each filter given as "description|patterns" becomes Qt's "description (patterns)", with
        // ';' turned into spaces and *.* into *.
        QCOMPARE(filters, QStringList({"SQLite database (*.mdb *.db *.sqlite *.sqlite3)", "All Files (*)"}));
        // The folder passed in is the one the dialog starts in.
        QCOMPARE(folder, QDir(env_.Path()).absolutePath());

        apptest::WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // Typed as a name without its extension: the default one is added.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("x");
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(FileOpenDialog(empty, frame_, env_.Path().toStdString(), filter), 0);
        QCOMPARE(empty.String(), existing);
    }
};

// Builds the application and runs each private slot as a test, with init before it and cleanup
// after it.
QTEST_MAIN(OpenDatabaseTest)
#include "OpenDatabaseTest.moc"
