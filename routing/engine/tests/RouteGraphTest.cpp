// The route graph of a calculated route on generated networks: the route's own segments
// ("BASE") and the corridor searched backward from the destination ("DEPSUCC"), held against
// the route itself and the reference Dijkstra.

#include "routing/engine/RouteGraph.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/OneToManySearch.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/GeneratedRoutingFiles.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using fixtures::GeneratedNetwork;
using fixtures::GeneratedNode;
using rtg::CEngineRoute;
using rtg::CRouteGraph;
using rtg::CRouteGraphExtNode;
using rtg::CRouteGraphParameter;
using rtg::RouterParameter;
namespace routegraph = rtg::routegraph;

CUniqueID IdOf(const GeneratedNode& node) {
    return CUniqueID(node.country, node.tile, node.index);
}

// A waypoint tied to exactly one route node. Routes use it for both ends, start included, and the
// graph builder takes it as the destination.
CLinkDesc NodeWaypoint(const GeneratedNode& node) {
    CLinkDesc waypoint;
    waypoint.m_nWaypointType = 2;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = IdOf(node);
    return waypoint;
}

// Settings under which the router's routes can be held against the reference Dijkstra. Banned
// turns are off; the last test switches them on for its second check.
RouterParameter Exact() {
    RouterParameter r;
    r.RoutingMode = 0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

// Only the method and the scopes are set, so the corridor stays empty until a test sets one of its
// parameters. Reasons found in a graph can then be traced to that parameter.
CRouteGraphParameter DepSucc() {
    CRouteGraphParameter p;
    p.GenMethod = CRouteGraphParameter::kDepSucc;
    for (int16_t& scope : p.CategoryScope) {
        scope = -1;
    }
    return p;
}

using NodeTuple = std::tuple<uint16_t, uint32_t, uint16_t>;
// An ordered form of an id, as the maps below need for their keys.
NodeTuple T(const CUniqueID& id) {
    return {id.code, id.number, id.index};
}

class RouteGraphTest : public ::testing::Test {
protected:
    // The fixed seed gives each test the same network. A failed assertion in here skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        m_network = fixtures::GenerateRoadNetwork({.seed = 78133, .nodeCount = 1500});
        m_files = std::make_unique<rtgtest::GeneratedRoutingFiles>(m_network);
        ASSERT_EQ(m_router.Init(&m_files->Set()), 0);
        ASSERT_EQ(m_router.SetParams(Exact()), 0);
        // The way back from an id found in a graph to the node number the reference search works
        // with.
        for (uint32_t i = 0; i < m_network.nodes.size(); ++i) {
            m_byId[T(IdOf(m_network.nodes[i]))] = i;
        }
        for (const fixtures::GeneratedEdge& e : m_network.edges) {
            // An edge is entered under both directions, and of parallel edges the shortest stays:
            // with 120 m and 90 m between the same nodes, the first is inserted and the minimum
            // then makes it 90.
            for (const auto& key : {std::pair{e.from, e.to}, std::pair{e.to, e.from}}) {
                const auto [it, added] = m_lengths.try_emplace(key, int32_t(e.length));
                it->second = std::min(it->second, int32_t(e.length));
            }
        }
    }
    void TearDown() override { m_router.Exit(); }

    // A route between two node numbers; false when none was found.
    bool Route(uint32_t from, uint32_t to, CEngineRoute& route) {
        // A route of two nodes counts as none too, so callers have at least two segments to look
        // at. The route may have been filled even when this returns false.
        const rtg::Continuation none;
        return m_router.Calc1To1Intern(none, NodeWaypoint(m_network.nodes[from]), none,
                                       NodeWaypoint(m_network.nodes[to]), route, {}) == 0 &&
               route.NodeCount() >= 3;
    }
    // Routes between seeded pairs of nodes at least a few segments apart.
    std::vector<std::pair<uint32_t, uint32_t>> Pairs(uint32_t count, uint32_t seed) {
        // At most 50 attempts per wanted pair, so fewer pairs than asked for can come back, even
        // none; callers check for that before their loops. The upper limit of 59 nodes keeps the
        // searches short.
        std::mt19937 random(seed);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t attempt = 0; attempt < 50 * count && pairs.size() < count; ++attempt) {
            const uint32_t a = pick(random);
            const uint32_t b = pick(random);
            CEngineRoute route;
            if (a != b && Route(a, b, route) && route.NodeCount() >= 6 && route.NodeCount() < 60) {
                pairs.emplace_back(a, b);
            }
        }
        return pairs;
    }
    // An unknown id gives UINT32_MAX, which is no valid index, so callers test for it before they
    // use the number.
    uint32_t NodeNumber(const CUniqueID& id) const {
        const auto it = m_byId.find(T(id));
        return it == m_byId.end() ? UINT32_MAX : it->second;
    }

    GeneratedNetwork m_network;
    std::unique_ptr<rtgtest::GeneratedRoutingFiles> m_files;
    // The router holds a pointer to the map set in m_files. It is declared after it and so
    // destroyed first, and TearDown has called Exit by then.
    rtg::CRouterImpl m_router;
    std::map<NodeTuple, uint32_t> m_byId;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> m_lengths; // shortest edge of a node pair
};

CUniqueID NodeId(const CEngineRoute& route, uint32_t i) {
    const rtg::RouteElementId& e = route.m_pNodeIDs[i];
    return CUniqueID(e.country, e.tile, e.index);
}

