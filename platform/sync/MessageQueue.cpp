// Per-thread message queues: posting, sending, taking and dispatching messages, paint marks
// and timers.

#include "platform/sync/MessageQueue.h"

#include "platform/sync/Clock.h"
#include "platform/sync/KernelState.h"
#include "platform/sync/Threads.h"

#include <algorithm>
#include <atomic>

namespace platform::sync::detail {

namespace {

// Posts, sends, takes and dispatches messages on per-thread queues guarded by KernelMutex. A post
// appends to the target's queue, sets its wake bits and notifies its condition variable; a send
// does the same with a shared message, then blocks until the receiver marks it done. PeekMessageW
// and GetMessageW first dispatch what was sent, then let TakeLocked pick a posted, quit, paint or
// timer message, the last three built on the spot from flags and lists. Callables, timer
// procedures and window hooks run with the mutex released, because they may call back into these
// functions.
constexpr size_t kPostedLimit = 10000;
// Milliseconds. SetTimer raises shorter periods to this, so a timer just taken with removal is
// never due again at the same tick.
constexpr UINT kMinimumTimerPeriod = 10;
// As a filter, this value selects messages without a window, whereas a null filter accepts those
// and every window's.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Atomic because the hooks are read without KernelMutex; null means that no window layer is
// installed.
std::atomic<LRESULT (*)(const MSG&)> g_dispatchHook{nullptr};
std::atomic<DWORD (*)(HWND)> g_windowThreadHook{nullptr};

UINT BitsOfPosted(UINT message) {
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        return QS_KEY;
    }
    // Tested before the mouse range, since WM_MOUSEMOVE equals WM_MOUSEFIRST (0x0200) and would
    // otherwise count as a button.
    if (message == WM_MOUSEMOVE) {
        return QS_MOUSEMOVE;
    }
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        return QS_MOUSEBUTTON;
    }
    if (message == WM_HOTKEY) {
        return QS_HOTKEY;
    }
    return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

bool Due(const Timer& timer, uint64_t now) {
    return timer.due <= now;
}

struct Filter {
    HWND hwnd;
    UINT min;
    UINT max;

    bool Accepts(HWND target, UINT message) const {
        if (hwnd == kThreadMessagesOnly) {
            if (target != nullptr) {
                return false;
            }
        } else if (hwnd != nullptr && hwnd != target) {
            return false;
        }
        // A range of 0 to 0 means no limit; otherwise both ends are included, so 0x0100 to 0x0109
        // accepts WM_KEYLAST.
        return (min == 0 && max == 0) || (message >= min && message <= max);
    }
};

// Calls into the window layer, so callers resolve the owner before they lock KernelMutex. 0 means
// no owner or no hook.
DWORD WindowThread(HWND hwnd) {
    auto hook = g_windowThreadHook.load();
    return hook ? hook(hwnd) : 0;
}

// Takes the next message the filter accepts, in the queue's order of kinds.
bool TakeLocked(ThreadRecord& self, MSG* msg, const Filter& filter, bool remove, uint64_t now) {
    QueueState& queue = self.queue;
    // The oldest accepted message wins; rejected ones keep their place for a later call with
    // another filter.
    auto posted = std::find_if(queue.posted.begin(), queue.posted.end(),
                               [&](const MSG& m) { return filter.Accepts(m.hwnd, m.message); });
    if (posted != queue.posted.end()) {
        *msg = *posted;
        if (remove) {
            queue.posted.erase(posted);
        }
        return true;
    }
    // Quit is a flag, so it comes up only when no posted message matches. The message range
    // applies to it, the window filter does not.
    if (queue.quit && ((filter.min == 0 && filter.max == 0) ||
                       (WM_QUIT >= filter.min && WM_QUIT <= filter.max))) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {}};
        if (remove) {
            queue.quit = false;
        }
        return true;
    }
    // Windows come up in the order they were marked. While an accepted mark remains, the timers
    // below are not reached.
    for (HWND hwnd : queue.paint) {
        if (filter.Accepts(hwnd, WM_PAINT)) {
            *msg = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), {}};
            return true; // stays until the window is validated
        }
    }
    // Of the due timers, the one due first (the one set first among equals), so timers that
    // fall due within one step of the clock arrive in the order of their due times.
    Timer* next = nullptr;
    for (Timer& timer : queue.timers) {
        if (Due(timer, now) && filter.Accepts(timer.hwnd, WM_TIMER) &&
            (!next || timer.due < next->due ||
             (timer.due == next->due && timer.order < next->order))) {
            next = &timer;
        }
    }
    if (!next) {
        return false;
    }
    *msg = MSG{next->hwnd,     WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc),
               GetTickCount(), {}};
    // With a period of 100, a timer due at 1000 but taken at 1350 is next due at 1450; the
    // expiries missed in between are dropped. Without removal it stays due and is returned again.
    if (remove) {
        // A timer that fell behind fires once and starts its next period now.
        next->due = now + next->elapse;
        next->announced = false;
    }
    return true;
}

