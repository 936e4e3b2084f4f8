/*
 * Drives the command queue, the client registry and the progress meter together, using scripted
 * commands that write each stage of their life to a shared log. Most queue tests post commands,
 * stop the worker and then compare the log, so StopAndWait is also the point after which the
 * results may be read. Where timing matters, a command signals that it has started and then waits
 * on a gate, which pins the worker at a known place. The registry and meter tests need no worker
 * and call the objects directly on the test's thread.
 */
#include "platform/com/Apartment.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/Threads.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/CommandQueue.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "testing/doubles/FakeRouterClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <stdexcept>
#include <thread>

namespace rtg {
namespace {

using ::testing::_;
using testing::CommandLog;
using ::testing::ElementsAre;
using ::testing::Invoke;
using testing::MockRouterClient;
using ::testing::NiceMock;
using testing::ScriptedCommand;

// Opens once; a command waits on it until the test lets it go.
class Gate {
public:
    // The gate stays open, so a Wait that comes after Open returns at once.
    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_lock);
        // The condition covers both a spurious wake-up and a gate opened before the wait began.
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Wires one context to the registry and the meter in both directions: the context points at them,
// and they find the cancel mark and each other through it.
class CommandWorkerTest : public ::testing::Test {
protected:
    CommandWorkerTest() {
        context.registry = &registry;
        context.progress = &meter;
        registry.SetContext(&context);
        meter.SetContext(&context);
    }

    // A command that tells the test it started, then waits for release.
    std::unique_ptr<ScriptedCommand> Blocking(const std::string& tag) {
        // Good for one command per test: the promise can be set once, and a second set_value would
        // throw inside the command.
        return std::make_unique<ScriptedCommand>(log, tag, [this](WorkerContext&) {
            started.set_value();
            release.Wait();
        });
    }

