// The route lister on a generated network's routing files: a walk over links listed from the
// tiles of the map data set given to Init has its polygon through the walk's nodes, the links'
// classes and flags, and the waypoints' totals.

#include "routing/engine/lister/NetAccessListerNetwork.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/lister/RouteListerImpl.h"
#include "testing/builders/GeneratedRoutingFiles.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace rtg;
using namespace rtg::lister;

// Builds routes by hand from a generated network and runs them through the lister, then compares
// the listed segments, points and totals with the network's own edges and nodes. The generated
// files tell under which tile and index each edge was stored, which is how a route segment names
// its link. The lister has to be bound to the map data set with Init before Calc. The first test
// lists one walk of several links, the second lists single links in both directions.
TEST(NetAccessListerNetwork, WalkOverGeneratedLinks) {
    const fixtures::GeneratedNetwork network =
        fixtures::GenerateRoadNetwork({.seed = 5, .nodeCount = 400});
    rtgtest::GeneratedRoutingFiles files(network);

    // A walk of up to 15 links, never back over a node.
    std::map<uint32_t, std::vector<uint32_t>> incident;
    // Each link is entered at both of its end nodes so that the walk can take it either way;
    // ferries and other connections are left out.
    for (uint32_t e = 0; e < network.edges.size(); ++e) {
        if (network.edges[e].kind == fixtures::edgekind::Link) {
            incident[network.edges[e].from].push_back(e);
            incident[network.edges[e].to].push_back(e);
        }
    }
    std::vector<uint32_t> nodes{network.edges[0].from};
    std::vector<uint32_t> edges;
    std::set<uint32_t> seen{nodes[0]};
    while (edges.size() < 15) {
        bool moved = false;
        for (const uint32_t e : incident[nodes.back()]) {
            const fixtures::GeneratedEdge& edge = network.edges[e];
            const uint32_t next = edge.from == nodes.back() ? edge.to : edge.from;
            // The insertion doubles as the test for a new node: it fails for one already passed,
            // and the next link is tried. Edge k therefore joins nodes k and k + 1.
            if (seen.insert(next).second) {
                edges.push_back(e);
                nodes.push_back(next);
                moved = true;
                break;
            }
        }
        if (!moved) {
            break;
        }
    }
    // The walk takes the first fresh neighbour and never backs up, so it can end early at a dead
    // end; fewer than three links would test too little.
    ASSERT_GE(edges.size(), 3U);

    auto route = std::make_unique<CEngineRoute>();
    route->SetNodeCount(static_cast<uint32_t>(nodes.size()), true, true);
    int32_t totalLength = 0;
    for (size_t k = 0; k < edges.size(); ++k) {
        const fixtures::GeneratedEdge& edge = network.edges[edges[k]];
        const fixtures::GeneratedNode& home = network.nodes[edge.from];
        CRouteSegment& segment = route->m_pSegments[k];
        // Stored() runs parallel to the network's edges, and the country is that of the edge's
        // first node, whichever way the walk passes it.
        segment.id = {home.country, files.Stored()[edges[k]].tile, files.Stored()[edges[k]].index};
        // Along is set when the walk enters the link at its stored first node; otherwise the link
        // is driven against its stored direction.
        segment.flags = edge.from == nodes[k] ? segmentflag::Along : 0;
        segment.length = static_cast<uint16_t>(edge.length);
        segment.time = 7;
        // Sums the segment's own length, after the narrowing to 16 bits, so that it matches what
        // the lister is given.
        totalLength += segment.length;
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
        const fixtures::GeneratedNode& node = network.nodes[nodes[k]];
        route->m_pNodeIDs[k] = {node.country, node.tile, node.index};
    }
    route->m_pGeoNodeIDs.clear();
    route->m_RouteLinks.assign(2, CRouteLink{});
    // The last of the two route links points at the final segment: index 14 for a walk of 15
    // links.
    route->m_RouteLinks[1].segmentIndex = static_cast<int32_t>(edges.size()) - 1;

    C1To1RouteResponse routed;
    routed.m_pRoute = std::move(route);
    RouteListRequest request;
    // The request only points at the response, which owns the route, so both must live until Calc
    // returns.
    request.route = &routed;
    CRouteListerImpl lister;
    // The routing files come without level-1 map data: a warning, and listing still works.
    ASSERT_EQ(lister.Init(&files.Set()), kListerLevel1Missing);
    CRouteListResponse response;
    ASSERT_EQ(lister.Calc(&request, &response), 0);

    ASSERT_EQ(response.segments.size(), edges.size());
    // One point per node, thus one more than there are segments, with no further shape points
    // between them.
    ASSERT_EQ(response.points.size(), nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
        const fixtures::GeneratedNode& node = network.nodes[nodes[k]];
        EXPECT_EQ(response.points[k], (GridPoint{node.x, node.y})) << k;
    }
    for (size_t k = 0; k < edges.size(); ++k) {
        const fixtures::GeneratedEdge& edge = network.edges[edges[k]];
        EXPECT_EQ(response.segments[k].networkClass, edge.networkClass) << k;
        EXPECT_EQ((response.segments[k].attributes.flags & segmentbit::Urban) != 0,
                  (edge.flagWord & 0x0800) != 0)
            << k;
        // The link's keyed flags (residents' trucks, delivery, emergency, winter) in bits 24-30.
        EXPECT_EQ((response.segments[k].attributes.flags >> 24) & 0x7FU, edge.restrictionBits) << k;
    }
    EXPECT_EQ(response.waypoints.back().length, totalLength);
    // Every segment was given a time of 7, so 15 links would total 105.
    EXPECT_EQ(response.waypoints.back().time, 7 * static_cast<int32_t>(edges.size()));
}

