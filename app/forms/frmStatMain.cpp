/*
 * Shows the scenarios of the open database in a list filtered by a family tab (P, G or N) and a
 * sub-type option, and carries out New, Edit, Duplicate, Delete, Run, Help and the context-menu
 * commands on the chosen row. A tab or option click sets scenTypeMain_ and scenType_, and
 * LoadScenarios reads the matching rows through ReadScenarios and shows them with FillList. A
 * timer started in Load calls FollowFile, which rereads the list when the catalogue watch reports
 * a change and keeps the chosen row and scroll position. Status-bar notes tell of a lock or of a
 * chosen scenario that vanished. Each command records the chosen ID and row index first, then
 * reloads and calls RestoreSelection.
 */
#include "forms/frmStatMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "shell/CWinPos.h"
#include "ErrorStack.h"
#include "Hourglass.h"
#include "shell/ProgramInfo.h"
#include "ScenarioCatalogue.h"
#include "ScenarioQueries.h"
#include "ScenarioSchema.h"
#include "forms/frmDuplicate.h"
#include "forms/frmGenerateCode.h"
#include "models/DataGridView.h"
#include "shell/modMerivox.h"
#include "services/ErrorBoundary.h"
#include "services/HelpKey.h"
#include "services/HelpTopics.h"
#include "services/ScenarioRunner.h"
#include "CurrentDatabase.h"
#include "ui/UiServices.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "wizard/AnalysisCatalog.h"
#include "wizard/CZantelsPropWiz.h"
#include "wizard/ScenarioCommands.h"

namespace {

// The scenario list selects whole rows: going to a row never scrolls sideways
// to the cell clicked, which for a long description hid the row's ID and type.
class ScenarioListView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Records the horizontal scroll position, lets the base class scroll, then puts the position
    // back, so only the vertical scrolling takes effect.
    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        const int across = horizontalScrollBar()->value();
        QTreeWidget::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
    }
};

// The analyses of a family, in the order of the list: the family's filter
// buttons after its first, "All".
std::vector<const store::AnalysisDef*> FamilyAnalyses(std::string_view family) {
    // Keeps the order of store::kAnalysisList; a family with no entries gives an empty vector.
    std::vector<const store::AnalysisDef*> analyses;
    for (const store::AnalysisDef& a : store::kAnalysisList)
        if (a.family == family) analyses.push_back(&a);
    return analyses;
}

// The sub-type value of a family's filter button `index` (1 "All" is "*"); empty when none.
std::string FilterValue(std::string_view family, int index) {
    // Button ids are 1-based: id 1 is "All" and id k+2 is the family's analysis at k. For a family
    // of three analyses, index 4 gives analyses[2]->subType, while index 5 or 0 gives "" and the
    // caller keeps its previous scenType_.
    if (index == 1) return "*";
    const auto analyses = FamilyAnalyses(family);
    return index >= 2 && index - 2 < int(analyses.size()) ? std::string(analyses[index - 2]->subType) : std::string();
}

// Twips as the layout rules give them, in pixels.
constexpr int Px(int twips) { return twips / CWinPos::kTwipsPerPixel; }
// (a + n - 1) / n rounds up, so a remainder of twips adds a whole pixel and the minimum never
// falls below 4000 twips; Px, by contrast, truncates.
constexpr int kMinimumHeight = (4000 + CWinPos::kTwipsPerPixel - 1) / CWinPos::kTwipsPerPixel;

// The open database; an error when none is open.
dao::DatabasePtr OpenDatabase() {
    dao::DatabasePtr db = store::CurrentDatabase();
    // Raises when either the database or the workspace is missing, so callers inside Guarded or
    // Telling get a VbError rather than a null pointer.
    if (!db || !store::CurrentWorkspace()) vb::Raise(vb::err::kObjectVariableNotSet, "No database is open");
    return db;
}

// An OK-only box titled with the program's name.
void Message(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, program::kAppTitle); }

// Shared by the status-bar note in ChooseNothing and the box in ChosenStillListed, so both say the
// same thing.
std::string GoneText(const QString& id) {
    return "Scenario #" + id.toStdString() +
           " is no longer in the list: another program deleted it or changed it. No scenario is chosen.";
}

// A reload of the list waits for another program's commit, not for its
// transaction: the rows shown stay, and the look twice a second reads again.
constexpr int kListLockWaitMs = 100;

// Does `step` of a command on the chosen scenario; false when another
// program's lock kept it from being done, which the user is told plainly.
template <class F>
bool Telling(const std::string& what, F&& step) {
    // Only a locked-database error is caught and reported through TellLocked. Any other error is
    // rethrown to the enclosing Guarded.
    try {
        std::forward<F>(step)();
    } catch (const vb::VbError& e) {
        if (e.Number() != dao::err::kLocked) throw;
        TellLocked(what, &e);
        return false;
    }
    return true;
}

// The program's number of a scenario from the list's text ("12" gives 12, anything else 0).
long NumberOf(const std::string& text) { return static_cast<long>(vb::Val(text)); }

}  // namespace

// The controls are built before the runner exists, and the runner's four signals are routed to the
// form's members of the same names. The timer is created here but only started at the end of Load.
frmStatMain::frmStatMain(QWidget* parent) : QWidget(parent) {
    setObjectName("frmStatMain");
    setWindowTitle("Analysis Scenarios");
    setProperty("HelpContextID", help::kScenarioList);
    BuildControls();
    runner_ = new ScenarioRunner(this);
    connect(runner_, &ScenarioRunner::StatusPrinted, this, &frmStatMain::StatusPrinted);
    connect(runner_, &ScenarioRunner::GridsClosing, this, &frmStatMain::GridsClosing);
    connect(runner_, &ScenarioRunner::GridsReading, this, &frmStatMain::GridsReading);
    connect(runner_, &ScenarioRunner::GridRequested, this, &frmStatMain::GridRequested);
    // As often as the grids look at their files.
    follow_ = new QTimer(this);
    follow_->setInterval(DataGridView::kWatchMs);
    connect(follow_, &QTimer::timeout, this, &frmStatMain::FollowFile);
}

