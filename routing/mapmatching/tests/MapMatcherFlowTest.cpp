#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/MapMatchTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Two roads about 460 m apart that do not meet.
const char* const kTwoRoads = R"(map:
  a-----------b


  c-----------d
ways:
  ab "Nord" class=local
  cd "Süd" class=local
countries:
  49 "Germany" deu columns=0-20
)";

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_map.Opened(), 0);
        m_config = RoadMatchingConfig();
    }
    void Init() { ASSERT_EQ(m_matcher.Init(m_map.Set(), &m_config), 0); }
    MapMatcherInput On(char from, char to, double t, double heading, double speed,
                       int32_t time) const {
        const auto [ax, ay] = m_map.Grid(from);
        const auto [bx, by] = m_map.Grid(to);
        return mmtest::InputAt(ax + (bx - ax) * t, ay + (by - ay) * t, heading, speed, time);
    }
    int32_t Match(const MapMatcherInput& input) { return m_matcher.MatchPosition(input, m_output); }

    mmtest::TestMap m_map{kTwoRoads};
    MapMatcherConfig m_config;
    mapmatch::MapMatcherImpl m_matcher;
    MapMatcherOutput m_output;
};

TEST_F(FlowTest, LocalMatchingTakesOverAfterTheConfiguredFailedGlobalMatchings) {
    Init();
    ASSERT_EQ(Match(On('a', 'b', 0.2, 90, 10, 1)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].local, 1);
    // The jump to the other road cannot be crawled.
    EXPECT_EQ(Match(On('c', 'd', 0.3, 90, 10, 2)), mmerr::NoCandidate);
    EXPECT_TRUE(m_output.records.empty());
    EXPECT_EQ(m_matcher.FailedMatchings(), 1);
    EXPECT_EQ(Match(On('c', 'd', 0.31, 90, 10, 3)), mmerr::NoCandidate);
    EXPECT_TRUE(m_output.records.empty());
    EXPECT_EQ(m_matcher.FailedMatchings(), 2);
    EXPECT_EQ(Match(On('c', 'd', 0.32, 90, 10, 4)), 0);
    EXPECT_EQ(m_matcher.FailedMatchings(), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].local, 1);
    EXPECT_EQ(m_output.records[0].segment.from, m_map.Key('c'));
    EXPECT_EQ(m_output.records[0].time, 4);
    // From there global matching follows the new road.
    EXPECT_EQ(Match(On('c', 'd', 0.33, 90, 10, 5)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].local, 0);
    EXPECT_EQ(m_output.records[0].probability, 100);
}

TEST_F(FlowTest, HistoryIsReleasedWhenAFixBecomesCertainThenRepeatedAtAStandstill) {
    Init();
    // Without a heading both directions of the road are equally likely.
    for (int32_t time = 1; time <= 3; ++time) {
        EXPECT_EQ(Match(On('a', 'b', 0.2 + 0.01 * time, -1, 10, time)), 0);
        EXPECT_TRUE(m_output.records.empty());
        EXPECT_EQ(m_matcher.Current().candidates.size(), 2U);
    }
    EXPECT_EQ(m_matcher.HistorySize(), 3U);
    EXPECT_EQ(Match(On('a', 'b', 0.24, 90, 10, 4)), 0);
    ASSERT_EQ(m_output.records.size(), 4U);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_output.records[i].time, static_cast<int64_t>(i + 1));
        EXPECT_EQ(m_output.records[i].segment.from, m_map.Key('a'));
        EXPECT_EQ(m_output.records[i].segment.direction, 0);
    }
    EXPECT_EQ(m_output.records[0].local, 1);
    EXPECT_EQ(m_output.records[3].local, 0);
    EXPECT_EQ(m_matcher.HistorySize(), 0U);
    const MatchedRecord last = m_output.records.back();

    EXPECT_EQ(Match(On('a', 'b', 0.24, 90, 0, 9)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].time, 9);
    EXPECT_EQ(m_output.records[0].cumulativeDistance, 0);
    EXPECT_TRUE(m_output.records[0].traversed.empty());
    EXPECT_EQ(m_output.records[0].segment.matchedX, last.segment.matchedX);
}

