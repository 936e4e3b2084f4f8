// Connection strings, providers, the file checks before a database is opened, password
// masking, transactions and the connection's settings.

#include "platform/ado/tests/AdoTestSupport.h"
#include "platform/base/Environment.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace adotest {
namespace {

// Builds three small database files for each fixture test and drives an ADO connection against
// them. FailureOf turns the outcome of a call into an HRESULT and a description, with S_OK when
// nothing failed, so success and refusal are compared the same way. The files hold 7, 8 and 9 in
// the same table, so the value read back shows which file a connection string chose. After a
// refusal the tests look at the file itself or use the same connection again, to show that nothing
// was changed and nothing was left broken.
std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // The default-made iterator marks the end of the stream. A file that cannot be opened gives an
    // empty string, so a comparison with expected bytes fails instead of passing unnoticed.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class Connections : public AdoTest {
protected:
    void SetUp() override {
        m_db = Database("roads.db", {"CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (7)"});
        // The semicolon in the name is the point: without quotes it would end the Data Source item
        // in a connection string.
        m_quoted =
            Database("semi;colon.db", {"CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (8)"});
        // The same helper makes this file as the others; what differs is the ending of its name,
        // on which the case with the IBProvider provider rests.
        m_embedded =
            Database("map.gdb", {"CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (9)"});
    }
    std::string m_embedded;
    std::string m_db;
    std::string m_quoted;
};

TEST_F(Connections, TextChoosesTheFileOrFailsWithItsReason) {
    // The text holds NUL bytes, so its length is given: 4 header bytes and 15 characters make 19.
    // Without the length the string would end at the first NUL and the file would be empty. The
    // unnamed stream closes at the end of the statement, so the bytes are on disk before a
    // connection looks at them.
    std::ofstream(m_folder / "access.mdb", std::ios::binary)
        << std::string("\0\1\0\0Standard Jet DB", 19);
    struct Case {
        const char* name;
        std::u16string text;
        HRESULT hr;          // S_OK: opens and reads the value below
        LONG value;          // what "SELECT a FROM t" gives
        const char* message; // part of the description on failure
    };
    const std::u16string db = U(m_db);
    // A row with S_OK leaves the message empty and a failing row leaves the value at 0, as the
    // loop reads the one that fits hr. In the row with bars the later part names /nowhere, so
    // reading 7 proves that the first part was used.
    const Case cases[] = {
        {"Jet template with its password",
         u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=Quenrod;user id=admin;"
         u"password=;Persist Security Info=True;data source=" +
             db,
         S_OK, 7, ""},
        {"no provider", u"Data Source=" + db, S_OK, 7, ""},
        {"bars: the part before the first", u"Data Source=" + db + u"|Data Source=/nowhere|3|30",
         S_OK, 7, ""},
        {"quoted source holding ;",
         u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + U(m_quoted) +
             u"\";Mode=Share Deny None",
         S_OK, 8, ""},
        {"single quotes, doubled inside", u"Data Source='" + U(m_quoted) + u"'", S_OK, 8, ""},
        {"embedded provider", u"Provider=IBOLE.Provider.v4;Data Source=" + db, S_OK, 7, ""},
        {"embedded file by its ending", u"Provider=LCPI.IBProvider;Data Source=" + U(m_embedded),
         S_OK, 9, ""},
        {"unknown keys ignored",
         u" data SOURCE = " + db +
             u" ;TimeOutReconn=5;NumReconn=3;LAYERNAME=x;IMAGEPATH=/i;"
             u"ole db services=-4;Jet OLEDB:Engine Type=5;junk",
         S_OK, 7, ""},
        {"Oracle", u"Provider=MSDAORA.1;Data Source=orcl", adErrProviderNotFound, 0,
         "Provider 'MSDAORA.1' is not available on this platform"},
        {"ODBC", u"Provider=MSDASQL;DSN=x", adErrProviderNotFound, 0, "'MSDASQL'"},
        {"server database that is not there",
         u"Provider=SQLOLEDB.1;Data Source=" + U(m_folder / "no-server") + u";User ID=sa",
         adErrInvalidConnection, 0, "the server database cannot be opened"},
        {"missing file", u"Data Source=" + U(m_folder / "missing.mdb"), adErrInvalidConnection, 0,
         "Could not find file"},
        {"no data source", u"Provider=Microsoft.Jet.OLEDB.4.0", adErrInvalidConnection, 0,
         "no Data Source"},
        {"foreign header", u"Data Source=" + U(m_folder / "access.mdb"), adErrInvalidConnection, 0,
         "is not an SQLite database; Access/Jet files and other engines' files are not supported"},
    };
    // SQLite creates a missing file when it is opened with its default flags, so the check for
    // missing.mdb after this loop guards against a real effect of a careless open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case keeps a failed open from influencing the next one.
        auto connection = Create<_Connection>(CLSID_Connection);
        const Failure failure = FailureOf([&] { connection->Open(c.text); });
        EXPECT_EQ(failure.hr, c.hr) << failure.description;
        if (c.hr == S_OK) {
            EXPECT_EQ(connection->GetState(), adStateOpen);
            // S_OK alone does not tell which file was opened; the value does.
            auto rs = connection->Execute(u"SELECT a FROM t");
            EXPECT_EQ(LongOf(rs->GetCollect(u"a").Get()), c.value);
        } else {
            // Only a part of the description is compared, so the path and other wording around it
            // may vary.
            EXPECT_NE(failure.description.find(c.message), std::string::npos)
                << failure.description;
            // A failed open has to leave the object closed. Were it left open, a further Open on
            // it would be refused with adErrObjectOpen.
            EXPECT_EQ(connection->GetState(), adStateClosed);
        }
    }
    // Neither the missing file nor the foreign one was made or touched.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing.mdb"));
    EXPECT_EQ(FileBytes(m_folder / "access.mdb"), std::string("\0\1\0\0Standard Jet DB", 19));
}

