// The seeded road-network generator and the reference: determinism, the length bound, the
// reference Dijkstra on a small drawn case, and the engine's link and connection prices
// against the reference's independent prices for every link of a generated network.

#include "routing/engine/search/CostModel.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using fixtures::GeneratedEdge;
using fixtures::GeneratedNetwork;
using fixtures::ReferenceParameters;
using rtg::PrecomputedRouterParameter;
using rtg::RouterParameter;
using rtgtest::ReferenceOf;

rtg::LinkPriceInput InputOf(const GeneratedEdge& e) {
    rtg::LinkPriceInput in;
    in.classByte = static_cast<uint8_t>(e.networkClass | e.category << 3);
    in.accessWord = e.accessWord;
    in.flagWord = e.flagWord;
    in.length = static_cast<uint16_t>(e.length);
    in.restrictionBits = e.restrictionBits;
    return in;
}

TEST(RoadNetworkGenerator, SameSeedSameBytes) {
    const fixtures::RoadNetworkSettings settings{.seed = 7, .nodeCount = 2000};
    const std::string first = fixtures::GenerateRoadNetwork(settings).EdgeListText();
    EXPECT_EQ(first, fixtures::GenerateRoadNetwork(settings).EdgeListText());
    EXPECT_NE(first, fixtures::GenerateRoadNetwork({.seed = 8, .nodeCount = 2000}).EdgeListText());
    std::vector<fixtures::StoredEdge> stored;
    const auto files = fixtures::BuildRoutingFiles(fixtures::GenerateRoadNetwork(settings), stored);
    const auto again = fixtures::BuildRoutingFiles(fixtures::GenerateRoadNetwork(settings), stored);
    ASSERT_EQ(files.size(), 2U);
    ASSERT_EQ(again.size(), 2U);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].code, again[i].code);
        EXPECT_EQ(files[i].sections, again[i].sections);
    }
}

// Open main roads: every grid neighbour on a line of classes 0 to 3 is joined by an open link
// (no closure, blocked bit or one-way), and the minor roads are the plain network's, link for
// link.
TEST(RoadNetworkGenerator, OpenMainRoadsLeaveTheMinorRoadsAsTheyAre) {
    const fixtures::RoadNetworkSettings plainSettings{.seed = 4, .nodeCount = 2500};
    fixtures::RoadNetworkSettings openSettings = plainSettings;
    openSettings.openMainRoads = true;
    const GeneratedNetwork plain = fixtures::GenerateRoadNetwork(plainSettings);
    const GeneratedNetwork open = fixtures::GenerateRoadNetwork(openSettings);
    const auto minor = [](const GeneratedNetwork& net) {
        std::vector<std::string> lines;
        for (const GeneratedEdge& e : net.edges) {
            if (e.kind != fixtures::edgekind::Link || e.networkClass > 3) {
                lines.push_back(std::to_string(e.from) + " " + std::to_string(e.to) + " " +
                                std::to_string(e.length) + " " + std::to_string(e.accessWord) +
                                " " + std::to_string(e.flagWord));
            }
        }
        return lines;
    };
    EXPECT_EQ(minor(plain), minor(open));
    int64_t main = 0;
    int64_t plainMain = 0;
    for (const GeneratedEdge& e : plain.edges) {
        plainMain += e.kind == fixtures::edgekind::Link && e.networkClass <= 3 ? 1 : 0;
    }
    for (const GeneratedEdge& e : open.edges) {
        if (e.kind != fixtures::edgekind::Link || e.networkClass > 3) {
            continue;
        }
        ++main;
        EXPECT_EQ(e.accessWord, 0);
        EXPECT_EQ(e.flagWord & 0x8000, 0);
        EXPECT_EQ(e.restrictionBits, 0);
    }
    // 50 x 50 nodes: 13 lines of each direction, 49 links each, less those across the border
    // (on rows) or between tiles that are not neighbours.
    EXPECT_GT(main, plainMain);
    EXPECT_GE(main, 2 * 13 * 49 - 13 - 200);
}