TEST_F(RouteGraphTest, RefusedMethodsAndMissingInput) {
    const auto pairs = Pairs(1, 1);
    ASSERT_EQ(pairs.size(), 1U);
    CEngineRoute route;
    ASSERT_TRUE(Route(pairs[0].first, pairs[0].second, route));
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[pairs[0].second]);
    CRouteGraph graph;
    // The full method is refused just like numbers that name no method, and with another code than
    // missing input.
    for (const int32_t method : {CRouteGraphParameter::kFull, 7, -1}) {
        CRouteGraphParameter p;
        p.GenMethod = method;
        EXPECT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &graph), -3280) << method;
    }
    CRouteGraphParameter p;
    EXPECT_EQ(m_router.BuildRouteGraph(nullptr, &destination, &p, &graph), -3231);
    EXPECT_EQ(m_router.BuildRouteGraph(&route, nullptr, &p, &graph), -3231);
    EXPECT_EQ(m_router.BuildRouteGraph(&route, &destination, nullptr, &graph), -3231);
    EXPECT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, nullptr), -3231);

    // A route shorter than the minimum gets no graph; the output stays as it was.
    graph.m_Elements.resize(3);
    p.MinDist = route.m_nTotalLength + 1;
    EXPECT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &graph), 0);
    EXPECT_EQ(graph.m_Elements.size(), 3U);
    // The limit itself is long enough: for a route of 1000 m a minimum of 1001 gives no graph and
    // 1000 gives one. The new graph replaces the three marks and is not added to them.
    p.MinDist = route.m_nTotalLength;
    EXPECT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &graph), 0);
    EXPECT_EQ(graph.m_Elements.size(), route.NodeCount() - 1);
}

// "BASE": one element per route segment from the destination end back to the start, each
// with the sums of the segments from its own to the destination.
TEST_F(RouteGraphTest, BaseListsTheRouteBackwards) {
    const auto pairs = Pairs(5, 2);
    ASSERT_FALSE(pairs.empty());
    for (const auto& [a, b] : pairs) {
        CEngineRoute route;
        ASSERT_TRUE(Route(a, b, route));
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[b]);
        CRouteGraphParameter p;
        CRouteGraph graph;
        ASSERT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &graph), 0);
        const uint32_t n = route.NodeCount();
        ASSERT_EQ(graph.m_Elements.size(), n - 1);
        int32_t time = 0;
        int32_t length = 0;
        for (uint32_t k = 0; k < n - 1; ++k) {
            const CRouteGraphExtNode& e = graph.m_Elements[k];
            // Element k ends at node i. With six nodes, element 0 is segment 4 from node 4 to node
            // 5 at the destination, and element 4 is segment 0 from node 0 to node 1.
            const uint32_t i = n - 1 - k;
            const rtg::CRouteSegment& s = route.m_pSegments[i - 1];
            // The sums include the element's own segment, so they are the cost from the node
            // before it, not from the node it leads to.
            time += s.time;
            length += s.length;
            EXPECT_EQ(e.m_NodeBefore, NodeId(route, i - 1));
            EXPECT_EQ(e.m_Node, NodeId(route, i));
            EXPECT_EQ(e.m_PrevSegment, CUniqueID(s.id.country, s.id.tile, s.id.index));
            EXPECT_EQ(e.m_nPrevDirection, (s.flags & rtg::segmentflag::Along) != 0 ? 1 : 0);
            EXPECT_EQ(e.m_nSegmentTime, s.time);
            EXPECT_EQ(e.m_nTimeToDest, time);
            EXPECT_EQ(e.m_nDistanceToDest, length);
            EXPECT_EQ(e.m_nFlags, routegraph::TreeSuccessor | routegraph::ReasonRoute);
            // Only the first element, at the destination, has no successor; the others continue
            // over the element listed just before them.
            EXPECT_EQ(e.m_bHasNext, k > 0);
            EXPECT_EQ(e.m_nStatus,
                      k == 0 ? routegraph::StatusDestination : routegraph::StatusOrdinary);
            if (k > 0) {
                EXPECT_EQ(e.m_NodeAfter, NodeId(route, i + 1));
                EXPECT_EQ(e.m_NextSegment, graph.m_Elements[k - 1].m_PrevSegment);
            }
        }
        ASSERT_TRUE(graph.m_bHasEntry);
        EXPECT_EQ(graph.m_Entry.m_NodeBefore, NodeId(route, 0));
        // The entry is the piece leaving the route's first node, so its remaining time must be
        // that of the whole route.
        EXPECT_EQ(graph.m_Entry.m_nTimeToDest, route.m_nTotalTime);
    }
}

// A route of two nodes, and routes that turn back on a segment once or twice in a row.
TEST_F(RouteGraphTest, BaseShortRoutesAndUTurnPoints) {
    const auto make = [](const std::vector<uint32_t>& nodes) {
        CEngineRoute route;
        route.SetNodeCount(static_cast<uint32_t>(nodes.size()), true, false);
        for (size_t i = 0; i < nodes.size(); ++i) {
            route.m_pNodeIDs[i] = rtg::RouteElementId{1, 7, static_cast<uint16_t>(nodes[i])};
        }
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            // The lower node number names the segment, so 1 to 2 and 2 to 1 are the same segment.
            // In the route 1, 2, 1, 3 the last piece gets id 1 as well, so the statuses expected
            // below cannot follow from equal segment ids alone; the nodes decide.
            const uint32_t lo = std::min(nodes[i], nodes[i + 1]);
            route.m_pSegments[i].id = rtg::RouteElementId{1, 7, static_cast<uint16_t>(lo)};
            route.m_pSegments[i].time = 10;
            route.m_pSegments[i].length = 100;
            route.m_nTotalLength += 100;
        }
        return route;
    };
    // No link at all: the base method takes the whole graph from the route, and the destination
    // only has to be there.
    const CLinkDesc destination;
    CRouteGraphParameter p;
    CRouteGraph graph;
    const CEngineRoute two = make({1, 2});
    ASSERT_EQ(m_router.BuildRouteGraph(&two, &destination, &p, &graph), 0);
    ASSERT_EQ(graph.m_Elements.size(), 1U);
    EXPECT_EQ(graph.m_Elements[0].m_nStatus, routegraph::StatusDestination);
    EXPECT_FALSE(graph.m_Elements[0].m_bHasNext);
    EXPECT_TRUE(graph.m_bHasEntry);

    const CEngineRoute back = make({1, 2, 1, 3});
    ASSERT_EQ(m_router.BuildRouteGraph(&back, &destination, &p, &graph), 0);
    ASSERT_EQ(graph.m_Elements.size(), 3U);
    // 1 -> 3 at the destination, 2 -> 1 on to 3, and 1 -> 2 turning back to 1.
    EXPECT_EQ(graph.m_Elements[1].m_nStatus, routegraph::StatusOrdinary);
    EXPECT_EQ(graph.m_Elements[2].m_nStatus, routegraph::StatusUTurn);
    EXPECT_EQ(graph.m_Elements[2].m_Node, CUniqueID(1, 7, 2));
    EXPECT_EQ(graph.m_Elements[2].m_NodeAfter, CUniqueID(1, 7, 1));

    // Turning at 2 and at once again at 1 is refused with the code for missing input, while a
    // single turn is described by the element's status.
    const CEngineRoute twice = make({1, 2, 1, 2, 3});
    EXPECT_EQ(m_router.BuildRouteGraph(&twice, &destination, &p, &graph), -3231);
}

