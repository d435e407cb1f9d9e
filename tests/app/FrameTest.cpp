// The frame window: its menus and their enabling, the first start's size,
// window positions, the recently used entries (direct open closing the
// windows first), the options dialog, help and web items, the window
// arrangements, and unexpected errors reaching the error dialog.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <stdexcept>

#include "AppTestSupport.h"
#include "FormLookup.h"
#include "shell/CCommandArgs.h"
#include "shell/CMRU.h"
#include "CurrentDatabase.h"
#include "ExampleDatabase.h"
#include "forms/frmStatMain.h"
#include "shell/MDIMain.h"
#include "shell/ProgramInfo.h"
#include "shell/WindowLayout.h"
#include "ProgramSettings.h"
#include "ScenarioTables.h"
#include "shell/modMerivox.h"
#include "registry/Registry.h"
#include "services/ErrorBoundary.h"
#include "services/HelpKey.h"
#include "ui/UiServices.h"
#include "vb/VbError.h"

namespace {

// Registry key under HKEY_LOCAL_MACHINE that the tests read for the recent-entry values MRU1 and
// MRU2 and for OutputTablePrefix.
const char* kSettingsKey = "SOFTWARE\\Zelk\\Quantara\\6.0\\Settings";
// Registry key where the frame's placement is kept, under the value name "MDIMain".
const char* kPositionKey = "SOFTWARE\\Zelk\\Quantara\\6.0\\Form Position";

// Reads a registry value as text. It returns the marker "<missing>" when the value is absent, so a
// test can tell an absent value from an empty one (the options test expects an empty string after
// a cleared prefix is accepted). It drops one trailing NUL, so a value stored with its terminator
// compares equal to the plain string.
std::string Stored(const char* key, const std::string& name) {
    auto v = reg::QueryValue(reg::HKEY_LOCAL_MACHINE, key, name);
    if (!v) return "<missing>";
    std::string s = v->data;
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Records which database was current when a watched window closed.
class CloseLog : public QObject {
public:
    // One entry per Close event, in arrival order, in the form "<objectName> closed with <database
    // name or none>". The direct-open test compares this whole list, so both order and duplicates
    // matter.
    std::vector<std::string> lines;

protected:
    // Reads the current database at the moment each close arrives, which shows whether windows
    // closed before or after the switch to another database. It returns false so the event still
    // reaches the watched window and the close goes ahead normally.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            dao::DatabasePtr db = store::CurrentDatabase();
            lines.push_back(watched->objectName().toStdString() + " closed with " +
                            (db ? db->Name() : std::string("none")));
        }
        return false;
    }
};

// A stand-in for a later window, named as the window it stands for.
QWidget* Named(const QString& name, CloseLog* log) {
    // Creates the widget with no parent and hooks it to the log. The caller either hands it to
    // AddChild or deletes it itself, as the direct-open test does with the dialog grid.
    auto* w = new QWidget;
    w->setObjectName(name);
    w->installEventFilter(log);
    return w;
}

// A window whose handlers fail: one through the shared boundary, one not.
class Failing : public QWidget {
public:
    // The object name lets the window be told apart from others in the frame's area.
    Failing() { setObjectName("frmFailing"); }
    // Runs a body that raises an invalid-procedure-call error with a message inside Guarded, under
    // the procedure name given there. The test then looks for both that message and that procedure
    // name in the error report, and expects the error stack to be empty afterwards.
    void Guard() {
        Guarded("frmFailing:cmdFail_Click", [] { vb::Raise(vb::err::kInvalidProcedureCall, "The probe failed"); });
    }

protected:
    // A plain C++ exception with no boundary of its own. It leaves the event handler, so only the
    // application object's boundary set up in main can catch it and bring up the error dialog.
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("Escaped a handler"); }
};

}  // namespace

// Qt Test fixture for the frame window. init builds a fresh frame with cleared settings before
// each test slot, and cleanup tears down the frame, every visible window, the current database and
// the error report. That way no slot depends on another's leftovers.
class FrameTest : public QObject {
    Q_OBJECT

    apptest::Environment env_;
    // Takes the place of the real message boxes, help calls and address openings once installed.
    // Tests read its boxes, helpCalls and opened lists and clear them with Reset.
    ui::RecordingUi rec_;
    // Holds the installation of rec_ for the whole run; it is created in initTestCase and released
    // only when the fixture is destroyed.
    std::unique_ptr<ui::ScopedUi> installed_;
    // A fresh error stack for each test, with on-screen display turned off and output going to the
    // program's error log path. Tests read its number, procedure and depth after an error.
    std::shared_ptr<CErr_Zelk> stack_;
    // A QPointer, so it becomes null when the frame is deleted. The Close and Exit tests rely on
    // this to check that the frame is gone.
    QPointer<MDIMain> frame_;
    // Owned by qApp and installed application-wide, so F1 anywhere in the frame or its dialogs
    // reaches it; the F1 and toolbar tests observe the topics it asks for.
    HelpKeyFilter* helpKeys_ = nullptr;
    // Dismisses each open-database dialog and counts how many appeared; its optional seen callback
    // lets a test act inside that dialog first.
    std::unique_ptr<apptest::OpenDialogCanceller> opens_;

    // The error report's path under the test environment. Tests check whether it exists while the
    // error dialog shows and after it closes, and cleanup removes it so the next test starts
    // without one.
    std::string ReportPath() const { return env_.Path().toStdString() + "/state/Merivox/error.log"; }

    // With settings cleared by init, loading behaves as a first start, which brings up the
    // open-database dialog once. The position test also calls this after a close to see the stored
    // placement read back.
    void NewFrame() {
        frame_ = new MDIMain;
        frame_->Load();
    }

    // qFatal ends the whole run at once when no item with that name exists, instead of letting the
    // test dereference a null action.
    QAction* Item(const char* name) {
        QAction* a = frame_->MenuAction(name);
        if (!a) qFatal("no menu item %s", name);
        return a;
    }

    // The old file is removed first so CreateDatabase starts from nothing. The new database is
    // made current only so CreateScenarioTables has a target; it is then cleared and closed, so
    // the test begins with no current database and only a path to open.
    std::string MakeDatabase(const std::string& name) {
        std::string path = env_.Path().toStdString() + "/" + name;
        std::filesystem::remove(path);
        dao::WorkspacePtr ws = dao::DBEngine().Workspaces(0);
        dao::DatabasePtr db = ws->CreateDatabase(path);
        store::SetCurrentDatabase(ws, db);
        store::CreateScenarioTables();
        store::ClearCurrentDatabase();
        db->Close();
        return path;
    }