// Masking replaces the value and nothing else: the spelling of the key, the spaces around the
// equals sign and the order of the items stay as they were given.
TEST_F(Connections, PasswordsNeverComeBack) {
    // Three password keys, one with a quoted value that holds a semicolon. Cutting that value at
    // the first semicolon would leave the rest of the password, cret, readable in the result.
    const std::u16string text = u"Provider=Microsoft.Jet.OLEDB.4.0;Password=secret;"
                                u"Jet OLEDB:Database Password='se;cret';PWD = s3;Data Source=" +
                                U(m_db);
    const std::u16string masked = u"Provider=Microsoft.Jet.OLEDB.4.0;Password=***;"
                                  u"Jet OLEDB:Database Password=***;PWD = ***;Data Source=" +
                                  U(m_db);
    EXPECT_EQ(MaskConnectionPasswords(text), masked);
    // The connection is opened with the full text but hands back the masked one, so a caller who
    // wants to open another connection must keep the original text.
    auto connection = Open(text);
    EXPECT_EQ(connection->GetConnectionString(), masked);
    // Alternatives after a bar carry passwords too; empty values and other keys stay.
    EXPECT_EQ(MaskConnectionPasswords(u"a=1;password=|Data Source=x;Jet OLEDB:New Database "
                                      u"Password=n;User ID=admin|3"),
              u"a=1;password=|Data Source=x;Jet OLEDB:New Database Password=***;User ID=admin|3");
    // What stands after a closing quote is masked with the value.
    EXPECT_EQ(MaskConnectionPasswords(u"PWD='a''b' c;x=1"), u"PWD=***;x=1");
}

// Removing takes out the whole item, with its key and the semicolon behind it, where masking keeps
// the key. A password at the end has no semicolon behind it, so the one before it stays: "Data
// Source=s;Password=last" becomes "Data Source=s;". Each part between bars is treated by itself,
// which gives "a=1;|b=2;" in the third case.
TEST(ConnectionText, PasswordItemsCanBeRemoved) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    for (const Case& c : {
             Case{u"Provider=SQLOLEDB;Data Source=s;Password=secret;User ID=u",
                  u"Provider=SQLOLEDB;Data Source=s;User ID=u"},
             Case{u"Data Source=s; PWD='a;b' ;x=1", u"Data Source=s;x=1"},
             Case{u"a=1;Jet OLEDB:Database Password=p|b=2;password=q", u"a=1;|b=2;"},
             Case{u"Data Source=s;Password=last", u"Data Source=s;"},
             Case{u"no password here", u"no password here"},
         }) {
        EXPECT_EQ(ado::RemoveConnectionPasswords(c.text), c.expected);
    }
}