// Follows the elements from the entry to the destination over their successors.
int32_t ChainLength(const CRouteGraph& graph, const CRouteGraphExtNode& from) {
    // The key is the directed pair of nodes, so both directions of a segment can be told apart and
    // a turn back can be followed. The starting element need not be in the list itself, which
    // allows the graph's entry to be passed.
    std::map<std::pair<NodeTuple, NodeTuple>, const CRouteGraphExtNode*> byNodes;
    for (const CRouteGraphExtNode& e : graph.m_Elements) {
        byNodes[{T(e.m_NodeBefore), T(e.m_Node)}] = &e;
    }
    const CRouteGraphExtNode* e = &from;
    // A way without a loop uses each element at most once, so more steps than elements means a
    // circle, reported as -1 like a missing successor. A terminal element gives 0, and a route of
    // six nodes has five elements and gives 4.
    for (int32_t steps = 0; steps <= static_cast<int32_t>(graph.m_Elements.size()); ++steps) {
        if (!e->m_bHasNext) {
            return steps;
        }
        const auto it = byNodes.find({T(e->m_Node), T(e->m_NodeAfter)});
        if (it == byNodes.end()) {
            return -1;
        }
        e = it->second;
    }
    return -1;
}

// With every corridor parameter 0 the backward search still runs over the route's nodes and
// the graph holds the route's segments, each continuing along the route, with the route's
// remaining distance; the router's settings are as before afterwards.
TEST_F(RouteGraphTest, DepSuccWithoutCorridorFollowsTheRoute) {
    const auto pairs = Pairs(6, 3);
    ASSERT_FALSE(pairs.empty());
    // Taken before the first build to compare with afterwards: the backward search runs in another
    // direction than the caller may have set, and that must not stay.
    rtg::C1ToNRoutingParam oneToMany;
    ASSERT_EQ(m_router.Get1ToNParams(oneToMany), 0);
    for (const auto& [a, b] : pairs) {
        CEngineRoute route;
        ASSERT_TRUE(Route(a, b, route));
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[b]);
        const CRouteGraphParameter p = DepSucc();
        CRouteGraph graph;
        ASSERT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &graph), 0);
        const uint32_t n = route.NodeCount();
        ASSERT_EQ(graph.m_Elements.size(), n - 1);
        // The node before is enough as a key here: the graph has one element per route segment,
        // and the loop below must find one for each node but the last.
        std::map<NodeTuple, const CRouteGraphExtNode*> byNode;
        for (const CRouteGraphExtNode& e : graph.m_Elements) {
            byNode[T(e.m_NodeBefore)] = &e;
        }
        int32_t remaining = route.m_nTotalLength;
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const auto it = byNode.find(T(NodeId(route, i)));
            ASSERT_NE(it, byNode.end()) << i;
            const CRouteGraphExtNode& e = *it->second;
            EXPECT_EQ(e.m_Node, NodeId(route, i + 1));
            EXPECT_EQ(e.m_nDistanceToDest, remaining) << i;
            // The lower seven bits hold the reasons for which a segment was collected. The route
            // must be the only one, since no crawl ran; the tree successor bit lies outside this
            // mask and is checked by itself.
            EXPECT_EQ(e.m_nFlags & 0x7F, routegraph::ReasonRoute);
            EXPECT_NE(e.m_nFlags & routegraph::TreeSuccessor, 0);
            // The last segment, i = n - 2, ends at the destination and has no node after it.
            if (i + 2 < n) {
                EXPECT_EQ(e.m_NodeAfter, NodeId(route, i + 2));
                EXPECT_EQ(e.m_nStatus, routegraph::StatusOrdinary);
            } else {
                EXPECT_EQ(e.m_nStatus, routegraph::StatusDestination);
                EXPECT_FALSE(e.m_bHasNext);
            }
            remaining -= route.m_pSegments[i].length;
        }
        ASSERT_TRUE(graph.m_bHasEntry);
        EXPECT_EQ(graph.m_Entry.m_NodeBefore, NodeId(route, 0));
        // The entry is the first of n - 1 elements, and going from one to the next takes one step
        // less.
        EXPECT_EQ(ChainLength(graph, graph.m_Entry), static_cast<int32_t>(n - 2));
    }
    RouterParameter after;
    m_router.GetParams(after);
    EXPECT_EQ(after.RoutingMode, 0);
    EXPECT_EQ(after.NetworkClassLevellingScope[7], -1);
    rtg::C1ToNRoutingParam oneAfter;
    m_router.Get1ToNParams(oneAfter);
    EXPECT_EQ(oneAfter.RoutingDir, oneToMany.RoutingDir);
    // The corridor data belong to a builder that no longer exists, so the search must not keep its
    // pointer.
    EXPECT_EQ(m_router.OneToMany().corridor, nullptr);
}