TEST_F(FlowTest, FullHistoryRefusesTheNextSet) {
    m_config.m_nMaxNumberHistoryElements = 2;
    Init();
    EXPECT_EQ(Match(On('a', 'b', 0.2, -1, 10, 1)), 0);
    EXPECT_EQ(Match(On('a', 'b', 0.21, -1, 10, 2)), 0);
    EXPECT_EQ(Match(On('a', 'b', 0.22, -1, 10, 3)), mmerr::HistoryFull);
    EXPECT_TRUE(m_output.records.empty());
    EXPECT_EQ(m_matcher.HistorySize(), 2U);
    // A certain fix that the full history refuses too: the release's code is the call's, so
    // that the caller takes the records; the release gives every record its own fix (the
    // refused fix 3 is gone), the certain fix 4 under its own time and rule, on its own road.
    EXPECT_EQ(Match(On('a', 'b', 0.23, 90, 10, 4)), 0);
    ASSERT_EQ(m_output.records.size(), 3U);
    EXPECT_EQ(m_output.records[0].time, 1);
    EXPECT_EQ(m_output.records[1].time, 2);
    EXPECT_EQ(m_output.records[2].time, 4);
    EXPECT_EQ(m_output.records[0].local, 1);
    EXPECT_EQ(m_output.records[2].local, 0);
    EXPECT_EQ(m_output.records[2].probability, 100);
    for (const MatchedRecord& record : m_output.records) {
        EXPECT_EQ(record.segment.from, m_map.Key('a'));
        EXPECT_EQ(record.segment.direction, 0);
    }
    // What went out is no longer held: the next fixes start again.
    EXPECT_EQ(m_matcher.HistorySize(), 0U);
    EXPECT_EQ(Match(On('a', 'b', 0.24, 90, 10, 5)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].time, 5);
}

// A fix without a Mercator point (at the pole) is refused and leaves the movement as the last
// good fix left it: the next good fix's step is measured from that one, and a refused first
// fix leaves the next one the first.
TEST_F(FlowTest, AFixWithoutAMercatorPointLeavesTheMovementAsItWas) {
    m_config.m_bDoHistoryHandling = false;
    m_config.m_nMinPropability = 0;
    m_config.m_bUsingOdometer = true;
    m_config.m_fOdometerMaxStoppingVelocity = 1.0;
    m_config.m_fOdometerMaxDistanceStraight = 50.0;
    Init();
    MapMatcherInput pole = On('a', 'b', 0.5, 90, 10, 1);
    pole.latitude = 90.0;
    EXPECT_EQ(Match(pole), mmerr::NoMercatorPoint);
    EXPECT_TRUE(m_output.records.empty());
    ASSERT_EQ(Match(On('a', 'b', 0.2, 90, 10, 2)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].stepDistance, 0.0); // still the first fix
    pole.time = 3;
    EXPECT_EQ(Match(pole), mmerr::NoMercatorPoint);
    ASSERT_EQ(Match(On('a', 'b', 0.22, 90, 10, 4)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_NEAR(m_output.records[0].stepDistance, 923.0 * 0.02, 1.0);
    EXPECT_NEAR(m_output.records[0].odometerSum, m_output.records[0].stepDistance, 1e-9);
}

// A fix whose coordinates lie off the earth is refused the same way, whatever the receiver
// sent, and the track goes on with the next good fix.
TEST_F(FlowTest, FixesOffTheEarthAreRefusedAndTheTrackGoesOn) {
    m_config.m_bDoHistoryHandling = false;
    m_config.m_nMinPropability = 0;
    Init();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double longitude, latitude;
    } cases[] = {{0, 90.0},  {0, -90.0},  {0, nan},    {1e300, 0}, {-1e300, 0},
                 {180.5, 0}, {-180.5, 0}, {nan, 45.0}, {1e12, 45}};
    int32_t time = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longitude);
        MapMatcherInput off = On('a', 'b', 0.5, 90, 10, time++);
        off.longitude = c.longitude;
        if (c.latitude != 0) {
            off.latitude = c.latitude;
        }
        EXPECT_EQ(Match(off), mmerr::NoMercatorPoint);
        EXPECT_TRUE(m_output.records.empty());
        ASSERT_EQ(Match(On('a', 'b', 0.2, 90, 10, time++)), 0);
        EXPECT_EQ(m_output.records.size(), 1U);
    }
}

// A fix a hair from a pole lies on the earth, but its search radius in map units has no end:
// the search reads only the tiles of the grid that can hold a country's links, and the fix
// finds no candidate.
TEST_F(FlowTest, AFixAtAPoleSearchesOnlyTheTilesOfTheCountries) {
    Init();
    int32_t time = 1;
    for (const double latitude : {89.9999999999999, -89.9999999999999, 89.9999}) {
        SCOPED_TRACE(latitude);
        MapMatcherInput pole = On('a', 'b', 0.5, 90, 10, time++);
        pole.latitude = latitude;
        EXPECT_EQ(Match(pole), mmerr::NoCandidate);
        EXPECT_TRUE(m_output.records.empty());
    }
}

TEST_F(FlowTest, WithoutHistoryEveryFixGivesItsBestCandidate) {
    m_config.m_bDoHistoryHandling = false;
    m_config.m_nMinPropability = 0;
    Init();
    for (int32_t time = 1; time <= 3; ++time) {
        ASSERT_EQ(Match(On('a', 'b', 0.2 + 0.01 * time, 90, 10, time)), 0);
        ASSERT_EQ(m_output.records.size(), 1U);
        EXPECT_EQ(m_output.records[0].time, time);
    }
    EXPECT_EQ(Match(On('a', 'b', 0.23, 90, 0, 7)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].time, 7);
    EXPECT_EQ(m_output.records[0].cumulativeDistance, 0);
}

