// A router's leg searches keep what they record of their expansions only while the inputs of
// the recorded prices stay the same: each change of one of them makes the next leg search
// forget the record (once: the searches after it keep the new one), the same settings set
// again keep it, and after every change one kept router, replaying what it recorded, finds the
// legs that a router set up afresh with the same settings finds.

#include "routing/engine/RouterImpl.h"

#include "routing/base/MalusValue.h"
#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/ExceptionLists.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/RouteGraph.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/tests/NodeLeg.h"
#include "testing/builders/GeneratedRoutingFiles.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::GeneratedNetwork;
using routetests::NodeLeg;
using routetests::RouteLeg;
using rtg::RouterParameter;

// Everything a test sets on a router, applied as a whole to a kept router or a fresh one.
struct Settings {
    RouterParameter parameters;
    bool weights = false; // the cost by distance alone, set past the parameters
    std::string names;
    bool exceptions = false;
    RtgMapData* map = nullptr;
    rtg::RouterRectangle within; // most of the network, for the changes that restrict to it
};

void Apply(rtg::CRouterImpl& router, const Settings& s) {
    static const rtg::CExceptionLists kNothingListed{1, {rtg::CExceptionListElem{}}};
    if (router.MapData() != s.map) {
        ASSERT_EQ(router.Init(s.map), 0);
    }
    ASSERT_EQ(router.SetParams(s.parameters), 0);
    if (s.weights) {
        router.SetCostWeights(0, 100);
    }
    router.SetPreferredStreetNames(s.names);
    if (s.exceptions) {
        ASSERT_EQ(router.SetExceptionLists(&kNothingListed), 0);
    } else {
        ASSERT_EQ(router.ClearExceptionLists(), 0);
    }
}

struct Change {
    std::string name;
    void (*apply)(Settings&);
};

class LegExpansionBinding : public ::testing::Test {
protected:
    LegExpansionBinding()
        : m_net(fixtures::GenerateRoadNetwork({.seed = 41, .nodeCount = 2000})),
          m_other(fixtures::GenerateRoadNetwork({.seed = 41, .nodeCount = 2000})), m_files(m_net),
          m_otherFiles(m_other) {
        std::mt19937 random(41);
        std::uniform_int_distribution<uint32_t> pick(0,
                                                     static_cast<uint32_t>(m_net.nodes.size() - 1));
        m_pairs.resize(8);
        for (auto& [from, to] : m_pairs) {
            from = pick(random);
            to = pick(random);
        }
    }

    Settings Base(int32_t mode) {
        Settings s;
        s.parameters.RoutingMode = mode;
        // Unlimited levelling, as the exact searches run.
        for (int16_t& scope : s.parameters.NetworkClassLevellingScope) {
            scope = -1;
        }
        s.map = &m_files.Set();
        // The lower three quarters of the network's box on each axis.
        int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
        for (const fixtures::GeneratedNode& node : m_net.nodes) {
            minX = std::min(minX, node.x);
            maxX = std::max(maxX, node.x);
            minY = std::min(minY, node.y);
            maxY = std::max(maxY, node.y);
        }
        s.within = {minX, minY + (maxY - minY) * 3 / 4, minX + (maxX - minX) * 3 / 4, minY};
        return s;
    }

    // Runs call on a warm router set to s and checks that the router's prices are as before.
    void LeavesTheRoutersPrices(const Settings& s,
                                const std::function<void(rtg::CRouterImpl&)>& call);

