// The one-to-one search over generated networks against the reference Dijkstra: for node pairs
// of several seeds the exact modes (plain and goal-directed, one and two sides) find the
// reference's optimum, their legs join node to node and pass the router's route check, and the
// recomputed segments add up to the optimum with the reference path's length and links. The
// k-best modes and the default set give valid routes never cheaper than the optimum.

#include "routing/engine/search/OneToOneSearch.h"
#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/SupportRecords.h"
#include "routing/engine/search/TileRecordPool.h"
#include "routing/engine/tests/EveryLineLog.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/builders/RoadNetworkGenerator.h"
#include "testing/writers/RtgFileWriter.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "routing/engine/tests/NodeWaypoint.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace {

using fixtures::GeneratedNetwork;
using fixtures::GeneratedNode;
using rtg::CEngineRoute;
using rtg::CRouterImpl;
using rtg::RouterParameter;

using routetests::ConnectionWaypoint;
using routetests::NodeWaypoint;

// A waypoint linked onto a link at metres from its first node, with both partial lengths.
CLinkDesc OnLink(const GeneratedNetwork& net, const fixtures::StoredEdge& stored, uint32_t edge,
                 int32_t fromFirst, int32_t type) {
    const fixtures::GeneratedEdge& e = net.edges[edge];
    const GeneratedNode& a = net.nodes[e.from];
    const GeneratedNode& b = net.nodes[e.to];
    CLinkDesc waypoint;
    waypoint.m_nWaypointType = type;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltSegment;
    link.m_pElementId = std::make_unique<CUniqueID>(a.country, stored.tile, stored.index);
    link.m_nNodeCount = 2;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
    link.m_pRtgNodeIds[0] = CUniqueID(a.country, a.tile, a.index);
    link.m_pRtgNodeIds[1] = CUniqueID(b.country, b.tile, b.index);
    link.m_nLength1 = fromFirst;
    link.m_nLength2 = static_cast<int32_t>(e.length) - fromFirst;
    const double share = double(fromFirst) / e.length;
    const LinkPoint point{a.x + share * (b.x - a.x), a.y + share * (b.y - a.y)};
    link.m_pLinkPoint = std::make_unique<LinkPoint>(point);
    link.m_pLocationCoordinate = std::make_unique<LinkPoint>(point);
    return waypoint;
}

rtg::CRouteDescription DescriptionOf(const CEngineRoute& leg) {
    rtg::CRouteDescription description;
    description.nodes = leg.m_pNodeIDs;
    for (const rtg::CRouteSegment& s : leg.m_pSegments) {
        rtg::RouteDescriptionSegment segment;
        segment.segment = s.id;
        if ((s.flags & rtg::segmentflag::Ferry) != 0) {
            segment.kind = rtg::RouteDescriptionSegment::kFerry;
        } else if ((s.flags & rtg::segmentflag::Teleporter) != 0) {
            segment.kind = rtg::RouteDescriptionSegment::kTeleporter;
        } else {
            segment.reverse = (s.flags & rtg::segmentflag::Along) == 0;
        }
        description.segments.push_back(segment);
    }
    return description;
}

// A network drawn by hand: nodes on a row of one tile (x in map units from the tile's origin),
// links of class 4 with the lengths given.
struct Drawn {
    static constexpr int32_t kColumn = 4000;
    static constexpr int32_t kRow = 1800;

    GeneratedNetwork net;

    uint32_t Node(int32_t x, int32_t y = 100, uint16_t country = 49) {
        GeneratedNode node;
        node.country = country;
        node.x = kColumn * 254 + x;
        node.y = kRow * 254 + y;
        node.tile = static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
        for (const GeneratedNode& other : net.nodes) {
            node.index += other.tile == node.tile && other.country == country ? 1 : 0;
        }
        net.nodes.push_back(node);
        return static_cast<uint32_t>(net.nodes.size() - 1);
    }
    uint32_t Link(uint32_t from, uint32_t to, uint32_t length, uint16_t access = 0) {
        fixtures::GeneratedEdge e;
        e.from = from;
        e.to = to;
        e.networkClass = 4;
        e.category = 2;
        e.length = length;
        e.accessWord = access;
        net.edges.push_back(e);
        return static_cast<uint32_t>(net.edges.size() - 1);
    }
    uint32_t Connection(uint32_t from, uint32_t to, uint8_t kind, uint32_t duration,
                        uint32_t length) {
        fixtures::GeneratedEdge e;
        e.from = from;
        e.to = to;
        e.kind = kind;
        e.duration = duration;
        e.length = length;
        net.edges.push_back(e);
        return static_cast<uint32_t>(net.edges.size() - 1);
    }
    void Ban(uint32_t node, uint32_t fromEdge, uint32_t toEdge, uint8_t exemptions = 0) {
        net.bans.push_back({node, fromEdge, toEdge, exemptions});
    }
};

class OneToOneSearch : public ::testing::Test {
protected:
    void Open(uint64_t seed, uint32_t nodes) {
        OpenNetwork(fixtures::GenerateRoadNetwork({.seed = seed, .nodeCount = nodes}),
                    "s" + std::to_string(seed));
    }
    // dynamicValue: when not 0, every link gets this value in its country's time-dependent
    // data (".glx").
    void OpenNetwork(GeneratedNetwork network, const std::string& prefix,
                     uint32_t dynamicValue = 0) {
        RtgMapData::SetCurrent(nullptr);
        m_set.reset();
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        m_network = std::move(network);
        m_stored.clear();
        std::vector<WideString> names;
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, m_stored)) {
            std::string name(prefix + "c" + std::to_string(file.code));
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            if (dynamicValue != 0) {
                ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(),
                                             Wide(m_tree / (name + ".glx")),
                                             TimeSections(file.code, file.sections, dynamicValue)));
            }
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        m_edgeOf.clear();
        for (size_t e = 0; e < m_network.edges.size(); ++e) {
            if (m_network.edges[e].kind == fixtures::edgekind::Link) {
                m_edgeOf[uint64_t{m_stored[e].tile} << 16 | m_stored[e].index] =
                    static_cast<uint32_t>(e);
            }
        }
    }
    // The country's ".glx" sections: per tile one value for each of its links.
    std::map<int32_t, Bytes> TimeSections(uint16_t code,
                                          const std::map<int32_t, std::vector<uint8_t>>& rtg,
                                          uint32_t value) const {
        std::map<uint32_t, uint16_t> links; // tile -> link count
        for (size_t e = 0; e < m_network.edges.size(); ++e) {
            if (m_network.edges[e].kind == fixtures::edgekind::Link &&
                m_network.nodes[m_network.edges[e].from].country == code) {
                uint16_t& count = links[m_stored[e].tile];
                count = std::max<uint16_t>(count, m_stored[e].index + 1);
            }
        }
        fixtures::RtgFileLayout layout;
        layout.categories = 1;
        for (const auto& [tile, count] : links) {
            layout.tiles.push_back({.tile = tile,
                                    .record = fixtures::BuildDynamicTileRecord(
                                        count, std::vector<uint32_t>(count, value)),
                                    .description = {}});
        }
        std::map<int32_t, Bytes> sections;
        for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
            sections[id] = bytes;
        }
        sections[17] = rtg.at(17);
        return sections;
    }
    static uint64_t Key(const rtg::CRouteSegment& segment) {
        return (segment.flags & (rtg::segmentflag::Ferry | rtg::segmentflag::Teleporter)) != 0
                   ? ~uint64_t{0}
                   : uint64_t{segment.id.tile} << 16 | segment.id.index;
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    int32_t Price(uint32_t edge, bool along) const {
        return fixtures::ReferenceLinkPrice(rtgtest::ReferenceOf(m_router.Params()),
                                            m_network.edges[edge], along);
    }
    int32_t Route(uint32_t from, uint32_t to, CEngineRoute& leg) {
        const CLinkDesc start = NodeWaypoint(m_network.nodes[from], 0);
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[to], 2);
        const rtg::Continuation none;
        return m_router.Calc1To1Intern(none, start, none, destination, leg, {});
    }

    // Each leg costs the reference's optimum under r (modes 0 and 1 also report it as the
    // route's cost), runs from node to node, passes the router's route check and, where the
    // optimum is unique, has its length and its links; a leg the reference cannot drive is not
    // found.
    void ExpectTheReferenceOptima(const RouterParameter& r,
                                  const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
        ASSERT_EQ(m_router.SetParams(r), 0);
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(r);
        for (const auto& [from, to] : pairs) {
            if (from == to) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
                m_network, reference, {{from, 0}}, {{to, 0}}, false);
            CEngineRoute leg;
            const int32_t result = Route(from, to, leg);
            if (!path.found) {
                EXPECT_EQ(result, rtg::routererr::RouteNotFound);
                continue;
            }
            EXPECT_EQ(result, 0);
            if (result != 0) {
                continue;
            }
            int64_t sum = 0;
            for (const rtg::CRouteSegment& s : leg.m_pSegments) {
                sum += s.cost;
            }
            EXPECT_EQ(sum, path.cost);
            if (r.RoutingMode < 2) {
                EXPECT_EQ(leg.m_nRouteCost, path.cost);
            }
            EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));
            EXPECT_EQ(leg.m_pNodeIDs.size(), leg.m_pSegments.size() + 1);
            if (leg.m_pNodeIDs.size() != leg.m_pSegments.size() + 1) {
                continue;
            }
            const GeneratedNode& a = m_network.nodes[from];
            const GeneratedNode& b = m_network.nodes[to];
            EXPECT_EQ(leg.m_pNodeIDs.front(), (rtg::RouteElementId{a.country, a.tile, a.index}));
            EXPECT_EQ(leg.m_pNodeIDs.back(), (rtg::RouteElementId{b.country, b.tile, b.index}));
            // The path of a leg of another cost differs anyway.
            if (!path.unique || sum != path.cost) {
                continue;
            }
            EXPECT_EQ(leg.m_nTotalLength, path.length);
            EXPECT_EQ(leg.m_pSegments.size(), path.edges.size());
            for (size_t i = 0; i < std::min(path.edges.size(), leg.m_pSegments.size()); ++i) {
                // A connection is named by the record at its departure end, which is the stored
                // one only when driven from its first node.
                const fixtures::GeneratedEdge& edge = m_network.edges[path.edges[i]];
                if (edge.kind != fixtures::edgekind::Link) {
                    const uint8_t bit = edge.kind == fixtures::edgekind::Teleporter
                                            ? rtg::segmentflag::Teleporter
                                            : rtg::segmentflag::Ferry;
                    EXPECT_NE(leg.m_pSegments[i].flags & bit, 0);
                    continue;
                }
                EXPECT_EQ(leg.m_pSegments[i].id.tile, m_stored[path.edges[i]].tile);
                EXPECT_EQ(leg.m_pSegments[i].id.index, m_stored[path.edges[i]].index);
            }
        }
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    GeneratedNetwork m_network;
    std::vector<fixtures::StoredEdge> m_stored;
    std::unique_ptr<RtgMapData> m_set;
    CRouterImpl m_router;
    std::map<uint64_t, uint32_t> m_edgeOf; // link (tile, index) -> edge
};