// The refusal is checked on three ways of writing: an SQL statement, a changed row and an added
// row.
TEST_F(Connections, ForcedReadOnlyRefusesEveryWrite) {
    auto connection = Open(u"Data Source=" + U(m_db) + u";forcereadonly=true");
    EXPECT_EQ(FailureOf([&] { connection->Execute(u"INSERT INTO t VALUES (1)"); }).hr,
              E_ACCESSDENIED);
    // An updatable recordset may be opened on a read-only connection. PutCollect just fills the
    // pending change and is expected to succeed; the refusal comes when Update tries to write it.
    auto rs = Query(connection.Get(), u"SELECT * FROM t", adOpenKeyset, adLockOptimistic);
    rs->PutCollect(u"a", Var(99));
    EXPECT_EQ(FailureOf([&] { rs->Update(); }).hr, E_ACCESSDENIED);
    // The refused change stays pending: moving on tries it again rather than dropping it.
    EXPECT_EQ(FailureOf([&] { rs->MoveNext(); }).hr, E_ACCESSDENIED);
    // A second recordset is needed because the first still holds its refused change and would try
    // to write it again on a move.
    auto adding = Query(connection.Get(), u"SELECT * FROM t", adOpenKeyset, adLockOptimistic);
    adding->AddNew();
    adding->PutCollect(u"a", Var(100));
    EXPECT_EQ(FailureOf([&] { adding->Update(); }).hr, E_ACCESSDENIED);
    // Rows reads by path and not through the connection under test, so this is what the file
    // holds: the 7 from SetUp, neither 99 nor 100.
    EXPECT_EQ(Rows(m_db, "SELECT a FROM t"), (std::vector<std::vector<std::string>>{{"7"}}));
}

TEST_F(Connections, TransactionsNestAsSavepoints) {
    auto connection = Open(Jet(m_db));
    // BeginTrans returns the level it has opened, 1 for the outer and 2 for the inner transaction.
    EXPECT_EQ(connection->BeginTrans(), 1);
    connection->Execute(u"INSERT INTO t VALUES (1)");
    EXPECT_EQ(connection->BeginTrans(), 2);
    connection->Execute(u"INSERT INTO t VALUES (2)");
    connection->RollbackTrans(); // only the inner level
    // Ends the outer level. Row 1 was inserted there and is kept, row 2 went with the inner
    // rollback, and 7 was there before, which leaves 1 and 7.
    connection->CommitTrans();
    EXPECT_EQ(Rows(m_db, "SELECT a FROM t ORDER BY a"),
              (std::vector<std::vector<std::string>>{{"1"}, {"7"}}));
    // Nothing to end: an error, and nothing changes.
    EXPECT_EQ(FailureOf([&] { connection->RollbackTrans(); }).hr, adErrIllegalOperation);
    // Both levels were ended above, so there is no transaction left for either call.
    EXPECT_EQ(FailureOf([&] { connection->CommitTrans(); }).hr, adErrIllegalOperation);
    EXPECT_EQ(Rows(m_db, "SELECT count(*) FROM t"), (std::vector<std::vector<std::string>>{{"2"}}));
}

TEST_F(Connections, SettingsStateAndVersion) {
    auto connection = Create<_Connection>(CLSID_Connection);
    EXPECT_EQ(connection->GetState(), adStateClosed);
    EXPECT_EQ(connection->GetVersion(), u"2.8");
    connection->PutConnectionTimeout(3);
    LONG timeout = 0;
    // The raw getter returns an HRESULT and writes through a pointer, so the result is asserted
    // before the value is looked at.
    ASSERT_EQ(connection->get_ConnectionTimeout(&timeout), S_OK);
    EXPECT_EQ(timeout, 3);
    EXPECT_EQ(FailureOf([&] { connection->Execute(u"SELECT 1"); }).hr, adErrObjectClosed);
    connection->Open(Jet(m_db));
    // A second Open is refused even for the same file. The open connection survives the refusal,
    // as the Close that follows succeeds.
    EXPECT_EQ(FailureOf([&] { connection->Open(Jet(m_db)); }).hr, adErrObjectOpen);
    connection->Close();
    EXPECT_EQ(connection->GetState(), adStateClosed);
    // Closing twice is an error, not a no-op, so cleanup code has to look at the state first or
    // expect adErrObjectClosed.
    EXPECT_EQ(FailureOf([&] { connection->Close(); }).hr, adErrObjectClosed);

    auto engine = Create<IJetEngine>(CLSID_JetEngine);
    // The connection passed here is already closed, and the call is still expected to go through
    // without an error.
    engine->RefreshCache(connection.Get());
    EXPECT_EQ(OleRun(engine.Get()), S_OK);
}