    // Each child window inside the area, none at another's place, its title
    // bar (down to where its content starts) under no window in front of
    // it, and an icon under no window at all.
    void TitleBarsShow(const QString& what) {
        // StackingOrder lists windows from the back to the front, so a larger index means a window
        // nearer the front.
        const QList<QMdiSubWindow*> stack = frame_->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        // The viewport rectangle, in the coordinates the child windows' geometry uses; each window
        // must lie wholly inside it.
        const QRect room = frame_->MdiArea()->viewport()->rect();
        for (int i = 0; i < stack.size(); ++i) {
            const QRect g = stack[i]->geometry();
            const QString which = what + ": " + stack[i]->windowTitle();
            QVERIFY2(room.contains(g), qPrintable(which + " outside"));
            const bool icon = stack[i]->isMinimized();
            // For a normal window the checked strip runs from its top-left down to where its
            // content widget begins, which is the title bar's height. For an icon the whole
            // geometry is checked.
            const QRect bar = icon ? g : QRect(g.topLeft(), QSize(g.width(), stack[i]->widget()->y()));
            for (int j = 0; j < stack.size(); ++j) {
                // A normal window is compared only with the windows in front of it, since only
                // those can hide its title bar. An icon is compared with every other window.
                if (j == i || (j < i && !icon)) continue;
                const QString pair = which + ", " + stack[j]->windowTitle();
                QVERIFY2(!bar.intersects(stack[j]->geometry()), qPrintable(pair + " covers its title bar"));
                // Two windows with the same top-left would sit exactly on top of each other,
                // hiding which one is which even when the bars do not overlap.
                QVERIFY2(stack[j]->pos() != g.topLeft(), qPrintable(pair + " at one place"));
            }
        }
    }

private slots:
    // Runs once before all test slots: the recorder, the F1 filter and the dialog canceller stay
    // in place for the whole run.
    void initTestCase() {
        installed_ = std::make_unique<ui::ScopedUi>(rec_);
        helpKeys_ = new HelpKeyFilter(qApp);
        qApp->installEventFilter(helpKeys_);
        opens_ = std::make_unique<apptest::OpenDialogCanceller>();
    }

    // Clearing the settings makes each test a first start. The error stack is replaced so depth
    // and last error start fresh. The open count is reset before NewFrame, so the frame's own
    // load-time dialog counts as one.
    void init() {
        env_.ClearSettings();
        rec_.Reset();
        stack_ = std::make_shared<CErr_Zelk>();
        stack_->DisplayError(false);
        stack_->Destination(vb::Variant(program::ErrorLogPath()));
        SetErrStack(stack_);
        opens_->count = 0;
        NewFrame();
    }

    // Failing to answer a modal the test armed is reported before anything is torn down. The frame
    // may already be gone (Close and Exit tests), hence the check.
    void cleanup() {
        apptest::CheckModalAnswersUsed();
        if (frame_) delete frame_.data();
        // Windows a test showed without a parent are top-level and would otherwise survive into
        // the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        // Windows deleted later on are destroyed now, before the current database is closed under
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closes whatever database a test left open, then clears it, so the next init starts with
        // none.
        if (auto db = store::CurrentDatabase()) db->Close();
        store::ClearCurrentDatabase();
        SetErrStack(nullptr);
        std::filesystem::remove(ReportPath());
    }

    // The first start uses a fixed size centred with integer division: on a 1920x1080 screen x is
    // (1920-635)/2 = 642 and y is (1080-455)/2 = 312.
    void firstStartIsCentredAndAsksForADatabase() {
        QCOMPARE(frame_->windowTitle(), QString("Quantara Scenario Designer"));
        QVERIFY(frame_->isVisible());
        QCOMPARE(frame_->size(), QSize(635, 455));
        QRect screen = frame_->screen()->geometry();
        QCOMPARE(frame_->x(), (screen.width() - 635) / 2);
        QCOMPARE(frame_->y(), (screen.height() - 455) / 2);
        // The open-database dialog came up once as the frame loaded.
        QCOMPARE(opens_->count, 1);
        // A first start shows the open-database dialog but no message box.
        QVERIFY(rec_.boxes.empty());
    }

    // Checks the bar's four menus in order, then every item's caption looked up by its control
    // name.
    void menusCarryEveryItem() {
        QStringList bar;
        for (QAction* a : frame_->menuBar()->actions()) bar << a->text();
        QCOMPARE(bar, QStringList({"&File", "&Tools", "&Window", "&Help"}));
        const std::vector<std::pair<const char*, const char*>> items = {
            {"mnufileItems_100", "&Open Database..."},
            {"mnufileItems_200", "&Close Database"},
            {"mnufileItems_1000", "E&xit"},
            {"mnuToolsItems_0", "&Probability Calculator"},
            {"mnuToolsItems_10", "&Options"},
            {"mnuToolsItems_20", "&Generate C++ Code"},
            {"mnuWindowItems_0", "T&ile Horizontally"},
            {"mnuWindowItems_10", "&Tile Vertically"},
            {"mnuWindowItems_20", "&Cascade"},
            {"mnuWindowItems_30", "&Arrange Icons"},
            {"mnuHelpItems_10", "&Contents and Index"},
            {"mnuHelpItems_30", "Zelk On the &Web"},
            {"mnuOnWebItems_10", "&Quantara"},
            {"mnuOnWebItems_20", "&Technical Support"},
            {"mnuOnWebItems_40", "&Zelk Home Page"},
            {"mnuHelpItems_50", "Contact &Zelk"},
            {"mnuHelpItems_100", "&About"},
            {"mnuHelpItems_999", "Hit Error"},
            {"mnuRightClickItems_0", "&Run"},
            {"mnuRightClickItems_20", "&Edit Fields"},
            {"mnuRightClickItems_30", "Edit &Options"},
            {"mnuRightClickItems_40", "Edit Out&put"},
            {"mnuRightClickItems_60", "Dup&licate"},
            {"mnuRightClickItems_70", "&Delete"},
            {"mnuRightClickItems_90", "&View Data Table"},
            {"mnuRightClickItems_100", "View Output Table &1"},
            {"mnuRightClickItems_110", "View Output Table &2"},
            {"mnuRightClickItems_130", "&Generate C++ Code"},
            {"mnuRightClickItems_150", "&Help"},
        };
        for (const auto& [name, caption] : items) QCOMPARE(Item(name)->text(), QString(caption));
        // These control names exist but are separators, not commands.
        for (const char* separator : {"mnufileItems_900", "mnuHelpItems_20", "mnuHelpItems_40", "mnuHelpItems_60",
                                      "mnuOnWebItems_30", "mnuRightClickItems_10", "mnuRightClickItems_140"})
            QVERIFY(Item(separator)->isSeparator());
        // Hidden until used: the recent entries, their separator and the error item.
        for (const char* hidden : {"mnuFileMRU_0", "mnuFileMRU_1", "mnuFileMRU_4", "mnuHelpItems_999"})
            QVERIFY(!Item(hidden)->isVisible());
        // The right-click menu is built with the others but must not appear as an entry on the
        // menu bar.
        QVERIFY(frame_->RightClickMenu()->menuAction()->parent() != frame_->menuBar());
        QCOMPARE(frame_->RightClickMenu()->title(), QString("RightClickMenu"));
        QStringList tips;
        // Toolbar buttons are actions found by object name; their tooltips are compared in order.
        for (const char* key : {"btnOpen", "btnClose", "btnCalc", "btnHelp"})
            tips << frame_->findChild<QAction*>(key)->toolTip();
        QCOMPARE(tips, QStringList({"Open Database", "Close Database", "Probability Calculator", "Help"}));
    }

    // Enabling is worked out when a menu is about to show, so the test emits that signal itself
    // rather than opening the menus.
    void itemsNeedingTheScenarioListFollowIt() {
        auto* file = frame_->findChild<QMenu*>("mnufile");
        auto* tools = frame_->findChild<QMenu*>("mnuTools");
        emit file->aboutToShow();
        emit tools->aboutToShow();
        // With no database and no scenario list, neither Close Database nor Generate C++ Code can
        // be used.
        QVERIFY(!Item("mnufileItems_200")->isEnabled());
        QVERIFY(!Item("mnuToolsItems_20")->isEnabled());

        // Both items follow the list, not just the open database, so the list is shown before the
        // menus are refreshed.
        QVERIFY(frame_->OpenDatabase(MakeDatabase("list.db"), "", "", ""));
        frame_->ShowStatMain();
        emit file->aboutToShow();
        emit tools->aboutToShow();
        QVERIFY(Item("mnufileItems_200")->isEnabled());
        QVERIFY(Item("mnuToolsItems_20")->isEnabled());

        // File > Close Database closes the list only.
        Item("mnufileItems_200")->trigger();
        // Closing the list also turns Close Database off again once the menu is refreshed, while
        // the frame stays up.
        QVERIFY(!IsFormLoaded("frmStatMain"));
        emit file->aboutToShow();
        QVERIFY(!Item("mnufileItems_200")->isEnabled());
        QVERIFY(frame_->isVisible());
    }

