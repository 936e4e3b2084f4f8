#pragma once
// Wait objects over kernel handles and the scoped lock that takes them.
//
// Every wait without time limit keeps the calling thread's message queue alive: posted, sent,
// timer, key and hot-key messages are dispatched while the thread waits (mouse input does not
// wake it), a WM_PAINT ends one batch and stays queued, and WM_QUIT ends the wait with
// WAIT_TIMEOUT (258). Components live in a single-threaded apartment, so blocking without
// pumping would stall the host's message loop. A thread that declared itself the object's
// owner (SetOwnerThread), and every wait with a time limit, only waits.
//
// The objects may be used from any thread; one object is not copied.

#include "platform/sync/BaseTypes.h"

#include <memory>

// A set of handles with the message-pumping wait. Results of Wait: the index of the signalled
// handle, WAIT_ABANDONED_0 + index for an abandoned mutex (now owned by the caller),
// WAIT_TIMEOUT, or WAIT_FAILED (at once when the object holds no handle).
class CSyncObject {
public:
    // No handle yet; derived classes fill it in with SetHandles.
    CSyncObject() noexcept = default;
    // Takes ownership of one handle (closed on destruction); a null handle leaves the object
    // without handles.
    explicit CSyncObject(HANDLE handle);
    // Waits on a copy of the caller's handles without owning them.
    CSyncObject(const HANDLE* handles, DWORD count);
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
    virtual ~CSyncObject();

    // Gives the object back after a successful wait; the base has nothing to give back.
    virtual BOOL Release();
    // The message-pumping wait; INFINITE waits without limit.
    virtual DWORD Wait(DWORD timeout);

    // Replaces the handle array by a copy of count handles (none for 0). Whether the first
    // one is closed on Close follows the owns-handles flag.
    void SetHandles(const HANDLE* handles, DWORD count);
    void SetOwnsHandles(bool owns) noexcept { m_bOwnsHandles = owns; }
    // Closes the first handle when the object owns its handles, then drops the array.
    void Close();

    // A wait on this thread does not pump messages; 0 = no owner.
    void SetOwnerThread(DWORD threadId) noexcept { m_dwOwnerThread = threadId; }
    DWORD OwnerThread() const noexcept { return m_dwOwnerThread; }
    DWORD HandleCount() const noexcept { return m_nHandleCount; }
    // Handle i, null past the count.
    HANDLE Handle(DWORD index = 0) const noexcept;

    DWORD WaitPumpingMessages(DWORD timeout);

protected:
    bool m_bOwnsHandles = false;
    std::unique_ptr<HANDLE[]> m_pHandles; // null when the count is 0
    DWORD m_nHandleCount = 0;
    DWORD m_dwOwnerThread = 0;
};

// An unnamed recursive mutex owned by the thread that acquired it.
class CSyncMutex : public CSyncObject {
public:
    explicit CSyncMutex(BOOL initiallyOwned = FALSE);
    // ReleaseMutex: FALSE when the calling thread does not own the mutex.
    BOOL Release() override;
};

// An unnamed auto-reset event; Release sets it.
class CSyncEvent : public CSyncObject {
public:
    explicit CSyncEvent(BOOL initiallySignalled);
    BOOL Release() override;
};

// Takes a wait object for the scope of one operation; the destructor unlocks. A disabled lock
// does nothing at all.
//
// Lock waits without limit and holds the object when it returns, so the members it guards are
// never touched unguarded: a WM_QUIT that ends the object's pumping wait is taken off the queue,
// the wait goes on, and the quit is posted again once the object is held, for the thread's own
// message loop to see. A limited wait is TryLock, whose answer must be read.
class CSyncLock {
public:
    // The only time limit Lock takes; any other value does not compile.
    struct Unlimited {
        consteval Unlimited() = default;
        // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions): callers write
        // Lock(INFINITE).
        consteval Unlimited(DWORD timeout) {
            if (timeout != INFINITE) {
                throw "a lock waits without limit; a limited wait is TryLock";
            }
        }
    };

    // Borrows the object, which must outlive the lock.
    explicit CSyncLock(CSyncObject& object, bool enabled = true) noexcept
        : m_object(object), m_bEnabled(enabled) {}
    CSyncLock(const CSyncLock&) = delete;
    CSyncLock& operator=(const CSyncLock&) = delete;
    ~CSyncLock() { Unlock(); }

    // Waits for the object unless the lock is disabled or already held; an enabled lock is held
    // when it returns. Every result of the object's wait but WAIT_TIMEOUT counts as held, so an
    // abandoned mutex is given back by Unlock.
    void Lock(Unlimited = {});
    // Waits at most timeout milliseconds; true when the lock is held (or disabled) afterwards.
    // A WM_QUIT that ends the wait ends it without the object and stays queued.
    [[nodiscard]] bool TryLock(DWORD timeout);
    void Unlock();
    bool IsHeld() const noexcept { return m_bHeld; }

private:
    CSyncObject& m_object;
    bool m_bEnabled;
    bool m_bHeld = false;
};

namespace sync_detail {
// What a WM_QUIT that ended a wait carried.
struct QuitSeen {
    bool seen = false;
    int exitCode = 0;
};
// The message-pumping wait on a handle array; a WM_QUIT that ends it is reported in *quit
// when that is not null.
DWORD PumpingWait(DWORD count, const HANDLE* handles, DWORD ownerThread, DWORD timeout,
                  QuitSeen* quit);
} // namespace sync_detail
