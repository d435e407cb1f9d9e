// Record sets: movement, RecordCount, bookmarks, finding, editing, and
// updatable single-table queries.
#include "DaoTestSupport.h"

using namespace dao;
using daotest::ErrorOf;

namespace {

// Each test gets a new database whose table T has an autonumber ID, a ten-character text G and a
// Double X, filled with five rows. Tests below count on the resulting IDs 1 to 5 and on the exact
// values of G and X.
class RecordsetTest : public daotest::DaoTest {
protected:
    // The base SetUp runs before NewDb. T is then built through TableDefs rather than SQL so that
    // ID can carry dbAutoIncrField.
    void SetUp() override {
        DaoTest::SetUp();
        db = NewDb();
        auto td = db->CreateTableDef("T");
        auto id = td->CreateField("ID", dbLong);
        // The attribute is set before the field is appended. The INSERTs below give no ID, so the
        // rows get 1 to 5, and later tests expect the next single append to get 6.
        id->Attributes(dbAutoIncrField);
        td->Fields()->Append(id);
        td->Fields()->Append(td->CreateField("G", dbText, 10));
        td->Fields()->Append(td->CreateField("X", dbDouble));
        db->TableDefs()->Append(td);
        // Five rows: groups b, a, b, a, c with X = 1..5.
        const char* groups[] = {"b", "a", "b", "a", "c"};
        // Row i gets G = groups[i] and X = i + 1. That gives ID 1 b 1, ID 2 a 2, ID 3 b 3, ID 4 a
        // 4 and ID 5 c 5.
        for (int i = 0; i < 5; ++i)
            db->Execute(std::string("INSERT INTO T (G, X) VALUES ('") + groups[i] + "', " + std::to_string(i + 1) +
                        ")");
    }
    // Starts with MoveFirst, so the result does not depend on where the set stood. It collects X
    // in set order and leaves the set at Eof.
    std::vector<double> Walk(const RecordsetPtr& rs) {
        std::vector<double> xs;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) xs.push_back(rs->Fields("X")->Value().ToDouble());
        return xs;
    }
    DatabasePtr db;
};

// On a dynaset, RecordCount grows as rows are reached and is only exact once MoveLast has run.
TEST_F(RecordsetTest, MovementAndRecordCountMeaning) {
    auto rs = db->OpenRecordset("SELECT * FROM [T] ORDER BY [X]", dbOpenDynaset, dbReadOnly | dbSeeChanges);
    EXPECT_FALSE(rs->Eof());
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 1);  // rows reached so far
    rs->MoveNext();
    rs->MoveNext();
    EXPECT_EQ(rs->RecordCount(), 3);
    // AbsolutePosition counts from zero. Two MoveNext calls from the first row give position 2
    // while three rows have been reached.
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 5);  // exact after MoveLast
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 5.0);
    // From the last row (X = 5), a move of -3 lands on X = 2, and MovePrevious then lands on X =
    // 1.
    rs->Move(-3);
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 2.0);
    rs->MovePrevious();
    EXPECT_EQ(rs->Fields("x")->Value().ToDouble(), 1.0);
    rs->MovePrevious();
    // Stepping back from the first row sets Bof without raising. The current record is gone, so
    // both a field read and a further MovePrevious fail.
    EXPECT_TRUE(rs->Bof());
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(ErrorOf([&] { rs->Fields("X")->Value(); }), err::kNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }), err::kNoCurrentRecord);
    // MoveNext from Bof returns to the first row, and Move(4) from there reaches X = 5, the last
    // row.
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 1.0);
    rs->Move(4);
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 5.0);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // At Eof a further MoveNext fails as it does at Bof, while MovePrevious returns to the last
    // row.
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), err::kNoCurrentRecord);
    rs->MovePrevious();
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 5.0);
    EXPECT_EQ(Walk(rs), (std::vector<double>{1, 2, 3, 4, 5}));  // MoveFirst after a pass re-runs
    // The set was opened with dbReadOnly, so Edit is refused even though the query itself is a
    // single-table select.
    EXPECT_EQ(ErrorOf([&] { rs->Edit(); }), err::kReadOnly);
}

