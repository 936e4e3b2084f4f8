#pragma once
// The counted lock of the section objects of a data access object. State 0: not loaded; while
// loaded the state is 1 + the number of open use periods. The critical section is entered
// only when the process runs several threads (the platform context's flag at construction).
//
// BeginFirst: true with the lock held when the object must be loaded (the caller loads and
// calls EndFirst), else one more use period and false. Decrement ends a use period.
// IsLastUse: true with the lock held when no use period is open any more (the caller
// unlocks its pages and calls Leave), else false.

#include "common/os/PlatformWrappers.h"

#include <cstdint>

class AccessLock {
public:
    AccessLock();
    ~AccessLock();
    AccessLock(const AccessLock&) = delete;
    AccessLock& operator=(const AccessLock&) = delete;

    bool BeginFirst();
    void EndFirst();
    void Decrement();
    bool IsLastUse();
    void Enter();
    void Leave();
    int32_t State() const { return m_nState; }
    void SetState(int32_t state) { m_nState = state; }

private:
    CriticalSection m_section;
    uint8_t m_bMultiThreaded = 0;
    int32_t m_nState = 0; // guarded by m_section when m_bMultiThreaded
};
