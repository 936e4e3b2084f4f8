#pragma once
// Internal state shared by the waits, the threads and the message queues. Not for use outside
// platform/sync.
//
// One process-wide mutex (KernelMutex) guards every object's state, every waiter list and
// every message queue, so a wait can check several objects and its queue atomically. Each
// thread sleeps on its own condition variable; whatever may end a wait (a signal, a post, a
// sent message, a finished send) notifies the condition variables of the threads concerned.

#include "platform/sync/HandleTable.h"
#include "platform/sync/MessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::sync::detail {

using Clock = std::chrono::steady_clock;

std::mutex& KernelMutex();

struct ThreadRecord;

// An object a thread can wait on. Every member is guarded by KernelMutex.
class Waitable : public KernelObject {
public:
    using KernelObject::KernelObject;

    virtual bool Signalled(const ThreadRecord& thread) const = 0;
    // Takes the signal for the thread (resets an auto-reset event, counts a semaphore down,
    // owns a mutex); true when it found a mutex abandoned.
    virtual bool Acquire(ThreadRecord& thread) = 0;

    void AddWaiter(ThreadRecord* thread) { m_waiters.push_back(thread); }
    void RemoveWaiter(ThreadRecord* thread);
    void WakeWaiters();

private:
    std::vector<ThreadRecord*> m_waiters;
};

class MutexObject;

// A message sent from one thread to another, or a callable sent to run there.
struct SentMessage {
    MSG msg{};
    std::function<void()> task; // set for SendThreadTask
    LRESULT result = 0;
    bool done = false;
    bool failed = false;                  // the receiver ended before dispatching it
    std::shared_ptr<ThreadRecord> sender; // notified when done
};

// Due times are on the tick clock (GetTickCount64), which a test may drive by hand.
struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
    uint64_t order = 0;     // when two are due at once, the one set first comes first
    bool announced = false; // its expiry has set the wake bit already
};

struct QueueState {
    bool exists = false;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<HWND> paint;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    UINT wakeBits = 0; // kinds of input that arrived since the thread last looked
    std::unordered_map<uint64_t, std::function<void()>> tasks;
    uint64_t nextTask = 1;
    UINT_PTR nextTimerId = 1;
    uint64_t nextTimerOrder = 1;
};

// One per thread that used the kernel; lives as long as its thread and whoever still refers
// to it (its thread handle, a pending send). Members other than id and cv are guarded by
// KernelMutex.
struct ThreadRecord {
    explicit ThreadRecord(DWORD threadId) : id(threadId) {}

    const DWORD id;
    std::condition_variable cv;
    bool ended = false;
    DWORD suspendCount = 0;
    int priority = 0;
    std::vector<std::shared_ptr<MutexObject>> owned;
    QueueState queue;
};

// The calling thread's record, created on first use. Must not be called with KernelMutex
// held.
ThreadRecord& CurrentRecord();
std::shared_ptr<ThreadRecord> CurrentRecordShared();
// Installs a record made by the creating thread as the calling thread's record.
void AdoptRecord(std::shared_ptr<ThreadRecord> record);
std::shared_ptr<ThreadRecord> NewRecord();
// Marks the thread ended: abandons its mutexes, closes its queue. Idempotent.
void EndRecord(const std::shared_ptr<ThreadRecord>& record);

// Guarded by KernelMutex: a live thread's record by id, or null.
std::shared_ptr<ThreadRecord> FindRecordLocked(DWORD threadId);

// Guarded by KernelMutex: calls fn for every live thread's record.
void ForEachThreadLocked(const std::function<void(ThreadRecord&)>& fn);

// Queue helpers, all with KernelMutex held; `now` is on the tick clock.
void AnnounceDueTimers(ThreadRecord& thread, uint64_t now);
UINT QueueStatusBits(const ThreadRecord& thread, uint64_t now);
// The real time at which a thread waiting for input must look at its timers again: the
// earliest due time of a timer not yet announced, or none (no such timer, or the test clock
// runs, whose Advance wakes the waiting threads itself).
std::optional<Clock::time_point> NextTimerWake(const ThreadRecord& thread);
// The real time of a due time on the tick clock; none while the test clock runs.
std::optional<Clock::time_point> TimerWakeTime(uint64_t dueTicks);

} // namespace platform::sync::detail
