// The leg search driver over a small directed graph whose hooks relax plain edges: optimum
// costs in every mode against a textbook Dijkstra, the one-sided cases, the side switch, the
// empty active heap, the stop at the first pop, cancellation and the restored configuration.

#include "routing/engine/search/LegSearch.h"

#include "routing/engine/RouterError.h"
#include "routing/engine/tests/EveryLineLog.h"

#include <gtest/gtest.h>

#include <map>
#include <queue>

namespace {

using namespace rtg;

// A directed edge. The backward side of the search uses the same list and follows it from to to
// from.
struct Edge {
    uint16_t from;
    uint16_t to;
    int32_t cost;
};

// Node n of side s is field 1 + 2n + s; an edge's index is its link reference.
class GraphHooks final : public LegSearchHooks {
public:
    GraphHooks(uint16_t nodes, std::vector<Edge> edges) : m_Edges(std::move(edges)) {
        // Two fields per node, one for each side, behind field 0, which belongs to no node. The
        // array is not resized later, so pointers and references into it stay valid during a
        // search.
        m_Fields.resize(1 + 2 * static_cast<size_t>(nodes));
    }

    std::vector<std::pair<uint16_t, int32_t>> startSeeds; // node, cost
    std::vector<std::pair<uint16_t, int32_t>> destinationSeeds;
    // The side of each expansion in order. The tests read from it which side ran, when the sides
    // switched and whether there was a search at all.
    std::vector<uint8_t> expandedSides;

    bool directMeeting = false; // the same-segment check finds a direct connection of cost 7
    int32_t FindSameSegmentRoute(MeetingRecord& meeting, CEngineRoute&) override {
        if (directMeeting) {
            meeting.found = true;
            meeting.direct = true;
            meeting.bestCost = 7;
        }
        return 0;
    }
    int32_t PrepareEstimate() override { return 0; }
    // Marks each seed node as reached on its side and gives it its cost. With targetsOnly the node
    // stays out of the heap: the other side can still meet it there, but this side does not search
    // from it.
    int32_t Seed(uint8_t side, bool targetsOnly, Heap& heap, std::vector<SeedListEntry>& seeds,
                 const MeetingRecord&) override {
        for (const auto& [node, cost] : side == 0 ? startSeeds : destinationSeeds) {
            CalcField& f = FieldOf(node, side);
            f.SetLinkWord(static_cast<uint16_t>(CalcField::kReachedBit |
                                                (side != 0 ? CalcField::kSideBit : 0)));
            f.SetEntryKind(EEntryKind::eekSeed);
            f.SetCost(cost);
            if (!targetsOnly) {
                Push(heap, node, side);
            }
            SeedListEntry entry;
            entry.nodeIndex = node;
            seeds.push_back(entry);
        }
        return 0;
    }
    // Checks each node's two fields against each other. This finds a node that is seeded from both
    // sides, which relaxing edges would not report.
    int32_t EvaluateMeetingNodes(MeetingRecord& meeting) override {
        for (uint16_t n = 0; n < (m_Fields.size() - 1) / 2; ++n) {
            EvaluateMeetingAtNode({0, 0, n}, &FieldOf(n, 0), m_Fields.data(), &FieldOf(n, 1),
                                  m_Fields.data(), nullptr, meeting);
        }
        return 0;
    }
    CalcField* Field(const PriorityQueueElement& e) override { return &m_Fields[e.calcFieldIndex]; }
    // Each node counts as a tile of its own, so the progress box ends up holding the numbers of
    // the popped nodes; the cancel test relies on this.
    uint32_t TileNumber(const PriorityQueueElement& e) override { return e.nodeIndex; }
    int32_t Expand(const PriorityQueueElement& e, CalcField& t, uint8_t side, uint8_t&, Heap& heap,
                   MeetingRecord& meeting) override {
        expandedSides.push_back(side);
        for (size_t i = 0; i < m_Edges.size(); ++i) {
            const Edge& edge = m_Edges[i];
            // The forward side leaves the node along its outgoing edges, the backward side goes
            // against the incoming ones.
            if ((side == 0 ? edge.from : edge.to) != e.nodeIndex) {
                continue;
            }
            const uint16_t v = side == 0 ? edge.to : edge.from;
            CalcField& f = FieldOf(v, side);
            const int32_t cost = t.Cost() + edge.cost;
            // An equal cost is skipped too, so a node enters the heap again only when its cost has
            // really dropped. This also ends the work on loops and parallel edges.
            if (f.IsReached() && cost >= f.Cost()) {
                continue;
            }
            f.SetLinkWord(static_cast<uint16_t>(CalcField::kReachedBit |
                                                (side != 0 ? CalcField::kSideBit : 0)));
            f.SetLinkReference(static_cast<uint16_t>(i), 0);
            f.SetEntryKind(EEntryKind::eekLink);
            f.SetCost(cost);
            // Comes after the new cost is stored, because the meeting is judged from this field
            // together with the other side's field of the same node.
            UpdateMeeting({0, 0, v}, f, 0, false, &FieldOf(v, 1 - side), m_Fields.data(), nullptr,
                          0, meeting);
            Push(heap, v, side);
        }
        return 0;
    }
    // Builds no route: these tests compare costs and the order of work, not the leg.
    int32_t Reconstruct(const MeetingRecord&, CEngineRoute&) override { return 0; }

private:
    // Gives node 4 on side 1 the field 1 + 8 + 1 = 10. Push computes the same index for the heap
    // element, so the two formulas must change together.
    CalcField& FieldOf(uint16_t node, uint8_t side) { return m_Fields[1 + 2 * node + side]; }
    // The key is read from the field, so the cost has to be set before the node is pushed.
    void Push(Heap& heap, uint16_t node, uint8_t side) {
        PriorityQueueElement element;
        element.nodeIndex = node;
        element.calcFieldIndex = 1 + 2U * node + side;
        element.key = FieldOf(node, side).Cost();
        heap.Push(element);
    }

