// Events, mutexes, semaphores, threads and the waits on them.

#include "platform/sync/Clock.h"
#include "platform/sync/KernelState.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace platform::sync::detail {

// One process-wide lock guards object states, waiter lists, the registry and the shared fields of
// thread records, so a wait can test and take several objects as one step. It is not recursive:
// NewRecord, EndRecord and LateRecord lock it themselves, and CurrentRecord may reach NewRecord,
// so none of these may be called while holding it.
std::mutex& KernelMutex() {
    static std::mutex mutex;
    return mutex;
}

// Erases at most one entry per call and ignores a thread that is not listed. WaiterRegistration
// calls it once for each AddWaiter, which also covers a wait that names the same object twice.
// Needs the kernel mutex.
void Waitable::RemoveWaiter(ThreadRecord* thread) {
    auto it = std::find(m_waiters.begin(), m_waiters.end(), thread);
    if (it != m_waiters.end()) {
        m_waiters.erase(it);
    }
}

// Only wakes, never hands the object over: each woken thread runs TryAcquire again under the
// kernel mutex. If two threads wait on an auto-reset event, both wake, the first to get the lock
// clears the event and the second goes back to sleep. The record's cv also serves ResumeThread and
// sent messages, so a wake-up by itself proves nothing.
void Waitable::WakeWaiters() {
    for (ThreadRecord* waiter : m_waiters) {
        waiter->cv.notify_all();
    }
}

class EventObject final : public Waitable {
public:
    EventObject(bool manualReset, bool signalled)
        : Waitable(HandleKind::Event), m_manualReset(manualReset), m_signalled(signalled) {}

    bool Signalled(const ThreadRecord&) const override { return m_signalled; }
    // The result of Acquire says whether the object was abandoned, which an event cannot be.
    // Taking an auto-reset event clears it, so one SetEvent releases one wait; a manual-reset
    // event stays set until ResetEvent.
    bool Acquire(ThreadRecord&) override {
        if (!m_manualReset) {
            m_signalled = false;
        }
        return false;
    }
    // Clearing the event cannot let a waiter go on, so only setting it wakes them.
    void Set(bool signalled) {
        m_signalled = signalled;
        if (signalled) {
            WakeWaiters();
        }
    }

private:
    const bool m_manualReset;
    bool m_signalled;
};

// Invariant: while m_owner is set, the owner's list of owned mutexes holds exactly one reference
// to this object, however deep the recursion. Acquire adds it, the last Release removes it, and
// EndRecord empties the list before it calls Abandon. The reference also keeps a held mutex alive
// after its handle is closed.
class MutexObject final : public Waitable, public std::enable_shared_from_this<MutexObject> {
public:
    MutexObject() : Waitable(HandleKind::Mutex) {}

    // The owner sees its own mutex as signalled, so a nested wait raises the recursion count
    // instead of blocking the thread on itself.
    bool Signalled(const ThreadRecord& thread) const override {
        return m_owner == nullptr || m_owner == &thread;
    }
    // Call only after Signalled returned true under the same lock, since another thread's
    // ownership would be overwritten without a check. Two waits by one thread leave m_recursion at
    // 2, and two releases are then needed to free the mutex.
    bool Acquire(ThreadRecord& thread) override {
        if (m_owner == &thread) {
            ++m_recursion;
            return false;
        }
        m_owner = &thread;
        m_recursion = 1;
        thread.owned.push_back(shared_from_this());
        // The abandoned mark is reported once: the first new owner gets true, and later
        // acquisitions get false unless an owner ends again while holding the mutex.
        const bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }
    bool Release(ThreadRecord& thread) {
        if (m_owner != &thread) {
            return false;
        }
        // Only the outermost release frees the mutex; inner ones just count down and wake nobody.
        if (--m_recursion == 0) {
            m_owner = nullptr;
            // The erase relies on the entry being there, as the class invariant promises; erasing
            // end() would be undefined. It may drop a reference to this very object, so the caller
            // must hold its own, as ReleaseMutex does, for WakeWaiters to run on a living object.
            auto& owned = thread.owned;
            owned.erase(std::find_if(owned.begin(), owned.end(),
                                     [this](const auto& m) { return m.get() == this; }));
            WakeWaiters();
        }
        return true;
    }
    // The owner ended while holding the mutex.
    void Abandon() {
        m_owner = nullptr;
        m_recursion = 0;
        m_abandoned = true;
        WakeWaiters();
    }

private:
    ThreadRecord* m_owner = nullptr; // kept alive by the owner's list of owned mutexes
    uint32_t m_recursion = 0;
    bool m_abandoned = false;
};

