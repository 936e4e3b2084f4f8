#include "routing/engine/ch/ChAdapterBase.h"
#include "routing/engine/ch/tests/ChAdapterFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace kx {
namespace {
using namespace testfakes;

std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>
Items(const std::vector<ChLinkItem>& group) {
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
    for (const ChLinkItem& item : group) {
        out.emplace_back(item.node, item.cost, item.distance, item.time);
    }
    return out;
}

using Item = std::tuple<int32_t, int32_t, int32_t, int32_t>;
using Items4 = std::vector<Item>;

ChWaypointTable::Entry At(uint16_t node, int32_t cost, int32_t distance, int32_t time) {
    ChWaypointTable::Entry entry;
    entry.node = N(node);
    entry.cost = cost;
    entry.distance = distance;
    entry.time = time;
    return entry;
}

// A road 0 - 1 - 2 - 3 (links 0, 1, 2) whose ends 0 and 3 are graph nodes 100 and 103, with a
// junction 4 hanging off node 3 by link 3.
class ChAdapterBaseTest : public ::testing::Test {
protected:
    ChAdapterBaseTest() {
        net.Add(0, 1);
        net.Add(1, 2);
        net.Add(2, 3);
        mapper.graph[0] = {100};
        mapper.graph[3] = {103};
    }

    int32_t Run(bool bannedTurns = false) {
        CHAdapterBase adapter(net, mapper, table, bannedTurns);
        adapter.SetQuery(&query);
        const int32_t r = adapter.CollectEntries();
        direct.assign(adapter.DirectConnections().begin(), adapter.DirectConnections().end());
        return r;
    }

    LineNetwork net;
    TableMapper mapper;
    ChWaypointTable table;
    RecordingQuery query;
    std::vector<std::pair<int32_t, ChDirectConnection>> direct;
};

TEST_F(ChAdapterBaseTest, EntriesAtGraphNodesKeepTheirOwnValuesAndWalkNowhere) {
    table.starts = {{At(0, 5, 50, 500), At(3, 7, 70, 700)}};
    table.destinations = {{At(3, 1, 2, 3)}};
    // A destination at the start's own graph node is no direct connection.
    table.AddDestinationAt(N(0), {0, -1, 0, 0, 0});
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(query.starts.size(), 1U);
    EXPECT_EQ(Items(query.starts[0]), (Items4{{100, 5, 50, 500}, {103, 7, 70, 700}}));
    ASSERT_EQ(query.destinations.size(), 1U);
    EXPECT_EQ(Items(query.destinations[0]), (Items4{{103, 1, 2, 3}}));
    EXPECT_TRUE(direct.empty());
}

TEST_F(ChAdapterBaseTest, AContinuationWalksBothWaysAndPricesInTheRouteDirection) {
    table.starts = {{At(1, 5, 50, 500)}};
    table.destinations = {{At(2, 0, 0, 0)}};
    ASSERT_EQ(Run(), 0);
    // From 1 back to 0 against link 0 (11); from 1 on to 3 along links 1 and 2 (20 + 30).
    EXPECT_EQ(Items(query.starts[0]), (Items4{{100, 16, 150, 1500}, {103, 55, 250, 2500}}));
    // The destination side runs against the route: from 2 to 3 the route drives 3 -> 2.
    EXPECT_EQ(Items(query.destinations[0]), (Items4{{100, 30, 200, 2000}, {103, 31, 100, 1000}}));
}

TEST_F(ChAdapterBaseTest, StartWalksRecordTheDestinationsTheyPass) {
    table.starts = {{At(1, 5, 50, 500)}, {At(0, 0, 0, 0)}};
    table.destinations = {{At(2, 0, 0, 0)}};
    table.AddDestinationAt(N(2), {7, -1, 1, 10, 100});
    table.AddDestinationAt(N(3), {8, -1, 2, 20, 200});
    ASSERT_EQ(Run(), 0);
    // Start 0 passes 2 and ends at 3; start 1 sits on a graph node and walks nowhere.
    ASSERT_EQ(direct.size(), 2U);
    EXPECT_EQ(direct[0].first, 0);
    EXPECT_EQ(direct[0].second.destination, 7);
    EXPECT_EQ(
        std::make_tuple(direct[0].second.cost, direct[0].second.distance, direct[0].second.time),
        std::make_tuple(5 + 20 + 1, 150 + 10, 1500 + 100));
    EXPECT_EQ(direct[1].second.destination, 8);
    EXPECT_EQ(direct[1].second.cost, 5 + 20 + 30 + 2);
}

TEST_F(ChAdapterBaseTest, AJunctionEndsTheWalkAndCountsOnlyWhenItIsAGraphNode) {
    // 1 - 2 - 4 with a third link at 4: the walk from 1 stops at 4.
    LineNetwork junction;
    junction.Add(0, 1);
    junction.Add(1, 2);
    junction.Add(2, 4);
    junction.Add(4, 5);
    junction.Add(4, 6);
    mapper.graph.erase(3);
    table.starts = {{At(1, 0, 0, 0)}};
    for (const bool inGraph : {false, true}) {
        SCOPED_TRACE(inGraph);
        if (inGraph) {
            mapper.graph[4] = {104};
        }
        CHAdapterBase adapter(junction, mapper, table, false);
        adapter.SetQuery(&query);
        ASSERT_EQ(adapter.CollectEntries(), 0);
        const Items4 expected = inGraph ? Items4{{100, 11, 100, 1000}, {104, 50, 200, 2000}}
                                        : Items4{{100, 11, 100, 1000}};
        EXPECT_EQ(Items(query.starts[0]), expected);
    }
}

TEST_F(ChAdapterBaseTest, WalksStopAtBlockedLinks) {
    net.blocked = {2};
    table.starts = {{At(1, 0, 0, 0)}};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Items(query.starts[0]), (Items4{{100, 11, 100, 1000}}));
}

