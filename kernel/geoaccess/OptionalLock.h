#pragma once
// A critical section that is used only when the process runs several threads: the enable
// flag is taken from the platform context's multi-thread setting when the lock is constructed
// and never changes. While it is clear, Enter and Leave do nothing. Re-entrant on one thread.

#include "common/os/PlatformWrappers.h"

class OptionalLock {
public:
    OptionalLock();
    ~OptionalLock();
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

    void Enter();
    void Leave();
    bool Enabled() const { return m_bEnabled; }

    // Holds the lock for a scope.
    class Guard {
    public:
        explicit Guard(OptionalLock& lock) : m_lock(lock) { m_lock.Enter(); }
        ~Guard() { m_lock.Leave(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        OptionalLock& m_lock;
    };

private:
    CriticalSection m_section;
    bool m_bEnabled = false;
};
