#pragma once
// One step of an address search: take the best pending task from the queue, run it, and
// queue the follow-up tasks the follow-up source makes from it, cheapest first. With
// stop-on-overflow set, no more follow-ups than the maximum are taken from one finished task;
// a finished task whose time limit has passed gets none. A task that overflowed the result
// list (-4601) still gets its follow-ups when stop-on-overflow is off, and the step reports
// the overflow either way.
//
// The queue owns its pending tasks; the follow-up source is borrowed. One search, one thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/locating/search/PrioQueue.h"
#include "kernel/locating/search/SearchTask.h"

struct CSearchSettings;

// Makes the follow-up tasks of a finished task into the list (which it may find non-empty
// and empties first). Returns the code of the task's factory operation.
class FollowUpSource {
public:
    FollowUpSource() = default;
    FollowUpSource(const FollowUpSource&) = delete;
    FollowUpSource& operator=(const FollowUpSource&) = delete;
    virtual ~FollowUpSource() = default;

    virtual int32_t CreateFollowUpTasks(CTask& task, std::vector<std::unique_ptr<CTask>>& list) = 0;
};

class TaskQueue {
public:
    TaskQueue() = default;
    ~TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void SetTaskFactory(FollowUpSource* factory) noexcept { m_pFactory = factory; }
    void SetStopOnOverflow(bool on) noexcept { m_bStopOnOverflow = on; }
    void SetMaxFollowUps(int32_t maximum) noexcept { m_nMaxFollowUps = maximum; }
    // The prefer-street and extensive-search options of the search.
    void SetSearchOptions(const CSearchSettings& settings);
    bool PrefersStreet() const noexcept { return m_bPreferStreet; }

    // Takes ownership. Returns 0.
    int32_t Push(std::unique_ptr<CTask> task);
    // Runs the next task and queues its follow-ups: -4501 when no task is left; -4601 when
    // the task overflowed the result list; else the code of the follow-ups, or of the task
    // when it got none. The task is deleted in every case.
    int32_t ExecuteNext();
    // Queues the follow-ups of a finished task: -4112 without a factory, else the factory's
    // code.
    int32_t EnqueueFollowUps(CTask& task);
    // Deletes every pending task and unsets both cut-off bounds.
    void Clear();
    // Empties the statistics' per-task table.
    void ResetBookkeeping();

    const PrioQueue& Pending() const noexcept { return m_queue; }

private:
    PrioQueue m_queue;
    FollowUpSource* m_pFactory = nullptr;
    bool m_bPreferStreet = true;
    bool m_bStopOnOverflow = false;
    int32_t m_nMaxFollowUps = 0;
};
