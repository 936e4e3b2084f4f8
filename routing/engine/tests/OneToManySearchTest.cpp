// The one-to-many search over generated networks against the reference Dijkstra (forward and
// backward, with and without turn bans, ferries and teleporters included), and its
// bookkeeping: unlinked starts and destinations, the stop rule, the limits, the class filter,
// destinations sharing a node and the kept levelling table.

#include "routing/engine/search/OneToManySearch.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/ReachableObjects.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/Crawl.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/linkflags/LinkFlags.h"
#include "routing/engine/tests/NodeWaypoint.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace {

using fixtures::GeneratedNetwork;
using fixtures::GeneratedNode;
using rtg::C1ToNRouteRequest;
using rtg::C1ToNRouteResponse;
using rtg::C1ToNRoutingParam;
using rtg::CLinkFlagProgress;
using rtg::CLinkFlagRequest;
using rtg::CLinkFlagResponse;
using rtg::RouterParameter;

constexpr int32_t kNotReached = -3211;

CLinkDesc NodeWaypoint(const GeneratedNode& node) {
    CLinkDesc waypoint;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    return waypoint;
}

// A waypoint linked onto a link at metres from its first node.
CLinkDesc OnLink(const GeneratedNetwork& net, const fixtures::StoredEdge& stored, uint32_t edge,
                 int32_t fromFirst, int32_t type = 0) {
    return routetests::LinkWaypoint(net, stored, edge, fromFirst, type);
}

RouterParameter Exact(bool bans) {
    RouterParameter r;
    r.RoutingMode = 0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = bans;
    return r;
}

class OneToManySearch : public ::testing::Test {
protected:
    void Open(uint64_t seed, uint32_t nodes, bool readOnly = true) {
        OpenNetwork(fixtures::GenerateRoadNetwork({.seed = seed, .nodeCount = nodes}),
                    "m" + std::to_string(seed), readOnly);
    }
    void OpenNetwork(GeneratedNetwork network, const std::string& prefix, bool readOnly = true) {
        RtgMapData::SetCurrent(nullptr);
        m_set.reset();
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        m_network = std::move(network);
        m_stored.clear();
        std::vector<WideString> names;
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, m_stored)) {
            std::string name(prefix + "c" + std::to_string(file.code));
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            if (!readOnly) {
                // Writable files get the routing parameter section that holds the mark of
                // valid link flags.
                sections.emplace(13, Bytes(288, 0));
            }
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), readOnly), 0);
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    std::vector<uint32_t> Pick(uint32_t count, uint32_t seed) const {
        std::mt19937 random(seed);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
        std::vector<uint32_t> nodes;
        for (uint32_t i = 0; i < count; ++i) {
            nodes.push_back(pick(random));
        }
        return nodes;
    }
    static void Fill(const GeneratedNetwork& net, uint32_t start,
                     const std::vector<uint32_t>& destinations, C1ToNRouteRequest& request) {
        request.m_pStart = std::make_unique<CLinkDesc>(NodeWaypoint(net.nodes[start]));
        request.m_nDestinationCount = static_cast<uint32_t>(destinations.size());
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(destinations.size());
        for (size_t i = 0; i < destinations.size(); ++i) {
            request.m_pDestinations[i] = NodeWaypoint(net.nodes[destinations[i]]);
        }
    }
    int32_t Run(uint32_t start, const std::vector<uint32_t>& destinations,
                C1ToNRouteResponse& response) {
        C1ToNRouteRequest request;
        Fill(m_network, start, destinations, request);
        return m_router.Calc1ToNRoute(&request, &response, 0);
    }
    void SetDirection(int32_t direction, C1ToNRoutingParam one = C1ToNRoutingParam()) {
        one.RoutingDir = direction;
        ASSERT_EQ(m_router.Set1ToNParams(&one), 0);
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    GeneratedNetwork m_network;
    std::vector<fixtures::StoredEdge> m_stored;
    std::unique_ptr<RtgMapData> m_set;
    rtg::CRouterImpl m_router;
};

// Levelling reads the network data in this search too: a class-5 link 12 tiles from the start
// and from the destination is out of its scope of 10 once class-4 roads have lowered the level
// byte to 4, unless those roads keep the level or the link's tile is not levelled.
TEST_F(OneToManySearch, LevellingKeepsTheLevelOfLinksThatKeepItAndSparesMarkedTiles) {
    struct Case {
        const char* name;
        bool keepLevel;
        uint8_t tileLevelBits;
        bool reached;
    };
    const Case cases[] = {
        {"lowered", false, 0, false},
        {"kept", true, 0, true},
        {"unlevelled", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratedNetwork net;
        for (int32_t i = 0; i <= 24; ++i) {
            GeneratedNode node;
            node.country = 49;
            node.x = 4000 * 254 + 100 + 254 * i;
            node.y = 1800 * 254 + 100;
            node.tile =
                static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
            net.nodes.push_back(node);
        }
        for (uint32_t i = 0; i < 24; ++i) {
            fixtures::GeneratedEdge e;
            e.from = i;
            e.to = i + 1;
            e.networkClass = i == 12 ? 5 : 4;
            e.category = 2;
            e.length = 300;
            e.flagWord = c.keepLevel && i != 12 ? 0x4000 : 0;
            net.edges.push_back(e);
        }
        if (c.tileLevelBits != 0) {
            net.tileLevelBits[{49, net.nodes[12].tile}] = c.tileLevelBits;
        }
        OpenNetwork(std::move(net), std::string("level") + c.name);
        RouterParameter r = Exact(false);
        const int16_t scopes[] = {-1, -1, -1, -1, 20, 10, 10, 10};
        std::copy(std::begin(scopes), std::end(scopes), std::begin(r.NetworkClassLevellingScope));
        ASSERT_EQ(m_router.SetParams(r), 0);
        C1ToNRoutingParam boxes;
        boxes.PrecomputeDestinationScopes = false;
        SetDirection(0, boxes);
        C1ToNRouteResponse response;
        ASSERT_EQ(Run(0, {24}, response), 0);
        ASSERT_EQ(response.m_nCount, 1U);
        EXPECT_EQ(response.m_pLengths[0], c.reached ? 24 * 300 : kNotReached);
    }
}

// The corridor restriction the route graph's backward search sets: a link whose directed
// segment (reached node, expanded node) is not in the corridor costs the malus more; inside it,
// or without a corridor, the link costs its price.
TEST_F(OneToManySearch, ALinkOutsideTheCorridorCostsTheMalus) {
    GeneratedNetwork net;
    for (int32_t i = 0; i < 2; ++i) {
        GeneratedNode node;
        node.country = 49;
        node.x = 4000 * 254 + 100 + 100 * i;
        node.y = 1800 * 254 + 100;
        node.tile = static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
        node.index = static_cast<uint16_t>(i);
        net.nodes.push_back(node);
    }
    fixtures::GeneratedEdge e;
    e.from = 0;
    e.to = 1;
    e.networkClass = 4;
    e.category = 2;
    e.length = 1000;
    net.edges.push_back(e);
    OpenNetwork(std::move(net), "corridor");
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    SetDirection(0);
    C1ToNRouteResponse plain;
    ASSERT_EQ(Run(0, {1}, plain), 0);
    const int32_t price = plain.m_pCosts[0];
    ASSERT_GT(price, 0);
    const GeneratedNode& s = m_network.nodes[0];
    const GeneratedNode& t = m_network.nodes[1];
    const uint16_t country = m_set->FindCountryIndex(49);
    const std::set<rtg::CorridorKey> inside{
        rtg::CorridorKey{country, t.tile, t.index, country, s.tile, s.index}};
    const std::set<rtg::CorridorKey> outside{
        rtg::CorridorKey{country, s.tile, s.index, country, t.tile, t.index}};
    int32_t penalised = price;
    rtg::ApplyMalus(50, penalised);
    for (const auto& [corridor, expected] :
         {std::pair{&inside, price}, std::pair{&outside, penalised}}) {
        rtg::OneToManyState& state = m_router.OneToMany();
        state.corridor = corridor;
        state.corridorMalus = 50;
        C1ToNRouteResponse response;
        ASSERT_EQ(Run(0, {1}, response), 0);
        state.corridor = nullptr;
        state.corridorMalus = 0;
        EXPECT_EQ(response.m_pCosts[0], expected);
    }
}

// Every destination's cost is the reference's from the start (forward) or to it (backward);
// distance and time are the reference path's where the optimum is unique.
TEST_F(OneToManySearch, CostsAreTheReferencesBothWays) {
    for (const uint64_t seed : {31U, 32U}) {
        SCOPED_TRACE(seed);
        Open(seed, 1500);
        ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(Exact(false));
        for (const uint32_t count : {1U, 3U, 100U}) {
            const std::vector<uint32_t> destinations = Pick(count, static_cast<uint32_t>(seed));
            const uint32_t start = Pick(count + 1, static_cast<uint32_t>(seed) + 7).back();
            for (const int32_t direction : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << count << " destinations, direction " << direction);
                SetDirection(direction);
                C1ToNRouteResponse response;
                ASSERT_EQ(Run(start, destinations, response), 0);
                ASSERT_EQ(response.m_nCount, count);
                for (uint32_t i = 0; i < count; ++i) {
                    const uint32_t from = direction == 0 ? start : destinations[i];
                    const uint32_t to = direction == 0 ? destinations[i] : start;
                    const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
                        m_network, reference, {{from, 0}}, {{to, 0}}, false);
                    SCOPED_TRACE(testing::Message() << from << " -> " << to);
                    if (!path.found) {
                        EXPECT_EQ(response.m_pCosts[i], kNotReached);
                        continue;
                    }
                    EXPECT_EQ(response.m_pCosts[i], path.cost);
                    if (path.unique) {
                        EXPECT_EQ(response.m_pLengths[i], path.length);
                        EXPECT_EQ(response.m_pTimes[i], path.timeMs / 1000);
                    }
                }
            }
        }
    }
}

// With turn bans: never cheaper than the edge-based reference and exact where the bans do
// not change the optimum; a FORWARD search from s and a BACKWARD search from t agree on s -> t.
TEST_F(OneToManySearch, TurnBansAndBothDirectionsAgree) {
    Open(33, 1500);
    const RouterParameter r = Exact(true);
    ASSERT_EQ(m_router.SetParams(r), 0);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(r);
    fixtures::ReferenceTurnRules rules;
    rules.considerBans = true;
    rules.uTurnCost = m_router.Params().EffectiveUTurnCost();
    const std::vector<uint32_t> destinations = Pick(60, 33);
    const uint32_t start = Pick(1, 34).front();
    SetDirection(0);
    C1ToNRouteResponse forward;
    ASSERT_EQ(Run(start, destinations, forward), 0);
    int32_t changed = 0;
    for (uint32_t i = 0; i < destinations.size(); ++i) {
        SCOPED_TRACE(destinations[i]);
        const fixtures::ReferencePath path = fixtures::ReferenceShortestPathWithTurns(
            m_network, reference, rules, {{start, 0}}, {{destinations[i], 0}}, false);
        const fixtures::ReferencePath free = fixtures::ReferenceShortestPath(
            m_network, reference, {{start, 0}}, {{destinations[i], 0}}, false);
        if (!path.found) {
            EXPECT_EQ(forward.m_pCosts[i], kNotReached);
            continue;
        }
        changed += free.cost != path.cost ? 1 : 0;
        EXPECT_GE(forward.m_pCosts[i], path.cost);
        if (free.cost == path.cost) {
            EXPECT_EQ(forward.m_pCosts[i], path.cost);
        }
    }
    EXPECT_GT(changed, 0);
    // The same costs from BACKWARD searches started at each destination.
    SetDirection(1);
    for (uint32_t i = 0; i < 10; ++i) {
        C1ToNRouteResponse backward;
        ASSERT_EQ(Run(destinations[i], {start}, backward), 0);
        const fixtures::ReferencePath free = fixtures::ReferenceShortestPath(
            m_network, reference, {{start, 0}}, {{destinations[i], 0}}, false);
        const fixtures::ReferencePath path = fixtures::ReferenceShortestPathWithTurns(
            m_network, reference, rules, {{start, 0}}, {{destinations[i], 0}}, false);
        if (free.cost == path.cost) {
            EXPECT_EQ(backward.m_pCosts[0], forward.m_pCosts[i]) << destinations[i];
        }
    }
}

TEST_F(OneToManySearch, UnlinkedWaypointsAndMissingArrays) {
    Open(35, 1000);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    C1ToNRouteRequest request;
    Fill(m_network, 1, {2, 3, 4}, request);
    // A start without link candidates: every entry is -3211 and the call succeeds.
    request.m_pStart->m_nLinkCount = 0;
    C1ToNRouteResponse response;
    ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
    ASSERT_EQ(response.m_nCount, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(response.m_pCosts[i], kNotReached);
        EXPECT_EQ(response.m_pTimes[i], kNotReached);
        EXPECT_EQ(response.m_pLengths[i], kNotReached);
    }
    request.m_pStart->m_nLinkCount = 1;
    // A destination that the linker could not link gets -3211 and the search still stops
    // when the others are final.
    request.m_pDestinations[1].m_nResult = -1;
    ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
    EXPECT_EQ(response.m_pCosts[1], kNotReached);
    EXPECT_EQ(response.m_pTimes[1], kNotReached);
    EXPECT_LT(m_router.OneToMany().statistics.expandedNodes,
              static_cast<int32_t>(m_network.nodes.size()));
    // No start or no destination array.
    request.m_pDestinations.reset();
    EXPECT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), -3207);
    EXPECT_EQ(response.m_nCount, 0u);
    request.m_pStart.reset();
    EXPECT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), -3207);
}

