/*
 * Exercises CSyncObject, CSyncLock and CSyncMutex from a single thread. A counting subclass
 * without a real handle shows which waits and releases a lock makes; the later tests use real
 * events and mutexes. Since no second thread can end a wait, the unlimited ones here are on
 * something that is signalled, has no handle, is free or already owned, or has a quit queued. Two
 * tests put something in the calling thread's message queue, then look at what the wait left there
 * and take it out again.
 */
#include "common/sync/SyncObject.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

namespace {

// Counts the waits and releases a lock makes on it; answers waits with a set result.
class CountingObject : public CSyncObject {
public:
    // The result is returned whatever timeout the lock passes, so time-outs and abandoned mutexes
    // can be tried without waiting.
    explicit CountingObject(DWORD result) : m_result(result) {}
    BOOL Release() override {
        ++releases;
        return TRUE;
    }
    DWORD Wait(DWORD) override {
        ++waits;
        return m_result;
    }
    int waits = 0;
    int releases = 0;

private:
    DWORD m_result;
};

// True when a posted callable is still queued on this thread; takes it off the queue.
bool TaskStillQueued() {
    // The same value as lower and upper filter leaves other kinds of message in the queue.
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_PLATFORM_TASK, WM_PLATFORM_TASK, PM_REMOVE) != FALSE;
}

TEST(SyncObject, LockWaitsOnceAndReleasesOnlyWhatItHolds) {
    struct Case {
        const char* name;
        DWORD waitResult;
        bool enabled;
        int locks;
        bool limited; // TryLock instead of Lock
        int expectedWaits;
        bool held;
        int expectedReleases;
    };
    const Case cases[] = {
        {"never locked", WAIT_OBJECT_0, true, 0, false, 0, false, 0},
        {"locked", WAIT_OBJECT_0, true, 1, false, 1, true, 1},
        {"locked twice waits once", WAIT_OBJECT_0, true, 2, false, 1, true, 1},
        {"limited wait timed out", WAIT_TIMEOUT, true, 1, true, 1, false, 0},
        {"limited wait held", WAIT_OBJECT_0, true, 2, true, 1, true, 1},
        {"abandoned mutex is held", WAIT_ABANDONED_0, true, 1, false, 1, true, 1},
        {"failed wait counts as held", WAIT_FAILED, true, 1, false, 1, true, 1},
        {"disabled", WAIT_OBJECT_0, false, 1, false, 0, false, 0},
        {"disabled limited", WAIT_OBJECT_0, false, 1, true, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingObject object(c.waitResult);
        {
            // The inner scope destroys the lock before the counts are compared, so the release
            // made by its destructor is included: "locked twice waits once" calls Lock twice and
            // ends with one wait and one release.
            CSyncLock lock(object, c.enabled);
            for (int i = 0; i < c.locks; ++i) {
                if (c.limited) {
                    // A disabled lock answers true although IsHeld stays false, hence the second
                    // term: "disabled limited" expects true with no wait, "limited wait timed out"
                    // expects false after one.
                    EXPECT_EQ(lock.TryLock(10), c.held || !c.enabled);
                } else {
                    lock.Lock(INFINITE);
                }
            }
            EXPECT_EQ(lock.IsHeld(), c.held);
        }
        EXPECT_EQ(object.waits, c.expectedWaits);
        EXPECT_EQ(object.releases, c.expectedReleases);
    }
}

TEST(SyncObject, WaitsWithoutHandlesFailAtOnce) {
    CSyncObject empty(static_cast<HANDLE>(nullptr));
    EXPECT_EQ(empty.HandleCount(), 0u);
    EXPECT_EQ(empty.Wait(INFINITE), WAIT_FAILED);
    // WAIT_FAILED counts as held, so even an unlimited Lock returns here.
    CSyncLock lock(empty);
    lock.Lock(INFINITE);
    EXPECT_TRUE(lock.IsHeld());
    lock.Unlock(); // the base's release does nothing

    // Created signalled, so a wait on the open handle would succeed; WAIT_FAILED shows that Close
    // took the handle away.
    CSyncObject closed(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    closed.Close();
    EXPECT_EQ(closed.Wait(0), WAIT_FAILED);
}

TEST(SyncObject, ALimitedWaitOnlyWaitsAndLeavesMessagesQueued) {
    platform::sync::EnsureThreadQueue();
    int runs = 0;
    CSyncObject signalled(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    ASSERT_TRUE(platform::sync::PostThreadTask(GetCurrentThreadId(), [&] { ++runs; }));
    EXPECT_EQ(signalled.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(runs, 0);

    // Never signalled, so this wait lasts its full 30 ms with the task queued, time enough for a
    // pumping wait to run it.
    CSyncObject never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(never.Wait(30), WAIT_TIMEOUT);
    EXPECT_EQ(runs, 0);
    // A count of zero would also fit a wait that threw the task away; finding it in the queue
    // rules that out.
    EXPECT_TRUE(TaskStillQueued());
}

TEST(SyncObject, AQuitThatEndsAPumpingWaitStaysForTheThreadsOwnLoop) {
    platform::sync::EnsureThreadQueue();
    // A window torn down inside the host's loop waits pumping, after the host asked to quit.
    PostQuitMessage(3);
    // Nothing signals this event, so the queued quit is what ends the unlimited wait, reported as
    // WAIT_TIMEOUT.
    CSyncObject never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(never.WaitPumpingMessages(INFINITE), WAIT_TIMEOUT);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3U);
}

TEST(SyncObject, AnArrayOfBorrowedHandlesAnswersTheSignalledIndex) {
    HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                        CreateEventW(nullptr, TRUE, TRUE, nullptr)};
    {
        CSyncObject both(events, 2);
        EXPECT_EQ(both.HandleCount(), 2u);
        EXPECT_EQ(both.Wait(INFINITE), 1u);
        // Both manual-reset events are now signalled, and the lowest index wins: 0 instead of 1.
        SetEvent(events[0]);
        EXPECT_EQ(both.Wait(INFINITE), 0u);
    }
    // Borrowed handles stay open after the object is gone.
    EXPECT_TRUE(ResetEvent(events[0]));
    EXPECT_TRUE(CloseHandle(events[0]));
    EXPECT_TRUE(CloseHandle(events[1]));

    HANDLE owned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    { CSyncObject owner(owned); }
    EXPECT_FALSE(SetEvent(owned)) << "an owned handle is closed with its object";
}

TEST(SyncObject, MutexIsReentrantForItsOwner) {
    CSyncMutex mutex;
    EXPECT_EQ(mutex.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(mutex.Wait(INFINITE), WAIT_OBJECT_0);
    // Two waits by the owner need two releases; the third finds nothing owned.
    EXPECT_TRUE(mutex.Release());
    EXPECT_TRUE(mutex.Release());
    EXPECT_FALSE(mutex.Release()) << "not owned any more";

    // TRUE makes the constructing thread the owner, so Release succeeds without a wait.
    CSyncMutex owned(TRUE);
    EXPECT_TRUE(owned.Release());
}

} // namespace
