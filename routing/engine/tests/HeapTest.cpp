// The search heap: growth, the empty pop, the pop order of equal, negative and repeated keys,
// and which of several equal keys comes first.

#include "routing/engine/search/Heap.h"
#include "routing/engine/RouterError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using rtg::Heap;
using rtg::PriorityQueueElement;

PriorityQueueElement Element(int32_t key, uint16_t node = 0) {
    PriorityQueueElement e;
    e.key = key;
    e.nodeIndex = node;
    e.calcFieldIndex = static_cast<uint32_t>(node) + 1;
    return e;
}

std::vector<int32_t> PopAll(Heap& heap) {
    std::vector<int32_t> keys;
    PriorityQueueElement out;
    while (heap.PopMin(out) == 0) {
        keys.push_back(out.key);
    }
    return keys;
}

TEST(Heap, PushBeyondCapacityDoublesAndKeepsEveryElement) {
    Heap heap;
    ASSERT_EQ(heap.Init(256), 0);
    for (int32_t i = 0; i < 257; ++i) {
        ASSERT_EQ(heap.Push(Element((i * 7919) % 1000)), 0);
    }
    EXPECT_EQ(heap.Capacity(), 512);
    EXPECT_EQ(heap.Size(), 257U);
    const std::vector<int32_t> keys = PopAll(heap);
    ASSERT_EQ(keys.size(), 257U);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(Heap, PopFromEmptyLeavesOutputUntouched) {
    Heap heap;
    ASSERT_EQ(heap.Init(256), 0);
    PriorityQueueElement out = Element(42, 9);
    EXPECT_EQ(heap.PopMin(out), rtg::routererr::EmptyQueue);
    EXPECT_EQ(out.key, 42);
    EXPECT_EQ(out.nodeIndex, 9);
    Heap never;
    EXPECT_EQ(never.PopMin(out), rtg::routererr::EmptyQueue);
}

TEST(Heap, EqualAndNegativeKeysPopInOrder) {
    Heap heap;
    ASSERT_EQ(heap.Init(4), 0);
    for (int32_t key : {5, 0, 5, -3, 5, 0, -2147483647, 7, 5, -3}) {
        ASSERT_EQ(heap.Push(Element(key)), 0);
    }
    EXPECT_EQ(PopAll(heap), (std::vector<int32_t>{-2147483647, -3, -3, 0, 0, 5, 5, 5, 5, 7}));
}

TEST(Heap, SameNodeTwicePopsCheaperFirstAndKeepsBoth) {
    Heap heap;
    ASSERT_EQ(heap.Init(256), 0);
    ASSERT_EQ(heap.Push(Element(10, 3)), 0);
    ASSERT_EQ(heap.Push(Element(7, 3)), 0);
    PriorityQueueElement out;
    ASSERT_EQ(heap.PopMin(out), 0);
    EXPECT_EQ(out.key, 7);
    EXPECT_EQ(out.calcFieldIndex, 4U);
    ASSERT_EQ(heap.PopMin(out), 0);
    EXPECT_EQ(out.key, 10);
}

// The order among equal keys decides which of two equally cheap nodes a search settles first,
// and so its settled and pop counts: it is the one of a plain 1-based binary heap whose pop
// moves the last element down, taking the right child only when it is strictly smaller.
class PlainHeap {
public:
    void Push(const PriorityQueueElement& element) {
        m_Slots.push_back(element);
        size_t i = m_Slots.size() - 1;
        while (i > 1 && element.key < m_Slots[i / 2].key) {
            m_Slots[i] = m_Slots[i / 2];
            i /= 2;
        }
        m_Slots[i] = element;
    }
    PriorityQueueElement Pop() {
        const PriorityQueueElement top = m_Slots[1];
        const PriorityQueueElement last = m_Slots.back();
        m_Slots.pop_back();
        const size_t size = m_Slots.size() - 1;
        size_t i = 1;
        for (size_t c = 2; c <= size; c *= 2) {
            if (c < size && m_Slots[c + 1].key < m_Slots[c].key) {
                ++c;
            }
            if (m_Slots[c].key >= last.key) {
                break;
            }
            m_Slots[i] = m_Slots[c];
            i = c;
        }
        if (i <= size) {
            m_Slots[i] = last;
        }
        return top;
    }
    size_t Size() const { return m_Slots.size() - 1; }

private:
    std::vector<PriorityQueueElement> m_Slots{PriorityQueueElement{}};
};

TEST(Heap, EqualKeysPopInThePlainBinaryHeapsOrder) {
    // Few distinct keys, so that most comparisons meet equal keys; a search's mix of pushes
    // and pops, a heap grown from a small capacity, then a drain. Capacities that are not a
    // multiple of four let a pop from a full heap walk its path to the last entry of the array.
    struct Case {
        int32_t keys;
        int32_t pushesPerPop;
        uint32_t seed;
        int32_t capacity;
    };
    for (const Case& c :
         {Case{3, 2, 1, 4}, Case{8, 3, 2, 6}, Case{40, 2, 3, 5}, Case{1, 2, 4, 3}}) {
        Heap heap;
        ASSERT_EQ(heap.Init(c.capacity), 0);
        PlainHeap plain;
        std::mt19937 random(c.seed);
        uint32_t id = 0;
        int32_t front = 0;
        const auto popBoth = [&]() {
            PriorityQueueElement out;
            ASSERT_EQ(heap.PopMin(out), 0);
            const PriorityQueueElement expected = plain.Pop();
            ASSERT_EQ(out.calcFieldIndex, expected.calcFieldIndex) << "case " << c.seed;
            ASSERT_EQ(out.key, expected.key);
            front = out.key;
        };
        for (int32_t step = 0; step < 6000; ++step) {
            for (int32_t k = 0; k < c.pushesPerPop; ++k) {
                // Keys at and above the last popped key, as a search pushes them.
                PriorityQueueElement e;
                e.key = front + static_cast<int32_t>(random() % static_cast<uint32_t>(c.keys));
                e.calcFieldIndex = ++id;
                ASSERT_EQ(heap.Push(e), 0);
                plain.Push(e);
            }
            popBoth();
        }
        while (plain.Size() > 0) {
            popBoth();
        }
        EXPECT_EQ(heap.Size(), 0U);
    }
}

// A heap emptied after a run that left elements behind (its slots shuffled by the pops) runs the
// next mix of pushes and pops exactly as a heap made afresh: the same elements in the same
// order, equal keys included; asked for another room, it takes that room.
TEST(Heap, AnEmptiedHeapPopsAsAFreshOne) {
    struct Case {
        int32_t capacity; // of the first run's heap
        int32_t emptied;  // the room asked for when it is emptied
    };
    for (const Case& c : {Case{16, 16}, Case{16, 64}, Case{5, 3}}) {
        SCOPED_TRACE(std::to_string(c.capacity) + " emptied to " + std::to_string(c.emptied));
        const auto run = [](Heap& heap, uint32_t seed, int32_t steps) {
            std::mt19937 random(seed);
            std::vector<uint32_t> popped;
            int32_t front = 0;
            for (int32_t step = 0; step < steps; ++step) {
                for (int32_t k = 0; k < 3; ++k) {
                    PriorityQueueElement e;
                    e.key = front + static_cast<int32_t>(random() % 4);
                    e.calcFieldIndex = static_cast<uint32_t>(step * 3 + k);
                    EXPECT_EQ(heap.Push(e), 0);
                }
                for (int32_t k = 0; k < 2; ++k) {
                    PriorityQueueElement out;
                    EXPECT_EQ(heap.PopMin(out), 0);
                    popped.push_back(out.calcFieldIndex);
                    front = out.key;
                }
            }
            return popped;
        };
        Heap reused;
        ASSERT_EQ(reused.Init(c.capacity), 0);
        run(reused, 5, 10);
        ASSERT_GT(reused.Size(), 0U);
        ASSERT_EQ(reused.Empty(c.emptied), 0);
        EXPECT_EQ(reused.Size(), 0U);
        EXPECT_EQ(reused.Capacity(), c.emptied);
        Heap fresh;
        ASSERT_EQ(fresh.Init(c.emptied), 0);
        EXPECT_EQ(run(reused, 9, 300), run(fresh, 9, 300));
        EXPECT_EQ(reused.Size(), fresh.Size());
    }
}

TEST(Heap, ClearEmptiesAndAPushAfterwardsStillWorks) {
    Heap heap;
    ASSERT_EQ(heap.Init(2), 0);
    ASSERT_EQ(heap.Push(Element(1)), 0);
    EXPECT_EQ(heap.Clear(), 0);
    EXPECT_EQ(heap.Size(), 0U);
    EXPECT_EQ(heap.Capacity(), 0);
    ASSERT_EQ(heap.Push(Element(3)), 0);
    ASSERT_EQ(heap.Push(Element(2)), 0);
    EXPECT_EQ(PopAll(heap), (std::vector<int32_t>{2, 3}));
}

} // namespace
