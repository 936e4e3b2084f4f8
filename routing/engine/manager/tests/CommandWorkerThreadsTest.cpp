/*
 * Checks the threading rules of CommandQueue and ClientRegistry with real threads and mock
 * clients. In the first test the host threads and the queue's worker share one registry, one
 * progress meter and atomic counters, which are read after all of them have stopped. The second
 * test drives the registry alone and uses atomic flags to hold a notification open while another
 * thread removes its client.
 */
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/CommandQueue.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "testing/doubles/FakeRouterClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace rtg {
namespace {

using ::testing::_;
using testing::CommandLog;
using testing::MockRouterClient;
using ::testing::NiceMock;
using testing::ScriptedCommand;

// Several host threads post, cancel and register and unregister clients while the worker runs
// commands that report progress; every posted command ends exactly once, run or cancelled.
TEST(CommandWorkerThreadsTest, PostCancelAndUnregisterFromManyThreadsWhileTheWorkerRuns) {
    WorkerContext context;
    ClientRegistry registry(&context);
    ProgressMeter meter(&context);
    context.registry = &registry;
    context.progress = &meter;
    NiceMock<MockRouterClient> active;
    registry.Add(1, &active);
    registry.Activate(1);

    CommandLog log;
    std::atomic<int> destroyed{0};
    std::atomic<int> ran{0};
    // Runs and destructions are counted apart, so a cancelled command, destroyed without running,
    // still shows up in the total of 800.
    struct Counting : ScriptedCommand {
        Counting(CommandLog& l, std::atomic<int>& d, std::atomic<int>& r)
            : ScriptedCommand(l, "c",
                              [&r](WorkerContext& ctx) {
                                  ++r;
                                  ctx.progress->BeginTask("t", nullptr, 2, 1, 1.0, 0);
                                  ctx.progress->SetStep(1);
                                  ctx.progress->EndTask();
                              }),
              m_destroyed(d) {}
        ~Counting() override { ++m_destroyed; }
        std::atomic<int>& m_destroyed;
    };

    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    {
        // The inner scope destroys the queue before the counts are read, while log and both
        // counters, declared outside it, outlive the commands that refer to them.
        CommandQueue queue(context);
        queue.Start();
        std::vector<std::thread> hosts;
        for (int t = 0; t < kThreads; ++t) {
            hosts.emplace_back([&, t] {
                NiceMock<MockRouterClient> own;
                const int32_t key = 100 + t;
                for (int i = 0; i < kPerThread; ++i) {
                    // The client is added at i = 0, 20, ... 180 and removed at i = 19, 39, ...
                    // 199, so own has left the registry before it goes out of scope and client 1
                    // alone remains at the end.
                    if (i % 20 == 0) {
                        registry.Add(key, &own);
                    }
                    int32_t id = 0;
                    queue.Post(std::make_unique<Counting>(log, destroyed, ran), &id);
                    if (i % 3 == 0) {
                        const int32_t answer = queue.Cancel(id);
                        // The command may be waiting, running or finished by now, so the answer
                        // depends on timing and any of the three is accepted.
                        EXPECT_TRUE(answer == 0 || answer == 1 || answer == E_FAIL);
                    }
                    if (i % 20 == 19) {
                        registry.Remove(key);
                    }
                }
            });
        }
        for (auto& h : hosts) {
            h.join();
        }
        queue.StopAndWait();
    }
    EXPECT_EQ(destroyed.load(), kThreads * kPerThread);
    EXPECT_LE(ran.load(), kThreads * kPerThread);
    EXPECT_EQ(registry.Count(), 1U);
}

// A host thread that unregisters its client while the worker is inside that client's
// notification is held until the call returns, so the host may free the client afterwards.
TEST(CommandWorkerThreadsTest, RemovingAClientWaitsForItsRunningNotification) {
    ClientRegistry registry;
    NiceMock<MockRouterClient> client;
    registry.Add(7, &client);
    std::atomic<bool> inCall{false};
    std::atomic<bool> release{false};
    std::atomic<bool> callEnded{false};
    ON_CALL(client, OnNextRoute()).WillByDefault([&] {
        inCall = true;
        while (!release) {
            std::this_thread::yield();
        }
        callEnded = true;
    });
    std::thread worker([&] { registry.NotifyAll(); });
    // The removal must not start before the worker is inside the call; otherwise it could win and
    // the notification might never run.
    while (!inCall) {
        std::this_thread::yield();
    }
    std::atomic<bool> removed{false};
    std::thread host([&] {
        EXPECT_TRUE(registry.Remove(7));
        EXPECT_TRUE(callEnded.load());
        removed = true;
    });
    // Gives a Remove that does not wait the time to return; a host thread that starts late can
    // hide such an error but not raise a false one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load());
    release = true;
    host.join();
    worker.join();
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(registry.Count(), 0U);
}

} // namespace
} // namespace rtg