// An empty set is at Eof and Bof at once, with a count of 0, and MoveLast on it raises nothing.
TEST_F(RecordsetTest, EmptySetAndTableTypeCount) {
    auto empty = db->OpenRecordset("SELECT * FROM T WHERE X > 100");
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
    EXPECT_EQ(empty->RecordCount(), 0);
    empty->MoveLast();
    EXPECT_TRUE(empty->Eof());
    // A table-type set reports the full count of 5 at once, with no MoveLast, unlike the dynaset
    // above.
    auto table = db->OpenRecordset("T", dbOpenTable);
    EXPECT_EQ(table->RecordCount(), 5);  // a table-type set knows its count
    // Without a type, a table opens as a table-type set, a query as a dynaset.
    EXPECT_EQ(db->OpenRecordset("t")->Type(), dbOpenTable);
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM T")->Type(), dbOpenDynaset);
    // Asking for a table-type set over SQL is refused rather than turned into another set type.
    EXPECT_EQ(ErrorOf([&] { db->OpenRecordset("SELECT * FROM T", dbOpenTable); }), err::kInvalidOperation);
}

// Grouping gives a with 2 + 4 = 6, b with 1 + 3 = 4 and c with 5. After MoveLast the count is 3
// and the row is c, and one step back the row is b with sum 4.
TEST_F(RecordsetTest, UnkeyedSetsMoveBackwardsToo) {
    // A grouped query has no row keys: going back re-runs it.
    auto rs = db->OpenRecordset("SELECT [G], Sum([X]) AS S FROM [T] GROUP BY [G] ORDER BY [G]");
    EXPECT_FALSE(rs->Updatable());
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->Fields("G")->Value().String(), "c");
    rs->MovePrevious();
    EXPECT_EQ(rs->Fields("G")->Value().String(), "b");
    EXPECT_EQ(rs->Fields("S")->Value().ToDouble(), 4.0);
    // A bookmark on an unkeyed set still returns to its row after the set moves elsewhere.
    vb::Variant mark = rs->Bookmark();
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(0)->Value().String(), "a");
    rs->Bookmark(mark);
    EXPECT_EQ(rs->Fields(0)->Value().String(), "b");
    // A Sum over a Double column is reported as dbDouble.
    EXPECT_EQ(rs->Fields("S")->Type(), dbDouble);
}

// In descending X the rows are 5 c, 4 a, 3 b, 2 a and 1 b. The first match for 'A' is therefore X
// = 4.
TEST_F(RecordsetTest, BookmarksAndFind) {
    auto rs = db->OpenRecordset("SELECT * FROM T ORDER BY X DESC", dbOpenDynaset);
    EXPECT_TRUE(rs->Bookmarkable());
    rs->FindFirst("[G] = 'A'");  // text compares without case
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 4.0);
    vb::Variant mark = rs->Bookmark();
    // FindNext searches on from the current row, so from X = 4 it finds X = 2. The next search
    // fails, sets NoMatch and keeps the position.
    rs->FindNext("[G] = 'a'");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 2.0);
    rs->FindNext("[G] = 'a'");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 2.0);  // stays where it was
    rs->Bookmark(mark);
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 4.0);
    // FindFirst searches from the top again: X = 5 is group c and X = 4 is group a, so X = 3 is
    // the first row meeting both conditions.
    rs->FindFirst("X > 2 AND G = 'b'");
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 3.0);
    rs->FindFirst("G = 'zz'");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(ErrorOf([&] { rs->Bookmark(vb::Variant("junk")); }), 3159);
}