TEST_F(Connections, StatementFailuresMapToOneTable) {
    auto connection = Open(Jet(m_db));
    // The table has two constraints to break, the key and NOT NULL. Row 1 is inserted so that a
    // second insert with id 1 collides.
    connection->Execute(u"CREATE TABLE k (id INTEGER PRIMARY KEY, v TEXT NOT NULL)");
    connection->Execute(u"INSERT INTO k VALUES (1, 'a')");
    // SQLite cannot compile the first three texts; the last two compile and break a constraint
    // while they run. The HRESULT keeps these two kinds of failure apart.
    const struct {
        const char16_t* sql;
        HRESULT hr;
    } cases[] = {
        {u"SELEC 1", DB_E_ERRORSINCOMMAND},
        {u"SELECT nothing FROM t", DB_E_ERRORSINCOMMAND},
        {u"SELECT a FROM nowhere", DB_E_ERRORSINCOMMAND},
        {u"INSERT INTO k VALUES (1, 'b')", DB_E_INTEGRITYVIOLATION},
        {u"INSERT INTO k VALUES (2, NULL)", DB_E_INTEGRITYVIOLATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.sql));
        const Failure failure = FailureOf([&] { connection->Execute(c.sql); });
        EXPECT_EQ(failure.hr, c.hr);
        EXPECT_FALSE(failure.description.empty());
    }
}

// The limit holds on the clock, also for a statement of a few expensive steps (large values
// made by functions one after another), where the engine itself looks at no clock until the
// last of them has ended.
TEST_F(Connections, CommandTimeoutEndsAStatementWithinASecondOfItsLimit) {
    auto connection = Open(Jet(m_db));
    // The limit is in seconds. With 1 here, the bound of two seconds below allows the statement to
    // end at most one second late.
    connection->PutCommandTimeout(1);
    // Joins copies of a term into one sum: a count of 3 gives "term + term + term", and a count of
    // 1 gives the term alone.
    auto times = [](int count, const std::u16string& term) {
        std::u16string text = term;
        for (int i = 1; i < count; ++i) {
            text += u" + " + term;
        }
        return text;
    };
    // The first statement recurses without end in many cheap steps. The next two are sums in which
    // each term builds 10,000,000 or 200,000,000 bytes, and the last builds 25,000,000 characters
    // for each of 20 rows. A time check made only between engine steps could be enough for the
    // first and still come late for the others.
    const std::u16string statements[] = {
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n",
        u"SELECT " + times(25, u"length(printf('%.*c', 10000000, 'x'))"),
        u"SELECT " + times(6, u"length(randomblob(200000000))"),
        // One expensive value a row.
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
        u"SELECT length(printf('%.*c', 25000000, i)) FROM n",
    };
    for (const auto& sql : statements) {
        // The sum of 25 terms is about a thousand characters long, so the trace shows just its
        // beginning.
        SCOPED_TRACE(com::ToUtf8(sql.substr(0, 100)));
        // The steady clock is not moved by changes of the system time, so the measured span is the
        // real one.
        const auto start = std::chrono::steady_clock::now();
        const Failure failure = FailureOf([&] { connection->Execute(sql); });
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(failure.hr, DB_E_ABORTLIMITREACHED);
        EXPECT_EQ(failure.description, "the command time-out expired");
        EXPECT_LT(elapsed, std::chrono::seconds(2));
        // The connection goes on working.
        EXPECT_EQ(LongOf(connection->Execute(u"SELECT a FROM t")->GetCollect(u"a").Get()), 7);
    }
}