    std::vector<NodeLeg> Legs(rtg::CRouterImpl& router) { return Legs(router, m_pairs); }
    std::vector<NodeLeg> Legs(rtg::CRouterImpl& router,
                              const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
        std::vector<NodeLeg> legs;
        for (const auto& [from, to] : pairs) {
            legs.push_back(RouteLeg(router, m_net, from, to));
        }
        return legs;
    }
    // The legs of a router that expands every node fully.
    std::vector<NodeLeg> FreshLegs(const Settings& s,
                                   const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
        rtg::CRouterImpl fresh;
        fresh.LegExpansions().SetReplays(false);
        Apply(fresh, s);
        return Legs(fresh, pairs);
    }
    // Pairs of nodes at most (short) or at least (long) the distance apart, seeded.
    std::vector<std::pair<uint32_t, uint32_t>> PairsApart(uint32_t seed, bool near, size_t count) {
        int32_t minX = INT32_MAX, maxX = INT32_MIN;
        for (const fixtures::GeneratedNode& node : m_net.nodes) {
            minX = std::min(minX, node.x);
            maxX = std::max(maxX, node.x);
        }
        const double span = double(maxX - minX);
        std::mt19937 random(seed);
        std::uniform_int_distribution<uint32_t> pick(0,
                                                     static_cast<uint32_t>(m_net.nodes.size() - 1));
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        while (pairs.size() < count) {
            const uint32_t from = pick(random);
            const uint32_t to = pick(random);
            const double dx = double(m_net.nodes[from].x) - m_net.nodes[to].x;
            const double dy = double(m_net.nodes[from].y) - m_net.nodes[to].y;
            const double apart = std::sqrt(dx * dx + dy * dy);
            if (from != to && (near ? apart < span / 10 : apart > span / 2)) {
                pairs.emplace_back(from, to);
            }
        }
        return pairs;
    }

    GeneratedNetwork m_net;
    GeneratedNetwork m_other; // the same network in a set of its own
    rtgtest::GeneratedRoutingFiles m_files;
    rtgtest::GeneratedRoutingFiles m_otherFiles;
    std::vector<std::pair<uint32_t, uint32_t>> m_pairs;
};

TEST_F(LegExpansionBinding, EachInputOfThePricesForgetsTheRecordOnce) {
    const Change changes[] = {
        {"class malus", [](Settings& s) { s.parameters.NetworkClassMalus[2] = 700; }},
        {"urban malus", [](Settings& s) { s.parameters.UrbanSegmentsMalus = 400; }},
        {"one-ways priced", [](Settings& s) { s.parameters.AgainstOneWayMalus = 150; }},
        {"truck", [](Settings& s) { s.parameters.VehicleType = 1; }},
        {"toll malus", [](Settings& s) { s.parameters.TollSegmentsMalus = 300; }},
        {"additional blocking",
         [](Settings& s) {
             s.parameters.BlockedSegmentsMalus = rtg::MalusValue::kBlocked;
             s.parameters.m_enableAdditionalBlockingCost = true;
         }},
        {"weighting", [](Settings& s) { s.parameters.DistanceTimeWeighting = 20; }},
        {"cost weights", [](Settings& s) { s.weights = true; }},
        {"speeds", [](Settings& s) { s.parameters.SetSpeedTableRow(3, 30, 10); }},
        {"u-turn cost", [](Settings& s) { s.parameters.UTurnCost = 90000; }},
        {"banned turns ignored", [](Settings& s) { s.parameters.ConsiderBannedTurns = false; }},
        {"rectangle",
         [](Settings& s) {
             s.parameters.RectangleRestrictionMode = rtg::rectanglemode::Custom;
             s.parameters.m_rectangle = s.within;
         }},
        {"levelling limited", [](Settings& s) { s.parameters.NetworkClassLevellingScope[5] = 10; }},
        {"special segments", [](Settings& s) { s.parameters.BlockedInWinterSegmentsMalus = 800; }},
        {"road editor", [](Settings& s) { s.parameters.m_bEnableRoadEditor = true; }},
        {"exception list", [](Settings& s) { s.exceptions = true; }},
        {"preferred names", [](Settings& s) { s.names = "Main Street/High Street"; }},
        {"dynamic times", [](Settings& s) { s.parameters.m_bEnableDynamic = true; }},
        {"shortest", [](Settings& s) { s.parameters.EnforceShortestRoute = true; }},
    };
    for (const int32_t mode : {0, 1, 5}) {
        rtg::CRouterImpl router;
        // A record the binding failed to forget would be replayed at its old prices.
        router.LegExpansions().SetReplays(true);
        const Settings base = Base(mode);
        Apply(router, base);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name + ", mode " + std::to_string(mode));
            Apply(router, base);
            RouteLeg(router, m_net, m_pairs[0].first, m_pairs[0].second);
            const uint64_t generation = router.LegExpansions().Generation();
            Settings changed = base;
            change.apply(changed);
            Apply(router, changed);
            const std::vector<NodeLeg> kept = Legs(router);
            EXPECT_EQ(router.LegExpansions().Generation(), generation + 1);
            EXPECT_EQ(router.LegExpansions().SearchesBound(), m_pairs.size());
            rtg::CRouterImpl fresh;
            fresh.LegExpansions().SetReplays(false);
            Apply(fresh, changed);
            EXPECT_EQ(kept, Legs(fresh));
            int32_t found = 0;
            for (const NodeLeg& leg : kept) {
                found += leg.result == 0 ? 1 : 0;
            }
            EXPECT_GT(found, 2);
        }
    }
}