    WorkerContext context;
    ClientRegistry registry;
    ProgressMeter meter;
    CommandLog log;
    std::promise<void> started;
    Gate release;
    // Declared last and so destroyed first, while the context, log and gate that its commands use
    // still exist.
    CommandQueue queue{context};
};

TEST_F(CommandWorkerTest, IdsCountFromOneAndWrapPastAllBitsSetToOne) {
    int32_t first = 0;
    int32_t second = 0;
    // The worker is not started, so the commands stay queued: Post answers 0 for the first and 1
    // for the second, which finds one waiting.
    EXPECT_EQ(queue.Post(std::make_unique<ScriptedCommand>(log, "a"), &first), 0);
    EXPECT_EQ(queue.Post(std::make_unique<ScriptedCommand>(log, "b"), &second), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    queue.SetLastCommandId(-2); // all bits but the lowest
    int32_t id = 0;
    queue.Post(std::make_unique<ScriptedCommand>(log, "c"), &id);
    EXPECT_EQ(id, -1);
    // After -1 the next number would be 0; the queue skips it and goes on with 1.
    queue.Post(std::make_unique<ScriptedCommand>(log, "d"), &id);
    EXPECT_EQ(id, 1);
}

TEST_F(CommandWorkerTest, CommandsRunInOrderAndEveryClientIsToldAfterEach) {
    NiceMock<MockRouterClient> client;
    registry.Add(7, &client);
    // One call for each of the two commands; the stop command adds no third.
    EXPECT_CALL(client, OnNextRoute()).Times(2);
    queue.Start();
    queue.Post(std::make_unique<ScriptedCommand>(log, "1"));
    queue.Post(std::make_unique<ScriptedCommand>(log, "2"));
    queue.StopAndWait();
    EXPECT_THAT(log.Lines(), ElementsAre("prepare 1", "do 1", "finish 1", "destroy 1", "prepare 2",
                                         "do 2", "finish 2", "destroy 2"));
}

TEST_F(CommandWorkerTest, CancellingTheRunningCommandEndsItWithMinus777ThenFinish) {
    queue.Start();
    int32_t id = 0;
    queue.Post(std::make_unique<ScriptedCommand>(log, "run",
                                                 [this](WorkerContext& ctx) {
                                                     started.set_value();
                                                     release.Wait();
                                                     ctx.ThrowIfCancelled();
                                                 }),
               &id);
    // Without this wait the command might still be queued, and Cancel would answer 0 and destroy
    // it instead of answering 1 for a running command.
    started.get_future().wait();
    EXPECT_EQ(queue.Cancel(id), 1);
    // The gate opens only after Cancel has set the mark, so the command's check is certain to find
    // it.
    release.Open();
    queue.StopAndWait();
    EXPECT_THAT(log.Lines(), ElementsAre("prepare run", "do run", "error run -777", "finish run",
                                         "destroy run"));
}

TEST_F(CommandWorkerTest, CancellingAQueuedCommandDestroysItUnrunAndTheNextRuns) {
    queue.Start();
    int32_t running = 0;
    int32_t queued = 0;
    queue.Post(Blocking("a"), &running);
    // From here the worker is held inside a, so b and c are certain to be queued when Cancel is
    // called.
    started.get_future().wait();
    queue.Post(std::make_unique<ScriptedCommand>(log, "b"), &queued);
    queue.Post(std::make_unique<ScriptedCommand>(log, "c"));

    EXPECT_EQ(queue.Cancel(queued), 0);
    EXPECT_EQ(queue.Cancel(queued), E_FAIL); // already cancelled
    EXPECT_EQ(queue.Cancel(4711), E_FAIL);   // never posted
    release.Open();
    queue.StopAndWait();
    // The line for b stands before the end of a, which shows that Cancel destroys a queued command
    // at once and does not leave it for the worker to drop.
    EXPECT_THAT(log.Lines(), ElementsAre("prepare a", "do a", "destroy b", "finish a", "destroy a",
                                         "prepare c", "do c", "finish c", "destroy c"));
}

// A command whose release reaches back into the queue, as when it holds the last reference of
// a caller whose end stops the router: cancelling it while queued must not hang.
TEST_F(CommandWorkerTest, ACancelledCommandMayPostWhileItIsDestroyed) {
    class PostingOnDestroy : public EngineCommand {
    public:
        // The log's address serves as a receiver that is not null; with null the command would
        // count as the stop command.
        PostingOnDestroy(CommandLog& log, CommandQueue& queue)
            : EngineCommand(&log, 1), m_log(log), m_queue(queue) {}
        // Runs inside Cancel. If Cancel held a lock here that Post also takes, the two would block
        // each other.
        ~PostingOnDestroy() override {
            m_queue.Post(std::make_unique<ScriptedCommand>(m_log, "posted"));
        }

    private:
        CommandLog& m_log;
        CommandQueue& m_queue;
    };
    // Kept on the heap: should the cancel hang, the queue is left to the hanging thread.
    auto* own = new CommandQueue(context);
    int32_t id = 0;
    own->Post(std::make_unique<PostingOnDestroy>(log, *own), &id);
    std::promise<int32_t> answer;
    auto cancelled = answer.get_future();
    // Cancel runs on a detached thread so that a hang becomes a failed wait after five seconds; a
    // join would hang the test as well.
    std::thread([own, id, &answer] { answer.set_value(own->Cancel(id)); }).detach();
    ASSERT_EQ(cancelled.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "Cancel hung destroying the command";
    EXPECT_EQ(cancelled.get(), 0);
    // The worker starts only now, so the cancelled command cannot have been run by it.
    // PostingOnDestroy logs nothing itself, which leaves only the lines of the command it posted.
    own->Start();
    own->StopAndWait();
    EXPECT_THAT(log.Lines(),
                ElementsAre("prepare posted", "do posted", "finish posted", "destroy posted"));
    // Reached only when Cancel came back, since the failed assertion above leaves the test first.
    delete own;
}

TEST_F(CommandWorkerTest, FailuresOfTheWorkReachReportErrorWithTheirCode) {
    struct Case {
        const char* tag;
        std::function<void(WorkerContext&)> work;
        const char* error;
    };
    // An RtgException keeps its own code. The other two, one of them not even a std::exception,
    // arrive as E_FAIL, which is -2147467259 as a signed 32-bit number.
    const Case cases[] = {
        {"rtg", [](WorkerContext&) { throw RtgException(-2005, ExtBSTR("bad")); },
         "error rtg -2005"},
        {"std", [](WorkerContext&) { throw std::runtime_error("x"); }, "error std -2147467259"},
        {"int", [](WorkerContext&) { throw 5; }, "error int -2147467259"},
    };
    queue.Start();
    for (const auto& c : cases) {
        queue.Post(std::make_unique<ScriptedCommand>(log, c.tag, c.work));
    }
    queue.StopAndWait();
    const auto lines = log.Lines();
    for (const auto& c : cases) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.error), lines.end()) << c.tag;
        // Finish must follow a failure too, and the later cases show that the worker survives the
        // earlier ones.
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("finish ") + c.tag),
                  lines.end());
    }
}