// The thread looked at its queue: what arrived so far is no longer new.
void MarkSeenLocked(ThreadRecord& self, uint64_t now) {
    // Announcing before clearing matters: a due timer not yet announced would set QS_TIMER later
    // and end a wait for input the thread has already seen.
    AnnounceDueTimers(self, now);
    self.queue.wakeBits = 0;
}

// Posted and sent callables both end up here. One that throws counts as having run, so
// SendThreadTask still reports success for it.
LRESULT RunTask(std::function<void()>& task) {
    try {
        task();
    } catch (...) {
        // A posted callable has nobody to report to; it must not take the queue down.
    }
    return 0;
}

LRESULT DispatchSent(SentMessage& message) {
    // A sent callable travels with a WM_NULL message that is not looked at; the presence of the
    // callable decides.
    if (message.task) {
        return RunTask(message.task);
    }
    return DispatchMessageW(&message.msg);
}

// Dispatches every message other threads sent to this one. Must be called without the lock.
void ProcessSentMessages(ThreadRecord& self) {
    std::unique_lock lock(KernelMutex());
    // The queue is checked again after each dispatch, so messages that arrive meanwhile are
    // handled in the same call.
    while (!self.queue.sent.empty()) {
        // Taken off the queue before it runs, so a nested message loop inside the dispatch cannot
        // run it twice. The shared reference keeps it alive even if its sender has timed out.
        std::shared_ptr<SentMessage> message = std::move(self.queue.sent.front());
        self.queue.sent.pop_front();
        lock.unlock();
        const LRESULT result = DispatchSent(*message);
        lock.lock();
        // Written under the lock that the sender holds when it tests done, so it never sees done
        // without the result.
        message->result = result;
        message->done = true;
        message->sender->cv.notify_all();
        // The message may hold the last reference to a callable: destroy it unlocked.
        lock.unlock();
        message.reset();
        lock.lock();
    }
}

ThreadRecord& QueueOfCurrentThread() {
    // Fetched before locking, since CurrentRecord must not be called with KernelMutex held. The
    // reference stays valid on this thread after the lock is left, because the record lives as
    // long as its thread.
    ThreadRecord& self = CurrentRecord();
    std::lock_guard lock(KernelMutex());
    self.queue.exists = true;
    return self;
}

// With the lock held: the live queue of a thread, or null with the last error set.
std::shared_ptr<ThreadRecord> TargetLocked(DWORD threadId) {
    auto target = FindRecordLocked(threadId);
    if (!target || target->ended || !target->queue.exists) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return nullptr;
    }
    return target;
}

bool PostLocked(ThreadRecord& target, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QueueState& queue = target.queue;
    // Only posted messages count toward the limit: with 9999 waiting one more is accepted, with
    // 10000 it is refused. Sent messages, quit, paint marks and timers are held elsewhere.
    if (queue.posted.size() >= kPostedLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    queue.posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), {}});
    queue.wakeBits |= BitsOfPosted(message);
    target.cv.notify_all();
    return true;
}

