#include "common/sync/SyncObject.h"

#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <algorithm>

namespace {

// Everything but mouse input wakes an unlimited wait: keys, posted, timer, paint, sent and
// hot-key messages.
constexpr DWORD kPumpWakeMask =
    QS_KEY | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE | QS_HOTKEY;
static_assert(kPumpWakeMask == 0xF9);

// A result that ends the wait as it stands: a signalled or abandoned handle, a failure.
bool EndsWait(DWORD result, DWORD count) {
    return result < count || (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count) ||
           result == WAIT_FAILED;
}

enum class Batch { Empty, Paint, Quit };

// Takes the thread's messages until none is left. A WM_PAINT ends the batch undispatched (the
// window layer validates it later); WM_QUIT is consumed and ends the batch.
Batch DispatchBatch(sync_detail::QuitSeen* quit) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT) {
            return Batch::Paint;
        }
        if (msg.message == WM_QUIT) {
            if (quit != nullptr) {
                quit->seen = true;
                quit->exitCode = static_cast<int>(msg.wParam);
            } else {
                // Nobody here reads the quit: it goes back to the queue, so the thread's own
                // message loop still ends once this wait has.
                PostQuitMessage(static_cast<int>(msg.wParam));
            }
            return Batch::Quit;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return Batch::Empty;
}

} // namespace

namespace sync_detail {

DWORD PumpingWait(DWORD count, const HANDLE* handles, DWORD ownerThread, DWORD timeout,
                  QuitSeen* quit) {
    if (ownerThread != 0 && ownerThread == GetCurrentThreadId()) {
        return WaitForMultipleObjects(count, handles, FALSE, timeout);
    }
    for (;;) {
        DWORD result = WaitForMultipleObjects(count, handles, FALSE, 0);
        if (EndsWait(result, count)) {
            return result;
        }
        // Only an unlimited wait listens to the queue; a limited one waits for the handles.
        const DWORD mask = timeout == INFINITE ? kPumpWakeMask : 0;
        result = MsgWaitForMultipleObjects(count, handles, FALSE, timeout, mask);
        if (result == WAIT_OBJECT_0 + count) {
            if (DispatchBatch(quit) == Batch::Quit) {
                return WAIT_TIMEOUT;
            }
            continue;
        }
        if (EndsWait(result, count) || result == WAIT_TIMEOUT) {
            return result;
        }
    }
}

} // namespace sync_detail

CSyncObject::CSyncObject(HANDLE handle) : m_bOwnsHandles(true) {
    if (handle != nullptr) {
        SetHandles(&handle, 1);
    }
}

CSyncObject::CSyncObject(const HANDLE* handles, DWORD count) {
    SetHandles(handles, count);
}

CSyncObject::~CSyncObject() {
    Close();
}

BOOL CSyncObject::Release() {
    return TRUE;
}

DWORD CSyncObject::Wait(DWORD timeout) {
    return WaitPumpingMessages(timeout);
}

void CSyncObject::SetHandles(const HANDLE* handles, DWORD count) {
    std::unique_ptr<HANDLE[]> copy;
    if (count > 0 && handles != nullptr) {
        copy = std::make_unique<HANDLE[]>(count);
        std::copy(handles, handles + count, copy.get());
    } else {
        count = 0;
    }
    m_pHandles = std::move(copy);
    m_nHandleCount = count;
}

void CSyncObject::Close() {
    if (m_pHandles) {
        if (m_bOwnsHandles && m_pHandles[0] != nullptr) {
            CloseHandle(m_pHandles[0]);
        }
        m_pHandles.reset();
    }
    // A wait after Close must see no handles rather than a count without an array.
    m_nHandleCount = 0;
}

HANDLE CSyncObject::Handle(DWORD index) const noexcept {
    return index < m_nHandleCount ? m_pHandles[index] : nullptr;
}

DWORD CSyncObject::WaitPumpingMessages(DWORD timeout) {
    return sync_detail::PumpingWait(m_nHandleCount, m_pHandles.get(), m_dwOwnerThread, timeout,
                                    nullptr);
}

CSyncMutex::CSyncMutex(BOOL initiallyOwned)
    : CSyncObject(CreateMutexW(nullptr, initiallyOwned, nullptr)) {}

BOOL CSyncMutex::Release() {
    return ReleaseMutex(Handle());
}

CSyncEvent::CSyncEvent(BOOL initiallySignalled)
    : CSyncObject(CreateEventW(nullptr, FALSE, initiallySignalled, nullptr)) {}

BOOL CSyncEvent::Release() {
    return SetEvent(Handle());
}

void CSyncLock::Lock(Unlimited /*forever*/) {
    if (!m_bEnabled || m_bHeld) {
        return;
    }
    sync_detail::QuitSeen quit;
    for (;;) {
        const DWORD result = m_object.Wait(INFINITE);
        if (result != WAIT_TIMEOUT) {
            break;
        }
        // An unlimited wait only ends this way on a WM_QUIT, which the wait left queued: keep
        // it aside while the wait goes on, so the next wait does not end on it at once.
        MSG msg;
        if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            quit.seen = true;
            quit.exitCode = static_cast<int>(msg.wParam);
        }
        // Taking the quit marked as seen whatever was posted since the wait last looked, and
        // the next wait wakes only on what arrives after it: a call posted in that moment
        // would wait in the queue until the lock is held. Take it now, as the wait would have.
        DispatchBatch(&quit);
    }
    m_bHeld = true;
    if (quit.seen) {
        PostQuitMessage(quit.exitCode);
    }
}

bool CSyncLock::TryLock(DWORD timeout) {
    if (!m_bEnabled) {
        return true;
    }
    if (!m_bHeld) {
        m_bHeld = m_object.Wait(timeout) != WAIT_TIMEOUT;
    }
    return m_bHeld;
}

void CSyncLock::Unlock() {
    if (m_bEnabled && m_bHeld) {
        m_object.Release();
    }
    m_bHeld = false;
}
