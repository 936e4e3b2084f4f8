/*
 * Checks that the lookup of a request by category searches just the first requestCount slots, so
 * an entry beyond them is found once the count covers it.
 */
#include "kernel/rendering/SegmentHooks.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SegmentHooks, RequestForLooksOnlyAtTheCollectedRequests) {
    auto block = std::make_unique<SegmentHookBlock>();
    block->requests[0].category = 49;
    block->requests[1].category = 45;
    block->requestCount = 1;
    EXPECT_EQ(block->RequestFor(49), &block->requests[0]);
    EXPECT_EQ(block->RequestFor(45), nullptr); // a stale entry past the count
    block->requestCount = 2;
    EXPECT_EQ(block->RequestFor(45), &block->requests[1]);
}

} // namespace
