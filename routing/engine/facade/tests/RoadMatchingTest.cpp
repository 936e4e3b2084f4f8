/*
 * Turns trails of coordinate rows into marked track points, feeds them to a road matching adapter
 * with a scripted matcher behind it, and compares the marks, matched links and result route with
 * worked values. A trail travels as a VARIANT into TrackPoints, the adapter's Match passes the
 * points to the matcher, and BuildResultRoute makes a route of the links that came back. The
 * adapter tests share the fixture's lists: the matcher appends each input it gets, and the length
 * of that list decides which link it answers. The tests call Init before Match, and Match before
 * they ask for a route.
 */
#include "routing/engine/facade/RoadMatching.h"

#include "common/variant/VariantArray.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"
#include "routing/engine/RouteRequest.h"
#include "testing/doubles/FakeMatching.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rtg {
namespace {

using ::testing::_;
using testing::IdentityTransform;
using testing::MockMatcher;

// Works on a copy, so the caller's const text stays untouched while it is converted.
std::string Narrow(const ExtBSTR& text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

// A trail of rows with the given columns, rows from rowLowerBound.
struct Trail {
    // The first row fixes the column count for the whole array, so a longer row later on would
    // index past it. Only the rows take the lower bound given; the columns count from 0.
    Trail(const std::vector<std::vector<double>>& rows, int32_t rowLowerBound = 0) {
        VariantInit(&variant);
        const auto columns = static_cast<int32_t>(rows.empty() ? 0 : rows.front().size());
        VariantArray array(variant, static_cast<int32_t>(rows.size()), rowLowerBound, columns, 0);
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                VARIANT value;
                VariantInit(&value);
                value.vt = VT_R8;
                value.dblVal = rows[r][c];
                array.SetAt(value, static_cast<int32_t>(r) + rowLowerBound,
                            static_cast<int32_t>(c));
            }
        }
    }
    // The variant owns the array built in the constructor. Copying is deleted because two trails
    // would otherwise clear the same array.
    ~Trail() { VariantClear(&variant); }
    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;
    VARIANT variant;
};

std::vector<int16_t> Qualities(const TrackPoints& points) {
    std::vector<int16_t> out;
    for (int32_t i = 0; i < points.Count(); ++i) {
        out.push_back(points[i].quality);
    }
    return out;
}

// Each case lists the marks expected row by row; 5 is the mark of an ordinary point and the
// negative ones tell why a point is weak. A repeat of (100, 100) gets -4 and every row at (0, 0)
// gets -7, even the second one, which is also a repeat. With a fourth column of 3, 6 and 0, only
// the row with 6 keeps its 5. Thinning by 20 drops x = 10 (10 from the first row) and keeps 30,
// while the last row, 35, stays although it is only 5 further.
TEST(TrackPointsTest, TrailRowsAndTheirMarks) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        int32_t minimumDistance;
        std::vector<int16_t> qualities;
    };
    const std::vector<Case> cases = {
        {"two columns", {{100, 100}, {200, 100}}, 0, {5, 5}},
        {"quality 0 becomes 5", {{100, 100, 0}, {200, 100, 7}}, 0, {5, 7}},
        {"repeated and origin", {{100, 100}, {100, 100}, {0, 0}, {0, 0}}, 0, {5, -4, -7, -7}},
        {"standing", {{100, 100, 5, 3}, {200, 100, 5, 6}, {300, 100, 5, 0}}, 0, {-1, 5, -1}},
        {"thinning", {{0, 1}, {10, 1}, {30, 1}, {35, 1}}, 20, {5, -50, 5, 5}},
        {"thinning off", {{0, 1}, {10, 1}, {30, 1}, {35, 1}}, 0, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trail trail(c.rows);
        TrackPoints points;
        points.FromTrailVariant(trail.variant, c.minimumDistance, 0);
        EXPECT_EQ(Qualities(points), c.qualities);
    }
    // Rows of two columns carry neither velocity nor direction, and both then read as -1.
    Trail two({{100, 100}, {200, 100}});
    TrackPoints points;
    points.FromTrailVariant(two.variant, 0, 0);
    EXPECT_EQ(points[1].x, 200);
    EXPECT_EQ(points[1].index, 1);
    EXPECT_FLOAT_EQ(points[1].velocity, -1.0F);
    EXPECT_FLOAT_EQ(points[1].direction, -1.0F);
}

TEST(TrackPointsTest, ATrailMustStartAtRowZero) {
    Trail trail({{100, 100}, {200, 100}}, 1);
    TrackPoints points;
    try {
        points.FromTrailVariant(trail.variant, 0, 0);
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(error.Code(), E_FAIL);
        EXPECT_EQ(Narrow(error.Message()), "trail-variant needs to be 0-based");
    }
}