RouterParameter ExactParameters(int32_t mode) {
    RouterParameter r;
    r.RoutingMode = mode;
    r.AstarAggressiveness = 1.0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

TEST_F(OneToOneSearch, ExactModesFindTheReferenceOptimum) {
    for (const uint64_t seed : {11U, 12U}) {
        SCOPED_TRACE(seed);
        Open(seed, 1500);
        std::mt19937 random(static_cast<uint32_t>(seed));
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (int i = 0; i < 25; ++i) {
            pairs.emplace_back(pick(random), pick(random));
        }
        // Modes 0 and 2 also as searches from the destination alone (arrival time given).
        for (const int32_t variant : {0, 1, 2, 3, 10, 12}) {
            SCOPED_TRACE(variant);
            RouterParameter r = ExactParameters(variant % 10);
            r.m_bIsDestTime = variant >= 10;
            ExpectTheReferenceOptima(r, pairs);
        }
    }
}

// Preferred street names on a network whose links have no names (no map data is open): no
// link matches, nothing ends the search, and every route is the reference's optimum.
TEST_F(OneToOneSearch, PreferredNamesOnUnnamedLinksKeepTheOptimum) {
    Open(14, 1000);
    std::mt19937 random(14);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    m_router.SetPreferredStreetNames("HAUPTSTRASSE/A 10");
    for (const int32_t mode : {0, 1}) {
        RouterParameter r = ExactParameters(mode);
        r.StreetNameSegmentsCost = 1;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (int i = 0; i < 10; ++i) {
            const uint32_t from = pick(random);
            pairs.emplace_back(from, pick(random));
        }
        SCOPED_TRACE(mode);
        ExpectTheReferenceOptima(r, pairs);
    }
    m_router.SetPreferredStreetNames(std::string());
}

TEST_F(OneToOneSearch, WithTurnBansTheCostsAreTheEdgeBasedReferences) {
    Open(21, 1500);
    std::mt19937 random(21);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (int i = 0; i < 15; ++i) {
        pairs.emplace_back(pick(random), pick(random));
    }
    // Across banned turns: from the far end of the entering link to the far end of the leaving
    // one.
    const auto farEnd = [this](uint32_t edge, uint32_t node) {
        const fixtures::GeneratedEdge& e = m_network.edges[edge];
        return e.from == node ? e.to : e.from;
    };
    for (size_t i = 0; i < m_network.bans.size() && i < 40; ++i) {
        const fixtures::GeneratedTurnBan& ban = m_network.bans[i];
        pairs.emplace_back(farEnd(ban.fromEdge, ban.node), farEnd(ban.toEdge, ban.node));
        // Starting or ending at a restricted node drives no turn there.
        pairs.emplace_back(ban.node, farEnd(ban.toEdge, ban.node));
        pairs.emplace_back(farEnd(ban.fromEdge, ban.node), ban.node);
    }
    int32_t changed = 0; // pairs whose optimum the bans change
    int32_t exact = 0;
    for (const int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        RouterParameter r = ExactParameters(mode);
        r.ConsiderBannedTurns = true;
        r.IgnoreFreeForEmergencyBannedTurns = true;
        r.FreeForEmergencyBannedTurnsCost = 300;
        ASSERT_EQ(m_router.SetParams(r), 0);
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(r);
        fixtures::ReferenceTurnRules rules;
        rules.considerBans = true;
        rules.ignoreEmergency = true;
        rules.emergencyCost = 300;
        rules.uTurnCost = m_router.Params().EffectiveUTurnCost();
        for (const auto& [from, to] : pairs) {
            if (from == to) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            const fixtures::ReferencePath path = fixtures::ReferenceShortestPathWithTurns(
                m_network, reference, rules, {{from, 0}}, {{to, 0}}, false);
            const fixtures::ReferencePath free = fixtures::ReferenceShortestPath(
                m_network, reference, {{from, 0}}, {{to, 0}}, false);
            changed += free.cost != path.cost ? 1 : 0;
            CEngineRoute leg;
            const int32_t result = Route(from, to, leg);
            if (!path.found) {
                EXPECT_EQ(result, rtg::routererr::RouteNotFound);
                continue;
            }
            ASSERT_EQ(result, 0);
            // Labels are kept per entering link only at turn-restricted nodes, so a U-turn
            // next to such a node can hide a dearer label that the edge-based search keeps:
            // the route is never cheaper, and exact where the bans do not matter.
            if (mode < 2) {
                EXPECT_GE(leg.m_nRouteCost, path.cost);
                if (free.cost == path.cost) {
                    EXPECT_EQ(leg.m_nRouteCost, path.cost);
                }
            }
            exact += leg.m_nRouteCost == path.cost ? 1 : 0;
            // No turn of the route is banned unless an exemption lifts it.
            for (size_t i = 0; i + 1 < leg.m_pSegments.size(); ++i) {
                const auto in = m_edgeOf.find(Key(leg.m_pSegments[i]));
                const auto out = m_edgeOf.find(Key(leg.m_pSegments[i + 1]));
                if (in == m_edgeOf.end() || out == m_edgeOf.end()) {
                    continue;
                }
                for (const fixtures::GeneratedTurnBan& ban : m_network.bans) {
                    const GeneratedNode& at = m_network.nodes[ban.node];
                    int64_t extra = 0;
                    EXPECT_FALSE(ban.fromEdge == in->second && ban.toEdge == out->second &&
                                 leg.m_pNodeIDs[i + 1] ==
                                     (rtg::RouteElementId{at.country, at.tile, at.index}) &&
                                 !fixtures::ReferenceTurnAllowed(rules, ban.exemptions, extra))
                        << "banned turn at node " << ban.node;
                }
            }
            EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(exact, 0);
}

TEST_F(OneToOneSearch, KBestAndDefaultModesAreValidAndNeverCheaper) {
    Open(13, 1500);
    std::mt19937 random(13);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    const RouterParameter kStar = ExactParameters(4);
    const RouterParameter kBiStar = ExactParameters(5);
    const RouterParameter defaults;
    for (const RouterParameter* r : {&kStar, &kBiStar, &defaults}) {
        ASSERT_EQ(m_router.SetParams(*r), 0);
        // The optimum of the same set with levelling off and the exact search.
        RouterParameter exact = *r;
        for (int16_t& scope : exact.NetworkClassLevellingScope) {
            scope = -1;
        }
        exact.ConsiderBannedTurns = false;
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(exact);
        for (int i = 0; i < 20; ++i) {
            const uint32_t from = pick(random);
            const uint32_t to = pick(random);
            if (from == to) {
                continue;
            }
            const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
                m_network, reference, {{from, 0}}, {{to, 0}}, false);
            CEngineRoute leg;
            const int32_t result = Route(from, to, leg);
            if (result != 0) {
                EXPECT_EQ(result, rtg::routererr::RouteNotFound);
                continue;
            }
            ASSERT_TRUE(path.found);
            int64_t sum = 0;
            for (const rtg::CRouteSegment& s : leg.m_pSegments) {
                sum += s.cost;
            }
            EXPECT_GE(sum, path.cost);
            EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));
        }
    }
}

// The legs of a route share the tile records of one open record scope; the estimates that a
// leg keeps with a record hold for that leg only, so each leg searches exactly as it would
// alone: same route, same nodes settled and popped.
TEST_F(OneToOneSearch, LegsSharingTileRecordsSearchAsAlone) {
    Open(14, 1500);
    std::mt19937 random(14);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    std::vector<uint32_t> stops;
    for (int i = 0; i < 12; ++i) {
        stops.push_back(pick(random));
    }
    struct Leg {
        int32_t result = 0;
        int64_t cost = 0;
        std::vector<rtg::RouteElementId> nodes;
        int32_t expanded = 0;
        int32_t pops = 0;
        int32_t stale = 0;
    };
    const auto legs = [&](bool shared) {
        std::optional<rtg::TileRecordPool::Scope> scope;
        if (shared) {
            scope.emplace(*m_router.Context().pool);
        }
        std::vector<Leg> out;
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            if (stops[i] == stops[i + 1]) {
                continue;
            }
            CEngineRoute route;
            Leg leg;
            leg.result = Route(stops[i], stops[i + 1], route);
            leg.cost = route.m_nRouteCost;
            leg.nodes = route.m_pNodeIDs;
            const rtg::LegStatistics& statistics = m_router.LastLegStatistics();
            leg.expanded = statistics.expandedNodes;
            leg.pops = statistics.heapPops;
            leg.stale = statistics.stalePops;
            out.push_back(std::move(leg));
        }
        return out;
    };
    for (const int32_t mode : {2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(m_router.SetParams(ExactParameters(mode)), 0);
        const std::vector<Leg> alone = legs(false);
        const std::vector<Leg> together = legs(true);
        ASSERT_EQ(alone.size(), together.size());
        int found = 0;
        for (size_t i = 0; i < alone.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(together[i].result, alone[i].result);
            EXPECT_EQ(together[i].cost, alone[i].cost);
            EXPECT_EQ(together[i].nodes, alone[i].nodes);
            EXPECT_EQ(together[i].expanded, alone[i].expanded);
            EXPECT_EQ(together[i].pops, alone[i].pops);
            EXPECT_EQ(together[i].stale, alone[i].stale);
            found += alone[i].result == 0 ? 1 : 0;
        }
        EXPECT_GT(found, 0);
    }
}

// A route that starts or ends at a turn-restricted node drives no turn there.
TEST_F(OneToOneSearch, NoTurnAtAWaypointNode) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(200);
    const uint32_t ab = d.Link(a, b, 500);
    const uint32_t bc = d.Link(b, c, 600);
    d.Ban(b, ab, bc);
    d.Ban(b, bc, ab);
    OpenNetwork(d.net, "noturn");
    for (const int32_t mode : {0, 1}) {
        RouterParameter r = ExactParameters(mode);
        r.ConsiderBannedTurns = true;
        ASSERT_EQ(m_router.SetParams(r), 0);
        CEngineRoute leg;
        ASSERT_EQ(Route(b, c, leg), 0);
        EXPECT_EQ(leg.m_nRouteCost, Price(bc, true));
        ASSERT_EQ(Route(a, b, leg), 0);
        EXPECT_EQ(leg.m_nRouteCost, Price(ab, true));
        EXPECT_EQ(Route(a, c, leg), rtg::routererr::RouteNotFound);
    }
}

// With the default parameters the search keeps to the main roads (classes 0 to 3) once it is
// more than the levelling scopes away from both ends; a minor road that levelling turns down
// at a node must not keep the search from the main roads listed after it there. On a network
// whose main roads form a connected grid, as a country's do, it finds every route across the
// country.
TEST_F(OneToOneSearch, DefaultParametersCrossTheCountryOnConnectedMainRoads) {
    OpenNetwork(
        fixtures::GenerateRoadNetwork({.seed = 5, .nodeCount = 40000, .openMainRoads = true}),
        "main");
    const RouterParameter defaults;
    ASSERT_EQ(m_router.SetParams(defaults), 0);
    const fixtures::ReferenceParameters exact = rtgtest::ReferenceOf(ExactParameters(0));
    // Corner to corner, side to side and across the border, 60 to 170 km apart.
    const uint32_t side = 200;
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {side + 3, side * (side - 3) - 4},
        {side * (side / 2) + 2, side * (side / 2) + side - 3},
        {5 * side + 40, side * (side - 5) + 160},
        {side * (side - 2) + 6, 3 * side + side - 7},
    };
    for (const auto& [from, to] : pairs) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        const fixtures::ReferencePath optimum =
            fixtures::ReferenceShortestPath(m_network, exact, {{from, 0}}, {{to, 0}}, false);
        ASSERT_TRUE(optimum.found);
        CEngineRoute leg;
        ASSERT_EQ(Route(from, to, leg), 0);
        // Levelling trades cost for speed: a few per cent here, up to some 50 % for the route
        // along the middle row, which has to find a border crossing on the main roads.
        EXPECT_GE(leg.m_nRouteCost, optimum.cost);
        EXPECT_LE(leg.m_nRouteCost, optimum.cost + optimum.cost / 2);
    }
}

// A ferry of 1800 s without stored length between two links, and a teleporter into the
// second country: their prices, the blocking ferry malus and the segments they give.
TEST_F(OneToOneSearch, FerriesAndTeleporters) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    const uint32_t twin = d.Node(240, 100, 43);
    const uint32_t f = d.Node(250, 150, 43);
    const uint32_t ab = d.Link(a, b, 300);
    d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 0);
    const uint32_t ce = d.Link(c, e, 250);
    d.Connection(e, twin, fixtures::edgekind::Teleporter, 0, 0);
    const uint32_t tf = d.Link(twin, f, 400);
    OpenNetwork(d.net, "ferry");
    for (const int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        RouterParameter r = ExactParameters(mode);
        ASSERT_EQ(m_router.SetParams(r), 0);
        CEngineRoute leg;
        ASSERT_EQ(Route(a, e, leg), 0);
        // 100 * 1800 / 36 = 5000 m; (1800 * 80 + 5000 * 20 / 10 + 5) / 10.
        const int32_t ferry = 15400;
        if (mode < 2) {
            EXPECT_EQ(leg.m_nRouteCost, Price(ab, true) + ferry + Price(ce, true));
        }
        ASSERT_EQ(leg.m_pSegments.size(), 3U);
        EXPECT_NE(leg.m_pSegments[1].flags & rtg::segmentflag::Ferry, 0);
        EXPECT_EQ(leg.m_pSegments[1].length, 0);
        EXPECT_EQ(leg.m_pSegments[1].time, 1800);
        EXPECT_EQ(leg.m_pSegments[1].cost, ferry);
        EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));

        ASSERT_EQ(Route(a, f, leg), 0);
        if (mode < 2) {
            EXPECT_EQ(leg.m_nRouteCost,
                      Price(ab, true) + ferry + Price(ce, true) + 1 + Price(tf, true));
        }
        ASSERT_EQ(leg.m_pSegments.size(), 5U);
        EXPECT_NE(leg.m_pSegments[3].flags & rtg::segmentflag::Teleporter, 0);
        // The teleporter costs what the search paid for it, as in every mode: the segments
        // add up to the route's cost.
        EXPECT_EQ(leg.m_pSegments[3].cost, 1);
        int64_t sum = 0;
        for (const rtg::CRouteSegment& s : leg.m_pSegments) {
            sum += s.cost;
        }
        if (mode < 2) {
            EXPECT_EQ(sum, leg.m_nRouteCost);
        }
        EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));
        // Against the stored direction the backward side prices the record at the far end.
        ASSERT_EQ(Route(f, a, leg), 0);
        if (mode < 2) {
            EXPECT_EQ(leg.m_nRouteCost,
                      Price(ab, false) + ferry + Price(ce, false) + 1 + Price(tf, false));
        }

        r.FerryMalus = 2501;
        ASSERT_EQ(m_router.SetParams(r), 0);
        EXPECT_EQ(Route(a, e, leg), rtg::routererr::RouteNotFound);
        r.FerryMalus = 0;
        r.ForbiddenCountries = {43};
        ASSERT_EQ(m_router.SetParams(r), 0);
        EXPECT_EQ(Route(a, f, leg), rtg::routererr::RouteNotFound);
    }
}

