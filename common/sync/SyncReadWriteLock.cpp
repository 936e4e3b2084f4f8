#include "common/sync/SyncReadWriteLock.h"

#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"

namespace {

// One locking step's waits. A WM_QUIT ends a pumping wait early, but a guard cannot give up
// half-way through a step (the counters and the gate would be left wrong), so the wait goes on
// and the quit is posted again once the step is done, for the thread's own loop to see.
class StepWaits {
public:
    StepWaits() = default;
    StepWaits(const StepWaits&) = delete;
    StepWaits& operator=(const StepWaits&) = delete;
    ~StepWaits() {
        if (m_quit.seen) {
            PostQuitMessage(m_quit.exitCode);
        }
    }

    void Acquire(CSyncEvent& event) {
        const HANDLE handle = event.Handle();
        for (;;) {
            sync_detail::QuitSeen quit;
            const DWORD result = sync_detail::PumpingWait(event.HandleCount(), &handle,
                                                          event.OwnerThread(), INFINITE, &quit);
            if (quit.seen) {
                m_quit = quit;
            }
            if (result != WAIT_TIMEOUT) {
                return;
            }
        }
    }

private:
    sync_detail::QuitSeen m_quit;
};

} // namespace

CSyncReadWriteLock::CSyncReadWriteLock()
    : m_gate(TRUE), m_readerEvent(FALSE), m_writerEvent(FALSE) {}

void CSyncReadWriteLock::LockShared() {
    StepWaits waits;
    waits.Acquire(m_gate);
    if (m_nWriters > 0) {
        ++m_nWaitingReaders;
        m_gate.Release();
        // Whoever sets the reader event hands the gate over with it.
        waits.Acquire(m_readerEvent);
        --m_nWaitingReaders;
    }
    ++m_nActiveReaders;
    m_gate.Release();
}

void CSyncReadWriteLock::UnlockShared() {
    StepWaits waits;
    waits.Acquire(m_gate);
    --m_nActiveReaders;
    if (m_nActiveReaders == 0 && m_nWriters > 0) {
        m_writerEvent.Release();
    } else if (m_nWaitingReaders == 0) {
        m_gate.Release();
    } else {
        m_readerEvent.Release();
    }
}

void CSyncReadWriteLock::LockExclusive() {
    StepWaits waits;
    waits.Acquire(m_gate);
    ++m_nWriters;
    if (m_nActiveReaders > 0 || m_nWriters > 1) {
        m_gate.Release();
        waits.Acquire(m_writerEvent);
    }
    m_gate.Release();
}

void CSyncReadWriteLock::UnlockExclusive() {
    StepWaits waits;
    waits.Acquire(m_gate);
    --m_nWriters;
    if (m_nWriters > 0) {
        m_writerEvent.Release();
    } else if (m_nWaitingReaders == 0) {
        m_gate.Release();
    } else {
        m_readerEvent.Release();
    }
}
