// The check that an opened database holds the scenario tables, the question
// to the user, and creation of the missing tables as one unit.
#include <gtest/gtest.h>

#include "ScenarioSchema.h"
#include "ScenarioTables.h"
#include "StoreFixture.h"

namespace {

const char* const kQuestion =
    "This is the first time you have opened this database for use with Quantara.\r\n\r\n"
    "The Scenario information tables must be created in your database in order for Quantara to work. \r\n\r\n"
    "Would you like to add the Quantara scenario tables to this database?";

// Builds on StoreTest, which supplies db_, ui_, Reopen and ErrStack. ui_.boxes collects the
// message boxes shown, pointerHistory collects the pointer shapes set, and Script gives the
// answers that later boxes return.
class CheckTablesTest : public StoreTest {
protected:
    // Refreshes the TableDefs collection before counting, so tables created or dropped through
    // other calls since it was last read are counted. An empty database counts 0 here, as the
    // tests that answer no expect.
    int TableCount() {
        db_->TableDefs()->Refresh();
        return db_->TableDefs()->Count();
    }
    // True only when each of the three scenario tables is found by the fixture's HasTable.
    bool HasAllThree() {
        return HasTable("usysQuarnScenarios") && HasTable("usysQuarnOptions") && HasTable("usysQuarnFields");
    }
    // The ASSERT stops the test when no box was shown, so the reads of element 0 never run on an
    // empty list. Only the first box is checked, so callers check the box count themselves.
    void ExpectQuestionAsked() {
        ASSERT_FALSE(ui_.boxes.empty());
        EXPECT_EQ(ui_.boxes[0].prompt, kQuestion);
        EXPECT_EQ(ui_.boxes[0].style, 36);
        EXPECT_EQ(ui_.boxes[0].title, "Initialize Database");
    }
};

// CreateScenarioTables lays the tables down first, and ui_.Reset clears what that step recorded.
// The check must then ask nothing, leave the pointer alone, add no table and leave no error frame
// behind.
TEST_F(CheckTablesTest, AllThreePresentPassesSilently) {
    ASSERT_TRUE(store::CreateScenarioTables());
    ui_.Reset();
    EXPECT_TRUE(store::CheckQuarnTables());
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_TRUE(ui_.pointerHistory.empty());
    EXPECT_EQ(TableCount(), 3);
    EXPECT_EQ(ErrStack().Depth(), 0);
}

// Each table is built from a copy of its schema with the first two letters of its name
// upper-cased, e.g. usysQuarnScenarios becomes USysQuarnScenarios. The check therefore has to find
// the tables without regard to letter case.
TEST_F(CheckTablesTest, TablesUnderOtherLetterCasePass) {
    for (const store::TableSchema* schema :
         {&store::ScenariosSchema(), &store::OptionsSchema(), &store::FieldsSchema()}) {
        store::TableSchema renamed = *schema;
        std::string name(schema->name);
        name[0] = 'U';
        name[1] = 'S';
        renamed.name = name;
        store::BuildTable(*db_, renamed);
    }
    EXPECT_TRUE(store::CheckQuarnTables());
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(TableCount(), 3);
}

// With vbNo scripted, the check returns false after exactly one box and creates nothing. Reopen
// shows that nothing reached the file either.
TEST_F(CheckTablesTest, AnsweredNoLeavesTheDatabaseUntouched) {
    ui_.Script(ui::vbNo);
    EXPECT_FALSE(store::CheckQuarnTables());
    ExpectQuestionAsked();
    EXPECT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(TableCount(), 0);
    Reopen();
    EXPECT_EQ(TableCount(), 0);
    EXPECT_EQ(ErrStack().Depth(), 0);
}

// With vbYes scripted, the pointer goes to the hourglass and back to the default around the
// creation, in that order. Reopen then reads the tables from the file, and the error stack ends
// empty with error number 0.
TEST_F(CheckTablesTest, AnsweredYesCreatesAllThreeUnderTheBusyPointer) {
    ui_.Script(ui::vbYes);
    EXPECT_TRUE(store::CheckQuarnTables());
    ExpectQuestionAsked();
    EXPECT_EQ(ui_.boxes.size(), 1u);  // no error box
    EXPECT_EQ(ui_.pointerHistory, (std::vector<int>{ui::vbHourglass, ui::vbDefault}));
    Reopen();
    EXPECT_TRUE(HasAllThree());
    EXPECT_EQ(TableCount(), 3);
    EXPECT_EQ(ErrStack().Depth(), 0);
    EXPECT_EQ(ErrStack().ErrNumber(), 0);
    // A second opening finds them.
    ui_.Reset();
    // After Reset, a second check finds all three tables and asks nothing.
    EXPECT_TRUE(store::CheckQuarnTables());
    EXPECT_TRUE(ui_.boxes.empty());
}

// Answering yes must add the two missing tables without rebuilding the existing one, so the row
// inserted here survives the reopen.
TEST_F(CheckTablesTest, PartialSetIsCompletedAndExistingRowsKept) {
    // Only the scenarios table, with a scenario in it.
    store::BuildTable(*db_, store::ScenariosSchema());
    db_->Execute("INSERT INTO usysQuarnScenarios (Scenario_Description, MissingType) VALUES ('kept', '0')");
    ui_.Script(ui::vbYes);
    EXPECT_TRUE(store::CheckQuarnTables());
    ExpectQuestionAsked();
    EXPECT_EQ(ui_.boxes.size(), 1u);
    Reopen();
    EXPECT_TRUE(HasAllThree());
    dao::RecordsetPtr rs = db_->OpenRecordset("usysQuarnScenarios", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields("Scenario_Description")->Value().ToString(), "kept");
    // The tables made now carry their descriptions.
    EXPECT_EQ(db_->TableDefs()
                  ->Item("usysQuarnFields")
                  ->Fields("FieldDef_Name")
                  ->Properties()
                  ->Item("Description")
                  ->Value()
                  .ToString(),
              "Field Name");
}

// Scenarios and fields are present and options, the middle one, is missing. The created options
// table must have exactly as many columns as OptionsSchema declares.
TEST_F(CheckTablesTest, MissingMiddleTableIsCompleted) {
    store::BuildTable(*db_, store::ScenariosSchema());
    store::BuildTable(*db_, store::FieldsSchema());
    ui_.Script(ui::vbYes);
    EXPECT_TRUE(store::CheckQuarnTables());
    Reopen();
    EXPECT_TRUE(HasAllThree());
    EXPECT_EQ(db_->TableDefs()->Item("usysQuarnOptions")->Fields()->Count(),
              int32_t(store::OptionsSchema().columns.size()));
}

TEST_F(CheckTablesTest, AUsersTableOrViewUnderAScenarioTableNameIsToldAndNothingWritten) {
    // Another program's table under the scenarios table's name, with its own
    // rows, and its saved query under the fields table's name.
    dao::DatabasePtr theirs = workspace_->OpenDatabase(path_);
    theirs->Execute("CREATE TABLE [usysQuarnScenarios] ([id] LONG, [note] TEXT)");
    theirs->Execute("INSERT INTO [usysQuarnScenarios] VALUES (7, 'mine')");
    theirs->CreateQueryDef("usysQuarnFields", "SELECT 1 AS One");
    db_->TableDefs()->Refresh();
    db_->QueryDefs()->Refresh();
    ui_.Script(ui::vbYes);
    // Even with yes scripted, the check returns false and shows one warning box listing both
    // conflicts. The message names the first four missing columns and counts the rest as "and 17
    // more".
    EXPECT_FALSE(store::CheckQuarnTables());
    ASSERT_EQ(ui_.boxes.size(), 1u);  // no question: nothing would be added
    const std::string& said = ui_.boxes[0].prompt;
    EXPECT_NE(said.find("The table 'usysQuarnScenarios' is not one of Quantara's scenario tables: it lacks the "
                        "columns Scenario_ID, SortOrder, Scenario_Description, Scenario_Analysis_Type and 17 more."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("'usysQuarnFields' is a saved query (a view)"), std::string::npos) << said;
    EXPECT_NE(said.find("Nothing was changed."), std::string::npos);
    EXPECT_EQ(ui_.boxes[0].style, ui::vbOKOnly | ui::vbExclamation);
    EXPECT_EQ(ErrStack().ErrNumber(), 0);
    EXPECT_EQ(ErrStack().Depth(), 0);

    // The other connection finds its rows and nothing beside them; the file is not locked.
    theirs->TableDefs()->Refresh();
    // A count of 1 on the other connection shows that nothing was created beside its own table;
    // the saved query is not counted as a table.
    EXPECT_EQ(theirs->TableDefs()->Count(), 1);
    dao::RecordsetPtr rows = theirs->OpenRecordset("SELECT * FROM [usysQuarnScenarios]", dao::dbOpenSnapshot);
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->Fields("note")->Value().ToString(), "mine");
    rows->Close();
    // This insert through the other connection must succeed, which shows the check left the file
    // writable.
    theirs->Execute("INSERT INTO [usysQuarnScenarios] VALUES (8, 'more')");

    // Once the names are free again, the tables are added.
    theirs->QueryDefs()->Delete("usysQuarnFields");
    theirs->Execute("DROP TABLE [usysQuarnScenarios]");
    theirs->Close();
    Reopen();
    ui_.Reset();
    ui_.Script(ui::vbYes);
    EXPECT_TRUE(store::CheckQuarnTables());
    EXPECT_TRUE(HasAllThree());
}

// Building a table that exists returns false and shows one error box. It records kTableExists
// under the procedure name BuildScenarioTable, pops its error frame (depth 0), and the table count
// stays 1.
TEST_F(CheckTablesTest, BuildingAnExistingTableIsReportedAndFalse) {
    ASSERT_TRUE(store::BuildScenarioTable());
    EXPECT_FALSE(store::BuildScenarioTable());
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ErrStack().ErrNumber(), dao::err::kTableExists);
    EXPECT_EQ(ErrStack().ErrProcedure(), "BuildScenarioTable");
    EXPECT_EQ(ErrStack().Depth(), 0);
    EXPECT_EQ(TableCount(), 1);
}

// With no current database, the check reports kObjectVariableNotSet under its own procedure name
// in a single box, before any question is asked.
TEST_F(CheckTablesTest, NoCurrentDatabaseIsReportedAndFalse) {
    store::ClearCurrentDatabase();
    EXPECT_FALSE(store::CheckQuarnTables());
    ASSERT_EQ(ui_.boxes.size(), 1u);  // the error, no question
    EXPECT_EQ(ErrStack().ErrNumber(), vb::err::kObjectVariableNotSet);
    EXPECT_EQ(ErrStack().ErrProcedure(), "CheckQuarnTables");
    EXPECT_EQ(ErrStack().Depth(), 0);
}

}  // namespace