// A ferry that arrives at a node its side holds already at a lower cost pushes no element for
// it, and the node is still offered to the meeting. The destination's side reaches c first and
// the start's side holds c as a seed, with no meeting recorded between them: only the ferry's
// offer from b sees both sides at c.
TEST_F(OneToOneSearch, AFerryToANodeHeldCheaperIsOfferedToTheMeetingWithoutAPush) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    d.Link(a, b, 300);
    d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 0);
    const uint32_t ce = d.Link(c, e, 250);
    OpenNetwork(d.net, "ferryoffer");
    ASSERT_EQ(m_router.SetParams(ExactParameters(1)), 0);
    const CLinkDesc atB = NodeWaypoint(m_network.nodes[b], 0);
    const CLinkDesc atC = NodeWaypoint(m_network.nodes[c], 0);
    CLinkDesc start;
    start.m_nWaypointType = 0;
    start.m_nLinkCount = 2;
    start.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(2);
    start.m_pLinkList[0] = atB.m_pLinkList[0];
    start.m_pLinkList[1] = atC.m_pLinkList[0];
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[e], 2);
    const rtg::Continuation none;
    const rtg::LinkCallback noCallback;
    rtg::CalcInfo config = rtg::CalcInfo::ForMode(1);
    rtg::LegSearchSettings settings;
    ASSERT_EQ(m_router.CalcFieldAgency()->Reset(false, false, false), 0);
    rtg::OneToOneSearch search(m_router.Context(), m_router.Prices(), m_router.Scratch(), config,
                               none, start, none, destination, noCallback, false);
    search.SetSettings(&settings);
    rtg::Heap forward;
    rtg::Heap backward;
    ASSERT_EQ(forward.Init(16), 0);
    ASSERT_EQ(backward.Init(16), 0);
    std::vector<rtg::SeedListEntry> startSeeds;
    std::vector<rtg::SeedListEntry> destinationSeeds;
    rtg::MeetingRecord meeting;
    const auto isNode = [&](const rtg::PriorityQueueElement& element, uint32_t n) {
        return element.nodeIndex == m_network.nodes[n].index &&
               static_cast<uint32_t>(element.tile.position32) == m_network.nodes[n].tile;
    };
    uint8_t level = 7;
    ASSERT_EQ(search.Seed(1, false, backward, destinationSeeds, meeting), 0);
    rtg::PriorityQueueElement element;
    ASSERT_EQ(backward.PopMin(element), 0);
    ASSERT_TRUE(isNode(element, e));
    ASSERT_EQ(search.Expand(element, 1, level, backward, meeting), 0);
    ASSERT_EQ(search.Seed(0, false, forward, startSeeds, meeting), 0);
    ASSERT_FALSE(meeting.found);
    // Both start seeds cost 0; b is expanded, c's seed stays out of the heap.
    rtg::PriorityQueueElement atBElement;
    while (forward.PopMin(element) == 0) {
        if (isNode(element, b)) {
            atBElement = element;
        }
    }
    ASSERT_TRUE(isNode(atBElement, b));
    ASSERT_EQ(search.Expand(atBElement, 0, level, forward, meeting), 0);
    // The ferry's arrival (15400) is dearer than c's seed, so c gets no element; the dead end
    // a is followed as a chain and gets none either.
    EXPECT_EQ(forward.Size(), 0U);
    ASSERT_TRUE(meeting.found);
    EXPECT_EQ(meeting.tileNumber, m_network.nodes[c].tile);
    EXPECT_EQ(meeting.nodeIndex, m_network.nodes[c].index);
    EXPECT_EQ(meeting.bestCost, Price(ce, true)); // c's seed at 0 and the backward link
}

// A cost above the largest one a calc field holds ends the search.
TEST_F(OneToOneSearch, ExceedingTheMaximumCostEndsTheSearch) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(200);
    const uint32_t near = d.Node(150, 30);
    const uint32_t after = d.Node(150, 170);
    d.Link(a, b, 300);
    // Three ferries at b, the second beyond the largest cost: the search ends at b even for
    // the destination behind the cheap first one.
    d.Connection(b, near, fixtures::edgekind::Ferry, 100, 0);
    d.Connection(b, c, fixtures::edgekind::Ferry, 0xFFFFFF, 0xFFFFFF);
    d.Connection(b, after, fixtures::edgekind::Ferry, 100, 0);
    OpenNetwork(d.net, "maxcost");
    RouterParameter r = ExactParameters(0);
    r.FerryMalus = 400;
    ASSERT_EQ(m_router.SetParams(r), 0);
    CEngineRoute leg;
    EXPECT_EQ(Route(a, c, leg), rtg::routererr::MaximumCostExceeded);
    EXPECT_EQ(Route(a, near, leg), rtg::routererr::MaximumCostExceeded);
    r.FerryMalus = 0;
    ASSERT_EQ(m_router.SetParams(r), 0);
    EXPECT_EQ(Route(a, near, leg), 0);
}

// Start and destination on one link: the direct connection is one partial segment; when the
// link is a one-way against the way between them the search finds the detour around it.
TEST_F(OneToOneSearch, OneLinkDirectlyOrAroundABlock) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(200);
    const uint32_t c = d.Node(100, 200);
    const uint32_t ab = d.Link(a, b, 1000);
    d.Link(a, c, 900);
    d.Link(c, b, 900);
    OpenNetwork(d.net, "direct");
    const GeneratedNode nc = m_network.nodes[c];
    const GeneratedNetwork twoWay = m_network;
    for (const int32_t mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        OpenNetwork(twoWay, "twoway" + std::to_string(mode));
        RouterParameter r = ExactParameters(mode);
        ASSERT_EQ(m_router.SetParams(r), 0);
        const CLinkDesc start = OnLink(m_network, m_stored[ab], ab, 300, 0);
        const CLinkDesc destination = OnLink(m_network, m_stored[ab], ab, 700, 2);
        const rtg::Continuation none;
        CEngineRoute leg;
        ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
        ASSERT_EQ(leg.m_pSegments.size(), 1U);
        EXPECT_EQ(leg.m_pSegments[0].length, 400);
        EXPECT_EQ(leg.m_pSegments[0].flags, rtg::segmentflag::Along |
                                                rtg::segmentflag::PartialStart |
                                                rtg::segmentflag::PartialDestination);
        // Backwards along the link.
        ASSERT_EQ(m_router.Calc1To1Intern(none, destination, none, start, leg, {}), 0);
        ASSERT_EQ(leg.m_pSegments.size(), 1U);
        EXPECT_EQ(leg.m_pSegments[0].length, 400);
        EXPECT_EQ(leg.m_pSegments[0].flags & rtg::segmentflag::Along, 0);

        r.AgainstOneWayMalus = 2501;
        ASSERT_EQ(m_router.SetParams(r), 0);
        m_network.edges[ab].accessWord = 1U << 12;
        OpenNetwork(m_network, "oneway" + std::to_string(mode));
        ASSERT_EQ(m_router.SetParams(r), 0);
        ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
        // Back to a, around over c to b and back onto the link.
        ASSERT_EQ(leg.m_pNodeIDs.size(), 5U);
        EXPECT_EQ(leg.m_pNodeIDs[2], (rtg::RouteElementId{nc.country, nc.tile, nc.index}));
        EXPECT_NE(leg.m_pSegments.front().flags & rtg::segmentflag::PartialStart, 0);
        EXPECT_NE(leg.m_pSegments.back().flags & rtg::segmentflag::PartialDestination, 0);
        EXPECT_EQ(leg.m_nTotalLength, 300 + 900 + 900 + 300);
    }
}

// The toll, vignette and extra-toll maluses price a link by the toll flags its vehicle pays:
// the direct link of 1000 m is left for the 1800 m around it when its malus makes it dearer
// (100 %) or blocks it, and kept when the malus is small, when the vehicle does not pay that
// flag or when only another malus is in force. Without maluses the direct link costs its
// reference price.
TEST_F(OneToOneSearch, TollMalusesAvoidTheLinksTheVehiclePaysFor) {
    struct Case {
        const char* name;
        int32_t vehicle;
        std::optional<uint8_t> tollFlags;
        int16_t toll, vignette, extraToll;
        int32_t length;
        int16_t paid; // the malus the direct link costs more
    };
    constexpr int32_t kCar = 0;
    constexpr int32_t kTruck = 1;
    const Case cases[] = {
        {"no malus", kCar, 0x01, 0, 0, 0, 1000, 0},
        {"toll dearer", kCar, 0x01, 100, 0, 0, 1800, 0},
        {"toll small", kCar, 0x01, 50, 0, 0, 1000, 50},
        {"toll blocked", kCar, 0x01, 2501, 0, 0, 1800, 0},
        {"no entry", kCar, std::nullopt, 2501, 2501, 2501, 1000, 0},
        {"car toll, truck", kTruck, 0x01, 2501, 0, 0, 1000, 0},
        {"truck toll, truck", kTruck, 0x02, 2501, 0, 0, 1800, 0},
        {"truck toll, car", kCar, 0x02, 2501, 0, 0, 1000, 0},
        {"vignette", kCar, 0x10, 0, 2501, 0, 1800, 0},
        {"vignette, toll malus", kCar, 0x10, 2501, 0, 0, 1000, 0},
        {"truck vignette, truck", kTruck, 0x20, 0, 2501, 0, 1800, 0},
        {"extra toll", kCar, 0x08, 0, 0, 2501, 1800, 0},
        {"extra toll, toll malus", kCar, 0x08, 2501, 0, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        const uint32_t a = d.Node(10);
        const uint32_t b = d.Node(200);
        const uint32_t around = d.Node(100, 200);
        const uint32_t ab = d.Link(a, b, 1000);
        d.Link(a, around, 900);
        d.Link(around, b, 900);
        d.net.edges[ab].tollFlags = c.tollFlags;
        OpenNetwork(d.net, std::string("toll") + std::to_string(&c - cases));
        for (const int32_t mode : {0, 3}) {
            SCOPED_TRACE(mode);
            RouterParameter r = ExactParameters(mode);
            r.VehicleType = c.vehicle;
            // The toll malus adds to the class malus: without one the percentage shows alone.
            std::fill(std::begin(r.NetworkClassMalus), std::end(r.NetworkClassMalus), 0);
            ASSERT_EQ(m_router.SetParams(r), 0);
            const int32_t free = Price(ab, true);
            r.TollSegmentsMalus = c.toll;
            r.VignetteSegmentsMalus = c.vignette;
            r.ExtraTollSegmentsMalus = c.extraToll;
            ASSERT_EQ(m_router.SetParams(r), 0);
            CEngineRoute leg;
            ASSERT_EQ(Route(a, b, leg), 0);
            EXPECT_EQ(leg.m_nTotalLength, c.length);
            if (c.length == 1000) {
                int32_t expected = free;
                rtg::ApplyMalus(c.paid, expected);
                ASSERT_EQ(leg.m_pSegments.size(), 1U);
                EXPECT_EQ(leg.m_pSegments[0].cost, expected);
            }
        }
    }
}

// A road-editor layer that gives one link one toll code (7 car toll, 8 truck toll, 49 vignette)
// with the value given; the vehicle table switches the code on unless told otherwise.
class TollLayer final : public rtg::LayerAccess {
public:
    TollLayer(rtg::ElementKey link, uint8_t code, uint8_t value, bool active) : m_Link(link) {
        rtg::AttributeValueTable table;
        table.segments[code].active = active;
        SetAttributeValues(table);
        m_List = {code, value, 0, 0xFF, 0, 0};
    }
    const uint8_t* GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) override {
        return rtg::ElementKey{country, tile, index} == m_Link ? m_List.data() : nullptr;
    }

private:
    rtg::ElementKey m_Link;
    std::array<uint8_t, 6> m_List{};
};

// The road editor's toll codes replace the link's stored toll flags for the toll and vignette
// maluses: a toll it lifts no longer blocks the direct link of 1000 m (the way around is
// 1800 m), a toll it adds does; a code the vehicle table leaves off and a road editor switched
// off keep the stored flags.
TEST_F(OneToOneSearch, RoadEditorTollCodesDecideTheTollMaluses) {
    struct Case {
        const char* name;
        std::optional<uint8_t> tollFlags; // stored
        uint8_t code, value;
        bool active, roadEditor;
        int16_t toll, vignette;
        int32_t length;
    };
    const Case cases[] = {
        {"toll lifted", 0x01, 7, 0, true, true, 2501, 0, 1000},
        {"toll added", std::nullopt, 7, 1, true, true, 2501, 0, 1800},
        {"toll kept", 0x01, 7, 1, true, true, 2501, 0, 1800},
        {"vignette lifted", 0x10, 49, 0, true, true, 0, 2501, 1000},
        {"vignette added", std::nullopt, 49, 1, true, true, 0, 2501, 1800},
        {"truck toll lifted, car", 0x01, 8, 0, true, true, 2501, 0, 1800},
        {"code switched off", 0x01, 7, 0, false, true, 2501, 0, 1800},
        {"road editor off", 0x01, 7, 0, true, false, 2501, 0, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        const uint32_t a = d.Node(10);
        const uint32_t b = d.Node(200);
        const uint32_t around = d.Node(100, 200);
        const uint32_t ab = d.Link(a, b, 1000);
        d.Link(a, around, 900);
        d.Link(around, b, 900);
        d.net.edges[ab].tollFlags = c.tollFlags;
        OpenNetwork(d.net, std::string("retoll") + std::to_string(&c - cases));
        TollLayer layer(rtg::ElementKey{49, m_stored[ab].tile, m_stored[ab].index}, c.code, c.value,
                        c.active);
        ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
        for (const int32_t mode : {0, 3}) {
            SCOPED_TRACE(mode);
            RouterParameter r = ExactParameters(mode);
            r.m_bEnableRoadEditor = c.roadEditor;
            r.TollSegmentsMalus = c.toll;
            r.VignetteSegmentsMalus = c.vignette;
            ASSERT_EQ(m_router.SetParams(r), 0);
            CEngineRoute leg;
            ASSERT_EQ(Route(a, b, leg), 0);
            EXPECT_EQ(leg.m_nTotalLength, c.length);
        }
        ASSERT_EQ(m_router.ClearLayerAccess(), 0);
    }
}

// The forbidden-green-zone malus blocks a link whose zone nibble for the driven direction (low
// along the stored direction, high against it) is below the vehicle's badge; a green badge, a
// malus of 0 or a link without zone entry leave it open. A truck, for which zones count in
// every country; the direct link of 1000 m runs from a to b.
TEST_F(OneToOneSearch, ForbiddenGreenZonesAreDrivenAround) {
    struct Case {
        const char* name;
        std::optional<uint16_t> zone;
        int32_t badge;
        int16_t malus;
        bool fromB;
        int32_t length;
    };
    constexpr int32_t kGreen = 1;
    constexpr int32_t kYellow = 2;
    const Case cases[] = {
        {"forbidden", 0x11, kYellow, 2501, false, 1800},
        {"forbidden back", 0x11, kYellow, 2501, true, 1800},
        {"allowed", 0x33, kYellow, 2501, false, 1000},
        {"forbidden along", 0x31, kYellow, 2501, false, 1800},
        {"allowed against", 0x31, kYellow, 2501, true, 1000},
        {"green badge", 0x11, kGreen, 2501, false, 1000},
        {"no malus", 0x11, kYellow, 0, false, 1000},
        {"no entry", std::nullopt, kYellow, 2501, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        const uint32_t a = d.Node(10);
        const uint32_t b = d.Node(200);
        const uint32_t around = d.Node(100, 200);
        const uint32_t ab = d.Link(a, b, 1000);
        d.Link(a, around, 900);
        d.Link(around, b, 900);
        d.net.edges[ab].greenZone = c.zone;
        OpenNetwork(d.net, std::string("zone") + std::to_string(&c - cases));
        for (const int32_t mode : {0, 3}) {
            SCOPED_TRACE(mode);
            RouterParameter r = ExactParameters(mode);
            r.VehicleType = 1;
            r.VehicleGreenZoneType = c.badge;
            r.ForbiddenGreenZoneSegmentsMalus = c.malus;
            ASSERT_EQ(m_router.SetParams(r), 0);
            CEngineRoute leg;
            ASSERT_EQ(c.fromB ? Route(b, a, leg) : Route(a, b, leg), 0);
            EXPECT_EQ(leg.m_nTotalLength, c.length);
        }
    }
}

// A destination at a node that the start seeds: the meeting at the start's seed node adds no
// segment of the start's half, so the route is the partial start segment alone; a start and a
// destination at one node give a route of that node without segments.
TEST_F(OneToOneSearch, MeetingAtTheStartsSeedNode) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(200);
    const uint32_t c = d.Node(300);
    const uint32_t ab = d.Link(a, b, 1000);
    d.Link(b, c, 800);
    OpenNetwork(d.net, "seednode");
    const GeneratedNode nb = m_network.nodes[b];
    const CLinkDesc start = OnLink(m_network, m_stored[ab], ab, 300, 0);
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[b], 2);
    const rtg::Continuation none;
    for (const int32_t mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(m_router.SetParams(ExactParameters(mode)), 0);
        CEngineRoute leg;
        ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
        ASSERT_EQ(leg.m_pSegments.size(), 1U);
        EXPECT_EQ(leg.m_pSegments[0].length, 700);
        EXPECT_NE(leg.m_pSegments[0].flags & rtg::segmentflag::PartialStart, 0);
        EXPECT_EQ(leg.m_pNodeIDs.back(), (rtg::RouteElementId{nb.country, nb.tile, nb.index}));

        CEngineRoute here;
        EXPECT_EQ(Route(c, c, here), 0);
        EXPECT_EQ(here.m_pNodeIDs.size(), 1U);
        EXPECT_TRUE(here.m_pSegments.empty());
    }
}

