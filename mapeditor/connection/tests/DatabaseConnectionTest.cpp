/*
 * Exercises opening, probing, reconnecting and pooling of database connections against a
 * RecordingDatabase, which records the strings it is opened with and the statements it gets, and
 * can be told to fail an open, stall opens or refuse a statement. The fixture saves the connect
 * time-out and the count of open connections, because both are static state shared by the tests,
 * and checks afterwards that the pool is empty. The tests create the recording database before the
 * connection, so that the connection is destroyed first. Opens that were stalled are released
 * again before a test ends.
 */
#include "mapeditor/connection/DatabaseConnection.h"

#include "platform/sync/Clock.h"
#include "platform/sync/SyncObjects.h"
#include "testing/DebuggerOutput.h"
#include "testing/doubles/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::RecordingDatabase;

// Counts the statements that contain part, not its occurrences; the search respects letter case,
// so part must be spelled as in the SQL that was sent.
size_t CountStatements(const RecordingDatabase& db, const std::string& part) {
    size_t count = 0;
    for (const auto& s : db.Statements()) {
        count += s.sql.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Puts the static connect time-out back after a test that shortened it, so that a limit of 50 does
// not leak into the next one.
class DatabaseConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_timeout = DatabaseConnection::ConnectTimeout();
        m_openCount = ConnectionPool::OpenCount();
    }
    void TearDown() override {
        DatabaseConnection::SetConnectTimeout(m_timeout);
        // An Acquire without its Release shows up here, in the test that caused it. The pool has
        // to be empty before the next test, whose counts would otherwise be off.
        EXPECT_EQ(ConnectionPool::Size(), 0u);
    }
    // Drops the error text; tests that check the text call DatabaseConnection::Connect themselves.
    bool Connect(DatabaseConnection& c, const std::u16string& layerString, bool testOnly = false) {
        std::u16string error;
        return c.Connect(layerString, u"", u"", error, testOnly);
    }

    int32_t m_timeout = 0;
    // Open connections before the test. Expectations are written relative to it rather than to
    // zero.
    int32_t m_openCount = 0;
};

// With this provider GetConnection(true) hands out the open connection without sending a
// statement, in contrast to the MSDAORA provider in the next test.
TEST_F(DatabaseConnectionTest, OpenFileConnectionIsUsedWithoutProbe) {
    RecordingDatabase db;
    DatabaseConnection c;
    ASSERT_TRUE(Connect(c, u"Provider=Recording;Data Source=a"));
    EXPECT_EQ(ConnectionPool::OpenCount(), m_openCount + 1);
    ASSERT_TRUE(c.GetConnection(true));
    ASSERT_TRUE(c.GetConnection(true));
    EXPECT_TRUE(db.Statements().empty());
    EXPECT_EQ(db.OpenedConnectionStrings().size(), 1u);
}

// Two calls with true send one probe each and the call with false sends none. The total of 2 also
// shows that Connect itself did not probe, and the single open shows that a probe that succeeds
// does not reopen.
TEST_F(DatabaseConnectionTest, ServerConnectionIsProbedBeforeEachReconnectingUse) {
    RecordingDatabase db(u"MSDAORA");
    DatabaseConnection c;
    ASSERT_TRUE(Connect(c, u"Provider=MSDAORA;Data Source=orcl"));
    c.GetConnection(true);
    c.GetConnection(true);
    c.GetConnection(false);
    EXPECT_EQ(CountStatements(db, "USER_ALL_TABLES"), 2u);
    EXPECT_EQ(db.OpenedConnectionStrings().size(), 1u);
}

// In test mode Connect answers true although the connection is closed on return, so true does not
// mean that it can be used; the open count is back at its starting value as well.
TEST_F(DatabaseConnectionTest, TestModeClosesTheConnectionAgain) {
    RecordingDatabase db;
    DatabaseConnection c;
    ASSERT_TRUE(Connect(c, u"Provider=Recording;Data Source=a", true));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(ConnectionPool::OpenCount(), m_openCount);
}

