// Tables, fields, indexes and properties: creation, reading back, and the
// rules they carry, enforced alike for record sets and SQL.
#include "DaoTestSupport.h"

using namespace dao;
using daotest::ErrorOf;

namespace {

class TableDefTest : public daotest::DaoTest {
protected:
    // A table of the kind the scenario store lays down.
    void MakeScenarioLike(const DatabasePtr& db) {
        auto td = db->CreateTableDef("usysScen");
        auto f = td->CreateField("Scenario_ID", dbLong);
        f->Attributes(dbAutoIncrField);
        td->Fields()->Append(f);
        td->Fields()->Append(td->CreateField("SortOrder", dbInteger));
        f = td->CreateField("Description", dbText, 255);
        f->AllowZeroLength(false);
        td->Fields()->Append(f);
        f = td->CreateField("Kind", dbText, 1);
        f->AllowZeroLength(false);
        f->DefaultValue("P");
        td->Fields()->Append(f);
        f = td->CreateField("InputName", dbText, 64);
        f->AllowZeroLength(true);
        td->Fields()->Append(f);
        td->Fields()->Append(td->CreateField("Created", dbDate));
        td->Fields()->Append(td->CreateField("MissingLow", dbDouble));
        f = td->CreateField("Flag", dbBoolean);
        f->DefaultValue("True");
        td->Fields()->Append(f);
        f = td->CreateField("Width", dbDouble);
        f->ValidationRule("Is Null Or >0");
        f->ValidationText("Interval Width must be greater than zero");
        td->Fields()->Append(f);
        f = td->CreateField("Rank", dbInteger);
        f->DefaultValue("5");
        td->Fields()->Append(f);
        auto ix = td->CreateIndex("PrimaryKey");
        ix->Fields()->Append(ix->CreateField("Scenario_ID"));
        ix->Primary(true);
        td->Indexes()->Append(ix);
        auto ix2 = td->CreateIndex("IX_Kind");
        ix2->Fields()->Append(ix2->CreateField("Kind"));
        ix2->Fields()->Append(ix2->CreateField("SortOrder"));
        td->Indexes()->Append(ix2);
        db->TableDefs()->Append(td);
        auto desc = db->TableDefs()->Item("usysScen")->Fields("Kind");
        desc->Properties()->Append(desc->CreateProperty("Description", dbText, "Family of the analysis"));
    }
};

// The table is written, the database is closed, and the file is reopened through DBEngine, so
// every value checked comes from storage and not from objects still in memory.
TEST_F(TableDefTest, EveryPropertyReadsBackAfterReopening) {
    {
        auto db = NewDb();
        MakeScenarioLike(db);
        db->Close();
    }
    auto db = DBEngine().OpenDatabase(Path("t.db"));
    auto tds = db->TableDefs();
    // A count of 1 means only usysScen is listed.
    ASSERT_EQ(tds->Count(), 1);       // the catalog is never listed
    auto td = tds->Item("USYSSCEN");  // names without regard to case
    EXPECT_EQ(td->Name(), "usysScen");
    auto fields = td->Fields();
    ASSERT_EQ(fields->Count(), 10);
    const char* names[] = {"Scenario_ID", "SortOrder",  "Description", "Kind",  "InputName",
                           "Created",     "MissingLow", "Flag",        "Width", "Rank"};
    const int types[] = {dbLong, dbInteger, dbText, dbText, dbText, dbDate, dbDouble, dbBoolean, dbDouble, dbInteger};
    // Sizes in bytes: Long 4, Integer 2, Date and Double 8, Boolean 1; text fields report their
    // declared length.
    const int sizes[] = {4, 2, 255, 1, 64, 8, 8, 1, 8, 2};
    for (int i = 0; i < 10; ++i) {
        auto f = fields->Item(i);
        EXPECT_EQ(f->Name(), names[i]);
        EXPECT_EQ(f->Type(), types[i]) << names[i];
        EXPECT_EQ(f->Size(), sizes[i]) << names[i];
        // Ordinal positions are zero-based and follow Append order.
        EXPECT_EQ(f->OrdinalPosition(), i);
        // Required is false for every field, even Description, which only refuses "" through
        // AllowZeroLength.
        EXPECT_FALSE(f->Required());
    }
    // Attributes is a bit set, so only the autoincrement bit is masked out and compared.
    EXPECT_EQ(td->Fields("scenario_id")->Attributes() & dbAutoIncrField, dbAutoIncrField);
    EXPECT_EQ(td->Fields("SortOrder")->Attributes() & dbAutoIncrField, 0);
    EXPECT_FALSE(td->Fields("Description")->AllowZeroLength());
    EXPECT_TRUE(td->Fields("InputName")->AllowZeroLength());
    EXPECT_EQ(td->Fields("Kind")->DefaultValue(), "P");
    EXPECT_EQ(td->Fields("Flag")->DefaultValue(), "True");
    EXPECT_EQ(td->Fields("Width")->ValidationRule(), "Is Null Or >0");
    EXPECT_EQ(td->Fields("Width")->ValidationText(), "Interval Width must be greater than zero");
    // Text fields defined through CreateField report dbSortGeneral, in contrast to the
    // binary-collated column in ForeignTableTypesAreInferred.
    EXPECT_EQ(td->Fields("Description")->CollatingOrder(), dbSortGeneral);
    // Property names are matched regardless of case.
    EXPECT_EQ(td->Fields("Kind")->Properties()->Item("description")->Value().String(), "Family of the analysis");
    // The property was added to Kind alone, so another field's lookup fails.
    EXPECT_EQ(ErrorOf([&] { td->Fields("InputName")->Properties()->Item("Description"); }), err::kPropertyNotFound);

    auto ixs = td->Indexes();
    ASSERT_EQ(ixs->Count(), 2);
    // Indexes read back in Append order.
    EXPECT_EQ(ixs->Item(0)->Name(), "PrimaryKey");
    EXPECT_TRUE(ixs->Item(0)->Primary());
    EXPECT_EQ(ixs->Item(1)->Name(), "IX_Kind");
    EXPECT_FALSE(ixs->Item(1)->Primary());
    // A non-primary index is not unique unless Unique(true) was set.
    EXPECT_FALSE(ixs->Item(1)->Unique());
    ASSERT_EQ(ixs->Item(1)->Fields()->Count(), 2);
    EXPECT_EQ(ixs->Item(1)->Fields()->Item(1)->Name(), "SortOrder");
}

TEST_F(TableDefTest, DefaultsApplyToNewRows) {
    auto db = NewDb();
    MakeScenarioLike(db);
    // Only Description is given, so every other column takes its default or stays Null.
    db->Execute("INSERT INTO usysScen (Description) VALUES ('x')");
    auto rs = db->OpenRecordset("usysScen");
    EXPECT_EQ(rs->Fields("Kind")->Value().String(), "P");
    EXPECT_EQ(rs->Fields("Flag")->Value().Type(), vb::vbBoolean);
    // Default "True" is stored as a Boolean that reads back as -1.
    EXPECT_EQ(rs->Fields("Flag")->Value().ToLong(), -1);  // True reads back as -1
    EXPECT_EQ(rs->Fields("Rank")->Value().ToLong(), 5);
    // A field with no DefaultValue stays Null.
    EXPECT_TRUE(rs->Fields("MissingLow")->Value().IsNull());
}

TEST_F(TableDefTest, LookupErrorsAndNames) {
    auto db = NewDb();
    MakeScenarioLike(db);
    // A missing name in any collection raises the same kItemNotFound.
    EXPECT_EQ(ErrorOf([&] { db->TableDefs()->Item("NoSuchTable"); }), err::kItemNotFound);
    EXPECT_EQ(ErrorOf([&] { db->QueryDefs()->Item("NoSuchQuery"); }), err::kItemNotFound);
    EXPECT_EQ(ErrorOf([&] { db->TableDefs()->Item("usysScen")->Fields("Nope"); }), err::kItemNotFound);
    // The same table under another case is the same table.
    auto again = db->CreateTableDef("USYSSCEN");
    again->Fields()->Append(again->CreateField("X", dbLong));
    // The clash is found at Append, not at CreateTableDef, because table names ignore case.
    EXPECT_EQ(ErrorOf([&] { db->TableDefs()->Append(again); }), err::kTableExists);
    // Names with control characters are refused before any SQL is built.
    EXPECT_EQ(ErrorOf([&] { db->CreateTableDef(std::string("Tab\tle")); }), err::kInvalidName);
    // A name that would escape quoting is one name the database does not hold.
    EXPECT_EQ(ErrorOf([&] { db->OpenRecordset("x]; DROP TABLE usysScen"); }), err::kNoInputTable);
    // The table still exists, so the odd name was treated as a name and not run as SQL.
    EXPECT_TRUE(db->TableDefs()->Contains("usysScen"));
    // A quote or a bracket in a name is just a character.
    auto q = db->CreateTableDef("Joe's \"Table\" [1]");
    q->Fields()->Append(q->CreateField("Col\"1]", dbText, 10));
    db->TableDefs()->Append(q);
    auto rs = db->OpenRecordset("Joe's \"Table\" [1]");
    rs->AddNew();
    // Field lookup through the record set also ignores case.
    rs->Fields("col\"1]")->Value("v");
    rs->Update();
    // One row, found through an all-lowercase spelling of the name.
    EXPECT_EQ(db->TableDefs()->Item("joe's \"table\" [1]")->RecordCount(), 1);
}

TEST_F(TableDefTest, RulesHoldThroughRecordsetsAndSqlAlike) {
    auto db = NewDb();
    MakeScenarioLike(db);
    auto rs = db->OpenRecordset("usysScen", dbOpenTable);
    // Each attempt starts a new row and fills Description with "ok", so its zero-length rule is
    // met unless Description is the field under test. It then sets one field and calls Update,
    // returning the error number or 0.
    auto tryAdd = [&](const char* field, const vb::Variant& v) {
        return ErrorOf([&] {
            rs->AddNew();
            rs->Fields("Description")->Value("ok");
            rs->Fields(field)->Value(v);
            rs->Update();
        });
    };
    EXPECT_EQ(tryAdd("Description", ""), err::kZeroLength);
    EXPECT_EQ(tryAdd("Kind", "PP"), err::kFieldTooSmall);
    EXPECT_EQ(tryAdd("InputName", ""), 0);  // zero-length allowed there
    try {
        // The result of the 0.0 attempt is dropped. The fresh -1 row that follows has no
        // Description set, and its Update must throw with ValidationText as the description.
        tryAdd("Width", 0.0);
        rs->AddNew();
        rs->Fields("Width")->Value(-1.0);
        rs->Update();
        FAIL() << "validation rule not enforced";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number(), err::kValidationText);
        EXPECT_EQ(e.Description(), "Interval Width must be greater than zero");
    }
    // Drops the failed row still being edited before more attempts.
    rs->CancelUpdate();
    // 40000 is beyond 32767, the top of the two-byte Integer.
    EXPECT_EQ(tryAdd("SortOrder", 40000), err::kNumericOverflow);  // beyond Integer
    EXPECT_EQ(tryAdd("Width", 2.5), 0);
    // Null passes "Is Null Or >0"; 0 and negatives do not.
    EXPECT_EQ(tryAdd("Width", vb::Variant::Null()), 0);  // "Is Null Or >0"