bool Post(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // One lock spans the look-up and the append, so the target cannot be marked ended between the
    // two.
    std::lock_guard lock(KernelMutex());
    auto target = TargetLocked(threadId);
    return target && PostLocked(*target, hwnd, message, wParam, lParam);
}

// Sends to another thread and waits, dispatching what is sent to this thread meanwhile so
// two threads sending to each other do not deadlock.
bool SendAndWait(DWORD threadId, const MSG& msg, std::function<void()> task, LRESULT* result,
                 DWORD milliseconds) {
    std::shared_ptr<ThreadRecord> self = CurrentRecordShared();
    auto message = std::make_shared<SentMessage>();
    message->msg = msg;
    message->task = std::move(task);
    message->sender = self;
    // A thread waiting for itself would never finish, so the message is dispatched directly: no
    // queue is needed and the time limit does not apply.
    if (threadId == self->id) {
        const LRESULT value = DispatchSent(*message);
        if (result) {
            *result = value;
        }
        return true;
    }
    const bool limited = milliseconds != INFINITE;
    // Fixed once, so wake-ups for other reasons and messages dispatched during the wait do not
    // restart the limit.
    const Clock::time_point deadline =
        limited ? Clock::now() + std::chrono::milliseconds(milliseconds) : Clock::time_point::max();
    std::unique_lock lock(KernelMutex());
    auto target = TargetLocked(threadId);
    if (!target) {
        return false;
    }
    // While it waits, this thread must be able to receive sends itself; without a queue
    // TargetLocked would refuse them.
    self->queue.exists = true;
    target->queue.sent.push_back(message);
    target->queue.wakeBits |= QS_SENDMESSAGE;
    target->cv.notify_all();
    // Holding the reference during the wait would keep the record of a thread that has ended
    // alive.
    target.reset();
    while (!message->done) {
        // ProcessSentMessages takes the lock itself, so it is released around the call. The loop
        // then tests done again before sleeping, since the reply may have come during the
        // dispatch.
        if (!self->queue.sent.empty()) {
            lock.unlock();
            ProcessSentMessages(*self);
            lock.lock();
            continue;
        }
        if (limited) {
            // A reply that arrives together with the time-out still counts. After a real time-out
            // the message stays with the receiver and may yet be dispatched, so a callable must
            // not refer to locals of a caller that has given up.
            if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout && !message->done) {
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
        } else {
            self->cv.wait(lock);
        }
    }
    // The result is left untouched on failure; callers see only false and the last error.
    if (message->failed) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    if (result) {
        *result = message->result;
    }
    return true;
}

} // namespace

// Sets QS_TIMER once per expiry. The announced flag is cleared when the timer is taken with
// removal or set again, so an expired timer left in the queue does not end one wait after another.
void AnnounceDueTimers(ThreadRecord& thread, uint64_t now) {
    for (Timer& timer : thread.queue.timers) {
        if (!timer.announced && Due(timer, now)) {
            timer.announced = true;
            thread.queue.wakeBits |= QS_TIMER;
        }
    }
}

