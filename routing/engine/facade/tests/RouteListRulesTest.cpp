#include "routing/engine/facade/RouteListRules.h"
#include "routing/base/RtgException.h"
#include "routing/engine/facade/EngineFacade.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace rtg::routelist {
namespace {

TEST(RouteListRulesTest, SegmentAndRoadTypes) {
    const struct {
        int32_t networkClass;
        int32_t speedClass;
        uint32_t flags;
        int32_t segmentType;
        int32_t roadType;
    } cases[] = {
        {2, 5, 0, 3, 6},         {2, 5, kRampBit, 3, 5}, {2, 5, kRealFerryBit, 7, 0},
        {0, 7, kFerryBit, 7, 0}, {0, 7, 0, 1, 2},        {4, 0, 0, 5, 8},
        {6, 7, 0, 6, 14},        {7, 0, kRampBit, 6, 5},
    };
    for (const auto& c : cases) {
        const SegmentTypes types = SegmentTypesOf(c.networkClass, c.speedClass, c.flags);
        EXPECT_EQ(c.segmentType, types.segmentType) << c.networkClass << " " << c.flags;
        EXPECT_EQ(c.roadType, types.roadType) << c.networkClass << " " << c.flags;
    }
    try {
        SegmentTypesOf(8, 0, 0);
        FAIL();
    } catch (const RtgException& error) {
        EXPECT_EQ(E_FAIL, error.Code());
        ExtBSTR message(error.Message());
        EXPECT_STREQ("unknown NetworkClass", message.ToNarrow());
    }
}

TEST(RouteListRulesTest, ManoeuvreFields) {
    EXPECT_EQ(4, ManoeuvreImportance(20, 0));
    EXPECT_EQ(12, ManoeuvreImportance(21, 0));
    EXPECT_EQ(12, ManoeuvreImportance(50, 0));
    EXPECT_EQ(255, ManoeuvreImportance(51, 0));
    EXPECT_EQ(4, ManoeuvreImportance(99, 6));
    EXPECT_EQ(1, ManoeuvreKind(9, 2));
    EXPECT_EQ(0, ManoeuvreKind(9, 0));
    EXPECT_EQ(5, ManoeuvreKind(11, 0));
    EXPECT_EQ(3, ManoeuvreKind(3, 0));
    EXPECT_EQ(11, LocationType(36));
    EXPECT_EQ(13, LocationType(67));
    EXPECT_EQ(0, LocationType(66));
}

TEST(RouteListRulesTest, ShortExceptionsOnBothPairsGiveTwentyFiveTimes) {
    EngineFacade facade;
    const ExceptionNodePosition n1{49, 100, 1, 1, 0};
    const ExceptionNodePosition n2{49, 100, 2, 1, 0};
    const ExceptionNodePosition n3{49, 100, 3, 1, 0};
    facade.ResetSectionExceptions(true, 1, false);
    facade.AddSectionException(1, {n1, n2, n3}, 1);
    const auto lookup = [&](const ExceptionNodePosition& a, const ExceptionNodePosition& b) {
        return facade.LookupSectionException(1, a, b);
    };
    EXPECT_EQ(25, ExceptionTimeFactor({n1, n2, n3}, lookup));
    EXPECT_EQ(1, ExceptionTimeFactor({n1, n3}, lookup));
}

// A long segment whose every link pair carries the long exception: ten pairs make 10^10, which
// stays at the largest factor (and time) rather than wrapping into a short travel time.
TEST(RouteListRulesTest, ManyExceptionPairsKeepTheLargestFactorAndTime) {
    std::vector<ExceptionNodePosition> links;
    for (uint8_t x = 1; x <= 12; ++x) {
        links.push_back({49, 100, x, 1, 0});
    }
    const auto everyPairLong = [](const ExceptionNodePosition&, const ExceptionNodePosition&) {
        return 2;
    };
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), ExceptionTimeFactor(links, everyPairLong));
    links.resize(10); // nine pairs: 10^9 still fits
    EXPECT_EQ(1'000'000'000, ExceptionTimeFactor(links, everyPairLong));
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), ExceptionScaledTime(30, 1'000'000'000));
    EXPECT_EQ(250, ExceptionScaledTime(10, 25));
}

TEST(RouteListRulesTest, TwoPointPolygonIsLeftEmpty) {
    EXPECT_TRUE(EntryPolygon({{1, 1}, {2, 2}}).empty());
    const auto polygon = EntryPolygon({{1, 1}, {2, 2}, {3, 3}});
    ASSERT_EQ(3u, polygon.size());
    EXPECT_DOUBLE_EQ(3 * 4.809543 - 20015087, polygon[2].x);
}

} // namespace
} // namespace rtg::routelist