    // The placement is stored as five numbers: the first four are 15 times the pixel values
    // (40→600, 30→450, 500→7500, 400→6000) and the last is the window state, 0 here.
    void positionIsSavedAndRestored() {
        frame_->move(40, 30);
        frame_->resize(500, 400);
        QVERIFY(frame_->close());
        QCOMPARE(Stored(kPositionKey, "MDIMain"), std::string("600 450 7500 6000 0"));
        // A new frame reads the stored placement back, so the next first start is not centred.
        NewFrame();
        QCOMPARE(frame_->pos(), QPoint(40, 30));
        QCOMPARE(frame_->size(), QSize(500, 400));

        // Closed maximised: only the state is stored, and it comes back maximised.
        frame_->showMaximized();
        QVERIFY(frame_->close());
        // For a maximised close the four placement numbers are -1 and the state is 2, so the
        // normal placement is not kept.
        QCOMPARE(Stored(kPositionKey, "MDIMain"), std::string("-1 -1 -1 -1 2"));
        NewFrame();
        QVERIFY(frame_->isMaximized());
    }

    // Opening a recent entry directly must close the list and its grids while the old database is
    // still current, then open the new one and show a fresh list.
    void directOpenClosesTheWindowsFirst() {
        std::string oldPath = MakeDatabase("old.db");
        // A second file with a different extension, so the two entries are easy to tell apart.
        std::string newPath = MakeDatabase("new.sqlite3");
        QVERIFY(frame_->OpenDatabase(oldPath, "", "", ""));
        QCOMPARE(frame_->DatabasePath(), QString::fromStdString(oldPath));

        CloseLog log;
        frame_->ShowStatMain();
        QPointer<frmStatMain> oldList = frame_->StatMain();
        QVERIFY(oldList);
        // The log records when the list closes and which database was current at that moment.
        oldList->installEventFilter(&log);
        // Two grids with the same name; both closes must appear in the log, which the duplicate
        // lines show.
        frame_->AddChild(Named("frmDataGrid", &log));
        frame_->AddChild(Named("frmDataGrid", &log));
        // The modal grid is not one of the windows the open closes.
        QWidget* dialogGrid = Named("frmDataGridDialog", &log);
        dialogGrid->show();
        // Switches for an entry with no workgroup, user or password, which is what allows a direct
        // open.
        const std::string tag = CCommandArgs::MRUSwitches("", "", "");
        // Adding old, new, then old again moves old back to the front, so new ends up as entry 2
        // with the caption "&2. <path>".
        frame_->MRU().SetMRUList(oldPath, tag);
        frame_->MRU().SetMRUList(newPath, tag);
        frame_->MRU().SetMRUList(oldPath, tag);
        QCOMPARE(Item("mnuFileMRU_2")->text(), "&2. " + QString::fromStdString(newPath));
        // Later checks then see only what the open itself records.
        rec_.Reset();

        Item("mnuFileMRU_2")->trigger();
        // Destroys the windows deleted later on, so the QPointer to the old list reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Every close must report the old database as current: frmStatMain first, then both grids.
        // The dialog grid is absent from the list because it stays open.
        const std::string before = " closed with " + oldPath;
        QCOMPARE(log.lines,
                 std::vector<std::string>({"frmStatMain" + before, "frmDataGrid" + before, "frmDataGrid" + before}));
        QVERIFY(store::CurrentDatabase());
        QCOMPARE(store::CurrentDatabase()->Name(), newPath);
        QCOMPARE(frame_->DatabasePath(), QString::fromStdString(newPath));
        // The opened entry moves to the front of the recent list, both in the menu and in the
        // stored MRU1 and MRU2 values.
        QCOMPARE(Item("mnuFileMRU_1")->text(), "&1. " + QString::fromStdString(newPath));
        QCOMPARE(Stored(kSettingsKey, "MRU1"), newPath);
        QCOMPARE(Stored(kSettingsKey, "MRU2"), oldPath);
        // The old list closed; a fresh one shows the new database.
        QVERIFY(!oldList);
        QVERIFY(frame_->StatMain());
        QVERIFY(!IsFormLoaded("frmDataGrid"));
        QVERIFY(IsFormLoaded("frmDataGridDialog"));
        // The dialog grid has no parent and was never handed to the frame, so the test deletes it.
        delete dialogGrid;
    }

    // An entry with a workgroup and user is not opened directly: the dialog appears instead, the
    // canceller dismisses it, and no database becomes current.
    void entryWithWorkgroupOrPasswordGoesThroughTheDialog() {
        std::string path = MakeDatabase("secured.db");
        frame_->MRU().SetMRUList(path, CCommandArgs::MRUSwitches("/srv/wg/Merivox.MDW", "ann", ""));
        rec_.Reset();
        opens_->count = 0;
        Item("mnuFileMRU_1")->trigger();
        QVERIFY(!store::CurrentDatabase());
        QVERIFY(rec_.boxes.empty());
        QCOMPARE(opens_->count, 1);

        // Entry 1 now carries only a password. Since the count was not reset, a second dialog
        // makes it 2.
        frame_->MRU().SetMRUList(path, CCommandArgs::MRUSwitches("", "", "pw"));
        rec_.Reset();
        Item("mnuFileMRU_1")->trigger();
        QVERIFY(!store::CurrentDatabase());
        QCOMPARE(opens_->count, 2);
    }

    // The file is never created, so the direct open fails. One message box starts with the fixed
    // text, the open dialog follows, and no database path is set.
    void failedDirectOpenFallsBackToTheDialog() {
        frame_->MRU().SetMRUList(env_.Path().toStdString() + "/gone.db", CCommandArgs::MRUSwitches("", "", ""));
        rec_.Reset();
        opens_->count = 0;
        Item("mnuFileMRU_1")->trigger();
        QCOMPARE(rec_.boxes.size(), size_t(1));
        QVERIFY(QString::fromStdString(rec_.boxes[0].prompt).startsWith("Unable to open the selected database: "));
        QCOMPARE(opens_->count, 1);
        QCOMPARE(frame_->DatabasePath(), QString());
    }

