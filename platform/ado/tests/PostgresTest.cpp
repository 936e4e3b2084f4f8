// The server engine, on a database of its own on the throw-away test server: connection
// strings, outside text kept as data, values, transactions and failures. Skipped when the
// test server is not there (see CONTRIBUTING.md).

#include "platform/ado/SqlDialect.h"
#include "platform/ado/tests/AdoTestSupport.h"
#include "testing/PostgresFixture.h"

#include <memory>

namespace adotest {
namespace {

// Checks the engine against a live PostgreSQL server, with a new fixture database for each test
// that runs. Statements under test go through m_connection, or through the commands, recordsets
// and catalogue bound to it. Set-up statements and most checks of the stored result go through
// m_db instead, so that a wrong answer from the engine cannot hide itself. FailureOf turns a
// thrown error into a result code and description, and gives S_OK when nothing was thrown, so
// refusals and successes are compared in the same way.
class PostgresAdo : public AdoTest {
protected:
    // GTEST_SKIP returns from here and the test body is then not run, so both members stay null in
    // a skipped test. Otherwise the database has to exist before its connection string can be
    // asked for and opened.
    void SetUp() override {
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            GTEST_SKIP() << fixtures::kTestServerVariable
                         << " names no test server (scripts/pg-test-server)";
        }
        m_db = std::make_unique<fixtures::PostgresDatabase>(*server);
        // Only id must have a value, so tests can insert rows with an id alone. The 40 characters
        // of g are a limit that the failure test oversteps by one.
        m_db->Execute("CREATE TABLE t (id integer PRIMARY KEY, g varchar(40), n bigint, b boolean, "
                      "d timestamp)");
        m_connection = Open(m_db->ConnectionString());
    }
    // Asks the fixture and not m_connection, so the answer does not pass through the engine being
    // tested and shows only what has been committed.
    std::string Value(const std::string& query) { return m_db->Value(query); }
    // Makes a new command for each call, bound to the shared connection. Read-only is set on the
    // command alone, so other statements on m_connection may still write while such a command is
    // refused.
    ComPtr<_Command> Command(const std::u16string& text, bool readOnly = false) {
        auto command = Create<_Command>(CLSID_Command);
        command->PutRefActiveConnection(m_connection.Get());
        command->PutCommandText(text);
        command->PutReadOnly(readOnly);
        return command;
    }

