#include "routing/engine/router/RouterHelpers.h"

#include <gtest/gtest.h>

namespace rtg {
namespace {

TEST(RouterHelpersTest, MiddlePointOfOddEvenAndEmptyLists) {
    POINT out{5, 5};
    MiddlePoint({}, out);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    MiddlePoint({{0, 0}, {10, 20}, {30, 40}}, out);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 20);
    // The mean of the two middle points, truncated towards zero.
    MiddlePoint({{0, 0}, {1, -1}, {4, -4}, {9, 9}}, out);
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, -2);
    MiddlePoint({{INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}}, out);
    EXPECT_EQ(out.x, INT32_MAX);
    EXPECT_EQ(out.y, INT32_MIN);
}

TEST(RouterHelpersTest, BoundingRectangleStartsEmpty) {
    const RECT empty = BoundingRectangle({});
    EXPECT_EQ(empty.left, INT32_MAX);
    EXPECT_EQ(empty.top, INT32_MIN);
    EXPECT_EQ(empty.right, INT32_MIN);
    EXPECT_EQ(empty.bottom, INT32_MAX);
    const RECT r = BoundingRectangle({{3, -2}, {-1, 7}, {2, 0}});
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, -2);
}

TEST(RouterHelpersTest, MultiByteTextByCodePage) {
    EXPECT_EQ(std::u16string(MultiByteText("Stra\xC3\x9F"
                                           "e",
                                           kCodePageUtf8)
                                 .Get()),
              u"Straße");
    EXPECT_EQ(std::u16string(MultiByteText("Stra\xDF"
                                           "e",
                                           kCodePageWestern)
                                 .Get()),
              u"Straße");
    EXPECT_EQ(MultiByteText("abc", 437).Get(), nullptr);
}

} // namespace
} // namespace rtg