frmStatMain::~frmStatMain() = default;

namespace {

// A family's frame of sub-types: "All", then the family's analyses in list
// order, numbered from 1 in `group`, with "All" chosen.
QGroupBox* AnalysisTypeFrame(QWidget* owner, const char* frameName, const char* arrayName, std::string_view family,
                             QButtonGroup*& group) {
    // Ids start at 1 in captions order, so "All" is 1 and the family's analyses follow from 2.
    // FilterValue and SetOptionCalcType rely on this numbering.
    auto* frame = new QGroupBox("Analysis Type:", owner);
    frame->setObjectName(frameName);
    auto* column = new QVBoxLayout(frame);
    column->setSpacing(2);
    group = new QButtonGroup(owner);
    group->setObjectName(arrayName);
    std::vector<const char*> captions = {"All"};
    for (const store::AnalysisDef* a : FamilyAnalyses(family)) captions.push_back(catalog::Entry(a->id).listCaption);
    int index = 0;
    for (const char* caption : captions) {
        auto* option = new QRadioButton(caption);
        // Buttons are named like arrayName_1, arrayName_2 and so on, following their ids.
        option->setObjectName(QString("%1_%2").arg(arrayName).arg(++index));
        group->addButton(option, index);
        column->addWidget(option);
    }
    column->addStretch();
    // Id 1 always exists because "All" is added before any analysis.
    group->button(1)->setChecked(true);
    return frame;
}

// The scenario list's look: one row chosen at a time, whole rows, the ten
// columns, headers that take a click and show no sort indicator.
void ShapeScenarioList(QTreeWidget* list) {
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels({"ID #", "Type", "Scenario Description", "Table", "Output Table 1", "Output Table 2",
                           "Created By", "Created Date", "Modified By", "Modified Date"});
    // Header clicks reach sectionClicked. The column is remembered in sortedBy_ so that FollowFile
    // can sort the refilled rows again.
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
}

}  // namespace

void frmStatMain::BuildControls() {
    tabBody_ = new QFrame(this);
    tabBody_->setObjectName("tabMainBody");
    tabBody_->setFrameShape(QFrame::StyledPanel);
    tabMain_ = new QTabBar(this);
    tabMain_->setObjectName("tabMain");
    tabMain_->setDrawBase(false);
    for (const char* caption : {"&Parametric Analysis", "&Group Analysis", "N&on-Parametric Analysis"})
        tabMain_->addTab(caption);
    // Connected only after the three tabs exist, so adding them does not run tabMain_Click before
    // Load. Setting the current index from code, as CreateNewScenario does, also reaches
    // tabMain_Click and reloads the list.
    connect(tabMain_, &QTabBar::currentChanged, this, [this] { tabMain_Click(); });

    // frames_ index, tab index and family letter must agree (0 P, 1 G, 2 N), because
    // ShowFamilyFrame and tabMain_Click index by the tab.
    frames_[0] = AnalysisTypeFrame(this, "ogSubType_Parametric", "optParAnalysisType", "P", optParAnalysisType_);
    frames_[1] = AnalysisTypeFrame(this, "ogSubType_Group", "optGroupAnalysistype", "G", optGroupAnalysistype_);
    frames_[2] =
        AnalysisTypeFrame(this, "ogSubType_Non_Parametric", "optNonParAnalysisType", "N", optNonParAnalysisType_);
    // idClicked comes from clicks only, not from setChecked, so SelectOption calls these handlers
    // itself.
    connect(optParAnalysisType_, &QButtonGroup::idClicked, this, [this](int i) { optParAnalysisType_Click(i); });
    connect(optGroupAnalysistype_, &QButtonGroup::idClicked, this, [this](int i) { optGroupAnalysistype_Click(i); });
    connect(optNonParAnalysisType_, &QButtonGroup::idClicked, this, [this](int i) { optNonParAnalysisType_Click(i); });

    lvwScenarios_ = new ScenarioListView(this);
    lvwScenarios_->setObjectName("lvwScenarios");
    ShapeScenarioList(lvwScenarios_);
    // sortedBy_ is set after m_ListView has handled the click. LoadScenarios resets it to -1
    // because freshly read rows come unsorted.
    connect(lvwScenarios_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        Guarded("frmStatMain:lvwScenarios_ColumnClick", [this, column] {
            m_ListView.OnColumnClick(column);
            sortedBy_ = column;
        });
    });
    // The viewport receives mouse releases for the right-click menu, and the list itself receives
    // the keys and context-menu events that eventFilter handles.
    lvwScenarios_->viewport()->installEventFilter(this);
    lvwScenarios_->installEventFilter(this);
    // A scenario chosen: the note that none is chosen no longer holds.
    connect(lvwScenarios_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Only a real choice clears the note; an emptied selection leaves it standing.
        if (!lvwScenarios_->selectedItems().isEmpty()) ClearGoneNote();
    });

    // The index of each caption is the case number in cmdAction_Click. The fixed 81 by 25 size is
    // what SmallestSize and resizeEvent read back through width().
    const std::array<const char*, 6> captions = {"&New", "&Edit", "Dup&licate", "&Delete", "&Run", "Help"};
    for (int i = 0; i < 6; ++i) {
        cmdAction_[i] = new QPushButton(captions[i], this);
        cmdAction_[i]->setObjectName(QString("cmdAction_%1").arg(i));
        cmdAction_[i]->resize(81, 25);
        connect(cmdAction_[i], &QPushButton::clicked, this, [this, i] { cmdAction_Click(i); });
    }
    // Runs last because it reads the size hints of the tab bar, the frames and the buttons.
    setMinimumSize(SmallestSize());
}

// Takes the larger of the fixed 2340 twips and the widest frame plus 120+60 twips on its left and
// 120 on its right. A frame whose captions need more room therefore pushes the list right by the
// difference.
int frmStatMain::ListLeft() const {
    // 2340 twips, or further right when an option caption needs the room.
    int frameWidth = 0;
    for (QGroupBox* f : frames_) frameWidth = std::max(frameWidth, f->sizeHint().width());
    return std::max(Px(2340), Px(120) + Px(60) + frameWidth + Px(120));
}