// Two destinations on one node share one calc field: both get the same solution.
TEST_F(OneToManySearch, DestinationsOnOneNodeShareTheField) {
    Open(36, 1000);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    C1ToNRouteResponse response;
    ASSERT_EQ(Run(10, {20, 500, 20, 500}, response), 0);
    EXPECT_EQ(response.m_pCosts[0], response.m_pCosts[2]);
    EXPECT_EQ(response.m_pLengths[0], response.m_pLengths[2]);
    EXPECT_EQ(response.m_pCosts[1], response.m_pCosts[3]);
    EXPECT_NE(response.m_pCosts[0], kNotReached);
    EXPECT_GT(m_router.OneToMany().segments.size(), 0u);
    // Entries of one node form one ring.
    const auto& ring = m_router.OneToMany().ring;
    for (size_t i = 0; i < ring.size(); ++i) {
        EXPECT_EQ(ring[static_cast<size_t>(ring[i])] == static_cast<int32_t>(i),
                  ring[i] != static_cast<int32_t>(i));
    }
}

// The stop rule ends the search once every destination is final, long before the network is
// exhausted; a travel-time limit ends it at the first settled node beyond the limit.
TEST_F(OneToManySearch, StopRuleAndTravelTimeLimit) {
    Open(37, 3000);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(Exact(false));
    // The start's nearest neighbour as the only destination.
    const uint32_t start = 5;
    uint32_t near = 0;
    for (const fixtures::GeneratedEdge& e : m_network.edges) {
        if (e.kind == fixtures::edgekind::Link && e.from == start) {
            near = e.to;
            break;
        }
    }
    SetDirection(0);
    C1ToNRouteResponse response;
    ASSERT_EQ(Run(start, {near}, response), 0);
    EXPECT_NE(response.m_pCosts[0], kNotReached);
    EXPECT_LT(m_router.OneToMany().statistics.expandedNodes, 100);

    C1ToNRoutingParam limited;
    limited.SearchLimitByTravelTime = 600;
    SetDirection(0, limited);
    const std::vector<uint32_t> destinations = Pick(200, 37);
    ASSERT_EQ(Run(start, destinations, response), 0);
    int32_t cut = 0;
    for (uint32_t i = 0; i < destinations.size(); ++i) {
        const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
            m_network, reference, {{start, 0}}, {{destinations[i], 0}}, false);
        if (response.m_pCosts[i] == kNotReached) {
            EXPECT_EQ(response.m_pTimes[i], kNotReached);
            cut += path.found ? 1 : 0;
            continue;
        }
        EXPECT_EQ(response.m_pCosts[i], path.cost);
    }
    EXPECT_GT(cut, 0);
}

// With the toll filter on, only the links that the vehicle pays a toll on add length and time
// (its own toll flag or the toll of every vehicle; a vignette is no toll), while the cost stays
// the full one. A chain of five links of 1000 m: none, car toll, truck toll, toll of every
// vehicle, car vignette.
TEST_F(OneToManySearch, TollFilterCountsOnlyTollLinks) {
    GeneratedNetwork net;
    for (int32_t i = 0; i <= 5; ++i) {
        GeneratedNode node;
        node.country = 49;
        node.x = 4000 * 254 + 100 + 254 * i;
        node.y = 1800 * 254 + 100;
        node.tile = static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
        net.nodes.push_back(node);
    }
    const std::optional<uint8_t> flags[] = {std::nullopt, 0x01, 0x02, 0x08, 0x10};
    for (uint32_t i = 0; i < 5; ++i) {
        fixtures::GeneratedEdge e;
        e.from = i;
        e.to = i + 1;
        e.networkClass = 4;
        e.category = 2;
        e.length = 1000;
        e.tollFlags = flags[i];
        net.edges.push_back(e);
    }
    OpenNetwork(std::move(net), "tollfilter");
    struct Case {
        const char* name;
        int32_t vehicle;
        int32_t tollLinksToNode2, tollLinksToNode5;
    };
    const Case cases[] = {{"car", 0, 1, 2}, {"truck", 1, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterParameter r = Exact(false);
        r.VehicleType = c.vehicle;
        ASSERT_EQ(m_router.SetParams(r), 0);
        const std::vector<uint32_t> destinations = {2, 5};
        SetDirection(0);
        C1ToNRouteResponse all;
        ASSERT_EQ(Run(0, destinations, all), 0);
        ASSERT_EQ(all.m_pLengths[1], 5000);
        const int32_t linkTime = all.m_pTimes[1] / 5;
        ASSERT_GT(linkTime, 0);
        C1ToNRoutingParam tollOnly;
        tollOnly.TollFilter = true;
        SetDirection(0, tollOnly);
        C1ToNRouteResponse response;
        ASSERT_EQ(Run(0, destinations, response), 0);
        const int32_t counted[] = {c.tollLinksToNode2, c.tollLinksToNode5};
        for (uint32_t i = 0; i < destinations.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(response.m_pCosts[i], all.m_pCosts[i]);
            EXPECT_EQ(response.m_pLengths[i], 1000 * counted[i]);
            EXPECT_EQ(response.m_pTimes[i], linkTime * counted[i]);
        }
    }
}

// With the class-0 flag off, class-0 links add their cost but neither length nor time.
TEST_F(OneToManySearch, MaskedClassCountsOnlyInTheCost) {
    Open(38, 1500);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(Exact(false));
    C1ToNRoutingParam masked;
    masked.NCFilter[0] = false;
    SetDirection(0, masked);
    const std::vector<uint32_t> destinations = Pick(80, 38);
    const uint32_t start = 77;
    C1ToNRouteResponse response;
    ASSERT_EQ(Run(start, destinations, response), 0);
    int32_t withClassZero = 0;
    for (uint32_t i = 0; i < destinations.size(); ++i) {
        const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
            m_network, reference, {{start, 0}}, {{destinations[i], 0}}, false);
        if (!path.found || !path.unique) {
            continue;
        }
        EXPECT_EQ(response.m_pCosts[i], path.cost);
        int64_t length = 0;
        int64_t ms = 0;
        bool zero = false;
        for (const uint32_t e : path.edges) {
            const fixtures::GeneratedEdge& edge = m_network.edges[e];
            // Links of class 0 and the ferries, whose class is 0 in these networks, are masked.
            if (edge.kind != fixtures::edgekind::Teleporter && edge.networkClass == 0) {
                zero = true;
                continue;
            }
            if (edge.kind == fixtures::edgekind::Link) {
                length += edge.length;
                ms += int64_t{fixtures::ReferenceMsPerMetre(reference, edge.networkClass,
                                                            edge.category)} *
                      edge.length;
            } else if (edge.kind != fixtures::edgekind::Teleporter) {
                length += edge.length != 0 ? edge.length : int64_t{edge.duration} * 100 / 36;
                ms += int64_t{edge.duration} * 1000;
            }
        }
        withClassZero += zero ? 1 : 0;
        EXPECT_EQ(response.m_pLengths[i], length);
        EXPECT_EQ(response.m_pTimes[i], ms / 1000);
    }
    EXPECT_GT(withClassZero, 0);
}

// With levelling and precomputed destination scopes, a second call with the same destination
// boxes keeps the table.
TEST_F(OneToManySearch, SameDestinationsKeepTheScopeTable) {
    Open(39, 1000);
    RouterParameter r = Exact(false);
    r.NetworkClassLevellingScope[1] = 10;
    r.NetworkClassLevellingScope[2] = 5;
    ASSERT_EQ(m_router.SetParams(r), 0);
    SetDirection(0);
    C1ToNRouteResponse response;
    ASSERT_EQ(Run(3, {40, 50}, response), 0);
    const uint32_t builds = m_router.OneToMany().scopes.BuildCount();
    EXPECT_GT(builds, 0u);
    ASSERT_EQ(Run(4, {40, 50}, response), 0);
    EXPECT_TRUE(m_router.OneToMany().sameDestinations);
    EXPECT_EQ(m_router.OneToMany().scopes.BuildCount(), builds);
    ASSERT_EQ(Run(4, {40, 60}, response), 0);
    EXPECT_EQ(m_router.OneToMany().scopes.BuildCount(), builds + 1);
}

// Binding the router to map data again drops the scope table and the destination boxes of
// the data it was bound to before, even when the scopes stay the same.
TEST_F(OneToManySearch, InitAgainForgetsTheScopeTable) {
    Open(39, 1000);
    RouterParameter r;
    r.RoutingMode = 0;
    ASSERT_EQ(m_router.SetParams(r), 0);
    SetDirection(0);
    C1ToNRouteResponse response;
    ASSERT_EQ(Run(3, {40, 50}, response), 0);
    ASSERT_TRUE(m_router.OneToMany().scopes.Built());
    ASSERT_EQ(m_router.Init(m_set.get()), 0);
    EXPECT_FALSE(m_router.OneToMany().scopes.Built());
    EXPECT_EQ(m_router.OneToMany().scopes.BuildCount(), 0u);
    ASSERT_EQ(m_router.SetParams(r), 0);
    ASSERT_EQ(Run(4, {40, 50}, response), 0);
    EXPECT_FALSE(m_router.OneToMany().sameDestinations);
    EXPECT_EQ(m_router.OneToMany().scopes.BuildCount(), 1u);
}

TEST(OneToManySettings, TimeLimitInMillisecondsAndTheLimitsFlag) {
    struct Case {
        uint32_t seconds;
        uint32_t distance;
        uint32_t readBack;
        bool active;
    };
    for (const Case& c :
         {Case{600, 0xFFFFFFFF, 600, true}, Case{4294966, 0xFFFFFFFF, 4294966, true},
          Case{4294967, 0xFFFFFFFF, 0xFFFFFFFF, false},
          Case{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},
          Case{0xFFFFFFFF, 1000, 0xFFFFFFFF, true}}) {
        C1ToNRoutingParam p;
        p.SearchLimitByTravelTime = c.seconds;
        p.SearchLimitByDistance = c.distance;
        rtg::OneToManySettings settings;
        settings.Set(p);
        C1ToNRoutingParam out;
        settings.Get(out);
        EXPECT_EQ(out.SearchLimitByTravelTime, c.readBack) << c.seconds;
        EXPECT_EQ(settings.LimitsActive(), c.active) << c.seconds;
    }
}

// Waypoints on one link: a destination ahead of the start gets the direct solution along
// the link, one at the start's point costs nothing, and a link part that reaches the largest
// cost fails the call unless the destination is a via point, whose link part is 0.
TEST_F(OneToManySearch, DestinationsOnTheStartsLink) {
    Open(40, 1000);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(Exact(false));
    uint32_t edge = 0;
    for (; edge < m_network.edges.size(); ++edge) {
        const fixtures::GeneratedEdge& e = m_network.edges[edge];
        if (e.kind == fixtures::edgekind::Link && e.length >= 600 && e.length < 2047 &&
            e.accessWord == 0 && e.flagWord == 0 && e.restrictionBits == 0) {
            break;
        }
    }
    ASSERT_LT(edge, m_network.edges.size());
    SetDirection(0);
    C1ToNRouteRequest request;
    request.m_pStart = std::make_unique<CLinkDesc>(OnLink(m_network, m_stored[edge], edge, 100));
    request.m_nDestinationCount = 2;
    request.m_pDestinations = std::make_unique<CLinkDesc[]>(2);
    request.m_pDestinations[0] = OnLink(m_network, m_stored[edge], edge, 400);
    request.m_pDestinations[1] = OnLink(m_network, m_stored[edge], edge, 100);
    C1ToNRouteResponse response;
    ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
    fixtures::GeneratedEdge stretch = m_network.edges[edge];
    stretch.length = 300;
    // The stretch's price and the start's link part, a link cost of at least 1.
    EXPECT_EQ(response.m_pCosts[0], fixtures::ReferenceLinkPrice(reference, stretch, true) + 1);
    EXPECT_EQ(response.m_pLengths[0], 300);
    EXPECT_EQ(response.m_pCosts[1], 0);
    EXPECT_EQ(response.m_pLengths[1], 0);

    request.m_pDestinations[0].m_pLinkList[0].m_dDistance = 1e9;
    EXPECT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), -3232);
    request.m_pDestinations[0].m_nWaypointType = 1;
    ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
    EXPECT_EQ(response.m_pLengths[0], 300);
}

