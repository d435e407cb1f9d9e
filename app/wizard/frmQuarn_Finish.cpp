/*
 * Builds the last wizard page: it shows the analysis type, edits the scenario description and one
 * or two output table names, and ends the wizard with Back, Cancel, Save or Save and Run. Wiz
 * binds the scenario object on its first non-null call and fills the boxes from it. Blank table
 * names are filled with a settings prefix and the analysis's output stems. A box's text reaches
 * the scenario object when the box loses focus, and each button but Help commits all three boxes
 * before it acts. Save and Run makes every check, and asks about overwriting, before anything is
 * written.
 */
#include "wizard/frmQuarn_Finish.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "CurrentDatabase.h"
#include "ProgramSettings.h"
#include "shell/ProgramInfo.h"
#include "ScenarioSchema.h"
#include "shell/modMerivox.h"
#include "services/ErrorBoundary.h"
#include "services/HelpTopics.h"
#include "services/OverwriteQuestion.h"
#include "ui/UiServices.h"
#include "vb/Conversions.h"
#include "wizard/AnalysisCatalog.h"
#include "wizard/CZantelsPropWiz.h"

namespace {

// A box takes at most what its column holds.
int ColumnSize(std::string_view property) {
    // A property with no column, or with a column whose size is zero or less, gets 255; a column
    // of size 50 caps the box at 50 characters.
    const store::ColumnDef* column = store::PropertyColumn(property);
    return column && column->size > 0 ? column->size : 255;
}

// Makes a named text box whose length is capped by the column of the property it edits, so typed
// text stays within that column's size.
QLineEdit* Box(const char* name, std::string_view property) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setMaxLength(ColumnSize(property));
    return box;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Looks the analysis up by its exact name: the stems come from the store's definition and the
// labels from the catalogue entry with the same id. An unknown name gives four empty strings. Then
// no table name is proposed, and the labels have nothing between "Name for" and "output".
frmQuarn_Finish::OutputNames frmQuarn_Finish::NamesOf(const std::string& calcType) {
    const store::AnalysisDef* a = store::ExactAnalysis(calcType);
    if (!a) return {};
    const catalog::AnalysisEntry& e = catalog::Entry(a->id);
    return {std::string(a->outputStem1), std::string(a->outputStem2), e.outputLabel1, e.outputLabel2};
}

// False unless the analysis has a second-table property and the scenario holds it true. For a
// crosstab, an XType of "A" gives InStr 0 and no second table, while "S" gives 2 and keeps it.
bool frmQuarn_Finish::SecondTableApplies(const CZantelsPropWiz& wiz) {
    const store::AnalysisDef* a = store::ExactAnalysis(wiz.CalcType());
    if (!a || a->secondTable.empty()) return false;
    if (!wiz.GetProperty(a->secondTable).ToBool()) return false;
    // The crosstab's chi-square table also needs a count or sum crosstab:
    // XType within "CS": "C", "S", "CS", or no type at all.
    return a->id != store::Analysis::Crosstab || vb::InStr("CS", wiz.XType()) > 0;
}

frmQuarn_Finish::frmQuarn_Finish(QWidget* parent) : CWizardPage(parent) {
    Guarded("frmQuarn_Finish:Form_Load", [this] {
        setObjectName("frmQuarn_Finish");
        setWindowTitle("Zelk Statistics Output Tables and Description");
        setProperty("HelpContextID", help::kWizardFinish);

        auto* fraAnalysis = new QGroupBox("Analysis");
        fraAnalysis->setObjectName("fraAnalysis");
        auto* Label1 = new QLabel("Analysis Type:");
        Label1->setObjectName("Label1");
        txtAnalysisType_ = new QLineEdit;
        txtAnalysisType_->setObjectName("txtAnalysisType");
        // The analysis type is for display only: it is read only, out of the focus chain, and its
        // base is painted in the button colour.
        txtAnalysisType_->setReadOnly(true);
        txtAnalysisType_->setFocusPolicy(Qt::NoFocus);
        txtAnalysisType_->setBackgroundRole(QPalette::Button);
        QPalette face = txtAnalysisType_->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        txtAnalysisType_->setPalette(face);
        auto* Label2 = new QLabel("Description:");
        Label2->setObjectName("Label2");
        txtDescription_ = Box("txtDescription", "Scenario_Description");
        auto* analysisGrid = new QGridLayout(fraAnalysis);
        analysisGrid->addWidget(Label1, 0, 0);
        analysisGrid->addWidget(txtAnalysisType_, 0, 1);
        analysisGrid->addWidget(Label2, 1, 0);
        analysisGrid->addWidget(txtDescription_, 1, 1);
        analysisGrid->setColumnStretch(1, 1);

        fraOutputTables_ = new QGroupBox("Output Table");
        fraOutputTables_->setObjectName("fraOutputTables");
        lblTable1_ = new QLabel("Output Table Name:");
        lblTable1_->setObjectName("lblScenario_Output_Table1_Name");
        // Both table boxes start with generic captions; Wiz replaces them with the analysis's own
        // output labels.
        txtTable1_ = Box("txtScenario_Output_Table1_Name", "OutputTable1");
        lblTable2_ = new QLabel("Output Table &2 Name:");
        lblTable2_->setObjectName("lblScenario_Output_Table2_Name");
        txtTable2_ = Box("txtScenario_Output_Table2_Name", "OutputTable2");
        lblTable1_->setBuddy(txtTable1_);
        lblTable2_->setBuddy(txtTable2_);
        auto* tablesLayout = new QVBoxLayout(fraOutputTables_);
        tablesLayout->addWidget(lblTable1_);
        tablesLayout->addWidget(txtTable1_);
        tablesLayout->addWidget(lblTable2_);
        tablesLayout->addWidget(txtTable2_);
        tablesLayout->addStretch();

        // The page filters these three boxes: focus coming in selects the text, and focus going
        // out writes it to the scenario object (eventFilter, BoxLeft).
        for (QLineEdit* box : {txtDescription_, txtTable1_, txtTable2_}) box->installEventFilter(this);

        auto* nav = new QHBoxLayout;
        // Indices 0 to 4 are the cases NavClicked switches on: Help, Back, Cancel, Save, Save and
        // Run.
        AddNavButton(nav, 0, "Help");
        nav->addStretch();
        AddNavButton(nav, 1, "< &Back");
        AddNavButton(nav, 2, "Cancel");
        AddNavButton(nav, 3, "&Save");
        AddNavButton(nav, 4, "Save and &Run");

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(fraAnalysis);
        layout->addWidget(fraOutputTables_, 1);
        layout->addLayout(nav);
        setFixedSize(520, 330);
    });
}

frmQuarn_Finish::~frmQuarn_Finish() {
    // Only the binding is dropped; the scenario object is not deleted here.
    Guarded("frmQuarn_Finish:Form_Unload", [this] { wiz_ = nullptr; });
}

void frmQuarn_Finish::Wiz(CZantelsPropWiz* wiz) {
    Guarded("frmQuarn_Finish:Set Wiz", [&] {
        // Only the first non-null call binds. A later call with another object still fills the
        // page from the first one, and with no bound object the page stays as built.
        if (!wiz_) wiz_ = wiz;
        if (!wiz_) return;
        txtDescription_->setText(Q(wiz_->Scenario_Description()));
        txtAnalysisType_->setText(Q(wiz_->CalcType()));
        txtTable1_->setText(Q(wiz_->OutputTable1()));
        txtTable2_->setText(Q(wiz_->OutputTable2()));

        const OutputNames names = NamesOf(wiz_->CalcType());
        lblTable1_->setText(Q("Name for " + names.firstLabel + " output table: "));
        lblTable2_->setText(Q("Name for " + names.secondLabel + " output table: "));
        // The second label and box show only while SecondTableApplies holds for the bound
        // scenario.
        const bool second = SecondTableApplies(*wiz_);
        lblTable2_->setVisible(second);
        txtTable2_->setVisible(second);

        const std::string prefix = program::Settings().ReadEntry("OutputTablePrefix", "Brux_");
        // A blank first name gets the prefix and the first stem: a stem S with the default prefix
        // Brux_ gives Brux_S. An analysis with no stem leaves the box empty.
        if (IsBlank(vb::Variant(txtTable1_->text().toStdString())))
            txtTable1_->setText(names.first.empty() ? QString() : Q(prefix + names.first));
        if (second) {
            if (IsBlank(vb::Variant(txtTable2_->text().toStdString())))
                txtTable2_->setText(names.second.empty() ? QString() : Q(prefix + names.second));
            fraOutputTables_->setTitle("Output Tables");
        } else {
            // Without a second table the box is emptied, and CheckBoxes later stores that empty
            // name on a save.
            txtTable2_->clear();
            fraOutputTables_->setTitle("Output Table");
        }
        // Taken after the defaults are filled in, so leaving an untouched box does not mark the
        // scenario changed, even when the box was given a proposed name.
        agreed_[0] = txtDescription_->text();
        agreed_[1] = txtTable1_->text();
        agreed_[2] = txtTable2_->text();
    });
}

bool frmQuarn_Finish::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Selection is posted with a zero timer so it runs after the focus change has been handled,
    // not inside it. The event is always passed on to the base filter, never consumed.
    if (box && FocusEntersBox(box, event)) QTimer::singleShot(0, box, [box] { SelectAllText(box); });
    if (box && event->type() == QEvent::FocusOut) BoxLeft(box);
    return CWizardPage::eventFilter(watched, event);
}