// Which sides a leg searches, seen through the link callback's signed values (positive on the
// start's side, negative on the destination's), for a pair far enough apart that the sides
// switch: time-dependent costs without free-flow speeds run a bidirectional mode from the start
// alone, the next leg without them from both sides again; a unidirectional search by arrival
// time runs from the destination alone.
TEST_F(OneToOneSearch, TheSidesALegSearches) {
    Open(41, 10000);
    bool forward = false;
    bool backward = false;
    const rtg::LinkCallback callback = [&](int32_t code, int32_t link, int32_t, int32_t) {
        EXPECT_EQ(code, 99);
        forward = forward || link > 0;
        backward = backward || link < 0;
    };
    const auto run = [&](const RouterParameter& r, uint32_t from, uint32_t to) {
        forward = false;
        backward = false;
        EXPECT_EQ(m_router.SetParams(r), 0);
        const CLinkDesc start = NodeWaypoint(m_network.nodes[from], 0);
        const CLinkDesc destination = NodeWaypoint(m_network.nodes[to], 2);
        const rtg::Continuation none;
        CEngineRoute leg;
        return m_router.Calc1To1Intern(none, start, none, destination, leg, callback);
    };
    // A pair whose bidirectional search reaches the switch to the destination's side.
    std::mt19937 random(41);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    uint32_t from = 0;
    uint32_t to = 0;
    for (int i = 0; i < 50 && !backward; ++i) {
        from = pick(random);
        to = pick(random);
        if (run(ExactParameters(1), from, to) != 0) {
            backward = false;
        }
    }
    ASSERT_TRUE(backward);
    struct Case {
        const char* name;
        int32_t mode;
        bool dynamic;
        bool freeFlow;
        bool destinationTime;
        bool forward;
        bool backward;
    };
    const Case cases[] = {
        {"time-dependent", 1, true, false, false, true, false},
        {"next leg", 1, false, false, false, true, true},
        {"time-dependent, free flow", 1, true, true, false, true, true},
        {"by arrival time", 0, false, false, true, false, true},
        {"forward", 0, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterParameter r = ExactParameters(c.mode);
        r.m_bEnableDynamic = c.dynamic;
        r.EnableDynamicWithFreeFlowSpeed = c.freeFlow;
        r.m_bIsDestTime = c.destinationTime;
        ASSERT_EQ(run(r, from, to), 0);
        EXPECT_EQ(forward, c.forward);
        EXPECT_EQ(backward, c.backward);
        EXPECT_EQ(m_router.Params().m_bEnableDynamic, c.dynamic);
    }
}

// A road of ten links through nodes with one way on each: the search follows the chain from
// the start's pop without pushing the nodes along it, and the statistics say so.
TEST_F(OneToOneSearch, ChainsAreFollowedWithoutTheHeap) {
    Drawn d;
    uint32_t last = d.Node(10);
    const uint32_t first = last;
    for (int32_t x = 30; x <= 210; x += 20) {
        const uint32_t next = d.Node(x);
        d.Link(last, next, 300);
        last = next;
    }
    OpenNetwork(d.net, "chain");
    ASSERT_EQ(m_router.SetParams(ExactParameters(0)), 0);
    CEngineRoute leg;
    ASSERT_EQ(Route(first, last, leg), 0);
    EXPECT_EQ(leg.m_pSegments.size(), 10U);
    const rtg::LegStatistics& statistics = m_router.LastLegStatistics();
    EXPECT_EQ(statistics.expandedNodes, 1);
    EXPECT_LE(statistics.heapPops, 2);
    EXPECT_GE(statistics.preparationMs, 0);
    EXPECT_GE(statistics.loopMs, 0);
}

// A tile's field block with its chains as the search makes it, from the decoded block that its
// pool's record of the tile carries, is the block made from the tile's record through its
// checked lookups: the same fields, chains and link references.
TEST_F(OneToOneSearch, ChainsFromTheDecodedBlockAreTheRecordsChains) {
    // One tile: b and c restricted with three and four links (one of c's links lies in the
    // tile below), e restricted with a ferry (no chain), f restricted with one link (no chain
    // field), dd free.
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(120);
    const uint32_t e = d.Node(200);
    const uint32_t f = d.Node(230, 200);
    const uint32_t up = d.Node(60, 200);
    const uint32_t below = d.Node(120, -100);
    const uint32_t far = d.Node(240);
    const uint32_t dd = d.Node(120, 200);
    const uint32_t ab = d.Link(a, b, 300);
    const uint32_t bc = d.Link(b, c, 300);
    const uint32_t bu = d.Link(b, up, 300);
    const uint32_t cd = d.Link(c, dd, 300);
    const uint32_t cb = d.Link(c, below, 300);
    const uint32_t ce = d.Link(c, e, 300);
    const uint32_t ef = d.Link(e, f, 300);
    d.Link(dd, up, 300);
    d.Connection(e, far, fixtures::edgekind::Ferry, 600, 0);
    d.Ban(b, ab, bc);
    d.Ban(b, bu, bc);
    d.Ban(c, bc, cb);
    d.Ban(c, cd, ce);
    d.Ban(e, ce, ef);
    d.Ban(f, ef, ef);

    // extra: per tile number, the chain fields expected beyond the tile's nodes.
    const auto expectSameChains = [this](const char* name,
                                         const std::map<uint32_t, uint32_t>& extra) {
        SCOPED_TRACE(name);
        RouterParameter r = ExactParameters(0);
        r.ConsiderBannedTurns = true;
        ASSERT_EQ(m_router.SetParams(r), 0);
        const CLinkDesc start = NodeWaypoint(m_network.nodes[0], 0);
        const rtg::Continuation none;
        const rtg::LinkCallback noCallback;
        const rtg::CalcInfo config = rtg::CalcInfo::ForMode(0);
        rtg::OneToOneSearch search(m_router.Context(), m_router.Prices(), m_router.Scratch(),
                                   config, none, start, none, start, noCallback, false);
        rtg::BucketCalcFieldAgency& agency = *m_router.CalcFieldAgency();
        struct Field {
            int32_t cost;
            uint8_t state;
            uint16_t link;
            uint16_t chain;
            bool operator==(const Field&) const = default;
        };
        // The fields of a block of count fields on a side after build(first).
        const auto block = [&](uint32_t tile, uint32_t count, uint8_t side, const auto& build) {
            EXPECT_EQ(agency.Reset(false, false, false), 0);
            uint32_t first = 0;
            uint32_t other = 0;
            EXPECT_EQ(agency.AllocateTile({0, tile}, count, side, first, other), 0);
            build(first);
            std::vector<Field> fields;
            for (uint32_t i = 0; i < count; ++i) {
                const rtg::CalcField& field = *agency.Field(first + i);
                fields.push_back(
                    {field.Cost(), field.State(), field.LinkWord(), field.ChainWord()});
            }
            return fields;
        };
        std::map<std::pair<uint16_t, uint32_t>, CUniqueID> tiles;
        for (const GeneratedNode& node : m_network.nodes) {
            tiles.emplace(std::pair{node.country, node.tile},
                          CUniqueID(node.country, node.tile, 0));
        }
        int32_t chained = 0;
        for (const auto& [key, id] : tiles) {
            const CUniqueID node = id;
            SCOPED_TRACE(testing::Message() << "tile " << std::hex << key.second);
            // The search's pool keeps the tile on its decoded block, which the search reads.
            const rtg::RouterNodeCursor cursor(m_router.Context(), node);
            ASSERT_TRUE(cursor.IsValid());
            ASSERT_NE(cursor.Tile().Adjacency(), nullptr);
            const NetworkTileRecord& record = cursor.Tile().Record();
            const uint16_t nodes = record.NodeCount();
            EXPECT_EQ(search.Network().TileFieldCount(node, false), nodes);
            const uint32_t count = search.Network().TileFieldCount(node, true);
            const rtg::RecordChainSource source(record);
            ASSERT_EQ(count, rtg::CalcFieldCountWithChains(source, nodes));
            if (const auto expected = extra.find(key.second); expected != extra.end()) {
                EXPECT_EQ(count, nodes + expected->second);
            }
            chained += count > nodes ? 1 : 0;
            for (const uint8_t side : {0, 1}) {
                const std::vector<Field> fromRecord =
                    block(key.second, count, side,
                          [&](uint32_t first) { agency.BuildChains(source, first, nodes, side); });
                EXPECT_EQ(block(key.second, count, side,
                                [&](uint32_t first) {
                                    search.Network().BuildChains(agency, first, node, side);
                                }),
                          fromRecord);
            }
        }
        EXPECT_GT(chained, 0);
    };
    OpenNetwork(d.net, "chainsources");
    expectSameChains("drawn", {{m_network.nodes[b].tile, 2 + 3}, {m_network.nodes[below].tile, 0}});
    Open(21, 1500);
    ASSERT_FALSE(m_network.bans.empty());
    expectSameChains("generated", {});
}

// A grid whose direct links are dearer than the way around, so that nodes are reached again
// more cheaply after their first push, and a destination the grid does not reach: the search
// settles the whole grid, and each node is expanded once however often it was pushed.
TEST_F(OneToOneSearch, ANodeReachedAgainMoreCheaplyIsExpandedOnce) {
    Drawn d;
    constexpr int32_t kSide = 6;
    std::vector<uint32_t> grid;
    for (int32_t row = 0; row < kSide; ++row) {
        for (int32_t column = 0; column < kSide; ++column) {
            grid.push_back(d.Node(10 + 40 * column, 10 + 40 * row));
        }
    }
    for (int32_t row = 0; row < kSide; ++row) {
        for (int32_t column = 0; column < kSide; ++column) {
            const uint32_t here = grid[static_cast<size_t>(row * kSide + column)];
            // Rows get dearer upwards and columns to the right, with one cheap row and column.
            if (column + 1 < kSide) {
                d.Link(here, grid[static_cast<size_t>(row * kSide + column + 1)],
                       row == 3 ? 100 : 400 + 300 * static_cast<uint32_t>(row));
            }
            if (row + 1 < kSide) {
                d.Link(here, grid[static_cast<size_t>((row + 1) * kSide + column)],
                       column == 4 ? 100 : 400 + 300 * static_cast<uint32_t>(column));
            }
        }
    }
    const uint32_t island = d.Node(20, 600);
    d.Link(island, d.Node(60, 600), 100);
    OpenNetwork(d.net, "regrid");
    ASSERT_EQ(m_router.SetParams(ExactParameters(0)), 0);
    CEngineRoute leg;
    EXPECT_EQ(Route(grid.front(), island, leg), rtg::routererr::RouteNotFound);
    const rtg::LegStatistics& statistics = m_router.LastLegStatistics();
    EXPECT_GT(statistics.stalePops, 0);
    EXPECT_LE(statistics.expandedNodes, kSide * kSide);
}

// A time-dependent layer whose links take 10 s plus half a second per second of clock: a link
// entered later takes longer.
// base and departure (seconds added to the clock) change the link time for the tests of the
// one-to-many recalculation.
class ClockLayer final : public rtg::LayerAccess {
public:
    bool HasGLLayer() const override { return true; }
    int32_t GetTravelTime(int32_t, uint16_t, uint16_t, const rtg::CurrTime& time,
                          int32_t) override {
        return base + (departure + time.seconds) * 500;
    }
    int32_t base = 10000;
    int32_t departure = 0;
    const uint8_t* GetSegmentAttributes(uint16_t, uint32_t, uint16_t) override { return nullptr; }
};

// With time-dependent costs the segments' times are the differences of the arrival times the
// search stored, so the second of two links, entered 10 s later, takes 15 s.
// A road-editor layer that gives every ferry a duration of 900 s (code 1, in units of 10 s).
class FerryDurationLayer final : public rtg::LayerAccess {
public:
    FerryDurationLayer() {
        rtg::AttributeValueTable table;
        table.ferries[1].active = true;
        SetAttributeValues(table);
    }
    const uint8_t* GetFerryAttributes(const rtg::ElementKey& /*key*/) override { return list; }

    const uint8_t list[4] = {1, 90, 0, 0xFF};
};

// The road editor's ferry duration prices the crossing, and the leg's ferry segment takes the
// same duration and cost, so the segments still add up to the route's cost.
TEST_F(OneToOneSearch, TheRoadEditorsFerryDurationPricesTheCrossingAndItsSegment) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    const uint32_t ab = d.Link(a, b, 300);
    d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 0);
    const uint32_t ce = d.Link(c, e, 250);
    OpenNetwork(d.net, "editedferry");
    FerryDurationLayer layer;
    ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
    RouterParameter r = ExactParameters(0);
    r.m_bEnableRoadEditor = true;
    ASSERT_EQ(m_router.SetParams(r), 0);
    CEngineRoute leg;
    ASSERT_EQ(Route(a, e, leg), 0);
    ASSERT_EQ(m_router.ClearLayerAccess(), 0);
    // 100 * 900 / 36 = 2500 m; (900 * 80 + 2500 * 20 / 10 + 5) / 10.
    const int32_t ferry = 7700;
    EXPECT_EQ(leg.m_nRouteCost, Price(ab, true) + ferry + Price(ce, true));
    ASSERT_EQ(leg.m_pSegments.size(), 3U);
    EXPECT_EQ(leg.m_pSegments[1].time, 900);
    EXPECT_EQ(leg.m_pSegments[1].cost, ferry);
}

