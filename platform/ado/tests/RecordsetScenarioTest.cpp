// One scenario over a table with an auto-increment key, as the editors use recordsets. The
// table is made by a statement here; the same steps run where the table is made otherwise.

#include "platform/ado/tests/AdoTestSupport.h"

namespace adotest {
namespace {

// Takes recordsets through adding, editing, deleting, moving and batch reading on an SQLite file
// made anew for each test. Changes are made through m_connection, and their outcome is mostly read
// back from the file by path, so a change that only lives in the recordset does not pass as
// written. Several tests depend on AUTOINC being the key that identifies a row even when the query
// does not select it.
const std::vector<std::string> kSchema = {
    "CREATE TABLE t (AUTOINC INTEGER PRIMARY KEY AUTOINCREMENT, x INTEGER, y INTEGER, "
    "g VARCHAR(40), id INTEGER)"};

class RecordsetScenario : public AdoTest {
protected:
    void SetUp() override {
        m_path = Database("scenario.db", kSchema);
        m_connection = Open(Jet(m_path));
    }
    // AUTOINC is left out, so in a new table the rows get the keys 1, 2, 3 in the order they are
    // listed.
    void Insert(const std::string& values) {
        m_connection->Execute(U("INSERT INTO t (x, y, g, id) VALUES " + values));
    }
    LONG CountRows() { return std::stol(Rows(m_path, "SELECT count(*) FROM t")[0][0]); }

