/*
 * Shows plain messages for database conditions a user meets in the normal course, and checks the
 * file before a command changes it. Guarded hands each caught error to ShowExpectedCondition,
 * which picks a message by the error number and, for a lock, by the error's type; anything it does
 * not recognise goes to the error stack's report. RefuseReadOnlyDatabase and RefuseLockedDatabase
 * are asked before a change, and each returns true only after telling the user why nothing will be
 * done. The application's notify runs every event through GuardedQuiet.
 */
#include "services/ErrorBoundary.h"

#include "CurrentDatabase.h"
#include "ScenarioCatalogue.h"
#include "shell/ProgramInfo.h"
#include "dao/Dao.h"
#include "ui/UiServices.h"

namespace {

std::string CurrentName() {
    dao::DatabasePtr db = store::CurrentDatabase();
    // With no database open the name is empty, not a pair of quotes.
    return db ? "'" + db->Name() + "'" : "";
}

void Tell(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, program::kAppTitle); }

// Another program read the file past the wait for it, so a change could not
// be written: said as a reader, never as a lock of a writer's.
std::string BeingReadText(const std::string& couldNot) {
    return "Another program is reading the database " + CurrentName() + " and did not finish in time, so " + couldNot +
           ".\r\n\r\nNothing was changed. Try again when the other program has finished reading.";
}

std::string ReadOnlyText() {
    return "The database " + CurrentName() + " is read-only: it can be looked at, but not changed.\r\n\r\n" +
           "Nothing was changed.";
}

}  // namespace

bool ShowExpectedCondition(const vb::VbError& e) {
    switch (e.Number()) {
        case dao::err::kLocked:
            // A kLocked error that is a FileBeingRead comes from a reader that outlasted the wait;
            // any other kLocked is a writer's lock.
            if (dynamic_cast<const dao::FileBeingRead*>(&e)) {
                Tell(BeingReadText("this change could not be made"));
                return true;
            }
            Tell("The database " + CurrentName() +
                 " is being changed by another program, which holds it locked, so this change could not be made."
                 "\r\n\r\nTry again when the other program is done.");
            return true;
        case dao::err::kReadOnly:
            // A file moved away under the program is not one that cannot be written.
            Tell(dynamic_cast<const dao::FileMoved*>(&e) ? e.Description() : ReadOnlyText());
            return true;
        case dao::err::kDiskFull:
            Tell("There is not enough space on the disk to save the change to the database " + CurrentName() +
                 ", so it was not saved.\r\n\r\nFree some space on the disk and try again.");
            return true;
        case dao::err::kUnrecognizedFormat:
            Tell(e.Description());
            return true;
        // False leaves the error to Guarded, which passes it to HandleError as unexpected.
        default:
            return false;
    }
}

void TellScenarioChanged(long id, const store::StoredScenario& before, const store::StoredScenario* now,
                         const std::string& nothingDone) {
    const std::string scenario = "Scenario #" + std::to_string(id);
    // A null `now` means the scenario's number is no longer in the file.
    if (!now) {
        Tell(scenario + " is no longer in the database: another program deleted it since you chose it.\r\n\r\n" +
             nothingDone);
        return;
    }
    Tell(scenario + " was changed by another program since you chose it: " + store::ChangeText(before, *now) +
         ".\r\n\r\n" + nothingDone + " Look at the scenario in the list again before you choose what to do with it.");
}

bool RefuseReadOnlyDatabase() {
    dao::DatabasePtr db = store::CurrentDatabase();
    // Nothing is refused when no database is open or when it can be written.
    if (!db || db->Updatable()) return false;
    Tell(ReadOnlyText());
    return true;
}

void TellLocked(const std::string& what, const vb::VbError* cause) {
    if (dynamic_cast<const dao::FileBeingRead*>(cause)) {
        Tell(BeingReadText("the scenario could not " + what));
        return;
    }
    Tell("The database " + CurrentName() + " is locked by another program, so the scenario cannot " + what +
         " now.\r\n\r\nTry again when the other program is done.");
}

bool RefuseLockedDatabase(const std::string& what) {
    dao::DatabasePtr db = store::CurrentDatabase();
    if (!db || !db->Updatable()) return false;
    // The limit caps how long BeginTrans waits for another program's lock at kLockWaitBeforeMs
    // (250 ms) before it raises kLocked.
    const dao::LockWaitLimit limit(kLockWaitBeforeMs);
    try {
        db->BeginTrans(true);
    } catch (const vb::VbError& e) {
        // Only a lock counts as a refusal; any other error goes on to the caller's boundary.
        if (e.Number() != dao::err::kLocked) throw;
        TellLocked(what);
        return true;
    }
    // Let go of without a commit, which would wait for every program
    // reading the file: a reader keeps no change from being written, and the
    // change's own commit waits for it.
    db->Rollback();
    return false;
}

bool MerivoxApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // If the event's handler throws, `handled` stays false, so the event is reported as not
    // handled.
    GuardedQuiet([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