TEST(TrackPointsTest, AJitterClusterIsMarkedAndWeakPointsDropped) {
    // Five points circling within 3 units of the first, then the track moves on.
    Trail trail({{1000, 1000},
                 {1002, 1000},
                 {1000, 1002},
                 {998, 1000},
                 {1000, 998},
                 {1002, 1001},
                 {1100, 1000},
                 {1200, 1000}});
    TrackPoints points;
    points.FromTrailVariant(trail.variant, 0, 0);
    // Six points are marked, not five: the one at x = 1100 still gets -15 although it lies 100
    // units off, and only the last row is ordinary again.
    EXPECT_EQ(Qualities(points), (std::vector<int16_t>{5, -15, -15, -15, -15, -15, -15, 5}));
    points.DropWeakPoints();
    ASSERT_EQ(points.Count(), 2);
    // Dropping points does not renumber them: the second point left is still known by its row in
    // the trail, 7.
    EXPECT_EQ(points[1].index, 7);
}

// The table holds seconds per kilometre, 3600 divided by the speed: 100 gives 36 and 5 gives 720.
// Without a speed, 1 km/h means 3600 s per km, so a single metre takes 3.6 s, which becomes 4.
TEST(RoadMatchingHelpersTest, TravelTimesPolygonsAndEngineUnits) {
    SpeedTable speeds;
    speeds.MaximumSpeed = 130;
    speeds.Speeds[3][4] = 100;
    speeds.Speeds[2][0] = 5; // a pedestrian: 720 s per km, more than a byte holds
    const TravelTimeTable table = MakeTravelTimeTable(speeds);
    EXPECT_EQ(table[3][4], 36);
    EXPECT_EQ(TravelTime(table, 1000, 3, 4), 36);
    EXPECT_EQ(TravelTime(table, 1000, 2, 0), 720);
    EXPECT_EQ(TravelTime(table, 1, 0, 0), 4); // no speed: 1 km/h

    EXPECT_EQ(MercatorPointToBriskUnits(0, 0),
              (std::pair<int32_t, int32_t>{4161536, 4161536})); // 20015087 / 4.809543

    // An empty polygon leaves the variant as VT_EMPTY, so a reader has to look at the type before
    // touching parray.
    VARIANT out;
    VariantInit(&out);
    CreatePolygonVariant({}, &out);
    EXPECT_EQ(out.vt, VT_EMPTY);
    CreatePolygonVariant({{1, 2}, {3, 4}, {5, 6}}, &out);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_I4);
    LONG lower = 0;
    LONG upper = 0;
    SafeArrayGetLBound(out.parray, 2, &lower);
    SafeArrayGetUBound(out.parray, 2, &upper);
    EXPECT_EQ(SafeArrayGetDim(out.parray), 2U);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 3);
    // The first index picks the coordinate and the second the point, both counted from 1:
    // coordinate 2 of point 3 is the 6 of {5, 6}.
    LONG at[2] = {2, 3};
    LONG value = 0;
    SafeArrayGetElement(out.parray, at, &value);
    EXPECT_EQ(value, 6);
    VariantClear(&out);
}

// One matched record on link k of tile 7, from node position k to k + 1.
MatchedRecord OnLink(uint16_t k) {
    // The end node of link k equals the start node of link k + 1, so records with rising k join
    // into one unbroken route.
    MatchedRecord record;
    record.segment.key = {1, 7, k, false};
    record.segment.from = UniqueGeoID(1, 7, static_cast<uint8_t>(k), 0, 0);
    record.segment.to = UniqueGeoID(1, 7, static_cast<uint8_t>(k + 1), 0, 0);
    record.segment.distanceToStart = 2500; // centimetres
    record.segment.distanceToEnd = 7500;
    return record;
}

// The scripted matcher places its n-th call on link n, so consecutive points lie on consecutive
// links. With failAll set it answers -1 and no record.
class RoadMatchingAdapterTest : public ::testing::Test {
protected:
    // The factory captures the fixture, so an adapter made here must not outlive the test.
    RoadMatchingAdapter MakeAdapter() {
        return RoadMatchingAdapter(nodes, parameters, [this] {
            auto matcher = std::make_unique<::testing::NiceMock<MockMatcher>>();
            ON_CALL(*matcher, MatchPosition(_, _))
                .WillByDefault([this](const MapMatcherInput& input, MapMatcherOutput& output) {
                    output.records.clear();
                    // Stored before the failure check, so failed calls are counted too, and before
                    // the size is read below, so the first record lies on link 1, not 0.
                    inputs.push_back(input);
                    if (failAll) {
                        return -1;
                    }
                    output.records.push_back(OnLink(static_cast<uint16_t>(inputs.size())));
                    return 0;
                });
            ++matchersMade;
            return matcher;
        });
    }