// After AddNew and Update the set does not stand on the new row; the LastModified bookmark moves
// it there. The new ID is 6, after the five autonumbered rows.
TEST_F(RecordsetTest, EditAddDeleteAndLastModified) {
    auto rs = db->OpenRecordset("T", dbOpenTable);
    rs->AddNew();
    rs->Fields("G")->Value("d");
    rs->Fields("X")->Value(6);
    rs->Update();
    rs->Bookmark(rs->LastModified());
    EXPECT_EQ(rs->Fields("G")->Value().String(), "d");
    EXPECT_EQ(rs->Fields("ID")->Value().ToLong(), 6);
    rs->Edit();
    rs->Fields("X")->Value(60.5);
    // While an Edit is pending, Value reads the edit buffer, before Update writes it to the table.
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 60.5);  // the edit buffer
    rs->Update();
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 60.5);
    // In table order the first row is ID 1. After Delete the set still stands on the deleted row,
    // so reading it fails until MoveNext reaches X = 2.
    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(ErrorOf([&] { rs->Fields("X")->Value(); }), err::kRecordDeleted);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 2.0);
    // Six rows less the one deleted gives a count of 5.
    EXPECT_EQ(rs->RecordCount(), 5);
    // With no Edit or AddNew pending, both Update and assigning a field value are refused.
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::kUpdateWithoutEdit);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("X")->Value(1); }), err::kUpdateWithoutEdit);
    rs->AddNew();
    // Assigning text to the Double field X is accepted; the conversion fails only at Update.
    // CancelUpdate then drops the pending add.
    rs->Fields("X")->Value("not a number");
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::kConversion);
    rs->CancelUpdate();
    // Moving away from an AddNew drops it.
    rs->AddNew();
    rs->Fields("X")->Value(99);
    // MoveFirst while an AddNew is pending discards it, so the table still holds 5 rows.
    rs->MoveFirst();
    EXPECT_EQ(db->TableDefs()->Item("T")->RecordCount(), 5);
}

// Delete leaves the set on the removed row, and MoveNext then reaches the next row. After the
// fifth row the count is 0, and MoveFirst leaves Eof and Bof both set.
TEST_F(RecordsetTest, DeletingEveryRowWhileWalkingATable) {
    auto rs = db->OpenRecordset("T", dbOpenTable);
    int deleted = 0;
    rs->MoveFirst();
    while (!rs->Eof()) {
        rs->Delete();
        ++deleted;
        rs->MoveNext();
    }
    EXPECT_EQ(deleted, 5);
    EXPECT_EQ(rs->RecordCount(), 0);
    rs->MoveFirst();
    EXPECT_TRUE(rs->Eof() && rs->Bof());
}

// The rows with X >= 2 in descending order are 5, 4, 3 and 2. MoveLast stands on 2 and Move(-1)
// then reaches 3.
TEST_F(RecordsetTest, UpdatableSingleTableQueryWritesBack) {
    auto rs = db->OpenRecordset("SELECT [X], [G] FROM [T] WHERE [X] >= 2 ORDER BY [X] DESC");
    ASSERT_TRUE(rs->Updatable());
    rs->MoveLast();
    rs->Move(-1);  // backwards through the key cache
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 3.0);
    rs->Edit();
    rs->Fields("G")->Value("rank2");
    rs->Update();
    // After Update the set keeps its place: the row shows the new G, and MoveNext still goes on to
    // X = 2.
    EXPECT_EQ(rs->Fields("G")->Value().String(), "rank2");
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("X")->Value().ToDouble(), 2.0);
    // A separate set reads T itself, to check that the edit reached the table and not only this
    // set.
    auto check = db->OpenRecordset("SELECT G FROM T WHERE X = 3");
    EXPECT_EQ(check->Fields(0)->Value().String(), "rank2");
    // A join or an aggregate is read-only.
    auto grouped = db->OpenRecordset("SELECT G, Count(*) AS N FROM T GROUP BY G");
    EXPECT_FALSE(grouped->Updatable());
    EXPECT_EQ(ErrorOf([&] { grouped->AddNew(); }), err::kReadOnly);
}