    void optionsWriteOnlyOnChange() {
        // The dialog is modal and the trigger blocks until it closes, so the action is armed with
        // WhenModal before the item is triggered.
        auto runOptions = [this](std::function<void(QWidget*)> act) {
            apptest::WhenModal(act);
            Item("mnuToolsItems_10")->trigger();
        };
        QString shown;
        runOptions([&shown](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), QString("frmOptions"));
            QCOMPARE(dialog->windowTitle(), QString("Quantara Options"));
            shown = dialog->findChild<QLineEdit*>("txtDefaultPrefix")->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        });
        // With nothing stored, the dialog shows the default prefix; accepting it unchanged writes
        // nothing.
        QCOMPARE(shown, QString("Brux_"));
        QCOMPARE(Stored(kSettingsKey, "OutputTablePrefix"), std::string("<missing>"));

        // A changed prefix left by Cancel is not written either.
        runOptions([](QWidget* dialog) {
            auto* box = dialog->findChild<QLineEdit*>("txtDefaultPrefix");
            box->clear();
            QTest::keyClicks(box, "Out_");
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        });
        QCOMPARE(Stored(kSettingsKey, "OutputTablePrefix"), std::string("<missing>"));

        runOptions([](QWidget* dialog) {
            auto* box = dialog->findChild<QLineEdit*>("txtDefaultPrefix");
            box->clear();
            // Spaces at both ends are kept as typed, as the stored value shows.
            QTest::keyClicks(box, " My prefix ");
            QTest::keyClick(box, Qt::Key_Return);  // OK is the default button
        });
        QCOMPARE(Stored(kSettingsKey, "OutputTablePrefix"), std::string(" My prefix "));

        // Cleared and accepted: stored empty, read back as the default.
        runOptions([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("txtDefaultPrefix")->clear();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        });
        // An empty string is stored rather than the value being removed, which the absent-value
        // marker in Stored tells apart.
        QCOMPARE(Stored(kSettingsKey, "OutputTablePrefix"), std::string());
        // The dialog is shut with close rather than a button; here only the prefix it shows is
        // read.
        runOptions([&shown](QWidget* dialog) {
            shown = dialog->findChild<QLineEdit*>("txtDefaultPrefix")->text();
            dialog->close();
        });
        QCOMPARE(shown, QString("Brux_"));
    }

    // The report must already exist while the dialog is up, since the dialog names its file;
    // Continue (cmdAction_0) then removes it.
    void hitErrorShowsTheDialogAndContinueGoesOn() {
        bool reportWhileShown = false;
        QString shownError, shownFile, header;
        apptest::WhenModal([&](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), QString("frmErrorHandler"));
            QCOMPARE(dialog->windowTitle(), QString("Unexpected Error"));
            reportWhileShown = std::filesystem::exists(ReportPath());
            shownError = dialog->findChild<QPlainTextEdit*>("txtError")->toPlainText();
            shownFile = dialog->findChild<QLabel*>("lblErrorFile")->text();
            header = dialog->findChild<QLabel*>("lblErrorHeader")->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdAction_0"), Qt::LeftButton);
        });
        // The Hit Error item raises division by zero inside the frame's menu handler, under the
        // procedure name checked below.
        Item("mnuHelpItems_999")->trigger();
        QVERIFY(reportWhileShown);
        QCOMPARE(shownError, QString("Division by zero"));
        QCOMPARE(header, QString("Quantara has encountered the following unanticipated error:"));
        QCOMPARE(shownFile,
                 "View the error file using a text editor. (located in " + QString::fromStdString(ReportPath()) + ")");
        // The error stack keeps the last error's number and procedure after the dialog closes,
        // even though its depth is back to zero.
        QCOMPARE(stack_->ErrNumber(), vb::err::kDivisionByZero);
        QCOMPARE(stack_->ErrProcedure(), std::string("MDIMain:mnuHelpItems_Click: 999"));
        // Continue deleted the report; the program goes on with a clean stack.
        QVERIFY(!std::filesystem::exists(ReportPath()));
        QVERIFY(frame_ && frame_->isVisible());
        QCOMPARE(stack_->Depth(), int16_t(0));
    }

    // cmdAction_1 ends the program: after deferred deletes the frame is gone, and the report stays
    // on disk.
    void closeInTheErrorDialogEndsTheProgram() {
        apptest::ClickInModal("cmdAction_1");
        Item("mnuHelpItems_999")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frame_);
        QVERIFY(std::filesystem::exists(ReportPath()));
    }

    // The first error is raised through Guarded; the second escapes a mouse handler and is caught
    // only by the application's boundary. Both must write the report and show the dialog.
    void errorsInsideHandlersReachTheDialog() {
        auto* failing = new Failing;
        frame_->AddChild(failing);
        std::string report;
        // The report is read while the dialog is up, because Continue deletes it.
        apptest::WhenModal([&](QWidget* dialog) {
            std::ifstream in(ReportPath());
            report.assign(std::istreambuf_iterator<char>(in), {});
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdAction_0"), Qt::LeftButton);
        });
        failing->Guard();
        // The report carries the raised message on its "Error String" line and the procedure name
        // given to Guarded.
        QVERIFY(report.find("Error String      : The probe failed") != std::string::npos);
        QVERIFY(report.find("frmFailing:cmdFail_Click") != std::string::npos);
        QCOMPARE(stack_->Depth(), int16_t(0));

        // An exception that escapes a handler without its own boundary.
        report.clear();
        apptest::WhenModal([&](QWidget* dialog) {
            std::ifstream in(ReportPath());
            report.assign(std::istreambuf_iterator<char>(in), {});
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdAction_0"), Qt::LeftButton);
        });
        // The click runs the throwing mousePressEvent; afterwards the frame must still be shown.
        QTest::mouseClick(failing, Qt::LeftButton);
        QVERIFY(report.find("Escaped a handler") != std::string::npos);
        QVERIFY(frame_ && frame_->isVisible());
    }

    // Contents and Index asks for help topic 0. Contact opens a mailto address, and the three web
    // items open their pages in the order triggered.
    void helpAndWebItems() {
        Item("mnuHelpItems_10")->trigger();
        Item("mnuHelpItems_50")->trigger();
        Item("mnuOnWebItems_10")->trigger();
        Item("mnuOnWebItems_20")->trigger();
        Item("mnuOnWebItems_40")->trigger();
        QCOMPARE(rec_.helpCalls, std::vector<std::string>({program::HelpFilePath() + "#0"}));
        QCOMPARE(rec_.opened,
                 std::vector<std::string>({std::string("mailto:") + program::kSupportMail, program::kProductWebPage,
                                           program::kSupportWebPage, program::kHomePage}));
        QString title;
        // About is modal, so its title is read and OK clicked from inside WhenModal.
        apptest::WhenModal([&title](QWidget* about) {
            title = about->findChild<QLabel*>("lblTitle")->text();
            QTest::mouseClick(about->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        });
        Item("mnuHelpItems_100")->trigger();
        QCOMPARE(title, QString("Quantara Scenario Designer"));
    }

    // Each F1 asks for the focused window's topic: the frame gives #10, the options prefix box #30
    // and the Open Database combo #15, recorded in that order.
    void f1OpensTheFocusedWindowsTopic() {
        // The frame is made active so the F1 key event goes to it and passes the application-wide
        // filter.
        frame_->activateWindow();
        QTest::keyClick(frame_, Qt::Key_F1);
        apptest::WhenModal([](QWidget* dialog) {
            auto* box = dialog->findChild<QLineEdit*>("txtDefaultPrefix");
            box->setFocus();
            QTest::keyClick(box, Qt::Key_F1);
            dialog->close();
        });
        Item("mnuToolsItems_10")->trigger();
        // The Open Database dialog has a topic of its own.
        opens_->seen = [](QWidget* dialog) {
            auto* combo = dialog->findChild<QComboBox*>("cboDatabase");
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_F1);
        };
        Item("mnufileItems_100")->trigger();
        opens_->seen = nullptr;
        QCOMPARE(rec_.helpCalls,
                 std::vector<std::string>({program::HelpFilePath() + "#10", program::HelpFilePath() + "#30",
                                           program::HelpFilePath() + "#15"}));
    }

    void windowArrangements() {
        auto* a = frame_->AddChild(new QWidget);
        auto* b = frame_->AddChild(new QWidget);
        a->setWindowTitle("First");
        b->setWindowTitle("Second");
        const QRect area = frame_->MdiArea()->viewport()->rect();
        // With two windows, horizontal tiling splits the height: in a 600x400 viewport a is at
        // (0,0) with size 600x200 and b starts at y 200.
        Item("mnuWindowItems_0")->trigger();  // one above the other
        QCOMPARE(a->geometry(), QRect(0, 0, area.width(), area.height() / 2));
        QCOMPARE(b->geometry().top(), area.height() / 2);
        QCOMPARE(b->width(), area.width());
        // Vertical tiling splits the width the same way: a takes the left half, b starts halfway
        // across.
        Item("mnuWindowItems_10")->trigger();  // side by side
        QCOMPARE(a->geometry(), QRect(0, 0, area.width() / 2, area.height()));
        QCOMPARE(b->geometry().left(), area.width() / 2);
        Item("mnuWindowItems_20")->trigger();  // cascaded
        // Cascading moves each later window right and down from the one before.
        QVERIFY(b->pos().x() > a->pos().x() && b->pos().y() > a->pos().y());

        auto* menu = frame_->findChild<QMenu*>("mnuWindow");
        emit menu->aboutToShow();
        QStringList listed;
        for (QAction* act : menu->actions())
            if (act->property("windowList").toBool() && !act->isSeparator()) listed << act->text();
        QCOMPARE(listed, QStringList({"&1 First", "&2 Second"}));

        // Windows that need room keep it under every arrangement, inside the area.
        frame_->resize(800, 600);
        QApplication::processEvents();
        QList<QMdiSubWindow*> roomy;
        // Five windows of at least 300x200 do not all fit side by side; every arrangement must
        // still keep their smallest size and stay inside the area.
        for (int i = 0; i < 5; ++i) {
            auto* content = new QWidget;
            content->setMinimumSize(300, 200);
            roomy << frame_->AddChild(content);
        }
        const QRect wide = frame_->MdiArea()->viewport()->rect();
        for (const char* item : {"mnuWindowItems_0", "mnuWindowItems_10", "mnuWindowItems_20"}) {
            Item(item)->trigger();
            for (QMdiSubWindow* w : roomy) {
                QVERIFY2(w->width() >= 300 && w->height() >= 200, item);
                QVERIFY2(wide.contains(w->geometry()), item);
            }
        }
        // Cascaded, the window in front stays in front.
        QCOMPARE(frame_->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), roomy.back());
        for (QMdiSubWindow* w : roomy) w->close();
        a->close();
        b->close();
        // Destroys the closed windows so they are not counted in the next part.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Three and four windows, one of them a tall scenario list: while their
        // smallest sizes fit, one above the other across the width, or side by
        // side across the height, in the order they were stacked.
        frame_->resize(1000, 900);
        QApplication::processEvents();
        const QRect room = frame_->MdiArea()->viewport()->rect();
        QList<QMdiSubWindow*> mixed;
        // A tall first window (500x330) and small ones; both tilings are checked at three and at
        // four windows.
        for (QSize least : {QSize(500, 330), QSize(120, 90), QSize(120, 90), QSize(120, 90)}) {
            auto* content = new QWidget;
            content->setMinimumSize(least);
            mixed << frame_->AddChild(content);
            if (mixed.size() < 3) continue;
            Item("mnuWindowItems_0")->trigger();
            for (int i = 0; i < mixed.size(); ++i) {
                QCOMPARE(mixed[i]->geometry().left(), 0);
                QCOMPARE(mixed[i]->width(), room.width());
                // Windows follow their stacking order without gaps: each top is one below the
                // previous window's bottom (QRect's bottom is top + height - 1).
                QCOMPARE(mixed[i]->geometry().top(), i == 0 ? 0 : mixed[i - 1]->geometry().bottom() + 1);
            }
            // The last window reaches the bottom of the area, so the whole height is used.
            QCOMPARE(mixed.back()->geometry().bottom(), room.bottom());
            QVERIFY(mixed[0]->height() >= 330);
            Item("mnuWindowItems_10")->trigger();
            for (int i = 0; i < mixed.size(); ++i) {
                QCOMPARE(mixed[i]->geometry().top(), 0);
                QCOMPARE(mixed[i]->height(), room.height());
                // Side by side, each left is one past the previous window's right, with the full
                // height for each.
                QCOMPARE(mixed[i]->geometry().left(), i == 0 ? 0 : mixed[i - 1]->geometry().right() + 1);
            }
            QVERIFY(mixed[0]->width() >= 500);
        }
    }

    // Eight windows, the first as large as a scenario list, and fourteen:
    // tiled horizontally they take more rows than columns, tiled vertically
    // more columns than rows, none over another, none below its smallest
    // size. A scenario list and grids in a frame of the first start's size
    // and maximised, one minimised: after every arrangement, and after the
    // icon is restored, each title bar and icon shows.
    void tilingNeverOverlaps() {
        frame_->resize(1000, 900);
        QApplication::processEvents();
        const QRect room = frame_->MdiArea()->viewport()->rect();
        const int w = room.width(), h = room.height();
        // Smallest sizes by hand: seven rows of h/7 - 1 fit the height and
        // fourteen do not; eight columns of w/8 fit the width.
        const QSize small(w / 8, h / 7 - 1), large(w / 2, h / 2);
        struct Case {
            QList<QSize> least;
            int rows, columns;  // tiled horizontally; the other way round vertically
        };
        // Large plus seven small give 4 rows and 2 columns horizontally; fourteen small give 7
        // rows and 2 columns.
        const std::vector<Case> cases = {
            {QList<QSize>{large} + QList<QSize>(7, small), 4, 2},
            {QList<QSize>(14, small), 7, 2},
        };
        for (const Case& c : cases) {
            QList<QMdiSubWindow*> windows;
            for (QSize least : c.least) {
                auto* content = new QWidget;
                // The content's own minimum is tiny; the subwindow's minimum set just below is
                // what governs.
                content->setMinimumSize(20, 10);
                windows << frame_->AddChild(content);
                windows.back()->setMinimumSize(least);
            }
            for (const char* item : {"mnuWindowItems_0", "mnuWindowItems_10"}) {
                const bool horizontally = item == std::string("mnuWindowItems_0");
                Item(item)->trigger();
                const QString what = QString("%1 windows, %2").arg(windows.size()).arg(item);
                const QList<QMdiSubWindow*>& tiled = windows;
                // Counts how many windows share each left edge and each top edge.
                std::map<int, int> perLeft, perTop;
                for (int i = 0; i < tiled.size(); ++i) {
                    const QRect g = tiled[i]->geometry();
                    QVERIFY2(room.contains(g), qPrintable(what));
                    QVERIFY2(g.width() >= c.least[i].width() && g.height() >= c.least[i].height(), qPrintable(what));
                    for (int j = 0; j < i; ++j)
                        QVERIFY2(!g.intersects(tiled[j]->geometry()),
                                 qPrintable(what + QString(": %1 over %2").arg(i).arg(j)));
                    ++perLeft[g.left()];
                    ++perTop[g.top()];
                }
                auto most = [](const std::map<int, int>& counts) {
                    int m = 0;
                    for (const auto& [at, count] : counts) m = std::max(m, count);
                    return m;
                };
                // Columns are the distinct lefts, each holding up to `rows` windows; rows alike.
                const int columns = horizontally ? int(perLeft.size()) : most(perTop);
                const int rows = horizontally ? most(perLeft) : int(perTop.size());
                // Vertical tiling must give the expected shape swapped, so rows and columns trade
                // places.
                QCOMPARE(rows, horizontally ? c.rows : c.columns);
                QCOMPARE(columns, horizontally ? c.columns : c.rows);
            }
            // The windows of one case are closed and destroyed before the next case adds its own.
            for (QMdiSubWindow* sub : windows) sub->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        for (bool maximised : {false, true}) {
            if (maximised) {
                frame_->showMaximized();
            } else {
                // The frame is set back to its first-start size for the unmaximised round.
                frame_->resize(635, 455);
            }
            QApplication::processEvents();
            for (int count : {8, 14}) {
                QList<QMdiSubWindow*> windows;
                for (int i = 0; i < count; ++i) {
                    auto* content = new QWidget;  // a scenario list, then grids
                    // The first window is as large as a scenario list (510x304) and the rest as
                    // large as grids (192x112).
                    content->setMinimumSize(i == 0 ? QSize(510, 304) : QSize(192, 112));
                    windows << frame_->AddChild(content);
                    windows.back()->setWindowTitle(QString("Window %1").arg(i + 1));
                }
                // One icon sits among the windows, so icons are checked too.
                windows[1]->showMinimized();
                // The list is made active so it starts in front, as in the program.
                frame_->MdiArea()->setActiveSubWindow(windows[0]);  // the list in front
                const QString what = QString("%1 windows%2, ").arg(count).arg(maximised ? " maximised" : "");
                // Tiling runs again after Arrange Icons, so a tiling made from an arranged state
                // is checked as well.
                for (const char* item : {"mnuWindowItems_0", "mnuWindowItems_10", "mnuWindowItems_20",
                                         "mnuWindowItems_30", "mnuWindowItems_0"}) {
                    Item(item)->trigger();
                    TitleBarsShow(what + item);
                    // Stops at the first arrangement that fails, so later arrangements do not add
                    // messages on top of the same fault.
                    if (QTest::currentTestFailed()) return;
                }
                // Alt+W, 2 after the tiling brings the icon back into it.
                auto* menu = frame_->findChild<QMenu*>("mnuWindow");
                emit menu->aboutToShow();
                // The window-list entry starting with "&2 " is the minimised second window;
                // triggering it must restore it into the standing tiling.
                for (QAction* a : menu->actions())
                    if (a->text().startsWith("&2 ")) a->trigger();
                QVERIFY(!windows[1]->isMinimized());
                TitleBarsShow(what + "restored after tiling");
                if (QTest::currentTestFailed()) return;
                for (QMdiSubWindow* sub : windows) sub->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }

    // Twenty-one windows where the area holds at most three rows and four
    // columns of them: tiled horizontally the tiles take at least as many
    // rows as columns, vertically at least as many columns as rows, so the
    // two shapes differ; the rest are cascaded in front of the tiles.
    void tilingKeepsItsShapeWhenNotAllFit() {
        // Four of 200 fit across 900 and three of 100 down 380, with room
        // below each row's title bar for the cascaded windows.
        const QRect area(0, 0, 900, 380);
        const std::vector<QSize> least(21, QSize(200, 100));
        std::map<bool, std::pair<size_t, size_t>> shape;  // rows and columns of the tiles
        for (bool stacked : {true, false}) {
            // Tile is called directly with an area, the smallest sizes and the stacking flag. The
            // same 24 is given to windowlayout::TitleBarsShow below.
            const std::vector<QRect> places = windowlayout::Tile(area, least, stacked, 24);
            QCOMPARE(places.size(), least.size());
            // The tiles come first, from the back, none over another.
            size_t tiles = 0;
            // The tiles are the leading run of places that overlap none before them; the first
            // place that overlaps an earlier one starts the cascaded windows.
            while (tiles < places.size() && std::none_of(places.begin(), places.begin() + tiles,
                                                         [&](const QRect& p) { return p.intersects(places[tiles]); }))
                ++tiles;
            std::set<int> tops, lefts;
            for (size_t i = 0; i < tiles; ++i) {
                tops.insert(places[i].top());
                lefts.insert(places[i].left());
            }
            // Rows are the distinct tops of the tiles and columns their distinct lefts.
            shape[stacked] = {tops.size(), lefts.size()};
            QVERIFY(windowlayout::TitleBarsShow(places, 24));
        }
        // Stacked gives 3 rows by 3 columns (9 tiles); side by side gives 3 rows by 4 columns (12
        // tiles), so the shapes differ.
        QCOMPARE(shape[true], std::make_pair(size_t(3), size_t(3)));
        QCOMPARE(shape[false], std::make_pair(size_t(3), size_t(4)));
    }

    // A large frame with the scenario list in front of twenty grids: each
    // tiling gives the list a tile of its own, and most grids too, rather
    // than cascade the list over a few tiles large enough to hold it (one
    // or one row of them), and keeps its shape among them.
    void tilingGivesTheLargeWindowATile() {
        frame_->resize(1280, 800);
        QApplication::processEvents();
        QList<QMdiSubWindow*> windows;
        for (int i = 0; i < 21; ++i) {
            auto* content = new QWidget;
            content->setMinimumSize(i == 0 ? QSize(510, 304) : QSize(192, 112));
            windows << frame_->AddChild(content);
            windows.back()->setWindowTitle(QString("Window %1").arg(i + 1));
        }
        for (const char* item : {"mnuWindowItems_0", "mnuWindowItems_10"}) {
            // The list is brought to the front before each tiling, so each run starts from the
            // same stacking.
            frame_->MdiArea()->setActiveSubWindow(windows[0]);
            Item(item)->trigger();
            TitleBarsShow(item);
            // The tiles: from the back, each window over none behind it; the
            // cascaded ones follow in front.
            const QList<QMdiSubWindow*> stack = frame_->MdiArea()->subWindowList(QMdiArea::StackingOrder);
            std::set<int> tops, lefts;
            int tiles = 0;
            // The same leading-run count as above, applied to the live windows from the back.
            while (tiles < stack.size() && std::none_of(stack.begin(), stack.begin() + tiles, [&](QMdiSubWindow* o) {
                       return o->geometry().intersects(stack[tiles]->geometry());
                   })) {
                tops.insert(stack[tiles]->y());
                lefts.insert(stack[tiles]->x());
                ++tiles;
            }
            const QString what =
                QString("%1: %2 tiles in %3 rows, %4 columns").arg(item).arg(tiles).arg(tops.size()).arg(lefts.size());
            // At least nine tiles, and the list must be among them rather than cascaded.
            QVERIFY2(tiles >= 9 && stack.indexOf(windows[0]) < tiles, qPrintable(what));
            const bool horizontally = item == std::string("mnuWindowItems_0");
            // Horizontal tiling must give more rows than columns, vertical tiling more columns
            // than rows.
            QVERIFY2(horizontally ? tops.size() > lefts.size() : lefts.size() > tops.size(), qPrintable(what));
        }
        for (QMdiSubWindow* sub : windows) sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The scenario list and its grids as a person opens them at the first
    // start's frame size, the list brought in front again: Cascade from the
    // fresh start and after each Tile, 14 windows and 21, shows every title
    // bar with no two windows at one place; an icon restored after Tile,
    // Cascade and Arrange Icons too.
    void cascadeShowsEveryTitleBar() {
        const std::string path = env_.Path().toStdString() + "/example.db";
        std::filesystem::remove(path);
        // A fresh example database, so its tables and the list have known content.
        example::BuildExampleDatabase(path);
        QVERIFY(frame_->OpenDatabase(path, "", "", ""));
        // Opening the database must not change the frame's first-start size.
        QCOMPARE(frame_->size(), QSize(635, 455));
        for (int count : {14, 21}) {
            frame_->ShowStatMain();
            QList<QMdiSubWindow*> windows = frame_->MdiArea()->subWindowList(QMdiArea::CreationOrder);
            // Opens count - 1 grids of the same table, so with the list there are count windows.
            for (int i = 1; i < count; ++i) frame_->OpenDataGridWindow("Input Data Table", example::kDataTable);
            windows = frame_->MdiArea()->subWindowList(QMdiArea::CreationOrder);
            QCOMPARE(windows.size(), count);
            // Distinct titles make each failure message name a single window.
            for (int i = 1; i < count; ++i) windows[i]->setWindowTitle(QString("Grid %1").arg(i + 1));
            frame_->MdiArea()->setActiveSubWindow(windows[0]);
            const QString what = QString("%1 windows, ").arg(count);
            Item("mnuWindowItems_20")->trigger();
            TitleBarsShow(what + "fresh start");
            for (const char* tile : {"mnuWindowItems_0", "mnuWindowItems_10"}) {
                frame_->MdiArea()->setActiveSubWindow(windows[0]);
                Item(tile)->trigger();
                TitleBarsShow(what + tile);
                Item("mnuWindowItems_20")->trigger();
                TitleBarsShow(what + tile + ", then Cascade");
            }
            if (QTest::currentTestFailed()) return;
            // The fifth window becomes an icon before all four arrangements run in turn.
            windows[4]->showMinimized();
            for (const char* item : {"mnuWindowItems_0", "mnuWindowItems_10", "mnuWindowItems_20", "mnuWindowItems_30"})
                Item(item)->trigger();
            auto* menu = frame_->findChild<QMenu*>("mnuWindow");
            emit menu->aboutToShow();
            // The window-list entry starting with "&5 " restores that icon.
            for (QAction* a : menu->actions())
                if (a->text().startsWith("&5 ")) a->trigger();
            QVERIFY(!windows[4]->isMinimized());
            TitleBarsShow(what + "restored after Arrange Icons");
            if (QTest::currentTestFailed()) return;
            // Closes the list and its grids before the next count opens them again.
            frame_->CloseScenarioWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // With no arrangement standing, an icon restored does not come back
        // over the window that took its place.
        QMdiSubWindow* restored = frame_->AddChild(new QWidget, QSize(300, 200));
        QMdiSubWindow* moved = frame_->AddChild(new QWidget, QSize(300, 200));
        restored->setWindowTitle("Restored");
        moved->setWindowTitle("Moved");
        // The first window is placed, minimised, and then the second is moved onto its old spot.
        // Restoring the first must not put it back on top of the second, or the one-place check
        // fails.
        restored->move(40, 40);
        restored->showMinimized();
        moved->move(40, 40);
        restored->showNormal();
        frame_->MdiArea()->setActiveSubWindow(restored);
        TitleBarsShow("restored without an arrangement");
    }

    // Fourteen grids cascaded in a frame of the first start's size: their
    // titles are cut, but each keeps its table's name, so no two title bars
    // read alike; the Window menu lists the full captions.
    void cutTitlesKeepTheTableName() {
        QCOMPARE(frame_->size(), QSize(635, 455));
        QList<QMdiSubWindow*> windows;
        QStringList captions;
        for (int i = 1; i <= 14; ++i) {
            // Every caption shares the same long prefix and differs only in the table's number at
            // the end.
            captions << QString("Scenario Output Table: Brux_Result_%1").arg(i);
            auto* content = new QWidget;  // a grid's smallest size
            content->setMinimumSize(192, 112);
            content->setWindowTitle(captions.back());
            windows << frame_->AddChild(content, QSize(300, 200));
        }
        Item("mnuWindowItems_20")->trigger();
        // The last window is brought to the front, so the other thirteen are behind it.
        frame_->MdiArea()->setActiveSubWindow(windows.back());
        QApplication::processEvents();
        // The title bars of the windows behind, as drawn.
        std::vector<QImage> bars;
        for (QMdiSubWindow* w : windows.mid(0, 13)) {
            // The title bar is grabbed as drawn, from the window's top down to where its content
            // begins.
            const QImage bar = w->grab(QRect(0, 0, w->width(), w->widget()->y())).toImage();
            // The title must be wider than three quarters of the window, so the cut really happens
            // and the test is not passing trivially.
            QVERIFY2(w->fontMetrics().horizontalAdvance(w->windowTitle()) > w->width() * 3 / 4, "the title is not cut");
            for (size_t j = 0; j < bars.size(); ++j)
                QVERIFY2(bar != bars[j], qPrintable(w->windowTitle() + " reads as " + captions[int(j)]));
            bars.push_back(bar);
        }
        auto* menu = frame_->findChild<QMenu*>("mnuWindow");
        emit menu->aboutToShow();
        QStringList listed;
        for (QAction* a : menu->actions())
            if (a->property("windowList").toBool() && !a->isSeparator()) listed << a->text().section(' ', 1);
        QCOMPARE(listed, captions);
        for (QMdiSubWindow* w : windows) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Windows opened, moved or cascaded in the maximised frame come back
    // within its area when the frame is restored: the cascade made again,
    // the others moved and shrunk into it. Cascaded with the window in front
    // maximised, they come back when that window is restored.
    void restoredFrameHoldsItsWindows() {
        // The three cases: cascaded; one window moved to the corner; cascaded with the front
        // window maximised.
        for (const auto& [cascaded, childMaximised] :
             {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}}) {
            frame_->showMaximized();
            // Maximising takes effect asynchronously, so the test waits until the area is wide.
            QTRY_VERIFY_WITH_TIMEOUT(frame_->MdiArea()->viewport()->width() > 700, 5000);
            const QRect large = frame_->MdiArea()->viewport()->rect();
            QList<QMdiSubWindow*> windows;
            for (int i = 0; i < 4; ++i) {
                // Each window takes three quarters of the large area, so it would not fit once the
                // frame is restored to 635x455.
                windows << frame_->AddChild(new QWidget, large.size() * 3 / 4);
                windows.back()->setWindowTitle(QString("Window %1").arg(i + 1));
            }
            if (cascaded) {
                Item("mnuWindowItems_20")->trigger();
            } else {
                // Puts window 2's bottom-right corner on the large area's bottom-right, a spot
                // that falls outside once the area shrinks.
                windows[1]->move(large.bottomRight() - windows[1]->rect().bottomRight());
            }
            if (childMaximised) {
                windows.back()->showMaximized();
                QApplication::processEvents();
            }
            frame_->showNormal();
            frame_->resize(635, 455);
            if (childMaximised) {
                // The test waits until the area has shrunk before restoring the maximised child,
                // so the windows come back in the small area.
                QTRY_VERIFY_WITH_TIMEOUT(frame_->MdiArea()->viewport()->width() < large.width(), 5000);
                QApplication::processEvents();
                windows.back()->showNormal();
            }
            const QString what = childMaximised ? "cascaded, the front one maximised"
                                 : cascaded     ? "cascaded"
                                                : "placed";
            // The viewport is read again on each call, because it changes while the QTRY check
            // retries for up to 5000 ms.
            auto inside = [this, &windows] {
                for (QMdiSubWindow* w : windows)
                    if (!frame_->MdiArea()->viewport()->rect().contains(w->geometry())) return false;
                return true;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(inside(), qPrintable(what), 5000);
            QVERIFY(frame_->MdiArea()->viewport()->width() < large.width());
            if (cascaded) TitleBarsShow(what);
            for (QMdiSubWindow* w : windows) w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A grid opened in the maximised frame while another window reaches past
    // the area's left edge (the area scrolled, as a list wider than a small
    // frame leaves it once the frame is maximised) lies within the area,
    // its title bar and close button in view.
    void aGridOpensWithinTheArea() {
        const std::string path = env_.Path().toStdString() + "/example.db";
        std::filesystem::remove(path);
        example::BuildExampleDatabase(path);
        QVERIFY(frame_->OpenDatabase(path, "", "", ""));
        frame_->resize(635, 455);
        frame_->ShowStatMain();
        auto* wide = new QWidget;
        // The window is 40 pixels wider than the area, which gives the area a horizontal scroll
        // range.
        wide->setMinimumSize(frame_->MdiArea()->viewport()->width() + 40, 100);
        frame_->AddChild(wide);
        QScrollBar* across = frame_->MdiArea()->horizontalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(across->maximum() > 0, 5000);
        // The area is scrolled fully right, so windows sit left of the viewport's origin once the
        // frame is maximised.
        across->setValue(across->maximum());
        frame_->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(frame_->MdiArea()->viewport()->width() > 700, 5000);
        QApplication::processEvents();
        frame_->OpenDataGridWindow("Scenario Output Table", "BloodPressureStudy");
        // The newest window in creation order is the grid just opened.
        QMdiSubWindow* grid = frame_->MdiArea()->subWindowList(QMdiArea::CreationOrder).back();
        QCOMPARE(grid->widget()->objectName(), QString("frmDataGrid"));
        const auto inside = [&] { return frame_->MdiArea()->viewport()->rect().contains(grid->geometry()); };
        QTRY_VERIFY2_WITH_TIMEOUT(inside(),
                                  qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                 .arg(grid->x())
                                                 .arg(grid->y())
                                                 .arg(grid->width())
                                                 .arg(grid->height())
                                                 .arg(frame_->MdiArea()->viewport()->width())
                                                 .arg(frame_->MdiArea()->viewport()->height())),
                                  5000);
        // It stays there once the area has settled.
        QTest::qWait(50);
        // Checks again after the wait, so a later relayout has not moved the grid back out.
        QVERIFY(inside());
    }

    // With only the scenario list open, nothing lies beyond the area: no
    // scroll bar across it, at the frame's first size and maximised.
    void theScenarioListAloneLeavesNoScrollBar() {
        const std::string path = env_.Path().toStdString() + "/example.db";
        std::filesystem::remove(path);
        example::BuildExampleDatabase(path);
        QVERIFY(frame_->OpenDatabase(path, "", "", ""));
        frame_->ShowStatMain();
        QMdiArea* area = frame_->MdiArea();
        QMdiSubWindow* list = area->subWindowList().front();
        const auto described = [&] {
            return QString("%1,%2 %3x%4 in %5x%6, scroll %7..%8")
                .arg(list->x())
                .arg(list->y())
                .arg(list->width())
                .arg(list->height())
                .arg(area->viewport()->width())
                .arg(area->viewport()->height())
                .arg(area->horizontalScrollBar()->minimum())
                .arg(area->horizontalScrollBar()->maximum());
        };
        // Gives the layout time to settle before the scroll range is read.
        QTest::qWait(100);
        // Equal minimum and maximum mean the area has no scroll range.
        QVERIFY2(area->horizontalScrollBar()->maximum() == area->horizontalScrollBar()->minimum(),
                 qPrintable(described()));
        frame_->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(area->viewport()->width() > 700, 5000);
        QTest::qWait(100);
        QVERIFY2(area->horizontalScrollBar()->maximum() == area->horizontalScrollBar()->minimum(),
                 qPrintable(described()));
    }

    void rightClickItemsGoToTheScenarioList() {
        // With no list open, the Run item acts on nothing and shows no message box.
        Item("mnuRightClickItems_0")->trigger();
        QVERIFY(rec_.boxes.empty());  // no list: nothing to act on

        // The example database's list, its first scenario selected.
        const std::string path = env_.Path().toStdString() + "/example.db";
        std::filesystem::remove(path);
        example::BuildExampleDatabase(path);
        QVERIFY(frame_->OpenDatabase(path, "", "", ""));
        frame_->ShowStatMain();
        auto grids = [this] {
            QStringList captions;
            for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList(QMdiArea::CreationOrder))
                if (sub->widget()->objectName() == "frmDataGrid") captions << sub->widget()->windowTitle();
            return captions;
        };
        rec_.Reset();
        // The pop-up's Help item asks for topic #80.
        Item("mnuRightClickItems_150")->trigger();
        QCOMPARE(rec_.helpCalls, std::vector<std::string>({program::HelpFilePath() + "#80"}));
        // View Data Table opens one grid of the selected scenario's input table.
        Item("mnuRightClickItems_90")->trigger();
        QCOMPARE(grids(), QStringList({"Input Data Table: BloodPressureStudy"}));
        QString generator;
        apptest::WhenModal([&](QWidget* modal) {
            generator = modal->objectName();
            modal->close();
        });
        // Generate C++ Code in the Tools menu opens the frmGenerateCode modal for the selected
        // scenario.
        Item("mnuToolsItems_20")->trigger();
        QCOMPARE(generator, QString("frmGenerateCode"));

        // The pop-up shows the default item in bold and hands over what is chosen.
        QAction* shownDefault = nullptr;
        // WhenMenuShown acts while the pop-up is open: it reads the default item, then chooses
        // View Data Table with Return.
        apptest::WhenMenuShown(frame_->RightClickMenu(), [&](QMenu* menu) {
            shownDefault = menu->defaultAction();
            menu->setActiveAction(Item("mnuRightClickItems_90"));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // The pop-up opens at a point inside the frame, with 90 marking which item is the default;
        // the test expects mnuRightClickItems_90 to be that default.
        frame_->PopupRightClickMenu(frame_->mapToGlobal(QPoint(50, 80)), 90);
        QCOMPARE(shownDefault, Item("mnuRightClickItems_90"));
        // The chosen item opens a second grid of the same table.
        QCOMPARE(grids(),
                 QStringList({"Input Data Table: BloodPressureStudy", "Input Data Table: BloodPressureStudy"}));
    }

    void toolbarButtons() {
        QVERIFY(frame_->OpenDatabase(MakeDatabase("list.db"), "", "", ""));
        frame_->ShowStatMain();
        rec_.Reset();
        opens_->count = 0;
        // The toolbar's Close Database closes the list, like the menu item.
        frame_->findChild<QAction*>("btnClose")->trigger();
        QVERIFY(!IsFormLoaded("frmStatMain"));
        frame_->findChild<QAction*>("btnCalc")->trigger();
        QVERIFY(IsFormLoaded("frmQuarn_Calculator"));
        // The calculator opens as a child of the frame, not as a separate window.
        QCOMPARE(FindForm("frmQuarn_Calculator")->parentWidget(), frame_.data());
        UnloadForm(FindForm("frmQuarn_Calculator"));
        // Open Database shows the dialog once; the canceller dismisses it and no message box
        // appears.
        frame_->findChild<QAction*>("btnOpen")->trigger();
        QCOMPARE(rec_.boxes.size(), size_t(0));
        QCOMPARE(opens_->count, 1);
        // With the frame active and focused, Help asks for the frame's topic #10.
        frame_->activateWindow();
        frame_->setFocus();
        frame_->findChild<QAction*>("btnHelp")->trigger();
        QCOMPARE(rec_.helpCalls, std::vector<std::string>({program::HelpFilePath() + "#10"}));
    }

    void exitClosesEveryWindow() {
        // A top-level window with no parent that does not belong to the frame must still close on
        // Exit.
        auto* other = new QWidget;
        other->setObjectName("frmLoose");
        other->show();
        Item("mnufileItems_1000")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frame_);
        QVERIFY(!other->isVisible());
        // Exit goes through the frame's close, which stores its placement.
        QVERIFY(Stored(kPositionKey, "MDIMain") != "<missing>");
        delete other;
    }
};

int main(int argc, char** argv) {
    // The program's own application object, whose boundary catches what escapes a handler.
    MerivoxApplication app(argc, argv);
    // qExec runs the private slots in the order declared, calling init before each and cleanup
    // after each.
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "FrameTest.moc"
