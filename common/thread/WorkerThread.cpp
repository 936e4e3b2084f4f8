#include "common/thread/WorkerThread.h"

#include "common/thread/ThreadWait.h"
#include "platform/com/Apartment.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <mutex>
#include <utility>

struct WorkerThread::Control {
    std::mutex lock;
    // The running thread's handle; null when no thread runs. The handle itself stays in the
    // wait object's handle array until the next start or the destruction closes it.
    HANDLE thread = nullptr; // guarded by lock
    DWORD threadId = 0;      // guarded by lock
    // Set when the object was destroyed on its own thread.
    bool destroyed = false; // guarded by lock
    // The reference the running thread holds on its owner, if any; the thread takes it over
    // when it starts.
    IUnknown* owner = nullptr; // guarded by lock
    // Calls of Wait that use a handle right now; handles of ended threads that they may still
    // use are closed when the last of them is done.
    int waiters = 0;             // guarded by lock
    std::vector<HANDLE> retired; // guarded by lock
};

namespace {

void CloseRetired(std::vector<HANDLE>& retired) {
    for (HANDLE handle : retired) {
        CloseHandle(handle);
    }
    retired.clear();
}

} // namespace

WorkerThread::WorkerThread() : m_control(std::make_shared<Control>()) {
    SetOwnsHandles(true);
}

WorkerThread::~WorkerThread() {
    HANDLE running = nullptr;
    {
        std::lock_guard guard(m_control->lock);
        if (m_control->thread != nullptr && m_control->threadId == GetCurrentThreadId()) {
            // Destroyed from Run or Exit: the thread must not wait for itself, and it leaves
            // the object alone from now on.
            m_control->destroyed = true;
            m_control->thread = nullptr;
        } else {
            running = m_control->thread;
        }
    }
    if (running != nullptr) {
        // The thread still uses this object: let it finish first. The handle stays open, as
        // no one but this destructor closes the current handle.
        thread_detail::WaitUntilSignalled(running, OwnerThread());
    }
    std::lock_guard guard(m_control->lock);
    CloseRetired(m_control->retired);
    // The base destructor closes the current handle.
}

void WorkerThread::Start(int32_t priority, IUnknown* owner) {
    std::lock_guard guard(m_control->lock);
    if (m_control->thread != nullptr) {
        return;
    }
    // The handle of an ended thread goes now, unless a waiter may still be using it.
    if (HANDLE old = Handle(0); old != nullptr) {
        if (m_control->waiters > 0) {
            m_control->retired.push_back(old);
        } else {
            CloseHandle(old);
        }
    }
    SetHandles(nullptr, 0);
    m_nPriority = priority;
    unsigned threadId = 0;
    const uintptr_t created =
        _beginthreadex(nullptr, 0, &WorkerThread::ThreadProc, this, CREATE_SUSPENDED, &threadId);
    if (created == 0) {
        return;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(created);
    m_control->thread = handle;
    m_control->threadId = threadId;
    if (owner != nullptr) {
        owner->AddRef();
    }
    m_control->owner = owner;
    SetHandles(&handle, 1);
    ResumeThread(handle);
}

DWORD WorkerThread::Wait(DWORD timeout) {
    HANDLE handle = nullptr;
    {
        std::lock_guard guard(m_control->lock);
        if (m_control->thread == nullptr) {
            return WAIT_FAILED;
        }
        if (m_control->threadId == GetCurrentThreadId()) {
            // The thread would wait for its own end for ever: it has not ended.
            return WAIT_TIMEOUT;
        }
        handle = m_control->thread;
        ++m_control->waiters;
    }
    const DWORD result = sync_detail::PumpingWait(1, &handle, OwnerThread(), timeout, nullptr);
    std::lock_guard guard(m_control->lock);
    if (--m_control->waiters == 0) {
        CloseRetired(m_control->retired);
    }
    return result;
}

unsigned WorkerThread::ThreadProc(void* object) {
    auto* self = static_cast<WorkerThread*>(object);
    // Start holds the lock until the thread runs, so these reads see what it stored.
    std::shared_ptr<Control> control;
    int32_t priority = 0;
    IUnknown* owner = nullptr;
    {
        std::lock_guard guard(self->m_control->lock);
        control = self->m_control;
        priority = self->m_nPriority;
        owner = std::exchange(control->owner, nullptr);
    }
    SetThreadPriority(GetCurrentThread(), priority);

    const auto destroyed = [&control] {
        std::lock_guard guard(control->lock);
        return control->destroyed;
    };
    // An exception must not end the process from a thread entry; Exit still follows Run, and
    // the thread is always marked finished so that waiters wake up.
    const auto step = [](auto&& call) {
        try {
            call();
        } catch (...) {
        }
    };
    step([self] { self->Init(); });
    if (!destroyed()) {
        step([self] { self->Run(); });
    }
    if (!destroyed()) {
        step([self] { self->Exit(); });
    }
    if (owner != nullptr) {
        // The last touch of the owner: when this release is the last one, the owner and this
        // object are destroyed here, on this thread (which the destructor then does not wait
        // for), and only the shared control is read below.
        step([owner] { owner->Release(); });
    }
    std::lock_guard guard(control->lock);
    if (!control->destroyed) {
        // The last touch of the object: from here on Start may run a new thread and Wait
        // answers at once.
        control->thread = nullptr;
        control->threadId = 0;
    }
    return 0;
}

void WorkerThread::Init() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

void WorkerThread::Exit() {
    CoUninitialize();
}

bool WorkerThread::Run() {
    return false;
}