// With crawls around the route and its ends every collected segment carries the bits of its
// steps; every element's way leads to the destination, and an element that follows the search
// tree has the reference's shortest distance from its node to the destination.
TEST_F(RouteGraphTest, DepSuccCorridorAgreesWithTheReference) {
    const auto pairs = Pairs(4, 4);
    ASSERT_FALSE(pairs.empty());
    RouterParameter r;
    m_router.GetParams(r);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(r);
    for (const auto& [a, b] : pairs) {
        CEngineRoute route;
        ASSERT_TRUE(Route(a, b, route));
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[b]);
        CRouteGraphParameter p = DepSucc();
        // Four parameters for three crawls: one around the start, one around the destination, and
        // one along the route whose width applies as far as the horizon, here the route's whole
        // length.
        p.TimeStartCorr = 60;
        p.TimeDestCorr = 60;
        p.Horizon = route.m_nTotalLength;
        p.CorridorWidth = 20;
        CRouteGraph graph;
        rtg::CRouteGraphParameter copy = p;
        // The builder is used directly because BuildRouteGraph hands out only the finished graph,
        // while this test also looks at the reasons collected for each segment.
        rtg::RouteGraphBuilder builder(m_router, route, destination, copy, graph);
        m_router.TravelTimes().Bind(&m_router.Params(), m_router.Layer());
        ASSERT_EQ(builder.Run(), 0);
        EXPECT_GT(graph.m_Elements.size(), route.NodeCount() - 1);
        // The reasons of all segments together must be exactly these four: each crawl reached
        // something, and no geometric reason appears, as no radius was set.
        uint16_t seen = 0;
        for (const auto& [key, record] : builder.Corridor().reachedSegments) {
            seen |= static_cast<uint16_t>(record[0] & 0x7F);
        }
        EXPECT_EQ(seen, routegraph::ReasonRoute | routegraph::ReasonTimeStart |
                            routegraph::ReasonTimeDestination | routegraph::ReasonCorridor);
        int32_t compared = 0;
        for (const CRouteGraphExtNode& e : graph.m_Elements) {
            EXPECT_GE(ChainLength(graph, e), 0);
            // A terminal element has no way on to compare, and one that leaves the search tree
            // need not continue on the shortest way.
            if (!e.m_bHasNext || (e.m_nFlags & routegraph::TreeSuccessor) == 0) {
                continue;
            }
            const uint32_t v = NodeNumber(e.m_Node);
            ASSERT_NE(v, UINT32_MAX);
            const fixtures::ReferencePath path =
                fixtures::ReferenceShortestPath(m_network, reference, {{v, 0}}, {{b, 0}}, false);
            ASSERT_TRUE(path.found);
            // Several paths of equal cost may differ in length, so the router may rightly have
            // taken another one than the reference.
            if (!path.unique) {
                continue;
            }
            // The element's distance less its own segment is the way on from its node.
            const uint32_t u = NodeNumber(e.m_NodeBefore);
            const auto edge = m_lengths.find({u, v});
            ASSERT_NE(edge, m_lengths.end());
            // With 1500 m left and an own segment of 300 m, the reference must find 1200 m from
            // the segment's far node to the destination.
            EXPECT_EQ(e.m_nDistanceToDest - edge->second, path.length);
            ++compared;
        }
        // The conditions above skip elements; this makes sure that some were left to compare.
        EXPECT_GT(compared, 0);
    }
}

// Every element, the terminal ones too, tells whether all the other open exits of its node lie
// in the graph: with a wide crawl around the destination its node's exits all do.
TEST_F(RouteGraphTest, EveryElementTellsWhetherAllExitsAreInTheGraph) {
    const RtgMapData& set = m_files->Set();
    // The corridor names nodes by country index, tile and index, while the graph's elements carry
    // the country code, so the code is looked up in the map set first.
    const auto key = [&set](const CUniqueID& id) {
        return rtg::CrawlNodeKey(set.FindCountryIndex(id.code), id.number, id.index);
    };
    const auto pairs = Pairs(3, 6);
    ASSERT_FALSE(pairs.empty());
    int32_t terminalWithAllExits = 0;
    for (const auto& [a, b] : pairs) {
        CEngineRoute route;
        ASSERT_TRUE(Route(a, b, route));
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[b]);
        CRouteGraphParameter p = DepSucc();
        p.TimeDestCorr = 600;
        CRouteGraph graph;
        rtg::RouteGraphBuilder builder(m_router, route, destination, p, graph);
        ASSERT_EQ(builder.Run(), 0);
        for (const CRouteGraphExtNode& e : graph.m_Elements) {
            // Asked again after the run, when the collected segments are complete. The builder
            // must still be alive for it, and its answer has to match the flag stored in the
            // element.
            const bool all = builder.AllExitsInGraph(key(e.m_NodeBefore), key(e.m_Node));
            EXPECT_EQ((e.m_nFlags & routegraph::AllExits) != 0, all) << e.m_nStatus;
            if (!e.m_bHasNext && all) {
                // Terminal elements have no successor and could easily be passed over when the
                // flag is set, so at least one with the flag must turn up.
                ++terminalWithAllExits;
            }
        }
    }
    EXPECT_GT(terminalWithAllExits, 0);
}

// "Status2Malus" above the blocking malus is used as the blocking malus.
TEST_F(RouteGraphTest, Status2MalusIsClamped) {
    const auto pairs = Pairs(2, 5);
    ASSERT_FALSE(pairs.empty());
    for (const auto& [a, b] : pairs) {
        CEngineRoute route;
        ASSERT_TRUE(Route(a, b, route));
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[b]);
        CRouteGraphParameter p = DepSucc();
        p.TimeDestCorr = 30;
        // Both values must lead to the same graph, element by element; a malus of 3000 used as it
        // stands could choose other successors or times.
        p.Status2Malus = 3000;
        CRouteGraph over;
        ASSERT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &over), 0);
        p.Status2Malus = 2501;
        CRouteGraph blocked;
        ASSERT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &blocked), 0);
        // The sizes must agree before the loop, which reads both lists with the index of the
        // first.
        ASSERT_EQ(over.m_Elements.size(), blocked.m_Elements.size());
        for (size_t i = 0; i < over.m_Elements.size(); ++i) {
            EXPECT_EQ(over.m_Elements[i].m_NodeAfter, blocked.m_Elements[i].m_NodeAfter);
            EXPECT_EQ(over.m_Elements[i].m_nTimeToDest, blocked.m_Elements[i].m_nTimeToDest);
        }
        // The malus is handed to the search for one build only and must be 0 again for the next
        // caller.
        EXPECT_EQ(m_router.OneToMany().corridorMalus, 0);
    }
}

