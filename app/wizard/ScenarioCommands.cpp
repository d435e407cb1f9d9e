// New and Edit of the scenario list: fill a scenario object (a new
// scenario's values, or a stored scenario's rows) and run the wizard on it.
#include "wizard/ScenarioCommands.h"

#include <optional>

#include "CurrentDatabase.h"
#include "ErrorStack.h"
#include "shell/ProgramInfo.h"
#include "ScenarioCatalogue.h"
#include "ScenarioQueries.h"
#include "services/ErrorBoundary.h"
#include "ui/UiServices.h"
#include "vb/VbError.h"
#include "wizard/CZantelsPropWiz.h"

namespace {

// Copies the object's number, analysis name, family letter, agreed replacements and stored state
// into the outcome; a null object leaves those at their defaults.
WizardOutcome Outcome(long result, const std::shared_ptr<CZantelsPropWiz>& wiz) {
    WizardOutcome out;
    out.result = result;
    out.wizard = wiz;
    if (wiz) {
        out.scenarioId = wiz->Scenario_ID();
        out.calcType = wiz->CalcType();
        out.scenarioType = wiz->Scenario_Type();
        out.replaceAgreed = wiz->ReplaceAgreed();
        out.shown = wiz->Stored();
    }
    return out;
}

}  // namespace

WizardOutcome RunNewScenarioWizard(const std::string& familyLetter, const std::string& analysisName, QWidget* parent) {
    WizardOutcome out;
    Guarded("RunNewScenarioWizard", [&] {
        auto wiz = std::make_shared<CZantelsPropWiz>();
        wiz->SetNewScenario(familyLetter, analysisName);
        // The outcome holds the object with result 0 before the wizard runs, so if ShowStatWizard
        // raises, `out` still carries the scenario as it was filled.
        out = Outcome(0, wiz);
        const long result = wiz->ShowStatWizard(wizard::kAnalysisPage, parent);
        out = Outcome(result, wiz);
    });
    return out;
}

WizardOutcome RunEditScenarioWizard(long scenarioId, long startPage, QWidget* parent) {
    WizardOutcome out;
    Guarded("RunEditScenarioWizard", [&] {
        dao::DatabasePtr db = store::CurrentDatabase();
        if (!db) vb::Raise(vb::err::kObjectVariableNotSet, "No database is open.");
        const int32_t id = static_cast<int32_t>(scenarioId);
        // The row and the scenario as stored, read at one moment: the save
        // checks against it that no other program changed the scenario meanwhile.
        std::optional<dao::WorkspaceTransaction> reading;
        // The transaction is opened only when a workspace exists, so that the joined row and the
        // stored state are read at one moment; without a workspace, both reads run outside any
        // transaction.
        if (dao::WorkspacePtr ws = store::CurrentWorkspace()) reading.emplace(ws);
        dao::RecordsetPtr row = db->OpenRecordset(store::GetScenOptionSQL(id), dao::dbOpenSnapshot, dao::dbReadOnly);
        dao::RecordsetCloser closer(row);
        // No row for the number: the record set is closed and the reading transaction ended before
        // the message, so neither stays open while the message box waits.
        if (row->Eof()) {
            row->Close();
            if (reading) reading->Commit();
            ui::MsgBox("Scenario not found: " + std::to_string(scenarioId), ui::vbOKOnly, program::kAppTitle);
            return;
        }
        auto wiz = std::make_shared<CZantelsPropWiz>();
        wiz->Scenario_ID(id);
        const std::vector<std::string> unread = wiz->LoadScenario(row);
        row->Close();
        // This read is inside the same transaction as the row, so Stored matches the state the
        // loaded values came from; the save later compares against it.
        wiz->Stored(store::ReadStoredScenario(db, id));
        if (reading) reading->Commit();
        if (!unread.empty()) {
            std::string names;
            // The unread column names are joined with ", ": two entries such as "A" and "B" give
            // "A, B".
            for (const std::string& name : unread) names += (names.empty() ? "" : ", ") + name;
            ui::MsgBox("These options of the scenario could not be read and show the values of a new scenario "
                       "instead: " +
                           names + ". Saving the scenario stores the values shown.",
                       ui::vbOKOnly | ui::vbExclamation, program::kAppTitle);
        }
        // This is set for the same reason as in New: a wizard that raises still leaves the loaded
        // object in the outcome.
        out = Outcome(0, wiz);
        const long result = wiz->ShowStatWizard(startPage, parent);
        out = Outcome(result, wiz);
    });
    return out;
}