TEST_F(CommandWorkerTest, StoppingRunsQueuedCommandsWhileTheStopperDispatchesItsMessages) {
    // The first command waits until the stopping thread has run a task posted to it: a
    // stopper that did not dispatch would never let the worker end.
    const DWORD stopper = GetCurrentThreadId();
    MSG msg;
    // A thread gets its message queue with its first message call; a message posted to it before
    // that would fail.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the stopper's queue exists
    bool dispatched = false;
    queue.Start();
    queue.Post(std::make_unique<ScriptedCommand>(log, "a", [&](WorkerContext&) {
        // The task runs on the stopping thread itself, so the flag needs no lock.
        platform::sync::SendThreadTask(stopper, [&] { dispatched = true; });
    }));
    queue.Post(std::make_unique<ScriptedCommand>(log, "b"));
    queue.StopAndWait();
    EXPECT_TRUE(dispatched);
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_THAT(log.Lines(), ElementsAre("prepare a", "do a", "finish a", "destroy a", "prepare b",
                                         "do b", "finish b", "destroy b"));
}

TEST_F(CommandWorkerTest, ManyPostsWakeTheWorkerOncePerCommand) {
    // More posts than the old wake-up limit of 1000 while the worker is busy.
    queue.Start();
    // Holding the worker here lets all 1500 commands pile up before the first of them can run.
    queue.Post(Blocking("first"));
    started.get_future().wait();
    for (int i = 0; i < 1500; ++i) {
        queue.Post(std::make_unique<ScriptedCommand>(log, "n"));
    }
    release.Open();
    queue.StopAndWait();
    const auto lines = log.Lines();
    // An exact count shows that no command was lost and none ran twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "finish n"), 1500);
}

TEST_F(CommandWorkerTest, CommandsRunInTheMultiThreadedApartmentUntilTheWorkerEnds) {
    HRESULT singleThreaded = S_OK;
    ULONG entries = 0;
    ULONG entriesAtTheEnd = 0;
    queue.SetWorkerEndAction([&] { entriesAtTheEnd = com::ThreadInitCount(); });
    queue.Start();
    queue.Post(std::make_unique<ScriptedCommand>(log, "a", [&](WorkerContext&) {
        entries = com::ThreadInitCount();
        // Asking for the other apartment kind is a probe: COM refuses with RPC_E_CHANGED_MODE on a
        // thread that is already multi-threaded. A refused call adds no entry, so it needs no
        // CoUninitialize.
        singleThreaded = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }));
    queue.StopAndWait();
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(singleThreaded, RPC_E_CHANGED_MODE);
    EXPECT_EQ(entriesAtTheEnd, 1u); // the end action still runs inside the apartment
}

TEST_F(CommandWorkerTest, TheWorkerEndActionRunsOnceAfterTheLastCommand) {
    int ended = 0;
    queue.SetWorkerEndAction([&] { ++ended; });
    queue.Start();
    queue.Post(std::make_unique<ScriptedCommand>(log, "a"));
    queue.StopAndWait();
    // The second stop finds no worker running and must return without another run of the action.
    queue.StopAndWait();
    EXPECT_EQ(ended, 1);
}

// Client registry ----------------------------------------------------------------------------

TEST_F(CommandWorkerTest, AClientUnregisteringDuringABroadcastIsSkippedAndFreedAtItsEnd) {
    NiceMock<MockRouterClient> first;
    NiceMock<MockRouterClient> second;
    NiceMock<MockRouterClient> third;
    registry.Add(1, &first);
    registry.Add(2, &second);
    registry.Add(3, &third);
    size_t countInside = 0;
    // The first client removes the second before its turn comes, so the broadcast must check again
    // whether a client is still registered before calling it.
    EXPECT_CALL(first, OnNextRoute()).WillOnce(Invoke([&] {
        registry.Remove(2);
        countInside = registry.Count();
    }));
    EXPECT_CALL(second, OnNextRoute()).Times(0);
    EXPECT_CALL(third, OnNextRoute()).Times(1);
    registry.NotifyAll();
    EXPECT_EQ(countInside, 3U); // kept while the broadcast runs
    EXPECT_EQ(registry.Count(), 2U);
}

