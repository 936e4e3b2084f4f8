#pragma once
// The queue of the tasks waiting to run in one address search: hands out the best task (the
// lowest priority, -1 last, the lower task id first among equals) and prunes the search. The
// first result task taken sets a cut-off bracket; from then on a task above the bracket of its
// kind (town-level or street) is deleted when it comes up, and the queue reports itself
// exhausted once the best remaining task lies above both bounds. A timed-out task is always
// pruned; with extensive search set the queue never reports exhaustion by its bounds and keeps
// the result-phase tasks.
//
// A result task waiting in the queue already fixes how high the cut-off of its kind can end
// up: when it comes up it is taken, and sets the bound to its bracket, or it is pruned, by a
// bound below it or by the time limit that prunes every later task of its kind too (a town-level
// one that runs out of time ends the search). So a task whose result floor (the lowest priority
// any result task it leads to can have) lies above that ceiling leads to nothing that would be
// kept, and is pruned as soon as it comes up, before its data reads and ratings. A street-level
// task is also cut by the town bound, a town-level one only by the town bound.
//
// The queue owns the tasks it holds; a task taken out belongs to the caller. It reads a task's
// priority and id when the task is pushed and orders by those: nothing changes them while the
// task waits. One thread.

#include <cstdint>
#include <memory>
#include <vector>

class CTask;

class PrioQueue {
public:
    static constexpr int32_t kNoBound = -1;

    PrioQueue() = default;
    ~PrioQueue();
    PrioQueue(const PrioQueue&) = delete;
    PrioQueue& operator=(const PrioQueue&) = delete;

    // Takes ownership of the task.
    void Push(std::unique_ptr<CTask> task);
    // The best task that is not pruned; null when the queue is exhausted.
    std::unique_ptr<CTask> TakeNext();
    // Deletes every task and resets both bounds and both ceilings.
    void Clear();

    // From the search settings, before each search.
    void SetSetBothBounds(bool on) noexcept { m_bSetBothBounds = on; }
    void SetExtensiveSearch(bool on) noexcept { m_bExtensiveSearch = on; }

    int32_t TownBound() const noexcept { return m_nTownBound; }
    int32_t StreetBound() const noexcept { return m_nStreetBound; }
    // The highest the cut-off that prunes tasks of the kind can still become: the bounds set and
    // the brackets of the result tasks queued so far; kNoBound when nothing fixes it yet, and
    // always with extensive search.
    int32_t CutCeiling(bool townLevel) const noexcept;
    // Whether a task of the kind with the priority and result floor (kInfinite: none), pushed
    // now, would be pruned when it came up, whatever is pushed and taken before then. Without
    // extensive search the bounds and the ceilings only fall: a result task is taken only
    // within its bounds, and it sets them to its bracket. So what lies above them now stays
    // above them. The time limit is not asked; false with extensive search.
    bool PrunedOnArrival(int32_t priority, int32_t resultFloor, bool townLevel) const noexcept;
    size_t Size() const noexcept { return m_heap.size(); }
    bool IsExhausted() const;

private:
    bool Prunable(const CTask& task) const;
    // Above the bounds or, by its result floor, above the cut-off ceiling of its kind.
    bool AboveCutOff(int32_t priority, int32_t resultFloor, bool townLevel,
                     bool resultPhase) const noexcept;
    void RaiseBounds(const CTask& task);
    std::unique_ptr<CTask> PopBest();

    // The ordering keys beside the task, so that the heap's comparisons stay in its own array.
    struct Entry {
        int32_t priority;
        int32_t id;
        std::unique_ptr<CTask> task;
    };

    std::vector<Entry> m_heap;
    int32_t m_nTownBound = kNoBound;
    int32_t m_nStreetBound = kNoBound;
    // The lowest bracket of the town-level and of the street-level result tasks pushed.
    int32_t m_nTownCeiling = kNoBound;
    int32_t m_nStreetCeiling = kNoBound;
    bool m_bSetBothBounds = true;
    bool m_bExtensiveSearch = false;
};
