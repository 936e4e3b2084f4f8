// The recordset scenario over a table that the catalogue makes: an auto-numbered key, a
// bounded text, a double, a byte and a long text. Every step goes through the objects, and the
// scenario runs unchanged on the embedded engine (a new file made by the catalogue) and on the
// server database (a database of its own on the test server; skipped without one).

#include "platform/ado/tests/AdoTestSupport.h"
#include "testing/PostgresFixture.h"

#include <memory>

namespace adotest {
namespace {

// The parameter of the scenario. SetUp alone branches on it; the test bodies never ask for it, so
// an expectation written there has to hold on both engines.
enum class Engine { kEmbedded, kServer };

// Each test gets a fixture of its own, and SetUp leaves it with an open connection, a catalogue
// bound to a database and an empty Objects table. Tests fill the table with Insert or through a
// recordset, then check the outcome through Count, Stored or the objects themselves.
class AdoxScenario : public AdoTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        m_catalog = Create<_Catalog>(CLSID_Catalog);
        if (GetParam() == Engine::kServer) {
            const auto server = fixtures::PostgresDatabase::ServerParameters();
            if (!server) {
                // GTEST_SKIP returns from SetUp, and the test body does not run, so nothing below
                // meets a null connection.
                GTEST_SKIP() << fixtures::kTestServerVariable
                             << " names no test server (scripts/pg-test-server)";
            }
            m_server = std::make_unique<fixtures::PostgresDatabase>(*server);
            m_text = m_server->ConnectionString();
            m_connection = Open(m_text);
            m_catalog->PutRefActiveConnection(m_connection.Get());
        } else {
            m_path = m_folder / "layer.db";
            // Kept without the engine type that is added for the creation only, because m_text is
            // also what a test uses to open a second connection later.
            m_text = Jet(m_path);
            ado::OwnedVariant connection;
            const ado::OwnedBstr text(m_text + u"Jet OLEDB:Engine Type=5");
            ASSERT_EQ(m_catalog->raw_Create(text.Get(), connection.Out()), S_OK);
            // pdispVal is one member of a union, so the kind has to be checked before it is read.
            // ASSERT leaves SetUp here instead of calling through a wrong pointer.
            ASSERT_EQ(connection.Get().vt, VT_DISPATCH);
            // QueryInterface hands out a reference of its own, so m_connection does not depend on
            // the local variant.
            connection.Get().pdispVal->QueryInterface(IID__Connection, m_connection.PutVoid());
        }
        // The order of the columns matters: the schema and field name tests compare whole lists in
        // this order. The last argument of AUTOINC asks for numbering.
        CreateTable(m_catalog.Get(), u"Objects",
                    {NewColumn(u"AUTOINC", adInteger, 0, 0, true),
                     NewColumn(u"Name", adVarWChar, 50), NewColumn(u"Top_Y", adDouble),
                     NewColumn(u"Align", adUnsignedTinyInt), NewColumn(u"Koo", adLongVarWChar)});
    }
    // Adds one row for each number from the first to the last, both included, and leaves AUTOINC
    // to the engine. Insert(1, 3) stores n1, n2, n3 with Top_Y 0.5, 1, 1.5. The remainder keeps
    // Align within a byte: row 200 gets 0. The starting row is selected without a test, so even a
    // range that runs backwards inserts one row.
    void Insert(int from, int to) {
        m_connection->Execute(
            U("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) +
              " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(to) +
              ") INSERT INTO Objects (Name, Top_Y, Align, Koo) SELECT 'n' || i, i * 0.5, i % 200, "
              "'k' || i FROM n"));
    }
    LONG Count() {
        auto rs = m_connection->Execute(u"SELECT count(*) FROM Objects");
        return LongOf(rs->GetFields()->GetItem(LONG{0})->GetValue().Get());
    }

    // Rows read beside the objects under test.
    std::vector<std::vector<std::string>> Stored(const std::string& query) {
        return m_server ? m_server->Rows(query) : Rows(m_path, query);
    }

    std::string m_path;
    // Null on the embedded run, which is how Stored picks its source. Members are destroyed in
    // reverse order, so the catalogue and connection pointers declared below are released before
    // this database object goes.
    std::unique_ptr<fixtures::PostgresDatabase> m_server;
    std::u16string m_text;
    ComPtr<_Catalog> m_catalog;
    ComPtr<_Connection> m_connection;
};

TEST_P(AdoxScenario, NewKeyShowsAfterUpdateAndDeletedKeysNeverReturn) {
    auto rs = Query(m_connection.Get(), u"SELECT * FROM Objects WHERE AUTOINC <> -1", adOpenKeyset,
                    adLockOptimistic);
    LONG keys[3] = {};
    for (LONG i = 0; i < 2; ++i) {
        rs->AddNew();
        rs->PutCollect(u"Name", Var(u"added"));
        rs->PutCollect(u"Align", Var(i));
        rs->Update();
        // The key is read from the current row after Update, with no requery, so the recordset
        // itself has to fetch the number the engine gave.
        keys[i] = LongOf(rs->GetCollect(u"AUTOINC").Get());
    }
    EXPECT_GT(keys[1], keys[0]);
    // The row just added is still the current one. Numbering by highest key plus one would fail
    // below: with keys 1 and 2, deleting 2 would hand out 2 again.
    rs->Delete(); // the row with the highest key
    rs->AddNew();
    rs->PutCollect(u"Name", Var(u"third"));
    rs->Update();
    keys[2] = LongOf(rs->GetCollect(u"AUTOINC").Get());
    EXPECT_GT(keys[2], keys[1]);
    rs->Close();
    // Three rows were added and one was deleted.
    EXPECT_EQ(Count(), 2);
}

