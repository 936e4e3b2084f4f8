/*
 * Exercises per-thread message queues from real threads: posting, peeking, waiting for input,
 * sending across threads, timers and window hooks. QueueThread supplies a thread whose queue
 * exists before the test sees its id, and Event supplies the signals that put the two sides in a
 * known order. PumpUntilEmpty and PumpingWait copy the loop of a wait that keeps dispatching
 * messages, so tests can check what such a wait runs and what ends it. Results written on a queue
 * thread are read after a join, an event or a completed send, which is why many of them are plain
 * variables.
 */
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using platform::sync::EnsureThreadQueue;
using platform::sync::PostThreadTask;
using platform::sync::SendThreadMessage;
using platform::sync::SendThreadTask;

namespace {

// Ten seconds in milliseconds, a bound for waits that normally end much sooner. A broken wake-up
// then shows as a failed check and not as a hang.
constexpr DWORD kLong = 10000;
// The bits add up as 0x01 + 0x08 + 0x10 + 0x20 + 0x40 + 0x80 = 0xF9; the two left out of the low
// byte, 0x02 and 0x04, are mouse movement and mouse buttons.
constexpr DWORD kPumpMask = QS_KEY | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE |
                            QS_HOTKEY; // 0xF9: everything but mouse input

// Owns a manual-reset event that starts unset. Once set it stays set, so a thread that reaches
// WaitFor late still passes, and several waits can succeed on one Set. Copying is deleted because
// two copies would close the same handle.
struct Event {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { CloseHandle(h); }
    void Set() const { SetEvent(h); }
    // False covers both a timeout after kLong and a failed wait.
    bool WaitFor() const { return WaitForSingleObject(h, kLong) == WAIT_OBJECT_0; }
};

// A thread with a message queue that runs `body` once its queue exists; the test learns its
// id from Id().
class QueueThread {
public:
    // The constructor returns after the new thread has made its queue and stored its id, so a test
    // may post to Id() at once. Without that handshake an early post could fail for lack of a
    // queue.
    explicit QueueThread(std::function<void()> body)
        : m_thread([this, b = std::move(body)] {
              EnsureThreadQueue();
              // The id is stored before m_ready is set; in the other order the constructor could
              // return while Id() still gives 0.
              m_id = GetCurrentThreadId();
              m_ready.Set();
              b();
          }) {
        m_ready.WaitFor();
    }
    QueueThread(const QueueThread&) = delete;
    QueueThread& operator=(const QueueThread&) = delete;
    // Joining here keeps the body from outliving the locals it captured by reference, provided
    // they are declared before the QueueThread or Join is called first. The body must be able to
    // end by then, or the destructor blocks.
    ~QueueThread() { Join(); }
    DWORD Id() const { return m_id; }
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    // m_ready and m_id must stay above m_thread: members are built in declaration order, and the
    // thread uses both as soon as it starts.
    Event m_ready;
    std::atomic<DWORD> m_id{0};
    std::thread m_thread;
};

// Takes every queued message, returning the first WM_PAINT or WM_QUIT left undispatched, as a
// message-pumping wait does.
UINT PumpUntilEmpty() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_PAINT has to end the loop, because PM_REMOVE leaves it queued and the next peek would
        // return it again without end. WM_QUIT, in contrast, has been removed by the time it is
        // returned.
        if (msg.message == WM_PAINT || msg.message == WM_QUIT) {
            return msg.message;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return WM_NULL;
}

// The kernel's message-pumping wait: waits for the handle, dispatching posted and sent
// messages meanwhile; WM_QUIT ends it with WAIT_TIMEOUT, WM_PAINT ends one batch.
DWORD PumpingWait(HANDLE handle) {
    for (;;) {
        // Polling first lets a signalled handle win over waiting input. For a mutex a successful
        // poll already takes ownership, so the result is returned without waiting again.
        const DWORD polled = WaitForSingleObject(handle, 0);
        if (polled != WAIT_TIMEOUT) {
            return polled;
        }
        // With one handle, WAIT_OBJECT_0 + 1 means input arrived. Other results, such as the
        // signalled handle, an abandoned mutex or a failure, go straight to the caller.
        const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, kPumpMask);
        if (r != WAIT_OBJECT_0 + 1) {
            return r;
        }
        // After WM_PAINT or an empty queue the loop goes round again. The paint message stays
        // queued but has been seen, so by itself it does not count as new input for the next wait.
        if (PumpUntilEmpty() == WM_QUIT) {
            return WAIT_TIMEOUT;
        }
    }
}