    // Declared before m_connection and therefore destroyed after it: members go in reverse order,
    // so the connection is released before the fixture that made its database.
    std::unique_ptr<fixtures::PostgresDatabase> m_db;
    ComPtr<_Connection> m_connection;
};

TEST_F(PostgresAdo, ServerConnectionStringsOpenTheServerDatabase) {
    auto rs = m_connection->Execute(u"SELECT current_database()");
    // Asking the server itself shows that the string led to the fixture's database and not to some
    // default one.
    EXPECT_EQ(com::ToUtf8(TextOf(rs->GetCollect(u"current_database").Get())), m_db->Name());
    struct Case {
        const char* name;
        std::u16string text;
        HRESULT hr;
    };
    const std::u16string host = U(m_db->Host());
    const std::u16string db = U(m_db->Name());
    // The second case carries a wrong password and must still open, because integrated security
    // leaves the password out. The third sends its wrong password without that key and must be
    // refused.
    const Case cases[] = {
        {"provider with its version, keys in other spellings",
         u"Provider=SQLOLEDB.1;Server=" + host + u";Database=" + db + u";UID=postgres", S_OK},
        {"integrated security passes no password",
         u"Provider=SQLOLEDB;Data Source=" + host + u";Initial Catalog=" + db +
             u";User ID=postgres;Password=wrong;Integrated Security=SSPI",
         S_OK},
        {"a wrong password is refused",
         u"Provider=SQLOLEDB;Data Source=" + host + u";Initial Catalog=" + db +
             u";User ID=postgres;Password=wr0ngPa55",
         adErrInvalidConnection},
        {"an unknown database",
         u"Provider=SQLOLEDB;Data Source=" + host + u";Initial Catalog=nosuchdb;User ID=postgres",
         adErrInvalidConnection},
        {"no server there", u"Provider=SQLOLEDB;Data Source=/nonexistent;User ID=postgres",
         adErrInvalidConnection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = Create<_Connection>(CLSID_Connection);
        // A fresh connection for each case keeps one failed open from touching the next.
        const Failure failure = FailureOf([&] { connection->Open(c.text); });
        EXPECT_EQ(failure.hr, c.hr) << failure.description;
        // Error texts end up in logs and message boxes, so the password must not be repeated in
        // them. The text holds a zero, which keeps it apart from the "wrong" looked for below.
        EXPECT_EQ(failure.description.find("wr0ngPa55"), std::string::npos);
        if (c.hr == S_OK) {
            // After opening, the connection string can be read back, and it must no longer hold
            // the password that was passed in.
            EXPECT_EQ(connection->GetConnectionString().find(u"wrong"), std::u16string::npos);
        }
    }
}

TEST_F(PostgresAdo, OutsideTextStaysData) {
    // Pasted into the insert, this text would close the literal and the value list: VALUES (1,
    // 'x'); DROP TABLE t; --'). Sent as a parameter it is only a string of odd characters.
    const std::u16string hostile = u"x'); DROP TABLE t; --";
    auto insert = Command(u"INSERT INTO t (id, g) VALUES (?, ?)");
    auto parameters = insert->GetParameters();
    // The question marks carry no names, so the order of appending decides: the first parameter
    // fills id, the second fills g.
    parameters->Append(
        insert->CreateParameter(u"id", adInteger, adParamInput, 4, Var(LONG{1})).Get());
    parameters->Append(
        insert->CreateParameter(u"g", adVarWChar, adParamInput, 40, Var(hostile)).Get());
    insert->Execute();
    auto find = Command(u"SELECT id FROM t WHERE g = ?");
    // The same text must also work as a search value, which proves that it was stored unchanged
    // and is compared as a whole.
    find->GetParameters()->Append(
        find->CreateParameter(u"g", adVarWChar, adParamInput, 40, Var(hostile)).Get());
    auto found = find->Execute();
    EXPECT_EQ(LongOf(found->GetCollect(u"id").Get()), 1);
    EXPECT_EQ(Value("SELECT count(*) FROM t"), "1");

    // Two statements in one text are refused together. The count below is still 1, so not even the
    // DELETE in front of the semicolon took effect.
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"DELETE FROM t; DROP TABLE t"); }).hr,
              DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(Value("SELECT count(*) FROM t"), "1");

    // The last text begins with WITH and ends in a SELECT, yet deletes rows, so looking at the
    // first word alone would let it through.
    for (const char16_t* text :
         {u"UPDATE t SET g = 'x'", u"INSERT INTO t (id) VALUES (5)", u"DELETE FROM t",
          u"DROP TABLE t", u"CREATE TABLE u (a int)", u"ALTER TABLE t ADD COLUMN z int",
          u"WITH gone AS (DELETE FROM t RETURNING id) SELECT * FROM gone"}) {
        SCOPED_TRACE(com::ToUtf8(text));
        EXPECT_EQ(FailureOf([&] { Command(text, true)->Execute(); }).hr, E_ACCESSDENIED);
    }
    // The opposite case: a word that names a write, but inside a literal, must not get a plain
    // query refused.
    EXPECT_EQ(FailureOf([&] { Command(u"SELECT 'update' AS word FROM t", true)->Execute(); }).hr,
              S_OK);
    // Inside a transaction as well, and the transaction still writes afterwards.
    m_connection->BeginTrans();
    // PostgreSQL rejects further statements in a transaction after an error until it is rolled
    // back, at least to a savepoint. The refusal here must not leave the caller's transaction in
    // that state.
    EXPECT_EQ(FailureOf([&] {
                  Command(u"WITH gone AS (DELETE FROM t RETURNING id) SELECT * FROM gone", true)
                      ->Execute();
              }).hr,
              E_ACCESSDENIED);
    m_connection->Execute(u"INSERT INTO t (id) VALUES (2)");
    m_connection->CommitTrans();
    // The row with id 1 outlived every refused statement and id 2 was committed after one, which
    // makes two.
    EXPECT_EQ(Value("SELECT count(*) FROM t"), "2");

    // A read-only connection: the server refuses every write.
    auto readOnly = Open(m_db->ConnectionString() + u";FORCEREADONLY=true");
    EXPECT_EQ(FailureOf([&] { readOnly->Execute(u"DELETE FROM t"); }).hr, E_ACCESSDENIED);
    auto rs =
        Query(readOnly.Get(), u"SELECT id, g FROM t ORDER BY id", adOpenKeyset, adLockOptimistic);
    // Setting the field succeeds even here, since the change is only held in the recordset. The
    // server sees it with Update, and that is where the refusal arrives.
    rs->PutCollect(u"g", Var(u"changed"));
    EXPECT_EQ(FailureOf([&] { rs->Update(); }).hr, E_ACCESSDENIED);
    EXPECT_EQ(Value("SELECT count(*) FROM t WHERE g = 'changed'"), "0");
}