TEST_P(AdoxScenario, DeletingFromTheLastRowToTheFirstEmptiesTheTable) {
    Insert(1, 6);
    auto rs = Query(m_connection.Get(), u"SELECT * FROM Objects WHERE AUTOINC <> -1", adOpenDynamic,
                    adLockOptimistic);
    rs->MoveLast();
    // Delete leaves the position on the deleted row, so MovePrevious is needed to reach a live
    // one. After the first row is deleted the step back meets BOF and ends the loop.
    while (!rs->GetBOF()) {
        rs->Delete();
        rs->MovePrevious();
    }
    rs->Close();
    EXPECT_EQ(Count(), 0);
}

TEST_P(AdoxScenario, SelectListWithoutTheKeyUpdatesTheRightRows) {
    // Two rows share Top_Y 1, so a row cannot be told by that value alone. The recordset runs a,
    // c, b, that is Align 10, 30, 20.
    m_connection->Execute(u"INSERT INTO Objects (Name, Top_Y, Align) VALUES ('b', 2, 20), "
                          u"('c', 1, 30), ('a', 1, 10)");
    auto rs =
        Query(m_connection.Get(), u"SELECT Top_Y, Align, Name FROM Objects ORDER BY Top_Y, Name",
              adOpenKeyset, adLockOptimistic);
    while (!rs->GetEOF()) {
        const LONG align = LongOf(rs->GetCollect(u"Align").Get());
        // Name is part of the sort, but the keyset was fixed at opening, so a changed name does
        // not move its row in the loop. The new text carries the row's own Align, so an update
        // that hit another row would show as a mismatched pair.
        rs->PutCollect(u"Name", Var(U("row " + std::to_string(align))));
        rs->Update();
        rs->MoveNext();
    }
    rs->Close();
    EXPECT_EQ(Stored("SELECT Align, Name FROM Objects ORDER BY Align"),
              (std::vector<std::vector<std::string>>{
                  {"10", "row 10"}, {"20", "row 20"}, {"30", "row 30"}}));
}

TEST_P(AdoxScenario, GetRowsReadsInBatches) {
    Insert(1, 25000);
    auto rs = Query(m_connection.Get(), u"SELECT * FROM Objects ORDER BY AUTOINC",
                    adOpenForwardOnly, adLockReadOnly);
    std::vector<LONG> batches;
    // GetRows moves the position past the rows it returns, so the loop needs no MoveNext.
    while (!rs->GetEOF()) {
        auto block = rs->GetRows(10000);
        LONG rows = 0;
        // Dimensions count from 1: the first holds the fields, the second the rows. Row numbers
        // start at 0, so an upper bound of 9999 means 10000 rows, and the last block ends at 4999.
        SafeArrayGetUBound(block.Get().parray, 2, &rows);
        batches.push_back(rows + 1);
    }
    EXPECT_EQ(batches, (std::vector<LONG>{10000, 10000, 5000}));
}

TEST_P(AdoxScenario, DisconnectedRecordsetOutlivesItsConnection) {
    Insert(1, 3);
    auto rs = Create<_Recordset>(CLSID_Recordset);
    rs->PutCursorLocation(adUseClient);
    rs->Open(u"SELECT Name, Top_Y FROM Objects ORDER BY AUTOINC", m_connection.Get(),
             adOpenForwardOnly, adLockReadOnly);
    // Must come before the connection is closed, since closing an ADO connection also closes the
    // recordsets still attached to it.
    rs->PutRefActiveConnection(nullptr);
    ado::OwnedVariant active;
    ASSERT_EQ(rs->get_ActiveConnection(active.Out()), S_OK);
    EXPECT_EQ(active.Get().vt, VT_NULL);
    m_connection->Close();
    m_catalog->PutRefActiveConnection(nullptr);
    EXPECT_EQ(rs->GetRecordCount(), 3);
    rs->MoveLast();
    // Rows and lookup in any case both still work from the client's copy.
    EXPECT_EQ(TextOf(rs->GetCollect(u"name").Get()), u"n3");
    rs->MoveFirst();
    EXPECT_DOUBLE_EQ(rs->GetCollect(u"Top_Y").Get().dblVal, 0.5);

    // A disconnected recordset no longer writes; a server cursor is not disconnected.
    auto again = Open(m_text);
    auto updatable = Create<_Recordset>(CLSID_Recordset);
    updatable->PutCursorLocation(adUseClient);
    // Opened with an updatable lock, so the refusal below comes from the disconnection and not
    // from a read-only recordset. It comes when the value is set, before any Update.
    updatable->Open(u"SELECT * FROM Objects", again.Get(), adOpenStatic, adLockOptimistic);
    updatable->PutRefActiveConnection(nullptr);
    EXPECT_EQ(FailureOf([&] { updatable->PutCollect(u"Name", Var(u"x")); }).hr,
              adErrFeatureNotAvailable);
    auto server = Query(again.Get(), u"SELECT * FROM Objects", adOpenForwardOnly, adLockReadOnly);
    EXPECT_EQ(FailureOf([&] { server->PutRefActiveConnection(nullptr); }).hr,
              adErrFeatureNotAvailable);
}