// A route that turns back on a segment may leave it either way: both directions are in the
// graph, the one driven first continuing back over the segment.
TEST_F(RouteGraphTest, DepSuccRouteTurningBackKeepsBothDirections) {
    // A plain link with a length, bits 12 and 13 of the access word clear and the top bit of the
    // flag word clear. An access word of 0x2000 gives 2 after the shift and is refused.
    const auto open = [](const fixtures::GeneratedEdge& e) {
        return e.kind == fixtures::edgekind::Link && ((e.accessWord >> 12) & 3) == 0 &&
               (e.flagWord & 0x8000) == 0 && e.length > 0;
    };
    uint32_t first = UINT32_MAX;
    uint32_t second = UINT32_MAX;
    // Looks for two open links stored from the same node to different ends: a to b for the turn, a
    // to c for the way on. The numbers are set together, so a valid second one means that both are
    // valid.
    for (uint32_t i = 0; i < m_network.edges.size() && second == UINT32_MAX; ++i) {
        if (!open(m_network.edges[i])) {
            continue;
        }
        for (uint32_t j = 0; j < m_network.edges.size(); ++j) {
            const fixtures::GeneratedEdge& e = m_network.edges[j];
            if (j != i && open(e) && e.from == m_network.edges[i].from &&
                e.to != m_network.edges[i].to) {
                first = i;
                second = j;
                break;
            }
        }
    }
    ASSERT_NE(second, UINT32_MAX);
    const fixtures::GeneratedEdge& ab = m_network.edges[first];
    const fixtures::GeneratedEdge& ac = m_network.edges[second];
    // The route is a, b, a, c: the first link out and back, then the second one.
    const std::vector<uint32_t> nodes{ab.from, ab.to, ab.from, ac.to};
    const std::vector<uint32_t> edges{first, first, second};
    CEngineRoute route;
    route.SetNodeCount(4, true, false);
    for (uint32_t i = 0; i < 4; ++i) {
        const GeneratedNode& node = m_network.nodes[nodes[i]];
        route.m_pNodeIDs[i] = rtg::RouteElementId{node.country, node.tile, node.index};
    }
    for (uint32_t i = 0; i < 3; ++i) {
        // The files number their segments themselves, so tile and index are taken from the stored
        // edge, not from its place in the network.
        const fixtures::StoredEdge& stored = m_files->Stored()[edges[i]];
        rtg::CRouteSegment& segment = route.m_pSegments[i];
        segment.id =
            rtg::RouteElementId{m_network.nodes[ab.from].country, stored.tile, stored.index};
        // The middle segment is the first link driven from b back to a, against the direction it
        // is stored in, so the flag for driving along it is missing.
        segment.flags = i == 1 ? 0 : rtg::segmentflag::Along;
        segment.length = static_cast<uint16_t>(m_network.edges[edges[i]].length);
        route.m_nTotalLength += segment.length;
    }
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[ac.to]);
    const CRouteGraphParameter p = DepSucc();
    CRouteGraph graph;
    ASSERT_EQ(m_router.BuildRouteGraph(&route, &destination, &p, &graph), 0);
    const CUniqueID a = IdOf(m_network.nodes[ab.from]);
    const CUniqueID b = IdOf(m_network.nodes[ab.to]);
    // Told apart by their nodes, since both elements lie on the same segment.
    const CRouteGraphExtNode* there = nullptr;
    const CRouteGraphExtNode* back = nullptr;
    for (const CRouteGraphExtNode& e : graph.m_Elements) {
        if (e.m_NodeBefore == a && e.m_Node == b) {
            there = &e;
        } else if (e.m_NodeBefore == b && e.m_Node == a) {
            back = &e;
        }
    }
    ASSERT_NE(there, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(there->m_NodeAfter, a);
    // The turn back costs the segment twice, then the shortest way on from a.
    RouterParameter r;
    m_router.GetParams(r);
    const fixtures::ReferencePath on = fixtures::ReferenceShortestPath(
        m_network, rtgtest::ReferenceOf(r), {{ab.from, 0}}, {{ac.to, 0}}, false);
    ASSERT_TRUE(on.found);
    // The way on from a is the reference's shortest one, which need not be the link to c that the
    // route drives. With 200 m for a to b and 500 m on from a, the way back has 700 m left and the
    // way there 900 m.
    EXPECT_EQ(back->m_nDistanceToDest, int32_t(ab.length + on.length));
    EXPECT_EQ(there->m_nDistanceToDest, int32_t(ab.length) + back->m_nDistanceToDest);
    ASSERT_TRUE(graph.m_bHasEntry);
    EXPECT_EQ(graph.m_Entry.m_NodeBefore, a);
}