    std::string m_path;
    ComPtr<_Connection> m_connection;
};

TEST_F(RecordsetScenario, AddNewShowsTheNewKeyAndKeysNeverComeBack) {
    // The condition holds for every real key. The table is empty at this point, so all rows seen
    // later were added through this recordset.
    auto rs = Query(m_connection.Get(), u"SELECT * FROM t WHERE AUTOINC <> -1", adOpenKeyset,
                    adLockOptimistic);
    LONG keys[3] = {};
    for (LONG i = 0; i < 2; ++i) {
        rs->AddNew();
        rs->PutCollect(u"x", Var(10 + i));
        rs->PutCollect(u"g", Var(u"added"));
        rs->Update();
        // The key is read from the same row straight after Update, without a new query.
        keys[i] = LongOf(rs->GetCollect(u"AUTOINC").Get());
        EXPECT_EQ(LongOf(rs->GetCollect(u"x").Get()), 10 + i);
    }
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(keys[1], 2);
    // The highest key goes; the next row still gets a higher one.
    rs->Delete();
    rs->AddNew();
    rs->PutCollect(u"x", Var(12));
    rs->Update();
    keys[2] = LongOf(rs->GetCollect(u"AUTOINC").Get());
    // Row 2 was the highest and is gone. SQLite would hand out 2 again for a plain integer key;
    // AUTOINCREMENT is what prevents it.
    EXPECT_GT(keys[2], keys[1]);
    rs->Close();
    // The third row was given only x, so its g is null and nothing of the earlier "added" has
    // carried over.
    EXPECT_EQ(Rows(m_path, "SELECT AUTOINC, x, g FROM t ORDER BY AUTOINC"),
              (std::vector<std::vector<std::string>>{{"1", "10", "added"},
                                                     {std::to_string(keys[2]), "12", "NULL"}}));
}

TEST_F(RecordsetScenario, DeletingFromTheLastRowToTheFirstEmptiesTheTable) {
    Insert("(1,1,'a',1), (2,2,'b',2), (3,3,'c',3), (4,4,'d',4)");
    auto rs = Query(m_connection.Get(), u"SELECT * FROM t WHERE AUTOINC <> -1", adOpenDynamic,
                    adLockOptimistic);
    rs->MoveLast();
    int deleted = 0;
    // Each pass deletes the current row and steps back from the place it held. After the first row
    // is deleted, the step back reaches BOF and ends the loop.
    while (!rs->GetBOF()) {
        rs->Delete();
        ++deleted;
        rs->MovePrevious();
    }
    EXPECT_EQ(deleted, 4);
    rs->Close();
    EXPECT_EQ(CountRows(), 0);
}

TEST_F(RecordsetScenario, SelectListWithoutTheKeyUpdatesTheRightRows) {
    // Rows come back in another order than their keys; two rows share x.
    Insert("(2,1,'b',20), (1,2,'c',30), (1,1,'a',10)");
    // Sorted by x and y, the rows arrive with ids 10, 30, 20, whose keys are 3, 2, 1. Going by
    // position or by x would change the wrong row.
    auto rs = Query(m_connection.Get(), u"SELECT x,y,g,id FROM t ORDER BY x,y", adOpenKeyset,
                    adLockOptimistic);
    ASSERT_EQ(rs->GetFields()->GetCount(), 4); // the key stays hidden
    while (!rs->GetEOF()) {
        const LONG id = LongOf(rs->GetCollect(u"id").Get());
        // The text is made from the row's own id, so a write to another row shows up in the final
        // comparison.
        rs->PutCollect(u"g", Var(U("row " + std::to_string(id))));
        rs->Update();
        rs->MoveNext();
    }
    rs->Close();
    EXPECT_EQ(Rows(m_path, "SELECT id, g FROM t ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"10", "row 10"}, {"20", "row 20"}, {"30", "row 30"}}));
}

TEST_F(RecordsetScenario, GetRowsReadsInBatchesFieldsByRows) {
    m_connection->Execute(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
        u"INSERT INTO t (x, y, g, id) SELECT i, i % 7, 'g' || i, i FROM n");
    auto rs = Query(m_connection.Get(), u"SELECT * FROM t ORDER BY AUTOINC", adOpenForwardOnly,
                    adLockReadOnly);
    std::vector<LONG> batches;
    LONG firstIds[3] = {};
    while (!rs->GetEOF()) {
        // GetRows moves the cursor past the rows it returns, which is what brings this loop to its
        // end.
        auto block = rs->GetRows(10000);
        SAFEARRAY* array = block.Get().parray;
        ASSERT_EQ(block.Get().vt, VT_ARRAY | VT_VARIANT);
        LONG fields = 0;
        LONG rows = 0;
        // Dimension 1 holds the fields and dimension 2 the rows. Bounds start at 0, so the number
        // of entries is the upper bound plus one.
        SafeArrayGetUBound(array, 1, &fields);
        SafeArrayGetUBound(array, 2, &rows);
        EXPECT_EQ(fields + 1, 5);
        LONG at[2] = {4, 0}; // field "id" of the block's first row
        VARIANT id;
        ASSERT_EQ(SafeArrayGetElement(array, at, &id), S_OK);
        // Keeps the array index in range if more than three batches should arrive; the comparison
        // after the loop then reports the wrong number.
        if (batches.size() < 3) {
            firstIds[batches.size()] = id.lVal;
        }
        VariantClear(&id);
        batches.push_back(rows + 1);
    }
    // 25000 rows in blocks of 10000 leave 5000 for the last, so the blocks start at ids 1, 10001
    // and 20001.
    EXPECT_EQ(batches, (std::vector<LONG>{10000, 10000, 5000}));
    EXPECT_EQ(firstIds[0], 1);
    EXPECT_EQ(firstIds[1], 10001);
    EXPECT_EQ(firstIds[2], 20001);
    EXPECT_EQ(FailureOf([&] { rs->GetRows(10); }).hr, adErrNoCurrentRecord);
}

TEST_F(RecordsetScenario, FieldsAreFoundByNameInAnyLetterCase) {
    Insert("(5,6,'five',50)");
    // The list holds g twice and x under a second name, to test duplicates and aliases along with
    // letter case.
    auto rs = Query(m_connection.Get(), u"SELECT AUTOINC, x, g, x AS X2, g FROM t", adOpenStatic,
                    adLockReadOnly);
    auto fields = rs->GetFields();
    for (const char16_t* name : {u"autoinc", u"AutoInc", u"AUTOINC"}) {
        EXPECT_EQ(fields->GetItem(name)->GetName(), u"AUTOINC");
    }
    EXPECT_EQ(TextOf(rs->GetCollect(u"G").Get()), u"five");
    EXPECT_EQ(fields->GetItem(u"x2")->GetName(), u"X2");
    EXPECT_EQ(FailureOf([&] { fields->GetItem(u"nothing"); }).hr, adErrItemNotFound);
    // A duplicated name finds the first of them.
    auto byName = fields->GetItem(u"g");
    EXPECT_EQ(TextOf(byName->GetValue().Get()), u"five");
    EXPECT_EQ(byName->GetType(), adVarWChar);
    // The size comes from the declared VARCHAR(40), not from the four characters stored.
    EXPECT_EQ(byName->GetDefinedSize(), 40);
}

TEST_F(RecordsetScenario, ClientCursorsKnowTheirCountAndMoveBothWays) {
    Insert("(1,0,'a',1), (2,0,'b',2), (3,0,'c',3)");
    auto rs = Create<_Recordset>(CLSID_Recordset);
    // The cursor location has to be chosen before Open.
    rs->PutCursorLocation(adUseClient);
    rs->Open(u"SELECT id FROM t ORDER BY id", m_connection.Get(), adOpenStatic, adLockReadOnly);
    EXPECT_EQ(rs->GetRecordCount(), 3);
    rs->MoveLast();
    EXPECT_EQ(LongOf(rs->GetCollect(u"id").Get()), 3);
    rs->MovePrevious();
    EXPECT_EQ(LongOf(rs->GetCollect(u"id").Get()), 2);
    rs->MoveFirst();
    EXPECT_FALSE(rs->GetBOF());
    // Stepping back from the first row is no error; it leaves the cursor before the first row with
    // BOF set.
    rs->MovePrevious();
    EXPECT_TRUE(rs->GetBOF());
    // GetRows starts at the current row, so the cursor must return to the first one for all three
    // to be read.
    rs->MoveFirst();
    auto rest = rs->GetRows(adGetRowsRest);
    LONG rows = 0;
    SafeArrayGetUBound(rest.Get().parray, 2, &rows);
    EXPECT_EQ(rows + 1, 3);
    EXPECT_TRUE(rs->GetEOF());

    // A forward-only server cursor does not count and does not go back.
    auto forward =
        Query(m_connection.Get(), u"SELECT id FROM t", adOpenForwardOnly, adLockReadOnly);
    // -1 means that the number of rows is not known, as distinct from 0 for none.
    EXPECT_EQ(forward->GetRecordCount(), -1);
    forward->MoveNext();
    EXPECT_EQ(FailureOf([&] { forward->MovePrevious(); }).hr, adErrFeatureNotAvailable);
}

TEST_F(RecordsetScenario, EmptyResultStillNamesItsColumns) {
    auto rs = Query(m_connection.Get(), u"SELECT * FROM t WHERE AUTOINC = -1", adOpenKeyset,
                    adLockOptimistic);
    // With no rows, both ends are reported at once.
    EXPECT_TRUE(rs->GetEOF());
    EXPECT_TRUE(rs->GetBOF());
    auto fields = rs->GetFields();
    ASSERT_EQ(fields->GetCount(), 5);
    // Fields count from 0 in table order: AUTOINC, x, y, g, id.
    EXPECT_EQ(fields->GetItem(LONG{3})->GetName(), u"g");
    EXPECT_EQ(FailureOf([&] { rs->GetCollect(u"g"); }).hr, adErrNoCurrentRecord);
}

TEST_F(RecordsetScenario, ReadOnlyRecordsetRefusesChanges) {
    Insert("(1,0,'a',1)");
    auto rs = Query(m_connection.Get(), u"SELECT * FROM t", adOpenStatic, adLockReadOnly);
    // A read-only recordset refuses at the assignment itself and does not wait for Update.
    EXPECT_EQ(FailureOf([&] { rs->PutCollect(u"g", Var(u"b")); }).hr, adErrFeatureNotAvailable);
    EXPECT_EQ(FailureOf([&] { rs->AddNew(); }).hr, adErrFeatureNotAvailable);
    // A join is not one table's rows: it is not offered updatable.
    EXPECT_EQ(FailureOf([&] {
                  Query(m_connection.Get(), u"SELECT a.g, b.g FROM t a, t b", adOpenKeyset,
                        adLockOptimistic);
              }).hr,
              adErrFeatureNotAvailable);
}

TEST_F(RecordsetScenario, TableAliasNamesTheHiddenKey) {
    Insert("(1,0,'a',1), (2,0,'b',2)");
    // The statements name the table by an alias, by brackets with AS, and by double quotes. None
    // selects the key, yet the changed row must be found by it in each.
    for (const char16_t* sql : {u"SELECT a.g FROM t a WHERE a.id = 2",
                                u"SELECT g FROM [t] AS x WHERE id = 2 ORDER BY x.id",
                                u"SELECT \"g\" FROM \"t\" WHERE id = 2"}) {
        SCOPED_TRACE(com::ToUtf8(sql));
        auto rs = Query(m_connection.Get(), sql, adOpenKeyset, adLockOptimistic);
        // The first twelve characters differ between the three statements, so a value left by the
        // previous round cannot pass for this one's.
        rs->PutCollect(u"g", Var(U(com::ToUtf8(sql).substr(0, 12))));
        rs->Close();
        EXPECT_EQ(Rows(m_path, "SELECT g FROM t WHERE id = 2")[0][0],
                  com::ToUtf8(sql).substr(0, 12));
    }
    // Row 1 was in none of the results and must be untouched.
    EXPECT_EQ(Rows(m_path, "SELECT g FROM t WHERE id = 1")[0][0], "a");
}

TEST_F(RecordsetScenario, PendingChangeIsWrittenWhenTheCursorMovesOrCloses) {
    Insert("(1,0,'a',1), (2,0,'b',2)");
    auto rs =
        Query(m_connection.Get(), u"SELECT * FROM t ORDER BY id", adOpenKeyset, adLockOptimistic);
    // Update is never called in this test: MoveNext has to write the first change and Close the
    // second.
    rs->PutCollect(u"g", Var(u"first"));
    rs->MoveNext();
    rs->PutCollect(u"g", Var(u"second"));
    rs->Close();
    EXPECT_EQ(Rows(m_path, "SELECT g FROM t ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"first"}, {"second"}}));
}

} // namespace
} // namespace adotest