// After a failed probe the connection tries NumReconn times (each open stalls until the
// provider's one-second time-out fails it).
TEST_F(DatabaseConnectionTest, AttemptsAfterAFailedProbe) {
    struct Case {
        const char16_t* key;
        size_t attempts;
    };
    // Without the key one attempt is made; an explicit 0 means that none is made, so the second
    // Connect fails without opening.
    const Case cases[] = {{u"NumReconn=3;", 3}, {u"", 1}, {u"NumReconn=0;", 0}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.attempts));
        RecordingDatabase db(u"MSDAORA");
        DatabaseConnection c;
        const auto layerString = u"Provider=MSDAORA;TimeOutReconn=1;" +
                                 std::u16string(testCase.key) + u"Data Source=orcl";
        ASSERT_TRUE(Connect(c, layerString));
        // Set up after the first Connect, which has to succeed: the second Connect then finds an
        // open connection, probes it with the USER_ALL_TABLES statement and gets the error that
        // starts the reconnecting.
        db.AnswerError("USER_ALL_TABLES", E_FAIL, "ORA-03113: end-of-file on channel");
        db.StallOpens();
        // Leaves the first, successful open out of the count. For NumReconn=3 the list grows from
        // 1 string to 4, a difference of 3.
        const auto before = db.OpenedConnectionStrings().size();
        std::u16string error;
        EXPECT_FALSE(c.Connect(layerString, u"", u"", error, false));
        EXPECT_EQ(db.OpenedConnectionStrings().size() - before, testCase.attempts);
        db.ReleaseOpens();
    }
}

// FailNextOpen affects a single open, so a fails and b succeeds. The strings reach the provider in
// the order written, each ended with a semicolon. Afterwards the connection string has the two
// parts exchanged, so the alternative that works stands first.
TEST_F(DatabaseConnectionTest, AlternativesAreTriedExchanged) {
    RecordingDatabase db;
    DatabaseConnection c;
    db.FailNextOpen(E_FAIL, "first is down");
    const std::u16string layerString =
        u"Provider=Recording;Data Source=a|Provider=Recording;Data Source=b";
    ASSERT_TRUE(Connect(c, layerString));
    const auto opened = db.OpenedConnectionStrings();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], u"Provider=Recording;Data Source=a;");
    EXPECT_EQ(opened[1], u"Provider=Recording;Data Source=b;");
    EXPECT_EQ(c.GetConnectionString(),
              u"Provider=Recording;Data Source=b|Provider=Recording;Data Source=a");
}

// Connect succeeds and still fills the text, so callers must judge by the return value and not by
// whether the text is empty. The failure of the first alternative also stays readable as the last
// COM error after the second one has opened.
TEST_F(DatabaseConnectionTest, OpenWithAnAlternativeWarnsOfTheFirstFailure) {
    RecordingDatabase db;
    DatabaseConnection c;
    db.FailNextOpen(E_FAIL, "first is down");
    std::u16string warning;
    ASSERT_TRUE(c.Connect(u"Provider=Recording;Data Source=a|Provider=Recording;Data Source=b", u"",
                          u"", warning, false));
    EXPECT_EQ(warning, u"Connection1 failed: first is down");
    EXPECT_EQ(c.GetPlainConnectionString(), c.GetConnectionString());
    EXPECT_EQ(c.GetLastComError().description, u"first is down");
}

// While closed, the item is empty. Once open, the key is found whatever its letter case and the
// item is returned as it was written: "data Source = Srv1 " keeps its small d and the blanks
// around the equals sign and loses only the blank at the end.
TEST_F(DatabaseConnectionTest, ItemsComeFromTheLiveConnectionInItsLetterCase) {
    RecordingDatabase db;
    DatabaseConnection c;
    EXPECT_EQ(c.GetState(), adStateClosed);
    EXPECT_EQ(c.GetDataSourceItem(), u"");
    ASSERT_TRUE(Connect(c, u"Provider=Recording;data Source = Srv1 ;Initial Catalog=Shops"));
    EXPECT_EQ(c.GetState(), adStateOpen);
    EXPECT_EQ(c.GetDataSourceItem(), u"data Source = Srv1");
    EXPECT_EQ(c.GetInitialCatalogItem(), u"Initial Catalog=Shops");
    EXPECT_TRUE(c.GetCatalog());
}

