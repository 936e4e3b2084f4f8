#include "routing/engine/ch/ChAdapterBase.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace kx {
namespace {

ChKxNode N(uint16_t index) {
    return ChKxNode{49, 7, index};
}

// Links in the order added; a node's link list is the links that touch it in that order.
// Driven along, a link costs 10 x (index + 1) with 100 m and 1000 ms; against, one more.
class LineNetwork : public ChWalkNetwork {
public:
    void Add(uint16_t first, uint16_t second) {
        const auto index = static_cast<uint16_t>(m_links.size());
        m_links.push_back(ChNetLink{ChKxNode{49, 7, index}, N(first), N(second)});
    }
    void Links(const ChKxNode& node, std::vector<ChNetLink>& out) const override {
        out.clear();
        for (const ChNetLink& link : m_links) {
            if (link.first == node || link.second == node) {
                out.push_back(link);
            }
        }
    }
    ChLinkPrice Price(const ChNetLink& link, bool along) const override {
        if (blocked.count(link.id.index) != 0U) {
            return ChLinkPrice{kChInfinity, 0, 0};
        }
        const int32_t base = 10 * (link.id.index + 1);
        return ChLinkPrice{along ? base : base + 1, 100, 1000};
    }
    bool HasTurnRestrictions(const ChKxNode& node) const override {
        return restricted.count(node.index) != 0U;
    }
    bool IsBannedTurn(const ChKxNode& node, uint8_t key) const override {
        return bans.count({node.index, key}) != 0U;
    }

    std::set<uint16_t> blocked;
    std::set<uint16_t> restricted;
    std::set<std::pair<uint16_t, uint8_t>> bans;

private:
    std::vector<ChNetLink> m_links;
};

// Graph nodes by network node index.
class TableMapper : public ChNodeMapper {
public:
    int32_t GetMapperKind() const override { return 3; }
    void Clear() override { graph.clear(); }
    int32_t KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const override {
        const auto found = graph.find(node.index);
        if (found == graph.end()) {
            return chcode::NoChNode;
        }
        chNodes = found->second;
        return 0;
    }
    int32_t ChToKx(uint32_t /*chNode*/, ChKxNode& /*node*/, int32_t& /*link*/) const override {
        return chcode::MappingInvalidInput;
    }
    int32_t GetNodeClass(const ChKxNode& node) const override {
        const auto found = graph.find(node.index);
        return found == graph.end() ? 0 : (found->second.size() > 1 ? 2 : 1);
    }
    uint32_t GetChNodeCount() const override { return 100; }
    void ExportMappings(const std::string& /*path*/) const override {}
    int32_t ImportMappings(std::istream& /*stream*/) override { return 0; }
    int32_t GetMemoryUsageMB() const override { return 0; }
    void AddTile(uint16_t /*country*/, uint32_t /*tile*/, uint32_t /*count*/) override {}

    std::map<uint16_t, std::vector<uint32_t>> graph;
};

// Groups as the query interface receives them.
class RecordingQuery : public ChQuery {
public:
    void ClearGroup() override { group.clear(); }
    int32_t AddItem(const ChLinkItem& item) override {
        group.push_back(item);
        return 0;
    }
    int32_t CommitGroup(bool start) override {
        (start ? starts : destinations).push_back(group);
        return commitCode;
    }
    int32_t ClearContainers() override {
        starts.clear();
        destinations.clear();
        return clearCode;
    }

    std::vector<ChLinkItem> group;
    std::vector<std::vector<ChLinkItem>> starts;
    std::vector<std::vector<ChLinkItem>> destinations;
    int32_t clearCode = 0;
    int32_t commitCode = 0;
};

std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Items(
    const std::vector<ChLinkItem>& group) {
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
    EXPECT_EQ(std::make_tuple(direct[0].second.cost, direct[0].second.distance,
                              direct[0].second.time),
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
        const Items4 expected =
            inGraph ? Items4{{100, 11, 100, 1000}, {104, 50, 200, 2000}} : Items4{{100, 11, 100, 1000}};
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
