/*
 * Checks events, mutexes, semaphores, thread handles, critical sections, interlocked counters and
 * clocks through their Win32-style calls, using real threads. Tests usually wrap handles in Owned
 * and start workers with StartThread, then wait on the worker's handle before reading what it
 * wrote or letting its captured locals go. A zero timeout serves as a probe of an object's state,
 * though a successful probe also takes an auto-reset signal, a semaphore count or mutex ownership.
 * Many checks therefore depend on the waits before them and cannot be reordered freely.
 */
#include "platform/sync/Clock.h"
#include "platform/sync/CriticalSection.h"
#include "platform/sync/Interlocked.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kLong = 10000; // a wait that only a fault lets run out

// Closes a handle at the end of a test.
struct Owned {
    HANDLE h;
    explicit Owned(HANDLE handle) : h(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        // A failed create call gives null, which is skipped here. Closing a thread's handle does
        // not wait for the thread.
        if (h) {
            CloseHandle(h);
        }
    }
};

// Runs a callable on a new thread created by CreateThread and returns its handle.
template <typename F> HANDLE StartThread(F* body, DWORD flags = 0, DWORD* id = nullptr) {
    // CreateThread takes a plain function and one pointer, so the captureless lambda casts that
    // pointer back to F and calls it. Only the address is passed: the callable must stay alive
    // until the thread has finished with it. Its return value becomes the exit code.
    return CreateThread(
        nullptr, 0, [](void* p) -> DWORD { return (*static_cast<F*>(p))(); }, body, flags, id);
}

// The first two waits read the initial state and show whether a wait uses it up. The steps after
// them run for both kinds of event, from set to unset.
TEST(Events, AutoAndManualResetKeepTheirState) {
    struct Case {
        BOOL manual;
        BOOL initial;
        DWORD first;
        DWORD second;
    };
    const Case cases[] = {
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT}, // auto: one wait takes the signal
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0}, // manual: stays signalled
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        Owned event(CreateEventW(nullptr, c.manual, c.initial, nullptr));
        ASSERT_NE(event.h, nullptr);
        EXPECT_EQ(WaitForSingleObject(event.h, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(event.h, 0), c.second);
        EXPECT_TRUE(SetEvent(event.h));
        EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_OBJECT_0);
        // A manual-reset event is still signalled after the wait and needs this reset. An
        // auto-reset event is already unset, and resetting it again still succeeds.
        EXPECT_TRUE(ResetEvent(event.h));
        EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_TIMEOUT);
    }
}

TEST(Events, AutoResetEventReleasesOneWaiterPerSignal) {
    Owned event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Counts the waiters that have woken, so the test can tell one from two without looking at the
    // threads themselves.
    Owned done(CreateSemaphoreW(nullptr, 0, 10, nullptr));
    auto waiter = [&]() -> DWORD {
        const DWORD r = WaitForSingleObject(event.h, kLong);
        ReleaseSemaphore(done.h, 1, nullptr);
        return r;
    };
    Owned a(StartThread(&waiter));
    Owned b(StartThread(&waiter));
    SetEvent(event.h);
    // This wait also proves the first signal was used up. Setting an auto-reset event that is
    // still set would merge two signals into one and leave a waiter blocked.
    EXPECT_EQ(WaitForSingleObject(done.h, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(done.h, 50), WAIT_TIMEOUT) << "one signal woke two waiters";
    SetEvent(event.h);
    const HANDLE both[] = {a.h, b.h};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kLong), WAIT_OBJECT_0);
}

TEST(Waits, TimeOutAfterTheGivenTime) {
    Owned event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The start time is read before the wait, so the measured span covers the whole wait and
    // cannot come out shorter than it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event.h, 60), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

TEST(Waits, AnyReturnsLowestSignalledIndexAndAllTakesAllAtOnce) {
    Owned e0(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Owned e1(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    Owned e2(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    const HANDLE handles[] = {e0.h, e1.h, e2.h};
    // Both e1 and e2 are set. The first wait reports index 1 and takes only e1, which leaves e2
    // for the second wait at index 2.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);

    // Wait for all: with one of three signalled nothing is taken.
    SetEvent(e1.h);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 0), WAIT_TIMEOUT);
    // This probe uses up e1 again, so all three events are set afresh below.
    EXPECT_EQ(WaitForSingleObject(e1.h, 0), WAIT_OBJECT_0) << "partial wait-all took a signal";
    SetEvent(e0.h);
    SetEvent(e1.h);
    SetEvent(e2.h);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 0), WAIT_OBJECT_0);
    // A timeout here shows that the successful wait for all reset the three events, not just the
    // first.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
}

