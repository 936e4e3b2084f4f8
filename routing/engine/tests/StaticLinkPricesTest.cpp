// The static prices of the route search agree with the full ones: the kept segment maluses, the
// kept access answers of the pass-through test and the static times of a search give what the
// segment malus rules, the access rules and the time model give for every link of a generated
// network, from both sides and in both directions, and a search that prices its links by static
// times and maluses alone finds the same legs, at the same costs, over the same nodes, as one
// that takes the full path for every link (an exception list is set, though it lists nothing);
// so do the cells of a matrix.

#include "routing/engine/RouterImpl.h"

#include "routing/base/MalusValue.h"
#include "routing/engine/ExceptionLists.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/TravelTimeModel.h"
#include "routing/engine/tests/NodeLeg.h"
#include "routing/engine/tests/NodeWaypoint.h"
#include "testing/builders/GeneratedRoutingFiles.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using fixtures::GeneratedEdge;
using fixtures::GeneratedNetwork;
using routetests::NodeLeg;
using routetests::RouteLeg;
using rtg::MalusValue;
using rtg::RouterParameter;

// Maluses for every rule that reads a link's record alone, with closures passable at a price
// and one-ways closed: no special segments.
RouterParameter RecordMaluses() {
    RouterParameter p;
    for (int c = 0; c < 8; ++c) {
        p.NetworkClassMalus[c] = static_cast<int16_t>(5 + 10 * c);
    }
    p.NetworkClassMalus[6] = MalusValue::kBlocked;
    p.UrbanSegmentsMalus = 30;
    p.RampSegmentsMalus = -20;
    p.ResidentialSegmentsMalus = 40;
    p.BlockedSegmentsMalus = 500;
    p.AgainstOneWayMalus = MalusValue::kBlocked;
    return p;
}

struct ParameterSet {
    std::string name;
    RouterParameter parameters;
};

std::vector<ParameterSet> ParameterSets() {
    const RouterParameter record = RecordMaluses();
    RouterParameter additional = record;
    additional.m_enableAdditionalBlockingCost = true;
    additional.m_additionalBlockingCost = 7000;
    additional.BlockedSegmentsMalus = MalusValue::kBlocked;
    RouterParameter againstPriced = record;
    againstPriced.AgainstOneWayMalus = 150;
    againstPriced.BlockedSegmentsMalus = MalusValue::kBlocked;
    againstPriced.MinimumUrbanNetworkClass = 0;
    RouterParameter truck = record;
    truck.VehicleType = 1;
    truck.ResidentialSegmentsMalus = 0; // else the truck's restriction bits count
    RouterParameter truckWithoutBadge = truck;
    truckWithoutBadge.VehicleGreenZoneType = 16; // above every zone a link can hold
    truckWithoutBadge.ForbiddenGreenZoneSegmentsMalus = 60;
    RouterParameter pedestrian = record;
    pedestrian.VehicleType = 2;
    RouterParameter shortest = record;
    shortest.EnforceShortestRoute = true;
    return {{"default", RouterParameter()},
            {"record maluses", record},
            {"additional blocking", additional},
            {"one-ways priced", againstPriced},
            {"truck", truck},
            {"truck without green badge", truckWithoutBadge},
            {"pedestrian", pedestrian},
            {"shortest", shortest}};
}