TEST_F(LegExpansionBinding, AnotherMapDataSetForgetsTheRecord) {
    rtg::CRouterImpl router;
    router.LegExpansions().SetReplays(true);
    Settings s = Base(5);
    Apply(router, s);
    const std::vector<NodeLeg> first = Legs(router);
    const uint64_t generation = router.LegExpansions().Generation();
    s.map = &m_otherFiles.Set();
    Apply(router, s);
    RouteLeg(router, m_other, m_pairs[0].first, m_pairs[0].second);
    EXPECT_EQ(router.LegExpansions().Generation(), generation + 1);
    s.map = &m_files.Set();
    Apply(router, s);
    EXPECT_EQ(Legs(router), first);
    EXPECT_EQ(router.LegExpansions().Generation(), generation + 2);
}

// The record belongs to the router's prices: the same parameters set again, or parameters that
// differ in the routing mode alone, keep it; any edit of a price forgets it, even one that a
// later edit puts back (the cost weights set for another search and restored).
TEST_F(LegExpansionBinding, TheSamePricesKeepTheRecordAndEveryEditForgetsIt) {
    const Change sameAgain[] = {
        {"the same parameters", [](Settings&) {}},
        {"a routing mode", [](Settings& s) { s.parameters.RoutingMode = 3; }},
    };
    rtg::CRouterImpl router;
    const Settings base = Base(5);
    Apply(router, base);
    const std::vector<NodeLeg> first = Legs(router);
    uint64_t generation = router.LegExpansions().Generation();
    for (const Change& change : sameAgain) {
        SCOPED_TRACE(change.name);
        Settings s = base;
        change.apply(s);
        Apply(router, s);
        Apply(router, s);
        RouteLeg(router, m_net, m_pairs[0].first, m_pairs[0].second);
        EXPECT_EQ(router.LegExpansions().Generation(), generation);
    }
    Apply(router, base);
    EXPECT_EQ(Legs(router), first);
    EXPECT_EQ(router.LegExpansions().Generation(), generation);
    const rtg::PrecomputedRouterParameter weights = router.Params();
    router.SetCostWeights(weights.TimeWeight(), weights.DistanceWeight());
    RouteLeg(router, m_net, m_pairs[0].first, m_pairs[0].second);
    EXPECT_EQ(router.LegExpansions().Generation(), generation) << "the weights it has";

    const Change putBack[] = {
        {"cost weights", [](Settings& s) { s.weights = true; }},
        {"a rectangle without its mode", [](Settings& s) { s.parameters.m_rectangle = s.within; }},
        {"a start time", [](Settings& s) { s.parameters.m_nStartTime = 3600; }},
    };
    for (const Change& change : putBack) {
        SCOPED_TRACE(change.name);
        Settings s = base;
        change.apply(s);
        Apply(router, s);
        Apply(router, base);
        RouteLeg(router, m_net, m_pairs[0].first, m_pairs[0].second);
        EXPECT_EQ(router.LegExpansions().Generation(), ++generation);
        EXPECT_EQ(router.LegExpansions().SearchesBound(), 1U);
    }
    EXPECT_EQ(Legs(router), first);
}

