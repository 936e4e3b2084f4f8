/*
 * Checks parts of map matching on bare numbers first (bearings, tile ranges, closures) and then,
 * through a fixture with a drawn two-street map, how a matcher judges movement from fix to fix.
 * Such a test adjusts the config, calls Init, sends fixes through MatchPosition and reads the
 * flags, the moved distance or the records afterwards. The matcher carries state from one fix to
 * the next, so the order of the fixes is part of what is checked. The last test rates a plain list
 * of candidates, without map or matcher.
 */
#include "routing/mapmatching/MapMatchLinker.h"
#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/MapMatchTestSupport.h"

#include <gtest/gtest.h>

namespace {

using mapmatch::AngleDifference;
using mapmatch::SectionDirection;

// A straight road running east, and a one-way street north of it (drivable from c to d).
const char* const kStraight = R"(map:
  a-----------b
  c-----------d
ways:
  ab "Weg" class=local
  cd "Einbahn" class=local oneway
countries:
  49 "Germany" deu columns=0-20
)";

// Directions are bearings in degrees, clockwise from north with y growing northwards: (10, 10)
// lies at 45, and (-10, 0) at 270 rather than -90. The difference is folded into 0 to 180, so 0
// against 350 gives 10, not 350.
TEST(MapMatcherMovement, SectionDirectionsAndAngleDifferences) {
    const struct {
        double x1, y1, x2, y2, heading, direction, difference;
    } cases[] = {
        {0, 0, 0, 10, 350, 0, 10},    // north against 350
        {0, 0, 10, 0, 0, 90, 90},     // east
        {0, 0, 0, -10, 0, 180, 180},  // south
        {0, 0, -10, 0, 90, 270, 180}, // west against east
        {0, 0, 10, 10, 10, 45, 35},   {0, 0, -10, -10, 200, 225, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        const double direction = SectionDirection(c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(direction, c.direction, 1e-9);
        EXPECT_NEAR(AngleDifference(direction, c.heading), c.difference, 1e-9);
    }
}

// A tile is 254 units wide, and the end column and row are exclusive. In the third case x - radius
// is 2500, in column 9, and x + radius is 2600, in column 10, hence 9 to 11. Radius 0 still has to
// give one tile, not an empty range.
TEST(MapMatcherMovement, SearchTilesCoverTheRadius) {
    const struct {
        double x, y, radius;
        mapmatch::TileRange expected;
    } cases[] = {
        {254.0 * 10, 254.0 * 20, 0, {10, 11, 20, 21}}, // on a tile corner: one tile
        {254.0 * 10 + 100, 254.0 * 20 + 100, 50, {10, 11, 20, 21}},
        {254.0 * 10 + 10, 254.0 * 20 + 100, 50, {9, 11, 20, 21}},
        {254.0 * 10 + 240, 254.0 * 20 + 250, 20, {10, 12, 20, 22}},
        {254.0 * 10 + 100, 254.0 * 20 + 100, 400, {8, 12, 18, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const mapmatch::TileRange range = mapmatch::SearchTiles(c.x, c.y, c.radius);
        EXPECT_EQ(range.firstColumn, c.expected.firstColumn);
        EXPECT_EQ(range.endColumn, c.expected.endColumn);
        EXPECT_EQ(range.firstRow, c.expected.firstRow);
        EXPECT_EQ(range.endRow, c.expected.endRow);
    }
}

// The vehicle type is the index into closure, and the value there works like a bit mask: 1 closes
// the direction asked for with false, 2 the one asked for with true, 3 both.
TEST(MapMatcherMovement, ClosurePairsCloseTheirDirectionsForTheirVehicleType) {
    mapmatch::NetLinkData link;
    link.closure[0] = 1;
    link.closure[1] = 2;
    using N = mapmatch::MapMatchNetwork;
    EXPECT_TRUE(N::IsClosed(link, false, 0, true));
    EXPECT_FALSE(N::IsClosed(link, true, 0, true));
    EXPECT_FALSE(N::IsClosed(link, false, 1, true));
    EXPECT_TRUE(N::IsClosed(link, true, 1, true));
    EXPECT_FALSE(N::IsClosed(link, false, 0, false)); // blocking info off
    EXPECT_FALSE(N::IsClosed(link, false, 2, true));  // other vehicle types: none
    link.closure[0] = 3;
    EXPECT_TRUE(N::IsClosed(link, false, 0, true));
    EXPECT_TRUE(N::IsClosed(link, true, 0, true));
}

class MovementTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a map that did
    // not open.
    void SetUp() override {
        ASSERT_EQ(m_map.Opened(), 0);
        m_config = RoadMatchingConfig();
    }
    // Kept out of SetUp so that a test can put its own values into m_config before they are handed
    // over.
    void Init() { ASSERT_EQ(m_matcher.Init(m_map.Set(), &m_config), 0); }
    // Places the fix by linear interpolation on the grid: t = 0 is the first node, 1 the second,
    // 0.5 the middle. The quality of 100 passes the minimum of 50 that one test sets.
    MapMatcherInput On(char from, char to, double t, double heading, double speed, int32_t time,
                       int8_t quality = 100) const {
        const auto [ax, ay] = m_map.Grid(from);
        const auto [bx, by] = m_map.Grid(to);
        return mmtest::InputAt(ax + (bx - ax) * t, ay + (by - ay) * t, heading, speed, time,
                               quality);
    }

    // Declared before m_matcher and therefore destroyed after it: the matcher is given this map's
    // set in Init.
    mmtest::TestMap m_map{kStraight};
    MapMatcherConfig m_config;
    mapmatch::MapMatcherImpl m_matcher;
    MapMatcherOutput m_output;
};

TEST_F(MovementTest, OneWayLinkGivesOnlyItsOpenDirection) {
    // With a minimum of 0 a best candidate is reported even when several share the probability.
    m_config.m_nMinPropability = 0;
    Init();
    // On the one-way street heading west (against its direction) nothing matches it; heading
    // east the forward link is the candidate.
    EXPECT_EQ(m_matcher.MatchPosition(On('c', 'd', 0.5, 90, 10, 1), m_output), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    EXPECT_EQ(m_output.records[0].segment.direction, 0);
    const UniqueGeoID c = m_map.Key('c');
    EXPECT_EQ(m_output.records[0].segment.from, c);
    // The record shows just the winner; a wrongly admitted d->c could lose the rating and go
    // unnoticed, so the whole candidate list is searched.
    for (const Candidate& candidate : m_matcher.Current().candidates) {
        if (candidate.edge.from == m_map.Key('d')) {
            ADD_FAILURE() << "the closed direction d->c became a candidate";
        }
    }
    // A fresh matcher, so that the eastbound fix above cannot influence how the westbound one is
    // matched.
    mapmatch::MapMatcherImpl other;
    ASSERT_EQ(other.Init(m_map.Set(), &m_config), 0);
    MapMatcherOutput output;
    other.MatchPosition(On('c', 'd', 0.5, 270, 10, 1), output);
    for (const Candidate& candidate : other.Current().candidates) {
        EXPECT_NE(candidate.edge.from, m_map.Key('d'));
    }
}

TEST_F(MovementTest, PositionBelowMinimumQualityIsRejectedButCountsItsOdometer) {
    m_config.m_nMinGPSQuality = 50;
    m_config.m_fWeightGPSQuality = 0.1; // keeps the minimum quality
    // With source 1 the moved distance comes from odometerIncrement: bad and gap share one
    // position, yet the distance grows by 3 at the end.
    m_config.m_eMovingDistanceSource = 1;
    Init();
    MapMatcherInput first = On('a', 'b', 0.2, 90, 10, 1);
    first.odometerIncrement = 5;
    ASSERT_EQ(m_matcher.MatchPosition(first, m_output), 0);
    EXPECT_FALSE(m_matcher.Standstill());
    MapMatcherInput bad = On('a', 'b', 0.3, 0, 0, 2, 10);
    bad.odometerIncrement = 7;
    EXPECT_EQ(m_matcher.MatchPosition(bad, m_output), mmerr::GpsQuality);
    EXPECT_TRUE(m_output.records.empty());
    EXPECT_FALSE(m_matcher.Standstill()); // speed 0 did not make it a standstill
    EXPECT_FALSE(m_matcher.Turn());       // heading 0 after 90 did not count as a turn
    // The increment was added; the reset at the end of the call then clears it.
    EXPECT_EQ(m_matcher.MovedDistance(), 0.0);
    // Differs from bad in quality and increment alone. The 7 of the call before is already
    // cleared, so the sum is 3 and not 10.
    MapMatcherInput gap = bad;
    gap.gpsQuality = -100; // keeps the distance accumulating
    gap.odometerIncrement = 3;
    EXPECT_EQ(m_matcher.MatchPosition(gap, m_output), mmerr::GpsQuality);
    EXPECT_EQ(m_matcher.MovedDistance(), 3.0);
}

// The limit itself still counts as moving: 1.8 is no standstill, 1.79 is. A speed of -1 means
// unknown; it follows a standing fix here, so the test also shows that the flag is not carried
// over. The position stays the same throughout, which leaves the speed to decide.
TEST_F(MovementTest, StoppingVelocityAndUnknownSpeed) {
    Init();
    const struct {
        double speed;
        bool standstill;
    } cases[] = {{1.8, false}, {1.79, true}, {0.0, true}, {-1.0, false}, {12.0, false}};
    int32_t time = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        m_matcher.MatchPosition(On('a', 'b', 0.5, 90, c.speed, time++), m_output);
        EXPECT_EQ(m_matcher.Standstill(), c.standstill);
    }
}

// Wandering is judged on the first moving fix after a standstill, by its distance from where the
// vehicle stood, and the next moving fix clears it again.
TEST_F(MovementTest, FirstMovingFixAfterStandstillDetectsWandering) {
    Init();
    m_matcher.MatchPosition(On('a', 'b', 0.2, 90, 10, 1), m_output);
    m_matcher.MatchPosition(On('a', 'b', 0.2, 90, 0, 2), m_output); // stands
    EXPECT_TRUE(m_matcher.Standstill());
    // 10 % of the road (about 115 m) further while standing, then moving: wandering.
    m_matcher.MatchPosition(On('a', 'b', 0.3, 90, 10, 3), m_output);
    EXPECT_TRUE(m_matcher.Wandering());
    m_matcher.MatchPosition(On('a', 'b', 0.31, 90, 10, 4), m_output);
    EXPECT_FALSE(m_matcher.Wandering());
    m_matcher.MatchPosition(On('a', 'b', 0.31, 90, 0, 5), m_output);
    // Within the wandering distance: no wandering.
    m_matcher.MatchPosition(On('a', 'b', 0.3105, 90, 10, 6), m_output);
    // From 0.31 to 0.3105 is 0.05 % of the road, a little over half a metre.
    EXPECT_FALSE(m_matcher.Wandering());
}

// Each heading is compared with that of the fix before; the first has none and is no turn. From
// 359 to 1 the raw change of 358 folds to 2, and from 25 to 350 the 325 folds to 35, a turn. The
// 10 degrees at the end are not enough, while the 19 from 1 to 20 are.
TEST_F(MovementTest, TurnDetectionFoldsTheHeadingChange) {
    Init();
    const struct {
        double heading;
        bool turn;
    } cases[] = {{359, false}, {1, false}, {20, true}, {25, false}, {350, true}, {340, false}};
    double t = 0.1;
    int32_t time = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        m_matcher.MatchPosition(On('a', 'b', t, c.heading, 10, time++), m_output);
        t += 0.01;
        EXPECT_EQ(m_matcher.Turn(), c.turn);
    }
}

// The result comes back in ascending order with the best last, although the input is unsorted.
// When the count limits it, the lowest ratings go first: 0.75 qualifies but is dropped for a limit
// of 3.
TEST(MapMatcherLocalReduction, KeepsTheBestWithinMinimumQuotientAndCount) {
    MapMatcherConfig config = RoadMatchingConfig();
    config.m_nMaxNumOfCandidatesLocalRatingReduced = 3;
    mapmatch::CandidateRating rating(config);
    rating.Rebuild();
    std::vector<Candidate> candidates;
    for (const double value : {0.5, 0.95, 0.61, 0.8, 0.9, 0.7, 0.75}) {
        Candidate candidate;
        candidate.edge.rating = value;
        candidate.localRating = value;
        candidates.push_back(candidate);
    }
    const std::vector<Candidate> reduced = rating.ReduceLocal(candidates);
    ASSERT_EQ(reduced.size(), 3U);
    EXPECT_EQ(reduced[0].edge.rating, 0.8);
    EXPECT_EQ(reduced[1].edge.rating, 0.9);
    EXPECT_EQ(reduced[2].edge.rating, 0.95);
    // Without the count: 0.75 passes (0.95 / 0.75 < 1.3), 0.7 and 0.61 fail the quotient and
    // 0.5 the minimum.
    config.m_nMaxNumOfCandidatesLocalRatingReduced = 10;
    // The new limit works without another Rebuild because the rating reads the config object it
    // was constructed with; that object has to outlive it.
    EXPECT_EQ(rating.ReduceLocal(candidates).size(), 4U);
}

} // namespace