TEST_F(OneToOneSearch, TimeDependentSegmentTimesFromTheArrivalTimes) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(200);
    d.Link(a, b, 500);
    d.Link(b, c, 500);
    OpenNetwork(d.net, "clock", 7);
    ClockLayer layer;
    ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
    RouterParameter r = ExactParameters(0);
    r.m_bEnableDynamic = true;
    ASSERT_EQ(m_router.SetParams(r), 0);
    m_router.TakeCountryData();
    CEngineRoute leg;
    ASSERT_EQ(Route(a, c, leg), 0);
    m_router.ReleaseCountryData();
    ASSERT_EQ(leg.m_pSegments.size(), 2U);
    EXPECT_EQ(leg.m_pSegments[0].time, 10);
    EXPECT_EQ(leg.m_pSegments[1].time, 15);
    ASSERT_EQ(m_router.ClearLayerAccess(), 0);
}

// A ferry between two links with time-dependent costs: the link after the ferry takes the time
// from its own entry, not the ferry's crossing a second time, and the leg's time is the sum of
// its segments.
TEST_F(OneToOneSearch, TimeDependentSegmentTimesAcrossAFerry) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    d.Link(a, b, 300);
    d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 0);
    d.Link(c, e, 250);
    OpenNetwork(d.net, "clockferry", 7);
    ClockLayer layer;
    ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
    RouterParameter r = ExactParameters(0);
    r.m_bEnableDynamic = true;
    ASSERT_EQ(m_router.SetParams(r), 0);
    m_router.TakeCountryData();
    CEngineRoute leg;
    ASSERT_EQ(Route(a, e, leg), 0);
    m_router.ReleaseCountryData();
    ASSERT_EQ(leg.m_pSegments.size(), 3U);
    EXPECT_NE(leg.m_pSegments[1].flags & rtg::segmentflag::Ferry, 0);
    EXPECT_EQ(leg.m_pSegments[0].time, 10);
    EXPECT_EQ(leg.m_pSegments[1].time, 1800);
    // Entered at the clock's 1810 s: 10 s and 905 s more.
    EXPECT_EQ(leg.m_pSegments[2].time, 915);
    EXPECT_EQ(leg.m_nTotalTime, 10 + 1800 + 915);
    ASSERT_EQ(m_router.ClearLayerAccess(), 0);
}

// The one-to-many recalculation times the earlier search's tree with the layer as it is now:
// a later departure makes the same route take longer, and the seconds are the milliseconds
// truncated (59999 ms is 59 s).
TEST_F(OneToOneSearch, RecalculatedOneToManyTimesFollowTheClock) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(200);
    d.Link(a, b, 500);
    d.Link(b, c, 500);
    OpenNetwork(d.net, "clock", 7);
    ClockLayer layer;
    ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
    RouterParameter r = ExactParameters(0);
    r.m_bEnableDynamic = true;
    ASSERT_EQ(m_router.SetParams(r), 0);
    struct Case {
        uint32_t destination;
        int32_t base;      // ms of a link entered at the clock's 0
        int32_t departure; // s added to the clock for the recalculation
        int32_t searched;  // s
        int32_t recalculated;
    };
    // a-b entered at 0, b-c at a-b's end.
    const Case cases[] = {{b, 59999, 0, 59, 59}, {c, 10000, 0, 25, 25}, {c, 10000, 100, 25, 150}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.recalculated);
        layer.base = t.base;
        layer.departure = 0;
        rtg::C1ToNRouteRequest request;
        request.m_pStart = std::make_unique<CLinkDesc>(NodeWaypoint(m_network.nodes[a], 0));
        request.m_nDestinationCount = 1;
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
        request.m_pDestinations[0] = NodeWaypoint(m_network.nodes[t.destination], 2);
        request.m_bNodeIDsWanted = true;
        rtg::C1ToNRouteResponse response;
        ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
        EXPECT_EQ(response.m_pTimes[0], t.searched);
        layer.departure = t.departure;
        std::vector<int32_t> times;
        ASSERT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), 0);
        EXPECT_EQ(times, std::vector<int32_t>{t.recalculated});
    }
    ASSERT_EQ(m_router.ClearLayerAccess(), 0);
}

// A start on a link, reached over an approach: with time-dependent costs the partial start
// segment takes the time the search paid for it from the arrival at the link, not a time
// from the leg's start.
TEST_F(OneToOneSearch, TimeDependentPartialStartTakesTheTimeTheSearchPaid) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(200);
    const uint32_t ab = d.Link(a, b, 500);
    d.Link(b, c, 500);
    OpenNetwork(d.net, "clock", 7);
    ClockLayer layer;
    ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
    RouterParameter r = ExactParameters(0);
    r.m_bEnableDynamic = true;
    ASSERT_EQ(m_router.SetParams(r), 0);
    m_router.TakeCountryData();
    CLinkDesc start = OnLink(m_network, m_stored[ab], ab, 200, 0);
    start.m_pLinkList[0].m_dDistance = 100;
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[c], 2);
    const rtg::Continuation none;
    CEngineRoute leg;
    ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
    m_router.ReleaseCountryData();
    ASSERT_EQ(leg.m_pSegments.size(), 2U);
    const int32_t approach = leg.m_RouteLinks[0].approachTime;
    ASSERT_GT(approach, 0);
    EXPECT_NE(leg.m_pSegments[0].flags & rtg::segmentflag::PartialStart, 0);
    // The clock layer: 10 s and half a second more for every second of the clock.
    EXPECT_EQ(leg.m_pSegments[0].time, (10000 + approach * 500 + 500) / 1000);
    EXPECT_EQ(leg.m_pSegments[1].time,
              (10000 + (approach + leg.m_pSegments[0].time) * 500 + 500) / 1000);
    ASSERT_EQ(m_router.ClearLayerAccess(), 0);
}

// Levelling reads the network data: a class-5 link 12 tiles from both waypoints is out of its
// scope of 10 once the class-4 roads that lead there have lowered the level byte to 4, unless
// those roads keep the level or the link's tile is marked as not levelled.
TEST_F(OneToOneSearch, LevellingKeepsTheLevelOfLinksThatKeepItAndSparesMarkedTiles) {
    struct Case {
        const char* name;
        bool keepLevel;
        uint8_t tileLevelBits;
        int32_t result;
    };
    const Case cases[] = {
        {"lowered", false, 0, rtg::routererr::RouteNotFound},
        {"kept", true, 0, 0},
        {"unlevelled", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        std::vector<uint32_t> nodes;
        for (int32_t i = 0; i <= 24; ++i) {
            nodes.push_back(d.Node(100 + 254 * i));
        }
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            const uint32_t e = d.Link(nodes[i], nodes[i + 1], 300);
            if (i == 12) {
                d.net.edges[e].networkClass = 5;
            } else if (c.keepLevel) {
                d.net.edges[e].flagWord |= 0x4000;
            }
        }
        const GeneratedNode& far = d.net.nodes[nodes[12]];
        if (c.tileLevelBits != 0) {
            d.net.tileLevelBits[{far.country, far.tile}] = c.tileLevelBits;
        }
        OpenNetwork(d.net, std::string("level") + c.name);
        RouterParameter r = ExactParameters(0);
        const int16_t scopes[] = {-1, -1, -1, -1, 20, 10, 10, 10};
        std::copy(std::begin(scopes), std::end(scopes), std::begin(r.NetworkClassLevellingScope));
        ASSERT_EQ(m_router.SetParams(r), 0);
        CEngineRoute leg;
        ASSERT_EQ(Route(0, 24, leg), c.result);
        if (c.result == 0) {
            EXPECT_EQ(leg.m_pSegments.size(), 24U);
        }
    }
}

// A node whose first listed way on is levelled out still has two ways on: the search takes
// it up from the heap and goes on by the through road, where following the single next link
// as a chain would end in the side road listed before it.
TEST_F(OneToOneSearch, ALevelledOutLinkLeavesTheOtherWaysOnOfItsNode) {
    Drawn d;
    std::vector<uint32_t> nodes;
    for (int32_t i = 0; i <= 24; ++i) {
        nodes.push_back(d.Node(100 + 254 * i));
    }
    std::vector<uint32_t> road;
    for (size_t i = 0; i < 12; ++i) {
        road.push_back(d.Link(nodes[i], nodes[i + 1], 300));
    }
    // Node 12 lies 12 tiles from both waypoints: after the class-4 road its class-5 link is
    // out of scope; then a dead-end side road, then the through road on.
    const uint32_t levelled = d.Link(nodes[12], d.Node(100 + 254 * 12, 200), 300);
    d.net.edges[levelled].networkClass = 5;
    d.Link(nodes[12], d.Node(100 + 254 * 12, 20), 300);
    for (size_t i = 12; i < 24; ++i) {
        road.push_back(d.Link(nodes[i], nodes[i + 1], 300));
    }
    OpenNetwork(d.net, "levelledout");
    RouterParameter r = ExactParameters(0);
    const int16_t scopes[] = {-1, -1, -1, -1, 20, 10, 10, 10};
    std::copy(std::begin(scopes), std::end(scopes), std::begin(r.NetworkClassLevellingScope));
    ASSERT_EQ(m_router.SetParams(r), 0);
    CEngineRoute leg;
    ASSERT_EQ(Route(nodes[0], nodes[24], leg), 0);
    ASSERT_EQ(leg.m_pSegments.size(), road.size());
    int32_t cost = 0;
    int32_t length = 0;
    for (size_t i = 0; i < road.size(); ++i) {
        const auto edge = m_edgeOf.find(Key(leg.m_pSegments[i]));
        ASSERT_NE(edge, m_edgeOf.end());
        EXPECT_EQ(edge->second, road[i]) << "segment " << i;
        cost += Price(road[i], true);
        length += leg.m_pSegments[i].length;
    }
    EXPECT_EQ(length, 24 * 300);
    EXPECT_EQ(leg.m_nRouteCost, cost);
}

// The level byte follows every link that passes levelling, driven or not, whether the node is
// taken from the heap or walked as a chain: at node 12, twelve tiles from both waypoints, a
// one-way class-2 side road that cannot be driven lowers it to 2, and the class-5 link on is
// then out of its scope of 10. Without the side road the route goes through.
TEST_F(OneToOneSearch, ALinkThatIsNotDrivenStillLowersTheLevelInAChain) {
    struct Case {
        const char* name;
        bool sideRoad;
        int32_t result;
    };
    const Case cases[] = {
        {"blocked side road", true, rtg::routererr::RouteNotFound},
        {"no side road", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        std::vector<uint32_t> nodes;
        for (int32_t i = 0; i <= 24; ++i) {
            nodes.push_back(d.Node(100 + 254 * i));
        }
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            if (i == 12 && c.sideRoad) {
                // One way into node 12: the search cannot drive it, and node 12 keeps a
                // single way on.
                const uint32_t side = d.Link(d.Node(100 + 254 * 12, 200), nodes[12], 300, 2U << 12);
                d.net.edges[side].networkClass = 2;
            }
            const uint32_t e = d.Link(nodes[i], nodes[i + 1], 300);
            d.net.edges[e].networkClass = i == 12 ? 5 : 0;
        }
        OpenNetwork(d.net, std::string("chainlevel") + (c.sideRoad ? "side" : "plain"));
        RouterParameter r = ExactParameters(0);
        const int16_t scopes[] = {-1, -1, -1, -1, 20, 10, 10, 10};
        std::copy(std::begin(scopes), std::end(scopes), std::begin(r.NetworkClassLevellingScope));
        r.AgainstOneWayMalus = 2501;
        r.BlockedSegmentsMalus = 2501;
        ASSERT_EQ(m_router.SetParams(r), 0);
        CEngineRoute leg;
        ASSERT_EQ(Route(nodes[0], nodes[24], leg), c.result);
        if (c.result == 0) {
            EXPECT_EQ(leg.m_pSegments.size(), 24U);
        }
    }
}