// A statement that waits for another connection's write lock waits no longer than its limit.
TEST_F(Connections, CommandTimeoutEndsTheWaitForAnotherConnection) {
    auto writer = Open(Jet(m_db));
    auto other = Open(Jet(m_db));
    other->PutCommandTimeout(1);
    // The insert inside this transaction takes the write lock of the file, which SQLite gives to
    // one connection at a time, and keeps it until CommitTrans.
    writer->BeginTrans();
    writer->Execute(u"INSERT INTO t VALUES (1)");
    const auto start = std::chrono::steady_clock::now();
    const Failure failure = FailureOf([&] { other->Execute(u"INSERT INTO t VALUES (2)"); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(failure.hr, DB_E_ABORTLIMITREACHED) << failure.description;
    writer->CommitTrans();
    // The statement that timed out goes through once the lock is free. The count of 3 is made up
    // of 7, 1 and 2; had the timed-out attempt written its row after all, it would be 4.
    other->Execute(u"INSERT INTO t VALUES (2)");
    EXPECT_EQ(LongOf(other->Execute(u"SELECT count(*) AS n FROM t")->GetCollect(u"n").Get()), 3);
}

// A statement holds at most the memory limit (here lowered by its setting) in the engine's
// values and its collected rows; past it the statement fails and the connection goes on.
TEST_F(Connections, StatementPastTheMemoryLimitFailsWithItsText) {
    platform::base::SetEnvironment("CARTAVION_SQLITE_MEMORY_LIMIT", "64");
    auto connection = Open(Jet(m_db));
    // The setting is cleared before a statement runs and the limit still holds below, so it is
    // read no later than the opening of the connection.
    platform::base::ClearEnvironment("CARTAVION_SQLITE_MEMORY_LIMIT");
    // The limit of 64 MiB is 67,108,864 bytes. One value of 100,000,000 bytes is past it; two
    // strings of 40,000,000 fit singly but not when joined; eight rows of 10,000,000 come to
    // 80,000,000. The last two cases stay below it with 30,000,000 bytes and with two rows of
    // 10,000,000.
    const struct {
        const char16_t* sql;
        HRESULT hr;
    } cases[] = {
        {u"SELECT length(randomblob(100000000))", E_OUTOFMEMORY}, // one value of the engine
        {u"SELECT length(printf('%.*c', 40000000, 'x') || printf('%.*c', 40000000, 'x'))",
         E_OUTOFMEMORY},
        // Each value fits, the rows together do not.
        {u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) "
         u"SELECT printf('%.*c', 10000000, 'x') FROM n",
         E_OUTOFMEMORY},
        {u"SELECT length(randomblob(30000000))", S_OK},
        {u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2) "
         u"SELECT printf('%.*c', 10000000, 'x') FROM n",
         S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.sql));
        const Failure failure = FailureOf([&] { connection->Execute(c.sql); });
        EXPECT_EQ(failure.hr, c.hr) << failure.description;
        if (c.hr != S_OK) {
            EXPECT_NE(failure.description.find("more than 64 MiB"), std::string::npos)
                << failure.description;
            EXPECT_NE(failure.description.find("CARTAVION_SQLITE_MEMORY_LIMIT"), std::string::npos);
        }
        EXPECT_EQ(LongOf(connection->Execute(u"SELECT a FROM t")->GetCollect(u"a").Get()), 7);
    }
}

TEST_F(Connections, ReaderGoesOnWhileAnotherConnectionWrites) {
    auto writer = Open(Jet(m_db));
    auto other = Open(Jet(m_db));
    writer->BeginTrans();
    writer->Execute(u"INSERT INTO t VALUES (1)");
    // A reader goes on while the writer holds its transaction.
    EXPECT_EQ(LongOf(other->Execute(u"SELECT count(*) AS n FROM t")->GetCollect(u"n").Get()), 1);
    // The reader has counted 1 because an uncommitted row is visible to its writer alone; after
    // the commit it counts 2. The recordset of the first count was a temporary, so its reference
    // was dropped before this commit.
    writer->CommitTrans();
    EXPECT_EQ(LongOf(other->Execute(u"SELECT count(*) AS n FROM t")->GetCollect(u"n").Get()), 2);
}

} // namespace
} // namespace adotest
