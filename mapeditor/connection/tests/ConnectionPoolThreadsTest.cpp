#include "mapeditor/connection/DatabaseConnection.h"

#include "platform/sync/Clock.h"
#include "platform/sync/SyncObjects.h"
#include "testing/doubles/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Workers open and close connections while others are opened: the count of open connections
// comes back to where it started.
TEST(ConnectionPoolThreads, OpenCountStaysRightUnderConcurrentOpensAndCloses) {
    fixtures::RecordingDatabase db;
    const int32_t before = ConnectionPool::OpenCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            DatabaseConnection c;
            const std::u16string layerString = u"Provider=Recording;Data Source=" +
                                               std::u16string(static_cast<size_t>(t + 1), u'x');
            for (int i = 0; i < 20; ++i) {
                std::u16string error;
                EXPECT_TRUE(c.Connect(layerString, u"", u"", error, false));
                EXPECT_TRUE(c.Close(error));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ConnectionPool::OpenCount(), before);
}

std::u16string LayerString(const std::u16string& name) {
    return u"Provider=Recording;Data Source=" + name;
}

// The pool filled to its maximum with open connections of `uses` users each; released by
// the destructor.
class FullPool {
public:
    explicit FullPool(int32_t uses) {
        const int32_t room = ConnectionPool::GetMaxConnections() - ConnectionPool::OpenCount();
        for (int32_t i = 0; i < room; ++i) {
            m_open.push_back(
                Open(u"filler" + std::u16string(static_cast<size_t>(i + 1), u'x'), uses));
        }
    }
    ~FullPool() {
        for (auto* c : m_open) {
            c->AddUse(-c->GetUseCount() + 1);
            ConnectionPool::Instance()->Release(c);
        }
    }
    FullPool(const FullPool&) = delete;
    FullPool& operator=(const FullPool&) = delete;

    // A pooled connection, open, with `uses` users besides the pool's count of one.
    DatabaseConnection* Open(const std::u16string& name, int32_t uses) {
        auto* c = ConnectionPool::Instance()->Acquire(LayerString(name));
        c->AddUse(uses);
        std::u16string error;
        EXPECT_TRUE(c->Connect(LayerString(name), u"", u"", error, false)) << "open";
        return c;
    }
    // Hands one connection made with Open to the destructor.
    void Keep(DatabaseConnection* c) { m_open.push_back(c); }
    const std::vector<DatabaseConnection*>& Connections() const { return m_open; }

private:
    std::vector<DatabaseConnection*> m_open;
};

// While one thread uses the least used open connection (it holds its use lock), another
// thread's open at the pool's maximum does not wait for it: it closes the least used idle
// connection instead and leaves the one in use open.
TEST(ConnectionPoolThreads, AnOpenAtTheLimitNeverWaitsForAConnectionInUse) {
    fixtures::RecordingDatabase db;
    auto* busy = ConnectionPool::Instance()->Acquire(LayerString(u"busy"));
    std::u16string error;
    ASSERT_TRUE(busy->Connect(LayerString(u"busy"), u"", u"", error, false));
    FullPool full(2);
    full.Keep(busy); // the fewest users of all
    ASSERT_EQ(ConnectionPool::OpenCount(), ConnectionPool::GetMaxConnections());
    auto* next = ConnectionPool::Instance()->Acquire(LayerString(u"next"));
    full.Keep(next);

    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool opened = false;
    std::thread opener;
    {
        const std::lock_guard use(busy->UseLock());
        opener = std::thread([&] {
            std::u16string text;
            opened = next->Connect(LayerString(u"next"), u"", u"", text, false);
            SetEvent(done);
        });
        EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0)
            << "the open waits for the connection in use";
    }
    opener.join();
    CloseHandle(done);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(busy->IsOpen());
    EXPECT_TRUE(next->IsOpen());
    EXPECT_EQ(ConnectionPool::OpenCount(), ConnectionPool::GetMaxConnections());
    EXPECT_FALSE(full.Connections()[0]->IsOpen()); // the first idle one of the fewest users
}