// A chain of nodes with one way on, followed without the heap, stays inside the custom
// rectangle too: the detour that leaves it is not taken although it is the cheaper way.
TEST_F(OneToOneSearch, AChainStaysInsideTheCustomRectangle) {
    Drawn d;
    const uint32_t s = d.Node(10, 100);
    const uint32_t m = d.Node(100, 100);
    const uint32_t x1 = d.Node(300, 100);
    const uint32_t x2 = d.Node(300, 354);
    const uint32_t t = d.Node(10, 354);
    d.Link(s, t, 5000);
    d.Link(s, m, 100);
    d.Link(m, x1, 300);
    d.Link(x1, x2, 300);
    d.Link(x2, t, 300);
    OpenNetwork(d.net, "rectangle");
    for (const int32_t mode : {rtg::rectanglemode::None, rtg::rectanglemode::Custom}) {
        SCOPED_TRACE(mode);
        RouterParameter r = ExactParameters(0);
        r.RectangleRestrictionMode = mode;
        // The column of s, m and t only.
        r.m_rectangle.left = static_cast<int32_t>(d.net.nodes[s].tile >> 16) * 254;
        r.m_rectangle.right = r.m_rectangle.left;
        r.m_rectangle.bottom = static_cast<int32_t>(d.net.nodes[s].tile & 0xFFFF) * 254;
        r.m_rectangle.top = static_cast<int32_t>(d.net.nodes[t].tile & 0xFFFF) * 254;
        ASSERT_EQ(m_router.SetParams(r), 0);
        CEngineRoute leg;
        ASSERT_EQ(Route(s, t, leg), 0);
        EXPECT_EQ(leg.m_pSegments.size(), mode == rtg::rectanglemode::Custom ? 1U : 4U);
    }
}

// A road-editor layer that gives one link a length of its own (code 1).
class LengthLayer final : public rtg::LayerAccess {
public:
    explicit LengthLayer(rtg::ElementKey link, int16_t metres) : m_Link(link) {
        rtg::AttributeValueTable table;
        table.segments[1].active = true;
        SetAttributeValues(table);
        const auto bits = static_cast<uint16_t>(metres);
        m_List = {1, static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>(bits >> 8), 0xFF, 0,
                  0};
    }
    const uint8_t* GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) override {
        return rtg::ElementKey{country, tile, index} == m_Link ? m_List.data() : nullptr;
    }

private:
    rtg::ElementKey m_Link;
    std::array<uint8_t, 6> m_List{};
};

// With the road editor on, a link's length from its road-editor list is the length the search
// prices and the route reports; a negative one leaves the stored length.
TEST_F(OneToOneSearch, TheRoadEditorsLengthIsTheLinksLength) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(200);
    const uint32_t ab = d.Link(a, b, 500);
    d.Link(b, c, 500);
    OpenNetwork(d.net, "length");
    for (const auto& [metres, expected] : {std::pair<int16_t, uint16_t>{1234, 1234}, {-5, 500}}) {
        SCOPED_TRACE(metres);
        LengthLayer layer(rtg::ElementKey{49, m_stored[ab].tile, m_stored[ab].index}, metres);
        ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
        RouterParameter r = ExactParameters(0);
        r.m_bEnableRoadEditor = true;
        ASSERT_EQ(m_router.SetParams(r), 0);
        CEngineRoute leg;
        ASSERT_EQ(Route(a, c, leg), 0);
        ASSERT_EQ(leg.m_pSegments.size(), 2U);
        EXPECT_EQ(leg.m_pSegments[0].length, expected);
        EXPECT_EQ(leg.m_pSegments[1].length, 500);
        EXPECT_EQ(leg.m_nTotalLength, expected + 500);
        ASSERT_EQ(m_router.ClearLayerAccess(), 0);
    }
}

// Alternatives as the engine bridge makes them: the links of the first route in an exception
// list of malus 100 give a different route that costs at least as much.
TEST_F(OneToOneSearch, AnAlternativeAroundTheFirstRoute) {
    Open(31, 1500);
    std::mt19937 random(31);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
    ASSERT_EQ(m_router.SetParams(ExactParameters(1)), 0);
    int32_t compared = 0;
    for (int i = 0; i < 15; ++i) {
        const uint32_t from = pick(random);
        const uint32_t to = pick(random);
        ASSERT_EQ(m_router.ClearExceptionLists(), 0);
        CEngineRoute first;
        if (Route(from, to, first) != 0 || first.m_pSegments.size() < 4) {
            continue;
        }
        rtg::CExceptionListElem list;
        for (const rtg::RouteElementId& node : first.m_pNodeIDs) {
            list.ids.push_back({node.country, node.tile, node.index});
        }
        list.count = static_cast<uint32_t>(list.ids.size());
        list.malus = 100;
        ASSERT_EQ(m_router.AddExceptionList(&list), 0);
        CEngineRoute second;
        ASSERT_EQ(Route(from, to, second), 0);
        EXPECT_GE(second.m_nRouteCost, first.m_nRouteCost);
        EXPECT_NE(second.m_pNodeIDs, first.m_pNodeIDs);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// A start at the end of a dead end, linked to that end alone: without banned turns the search
// never turns there; with them the seed may turn at the U-turn cost.
TEST_F(OneToOneSearch, DeadEndTurnsOnlyWithBannedTurnsConsidered) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t end = d.Node(100, 200);
    const uint32_t ab = d.Link(a, b, 500);
    const uint32_t spur = d.Link(b, end, 600);
    OpenNetwork(d.net, "deadend");
    CLinkDesc start = OnLink(m_network, m_stored[spur], spur, 400, 0);
    // Only the dead end's node is seeded, 200 m from the point.
    CStandardLinkDesc& link = start.m_pLinkList[0];
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds[0] = link.m_pRtgNodeIds[1];
    link.m_nLength1 = 200;
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[a], 2);
    const rtg::Continuation none;
    for (const int32_t mode : {0, 1}) {
        RouterParameter r = ExactParameters(mode);
        ASSERT_EQ(m_router.SetParams(r), 0);
        CEngineRoute leg;
        EXPECT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}),
                  rtg::routererr::RouteNotFound);
        r.ConsiderBannedTurns = true;
        ASSERT_EQ(m_router.SetParams(r), 0);
        ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
        // The point to the end, back over the whole spur, then to a.
        EXPECT_GE(leg.m_nRouteCost,
                  Price(spur, false) + Price(ab, false) + m_router.Params().EffectiveUTurnCost());
        ASSERT_EQ(leg.m_pSegments.size(), 3U);
        EXPECT_EQ(leg.m_pSegments[0].length, 200);
        EXPECT_EQ(leg.m_pSegments[1].length, 600);
    }
}

// Banned turns with exemptions: a ban for trucks does not hold for a car; a ban lifted for
// emergency vehicles costs its extra cost when ignored, and forces the detour otherwise.
TEST_F(OneToOneSearch, BannedTurnExemptions) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(190);
    const uint32_t x = d.Node(100, 250);
    const uint32_t ab = d.Link(a, b, 500);
    const uint32_t bc = d.Link(b, c, 500);
    const uint32_t ax = d.Link(a, x, 1500);
    const uint32_t xc = d.Link(x, c, 1500);
    d.Ban(b, ab, bc, 0x01);
    const GeneratedNetwork truckBan = d.net;
    d.net.bans.back().exemptions = 0x04;
    const GeneratedNetwork emergencyBan = d.net;

    OpenNetwork(truckBan, "truckban");
    RouterParameter r = ExactParameters(1);
    r.ConsiderBannedTurns = true;
    ASSERT_EQ(m_router.SetParams(r), 0);
    const int32_t straight = Price(ab, true) + Price(bc, true);
    const int32_t detour = Price(ax, true) + Price(xc, true);
    ASSERT_LT(straight + 300, detour);
    CEngineRoute leg;
    ASSERT_EQ(Route(a, c, leg), 0);
    EXPECT_EQ(leg.m_nRouteCost, straight);
    RouterParameter truck = r;
    truck.VehicleType = 1;
    ASSERT_EQ(m_router.SetParams(truck), 0);
    ASSERT_EQ(Route(a, c, leg), 0);
    EXPECT_EQ(leg.m_nRouteCost, Price(ax, true) + Price(xc, true));

    OpenNetwork(emergencyBan, "emergencyban");
    ASSERT_EQ(m_router.SetParams(r), 0);
    ASSERT_EQ(Route(a, c, leg), 0);
    EXPECT_EQ(leg.m_nRouteCost, detour);
    r.IgnoreFreeForEmergencyBannedTurns = true;
    r.FreeForEmergencyBannedTurnsCost = 300;
    ASSERT_EQ(m_router.SetParams(r), 0);
    ASSERT_EQ(Route(a, c, leg), 0);
    EXPECT_EQ(leg.m_nRouteCost, straight + 300);
    // Without banned turns considered the ban is not looked at.
    r.ConsiderBannedTurns = false;
    ASSERT_EQ(m_router.SetParams(r), 0);
    ASSERT_EQ(Route(a, c, leg), 0);
    EXPECT_EQ(leg.m_nRouteCost, straight);
}

// A destination linked onto a ferry (at either end) over an approach: the one-to-many search
// pays the approach, and the recalculation over its tree pays it too (100 s for 1000 m).
TEST_F(OneToOneSearch, RecalculatedDestinationOnAConnectionKeepsItsApproach) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    d.Link(a, b, 500);
    const uint32_t ferry = d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 0);
    OpenNetwork(d.net, "destferry");
    ASSERT_EQ(m_router.SetParams(ExactParameters(1)), 0);
    struct Case {
        double distance;
        uint32_t node; // the candidate's node on the ferry
        int32_t seconds;
    };
    for (const Case& t :
         {Case{0, b, 44}, Case{0, c, 1844}, Case{1000, b, 144}, Case{1000, c, 1944}}) {
        SCOPED_TRACE(t.seconds);
        const GeneratedNode& on = m_network.nodes[t.node];
        rtg::C1ToNRouteRequest request;
        request.m_pStart = std::make_unique<CLinkDesc>(NodeWaypoint(m_network.nodes[a], 0));
        request.m_nDestinationCount = 1;
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
        request.m_pDestinations[0] = ConnectionWaypoint(m_stored[ferry], on, 2, t.distance);
        request.m_bNodeIDsWanted = true;
        rtg::C1ToNRouteResponse response;
        ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
        EXPECT_EQ(response.m_pTimes[0], t.seconds);
        std::vector<int32_t> times;
        ASSERT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), 0);
        EXPECT_EQ(times, std::vector<int32_t>{t.seconds});
    }
}

// A start linked onto a ferry at its arrival node, over an approach: the recalculation gives
// every destination the search's time, the destination at that node included (it named the
// node, which a connection candidate holds besides the connection).
TEST_F(OneToOneSearch, RecalculationFromAStartOnAConnection) {
    Drawn d;
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    const uint32_t ferry = d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 0);
    d.Link(c, e, 250);
    OpenNetwork(d.net, "startferry");
    const GeneratedNode& nc = m_network.nodes[c];
    ASSERT_EQ(m_router.SetParams(ExactParameters(1)), 0);
    struct Case {
        double distance;
        uint32_t destination;
        int32_t seconds;
    };
    for (const Case& t : {Case{0, e, 22}, Case{0, c, 0}, Case{1000, e, 122}, Case{1000, c, 100}}) {
        SCOPED_TRACE(t.seconds);
        rtg::C1ToNRouteRequest request;
        request.m_pStart =
            std::make_unique<CLinkDesc>(ConnectionWaypoint(m_stored[ferry], nc, 0, t.distance));
        request.m_nDestinationCount = 1;
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
        request.m_pDestinations[0] = NodeWaypoint(m_network.nodes[t.destination], 2);
        request.m_bNodeIDsWanted = true;
        rtg::C1ToNRouteResponse response;
        ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
        EXPECT_EQ(response.m_pTimes[0], t.seconds);
        std::vector<int32_t> times;
        ASSERT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), 0);
        EXPECT_EQ(times, std::vector<int32_t>{t.seconds});
    }
}

// Waypoints linked onto a link are met at either of its nodes: the recalculation takes the
// stretch to the node the search met (or left) them at, forward and backward, so it gives the
// search's times (100 m or 900 m of the 1000 m link b-c).
TEST_F(OneToOneSearch, RecalculationTakesTheStretchToTheNodeMet) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(300);
    const uint32_t e = d.Node(400);
    d.Link(a, b, 500);
    const uint32_t bc = d.Link(b, c, 1000);
    d.Link(c, e, 500);
    OpenNetwork(d.net, "entry");
    ASSERT_EQ(m_router.SetParams(ExactParameters(1)), 0);
    for (const int32_t direction : {0, 1}) {
        rtg::C1ToNRoutingParam one;
        one.RoutingDir = direction;
        ASSERT_EQ(m_router.Set1ToNParams(&one), 0);
        for (const uint32_t node : {a, e}) {
            for (const int32_t at : {100, 900}) {
                for (const bool startOnLink : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << direction << " " << node << " " << at << " " << startOnLink);
                    const CLinkDesc onLink = OnLink(m_network, m_stored[bc], bc, at, 0);
                    const CLinkDesc atNode = NodeWaypoint(m_network.nodes[node], 0);
                    rtg::C1ToNRouteRequest request;
                    request.m_pStart = std::make_unique<CLinkDesc>(
                        rtg::CopyLinkDesc(startOnLink ? onLink : atNode));
                    request.m_nDestinationCount = 1;
                    request.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
                    request.m_pDestinations[0] = rtg::CopyLinkDesc(startOnLink ? atNode : onLink);
                    request.m_pDestinations[0].m_nWaypointType = 2;
                    request.m_bNodeIDsWanted = true;
                    rtg::C1ToNRouteResponse response;
                    ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
                    const int32_t expected = (node == a) == (at == 100) ? 52 : 123;
                    EXPECT_EQ(response.m_pTimes[0], expected);
                    std::vector<int32_t> times;
                    ASSERT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), 0);
                    EXPECT_EQ(times, std::vector<int32_t>{expected});
                }
            }
        }
    }
}

