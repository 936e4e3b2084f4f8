#include "routing/base/LargePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Blocks below a large page come as any other; from a large page on they begin on a large
// page's boundary. Every byte of a block is the caller's.
TEST(LargePageAllocator, BlocksOfEverySizeHoldTheirBytes) {
    for (const size_t bytes :
         {size_t{1}, size_t{4096}, rtg::kLargePageBytes - 1, rtg::kLargePageBytes,
          rtg::kLargePageBytes + 1, 3 * rtg::kLargePageBytes + 12345}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<uint8_t*>(rtg::AllocateLarge(bytes));
        ASSERT_NE(block, nullptr);
        if (bytes >= rtg::kLargePageBytes) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % rtg::kLargePageBytes, 0U);
        }
        for (size_t i = 0; i < bytes; ++i) {
            block[i] = static_cast<uint8_t>(i * 7);
        }
        size_t wrong = 0;
        for (size_t i = 0; i < bytes; ++i) {
            wrong += block[i] != static_cast<uint8_t>(i * 7) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0U);
        rtg::FreeLarge(block, bytes);
    }
    rtg::FreeLarge(nullptr, rtg::kLargePageBytes);
}

// A vector growing through the large-page threshold keeps its elements in order.
TEST(LargePageAllocator, AVectorGrowsAcrossTheThresholdWithItsElements) {
    std::vector<uint64_t, rtg::LargePageAllocator<uint64_t>> values;
    const size_t count = 3 * rtg::kLargePageBytes / sizeof(uint64_t) + 17;
    for (size_t i = 0; i < count; ++i) {
        values.push_back(i * 2654435761U);
    }
    ASSERT_EQ(values.size(), count);
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i) {
        wrong += values[i] != i * 2654435761U ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0U);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % rtg::kLargePageBytes, 0U);
    // More elements than memory can hold are refused, not wrapped around.
    const rtg::LargePageAllocator<uint64_t> allocator;
    EXPECT_THROW((void)rtg::LargePageAllocator<uint64_t>(allocator).allocate(SIZE_MAX / 4),
                 std::bad_alloc);
}

} // namespace
