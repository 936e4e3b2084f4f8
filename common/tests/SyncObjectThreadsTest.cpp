/*
 * Checks lock waits across threads. Typically the test thread takes a lock, starts another thread
 * that blocks on it, learns from an event or the lock's counters how far that thread got, then
 * posts work or a quit to it, releases the lock and joins. Results come back through atomics, or
 * through plain variables read after a join or a completed send. That something does not happen is
 * checked by letting a short wait run out, so the order of signalling, releasing and joining
 * carries the meaning of the tests.
 */
#include "common/sync/SyncObject.h"
#include "common/sync/SyncReadWriteLock.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using platform::sync::EnsureThreadQueue;
using platform::sync::PostThreadTask;

namespace {

// Ten seconds, the limit for waits that are expected to succeed; a signal that never comes then
// shows as a failed check.
constexpr DWORD kLong = 10000;
// How long a test watches for something that must not happen.
constexpr DWORD kQuiet = 100;

// A manual-reset event that starts unsignalled and is never reset: a WaitFor that begins after Set
// still succeeds, and several threads can pass. It owns its handle, so copying is deleted to keep
// two destructors from closing the same one. An Event that nobody sets serves as a timed pause.
struct Event {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { CloseHandle(h); }
    void Set() const { SetEvent(h); }
    bool WaitFor(DWORD ms = kLong) const { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0; }
};

// A thread with a message queue that runs `body` once its queue exists.
class QueueThread {
public:
    explicit QueueThread(std::function<void()> body)
        : m_thread([this, b = std::move(body)] {
              EnsureThreadQueue();
              m_id = GetCurrentThreadId();
              pthread_getcpuclockid(pthread_self(), &m_clock);
              m_ready.Set();
              b();
          }) {
        // Returning only after the signal means that Id() and the CPU clock are filled in and the
        // queue exists before a test posts to it.
        m_ready.WaitFor();
    }
    QueueThread(const QueueThread&) = delete;
    QueueThread& operator=(const QueueThread&) = delete;
    // Destroying a std::thread that is still joinable terminates the process. Tests may have
    // called Join already, which is why it checks first.
    ~QueueThread() { Join(); }
    DWORD Id() const { return m_id; }
    // CPU time the thread has used so far, in milliseconds.
    double CpuMilliseconds() const {
        // The clock belongs to the running thread, so read it before Join. Seconds and nanoseconds
        // are combined: 0 s and 25,000,000 ns give 25.0.
        timespec t{};
        clock_gettime(m_clock, &t);
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    Event m_ready;
    std::atomic<DWORD> m_id{0};
    clockid_t m_clock{};
    // Must stay the last member: members are built in declaration order, and the new thread at
    // once writes m_id and m_clock and sets m_ready.
    std::thread m_thread;
};

// Waits until the condition holds, for at most kLong milliseconds.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLong);
    // Polls because the lock's counters have no event to wait on. The condition is tested before
    // the deadline, so one that already holds returns true without a look at the clock.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(SyncObjectThreads, UnlimitedMutexWaitRunsPostedAndSentWorkBeforeItEnds) {
    CSyncMutex mutex;
    CSyncLock held(mutex);
    held.Lock(INFINITE);
    std::atomic<bool> acquired{false};
    Event waiting;
    QueueThread waiter([&] {
        CSyncLock lock(mutex);
        // Set comes before Lock, since the thread cannot signal once it blocks. The test therefore
        // knows that the wait is about to start, not that it has; work posted early stays queued
        // until then.
        waiting.Set();
        lock.Lock(INFINITE);
        acquired = lock.IsHeld();
    });
    ASSERT_TRUE(waiting.WaitFor());

    Event ran;
    std::atomic<DWORD> ranOn{0};
    ASSERT_TRUE(PostThreadTask(waiter.Id(), [&] {
        ranOn = GetCurrentThreadId();
        ran.Set();
    }));
    // The mutex is still held here, so the task can only have run from inside the waiter's Lock.
    ASSERT_TRUE(ran.WaitFor()) << "posted work did not run during the wait";
    EXPECT_EQ(ranOn, waiter.Id());
    DWORD sentOn = 0;
    // The send comes back after the callable has run, so a plain DWORD is enough here, while the
    // posted task needs an atomic.
    ASSERT_TRUE(platform::sync::SendThreadTask(
        waiter.Id(), [&] { sentOn = GetCurrentThreadId(); }, kLong));
    EXPECT_EQ(sentOn, waiter.Id());
    EXPECT_FALSE(acquired);