void frmQuarn_Finish::BoxLeft(QLineEdit* box) {
    // Any box other than the description and the first table box counts as the second table box,
    // both for the Guarded name and for the slot.
    const char* name = box == txtDescription_ ? "txtDescription_LostFocus"
                       : box == txtTable1_    ? "txtScenario_Output_Table_Name_LostFocus"
                                              : "txtScenario_Output_Table2_Name_LostFocus";
    Guarded(std::string("frmQuarn_Finish:") + name, [&] {
        if (!wiz_) return;
        const int slot = box == txtDescription_ ? 0 : box == txtTable1_ ? 1 : 2;
        // There are two filters. A text equal to agreed_ is skipped; a new text equal to the
        // scenario's stored value is recorded but marks nothing changed. Only a real difference
        // writes the property and sets Changed.
        if (box->text() == agreed_[slot]) return;
        agreed_[slot] = box->text();
        const std::string text = box->text().toStdString();
        if (box == txtDescription_ && text != wiz_->Scenario_Description()) {
            wiz_->Scenario_Description(text);
            wiz_->Changed(true);
        } else if (box == txtTable1_ && text != wiz_->OutputTable1()) {
            wiz_->OutputTable1(text);
            wiz_->Changed(true);
        } else if (box == txtTable2_ && text != wiz_->OutputTable2()) {
            wiz_->OutputTable2(text);
            wiz_->Changed(true);
        }
    });
}