// The geometric corridor around the first node takes every usable link whose line passes
// within the radius, in each unblocked direction, and nothing farther away.
TEST_F(RouteGraphTest, GeometricCorridorAroundTheFirstNode) {
    const auto pairs = Pairs(3, 6);
    ASSERT_FALSE(pairs.empty());
    constexpr int32_t kRadius = 400;
    for (const auto& [a, b] : pairs) {
        CEngineRoute route;
        ASSERT_TRUE(Route(a, b, route));
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[b]);
        CRouteGraphParameter p = DepSucc();
        // The only crawl in this test, so a segment can carry the geometric start reason or that
        // of the route, or both.
        p.GeoStartCorr = kRadius;
        CRouteGraph graph;
        rtg::RouteGraphBuilder builder(m_router, route, destination, p, graph);
        ASSERT_EQ(builder.Run(), 0);
        const GeneratedNode& centre = m_network.nodes[a];
        // Distance from the first node to the straight line between the link's ends. The foot of
        // the perpendicular is limited to the link, so beyond an end the end node counts, and a
        // link without extent is measured from its first node. The factor brings map units to the
        // unit of the radius: 400 is about 83 map units.
        const auto within = [&centre](const fixtures::GeneratedEdge& e, const GeneratedNetwork& n) {
            const GeneratedNode& u = n.nodes[e.from];
            const GeneratedNode& v = n.nodes[e.to];
            const double dx = v.x - u.x;
            const double dy = v.y - u.y;
            const double squared = dx * dx + dy * dy;
            double t = squared > 0 ? ((centre.x - u.x) * dx + (centre.y - u.y) * dy) / squared : 0;
            t = std::clamp(t, 0.0, 1.0);
            return std::hypot(centre.x - (u.x + t * dx), centre.y - (u.y + t * dy)) * 4.809543;
        };
        std::set<std::pair<uint32_t, uint32_t>> geometric;
        for (const auto& [key, record] : builder.Corridor().reachedSegments) {
            if ((record[0] & routegraph::ReasonGeoStart) != 0) {
                const auto id = [](uint64_t k, const RtgMapData& set) {
                    // Takes a corridor key apart: the country index above bit 48, the tile in the
                    // 32 bits from 16 on, the node index in the lowest 16. Tile 5 and index 3 in
                    // country 0 make 5 * 65536 + 3 = 327683, which splits into 5 and 3 again.
                    return CUniqueID(set.GetCountryCode(static_cast<uint16_t>(k >> 48)),
                                     static_cast<uint32_t>((k >> 16) & 0xFFFFFFFFU),
                                     static_cast<uint16_t>(k & 0xFFFFU));
                };
                geometric.emplace(NodeNumber(id(key.first, m_files->Set())),
                                  NodeNumber(id(key.second, m_files->Set())));
            }
        }
        EXPECT_FALSE(geometric.empty());
        for (const fixtures::GeneratedEdge& e : m_network.edges) {
            if (e.kind != fixtures::edgekind::Link) {
                continue;
            }
            // Either direction will do, because a one-way link is collected only the way it may be
            // driven.
            const bool listed = geometric.count({e.from, e.to}) + geometric.count({e.to, e.from});
            const double distance = within(e, m_network);
            if (listed) {
                // One unit of tolerance on both sides for rounding: a listed link may lie up to
                // 401 away, an open one left out must lie beyond 399. A closed link that is left
                // out proves nothing and is not checked.
                EXPECT_LE(distance, kRadius + 1.0);
            } else if (((e.accessWord >> 12) & 3) == 0 && (e.flagWord & 0x8000) == 0) {
                EXPECT_GT(distance, kRadius - 1.0) << e.from << " " << e.to;
            }
        }
    }
}

// With time-dependent costs on, the backward search runs towards the destination's arrival
// time: the departure advanced by the route's total time and taken as arrival time; both are
// the caller's again afterwards, and without time-dependent costs neither changes.
TEST_F(RouteGraphTest, BackwardSearchRunsTowardsTheArrivalTime) {
    const auto pairs = Pairs(1, 11);
    ASSERT_FALSE(pairs.empty());
    CEngineRoute route;
    ASSERT_TRUE(Route(pairs[0].first, pairs[0].second, route));
    ASSERT_GT(route.m_nTotalTime, 0);
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[pairs[0].second]);
    // A router of its own, as the test changes the caller's settings in each round.
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(&m_files->Set()), 0);
    for (const bool dynamic : {true, false}) {
        RouterParameter caller = Exact();
        caller.m_bEnableDynamic = dynamic;
        caller.m_nStartTime = 8 * 3600;
        ASSERT_EQ(router.SetParams(caller), 0);
        const CRouteGraphParameter parameters = DepSucc(); // the builder keeps a reference
        CRouteGraph graph;
        rtg::RouteGraphBuilder builder(router, route, destination, parameters, graph);
        ASSERT_EQ(builder.Run(), 0) << dynamic;
        // The parameters the search ran with are kept by the builder, since the router has its old
        // ones back by the time Run returns.
        ASSERT_TRUE(builder.SearchParameters().has_value()) << dynamic;
        const RouterParameter& searched = *builder.SearchParameters();
        EXPECT_EQ(searched.m_bEnableDynamic, dynamic);
        EXPECT_EQ(searched.m_bIsDestTime, dynamic);
        // Departure at 28800 s and a route of 600 s give an arrival at 29400 s. Without
        // time-dependent costs the clock does not matter, so the time stays a departure at 28800.
        EXPECT_EQ(searched.m_nStartTime, dynamic ? 8 * 3600 + route.m_nTotalTime : 8 * 3600);
        RouterParameter after;
        router.GetParams(after);
        EXPECT_EQ(after.m_bEnableDynamic, dynamic);
        // The caller never asked for a destination time, so it must be off again even after the
        // round that searched with it.
        EXPECT_FALSE(after.m_bIsDestTime);
        EXPECT_EQ(after.m_nStartTime, 8 * 3600);
    }
    router.Exit();
}