// e0 is set from the start, so the wait hangs on e1 alone. Whether the setter runs before or
// during the wait, the result is the same.
TEST(Waits, WaitAllEndsWhenTheLastObjectIsSignalledByAnotherThread) {
    Owned e0(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    Owned e1(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto setter = [&]() -> DWORD { return SetEvent(e1.h) ? 0 : 1; };
    const HANDLE handles[] = {e0.h, e1.h};
    Owned thread(StartThread(&setter));
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, kLong), WAIT_OBJECT_0);
    // The setter uses locals of this test, so its thread must end before they go out of scope.
    EXPECT_EQ(WaitForSingleObject(thread.h, kLong), WAIT_OBJECT_0);
}

TEST(Waits, RefuseBadHandlesAndCounts) {
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    int local = 0;
    // Created after `closed` was closed, so even if the new event reuses its place in the table,
    // the old value has to be refused.
    Owned event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    struct Case {
        const char* name;
        HANDLE handle;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"invalid value", INVALID_HANDLE_VALUE},
        {"closed", closed},
        {"stray pointer", &local},
        {"small number", reinterpret_cast<HANDLE>(uintptr_t{4})},
        {"pseudo handle of the current thread", GetCurrentThread()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case, so the error code checked is from this wait and not left over
        // from the case before.
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(c.handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        // The event at index 0 is signalled, yet the call fails: one bad handle spoils the whole
        // wait, even a wait for any.
        const HANDLE pair[] = {event.h, c.handle};
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
        EXPECT_FALSE(SetEvent(c.handle));
        EXPECT_FALSE(CloseHandle(c.handle));
    }
    // A wait for all cannot name the same object twice, and the error differs from that of a bad
    // handle.
    const HANDLE twice[] = {event.h, event.h};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
    // One handle over the limit, with handles that are themselves valid.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event.h);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0),
              WAIT_FAILED);
}