TEST(RoadNetworkGenerator, LinksAreNoShorterThanTheStraightLine) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 3, .nodeCount = 5000});
    int64_t longLinks = 0;
    int64_t ferriesWithoutLength = 0;
    int64_t teleporters = 0;
    for (const GeneratedEdge& e : net.edges) {
        const auto& a = net.nodes[e.from];
        const auto& b = net.nodes[e.to];
        if (e.kind == fixtures::edgekind::Link) {
            const double metres =
                std::hypot(double(a.x) - b.x, double(a.y) - b.y) *
                std::max(fixtures::MetresPerMapUnitAt(a.y), fixtures::MetresPerMapUnitAt(b.y));
            EXPECT_GE(double(e.length), metres);
            EXPECT_EQ(a.country, b.country);
            longLinks += e.length >= 2047 ? 1 : 0;
        } else if (e.kind == fixtures::edgekind::Teleporter) {
            EXPECT_NE(a.country, b.country);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            ++teleporters;
        } else {
            ferriesWithoutLength += e.length == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(longLinks, 0);
    EXPECT_GT(teleporters, 0);
    // The grid's nodes and a twin for each teleporter.
    EXPECT_EQ(net.nodes.size(), 5000U + teleporters);
    EXPECT_GT(ferriesWithoutLength + 1, 0);
    EXPECT_FALSE(net.bans.empty());
}

// A teleporter's east end is a twin of its west end in the east country's data, at the same
// place and in the same tile, numbered after the grid's nodes of that tile, and joined by one
// open link to a node of the east country's first column. The rest of the network is the one
// with teleporters across one grid step, node for node, edge for edge and ban for ban.
TEST(RoadNetworkGenerator, TeleportersJoinTwinsAtOnePlace) {
    size_t besideTheRow = 0;
    for (const fixtures::RoadNetworkSettings& settings :
         {fixtures::RoadNetworkSettings{.seed = 3, .nodeCount = 5000},
          fixtures::RoadNetworkSettings{.seed = 5, .nodeCount = 40000, .openMainRoads = true}}) {
        SCOPED_TRACE(settings.seed);
        fixtures::RoadNetworkSettings across = settings;
        across.teleporterEnds = fixtures::TeleporterEnds::NeighbourColumns;
        const GeneratedNetwork net = fixtures::GenerateRoadNetwork(settings);
        const GeneratedNetwork step = fixtures::GenerateRoadNetwork(across);
        ASSERT_EQ(step.nodes.size(), settings.nodeCount);
        const size_t twins = net.nodes.size() - step.nodes.size();
        ASSERT_GT(twins, 3U);
        ASSERT_EQ(net.edges.size(), step.edges.size() + twins);
        const auto id = [](const fixtures::GeneratedNode& n) {
            return std::to_string(n.country) + " " + std::to_string(n.tile) + " " +
                   std::to_string(n.index);
        };
        std::set<std::string> ids;
        for (size_t n = 0; n < step.nodes.size(); ++n) {
            const fixtures::GeneratedNode& node = net.nodes[n];
            ASSERT_EQ(id(node), id(step.nodes[n])) << n;
            ASSERT_EQ(node.x, step.nodes[n].x) << n;
            ASSERT_EQ(node.y, step.nodes[n].y) << n;
            ids.insert(id(node));
        }
        const uint32_t side = static_cast<uint32_t>(std::ceil(std::sqrt(settings.nodeCount)));
        size_t teleporters = 0;
        for (size_t e = 0; e < step.edges.size(); ++e) {
            const GeneratedEdge& plain = step.edges[e];
            const GeneratedEdge& edge = net.edges[e];
            EXPECT_EQ(edge.from, plain.from);
            EXPECT_EQ(edge.kind, plain.kind);
            EXPECT_EQ(edge.length, plain.length);
            EXPECT_EQ(edge.accessWord, plain.accessWord);
            EXPECT_EQ(edge.flagWord, plain.flagWord);
            if (edge.kind != fixtures::edgekind::Teleporter) {
                EXPECT_EQ(edge.to, plain.to);
                continue;
            }
            SCOPED_TRACE(e);
            const fixtures::GeneratedNode& west = net.nodes[edge.from];
            ASSERT_GE(edge.to, step.nodes.size());
            const fixtures::GeneratedNode& twin = net.nodes[edge.to];
            EXPECT_EQ(twin.country, settings.eastCountry);
            EXPECT_EQ(twin.x, west.x);
            EXPECT_EQ(twin.y, west.y);
            EXPECT_EQ(twin.tile, west.tile);
            EXPECT_TRUE(ids.insert(id(twin)).second);
            std::vector<GeneratedEdge> links;
            for (size_t f = step.edges.size(); f < net.edges.size(); ++f) {
                if (net.edges[f].from == edge.to || net.edges[f].to == edge.to) {
                    links.push_back(net.edges[f]);
                }
            }
            ASSERT_EQ(links.size(), 1U);
            EXPECT_EQ(links[0].kind, fixtures::edgekind::Link);
            EXPECT_EQ(links[0].accessWord, 0);
            EXPECT_EQ(links[0].flagWord, 0);
            const uint32_t east = links[0].from == edge.to ? links[0].to : links[0].from;
            ASSERT_LT(east, step.nodes.size());
            EXPECT_EQ(east % side, plain.to % side);
            EXPECT_LE(std::max(east, plain.to) - std::min(east, plain.to), side);
            besideTheRow += east != plain.to ? 1 : 0;
            ++teleporters;
        }
        EXPECT_EQ(teleporters, twins);
        ASSERT_EQ(net.bans.size(), step.bans.size());
        for (size_t b = 0; b < net.bans.size(); ++b) {
            EXPECT_EQ(net.bans[b].node, step.bans[b].node);
            EXPECT_EQ(net.bans[b].fromEdge, step.bans[b].fromEdge);
            EXPECT_EQ(net.bans[b].toEdge, step.bans[b].toEdge);
        }
    }
    // Where the routing tiles cannot hold the link along the row, it goes to a node beside it.
    EXPECT_GT(besideTheRow, 0U);
}

// A drawn case: 0 - 1 - 2 and a detour 0 - 3 - 2, a one-way 1 -> 2 of class 4.
GeneratedNetwork SmallCase() {
    GeneratedNetwork net;
    net.nodes.resize(4);
    auto link = [](uint32_t from, uint32_t to, uint32_t length, uint16_t access) {
        GeneratedEdge e;
        e.from = from;
        e.to = to;
        e.networkClass = 4;
        e.length = length;
        e.accessWord = access;
        return e;
    };
    net.edges = {link(0, 1, 1000, 0), link(1, 2, 1000, 2U << 12), link(0, 3, 1500, 0),
                 link(3, 2, 1500, 0)};
    return net;
}

TEST(ReferenceDijkstra, OneWaysInitialCostsAndDirections) {
    const GeneratedNetwork net = SmallCase();
    ReferenceParameters p = ReferenceOf(RouterParameter());
    p.timeWeight = 0; // cost = metres, with the class-4 malus of 20
    const auto forward = fixtures::ReferenceShortestPath(net, p, {{0, 0}}, {{2, 0}}, false);
    ASSERT_TRUE(forward.found);
    EXPECT_EQ(forward.cost, 2400);
    EXPECT_EQ(forward.edges, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(forward.length, 2000);
    EXPECT_TRUE(forward.unique);
    const auto backward = fixtures::ReferenceShortestPath(net, p, {{0, 0}}, {{2, 0}}, true);
    EXPECT_EQ(backward.cost, forward.cost);
    EXPECT_EQ(backward.edges, forward.edges);
    // Against the one-way the detour is the way.
    const auto reverse = fixtures::ReferenceShortestPath(net, p, {{2, 0}}, {{0, 0}}, false);
    EXPECT_EQ(reverse.edges, (std::vector<uint32_t>{3, 2}));
    // Several sources with initial costs: node 3 with 0 wins over node 0 with 700.
    const auto seeded =
        fixtures::ReferenceShortestPath(net, p, {{0, 700}, {3, 0}}, {{2, 0}}, false);
    EXPECT_EQ(seeded.cost, 1800);
    EXPECT_EQ(seeded.edges, (std::vector<uint32_t>{3}));
    // Equal ways are reported as not unique.
    const auto tie = fixtures::ReferenceShortestPath(net, p, {{0, 0}, {3, 600}}, {{2, 0}}, false);
    EXPECT_FALSE(tie.unique);
    // Time and per-segment seconds: class 4, category 0 at 50 km/h is 72 ms per metre.
    EXPECT_EQ(forward.timeMs, 144000);
    EXPECT_EQ(forward.segmentSeconds, (std::vector<int32_t>{72, 72}));
}

// A drawn crossing: 0 - 1 - 2 to the east, 1 - 3 to the north, and a one-way 3 -> 2; all of
// class 0, so at weighting 0 a cost is the length in metres.
// One ban at node 1: from link 0 into link `leaving`.
GeneratedNetwork Crossing(uint8_t exemptions, uint32_t leaving) {
    GeneratedNetwork net;
    net.nodes.resize(4);
    auto link = [](uint32_t from, uint32_t to, uint16_t access) {
        GeneratedEdge e;
        e.from = from;
        e.to = to;
        e.length = 1000;
        e.accessWord = access;
        return e;
    };
    net.edges = {link(0, 1, 0), link(1, 2, 0), link(1, 3, 0), link(3, 2, 2U << 12)};
    net.bans = {{1, 0, leaving, exemptions}};
    return net;
}

TEST(ReferenceDijkstra, TurnBansWithExemptionsAndUTurns) {
    ReferenceParameters p = ReferenceOf(RouterParameter());
    p.timeWeight = 0;
    fixtures::ReferenceTurnRules car;
    car.considerBans = true;
    fixtures::ReferenceTurnRules truck = car;
    truck.truck = true;
    fixtures::ReferenceTurnRules emergency = car;
    emergency.ignoreEmergency = true;
    emergency.emergencyCost = 300;
    emergency.projectCost = 900; // not a matching bit
    const struct {
        const char* name;
        uint8_t exemptions;
        fixtures::ReferenceTurnRules rules;
        uint32_t target;
        int64_t cost;
        std::vector<uint32_t> edges;
    } cases[] = {
        {"bans not considered", 0, {}, 2, 2000, {0, 1}},
        {"a ban is driven round", 0, car, 2, 3000, {0, 2, 3}},
        {"a truck-only ban holds for trucks", 0x01, truck, 2, 3000, {0, 2, 3}},
        {"and not for cars", 0x01, car, 2, 2000, {0, 1}},
        {"an emergency exemption without the flag", 0x04, car, 2, 3000, {0, 2, 3}},
        {"an emergency exemption with the flag costs extra", 0x04, emergency, 2, 2300, {0, 1}},
        {"turning back where the node before restricts turns", 0, car, 3, 9000, {0, 1, 1, 2}},
        {"no U-turn without bans", 0, {}, 3, 2000, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeneratedNetwork net = Crossing(c.exemptions, c.target == 2 ? 1 : 2);
        for (const bool backward : {false, true}) {
            const auto path = fixtures::ReferenceShortestPathWithTurns(net, p, c.rules, {{0, 0}},
                                                                       {{c.target, 0}}, backward);
            ASSERT_TRUE(path.found);
            EXPECT_EQ(path.cost, c.cost);
            EXPECT_EQ(path.edges, c.edges);
            EXPECT_TRUE(path.unique);
        }
    }
    // With 1 -> 2 one-way the U-turn at 2 is gone too, and 3 lies behind the ban.
    GeneratedNetwork oneWay = Crossing(0, 2);
    oneWay.edges[1].accessWord = 2U << 12; // 1 -> 2 only
    const auto none =
        fixtures::ReferenceShortestPathWithTurns(oneWay, p, car, {{0, 0}}, {{3, 0}}, false);
    EXPECT_FALSE(none.found);
}

// On a generated network the edge-based search without bans finds the node-based costs; with
// the bans it never finds less, and forward and backward agree, with several seeds each side.
TEST(ReferenceDijkstra, EdgeBasedAgreesWithNodeBased) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 21, .nodeCount = 2000});
    const ReferenceParameters p = ReferenceOf(RouterParameter());
    fixtures::ReferenceTurnRules bans;
    bans.considerBans = true;
    int64_t found = 0;
    int64_t dearer = 0;
    for (uint32_t k = 0; k < 30; ++k) {
        SCOPED_TRACE(k);
        const std::vector<fixtures::ReferenceSeed> sources = {{(k * 37) % 2000, 0},
                                                              {(k * 53 + 7) % 2000, 400}};
        const std::vector<fixtures::ReferenceSeed> targets = {{(k * 91 + 1000) % 2000, 0},
                                                              {(k * 13 + 500) % 2000, 250}};
        const auto plain = fixtures::ReferenceShortestPath(net, p, sources, targets, false);
        const auto edges =
            fixtures::ReferenceShortestPathWithTurns(net, p, {}, sources, targets, false);
        ASSERT_EQ(edges.found, plain.found);
        if (!plain.found) {
            continue;
        }
        ++found;
        EXPECT_EQ(edges.cost, plain.cost);
        const auto forward =
            fixtures::ReferenceShortestPathWithTurns(net, p, bans, sources, targets, false);
        const auto backward =
            fixtures::ReferenceShortestPathWithTurns(net, p, bans, sources, targets, true);
        ASSERT_EQ(forward.found, backward.found);
        if (forward.found) {
            EXPECT_GE(forward.cost, plain.cost);
            EXPECT_EQ(forward.cost, backward.cost);
            dearer += forward.cost > plain.cost ? 1 : 0;
        }
    }
    EXPECT_GT(found, 20);
    EXPECT_GT(dearer, 0); // some way is dearer for a ban
}