// A start linked onto a ferry: the route begins with the connection from its departure node.
TEST_F(OneToOneSearch, StartOnAConnection) {
    Drawn d;
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    const uint32_t ferry = d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 0);
    const uint32_t ce = d.Link(c, e, 250);
    OpenNetwork(d.net, "onferry");
    const GeneratedNode& nb = m_network.nodes[b];
    const GeneratedNode& nc = m_network.nodes[c];
    const CLinkDesc start = ConnectionWaypoint(m_stored[ferry], nc, 0);
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[e], 2);
    const rtg::Continuation none;
    RouterParameter r = ExactParameters(1);
    ASSERT_EQ(m_router.SetParams(r), 0);
    CEngineRoute leg;
    ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
    ASSERT_EQ(leg.m_pSegments.size(), 2U);
    EXPECT_NE(leg.m_pSegments[0].flags & rtg::segmentflag::Ferry, 0);
    EXPECT_EQ(leg.m_pSegments[0].time, 1800);
    EXPECT_EQ(leg.m_pSegments[0].cost, 15400);
    EXPECT_EQ(leg.m_pNodeIDs.front(), (rtg::RouteElementId{nb.country, nb.tile, nb.index}));
    EXPECT_EQ(leg.m_pSegments[1].cost, Price(ce, true));
    EXPECT_TRUE(m_router.CheckRoute(DescriptionOf(leg)));
    r.FerryMalus = 2501;
    ASSERT_EQ(m_router.SetParams(r), 0);
    EXPECT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}),
              rtg::routererr::RouteNotFound);
}

// A start linked onto a ferry of 70 km: the connection segment keeps the longest length its
// 16 bits hold instead of the low bits of 70000 (4464).
TEST_F(OneToOneSearch, StartOnALongConnectionKeepsTheLongestLength) {
    Drawn d;
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    const uint32_t ferry = d.Connection(b, c, fixtures::edgekind::Ferry, 1800, 70000);
    d.Link(c, e, 250);
    OpenNetwork(d.net, "longferry");
    const GeneratedNode& nc = m_network.nodes[c];
    const CLinkDesc start = ConnectionWaypoint(m_stored[ferry], nc, 0);
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[e], 2);
    const rtg::Continuation none;
    ASSERT_EQ(m_router.SetParams(ExactParameters(1)), 0);
    CEngineRoute leg;
    ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
    ASSERT_EQ(leg.m_pSegments.size(), 2U);
    EXPECT_NE(leg.m_pSegments[0].flags & rtg::segmentflag::Ferry, 0);
    EXPECT_EQ(leg.m_pSegments[0].length, 65535);
}

// A layer access without road-editor data whose vehicle table switches one code on.
class CodeLayer final : public rtg::LayerAccess {
public:
    explicit CodeLayer(int32_t code) {
        rtg::AttributeValueTable table;
        table.segments[static_cast<size_t>(code)].active = true;
        SetAttributeValues(table);
    }
    const uint8_t* GetSegmentAttributes(uint16_t, uint32_t, uint16_t) override { return nullptr; }
};

// The additional blocking cost buys a link that the host's exceptions close (a dynamic 2501),
// not a blocked segment malus: with it enabled a one-way driven against and a road closed for
// the vehicle stay closed, so the destination behind each is not reached and no blocked segment
// is used or listed, also when the
// layer's table switches the vehicle's code (car 5, truck 6) on; the same link closed by an
// exception list is driven at the additional cost.
TEST_F(OneToOneSearch, AdditionalBlockingBuysTheExceptionsClosuresButNoBlockedSegment) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    d.Link(a, b, 500, 1U << 12 | 1U << 14); // one-way for cars and trucks
    const uint32_t f = d.Node(10, 100);
    const uint32_t g = d.Node(100, 100);
    d.Link(f, g, 500, 3U << 12 | 3U << 14); // closed for cars and trucks
    const uint32_t c = d.Node(10, 200);
    const uint32_t e = d.Node(100, 200);
    d.Link(c, e, 500);
    OpenNetwork(d.net, "blocked");
    RouterParameter r = ExactParameters(1);
    r.AgainstOneWayMalus = 2501;
    r.m_enableAdditionalBlockingCost = true;
    r.m_additionalBlockingCost = 50000;
    for (const auto& [vehicle, code] : {std::pair<int32_t, int32_t>{0, 5}, {1, 6}}) {
        SCOPED_TRACE(testing::Message() << vehicle << " " << code);
        CodeLayer layer(code);
        ASSERT_EQ(m_router.SetLayerAccess(&layer), 0);
        r.VehicleType = vehicle;
        ASSERT_EQ(m_router.SetParams(r), 0);
        m_router.BlockedLinks().clear();
        ASSERT_TRUE(rtgtest::FreshEveryLineLog());
        CEngineRoute leg;
        EXPECT_EQ(Route(a, b, leg), rtg::routererr::RouteNotFound);
        EXPECT_EQ(Route(f, g, leg), rtg::routererr::RouteNotFound);
        EXPECT_FALSE(rtgtest::Logged("Using blocked segment in CalcHalfBaseList", 30));
        EXPECT_TRUE(m_router.BlockedLinks().empty());
        ASSERT_EQ(m_router.ClearLayerAccess(), 0);
    }

    CEngineRoute open;
    ASSERT_EQ(Route(c, e, open), 0);
    rtg::CExceptionListElem closed;
    for (const uint32_t n : {c, e}) {
        const GeneratedNode& node = m_network.nodes[n];
        closed.ids.push_back({node.country, node.tile, node.index});
    }
    closed.count = 2;
    closed.malus = 2501;
    ASSERT_EQ(m_router.AddExceptionList(&closed), 0);
    CEngineRoute bought;
    ASSERT_EQ(Route(c, e, bought), 0);
    EXPECT_EQ(bought.m_nRouteCost, open.m_nRouteCost + 50000);
    ASSERT_EQ(m_router.ClearExceptionLists(), 0);
}

// A waypoint with two descriptions that both seed one node: the cheaper seed's description
// becomes the route link and gives the partial start segment.
TEST_F(OneToOneSearch, TheCheaperOfTwoSeedsOnANodeStartsTheRoute) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(190);
    const uint32_t e = d.Node(100, 250);
    const uint32_t ab = d.Link(a, b, 500);
    const uint32_t bc = d.Link(b, c, 500);
    d.Link(b, e, 500);
    OpenNetwork(d.net, "twoseeds");
    CLinkDesc onAb = OnLink(m_network, m_stored[ab], ab, 400, 0); // 100 m from b
    CLinkDesc onBc = OnLink(m_network, m_stored[bc], bc, 50, 0);  // 50 m from b
    CLinkDesc start;
    start.m_nWaypointType = 0;
    start.m_nLinkCount = 2;
    start.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(2);
    start.m_pLinkList[0] = onAb.m_pLinkList[0];
    start.m_pLinkList[1] = onBc.m_pLinkList[0];
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[e], 2);
    const rtg::Continuation none;
    for (const int32_t mode : {0, 1}) {
        ASSERT_EQ(m_router.SetParams(ExactParameters(mode)), 0);
        CEngineRoute leg;
        ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
        EXPECT_EQ(leg.m_RouteLinks[0].linkedX,
                  static_cast<int32_t>(start.m_pLinkList[1].m_pLinkPoint->x));
        ASSERT_EQ(leg.m_pSegments.size(), 2U);
        EXPECT_EQ(leg.m_pSegments[0].length, 50);
        EXPECT_EQ(leg.m_pSegments[0].id.index, m_stored[bc].index);
        EXPECT_NE(leg.m_pSegments[0].flags & rtg::segmentflag::PartialStart, 0);
    }
}

// A leg along one segment starts at the description on that segment, although another
// description of the start seeds the segment's first node more cheaply.
TEST_F(OneToOneSearch, ADirectLegStartsAtTheDescriptionOnItsSegment) {
    Drawn d;
    const uint32_t x = d.Node(10);
    const uint32_t a = d.Node(100);
    const uint32_t b = d.Node(190);
    const uint32_t xa = d.Link(x, a, 500);
    const uint32_t ab = d.Link(a, b, 500);
    OpenNetwork(d.net, "directseed");
    CLinkDesc onXa = OnLink(m_network, m_stored[xa], xa, 450, 0); // 50 m from a
    CLinkDesc onAb = OnLink(m_network, m_stored[ab], ab, 100, 0); // 100 m from a
    CLinkDesc start;
    start.m_nWaypointType = 0;
    start.m_nLinkCount = 2;
    start.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(2);
    start.m_pLinkList[0] = onXa.m_pLinkList[0];
    start.m_pLinkList[1] = onAb.m_pLinkList[0];
    const CLinkDesc destination = OnLink(m_network, m_stored[ab], ab, 400, 2);
    const rtg::Continuation none;
    ASSERT_EQ(m_router.SetParams(ExactParameters(0)), 0);
    CEngineRoute leg;
    ASSERT_EQ(m_router.Calc1To1Intern(none, start, none, destination, leg, {}), 0);
    ASSERT_EQ(leg.m_pSegments.size(), 1U);
    EXPECT_EQ(leg.m_pSegments[0].id.index, m_stored[ab].index);
    EXPECT_EQ(leg.m_pSegments[0].length, 300);
    EXPECT_EQ(leg.m_RouteLinks[0].linkedX,
              static_cast<int32_t>(start.m_pLinkList[1].m_pLinkPoint->x));
    EXPECT_EQ(leg.m_RouteLinks[1].linkedX,
              static_cast<int32_t>(destination.m_pLinkList[0].m_pLinkPoint->x));
}

// Through the router's route calculation: a via on the middle link of a line joins the two
// legs with that link once, as long as both halves together, and the totals are the sums of
// the segments and the two approaches.
TEST_F(OneToOneSearch, RouteWithAViaOnALinkHasThatLinkOnce) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(200);
    const uint32_t c = d.Node(400);
    const uint32_t e = d.Node(600);
    const uint32_t ab = d.Link(a, b, 1000);
    const uint32_t bc = d.Link(b, c, 1000);
    const uint32_t ce = d.Link(c, e, 1000);
    OpenNetwork(d.net, "via");
    ASSERT_EQ(m_router.SetParams(ExactParameters(1)), 0);
    ASSERT_TRUE(rtgtest::FreshEveryLineLog());
    rtg::C1To1RouteRequest request;
    request.m_nWaypointCount = 3;
    request.m_pWaypoints = std::make_unique<CLinkDesc[]>(3);
    request.m_pWaypoints[0] = OnLink(m_network, m_stored[ab], ab, 100, 0);
    request.m_pWaypoints[1] = OnLink(m_network, m_stored[bc], bc, 400, 1);
    request.m_pWaypoints[2] = OnLink(m_network, m_stored[ce], ce, 300, 2);
    rtg::C1To1RouteResponse response;
    ASSERT_EQ(m_router.CalcRoute(&request, &response, 0), 0);
    ASSERT_NE(response.m_pRoute, nullptr);
    const CEngineRoute& route = *response.m_pRoute;
    ASSERT_EQ(route.m_RouteLinks.size(), 3U);
    int32_t length = route.m_RouteLinks[0].approachLength + route.m_RouteLinks[2].approachLength;
    int32_t onBc = 0;
    for (const rtg::CRouteSegment& segment : route.m_pSegments) {
        length += segment.length;
        if (segment.id.index == m_stored[bc].index && segment.id.tile == m_stored[bc].tile) {
            ++onBc;
            EXPECT_EQ(segment.length, 1000);
        }
    }
    EXPECT_EQ(onBc, 1);
    EXPECT_EQ(route.m_nTotalLength, length);
    EXPECT_EQ(route.m_nTotalLength, 900 + 1000 + 300);
    EXPECT_TRUE(m_router.BlockedLinks().empty());
    EXPECT_FALSE(rtgtest::Logged("Using blocked segment in CalcHalfBaseList", 30));
}

} // namespace

