// The tick clock under a test's hand: GetTickCount and thread timers move only when the test
// advances the clock.

#include "platform/sync/Clock.h"
#include "platform/sync/MessageQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using platform::sync::TestClock;

// Takes every message waiting now; the timer ids of WM_TIMER messages, in order.
std::vector<UINT_PTR> TakeTimers() {
    std::vector<UINT_PTR> ids;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_TIMER) {
            ids.push_back(msg.wParam);
        }
    }
    return ids;
}

TEST(TestClock, TickCountAdvancesByExactlyWhatTheTestAdvanced) {
    TestClock clock(1000);
    EXPECT_EQ(GetTickCount64(), 1000u);
    clock.Advance(1);
    clock.Advance(249);
    EXPECT_EQ(GetTickCount64(), 1250u);
    EXPECT_EQ(GetTickCount(), 1250u);
    EXPECT_EQ(clock.Now(), 1250u);
}

TEST(TestClock, TickCountWrapsAtThirtyTwoBits) {
    TestClock clock(0xFFFFFFF0ull);
    clock.Advance(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
}

TEST(TestClock, OnlyOneAtATimeAndRealTimeAfterwards) {
    {
        TestClock clock(5);
        EXPECT_TRUE(platform::sync::TestClockActive());
        EXPECT_THROW(TestClock second, std::logic_error);
        EXPECT_TRUE(platform::sync::TestClockActive());
    }
    EXPECT_FALSE(platform::sync::TestClockActive());
    EXPECT_GT(GetTickCount64(), 5u);
}

TEST(TestClock, TimerFiresWhenDueAndNeverBefore) {
    TestClock clock(0);
    const UINT_PTR id = SetTimer(nullptr, 0, 100, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(TakeTimers().empty());
    clock.Advance(99);
    EXPECT_TRUE(TakeTimers().empty());
    clock.Advance(1);
    EXPECT_EQ(TakeTimers(), std::vector<UINT_PTR>{id});
    // The next period starts when the message was taken.
    EXPECT_TRUE(TakeTimers().empty());
    clock.Advance(100);
    EXPECT_EQ(TakeTimers(), std::vector<UINT_PTR>{id});
    KillTimer(nullptr, id);
}

TEST(TestClock, TimersDueInOneStepArriveInOrderOfTheirDueTimes) {
    TestClock clock(0);
    const UINT_PTR late = SetTimer(nullptr, 0, 300, nullptr);
    const UINT_PTR early = SetTimer(nullptr, 0, 50, nullptr);
    const UINT_PTR middle = SetTimer(nullptr, 0, 200, nullptr);
    clock.Advance(1000);
    EXPECT_EQ(TakeTimers(), (std::vector<UINT_PTR>{early, middle, late}));
    for (UINT_PTR id : {late, early, middle}) {
        KillTimer(nullptr, id);
    }
}

TEST(TestClock, KilledTimerNeverFires) {
    TestClock clock(0);
    const UINT_PTR kept = SetTimer(nullptr, 0, 10, nullptr);
    const UINT_PTR killed = SetTimer(nullptr, 0, 10, nullptr);
    clock.Advance(5);
    EXPECT_TRUE(KillTimer(nullptr, killed));
    clock.Advance(100);
    EXPECT_EQ(TakeTimers(), std::vector<UINT_PTR>{kept});
    // Killed after it fell due but before it was taken: it is not delivered either.
    clock.Advance(100);
    EXPECT_TRUE(KillTimer(nullptr, kept));
    EXPECT_TRUE(TakeTimers().empty());
}

TEST(TestClock, RunningTimerKeepsItsTimeLeftWhenTheClockIsSwitched) {
    const UINT_PTR id = SetTimer(nullptr, 0, 60000, nullptr); // set on real time
    {
        TestClock clock(0);
        clock.Advance(59000);
        EXPECT_TRUE(TakeTimers().empty());
        clock.Advance(1000);
        EXPECT_EQ(TakeTimers(), std::vector<UINT_PTR>{id});
    }
    KillTimer(nullptr, id);
}

TEST(TestClock, TimerThatFellDueStaysDueAcrossClockSwitches) {
    UINT_PTR id = 0;
    {
        TestClock first(1000);
        id = SetTimer(nullptr, 0, 10, nullptr);
        first.Advance(50); // overdue, not taken yet
    }
    // Back on real time, then on a clock that starts far below it.
    TestClock second(0);
    EXPECT_EQ(TakeTimers(), std::vector<UINT_PTR>{id});
    KillTimer(nullptr, id);
}

} // namespace