TEST_F(ChAdapterBaseTest, ACycleOfContractedNodesEnds) {
    LineNetwork ring;
    ring.Add(10, 11);
    ring.Add(11, 12);
    ring.Add(12, 10);
    table.starts = {{At(10, 0, 0, 0)}};
    CHAdapterBase adapter(ring, mapper, table, false);
    adapter.SetQuery(&query);
    ASSERT_EQ(adapter.CollectEntries(), 0);
    ASSERT_EQ(query.starts.size(), 1U);
    EXPECT_TRUE(query.starts[0].empty());
}

// Node 20 has four links (positions 0 to 3) and stands for graph nodes 40 to 43.
class RestrictedNode : public ChAdapterBaseTest {
protected:
    RestrictedNode() {
        for (uint16_t k = 21; k <= 24; ++k) {
            restricted.Add(20, k);
        }
        mapper.graph[20] = {40, 41, 42, 43};
        restricted.restricted = {20};
    }
    ChWaypointTable::Entry OnSegment(int32_t position) {
        ChWaypointTable::Entry entry = At(20, 1, 1, 1);
        entry.onSegment = true;
        entry.segmentPosition = position;
        return entry;
    }
    Items4 Reported(bool bannedTurns) {
        CHAdapterBase adapter(restricted, mapper, table, bannedTurns);
        adapter.SetQuery(&query);
        EXPECT_EQ(adapter.CollectEntries(), 0);
        return Items(query.starts[0]);
    }
    LineNetwork restricted;
};

TEST_F(RestrictedNode, AStartOnASegmentLeavesOnlyByPermittedTurns) {
    table.starts = {{OnSegment(2)}};
    table.destinations = {{OnSegment(1)}};
    EXPECT_EQ(Reported(true), (Items4{{40, 1, 1, 1}, {41, 1, 1, 1}, {42, 1, 1, 1}, {43, 1, 1, 1}}));
    EXPECT_EQ(Items(query.destinations[0]), (Items4{{41, 1, 1, 1}}));
    restricted.bans = {{20, 0x22}};
    EXPECT_EQ(Reported(true), (Items4{{40, 1, 1, 1}, {41, 1, 1, 1}, {43, 1, 1, 1}}));
    // Without banned turns considered the position is not used.
    EXPECT_EQ(Reported(false).size(), 4U);
    EXPECT_EQ(query.destinations[0].size(), 4U);
}