// An append-only dynaset opens with no rows even though T has 5. Fields 1 and 2 are G and X by
// position, and three adds bring the table to 8 rows.
TEST_F(RecordsetTest, AppendOnlyAndForwardOnly) {
    auto add = db->OpenRecordset("T", dbOpenDynaset, dbAppendOnly);
    EXPECT_TRUE(add->Eof());
    EXPECT_EQ(add->RecordCount(), 0);
    for (int i = 0; i < 3; ++i) {
        add->AddNew();
        add->Fields(1)->Value("z");
        add->Fields(2)->Value(10.0 + i);
        add->Update();
    }
    EXPECT_EQ(db->TableDefs()->Item("T")->RecordCount(), 8);
    // A forward-only set has no bookmarks, and any backward move is refused, whether by
    // MovePrevious or by a negative Move.
    auto fwd = db->OpenRecordset("SELECT X FROM T WHERE G = 'z' ORDER BY X", dbOpenForwardOnly);
    EXPECT_FALSE(fwd->Bookmarkable());
    EXPECT_EQ(fwd->Fields(0)->Value().ToDouble(), 10.0);
    fwd->MoveNext();
    EXPECT_EQ(ErrorOf([&] { fwd->MovePrevious(); }), err::kInvalidOperation);
    EXPECT_EQ(ErrorOf([&] { fwd->Move(-1); }), err::kInvalidOperation);
}

// Rows added in batches get the numbers single appends give them (the
// counter goes on from its sequence, past a deleted last row), across full
// batches and a change of the columns given; a value that does not fit is
// refused by Update; rows waiting reach the table at the commit and go with
// a rollback.
TEST_F(RecordsetTest, BatchedAppendsNumberRowsAsSingleAppends) {
    // Removes the last row, ID 5. The next number still follows the counter, so the batched rows
    // start at 6.
    db->Execute("DELETE FROM T WHERE ID = 5");
    db->BeginTrans();
    // 250 rows fill two whole batches of 100 and part of a third. Row 150 omits X, which changes
    // the columns given partway through a batch.
    auto add = db->OpenRecordset("SELECT G, X FROM T", dbOpenDynaset, dbAppendOnly | dbAppendInBatches);
    for (int i = 0; i < 250; ++i) {
        add->AddNew();
        add->Fields(0)->Value("z");
        if (i != 150) add->Fields(1)->Value(static_cast<double>(i));  // row 150 leaves X Null
        add->Update();
    }
    // This failing row is refused at Update with kConversion. The 250 rows already waiting survive
    // and are committed.
    add->AddNew();
    add->Fields(1)->Value("not a number");
    EXPECT_EQ(ErrorOf([&] { add->Update(); }), err::kConversion);
    db->CommitTrans();
    // The IDs run 6 to 255 with no gap, as single appends would number them.
    auto rs = db->OpenRecordset("SELECT ID, X FROM T WHERE G = 'z' ORDER BY ID");
    int i = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++i) {
        EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 6 + i);
        if (i == 150)
            EXPECT_TRUE(rs->Fields(1)->Value().IsNull());
        else
            EXPECT_EQ(rs->Fields(1)->Value().ToDouble(), i);
    }
    EXPECT_EQ(i, 250);
    rs->Close();

    // The three 'r' rows wait in a batch inside a transaction that is rolled back. They never
    // reach T, and their numbers are not used up.
    db->BeginTrans();
    for (int k = 0; k < 3; ++k) {
        add->AddNew();
        add->Fields(0)->Value("r");
        add->Update();
    }
    db->Rollback();
    add->Close();
    auto one = db->OpenRecordset("T", dbOpenTable);
    one->AddNew();
    // AddNew on a table-type set shows the autonumber before Update. The value is 256, right after
    // 255, despite the rolled-back rows.
    EXPECT_EQ(one->Fields("ID")->Value().ToLong(), 256);
    one->Fields("G")->Value("s");
    one->Update();
    EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM T WHERE G = 'r'")->Fields(0)->Value().ToLong(), 0);
}