// The automatic rectangle mode restricts the one-to-many search (the one-to-one search only
// follows the custom mode).
TEST_F(OneToManySearch, AutomaticRectangleRestrictsThisSearch) {
    Open(41, 1500);
    const uint32_t start = 9;
    const GeneratedNode& a = m_network.nodes[start];
    std::vector<uint32_t> elsewhere;
    for (uint32_t i = 0; i < m_network.nodes.size() && elsewhere.size() < 20; ++i) {
        if (m_network.nodes[i].tile >> 16 != a.tile >> 16 &&
            (m_network.nodes[i].tile & 0xFFFF) != (a.tile & 0xFFFF)) {
            elsewhere.push_back(i);
        }
    }
    RouterParameter r = Exact(false);
    r.RectangleRestrictionMode = rtg::rectanglemode::Auto;
    // The start's tile only.
    r.m_rectangle.left = static_cast<int32_t>(a.tile >> 16) * 254;
    r.m_rectangle.right = r.m_rectangle.left;
    r.m_rectangle.bottom = static_cast<int32_t>(a.tile & 0xFFFF) * 254;
    r.m_rectangle.top = r.m_rectangle.bottom;
    ASSERT_EQ(m_router.SetParams(r), 0);
    SetDirection(0);
    C1ToNRouteResponse restricted;
    ASSERT_EQ(Run(start, elsewhere, restricted), 0);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    C1ToNRouteResponse free;
    ASSERT_EQ(Run(start, elsewhere, free), 0);
    int32_t reached = 0;
    for (uint32_t i = 0; i < elsewhere.size(); ++i) {
        EXPECT_EQ(restricted.m_pCosts[i], kNotReached);
        reached += free.m_pCosts[i] != kNotReached ? 1 : 0;
    }
    EXPECT_GT(reached, 0);
    // The one-to-one search with the same automatic rectangle still finds the route.
    ASSERT_EQ(m_router.SetParams(r), 0);
    for (uint32_t i = 0; i < elsewhere.size(); ++i) {
        if (free.m_pCosts[i] == kNotReached) {
            continue;
        }
        const CLinkDesc from = NodeWaypoint(a);
        CLinkDesc to = NodeWaypoint(m_network.nodes[elsewhere[i]]);
        to.m_nWaypointType = 2;
        const rtg::Continuation none;
        rtg::CEngineRoute leg;
        EXPECT_EQ(m_router.Calc1To1Intern(none, from, none, to, leg, {}), 0);
        break;
    }
}

// The search tree read back: pieces in tree order (every parent before its child), one edge
// per reached field so that shared stretches appear once, node indexes in order of
// appearance with the start reserved, and a destination at the start without an edge. The
// travel times recalculated over the tree equal the search's, forward and backward, ferries
// and teleporters included.
TEST_F(OneToManySearch, RouteGraphAndRecalculatedTimes) {
    Open(42, 1500);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    std::vector<uint32_t> destinations = Pick(100, 42);
    const uint32_t start = Pick(1, 43).front();
    destinations.push_back(start);
    for (const int32_t direction : {0, 1}) {
        SCOPED_TRACE(direction);
        SetDirection(direction);
        C1ToNRouteRequest request;
        Fill(m_network, start, destinations, request);
        request.m_bNodeIDsWanted = true;
        C1ToNRouteResponse response;
        ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
        const rtg::OneToManyDetails& d = response.m_Details;
        EXPECT_EQ(d.direction, static_cast<uint32_t>(direction));
        ASSERT_EQ(d.pieces.size(), d.edges.size());
        std::set<int32_t> ends;
        int32_t highest = 0;
        for (size_t i = 0; i < d.edges.size(); ++i) {
            const rtg::OneToManyEdge& e = d.edges[i];
            EXPECT_LT(d.pieces[i].parent, static_cast<int32_t>(i));
            EXPECT_TRUE(ends.insert(e.to).second) << "edge " << i << " ends at a taken node";
            EXPECT_NE(e.to, rtg::OneToManyDetails::kStartNode);
            EXPECT_LE(e.to, highest + 1);
            highest = std::max({highest, e.to, e.from});
            if (d.pieces[i].parent < 0) {
                EXPECT_EQ(e.from, rtg::OneToManyDetails::kStartNode);
                EXPECT_EQ(d.startSegments.count(static_cast<int32_t>(i)), 1U);
            } else {
                EXPECT_EQ(d.edges[static_cast<size_t>(d.pieces[i].parent)].to, e.from);
            }
        }
        EXPECT_EQ(d.nodes.size(), static_cast<size_t>(highest) + 1);
        const size_t last = destinations.size() - 1;
        EXPECT_EQ(d.destinationNodes[last], rtg::OneToManyDetails::kStartNode);
        EXPECT_EQ(d.destinationPieces[last], -1);
        for (size_t i = 0; i + 1 < destinations.size(); ++i) {
            if (response.m_pCosts[i] < 0 || destinations[i] == start) {
                continue;
            }
            const GeneratedNode& node = m_network.nodes[destinations[i]];
            const auto piece = static_cast<size_t>(d.destinationPieces[i]);
            ASSERT_LT(piece, d.edges.size()) << i;
            const CUniqueID& reached = d.nodes[static_cast<size_t>(d.edges[piece].to)];
            EXPECT_EQ(reached.number, node.tile);
            EXPECT_EQ(reached.index, node.index);
        }

        std::vector<int32_t> times;
        ASSERT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), 0);
        ASSERT_EQ(times.size(), destinations.size());
        int32_t reached = 0;
        for (size_t i = 0; i < destinations.size(); ++i) {
            EXPECT_EQ(times[i], response.m_pTimes[i]) << i << " to node " << destinations[i];
            reached += response.m_pTimes[i] >= 0 ? 1 : 0;
        }
        EXPECT_GT(reached, 50);
    }
}

// Recalculation failures: a parent that does not precede its piece ends the call with -3266
// and the router's data is given back (a search runs afterwards); a destination not reached
// before keeps its code; a direct destination on the start's link gets its direct time.
TEST_F(OneToManySearch, RecalculationKeepsCodesAndRefusesABrokenTree) {
    Open(40, 1000);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    uint32_t edge = 0;
    for (; edge < m_network.edges.size(); ++edge) {
        const fixtures::GeneratedEdge& e = m_network.edges[edge];
        if (e.kind == fixtures::edgekind::Link && e.length >= 600 && e.length < 2047 &&
            e.accessWord == 0 && e.flagWord == 0 && e.restrictionBits == 0) {
            break;
        }
    }
    ASSERT_LT(edge, m_network.edges.size());
    SetDirection(0);
    C1ToNRouteRequest request;
    request.m_pStart = std::make_unique<CLinkDesc>(OnLink(m_network, m_stored[edge], edge, 100));
    request.m_nDestinationCount = 3;
    request.m_pDestinations = std::make_unique<CLinkDesc[]>(3);
    request.m_pDestinations[0] = OnLink(m_network, m_stored[edge], edge, 400);
    request.m_pDestinations[1] = NodeWaypoint(m_network.nodes[Pick(1, 5).front()]);
    request.m_pDestinations[2] = NodeWaypoint(m_network.nodes[0]);
    request.m_pDestinations[2].m_nResult = 1; // not linked
    request.m_bNodeIDsWanted = true;
    C1ToNRouteResponse response;
    ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
    ASSERT_EQ(response.m_pTimes[2], kNotReached);
    std::vector<int32_t> times;
    ASSERT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), 0);
    EXPECT_EQ(times[0], response.m_pTimes[0]);
    EXPECT_EQ(times[1], response.m_pTimes[1]);
    EXPECT_EQ(times[2], kNotReached);

    ASSERT_FALSE(response.m_Details.pieces.empty());
    const size_t last = response.m_Details.pieces.size() - 1;
    response.m_Details.pieces[last].parent = static_cast<int32_t>(last);
    EXPECT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), -3266);
    EXPECT_EQ(times, std::vector<int32_t>(3, -1));
    C1ToNRouteResponse again;
    ASSERT_EQ(m_router.Calc1ToNRoute(&request, &again, 0), 0);
    EXPECT_EQ(again.m_pCosts[1], response.m_pCosts[1]);

    // Broken destination entries of the tree: a segment that none of the destination's
    // candidates holds (with a piece given, or without a piece and without a direct solution
    // to fall back on: no made-up time 0), and a piece the tree does not hold.
    response.m_Details.pieces[last].parent = -1;
    const int32_t reachedPiece = response.m_Details.destinationPieces[1];
    const CUniqueID reachedSegment = response.m_Details.destinationSegments[1];
    struct Case {
        int32_t piece;
        bool foreignSegment;
        int32_t result;
    };
    const auto pieces = static_cast<int32_t>(response.m_Details.pieces.size());
    for (const Case& c : {Case{reachedPiece, true, -3265}, Case{-1, true, -3265},
                          Case{pieces, false, -3266}, Case{-7, false, -3266}}) {
        SCOPED_TRACE(c.piece);
        response.m_Details.destinationPieces[1] = c.piece;
        response.m_Details.destinationSegments[1] =
            c.foreignSegment ? CUniqueID(1, 2, 3) : reachedSegment;
        EXPECT_EQ(m_router.Recalc1ToNRoute(&request, &response, &times), c.result);
        EXPECT_EQ(times[1], -1);
    }
}

// With banned turns, a destination linked onto a link is reached only by a final turn into
// that link that the node allows. The one-to-one search, which checks that turn where it meets
// the destination's seed, is the oracle: its cost is the one-to-many cost plus the least link
// part (1) that it gives a destination on a link. Without the check, some of these
// destinations were reached by banned turns, cheaper than the one-to-one search allows.
TEST_F(OneToManySearch, FinalTurnIntoSegmentDestinations) {
    Open(44, 4000);
    for (const bool bans : {false, true}) {
        SCOPED_TRACE(bans);
        ASSERT_EQ(m_router.SetParams(Exact(bans)), 0);
        SetDirection(0);
        std::vector<uint32_t> targets;
        for (const fixtures::GeneratedTurnBan& ban : m_network.bans) {
            const fixtures::GeneratedEdge& e = m_network.edges[ban.toEdge];
            if (e.kind == fixtures::edgekind::Link && e.length >= 20 && e.length < 2047 &&
                targets.size() < 30) {
                targets.push_back(ban.toEdge);
            }
        }
        ASSERT_GE(targets.size(), 20U);
        const rtg::Continuation none;
        int32_t compared = 0;
        for (size_t ban = 0; ban < 6; ++ban) {
            const fixtures::GeneratedTurnBan& b = m_network.bans[ban];
            const fixtures::GeneratedEdge& from = m_network.edges[b.fromEdge];
            const uint32_t startNode = from.from == b.node ? from.to : from.from;
            C1ToNRouteRequest request;
            request.m_pStart =
                std::make_unique<CLinkDesc>(NodeWaypoint(m_network.nodes[startNode]));
            request.m_nDestinationCount = static_cast<uint32_t>(targets.size());
            request.m_pDestinations = std::make_unique<CLinkDesc[]>(targets.size());
            for (size_t i = 0; i < targets.size(); ++i) {
                const uint32_t edge = targets[i];
                request.m_pDestinations[i] =
                    OnLink(m_network, m_stored[edge], edge,
                           static_cast<int32_t>(m_network.edges[edge].length / 2));
            }
            C1ToNRouteResponse response;
            ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
            for (size_t i = 0; i < targets.size(); ++i) {
                SCOPED_TRACE(testing::Message()
                             << "start node " << startNode << ", link " << targets[i]);
                rtg::CEngineRoute leg;
                if (m_router.Calc1To1Intern(none, *request.m_pStart, none,
                                            request.m_pDestinations[i], leg, {}) != 0) {
                    EXPECT_EQ(response.m_pCosts[i], kNotReached);
                    continue;
                }
                EXPECT_EQ(response.m_pCosts[i] + 1, leg.m_nRouteCost);
                ++compared;
            }
        }
        EXPECT_GT(compared, 100);
    }
}

