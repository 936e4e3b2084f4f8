// The navigation history: adding after stepping back, a full history, resizing.

#include "kernel/map/view/NavigationHistory.h"

#include <gtest/gtest.h>

namespace {

// `left` equals n, so the tests can tell the sections apart by that one field.
RECT Section(LONG n) {
    return RECT{n, n + 10, n + 10, n};
}

TEST(NavigationHistory, AddingAfterSteppingBackDropsTheLaterSections) {
    maps::NavigationHistory history;
    for (LONG n = 0; n < 3; ++n) {
        history.Add(Section(n));
    }
    RECT found{};
    ASSERT_TRUE(history.Peek(-2, found));
    EXPECT_EQ(found.left, 0);
    // Still false after Peek(-2), since peeking does not move the index from the newest section.
    EXPECT_FALSE(history.Peek(1, found));
    history.Step(-2);
    // The index went from 2 to 0, so adding 7 drops sections 1 and 2 and leaves 0 and 7.
    history.Add(Section(7));
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Index(), 1);
    ASSERT_TRUE(history.Peek(0, found));
    EXPECT_EQ(found.left, 7);
}

TEST(NavigationHistory, FullHistoryDropsItsOldestAndResizeKeepsTheNewest) {
    maps::NavigationHistory history;
    history.Resize(2);
    for (LONG n = 0; n < 3; ++n) {
        history.Add(Section(n));
    }
    RECT found{};
    // With room for two, adding section 2 pushed out section 0; 1 and 2 remain.
    ASSERT_TRUE(history.Peek(-1, found));
    EXPECT_EQ(found.left, 1);
    history.Resize(1);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Index(), 0);
    ASSERT_TRUE(history.Peek(0, found));
    EXPECT_EQ(found.left, 2);
    // A negative size counts as 0: the index becomes -1 and later additions are ignored.
    history.Resize(-3);
    EXPECT_EQ(history.Capacity(), 0);
    EXPECT_EQ(history.Index(), -1);
    history.Add(Section(9));
    EXPECT_TRUE(history.Empty());
}

} // namespace
