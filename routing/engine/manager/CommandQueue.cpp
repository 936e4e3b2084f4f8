#include "routing/engine/manager/CommandQueue.h"

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"
#include "routing/base/RtgException.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/WorkerContext.h"

#include <algorithm>

namespace rtg {

void EngineCommand::Execute(WorkerContext& context) noexcept {
    try {
        try {
            Prepare(context);
            DoCommand(context);
        } catch (const RtgException& e) {
            if (e.Code() == rtgcode::Cancelled) {
                context.cancelled.store(true);
            }
            ReportError(context, e);
        } catch (const _com_error& e) {
            // A failure of a component or file the command reads (the traffic information
            // file that is there and cannot be opened) keeps its text: it names the file.
            ReportError(context, RtgException(E_FAIL, ExtBSTR(e.Description().c_str())));
        } catch (...) {
            ReportError(context, RtgException(E_FAIL, ExtBSTR(u"")));
        }
    } catch (...) {
        // A failing error report must not keep the command from finishing.
    }
    try {
        Finish(context);
    } catch (...) {
        // Nothing of a command leaves the worker.
    }
}

CommandQueue::~CommandQueue() {
    StopAndWait();
}

void CommandQueue::Start() {
    if (m_thread.joinable()) {
        return;
    }
    if (m_finished == nullptr) {
        m_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    m_thread = std::thread([this] {
        // The worker lives in the multi-threaded apartment: the clients, sinks and host objects
        // it calls see a thread of the component model, and it leaves it (and frees what the
        // commands no longer need) once the worker end action has run.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // The engine's work goes first where the system allows it; a refusal changes nothing.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        Run();
        CoUninitialize();
        CoFreeUnusedLibraries();
        SetEvent(m_finished);
    });
}

int32_t CommandQueue::Post(std::unique_ptr<EngineCommand> command, int32_t* id) {
    std::lock_guard lock(m_lock);
    uint32_t next = m_lastId + 1;
    if (next == 0) {
        next = 1;
    }
    m_lastId = next;
    const auto newId = static_cast<int32_t>(next);
    if (id != nullptr) {
        *id = newId;
    }
    command->SetId(newId);
    const auto before = static_cast<int32_t>(m_queue.size());
    m_queue.push_back(std::move(command));
    ++m_wakeups;
    m_wake.notify_one();
    return before;
}

int32_t CommandQueue::Cancel(int32_t id) {
    std::unique_ptr<EngineCommand> cancelled;
    {
        std::lock_guard lock(m_lock);
        const auto found = std::find_if(m_queue.begin(), m_queue.end(), [id](const auto& entry) {
            return entry && entry->Id() == id;
        });
        if (found == m_queue.end()) {
            return E_FAIL;
        }
        if (found == m_queue.begin() && m_bFrontRunning) {
            // The running engine call notices the mark at its next progress callback.
            m_context.cancelled.store(true);
            return 1;
        }
        // Still queued (the front too while the worker has not taken it up yet): it is
        // destroyed unrun; the worker drops its null entry when it gets there.
        cancelled = std::move(*found);
    }
    // Destroyed outside the lock, as after a run: releasing what the command holds (the
    // caller's sink, the last reference of a client) may post or cancel.
    cancelled.reset();
    return 0;
}

void CommandQueue::SetLastCommandId(int32_t id) {
    std::lock_guard lock(m_lock);
    m_lastId = static_cast<uint32_t>(id);
}

EngineCommand* CommandQueue::WaitNext() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_wakeups > 0; });
        --m_wakeups;
        if (m_queue.empty()) {
            continue;
        }
        if (!m_queue.front()) {
            m_queue.pop_front(); // cancelled while queued
            continue;
        }
        if (m_queue.front()->IsStop()) {
            m_queue.pop_front();
            return nullptr;
        }
        // The mark belongs to the command that starts now; clearing it under the lock keeps a
        // cancel that arrives from now on.
        m_bFrontRunning = true;
        m_context.cancelled.store(false);
        return m_queue.front().get();
    }
}

void CommandQueue::PopFront() {
    std::unique_ptr<EngineCommand> done;
    {
        std::lock_guard lock(m_lock);
        m_bFrontRunning = false;
        if (!m_queue.empty()) {
            done = std::move(m_queue.front());
            m_queue.pop_front();
        }
    }
    // Destroyed outside the lock: a command's destructor may post or cancel.
}

void CommandQueue::Run() {
    while (EngineCommand* command = WaitNext()) {
        command->Execute(m_context);
        PopFront();
        if (m_context.registry != nullptr) {
            m_context.registry->NotifyAll();
        }
    }
    if (m_onWorkerEnd) {
        try {
            m_onWorkerEnd();
        } catch (...) {
            // The worker ends in any case.
        }
    }
}

void CommandQueue::StopAndWait() {
    if (!m_thread.joinable()) {
        return;
    }
    Post(EngineCommand::MakeStop());
    HANDLE finished = m_finished;
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1, &finished, FALSE, INFINITE, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1) {
            break;
        }
        MSG msg;
        bool ended = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (WaitForSingleObject(finished, 0) == WAIT_OBJECT_0) {
                ended = true;
                break;
            }
        }
        if (ended || WaitForSingleObject(finished, 0) == WAIT_OBJECT_0) {
            break;
        }
    }
    m_thread.join();
    CloseHandle(m_finished);
    m_finished = nullptr;
}

} // namespace rtg