// A route whose leg callback gives other parameters prices its later legs with them, and
// leaves the router's own prices as they were: its parameters, and the record its legs keep.
TEST_F(LegExpansionBinding, ALegCallbacksParametersPriceTheLaterLegsAndLeaveTheRouters) {
    const Settings x = Base(5);
    Settings y = x;
    y.parameters.DistanceTimeWeighting = 0;
    y.parameters.UrbanSegmentsMalus = 400;
    // The route over three nodes, its legs called back with the parameters given.
    const auto route = [this](rtg::CRouterImpl& router, const RouterParameter& first,
                              const RouterParameter& second) {
        rtg::C1To1RouteRequest request;
        request.m_nWaypointCount = 3;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(3);
        request.m_pWaypoints[0] = routetests::NodeWaypoint(m_net.nodes[m_pairs[1].first], 0);
        request.m_pWaypoints[1] = routetests::NodeWaypoint(m_net.nodes[m_pairs[1].second], 1);
        request.m_pWaypoints[2] = routetests::NodeWaypoint(m_net.nodes[m_pairs[2].second], 2);
        router.SetViaFunction([&first, &second](int32_t leg, RouterParameter* parameters) {
            *parameters = leg == 0 ? first : second;
        });
        rtg::C1To1RouteResponse response;
        EXPECT_EQ(router.CalcRoute(&request, &response, 0), 0);
        router.ClearViaFunction();
        EXPECT_TRUE(response.m_pRoute != nullptr);
        return response.m_pRoute ? std::make_pair(response.m_pRoute->m_nTotalLength,
                                                  response.m_pRoute->m_nTotalTime)
                                 : std::make_pair(0, 0);
    };
    rtg::CRouterImpl router;
    Apply(router, x);
    const std::vector<NodeLeg> first = Legs(router);
    const uint64_t generation = router.LegExpansions().Generation();
    const auto mixed = route(router, x.parameters, y.parameters);
    RouterParameter after;
    router.GetParams(after);
    EXPECT_TRUE(after == x.parameters) << "the router's parameters as they were";
    EXPECT_EQ(Legs(router), first);
    EXPECT_EQ(router.LegExpansions().Generation(), generation) << "the router's record kept";

    // The same legs from a router set to the second parameters, its first leg called back.
    rtg::CRouterImpl other;
    Apply(other, y);
    EXPECT_EQ(mixed, route(other, x.parameters, y.parameters));
    EXPECT_NE(mixed, route(router, x.parameters, x.parameters))
        << "the second parameters price the second leg otherwise";
}

// A matrix and a route graph price their searches with sets of their own, made from the
// router's: afterwards the router's parameters, its one-to-many settings and its leg record are
// as before, and its warm legs replay as much as they did before the call.
TEST_F(LegExpansionBinding, AMatrixOrARouteGraphLeavesTheRoutersPricesAndRecord) {
    const auto matrix = [this](rtg::CRouterImpl& router) {
        // More starts than destinations: the searches run backward, from the destinations.
        rtg::CMatrixRequest request;
        for (const uint32_t s : {m_pairs[3].first, m_pairs[4].first, m_pairs[5].first}) {
            request.m_Starts.push_back(routetests::NodeWaypoint(m_net.nodes[s], 0));
        }
        for (const uint32_t d : {m_pairs[3].second, m_pairs[4].second}) {
            request.m_Destinations.push_back(routetests::NodeWaypoint(m_net.nodes[d], 2));
        }
        rtg::CMatrixResult result;
        ASSERT_EQ(router.CalcMatrix(&request, &result, 0), 0);
        EXPECT_GT(result.At(0, 0).distance, 0);
    };
    Settings s = Base(1);
    // The matrix restricts its searches to the waypoints' box.
    s.parameters.RectangleRestrictionMode = rtg::rectanglemode::Auto;
    // The route graph's route, from a router of its own.
    rtg::CEngineRoute route;
    {
        rtg::CRouterImpl other;
        Apply(other, s);
        const rtg::Continuation none;
        ASSERT_EQ(other.Calc1To1Intern(
                      none, routetests::NodeWaypoint(m_net.nodes[m_pairs[6].first], 0), none,
                      routetests::NodeWaypoint(m_net.nodes[m_pairs[6].second], 2), route, {}),
                  0);
        ASSERT_GE(route.NodeCount(), 3U);
    }
    const auto graph = [this, &route](rtg::CRouterImpl& router) {
        // A crawl around the start and a backward search levelled otherwise than the router.
        rtg::CRouteGraphParameter p;
        p.GenMethod = rtg::CRouteGraphParameter::kDepSucc;
        for (int16_t& scope : p.CategoryScope) {
            scope = 20;
        }
        p.TimeStartCorr = 60;
        const CLinkDesc destination = routetests::NodeWaypoint(m_net.nodes[m_pairs[6].second], 2);
        rtg::CRouteGraph out;
        ASSERT_EQ(router.BuildRouteGraph(&route, &destination, &p, &out), 0);
        EXPECT_FALSE(out.m_Elements.empty());
    };
    for (const auto& [name, call] :
         std::vector<std::pair<std::string, std::function<void(rtg::CRouterImpl&)>>>{
             {"matrix", matrix}, {"route graph", graph}}) {
        SCOPED_TRACE(name);
        LeavesTheRoutersPrices(s, call);
    }
}