// A start linked onto the link a turn ban leaves from seeds the ban's node as entered by that
// link: a destination on the link the ban leads into is reached there only by a turn the node
// allows, as the one-to-one search (the oracle, one link part dearer) says.
TEST_F(OneToManySearch, SeedsReachSegmentDestinationsOnlyByAllowedTurns) {
    Open(44, 4000);
    ASSERT_EQ(m_router.SetParams(Exact(true)), 0);
    SetDirection(0);
    const rtg::Continuation none;
    int32_t compared = 0;
    for (const fixtures::GeneratedTurnBan& b : m_network.bans) {
        const fixtures::GeneratedEdge& from = m_network.edges[b.fromEdge];
        const fixtures::GeneratedEdge& to = m_network.edges[b.toEdge];
        if (from.kind != fixtures::edgekind::Link || to.kind != fixtures::edgekind::Link ||
            from.length < 20 || from.length >= 2047 || to.length < 20 || to.length >= 2047 ||
            b.fromEdge == b.toEdge || compared >= 40) {
            continue;
        }
        C1ToNRouteRequest request;
        request.m_pStart = std::make_unique<CLinkDesc>(OnLink(
            m_network, m_stored[b.fromEdge], b.fromEdge, static_cast<int32_t>(from.length / 2)));
        request.m_nDestinationCount = 1;
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
        request.m_pDestinations[0] =
            OnLink(m_network, m_stored[b.toEdge], b.toEdge, static_cast<int32_t>(to.length / 2));
        C1ToNRouteResponse response;
        ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
        rtg::CEngineRoute leg;
        SCOPED_TRACE(testing::Message() << "ban at node " << b.node);
        if (m_router.Calc1To1Intern(none, *request.m_pStart, none, request.m_pDestinations[0], leg,
                                    {}) != 0) {
            EXPECT_EQ(response.m_pCosts[0], kNotReached);
            continue;
        }
        EXPECT_EQ(response.m_pCosts[0] + 1, leg.m_nRouteCost);
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

// Backward, a direct solution along the start's link is driven from the destination to the
// start: against the link's direction for a destination ahead of the start, so a one-way link
// gives none and the destination is reached around the network or not at all.
TEST_F(OneToManySearch, BackwardDirectSolutionIsDrivenToTheStart) {
    Open(40, 1000);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(Exact(false));
    // Car access 0 both ways, 1 only against the stored direction, 2 only along it.
    const auto find = [&](bool oneWay) {
        for (uint32_t edge = 0; edge < m_network.edges.size(); ++edge) {
            const fixtures::GeneratedEdge& e = m_network.edges[edge];
            const int access = (e.accessWord >> 12) & 3;
            if (e.kind == fixtures::edgekind::Link && e.length >= 600 && e.length < 2047 &&
                (oneWay ? access == 1 || access == 2 : access == 0) && e.flagWord == 0 &&
                e.restrictionBits == 0) {
                return edge;
            }
        }
        return static_cast<uint32_t>(m_network.edges.size());
    };
    for (const bool oneWay : {false, true}) {
        SCOPED_TRACE(oneWay);
        const uint32_t edge = find(oneWay);
        ASSERT_LT(edge, m_network.edges.size());
        const int access = (m_network.edges[edge].accessWord >> 12) & 3;
        C1ToNRouteRequest request;
        request.m_pStart =
            std::make_unique<CLinkDesc>(OnLink(m_network, m_stored[edge], edge, 100));
        request.m_nDestinationCount = 1;
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
        request.m_pDestinations[0] = OnLink(m_network, m_stored[edge], edge, 400);
        fixtures::GeneratedEdge stretch = m_network.edges[edge];
        stretch.length = 300;
        C1ToNRouteResponse results[2];
        for (const int32_t direction : {0, 1}) {
            SetDirection(direction);
            ASSERT_EQ(m_router.Calc1ToNRoute(&request, &results[direction], 0), 0);
        }
        // Forward the stretch runs along the link (start at 100 m, destination at 400 m),
        // backward against it.
        for (const int32_t direction : {0, 1}) {
            SCOPED_TRACE(direction);
            const bool along = direction == 0;
            const int32_t cost = results[direction].m_pCosts[0];
            if (access == 0 || (access == 2) == along) {
                EXPECT_EQ(cost, fixtures::ReferenceLinkPrice(reference, stretch, along) + 1);
                EXPECT_EQ(results[direction].m_pLengths[0], 300);
            } else {
                // Around the network: dearer than the drivable way along the link, or none.
                const int32_t direct = results[1 - direction].m_pCosts[0];
                EXPECT_TRUE(cost == kNotReached || cost > direct) << cost << " vs " << direct;
            }
        }
    }
}

// Class 0 is never levelled: its links pass without lowering the search's level byte. Before,
// the first class-0 link lowered it to 0, and with every scope limited the search then left
// the class-0 corridors nowhere farther than two tiles from the waypoints' boxes, reaching
// under a tenth of the destinations (18 of 198 here); now about half are reached.
TEST_F(OneToManySearch, ClassZeroLinksLeaveTheLevelByte) {
    Open(45, 10000);
    RouterParameter limited;
    for (int16_t& scope : limited.NetworkClassLevellingScope) {
        scope = 2;
    }
    ASSERT_EQ(m_router.SetParams(limited), 0);
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(limited);
    const std::vector<uint32_t> destinations = Pick(200, 45);
    const uint32_t start = Pick(1, 46).front();
    SetDirection(0);
    C1ToNRouteResponse response;
    ASSERT_EQ(Run(start, destinations, response), 0);
    int32_t found = 0;
    int32_t reached = 0;
    for (size_t i = 0; i < destinations.size(); ++i) {
        const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
            m_network, reference, {{start, 0}}, {{destinations[i], 0}}, false);
        found += path.found ? 1 : 0;
        if (response.m_pCosts[i] >= 0) {
            ++reached;
            EXPECT_GE(response.m_pCosts[i], path.cost);
        }
    }
    EXPECT_GT(reached * 5, found * 2) << reached << " of " << found;
}

// The crawl by travel time: every node that the reference reaches within the horizon is in
// the reached-node map with the reference's time, forward and backward (from where the start
// is reached), ferries and teleporters included; a node in the map beyond the horizon was not
// expanded, so it lies one link beyond a node within it.
TEST_F(OneToManySearch, CrawlReachesWhatTheReferenceReaches) {
    Open(46, 1500);
    RouterParameter r = Exact(false);
    r.DistanceTimeWeighting = 100;
    ASSERT_EQ(m_router.SetParams(r), 0);
    // A time crawl prices links by their time alone: no class, urban, ramp or residential
    // malus (closures stay impassable).
    fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(r);
    for (int16_t& malus : reference.classMalus) {
        malus = 0;
    }
    reference.urban = 0;
    reference.residential = 0;
    reference.ramp = 0;
    const uint32_t start = Pick(1, 47).front();
    const CLinkDesc waypoint = NodeWaypoint(m_network.nodes[start]);
    const RtgMapData* map = RtgMapData::Current();
    ASSERT_NE(map, nullptr);
    for (const uint8_t side : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(side));
        rtg::IsochroneState state;
        ASSERT_EQ(state.SetFromRequest(waypoint, rtg::IsochroneState::kTime, {300, 600}, true, true,
                                       true),
                  0);
        ASSERT_EQ(state.maximumHorizon, 600000);
        rtg::IsochroneCorridorData corridor;
        rtg::TileReachMap tiles;
        rtg::CrawlStatistics statistics;
        ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                             &corridor, tiles, side, waypoint, &statistics),
                  0);
        int32_t within = 0;
        for (uint32_t n = 0; n < m_network.nodes.size(); ++n) {
            const GeneratedNode& node = m_network.nodes[n];
            const fixtures::ReferencePath path =
                fixtures::ReferenceShortestPath(m_network, reference, {{side == 0 ? start : n, 0}},
                                                {{side == 0 ? n : start, 0}}, false);
            const auto found = corridor.reachedNodes.find(
                rtg::CrawlNodeKey(map->FindCountryIndex(node.country), node.tile, node.index));
            if (!path.found || path.timeMs > state.maximumHorizon) {
                if (found != corridor.reachedNodes.end() && path.found) {
                    EXPECT_GT(found->second, static_cast<uint32_t>(state.maximumHorizon)) << n;
                }
                continue;
            }
            ++within;
            ASSERT_NE(found, corridor.reachedNodes.end()) << "node " << n;
            if (path.unique) {
                EXPECT_EQ(found->second, static_cast<uint32_t>(path.timeMs)) << "node " << n;
            }
        }
        EXPECT_GT(within, 50);
        EXPECT_LT(within, static_cast<int32_t>(m_network.nodes.size()));
        EXPECT_FALSE(tiles.empty());
        EXPECT_FALSE(corridor.reachedSegments.empty());
        // A tile keeps the largest value settled in it, a node its smallest: no node of a tile
        // lies above the tile's value.
        for (const auto& [key, value] : corridor.reachedNodes) {
            const auto tile = tiles.find(static_cast<uint32_t>(key >> 16));
            ASSERT_NE(tile, tiles.end());
            EXPECT_GE(tile->second, value);
        }
    }
}

// Ferries (and piggy-backs) and teleporters the crawl crosses are segments of the crawl: a
// ferry's record carries its length and duration on top of the distance and time at its near
// port, a teleporter's adds nothing; both directions of search.
TEST_F(OneToManySearch, CrawlRecordsTheFerriesAndTeleportersItCrosses) {
    Open(46, 1500);
    RouterParameter r = Exact(false);
    r.DistanceTimeWeighting = 100;
    ASSERT_EQ(m_router.SetParams(r), 0);
    const RtgMapData* map = RtgMapData::Current();
    ASSERT_NE(map, nullptr);
    const auto keyOf = [&](uint32_t n) {
        const GeneratedNode& node = m_network.nodes[n];
        return rtg::CrawlNodeKey(map->FindCountryIndex(node.country), node.tile, node.index);
    };
    // Connection edges by their two end nodes, either way round.
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> connections;
    for (uint32_t e = 0; e < m_network.edges.size(); ++e) {
        const fixtures::GeneratedEdge& edge = m_network.edges[e];
        if (edge.kind != fixtures::edgekind::Link) {
            connections[{keyOf(edge.from), keyOf(edge.to)}] = e;
            connections[{keyOf(edge.to), keyOf(edge.from)}] = e;
        }
    }
    const uint32_t start = Pick(1, 47).front();
    const CLinkDesc waypoint = NodeWaypoint(m_network.nodes[start]);
    for (const uint8_t side : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(side));
        rtg::IsochroneState state;
        ASSERT_EQ(
            state.SetFromRequest(waypoint, rtg::IsochroneState::kTime, {36000}, true, true, true),
            0);
        rtg::IsochroneCorridorData corridor;
        rtg::TileReachMap tiles;
        ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                             &corridor, tiles, side, waypoint),
                  0);
        int32_t ferries = 0;
        int32_t teleporters = 0;
        for (const auto& [key, record] : corridor.reachedSegments) {
            const auto connection = connections.find(key);
            if (connection == connections.end()) {
                continue;
            }
            const fixtures::GeneratedEdge& edge = m_network.edges[connection->second];
            const auto near = corridor.reachedNodes.find(key.first);
            ASSERT_NE(near, corridor.reachedNodes.end());
            SCOPED_TRACE(testing::Message() << "edge " << connection->second);
            if (edge.kind == fixtures::edgekind::Teleporter) {
                ++teleporters;
                EXPECT_EQ(record[2], 0U);
                EXPECT_EQ(record[3], 0U);
            } else {
                ++ferries;
                EXPECT_EQ(record[2], edge.length != 0 ? edge.length : edge.duration * 100 / 36);
                EXPECT_EQ(record[3], edge.duration * 1000);
            }
            // The expanded port's time, which the crawl settled, plus the crossing.
            EXPECT_EQ(record[1], near->second + record[3]);
        }
        EXPECT_GT(ferries, 0);
        EXPECT_GT(teleporters, 0);
    }

    // By cost a teleporter costs exactly 1: its two ends differ by at most 1, and by 1 where
    // the crawl came over it.
    rtg::IsochroneState state;
    ASSERT_EQ(
        state.SetFromRequest(waypoint, rtg::IsochroneState::kCost, {500000000}, true, true, true),
        0);
    rtg::IsochroneCorridorData corridor;
    rtg::TileReachMap tiles;
    ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                         &corridor, tiles, 0, waypoint),
              0);
    int32_t crossed = 0;
    for (const fixtures::GeneratedEdge& edge : m_network.edges) {
        const auto from = corridor.reachedNodes.find(keyOf(edge.from));
        const auto to = corridor.reachedNodes.find(keyOf(edge.to));
        if (edge.kind != fixtures::edgekind::Teleporter || from == corridor.reachedNodes.end() ||
            to == corridor.reachedNodes.end()) {
            continue;
        }
        const int64_t difference = int64_t{to->second} - int64_t{from->second};
        EXPECT_LE(std::abs(difference), 1) << edge.from << " " << edge.to;
        crossed += std::abs(difference) == 1 ? 1 : 0;
    }
    EXPECT_GT(crossed, 0);
}

// A corridor restriction prices every link outside the corridor with its malus, ferries
// included: with an empty corridor and a malus of 100 the way to the far port of a ferry (made
// cheap, so that the way is the ferry) costs twice what it costs without one.
TEST_F(OneToManySearch, AFerryOutsideTheCorridorCostsTheMalusToo) {
    Open(46, 1500);
    RouterParameter r = Exact(false);
    r.FerryMalus = -99;
    ASSERT_EQ(m_router.SetParams(r), 0);
    std::vector<std::pair<uint32_t, uint32_t>> ports;
    for (const fixtures::GeneratedEdge& edge : m_network.edges) {
        if (edge.kind == fixtures::edgekind::Ferry && edge.from != edge.to && ports.size() < 4) {
            ports.emplace_back(edge.from, edge.to);
        }
    }
    ASSERT_FALSE(ports.empty());
    const std::set<rtg::CorridorKey> empty;
    for (const auto& [from, to] : ports) {
        SCOPED_TRACE(testing::Message() << from << " to " << to);
        C1ToNRouteResponse plain;
        ASSERT_EQ(Run(from, {to}, plain), 0);
        ASSERT_GT(plain.m_pCosts[0], 0);
        m_router.OneToMany().corridor = &empty;
        m_router.OneToMany().corridorMalus = 100;
        C1ToNRouteResponse outside;
        const int32_t result = Run(from, {to}, outside);
        m_router.OneToMany().corridor = nullptr;
        m_router.OneToMany().corridorMalus = 0;
        ASSERT_EQ(result, 0);
        EXPECT_EQ(outside.m_pCosts[0], 2 * plain.m_pCosts[0]);
    }
}