// The geometric corridor follows a link's line, not the straight line between its end nodes:
// the link from c to d bends through x, 344 m from the route's first node a, while its end
// nodes and the straight line between them lie 615 m away or more; the link from d to b stays
// out. The map is drawn (one grid unit is a map unit; columns 16 units apart, rows 32).
// A destination on a segment a-b (stored from a to b), 100 m from a and 900 m from b, that the
// route from s reaches over b: the destination element is the 900 m piece from b, its time as
// well as its distance, as the route itself drives it.
TEST(RouteGraphDestinationTest, TheDestinationPieceIsTheStretchTheRouteDrives) {
    // Node i falls into tile column 4000 + i, because its remainder of 100 stays below the tile
    // width of 254. The three ids therefore differ by their tile, although no index is set here.
    GeneratedNetwork net;
    for (int32_t i = 0; i < 3; ++i) { // a, b, s
        GeneratedNode node;
        node.country = 49;
        node.x = 4000 * 254 + 100 + 254 * i;
        node.y = 1800 * 254 + 100;
        node.tile = static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
        net.nodes.push_back(node);
    }
    // Edge 0 is a to b with 1000 m, edge 1 is b to s with 500 m; both have the class and category
    // used for the comparison of times below.
    for (const auto& [from, to, length] :
         {std::tuple<uint32_t, uint32_t, uint32_t>{0, 1, 1000}, {1, 2, 500}}) {
        fixtures::GeneratedEdge e;
        e.from = from;
        e.to = to;
        e.networkClass = 4;
        e.category = 2;
        e.length = length;
        net.edges.push_back(e);
    }
    rtgtest::GeneratedRoutingFiles files(net);
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(&files.Set()), 0);
    ASSERT_EQ(router.SetParams(Exact()), 0);
    CLinkDesc destination;
    destination.m_nWaypointType = 2;
    destination.m_nLinkCount = 1;
    destination.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = destination.m_pLinkList[0];
    // The destination lies on the segment and can be reached over either end. The two lengths, in
    // the order of the two nodes, add up to the segment's 1000 m.
    link.m_nLinkType = CLocation::ltSegment;
    link.m_pElementId =
        std::make_unique<CUniqueID>(49, files.Stored()[0].tile, files.Stored()[0].index);
    link.m_nNodeCount = 2;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
    link.m_pRtgNodeIds[0] = IdOf(net.nodes[0]);
    link.m_pRtgNodeIds[1] = IdOf(net.nodes[1]);
    link.m_nLength1 = 100; // to a
    link.m_nLength2 = 900; // to b
    CEngineRoute route;
    const rtg::Continuation none;
    ASSERT_EQ(router.Calc1To1Intern(none, NodeWaypoint(net.nodes[2]), none, destination, route, {}),
              0);
    ASSERT_EQ(route.NodeCount(), 3U);
    // The route's last segment is the piece from b and not the whole link.
    ASSERT_EQ(route.m_pSegments[1].length, 900);
    const int32_t pieceSeconds = route.m_pSegments[1].time;
    // The 100 m towards a must take another time than the 900 m towards b, or the checks below
    // could not tell the two pieces apart. At 72 seconds per kilometre the short piece would be
    // (7200 + 500) / 1000 = 7 s.
    ASSERT_NE(pieceSeconds, (router.GetSecondsPerKm(4, 2) * 100 + 500) / 1000);

    const CRouteGraphParameter p = DepSucc();
    CRouteGraph graph;
    ASSERT_EQ(router.BuildRouteGraph(&route, &destination, &p, &graph), 0);
    const CRouteGraphExtNode* last = nullptr;
    for (const CRouteGraphExtNode& e : graph.m_Elements) {
        // The other end of the segment may give a destination element as well, so the status alone
        // is not enough and the element leaving b is picked.
        if (e.m_nStatus == routegraph::StatusDestination && e.m_NodeBefore == IdOf(net.nodes[1])) {
            last = &e;
        }
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_nDistanceToDest, 900);
    EXPECT_EQ(last->m_nSegmentTime, pieceSeconds);
    // Nothing follows the last piece, so its own time is also the whole remaining time.
    EXPECT_EQ(last->m_nTimeToDest, pieceSeconds);
    router.Exit();
}

// Two builds over the same route show both sides of the limit: with 400 m the bent link is
// collected in both directions, with 300 m in neither.
TEST(RouteGraphCorridorTest, GeometricCorridorFollowsTheLinksLine) {
    RtgMapData::SetCurrent(nullptr);
    ScratchFolder folder{"routegraphbend"};
    CDataAccessManager_Impl manager(WideString::FromUtf8((folder.Path() + "/none.ini").c_str()));
    // The distances follow from the grid. From a to x there are 2 columns and 2 rows, 32 by 64
    // units, which is 71.6 units or 344 m; from a to c there are 4 rows, 128 units, a little over
    // 615 m. The link from d to b comes no nearer than b itself, 12 columns or 192 units away,
    // about 923 m.
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(R"(map:
  c-----------d
   \          |
    x         |
              |
  a-----------b
ways:
  ab class=local
  db class=local
  cxd class=local bends=x
countries:
  49 "Germany" deu columns=0-39
)");
    const mapfixture::BuiltMap built =
        mapfixture::BuildMap(sketch, folder.Path() + "/", *manager.GetFileCache());
    ASSERT_EQ(built.countries.size(), 1U);
    EXPECT_EQ(built.countries[0].links, 3U); // x is no node
    auto set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
    ASSERT_EQ(set->Open(&manager, WideString::FromUtf8((folder.Path() + "/").c_str())), 0);
    // The current map set is shared by the whole process, so it is set for this test and cleared
    // again at its end.
    RtgMapData::SetCurrent(set.get());
    // The builder numbers its nodes itself, so a letter of the sketch is found by its grid
    // position. A failed search is only recorded here, because an assertion that leaves the
    // function cannot be used in one that returns a value.
    const auto node = [&](char id) {
        const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(id));
        for (const mapfixture::BuiltNode& n : built.countries[0].nodes) {
            if (n.x == x && n.y == y) {
                return GeneratedNode{.country = 49, .tile = n.tile, .index = n.index};
            }
        }
        ADD_FAILURE() << "no node " << id;
        return GeneratedNode{};
    };
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(set.get()), 0);
    ASSERT_EQ(router.SetParams(Exact()), 0);
    CEngineRoute route;
    const rtg::Continuation none;
    ASSERT_EQ(router.Calc1To1Intern(none, NodeWaypoint(node('a')), none, NodeWaypoint(node('b')),
                                    route, {}),
              0);
    const auto key = [&](char id) {
        const GeneratedNode n = node(id);
        return rtg::CrawlNodeKey(set->FindCountryIndex(49), n.tile, n.index);
    };
    const CLinkDesc destination = NodeWaypoint(node('b')); // the builder keeps a reference
    // Radius 400 m: the bend's 344 m is inside, the end nodes' 615 m and more are not.
    for (const int32_t radius : {400, 300}) {
        CRouteGraphParameter p = DepSucc();
        p.GeoStartCorr = radius;
        CRouteGraph graph;
        rtg::RouteGraphBuilder builder(router, route, destination, p, graph);
        ASSERT_EQ(builder.Run(), 0);
        const auto reasons = [&](char from, char to) -> uint16_t {
            // The pair is directed, so c to d and d to c are separate entries. A missing entry
            // reads as no reason at all.
            const auto found = builder.Corridor().reachedSegments.find({key(from), key(to)});
            return found == builder.Corridor().reachedSegments.end() ? 0 : found->second[0];
        };
        const uint16_t expected = radius == 400 ? routegraph::ReasonGeoStart : 0;
        EXPECT_EQ(reasons('c', 'd') & routegraph::ReasonGeoStart, expected) << radius;
        EXPECT_EQ(reasons('d', 'c') & routegraph::ReasonGeoStart, expected) << radius;
        // The link from a to b begins at the centre itself, at distance 0, and must be found with
        // either radius; this shows that the crawl ran at all when the bent link is left out.
        EXPECT_NE(reasons('a', 'b') & routegraph::ReasonGeoStart, 0) << radius;
        EXPECT_EQ(reasons('d', 'b') & routegraph::ReasonGeoStart, 0) << radius;
        EXPECT_EQ(reasons('b', 'd') & routegraph::ReasonGeoStart, 0) << radius;
    }
    // The router was initialised with the map set and has to let go of it before the set is
    // destroyed.
    router.Exit();
    set.reset();
    RtgMapData::SetCurrent(nullptr);
}