// Mirrors the geometry of resizeEvent: the same margins, the 2341-twip least list width, the
// 196-twip right inset and the 720-twip band below the tab body that holds the buttons.
QSize frmStatMain::SmallestSize() const {
    // Every button of the row, the three tabs, the list's least width, and
    // the family frame with all its options one below the other.
    int frameHeight = 0;
    for (QGroupBox* f : frames_) frameHeight = std::max(frameHeight, f->sizeHint().height());
    const int buttonWidth = cmdAction_[0]->width();
    const int width = std::max({6 * buttonWidth + 6 * Px(60), tabMain_->sizeHint().width() + Px(180),
                                ListLeft() + Px(2341) + Px(196) + Px(60)});
    // The body starts one pixel above the tab bar's bottom, as in resizeEvent, so the two overlap.
    const int bodyTop = Px(60) + tabMain_->sizeHint().height() - 1;
    const int height = bodyTop + Px(120) + frameHeight + Px(120) - Px(60) + Px(720);
    return QSize(width, height);
}

// Inside an MDI area the sub-window frame is the window that is sized, minimized and remembered;
// otherwise the form is its own window.
QWidget* frmStatMain::SubWindow() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : const_cast<frmStatMain*>(this);
}

void frmStatMain::Load() {
    Guarded("frmStatMain:Form_Load", [this] {
        m_WinPos = NewFormPositions();
        sysChange_ = true;
        // The position belongs to the frame around the window, stored under the window's name.
        QWidget* window = SubWindow();
        const QString ownName = window->objectName();
        window->setObjectName(objectName());
        const bool restored = m_WinPos->RestoreForm(window);
        window->setObjectName(ownName);
        // 610 by 360 pixels when no position was stored.
        if (!restored) window->resize(610, 360);

        // The parametric family with all sub-types, matching tab 0 and button 1 checked by
        // AnalysisTypeFrame.
        scenTypeMain_ = "P";
        scenType_ = "*";
        m_ListView.ResetSortKeyOnColumnClick(true);
        m_ListView.SetListView(lvwScenarios_);
        m_ListView.SetFullRowSelect();
        LoadScenarios();
        ShowFamilyFrame(0);
        sysChange_ = false;
        // Started last, so the first look finds the watch that LoadScenarios created.
        follow_->start();
    });
}

void frmStatMain::ShowFamilyFrame(int tab) {
    // The frames share one rectangle, so only the tab's frame is shown and it is raised to the
    // top.
    for (int i = 0; i < 3; ++i) frames_[i]->setVisible(i == tab);
    frames_[tab]->raise();
}

void frmStatMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    GuardedQuiet([this] {
        QWidget* window = SubWindow();
        // A minimized window is not laid out; the next restore resizes it again.
        if (window->isMinimized()) return;
        // The minimum height is enforced only on a separate frame that is not maximized. Resizing
        // that frame sends another resize event here, which does the layout.
        if (!window->isMaximized() && window != this && window->height() < kMinimumHeight) {
            window->resize(window->width(), kMinimumHeight);
            return;  // the resize comes back here
        }
        const int innerWidth = width(), innerHeight = height();
        // The tab strip sits 120 twips from the left and 60 from the top, leaves 180 twips of
        // width for margins and 720 twips below for the button row, and never shrinks below 121
        // twips wide or 1 pixel high.
        const QRect tab(Px(120), Px(60), std::max(innerWidth - Px(180), Px(121)), std::max(innerHeight - Px(720), 1));
        tabMain_->setGeometry(tab.x(), tab.y(), tab.width(), tabMain_->sizeHint().height());
        const int bodyTop = tab.y() + tabMain_->height() - 1;
        tabBody_->setGeometry(tab.x(), bodyTop, tab.width(), std::max(tab.bottom() + 1 - bodyTop, 1));

        // The list ends 196 twips inside the tab strip's right edge.
        const int listLeft = ListLeft(), listTop = Px(600);
        // The list is 720 twips shorter than the tab rectangle, at least one pixel.
        const int listHeight = std::max(tab.y() + tab.height() - Px(720), 1);
        // Never narrower than 2341 twips, even when this runs past the tab strip.
        lvwScenarios_->setGeometry(listLeft, listTop, std::max(tab.right() + 1 - Px(196) - listLeft, Px(2341)),
                                   listHeight);
        // The family frames stand at one spot inside the tab strip, left of the list.
        const QRect frame(tab.x() + Px(60), bodyTop + Px(120), listLeft - tab.x() - Px(60) - Px(120),
                          std::max(tab.bottom() + 1 - bodyTop - Px(240), 1));
        for (QGroupBox* f : frames_) f->setGeometry(frame);

        const int w = cmdAction_[0]->width();
        const int top = tab.y() + tab.height() + Px(196);
        int left = innerWidth - Px(60) - w;
        // Laid out from right to left: Run nearest the right edge, then Delete, Duplicate, Edit
        // and New, with Help furthest left. Each step moves left by the button width plus 60
        // twips.
        for (int index : {4, 3, 2, 1, 0, 5}) {
            cmdAction_[index]->move(left, top);
            left -= w + Px(60);
        }
    });
}

void frmStatMain::closeEvent(QCloseEvent* event) {
    // unloaded_ makes the teardown run once even if close arrives twice, and it also stops
    // FollowFile. The timer, the watch and both status-bar notes are dropped before the position
    // is saved.
    if (!unloaded_) {
        unloaded_ = true;
        follow_->stop();
        watch_.reset();
        ClearGoneNote();
        LockNote(false);
        Guarded("frmStatMain:Form_Unload", [this] {
            // m_WinPos is null when Load failed before creating it, and then nothing is saved.
            if (!m_WinPos) return;
            QWidget* window = SubWindow();
            const QString ownName = window->objectName();
            window->setObjectName(objectName());
            m_WinPos->SaveForm(window);
            window->setObjectName(ownName);
        });
    }
    event->accept();
}