// Checks three targets that must be refused: a live thread without a queue, an id that belongs to
// no thread, and a thread that has ended. The first thread is kept alive by `done`, so its refusal
// can come from the missing queue alone.
TEST(MessageQueue, PostingNeedsTheReceiversQueue) {
    Event go;
    Event done;
    std::atomic<DWORD> id{0};
    std::thread t([&] {
        id = GetCurrentThreadId(); // a thread record, but no queue yet
        go.Set();
        done.WaitFor();
    });
    go.WaitFor();
    // Clearing the last error makes sure the code checked below was set by this post.
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    EXPECT_FALSE(PostThreadMessageW(0xFFFFFFF0u, WM_USER, 0, 0));
    done.Set();
    t.join();
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0)) << "posted to an ended thread";
}

// All three messages are queued before `posted` lets the receiver read, so the order seen is the
// queue's order and not a matter of timing. The lParam values 0, -1 and -2 also show that negative
// values arrive unchanged.
TEST(MessageQueue, GetMessageTakesPostedMessagesInOrderThenQuit) {
    std::vector<MSG> seen;
    int getResultAtQuit = -1;
    Event posted;
    QueueThread receiver([&] {
        posted.WaitFor();
        MSG msg;
        int r;
        // GetMessageW returns 0 for WM_QUIT but still fills in msg, so the quit message is
        // recorded after the loop as the fourth entry, with exit code 5 in wParam.
        while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
            seen.push_back(msg);
            if (msg.message == WM_USER + 2) {
                PostQuitMessage(5);
            }
        }
        getResultAtQuit = r;
        seen.push_back(msg);
    });
    for (UINT i = 0; i < 3; ++i) {
        ASSERT_TRUE(
            PostThreadMessageW(receiver.Id(), WM_USER + i, i * 10, -static_cast<LPARAM>(i)));
    }
    posted.Set();
    // The receiver's destructor joins it once it has seen WM_QUIT.
    receiver.Join();
    ASSERT_EQ(seen.size(), 4u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].message, WM_USER + i);
        EXPECT_EQ(seen[i].wParam, i * 10);
        EXPECT_EQ(seen[i].lParam, -static_cast<LPARAM>(i));
        EXPECT_EQ(seen[i].hwnd, nullptr);
    }
    EXPECT_EQ(getResultAtQuit, 0);
    EXPECT_EQ(seen[3].message, WM_QUIT);
    EXPECT_EQ(seen[3].wParam, 5u);
}

// The three kinds are raised in the reverse of the expected order, paint first and the posted
// message last, so arrival order cannot produce the right answer by chance.
TEST(MessageQueue, OrderIsPostedThenQuitThenPaintAndPaintStaysUntilValidated) {
    std::vector<UINT> order;
    int paintsTaken = 0;
    bool paintLeftAfterValidate = true;
    QueueThread t([&] {
        const DWORD self = GetCurrentThreadId();
        HWND window = reinterpret_cast<HWND>(uintptr_t{0x40});
        platform::sync::InvalidateQueuePaint(self, window);
        PostQuitMessage(0);
        PostThreadMessageW(self, WM_USER, 0, 0);
        MSG msg;
        for (int i = 0; i < 3 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            order.push_back(msg.message);
        }
        // The count is capped at 3 because an invalid window yields WM_PAINT on every peek.
        // ValidateQueuePaint is what finally takes it away.
        while (paintsTaken < 3 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) &&
               msg.message == WM_PAINT && msg.hwnd == window) {
            ++paintsTaken;
        }
        platform::sync::ValidateQueuePaint(self, window);
        paintLeftAfterValidate = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    });
    t.Join();
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_QUIT, WM_PAINT}));
    EXPECT_EQ(paintsTaken, 3) << "PM_REMOVE must leave WM_PAINT queued";
    EXPECT_FALSE(paintLeftAfterValidate);
}

TEST(MessageQueue, PeekFiltersByRangeAndWindow) {
    QueueThread t([&] {
        const DWORD self = GetCurrentThreadId();
        PostThreadMessageW(self, WM_USER + 5, 0, 0);
        PostThreadMessageW(self, WM_USER + 1, 0, 0);
        MSG msg;
        // WM_USER + 5 was posted first but lies outside the range, so the peek passes over it and
        // takes WM_USER + 1.
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 2, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_USER + 1);
        // Thread messages carry a null window. A filter for window 8 therefore finds nothing,
        // while the filter -1 asks for exactly these messages. PM_NOREMOVE leaves WM_USER + 5 for
        // the next peek.
        EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(uintptr_t{8}), 0, 0, PM_REMOVE));
        EXPECT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(intptr_t{-1}), 0, 0, PM_NOREMOVE));
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_USER + 5);
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    });
}