TEST_F(DatabaseConnectionTest, FailedFirstOpenReportsDescriptionAndMaskedLayerString) {
    RecordingDatabase db;
    DatabaseConnection c;
    db.FailNextOpen(E_FAIL, "login refused");
    std::u16string error;
    EXPECT_FALSE(
        c.Connect(u"Provider=Recording;Data Source=a;Password=secret", u"", u"", error, false));
    // A first open that fails is not repeated; reconnect attempts belong to a connection that was
    // open before.
    EXPECT_EQ(db.OpenedConnectionStrings().size(), 1u);
    // The layer string follows the description directly, without a separator, while GetLastError
    // keeps the description alone.
    EXPECT_EQ(error, u"login refused" + MaskConnectionPasswords(
                                            u"Provider=Recording;Data Source=a;Password=secret"));
    // The expected text above is built with the masking function itself, so this separate check is
    // what proves that the password is gone.
    EXPECT_EQ(error.find(u"secret"), std::u16string::npos);
    EXPECT_EQ(c.GetLastError().description, u"login refused");
}

// The caller gets control back when the time-out passes, while the worker is still inside the
// provider's open.
TEST_F(DatabaseConnectionTest, StalledOpenIsAbandonedAndClosedByItsWorker) {
    RecordingDatabase db;
    DatabaseConnection::SetConnectTimeout(50);
    DatabaseConnection c;
    db.StallOpens();
    EXPECT_FALSE(c.OpenOnce(u"Provider=Recording;Data Source=a", u"", u""));
    // As long as the first open is pending, a further attempt fails without starting another one;
    // the list of opened strings therefore stays at 1.
    EXPECT_FALSE(c.OpenOnce(u"Provider=Recording;Data Source=a", u"", u""));
    EXPECT_EQ(db.OpenedConnectionStrings().size(), 1u);
    db.ReleaseOpens();
    // Waits for the worker to end. Before that, the state checked below could still change.
    c.Wait(INFINITE);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(ConnectionPool::OpenCount(), m_openCount);
}

// The key is recognised in small letters too. The check looks for the word anywhere in the
// statement and in either letter case, so even 'drop' inside a quoted value is refused.
TEST_F(DatabaseConnectionTest, ReadOnlyConnectionRefusesWritingWords) {
    RecordingDatabase db;
    DatabaseConnection c;
    ASSERT_TRUE(Connect(c, u"Provider=Recording;forcereadonly=true;Data Source=a"));
    ComPtr<_Recordset> rs;
    std::u16string error;
    EXPECT_FALSE(c.Execute(rs, u"DROP TABLE x", error));
    EXPECT_EQ(error, DatabaseConnection::kReadOnlyMessage);
    error.clear();
    EXPECT_FALSE(c.Execute(rs, u"SELECT a FROM t WHERE b = 'drop'", error));
    EXPECT_EQ(error, DatabaseConnection::kReadOnlyMessage);
    EXPECT_TRUE(c.Execute(rs, u"SELECT a FROM t", error));
    // The refused SELECT never reached the database; otherwise the count would be 2.
    EXPECT_EQ(CountStatements(db, "SELECT"), 1u);
}

// A failed statement's text begins with the module's prefix, as a failed open's does (the
// map editor has none, the address monitor "ADO error: ").
TEST_F(DatabaseConnectionTest, FailedStatementTextBeginsWithTheModulesPrefix) {
    // The prefix is static and outlives the connections of this test, so it is saved here and put
    // back after the loop.
    const std::u16string saved = DatabaseConnection::FailurePrefix();
    for (const std::u16string prefix : {u"", u"ADO error: "}) {
        SCOPED_TRACE(std::string(prefix.begin(), prefix.end()));
        DatabaseConnection::SetFailurePrefix(prefix);
        RecordingDatabase db;
        DatabaseConnection c;
        ASSERT_TRUE(Connect(c, u"Provider=Recording;Data Source=a"));
        db.AnswerError("MML_X", E_FAIL, "no such table: MML_X");
        ComPtr<_Recordset> rs;
        std::u16string error;
        EXPECT_FALSE(c.Execute(rs, u"SELECT * FROM MML_X", error));
        // Only the text handed to the caller carries the prefix; the stored description stays as
        // the provider gave it.
        EXPECT_EQ(error, prefix + u"no such table: MML_X");
        EXPECT_EQ(c.GetLastError().description, u"no such table: MML_X");
    }
    DatabaseConnection::SetFailurePrefix(saved);
}