    // The same rules hold when rows come through SQL instead of a record set.
    EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO usysScen (Description) VALUES ('')"); }), err::kZeroLength);
    EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO usysScen (Description, Kind) VALUES ('a', 'toolong')"); }),
              err::kFieldTooSmall);
    EXPECT_EQ(ErrorOf([&] { db->Execute("UPDATE usysScen SET Width = -3"); }), err::kValidationText);
    // -40000 is below -32768.
    EXPECT_EQ(ErrorOf([&] { db->Execute("UPDATE usysScen SET SortOrder = -40000"); }), err::kNumericOverflow);
    // Scenario_ID 1 is expected to be taken already by one of the rows added above, so the primary
    // key refuses it.
    EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO usysScen (Scenario_ID, Description) VALUES (1, 'dup')"); }),
              err::kDuplicateKey);
    // Three rows: InputName "", Width 2.5 and Width Null. Every SQL statement and the 0.0 and -1
    // attempts added nothing.
    EXPECT_EQ(db->TableDefs()->Item("usysScen")->RecordCount(), 3);
}

TEST_F(TableDefTest, UniqueIndexRefusesDuplicatesBothWays) {
    auto db = NewDb();
    // The table has a two-field primary key plus a separate non-unique index on its first field.
    auto td = db->CreateTableDef("Fields");
    td->Fields()->Append(td->CreateField("Scenario_ID", dbLong));
    td->Fields()->Append(td->CreateField("FieldDef_Name", dbText, 64));
    auto pk = td->CreateIndex("PrimaryKey");
    pk->Fields()->Append(pk->CreateField("Scenario_ID"));
    pk->Fields()->Append(pk->CreateField("FieldDef_Name"));
    pk->Primary(true);
    td->Indexes()->Append(pk);
    auto ix = td->CreateIndex("IX_Scenario_ID");
    ix->Fields()->Append(ix->CreateField("Scenario_ID"));
    td->Indexes()->Append(ix);
    db->TableDefs()->Append(td);
    // A second table may have an index of the same name: names are per table.
    auto td2 = db->CreateTableDef("Other");
    td2->Fields()->Append(td2->CreateField("Scenario_ID", dbLong));
    auto ix2 = td2->CreateIndex("IX_Scenario_ID");
    ix2->Fields()->Append(ix2->CreateField("Scenario_ID"));
    td2->Indexes()->Append(ix2);
    db->TableDefs()->Append(td2);

    // With no column list, values fill fields in order: Scenario_ID, then FieldDef_Name.
    db->Execute("INSERT INTO Fields VALUES (1, 'Age')");
    // Text keys compare without regard to case, as Jet's do.
    EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO Fields VALUES (1, 'AGE')"); }), err::kDuplicateKey);
    auto rs = db->OpenRecordset("Fields");
    rs->AddNew();
    rs->Fields(0)->Value(1);
    rs->Fields(1)->Value("age");
    // The record-set path refuses the same case-only duplicate.
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::kDuplicateKey);
    // Cancels the pending row, so only the first insert remains.
    rs->CancelUpdate();
    EXPECT_EQ(db->TableDefs()->Item("Fields")->Indexes()->Count(), 2);
}