// A write that fails neither loses rows waiting in a batch nor leaves another
// row's values in the edit buffer.
TEST_F(RecordsetTest, AFailedWriteKeepsBatchedRowsAndTheRowBeingAdded) {
    // Three rows wait in a batch. The unique index on G then fails because a and b each occur
    // twice, yet after Close all three z rows are in T.
    auto add = db->OpenRecordset("SELECT G, X FROM T", dbOpenDynaset, dbAppendOnly | dbAppendInBatches);
    for (int i = 0; i < 3; ++i) {
        add->AddNew();
        add->Fields(0)->Value("z");
        add->Update();
    }
    auto td = db->TableDefs()->Item("T");
    auto unique = td->CreateIndex("UG");
    unique->Unique(true);
    unique->Fields()->Append(unique->CreateField("G"));
    EXPECT_NE(ErrorOf([&] { td->Indexes()->Append(unique); }), 0);  // "a" and "b" twice each
    add->Close();
    EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM T WHERE G = 'z'")->Fields(0)->Value().ToLong(), 3);

    // The second batch of 100 fails on its last row, whose X is taken.
    db->Execute("CREATE UNIQUE INDEX UX ON T (X)");
    // X already holds 1 to 5 under the unique index UX. Rows 0 to 198 get 100 to 298, and row 199,
    // the last of the second batch of 100, gets 1 and collides.
    add = db->OpenRecordset("SELECT G, X FROM T", dbOpenDynaset, dbAppendOnly | dbAppendInBatches);
    for (int i = 0; i < 200; ++i) {
        add->AddNew();
        add->Fields(0)->Value("y" + std::to_string(i));
        add->Fields(1)->Value(i == 199 ? 1.0 : 100.0 + i);
        if (i < 199) add->Update();
    }
    // The collision surfaces at this Update. The edit buffer still holds row 199, so setting X to
    // 1000 and updating again writes it.
    EXPECT_NE(ErrorOf([&] { add->Update(); }), 0);
    add->Fields(1)->Value(1000.0);
    add->Update();
    add->Close();
    // G = y199 shows the retried row kept its own values rather than those of another batched row.
    EXPECT_EQ(db->OpenRecordset("SELECT G FROM T WHERE X = 1000")->Fields(0)->Value().String(), "y199");
}

// Rows that tie on the sort fields come in the order of their keys, also
// where the table is read through an index in another order: a sorted read
// gives the same rows in the same order on every run.
TEST_F(RecordsetTest, SortedReadsGiveTiesInKeyOrder) {
    // X becomes 5, 4, 3, 2 and 1 for IDs 1 to 5, so an index on X orders the table against its
    // keys. Ties in G still come in ID order: a gives 2 and 4, b gives 1 and 3, and c gives 5.
    db->Execute("UPDATE T SET X = 6 - X");  // X now falls as the key rises
    db->Execute("CREATE INDEX ByX ON T (X)");
    auto rs = db->OpenRecordset("SELECT ID, G FROM T WHERE X > 0 ORDER BY G", dbOpenDynaset, dbReadOnly);
    std::vector<int32_t> ids;
    for (; !rs->Eof(); rs->MoveNext()) ids.push_back(rs->Fields(0)->Value().ToLong());
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 4, 1, 3, 5}));
}