void frmStatMain::tabMain_Click() {
    Guarded("frmStatMain:tabMain_Click", [this] {
        const int tab = tabMain_->currentIndex();
        // The index is -1 only when the bar has no tabs.
        if (tab < 0) return;
        static const std::array<const char*, 3> families = {"P", "G", "N"};
        const std::array<QButtonGroup*, 3> groups = {optParAnalysisType_, optGroupAnalysistype_,
                                                     optNonParAnalysisType_};
        ShowFamilyFrame(tab);
        scenTypeMain_ = families[tab];
        scenType_ = "*";
        // setChecked does not emit idClicked, so the list is reloaded once, by the call below.
        groups[tab]->button(1)->setChecked(true);
        LoadScenarios();
    });
}

void frmStatMain::optParAnalysisType_Click(int index) {
    Guarded("frmStatMain:optParAnalysisType:index: " + std::to_string(index), [this, index] {
        // An index beyond the family's buttons leaves scenType_ as it was, but the list is
        // reloaded all the same.
        if (std::string value = FilterValue("P", index); !value.empty()) scenType_ = value;
        LoadScenarios();
    });
}

void frmStatMain::optGroupAnalysistype_Click(int index) {
    Guarded("frmStatMain:optGroupAnalysistype_Click:index " + std::to_string(index), [this, index] {
        if (std::string value = FilterValue("G", index); !value.empty()) scenType_ = value;
        LoadScenarios();
    });
}

void frmStatMain::optNonParAnalysisType_Click(int index) {
    Guarded("frmStatMain:optNonParAnalysisType:index: " + std::to_string(index), [this, index] {
        if (std::string value = FilterValue("N", index); !value.empty()) scenType_ = value;
        LoadScenarios();
    });
}

void frmStatMain::LoadScenarios() {
    Guarded("frmStatMain:LoadScenarios", [this] {
        // Reading anew answers for the note, so an old "no longer in the list" note is dropped
        // first.
        ClearGoneNote();
        dao::DatabasePtr db = store::CurrentDatabase();
        std::vector<store::ScenarioRow> rows;
        try {
            // With no database open the list is simply emptied.
            if (db) rows = ReadScenarios(db);
        } catch (const vb::VbError& e) {
            // Another program holds the file: nothing changed it, so the rows
            // shown and the chosen one stay until the lock ends.
            if (e.Number() == dao::err::kLocked) {
                // ReadScenarios left followAgain_ set, so the next timer tick tries the read
                // again.
                LockNote(true);
                return;
            }
            // On any other error neither the old rows nor shown_ are kept before the error goes to
            // Guarded.
            lvwScenarios_->clear();
            shown_.clear();
            throw;
        }
        LockNote(false);
        // The fresh rows are in read order, so no column sort is remembered and the first row is
        // chosen.
        sortedBy_ = -1;
        FillList(rows);
        if (lvwScenarios_->topLevelItemCount() > 0) lvwScenarios_->setCurrentItem(lvwScenarios_->topLevelItem(0));
    });
}

std::vector<store::ScenarioRow> frmStatMain::ReadScenarios(const dao::DatabasePtr& db) {
    // The wait limit holds only for this call's scope.
    const dao::LockWaitLimit limit(kListLockWaitMs);
    // A watch over another database is dropped and rebuilt for db.
    if (watch_ && watch_->Database() != db) watch_.reset();
    // Set before anything can throw, so that any failure leaves FollowFile rereading on its next
    // tick.
    followAgain_ = true;
    bool seen = false;
    try {
        if (!watch_) watch_ = std::make_unique<store::CatalogueWatch>(db);
        watch_->Seen();
        seen = true;
    } catch (const vb::VbError& e) {
        // Locked, the rows cannot be read either. Otherwise read below all
        // the same; the next look reads again.
        if (e.Number() == dao::err::kLocked) throw;
    }
    std::vector<store::ScenarioRow> rows = store::ListScenarios(db, scenTypeMain_, scenType_);
    // The flag clears only when both the watch and the read succeeded. If the watch failed with a
    // non-lock error, the rows are still read and the next look reads again.
    followAgain_ = !seen;
    return rows;
}

void frmStatMain::FillList(const std::vector<store::ScenarioRow>& scenarios) {
    // Painting is paused for as long as the object lives, so the list is cleared and refilled in
    // one step.
    const CListView::RedrawPaused redraw(m_ListView);
    lvwScenarios_->clear();
    // shown_ and shownFilter_ record what the list shows; FollowFile compares a fresh read and the
    // current filter against them.
    shown_ = scenarios;
    shownFilter_ = Filter();
    QList<QTreeWidgetItem*> rows;
    for (const store::ScenarioRow& scenario : scenarios) {
        auto* row = new CListViewItem;
        // The key "S" followed by the ID lets CreateNewScenario find a new scenario's row.
        row->setData(0, Qt::UserRole, QString::fromStdString("S" + scenario.id));
        int column = 0;
        // The text order matches the ten header labels set in ShapeScenarioList.
        for (const std::string* text : {&scenario.id, &scenario.analysis, &scenario.description, &scenario.inputTable,
                                        &scenario.outputTable1, &scenario.outputTable2, &scenario.createdBy,
                                        &scenario.dateCreated, &scenario.modifiedBy, &scenario.lastModified})
            row->setText(column++, QString::fromStdString(*text));
        rows.push_back(row);
    }
    lvwScenarios_->addTopLevelItems(rows);
    FitListColumns();
}