// Every link of a generated network as the search reads it from the routing files: its kept
// malus and kept access answer are the rules' ones from both sides in both directions, twice
// over (the second time from the memo), and its static time the time model's; every kind of
// malus and both access answers come up.
TEST(StaticLinkPrices, KeptMalusesAndStaticTimesAreTheFullOnes) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 13, .nodeCount = 4000});
    rtgtest::GeneratedRoutingFiles files(net);
    for (const ParameterSet& set : ParameterSets()) {
        SCOPED_TRACE(set.name);
        const rtg::PrecomputedRouterParameter p(set.parameters);
        ASSERT_FALSE(p.SpecialSegments());
        rtg::TravelTimeModel times;
        times.Bind(&p, nullptr);
        ASSERT_TRUE(times.IsStatic());
        rtg::SegmentMalusMemo memo;
        const rtg::SearchContext context(&files.Set());
        int32_t kinds[3] = {};
        int32_t nonZero = 0;
        int32_t accessAnswers[2] = {};
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < net.edges.size(); ++i) {
                const GeneratedEdge& e = net.edges[i];
                if (e.kind != fixtures::edgekind::Link) {
                    continue;
                }
                rtg::RouterLinkCursor link(context);
                link.Tile().MoveTo(files.Stored()[i].tile,
                                   files.Set().FindCountryIndex(net.nodes[e.from].country));
                ASSERT_TRUE(link.SetLink(files.Stored()[i].index)) << "edge " << i;
                const rtg::LinkPriceInput in = rtg::LinkPriceInputOf(link, false);
                times.LoadLink(link);
                for (const int32_t dir : {0, 1}) {
                    ASSERT_EQ(times.StaticTime(link.Link().b4, in.length),
                              times.Time(0, in.length, dir))
                        << "edge " << i;
                }
                for (const uint8_t side : {0, 1}) {
                    for (const uint8_t direction : {0, 1}) {
                        const int16_t full = rtg::SegmentMalus(p, in, side, direction);
                        const int16_t kept = memo.Malus(p, in.classByte, in.accessWord, in.flagWord,
                                                        side, direction);
                        ASSERT_EQ(kept, full) << "edge " << i << " side " << int{side}
                                              << " direction " << int{direction};
                        const bool blocks = rtg::AccessAddsBlocking(p, in, side, direction);
                        ASSERT_EQ(memo.AccessBlocks(p, in.accessWord, side, direction), blocks)
                            << "edge " << i << " side " << int{side} << " direction "
                            << int{direction};
                        ++accessAnswers[blocks ? 1 : 0];
                        const int32_t kind = rtg::MalusKindForLink(kept);
                        ++kinds[kind];
                        nonZero += kind == rtg::maluskind::Percentage && kept != 0 ? 1 : 0;
                    }
                }
            }
        }
        EXPECT_GT(kinds[rtg::maluskind::Percentage], 0);
        if (set.name != "pedestrian") {
            EXPECT_GT(accessAnswers[0], 0);
            EXPECT_GT(accessAnswers[1], 0);
        }
        if (set.name != "default" && set.name != "pedestrian" && set.name != "shortest") {
            EXPECT_GT(nonZero, 0);
        }
        // Blocked links stay blocked, with additional blocking too.
        EXPECT_GT(kinds[rtg::maluskind::NotAdmissible], 0);
        EXPECT_EQ(kinds[rtg::maluskind::AdditionalBlocking], 0);
    }
}

TEST(StaticLinkPrices, SearchesFindTheLegsOfTheFullPrices) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 29, .nodeCount = 3000});
    rtgtest::GeneratedRoutingFiles files(net);
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(&files.Set()), 0);
    std::mt19937 random(29);
    std::uniform_int_distribution<uint32_t> pick(0, static_cast<uint32_t>(net.nodes.size() - 1));
    std::vector<std::pair<uint32_t, uint32_t>> pairs(12);
    for (auto& [from, to] : pairs) {
        from = pick(random);
        to = pick(random);
    }
    const rtg::CExceptionLists nothingListed{1, {rtg::CExceptionListElem{}}};
    for (const ParameterSet& set : ParameterSets()) {
        // Unidirectional, bidirectional, and bidirectional with estimates and k best.
        for (const int32_t mode : {0, 1, 5}) {
            SCOPED_TRACE(set.name + ", mode " + std::to_string(mode));
            RouterParameter parameters = set.parameters;
            parameters.RoutingMode = mode;
            ASSERT_EQ(router.SetParams(parameters), 0);
            int32_t found = 0;
            for (const auto& [from, to] : pairs) {
                ASSERT_EQ(router.ClearExceptionLists(), 0);
                const NodeLeg fast = RouteLeg(router, net, from, to);
                ASSERT_EQ(router.SetExceptionLists(&nothingListed), 0);
                const NodeLeg full = RouteLeg(router, net, from, to);
                EXPECT_EQ(fast, full) << from << " -> " << to;
                found += fast.result == 0 ? 1 : 0;
            }
            ASSERT_EQ(router.ClearExceptionLists(), 0);
            EXPECT_GT(found, 3);
        }
    }
}