// Aliased and computed columns are found by name in any case. SourceField gives the table column
// behind an alias.
TEST_F(RecordsetTest, FieldsByPositionAndName) {
    auto rs = db->OpenRecordset("SELECT ID, G AS GroupName, X * 2 AS Twice FROM T ORDER BY ID");
    EXPECT_EQ(rs->Fields()->Count(), 3);
    EXPECT_EQ(rs->Fields(1)->Name(), "GroupName");
    EXPECT_EQ(rs->Fields("groupname")->Value().String(), "b");
    EXPECT_EQ(rs->Fields("TWICE")->Value().ToDouble(), 2.0);
    EXPECT_EQ(rs->Fields("GroupName")->SourceField(), "G");
    EXPECT_EQ(rs->Fields("GroupName")->CollatingOrder(), dbSortGeneral);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("Missing"); }), err::kItemNotFound);
    // A position past the last field fails with the same error as an unknown name. After Close
    // every move fails with kObjectClosed.
    EXPECT_EQ(ErrorOf([&] { rs->Fields(3); }), err::kItemNotFound);
    rs->Close();
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), err::kObjectClosed);
}

// A computed column reports the collation SQLite compares it by: a view's
// COLLATE, or binary for an expression that carries none. G is NOCASE.
TEST_F(RecordsetTest, ComputedColumnsReportTheirCollation) {
    // RTRIM maps to dbSortTrailingBlanks, and BINARY or an expression without COLLATE maps to
    // dbSortNeutral. NOCASE, whether declared on G or written in the query, maps to dbSortGeneral.
    db->Execute("CREATE VIEW Keys AS SELECT G COLLATE RTRIM AS R, G COLLATE BINARY AS B, Lower(G) AS L, G FROM T");
    auto rs =
        db->OpenRecordset("SELECT R, B, L, G, G COLLATE NOCASE AS N FROM Keys ORDER BY R", dbOpenDynaset, dbReadOnly);
    EXPECT_EQ(rs->Fields("R")->CollatingOrder(), dbSortTrailingBlanks);
    EXPECT_EQ(rs->Fields("B")->CollatingOrder(), dbSortNeutral);
    EXPECT_EQ(rs->Fields("L")->CollatingOrder(), dbSortNeutral);
    EXPECT_EQ(rs->Fields("G")->CollatingOrder(), dbSortGeneral);
    EXPECT_EQ(rs->Fields("N")->CollatingOrder(), dbSortGeneral);
}

// Each field type reads back as its matching Variant type after a round trip through the table.
TEST_F(RecordsetTest, TypesComeBackAsStored) {
    auto td = db->CreateTableDef("Typed");
    for (auto [name, type] : std::vector<std::pair<const char*, int16_t>>{{"B", dbBoolean},
                                                                          {"By", dbByte},
                                                                          {"I", dbInteger},
                                                                          {"L", dbLong},
                                                                          {"C", dbCurrency},
                                                                          {"S", dbSingle},
                                                                          {"D", dbDouble},
                                                                          {"Dt", dbDate},
                                                                          {"M", dbMemo}})
        td->Fields()->Append(td->CreateField(name, type));
    db->TableDefs()->Append(td);
    auto rs = db->OpenRecordset("Typed");
    rs->AddNew();
    rs->Fields("B")->Value(true);
    rs->Fields("By")->Value(200);
    rs->Fields("I")->Value(-7);
    rs->Fields("L")->Value(100000);
    rs->Fields("C")->Value(12.3456);
    rs->Fields("S")->Value(0.5);
    rs->Fields("D")->Value(1.0 / 3.0);
    rs->Fields("Dt")->Value(vb::Date{36526.5});  // 1 January 2000, noon
    rs->Fields("M")->Value(std::string(1000, 'm'));
    rs->Update();
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("B")->Value().Type(), vb::vbBoolean);
    EXPECT_EQ(rs->Fields("By")->Value().Type(), vb::vbByte);
    EXPECT_EQ(rs->Fields("I")->Value().Type(), vb::vbInteger);
    EXPECT_EQ(rs->Fields("I")->Value().ToLong(), -7);
    EXPECT_EQ(rs->Fields("L")->Value().Type(), vb::vbLong);
    EXPECT_EQ(rs->Fields("C")->Value().Type(), vb::vbCurrency);
    EXPECT_EQ(rs->Fields("S")->Value().Type(), vb::vbSingle);
    // Exact equality: a Double is stored and read without loss.
    EXPECT_EQ(rs->Fields("D")->Value().ToDouble(), 1.0 / 3.0);  // round trip exact
    EXPECT_EQ(rs->Fields("Dt")->Value().Type(), vb::vbDate);
    EXPECT_DOUBLE_EQ(rs->Fields("Dt")->Value().ToDate().serial, 36526.5);
    EXPECT_EQ(rs->Fields("M")->Value().String().size(), 1000u);
    // Comparing the Boolean field with True in SQL matches the stored value.
    auto raw = db->OpenRecordset("SELECT B, Dt FROM Typed WHERE B = True");
    EXPECT_FALSE(raw->Eof());
    auto text = db->OpenRecordset("SELECT Dt & '' AS T FROM Typed");
    EXPECT_EQ(text->Fields(0)->Value().String(), "2000-01-01 12:00:00");
}