// The all-exits flag at a node with a banned turn: with every other exit in the corridor, the
// banned exit keeps the flag off while banned turns are not considered, and no longer counts
// once they are.
TEST_F(RouteGraphTest, AllExitsLeaveOutTheTurnsTheRestrictionsBan) {
    const RtgMapData& set = m_files->Set();
    // Packs a node the way the corridor does: country index, then tile, then index. The country's
    // place is found by counting through the set until its code matches.
    const auto key = [&set](const GeneratedNode& node) {
        uint64_t country = 0;
        while (country < set.CountryCount() &&
               set.GetCountryCode(static_cast<uint16_t>(country)) != node.country) {
            ++country;
        }
        return country << 48 | uint64_t{node.tile} << 16 | node.index;
    };
    const auto edgesBetween = [this](uint32_t a, uint32_t b) {
        return std::count_if(m_network.edges.begin(), m_network.edges.end(),
                             [a, b](const fixtures::GeneratedEdge& e) {
                                 return (e.from == a && e.to == b) || (e.from == b && e.to == a);
                             });
    };
    CEngineRoute route;
    // The builder is never run in this test. It only answers AllExitsInGraph over a corridor
    // filled by hand, so an empty route and destination are enough.
    const CLinkDesc destination;
    const CRouteGraphParameter p = DepSucc();
    int32_t checked = 0;
    for (const fixtures::GeneratedTurnBan& ban : m_network.bans) {
        const fixtures::GeneratedEdge& in = m_network.edges[ban.fromEdge];
        const fixtures::GeneratedEdge& out = m_network.edges[ban.toEdge];
        const uint32_t v = ban.node;
        // The ban forbids going from u over v to w: u is the far end of the edge it comes in on, w
        // that of the edge it may not leave by.
        const uint32_t u = in.from == v ? in.to : in.from;
        const uint32_t w = out.from == v ? out.to : out.from;
        // The corridor knows pairs of nodes, not edges. With a second link between u and v or
        // between v and w the ban would hold for one of them only, so such nodes are passed over,
        // as are bans with exemptions and turns straight back.
        if (ban.exemptions != 0 || u == w || in.kind != fixtures::edgekind::Link ||
            out.kind != fixtures::edgekind::Link || edgesBetween(u, v) != 1 ||
            edgesBetween(v, w) != 1 ||
            std::any_of(m_network.edges.begin(), m_network.edges.end(),
                        [v](const fixtures::GeneratedEdge& e) {
                            return (e.from == v || e.to == v) && e.kind != fixtures::edgekind::Link;
                        })) {
            continue; // a node with connections has no turn restrictions
        }
        CRouteGraph graph;
        rtg::RouteGraphBuilder builder(m_router, route, destination, p, graph);
        // Every exit of v but the banned one and the way back.
        for (const fixtures::GeneratedEdge& e : m_network.edges) {
            if (e.from != v && e.to != v) {
                continue;
            }
            const uint32_t x = e.from == v ? e.to : e.from;
            if (x != u && x != w) {
                // Being listed is what counts, so an empty record does. Two links to the same
                // neighbour give one entry.
                builder.Corridor().reachedSegments.try_emplace(
                    {key(m_network.nodes[v]), key(m_network.nodes[x])},
                    rtg::IsochroneCorridorData::SegmentRecord{});
            }
        }
        const uint64_t ku = key(m_network.nodes[u]);
        const uint64_t kv = key(m_network.nodes[v]);
        ASSERT_EQ(m_router.SetParams(Exact()), 0);
        // With banned turns ignored the exit to w is missing from the corridor, so the answer
        // should be no. A yes means that this exit would not count in any case, and the ban has
        // nothing to show.
        if (builder.AllExitsInGraph(ku, kv)) {
            continue; // the banned exit is closed for cars anyway
        }
        RouterParameter banned = Exact();
        banned.ConsiderBannedTurns = true;
        ASSERT_EQ(m_router.SetParams(banned), 0);
        // Corridor and builder are the same as before; only the router's settings changed, and the
        // builder reads them at the time of the call.
        EXPECT_TRUE(builder.AllExitsInGraph(ku, kv)) << u << " " << v << " " << w;
        ++checked;
    }
    ASSERT_EQ(m_router.SetParams(Exact()), 0);
    // The conditions above could pass over all bans of the network; at least three must really
    // have been tested.
    EXPECT_GE(checked, 3);
}

} // namespace
