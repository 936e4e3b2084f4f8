// The isochrone state: horizons from a request in the type's unit, the start point, the
// horizon lookup, the accessors per type and the parameter round trip.

#include "routing/engine/search/isochrone/IsochroneState.h"

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/IsochroneRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

using rtg::CIsochroneRouteRequest;
using rtg::IsochroneState;

// Gives the request one waypoint whose single link description holds one point at (x, y), the
// place the tests expect the start to be read from. The request owns the new arrays, and calling
// this again replaces the earlier ones.
void Link(CIsochroneRouteRequest& request, double x, double y) {
    request.m_nWaypointCount = 1;
    request.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
    CLinkDesc& start = request.m_pWaypoints[0];
    start.m_nLinkCount = 1;
    start.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    start.m_pLinkList[0].m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{x, y});
}

// One state takes three requests in turn, so the order matters: each step checks what the call
// before it left behind.
TEST(IsochroneState, HorizonsFromTheRequest) {
    CIsochroneRouteRequest request;
    // The fractions show that coordinates are cut towards zero: -77.9 becomes -77, where rounding
    // down would give -78.
    Link(request, 1234.9, -77.9);
    request.m_Horizons = {300, 600};
    request.m_bCreateNodes = true;
    IsochroneState state;
    // Set beforehand so that the check for false below proves the call clears it.
    state.linkFlagMode = true;
    ASSERT_EQ(state.SetFromRequest(request), 0);
    EXPECT_EQ(state.horizons, (std::vector<int32_t>{300000, 600000}));
    EXPECT_EQ(state.maximumHorizon, 600000);
    EXPECT_EQ(state.startX, 1234);
    EXPECT_EQ(state.startY, -77);
    EXPECT_FALSE(state.linkFlagMode);
    EXPECT_TRUE(state.isochroneFlag);
    EXPECT_TRUE(state.createNodes);
    EXPECT_FALSE(state.createPolygons);

    // Distances stay metres; negative horizons give a maximum of 0.
    request.m_nLimitType = IsochroneState::kDistance;
    // Only the unit and the horizons change; the waypoint linked above still supplies the start.
    request.m_Horizons = {-5};
    ASSERT_EQ(state.SetFromRequest(request), 0);
    EXPECT_EQ(state.horizons, (std::vector<int32_t>{-5}));
    EXPECT_EQ(state.maximumHorizon, 0);

    // A start without link descriptions changes nothing.
    CIsochroneRouteRequest unlinked;
    unlinked.m_nWaypointCount = 1;
    // The waypoint exists but its link list stays empty, which is enough for the refusal.
    unlinked.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
    unlinked.m_Horizons = {1};
    // This request keeps the default limit type, which the first step showed to scale as time. A
    // type still at distance therefore proves that the state was not half overwritten before the
    // error.
    EXPECT_EQ(state.SetFromRequest(unlinked), -3249);
    EXPECT_EQ(state.type, IsochroneState::kDistance);
    EXPECT_EQ(state.horizons, (std::vector<int32_t>{-5}));
}

// Time horizons in milliseconds fill 32 bits at 2147483 seconds (about 24.8 days); larger
// ones, either way, stay at the limit rather than wrapping around.
TEST(IsochroneState, TimeHorizonsSaturateAtTheLimitOfMilliseconds) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t seconds;
        int32_t milliseconds;
    };
    // 2147483 s gives 2147483000 ms, 647 below the maximum, while 2147484 s would give 2147484000
    // and no longer fits. The negative cases mirror this at the minimum.
    for (const Case& c : {Case{2147483, 2147483000}, Case{2147484, kMax}, Case{kMax, kMax},
                          Case{-2147483, -2147483000}, Case{-2147484, kMin}, Case{kMin, kMin}}) {
        CIsochroneRouteRequest request;
        Link(request, 0.0, 0.0);
        // The 60 s horizon shows that saturating one entry leaves its neighbour alone, and it
        // keeps the maximum at 60000 in the negative cases.
        request.m_Horizons = {60, c.seconds};
        IsochroneState state;
        ASSERT_EQ(state.SetFromRequest(request), 0);
        EXPECT_EQ(state.horizons, (std::vector<int32_t>{60000, c.milliseconds})) << c.seconds;
        EXPECT_EQ(state.maximumHorizon, std::max(60000, c.milliseconds)) << c.seconds;
    }
}