    std::vector<Edge> m_Edges;
    std::vector<CalcField> m_Fields;
};

// The reference result, kept simple by scanning all edges for each settled node. Only reached
// nodes enter the queue, so an edge cost is never added to INT64_MAX. Edge costs must not be
// negative.
int64_t Dijkstra(uint16_t nodes, const std::vector<Edge>& edges, uint16_t s, uint16_t t) {
    std::vector<int64_t> dist(nodes, INT64_MAX);
    using Item = std::pair<int64_t, uint16_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    dist[s] = 0;
    queue.push({0, s});
    while (!queue.empty()) {
        const auto [d, u] = queue.top();
        queue.pop();
        // The queue cannot lower a key, so a node improved twice is in it twice; the older entry
        // is more expensive than the known distance and is dropped.
        if (d > dist[u]) {
            continue;
        }
        for (const Edge& e : edges) {
            if (e.from == u && d + e.cost < dist[e.to]) {
                dist[e.to] = d + e.cost;
                queue.push({dist[e.to], e.to});
            }
        }
    }
    return dist[t];
}

// The same seed gives the same graph on every run: the state wraps at 32 bits, and braced lists
// evaluate their elements from left to right, so the order of the draws is fixed.
std::vector<Edge> RandomGraph(uint16_t nodes, uint32_t seed) {
    std::vector<Edge> edges;
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    };
    // The chain in both directions makes every node reachable from every other, so each tested
    // pair has a route. The edges added afterwards offer shortcuts at costs from 1 to 400.
    for (uint16_t n = 0; n + 1 < nodes; ++n) {
        edges.push_back({n, static_cast<uint16_t>(n + 1), static_cast<int32_t>(1 + next() % 100)});
        edges.push_back({static_cast<uint16_t>(n + 1), n, static_cast<int32_t>(1 + next() % 100)});
    }
    for (int i = 0; i < nodes * 2; ++i) {
        edges.push_back({static_cast<uint16_t>(next() % nodes),
                         static_cast<uint16_t>(next() % nodes),
                         static_cast<int32_t>(1 + next() % 400)});
    }
    return edges;
}

struct LegRun {
    int32_t result = 0;
    MeetingRecord meeting;
    LegStatistics statistics;
    CalcInfo config;
};

// The configuration comes in as a copy, goes to the driver and is returned as the driver left it,
// so a test can check what was restored.
LegRun Search(GraphHooks& hooks, CalcInfo config, const LegSearchSettings& settings = {}) {
    LegRun run;
    std::vector<SeedListEntry> startSeeds;
    std::vector<SeedListEntry> destinationSeeds;
    CEngineRoute leg;
    run.result = RunLegSearch(config, settings, hooks, startSeeds, destinationSeeds, run.meeting,
                              leg, run.statistics);
    // Holds for each test here, with or without a route: the seed lists are empty again when the
    // driver returns.
    EXPECT_TRUE(startSeeds.empty());
    EXPECT_TRUE(destinationSeeds.empty());
    run.config = config;
    return run;
}