TEST(Waits, HandleOfAnotherKindIsRefused) {
    Owned semaphore(CreateSemaphoreW(nullptr, 1, 1, nullptr));
    EXPECT_FALSE(SetEvent(semaphore.h));
    EXPECT_FALSE(ReleaseMutex(semaphore.h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Two waits by the owner need two releases. Other threads probe the mutex at each stage and hand
// their result back as an exit code.
TEST(Mutexes, AreRecursiveAndOwnedByOneThread) {
    Owned mutex(CreateMutexW(nullptr, FALSE, nullptr));
    ASSERT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);

    auto tryTake = [&]() -> DWORD {
        const DWORD r = WaitForSingleObject(mutex.h, 0);
        if (r == WAIT_OBJECT_0) {
            // A probe that gets the mutex gives it back, so its thread does not end as the owner
            // and leave the mutex abandoned.
            ReleaseMutex(mutex.h);
        }
        return r;
    };
    // The last error belongs to the calling thread, so it is read there and passed out as the exit
    // code. A release that wrongly succeeded would give 0.
    auto notOwnerRelease = [&]() -> DWORD { return ReleaseMutex(mutex.h) ? 0 : GetLastError(); };
    DWORD code = 0;
    {
        Owned t(StartThread(&notOwnerRelease));
        WaitForSingleObject(t.h, kLong);
        GetExitCodeThread(t.h, &code);
        EXPECT_EQ(code, ERROR_NOT_OWNER);
    }
    EXPECT_TRUE(ReleaseMutex(mutex.h));
    {
        Owned t(StartThread(&tryTake));
        WaitForSingleObject(t.h, kLong);
        GetExitCodeThread(t.h, &code);
        EXPECT_EQ(code, WAIT_TIMEOUT) << "taken after one of two releases";
    }
    EXPECT_TRUE(ReleaseMutex(mutex.h));
    // The count is back at zero, so even the former owner is refused.
    EXPECT_FALSE(ReleaseMutex(mutex.h));
    {
        Owned t(StartThread(&tryTake));
        WaitForSingleObject(t.h, kLong);
        GetExitCodeThread(t.h, &code);
        EXPECT_EQ(code, WAIT_OBJECT_0);
    }
}

// A mutex created as owned counts as taken once: another thread cannot get it, and a single
// release by the creator succeeds.
TEST(Mutexes, InitiallyOwnedMutexBelongsToItsCreator) {
    Owned mutex(CreateMutexW(nullptr, TRUE, nullptr));
    auto tryTake = [&]() -> DWORD { return WaitForSingleObject(mutex.h, 0); };
    Owned t(StartThread(&tryTake));
    DWORD code = 0;
    WaitForSingleObject(t.h, kLong);
    GetExitCodeThread(t.h, &code);
    EXPECT_EQ(code, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex.h));
}

TEST(Mutexes, OwnerEndingGivesAbandonedResultOnceWithIndex) {
    Owned event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Owned mutex(CreateMutexW(nullptr, FALSE, nullptr));
    auto holder = [&]() -> DWORD { return WaitForSingleObject(mutex.h, 0); }; // ends holding it
    Owned t(StartThread(&holder));
    // Once the thread handle is signalled the holder has ended without releasing, so the
    // zero-timeout wait below can already find the mutex abandoned.
    ASSERT_EQ(WaitForSingleObject(t.h, kLong), WAIT_OBJECT_0);

    const HANDLE handles[] = {event.h, mutex.h};
    // The mutex is at index 1 and WAIT_ABANDONED_0 is 128, which gives 129.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_ABANDONED_0 + 1);
    EXPECT_EQ(WAIT_ABANDONED_0 + 1, 129u);
    EXPECT_TRUE(ReleaseMutex(mutex.h)) << "the abandoned wait must own the mutex";
    // The abandoned result is reported once; after a proper release the next wait is an ordinary
    // success at index 1.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex.h));
}

// Here the wait is meant to be blocked already when the owner ends, so a second thread triggers
// the end while this one waits. If the holder ends earlier, the result is still WAIT_ABANDONED.
TEST(Mutexes, WaiterBlockedOnOwnerGetsAbandonedWhenOwnerEnds) {
    Owned mutex(CreateMutexW(nullptr, FALSE, nullptr));
    Owned taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Owned finish(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto holder = [&]() -> DWORD {
        WaitForSingleObject(mutex.h, 0);
        SetEvent(taken.h);
        // The holder returns without ReleaseMutex, and that is what abandons the mutex.
        return WaitForSingleObject(finish.h, kLong);
    };
    Owned t(StartThread(&holder));
    ASSERT_EQ(WaitForSingleObject(taken.h, kLong), WAIT_OBJECT_0);
    std::thread releaser([&] { SetEvent(finish.h); });
    EXPECT_EQ(WaitForSingleObject(mutex.h, kLong), WAIT_ABANDONED);
    releaser.join();
    EXPECT_TRUE(ReleaseMutex(mutex.h));
}

TEST(Semaphores, CountDownAndRefuseReleasePastMaximum) {
    // An initial count above the maximum or below zero yields a null handle.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphoreW(nullptr, -1, 2, nullptr), nullptr);
    Owned semaphore(CreateSemaphoreW(nullptr, 1, 2, nullptr));
    LONG previous = -1;
    // The count goes from 1 to 2, the maximum, and `previous` receives the 1. A further release
    // would need 3 and is refused.
    EXPECT_TRUE(ReleaseSemaphore(semaphore.h, 1, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore.h, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_FALSE(ReleaseSemaphore(semaphore.h, 0, nullptr));
    // Exactly two waits succeed, which shows that the refused releases left the count at 2.
    EXPECT_EQ(WaitForSingleObject(semaphore.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.h, 0), WAIT_TIMEOUT);
}

TEST(Semaphores, ProducerAndConsumerSeeEveryItem) {
    // The maximum equals the number of items, so the producer can release all 1000 even if no
    // consumer has run yet.
    Owned items(CreateSemaphoreW(nullptr, 0, 1000, nullptr));
    LONG consumed = 0;
    auto consumer = [&]() -> DWORD {
        // Two consumers take 500 items each, 1000 together, so both loops end without a stop
        // signal. The final probe then finds nothing left over.
        for (int i = 0; i < 500; ++i) {
            if (WaitForSingleObject(items.h, kLong) != WAIT_OBJECT_0) {
                return 1;
            }
            // Both consumers update this counter at the same time, so a plain increment could lose
            // counts.
            InterlockedIncrement(&consumed);
        }
        return 0;
    };
    Owned a(StartThread(&consumer));
    Owned b(StartThread(&consumer));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(ReleaseSemaphore(items.h, 1, nullptr));
    }
    const HANDLE both[] = {a.h, b.h};
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(consumed, 1000);
    EXPECT_EQ(WaitForSingleObject(items.h, 0), WAIT_TIMEOUT);
}

TEST(ThreadHandles, SignalAtExitWithTheExitCode) {
    auto body = []() -> DWORD { return 42; };
    DWORD id = 0;
    // Starting suspended gives a fixed moment at which the thread exists, has an id and has not
    // run. Its exit code then reads STILL_ACTIVE.
    Owned t(StartThread(&body, CREATE_SUSPENDED, &id));
    ASSERT_NE(t.h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t.h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t.h, 50), WAIT_TIMEOUT) << "suspended thread ran";
    // The return value is the suspend count before the call, so 1 means this call let the thread
    // run.
    EXPECT_EQ(ResumeThread(t.h), 1u);
    EXPECT_EQ(WaitForSingleObject(t.h, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t.h, 0), WAIT_OBJECT_0) << "a thread handle stays signalled";
    EXPECT_TRUE(GetExitCodeThread(t.h, &code));
    EXPECT_EQ(code, 42u);
}

// Reports its own id through the pointer, so the caller can compare it with the id that
// _beginthreadex gave out.
unsigned CrtBody(void* p) {
    *static_cast<DWORD*>(p) = GetCurrentThreadId();
    return 7;
}

TEST(ThreadHandles, CrtFormReportsTheNewThreadsId) {
    DWORD seen = 0;
    unsigned id = 0;
    Owned t(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CrtBody, &seen, 0, &id)));
    // `seen` is written by the new thread and must not be read before this wait succeeds.
    ASSERT_EQ(WaitForSingleObject(t.h, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(seen, id);
    DWORD code = 0;
    GetExitCodeThread(t.h, &code);
    EXPECT_EQ(code, 7u);
}

TEST(ThreadHandles, PriorityIsKeptPerThread) {
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    // The value 7 is not an accepted level and is refused. Normal priority is then restored,
    // because the same thread may go on to run other tests.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));
}

TEST(CriticalSections, ExcludeOtherThreadsAndLetTheOwnerReenter) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // A plain variable on purpose: the section alone protects it, so an exact 4000 (2 threads of
    // 2000 rounds) shows that no update was lost.
    long counter = 0;
    auto body = [&]() -> DWORD {
        for (int i = 0; i < 2000; ++i) {
            EnterCriticalSection(&section);
            // The nested entry must be matched by its own leave. With one leave too few, the other
            // thread would stay blocked.
            EnterCriticalSection(&section);
            ++counter;
            LeaveCriticalSection(&section);
            LeaveCriticalSection(&section);
        }
        return 0;
    };
    Owned a(StartThread(&body));
    Owned b(StartThread(&body));
    const HANDLE both[] = {a.h, b.h};
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(counter, 4000);
    EnterCriticalSection(&section);
    // Starts as true so that the check below fails unless the other thread really tried and was
    // refused.
    bool otherEntered = true;
    std::thread other([&] {
        otherEntered = TryEnterCriticalSection(&section) != FALSE;
        if (otherEntered) {
            LeaveCriticalSection(&section);
        }
    });
    other.join();
    EXPECT_FALSE(otherEntered);
    // The owner's try succeeds and adds a second level, hence the two leaves before the section is
    // deleted.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, CountersAreExactUnderContention) {
    LONG value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // Two increments and one decrement add 1 a round, so 10000 rounds in 4 threads end
                // at 40000. A single lost update would change the total.
                InterlockedIncrement(&value);
                InterlockedIncrement(&value);
                InterlockedDecrement(&value);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(value, 40000);
    // The call returns the old value either way; it stores 5 only if the current value equals the
    // last argument. Here 1 does not match 40000, so nothing changes.
    EXPECT_EQ(InterlockedCompareExchange(&value, 5, 1), 40000); // no exchange
    EXPECT_EQ(InterlockedCompareExchange(&value, 5, 40000), 40000);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // Exchange and ExchangeAdd return the value before the change, 5 and then 9.
    // InterlockedIncrement returns the value after it: 9 + 3 = 12, then 13.
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(InterlockedIncrement(&value), 13);
}

TEST(Clocks, CountForward) {
    int64_t frequency = 0;
    int64_t a = 0;
    int64_t b = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    const DWORD tick = GetTickCount();
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    // Converts counts to milliseconds, multiplying first so that integer division does not drop
    // the fraction: at a frequency of 1000000, 20000 counts give 20.
    EXPECT_GE((b - a) * 1000 / frequency, 20);
    // Unsigned subtraction gives the right span even if the tick count wraps to zero in between.
    EXPECT_GE(GetTickCount() - tick, 20u);
}

} // namespace