// With no handles and a zero timeout, WAIT_OBJECT_0 means new input matched the mask and
// WAIT_TIMEOUT means it did not. WM_LBUTTONDOWN appears under two masks to show that the mask
// decides and not the message.
TEST(MessageQueue, MsgWaitWakesForNewInputOfItsMaskOnly) {
    QueueThread t([&] {
        const DWORD self = GetCurrentThreadId();
        struct Case {
            UINT message;
            DWORD mask;
            bool wakes;
        };
        const Case cases[] = {
            {WM_USER, kPumpMask, true},         {WM_KEYDOWN, kPumpMask, true},
            {WM_HOTKEY, kPumpMask, true},       {WM_MOUSEMOVE, kPumpMask, false},
            {WM_LBUTTONDOWN, kPumpMask, false}, {WM_LBUTTONDOWN, QS_ALLINPUT, true},
            {WM_USER, QS_KEY, false},           {WM_USER, 0, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "message " << c.message << " mask " << c.mask);
            PostThreadMessageW(self, c.message, 0, 0);
            EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, c.mask),
                      c.wakes ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
            MSG msg;
            // Draining keeps a message that did not wake its own case from waking the next one.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
        }
    });
}

TEST(MessageQueue, InputSeenAndLeftInTheQueueWakesOnlyWithInputAvailable) {
    QueueThread t([&] {
        PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
        MSG msg;
        // Peeking without removal marks the message as seen. A plain wait then ignores it, and
        // MWMO_INPUTAVAILABLE makes the wait count input that is merely present.
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
        EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
                  WAIT_OBJECT_0);
        // The high word of the status lists what is in the queue and the low word what is new
        // since the last look.
        EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), DWORD{QS_POSTMESSAGE} << 16); // nothing new
    });
}

TEST(MessageQueue, HandleWinsOverInputAndWaitAllNeedsEveryHandle) {
    QueueThread t([&] {
        Event a;
        Event b;
        a.Set();
        PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
        const HANDLE handles[] = {a.h, b.h};
        // Input is waiting too, but the signalled handle at index 0 is reported.
        EXPECT_EQ(MsgWaitForMultipleObjects(2, handles, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
        // Event b is unset, so the handles cannot satisfy the wait; the queued message ends it
        // with the index after the last handle, 2. Once b is set, the handles win again.
        EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, handles, 0, QS_ALLINPUT, MWMO_WAITALL),
                  WAIT_OBJECT_0 + 2);
        b.Set();
        EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, handles, 0, QS_ALLINPUT, MWMO_WAITALL),
                  WAIT_OBJECT_0);
        HANDLE bad = nullptr;
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &bad, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    });
}

// The test thread holds the mutex until the task has run, so a run on the waiter's thread proves
// that the wait dispatched it. The task may be posted before or after the wait begins, with the
// same outcome.
TEST(MessageQueue, PumpingWaitRunsPostedWorkThenAcquiresTheMutex) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr); // held by the test thread
    std::atomic<DWORD> ranOn{0};
    DWORD waitResult = 0;
    Event started;
    QueueThread waiter([&] {
        started.Set();
        waitResult = PumpingWait(mutex);
        // The waiter owns the mutex now and has to release it itself, since ownership belongs to a
        // thread.
        ReleaseMutex(mutex);
    });
    started.WaitFor();
    Event ran;
    ASSERT_TRUE(PostThreadTask(waiter.Id(), [&] {
        ranOn = GetCurrentThreadId();
        ran.Set();
    }));
    ASSERT_TRUE(ran.WaitFor()) << "posted work did not run during the wait";
    EXPECT_EQ(ranOn, waiter.Id());
    ReleaseMutex(mutex);
    waiter.Join();
    EXPECT_EQ(waitResult, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

// Nothing signals `never`, so WM_QUIT is the way out of the wait. The paint may be met first,
// which ends a batch but not the wait, and it must still be queued afterwards.
TEST(MessageQueue, PumpingWaitEndsWithTimeoutOnQuitAndLeavesPaintQueued) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD result = 0;
    bool paintLeft = false;
    Event started;
    QueueThread waiter([&] {
        started.Set();
        result = PumpingWait(never);
        MSG msg;
        paintLeft = PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE) != FALSE;
    });
    started.WaitFor();
    const HWND window = reinterpret_cast<HWND>(uintptr_t{0x80});
    platform::sync::InvalidateQueuePaint(waiter.Id(), window);
    Event quitPosted;
    // PostQuitMessage acts on the calling thread, so it has to run as a task on the waiter.
    PostThreadTask(waiter.Id(), [&] {
        PostQuitMessage(0);
        quitPosted.Set();
    });
    waiter.Join();
    EXPECT_TRUE(quitPosted.WaitFor());
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_TRUE(paintLeft);
    CloseHandle(never);
}

