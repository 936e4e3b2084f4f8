#pragma once
// The queue of the routing worker and the worker thread that serves it. Any thread posts and
// cancels; one worker thread takes the commands first in, first out, runs each against the
// engine, destroys it and tells every client of the registry that a command finished.
//
// Command ids run 1, 2, 3 ... through every 32-bit value and wrap to 1; 0 is never given.
// The wake-up count has no limit: every post wakes the worker exactly once, cancelled
// commands included (their null entries are dropped when they reach the front).
//
// StopAndWait posts the stop command and waits for the worker to end while the calling thread
// keeps dispatching its messages, so a host thread with windows does not block calls that the
// worker makes back into it. Commands posted before the stop still run; later ones never do.

#include "routing/engine/manager/EngineCommand.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rtg {

struct WorkerContext;

class CommandQueue {
public:
    explicit CommandQueue(WorkerContext& context) : m_context(context) {}
    // Stops a running worker first (StopAndWait).
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Runs once on the worker after its last command (releases the engine it used).
    void SetWorkerEndAction(std::function<void()> action) { m_onWorkerEnd = std::move(action); }

    // Starts the worker thread when none runs.
    void Start();
    bool IsRunning() const noexcept { return m_thread.joinable(); }
    // Whether the calling thread is the worker (which cannot wait for its own end).
    bool OnWorker() const noexcept {
        return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id();
    }

    // Queues the command and wakes the worker; writes the new id to *id (when not null) and
    // into the command. Returns the number of entries queued before it.
    int32_t Post(std::unique_ptr<EngineCommand> command, int32_t* id = nullptr);
    // 1 when id is the running command (its cancel mark is set), 0 when it was still queued (it
    // is destroyed unrun), E_FAIL when no live command has the id.
    int32_t Cancel(int32_t id);
    // Posts the stop command and waits, dispatching the calling thread's messages, until the
    // worker has ended. Does nothing without a worker.
    void StopAndWait();

    // The id the next post counts on from (restores the counter of an earlier queue).
    void SetLastCommandId(int32_t id);

private:
    void Run();
    // The next command to run (null for the stop command); it stays at the front.
    EngineCommand* WaitNext();
    void PopFront();

    WorkerContext& m_context;
    std::function<void()> m_onWorkerEnd;
    std::thread m_thread;
    void* m_finished = nullptr; // event the worker sets when it ends

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<EngineCommand>> m_queue; // guarded by m_lock
    uint64_t m_wakeups = 0;                             // guarded by m_lock
    uint32_t m_lastId = 0;                              // guarded by m_lock
    bool m_bFrontRunning = false;                       // guarded by m_lock
};

} // namespace rtg
