// Leg shares of the progress information and the percentage while the search boxes grow.

#include "routing/engine/ProgressInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using rtg::ProgressInfo;

// One linked waypoint per point (map units), each with one link description at the point.
std::unique_ptr<CLinkDesc[]> Waypoints(const std::vector<LinkPoint>& points) {
    auto descs = std::make_unique<CLinkDesc[]>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        descs[i].m_nLinkCount = 1;
        descs[i].m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        descs[i].m_pLinkList[0].m_pLinkPoint = std::make_unique<LinkPoint>(points[i]);
    }
    return descs;
}

TEST(ProgressInfo, TwoWaypointsAtOnePlaceSpanTheWholeCalculation) {
    const auto links = Waypoints({{1000.0, 1000.0}, {1000.0, 1000.0}});
    ProgressInfo info;
    ASSERT_EQ(info.init(2, links.get(), false), 0);
    EXPECT_EQ(info.m_pTileDiff[0], 1);
    EXPECT_EQ(info.m_pPartBegin[0], 0);
    EXPECT_EQ(info.m_pPartDuration[0], 100);
}

TEST(ProgressInfo, LegsShareByTileDistanceForwardAndBackward) {
    // Tile distances 1 and 3 (x tiles 0, 1, 4); the smallest distance over a waypoint's
    // descriptions counts, so the second description of the middle waypoint is ignored.
    auto links = Waypoints({{10.0, 5.0}, {260.0, 5.0}, {1020.0, 5.0}});
    auto extra = std::make_unique<CStandardLinkDesc[]>(2);
    extra[0].m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{260.0, 5.0});
    extra[1].m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{5000.0, 5000.0});
    links[1].m_nLinkCount = 2;
    links[1].m_pLinkList = std::move(extra);

    struct Case {
        bool backward;
        std::vector<int32_t> diff;
        std::vector<int16_t> begin;
        std::vector<int16_t> share;
    };
    for (const Case& c :
         {Case{false, {1, 3}, {0, 25}, {25, 75}}, Case{true, {3, 1}, {0, 75}, {75, 25}}}) {
        ProgressInfo info;
        ASSERT_EQ(info.init(3, links.get(), c.backward), 0);
        ASSERT_EQ(info.legCount(), 2U);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(info.m_pTileDiff[i], c.diff[i]) << c.backward << i;
            EXPECT_EQ(info.m_pPartBegin[i], c.begin[i]) << c.backward << i;
            EXPECT_EQ(info.m_pPartDuration[i], c.share[i]) << c.backward << i;
        }
    }
}

// The link points are the caller's: one past the integer range counts as the range's end, and
// one without a value counts as no point (the leg keeps the distance of a leg without points).
TEST(ProgressInfo, LinkPointsOutsideTheIntegerRangeOrWithoutAValue) {
    const auto links = Waypoints({{1e12, 5.0}, {10.0, 5.0}, {std::nan(""), 5.0}});
    ProgressInfo info;
    ASSERT_EQ(info.init(3, links.get(), false), 0);
    EXPECT_EQ(info.m_pTileDiff[0], INT32_MAX / ProgressInfo::kMapUnitsPerTile);
    EXPECT_EQ(info.m_pTileDiff[1], INT32_MAX);
    EXPECT_EQ(info.m_pPartBegin[0], 0);
    EXPECT_EQ(info.m_pPartBegin[1] + info.m_pPartDuration[1], 100);
}

TEST(ProgressInfo, PercentFollowsTheGapBetweenTheBoxes) {
    // One leg of 10 tiles after a leg of 10: shares 50 and 50, the second begins at 50.
    const auto links = Waypoints({{0.0, 0.0}, {2540.0, 0.0}, {5080.0, 0.0}});
    ProgressInfo info;
    ASSERT_EQ(info.init(3, links.get(), false), 0);
    info.m_nLeg = 1;
    info.startLeg();
    info.forwardBox.Extend(10, 0);
    info.backwardBox.Extend(20, 0);
    EXPECT_EQ(info.gapInTiles(), 10);
    EXPECT_EQ(info.percent(), 50);
    info.forwardBox.Extend(14, 3); // gap 6 on x; y overlaps
    info.backwardBox.Extend(20, 3);
    EXPECT_EQ(info.gapInTiles(), 6);
    EXPECT_EQ(info.percent(), 50 + (4 * 50 + 5) / 10);
    info.forwardBox.Extend(20, 0); // touching boxes: the leg's end
    EXPECT_EQ(info.gapInTiles(), 0);
    EXPECT_EQ(info.percent(), 100);
    // Diagonal gap: boxes apart by 3 on x and 4 on y.
    info.startLeg();
    info.forwardBox.Extend(0, 0);
    info.backwardBox.Extend(-3, 4);
    EXPECT_EQ(info.gapInTiles(), 5);
}

TEST(ProgressInfo, AGapWiderThanTheLegStaysAtTheLegsBeginning) {
    // The first popped element of a leg: the backward box is still empty, so the boxes seem
    // tens of thousands of tiles apart. The percentage stays in the leg's own range.
    const auto links = Waypoints({{0.0, 0.0}, {2540.0, 0.0}, {5080.0, 0.0}});
    ProgressInfo info;
    ASSERT_EQ(info.init(3, links.get(), false), 0);
    info.m_nLeg = 1;
    info.startLeg();
    info.forwardBox.Extend(5000, 5000);
    EXPECT_EQ(info.percent(), 50);
    info.startLeg();
    info.forwardBox.Extend(10, 0);
    info.backwardBox.Extend(40, 0); // 30 tiles apart on a leg of 10
    EXPECT_EQ(info.percent(), 50);
}

TEST(ProgressInfo, ReleaseTwiceIsHarmless) {
    const auto links = Waypoints({{0.0, 0.0}, {254.0, 0.0}});
    ProgressInfo info;
    ASSERT_EQ(info.init(2, links.get(), false), 0);
    info.release();
    info.release();
    EXPECT_EQ(info.m_pTileDiff, nullptr);
    EXPECT_EQ(info.m_pPartBegin, nullptr);
    EXPECT_EQ(info.m_pPartDuration, nullptr);
    EXPECT_EQ(info.percent(), 0);
}

} // namespace