TEST(IsochroneState, FindHorizon) {
    IsochroneState state;
    EXPECT_EQ(state.FindHorizon(0), IsochroneState::kNoHorizon);
    state.horizons = {300000, 600000};
    struct Case {
        uint32_t value;
        int32_t horizon;
    };
    // Each horizon includes its own limit: 300000 still belongs to index 0 and 300001 moves on to
    // index 1.
    for (const Case& c : {Case{0, 0}, Case{300000, 0}, Case{300001, 1}, Case{600000, 1},
                          Case{600001, IsochroneState::kNoHorizon}}) {
        EXPECT_EQ(state.FindHorizon(c.value), c.horizon) << c.value;
    }
    // Unsigned: a negative horizon lies above every value.
    state.horizons = {-5};
    // Read as unsigned, -5 is 4294967291, so 4000000000 still falls within it.
    EXPECT_EQ(state.FindHorizon(4000000000U), 0);
}

TEST(IsochroneState, AccessorsByType) {
    // Each entry is 10 plus its index, so a returned value names the slot read: 13 means index 3.
    const uint32_t record[5] = {10, 11, 12, 13, 14};
    IsochroneState state;
    state.type = IsochroneState::kTime;
    state.SelectAccessors();
    ASSERT_NE(state.fieldValue, nullptr);
    EXPECT_EQ(state.ranking(record), 11U);
    EXPECT_EQ(state.accessorA(record), 13U);
    EXPECT_EQ(state.accessorC(record), 14U);
    EXPECT_EQ(state.accessorD(record), 12U);
    state.type = IsochroneState::kDistance;
    state.SelectAccessors();
    // Every distance accessor checked here reads one slot before its time counterpart, as ranking
    // moves from index 1 to 0.
    EXPECT_EQ(state.ranking(record), 10U);
    EXPECT_EQ(state.accessorA(record), 12U);
    EXPECT_EQ(state.accessorC(record), 13U);
    EXPECT_EQ(state.accessorD(record), 11U);
    state.type = IsochroneState::kCost;
    state.SelectAccessors();
    EXPECT_NE(state.fieldValue, nullptr);
    // The distance accessor was set just before, so null shows that selecting cost clears it;
    // ranking must not be called for this type.
    EXPECT_EQ(state.ranking, nullptr);
    state.type = 3;
    state.SelectAccessors();
    EXPECT_EQ(state.fieldValue, nullptr);
}

TEST(IsochroneState, ParametersRoundTrip) {
    // The fractions used are exact in binary, so the round trip can be compared for equality.
    rtg::CIsochroneRoutingParam in;
    in.Filter = 2;
    in.Smoothe1 = 1.5;
    in.Smoothe2 = 7.25;
    in.MaxEmptyAngle = 45;
    in.UseLevelling = true;
    in.PolyCalcMode = 1;
    in.VertexReductionLength = 3.5;
    IsochroneState state;
    state.SetParams(in);
    EXPECT_TRUE(state.tileBased);
    rtg::CIsochroneRoutingParam out;
    state.GetParams(out);
    EXPECT_EQ(out.Filter, 2);
    EXPECT_EQ(out.Smoothe1, 1.5);
    EXPECT_EQ(out.Smoothe2, 7.25);
    EXPECT_EQ(out.MaxEmptyAngle, 45);
    EXPECT_TRUE(out.UseLevelling);
    EXPECT_EQ(out.PolyCalcMode, 1);
    EXPECT_EQ(out.VertexReductionLength, 3.5);
    in.PolyCalcMode = 5;
    state.SetParams(in);
    state.GetParams(out);
    // out still held 1 from the first trip, so the 0 must have been written by GetParams; a mode
    // of 5 is not handed back.
    EXPECT_EQ(out.PolyCalcMode, 0);
}

} // namespace
