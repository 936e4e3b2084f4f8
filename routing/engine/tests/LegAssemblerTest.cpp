// Joining leg routes: empty legs, vias on a segment, vias re-linked to a route node, fuzzy
// cuts, the empty result and the totals.

#include "routing/engine/calculator/LegAssembler.h"
#include "routing/engine/RouterError.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rtg::CEngineRoute;
using rtg::LegAssembler;

// A leg over nodes first .. first + n - 1 (node ids carry the number in their index); each
// segment 100 m, 10 s, cost 7 and the id of its first node; approaches of 5 m, 2 s, cost 3.
CEngineRoute Leg(uint16_t first, uint32_t n) {
    CEngineRoute leg;
    // Sizes the node, segment and route link arrays that the loops below fill in.
    leg.SetNodeCount(n, true, false);
    for (uint32_t i = 0; i < n; ++i) {
        leg.m_pNodeIDs[i] = {49, 1, static_cast<uint16_t>(first + i)};
    }
    // Written as i + 1 < n because n is unsigned and may be 0, as in the empty route test; n - 1
    // would wrap to a huge count.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        leg.m_pSegments[i] = {
            .id = {49, 1, static_cast<uint16_t>(first + i)}, .time = 10, .length = 100, .cost = 7};
    }
    // Both ends of the leg get the same approach, so a test that needs to tell them apart
    // overwrites one of them.
    for (rtg::CRouteLink& link : leg.m_RouteLinks) {
        link.approachLength = 5;
        link.approachTime = 2;
        link.approachCost = 3;
    }
    return leg;
}

// Builds one waypoint per entry of types, each with a single link. The first and last are always
// linked to a segment, so viaLinkType decides only how the vias between them are linked.
rtg::C1To1RouteRequest Request(const std::vector<int32_t>& types,
                               int32_t viaLinkType = CLocation::ltSegment) {
    rtg::C1To1RouteRequest request;
    request.m_nWaypointCount = static_cast<uint32_t>(types.size());
    request.m_pWaypoints = std::make_unique<CLinkDesc[]>(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        CLinkDesc& link = request.m_pWaypoints[i];
        link.m_nWaypointType = types[i];
        link.m_nLinkCount = 1;
        link.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        link.m_pLinkList[0].m_nLinkType =
            i == 0 || i + 1 == types.size() ? CLocation::ltSegment : viaLinkType;
    }
    return request;
}

struct Joined {
    int32_t code = 0;
    rtg::C1To1RouteResponse response;
    std::vector<LegAssembler::Piece> pieces;
};

// Assembles the legs into a fresh response. The route object has to exist before the assembler
// runs, and the pieces are copied out because the assembler ends with this function. A null cuts
// pointer means that no leg is shortened.
Joined Join(const rtg::C1To1RouteRequest& request, const std::vector<CEngineRoute>& legs,
            const uint16_t* cuts = nullptr) {
    Joined out;
    out.response.m_pRoute = std::make_unique<CEngineRoute>();
    LegAssembler assembler(request, out.response, legs, cuts, true, false, false);
    out.code = assembler.assemble();
    out.pieces = assembler.pieces();
    return out;
}

// Reduces a route to its node numbers. Leg stores them in the index, so the joined order can be
// compared with a plain list.
std::vector<uint16_t> NodeIndexes(const CEngineRoute& route) {
    std::vector<uint16_t> out;
    for (const rtg::RouteElementId& id : route.m_pNodeIDs) {
        out.push_back(id.index);
    }
    return out;
}

