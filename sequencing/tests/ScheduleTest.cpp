/*
 * Tests how a route is timed and costed. TourFixture builds a route with a dummy stop at both
 * ends, so real stops start at entry 1, and supplies the legs from a matrix. Evaluate or
 * EvaluateWithWindows then fills in the times and totals, which RouteCost weighs into one number;
 * for real stops, PrepareTimeWindows has to run before the evaluation with windows. Times are
 * minutes from midnight of the tour's first day, so 480 is 08:00 and 1440 + 480 is 08:00 on the
 * next day.
 */
#include "sequencing/Route.h"

#include "sequencing/tests/SequencingTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tourvy;
using seqtest::At;
using seqtest::Record;
using seqtest::TourFixture;

namespace {

// Every leg between two real stops costs `minutes` (distance = minutes × 100).
TourFixture::CellFunction Minutes(int32_t minutes) {
    // Six ten-second units make a minute, so the division in the lookup returns exactly the
    // minutes asked for. The value is captured by copy, as the function outlives this call.
    return [minutes](const CoordinatePair& a, const CoordinatePair& b) {
        return a == b ? MatrixCell{} : MatrixCell{minutes * 100, minutes * 6};
    };
}

TEST(Schedule, DummyOnlyRouteCostsNothing) {
    TourFixture tour({Record(1, 0, 0)});
    Route route;
    // A route without real stops, built by hand because the fixture's own route contains stop 1.
    route.entries = {RouteEntry{0, 0, 0, &tour.dummy}, RouteEntry{0, 0, 0, &tour.dummy}};
    const DayWindow day{480, 1080};
    for (const bool windows : {false, true}) {
        ASSERT_EQ(windows ? EvaluateWithWindows(route, day, tour.legs)
                          : Evaluate(route, day, tour.legs),
                  0);
        EXPECT_EQ(route.distance, 0);
        EXPECT_EQ(route.driving, 0);
        EXPECT_EQ(route.waiting, 0);
        EXPECT_EQ(route.days, 0);
        EXPECT_EQ(route.endTime, 480);
    }
}

TEST(Schedule, WithoutWindowsTheFirstStopIsServedAtTheStart) {
    TourFixture tour({Record(1, 0, 0, At(0, 0), At(0, 0), 10), Record(2, 10, 0)}, Minutes(30));
    ASSERT_EQ(Evaluate(tour.route, DayWindow{480, 1080}, tour.legs), 0);
    // The leg from the dummy costs nothing, so service at stop 1 starts with the day.
    EXPECT_EQ(tour.route.entries[1].time, 480);
    EXPECT_EQ(tour.route.entries[2].time, 480 + 10 + 30);
    EXPECT_EQ(tour.route.entries[2].distance, 3000);
    // The 10 minutes of service count towards the end time but not towards driving.
    EXPECT_EQ(tour.route.driving, 30);
    EXPECT_EQ(tour.route.endTime, 520);
    CostValues distanceOnly{1, 0, 0, 0, 0};
    EXPECT_EQ(RouteCost(tour.route, distanceOnly), 3000);
}

TEST(Schedule, ClosedWindowIsServedTheNextDay) {
    // Stop 2's window closed (09:00) before the arrival at 10:00.
    TourFixture tour(
        {Record(1, 0, 0, At(8, 0), At(18, 0), 90), Record(2, 10, 0, At(8, 30), At(9, 0))},
        Minutes(30));
    ASSERT_EQ(PrepareTimeWindows(tour.stops, At(8, 0), At(18, 0)), 0);
    ASSERT_EQ(EvaluateWithWindows(tour.route, DayWindow{480, 1080}, tour.legs), 0);
    // Service ends at 480 + 90 = 570 and arrival is at 600, after the window closed at 540. The
    // next opening is 510 on day 1, which is 1950, so the wait is 1350 minutes.
    EXPECT_EQ(tour.route.entries[2].time, 1440 + 510);
    EXPECT_EQ(tour.route.entries[2].waiting, 1440 + 510 - 600);
    EXPECT_EQ(tour.route.days, 1);
}

TEST(Schedule, LegsPastTheWorkingDayTakeTheNight) {
    // Leaves at 08:00 + service; arrives at minute 1100 (20 past the working day's end).
    struct Case {
        int32_t leg;
        int32_t time, waiting, days;
    };
    const Case cases[] = {
        {620, 1940, 840, 1}, // one night
        // Twenty-two hours of driving take two nights: 600 minutes on day 0 and on day 1,
        // then 120 minutes into day 2.
        {1320, 2 * 1440 + 600, 1680, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        TourFixture tour({Record(1, 0, 0, At(0, 0), At(0, 0)), Record(2, 10, 0)}, Minutes(c.leg));
        ASSERT_EQ(PrepareTimeWindows(tour.stops, At(8, 0), At(18, 0)), 0);
        ASSERT_EQ(EvaluateWithWindows(tour.route, DayWindow{480, 1080}, tour.legs), 0);
        EXPECT_EQ(tour.route.entries[2].time, c.time);
        EXPECT_EQ(tour.route.entries[2].waiting, c.waiting);
        EXPECT_EQ(tour.route.waiting, c.waiting);
        EXPECT_EQ(tour.route.days, c.days);
    }
}

TEST(Schedule, MidnightEndWithMidnightStartHasNoNight) {
    TourFixture tour({Record(1, 0, 0), Record(2, 10, 0)}, Minutes(2000));
    ASSERT_EQ(PrepareTimeWindows(tour.stops, At(0, 0), At(0, 0)), 0);
    const DayWindow day = TourDayWindow(At(0, 0), At(0, 0));
    // A midnight end is read as minute 1440, so the working day spans the full day and driving
    // goes on without a break. Arrival at 2000 lies past 1440, which makes one day.
    EXPECT_EQ(day.end, 1440);
    ASSERT_EQ(EvaluateWithWindows(tour.route, day, tour.legs), 0);
    EXPECT_EQ(tour.route.entries[2].time, 2000);
    EXPECT_EQ(tour.route.waiting, 0);
    EXPECT_EQ(tour.route.days, 1);
}

TEST(Schedule, PreparedWindows) {
    TourFixture tour(
        {Record(1, 0, 0, At(7, 0, 5), At(9, 0)), Record(2, 0, 0, At(10, 0, 1), At(19, 0))});
    ASSERT_EQ(PrepareTimeWindows(tour.stops, At(8, 0), At(18, 0)), 0);
    // The window is dated two days after the tour's start, hence 2 * 1440 = 2880. Its 07:00 start
    // is cut to the working day's 08:00. The day comes from the window's begin: the end is dated
    // the 3rd and still gets the same offset.
    EXPECT_EQ(tour.stops[0].windowStartMinute, 480 + 2880);
    EXPECT_EQ(tour.stops[0].windowEndMinute, 540 + 2880);
    // A window dated before the tour start stays on day 0.
    EXPECT_EQ(tour.stops[1].windowStartMinute, 600);
    // 19:00 is cut to the working day's end at 18:00.
    EXPECT_EQ(tour.stops[1].windowEndMinute, 1080);
}

TEST(Schedule, WindowErrors) {
    struct Case {
        const char* name;
        CalendarRecord start, end, begin, stopEnd;
        int32_t rc;
    };
    // A stop's window must share at least one minute with the working day: ending at 08:00 is
    // enough, ending at 07:59 is not.
    const Case cases[] = {
        {"tour ends before it starts", At(18, 0), At(8, 0), At(9, 0), At(10, 0),
         status::kInvalidTourWindow},
        {"working day of no length", At(8, 0), At(8, 0), At(9, 0), At(10, 0),
         status::kInvalidTourWindow},
        {"window after the working day", At(8, 0), At(18, 0), At(19, 0), At(20, 0),
         status::kStopWindowOutsideTour},
        {"window before the working day", At(8, 0), At(18, 0), At(6, 0), At(7, 59),
         status::kStopWindowOutsideTour},
        {"touching the day's start", At(8, 0), At(18, 0), At(6, 0), At(8, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TourFixture tour({Record(1, 0, 0, c.begin, c.stopEnd)});
        EXPECT_EQ(PrepareTimeWindows(tour.stops, c.start, c.end), c.rc);
    }
}

TEST(Schedule, UnreachableLegCountsOnceAfterRecomputation) {
    TourFixture tour({Record(1, 0, 0, At(0, 0), At(0, 0), 5), Record(2, 10, 0)},
                     [](const CoordinatePair& a, const CoordinatePair& b) {
                         return a == b ? MatrixCell{} : MatrixCell{-1, 300};
                     });
    // Both passes use the same route, so each evaluation has to start its totals from zero or the
    // penalties would double.
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows);
        ASSERT_EQ(PrepareTimeWindows(tour.stops, At(0, 0), At(0, 0)), 0);
        ASSERT_EQ(windows ? EvaluateWithWindows(tour.route, DayWindow{0, 1440}, tour.legs)
                          : Evaluate(tour.route, DayWindow{0, 1440}, tour.legs),
                  0);
        EXPECT_EQ(tour.route.distance, 10000000);
        EXPECT_EQ(tour.route.driving, 10080);
        RecomputeTotals(tour.route);
        // The recomputation counts afresh; adding to the count left by the evaluation would give
        // 2.
        EXPECT_EQ(tour.route.unreachable, 1);
        EXPECT_EQ(tour.route.driving, 10080);
    }
}

TEST(Schedule, CostSaturatesInsteadOfWrapping) {
    Route route;
    route.distance = 10000000 * 150; // 150 unreachable legs
    route.driving = 10080 * 150;
    // Both terms fit an int32, 1,500,000,000 for distance and 1,512,000 * 1000 for driving, but
    // their sum of 3,012,000,000 does not.
    CostValues weights{1, 1000, 0, 0, 0};
    EXPECT_EQ(RouteCost(route, weights), std::numeric_limits<int32_t>::max());
    route.distance = 5;
    route.driving = 2;
    route.waiting = 3;
    route.days = 1;
    // The terms are 5 * 1, 2 * 10, 3 * 100 and 1 * 1000; the weight of 999 adds nothing to this
    // route.
    EXPECT_EQ(RouteCost(route, CostValues{1, 10, 999, 100, 1000}), 5 + 20 + 300 + 1000);
}

TEST(Schedule, PairTests) {
    TourFixture tour({Record(1, 0, 0, At(0, 0), At(0, 0), 0, 2, 1),
                      Record(2, 10, 0, At(0, 0), At(0, 0), 0, 1, 2), Record(3, 20, 0)});
    EXPECT_TRUE(RoutePassesPairTest(tour.route));
    // Swapping the entries puts stop 2, kind 2, ahead of its partner. The test then fails at both
    // positions of the pair, while stop 3, which has no partner, still passes.
    std::swap(tour.route.entries[1], tour.route.entries[2]);
    EXPECT_FALSE(RoutePassesPairTest(tour.route));
    EXPECT_FALSE(PairOkAt(tour.route, 1));
    EXPECT_FALSE(PairOkAt(tour.route, 2));
    EXPECT_TRUE(PairOkAt(tour.route, 3));
}

} // namespace