// A statement the provider refuses is written to the debugger output as it stands, with a line
// break; one that runs, or that a read-only connection refuses itself, is not.
TEST_F(DatabaseConnectionTest, AStatementTheProviderRefusesGoesToTheDebuggerOutput) {
    RecordingDatabase db;
    DatabaseConnection c;
    DatabaseConnection readOnly;
    ASSERT_TRUE(Connect(c, u"Provider=Recording;Data Source=a"));
    ASSERT_TRUE(Connect(readOnly, u"Provider=Recording;Data Source=b;FORCEREADONLY=TRUE"));
    db.AnswerError("MML_X", E_FAIL, "no such table: MML_X");
    const auto run = fixtures::DebuggerOutputOf([&] {
        ComPtr<_Recordset> rs;
        std::u16string error;
        // Three outcomes in turn: a statement that runs, one the provider refuses, and one the
        // read-only connection refuses before the provider sees it.
        c.Execute(rs, u"SELECT COUNT(*) FROM MML_Roads", error);
        c.Execute(rs, u"SELECT * FROM MML_X WHERE NAME = 'Ä'", error);
        readOnly.Execute(rs, u"DELETE FROM MML_Roads", error);
    });
    if (!run.tracingAllowed) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    EXPECT_TRUE(run.finished);
    // Comparing the whole output shows that the other two statements wrote nothing. The text is
    // UTF-8: Ä becomes the two bytes C3 84.
    EXPECT_EQ(run.text, "SELECT * FROM MML_X WHERE NAME = '\xC3\x84'\n");
}

// The pool compares strings without the "SQL:" prefix, without the layer name and regardless of
// letter case, so the Roads and Rivers layers share one connection. Both pointers are the same
// object with a use count of 2; the first Release leaves 1 and keeps it pooled, the second removes
// it.
TEST_F(DatabaseConnectionTest, PoolSharesOneConnectionPerString) {
    RecordingDatabase db;
    auto* pool = ConnectionPool::Instance();
    auto* first = pool->Acquire(u"SQL:Provider=Recording;Data Source=a;LAYERNAME=Roads");
    std::u16string error;
    ASSERT_TRUE(first->Connect(u"SQL:Provider=Recording;Data Source=a;LAYERNAME=Roads", u"", u"",
                               error, false));
    auto* second = ConnectionPool::Instance()->Acquire(
        u"SQL:provider=recording;data source=a;LAYERNAME=Rivers");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetUseCount(), 2);
    ConnectionPool::Instance()->Release(first);
    EXPECT_EQ(ConnectionPool::Size(), 1u);
    ConnectionPool::Instance()->Release(second);
    EXPECT_EQ(ConnectionPool::Size(), 0u);
}

// The last release of an abandoned open is kept: the connection (and the pool with it) goes
// when the open's worker ends, not at the end of the process.
TEST_F(DatabaseConnectionTest, ReleaseDuringAnOpenDestroysTheConnectionWhenTheOpenEnds) {
    RecordingDatabase db;
    DatabaseConnection::SetConnectTimeout(50);
    auto* c = ConnectionPool::Instance()->Acquire(u"Provider=Recording;Data Source=a");
    db.StallOpens();
    std::u16string error;
    EXPECT_FALSE(c->Connect(u"Provider=Recording;Data Source=a", u"", u"", error, false));
    // From here on c must not be touched, since the worker may destroy it at any moment.
    ConnectionPool::Instance()->Release(c);
    EXPECT_EQ(ConnectionPool::Size(), 1u); // the worker still opens it
    db.ReleaseOpens();
    // Polls the pool for up to 500 times 10 ms, about five seconds, because waiting on c itself
    // would use an object that may already be gone.
    for (int i = 0; i < 500 && ConnectionPool::Size() != 0; ++i) {
        Sleep(10);
    }
    EXPECT_EQ(ConnectionPool::Size(), 0u);
    EXPECT_EQ(ConnectionPool::OpenCount(), m_openCount);
}

// A connection acquired again while its abandoned open still runs stays pooled.
TEST_F(DatabaseConnectionTest, AConnectionAcquiredAgainDuringTheOpenStays) {
    RecordingDatabase db;
    DatabaseConnection::SetConnectTimeout(50);
    auto* c = ConnectionPool::Instance()->Acquire(u"Provider=Recording;Data Source=a");
    std::u16string error;
    // Test mode opens and closes again, so the next Connect has to open anew and runs into the
    // stall.
    ASSERT_TRUE(c->Connect(u"Provider=Recording;Data Source=a", u"", u"", error, true));
    db.StallOpens();
    EXPECT_FALSE(c->Connect(u"Provider=Recording;Data Source=a", u"", u"", error, false));
    ConnectionPool::Instance()->Release(c);
    // Acquiring the same string finds the connection whose last release is still pending and gives
    // it a user again.
    EXPECT_EQ(ConnectionPool::Instance()->Acquire(u"Provider=Recording;Data Source=a"), c);
    db.ReleaseOpens();
    // Waiting on c is allowed here, unlike in the test before, because its one user keeps it alive
    // when the worker ends.
    c->Wait(INFINITE);
    EXPECT_EQ(ConnectionPool::Size(), 1u);
    EXPECT_EQ(c->GetUseCount(), 1);
    ConnectionPool::Instance()->Release(c);
    EXPECT_EQ(ConnectionPool::Size(), 0u);
}