// Links with keyed flags, one of each flag value the network holds, each listed as a route of
// its own: the listed segment carries the link's flags in bits 24-30, in either direction.
TEST(NetAccessListerNetwork, KeyedFlagsOfALinkReachItsListedSegment) {
    const fixtures::GeneratedNetwork network =
        fixtures::GenerateRoadNetwork({.seed = 5, .nodeCount = 400});
    rtgtest::GeneratedRoutingFiles files(network);
    CRouteListerImpl lister;
    ASSERT_EQ(lister.Init(&files.Set()), kListerLevel1Missing);
    std::set<uint8_t> values;
    for (uint32_t e = 0; e < network.edges.size(); ++e) {
        const fixtures::GeneratedEdge& edge = network.edges[e];
        // The order of the tests matters: the insertion comes last, so a flag value is used up
        // only by a link that is really listed, and later links with the same value are skipped.
        if (edge.kind != fixtures::edgekind::Link || edge.restrictionBits == 0 ||
            !values.insert(edge.restrictionBits).second) {
            continue;
        }
        for (const bool along : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "edge " << e << (along ? " along" : " against"));
            auto route = std::make_unique<CEngineRoute>();
            route->SetNodeCount(2, true, false);
            CRouteSegment& segment = route->m_pSegments[0];
            segment.id = {network.nodes[edge.from].country, files.Stored()[e].tile,
                          files.Stored()[e].index};
            segment.flags = along ? segmentflag::Along : 0;
            segment.length = static_cast<uint16_t>(edge.length);
            for (size_t k = 0; k < 2; ++k) {
                // Puts the end nodes in driving order: along gives from, to; against gives to,
                // from.
                const fixtures::GeneratedNode& node =
                    network.nodes[(k == 0) == along ? edge.from : edge.to];
                route->m_pNodeIDs[k] = {node.country, node.tile, node.index};
            }
            route->m_RouteLinks.assign(2, CRouteLink{});
            C1To1RouteResponse routed;
            routed.m_pRoute = std::move(route);
            RouteListRequest request;
            request.route = &routed;
            CRouteListResponse response;
            // The same lister serves all these routes after a single Init, while the request and
            // response are new for each.
            ASSERT_EQ(lister.Calc(&request, &response), 0);
            ASSERT_EQ(response.segments.size(), 1U);
            // Shifting by 24 and masking with 0x7F leaves out bit 31; flags of 0x05000000, for
            // example, give 0x05.
            EXPECT_EQ((response.segments[0].attributes.flags >> 24) & 0x7FU, edge.restrictionBits);
        }
    }
    // Without this the test would also pass on a network where the loop skipped every edge.
    EXPECT_GE(values.size(), 2U) << "the network holds links with keyed flags";
}

} // namespace