    held.Unlock();
    waiter.Join();
    EXPECT_TRUE(acquired);
}

TEST(SyncObjectThreads, PaintStaysQueuedAndTheWaitDoesNotSpin) {
    CSyncMutex mutex;
    CSyncLock held(mutex);
    held.Lock(INFINITE);
    std::atomic<bool> paintLeft{false};
    Event waiting;
    QueueThread waiter([&] {
        CSyncLock lock(mutex);
        waiting.Set();
        lock.Lock(INFINITE);
        MSG msg;
        // Message queues belong to a thread, so the waiter itself must look. PM_NOREMOVE just
        // tests for the paint.
        paintLeft = PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE) != FALSE;
    });
    ASSERT_TRUE(waiting.WaitFor());

    // A made-up handle value; no window is created.
    const HWND window = reinterpret_cast<HWND>(uintptr_t{0x40});
    ASSERT_TRUE(platform::sync::InvalidateQueuePaint(waiter.Id(), window));
    Event ran;
    ASSERT_TRUE(PostThreadTask(waiter.Id(), [&] { ran.Set(); }));
    ASSERT_TRUE(ran.WaitFor()) << "a pending paint must not stop posted work";

    // A paint left in the queue must not wake the wait again and again.
    const double before = waiter.CpuMilliseconds();
    Event never;
    EXPECT_FALSE(never.WaitFor(200));
    // A wait woken again and again by the paint would use close to the whole 200 ms of CPU time; a
    // blocked one uses almost none.
    EXPECT_LT(waiter.CpuMilliseconds() - before, 25.0) << "the wait spins";

    held.Unlock();
    waiter.Join();
    EXPECT_TRUE(paintLeft);
}

TEST(SyncObjectThreads, AQuitDuringTheWaitLeavesTheLockHeldAndStaysQueued) {
    // Two threads add to one counter under the lock; the waiting one is told to quit while it
    // waits, and must still add under the lock, not beside the holder.
    CSyncMutex mutex;
    // A plain int, guarded by the mutex alone; the last read comes after the join.
    int counter = 0;
    std::atomic<int> seenUnderLock{-1};
    std::atomic<bool> waiterHeld{false};
    std::atomic<bool> quitLeft{false};
    std::atomic<WPARAM> exitCode{0};
    CSyncLock held(mutex);
    held.Lock(INFINITE);
    Event waiting;
    QueueThread waiter([&] {
        CSyncLock lock(mutex);
        waiting.Set();
        lock.Lock(INFINITE);
        waiterHeld = lock.IsHeld();
        // Stored before the increment to show what the waiter found: 41 if it came in after the
        // holder's update, 0 if the quit had let it in early. The initial -1 means that it has not
        // entered.
        seenUnderLock = counter;
        ++counter;
        lock.Unlock();
        MSG msg;
        quitLeft = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        exitCode = msg.wParam;
    });
    // An assertion that ends the test early lets the waiter in before it is joined.
    struct LetGo {
        // Declared after the waiter, so it is destroyed first: the mutex is released, and then the
        // waiter's destructor can join.
        CSyncLock& lock;
        ~LetGo() { lock.Unlock(); }
    } letGo{held};
    ASSERT_TRUE(waiting.WaitFor());

    // PostQuitMessage acts on the calling thread's queue, so it has to run as a task on the
    // waiter.
    ASSERT_TRUE(PostThreadTask(waiter.Id(), [] { PostQuitMessage(3); }));
    Event ranAfterQuit;
    // Posted behind the quit, so its running shows that the wait went on dispatching after it.
    ASSERT_TRUE(PostThreadTask(waiter.Id(), [&] { ranAfterQuit.Set(); }));
    ASSERT_TRUE(ranAfterQuit.WaitFor()) << "the wait ended on the quit";
    // The waiter is still waiting: the holder finishes its update first.
    Event never;
    EXPECT_FALSE(never.WaitFor(kQuiet));
    EXPECT_EQ(seenUnderLock, -1);
    counter = 41;
    held.Unlock();
    waiter.Join();

    EXPECT_TRUE(waiterHeld);
    EXPECT_EQ(seenUnderLock, 41);
    EXPECT_EQ(counter, 42);
    EXPECT_TRUE(quitLeft) << "the quit is posted again for the thread's own loop";
    EXPECT_EQ(exitCode, 3U);
}