TEST_F(TableDefTest, AutoIncrementWithAndWithoutExplicitValues) {
    auto db = NewDb();
    auto td = db->CreateTableDef("Scen");
    auto id = td->CreateField("Scenario_ID", dbLong);
    id->Attributes(dbAutoIncrField);
    td->Fields()->Append(id);
    td->Fields()->Append(td->CreateField("Name", dbText, 20));
    db->TableDefs()->Append(td);

    auto rs = db->OpenRecordset("Scen", dbOpenDynaset);
    rs->AddNew();
    // The next number is assigned at AddNew and can be read before Update.
    EXPECT_EQ(rs->Fields("Scenario_ID")->Value().ToLong(), 1);  // readable before Update
    rs->Fields("Name")->Value("a");
    rs->Update();
    rs->AddNew();
    vb::Variant second = rs->Fields("Scenario_ID")->Value();
    rs->Fields("Name")->Value("b");
    rs->Update();
    EXPECT_EQ(second.ToLong(), 2);
    // An explicit value is accepted, and numbering continues after it.
    rs->AddNew();
    // An explicit value is written as given.
    rs->Fields("Scenario_ID")->Value(10);
    rs->Fields("Name")->Value("c");
    rs->Update();
    // Numbering continues after the highest value, 10, so this row gets 11 (checked below).
    db->Execute("INSERT INTO Scen (Name) VALUES ('d')");
    db->Execute("INSERT INTO Scen (Scenario_ID, Name) VALUES (20, 'e')");
    rs->AddNew();
    // After the explicit 20, the next number is 21.
    EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 21);
    // Cancelling gives the number back: the AddNew below receives 21 again.
    rs->CancelUpdate();
    auto check = db->OpenRecordset("SELECT [Scenario_ID] FROM [Scen] WHERE [Name] = 'd'");
    EXPECT_EQ(check->Fields(0)->Value().ToLong(), 11);
    // Numbers of deleted rows are not given out again.
    db->Execute("DELETE * FROM Scen WHERE Scenario_ID = 20");
    rs->AddNew();
    EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 21);
}