TEST_F(FlowTest, OdometerModeCapsItsStepsAndCarriesTheDistancesIntoTheRecords) {
    m_config.m_bDoHistoryHandling = false;
    m_config.m_nMinPropability = 0;
    m_config.m_bUsingOdometer = true;
    m_config.m_fOdometerMaxStoppingVelocity = 1.0;
    m_config.m_fOdometerMaxDistanceStraight = 50.0;
    Init();
    // ab is 12 columns (about 923 m): 0.02 of it about 18 m, 0.1 about 92 m.
    ASSERT_EQ(Match(On('a', 'b', 0.2, 90, 10, 1)), 0);
    ASSERT_EQ(Match(On('a', 'b', 0.22, 90, 10, 2)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    const double first = m_output.records[0].stepDistance;
    EXPECT_NEAR(first, 923.0 * 0.02, 1.0);
    EXPECT_NEAR(m_output.records[0].odometerSum, first, 1e-9);
    const double total = m_output.records[0].odometerTotal;
    EXPECT_EQ(total, m_output.records[0].cumulativeDistance);
    ASSERT_EQ(Match(On('a', 'b', 0.32, 90, 10, 3)), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_NEAR(m_output.records[0].stepDistance, 923.0 * 0.1, 1.0);
    // The long step counts with the cap in the sum.
    EXPECT_NEAR(m_output.records[0].odometerSum, first + 50.0, 1e-9);
    EXPECT_EQ(m_output.records[0].odometerTotal, total + m_output.records[0].cumulativeDistance);
    const double moved = m_output.records[0].odometerTotal;
    // Below the odometer's stopping velocity the position stands, and standing adds nothing
    // to the total however often the record is repeated.
    for (int32_t time = 4; time <= 6; ++time) {
        ASSERT_EQ(Match(On('a', 'b', 0.32, 90, 0.5, time)), 0);
        EXPECT_TRUE(m_matcher.Standstill());
        ASSERT_EQ(m_output.records.size(), 1U);
        EXPECT_EQ(m_output.records[0].cumulativeDistance, 0);
        EXPECT_EQ(m_output.records[0].odometerTotal, moved);
    }
}

TEST_F(FlowTest, SetConfigAdjustsToleranceAndQualityWithoutRebuildingRatings) {
    Init();
    MapMatcherConfig other = m_config;
    other.m_fWeightHeadingTolerance = 0.0;
    other.m_nMinGPSQuality = 80;
    other.m_fWeightGPSQuality = 0.0;
    other.m_pDistRateFuncObjPoints = {{0, 1.0}, {100, 0.0}};
    ASSERT_EQ(m_matcher.SetConfig(other), 0);
    EXPECT_EQ(m_matcher.Config().m_fMaxHeadingTolerance, 360.0);
    EXPECT_EQ(m_matcher.Config().m_nMinGPSQuality, 0);
    EXPECT_EQ(other.m_fMaxHeadingTolerance, 60.0); // the caller's object is untouched
    // The rating functions are still those of Init.
    EXPECT_NEAR(m_matcher.Rating().RateDistance(30), 0.45, 1e-12);
    other.m_fWeightGPSQuality = 0.5;
    ASSERT_EQ(m_matcher.SetConfig(other), 0);
    EXPECT_EQ(m_matcher.Config().m_nMinGPSQuality, 80);
    EXPECT_EQ(m_matcher.Reserved(), 0);
}

TEST_F(FlowTest, RatingFunctionsUseAsManyPointsAsTheirCountsSay) {
    // Three distance points of which the count admits two, and a count past the three angle
    // points: the first rates beyond its second point as 0, the second uses what is there.
    m_config.m_nDistRateFuncObjPointCounter = 2;
    m_config.m_nAngleRateFuncObjPointCounter = 5;
    Init();
    EXPECT_NEAR(m_matcher.Rating().RateDistance(5), 0.95, 1e-12);
    EXPECT_EQ(m_matcher.Rating().RateDistance(30), 0.0);
    EXPECT_NEAR(m_matcher.Rating().RateAngle(50), 0.18, 1e-12);
}

TEST(MapMatcherFactory, CreatesAMatcherThatInitialisesOnAMap) {
    mmtest::TestMap map(kTwoRoads);
    ASSERT_EQ(map.Opened(), 0);
    std::unique_ptr<MapMatcher> matcher = CreateMapMatcher();
    ASSERT_NE(matcher, nullptr);
    const MapMatcherConfig config = RoadMatchingConfig();
    EXPECT_EQ(matcher->Init(map.Set(), &config), 0);
    EXPECT_EQ(RtgMapData::Current(), map.Set());
    EXPECT_EQ(matcher->Reset(), 0);
}

} // namespace