TEST_P(AdoxScenario, SchemaListsTheTableAndItsColumnTypes) {
    auto tables = m_connection->OpenSchema(adSchemaTables);
    std::vector<std::u16string> names;
    while (!tables->GetEOF()) {
        names.push_back(TextOf(tables->GetCollect(u"TABLE_NAME").Get()));
        EXPECT_EQ(TextOf(tables->GetCollect(u"TABLE_TYPE").Get()), u"TABLE");
        tables->MoveNext();
    }
    // Exactly one name is expected, so neither engine may list its system tables here.
    EXPECT_EQ(names, std::vector<std::u16string>{u"Objects"});

    auto columns = m_connection->OpenSchema(adSchemaColumns);
    std::vector<std::u16string> columnNames;
    std::vector<LONG> types;
    std::vector<LONG> lengths;
    while (!columns->GetEOF()) {
        EXPECT_EQ(TextOf(columns->GetCollect(u"TABLE_NAME").Get()), u"Objects");
        columnNames.push_back(TextOf(columns->GetCollect(u"COLUMN_NAME").Get()));
        types.push_back(LongOf(columns->GetCollect(u"DATA_TYPE").Get()));
        const auto length = columns->GetCollect(u"CHARACTER_MAXIMUM_LENGTH");
        // Columns without a character length report null, which is stored as -1 to keep the three
        // lists aligned by position.
        lengths.push_back(length.Get().vt == VT_NULL ? -1 : LongOf(length.Get()));
        columns->MoveNext();
    }
    EXPECT_EQ(columnNames,
              (std::vector<std::u16string>{u"AUTOINC", u"Name", u"Top_Y", u"Align", u"Koo"}));
    // The numeric values of adInteger, adVarWChar, adDouble, adUnsignedTinyInt and adLongVarWChar,
    // in column order.
    EXPECT_EQ(types, (std::vector<LONG>{3, 202, 5, 17, 203}));
    EXPECT_EQ(lengths[1], 50);
    EXPECT_EQ(lengths[0], -1);
}

TEST_P(AdoxScenario, FieldNamesComeBackAsDeclaredAndAreFoundInAnyCase) {
    Insert(1, 1);
    auto rs = Query(m_connection.Get(), u"SELECT * FROM Objects", adOpenStatic, adLockReadOnly);
    auto fields = rs->GetFields();
    std::vector<std::u16string> names;
    for (LONG i = 0; i < fields->GetCount(); ++i) {
        names.push_back(fields->GetItem(i)->GetName());
    }
    // PostgreSQL folds unquoted names to lower case, so on that engine this also proves that the
    // declared spelling is preserved.
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"AUTOINC", u"Name", u"Top_Y", u"Align", u"Koo"}));
    EXPECT_EQ(fields->GetItem(u"top_y")->GetName(), u"Top_Y");
    EXPECT_EQ(fields->GetItem(u"KOO")->GetName(), u"Koo");
}

TEST_P(AdoxScenario, TextLongerThanItsColumnFails) {
    const std::u16string fifty(50, u'x');
    auto rs = Query(m_connection.Get(), u"SELECT * FROM Objects", adOpenKeyset, adLockOptimistic);
    rs->AddNew();
    // Exactly 50 characters is the longest text that fits; one more has to fail.
    rs->PutCollect(u"Name", Var(fifty));
    rs->Update();
    rs->AddNew();
    rs->PutCollect(u"Name", Var(fifty + u"y"));
    EXPECT_EQ(FailureOf([&] { rs->Update(); }).hr, DB_E_INTEGRITYVIOLATION);
    // The limit also binds a plain statement, not just rows written through a recordset.
    EXPECT_EQ(FailureOf([&] {
                  m_connection->Execute(
                      U("INSERT INTO Objects (Name) VALUES ('" + std::string(51, 'z') + "')"));
              }).hr,
              DB_E_INTEGRITYVIOLATION);
    // Only the row of exactly 50 characters was stored; both failed attempts left nothing behind.
    EXPECT_EQ(Stored("SELECT count(*) FROM Objects")[0][0], "1");
}

INSTANTIATE_TEST_SUITE_P(Embedded, AdoxScenario, ::testing::Values(Engine::kEmbedded));
INSTANTIATE_TEST_SUITE_P(Postgres, AdoxScenario, ::testing::Values(Engine::kServer));

} // namespace
} // namespace adotest