// The table is defined through DAO, dropped through SQL and recreated as a plain SQL table. None
// of the rule, text size or property may carry over to the new table.
TEST_F(TableDefTest, ATableDroppedBySqlLeavesNoRulesBehind) {
    auto db = NewDb();
    MakeScenarioLike(db);
    db->CreateQueryDef("qKinds", "SELECT Kind FROM usysScen");
    db->Execute("DROP VIEW qKinds");
    db->Execute("DROP TABLE usysScen");
    db->Execute("CREATE TABLE usysScen (Width DOUBLE, Kind TEXT)");
    // DROP VIEW also removed the stored QueryDef.
    EXPECT_EQ(db->QueryDefs()->Count(), 0);
    auto td = db->TableDefs()->Item("usysScen");
    EXPECT_EQ(td->Fields("Width")->ValidationRule(), "");
    // TEXT without a length reads back as 255.
    EXPECT_EQ(td->Fields("Kind")->Size(), 255);
    EXPECT_EQ(ErrorOf([&] { td->Fields("Kind")->Properties()->Item("Description"); }), err::kPropertyNotFound);
    // -1 and a nine-character Kind are accepted: neither the old rule nor the old size of 1
    // applies.
    EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO usysScen (Width, Kind) VALUES (-1, 'long text')"); }), 0);
}