// The class mask counts ferries by their network class as it counts links: with every class
// masked the far port of a ferry is reached at a cost, with no time and no length.
TEST_F(OneToManySearch, AMaskedFerryClassCountsOnlyInTheCost) {
    Open(46, 1500);
    RouterParameter r = Exact(false);
    r.FerryMalus = -99;
    ASSERT_EQ(m_router.SetParams(r), 0);
    C1ToNRoutingParam masked;
    for (bool& counts : masked.NCFilter) {
        counts = false;
    }
    SetDirection(0, masked);
    int32_t ferries = 0;
    for (const fixtures::GeneratedEdge& edge : m_network.edges) {
        if (edge.kind != fixtures::edgekind::Ferry || edge.from == edge.to || ferries == 4) {
            continue;
        }
        ++ferries;
        SCOPED_TRACE(testing::Message() << edge.from << " to " << edge.to);
        C1ToNRouteResponse response;
        ASSERT_EQ(Run(edge.from, {edge.to}, response), 0);
        EXPECT_GT(response.m_pCosts[0], 0);
        EXPECT_EQ(response.m_pTimes[0], 0);
        EXPECT_EQ(response.m_pLengths[0], 0);
    }
    EXPECT_GT(ferries, 0);
}

// A ferry adds its crossing time to a one-to-many total but no distance: with every class
// counted the far port of a cheap ferry (with or without a stored length) is reached at the
// ferry's duration and a distance of 0.
TEST_F(OneToManySearch, ACountedFerryAddsItsTimeButNoDistance) {
    Open(46, 1500);
    RouterParameter r = Exact(false);
    r.FerryMalus = -99;
    ASSERT_EQ(m_router.SetParams(r), 0);
    SetDirection(0);
    int32_t ferries = 0;
    for (const fixtures::GeneratedEdge& edge : m_network.edges) {
        if (edge.kind != fixtures::edgekind::Ferry || edge.from == edge.to || ferries == 4) {
            continue;
        }
        C1ToNRouteResponse response;
        ASSERT_EQ(Run(edge.from, {edge.to}, response), 0);
        // Only where the way found is the ferry itself.
        if (response.m_pTimes[0] != static_cast<int32_t>(edge.duration)) {
            continue;
        }
        ++ferries;
        SCOPED_TRACE(testing::Message()
                     << edge.from << " to " << edge.to << ", stored length " << edge.length);
        EXPECT_EQ(response.m_pLengths[0], 0);
    }
    EXPECT_GT(ferries, 0);
}

// The crawl's refusals and empty starts: a type without accessor gives -3207 before anything
// is searched; a start whose descriptions name no node seeds nothing.
// The horizon test: a node whose value equals the horizon is expanded, one above it is
// recorded but not followed. A road 0 - 1 - 2 - 3 of 300 m links crawled by distance from 0:
// with the horizon at 600 m node 2 (600 m) is expanded and node 3 recorded at 900 m; at 599 m
// node 2 is recorded and node 3 never reached.
TEST_F(OneToManySearch, CrawlExpandsANodeAtTheHorizonButNotBeyond) {
    GeneratedNetwork net;
    for (int32_t i = 0; i < 4; ++i) {
        GeneratedNode node;
        node.country = 49;
        node.x = 4000 * 254 + 100 + 254 * i;
        node.y = 1800 * 254 + 100;
        node.tile = static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
        net.nodes.push_back(node);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        fixtures::GeneratedEdge e;
        e.from = i;
        e.to = i + 1;
        e.networkClass = 4;
        e.category = 2;
        e.length = 300;
        net.edges.push_back(e);
    }
    OpenNetwork(std::move(net), "horizon");
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    const CLinkDesc waypoint = NodeWaypoint(m_network.nodes[0]);
    const uint16_t country = m_set->FindCountryIndex(49);
    const auto keyOf = [&](uint32_t n) {
        return rtg::CrawlNodeKey(country, m_network.nodes[n].tile, m_network.nodes[n].index);
    };
    const struct {
        int32_t horizon;
        bool beyond;
    } cases[] = {{600, true}, {599, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.horizon);
        rtg::IsochroneState state;
        ASSERT_EQ(state.SetFromRequest(waypoint, rtg::IsochroneState::kDistance, {c.horizon}, true,
                                       true, true),
                  0);
        rtg::IsochroneCorridorData corridor;
        rtg::TileReachMap tiles;
        ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                             &corridor, tiles, 0, waypoint),
                  0);
        ASSERT_EQ(corridor.reachedNodes.count(keyOf(2)), 1U);
        EXPECT_EQ(corridor.reachedNodes.at(keyOf(2)), 600U);
        EXPECT_EQ(corridor.reachedNodes.count(keyOf(3)), c.beyond ? 1U : 0U);
        if (c.beyond && corridor.reachedNodes.count(keyOf(3)) != 0) {
            EXPECT_EQ(corridor.reachedNodes.at(keyOf(3)), 900U);
        }
    }
}

// A seed starts with its approach counted in whole seconds, as a route's approach is: a start
// at node 0 linked from 14 m off the road (1400 ms at 36 km/h) reaches the node after 1 s in a
// time crawl, one from 15 m (1500 ms) after 2 s, and a one-to-many search answers the same
// seconds for node 0 as its destination.
TEST_F(OneToManySearch, ASeedCountsItsApproachInWholeSeconds) {
    GeneratedNetwork net;
    for (int32_t i = 0; i < 3; ++i) {
        GeneratedNode node;
        node.country = 49;
        node.x = 4000 * 254 + 100 + 254 * i;
        node.y = 1800 * 254 + 100;
        node.tile = static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
        net.nodes.push_back(node);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        fixtures::GeneratedEdge e;
        e.from = i;
        e.to = i + 1;
        e.networkClass = 4;
        e.category = 2;
        e.length = 300;
        net.edges.push_back(e);
    }
    OpenNetwork(std::move(net), "approach");
    RouterParameter r = Exact(false);
    r.DistanceTimeWeighting = 100;
    r.SpeedForLinkDistance = 36;
    ASSERT_EQ(m_router.SetParams(r), 0);
    const uint16_t country = m_set->FindCountryIndex(49);
    const uint64_t first =
        rtg::CrawlNodeKey(country, m_network.nodes[0].tile, m_network.nodes[0].index);
    for (const double metres : {14.0, 15.0}) {
        SCOPED_TRACE(metres);
        CLinkDesc start = OnLink(m_network, m_stored[0], 0, 0);
        start.m_pLinkList[0].m_dDistance = metres;
        const int32_t approachMs =
            rtg::ApproachOf(m_router.Params(), 0, start.m_pLinkList[0]).timeMs;
        ASSERT_EQ(approachMs / 100, static_cast<int32_t>(metres)); // 100 ms a metre
        const int32_t seconds = (approachMs + 500) / 1000;

        rtg::IsochroneState state;
        ASSERT_EQ(state.SetFromRequest(start, rtg::IsochroneState::kTime, {600}, true, true, true),
                  0);
        rtg::IsochroneCorridorData corridor;
        rtg::TileReachMap tiles;
        ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                             &corridor, tiles, 0, start),
                  0);
        ASSERT_EQ(corridor.reachedNodes.count(first), 1U);
        EXPECT_EQ(corridor.reachedNodes.at(first), static_cast<uint32_t>(seconds * 1000));

        C1ToNRouteRequest request;
        request.m_pStart = std::make_unique<CLinkDesc>(OnLink(m_network, m_stored[0], 0, 0));
        request.m_pStart->m_pLinkList[0].m_dDistance = metres;
        request.m_nDestinationCount = 1;
        request.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
        request.m_pDestinations[0] = NodeWaypoint(m_network.nodes[0]);
        C1ToNRouteResponse response;
        ASSERT_EQ(m_router.Calc1ToNRoute(&request, &response, 0), 0);
        EXPECT_EQ(response.m_pTimes[0], seconds);
    }
}

TEST_F(OneToManySearch, CrawlWithoutTypeOrStart) {
    Open(46, 1000);
    const CLinkDesc waypoint = NodeWaypoint(m_network.nodes[3]);
    rtg::IsochroneState state;
    ASSERT_EQ(state.SetFromRequest(waypoint, 3, {300}, true, true, true), 0);
    rtg::IsochroneCorridorData corridor;
    rtg::TileReachMap tiles;
    EXPECT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                         &corridor, tiles, 0, waypoint),
              -3207);
    EXPECT_TRUE(corridor.reachedNodes.empty());

    ASSERT_EQ(state.SetFromRequest(waypoint, rtg::IsochroneState::kTime, {300}, true, true, true),
              0);
    CLinkDesc nowhere = NodeWaypoint(m_network.nodes[3]);
    nowhere.m_pLinkList[0].m_nNodeCount = 0;
    EXPECT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                         &corridor, tiles, 0, nowhere),
              0);
    EXPECT_TRUE(corridor.reachedNodes.empty());
    EXPECT_TRUE(tiles.empty());
}

// Start-point levelling: with the default scopes, no link of class 5 or above is traversed to
// a node more than 10 tiles (column or row) from the start point's tile, while class-4 links
// are followed up to 20 tiles; without the switch the crawl goes beyond.
TEST_F(OneToManySearch, CrawlLevelsAroundTheStartPoint) {
    Open(48, 10000);
    RouterParameter r;
    r.DistanceTimeWeighting = 100;
    ASSERT_EQ(m_router.SetParams(r), 0);
    const uint32_t start = Pick(1, 49).front();
    const GeneratedNode& s = m_network.nodes[start];
    CLinkDesc waypoint = NodeWaypoint(s);
    waypoint.m_pLinkList[0].m_pLinkPoint =
        std::make_unique<LinkPoint>(LinkPoint{static_cast<double>(s.x), static_cast<double>(s.y)});
    const RtgMapData* map = RtgMapData::Current();
    std::map<uint64_t, uint32_t> nodeOf;
    for (uint32_t n = 0; n < m_network.nodes.size(); ++n) {
        const GeneratedNode& node = m_network.nodes[n];
        nodeOf[rtg::CrawlNodeKey(map->FindCountryIndex(node.country), node.tile, node.index)] = n;
    }
    const auto tilesAway = [&](uint32_t n) {
        const GeneratedNode& node = m_network.nodes[n];
        return std::max(std::abs(int32_t(node.tile >> 16) - s.x / 254),
                        std::abs(int32_t(node.tile & 0xFFFF) - s.y / 254));
    };
    std::map<std::pair<uint32_t, uint32_t>, uint8_t> classOf;
    for (const fixtures::GeneratedEdge& e : m_network.edges) {
        if (e.kind == fixtures::edgekind::Link) {
            classOf[{e.from, e.to}] = e.networkClass;
            classOf[{e.to, e.from}] = e.networkClass;
        }
    }
    for (const bool levelling : {false, true}) {
        SCOPED_TRACE(levelling);
        rtg::IsochroneState state;
        ASSERT_EQ(
            state.SetFromRequest(waypoint, rtg::IsochroneState::kTime, {100000}, false, true, true),
            0);
        state.UseLevelling = levelling;
        rtg::IsochroneCorridorData corridor;
        rtg::TileReachMap tiles;
        ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                             &corridor, tiles, 0, waypoint),
                  0);
        int32_t farLow = 0;
        int32_t farClass4 = 0;
        for (const auto& [key, record] : corridor.reachedSegments) {
            const auto u = nodeOf.find(key.first);
            const auto v = nodeOf.find(key.second);
            ASSERT_TRUE(u != nodeOf.end() && v != nodeOf.end());
            const auto c = classOf.find({u->second, v->second});
            if (c == classOf.end()) {
                continue; // a connection
            }
            const int32_t away = tilesAway(v->second);
            farLow += c->second >= 5 && away > 10 ? 1 : 0;
            farClass4 += c->second == 4 && away > 10 ? 1 : 0;
            if (levelling) {
                EXPECT_FALSE(c->second == 4 && away > 20);
            }
        }
        if (levelling) {
            EXPECT_EQ(farLow, 0);
            EXPECT_GT(farClass4, 0);
        } else {
            EXPECT_GT(farLow, 0);
        }
    }
}

