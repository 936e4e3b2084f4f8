#include "routing/engine/router/Router.h"

#include "common/sync/SyncObject.h"
#include "platform/sync/SyncObjects.h"
#include "routing/base/RtgException.h"
#include "routing/engine/router/RouterCommands.h"
#include "testing/doubles/FakeRouterClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

namespace rtg {
namespace {

using ::testing::_;
using ::testing::Invoke;
using testing::MockRouterClient;
using ::testing::NiceMock;
using ::testing::Return;

// Opens once; a command waits on it until the test lets it go.
class Gate {
public:
    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_lock);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = false;
};

// A command that connects like every router command (without an engine) and runs a script.
class ScriptCommand : public CRouterCommand {
public:
    using Script = std::function<void(CRouter&, ScriptCommand&)>;
    ScriptCommand(CRouter& router, int32_t clientId, Script script)
        : CRouterCommand(1, router, clientId), m_script(std::move(script)) {}
    void Prepare(WorkerContext&) override { Connect(); }
    void DoCommand(WorkerContext&) override {
        if (m_script) {
            m_script(Router(), *this);
        }
    }
    CRouter& TheRouter() const { return Router(); }

private:
    Script m_script;
};

class RouterTest : public ::testing::Test {
protected:
    // The clients outlive their registration: the destructor unregisters them first.
    NiceMock<MockRouterClient> client;
    NiceMock<MockRouterClient> first;
    NiceMock<MockRouterClient> second;

    ~RouterTest() override {
        // Whatever a test left registered goes, so every test starts without a router.
        for (int32_t id : registered) {
            if (CRouter* r = CRouter::Instance()) {
                r->UnregisterClient(id);
            }
        }
    }

    CRouter* Register(IRouterClient& who) {
        int32_t id = 0;
        CRouter* router = nullptr;
        CRouter::RegisterClient(&who, &id, &router);
        registered.push_back(id);
        lastId = id;
        return router;
    }
    void Unregister(CRouter* router, int32_t id) {
        router->UnregisterClient(id);
        std::erase(registered, id);
    }

    int32_t Post(CRouter& router, int32_t clientId, ScriptCommand::Script script,
                 int32_t* commandId = nullptr) {
        return router.Post(std::make_unique<ScriptCommand>(router, clientId, std::move(script)),
                           commandId);
    }
    // Runs an empty command and waits until it and its broadcast are over.
    void Drain(CRouter& router, int32_t clientId) {
        std::promise<void> done;
        Post(router, clientId, [&](CRouter&, ScriptCommand&) {});
        // The drain command's broadcast follows its Do; a second one proves the first is over.
        Post(router, clientId, [&](CRouter&, ScriptCommand&) { done.set_value(); });
        done.get_future().wait();
    }

