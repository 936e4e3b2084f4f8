/*
 * Checks the small value types behind the dynamic layers: the speed profile of DynamicParameter,
 * the time arithmetic of CurrTime and the malus lookups of AttributeValueTable. Each test sets the
 * members or calls the setters directly and compares the results with numbers worked out by hand.
 * No files, threads or shared blocks are involved.
 */
#include "routing/engine/layers/DynamicParameter.h"

#include <gtest/gtest.h>

#include <vector>

namespace rtg {
namespace {

TEST(DynamicParameterTest, ProfileInterpolatesRoundsAndFillsBeyondTheLastPoint) {
    struct Case {
        std::vector<SpeedPoint> points;
        std::vector<std::pair<int, int>> expected; // (value, mapped speed)
    };
    // Values between two points are interpolated and rounded to the nearest number. In the first
    // profile 3 gives 1.5 and so 2, and 101 gives 50 + 205/155, about 51.3 and so 51. The last
    // profile ends at 200, so 201 to 255 repeat its speed of 100.
    const std::vector<Case> cases = {
        {{{0, 0}, {100, 50}, {255, 255}},
         {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {100, 50}, {101, 51}, {255, 255}}},
        // Results of 0 between points are stored as 1.
        {{{0, 0}, {10, 1}, {255, 255}}, {{1, 1}, {4, 1}, {5, 1}, {9, 1}, {10, 1}, {11, 2}}},
        {{{0, 0}, {200, 100}}, {{200, 100}, {201, 100}, {255, 100}}},
    };
    for (const Case& c : cases) {
        DynamicParameter parameter;
        ASSERT_TRUE(parameter.SetProfile(c.points));
        for (const auto& [value, speed] : c.expected) {
            EXPECT_EQ(parameter.MappedSpeed(static_cast<uint32_t>(value)), speed)
                << "value " << value << " of a profile of " << c.points.size() << " points";
        }
        // A value above the table's last index reads entry 255 instead of running past the end.
        EXPECT_EQ(parameter.MappedSpeed(1000), parameter.m_SpeedTable[255]);
    }
}

// Neither the speeds nor the values of a profile may fall from one point to the next. A refused
// profile must leave the earlier table and its two points in place.
TEST(DynamicParameterTest, ProfileGoingDownIsRefusedAndChangesNothing) {
    DynamicParameter parameter;
    ASSERT_TRUE(parameter.SetProfile({{0, 0}, {200, 100}}));
    const DynamicParameter before = parameter;
    EXPECT_FALSE(parameter.SetProfile({{0, 10}, {50, 5}}));
    EXPECT_FALSE(parameter.SetProfile({{50, 5}, {10, 6}}));
    EXPECT_EQ(parameter.m_SpeedTable, before.m_SpeedTable);
    EXPECT_EQ(parameter.m_Points.size(), 2U);
    // Both switches are set against their defaults first, so that Reset() has something to undo.
    // Afterwards 201 maps to itself again and no longer to the 100 of the profile.
    parameter.m_bFreeFlow = true;
    parameter.LimitDynamicSpeedToStaticSpeed = false;
    parameter.Reset();
    EXPECT_FALSE(parameter.m_bFreeFlow);
    EXPECT_TRUE(parameter.LimitDynamicSpeedToStaticSpeed);
    EXPECT_EQ(parameter.MappedSpeed(201), 201);
}

// The milliseconds have to stay below 1000. 10.700 s plus 1.500 s carries into 12.200 s, and
// 10.100 s minus 0.800 s borrows a second and leaves 9.300 s.
TEST(CurrTimeTest, CarriesMillisecondsIntoSeconds) {
    CurrTime time;
    time.Set(10, 700);
    time.AddMilliseconds(1500);
    EXPECT_EQ(time.seconds, 12);
    EXPECT_EQ(time.milliseconds, 200);
    time.Set(10, 100);
    time.SubtractMilliseconds(800);
    EXPECT_EQ(time.seconds, 9);
    EXPECT_EQ(time.milliseconds, 300);
    time.SubtractMilliseconds(9300);
    EXPECT_EQ(time.seconds, 0);
    EXPECT_EQ(time.milliseconds, 0);
}

TEST(AttributeValueTableTest, SmallestMalusCountsAbsoluteBlockingCodesAsBlocked) {
    AttributeValueTable table;
    // A table without active entries answers 2501, the same value as one that is blocked.
    EXPECT_EQ(table.GetSmallestMalus(), 2501);
    table.segments[90].active = true; // esacIsBlocked1 with malus 0 stored
    EXPECT_EQ(table.GetSmallestMalus(), 2501);
    // The stored -150 comes back as -99, so a strong bonus is cut off there.
    table.segments[100] = {true, 0, 0, -150, 0}; // esacHasMalus1
    EXPECT_EQ(table.GetSmallestMalus(), -99);
    table.Reset();
    // The smaller of an entry's two malus values counts, here 40 and not 300.
    table.ferries[60] = {true, 0, 0, 300, 40};
    EXPECT_EQ(table.GetSmallestMalus(), 40);
}

// For these codes the stored 7 and 8 are ignored: the switch alone yields 0 or 2501. Code 49, next
// to the group, returns its stored pair even though it is switched off.
TEST(AttributeValueTableTest, MalusOfAbsoluteBlockingCodesFollowsTheSwitch) {
    AttributeValueTable table;
    for (int code : {45, 46, 47, 48, 90, 95, 99}) {
        table.segments[static_cast<size_t>(code)] = {false, 0, 0, 7, 8};
        EXPECT_EQ(table.GetSegmentMalus(code), (std::pair<int16_t, int16_t>{0, 0})) << code;
        table.segments[static_cast<size_t>(code)].active = true;
        EXPECT_EQ(table.GetSegmentMalus(code), (std::pair<int16_t, int16_t>{2501, 2501})) << code;
    }
    table.segments[49] = {false, 0, 0, 7, 8};
    EXPECT_EQ(table.GetSegmentMalus(49), (std::pair<int16_t, int16_t>{7, 8}));
    table.ferries[91].active = true;
    EXPECT_EQ(table.GetFerryMalus(91), (std::pair<int16_t, int16_t>{2501, 2501}));
    // 256 is one more than a one-byte code can be and gives zeros.
    EXPECT_EQ(table.GetFerryMalus(256), (std::pair<int16_t, int16_t>{0, 0}));
}

} // namespace
} // namespace rtg