// A scope below -1 leaves its class unlevelled, as the router's parameter check and the route
// searches take it: the crawl then follows that class everywhere, as it does with -1.
TEST_F(OneToManySearch, CrawlLevellingTakesEveryNegativeScopeAsUnlevelled) {
    Open(48, 10000);
    const uint32_t start = Pick(1, 49).front();
    const GeneratedNode& s = m_network.nodes[start];
    CLinkDesc waypoint = NodeWaypoint(s);
    waypoint.m_pLinkList[0].m_pLinkPoint =
        std::make_unique<LinkPoint>(LinkPoint{static_cast<double>(s.x), static_cast<double>(s.y)});
    std::vector<std::set<uint64_t>> reached;
    for (const int16_t unlevelled : {int16_t{-1}, int16_t{-2}}) {
        RouterParameter r;
        r.DistanceTimeWeighting = 100;
        for (int16_t& scope : r.NetworkClassLevellingScope) {
            scope = scope < 0 ? unlevelled : scope;
        }
        ASSERT_EQ(m_router.SetParams(r), 0);
        rtg::IsochroneState state;
        ASSERT_EQ(
            state.SetFromRequest(waypoint, rtg::IsochroneState::kTime, {100000}, false, true, true),
            0);
        state.UseLevelling = true;
        rtg::IsochroneCorridorData corridor;
        rtg::TileReachMap tiles;
        ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                             &corridor, tiles, 0, waypoint),
                  0);
        reached.emplace_back();
        for (const auto& [key, value] : corridor.reachedNodes) {
            reached.back().insert(key);
        }
    }
    EXPECT_GT(reached[0].size(), 1u);
    EXPECT_EQ(reached[1].size(), reached[0].size());
    EXPECT_TRUE(reached[1] == reached[0]);
}

} // namespace

// The router's isochrone call: the reached nodes of a time request are the reference's within
// the largest horizon (forward from the start, backward to it), each with the horizon of its
// time; nodes beyond carry none. The router's weights are restored: a one-to-many search
// after a distance isochrone, without new parameters, gives the costs it gave before.
TEST_F(OneToManySearch, IsochroneCallReachesTheReferenceAndKeepsTheWeights) {
    Open(46, 1500);
    RouterParameter r = Exact(false);
    r.DistanceTimeWeighting = 40;
    ASSERT_EQ(m_router.SetParams(r), 0);
    // The reference searches by time alone, as the time isochrone does.
    RouterParameter byTime = r;
    byTime.DistanceTimeWeighting = 100;
    fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(byTime);
    for (int16_t& malus : reference.classMalus) {
        malus = 0;
    }
    reference.urban = 0;
    reference.residential = 0;
    reference.ramp = 0;
    const uint32_t start = Pick(1, 47).front();
    const std::vector<uint32_t> destinations = Pick(20, 48);
    C1ToNRouteResponse before;
    ASSERT_EQ(Run(start, destinations, before), 0);

    const RtgMapData* map = RtgMapData::Current();
    // Asks for the reached nodes from the start within the horizons.
    const auto nodesFromStart = [&](rtg::CIsochroneRouteRequest& request,
                                    std::vector<int32_t> horizons) {
        request.m_nWaypointCount = 1;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
        request.m_pWaypoints[0] = NodeWaypoint(m_network.nodes[start]);
        request.m_Horizons = std::move(horizons);
        request.m_bCreateNodes = true;
    };
    std::map<uint64_t, rtg::CIsochroneNode> forward;
    for (const uint16_t direction : {uint16_t{0}, uint16_t{1}}) {
        SCOPED_TRACE(direction);
        rtg::CIsochroneRouteRequest request;
        nodesFromStart(request, {300, 600});
        request.m_nDirection = direction;
        request.m_bCreateSegments = true;
        rtg::CIsochroneRouteResponse response;
        ASSERT_EQ(m_router.CalcIsochrone(&request, &response), 0);
        EXPECT_EQ(m_router.Isochrones().maximumHorizon, 600000);
        std::map<uint64_t, rtg::CIsochroneNode> reached;
        for (const rtg::CIsochroneNode& node : response.m_Nodes) {
            reached[rtg::CrawlNodeKey(map->FindCountryIndex(static_cast<uint16_t>(node.country)),
                                      node.tile, static_cast<uint16_t>(node.node))] = node;
            EXPECT_EQ(node.horizon, node.value <= 300000 ? 0 : node.value <= 600000 ? 1 : -1);
        }
        EXPECT_FALSE(response.m_Segments.empty());
        for (const rtg::CIsochroneSegment& segment : response.m_Segments) {
            ASSERT_LT(static_cast<size_t>(segment.endNode), response.m_Nodes.size());
        }
        int32_t within = 0;
        for (uint32_t n = 0; n < m_network.nodes.size(); ++n) {
            const GeneratedNode& node = m_network.nodes[n];
            const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
                m_network, reference, {{direction == 0 ? start : n, 0}},
                {{direction == 0 ? n : start, 0}}, false);
            if (!path.found || path.timeMs > 600000) {
                continue;
            }
            ++within;
            const auto found = reached.find(
                rtg::CrawlNodeKey(map->FindCountryIndex(node.country), node.tile, node.index));
            ASSERT_NE(found, reached.end()) << "node " << n;
            if (path.unique) {
                EXPECT_EQ(found->second.value, static_cast<uint32_t>(path.timeMs)) << n;
            }
        }
        EXPECT_GT(within, 50);
        if (direction == 0) {
            forward = reached;
        } else {
            EXPECT_NE(forward.size() == reached.size() &&
                          std::equal(forward.begin(), forward.end(), reached.begin(),
                                     [](const auto& a, const auto& b) {
                                         return a.first == b.first &&
                                                a.second.value == b.second.value;
                                     }),
                      true);
        }
    }

    // Nodes alone: the crawl records no segments then, and reaches the same nodes with the same
    // values and horizons.
    rtg::CIsochroneRouteRequest nodesOnly;
    nodesFromStart(nodesOnly, {300, 600});
    rtg::CIsochroneRouteResponse alone;
    ASSERT_EQ(m_router.CalcIsochrone(&nodesOnly, &alone), 0);
    EXPECT_TRUE(alone.m_Segments.empty());
    ASSERT_EQ(alone.m_Nodes.size(), forward.size());
    for (const rtg::CIsochroneNode& node : alone.m_Nodes) {
        const auto found = forward.find(
            rtg::CrawlNodeKey(map->FindCountryIndex(static_cast<uint16_t>(node.country)), node.tile,
                              static_cast<uint16_t>(node.node)));
        ASSERT_NE(found, forward.end()) << node.tile << " " << node.node;
        EXPECT_EQ(node.value, found->second.value);
        EXPECT_EQ(node.horizon, found->second.horizon);
    }

    rtg::CIsochroneRouteRequest distance;
    nodesFromStart(distance, {2000});
    distance.m_nLimitType = rtg::IsochroneState::kDistance;
    rtg::CIsochroneRouteResponse byDistance;
    ASSERT_EQ(m_router.CalcIsochrone(&distance, &byDistance), 0);
    EXPECT_FALSE(byDistance.m_Nodes.empty());
    EXPECT_EQ(m_router.Params().TimeWeight(), 40);
    C1ToNRouteResponse after;
    ASSERT_EQ(Run(start, destinations, after), 0);
    for (uint32_t i = 0; i < destinations.size(); ++i) {
        EXPECT_EQ(after.m_pCosts[i], before.m_pCosts[i]) << i;
    }
}

// The isochrone call's refusals leave an empty response: a start without link descriptions
// (-3249), a type outside time, distance and cost (-3207); the parameter getter gives back
// what the setter took.
TEST_F(OneToManySearch, IsochroneCallRefusalsAndParameters) {
    Open(46, 1000);
    rtg::CIsochroneRouteRequest request;
    request.m_Horizons = {300};
    request.m_bCreateNodes = true;
    rtg::CIsochroneRouteResponse response;
    response.m_Polygons.resize(2);
    EXPECT_EQ(m_router.CalcIsochrone(&request, &response), -3249);
    EXPECT_TRUE(response.m_Polygons.empty());
    request.m_nWaypointCount = 1;
    request.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
    request.m_pWaypoints[0] = NodeWaypoint(m_network.nodes[3]);
    request.m_nLimitType = 3;
    EXPECT_EQ(m_router.CalcIsochrone(&request, &response), -3207);
    EXPECT_TRUE(response.m_Nodes.empty());

    rtg::CIsochroneRoutingParam set;
    set.Filter = 2;
    set.Smoothe1 = 3.5;
    set.Smoothe2 = 7.0;
    set.MaxEmptyAngle = 30.0;
    set.UseLevelling = true;
    set.PolyCalcMode = 1;
    set.VertexReductionLength = 4.0;
    ASSERT_EQ(m_router.SetIsochronParams(&set), 0);
    rtg::CIsochroneRoutingParam got;
    ASSERT_EQ(m_router.GetIsochroneParams(got), 0);
    EXPECT_EQ(got.Filter, 2);
    EXPECT_EQ(got.Smoothe1, 3.5);
    EXPECT_EQ(got.Smoothe2, 7.0);
    EXPECT_EQ(got.MaxEmptyAngle, 30.0);
    EXPECT_TRUE(got.UseLevelling);
    EXPECT_EQ(got.PolyCalcMode, 1);
    EXPECT_EQ(got.VertexReductionLength, 4.0);
}

// Polygons of the isochrone call, both ways of drawing them: one per horizon in horizon
// order; the point method's points are positions of nodes within the horizon or tile centres,
// the boundary method's lie in tiles that hold a node within the horizon or between two.
TEST_F(OneToManySearch, IsochroneCallDrawsOnePolygonPerHorizon) {
    Open(46, 1500);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    const RtgMapData* map = RtgMapData::Current();
    const uint32_t start = Pick(1, 47).front();
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        rtg::CIsochroneRoutingParam shaping;
        shaping.Filter = 1;
        shaping.Smoothe1 = 5.0;
        shaping.PolyCalcMode = mode;
        ASSERT_EQ(m_router.SetIsochronParams(&shaping), 0);
        rtg::CIsochroneRouteRequest request;
        request.m_nWaypointCount = 1;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
        request.m_pWaypoints[0] = NodeWaypoint(m_network.nodes[start]);
        const GeneratedNode& origin = m_network.nodes[start];
        const POINT at =
            map->GetNodeGridPosition(CUniqueID(origin.country, origin.tile, origin.index));
        request.m_pWaypoints[0].m_pLinkList[0].m_pLinkPoint = std::make_unique<LinkPoint>();
        request.m_pWaypoints[0].m_pLinkList[0].m_pLinkPoint->x = at.x;
        request.m_pWaypoints[0].m_pLinkList[0].m_pLinkPoint->y = at.y;
        request.m_Horizons = {300, 600};
        request.m_bCreatePolygons = true;
        request.m_bCreateNodes = true;
        rtg::CIsochroneRouteResponse response;
        ASSERT_EQ(m_router.CalcIsochrone(&request, &response), 0);
        ASSERT_EQ(response.m_Polygons.size(), 2U);
        std::set<std::pair<int32_t, int32_t>> positions;
        int32_t lowX = INT32_MAX;
        int32_t highX = INT32_MIN;
        for (const rtg::CIsochroneNode& node : response.m_Nodes) {
            if (node.horizon < 0) {
                continue;
            }
            const POINT p = map->GetNodeGridPosition(CUniqueID(
                static_cast<uint16_t>(node.country), node.tile, static_cast<uint16_t>(node.node)));
            positions.insert({p.x, p.y});
            lowX = std::min(lowX, static_cast<int32_t>(p.x / 254));
            highX = std::max(highX, static_cast<int32_t>(p.x / 254));
        }
        for (int8_t h = 0; h < 2; ++h) {
            const rtg::IsochronePolygon& polygon = response.m_Polygons[static_cast<size_t>(h)];
            EXPECT_EQ(polygon.horizon, h);
            EXPECT_GE(polygon.points.size(), 3U);
            for (const rtg::IsochronePoint& p : polygon.points) {
                const bool centre = p.x % 254 == 127 && p.y % 254 == 127;
                EXPECT_TRUE(centre || positions.count({p.x, p.y}) != 0) << p.x << " " << p.y;
                EXPECT_GE(p.x / 254, lowX);
                EXPECT_LE(p.x / 254, highX);
            }
        }
    }
}

// Reason bits of the corridor's segment map: stored and found records carry the bits of the
// collections that met them, a collection's bits added once; without reason bits the records
// stay as stored, and a traversal replaces a record only when ranked better.
TEST(CorridorReasonBits, StoredAndFoundRecordsAreMarked) {
    using Record = rtg::IsochroneCorridorData::SegmentRecord;
    const auto never = [](const Record&, const Record&) { return false; };
    const auto shorter = [](const Record& fresh, const Record& stored) {
        return fresh[2] < stored[2];
    };
    rtg::IsochroneCorridorData corridor;
    const rtg::IsochroneCorridorData::SegmentKey ab{1, 2};
    const rtg::IsochroneCorridorData::SegmentKey bc{2, 3};
    corridor.StoreSegment(ab, Record{0x70000, 5, 300, 40}, never);
    EXPECT_EQ(corridor.reachedSegments.at(ab)[0], 0x70000U);

    corridor.reasonBits = 0x1;
    EXPECT_EQ(corridor.FindSegment(bc), nullptr);
    ASSERT_NE(corridor.FindSegment(ab), nullptr);
    EXPECT_EQ(corridor.reachedSegments.at(ab)[0], 0x70001U);
    corridor.StoreSegment(bc, Record{0x50000, 9, 200, 30}, never);
    EXPECT_EQ(corridor.reachedSegments.at(bc)[0], 0x50001U);

    corridor.reasonBits = 0x6;
    corridor.StoreSegment(ab, Record{0x80000, 4, 100, 20}, shorter);
    // Replaced by the shorter record, keeping the bit it held and gaining the new ones.
    EXPECT_EQ(corridor.reachedSegments.at(ab), (Record{0x80007, 4, 100, 20}));
    corridor.StoreSegment(bc, Record{0x10000, 1, 900, 90}, shorter);
    EXPECT_EQ(corridor.reachedSegments.at(bc), (Record{0x50007, 9, 200, 30}));

    // Bits that overlap the held ones add nothing.
    corridor.reasonBits = 0x3;
    EXPECT_EQ((*corridor.FindSegment(ab))[0], 0x80007U);
    corridor.reasonBits = 0x18;
    EXPECT_EQ((*corridor.FindSegment(ab))[0], 0x8001FU);
}