class SemaphoreObject final : public Waitable {
public:
    SemaphoreObject(LONG count, LONG maximum)
        : Waitable(HandleKind::Semaphore), m_count(count), m_maximum(maximum) {}

    bool Signalled(const ThreadRecord&) const override { return m_count > 0; }
    // The count is lowered without a check, so Signalled must have returned true under the same
    // lock.
    bool Acquire(ThreadRecord&) override {
        --m_count;
        return false;
    }
    // Expects n above zero, which ReleaseSemaphore checks. With count 3 and maximum 5, releasing 2
    // gives 5 and reports 3 as the previous count; releasing 3 would give 6, so it returns false
    // and leaves both the count and *previous untouched.
    bool Release(LONG n, LONG* previous) {
        // The sum is formed in 64 bits, so a large n cannot overflow and slip past the limit.
        if (int64_t{m_count} + n > m_maximum) {
            return false;
        }
        if (previous) {
            *previous = m_count;
        }
        m_count += n;
        WakeWaiters();
        return true;
    }

private:
    LONG m_count;
    const LONG m_maximum;
};

// Signalled state and exit code of a thread. It shares the ThreadRecord, so priority and suspend
// count can still be reached through an open handle after the thread has ended.
class ThreadObject final : public Waitable {
public:
    explicit ThreadObject(std::shared_ptr<ThreadRecord> record)
        : Waitable(HandleKind::Thread), m_record(std::move(record)) {}

    bool Signalled(const ThreadRecord&) const override { return m_ended; }
    // Waiting on an ended thread uses nothing up, so any number of waits on it succeed.
    bool Acquire(ThreadRecord&) override { return false; }

    ThreadRecord& Record() { return *m_record; }
    // Exit code and ended flag change under one hold of the kernel mutex, so a thread whose wait
    // succeeded reads the final code. Call it after EndRecord, so that the mutexes are already
    // abandoned when the handle becomes signalled.
    void Finish(DWORD exitCode) {
        m_exitCode = exitCode;
        m_ended = true;
        WakeWaiters();
    }
    bool Ended() const { return m_ended; }
    DWORD ExitCode() const { return m_exitCode; }

private:
    std::shared_ptr<ThreadRecord> m_record;
    bool m_ended = false;
    // A procedure that itself returns 259 cannot be told from a running thread by its exit code;
    // waiting on the handle can.
    DWORD m_exitCode = STILL_ACTIVE;
};

namespace {

// Lives as long as the process: a thread still ending while the process exits removes
// its record after static objects are destroyed.
std::unordered_map<DWORD, std::weak_ptr<ThreadRecord>>& Registry() {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never freed on purpose
    static auto* registry = new std::unordered_map<DWORD, std::weak_ptr<ThreadRecord>>();
    return *registry;
}

std::atomic<DWORD> g_nextThreadId{1};

// Set once the thread's record holder below is destroyed: code that runs after it on this
// thread (exit handlers and static destructors of the main thread, later thread-local
// destructors of any thread) must not read the destroyed holder.
thread_local bool t_holderGone = false;
// The record of such late code, one per thread: its place in a list that is never freed.
thread_local size_t t_lateRecord = SIZE_MAX;

// Call with the kernel mutex held, and keep it while indexing: a push_back from another thread may
// move the elements.
std::vector<std::shared_ptr<ThreadRecord>>& LateRecords() {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never freed on purpose
    static auto* records = new std::vector<std::shared_ptr<ThreadRecord>>();
    return *records;
}

// Holds the calling thread's record and ends it when the thread's locals are destroyed. This is
// what cleans up after the main thread and others not started by CreateThread; for a CreateThread
// thread the record has ended by then and the second EndRecord returns at once.
struct CurrentThread {
    std::shared_ptr<ThreadRecord> record;
    CurrentThread() = default;
    CurrentThread(const CurrentThread&) = delete;
    CurrentThread& operator=(const CurrentThread&) = delete;
    ~CurrentThread() {
        if (record) {
            EndRecord(record);
        }
        t_holderGone = true;
    }
};

thread_local CurrentThread t_current;

// The record of code that runs on this thread after its holder is gone: the holder's record
// has ended (its mutexes abandoned, its queue closed), so the late code gets a record of its
// own, the same one for every later call on this thread.
std::shared_ptr<ThreadRecord> LateRecord() {
    if (t_lateRecord == SIZE_MAX) {
        // Created before the lock is taken, because NewRecord locks the same mutex.
        std::shared_ptr<ThreadRecord> record = NewRecord();
        std::lock_guard lock(KernelMutex());
        LateRecords().push_back(record);
        t_lateRecord = LateRecords().size() - 1;
        return record;
    }
    std::lock_guard lock(KernelMutex());
    return LateRecords()[t_lateRecord];
}

} // namespace