void LegExpansionBinding::LeavesTheRoutersPrices(
    const Settings& s, const std::function<void(rtg::CRouterImpl&)>& call) {
    rtg::CRouterImpl router;
    Apply(router, s);
    rtg::C1ToNRoutingParam oneToMany;
    ASSERT_EQ(router.Get1ToNParams(oneToMany), 0);
    const std::vector<NodeLeg> legs = Legs(router);
    const uint64_t recorded = router.LegExpansions().ReplayedNodes();
    EXPECT_EQ(Legs(router), legs);
    const uint64_t warm = router.LegExpansions().ReplayedNodes() - recorded;
    ASSERT_GT(warm, 100U);
    const uint64_t generation = router.LegExpansions().Generation();
    const uint64_t before = router.LegExpansions().ReplayedNodes();

    call(router);

    RouterParameter after;
    router.GetParams(after);
    EXPECT_TRUE(after == s.parameters) << "the router's parameters as they were";
    rtg::C1ToNRoutingParam oneToManyAfter;
    router.Get1ToNParams(oneToManyAfter);
    EXPECT_EQ(oneToManyAfter.RoutingDir, oneToMany.RoutingDir);
    EXPECT_EQ(router.LegExpansions().Generation(), generation) << "the router's record kept";
    EXPECT_EQ(Legs(router), legs);
    EXPECT_EQ(router.LegExpansions().ReplayedNodes() - before, warm)
        << "the warm legs replay as much as before the call";
}

// With the replay on, a router's later legs replay what its earlier ones recorded and find, in
// every routing mode, the legs a fresh router finds: the same nodes, costs, lengths, times,
// settled nodes and heap pops.
TEST_F(LegExpansionBinding, ReplayedLegsAreTheLegsOfAFullExpansion) {
    for (const int32_t mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const Settings s = Base(mode);
        rtg::CRouterImpl fresh;
        fresh.LegExpansions().SetReplays(false);
        Apply(fresh, s);
        rtg::CRouterImpl router;
        Apply(router, s);
        router.LegExpansions().SetReplays(true);
        const std::vector<NodeLeg> expected = Legs(fresh);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            EXPECT_EQ(Legs(router), expected);
        }
        // Modes 2 and 3 read the estimate node by node and are expanded fully.
        if (mode == 2 || mode == 3) {
            EXPECT_EQ(router.LegExpansions().ReplayedNodes(), 0U);
        } else {
            EXPECT_GT(router.LegExpansions().ReplayedNodes(), 100U);
        }
    }
}

