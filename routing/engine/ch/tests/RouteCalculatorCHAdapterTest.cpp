/*
 * Runs RouteCalculatorCHAdapter over a short road with a scripted query program and compares the
 * codes and the response it gives. The fixture holds the network, mapper, query, request and
 * response; a test changes these, then Run builds an adapter on them. The waypoint table goes in
 * through the network, the path of graph nodes and the totals through the query, and the adapter
 * has to join both into nodes and segments. Since the fixture's objects outlive each run, a second
 * Run in a test starts from what the first one left.
 */
#include "routing/engine/ch/RouteCalculatorCHAdapter.h"
#include "routing/engine/ch/tests/ChAdapterFakes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kx {
namespace {
using namespace testfakes;

// The line network with what the route adapter asks of the router: the table is given, a
// stretch of a link costs its metres, and a teleporter may join two nodes.
class RouteNetwork : public LineNetworkOf<ChRouteNetwork> {
public:
    int32_t BuildTable(const rtg::C1To1RouteRequest& /*request*/, ChWaypointTable& out,
                       bool& directOnSegment) const override {
        out = table;
        directOnSegment = onSegment;
        return 0;
    }
    // A part of 60 m gives 60, 60 and 600; the last is in milliseconds and shows up as 1 second in
    // the segment.
    ChLinkPrice PricePart(const ChNetLink& /*link*/, bool /*along*/,
                          int32_t length) const override {
        return ChLinkPrice{length, length, length * 10};
    }
    // The speed carries the link's index, so link 3 gives 53 and a segment filled from the wrong
    // link is noticed.
    uint8_t SpeedOf(const ChNetLink& link) const override {
        return static_cast<uint8_t>(50 + link.id.index);
    }
    bool FindTeleporter(const ChKxNode& from, const ChKxNode& to,
                        ChTeleporter& out) const override {
        // Joins the nodes in this direction alone: asked from node 5 to node 0 it finds nothing.
        if (!teleporter || !(from == N(0) && to == N(5))) {
            return false;
        }
        out = *teleporter;
        return true;
    }
    rtg::RouteGeoNodeId GeoNodeId(const ChKxNode& node) const override {
        return rtg::RouteGeoNodeId{node.country, node.tile, 0, 0, static_cast<uint8_t>(node.index)};
    }
    void FillRouteLink(const rtg::C1To1RouteRequest& /*request*/, int32_t waypoint,
                       int32_t description, rtg::CRouteLink& out) const override {
        // Encodes both arguments in one number: waypoint 1 with description 0 gives 100, waypoint
        // 0 with description 1 gives 1.
        out.approachCost = 100 * waypoint + description;
        // A mark that differs from the indexes the tests expect (0 and 3), so they pass only if
        // the adapter sets the index itself.
        out.segmentIndex = 7;
    }

    ChWaypointTable table;
    bool onSegment = false;
    std::optional<ChTeleporter> teleporter;
};

// The query program's answer, scripted.
class ScriptedQuery : public RecordingQuery {
public:
    // Tells a wrong number of waypoints (-3207) from a waypoint that has no candidates (-3211).
    int32_t CheckQuery() override {
        ++checks;
        if (starts.size() != 1 || destinations.size() != 1) {
            return -3207;
        }
        return starts[0].empty() || destinations[0].empty() ? -3211 : 0;
    }
    int32_t CalcRoutePath() override { return pathCode; }
    int32_t GetResult(ChResultCell& triple, int32_t& /*status*/) override {
        triple = result;
        return 0;
    }
    int32_t GetPathLength() override { return static_cast<int32_t>(path.size()); }
    int32_t GetPathNode(int32_t index) override {
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        return index >= 0 && static_cast<size_t>(index) < path.size()
                   ? path[static_cast<size_t>(index)]
                   : -1;
    }

    int32_t checks = 0;
    int32_t pathCode = 0;
    // Distance, time in milliseconds and cost of a route that was found, so a test that leaves
    // this alone gets past the totals.
    ChResultCell result{1234, 1499, 77};
    std::vector<int32_t> path;
};

std::vector<uint16_t> Indexes(const std::vector<rtg::RouteElementId>& ids) {
    std::vector<uint16_t> out;
    for (const auto& id : ids) {
        out.push_back(id.index);
    }
    return out;
}

// The road 0 - 1 - 2 - 3 - 4 (links 0 to 3) with graph nodes 100, 102 and 104 at its even
// nodes.
class RouteAdapter : public ::testing::Test {
protected:
    RouteAdapter() {
        for (uint16_t k = 0; k < 4; ++k) {
            net.Add(k, static_cast<uint16_t>(k + 1));
        }
        mapper.graph = {{0, {100}}, {2, {102}}, {4, {104}}};
        request.m_nWaypointCount = 2;
        ChWaypointTable::Entry entry;
        entry.node = N(0);
        net.table.starts = {{entry}};
        entry.node = N(4);
        net.table.destinations = {{entry}};
    }