// A router's searches keep the segment maluses they work out for the next search: after each
// change of a parameter that the maluses or the access answers read, one router finds the legs a
// router set up afresh with the same parameters finds, and each change moves at least one leg.
TEST(StaticLinkPrices, ARouterPricesByTheParametersOfEachChange) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 37, .nodeCount = 3000});
    rtgtest::GeneratedRoutingFiles files(net);
    std::mt19937 random(37);
    std::uniform_int_distribution<uint32_t> pick(0, static_cast<uint32_t>(net.nodes.size() - 1));
    std::vector<std::pair<uint32_t, uint32_t>> pairs(16);
    for (auto& [from, to] : pairs) {
        from = pick(random);
        to = pick(random);
    }
    struct Change {
        std::string name;
        void (*apply)(RouterParameter&);
    };
    // Applied one after the other, each to the parameters the change before left.
    const Change changes[] = {
        {"urban malus", [](RouterParameter& p) { p.UrbanSegmentsMalus = 400; }},
        {"urban classes", [](RouterParameter& p) { p.MinimumUrbanNetworkClass = 0; }},
        {"residential malus", [](RouterParameter& p) { p.ResidentialSegmentsMalus = 900; }},
        {"ramp malus", [](RouterParameter& p) { p.RampSegmentsMalus = 600; }},
        {"class malus", [](RouterParameter& p) { p.NetworkClassMalus[2] = 700; }},
        {"closures blocked",
         [](RouterParameter& p) { p.BlockedSegmentsMalus = MalusValue::kBlocked; }},
        {"one-ways priced", [](RouterParameter& p) { p.AgainstOneWayMalus = 150; }},
        {"one-ways blocked",
         [](RouterParameter& p) { p.AgainstOneWayMalus = MalusValue::kBlocked; }},
        {"truck", [](RouterParameter& p) { p.VehicleType = 1; }},
        {"shortest", [](RouterParameter& p) { p.EnforceShortestRoute = true; }},
        {"back to the start", [](RouterParameter& p) { p = RecordMaluses(); }},
    };
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(&files.Set()), 0);
    for (const int32_t mode : {0, 5}) {
        RouterParameter parameters = RecordMaluses();
        parameters.RoutingMode = mode;
        ASSERT_EQ(router.SetParams(parameters), 0);
        std::vector<NodeLeg> before;
        for (const auto& [from, to] : pairs) {
            before.push_back(RouteLeg(router, net, from, to));
        }
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name + ", mode " + std::to_string(mode));
            change.apply(parameters);
            parameters.RoutingMode = mode;
            ASSERT_EQ(router.SetParams(parameters), 0);
            rtg::CRouterImpl fresh;
            ASSERT_EQ(fresh.Init(&files.Set()), 0);
            ASSERT_EQ(fresh.SetParams(parameters), 0);
            std::vector<NodeLeg> after;
            int32_t moved = 0;
            for (size_t k = 0; k < pairs.size(); ++k) {
                const auto& [from, to] = pairs[k];
                after.push_back(RouteLeg(router, net, from, to));
                EXPECT_EQ(after.back(), RouteLeg(fresh, net, from, to)) << from << " -> " << to;
                moved += after.back() == before[k] ? 0 : 1;
            }
            EXPECT_GT(moved, 0);
            before = after;
        }
    }
}

// The one-to-many search prices its links as the leg search does: a matrix over the static
// prices has the full prices' cells (distance, time and cost), and reaches most of them.
TEST(StaticLinkPrices, MatricesHaveTheCellsOfTheFullPrices) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 31, .nodeCount = 3000});
    rtgtest::GeneratedRoutingFiles files(net);
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(&files.Set()), 0);
    std::mt19937 random(31);
    std::uniform_int_distribution<uint32_t> pick(0, static_cast<uint32_t>(net.nodes.size() - 1));
    rtg::CMatrixRequest request;
    request.m_bWithCost = true;
    for (int k = 0; k < 3; ++k) {
        request.m_Starts.push_back(routetests::NodeWaypoint(net.nodes[pick(random)], 0));
    }
    for (int k = 0; k < 40; ++k) {
        request.m_Destinations.push_back(routetests::NodeWaypoint(net.nodes[pick(random)], 2));
    }
    const rtg::CExceptionLists nothingListed{1, {rtg::CExceptionListElem{}}};
    for (const ParameterSet& set : ParameterSets()) {
        SCOPED_TRACE(set.name);
        RouterParameter parameters = set.parameters;
        parameters.RoutingMode = 0;
        for (int16_t& scope : parameters.NetworkClassLevellingScope) {
            scope = -1;
        }
        ASSERT_EQ(router.SetParams(parameters), 0);
        ASSERT_EQ(router.ClearExceptionLists(), 0);
        rtg::CMatrixResult fast;
        ASSERT_EQ(router.CalcMatrix(&request, &fast, 0), 0);
        ASSERT_EQ(router.SetExceptionLists(&nothingListed), 0);
        rtg::CMatrixResult full;
        ASSERT_EQ(router.CalcMatrix(&request, &full, 0), 0);
        ASSERT_EQ(router.ClearExceptionLists(), 0);
        ASSERT_EQ(fast.Rows(), 3U);
        ASSERT_EQ(fast.Columns(), 40U);
        ASSERT_EQ(full.Rows(), 3U);
        ASSERT_EQ(full.Columns(), 40U);
        int32_t reached = 0;
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t c = 0; c < 40; ++c) {
                const rtg::CMatrixTriple a = fast.At(r, c);
                const rtg::CMatrixTriple b = full.At(r, c);
                EXPECT_EQ(a.distance, b.distance) << r << ", " << c;
                EXPECT_EQ(a.time, b.time) << r << ", " << c;
                EXPECT_EQ(a.cost, b.cost) << r << ", " << c;
                reached += a.cost >= 0 ? 1 : 0;
            }
        }
        EXPECT_GT(reached, 60);
    }
}

} // namespace
