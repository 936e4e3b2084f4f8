// The search heap: growth, the empty pop, and the pop order of equal, negative and repeated
// keys.

#include "routing/engine/search/Heap.h"
#include "routing/engine/RouterError.h"

#include <gtest/gtest.h>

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