// Creates a record and registers it by id. The registry keeps only a weak reference, so the caller
// must store the result or the record dies at once.
std::shared_ptr<ThreadRecord> NewRecord() {
    DWORD id = g_nextThreadId.fetch_add(1);
    // Zero is not a valid thread id, so it is skipped when the counter wraps: after 0xFFFFFFFF
    // comes 0, which is dropped, and then 1.
    if (id == 0) {
        id = g_nextThreadId.fetch_add(1);
    }
    auto record = std::make_shared<ThreadRecord>(id);
    std::lock_guard lock(KernelMutex());
    Registry()[id] = record;
    return record;
}

// Gives the calling thread a record made beforehand. It must run before anything asks for the
// current record, otherwise the thread would create a second one with another id.
void AdoptRecord(std::shared_ptr<ThreadRecord> record) {
    t_current.record = std::move(record);
}

// The reference outlives the temporary pointer because the thread's holder or the list of late
// records keeps the record alive.
ThreadRecord& CurrentRecord() {
    return *CurrentRecordShared();
}

// The first call on a thread without a record creates one, which locks the kernel mutex. Callers
// therefore fetch their record first and lock afterwards.
std::shared_ptr<ThreadRecord> CurrentRecordShared() {
    if (t_holderGone) {
        return LateRecord();
    }
    if (!t_current.record) {
        t_current.record = NewRecord();
    }
    return t_current.record;
}

// The callback runs with the kernel mutex held: it must not lock it again, nor add or remove
// records while the registry is being walked. Entries whose record has died are skipped.
void ForEachThreadLocked(const std::function<void(ThreadRecord&)>& fn) {
    for (auto& [id, weak] : Registry()) {
        if (auto record = weak.lock()) {
            fn(*record);
        }
    }
}

// Returns null for an unknown id and also for an entry whose record is already destroyed. The
// shared pointer keeps the record valid after the caller unlocks.
std::shared_ptr<ThreadRecord> FindRecordLocked(DWORD threadId) {
    auto& registry = Registry();
    auto it = registry.find(threadId);
    return it == registry.end() ? nullptr : it->second.lock();
}

// Ends a thread's part in the kernel: abandons its mutexes, fails messages sent to it, empties its
// queue and unregisters it. Repeated calls do nothing, which matters because both CreateThread's
// thread and its holder make one.
void EndRecord(const std::shared_ptr<ThreadRecord>& record) {
    // Callables and sent messages are destroyed after the lock is left: their destructors may
    // call back into the kernel.
    std::unordered_map<uint64_t, std::function<void()>> tasks;
    std::deque<std::shared_ptr<SentMessage>> sent;
    {
        std::lock_guard lock(KernelMutex());
        if (record->ended) {
            return;
        }
        record->ended = true;
        auto owned = std::move(record->owned);
        for (auto& mutex : owned) {
            mutex->Abandon();
        }
        QueueState& queue = record->queue;
        queue.exists = false;
        tasks.swap(queue.tasks);
        sent.swap(queue.sent);
        // These messages will no longer be taken from the queue, so their senders are woken and
        // find them done and failed.
        for (auto& message : sent) {
            message->failed = true;
            message->done = true;
            message->sender->cv.notify_all();
        }
        queue.posted.clear();
        queue.paint.clear();
        queue.timers.clear();
        Registry().erase(record->id);
    }
}