void frmStatMain::FollowFile() {
    // Nothing is read during a run, since the run writes the file, after close, or when there is
    // neither a watch nor a pending reread.
    if (running_ || unloaded_ || (!watch_ && !followAgain_)) return;
    GuardedQuiet([this] {
        const dao::DatabasePtr db = store::CurrentDatabase();
        // A different database than the watched one is left to LoadScenarios.
        if (!db || (watch_ && db != watch_->Database())) return;
        std::vector<store::ScenarioRow> rows;
        try {
            // The look never waits for a lock: it is made again next time.
            const dao::LockWaitLimit noWait(0);
            // An unchanged file with no pending reread costs no read.
            if (watch_ && !watch_->Changed() && !followAgain_) return;
            rows = ReadScenarios(db);
        } catch (const vb::VbError&) {
            // Any error, a lock or a closed database, sets the flag so the next tick tries again.
            followAgain_ = true;
            return;  // held by another program, or closed: looked at again next time
        }
        LockNote(false);
        // A filter chosen while a lock kept the rows from being read: the
        // rows come as a load gives them.
        const bool load = shownFilter_ != Filter();
        // Identical rows under the same filter keep the list, its order and its scroll position
        // untouched.
        if (rows == shown_ && !load) return;
        const QString chosen = ChosenId();
        QScrollBar* bar = lvwScenarios_->verticalScrollBar();
        // A load scrolls to the top; a reread of the same filter keeps the scroll position.
        const int top = load ? 0 : bar->value();
        FillList(rows);
        if (load) sortedBy_ = -1;
        // The sort is always ascending on the remembered column, whichever order the header click
        // gave.
        if (sortedBy_ >= 0) lvwScenarios_->sortItems(sortedBy_, Qt::AscendingOrder);
        if (load) {
            // For a load, the previous choice is kept if it is listed, otherwise the first row is
            // taken.
            if (!Choose(chosen) && lvwScenarios_->topLevelItemCount() > 0)
                lvwScenarios_->setCurrentItem(lvwScenarios_->topLevelItem(0));
        } else if (!chosen.isEmpty() && !Choose(chosen)) {
            ChooseNothing(chosen);
        }
        bar->setValue(top);
    });
}

void frmStatMain::FitListColumns() {
    // Each column as wide as its header and its widest text, within bounds;
    // after the first load a column only widens, so a width the user chose
    // stays unless new rows need more.
    const QFontMetrics metrics = lvwScenarios_->fontMetrics();
    // Room for the focus frame on both sides plus 8 pixels, added to every text width.
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvwScenarios_) + 1) + 8;
    const int widest = metrics.averageCharWidth() * 80;
    QHeaderView* header = lvwScenarios_->header();
    for (int c = 0; c < lvwScenarios_->columnCount(); ++c) {
        int width = header->sectionSizeHint(c);
        for (int r = 0; r < lvwScenarios_->topLevelItemCount(); ++r)
            width = std::max(width, metrics.horizontalAdvance(lvwScenarios_->topLevelItem(r)->text(c)) + padding);
        // Capped at 80 average characters, but never below the header's own hint. With a hint of
        // 60, text of 900 pixels and a cap of 560, the width is min(900+padding, max(560, 60)),
        // which is 560.
        width = std::min(width, std::max(widest, header->sectionSizeHint(c)));
        if (!columnsFitted_ || width > lvwScenarios_->columnWidth(c)) lvwScenarios_->setColumnWidth(c, width);
    }
    columnsFitted_ = true;
}

// 1-based, with 0 meaning that nothing is chosen; RestoreSelection subtracts 1 again.
int frmStatMain::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = lvwScenarios_->selectedItems();
    if (selected.isEmpty()) return 0;
    return lvwScenarios_->indexOfTopLevelItem(selected.front()) + 1;
}

std::string frmStatMain::Filter() const { return scenTypeMain_ + "/" + scenType_; }

// The ID is the text of column 0, or empty when nothing is chosen.
QString frmStatMain::ChosenId() const {
    const QList<QTreeWidgetItem*> selected = lvwScenarios_->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text(0);
}

// The first row whose ID text matches becomes current, which also selects it in single-selection
// mode.
bool frmStatMain::Choose(const QString& id) {
    for (int i = 0; i < lvwScenarios_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvwScenarios_->topLevelItem(i);
        if (row->text(0) != id) continue;
        lvwScenarios_->setCurrentItem(row);
        return true;
    }
    return false;
}

void frmStatMain::ChooseNothing(const QString& goneId) {
    // Both calls are needed: the current item and the selection are cleared separately.
    lvwScenarios_->setCurrentItem(nullptr);
    lvwScenarios_->clearSelection();
    // An empty ID only clears the choice and leaves the notes alone.
    if (goneId.isEmpty()) return;
    // Told where the frame tells of the database, without a box in the way:
    // nothing was asked of the user.
    auto* frame = qobject_cast<QMainWindow*>(window());
    // The note needs a main window's status bar. Without one, goneId_ stays unset, so the note is
    // not carried over by commands.
    if (!frame) return;
    goneId_ = goneId;
    goneNote_ = QString::fromStdString(GoneText(goneId));
    frame->statusBar()->showMessage(goneNote_);
}

// A lock note is shown on request. When clearing, the bar is cleared only if it still shows this
// note, so a later message from elsewhere is not wiped.
void frmStatMain::LockNote(bool show) {
    auto* frame = qobject_cast<QMainWindow*>(window());
    if (!frame) return;
    if (show) {
        lockNote_ = "Another program holds the database locked: the list is read again when it lets go.";
        frame->statusBar()->showMessage(lockNote_);
        return;
    }
    if (lockNote_.isEmpty()) return;
    if (frame->statusBar()->currentMessage() == lockNote_) frame->statusBar()->clearMessage();
    lockNote_.clear();
}

void frmStatMain::ClearGoneNote() {
    // Clears the note and goneId_, but removes the status-bar message only if it is still this
    // note.
    if (goneNote_.isEmpty()) return;
    auto* frame = qobject_cast<QMainWindow*>(window());
    if (frame && frame->statusBar()->currentMessage() == goneNote_) frame->statusBar()->clearMessage();
    goneNote_.clear();
    goneId_.clear();
}