// Taking a task message from the queue does not run its callable; dispatching it does, once. The
// second dispatch of the copy and the made-up token 999 leave the count at 1.
TEST(MessageQueue, TasksRunOnlyWhenDispatchedAndForgedTokensDoNothing) {
    int runs = 0;
    QueueThread t([&] {
        const DWORD self = GetCurrentThreadId();
        ASSERT_TRUE(PostThreadTask(self, [&] { ++runs; }));
        PostThreadMessageW(self, WM_PLATFORM_TASK, 999, 0); // not a posted callable
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        const MSG task = msg;
        EXPECT_EQ(runs, 0);
        DispatchMessageW(&task);
        DispatchMessageW(&task); // a second dispatch of the same message runs nothing
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        DispatchMessageW(&msg);
        EXPECT_EQ(runs, 1);
    });
}

// The thread ends without looking at its queue. A use count of 1 then shows the queued copy of the
// callable was destroyed, and the value 0 shows it did not run.
TEST(MessageQueue, CallablesLeftInAnEndedQueueAreDestroyed) {
    auto token = std::make_shared<int>(0);
    Event posted;
    {
        QueueThread t([&] { posted.WaitFor(); });
        ASSERT_TRUE(PostThreadTask(t.Id(), [token] { ++*token; }));
        posted.Set();
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 0);
}

// The receiver pumps until `stop` is set. `stop` must be set before the scope ends, because the
// receiver's destructor joins a thread that would otherwise go on waiting.
TEST(MessageQueue, SendWaitsUntilTheReceiverDispatched) {
    Event stop;
    QueueThread receiver([&] {
        HANDLE h = stop.h;
        while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT) ==
               WAIT_OBJECT_0 + 1) {
            PumpUntilEmpty();
        }
    });
    DWORD ranOn = 0;
    EXPECT_TRUE(SendThreadTask(receiver.Id(), [&] { ranOn = GetCurrentThreadId(); }));
    EXPECT_EQ(ranOn, receiver.Id()) << "send returned before the receiver ran the callable";

    // Receiver sends back to the sender while the sender waits: no deadlock.
    const DWORD self = GetCurrentThreadId();
    // The test thread becomes a receiver as well in the nested send, so it gets a queue of its own
    // first.
    EnsureThreadQueue();
    DWORD innerRanOn = 0;
    // The outer send must run incoming sends while it waits. If it only blocked, each thread would
    // wait for the other.
    EXPECT_TRUE(SendThreadTask(
        receiver.Id(), [&] { SendThreadTask(self, [&] { innerRanOn = GetCurrentThreadId(); }); }));
    EXPECT_EQ(innerRanOn, self);

    LRESULT result = 0;
    EXPECT_TRUE(SendThreadMessage(receiver.Id(), nullptr, WM_USER, 0, 0, &result));
    EXPECT_EQ(result, 0);
    stop.Set();
}

// Covers a receiver that is alive but does not pump, where a 30 ms limit ends the send, and a
// receiver that ends before it runs the callable.
TEST(MessageQueue, SendFailsOnTimeoutAndToAThreadThatEnds) {
    Event release;
    Event ending;
    DWORD id = 0;
    {
        QueueThread busy([&] {
            release.WaitFor(); // never looks at its queue
        });
        id = busy.Id();
        EXPECT_FALSE(SendThreadTask(
            id, [] {}, 30));
        EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
        // The send may already be waiting when the receiver ends, or may start just after; both
        // orders must return false.
        std::thread sender([&] {
            const bool sent = SendThreadTask(id, [] {});
            EXPECT_FALSE(sent);
            ending.Set();
        });
        release.Set();
        EXPECT_TRUE(ending.WaitFor()) << "a send to an ended thread must fail, not hang";
        sender.join();
    }
    // The id was copied out of the block because the QueueThread is gone here, its thread joined.
    EXPECT_FALSE(SendThreadTask(id, [] {}));
}

// A timer procedure is a plain function without a context argument, so the count has to be a
// global.
int g_timerCalls = 0;
void CountingTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++g_timerCalls;
}
// Adding 100 makes a wrong call easy to tell from an extra timer tick, which would add 1.
void ForeignProc(HWND, UINT, UINT_PTR, DWORD) {
    g_timerCalls += 100;
}

