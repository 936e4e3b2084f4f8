/*
 * Hands out search tasks best first, a lower priority number being better, and drops those that
 * results have made pointless. Push fills a heap and lowers the ceilings from the result tasks
 * that arrive; TakeNext pops, prunes and sets the bounds from the result tasks it hands out. Town
 * and street level have separate bounds and ceilings, all of which last until Clear.
 */
#include "kernel/locating/search/PrioQueue.h"

#include <algorithm>

#include "kernel/locating/search/SearchTask.h"

namespace {

// True when a is worse than b: the heap keeps the best task at its root. An object, not a
// function, so that the heap's steps inline it.
struct IsWorse {
    template <typename Entry> bool operator()(const Entry& a, const Entry& b) const noexcept {
        // Ties go to the lower id: of two tasks at 10 with ids 3 and 7, task 3 comes first.
        if (a.priority == b.priority) {
            return b.id < a.id;
        }
        // Infinity is tested by itself, so it ranks behind every finite priority whatever its
        // numeric value.
        if (b.priority == CTask::kInfinite) {
            return false;
        }
        return a.priority == CTask::kInfinite || b.priority < a.priority;
    }
};

// Whether a priority lies above a bound that is set.
bool AboveBound(int32_t bound, int32_t priority) {
    // Equality is not above: with a bound of 100, priority 100 stays and 101 goes.
    return bound != PrioQueue::kNoBound && (priority == CTask::kInfinite || bound < priority);
}

bool IsResultPhase(int32_t taskType) {
    return taskType == ttAddToResultList || taskType == ttGetData || taskType == ttRateResult;
}

// The lower of two bounds, either of which may be unset.
int32_t LowerBound(int32_t a, int32_t b) {
    if (a == PrioQueue::kNoBound) {
        return b;
    }
    return b == PrioQueue::kNoBound || a < b ? a : b;
}

} // namespace

PrioQueue::~PrioQueue() {
    Clear();
}

void PrioQueue::Push(std::unique_ptr<CTask> task) {
    if (!task) {
        return;
    }
    // The entry keeps its own copies and the heap orders by them, so a task whose priority changes
    // after the push is not moved.
    const int32_t priority = task->GetPriority();
    const int32_t id = task->TaskId();
    if (task->IsResultTask() && priority != CTask::kInfinite) {
        int32_t& ceiling = task->IsTownLevel() ? m_nTownCeiling : m_nStreetCeiling;
        ceiling = LowerBound(ceiling, PriorityBracket(priority));
    }
    m_heap.push_back(Entry{priority, id, std::move(task)});
    std::push_heap(m_heap.begin(), m_heap.end(), IsWorse{});
}

// The heap must not be empty; TakeNext makes sure of it through IsExhausted. pop_heap moves the
// best entry to the back, where it can be taken out.
std::unique_ptr<CTask> PrioQueue::PopBest() {
    std::pop_heap(m_heap.begin(), m_heap.end(), IsWorse{});
    std::unique_ptr<CTask> best = std::move(m_heap.back().task);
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
    // The root is the best task left, so once it lies above both bounds the others do too. With
    // town bound 50 and street bound 80, a root at 60 goes on and one at 90 ends the search. While
    // either bound is unset, the search goes on.
    const int32_t p = m_heap.front().priority;
    if (m_nTownBound == kNoBound || (p != CTask::kInfinite && m_nTownBound >= p)) {
        return false;
    }
    return AboveBound(m_nStreetBound, p);
}

int32_t PrioQueue::CutCeiling(bool townLevel) const noexcept {
    if (m_bExtensiveSearch) {
        return kNoBound;
    }
    const int32_t town = LowerBound(m_nTownBound, m_nTownCeiling);
    if (townLevel) {
        return town;
    }
    // Street tasks are held by the town limits too: a town ceiling of 40 and a street bound of 30
    // give 30 for streets and 40 for towns.
    return LowerBound(town, LowerBound(m_nStreetBound, m_nStreetCeiling));
}

bool PrioQueue::AboveCutOff(int32_t priority, int32_t resultFloor, bool townLevel,
                            bool resultPhase) const noexcept {
    if (!(m_bExtensiveSearch && resultPhase)) {
        const bool above =
            townLevel ? AboveBound(m_nTownBound, priority)
                      : AboveBound(m_nStreetBound, priority) || AboveBound(m_nTownBound, priority);
        if (above) {
            return true;
        }
    }
    // An infinite floor is excluded because AboveBound would count it as above any bound that is
    // set. In an extensive search CutCeiling returns no bound, so this test never cuts.
    return resultFloor != CTask::kInfinite && AboveBound(CutCeiling(townLevel), resultFloor);
}

bool PrioQueue::PrunedOnArrival(int32_t priority, int32_t resultFloor,
                                bool townLevel) const noexcept {
    return !m_bExtensiveSearch && AboveCutOff(priority, resultFloor, townLevel, false);
}

bool PrioQueue::Prunable(const CTask& task) const {
    // The bounds first: a task above them goes whether or not the time is up, and most tasks
    // pruned are, which spares the clock read.
    return AboveCutOff(task.GetPriority(), task.ResultFloor(), task.IsTownLevel(),
                       IsResultPhase(task.GetTaskType())) ||
           task.IsTimedOut();
}

void PrioQueue::RaiseBounds(const CTask& task) {
    if (!task.IsResultTask()) {
        return;
    }
    const int32_t bracket = PriorityBracket(task.GetPriority());
    // The bound is replaced, not combined through LowerBound: it follows the latest result task
    // taken.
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
        // Checked before RaiseBounds, so a pruned result task leaves the bounds alone.
        if (Prunable(*task)) {
            continue; // deleted here
        }
        RaiseBounds(*task);
        return task;
    }
    // Also reached with tasks still in the heap, when the best of them lies above both bounds.
    return nullptr;
}

void PrioQueue::Clear() {
    m_heap.clear();
    m_nTownBound = kNoBound;
    m_nStreetBound = kNoBound;
    m_nTownCeiling = kNoBound;
    m_nStreetCeiling = kNoBound;
}