// Rereads the list through FollowFile. If the chosen row vanished, FollowFile's ChooseNothing
// emptied the choice, and the user is told in a box. Having nothing chosen at all returns true, so
// the command itself answers "Please select". When FollowFile had no reason to read, the choice is
// unchanged and the result is true.
bool frmStatMain::ChosenStillListed() {
    const QString chosen = ChosenId();
    FollowFile();
    if (chosen.isEmpty() || !ChosenId().isEmpty()) return true;
    Message(GoneText(chosen));
    return false;
}

void frmStatMain::RestoreSelection(const QString& chosen, int remembered, const QString& goneBefore) {
    // RestoreSelection runs after the reload that each command does.
    if (chosen.isEmpty()) {
        // Nothing chosen before: nothing is chosen for the user now, and a
        // note that the chosen scenario had gone still stands.
        ChooseNothing(goneBefore);
        return;
    }
    if (Choose(chosen)) return;
    const int count = lvwScenarios_->topLevelItemCount();
    // After a deletion of the third of five rows (remembered 3), four rows remain and index 2 is
    // chosen, the row now in third place. Deleting the fifth gives min(5, 4) - 1 = 3, the new last
    // row.
    if (chosen == deletedId_) {
        // The user deleted it: the row now at its place, or the last one;
        // none when it was the last, with no word of another program.
        if (count > 0)
            lvwScenarios_->setCurrentItem(lvwScenarios_->topLevelItem(std::min(remembered, count) - 1));
        else
            ChooseNothing({});
        return;
    }
    // Any other vanished choice is reported in the status-bar note.
    ChooseNothing(chosen);
}

// Built from the texts of columns 0 to 5 of the chosen row. The result is empty when nothing is
// chosen or when Guarded caught an error.
std::optional<CScenarioInfo> frmStatMain::GetScenarioInfo() const {
    std::optional<CScenarioInfo> info;
    Guarded("frmStatMain:GetScenarioInfo", [this, &info] {
        const QList<QTreeWidgetItem*> selected = lvwScenarios_->selectedItems();
        if (selected.isEmpty()) return;
        const QTreeWidgetItem* row = selected.front();
        CScenarioInfo found;
        found.ScenarioID(row->text(0).toStdString());
        found.ScenType(row->text(1).toStdString());
        found.Desc(row->text(2).toStdString());
        found.Table(row->text(3).toStdString());
        found.OutputTable1(row->text(4).toStdString());
        found.OutputTable2(row->text(5).toStdString());
        info = found;
    });
    return info;
}

void frmStatMain::cmdAction_Click(int index) {
    Guarded("frmStatMain:cmdAction_Click:index " + std::to_string(index), [this, index] {
        // New and Help act on no scenario.
        if (index != 0 && index != 5 && !ChosenStillListed()) return;
        const QString chosen = ChosenId();
        const int remembered = SelectedIndex();
        // Read before LoadScenarios, which clears the note and goneId_, so RestoreSelection can
        // post it again when nothing was chosen.
        const QString goneBefore = goneId_;
        // Only a successful DeleteScenario within this command sets it.
        deletedId_.clear();
        switch (index) {
            case 0:
                // No reload follows here. The tab change and option clicks made by
                // CreateNewScenario reload the list themselves, and the new row is chosen there.
                CreateNewScenario();
                return;
            case 1:
                EditCurrentScenario(wizard::kFieldsPage);
                break;
            case 2:
                DuplicateCurrentScenario();
                break;
            case 3:
                DeleteCurrentScenario();
                break;
            case 4:
                if (!RunCurrentScenario(0)) {
                    // A failed run rereads the list, so a scenario that vanished shows as gone at
                    // once, and the choice is left as it is.
                    FollowFile();  // a scenario not found shows as gone at once
                    return;
                }
                break;
            case 5:
                ShowHelpFor(this);
                break;
            default:
                break;
        }
        LoadScenarios();
        RestoreSelection(chosen, remembered, goneBefore);
    });
}

void frmStatMain::ContextMenuHandler(int index) {
    Guarded("frmStatMain:ContextMenuHandler", [this, index] {
        // Index 150, Help, needs no scenario; every other code first checks that the chosen
        // scenario is still listed.
        if (index != 150 && !ChosenStillListed()) return;
        const QString chosen = ChosenId();
        const int remembered = SelectedIndex();
        const QString goneBefore = goneId_;
        deletedId_.clear();
        switch (index) {
            case 0:
                RunCurrentScenario(0);
                break;
            case 20:
                EditCurrentScenario(wizard::kFieldsPage);
                break;
            case 30:
                EditCurrentScenario(wizard::kOptionsJump);
                break;
            case 40:
                EditCurrentScenario(wizard::kFinishPage);
                break;
            case 60:
                DuplicateCurrentScenario();
                break;
            case 70:
                DeleteCurrentScenario();
                break;
            case 90:
                ViewDataTable();
                break;
            case 100:
                ViewOutputTable1();
                break;
            case 110:
                ViewOutputTable2();
                break;
            case 130:
                GenerateCode();
                break;
            case 150:
                ShowHelpFor(this);
                break;
            default:
                break;
        }
        LoadScenarios();
        RestoreSelection(chosen, remembered, goneBefore);
    });
}

bool frmStatMain::eventFilter(QObject* watched, QEvent* event) {
    // The release is only passed on and not consumed, so the list still handles it.
    if (watched == lvwScenarios_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        lvwScenarios_MouseUp(mouse->button(), mouse->globalPosition().toPoint());
    }
    if (watched == lvwScenarios_) {
        // The right-click menu from the keyboard: the Menu key and Shift+F10.
        // The window system's own context-menu request for the Menu key,
        // which comes with the key, is left to the key.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is dropped so that a Menu key reported with it still counts as
            // unmodified.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if ((key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
                lvwScenarios_MenuKey();
                return true;
            }
        }
        // The keyboard's context-menu event is swallowed, since the key press above already opened
        // the menu; otherwise it would open twice.
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmStatMain::lvwScenarios_MenuKey() {
    GuardedQuiet([this] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        const QList<QTreeWidgetItem*> selected = lvwScenarios_->selectedItems();
        if (!info || selected.isEmpty()) return;
        // At the chosen row, brought into view, below its start.
        lvwScenarios_->scrollToItem(selected.front());
        const QRect row = lvwScenarios_->visualItemRect(selected.front());
        // Two average characters right of the row's left edge, at its bottom.
        const QPoint at(row.left() + fontMetrics().averageCharWidth() * 2, row.bottom());
        // Also passes whether the row names a second output table.
        emit ContextMenuRequested(lvwScenarios_->viewport()->mapToGlobal(at), !info->OutputTable2().empty());
    });
}