TEST(LegSearch, EveryModeFindsTheOptimum) {
    constexpr uint16_t kNodes = 300;
    const std::vector<Edge> edges = RandomGraph(kNodes, 7);
    for (uint16_t pair = 0; pair < 20; ++pair) {
        const auto s = static_cast<uint16_t>((pair * 37) % kNodes);
        const auto t = static_cast<uint16_t>((pair * 101 + 13) % kNodes);
        // Computed once per pair and compared with all four combinations of one or two sides and
        // departure or arrival time.
        const int64_t optimum = Dijkstra(kNodes, edges, s, t);
        for (const bool bidirectional : {false, true}) {
            for (const bool destTime : {false, true}) {
                GraphHooks hooks(kNodes, edges);
                hooks.startSeeds = {{s, 0}};
                hooks.destinationSeeds = {{t, 0}};
                CalcInfo config = CalcInfo::ForMode(bidirectional ? 1 : 0);
                LegSearchSettings settings;
                settings.isDestTime = destTime;
                const LegRun run = Search(hooks, config, settings);
                ASSERT_EQ(run.result, 0) << s << " " << t;
                EXPECT_EQ(run.meeting.bestCost, optimum) << s << " " << t << " " << bidirectional;
                if (!bidirectional) {
                    // One side runs alone: the forward one, or the backward one by arrival time.
                    for (const uint8_t side : hooks.expandedSides) {
                        EXPECT_EQ(side, destTime ? 1 : 0);
                    }
                }
            }
        }
    }
}

TEST(LegSearch, DynamicLegRunsOneSidedAndTheConfigurationIsRestored) {
    const std::vector<Edge> edges = RandomGraph(100, 3);
    GraphHooks hooks(100, edges);
    hooks.startSeeds = {{1, 0}};
    hooks.destinationSeeds = {{90, 0}};
    LegSearchSettings settings;
    settings.enableDynamic = true;
    // Mode 3 is set up for two sides and an estimate, but with dynamic data only the forward side
    // may expand.
    const LegRun run = Search(hooks, CalcInfo::ForMode(3), settings);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.meeting.bestCost, Dijkstra(100, edges, 1, 90));
    for (const uint8_t side : hooks.expandedSides) {
        EXPECT_EQ(side, 0);
    }
    // The one-sided run must not leave its mark on the caller's configuration: both settings of
    // mode 3 are back afterwards.
    EXPECT_TRUE(run.config.bidirectional);
    EXPECT_TRUE(run.config.estimate);
}

TEST(LegSearch, NoSeedsNoSearch) {
    GraphHooks hooks(10, RandomGraph(10, 1));
    // Only the start side gets seeds. Without a destination there is nothing to meet, so the leg
    // is reported as not found and no node is expanded.
    hooks.startSeeds = {{1, 0}};
    const LegRun run = Search(hooks, CalcInfo::ForMode(1));
    EXPECT_EQ(run.result, routererr::RouteNotFound);
    EXPECT_TRUE(hooks.expandedSides.empty());

    // A direct connection found before is the route, without a search.
    GraphHooks direct(10, RandomGraph(10, 1));
    direct.startSeeds = {{1, 0}};
    // The destination seeds are missing here too, but the connection of cost 7 found beforehand is
    // enough for success.
    direct.directMeeting = true;
    const LegRun directRun = Search(direct, CalcInfo::ForMode(1));
    EXPECT_EQ(directRun.result, 0);
    EXPECT_EQ(directRun.meeting.bestCost, 7);
    EXPECT_TRUE(direct.expandedSides.empty());
}

// Both sides are seeded at node 4, so a meeting of cost 50 - 50 = 0 is known before the loop. The
// first popped element already satisfies the stopping rule, and nothing is expanded.
TEST(LegSearch, SeedMeetingStopsAtTheFirstPop) {
    GraphHooks hooks(10, RandomGraph(10, 1));
    hooks.startSeeds = {{4, 50}};
    hooks.destinationSeeds = {{4, -50}}; // potentials may make a seed negative
    const LegRun run = Search(hooks, CalcInfo::ForMode(3));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.meeting.bestCost, 0);
    EXPECT_EQ(run.statistics.heapPops, 2); // one popped, one left
    EXPECT_TRUE(hooks.expandedSides.empty());
}