    // The adapter is new for each call but the response is not: after a failed run it can still
    // hold the route of an earlier one.
    int32_t Run(bool onlyTotals = false) {
        RouteCalculatorCHAdapter adapter(net, mapper, query, false, onlyTotals);
        return adapter.calcRoute(request, response);
    }

    RouteNetwork net;
    TableMapper mapper;
    ScriptedQuery query;
    rtg::C1To1RouteRequest request;
    rtg::C1To1RouteResponse response;
};

TEST_F(RouteAdapter, TotalsRoundTheTimeToSeconds) {
    // Half a second rounds up: 1499 ms become 1 s and 1500 ms become 2 s.
    for (const auto& [ms, seconds] :
         std::vector<std::pair<int32_t, int32_t>>{{1499, 1}, {1500, 2}, {0, 0}}) {
        query.result = ChResultCell{1234, ms, 77};
        ASSERT_EQ(Run(true), 0);
        ASSERT_TRUE(response.m_pRoute);
        EXPECT_EQ(response.m_pRoute->m_nTotalLength, 1234);
        EXPECT_EQ(response.m_pRoute->m_nTotalTime, seconds);
        EXPECT_EQ(response.m_pRoute->m_nRouteCost, 77);
        EXPECT_EQ(response.m_pRoute->NodeCount(), 0U);
        EXPECT_TRUE(response.m_pRoute->m_pSegments.empty());
    }
}

TEST_F(RouteAdapter, ThePathIsJoinedNodeToNodeThroughTheContractedNodes) {
    query.path = {100, 102, 104};
    request.m_bGeoNodeIDsWanted = true;
    ASSERT_EQ(Run(), 0);
    const rtg::CEngineRoute& route = *response.m_pRoute;
    EXPECT_EQ(Indexes(route.m_pNodeIDs), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(route.m_pSegments.size(), 4U);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const rtg::CRouteSegment& segment = route.m_pSegments[i];
        EXPECT_EQ(segment.id.index, i); // link i joins node i and node i + 1
        // Costs rise by 10 from link to link, so swapped segments would show.
        EXPECT_EQ(segment.cost, static_cast<int32_t>(10 * (i + 1)));
        EXPECT_EQ(segment.time, 1);
        EXPECT_EQ(segment.length, 100);
        EXPECT_EQ(segment.speed, 50 + i);
        // The first segment has 0x08 and the last 0x10 on top of the road bit: 0x09, 0x01, 0x01,
        // 0x11.
        const uint8_t ends = (i == 0 ? 0x08 : 0) | (i == 3 ? 0x10 : 0);
        EXPECT_EQ(segment.flags, 0x01 | ends);
    }
    EXPECT_EQ(route.m_pGeoNodeIDs.size(), 5U);
    EXPECT_EQ(route.m_pGeoNodeIDs[4].n, 4);
    ASSERT_EQ(route.m_RouteLinks.size(), 2U);
    // The start lies on the first segment and the destination on the last.
    EXPECT_EQ(route.m_RouteLinks[0].segmentIndex, 0);
    EXPECT_EQ(route.m_RouteLinks[1].approachCost, 100);
    EXPECT_EQ(route.m_RouteLinks[1].segmentIndex, 3);
}

TEST_F(RouteAdapter, PartlyDrivenEndSegmentsAddTheirFarNodes) {
    // The start lies on link 0 at 60 m from node 1, the destination on link 2 at 30 m from
    // node 3 (position 1 there); both sides reach graph node 102 through their walks.
    ChWaypointTable::Entry start;
    start.node = N(1);
    start.onSegment = true;
    start.segmentPosition = 0;
    start.partLength = 60;
    start.description = 1;
    // The copy keeps onSegment set, so the destination is a partly driven segment too.
    ChWaypointTable::Entry dest = start;
    dest.node = N(3);
    dest.segmentPosition = 1;
    dest.partLength = 30;
    dest.description = 0;
    net.table.starts = {{start}};
    net.table.destinations = {{dest}};
    // One graph node is enough: the start's walk leads from node 1 to it and the destination's
    // side goes on from it to node 3.
    query.path = {102};
    ASSERT_EQ(Run(), 0);
    const rtg::CEngineRoute& route = *response.m_pRoute;
    EXPECT_EQ(Indexes(route.m_pNodeIDs), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(route.m_pSegments[0].length, 60);
    EXPECT_EQ(route.m_pSegments[0].time, 1); // 600 ms
    EXPECT_EQ(route.m_pSegments[1].length, 100);
    // The destination's 30 m are the fourth segment, between nodes 3 and 4, not a whole link of
    // 100 m.
    EXPECT_EQ(route.m_pSegments[3].length, 30);
    EXPECT_EQ(route.m_RouteLinks[0].approachCost, 1);
}

TEST_F(RouteAdapter, TeleportersJoinNodesWithoutARoad) {
    // Node 5 gets a graph node but no link, so the step from 100 to 105 fails until the network
    // offers a teleporter.
    mapper.graph[5] = {105};
    net.table.destinations[0][0].node = N(5);
    query.path = {100, 105};
    EXPECT_EQ(Run(), chcode::PathFailed);
    ChTeleporter free;
    free.id = rtg::RouteElementId{49, 7, 900};
    net.teleporter = free;
    ASSERT_EQ(Run(), 0);
    const rtg::CRouteSegment& segment = response.m_pRoute->m_pSegments.at(0);
    EXPECT_EQ(segment.id.index, 900);
    // The mask leaves out the bits for the route's ends, 0x08 and 0x10; of the low three, a free
    // teleporter has 0x04 where a road has 0x01.
    EXPECT_EQ(segment.flags & 0x07, 0x04);
    EXPECT_EQ(segment.cost, 1);
    EXPECT_EQ(segment.time, 0);
    ChTeleporter ferry = free;
    ferry.charged = true;
    ferry.length = 5000;
    ferry.time = 1800;
    ferry.cost = 4000;
    ferry.typeBits = 1;
    net.teleporter = ferry;
    ASSERT_EQ(Run(), 0);
    const rtg::CRouteSegment& charged = response.m_pRoute->m_pSegments.at(0);
    // A charged one has 0x02 instead, and its type bits sit at the top of the byte: 1 becomes
    // 0x40.
    EXPECT_EQ(charged.flags & 0xC7, 0x02 | 0x40);
    // The teleporter's time is taken as it is, in seconds, without the division by 1000 that link
    // times get.
    EXPECT_EQ(std::make_tuple(charged.length, charged.time, charged.cost),
              std::make_tuple(uint16_t{5000}, 1800, 4000));
    ferry.usable = false;
    net.teleporter = ferry;
    EXPECT_EQ(Run(), chcode::PathFailed);
    // The failed run leaves the previous route in the response, here the ferry's.
    EXPECT_EQ(response.m_pRoute->m_pSegments.at(0).cost, 4000);
}

TEST_F(RouteAdapter, RefusalsAndFailures) {
    request.m_nWaypointCount = 3;
    EXPECT_EQ(Run(), -3207);
    // The waypoint count is refused before the query is asked anything.
    EXPECT_EQ(query.checks, 0);
    request.m_nWaypointCount = 2;
    // An empty result path.
    EXPECT_EQ(Run(), chcode::PathFailed);
    // No route.
    query.result = ChResultCell{};
    // Emptied first, so that the check below shows that this run made no route.
    response.m_pRoute.reset();
    EXPECT_EQ(Run(), -3211);
    EXPECT_FALSE(response.m_pRoute);
    // A failed exchange.
    query.pathCode = -3284;
    // The result is still the empty one, so the failed exchange's code takes precedence over
    // -3211.
    EXPECT_EQ(Run(), -3284);
    // A destination on the start's segment, and one that the start's walk passes.
    query.pathCode = 0;
    net.onSegment = true;
    EXPECT_EQ(Run(), -3285);
    net.onSegment = false;
    // Node 1 is not in the graph, so the start has to walk and meets destination 0, registered at
    // node 2.
    net.table.starts[0][0].node = N(1);
    net.table.AddDestinationAt(N(2), {0, -1, 0, 0, 0});
    EXPECT_EQ(Run(), -3285);
    // A side without candidates.
    net.table = ChWaypointTable{};
    // Each side keeps one waypoint with an empty candidate list; with no waypoint at all
    // CheckQuery would answer -3207.
    net.table.starts = {{}};
    net.table.destinations = {{}};
    EXPECT_EQ(Run(), -3211);
}

} // namespace
} // namespace kx