void frmStatMain::lvwScenarios_MouseUp(Qt::MouseButton button, const QPoint& globalPos) {
    Guarded("frmStatMain:lvwScenarios_MouseUp", [this, button, globalPos] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        // Only the right button with a chosen row asks for the menu. The row under the cursor was
        // already chosen on the press.
        if (!info || button != Qt::RightButton) return;
        emit ContextMenuRequested(globalPos, !info->OutputTable2().empty());
    });
}

// --- running ------------------------------------------------------------------

bool frmStatMain::RunCurrentScenario(long ScenarioNo, const std::vector<std::string>& agreed,
                                     const std::optional<store::StoredScenario>& shown) {
    bool result = false;
    Guarded("frmStatMain:RunCurrentScenario", [this, ScenarioNo, &agreed, &shown, &result] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        // The run writes the file: the list follows once it is over.
        struct Running {
            bool& flag;
            ~Running() { flag = false; }
        } running{running_};
        // A non-zero number comes from a wizard and carries its agreed replacements and stored
        // scenario. Zero runs the chosen row's scenario. The result is false when no row is chosen
        // or the runner reports failure.
        if (ScenarioNo != 0) {
            running_ = true;
            result = runner_->Run(ScenarioNo, agreed, shown);
        } else if (!info) {
            Message("Please select a scenario from the list");
        } else {
            running_ = true;
            result = runner_->Run(NumberOf(info->ScenarioID()));
        }
    });
    return result;
}

// --- new and edit -------------------------------------------------------------------

void frmStatMain::CreateNewScenario() {
    Guarded("frmStatMain:CreateNewScenario", [this] {
        // A new scenario is saved: refused at once while another program
        // holds the file, as Edit is, before any page reads it.
        if (RefuseReadOnlyDatabase() || RefuseLockedDatabase("be created")) return;
        // The previous wizard is let go before a new one starts.
        wizard_.reset();
        std::string analysis = scenType_;
        // "All" has no sub-type of its own, so the family's first analysis is used, or an empty
        // one when the family has none.
        if (analysis == "*") {
            // The family's first analysis.
            const auto analyses = FamilyAnalyses(scenTypeMain_);
            analysis = analyses.empty() ? std::string() : std::string(analyses.front()->subType);
        }
        WizardOutcome outcome = RunNewScenarioWizard(scenTypeMain_, analysis, this);
        wizard_ = outcome.wizard;
        if (outcome.result == wizard::kLeftBeforeFinish) return;
        // A tab change reloads the list through tabMain_Click.
        if (outcome.scenarioType == "P") tabMain_->setCurrentIndex(0);
        if (outcome.scenarioType == "G") tabMain_->setCurrentIndex(1);
        if (outcome.scenarioType == "N") tabMain_->setCurrentIndex(2);
        // Choosing the option reloads the list again, this time filtered to the new scenario's
        // analysis.
        SetOptionCalcType(outcome.calcType);
        if (outcome.result == wizard::kSaveAndRunResult)
            RunCurrentScenario(outcome.scenarioId, outcome.replaceAgreed, outcome.shown);
        // The new row is searched for by its "S" key in the list as reloaded above. If it is not
        // there, error 35601 with "Element not found" goes to Guarded.
        if (outcome.scenarioId != 0) {
            const QString key = "S" + QString::number(outcome.scenarioId);
            for (int i = 0; i < lvwScenarios_->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = lvwScenarios_->topLevelItem(i);
                if (row->data(0, Qt::UserRole).toString() == key) {
                    lvwScenarios_->setCurrentItem(row);
                    return;
                }
            }
            vb::Raise(35601, "Element not found");
        }
    });
}

void frmStatMain::EditCurrentScenario(long startPage) {
    Guarded("frmStatMain:EditCurrentScenario", [this, startPage] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        if (!info) {
            Message("Please select a scenario from the list");
            return;
        }
        // An edit is saved: refused at once while another program holds the file.
        if (RefuseLockedDatabase("be edited")) return;
        const long number = NumberOf(info->ScenarioID());
        // The SQL builder takes a 32-bit ID.
        const int32_t id = static_cast<int32_t>(number);
        bool found = false;
        // A read-only snapshot checks that the scenario still exists before the wizard opens; a
        // lock ends the command with a message.
        if (!Telling("be edited", [&] {
                dao::RecordsetPtr rs =
                    OpenDatabase()->OpenRecordset(store::GetScenOptionSQL(id), dao::dbOpenSnapshot, dao::dbReadOnly);
                found = !rs->Eof();
                rs->Close();
            }))
            return;
        if (!found) {
            Message("Scenario not found: " + info->ScenarioID());
            return;
        }
        wizard_.reset();
        WizardOutcome outcome = RunEditScenarioWizard(number, startPage, this);
        wizard_ = outcome.wizard;
        // Only Save and Run goes on; any other outcome leaves the reload to the caller.
        if (outcome.result != wizard::kSaveAndRunResult) return;
        // Draws the form at once, before the run starts.
        repaint();
        // The scenario the wizard saved, whichever row the list shows chosen now.
        RunCurrentScenario(outcome.scenarioId, outcome.replaceAgreed, outcome.shown);
    });
}

void frmStatMain::SelectOption(QButtonGroup* group, int index) {
    QAbstractButton* button = group->button(index);
    // An id with no button does nothing.
    if (!button) return;
    button->setChecked(true);
    // setChecked does not emit idClicked, so the group's handler is called directly, which sets
    // scenType_ and reloads.
    if (group == optParAnalysisType_) optParAnalysisType_Click(index);
    if (group == optGroupAnalysistype_) optGroupAnalysistype_Click(index);
    if (group == optNonParAnalysisType_) optNonParAnalysisType_Click(index);
}