namespace {

// Wait casts what it looks up to Waitable without a run-time check, so only kinds whose classes
// derive from Waitable may be listed here.
constexpr unsigned kWaitableKinds = KindBit(HandleKind::Event) | KindBit(HandleKind::Mutex) |
                                    KindBit(HandleKind::Semaphore) | KindBit(HandleKind::Thread);

// Acquires what the wait asks for, if it can; the wait result or nullopt.
std::optional<DWORD> TryAcquire(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                                ThreadRecord& self) {
    // For a wait on input alone. Without this test a wait for all over an empty list would count
    // as satisfied and return WAIT_OBJECT_0.
    if (objects.empty()) {
        return std::nullopt;
    }
    if (waitAll) {
        // All objects are tested before one is taken, so a wait that cannot finish leaves no
        // object half acquired. The lock is held throughout, so the results still hold in the
        // second loop.
        for (const auto& object : objects) {
            if (!object->Signalled(self)) {
                return std::nullopt;
            }
        }
        std::optional<DWORD> abandoned;
        for (DWORD i = 0; i < objects.size(); ++i) {
            // Acquire stands first so that it runs for each object, even after an abandoned one
            // was found. The lowest abandoned index is reported: if the mutexes at 1 and 2 were
            // both abandoned, the result is 0x81.
            if (objects[i]->Acquire(self) && !abandoned) {
                abandoned = WAIT_ABANDONED_0 + i;
            }
        }
        return abandoned ? *abandoned : WAIT_OBJECT_0;
    }
    for (DWORD i = 0; i < objects.size(); ++i) {
        if (objects[i]->Signalled(self)) {
            return (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        }
    }
    return std::nullopt;
}

// Lists the thread as a waiter on each object for the length of a wait, and takes it off on every
// way out. Creation and destruction both need the kernel mutex.
struct WaiterRegistration {
    const std::vector<std::shared_ptr<Waitable>>& objects;
    ThreadRecord* self;
    WaiterRegistration(const std::vector<std::shared_ptr<Waitable>>& list, ThreadRecord* thread)
        : objects(list), self(thread) {
        for (const auto& object : objects) {
            object->AddWaiter(self);
        }
    }
    WaiterRegistration(const WaiterRegistration&) = delete;
    WaiterRegistration& operator=(const WaiterRegistration&) = delete;
    ~WaiterRegistration() {
        for (const auto& object : objects) {
            object->RemoveWaiter(self);
        }
    }
};

} // namespace

// The one wait behind every wait function. With pumpInput, input of the wake mask in the
// calling thread's queue also ends the wait (result count).
DWORD Wait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, bool pumpInput,
           UINT wakeMask, DWORD flags) {
    // A pumping wait reports input as index count, so one index is kept free: 63 handles use 0 to
    // 62 and input gives 63.
    const DWORD limit = pumpInput ? MAXIMUM_WAIT_OBJECTS - 1 : MAXIMUM_WAIT_OBJECTS;
    if (count > limit || (count > 0 && !handles) || (count == 0 && !pumpInput)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive for the whole wait, even if another thread closes
    // the handles meanwhile.
    std::vector<std::shared_ptr<Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandleOf(handles[i], kWaitableKinds);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        auto waitable = std::static_pointer_cast<Waitable>(std::move(object));
        // Compares objects, not handle values. A semaphore with count 1 listed twice would pass
        // both Signalled tests and then be lowered to -1.
        if (waitAll && std::find(objects.begin(), objects.end(), waitable) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(waitable));
    }

    // Fetched before locking, as a first call creates the record and takes the kernel mutex.
    ThreadRecord& self = CurrentRecord();
    const Clock::time_point start = Clock::now();
    // The end time is fixed once, so wake-ups that lead to nothing do not lengthen the wait. No
    // value means waiting without limit.
    const std::optional<Clock::time_point> deadline =
        milliseconds == INFINITE
            ? std::nullopt
            : std::optional<Clock::time_point>(start + std::chrono::milliseconds(milliseconds));

    std::unique_lock lock(KernelMutex());
    if (pumpInput) {
        self.queue.exists = true;
    }
    // Declared after the lock, so it is destroyed first and the waiter lists are still guarded
    // when the thread is removed. Registering before the first try, with the lock held until the
    // cv sleeps, means no signal can fall between test and sleep.
    WaiterRegistration registration(objects, &self);
    for (;;) {
        // Objects are tried before input and before the deadline, so a signalled object wins over
        // both, and a timeout of 0 still makes one attempt.
        if (auto result = TryAcquire(objects, waitAll, self)) {
            return *result;
        }
        const Clock::time_point now = Clock::now();
        if (pumpInput) {
            const uint64_t ticks = GetTickCount64();
            AnnounceDueTimers(self, ticks);
            // Normally only the wake bits count; with MWMO_INPUTAVAILABLE, what QueueStatusBits
            // reports for the queue ends the wait too. The bits are only read here, not cleared.
            const bool arrived = (self.queue.wakeBits & wakeMask) != 0;
            const bool available = (flags & MWMO_INPUTAVAILABLE) != 0 &&
                                   (QueueStatusBits(self, ticks) & wakeMask) != 0;
            if (arrived || available) {
                return WAIT_OBJECT_0 + count;
            }
        }
        if (deadline && now >= *deadline) {
            return WAIT_TIMEOUT;
        }
        // Sleeps until the deadline or the next timer, whichever is earlier. With a 500 ms timeout
        // and a timer due in 100 ms, the thread wakes after 100 ms and the next pass announces the
        // timer. Timers are left out when the mask does not ask for them.
        std::optional<Clock::time_point> wake = deadline;
        if (pumpInput && (wakeMask & QS_TIMER) != 0) {
            if (auto due = NextTimerWake(self); due && (!wake || *due < *wake)) {
                wake = due;
            }
        }
        if (wake) {
            self.cv.wait_until(lock, *wake);
        } else {
            self.cv.wait(lock);
        }
    }
}

} // namespace platform::sync::detail

