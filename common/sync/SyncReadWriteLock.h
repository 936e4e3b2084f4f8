#pragma once
// Shared and exclusive locking with writers first, and its scoped guards.
//
// Readers share the lock; a writer holds it alone. A reader that arrives while a writer holds
// or waits for the lock waits; readers that waited behind a writer are let in one at a time,
// each as the previous one leaves or the next writer finishes, while readers that arrive when
// no writer is counted pass at once. Every wait is the message-pumping wait of CSyncObject
// without time limit. The counters change only while the gate event is held; the gate passes
// from a leaving thread to a woken one through the reader or writer event.
//
// The lock is not re-entrant: a thread that holds it must not take it again. Any thread may
// use it.

#include "common/sync/SyncObject.h"

#include <atomic>
#include <cstdint>

class CSyncReadWriteLock {
public:
    CSyncReadWriteLock();
    CSyncReadWriteLock(const CSyncReadWriteLock&) = delete;
    CSyncReadWriteLock& operator=(const CSyncReadWriteLock&) = delete;
    ~CSyncReadWriteLock() = default;

    void LockShared();
    void UnlockShared();
    void LockExclusive();
    void UnlockExclusive();

    // Snapshots of the counters, for diagnostics and tests.
    int32_t ActiveReaders() const noexcept { return m_nActiveReaders.load(); }
    int32_t Writers() const noexcept { return m_nWriters.load(); }
    int32_t WaitingReaders() const noexcept { return m_nWaitingReaders.load(); }

private:
    CSyncEvent m_gate;        // signalled at construction
    CSyncEvent m_readerEvent; // hands the gate to one waiting reader
    CSyncEvent m_writerEvent; // hands the gate to the next writer
    // Changed only while the gate is held; atomic so that snapshots may be read at any time.
    std::atomic<int32_t> m_nActiveReaders{0};
    std::atomic<int32_t> m_nWriters{0}; // active or waiting
    std::atomic<int32_t> m_nWaitingReaders{0};
};

// Holds the lock shared for its lifetime.
class CSyncReadLock {
public:
    // Borrows the lock, which must outlive the guard.
    explicit CSyncReadLock(CSyncReadWriteLock& lock) : m_lock(lock) { m_lock.LockShared(); }
    CSyncReadLock(const CSyncReadLock&) = delete;
    CSyncReadLock& operator=(const CSyncReadLock&) = delete;
    ~CSyncReadLock() { m_lock.UnlockShared(); }

private:
    CSyncReadWriteLock& m_lock;
};

// Holds the lock exclusively for its lifetime.
class CSyncWriteLock {
public:
    // Borrows the lock, which must outlive the guard.
    explicit CSyncWriteLock(CSyncReadWriteLock& lock) : m_lock(lock) { m_lock.LockExclusive(); }
    CSyncWriteLock(const CSyncWriteLock&) = delete;
    CSyncWriteLock& operator=(const CSyncWriteLock&) = delete;
    ~CSyncWriteLock() { m_lock.UnlockExclusive(); }

private:
    CSyncReadWriteLock& m_lock;
};