// Works from what the queue holds now, not from wakeBits, so input already seen but not taken
// still counts. Nothing is changed.
UINT QueueStatusBits(const ThreadRecord& thread, uint64_t now) {
    const QueueState& queue = thread.queue;
    UINT bits = 0;
    for (const MSG& msg : queue.posted) {
        bits |= BitsOfPosted(msg.message);
    }
    if (queue.quit) {
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (!queue.sent.empty()) {
        bits |= QS_SENDMESSAGE;
    }
    if (!queue.paint.empty()) {
        bits |= QS_PAINT;
    }
    if (std::any_of(queue.timers.begin(), queue.timers.end(),
                    [&](const Timer& t) { return Due(t, now); })) {
        bits |= QS_TIMER;
    }
    return bits;
}

std::optional<Clock::time_point> NextTimerWake(const ThreadRecord& thread) {
    std::optional<uint64_t> next;
    for (const Timer& timer : thread.queue.timers) {
        // Announced timers are skipped: their due time has passed, and a GetMessageW whose filter
        // rejects WM_TIMER would spin on it instead of sleeping.
        if (!timer.announced && (!next || timer.due < *next)) {
            next = timer.due;
        }
    }
    if (!next) {
        return std::nullopt;
    }
    return TimerWakeTime(*next);
}

} // namespace platform::sync::detail