using namespace platform::sync;
using namespace platform::sync::detail;

namespace {

// Sets the last error for a handle that is not a live one of the given kind. The returned
// reference keeps the object usable even if the handle is closed during the call.
template <typename T> std::shared_ptr<T> Lookup(HANDLE handle, HandleKind kind) {
    auto object = LookupHandleAs<T>(handle, kind);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return object;
}

HANDLE Publish(std::shared_ptr<KernelObject> object) {
    return InsertHandle(std::move(object));
}

bool RefuseName(const char16_t* name) {
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return true;
    }
    return false;
}

const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

} // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, const char16_t* name) {
    if (RefuseName(name)) {
        return nullptr;
    }
    return Publish(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    auto object = Lookup<EventObject>(event, HandleKind::Event);
    if (!object) {
        return FALSE;
    }
    std::lock_guard lock(KernelMutex());
    object->Set(true);
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = Lookup<EventObject>(event, HandleKind::Event);
    if (!object) {
        return FALSE;
    }
    std::lock_guard lock(KernelMutex());
    object->Set(false);
    return TRUE;
}

HANDLE CreateMutexW(void*, BOOL initialOwner, const char16_t* name) {
    if (RefuseName(name)) {
        return nullptr;
    }
    auto mutex = std::make_shared<MutexObject>();
    // Ownership is taken before the handle is published, so no other thread can get in first. It
    // cannot be done in the constructor, because Acquire uses shared_from_this, which needs an
    // existing shared pointer.
    if (initialOwner) {
        ThreadRecord& self = CurrentRecord();
        std::lock_guard lock(KernelMutex());
        mutex->Acquire(self);
    }
    return Publish(std::move(mutex));
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = Lookup<MutexObject>(mutex, HandleKind::Mutex);
    if (!object) {
        return FALSE;
    }
    ThreadRecord& self = CurrentRecord();
    std::lock_guard lock(KernelMutex());
    if (!object->Release(self)) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateSemaphoreW(void*, LONG initialCount, LONG maximumCount, const char16_t* name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (RefuseName(name)) {
        return nullptr;
    }
    return Publish(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    auto object = Lookup<SemaphoreObject>(semaphore, HandleKind::Semaphore);
    if (!object) {
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(KernelMutex());
    if (!object->Release(releaseCount, previousCount)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}

// Only the handle's reference goes away. Running waits, the owner of a held mutex and a running
// thread hold their own, so the object lives until they are done with it.
BOOL CloseHandle(HANDLE handle) {
    constexpr unsigned closable = KindBit(HandleKind::Event) | KindBit(HandleKind::Mutex) |
                                  KindBit(HandleKind::Semaphore) | KindBit(HandleKind::Thread);
    std::shared_ptr<KernelObject> object = RemoveHandle(handle, closable);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return Wait(1, &handle, false, milliseconds, false, 0, 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    return Wait(count, handles, waitAll != FALSE, milliseconds, false, 0, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
    return Wait(count, handles, waitAll != FALSE, milliseconds, true, wakeMask, 0);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
    return Wait(count, handles, (flags & MWMO_WAITALL) != 0, milliseconds, true, wakeMask, flags);
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<ThreadRecord> record = NewRecord();
    record->suspendCount = (creationFlags & CREATE_SUSPENDED) != 0 ? 1 : 0;
    auto object = std::make_shared<ThreadObject>(record);
    // Published before the thread starts, so a failure here needs no running thread to be stopped,
    // only the record to be ended.
    HANDLE handle = Publish(object);
    if (!handle) {
        EndRecord(record);
        return nullptr;
    }
    try {
        std::thread([object, record, start, parameter]() noexcept {
            // Comes first so that the procedure sees the record, and thus the id, that
            // CreateThread reports to its caller.
            AdoptRecord(record);
            {
                std::unique_lock lock(KernelMutex());
                // The suspend count is part of the wait condition, so a ResumeThread that comes
                // before this line is not lost.
                record->cv.wait(lock, [&] { return record->suspendCount == 0; });
            }
            const DWORD exitCode = start(parameter);
            // EndRecord locks by itself and so runs before the lock below. Finish comes last:
            // whoever sees the handle signalled finds the mutexes already abandoned.
            EndRecord(record);
            std::lock_guard lock(KernelMutex());
            object->Finish(exitCode);
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws when no thread can be started; the handle and the registered record
        // are taken back, and the last error is set after that clean-up.
        RemoveHandle(handle, KindBit(HandleKind::Thread));
        EndRecord(record);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) {
        *threadId = record->id;
    }
    return handle;
}

namespace {
struct CrtStart {
    unsigned (*start)(void*);
    void* argument;
};

DWORD CrtThunk(void* parameter) {
    // Owned by this thread from here on.
    std::unique_ptr<CrtStart> crt(static_cast<CrtStart*>(parameter));
    return crt->start(crt->argument);
}
} // namespace

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* argument,
                         unsigned initFlag, unsigned* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Adapts the unsigned-returning procedure to CreateThread. Until the thread exists this
    // function owns the block and frees it on failure.
    auto crt = std::make_unique<CrtStart>(CrtStart{start, argument});
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, stackSize, CrtThunk, crt.get(), initFlag, &id);
    if (!handle) {
        return 0;
    }
    // The new thread may already have run and freed the block; release only gives up the pointer
    // and does not touch the memory.
    static_cast<void>(crt.release()); // the new thread owns it now
    if (threadId) {
        *threadId = id;
    }
    return reinterpret_cast<uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread) {
    auto object = Lookup<ThreadObject>(thread, HandleKind::Thread);
    if (!object) {
        return 0xFFFFFFFFu;
    }
    std::lock_guard lock(KernelMutex());
    ThreadRecord& record = object->Record();
    const DWORD previous = record.suspendCount;
    // A thread created suspended has count 1: the first call returns 1 and lets it run, later ones
    // return 0 and change nothing, so the count never drops below zero.
    if (previous > 0 && --record.suspendCount == 0) {
        record.cv.notify_all();
    }
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = Lookup<ThreadObject>(thread, HandleKind::Thread);
    if (!object || !exitCode) {
        // For a bad handle Lookup has already set the last error; only a null exitCode needs one
        // here.
        if (object) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return FALSE;
    }
    std::lock_guard lock(KernelMutex());
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId() noexcept {
    return CurrentRecord().id;
}

HANDLE GetCurrentThread() noexcept {
    return kCurrentThreadPseudoHandle;
}

namespace {
// The pseudo handle is tested before the handle table is asked. For a real handle, keep holds the
// thread object, and through it the record, so the raw pointer stays valid only while the caller's
// keep does.
ThreadRecord* PriorityTarget(HANDLE thread, std::shared_ptr<ThreadObject>& keep) {
    if (thread == kCurrentThreadPseudoHandle) {
        return &CurrentRecord();
    }
    keep = Lookup<ThreadObject>(thread, HandleKind::Thread);
    return keep ? &keep->Record() : nullptr;
}
} // namespace

BOOL SetThreadPriority(HANDLE thread, int priority) {
    // Accepts -2 to 2 and the two outer values -15 and 15; 3, for example, is refused and the
    // recorded priority stays as it was.
    const bool valid =
        (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
        priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<ThreadObject> keep;
    ThreadRecord* record = PriorityTarget(thread, keep);
    if (!record) {
        return FALSE;
    }
    std::lock_guard lock(KernelMutex());
    record->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    std::shared_ptr<ThreadObject> keep;
    ThreadRecord* record = PriorityTarget(thread, keep);
    if (!record) {
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard lock(KernelMutex());
    return record->priority;
}
