// Connections across threads: opened on one thread and used on another, shared (wrongly) by
// two threads, and two connections writing one file at once.

#include "platform/ado/tests/AdoTestSupport.h"
#include "testing/doubles/RecordingDatabase.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace adotest {
namespace {

// Runs connections and statements on several threads at once and compares the outcome with what a
// single thread would give. Workers hand their results back through atomics or through vector
// elements of their own, and the main thread makes the assertions. Inserts are counted in the file
// afterwards, so a lost row shows even if no call reported an error: two threads with 150 rows
// each must give 300. The last test uses a recording fake in place of a file, to hold an Open
// half-way.
constexpr int kRowsPerThread = 150;

class ConnectionThreads : public AdoTest {
protected:
    void SetUp() override {
        // The table has no key, so two threads may insert the same n without colliding, and a
        // failed insert points to the threading and not to the data.
        m_path = Database("shared.db", {"CREATE TABLE t (who INTEGER, n INTEGER)"});
    }
    // Reads by path, apart from the connections under test. The result is the text of the first
    // column of the first row, which is why it is compared with strings.
    std::string Count() { return Rows(m_path, "SELECT count(*) FROM t")[0][0]; }
    std::string m_path;
};

// Inserts rows through the connection; counts the failures instead of stopping.
void InsertRows(_Connection* connection, LONG who, std::atomic<int>& failures) {
    for (int n = 0; n < kRowsPerThread; ++n) {
        // A new command for each row starts with an empty parameter list; appending to one command
        // again and again would add two parameters per round.
        auto command = Create<_Command>(CLSID_Command);
        command->PutRefActiveConnection(connection);
        command->PutCommandText(u"INSERT INTO t (who, n) VALUES (?, ?)");
        const Var whoValue(who);
        const Var nValue(static_cast<LONG>(n));
        command->GetParameters()->Append(
            command->CreateParameter(u"who", adInteger, adParamInput, 4, whoValue).Get());
        command->GetParameters()->Append(
            command->CreateParameter(u"n", adInteger, adParamInput, 4, nValue).Get());
        // An exception that leaves a thread function ends the whole process, so a failed insert is
        // turned into an HRESULT and counted.
        if (FailureOf([&] {
                command->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
            }).hr != S_OK) {
            ++failures;
        }
    }
}

TEST_F(ConnectionThreads, OpenedOnAWorkerAndUsedOnTheCaller) {
    ComPtr<_Connection> connection = Create<_Connection>(CLSID_Connection);
    std::thread worker([&] {
        connection->PutConnectionTimeout(5);
        connection->Open(Jet(m_path));
    });
    // Joining also orders memory between the threads: what the worker set on the connection is
    // visible here without a lock.
    worker.join();
    ASSERT_EQ(connection->GetState(), adStateOpen);
    connection->Execute(u"INSERT INTO t VALUES (1, 1)");
    EXPECT_EQ(Count(), "1");
}

TEST_F(ConnectionThreads, OneConnectionSharedByTwoThreadsIsSerialised) {
    auto connection = Open(Jet(m_path));
    std::atomic<int> failures{0};
    // The threads get a plain pointer, which stays valid because the test holds its own reference
    // until both are joined.
    std::thread first([&] { InsertRows(connection.Get(), 1, failures); });
    std::thread second([&] { InsertRows(connection.Get(), 2, failures); });
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Count(), std::to_string(2 * kRowsPerThread));
}

TEST_F(ConnectionThreads, TwoConnectionsOnOneFileWaitForEachOther) {
    auto core = Open(Jet(m_path));
    auto builder = Open(Jet(m_path));
    std::atomic<int> failures{0};
    // Each thread has its own connection, so the write lock of the file decides who goes first. An
    // insert that finds it taken has to wait; zero failures means that no busy error came through
    // to the caller.
    std::thread first([&] { InsertRows(core.Get(), 1, failures); });
    std::thread second([&] { InsertRows(builder.Get(), 2, failures); });
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Count(), std::to_string(2 * kRowsPerThread));
}

// Statements with different time limits running at once each end at their own limit, also a
// shorter limit given while a longer one is waited for.
TEST_F(ConnectionThreads, TimedStatementsAtOnceEndEachAtItsOwnLimit) {
    // The order matters: the statement with 1 second starts after the one with 3 and must end long
    // before it. A timer that slept until the first limit would stop it too late.
    constexpr LONG kLimits[] = {3, 1, 2};
    // Both vectors get their full size before a thread starts. Each thread then writes one element
    // of its own, so no lock is needed and no element moves.
    std::vector<std::chrono::steady_clock::duration> elapsed(std::size(kLimits));
    std::vector<HRESULT> results(std::size(kLimits));
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            auto connection = Open(Jet(m_path));
            connection->PutCommandTimeout(kLimits[i]);
            results[i] = FailureOf([&] {
                             connection->Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                                 u"SELECT i + 1 FROM n) SELECT count(*) FROM n");
                         }).hr;
            elapsed[i] = std::chrono::steady_clock::now() - start;
        });
        // The threads start about 100 ms apart but are measured from one common start. The third,
        // with a limit of 2 seconds, ends at about 2.2 and stays below its bound of 3.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        SCOPED_TRACE(kLimits[i]);
        EXPECT_EQ(results[i], DB_E_ABORTLIMITREACHED);
        EXPECT_GE(elapsed[i], std::chrono::seconds(kLimits[i]));
        EXPECT_LT(elapsed[i], std::chrono::seconds(kLimits[i] + 1));
    }
}

} // namespace
} // namespace adotest

namespace adotest {
namespace {

TEST(RecordingDatabaseThreads, StalledOpenGoesOnWhenReleased) {
    // Declared before the connection, so the fake is destroyed after it.
    fixtures::RecordingDatabase database;
    // Must come before the thread starts, or the open could run through before it is held.
    database.StallOpens();
    auto connection = Create<_Connection>(CLSID_Connection);
    // A long time-out, so that it does not end the open while the fake holds it.
    connection->PutConnectionTimeout(60);
    std::atomic<bool> opened{false};
    std::thread opener([&] {
        connection->Open(u"Provider=Recording;Data Source=x");
        opened = true;
    });
    // The open has arrived at the fake before it is released.
    while (database.OpenedConnectionStrings().empty()) {
        std::this_thread::yield();
    }
    // The flag is set after Open has returned, and the fake holds Open until ReleaseOpens, so this
    // check does not depend on timing.
    EXPECT_FALSE(opened.load());
    database.ReleaseOpens();
    opener.join();
    EXPECT_TRUE(opened.load());
}

} // namespace
} // namespace adotest