// NumberValue reads stored numbers without a Variant: for every kind of
// field and stored value it gives what CDbl(Value) gives, and its errors.
TEST_F(RecordsetTest, NumberValueAgreesWithTheValueForEveryFieldTypeAndStoredValue) {
    auto td = db->CreateTableDef("N");
    const int16_t types[] = {dbDouble, dbLong, dbSingle, dbBoolean, dbCurrency, dbText};
    const char* names[] = {"D", "L", "S", "B", "C", "T"};
    // Only the text field is given a size, 20; every other field passes 0.
    for (int f = 0; f < 6; ++f) td->Fields()->Append(td->CreateField(names[f], types[f], types[f] == dbText ? 20 : 0));
    db->TableDefs()->Append(td);
    // Rows hold ordinary values, all Nulls, edge values such as the largest Long, and mismatches
    // such as 'x' in the Double field and 1e30 in a Single. Each case must fail or succeed alike
    // through Value and NumberValue.
    for (const char* row : {"1.5, 7, 0.1, -1, 12.3456, '42.5'", "Null, Null, Null, Null, Null, Null",
                            "3, 2147483647, 2.5, 0, -1, '1e3'", "'x', 2.5, 1e30, 1, 0.5, 'y'"})
        db->Execute(std::string("INSERT INTO N (D, L, S, B, C, T) VALUES (") + row + ")");
    // E: an expression without a declared type.
    auto rs = db->OpenRecordset("SELECT D, L, S, B, C, T, D * 2 AS E FROM N", dbOpenDynaset);
    int rows = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++rows) {
        for (int f = 0; f < 7; ++f) {
            const vb::Variant v = rs->Fields(f)->Value();
            double expected = -999, x = -999;
            // The error code comes from converting the Variant to Double; a Null skips conversion
            // and yields 0. NumberValue must raise the same error, and when both fail the values
            // are not compared.
            const int expectedError = ErrorOf([&] {
                if (!v.IsNull()) expected = v.ToDouble();
            });
            bool present = false;
            const int error = ErrorOf([&] { present = rs->Fields(f)->NumberValue(x); });
            EXPECT_EQ(error, expectedError) << "row " << rows << " field " << f;
            if (expectedError != 0) continue;
            // NumberValue returns false exactly when the field is Null.
            EXPECT_EQ(present, !v.IsNull()) << "row " << rows << " field " << f;
            EXPECT_EQ(x, expected) << "row " << rows << " field " << f;
        }
    }
    EXPECT_EQ(rows, 4);
    // A record being added shows its buffer.
    auto table = db->OpenRecordset("N", dbOpenTable);
    table->AddNew();
    table->Fields("D")->Value(vb::Variant(6.25));
    double x = 0;
    EXPECT_TRUE(table->Fields("D")->NumberValue(x));
    EXPECT_EQ(x, 6.25);
    EXPECT_FALSE(table->Fields("L")->NumberValue(x));
    table->CancelUpdate();
}

}  // namespace