// A client that registers after the broadcast began and leaves before it ends was never in
// the broadcast's copy; it must not stay behind in the registry.
TEST_F(CommandWorkerTest, AClientThatComesAndGoesDuringABroadcastLeavesNothingBehind) {
    NiceMock<MockRouterClient> first;
    NiceMock<MockRouterClient> visitor;
    registry.Add(1, &first);
    EXPECT_CALL(first, OnNextRoute()).WillOnce(Invoke([&] {
        registry.Add(9, &visitor);
        // Add and Remove both happen inside the callback, so the entry is marked for removal while
        // the broadcast still runs; the clean-up at the end has to look at the registry itself.
        EXPECT_TRUE(registry.Remove(9));
    }));
    EXPECT_CALL(visitor, OnNextRoute()).Times(0);
    registry.NotifyAll();
    EXPECT_EQ(registry.Count(), 1U);
}

TEST_F(CommandWorkerTest, AClientThatThrowsDoesNotStopTheBroadcast) {
    NiceMock<MockRouterClient> first;
    NiceMock<MockRouterClient> second;
    registry.Add(1, &first);
    registry.Add(2, &second);
    // The exception has to be swallowed per client: if it left the loop, the second client would
    // miss its call and NotifyAll would throw into the test.
    EXPECT_CALL(first, OnNextRoute()).WillOnce(Invoke([] { throw std::runtime_error("x"); }));
    EXPECT_CALL(second, OnNextRoute()).Times(1);
    registry.NotifyAll();
}

TEST_F(CommandWorkerTest, ProgressGoesToTheActiveConnectionOnly) {
    // The inner try checks the message and throws again, so that the outer macro can check the
    // type.
    EXPECT_THROW(
        {
            try {
                registry.ReportProgress(u"x", 5, nullptr, false);
            } catch (const RtgException& e) {
                EXPECT_EQ(ExtBSTR(e.Message()).ToNarrow(),
                          std::string("Active connection not found"));
                throw;
            }
        },
        RtgException);

    NiceMock<MockRouterClient> client;
    registry.Add(4, &client);
    registry.Activate(4);
    EXPECT_CALL(client, OnNotifyProgress(_, 5, _, nullptr));
    // The mock leaves proceed as it came in, true, and that becomes the answer.
    EXPECT_TRUE(registry.ReportProgress(u"x", 5, nullptr, false));

    // With the cancel mark set the client is told "%4" and -1.
    context.cancelled = true;
    std::u16string text;
    // The client sees -1 although 5 is passed below. The earlier expectation for 5 is already used
    // up, so a report of 5 would fail the test.
    EXPECT_CALL(client, OnNotifyProgress(_, -1, _, _))
        .WillOnce(Invoke([&](const char16_t* t, int32_t, bool&, IUnknown*) { text = t; }));
    registry.ReportProgress(u"x", 5, nullptr, false);
    EXPECT_EQ(text, u"%4");

    // Id 0 clears the active client even though the active one was registered as 4.
    registry.Deactivate(0);
    EXPECT_EQ(registry.ActiveClient(), nullptr);
}

TEST_F(CommandWorkerTest, ARefusedReportSetsTheCancelMarkAndThrowsWithTheFlag) {
    NiceMock<MockRouterClient> client;
    registry.Add(4, &client);
    registry.Activate(4);
    ON_CALL(client, OnNotifyProgress(_, _, _, _))
        .WillByDefault(
            Invoke([](const char16_t*, int32_t, bool& proceed, IUnknown*) { proceed = false; }));
    try {
        // The meter is idle, so 10 is sent as it is and only because the report is forced; an
        // unforced one would return before reaching the client.
        meter.Report(10.0, true, true);
        ADD_FAILURE() << "no throw";
    } catch (const RtgException& e) {
        EXPECT_EQ(e.Code(), -777);
    }
    EXPECT_TRUE(meter.IsCancelled());

    // The mark must be cleared first, or the last check would pass on the mark left by the first
    // report.
    context.cancelled = false;
    // Without the flag the refusal is not thrown, yet the mark is still set.
    meter.Report(-5.0, false, true);
    EXPECT_TRUE(meter.IsCancelled());
}

} // namespace
} // namespace rtg
