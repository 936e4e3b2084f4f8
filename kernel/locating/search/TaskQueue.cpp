/*
 * Drives the search one task at a time: the next task is taken out of the priority queue,
 * executed, and passed to the factory, whose follow-ups are sorted and pushed back into the same
 * queue. The finished task stays alive until its follow-ups are made, because the factory reads
 * from it.
 */
#include "kernel/locating/search/TaskQueue.h"

#include <algorithm>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/SearchTask.h"

void TaskQueue::SetSearchOptions(const CSearchSettings& settings) {
    m_bPreferStreet = settings.PreferStreetOnCityStreetConflicts;
    m_queue.SetSetBothBounds(m_bPreferStreet);
    m_queue.SetExtensiveSearch(settings.ExtensiveSearch);
}

int32_t TaskQueue::Push(std::unique_ptr<CTask> task) {
    m_queue.Push(std::move(task));
    return 0;
}

int32_t TaskQueue::ExecuteNext() {
    std::unique_ptr<CTask> task = m_queue.TakeNext();
    if (!task) {
        return locerr::NoFurtherTasks;
    }
    const int32_t executed = task->Execute();
    GetLocatingStatistics().Increment(lcTaskExecuted);
    int32_t code = executed;
    // An overflowed task counts as finished here unless stop-on-overflow is set; any other error
    // code ends the step without follow-ups.
    const bool followUps =
        executed == 0 || (executed == locerr::ResultListFull && !m_bStopOnOverflow);
    if (followUps && !task->IsTimedOut()) {
        code = EnqueueFollowUps(*task);
    }
    // The overflow takes precedence over whatever code the factory returned.
    if (executed == locerr::ResultListFull) {
        return locerr::ResultListFull;
    }
    return code;
}

int32_t TaskQueue::EnqueueFollowUps(CTask& task) {
    if (m_pFactory == nullptr) {
        return locerr::NotInitialized;
    }
    std::vector<std::unique_ptr<CTask>> list;
    int32_t code = 0;
    {
        StatisticsTimer timer(lcTimeCreateTasks);
        code = m_pFactory->CreateFollowUpTasks(task, list);
    }
    // The comparison below dereferences both pointers, so null entries have to go first.
    std::erase(list, nullptr);
    // Sorting before the cap means the cap drops the tasks last in priority; equal ones keep the
    // factory's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const std::unique_ptr<CTask>& a, const std::unique_ptr<CTask>& b) {
                         return ComparePriority(*a, *b);
                     });
    int32_t pushed = 0;
    // Asked again because the limit can pass while the factory is working.
    const bool timedOut = task.IsTimedOut();
    for (std::unique_ptr<CTask>& next : list) {
        // With stop-on-overflow and a maximum of 3, five follow-ups lead to three pushes and two
        // deletions. Without it the maximum is ignored.
        if ((m_bStopOnOverflow && pushed >= m_nMaxFollowUps) || timedOut) {
            next.reset();
            continue;
        }
        Push(std::move(next));
        ++pushed;
    }
    return code;
}

void TaskQueue::Clear() {
    StatisticsTimer timer(lcTimeCleanupTasks);
    m_queue.Clear();
}

void TaskQueue::ResetBookkeeping() {
    GetLocatingStatistics().ClearTaskTimes();
}