TEST_F(TableDefTest, FieldsAndIndexesAppendedToAStoredTable) {
    auto db = NewDb();
    auto td = db->CreateTableDef("T");
    td->Fields()->Append(td->CreateField("A", dbLong));
    db->TableDefs()->Append(td);
    // Fields and indexes are added to the table already stored, not to the definition used to
    // create it.
    auto stored = db->TableDefs()->Item("T");
    auto f = stored->CreateField("B", dbText, 5);
    stored->Fields()->Append(f);
    auto ix = stored->CreateIndex("UX");
    ix->Unique(true);
    ix->Fields()->Append(ix->CreateField("B"));
    stored->Indexes()->Append(ix);
    // A field named "b" clashes with "B", since field names ignore case.
    EXPECT_EQ(ErrorOf([&] { stored->Fields()->Append(stored->CreateField("b", dbLong)); }), 3191);
    db->Execute("INSERT INTO T (A, B) VALUES (1, 'x')");
    // The unique index added after creation is enforced, and it ignores case.
    EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO T (A, B) VALUES (2, 'X')"); }), err::kDuplicateKey);
    // Six characters exceed the appended field's size of 5.
    EXPECT_EQ(ErrorOf([&] { db->Execute("INSERT INTO T (A, B) VALUES (2, '123456')"); }), err::kFieldTooSmall);
    auto re = db->TableDefs()->Item("t");
    EXPECT_EQ(re->Fields()->Count(), 2);
    EXPECT_EQ(re->Fields("B")->Size(), 5);
    EXPECT_TRUE(re->Indexes()->Item("ux")->Unique());
    // Delete removes the table, and the count returns to 0.
    db->TableDefs()->Delete("T");
    EXPECT_EQ(db->TableDefs()->Count(), 0);
}

TEST_F(TableDefTest, ForeignTableTypesAreInferred) {
    auto db = NewDb();
    // Declared SQL type names are mapped to DAO types: INTEGER to Long, REAL and NUMERIC to
    // Double, VARCHAR(n) and TEXT to Text, BLOB to LongBinary, DATE to Date, BOOLEAN to Boolean.
    db->Execute(
        "CREATE TABLE Foreign1 (id INTEGER PRIMARY KEY, amount REAL, price NUMERIC, code VARCHAR(12), note TEXT, "
        "blobby BLOB, seen DATE, ok BOOLEAN, CaseName TEXT COLLATE BINARY)");
    // The date is given as ISO text and the boolean as 1; both read back typed below.
    db->Execute("INSERT INTO Foreign1 VALUES (1, 2.5, 3, 'abc', 'n', NULL, '2020-02-29 13:45:00', 1, 'B')");
    auto td = db->TableDefs()->Item("foreign1");
    EXPECT_EQ(td->Fields("id")->Type(), dbLong);
    EXPECT_EQ(td->Fields("amount")->Type(), dbDouble);
    EXPECT_EQ(td->Fields("price")->Type(), dbDouble);
    EXPECT_EQ(td->Fields("code")->Type(), dbText);
    EXPECT_EQ(td->Fields("code")->Size(), 12);
    EXPECT_EQ(td->Fields("note")->Size(), 255);
    EXPECT_EQ(td->Fields("blobby")->Type(), dbLongBinary);
    EXPECT_EQ(td->Fields("seen")->Type(), dbDate);
    EXPECT_EQ(td->Fields("ok")->Type(), dbBoolean);
    // Binary collation: another CollatingOrder, so callers compare with case.
    EXPECT_NE(td->Fields("CaseName")->CollatingOrder(), dbSortGeneral);
    auto rs = db->OpenRecordset("SELECT * FROM Foreign1");
    EXPECT_EQ(rs->Fields("amount")->Value().ToDouble(), 2.5);
    EXPECT_EQ(rs->Fields("price")->Value().ToDouble(), 3.0);
    vb::Variant seen = rs->Fields("seen")->Value();
    ASSERT_EQ(seen.Type(), vb::vbDate);
    // 29 February 2020 is serial 43890 (1 January 1900 = 2, with the runtime's 1899 origin).
    EXPECT_NEAR(seen.ToDate().serial, 43890.0 + (13 * 60 + 45) / 1440.0, 1e-9);
    EXPECT_TRUE(rs->Fields("ok")->Value().ToBool());
    // The record set's field reports the binary column as dbSortNeutral too.
    EXPECT_EQ(rs->Fields("CaseName")->CollatingOrder(), dbSortNeutral);
}

}  // namespace