void frmQuarn_Finish::CommitBoxes() {
    // Runs the focus-out logic for all three boxes, so text typed in the box that still has focus
    // is taken before a button acts.
    for (QLineEdit* box : {txtDescription_, txtTable1_, txtTable2_}) BoxLeft(box);
}

bool frmQuarn_Finish::RefuseFieldsUnread() {
    // Stops a save when FieldsReadNow reports false, showing TellLocked's message for "be saved";
    // a true result means the save was refused.
    if (wiz_->FieldsReadNow()) return false;
    TellLocked("be saved");
    return true;
}

bool frmQuarn_Finish::CheckBoxes() {
    // All three texts are written without the agreed_ comparison, then the final check and the
    // column check run. The table names CheckFinal hands back are not used here.
    wiz_->Scenario_Description(txtDescription_->text().toStdString());
    wiz_->OutputTable1(txtTable1_->text().toStdString());
    wiz_->OutputTable2(txtTable2_->text().toStdString());
    std::string table1, table2;
    if (!wiz_->CheckFinal(this, table1, table2)) return false;
    // A value its column would refuse is named here, before anything is written.
    std::string property;
    const std::string problem = wiz_->CheckColumnValues(property);
    if (!problem.empty()) {
        ui::MsgBox(problem, ui::vbOKOnly, program::kAppTitle);
        return false;
    }
    return true;
}