TEST(SyncObjectThreads, LimitedWaitsAndTheOwnerThreadDoNotDispatch) {
    CSyncMutex mutex;
    CSyncLock held(mutex);
    held.Lock(INFINITE);
    std::atomic<bool> timedOut{false};
    std::atomic<bool> ownerAcquired{false};
    std::atomic<bool> taskLeft{false};
    std::atomic<int> runs{0};
    Event posted, ownerWaiting;
    QueueThread waiter([&] {
        // Both waits must start with the task already queued, or a count of zero would prove
        // nothing. A failed ASSERT_TRUE leaves just this lambda, not the test.
        ASSERT_TRUE(posted.WaitFor());
        CSyncLock limited(mutex);
        timedOut = !limited.TryLock(50);

        // From here on an unlimited Lock by this thread is expected to block without dispatching,
        // unlike the waiter in the first test.
        mutex.SetOwnerThread(GetCurrentThreadId());
        CSyncLock owner(mutex);
        ownerWaiting.Set();
        owner.Lock(INFINITE);
        ownerAcquired = owner.IsHeld();
        MSG msg;
        taskLeft = PeekMessageW(&msg, nullptr, WM_PLATFORM_TASK, WM_PLATFORM_TASK, PM_NOREMOVE);
    });
    ASSERT_TRUE(PostThreadTask(waiter.Id(), [&] { ++runs; }));
    posted.Set();
    ASSERT_TRUE(ownerWaiting.WaitFor());
    Event never;
    EXPECT_FALSE(never.WaitFor(kQuiet));
    // The owner's unlimited wait has had the quiet period to run the task; a dispatching wait
    // would have raised the count.
    EXPECT_EQ(runs, 0);
    held.Unlock();
    waiter.Join();
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(ownerAcquired);
    EXPECT_TRUE(taskLeft);
    EXPECT_EQ(runs, 0);
}

TEST(SyncObjectThreads, AnAbandonedMutexIsAcquiredOnceAndGivenBackByTheLock) {
    CSyncMutex mutex;
    auto abandon = [&] {
        // The thread ends while it owns the mutex, which abandons it. Its own wait expects
        // WAIT_OBJECT_0, so the second call also checks that the earlier abandoned state was
        // cleared.
        std::thread t([&] { EXPECT_EQ(mutex.Wait(INFINITE), WAIT_OBJECT_0); });
        t.join();
    };
    abandon();
    // WAIT_ABANDONED_0 still grants ownership, so a Release has to follow.
    EXPECT_EQ(mutex.Wait(INFINITE), WAIT_ABANDONED_0);
    EXPECT_TRUE(mutex.Release());

    abandon();
    {
        CSyncLock lock(mutex);
        lock.Lock(INFINITE);
        EXPECT_TRUE(lock.IsHeld());
    }
    DWORD other = WAIT_FAILED;
    // Another thread has to ask: the mutex is reentrant, so a wait on this thread would succeed
    // even if the lock had kept it. Wait(0) would then give WAIT_TIMEOUT.
    std::thread t([&] {
        other = mutex.Wait(0);
        mutex.Release();
    });
    t.join();
    EXPECT_EQ(other, WAIT_OBJECT_0) << "the lock gave the abandoned mutex back";
}

// Records the order in which threads entered the read/write lock.
class Journal {
public:
    void Add(const std::string& entry) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the mutex, so the caller can compare it without holding the
        // lock.
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

TEST(SyncReadWriteLockThreads, ASecondWriterWaitsForTheFirst) {
    CSyncReadWriteLock rw;
    // Held through a pointer so that reset() can release the lock in mid-test.
    auto first = std::make_unique<CSyncWriteLock>(rw);
    Event entered;
    std::thread second([&] {
        CSyncWriteLock lock(rw);
        entered.Set();
    });
    // Writers() counts the one inside and the one waiting, so 2 means that the second has queued
    // up.
    ASSERT_TRUE(WaitUntil([&] { return rw.Writers() == 2; }));
    EXPECT_FALSE(entered.WaitFor(kQuiet));
    first.reset();
    EXPECT_TRUE(entered.WaitFor());
    second.join();
    EXPECT_EQ(rw.Writers(), 0);
}

TEST(SyncReadWriteLockThreads, AReaderBehindAWaitingWriterEntersAfterThatWriterLeft) {
    CSyncReadWriteLock rw;
    Journal journal;
    auto early = std::make_unique<CSyncReadLock>(rw);
    Event writerIn, letWriterGo, readerIn;
    std::thread writer([&] {
        CSyncWriteLock lock(rw);
        journal.Add("writer");
        writerIn.Set();
        letWriterGo.WaitFor();
    });
    ASSERT_TRUE(WaitUntil([&] { return rw.Writers() == 1; }));
    std::thread reader([&] {
        CSyncReadLock lock(rw);
        journal.Add("reader");
        readerIn.Set();
    });
    // Only a reader is inside at this point, yet the new one waits, because a writer is already in
    // line.
    ASSERT_TRUE(WaitUntil([&] { return rw.WaitingReaders() == 1; }));
    early.reset();
    ASSERT_TRUE(writerIn.WaitFor());
    // The writer stays inside until letWriterGo is set, so a reader entering now would share the
    // lock with it.
    EXPECT_FALSE(readerIn.WaitFor(kQuiet));
    letWriterGo.Set();
    writer.join();
    reader.join();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"writer", "reader"}));
}