TEST_F(PostgresAdo, ValuesRoundTrip) {
    Var yes = Var::Kind(VT_BOOL);
    (*yes).boolVal = VARIANT_TRUE;
    // Above 2147483647, the highest signed 32-bit number. Taken as signed, it would turn into
    // -1294967296.
    Var big = Var::Kind(VT_UINT);
    (*big).uintVal = 3000000000u;
    // 2 to the power of 40 needs more than 32 bits, so a cut to a smaller type on the way would
    // show.
    Var wide = Var::Kind(VT_I8);
    (*wide).llVal = 1LL << 40;
    // A DATE counts days from 30 December 1899, and its fraction is the time of day: .5 is noon.
    Var when = Var::Kind(VT_DATE);
    (*when).date = 45413.5; // 2024-05-01 12:00:00
    // The table is still empty. The recordset is opened for its columns and its updatable cursor,
    // not for rows.
    auto rs = Query(m_connection.Get(), u"SELECT * FROM t", adOpenKeyset, adLockOptimistic);
    rs->AddNew();
    rs->PutCollect(u"id", Var(LONG{1}));
    rs->PutCollect(u"b", yes);
    rs->PutCollect(u"n", big);
    rs->PutCollect(u"d", when);
    // Null is set explicitly here, while the second row simply leaves b, g and d unset.
    rs->PutCollect(u"g", Var::Null());
    rs->Update();
    rs->AddNew();
    rs->PutCollect(u"id", Var(LONG{2}));
    rs->PutCollect(u"n", wide);
    rs->Update();
    // The rows are read back through a second recordset, so the values come from the server and
    // not from what the first one still holds.
    rs->Close();

    auto read =
        Query(m_connection.Get(), u"SELECT * FROM t ORDER BY id", adOpenStatic, adLockReadOnly);
    EXPECT_EQ(read->GetCollect(u"b").Get().vt, VT_BOOL);
    // VARIANT_TRUE is -1, so a boolean handed on as 1 would fail here.
    EXPECT_EQ(read->GetCollect(u"b").Get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(read->GetCollect(u"n").Get().llVal, 3000000000LL);
    EXPECT_EQ(read->GetCollect(u"g").Get().vt, VT_NULL);
    EXPECT_EQ(read->GetCollect(u"d").Get().vt, VT_DATE);
    EXPECT_DOUBLE_EQ(read->GetCollect(u"d").Get().date, 45413.5);
    read->MoveNext();
    EXPECT_EQ(read->GetCollect(u"n").Get().llVal, 1LL << 40);

    auto find = Command(u"SELECT id FROM t WHERE n = ?");
    // The large unsigned value has to survive as a parameter too: it is compared with a bigint
    // column and must find row 1.
    find->GetParameters()->Append(
        find->CreateParameter(u"n", adUnsignedInt, adParamInput, 4, big).Get());
    EXPECT_EQ(LongOf(find->Execute()->GetCollect(u"id").Get()), 1);
}

TEST_F(PostgresAdo, AddNewShowsTheNewIdentityAndTablesWithoutKeyRefuseUpdating) {
    m_db->Execute("CREATE TABLE s (k integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                  "g varchar(10) DEFAULT 'none')");
    m_db->Execute("CREATE TABLE nokey (a integer)");
    // Only g is selected, so the key k is not among the fields the caller asked for, although
    // updating a row depends on it.
    auto rs = Query(m_connection.Get(), u"SELECT g FROM s", adOpenKeyset, adLockOptimistic);
    for (int i = 0; i < 2; ++i) {
        // Each round inserts a row and then changes that same row without reading it again. The
        // second Update can find it only if the key the server just gave out was taken over.
        rs->AddNew();
        rs->PutCollect(u"g", Var(u"x"));
        rs->Update();
        rs->PutCollect(u"g", Var(u"changed")); // found again by its hidden key
        rs->Update();
    }
    rs->Close();
    auto all =
        Query(m_connection.Get(), u"SELECT * FROM s ORDER BY k", adOpenKeyset, adLockOptimistic);
    all->MoveLast();
    all->Delete();
    // No field is set between AddNew and Update, so the server fills the whole row: k from its
    // identity and g from its default. Both must then be readable in the recordset.
    all->AddNew();
    all->Update();
    EXPECT_EQ(LongOf(all->GetCollect(u"k").Get()), 3); // higher than the deleted highest key
    EXPECT_EQ(TextOf(all->GetCollect(u"g").Get()), u"none");
    all->Close();
    // Keys 1 and 2 came from the loop, 2 was deleted, and the empty insert got 3. The first row
    // reads "changed", so the second Update of its round reached it.
    EXPECT_EQ(Value("SELECT string_agg(k || ':' || g, ',' ORDER BY k) FROM s"), "1:changed,3:none");
    // The refusal comes on opening, before a caller can edit rows that could not be found again.
    const Failure noKey = FailureOf(
        [&] { Query(m_connection.Get(), u"SELECT a FROM nokey", adOpenKeyset, adLockOptimistic); });
    EXPECT_EQ(noKey.hr, adErrFeatureNotAvailable);
    EXPECT_NE(noKey.description.find("primary key"), std::string::npos);
}

TEST_F(PostgresAdo, FailingStatementInATransactionKeepsTheWorkBeforeIt) {
    m_db->Execute("INSERT INTO t (id, g) VALUES (1, 'old'), (2, 'old')");
    m_connection->BeginTrans();
    m_connection->Execute(u"DELETE FROM t WHERE id = 1");
    // Id 2 is already there, so this insert fails in the middle of the transaction.
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"INSERT INTO t (id) VALUES (2)"); }).hr,
              DB_E_INTEGRITYVIOLATION);
    // Left to itself, PostgreSQL would refuse this statement and the next, and the commit would
    // undo the DELETE as well. That 1 is gone and 3 and 4 are there shows the failure was confined
    // to its own statement.
    m_connection->Execute(u"INSERT INTO t (id, g) VALUES (3, 'new')");
    m_connection->Execute(u"INSERT INTO t (id, g) VALUES (4, 'new')");
    m_connection->CommitTrans();
    EXPECT_EQ(Value("SELECT string_agg(id::text, ',' ORDER BY id) FROM t"), "2,3,4");

    // BeginTrans returns the nesting depth, 1 for the outer transaction and 2 for the one inside
    // it.
    EXPECT_EQ(m_connection->BeginTrans(), 1);
    m_connection->Execute(u"INSERT INTO t (id) VALUES (10)");
    EXPECT_EQ(m_connection->BeginTrans(), 2);
    m_connection->Execute(u"INSERT INTO t (id) VALUES (11)");
    // Ends only the inner level and takes 11 with it. The commit after it closes the outer level
    // and keeps 10.
    m_connection->RollbackTrans();
    m_connection->CommitTrans();
    // The order is by the integer id and not by its text, which would put 10 before 2.
    EXPECT_EQ(Value("SELECT string_agg(id::text, ',' ORDER BY id) FROM t"), "2,3,4,10");
}