// A replayed leg that meets at a node with banned turns meets there only by a turn the node
// allows: legs from the middle of each banned turn's entering link to the middle of its leaving
// link (so that the sides meet at the banned node, or the forward side meets the destination's
// seed there) are, replayed, a fresh router's legs, with banned turns considered and ignored.
TEST_F(LegExpansionBinding, ReplayedMeetingsAtNodesWithBannedTurnsKeepTheBans) {
    std::vector<std::pair<uint32_t, uint32_t>> across; // entering and leaving edge
    for (const fixtures::GeneratedTurnBan& ban : m_net.bans) {
        const fixtures::GeneratedEdge& in = m_net.edges[ban.fromEdge];
        const fixtures::GeneratedEdge& out = m_net.edges[ban.toEdge];
        if (in.kind == fixtures::edgekind::Link && out.kind == fixtures::edgekind::Link &&
            in.length >= 20 && in.length < 2047 && out.length >= 20 && out.length < 2047 &&
            ban.fromEdge != ban.toEdge) {
            across.emplace_back(ban.fromEdge, ban.toEdge);
        }
    }
    ASSERT_GT(across.size(), 20U);
    const auto legs = [&](rtg::CRouterImpl& router) {
        std::vector<NodeLeg> out;
        for (const auto& [in, leaving] : across) {
            out.push_back(RouteLeg(
                router,
                routetests::LinkWaypoint(m_net, m_files.Stored()[in], in,
                                         static_cast<int32_t>(m_net.edges[in].length / 2), 0),
                routetests::LinkWaypoint(m_net, m_files.Stored()[leaving], leaving,
                                         static_cast<int32_t>(m_net.edges[leaving].length / 2),
                                         2)));
        }
        return out;
    };
    for (const int32_t mode : {0, 1, 4, 5}) {
        for (const bool bans : {true, false}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (bans ? "" : ", bans ignored"));
            Settings s = Base(mode);
            s.parameters.ConsiderBannedTurns = bans;
            rtg::CRouterImpl fresh;
            fresh.LegExpansions().SetReplays(false);
            Apply(fresh, s);
            const std::vector<NodeLeg> expected = legs(fresh);
            int32_t found = 0;
            for (const NodeLeg& leg : expected) {
                found += leg.result == 0 ? 1 : 0;
            }
            EXPECT_GT(found, 20);
            rtg::CRouterImpl router;
            router.LegExpansions().SetReplays(true);
            Apply(router, s);
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                EXPECT_EQ(legs(router), expected);
            }
            EXPECT_GT(router.LegExpansions().ReplayedNodes(), 20U);
        }
    }
}

// Short legs after long ones: each search starts with the label runs and estimates of its own
// tiles only, however many the record met before it, and finds a fresh router's legs; so do
// long legs that go on expanding fully once they took their share of the record (a bound of
// 64 KiB leaves a search fewer expansions through the record than a long leg's).
TEST_F(LegExpansionBinding, ShortLegsAfterLongOnesAreAFreshRoutersLegs) {
    const auto shortPairs = PairsApart(5, true, 6);
    const auto longPairs = PairsApart(6, false, 4);
    for (const auto& [mode, bound] : {std::pair{0, size_t{0}},
                                      {1, size_t{0}},
                                      {4, size_t{0}},
                                      {5, size_t{0}},
                                      {0, size_t{1} << 16},
                                      {5, size_t{1} << 16}}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + ", bound " + std::to_string(bound));
        const Settings s = Base(mode);
        const std::vector<NodeLeg> expectedShort = FreshLegs(s, shortPairs);
        const std::vector<NodeLeg> expectedLong = FreshLegs(s, longPairs);
        rtg::CRouterImpl router;
        router.LegExpansions().SetReplays(true);
        int32_t longest = 0;
        for (const NodeLeg& leg : expectedLong) {
            longest = std::max(longest, leg.expanded);
        }
        if (bound != 0) {
            router.LegExpansions().SetMostBytes(bound);
        }
        Apply(router, s);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            EXPECT_EQ(Legs(router, shortPairs), expectedShort);
            if (bound != 0) {
                EXPECT_LT(router.LegExpansions().MostExpansionsPerSearch(),
                          static_cast<uint32_t>(longest))
                    << "a long leg takes more than its share";
            }
            EXPECT_EQ(Legs(router, longPairs), expectedLong);
            const uint64_t replayed = router.LegExpansions().ReplayedNodes();
            EXPECT_EQ(Legs(router, shortPairs), expectedShort);
            EXPECT_GT(router.LegExpansions().ReplayedNodes(), replayed);
        }
    }
}