namespace {

// The time reference of the crawl: links priced by their time alone.
fixtures::ReferenceParameters TimeReference(const RouterParameter& r) {
    RouterParameter byTime = r;
    byTime.DistanceTimeWeighting = 100;
    fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(byTime);
    for (int16_t& malus : reference.classMalus) {
        malus = 0;
    }
    reference.urban = 0;
    reference.residential = 0;
    reference.ramp = 0;
    return reference;
}

CUniqueID IdOf(const GeneratedNode& node) {
    return CUniqueID(node.country, node.tile, node.index);
}

} // namespace

// Objects at nodes are reachable exactly when the reference reaches them within the horizon,
// with its time (forward from the start, backward to it); an object whose linking failed is
// not reachable wherever it lies; an object on a link is reached no later than the nearer of
// the link's ends plus the part of the link between them, and the router's weights are as
// before afterwards.
TEST_F(OneToManySearch, ReachableObjectsAgreeWithTheReference) {
    Open(46, 1500);
    RouterParameter r = Exact(false);
    r.DistanceTimeWeighting = 40;
    ASSERT_EQ(m_router.SetParams(r), 0);
    const fixtures::ReferenceParameters reference = TimeReference(r);
    const uint32_t start = Pick(1, 47).front();
    const std::vector<uint32_t> objects = Pick(60, 50);
    uint32_t linkEdge = 0;
    while (m_network.edges[linkEdge].kind != fixtures::edgekind::Link ||
           m_network.edges[linkEdge].length < 100) {
        ++linkEdge;
    }
    for (const int32_t direction : {0, 1}) {
        SCOPED_TRACE(direction);
        rtg::CReachableObjectsRequest request;
        request.m_StartNodes = {IdOf(m_network.nodes[start])};
        for (const uint32_t n : objects) {
            request.m_Objects.push_back(NodeWaypoint(m_network.nodes[n]));
        }
        request.m_Objects.push_back(NodeWaypoint(m_network.nodes[start]));
        request.m_Objects.back().m_nResult = -1; // linking failed
        request.m_Objects.push_back(OnLink(m_network, m_stored[linkEdge], linkEdge, 40));
        request.m_nDirection = direction;
        request.m_nType = rtg::IsochroneState::kTime;
        request.m_nHorizon = 600;
        rtg::CReachableObjectsResponse response;
        ASSERT_EQ(m_router.CalcReachableObjects(&request, &response), 0);
        ASSERT_EQ(response.m_nCount, objects.size() + 2);
        int32_t reached = 0;
        for (uint32_t i = 0; i < objects.size(); ++i) {
            const uint32_t n = objects[i];
            const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
                m_network, reference, {{direction == 0 ? start : n, 0}},
                {{direction == 0 ? n : start, 0}}, false);
            SCOPED_TRACE(n);
            if (!path.found || path.timeMs > 600000) {
                EXPECT_EQ(response.m_Time[i], -1);
                EXPECT_EQ(response.m_Distance[i], -1);
                EXPECT_EQ(response.m_Cost[i], -1);
                continue;
            }
            ++reached;
            EXPECT_EQ(response.m_Time[i], path.timeMs / 1000);
            if (path.unique) {
                EXPECT_EQ(response.m_Distance[i], path.length);
            }
            EXPECT_EQ(response.m_Origin[i], IdOf(m_network.nodes[start]));
            EXPECT_GE(response.m_Cost[i], 0);
        }
        EXPECT_GT(reached, 2);
        const size_t failed = objects.size();
        EXPECT_EQ(response.m_Time[failed], -1);
        EXPECT_EQ(response.m_Distance[failed], -1);

        // The object on a link: from the nearer reached end, less the part beyond it.
        const fixtures::GeneratedEdge& e = m_network.edges[linkEdge];
        const auto timeTo = [&](uint32_t n) {
            const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
                m_network, reference, {{direction == 0 ? start : n, 0}},
                {{direction == 0 ? n : start, 0}}, false);
            return path.found ? path.timeMs : int64_t{1} << 40;
        };
        const int64_t nearest = std::min(timeTo(e.from), timeTo(e.to));
        const size_t onLink = failed + 1;
        if (response.m_Time[onLink] >= 0) {
            EXPECT_LE(response.m_Time[onLink], nearest / 1000 + 1);
            EXPECT_EQ(response.m_Chosen[onLink], 0);
        }
    }
    EXPECT_EQ(m_router.Params().TimeWeight(), 40);
    EXPECT_EQ(m_router.Isochrones().maximumHorizon, 600000);
}

// The start set: two linked starts of three and two descriptions give five in that order; a
// path of nodes {a, b, c, d} starts at b and c only, each continuing from the link joining
// it to its predecessor; a route node entered over a ferry continues nothing; no start at all
// gives -3249 and an empty response.
TEST_F(OneToManySearch, ReachableObjectsStartSet) {
    Open(46, 1000);
    uint32_t a = 0;
    std::vector<uint32_t> path;
    // A path of three consecutive links, walked over the links at each node.
    std::map<uint32_t, std::vector<uint32_t>> next;
    for (const fixtures::GeneratedEdge& edge : m_network.edges) {
        if (edge.kind == fixtures::edgekind::Link && edge.from != edge.to) {
            next[edge.from].push_back(edge.to);
            next[edge.to].push_back(edge.from);
        }
    }
    for (auto it = next.begin(); it != next.end() && path.size() < 4; ++it) {
        path = {it->first};
        while (path.size() < 4) {
            const std::vector<uint32_t>& options = next[path.back()];
            const auto fresh = std::find_if(options.begin(), options.end(), [&](uint32_t n) {
                return std::find(path.begin(), path.end(), n) == path.end();
            });
            if (fresh == options.end()) {
                break;
            }
            path.push_back(*fresh);
        }
    }
    ASSERT_EQ(path.size(), 4U);
    a = path[0];

    rtg::RouteCorridor links(m_router);
    rtg::CReachableObjectsRequest request;
    request.m_StartLinks.resize(2);
    for (uint32_t i = 0; i < 2; ++i) {
        CLinkDesc& link = request.m_StartLinks[i];
        link.m_nLinkCount = i == 0 ? 3 : 2;
        link.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(link.m_nLinkCount);
        for (uint32_t j = 0; j < link.m_nLinkCount; ++j) {
            link.m_pLinkList[j] = rtg::MakeNodeLinkDesc(IdOf(m_network.nodes[10 * i + j]));
        }
    }
    ASSERT_EQ(links.Collect(request), 0);
    ASSERT_EQ(links.Starts().m_nLinkCount, 5U);
    const uint32_t expected[5] = {0, 1, 2, 10, 11};
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(links.Starts().m_pLinkList[k].m_pRtgNodeIds[0],
                  IdOf(m_network.nodes[expected[k]]));
        EXPECT_FALSE(links.Restrictions()[k].valid);
    }

    rtg::RouteCorridor nodes(m_router);
    rtg::CReachableObjectsRequest byPath;
    for (const uint32_t n : path) {
        byPath.m_StartNodes.push_back(IdOf(m_network.nodes[n]));
    }
    byPath.m_bNodesFormPath = true;
    ASSERT_EQ(nodes.Collect(byPath), 0);
    ASSERT_EQ(nodes.Starts().m_nLinkCount, path.size() - 2);
    for (size_t k = 1; k + 1 < path.size(); ++k) {
        const rtg::LinkRestriction& restriction = nodes.Restrictions()[k - 1];
        EXPECT_EQ(nodes.Starts().m_pLinkList[k - 1].m_pRtgNodeIds[0],
                  IdOf(m_network.nodes[path[k]]));
        ASSERT_TRUE(restriction.valid);
        EXPECT_EQ(restriction.node, IdOf(m_network.nodes[path[k]]));
        CUniqueID segment;
        ASSERT_TRUE(rtg::RouteCorridor::FindConnection(m_router.Context(),
                                                       IdOf(m_network.nodes[path[k - 1]]),
                                                       IdOf(m_network.nodes[path[k]]), segment));
        EXPECT_EQ(restriction.segment, segment);
    }

    rtg::CEngineRoute route;
    route.SetNodeCount(3, true, false);
    for (uint32_t k = 0; k < 3; ++k) {
        const GeneratedNode& node = m_network.nodes[path[k]];
        route.m_pNodeIDs[k] = {node.country, node.tile, node.index};
    }
    route.m_pSegments[0].id = {7, 8, 9};
    route.m_pSegments[1].flags = rtg::segmentflag::Ferry;
    rtg::RouteCorridor routed(m_router);
    rtg::CReachableObjectsRequest byRoute;
    byRoute.m_pStartRoute = &route;
    ASSERT_EQ(routed.Collect(byRoute), 0);
    ASSERT_EQ(routed.Starts().m_nLinkCount, 3U);
    EXPECT_FALSE(routed.Restrictions()[0].valid);
    EXPECT_TRUE(routed.Restrictions()[1].valid);
    EXPECT_EQ(routed.Restrictions()[1].segment, CUniqueID(7, 8, 9));
    EXPECT_FALSE(routed.Restrictions()[2].valid);

    rtg::CReachableObjectsRequest empty;
    empty.m_Objects.push_back(NodeWaypoint(m_network.nodes[a]));
    rtg::CReachableObjectsResponse response;
    EXPECT_EQ(m_router.CalcReachableObjects(&empty, &response), -3249);
    EXPECT_EQ(response.m_nCount, 0U);
}

// A start that continues a path is entered by the path's segment: the crawl does not turn
// back along that segment from it (no U-turn without turn bans), so the node before it is
// reached later, or not at all, than from the same node as a plain start.
TEST_F(OneToManySearch, APathStartDoesNotTurnBackAlongThePath) {
    Open(46, 1000);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    const auto twoWay = [&](const fixtures::GeneratedEdge& e) {
        return e.kind == fixtures::edgekind::Link && e.from != e.to && e.accessWord == 0 &&
               e.flagWord == 0 && e.restrictionBits == 0;
    };
    std::vector<uint32_t> path;
    for (size_t i = 0; i < m_network.edges.size() && path.empty(); ++i) {
        const fixtures::GeneratedEdge& ab = m_network.edges[i];
        if (!twoWay(ab)) {
            continue;
        }
        for (const fixtures::GeneratedEdge& bc : m_network.edges) {
            if (twoWay(bc) && bc.from == ab.to && bc.to != ab.from) {
                path = {ab.from, ab.to, bc.to};
                break;
            }
        }
    }
    ASSERT_EQ(path.size(), 3U);
    const auto timeToFirst = [&](bool asPath) {
        rtg::CReachableObjectsRequest request;
        if (asPath) {
            for (const uint32_t n : path) {
                request.m_StartNodes.push_back(IdOf(m_network.nodes[n]));
            }
            request.m_bNodesFormPath = true;
        } else {
            request.m_StartNodes = {IdOf(m_network.nodes[path[1]])};
        }
        request.m_Objects.push_back(NodeWaypoint(m_network.nodes[path[0]]));
        request.m_nType = rtg::IsochroneState::kTime;
        request.m_nHorizon = 100000;
        rtg::CReachableObjectsResponse response;
        EXPECT_EQ(m_router.CalcReachableObjects(&request, &response), 0);
        return response.m_nCount == 1 ? response.m_Time[0] : -2;
    };
    const int32_t plain = timeToFirst(false);
    const int32_t continued = timeToFirst(true);
    ASSERT_GE(plain, 0);
    EXPECT_TRUE(continued == -1 || continued > plain) << plain << " " << continued;
}

