#pragma once
// The queue of the tasks waiting to run in one address search: hands out the best task (the
// lowest priority, -1 last, the lower task id first among equals) and prunes the search. The
// first result task taken sets a cut-off bracket; from then on a task above the bracket of its
// kind (town-level or street) is deleted when it comes up, and the queue reports itself
// exhausted once the best remaining task lies above both bounds. A timed-out task is always
// pruned; with extensive search set the queue never reports exhaustion by its bounds and keeps
// the result-phase tasks.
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
    // Deletes every task and resets both bounds.
    void Clear();

    // From the search settings, before each search.
    void SetSetBothBounds(bool on) noexcept { m_bSetBothBounds = on; }
    void SetExtensiveSearch(bool on) noexcept { m_bExtensiveSearch = on; }

    int32_t TownBound() const noexcept { return m_nTownBound; }
    int32_t StreetBound() const noexcept { return m_nStreetBound; }
    size_t Size() const noexcept { return m_heap.size(); }
    bool IsExhausted() const;

private:
    bool Prunable(const CTask& task) const;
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
    bool m_bSetBothBounds = true;
    bool m_bExtensiveSearch = false;
};
