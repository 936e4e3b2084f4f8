// The server engine with two connections on two threads: a deadlock between them ends one
// statement with the result code that callers retry on.

#include "platform/ado/tests/AdoTestSupport.h"
#include "testing/PostgresFixture.h"

#include <memory>
#include <thread>

namespace adotest {
namespace {

class PostgresConnections : public AdoTest {
protected:
    void SetUp() override {
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            GTEST_SKIP() << fixtures::kTestServerVariable
                         << " names no test server (scripts/pg-test-server)";
        }
        m_db = std::make_unique<fixtures::PostgresDatabase>(*server);
        m_db->Execute("CREATE TABLE t (id integer PRIMARY KEY, g varchar(40))");
        m_connection = Open(m_db->ConnectionString());
    }

    std::unique_ptr<fixtures::PostgresDatabase> m_db;
    ComPtr<_Connection> m_connection;
};

TEST_F(PostgresConnections, DeadlockIsReportedForRetrying) {
    m_db->Execute("INSERT INTO t (id, g) VALUES (1, 'a'), (2, 'b')");
    auto other = Open(m_db->ConnectionString());
    m_connection->BeginTrans();
    other->BeginTrans();
    m_connection->Execute(u"UPDATE t SET g = 'x' WHERE id = 1");
    other->Execute(u"UPDATE t SET g = 'y' WHERE id = 2");
    // Each waits for the row the other holds; the server ends one of them, whose side then
    // gives its rows free so the other goes on.
    Failure first;
    std::thread waiting([&] {
        first = FailureOf([&] { m_connection->Execute(u"UPDATE t SET g = 'x' WHERE id = 2"); });
        m_connection->RollbackTrans();
    });
    const Failure second = FailureOf([&] { other->Execute(u"UPDATE t SET g = 'y' WHERE id = 1"); });
    other->RollbackTrans();
    waiting.join();
    EXPECT_NE(first.hr == DB_E_RETRYLATER, second.hr == DB_E_RETRYLATER)
        << first.description << " / " << second.description;
    EXPECT_EQ(first.hr == S_OK, second.hr == DB_E_RETRYLATER);
}

} // namespace
} // namespace adotest