// A crawl in link-flag mode clears, on every link it traverses, the bit of the vehicle and
// side it runs for and no other: a car crawl forward bit 1, backward bit 0, a truck crawl bits
// 3 and 2. Links beyond reach of the start keep every bit; links without an entry get none.
TEST_F(OneToManySearch, CrawlInLinkFlagModeClearsTheBitOfItsVehicleAndSide) {
    Open(46, 1000);
    const uint32_t start = Pick(1, 47).front();
    const CLinkDesc waypoint = NodeWaypoint(m_network.nodes[start]);
    const RtgMapData* map = RtgMapData::Current();
    const auto linkKey = [&](uint32_t e) {
        const GeneratedNode& from = m_network.nodes[m_network.edges[e].from];
        return rtg::CrawlNodeKey(map->FindCountryIndex(from.country), m_stored[e].tile,
                                 m_stored[e].index);
    };
    struct Case {
        int32_t vehicle;
        uint8_t side;
        uint8_t bit;
    };
    for (const Case c : {Case{0, 0, 1}, Case{0, 1, 0}, Case{1, 0, 3}, Case{1, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.vehicle << " side " << int(c.side));
        RouterParameter r = Exact(false);
        r.VehicleType = c.vehicle;
        ASSERT_EQ(m_router.SetParams(r), 0);
        rtg::IsochroneState state;
        ASSERT_EQ(state.SetFromRequest(waypoint, rtg::IsochroneState::kDistance, {2147483647},
                                       false, true, false),
                  0);
        state.linkFlagMode = true;
        rtg::IsochroneCorridorData corridor;
        corridor.withSegments = false;
        for (uint32_t e = 0; e < m_network.edges.size(); ++e) {
            if (m_network.edges[e].kind == fixtures::edgekind::Link && e % 7 != 0) {
                corridor.linkFlags[linkKey(e)] = 0x0F;
            }
        }
        const size_t entries = corridor.linkFlags.size();
        rtg::TileReachMap tiles;
        ASSERT_EQ(rtg::Crawl(m_router.Context(), m_router.Prices(), m_router.Scratch(), state,
                             &corridor, tiles, c.side, waypoint),
                  0);
        EXPECT_EQ(corridor.linkFlags.size(), entries);
        int32_t cleared = 0;
        for (uint32_t e = 0; e < m_network.edges.size(); ++e) {
            const auto it = corridor.linkFlags.find(linkKey(e));
            if (it == corridor.linkFlags.end()) {
                continue;
            }
            EXPECT_EQ(it->second | (1U << c.bit), 0x0FU) << e;
            if (it->second != 0x0F) {
                ++cleared;
                // A cleared link has an end that the crawl reached.
                const fixtures::GeneratedEdge& edge = m_network.edges[e];
                const GeneratedNode& a = m_network.nodes[edge.from];
                const GeneratedNode& b = m_network.nodes[edge.to];
                const bool reached =
                    corridor.reachedNodes.contains(
                        rtg::CrawlNodeKey(map->FindCountryIndex(a.country), a.tile, a.index)) ||
                    corridor.reachedNodes.contains(
                        rtg::CrawlNodeKey(map->FindCountryIndex(b.country), b.tile, b.index));
                EXPECT_TRUE(reached) << e;
            }
        }
        EXPECT_GT(cleared, 100);
    }
}

namespace {

// The progress texts of a link-flag generation.
class TextSink : public CLinkFlagProgress {
public:
    virtual ~TextSink() = default;
    void Print(const wchar_t* format, ...) override {
        wchar_t text[512];
        va_list args;
        va_start(args, format);
        std::vswprintf(text, 512, format, args);
        va_end(args);
        texts.emplace_back(text);
    }
    bool Has(const std::wstring& text) const {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::wstring> texts;
};

std::wstring Share(uint32_t reached, uint32_t netSize, const wchar_t* rest) {
    wchar_t text[512];
    std::swprintf(text, 512, L"%4.2f%% of the net reached by calculating %ls",
                  static_cast<double>(reached) * 100.0 / netSize, rest);
    return text;
}

} // namespace

// A special link's crawls reach, forward and backward, the nodes that the edge-based reference
// reaches with the turn bans and closures; the router's parameters come back unchanged.
TEST_F(OneToManySearch, LinkFlagCrawlsReachWhatTheReferenceReaches) {
    Open(52, 1200);
    RouterParameter r = Exact(false);
    r.UTurnCost = 700;
    ASSERT_EQ(m_router.SetParams(r), 0);
    const uint32_t start = Pick(1, 53).front();
    const CLinkDesc waypoint = NodeWaypoint(m_network.nodes[start]);
    const RtgMapData* map = RtgMapData::Current();
    ASSERT_NE(map, nullptr);

    CLinkFlagRequest request;
    request.carBackward = true;
    request.carForward = true;
    request.specialLinks = {&waypoint};
    CLinkFlagResponse response;
    TextSink sink;
    ASSERT_EQ(m_router.GenerateLinkFlags(&request, &response, &sink), 0);
    ASSERT_NE(response.m_pStatistic, nullptr);
    EXPECT_GT(response.m_pStatistic->total, 0U);

    RouterParameter closed = r;
    closed.ConsiderBannedTurns = true;
    closed.BlockedSegmentsMalus = 2501;
    const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(closed);
    fixtures::ReferenceTurnRules rules;
    rules.considerBans = true;
    rules.uTurnCost = closed.UTurnCost;
    std::map<uint16_t, uint32_t> netSize;
    for (const GeneratedNode& node : m_network.nodes) {
        ++netSize[map->FindCountryIndex(node.country)];
    }
    const uint16_t first = 0;
    for (const bool backward : {false, true}) {
        uint32_t reached = 0;
        for (uint32_t n = 0; n < m_network.nodes.size(); ++n) {
            const fixtures::ReferencePath path = fixtures::ReferenceShortestPathWithTurns(
                m_network, reference, rules, {{backward ? n : start, 0}},
                {{backward ? start : n, 0}}, false);
            reached += path.found ? 1U : 0U;
        }
        EXPECT_TRUE(
            sink.Has(Share(reached, netSize[first],
                           backward ? L"the backward pkw isochrone from the 1. special link."
                                    : L"the forward pkw isochrone from the 1. special link.")))
            << backward << " " << reached;
    }

    RouterParameter after;
    ASSERT_EQ(m_router.GetParams(after), 0);
    EXPECT_EQ(after.Dump(), r.Dump());
}

// Teleporter crawls below the necessary share without random links fall back to the standard
// flags of every country; the same request gives the same texts and statistic twice.
TEST_F(OneToManySearch, LinkFlagFallBackAndRepeatability) {
    Open(54, 800);
    ASSERT_EQ(m_router.SetParams(Exact(true)), 0);
    CLinkFlagRequest request;
    request.carForward = true;
    request.useTeleporters = true;
    // The crawls count the nodes of every country they reach against the country's own nodes,
    // so a share above 1 is what no crawl reaches here.
    request.necessaryShare = 3.0;
    request.attempts = 3;
    CLinkFlagResponse response;
    TextSink sink;
    ASSERT_EQ(m_router.GenerateLinkFlags(&request, &response, &sink), 0);
    EXPECT_EQ(sink.texts.back(), L"\nNot enough segments reached by crawling; therefore setting "
                                 L"the link flags to the standard values");
    ASSERT_NE(response.m_pStatistic, nullptr);
    // Standard flags: the car bits where both car access bits are set, the truck bits where
    // both truck access bits are; every link counted once. The teleporters are the nodes of the
    // first country at a ferry, piggy-back or teleporter.
    uint32_t links = 0;
    uint32_t car = 0;
    uint32_t truck = 0;
    std::set<uint32_t> connected;
    const uint16_t firstCode = RtgMapData::Current()->GetCountryCode(0);
    for (const fixtures::GeneratedEdge& e : m_network.edges) {
        if (e.kind != fixtures::edgekind::Link) {
            for (const uint32_t end : {e.from, e.to}) {
                if (m_network.nodes[end].country == firstCode) {
                    connected.insert(end);
                }
            }
            continue;
        }
        ++links;
        car += (e.accessWord & 0x3000) == 0x3000 ? 1U : 0U;
        truck += (e.accessWord & 0xC000) == 0xC000 ? 1U : 0U;
    }
    EXPECT_EQ(response.m_pStatistic->total, links);
    EXPECT_EQ(response.m_pStatistic->withBit[0], car);
    EXPECT_EQ(response.m_pStatistic->withBit[1], car);
    EXPECT_EQ(response.m_pStatistic->withBit[2], truck);
    EXPECT_EQ(response.m_pStatistic->withBit[3], truck);
    EXPECT_GT(car + truck, 0U);
    EXPECT_TRUE(
        sink.Has(L"The net contains " + std::to_wstring(connected.size()) + L" Teleporter."))
        << connected.size();

    // Random links: repeatable draws, whatever the outcome.
    request.randomLinkCount = 2;
    request.successShare = 0.3;
    TextSink one;
    TextSink two;
    CLinkFlagResponse first;
    CLinkFlagResponse second;
    const int32_t a = m_router.GenerateLinkFlags(&request, &first, &one);
    const int32_t b = m_router.GenerateLinkFlags(&request, &second, &two);
    EXPECT_EQ(a, b);
    EXPECT_EQ(one.texts, two.texts);
    EXPECT_TRUE(one.Has(L"1. random isochrone (attempt 1)"));
}

namespace {

// Bit 7 of byte 3 of a country's routing parameter section: the mark of valid link flags.
bool FlagsMarkedValid(uint16_t country) {
    CRtgDataAccess* data = RtgMapData::Current()->GetRtgData(country);
    const int32_t begin = data->Frame().GetSectionOffset(13);
    uint8_t byte = 0;
    EXPECT_EQ(data->Cache()->ReadBytes(data->Frame().GetFileId(), &byte, begin + 3, 1), 0);
    return (byte & 0x80) != 0;
}

} // namespace

// Saving writes the generated flags into every country's files and marks them valid: the
// truck bits, not requested, become 0; car-closed links keep both car bits; a generation read
// back without saving counts what was saved. Read-only files fail the save and stay unmarked.
TEST_F(OneToManySearch, LinkFlagsSavedIntoTheFiles) {
    Open(56, 900, false);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    uint32_t closedForCars = 0;
    for (const fixtures::GeneratedEdge& e : m_network.edges) {
        closedForCars += e.kind == fixtures::edgekind::Link && (e.accessWord & 0x3000) == 0x3000;
    }
    ASSERT_GT(closedForCars, 0U);
    const CLinkDesc waypoint = NodeWaypoint(m_network.nodes[Pick(1, 57).front()]);
    CLinkFlagRequest request;
    request.save = true;
    request.carBackward = true;
    request.carForward = true;
    request.useTeleporters = true;
    request.specialLinks = {&waypoint};
    const uint16_t countries = RtgMapData::Current()->CountryCount();
    for (uint16_t c = 0; c < countries; ++c) {
        EXPECT_FALSE(FlagsMarkedValid(c));
    }
    CLinkFlagResponse saved;
    ASSERT_EQ(m_router.GenerateLinkFlags(&request, &saved, nullptr), 0);
    ASSERT_NE(saved.m_pStatistic, nullptr);
    for (uint16_t c = 0; c < countries; ++c) {
        EXPECT_TRUE(FlagsMarkedValid(c)) << c;
    }
    const rtg::CLinkFlagStatistic& s = *saved.m_pStatistic;
    EXPECT_EQ(s.withBit[2], 0U);
    EXPECT_EQ(s.withBit[3], 0U);
    EXPECT_GE(s.withBit[0], closedForCars);
    EXPECT_GE(s.withBit[1], closedForCars);
    EXPECT_LT(s.withBit[0], s.total);

    CLinkFlagRequest readBack;
    CLinkFlagResponse read;
    ASSERT_EQ(m_router.GenerateLinkFlags(&readBack, &read, nullptr), 0);
    ASSERT_NE(read.m_pStatistic, nullptr);
    for (int bit = 0; bit < 4; ++bit) {
        EXPECT_EQ(read.m_pStatistic->withBit[bit], s.withBit[bit]) << bit;
    }

    // Car forward alone: the reset writes the four bits together, so the car start bits saved
    // before become 0 and only destination bits remain.
    CLinkFlagRequest forward;
    forward.save = true;
    forward.carForward = true;
    forward.useTeleporters = true;
    forward.specialLinks = {&waypoint};
    CLinkFlagResponse only;
    ASSERT_EQ(m_router.GenerateLinkFlags(&forward, &only, nullptr), 0);
    ASSERT_NE(only.m_pStatistic, nullptr);
    EXPECT_EQ(only.m_pStatistic->withBit[0], 0U);
    EXPECT_GE(only.m_pStatistic->withBit[1], closedForCars);
    EXPECT_EQ(only.m_pStatistic->withBit[2], 0U);
    EXPECT_EQ(only.m_pStatistic->withBit[3], 0U);
    EXPECT_EQ(only.m_pStatistic->total, s.total);
}

TEST_F(OneToManySearch, LinkFlagSaveIntoReadOnlyFilesFails) {
    Open(58, 400);
    ASSERT_EQ(m_router.SetParams(Exact(false)), 0);
    CLinkFlagRequest request;
    request.save = true;
    request.carForward = true;
    request.useTeleporters = true;
    CLinkFlagResponse response;
    EXPECT_NE(m_router.GenerateLinkFlags(&request, &response, nullptr), 0);
    EXPECT_FALSE(FlagsMarkedValid(0));
}