TEST(MessageQueue, TimersWakeTheWaitAndCallTheirOwnProcedureOnly) {
    QueueThread t([&] {
        g_timerCalls = 0;
        const UINT_PTR id = SetTimer(nullptr, 0, 20, CountingTimer);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_TIMER), WAIT_OBJECT_0);
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.wParam, id);
        DispatchMessageW(&msg);
        EXPECT_EQ(g_timerCalls, 1);

        // The copy keeps the valid timer id but names another procedure in lParam. The count
        // staying at 1 shows that dispatch does not simply call the address in the message.
        MSG forged = msg;
        forged.lParam = reinterpret_cast<LPARAM>(&ForeignProc);
        DispatchMessageW(&forged);
        EXPECT_EQ(g_timerCalls, 1) << "dispatch called a procedure no timer was set with";

        // Without QS_TIMER the timer does not end the wait.
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60, QS_POSTMESSAGE), WAIT_TIMEOUT);
        EXPECT_TRUE(KillTimer(nullptr, id));
        EXPECT_FALSE(KillTimer(nullptr, id));
        // A WM_TIMER raised before KillTimer may still be queued; it is drained so that the last
        // wait tests for new ticks alone.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60, QS_TIMER), WAIT_TIMEOUT);
    });
}

// A fake window layer: windows 0x100 and 0x200 belong to the threads recorded here.
std::mutex g_windowsMutex;
// The hooks read this map on the test thread and on the owner thread, so access goes through
// g_windowsMutex.
std::map<HWND, DWORD> g_windows;

DWORD FakeWindowThread(HWND hwnd) {
    std::lock_guard lock(g_windowsMutex);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? 0 : it->second;
}

// The result shows both what arrived and where it ran: WM_USER (1024) with wParam 1 gives 1025,
// plus 1000 if the calling thread owns the window, so 2025. A call on the wrong thread would give
// 1025.
LRESULT FakeWindowProc(const MSG& msg) {
    return static_cast<LRESULT>(msg.message + msg.wParam) +
           (FakeWindowThread(msg.hwnd) == GetCurrentThreadId() ? 1000 : 0);
}

TEST(MessageQueue, WindowMessagesReachTheOwningThreadThroughTheHooks) {
    platform::sync::SetWindowHooks({FakeWindowProc, FakeWindowThread});
    const HWND mine = reinterpret_cast<HWND>(uintptr_t{0x100});
    const HWND theirs = reinterpret_cast<HWND>(uintptr_t{0x200});
    EnsureThreadQueue();
    Event stop;
    MSG postedSeen{};
    std::vector<UINT> seen;
    QueueThread owner([&] {
        HANDLE h = stop.h;
        while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT) ==
               WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Task messages have no window and are left out of `seen`. The WM_USER sent to
                // this window is also absent from the expected list, while the notification and
                // the posted message are in it.
                if (msg.hwnd) {
                    postedSeen = msg;
                    seen.push_back(msg.message);
                }
                DispatchMessageW(&msg);
            }
        }
    });
    {
        // The owner's id is known only after its constructor returns, so the windows are
        // registered here, before the first message to them.
        std::lock_guard lock(g_windowsMutex);
        g_windows[mine] = GetCurrentThreadId();
        g_windows[theirs] = owner.Id();
    }
    EXPECT_EQ(SendMessageW(mine, WM_USER, 1, 0), LRESULT{WM_USER + 1 + 1000});
    EXPECT_EQ(SendMessageW(theirs, WM_USER, 2, 0), LRESULT{WM_USER + 2 + 1000});
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(uintptr_t{0x300}), WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(uintptr_t{0x300}), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // A notification to this thread's window is handled at once; to another thread's it is
    // queued there.
    EXPECT_TRUE(SendNotifyMessageW(mine, WM_USER, 0, 0));
    EXPECT_FALSE(SendNotifyMessageW(reinterpret_cast<HWND>(uintptr_t{0x300}), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    ASSERT_TRUE(SendNotifyMessageW(theirs, WM_USER + 6, 0, 0));
    ASSERT_TRUE(PostMessageW(theirs, WM_USER + 7, 3, 4));
    Event taken; // posted behind the window message, so it runs after that was dispatched
    ASSERT_TRUE(PostThreadTask(owner.Id(), [&] { taken.Set(); }));
    ASSERT_TRUE(taken.WaitFor());
    stop.Set();
    // The join makes `postedSeen` and `seen` readable without a lock and ends the owner before the
    // hooks are cleared.
    owner.Join();
    EXPECT_EQ(postedSeen.hwnd, theirs);
    EXPECT_EQ(postedSeen.message, WM_USER + 7);
    EXPECT_EQ(postedSeen.lParam, 4);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 6, WM_USER + 7}));
    platform::sync::SetWindowHooks({});
}

} // namespace