bool frmQuarn_Finish::CheckExistingTableNames(std::vector<std::string>& agreed) {
    // go stays false when AgreeToOverwrite declines or the Guarded body does not finish. On
    // agreement, the existing tables the user accepted are handed out through agreed.
    bool go = false;
    Guarded("frmQuarn_Finish:CheckExistingTableNames", [&] {
        const std::string first = txtTable1_->text().toStdString();
        const std::string second = txtTable2_->text().toStdString();
        std::vector<std::string> existing;
        if (!AgreeToOverwrite(store::CurrentDatabase(), first, second, {}, &existing)) return;
        // Nothing is dropped here: the run replaces the tables once the scenario is saved.
        agreed = std::move(existing);
        go = true;
    });
    return go;
}

void frmQuarn_Finish::NavClicked(int index) {
    Guarded("frmQuarn_Finish:cmdNav_Click", [&] {
        if (!wiz_) return;
        // Every button but Help commits the boxes first, so Changed reflects the latest text
        // before Cancel asks or Save decides.
        if (index != 0) CommitBoxes();
        switch (index) {
            case 0:
                ShowPageHelp();
                return;
            case 1:
                NavResult(wizard::kBack);
                hide();
                return;
            case 2:
                // Cancel asks only when the scenario has changes; any answer but Yes leaves the
                // page open.
                if (wiz_->Changed() &&
                    ui::MsgBox("You have made changes to this scenario. Are you sure you want to exit?",
                               ui::vbYesNo | ui::vbQuestion, program::kAppTitle) != ui::vbYes)
                    return;
                NavResult(wizard::kNext);
                hide();
                return;
            case 3: {
                // Save writes a changed scenario, and always a new one; under
                // another program's lock it says so at once, as the list's
                // commands do. An edited scenario another program changed or
                // deleted meanwhile is named first, edited or not.
                if (RefuseLockedDatabase("be saved") || !wiz_->AgreeToChangeElsewhere("Nothing was saved.")) return;
                // A scenario is written when it has changed or was never stored (ID 0); an
                // unchanged stored one closes without writing. The checks short-circuit: an unread
                // field list stops before CheckBoxes, and a failed check stops before
                // PostScenario.
                const bool save = wiz_->Changed() || wiz_->Scenario_ID() == 0;
                if (save && (RefuseFieldsUnread() || !(CheckBoxes() && wiz_->PostScenario()))) return;
                NavResult(wizard::kNext);
                hide();
                return;
            }
            case 4: {
                // Save and Run: another program's change to the scenario, the
                // page's checks, then the question about output tables that
                // exist, all before anything is written; the run then replaces
                // the tables without asking again. A file that cannot be
                // written is refused first: it can be neither saved to nor run into.
                if (RefuseReadOnlyDatabase()) return;
                // The lock message says "be saved" when a save will happen and "run" when only a
                // run will.
                if (RefuseLockedDatabase(wiz_->Changed() || wiz_->Scenario_ID() == 0 ? "be saved" : "run")) return;
                if (!wiz_->AgreeToChangeElsewhere("Nothing was saved or run.")) return;
                const bool save = wiz_->Changed() || wiz_->Scenario_ID() == 0;
                if (save && (RefuseFieldsUnread() || !CheckBoxes())) return;
                std::string table1, table2;
                // Without a save CheckBoxes is skipped, so the final check runs here on its own.
                if (!save && !wiz_->CheckFinal(this, table1, table2)) return;
                std::vector<std::string> agreed;
                if (!CheckExistingTableNames(agreed)) return;
                // The scenario run is the one the page showed: written now, or
                // still as it was read.
                if (save ? !wiz_->PostScenario() : !wiz_->StillAsShown("Nothing was run.")) return;
                // The agreed names go to the scenario object only after the scenario is written or
                // confirmed as still shown.
                wiz_->ReplaceAgreed(std::move(agreed));
                NavResult(wizard::kSaveAndRun);
                hide();
                return;
            }
            default:
                return;
        }
    });
}