TEST(SyncReadWriteLockThreads, ReadersBehindAWriterEnterOneAtATime) {
    CSyncReadWriteLock rw;
    auto writer = std::make_unique<CSyncWriteLock>(rw);
    Event in[2], go[2];
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value, since the loop changes i while the threads run.
        readers.emplace_back([&, i] {
            CSyncReadLock lock(rw);
            in[i].Set();
            go[i].WaitFor();
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return rw.WaitingReaders() == 2; }));
    writer.reset();
    ASSERT_TRUE(WaitUntil([&] { return rw.ActiveReaders() == 1; }));
    // The reader counts as active before it reports; wait for the report of whichever came in.
    HANDLE both[2] = {in[0].h, in[1].h};
    const DWORD which = WaitForMultipleObjects(2, both, FALSE, kLong);
    // Stops on a time-out or failure before the result is used as an index. If in[1] was
    // signalled, which is WAIT_OBJECT_0 + 1, so first is 1 and second is 0.
    ASSERT_LT(which, WAIT_OBJECT_0 + 2);
    const int first = static_cast<int>(which - WAIT_OBJECT_0);
    const int second = 1 - first;
    EXPECT_FALSE(in[second].WaitFor(kQuiet)) << "the second reader came in with the first";
    EXPECT_EQ(rw.WaitingReaders(), 1);
    // The first reader leaves only now, and its leaving is what should let the second in.
    go[first].Set();
    EXPECT_TRUE(in[second].WaitFor());
    go[second].Set();
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(rw.ActiveReaders(), 0);
    EXPECT_EQ(rw.WaitingReaders(), 0);
}

TEST(SyncReadWriteLockThreads, QuitDuringALockWaitDoesNotLetTheReaderInAndIsKept) {
    CSyncReadWriteLock rw;
    auto writer = std::make_unique<CSyncWriteLock>(rw);
    std::atomic<bool> entered{false};
    std::atomic<bool> writerGone{false};
    std::atomic<bool> enteredAfterWriter{false};
    std::atomic<int> quitCode{-1};
    QueueThread reader([&] {
        {
            // The constructor does the waiting, so the next line runs once the lock is held. The
            // scope releases it before the queue is examined.
            CSyncReadLock lock(rw);
            entered = true;
            enteredAfterWriter = writerGone.load();
        }
        MSG msg;
        if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            quitCode = static_cast<int>(msg.wParam);
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return rw.WaitingReaders() == 1; }));
    Event quitPosted;
    // Runs on the reader while its constructor waits, so this also shows that a read lock's wait
    // dispatches posted work.
    ASSERT_TRUE(PostThreadTask(reader.Id(), [&] {
        PostQuitMessage(7);
        quitPosted.Set();
    }));
    ASSERT_TRUE(quitPosted.WaitFor());
    Event never;
    EXPECT_FALSE(never.WaitFor(kQuiet));
    EXPECT_FALSE(entered) << "the reader came in while the writer held the lock";
    // Set before the writer lets go, so a reader that enters in turn must see true; the other
    // order could fail a correct run.
    writerGone = true;
    writer.reset();
    reader.Join();
    EXPECT_TRUE(enteredAfterWriter);
    EXPECT_EQ(quitCode, 7) << "the quit is posted again for the thread's own loop";
    EXPECT_EQ(rw.Writers(), 0);
    EXPECT_EQ(rw.ActiveReaders(), 0);
}

} // namespace