// The first leg has one node and no segment, so it yields no piece and its node 0 does not appear
// in the route.
TEST(LegAssembler, EmptyFirstLegLeavesOnePieceStartingAtSegmentZero) {
    const auto request = Request({0, 1, 2});
    const Joined joined = Join(request, {Leg(0, 1), Leg(10, 4)});
    ASSERT_EQ(joined.code, 0);
    ASSERT_EQ(joined.pieces.size(), 1U);
    EXPECT_TRUE(joined.pieces[0].fixedJunction);
    EXPECT_EQ(joined.pieces[0].connectionLeg, 0U);
    const CEngineRoute& route = *joined.response.m_pRoute;
    EXPECT_EQ(NodeIndexes(route), (std::vector<uint16_t>{10, 11, 12, 13}));
    ASSERT_EQ(route.m_RouteLinks.size(), 3U);
    // Start and via both fall on segment 0, since nothing is driven between them; the destination
    // is on the last of the three segments.
    EXPECT_EQ(route.m_RouteLinks[0].segmentIndex, 0);
    EXPECT_EQ(route.m_RouteLinks[1].segmentIndex, 0);
    EXPECT_EQ(route.m_RouteLinks[2].segmentIndex, 2);
    // Three segments of 100 and one approach at each end of the route. The empty leg adds no
    // approaches of its own.
    EXPECT_EQ(route.m_nTotalLength, 5 + 300 + 5);
}