// A record that reached its bound takes nothing more and goes on replaying what it holds, with
// a fresh router's legs; once the legs go where it holds little, it is forgotten and records
// again.
TEST_F(LegExpansionBinding, ARecordAtItsBoundKeepsReplayingUntilTheLegsMoveOn) {
    const auto here = PairsApart(7, true, 8);
    const auto elsewhere = PairsApart(8, false, 8);
    for (const int32_t mode : {0, 1, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const Settings s = Base(mode);
        const std::vector<NodeLeg> expectedHere = FreshLegs(s, here);
        const std::vector<NodeLeg> expectedElsewhere = FreshLegs(s, elsewhere);
        rtg::CRouterImpl router;
        router.LegExpansions().SetReplays(true);
        // Less than the short legs' record would take.
        constexpr size_t kBound = 16 * 1024;
        router.LegExpansions().SetMostBytes(kBound);
        Apply(router, s);
        EXPECT_EQ(Legs(router, here), expectedHere);
        EXPECT_EQ(Legs(router, here), expectedHere);
        ASSERT_TRUE(router.LegExpansions().Full());
        const uint64_t generation = router.LegExpansions().Generation();
        const size_t bytes = router.LegExpansions().MemoryBytes();
        EXPECT_LE(bytes, kBound) << "the room it holds is within its bound";
        const uint64_t replayed = router.LegExpansions().ReplayedNodes();
        EXPECT_EQ(Legs(router, here), expectedHere);
        EXPECT_GT(router.LegExpansions().ReplayedNodes(), replayed);
        EXPECT_TRUE(router.LegExpansions().Full());
        EXPECT_EQ(router.LegExpansions().MemoryBytes(), bytes) << "nothing more recorded";
        // Long legs find little of the short ones' record: forgotten within a few of them.
        bool forgotten = false;
        for (int round = 0; round < 3; ++round) {
            for (size_t k = 0; k < elsewhere.size(); ++k) {
                EXPECT_EQ(RouteLeg(router, m_net, elsewhere[k].first, elsewhere[k].second),
                          expectedElsewhere[k]);
                forgotten = forgotten || !router.LegExpansions().Full();
            }
        }
        EXPECT_TRUE(forgotten);
        EXPECT_EQ(router.LegExpansions().Generation(), generation) << "the binding holds";
    }
}

// A node met for the first time is expanded fully and recorded in the same walk over its
// links, the link back to where it was entered from as well: a later leg entering it from
// elsewhere takes that link. The legs after the first pass, the same ones and the same ones
// driven the other way (each node now entered from its far side), are a fresh router's.
TEST_F(LegExpansionBinding, AFirstPassRecordsWhatTheLegsTheOtherWayReplay) {
    const auto there = PairsApart(9, true, 6);
    std::vector<std::pair<uint32_t, uint32_t>> back;
    for (const auto& [from, to] : there) {
        back.emplace_back(to, from);
    }
    for (const int32_t mode : {0, 1, 4, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const Settings s = Base(mode);
        const std::vector<NodeLeg> expectedThere = FreshLegs(s, there);
        const std::vector<NodeLeg> expectedBack = FreshLegs(s, back);
        rtg::CRouterImpl router;
        router.LegExpansions().SetReplays(true);
        Apply(router, s);
        // The first search under a binding records nothing: one leg elsewhere binds.
        RouteLeg(router, m_net, 0, 1);
        ASSERT_EQ(router.LegExpansions().MemoryBytes(), 0U);
        EXPECT_EQ(Legs(router, there), expectedThere);
        const size_t recorded = router.LegExpansions().MemoryBytes();
        EXPECT_GT(recorded, 0U) << "the first pass records";
        const uint64_t replayed = router.LegExpansions().ReplayedNodes();
        EXPECT_EQ(Legs(router, back), expectedBack);
        EXPECT_EQ(Legs(router, there), expectedThere);
        EXPECT_EQ(Legs(router, back), expectedBack);
        EXPECT_GT(router.LegExpansions().ReplayedNodes(), replayed + 100);
    }
}

} // namespace