void frmStatMain::SetOptionCalcType(const std::string& analysisName) {
    Guarded("frmStatMain:SetOptionCalcType", [this, &analysisName] {
        struct Choice {
            QButtonGroup* group;
            int first;
            int then;
        };
        std::optional<Choice> choice;
        const std::array<std::pair<const char*, QButtonGroup*>, 3> families = {
            {{"P", optParAnalysisType_}, {"G", optGroupAnalysistype_}, {"N", optNonParAnalysisType_}}};
        for (const auto& [family, group] : families) {
            const auto analyses = FamilyAnalyses(family);
            // When a name occurs in more than one family, the last match found wins.
            for (int i = 0; i < int(analyses.size()); ++i) {
                if (analysisName != analyses[i]->subType) continue;
                // The non-parametric group starts from its first analysis, except for that analysis itself.
                const int first = std::string_view(family) == "N" && i > 0 ? 2 : 1;
                choice = Choice{group, first, i + 2};
            }
        }
        if (!choice) return;
        SelectOption(choice->group, choice->first);
        SelectOption(choice->group, choice->then);
    });
}

// --- housekeeping -------------------------------------------------------------------

void frmStatMain::DuplicateCurrentScenario() {
    Guarded("frmStatMain:DuplicateCurrentScenario", [this] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        if (!info) {
            Message("Please select a scenario from the list to duplicate");
            return;
        }
        if (RefuseReadOnlyDatabase() || RefuseLockedDatabase("be duplicated")) return;
        frmDuplicate dialog(this);
        dialog.ScenarioID(NumberOf(info->ScenarioID()));
        // The dialog is shown only if it could read the chosen scenario.
        if (dialog.ScenarioOK()) {
            dialog.exec();
        } else {
            Message("Error retrieving current scenario information");
        }
    });
}

void frmStatMain::DeleteCurrentScenario() {
    Guarded("frmStatMain:DeleteCurrentScenario", [this] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        if (!info) {
            // As Run, Edit and Duplicate say: a key pressed on an empty choice is answered.
            Message("Please select a scenario from the list");
            return;
        }
        if (RefuseReadOnlyDatabase() || RefuseLockedDatabase("be deleted")) return;
        // The scenario as the question names it: the delete removes that one or nothing.
        const long number = NumberOf(info->ScenarioID());
        std::optional<store::StoredScenario> chosen;
        // The stored scenario is reread so the question names its current description. It is then
        // passed to the delete, which removes that version or nothing.
        if (!Telling("be deleted", [&] { chosen = store::ReadStoredScenario(OpenDatabase(), number); })) return;
        if (!chosen) {
            Message("Scenario #" + info->ScenarioID() +
                    " is no longer in the database: another program deleted it.\r\n\r\nNothing was deleted.");
            return;
        }
        const std::string description = chosen->Text("Scenario_Description");
        std::string question = "Are you sure you want to permanently delete Scenario #" + info->ScenarioID();
        if (!description.empty()) question += "\r\n (" + description + ")";
        question += "?";
        if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion, program::kAppTitle) != ui::vbYes) return;
        // The hourglass is shown for the rest of the scope, during the delete.
        CHourglass hourglass;
        hourglass.Value(true);
        DeleteScenario(number, &*chosen);
    });
}

void frmStatMain::DeleteScenario(long ScenarioID, const store::StoredScenario* expected) {
    Guarded("frmStatMain:DeleteScenario", [this, ScenarioID, expected] {
        const dao::DatabasePtr db = OpenDatabase();
        bool deleted = false;
        std::optional<store::StoredScenario> now;
        if (!Telling("be deleted", [&] {
                // The store fills `now` with the scenario as currently found when it does not
                // delete.
                deleted = store::DeleteScenario(store::CurrentWorkspace(), db, ScenarioID, expected, &now);
            }))
            return;
        // Not deleted: the user sees the expected state beside the current one, or null when the
        // scenario is gone. *expected is read here, so it must point at a scenario.
        if (!deleted) {
            TellScenarioChanged(ScenarioID, *expected, now ? &*now : nullptr, "Nothing was deleted.");
            return;
        }
        // Set only on success; RestoreSelection uses it to choose the neighbouring row instead of
        // posting a note.
        deletedId_ = QString::number(ScenarioID);
    });
}

void frmStatMain::ViewDataTable() {
    Guarded("frmStatMain:ViewDataTable", [this] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        if (!info) return;
        // The table name is sent as the row gives it.
        emit GridRequested("Input Data Table", QString::fromStdString(info->Table()));
    });
}

void frmStatMain::ViewOutputTable1() {
    Guarded("frmStatMain:ViewOutputTable1", [this] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        // A row with no first output table requests nothing.
        if (!info || info->OutputTable1().empty()) return;
        emit GridRequested("Scenario Output Table", QString::fromStdString(info->OutputTable1()));
    });
}

void frmStatMain::ViewOutputTable2() {
    Guarded("frmStatMain:ViewOutputTable2", [this] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        // A row with no second output table requests nothing.
        if (!info || info->OutputTable2().empty()) return;
        emit GridRequested("Scenario Output Table 2", QString::fromStdString(info->OutputTable2()));
    });
}

void frmStatMain::GenerateCode() {
    Guarded("frmStatMain:GenerateCode", [this] {
        std::optional<CScenarioInfo> info = GetScenarioInfo();
        if (!info) return;
        frmGenerateCode dialog(this);
        // Copies the chosen row's fields into the dialog; the database path is left empty.
        dialog.ScenarioInfo({.ScenarioID = info->ScenarioID(),
                             .Desc = info->Desc(),
                             .Table = info->Table(),
                             .OutputTable1 = info->OutputTable1(),
                             .OutputTable2 = info->OutputTable2(),
                             .DatabasePath = {}});
        dialog.exec();
    });
}