using namespace platform::sync::detail;

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return Post(threadId, nullptr, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) {
        // Creates the queue first, so a thread's very first post to itself is not refused with
        // ERROR_INVALID_THREAD_ID.
        QueueOfCurrentThread();
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    }
    const DWORD threadId = WindowThread(hwnd);
    if (threadId == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Post(threadId, hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD threadId = hwnd ? WindowThread(hwnd) : 0;
    if (threadId == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Stays 0 when the send fails, so the return value alone does not tell a failure from a
    // procedure that returned 0.
    LRESULT result = 0;
    SendAndWait(threadId, MSG{hwnd, message, wParam, lParam, GetTickCount(), {}}, nullptr, &result,
                INFINITE);
    return result;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD threadId = hwnd ? WindowThread(hwnd) : 0;
    if (threadId == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (threadId == GetCurrentThreadId()) {
        SendMessageW(hwnd, message, wParam, lParam);
        return TRUE;
    }
    // Becomes an ordinary posted message: it counts toward the posted limit and is taken in
    // posting order.
    return PostMessageW(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    ThreadRecord& self = QueueOfCurrentThread();
    std::lock_guard lock(KernelMutex());
    // Being a flag, quit uses no queue entry, and messages posted after it are still taken first.
    // A second call before it is taken replaces the exit code. No notification is needed, as the
    // waiting thread would be the caller itself.
    self.queue.quit = true;
    self.queue.quitCode = exitCode;
    self.queue.wakeBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ThreadRecord& self = QueueOfCurrentThread();
    ProcessSentMessages(self);
    std::lock_guard lock(KernelMutex());
    const uint64_t now = GetTickCount64();
    // Everything in the queue now counts as seen, even when the filter accepts none of it, so a
    // later WaitMessage waits for newer input.
    MarkSeenLocked(self, now);
    return TakeLocked(self, msg, Filter{hwnd, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0,
                      now)
               ? TRUE
               : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadRecord& self = QueueOfCurrentThread();
    const Filter filter{hwnd, filterMin, filterMax};
    for (;;) {
        ProcessSentMessages(self);
        std::unique_lock lock(KernelMutex());
        const uint64_t now = GetTickCount64();
        MarkSeenLocked(self, now);
        if (TakeLocked(self, msg, filter, true, now)) {
            return msg->message == WM_QUIT ? 0 : 1;
        }
        // A message may have been sent between the end of ProcessSentMessages and this lock. Its
        // notification has already passed, so sleeping now could leave the sender blocked.
        if (!self.queue.sent.empty()) {
            continue;
        }
        // The lock is held from the checks until the wait releases it, so no post can slip in
        // unnoticed. The sleep ends at the earliest unannounced timer at the latest.
        if (auto wake = NextTimerWake(self)) {
            self.cv.wait_until(lock, *wake);
        } else {
            self.cv.wait(lock);
        }
    }
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    if (msg->message == WM_PLATFORM_TASK && msg->hwnd == nullptr) {
        ThreadRecord& self = CurrentRecord();
        std::function<void()> task;
        {
            std::lock_guard lock(KernelMutex());
            auto it = self.queue.tasks.find(msg->wParam);
            if (it == self.queue.tasks.end()) {
                return 0; // taken already, or never posted by PostThreadTask
            }
            // Moved out and erased under the lock, then run without it: the callable may post or
            // pump messages, and dispatching the same message twice runs it once.
            task = std::move(it->second);
            self.queue.tasks.erase(it);
        }
        return RunTask(task);
    }
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a procedure that a timer of this thread was set with is called, never an
        // address that someone put into a posted message.
        const TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        ThreadRecord& self = CurrentRecord();
        bool known = false;
        {
            std::lock_guard lock(KernelMutex());
            known = std::any_of(
                self.queue.timers.begin(), self.queue.timers.end(), [&](const Timer& t) {
                    return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
                });
        }
        // A timer killed after its message was taken no longer matches, so its procedure is not
        // called; the message is not passed to the window hook either.
        if (known) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        }
        return 0;
    }
    if (msg->hwnd) {
        if (auto hook = g_dispatchHook.load()) {
            return hook(*msg);
        }
    }
    return 0;
}

BOOL WaitMessage() {
    ThreadRecord& self = QueueOfCurrentThread();
    std::unique_lock lock(KernelMutex());
    for (;;) {
        // This function leaves wakeBits set, so calling it again returns at once until
        // PeekMessageW, GetMessageW or GetQueueStatus has looked at the queue.
        AnnounceDueTimers(self, GetTickCount64());
        if (self.queue.wakeBits != 0) {
            return TRUE;
        }
        if (auto wake = NextTimerWake(self)) {
            self.cv.wait_until(lock, *wake);
        } else {
            self.cv.wait(lock);
        }
    }
}

DWORD GetQueueStatus(UINT flags) {
    ThreadRecord& self = QueueOfCurrentThread();
    std::lock_guard lock(KernelMutex());
    const uint64_t now = GetTickCount64();
    AnnounceDueTimers(self, now);
    // Only the bits asked for are cleared. With one message just posted and left there, flags of
    // QS_POSTMESSAGE (0x0008) give 0x00080008 on the first call and 0x00080000 on the second.
    const UINT changed = self.queue.wakeBits & flags;
    self.queue.wakeBits &= ~flags;
    return ((QueueStatusBits(self, now) & flags) << 16) | changed;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc) {
    DWORD threadId;
    if (hwnd) {
        threadId = WindowThread(hwnd);
        if (threadId == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        // A thread timer creates the caller's queue; for a window, the owning thread must already
        // have one, or TargetLocked refuses below.
        threadId = QueueOfCurrentThread().id;
    }
    // A period of 0 becomes 10, and anything above 0x7FFFFFFF becomes that value.
    elapse = std::clamp<UINT>(elapse, kMinimumTimerPeriod, 0x7FFFFFFFu);
    std::lock_guard lock(KernelMutex());
    auto target = TargetLocked(threadId);
    if (!target) {
        return 0;
    }
    QueueState& queue = target->queue;
    // Window and id together name a timer. Without a window, id 0 always asks for a new one, and
    // an id that matches no timer is not kept: asking for 7 as the first thread timer yields 1.
    auto existing = std::find_if(queue.timers.begin(), queue.timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == idEvent && (hwnd || idEvent != 0);
    });
    Timer* timer;
    if (existing != queue.timers.end()) {
        timer = &*existing;
    } else {
        UINT_PTR id = idEvent;
        if (!hwnd) {
            // A thread timer gets an id of its own unless it restarts one.
            id = queue.nextTimerId++;
        }
        // Only window and id matter here; the other fields are filled in below, for new and
        // restarted timers alike.
        queue.timers.push_back(Timer{hwnd, id, 0, nullptr, 0, 0, false});
        timer = &queue.timers.back();
    }
    timer->elapse = elapse;
    timer->proc = timerProc;
    timer->due = GetTickCount64() + elapse;
    timer->order = queue.nextTimerOrder++;
    timer->announced = false;
    // The thread may be asleep until a later due time, or with none at all; waking it makes it
    // compute its next wake-up again.
    target->cv.notify_all();
    // 0 would read as failure, so a window timer with id 0 reports 1, though it is stored under 0.
    return timer->id != 0 ? timer->id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR idEvent) {
    DWORD threadId;
    if (hwnd) {
        threadId = WindowThread(hwnd);
        if (threadId == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    } else {
        threadId = GetCurrentThreadId();
    }
    std::lock_guard lock(KernelMutex());
    // No queue is required here; a thread without timers simply fails the search below with
    // ERROR_INVALID_PARAMETER.
    auto target = FindRecordLocked(threadId);
    if (!target) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    auto& timers = target->queue.timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Erasing the entry is enough, because TakeLocked builds timer messages from this list and
    // leaves none waiting among the posted ones.
    timers.erase(it);
    return TRUE;
}

namespace platform::sync {

void SetWindowHooks(const WindowHooks& hooks) {
    g_dispatchHook.store(hooks.dispatch);
    g_windowThreadHook.store(hooks.windowThread);
}

void EnsureThreadQueue() {
    QueueOfCurrentThread();
}

bool PostThreadTask(DWORD threadId, std::function<void()> task) {
    std::function<void()> refused; // destroyed after the lock is left
    {
        std::lock_guard lock(KernelMutex());
        auto target = TargetLocked(threadId);
        if (target) {
            QueueState& queue = target->queue;
            // The message carries only this token; the callable stays in the map, where
            // DispatchMessageW looks it up.
            const uint64_t token = queue.nextTask++;
            if (PostLocked(*target, nullptr, WM_PLATFORM_TASK, static_cast<WPARAM>(token), 0)) {
                // Added after the post succeeded but under the same lock, so the receiver cannot
                // dispatch the token before its callable is there, and a refused post leaves no
                // entry behind.
                queue.tasks.emplace(token, std::move(task));
                return true;
            }
        }
        refused = std::move(task);
    }
    return false;
}

bool SendThreadTask(DWORD threadId, std::function<void()> task, DWORD milliseconds) {
    return SendAndWait(threadId, MSG{nullptr, WM_NULL, 0, 0, GetTickCount(), {}}, std::move(task),
                       nullptr, milliseconds);
}

bool SendThreadMessage(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result, DWORD milliseconds) {
    return SendAndWait(threadId, MSG{hwnd, message, wParam, lParam, GetTickCount(), {}}, nullptr,
                       result, milliseconds);
}

bool InvalidateQueuePaint(DWORD threadId, HWND hwnd) {
    std::lock_guard lock(KernelMutex());
    auto target = TargetLocked(threadId);
    if (!target) {
        return false;
    }
    auto& paint = target->queue.paint;
    // A window is marked once; marking it again neither moves it in the order nor wakes the
    // thread.
    if (std::find(paint.begin(), paint.end(), hwnd) == paint.end()) {
        paint.push_back(hwnd);
        target->queue.wakeBits |= QS_PAINT;
        target->cv.notify_all();
    }
    return true;
}

void ForgetQueueWindow(DWORD threadId, HWND hwnd) {
    std::lock_guard lock(KernelMutex());
    auto target = FindRecordLocked(threadId);
    // Null is refused because it would match every thread message and thread timer, including the
    // messages that carry callables.
    if (!target || !hwnd) {
        return;
    }
    QueueState& queue = target->queue;
    std::erase_if(queue.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase(queue.paint, hwnd);
    std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

bool ValidateQueuePaint(DWORD threadId, HWND hwnd) {
    std::lock_guard lock(KernelMutex());
    auto target = TargetLocked(threadId);
    if (!target) {
        return false;
    }
    auto& paint = target->queue.paint;
    // Clearing a window that was not marked also succeeds.
    paint.erase(std::remove(paint.begin(), paint.end(), hwnd), paint.end());
    return true;
}

} // namespace platform::sync