    std::vector<int32_t> registered;
    int32_t lastId = 0;
};

TEST_F(RouterTest, FirstRegistrationCreatesTheRouterAndLaterOnesShareIt) {
    ASSERT_EQ(CRouter::Instance(), nullptr);
    CRouter* a = Register(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(lastId, 1);
    CRouter* b = Register(second);
    EXPECT_EQ(b, a);
    EXPECT_EQ(lastId, 2);
    EXPECT_EQ(a->Clients().Count(), 2U);

    // Unknown ids change nothing.
    EXPECT_EQ(a->UnregisterClient(77), E_FAIL);
    EXPECT_EQ(CRouter::Instance(), a);

    Unregister(a, 1);
    EXPECT_EQ(CRouter::Instance(), a);
    Unregister(a, 2);
    EXPECT_EQ(CRouter::Instance(), nullptr);

    // A new router counts its clients from 1 again.
    CRouter* c = Register(first);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(lastId, 1);
}

TEST_F(RouterTest, NullClientRegistersNothing) {
    int32_t id = 55;
    CRouter* router = reinterpret_cast<CRouter*>(0x1);
    CRouter::RegisterClient(nullptr, &id, &router);
    EXPECT_EQ(router, nullptr);
    EXPECT_EQ(id, 55);
    EXPECT_EQ(CRouter::Instance(), nullptr);
    router = reinterpret_cast<CRouter*>(0x1);
    CRouter::RegisterClient(&client, nullptr, &router);
    EXPECT_EQ(router, nullptr);
    EXPECT_EQ(CRouter::Instance(), nullptr);
}

TEST_F(RouterTest, PostAnswersTheCommandsAheadAndCancelFollowsTheirState) {
    CRouter* router = Register(client);
    const int32_t clientId = lastId;
    Gate release;
    std::promise<void> started;
    std::vector<int32_t> errors;
    ON_CALL(client, OnError(_, _, _, _, _, _))
        .WillByDefault(Invoke([&](int32_t, RouteResultBlock*, int32_t code, int32_t,
                                  const char16_t*, IUnknown*) { errors.push_back(code); }));
    bool queuedRan = false;

    int32_t running = 0;
    EXPECT_EQ(Post(
                  *router, clientId,
                  [&](CRouter&, ScriptCommand&) {
                      started.set_value();
                      release.Wait();
                      router->Context().ThrowIfCancelled();
                  },
                  &running),
              0);
    started.get_future().wait();
    int32_t queued = 0;
    EXPECT_EQ(Post(
                  *router, clientId, [&](CRouter&, ScriptCommand&) { queuedRan = true; }, &queued),
              1);
    EXPECT_EQ(Post(*router, clientId, {}), 2);
    EXPECT_EQ(running, 1);
    EXPECT_EQ(queued, 2);

    EXPECT_EQ(router->CancelCommand(0, 0, queued), 0);
    EXPECT_EQ(router->CancelCommand(0, 0, running), 1);
    EXPECT_EQ(router->CancelCommand(0, 0, 999), E_FAIL);
    release.Open();
    Drain(*router, clientId);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(errors, std::vector<int32_t>{rtgcode::Cancelled});
}

TEST_F(RouterTest, EveryClientHearsOnNextRouteOnceAfterEachCommandOnTheWorker) {
    CRouter* router = Register(first);
    const int32_t firstId = lastId;
    Register(second);
    std::thread::id worker;
    std::vector<std::thread::id> threads;
    std::mutex lock;
    auto record = [&] {
        std::lock_guard guard(lock);
        threads.push_back(std::this_thread::get_id());
    };
    std::condition_variable notified;
    int notifications = 0;
    auto count = [&] {
        record();
        std::lock_guard guard(lock);
        ++notifications;
        notified.notify_all();
    };
    EXPECT_CALL(first, OnNextRoute()).Times(2).WillRepeatedly(Invoke(count));
    EXPECT_CALL(second, OnNextRoute()).Times(2).WillRepeatedly(Invoke(count));
    EXPECT_CALL(first, OnTimeFactorCalculated(_, 50.0)).WillOnce(Invoke([&](int32_t, double) {
        record();
    }));
    // A succeeding command and a failing one (its OnError).
    EXPECT_CALL(first, OnError(_, _, E_FAIL, -1, _, _)).WillOnce(Invoke(record));
    Post(*router, firstId, [&](CRouter& r, ScriptCommand& c) {
        worker = std::this_thread::get_id();
        r.DispatchTimeFactor(c.Id(), 50.0);
    });
    Post(*router, firstId, [](CRouter&, ScriptCommand&) { throw std::runtime_error("x"); });
    {
        std::unique_lock guard(lock);
        notified.wait(guard, [&] { return notifications == 4; });
    }
    std::lock_guard guard(lock);
    for (auto t : threads) {
        EXPECT_EQ(t, worker);
    }
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST_F(RouterTest, AClientThrowingFromOnListedDoesNotDisturbLaterCommands) {
    CRouter* router = Register(client);
    const int32_t id = lastId;
    EXPECT_CALL(client, OnListed(_, _, 0, 1, true, _))
        .WillOnce(Invoke([](int32_t, RouteResultBlock*, int32_t, int32_t, bool,
                            IUnknown*) -> int32_t { throw std::runtime_error("client fault"); }));
    EXPECT_CALL(client, OnTimeFactorCalculated(_, 100.0));
    int32_t answer = -1;
    Post(*router, id, [&](CRouter& r, ScriptCommand& c) {
        answer = r.DispatchListed(c.Id(), nullptr, 0, 1, nullptr);
    });
    Post(*router, id, [](CRouter& r, ScriptCommand& c) { r.DispatchTimeFactor(c.Id(), 100.0); });
    Drain(*router, id);
    EXPECT_EQ(answer, 0);
}

TEST_F(RouterTest, LastUnregistrationLetsQueuedCommandsRunWithoutDeliveringResults) {
    CRouter* router = Register(client);
    const int32_t id = lastId;
    Gate release;
    std::promise<void> started;
    std::atomic<int> ran{0};
    std::vector<std::string> failures;
    EXPECT_CALL(client, OnTimeFactorCalculated(_, _)).Times(0);
    EXPECT_CALL(client, OnError(_, _, _, _, _, _)).Times(0);
    Post(*router, id, [&](CRouter&, ScriptCommand&) {
        started.set_value();
        release.Wait();
        ++ran;
    });
    for (int i = 0; i < 2; ++i) {
        Post(*router, id, [&](CRouter& r, ScriptCommand& c) {
            ++ran;
            r.DispatchTimeFactor(c.Id(), 1.0);
            // Without its client the first progress report ends the command.
            try {
                r.NotifyProgress(u"x", 5, nullptr, true);
            } catch (const RtgException& e) {
                failures.push_back(ExtBSTR(e.Message()).ToNarrow());
            }
        });
    }
    started.get_future().wait();
    std::thread unregister([&] { Unregister(router, id); });
    // The command's client is gone before it can hear anything; the worker still finishes.
    while (router->Clients().Count() != 0) {
        std::this_thread::yield();
    }
    release.Open();
    unregister.join();
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(CRouter::Instance(), nullptr);
    EXPECT_EQ(failures, (std::vector<std::string>{"Active connection not found",
                                                  "Active connection not found"}));
}

TEST_F(RouterTest, UnregisteringAnUnknownIdLeavesTheRunningCommandsClient) {
    CRouter* router = Register(client);
    const int32_t id = lastId;
    Gate release;
    std::promise<void> started;
    EXPECT_CALL(client, OnTimeFactorCalculated(_, 2.0));
    Post(*router, id, [&](CRouter& r, ScriptCommand& c) {
        started.set_value();
        release.Wait();
        r.DispatchTimeFactor(c.Id(), 2.0);
    });
    started.get_future().wait();
    // 0 is never a client id, and 77 was never given out: neither touches the connection.
    for (const int32_t unknown : {0, 77}) {
        EXPECT_EQ(router->UnregisterClient(unknown), E_FAIL) << unknown;
        EXPECT_EQ(router->Clients().ActiveClient(), &client) << unknown;
    }
    release.Open();
    Drain(*router, id);
}

TEST_F(RouterTest, ActivatingAnEntryWithoutClientFails) {
    CRouter* router = Register(client);
    router->Clients().Add(90, nullptr);
    try {
        router->ActivateConnection(90);
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        EXPECT_EQ(ExtBSTR(e.Message()).ToNarrow(), std::string("No client for calculation!"));
        EXPECT_EQ(ExtBSTR(e.Location()).ToNarrow(), std::string("ActivateConnection"));
        EXPECT_EQ(e.Code(), E_FAIL);
    }
    router->Clients().Remove(90);
    // An unknown id leaves the connection as it was.
    router->ActivateConnection(lastId);
    router->ActivateConnection(1234);
    EXPECT_EQ(router->Clients().ActiveClient(), &client);
    router->DeactivateConnection(1234);
    EXPECT_EQ(router->Clients().ActiveClient(), &client);
    router->DeactivateConnection(0);
    EXPECT_EQ(router->Clients().ActiveClient(), nullptr);
}

TEST_F(RouterTest, NextNodeIsNotOffered) {
    CRouter* router = Register(client);
    int32_t id = 0;
    EXPECT_EQ(router->NextNode(u"/map", lastId, &id, 1, 2), E_NOTIMPL);
    EXPECT_EQ(router->NextNode(u"/map", lastId, nullptr, 1, 2), E_POINTER);
    EXPECT_EQ(id, 0);
}

TEST_F(RouterTest, CancelledCommandsDeliverOnlyTheirCancelAndTheLookupResults) {
    CRouter* router = Register(client);
    const int32_t id = lastId;
    EXPECT_CALL(client, OnTimeFactorCalculated(_, _)).Times(0);
    EXPECT_CALL(client, OnConnectionChecked(_, _, _, _, _)).Times(0);
    EXPECT_CALL(client, OnError(_, _, E_FAIL, _, _, _)).Times(0);
    EXPECT_CALL(client, OnIDMapped(_, 3, _, _, _, _));
    EXPECT_CALL(client, OnError(_, _, rtgcode::Cancelled, -1, _, _));
    bool proceed = true;
    EXPECT_CALL(client, OnNotifyProgress(_, -1, _, _))
        .WillOnce(Invoke([&](const char16_t* text, int32_t, bool& p, IUnknown*) {
            EXPECT_EQ(std::u16string(text), u"%4");
            p = proceed;
        }));
    Post(*router, id, [](CRouter& r, ScriptCommand& c) {
        r.Context().cancelled.store(true);
        r.DispatchTimeFactor(c.Id(), 1.0);
        r.DispatchConnectionChecked(c.Id(), 0, 0, 0, 0);
        r.ReportError(c.Id(), nullptr, E_FAIL, -1, u"x", nullptr);
        r.DispatchIDMapped(c.Id(), 3, 0, 0, 0, 0);
        r.NotifyProgress(u"step", 40, nullptr, false);
        r.Context().ThrowIfCancelled();
    });
    Drain(*router, id);
}

TEST_F(RouterTest, ACommandHoldsTheLayerMutexFromPrepareToFinish) {
    CRouter* router = Register(client);
    const int32_t id = lastId;
    Gate release;
    std::promise<void> started;
    std::atomic<bool> heldMeanwhile{false};
    Post(*router, id, [&](CRouter&, ScriptCommand&) {
        started.set_value();
        release.Wait();
    });
    started.get_future().wait();
    // Another thread neither gets the mutex nor releases it for the command.
    CSyncMutex& mutex = router->LayerMutex();
    EXPECT_FALSE(mutex.Release());
    EXPECT_EQ(mutex.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
    heldMeanwhile = true;
    release.Open();
    Drain(*router, id);
    // Free again after the finish step (of the drain's last command too).
    ASSERT_EQ(mutex.Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    mutex.Release();
    EXPECT_TRUE(heldMeanwhile.load());
}

TEST(TimeFactorTest, CostsGiveTheShareOfTime) {
    struct Case {
        int32_t km;
        int32_t hour;
        double factor;
    };
    for (const Case& c : {Case{100, 3600, 50.0}, Case{100, 0, 0.0}, Case{0, 3600, 100.0},
                          Case{-5, 3600, 100.0}, Case{1, 1000000, 100.0}, Case{30, 3600, 77.0}}) {
        EXPECT_EQ(CalcTimeFactorCommand::TimeFactor(c.km, c.hour), c.factor)
            << c.km << " " << c.hour;
    }
}

} // namespace
} // namespace rtg