TEST(LegAssembler, ViaOnASegmentStandsOnceWithBothHalves) {
    const auto request = Request({0, 1, 2});
    // The via lies inside segment 2-3: the first leg ends in it, the second starts in it.
    CEngineRoute first = Leg(0, 4);
    // The two legs hold the parts of segment 2-3 on either side of the via: 40 and 60 for length,
    // 4 and 6 for time. Joined they must give the full 100 and 10 again.
    first.m_pSegments[2].length = 40;
    first.m_pSegments[2].time = 4;
    CEngineRoute second = Leg(2, 4);
    second.m_pSegments[0].length = 60;
    second.m_pSegments[0].time = 6;
    second.m_pSegments[0].dynamicTime = 9;
    const Joined joined = Join(request, {first, second});
    ASSERT_EQ(joined.code, 0);
    ASSERT_EQ(joined.pieces.size(), 2U);
    // Nodes 2 and 3 open the second leg but already close the first, so both are skipped: 4 + 4 -
    // 2 = 6 nodes and 5 segments.
    EXPECT_EQ(joined.pieces[1].overlap, 2U);
    const CEngineRoute& route = *joined.response.m_pRoute;
    EXPECT_EQ(NodeIndexes(route), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(route.m_pSegments.size(), 5U);
    EXPECT_EQ(route.m_pSegments[2].id.index, 2);
    EXPECT_EQ(route.m_pSegments[2].length, 100);
    EXPECT_EQ(route.m_pSegments[2].time, 10);
    // Only the second half has a dynamic time, and it must not get lost when the halves are
    // merged.
    EXPECT_EQ(route.m_pSegments[2].dynamicTime, 9U);
    EXPECT_EQ(route.m_pSegments[3].id.index, 3);
    // The via points at the merged segment it lies on, and the segment after it continues with id
    // 3.
    EXPECT_EQ(route.m_RouteLinks[1].segmentIndex, 2);
    EXPECT_EQ(route.m_RouteLinks[2].segmentIndex, 4);
    // Only the ends of the whole route leave and reach waypoints.
    EXPECT_EQ(route.m_pSegments[0].flags, rtg::segmentflag::PartialStart);
    EXPECT_EQ(route.m_pSegments[4].flags, rtg::segmentflag::PartialDestination);
    EXPECT_EQ(route.m_pSegments[2].flags, 0);
}

// The via is linked to a node, so the legs share nothing. All eight nodes stay, and a connection
// segment joins node 3 to node 10, giving 3 + 1 + 3 = 7 segments.
TEST(LegAssembler, ViaAtARouteNodeGetsAConnectionSegment) {
    const auto request = Request({0, 3, 2}, CLocation::ltNode);
    CEngineRoute second = Leg(10, 4);
    second.m_RouteLinks[0].approachLength = 40000; // doubled, more than 16 bits hold
    second.m_RouteLinks[0].approachTime = 11;
    second.m_RouteLinks[0].approachCost = 13;
    const Joined joined = Join(request, {Leg(0, 4), second});
    ASSERT_EQ(joined.code, 0);
    EXPECT_EQ(joined.pieces[1].overlap, 0U);
    const CEngineRoute& route = *joined.response.m_pRoute;
    EXPECT_EQ(NodeIndexes(route), (std::vector<uint16_t>{0, 1, 2, 3, 10, 11, 12, 13}));
    ASSERT_EQ(route.m_pSegments.size(), 7U);
    const rtg::CRouteSegment& connection = route.m_pSegments[3];
    EXPECT_EQ(connection.flags & rtg::segmentflag::Connection, rtg::segmentflag::Connection);
    // The connection is twice the approach that starts the second leg: 2 x 11 = 22 for time and 2
    // x 13 = 26 for cost. Twice the length would be 80000, more than the field can hold.
    EXPECT_EQ(connection.time, 22);
    EXPECT_EQ(connection.cost, 26);
    EXPECT_EQ(connection.length, 65535); // saturated, not wrapped
    // Unlike a via on a segment, this one breaks the drive: the segment before the connection
    // reaches a waypoint and the one after it leaves a waypoint.
    EXPECT_EQ(route.m_pSegments[2].flags, rtg::segmentflag::PartialDestination);
    EXPECT_EQ(route.m_pSegments[4].flags, rtg::segmentflag::PartialStart);
    EXPECT_EQ(route.m_RouteLinks[1].segmentIndex, 3);
    // The total adds the connection's stored length, so it includes the saturated 65535 and not
    // 80000.
    EXPECT_EQ(route.m_nTotalLength, 5 + 600 + 65535 + 5);
}

TEST(LegAssembler, FuzzyViaKeepsTheNodesUpToTheCut) {
    const auto request = Request({0, 4, 2});
    // One entry per leg, read as the index of the last node to keep. The 2 shortens leg 0 from
    // five nodes to three, and the second leg starts at that same node 2.
    const std::vector<uint16_t> cuts{2, 0};
    const Joined joined = Join(request, {Leg(0, 5), Leg(2, 3)}, cuts.data());
    ASSERT_EQ(joined.code, 0);
    EXPECT_EQ(joined.pieces[0].nodeCount, 3U);
    // Only node 2 is common to both, so one node is skipped and no segment has to be merged: 2 + 2
    // = 4 segments.
    EXPECT_EQ(joined.pieces[1].overlap, 1U);
    const CEngineRoute& route = *joined.response.m_pRoute;
    EXPECT_EQ(NodeIndexes(route), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(route.m_pSegments.size(), 4U);
}

// One node and no node at all are treated alike: neither leg has a segment, and with nothing to
// join the assembler returns an error code instead of a route.
TEST(LegAssembler, NoLegWithTwoNodesIsAnEmptyRoute) {
    const auto request = Request({0, 1, 2});
    EXPECT_EQ(Join(request, {Leg(0, 1), Leg(1, 0)}).code, rtg::routererr::EmptyRoute);
}

TEST(LegAssembler, TotalsTakeInTheServiceResults) {
    const auto request = Request({0, 3, 2}, CLocation::ltNode);
    CEngineRoute second = Leg(10, 2);
    // The service results sit on the second leg's starting link, the side of the via from which
    // the route goes on.
    second.m_RouteLinks[0].serviceDuration = 300;
    second.m_RouteLinks[0].waitingTime = 60;
    const Joined joined = Join(request, {Leg(0, 2), second});
    ASSERT_EQ(joined.code, 0);
    const CEngineRoute& route = *joined.response.m_pRoute;
    // Approaches 2 + 2, two segments of 10 s, the connection of 4 s, service 300 + 60.
    EXPECT_EQ(route.m_nTotalTime, 2 + 10 + 4 + 10 + 2 + 360);
    // The connection costs twice the approach, 2 x 3 = 6. Service and waiting enter the total time
    // but not the cost.
    EXPECT_EQ(route.m_nRouteCost, 3 + 7 + 6 + 7 + 3);
}

} // namespace