TEST(LegSearch, SidesSwitchEvery2800IterationsOverBothSides) {
    // A long chain in both directions, met far from both ends.
    constexpr uint16_t kNodes = 12000;
    std::vector<Edge> edges;
    for (uint16_t n = 0; n + 1 < kNodes; ++n) {
        edges.push_back({n, static_cast<uint16_t>(n + 1), 1});
    }
    GraphHooks hooks(kNodes, edges);
    hooks.startSeeds = {{0, 0}};
    hooks.destinationSeeds = {{kNodes - 1, 0}};
    const LegRun run = Search(hooks, CalcInfo::ForMode(1));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.meeting.bestCost, kNodes - 1);
    // Guards the index accesses below, the highest of which is 5600.
    ASSERT_GT(hooks.expandedSides.size(), 5600U);
    // Expansions 0 to 2799 are forward, 2800 to 5599 backward, and 5600 is forward again. The
    // checks sit on both sides of each switch.
    EXPECT_EQ(hooks.expandedSides[2799], 0);
    EXPECT_EQ(hooks.expandedSides[2800], 1);
    EXPECT_EQ(hooks.expandedSides[5599], 1);
    EXPECT_EQ(hooks.expandedSides[5600], 0);

    // The forward side runs dry at once: the search ends though the backward heap holds one.
    GraphHooks dry(3, {{1, 2, 5}});
    // Node 0 has no outgoing edge, so its expansion leaves the forward heap empty. The backward
    // side could still go from node 2 to node 1, but it gets no turn.
    dry.startSeeds = {{0, 0}};
    dry.destinationSeeds = {{2, 0}};
    const LegRun ended = Search(dry, CalcInfo::ForMode(1));
    EXPECT_EQ(ended.result, routererr::RouteNotFound);
    EXPECT_EQ(dry.expandedSides, (std::vector<uint8_t>{0}));
}

// In the k-best modes the stopping sum is lowered by the estimate's offset, so the search
// settles further before it stops; the other modes ignore the offset.
TEST(LegSearch, KBestOffsetLowersTheStoppingSum) {
    constexpr uint16_t kNodes = 400;
    std::vector<Edge> edges;
    for (uint16_t n = 0; n + 1 < kNodes; ++n) {
        edges.push_back({n, static_cast<uint16_t>(n + 1), 1});
    }
    // Runs one search from node 0 to node 100 and returns its iterations. The cost must stay 100
    // whatever the offset, which may change only the amount of work.
    const auto iterations = [&edges](int32_t mode, int32_t offset) {
        GraphHooks hooks(kNodes, edges);
        hooks.startSeeds = {{0, 0}};
        hooks.destinationSeeds = {{100, 0}};
        LegSearchSettings settings;
        settings.kBestOffset = offset;
        const LegRun run = Search(hooks, CalcInfo::ForMode(mode), settings);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.meeting.bestCost, 100);
        return run.statistics.iterations;
    };
    // On a chain of unit costs each further iteration raises the key by 1, so lowering the
    // stopping sum by 50 takes exactly 50 more. The 400 nodes leave room to run on past node 100.
    const int32_t plain = iterations(5, 0);
    EXPECT_EQ(iterations(5, 50), plain + 50);
    // Mode 1 is not one of the k-best modes, so the offset makes no difference to its work.
    EXPECT_EQ(iterations(1, 50), iterations(1, 0));
}

TEST(LegSearch, CancelAtTheFirstConsultation) {
    constexpr uint16_t kNodes = 200;
    std::vector<Edge> edges;
    for (uint16_t n = 0; n + 1 < kNodes; ++n) {
        edges.push_back({n, static_cast<uint16_t>(n + 1), 1});
    }
    GraphHooks hooks(kNodes, edges);
    hooks.startSeeds = {{0, 0}};
    hooks.destinationSeeds = {{kNodes - 1, 0}};
    ProgressInfo progress;
    LegSearchSettings settings;
    // The callback is consulted once every 25 iterations, so the first chance to stop comes at
    // iteration 25, long before node 199 is reached.
    settings.progressFrequency = 25;
    settings.progress = &progress;
    int32_t consultations = 0;
    // Returning false asks the search to stop; the counter shows that one refusal is enough.
    settings.cancel = [&consultations](int32_t) {
        ++consultations;
        return false;
    };
    // The log has to be started anew before the search, so that the message found below comes from
    // this run.
    ASSERT_TRUE(rtgtest::FreshEveryLineLog());
    const LegRun run = Search(hooks, CalcInfo::ForMode(0), settings);
    EXPECT_EQ(run.result, routererr::Canceled);
    EXPECT_TRUE(rtgtest::Logged("Canceled.", 20));
    EXPECT_EQ(run.statistics.iterations, 25);
    EXPECT_EQ(consultations, 1);
    // Along the chain the nodes are popped in order, so 25 iterations cover nodes 0 to 24.
    EXPECT_EQ(progress.forwardBox.SecondMax(), 24); // the tiles of the popped nodes
}

} // namespace