// Ends the program when the test has not finished within its time: threads that wait for
// each other can neither be ended nor joined.
class Watchdog {
public:
    explicit Watchdog(DWORD milliseconds)
        : m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread([this, milliseconds] {
              if (WaitForSingleObject(m_done, milliseconds) != WAIT_OBJECT_0) {
                  std::cerr << "ConnectionPoolThreads: the test's threads wait for each other\n";
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        SetEvent(m_done);
        m_thread.join();
        CloseHandle(m_done);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    HANDLE m_done;
    std::thread m_thread;
};

// Two users, each holding its own connection's use lock, reconnect again and again while the
// pool is above its maximum: every other open connection is held by a third thread, so each
// user's reconnect must close the other user's connection to make room. With one lock order
// both finish; a cycle of the two locks would hold them for ever (and ThreadSanitizer reports
// the inverted order even in a run that happens to get through).
TEST(ConnectionPoolThreads, TwoUsersReconnectingAtTheLimitBothFinish) {
    const Watchdog watchdog(120000);
    fixtures::RecordingDatabase db;
    DatabaseConnection* users[2] = {nullptr, nullptr};
    {
        FullPool full(2);
        users[0] = full.Open(u"user-a", 0);
        users[1] = full.Open(u"user-b", 0);
        // The third thread holds every other connection's use lock until told to let go.
        HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread holder([&] {
            std::vector<std::unique_lock<std::recursive_mutex>> held;
            for (auto* c : full.Connections()) {
                held.emplace_back(c->UseLock());
            }
            SetEvent(holding);
            WaitForSingleObject(letGo, INFINITE);
        });
        ASSERT_EQ(WaitForSingleObject(holding, 10000), WAIT_OBJECT_0);
        const int32_t maximum = ConnectionPool::GetMaxConnections();
        // Only the two users are idle: the lower maximum closes them and no more.
        ConnectionPool::SetMaxConnections(1);
        EXPECT_FALSE(users[0]->IsOpen());
        EXPECT_FALSE(users[1]->IsOpen());
        ASSERT_GT(ConnectionPool::OpenCount(), 1);

        HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                WaitForSingleObject(start, INFINITE);
                for (int i = 0; i < 200; ++i) {
                    const std::lock_guard use(users[t]->UseLock());
                    std::u16string error;
                    users[t]->Close(error);
                    if (!users[t]->GetConnection(true) || !users[t]->IsOpen()) {
                        ADD_FAILURE() << "user " << t << " could not reconnect";
                        break;
                    }
                }
            });
        }
        SetEvent(start);
        for (auto& thread : threads) {
            thread.join();
        }
        SetEvent(letGo);
        holder.join();
        for (HANDLE event : {start, holding, letGo}) {
            CloseHandle(event);
        }
        ConnectionPool::SetMaxConnections(maximum);
        full.Keep(users[0]);
        full.Keep(users[1]);
    }
    EXPECT_EQ(ConnectionPool::Size(), 0u);
}

// The last release of a connection whose abandoned open is ending at the same moment: the
// worker and the releasing thread agree on who destroys it, and it goes exactly once.
TEST(ConnectionPoolThreads, AReleaseRacingTheEndOfAnAbandonedOpenDestroysTheConnection) {
    fixtures::RecordingDatabase db;
    Watchdog watchdog(60000);
    const int32_t timeout = DatabaseConnection::ConnectTimeout();
    const int32_t before = ConnectionPool::OpenCount();
    DatabaseConnection::SetConnectTimeout(20);
    for (int round = 0; round < 20; ++round) {
        auto* c = ConnectionPool::Instance()->Acquire(LayerString(u"racing"));
        db.StallOpens();
        std::u16string error;
        EXPECT_FALSE(c->Connect(LayerString(u"racing"), u"", u"", error, false));
        std::thread releaser([c] { ConnectionPool::Instance()->Release(c); });
        db.ReleaseOpens();
        releaser.join();
        for (int i = 0; i < 500 && ConnectionPool::Size() != 0; ++i) {
            Sleep(10);
        }
        ASSERT_EQ(ConnectionPool::Size(), 0u) << "round " << round;
    }
    DatabaseConnection::SetConnectTimeout(timeout);
    EXPECT_EQ(ConnectionPool::OpenCount(), before);
}

} // namespace