// The search tree of a forward search walked back from its settled nodes: over links and a
// ferry, a given number of steps, up to the start's seed; a blocked last link stops the walk at
// once; fields of the rebuilt route (no longer settled) and of the other side are not found.
TEST_F(OneToOneSearch, TraceBackFollowsTheSearchTree) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(60);
    const uint32_t c = d.Node(200);
    const uint32_t e = d.Node(240);
    const uint32_t h = d.Node(240, 200);
    const uint32_t f = d.Node(10, 150);
    const uint32_t g = d.Node(200, 250);
    d.Link(a, b, 300);
    d.Connection(b, c, fixtures::edgekind::Ferry, 60, 0);
    d.Link(c, e, 250);
    d.Link(h, e, 100, 1U << 12); // closed from h to e
    // The route to g leaves the tree above b untouched by its reconstruction.
    d.Link(a, f, 100);
    d.Link(f, g, 30000);
    OpenNetwork(d.net, "trace");
    RouterParameter r = ExactParameters(0);
    r.AgainstOneWayMalus = 2501;
    ASSERT_EQ(m_router.SetParams(r), 0);

    const CLinkDesc start = NodeWaypoint(m_network.nodes[a], 0);
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[g], 2);
    const rtg::Continuation none;
    const rtg::LinkCallback noCallback;
    rtg::CalcInfo config = rtg::CalcInfo::ForMode(0);
    rtg::LegSearchSettings settings;
    ASSERT_EQ(m_router.CalcFieldAgency()->Reset(false, false, false), 0);
    rtg::OneToOneSearch search(m_router.Context(), m_router.Prices(), m_router.Scratch(), config,
                               none, start, none, destination, noCallback, false);
    search.SetSettings(&settings);
    std::vector<rtg::SeedListEntry> startSeeds;
    std::vector<rtg::SeedListEntry> destinationSeeds;
    rtg::MeetingRecord meeting;
    CEngineRoute leg;
    rtg::LegStatistics statistics;
    ASSERT_EQ(rtg::RunLegSearch(config, settings, search, startSeeds, destinationSeeds, meeting,
                                leg, statistics),
              0);
    ASSERT_EQ(leg.m_pNodeIDs.size(), 3U);

    const auto id = [&](uint32_t n) {
        const GeneratedNode& node = m_network.nodes[n];
        return CUniqueID(node.country, node.tile, node.index);
    };
    const rtg::RouterNodeCursor at(m_router.Context(), id(e));
    const rtg::RouterNodeCursor closed(m_router.Context(), id(h));
    const rtg::RouterNodeCursor open(m_router.Context(), id(c));
    struct Case {
        const char* name;
        bool check;
        const rtg::RouterNodeCursor* u;
        uint32_t steps;
        uint32_t reached;
        int kind; // entry kind of the last field found; -1: none, 3: the seed
    };
    const Case cases[] = {
        {"no step", false, nullptr, 0, e, -1},
        {"one link back", false, nullptr, 1, c, int(rtg::EEntryKind::eekLink)},
        {"over the ferry", false, nullptr, 2, b, int(rtg::EEntryKind::eekFerry)},
        {"up to the seed", false, nullptr, 10, a, 3},
        {"blocked last link", true, &closed, 10, e, -1},
        {"open last link", true, &open, 10, a, 3},
        {"blocked link unchecked", false, &closed, 10, a, 3},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        CUniqueID reached;
        rtg::CalcField* field = nullptr;
        uint32_t index = 7;
        ASSERT_EQ(search.TraceBack(at, t.check, t.u, t.steps, 0, reached, field, index), 0);
        EXPECT_EQ(reached, id(t.reached));
        if (t.kind < 0) {
            EXPECT_EQ(field, nullptr);
            EXPECT_EQ(index, 0U);
            continue;
        }
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field, m_router.CalcFieldAgency()->Field(index));
        if (t.kind == 3) {
            EXPECT_TRUE(field->IsSeed());
        } else {
            EXPECT_EQ(int(field->EntryKind()), t.kind);
            EXPECT_TRUE(field->IsSettled());
        }
    }

    CUniqueID reached;
    rtg::CalcField* field = nullptr;
    uint32_t index = 0;
    const rtg::RouterNodeCursor onRoute(m_router.Context(), id(f));
    EXPECT_EQ(search.TraceBack(onRoute, false, nullptr, 5, 0, reached, field, index),
              rtg::routererr::NoCalcField);
    EXPECT_EQ(reached, id(f));
    EXPECT_EQ(search.TraceBack(at, false, nullptr, 5, 1, reached, field, index),
              rtg::routererr::NoCalcField);
    EXPECT_EQ(search.FindPredecessorField(at, 1, at.LinkCount(), field, index),
              rtg::routererr::NoCalcField);
    EXPECT_EQ(field, nullptr);
    ASSERT_EQ(search.FindPredecessorField(at, 0, at.LinkCount(), field, index), 0);
    EXPECT_TRUE(field->IsSettled());
}

// With banned turns considered, a node's field is the chain field from which the walk may turn
// into the link it leaves by: the ban of a to b to c sends the walk from c back over x, while
// leaving b towards d takes the cheaper field entered from a.
TEST_F(OneToOneSearch, TraceBackTakesTheChainFieldThatAllowsTheTurn) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t c = d.Node(190);
    const uint32_t x = d.Node(100, 230);
    const uint32_t down = d.Node(100, 30);
    const uint32_t f = d.Node(10, 150);
    const uint32_t g = d.Node(200, 250);
    const uint32_t ab = d.Link(a, b, 500);
    const uint32_t bc = d.Link(b, c, 500);
    const uint32_t xb = d.Link(x, b, 500);
    d.Link(a, x, 600);
    const uint32_t bd = d.Link(b, down, 500);
    d.Link(a, f, 100);
    d.Link(f, g, 30000);
    d.Ban(b, ab, bc);
    OpenNetwork(d.net, "tracechain");
    RouterParameter r = ExactParameters(0);
    r.ConsiderBannedTurns = true;
    ASSERT_EQ(m_router.SetParams(r), 0);

    const CLinkDesc start = NodeWaypoint(m_network.nodes[a], 0);
    const CLinkDesc destination = NodeWaypoint(m_network.nodes[g], 2);
    const rtg::Continuation none;
    const rtg::LinkCallback noCallback;
    rtg::CalcInfo config = rtg::CalcInfo::ForMode(0);
    rtg::LegSearchSettings settings;
    ASSERT_EQ(m_router.CalcFieldAgency()->Reset(false, false, false), 0);
    rtg::OneToOneSearch search(m_router.Context(), m_router.Prices(), m_router.Scratch(), config,
                               none, start, none, destination, noCallback, false);
    search.SetSettings(&settings);
    std::vector<rtg::SeedListEntry> startSeeds;
    std::vector<rtg::SeedListEntry> destinationSeeds;
    rtg::MeetingRecord meeting;
    CEngineRoute leg;
    rtg::LegStatistics statistics;
    ASSERT_EQ(rtg::RunLegSearch(config, settings, search, startSeeds, destinationSeeds, meeting,
                                leg, statistics),
              0);

    const auto id = [&](uint32_t n) {
        const GeneratedNode& node = m_network.nodes[n];
        return CUniqueID(node.country, node.tile, node.index);
    };
    CUniqueID reached;
    rtg::CalcField* field = nullptr;
    uint32_t index = 0;
    const rtg::RouterNodeCursor atC(m_router.Context(), id(c));
    ASSERT_EQ(search.TraceBack(atC, false, nullptr, 2, 0, reached, field, index), 0);
    EXPECT_EQ(reached, id(x));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->LinkIndex(), m_stored[xb].index);
    ASSERT_EQ(search.TraceBack(atC, false, nullptr, 3, 0, reached, field, index), 0);
    EXPECT_EQ(reached, id(a));

    const rtg::RouterNodeCursor atB(m_router.Context(), id(b));
    const auto position = [&](uint32_t edge) {
        for (uint8_t k = 0; k < atB.LinkCount(); ++k) {
            if ((atB.LinkReference(k) & 0x3FFF) == m_stored[edge].index) {
                return k;
            }
        }
        return atB.LinkCount();
    };
    ASSERT_EQ(search.FindPredecessorField(atB, 0, position(bc), field, index), 0);
    EXPECT_EQ(field->LinkIndex(), m_stored[xb].index);
    ASSERT_EQ(search.FindPredecessorField(atB, 0, position(bd), field, index), 0);
    EXPECT_EQ(field->LinkIndex(), m_stored[ab].index);
    EXPECT_EQ(field, m_router.CalcFieldAgency()->Field(index));
}

// A node's list holds links of its own tile and of the neighbouring ones only: a link with the
// same index in a tile five tiles away is not in it, nor is a link of an unloaded cursor.
TEST_F(OneToOneSearch, LinkPositionOfALinkFarAwayIsTheCount) {
    Drawn d;
    const uint32_t a = d.Node(10);
    const uint32_t b = d.Node(100);
    const uint32_t here = d.Link(a, b, 500);
    const uint32_t c = d.Node(5 * 254 + 10);
    const uint32_t e = d.Node(5 * 254 + 100);
    const uint32_t far = d.Link(c, e, 500);
    OpenNetwork(d.net, "farlink");
    ASSERT_EQ(m_stored[here].index, m_stored[far].index);
    const GeneratedNode& na = m_network.nodes[a];
    const rtg::RouterNodeCursor node(m_router.Context(), CUniqueID(na.country, na.tile, na.index));
    ASSERT_TRUE(node.IsValid());
    ASSERT_EQ(node.LinkCount(), 1);
    const uint16_t country = m_set->FindCountryIndex(na.country);
    struct Case {
        uint32_t tile;
        uint8_t position;
    };
    for (const Case& t : {Case{m_stored[here].tile, 0}, Case{m_stored[far].tile, 1}}) {
        SCOPED_TRACE(t.tile);
        rtg::RouterLinkCursor link(m_router.Context());
        link.Tile().MoveTo(t.tile, country);
        ASSERT_TRUE(link.SetLink(m_stored[here].index));
        EXPECT_EQ(node.LinkPosition(link), t.position);
    }
    const rtg::RouterLinkCursor unloaded;
    EXPECT_EQ(node.LinkPosition(unloaded), 1);
}

// The goal estimate takes the metres per map unit of the band of 12000 map units in y that holds
// the midpoint of a node and the goal, so it steps where that midpoint crosses a band edge. A
// network of 50 rows from y 5500000 has the edge at 5508000 on its row 40 (the table of the
// router differs by about one percent between the two bands): legs across it, short and long,
// along the edge and over it, in every mode cost the reference's optimum.
TEST_F(OneToOneSearch, LegsAcrossABandEdgeOfTheEstimateKeepTheOptimum) {
    Open(21, 2500);
    constexpr int32_t kEdge = 5508000;
    constexpr uint32_t kSide = 50;
    // The grid's nodes come first, row by row (the teleporters' twins after them).
    ASSERT_GT(m_network.nodes.size(), kSide * kSide);
    const std::vector<double>& table = m_router.DistanceTable();
    const auto band = kEdge / 12000 - m_router.FirstDistanceBand();
    ASSERT_LT(band, table.size());
    ASSERT_GT(band, 0U);
    ASSERT_GT(table[band - 1] - table[band], 0.02);
    const auto node = [&](uint32_t row, uint32_t column) { return row * kSide + column; };
    // Rows 38 to 42 straddle the edge (row 40 itself lies on it, nodes on both sides).
    std::vector<std::pair<uint32_t, uint32_t>> pairs = {
        {node(39, 10), node(41, 10)},
        {node(41, 30), node(39, 31)},
        {node(40, 0), node(40, 49)},
        {node(40, 49), node(40, 1)},
        {node(38, 2), node(42, 47)},
        {node(42, 48), node(38, 1)},
        {node(30, 0), node(49, 49)},
        {node(49, 20), node(31, 22)},
        {node(0, 0), node(49, 49)},
        {node(49, 0), node(0, 49)},
        {node(39, 25), node(40, 25)},
        {node(40, 24), node(41, 26)},
        // Legs with links where the estimate of the one-sided search drops by up to 55 more
        // than the link's price, as the midpoint to the goal changes band.
        {1397, 2434},
        {1458, 2447},
        {822, 2446},
        {1876, 2447},
    };
    std::mt19937 random(21);
    std::uniform_int_distribution<uint32_t> south(node(34, 0), node(40, 0) - 1);
    std::uniform_int_distribution<uint32_t> north(node(40, 0), node(46, 0) - 1);
    for (int i = 0; i < 16; ++i) {
        const uint32_t a = south(random);
        const uint32_t b = north(random);
        pairs.emplace_back(i % 2 == 0 ? a : b, i % 2 == 0 ? b : a);
    }
    for (const int32_t mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        ExpectTheReferenceOptima(ExactParameters(mode), pairs);
    }
}

// A teleporter joins a node to its twin in the other country's data at the same place, so the
// goal estimate falls by no more than the teleporter's price across it. Legs between the two
// countries, to and from the teleporters' ends and their twins, cost the reference's optimum
// in every exact mode, and each optimum crosses a teleporter. (With teleporters across one
// grid step, where the straight-line estimate overestimates, the one-sided goal-directed
// search missed the optima of the first seven.)
TEST_F(OneToOneSearch, LegsAcrossATeleporterKeepTheOptimum) {
    Open(21, 2500);
    std::vector<uint32_t> twins;
    for (const fixtures::GeneratedEdge& edge : m_network.edges) {
        if (edge.kind == fixtures::edgekind::Teleporter) {
            twins.push_back(edge.to);
        }
    }
    ASSERT_GE(twins.size(), 3U);
    std::vector<std::pair<uint32_t, uint32_t>> pairs = {
        {2174, 75},   {2073, 425},  {1926, 774}, {328, 1124}, {998, 1474},
        {2067, 1475}, {2416, 1825}, {75, 2174},  {1124, 328},
    };
    for (size_t k = 0; k < 3; ++k) {
        pairs.emplace_back(2 + 150 * k, twins[k]);
        pairs.emplace_back(twins[twins.size() - 1 - k], 10 + 300 * k);
        pairs.emplace_back(twins[k], 2450 + 5 * k);
    }
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(ExactParameters(0));
    for (const auto& [from, to] : pairs) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        const fixtures::ReferencePath path =
            fixtures::ReferenceShortestPath(m_network, reference, {{from, 0}}, {{to, 0}}, false);
        ASSERT_TRUE(path.found);
        EXPECT_TRUE(std::any_of(path.edges.begin(), path.edges.end(), [&](uint32_t e) {
            return m_network.edges[e].kind == fixtures::edgekind::Teleporter;
        }));
    }
    for (const int32_t mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        ExpectTheReferenceOptima(ExactParameters(mode), pairs);
    }
}