TEST_F(PostgresAdo, SqlServerFormsAreTranslatedAndRun) {
    m_db->Execute("CREATE TABLE attr (id integer PRIMARY KEY, note varchar(30) NOT NULL)");
    // One town starts with a capital and one does not, so that the LIKE case shows whether letter
    // case is ignored.
    m_db->Execute("INSERT INTO attr VALUES (1, 'Berlin'), (2, 'bonn')");
    m_db->Execute("CREATE TABLE idx (autoinc integer GENERATED BY DEFAULT AS IDENTITY PRIMARY "
                  "KEY, town varchar(30))");
    // The table probe searches for MML_ in capitals and must count the two mml_ tables but not
    // "other", hence its 2.
    m_db->Execute("CREATE TABLE mml_roads (a int)");
    m_db->Execute("CREATE TABLE mml_rivers (a int)");
    m_db->Execute("CREATE TABLE other (a int)");
    struct Case {
        const char* name;
        std::string sql;
        std::string translated; // the exact text, or "" to check by running only
        std::string firstValue; // what the statement's first row holds ("" for none)
    };
    // The column change stands last and alters attr for good; the statements after the loop build
    // on it.
    const Case cases[] = {
        {"bracketed name", "SELECT attr.[Note] FROM attr WHERE id = 1",
         "SELECT attr.\"note\" FROM attr WHERE id = 1", "Berlin"},
        {"doubled ] inside brackets", "SELECT note AS [a]]b] FROM attr WHERE id = 1",
         "SELECT note AS \"a]b\" FROM attr WHERE id = 1", "Berlin"},
        {"table hint", "SELECT note FROM attr WITH (NOLOCK) WHERE id = 2",
         "SELECT note FROM attr WHERE id = 2", "bonn"},
        {"bare table hint", "SELECT note FROM attr (NOLOCK) WHERE id = 2",
         "SELECT note FROM attr WHERE id = 2", "bonn"},
        {"LIKE ignores letter case", "SELECT note FROM attr WHERE note LIKE 'ber%'",
         "SELECT note FROM attr WHERE note ILIKE 'ber%'", "Berlin"},
        {"literals untouched", "SELECT '[x] WITH (NOLOCK) LIKE' FROM attr WHERE id = 1",
         "SELECT '[x] WITH (NOLOCK) LIKE' FROM attr WHERE id = 1", "[x] WITH (NOLOCK) LIKE"},
        {"table probe",
         "SELECT count(*) FROM (SELECT name FROM sysobjects WHERE name LIKE 'MML_%') AS probe", "",
         "2"},
        {"identity probe", "SELECT COLUMNPROPERTY(OBJECT_ID('idx'),'AUTOINC','IsIdentity')", "",
         "1"},
        {"identity probe, plain column",
         "SELECT COLUMNPROPERTY( OBJECT_ID('IDX'), 'town', 'IsIdentity')", "", "0"},
        {"column change", "ALTER TABLE attr ALTER COLUMN [Note] VARCHAR(50) NULL",
         "ALTER TABLE attr ALTER COLUMN \"note\" TYPE varchar(50) USING \"note\"::varchar(50), "
         "ALTER COLUMN \"note\" DROP NOT NULL",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The translated text is compared separately, while the connection below is given the
        // untranslated statement. A failure thus shows whether the wording or the running went
        // wrong.
        const auto translated = ado::TranslateForServer(c.sql);
        if (!c.translated.empty()) {
            EXPECT_EQ(translated.text, c.translated);
        }
        auto rs = m_connection->Execute(U(c.sql));
        if (!c.firstValue.empty()) {
            ado::OwnedVariant value;
            ASSERT_EQ(rs->GetFields()->GetItem(LONG{0})->get_Value(value.Out()), S_OK);
            VARIANT text;
            // VariantChangeType clears its target before writing, so the target must be a valid
            // empty variant first.
            VariantInit(&text);
            // The first values are texts in some cases and numbers in others, so all are turned
            // into text before comparing: a count of 2 becomes "2".
            ASSERT_EQ(VariantChangeType(&text, &value.Get(), 0, VT_BSTR), S_OK);
            EXPECT_EQ(com::ToUtf8(TextOf(text)), c.firstValue);
            VariantClear(&text);
        }
    }
    // The widened column kept its values and takes 50 characters and null.
    m_connection->Execute(U("UPDATE attr SET note = '" + std::string(50, 'n') + "' WHERE id = 2"));
    EXPECT_EQ(Value("SELECT note FROM attr WHERE id = 1"), "Berlin");
    m_connection->Execute(u"UPDATE attr SET note = NULL WHERE id = 2");

    // One index name on five tables, dropped from one of them.
    const char* tables[] = {"t1", "t2", "t3", "t4", "t5"};
    // PostgreSQL keeps index names unique within a schema, while the statements give each table an
    // index of the same name. The engine therefore stores it with the table in front, as in
    // t1.pk_L.
    for (const char* table : tables) {
        m_db->Execute(std::string("CREATE TABLE ") + table + " (autoinc integer)");
        m_connection->Execute(U(std::string("CREATE UNIQUE INDEX [pk_L]  ON ") + table +
                                " ([AUTOINC]) WITH PRIMARY"));
    }
    // The table named after ON decides which of the five goes, so only t3.pk_L may be missing from
    // the list.
    m_connection->Execute(u"DROP INDEX [pk_L] ON t3");
    EXPECT_EQ(Value("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes "
                    "WHERE indexname LIKE '%pk_L'"),
              "t1.pk_L,t2.pk_L,t4.pk_L,t5.pk_L");
}

TEST_F(PostgresAdo, CatalogueChangesColumnsOfATableThatExists) {
    auto catalog = Create<_Catalog>(CLSID_Catalog);
    catalog->PutRefActiveConnection(m_connection.Get());
    CreateTable(catalog.Get(), u"Idx",
                {NewColumn(u"AUTOINC", adInteger, 0, 0, true),
                 NewColumn(u"Street", adVarWChar, 255), NewColumn(u"Town", adVarWChar, 60)});
    // The row gives no AUTOINC, so the server has to supply it. It also means the later column
    // changes run on a table that is not empty.
    m_connection->Execute(u"INSERT INTO Idx (Street, Town) VALUES ('Main', 'Berlin')");
    m_connection->Execute(u"CREATE INDEX [sk_Street] ON Idx ([Street]) WITH IGNORE NULL");
    // Looked up in capitals, the table still reports its name in the spelling it was created with.
    auto table = catalog->GetTables()->GetItem(u"IDX");
    EXPECT_EQ(table->GetName(), u"Idx");
    auto columns = table->GetColumns();
    EXPECT_EQ(columns->GetItem(u"street")->GetDefinedSize(), 255);
    EXPECT_EQ(table->GetIndexes()->GetItem(LONG{0})->GetName(), u"sk_Street");

    columns->Append(NewColumn(u"Zip", adVarWChar, 5).Get());
    // Without the nullable flag the column is a required one. PostgreSQL accepts such a column on
    // a table with rows only if those rows get a value for it.
    columns->Append(NewColumn(u"Must", adInteger, 0, adColFixed).Get());
    EXPECT_EQ(columns->GetCount(), 5);
    EXPECT_EQ(columns->GetItem(u"Must")->GetAttributes(), adColFixed);
    // This insert gives Must no value and has to be refused.
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"INSERT INTO Idx (Town) VALUES ('x')"); }).hr,
              DB_E_INTEGRITYVIOLATION);
    // Six characters for a column of five: the text must be refused, not cut short.
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"UPDATE Idx SET Zip = '101150'"); }).hr,
              DB_E_INTEGRITYVIOLATION);

    columns->Delete(u"STREET");
    EXPECT_EQ(columns->GetCount(), 4);
    // The only listed index was on Street and goes with its column. The Berlin row stays, as the
    // next check shows.
    EXPECT_EQ(table->GetIndexes()->GetCount(), 0);
    EXPECT_EQ(Value("SELECT town FROM idx"), "Berlin");
    catalog->GetTables()->Delete(u"idx");
    EXPECT_EQ(FailureOf([&] { catalog->GetTables()->GetItem(u"Idx"); }).hr, adErrItemNotFound);
}

