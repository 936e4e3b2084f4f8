#include "kernel/locating/search/PrioQueue.h"

#include <algorithm>

#include "kernel/locating/search/SearchTask.h"

namespace {

// True when a is worse than b: the heap keeps the best task at its root.
bool IsWorse(const std::unique_ptr<CTask>& a, const std::unique_ptr<CTask>& b) {
    const int32_t pa = a->GetPriority();
    const int32_t pb = b->GetPriority();
    if (pa == pb) {
        return b->TaskId() < a->TaskId();
    }
    if (pb == CTask::kInfinite) {
        return false;
    }
    return pa == CTask::kInfinite || pb < pa;
}

// Whether a priority lies above a bound that is set.
bool AboveBound(int32_t bound, int32_t priority) {
    return bound != PrioQueue::kNoBound && (priority == CTask::kInfinite || bound < priority);
}

bool IsResultPhase(int32_t taskType) {
    return taskType == ttAddToResultList || taskType == ttGetData || taskType == ttRateResult;
}

} // namespace

PrioQueue::~PrioQueue() {
    Clear();
}

void PrioQueue::Push(std::unique_ptr<CTask> task) {
    if (!task) {
        return;
    }
    m_heap.push_back(std::move(task));
    std::push_heap(m_heap.begin(), m_heap.end(), IsWorse);
}

std::unique_ptr<CTask> PrioQueue::PopBest() {
    std::pop_heap(m_heap.begin(), m_heap.end(), IsWorse);
    std::unique_ptr<CTask> best = std::move(m_heap.back());
    m_heap.pop_back();
    return best;
}

bool PrioQueue::IsExhausted() const {
    if (m_heap.empty()) {
        return true;
    }
    if (m_bExtensiveSearch) {
        return false;
    }
    const int32_t p = m_heap.front()->GetPriority();
    if (m_nTownBound == kNoBound || (p != CTask::kInfinite && m_nTownBound >= p)) {
        return false;
    }
    return AboveBound(m_nStreetBound, p);
}

bool PrioQueue::Prunable(const CTask& task) const {
    if (task.IsTimedOut()) {
        return true;
    }
    if (m_bExtensiveSearch && IsResultPhase(task.GetTaskType())) {
        return false;
    }
    const int32_t p = task.GetPriority();
    if (task.IsTownLevel()) {
        return AboveBound(m_nTownBound, p);
    }
    return AboveBound(m_nStreetBound, p) || AboveBound(m_nTownBound, p);
}

void PrioQueue::RaiseBounds(const CTask& task) {
    if (!task.IsResultTask()) {
        return;
    }
    const int32_t bracket = PriorityBracket(task.GetPriority());
    if (m_bSetBothBounds) {
        m_nTownBound = bracket;
        m_nStreetBound = bracket;
    } else if (task.IsTownLevel()) {
        m_nTownBound = bracket;
    } else {
        m_nStreetBound = bracket;
    }
}

std::unique_ptr<CTask> PrioQueue::TakeNext() {
    while (!IsExhausted()) {
        std::unique_ptr<CTask> task = PopBest();
        if (Prunable(*task)) {
            continue; // deleted here
        }
        RaiseBounds(*task);
        return task;
    }
    return nullptr;
}

void PrioQueue::Clear() {
    while (!m_heap.empty()) {
        PopBest();
    }
    m_nTownBound = kNoBound;
    m_nStreetBound = kNoBound;
}