TEST(GeneratedNetworkPrices, EngineMatchesTheReferenceForEveryLink) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 11, .nodeCount = 10000});
    const RouterParameter allMaluses = rtgtest::AllMaluses();
    RouterParameter truck = allMaluses;
    truck.VehicleType = 1;
    RouterParameter timeOnly;
    timeOnly.DistanceTimeWeighting = 100;
    RouterParameter lengthOnly;
    lengthOnly.DistanceTimeWeighting = 0;
    const struct {
        const char* name;
        RouterParameter parameters;
    } sets[] = {{"default", RouterParameter()},
                {"weighting 100", timeOnly},
                {"weighting 0", lengthOnly},
                {"all maluses", allMaluses},
                {"truck, all maluses", truck}};
    for (const auto& set : sets) {
        SCOPED_TRACE(set.name);
        const PrecomputedRouterParameter p(set.parameters);
        const ReferenceParameters reference = ReferenceOf(set.parameters);
        int64_t priced = 0;
        int64_t blocked = 0;
        for (size_t i = 0; i < net.edges.size(); ++i) {
            const GeneratedEdge& e = net.edges[i];
            if (e.kind == fixtures::edgekind::Link) {
                for (const bool along : {true, false}) {
                    const int32_t engine = rtg::FullLinkCost(p, InputOf(e), 0, along ? 0 : 1, 0, 0);
                    ASSERT_EQ(engine, fixtures::ReferenceLinkPrice(reference, e, along))
                        << "edge " << i << (along ? " along" : " against");
                    ++priced;
                    blocked += engine == rtg::kImpassable ? 1 : 0;
                }
            } else if (e.kind != fixtures::edgekind::Teleporter) {
                const rtg::ConnectionPriceInput connection{
                    e.duration, e.length,
                    static_cast<uint8_t>(e.kind == fixtures::edgekind::Ferry ? 0 : 1),
                    e.accessWord};
                int32_t engine = rtg::kImpassable;
                if (!rtg::ConnectionBlocked(p, connection)) {
                    engine = rtg::ConnectionCost(p, connection);
                    rtg::ApplyConnectionMalus(p, connection, engine);
                }
                ASSERT_EQ(engine, fixtures::ReferenceConnectionPrice(reference, e)) << "edge " << i;
            }
        }
        EXPECT_GT(priced, 20000);
        EXPECT_GT(blocked, 0);
        EXPECT_LT(blocked, priced);
    }
}

} // namespace
