/*
 * Checks two static helpers that turn a speed table into travel times: the first converts speeds
 * into rounded seconds per kilometre, the second uses those factors to fill in running times
 * segment by segment.
 */
#include "routing/engine/manager/DistanceManager.h"

#include <gtest/gtest.h>

namespace rtg {
namespace {

using Table = std::array<std::array<uint8_t, 8>, 8>;

TEST(SectionTimesTest, SpeedFactorsKeepSlowSpeedsAndCapAtTheMaximum) {
    struct Case {
        uint8_t speed;
        int32_t maximum;
        uint16_t factor;
    };
    // The factor is (speed / 2 + 3600) / speed in whole numbers, after the cap: 15 gives (7 +
    // 3600) / 15 = 240.
    const Case cases[] = {
        {100, 130, 36}, // (50 + 3600) / 100
        {5, 130, 720},  // a pedestrian: does not fit a byte
        {0, 130, 3600}, // no speed: 1 km/h
        {200, 100, 36}, // capped at the maximum speed
        {15, 130, 240},
    };
    for (const Case& c : cases) {
        Table table{};
        table[2][3] = c.speed;
        EXPECT_EQ(CDistanceManager::SpeedFactorsOf(table, c.maximum)[2][3], c.factor)
            << int(c.speed);
    }
}

TEST(SectionTimesTest, SegmentTimesRunOnFromTheRunningDistanceAndTime) {
    Table table{};
    table[1][2] = 100;
    table[3][0] = 5;
    const auto factors = CDistanceManager::SpeedFactorsOf(table, 130);
    std::vector<CDistanceManager::TimedSegment> segments = {
        {1, 2, 1000, 0}, {3, 0, 1100, 0}, {1, 2, 2100, 0}};
    uint32_t distance = 0;
    uint32_t time = 0;
    CDistanceManager::RecalcSectionTimes(factors, segments, 0, 2, distance, time);
    EXPECT_EQ(segments[0].cumulativeTime, 36U);       // 1000 m at 100 km/h
    EXPECT_EQ(segments[1].cumulativeTime, 36U + 72U); // 100 m at 5 km/h
    EXPECT_EQ(segments[2].cumulativeTime, 0U);        // the next section's
    EXPECT_EQ(distance, 1100U);
    // distance and time carry over from the first call: 2100 - 1100 = 1000 m at factor 36 adds 36
    // s to 108. The 9 reaches past the three segments, so the work stops at the list's end.
    CDistanceManager::RecalcSectionTimes(factors, segments, 2, 9, distance, time);
    EXPECT_EQ(segments[2].cumulativeTime, 144U);
}

} // namespace
} // namespace rtg