TEST_F(ChAdapterBaseTest, ABannedTurnOnTheWalkDropsIt) {
    // Node 1 turns restricted: entering by link 0 (position 0), leaving by link 1 (position
    // 1) is banned, so the walk from 0's side through 1 stops; from the segment on link 1 the
    // walk towards 0 passes.
    net.restricted = {1};
    net.bans = {{1, 0x10}};
    mapper.graph.erase(0);
    net.Add(5, 0);
    net.Add(6, 0);
    table.starts = {{At(0, 0, 0, 0)}};
    table.starts[0][0].onSegment = true;
    table.starts[0][0].segmentPosition = 1; // link 3 (5 - 0) at node 0
    ASSERT_EQ(Run(true), 0);
    EXPECT_TRUE(query.starts[0].empty());
    net.bans.clear();
    ASSERT_EQ(Run(true), 0);
    EXPECT_EQ(Items(query.starts[0]), (Items4{{103, 60, 300, 3000}}));
}

// Node 2 turns restricted: entering by link 1 (position 0) and leaving by link 2 (position 1)
// is banned. A start walking from 1 into 2 meets three destinations registered at 2: one on
// link 2 (behind the ban), one back on link 1, one without a link.
TEST_F(ChAdapterBaseTest, DirectConnectionsKeepOnlyPermittedTurnsWhenChecked) {
    net.restricted = {2};
    net.bans = {{2, 0x10}};
    table.starts = {{At(1, 5, 50, 500)}};
    table.destinations = {{At(2, 0, 0, 0)}};
    table.AddDestinationAt(N(2), {7, 1, 1, 10, 100});
    table.AddDestinationAt(N(2), {8, 0, 1, 10, 100});
    table.AddDestinationAt(N(2), {9, -1, 1, 10, 100});
    const struct {
        bool directCheck;
        std::vector<int32_t> destinations;
    } cases[] = {{true, {8, 9}}, {false, {7, 8, 9}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directCheck);
        CHAdapterBase adapter(net, mapper, table, true);
        adapter.SetQuery(&query);
        adapter.SetDirectCheck(c.directCheck);
        ASSERT_EQ(adapter.CollectEntries(), 0);
        std::vector<int32_t> got;
        for (const auto& [start, connection] : adapter.DirectConnections()) {
            EXPECT_EQ(start, 0);
            EXPECT_EQ(std::make_tuple(connection.cost, connection.distance, connection.time),
                      std::make_tuple(5 + 20 + 1, 150 + 10, 1500 + 100));
            got.push_back(connection.destination);
        }
        EXPECT_EQ(got, c.destinations);
    }
}

// A node mapping that fails (other than "no graph node") ends the run with its code: at the
// waypoint's own node, at the walk's end, and at a node inside the walk, where the walk stops
// instead of walking past it.
TEST_F(ChAdapterBaseTest, MappingFailuresEndTheRun) {
    const struct {
        uint16_t failingNode;
        uint16_t startNode;
    } cases[] = {{1, 1}, {3, 1}, {2, 1}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingNode);
        mapper.failing = {{c.failingNode, chcode::MappingInternal}};
        table.starts = {{At(c.startNode, 0, 0, 0)}};
        EXPECT_EQ(Run(), chcode::MappingInternal);
    }
    mapper.failing.clear();
    EXPECT_EQ(Run(), 0);
}

TEST_F(ChAdapterBaseTest, QueryFailuresEndTheRun) {
    table.starts = {{At(0, 0, 0, 0)}};
    table.destinations = {{At(3, 0, 0, 0)}};
    query.clearCode = -3284;
    EXPECT_EQ(Run(), -3284);
    EXPECT_TRUE(query.starts.empty());
    query.clearCode = 0;
    query.commitCode = -3201;
    EXPECT_EQ(Run(), -3201);
    EXPECT_TRUE(query.destinations.empty());
}

} // namespace
} // namespace kx