TEST_F(DatabaseConnectionTest, FullPoolClosesTheLeastUsedOpenConnection) {
    RecordingDatabase db;
    std::vector<DatabaseConnection*> open;
    auto* pool = ConnectionPool::Instance();
    // Fills the pool exactly to its limit, whatever was open before. The test needs room for at
    // least eight connections, as it looks at open[7].
    const int32_t room = ConnectionPool::kMaxOpenConnections - ConnectionPool::OpenCount();
    for (int32_t i = 0; i < room; ++i) {
        const auto layerString = u"Provider=Recording;Data Source=" + std::u16string(1, u'A') +
                                 std::u16string(static_cast<size_t>(i + 1), u'x');
        auto* c = pool->Acquire(layerString);
        // Acquire has already counted one user, so the eighth stays at 1 and the others reach 3.
        c->AddUse(i == 7 ? 0 : 2); // the eighth has the fewest users
        std::u16string error;
        ASSERT_TRUE(c->Connect(layerString, u"", u"", error, false));
        open.push_back(c);
    }
    ASSERT_EQ(ConnectionPool::OpenCount(), ConnectionPool::kMaxOpenConnections);
    auto* next = pool->Acquire(u"Provider=Recording;Data Source=next");
    std::u16string error;
    ASSERT_TRUE(next->Connect(u"Provider=Recording;Data Source=next", u"", u"", error, false));
    // The connection closed to make room stays in the pool and still needs its Release below; only
    // its database connection is gone.
    EXPECT_FALSE(open[7]->IsOpen());
    EXPECT_TRUE(open[6]->IsOpen());
    EXPECT_EQ(ConnectionPool::OpenCount(), ConnectionPool::kMaxOpenConnections);
    for (auto* c : open) {
        // Brings the count back to 1, for example 3 + (-3 + 1), so that the single Release takes
        // the connection out of the pool.
        c->AddUse(-c->GetUseCount() + 1);
        ConnectionPool::Instance()->Release(c);
    }
    ConnectionPool::Instance()->Release(next);
}

TEST_F(DatabaseConnectionTest, LowerMaximumClosesTheLeastUsedUntilItFits) {
    RecordingDatabase db;
    auto* pool = ConnectionPool::Instance();
    std::vector<DatabaseConnection*> open;
    const int32_t base = ConnectionPool::GetOpenConnectionCount();
    for (int32_t i = 0; i < 3; ++i) {
        const auto layerString = u"Provider=Recording;Data Source=m" + std::u16string(1, u'a' + i);
        auto* c = pool->Acquire(layerString);
        // Together with the user counted by Acquire the counts are 1, 2 and 3.
        c->AddUse(i); // the first has the fewest users, then the second
        std::u16string error;
        ASSERT_TRUE(c->Connect(layerString, u"", u"", error, false));
        open.push_back(c);
    }
    // Lowering the limit closes connections at once. With base 0, three are open and one may stay,
    // so those with 1 and 2 users are closed.
    ConnectionPool::SetMaxConnections(base + 1);
    EXPECT_EQ(ConnectionPool::GetMaxConnections(), base + 1);
    EXPECT_EQ(ConnectionPool::GetOpenConnectionCount(), base + 1);
    EXPECT_FALSE(open[0]->IsOpen());
    EXPECT_FALSE(open[1]->IsOpen());
    EXPECT_TRUE(open[2]->IsOpen());
    // A limit below 1 is raised to 1.
    ConnectionPool::SetMaxConnections(-5);
    EXPECT_EQ(ConnectionPool::GetMaxConnections(), 1);
    // The limit is static as well; later tests expect the full one.
    ConnectionPool::SetMaxConnections(ConnectionPool::kMaxOpenConnections);
    for (auto* c : open) {
        c->AddUse(-c->GetUseCount() + 1);
        pool->Release(c);
    }
}

} // namespace