    // Held as a member so that the registration outlasts the adapters, which are locals of the
    // tests.
    mapfakes::ClassRegistration transform{CLSID_Transform, &IdentityTransform::Create};
    std::vector<RouteElementId> nodes;
    RouterParameter parameters;
    std::vector<MapMatcherInput> inputs;
    bool failAll = false;
    int matchersMade = 0;
};

TEST_F(RoadMatchingAdapterTest, CloseConsecutivePointsAreMatchedOneByOne) {
    parameters.m_speedTable.MaximumSpeed = 130;
    for (auto& row : parameters.m_speedTable.Speeds) {
        std::fill(std::begin(row), std::end(row), uint8_t{100});
    }
    Trail trail({{1000, 500}, {2000, 500}, {3500, 500}, {5500, 500}});
    TrackPoints points;
    points.FromTrailVariant(trail.variant, 0, 0);
    RoadMatchingAdapter adapter = MakeAdapter();
    adapter.Init(nullptr);
    EXPECT_DOUBLE_EQ(adapter.Config().m_fMaxHeadingTolerance, 60.0);
    adapter.SetEnds({10, 20}, {30, 40});
    adapter.Match(points);
    ASSERT_EQ(inputs.size(), 4U);
    // No direction given: the heading of travel eastwards from the neighbouring points.
    EXPECT_DOUBLE_EQ(inputs[0].heading, 90.0);
    // With the identity transform, longitude is just the stored x divided by 100000: 2000 becomes
    // 0.02.
    EXPECT_DOUBLE_EQ(inputs[1].longitude, 2000 / 100000.0);
    ASSERT_EQ(adapter.MatchedLinks().size(), 4U);
    EXPECT_EQ(adapter.MatchedLinks()[2].id, (RouteElementId{1, 7, 3}));
    EXPECT_EQ(nodes.size(), 5U); // one node per link and the last node

    C1To1RouteResponse holder;
    std::pair<int32_t, int32_t> totals{-1, -1};
    VARIANT unmatched;
    VariantInit(&unmatched);
    EXPECT_EQ(adapter.BuildResultRoute(holder, &totals, &unmatched), 0);
    ASSERT_NE(holder.m_pRoute, nullptr);
    const CEngineRoute& route = *holder.m_pRoute;
    // The start as stored, converted once.
    EXPECT_DOUBLE_EQ(route.m_RouteLinks[0].waypointX, 10.0);
    EXPECT_DOUBLE_EQ(route.m_RouteLinks[1].waypointY, 40.0);
    // The destination's index is the number of matched links, 4, one past the last segment.
    EXPECT_EQ(route.m_RouteLinks[1].segmentIndex, 4);
    EXPECT_EQ(route.m_pSegments.front().flags & 8, 8);
    EXPECT_EQ(route.m_pSegments.back().flags & 16, 16);
    EXPECT_EQ(route.m_pSegments.back().length, 25); // the matched offset on the last link
    EXPECT_EQ(totals.first, route.m_nTotalLength);
    EXPECT_EQ(unmatched.vt, VT_EMPTY);
}

// Every call fails here, so Match ends in an exception, while the list of unmatched points filled
// on the way can still be read from the adapter afterwards.
TEST_F(RoadMatchingAdapterTest, ATrackTheMatcherCannotPlaceFindsNoRoute) {
    failAll = true;
    Trail trail({{1000, 500}, {2000, 500}, {3000, 500}});
    TrackPoints points;
    points.FromTrailVariant(trail.variant, 0, 0);
    RoadMatchingAdapter adapter = MakeAdapter();
    adapter.Init(nullptr);
    try {
        adapter.Match(points);
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(error.Code(), -80);
        EXPECT_EQ(Narrow(error.Message()), "No route found");
    }
    // The last point follows a failed one: it is not handed to the matcher again.
    EXPECT_EQ(adapter.UnmatchedPoints(), (std::vector<int32_t>{0, 1}));
}

TEST_F(RoadMatchingAdapterTest, SegmentMatchingHasItsOwnDefaults) {
    // The mock has no scripted answer because only Init runs and no point is matched. A heading
    // tolerance of 360 degrees spans the full circle, where the other adapter starts from 60.
    SegmentMatchingAdapter adapter(
        nodes, parameters, [] { return std::make_unique<::testing::NiceMock<MockMatcher>>(); });
    adapter.Init(nullptr);
    EXPECT_DOUBLE_EQ(adapter.Config().m_fMaxHeadingTolerance, 360.0);
    EXPECT_DOUBLE_EQ(adapter.Config().m_fMinLocalRating, 0.1);
    EXPECT_EQ(adapter.Config().m_nMinPropability, 0);
    EXPECT_EQ(adapter.Config().m_nMaxNumberHistoryElements, 5);
}

} // namespace
} // namespace rtg