TEST_F(PostgresAdo, LostConnectionIsReportedForReconnecting) {
    auto rs = m_connection->Execute(u"SELECT pg_backend_pid() AS pid");
    // This number identifies the server process behind m_connection, so that exactly this session
    // can be ended from outside.
    const LONG pid = LongOf(rs->GetCollect(u"pid").Get());
    m_db->Execute("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    // The client learns of the loss only when it next uses the connection, so it is this statement
    // that fails.
    const Failure lost = FailureOf([&] { m_connection->Execute(u"SELECT 1"); });
    EXPECT_EQ(lost.hr, adErrInvalidConnection) << lost.description;
    // Opened again, the connection works.
    m_connection->Close();
    // The same object is used again: Close must work although the session is already gone, and
    // Open then starts a new one.
    m_connection->Open(m_db->ConnectionString());
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"SELECT 1"); }).hr, S_OK);
}

TEST_F(PostgresAdo, FailuresMapToTheirResultCodes) {
    m_db->Execute("INSERT INTO t (id) VALUES (1)");
    struct Case {
        const char* name;
        std::u16string sql;
        HRESULT hr;
        const char* message; // part of the description
    };
    // The key violation needs the row with id 1 inserted above. The last case sends 41 characters
    // to a column of 40.
    const Case cases[] = {
        {"syntax", u"SELEKT 1", DB_E_ERRORSINCOMMAND, "syntax error"},
        {"unknown table", u"SELECT * FROM nowhere", DB_E_ERRORSINCOMMAND, "nowhere"},
        {"unknown column", u"SELECT nothing FROM t", DB_E_ERRORSINCOMMAND, "nothing"},
        {"key violation", u"INSERT INTO t (id) VALUES (1)", DB_E_INTEGRITYVIOLATION, "duplicate"},
        {"null into a key", u"INSERT INTO t (g) VALUES ('x')", DB_E_INTEGRITYVIOLATION, "null"},
        {"text longer than its column", u"INSERT INTO t (id, g) VALUES (9, repeat('x', 41))",
         DB_E_INTEGRITYVIOLATION, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Failure failure = FailureOf([&] { m_connection->Execute(c.sql); });
        EXPECT_EQ(failure.hr, c.hr);
        EXPECT_NE(failure.description.find(c.message), std::string::npos) << failure.description;
    }
    m_connection->PutCommandTimeout(1);
    // The sleep of five seconds outlasts the limit of one, so the statement is ended early. The
    // next statement shows that the connection survives this.
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"SELECT pg_sleep(5)"); }).hr,
              DB_E_ABORTLIMITREACHED);
    m_connection->PutCommandTimeout(30);
    EXPECT_EQ(FailureOf([&] { m_connection->Execute(u"SELECT 1"); }).hr, S_OK);
}

} // namespace
} // namespace adotest
