// The contraction hierarchy against plain Dijkstra on seeded random road-like graphs: route
// costs, distances and times for groups of items on both sides, the unpacked path made of
// original edges whose costs add up, and the bucket matrix cell by cell.

#include "routing/engine/ContractionHierarchiesTools/Contraction.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <random>
#include <sstream>
#include <utility>

namespace chtools {
namespace {

// A grid of n x n nodes with random costs, some one-way streets and some long diagonals.
std::vector<InputEdge> Grid(uint32_t n, uint32_t seed) {
    // The same seed gives the same sequence of draws, so a failing graph can be built again from
    // its parameter.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> cost(1, 100);
    std::uniform_int_distribution<int32_t> coin(0, 9);
    std::vector<InputEdge> edges;
    // One draw out of ten decides the directions: 0 leaves out a -> b, 1 leaves out b -> a,
    // anything else keeps both, so a pair never loses both. The way back costs one more but
    // carries the same distance and time: c = 40 gives 40, 400, 4000 one way and 41, 400, 4000 the
    // other.
    auto add = [&](uint32_t a, uint32_t b) {
        const int32_t c = cost(random);
        const int32_t kind = coin(random);
        if (kind != 0) {
            edges.push_back(InputEdge{a, b, c, 10 * c, 100 * c});
        }
        if (kind != 1) {
            edges.push_back(InputEdge{b, a, c + 1, 10 * c, 100 * c});
        }
    };
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t v = y * n + x;
            // Links go only right, down and diagonally down, so each pair of neighbours is visited
            // once and no parallel edges arise.
            if (x + 1 < n) {
                add(v, v + 1);
            }
            if (y + 1 < n) {
                add(v, v + n);
            }
            if (x + 1 < n && y + 1 < n && coin(random) == 0) {
                add(v, v + n + 1);
            }
        }
    }
    return edges;
}

// A cost of -1 means not reached, the same mark as in RouteAnswer, so costs can be compared
// directly.
struct Plain {
    int64_t cost = -1;
    int64_t distance = 0;
    int64_t time = 0;
};

// Dijkstra from the items over all edges; distance and time of the cheapest label.
std::vector<Plain> Dijkstra(uint32_t nodes, const std::vector<InputEdge>& edges,
                            const std::vector<GroupItem>& items) {
    // The lists point into `edges`, which must stay unchanged while the search runs.
    std::vector<std::vector<const InputEdge*>> out(nodes);
    for (const InputEdge& e : edges) {
        out[e.from].push_back(&e);
    }
    std::vector<Plain> best(nodes);
    using Entry = std::pair<int64_t, uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    // Of two items at one node the cheaper one counts. If it comes second, the entry of the first
    // stays in the queue and is dropped when it comes out.
    for (const GroupItem& item : items) {
        if (best[item.node].cost < 0 || item.cost < best[item.node].cost) {
            best[item.node] = Plain{item.cost, item.distance, item.time};
            queue.emplace(item.cost, item.node);
        }
    }
    while (!queue.empty()) {
        const auto [d, x] = queue.top();
        queue.pop();
        // A node whose cost fell after it was queued has an outdated entry left: queued at 30 and
        // then at 20, it is expanded at 20, and the entry with 30 is skipped here.
        if (d != best[x].cost) {
            continue;
        }
        for (const InputEdge* e : out[x]) {
            const int64_t nd = d + e->cost;
            // The comparison is strict, so among equal costs the first label found stays, together
            // with its distance and time.
            if (best[e->to].cost < 0 || nd < best[e->to].cost) {
                best[e->to] = Plain{nd, best[x].distance + e->distance, best[x].time + e->time};
                queue.emplace(nd, e->to);
            }
        }
    }
    return best;
}

// Each test gets its own grid of 18 x 18 = 324 nodes, drawn from the seed that is the test
// parameter, with the hierarchy built over it and a table of the cheapest edge per ordered node
// pair, against which unpacked paths are checked.
class Contraction : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        edges = Grid(kSide, GetParam());
        ASSERT_TRUE(hierarchy.Build(kSide * kSide, edges, ContractionSettings{}));
        for (const InputEdge& e : edges) {
            // A new pair starts at 0 in the map, which can stand for "no edge yet" because the
            // grid's costs are at least 1.
            auto& c = cheapest[{e.from, e.to}];
            if (c == 0 || e.cost < c) {
                c = e.cost;
                carried[{e.from, e.to}] = {e.distance, e.time};
            }
        }
    }
    static constexpr uint32_t kSide = 18;
    std::vector<InputEdge> edges;
    ContractionHierarchy hierarchy;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> cheapest;
    // Distance and time of the cheapest edge between two nodes.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int32_t, int32_t>> carried;
};

TEST_P(Contraction, RoutesEqualDijkstraWithPathsOfOriginalEdges) {
    // Without shortcuts the path checks below would pass without any unpacking.
    EXPECT_GT(hierarchy.shortcuts, 0U);
    std::mt19937 random(GetParam() + 100);
    std::uniform_int_distribution<uint32_t> node(0, kSide * kSide - 1);
    for (int32_t q = 0; q < 40; ++q) {
        // Two items a side with initial values, as a waypoint's entry points are.
        const std::vector<GroupItem> sources = {{node(random), 5, 50, 500},
                                                {node(random), 0, 0, 0}};
        // The second item does not follow the edges' ratio of 1 to 10 to 100 between cost,
        // distance and time, so a total that takes the wrong item's values shows up.
        const std::vector<GroupItem> targets = {{node(random), 3, 30, 300},
                                                {node(random), 7, 1, 1}};
        const std::vector<Plain> plain = Dijkstra(kSide * kSide, edges, sources);
        Plain expected;
        for (const GroupItem& t : targets) {
            if (plain[t.node].cost >= 0 &&
                (expected.cost < 0 || plain[t.node].cost + t.cost < expected.cost)) {
                // Only the cost is expected from Dijkstra. Paths of equal cost may differ in
                // distance and time, as a way back costs one more at the same distance; those two
                // are checked against the returned path instead.
                expected = Plain{plain[t.node].cost + t.cost, 0, 0};
            }
        }
        const RouteAnswer answer = hierarchy.Route(sources, targets);
        ASSERT_EQ(answer.cost, expected.cost) << "query " << q;
        if (answer.cost < 0) {
            continue;
        }
        // The path runs from a source item to a target item over original edges.
        // Its distance and time are those of the items and edges it is made of.
        ASSERT_FALSE(answer.path.empty());
        // The -1 marks that no source item lies at the path's start. When both items fall on the
        // same node, the cheaper one is taken, as the route must do.
        int64_t sum = -1;
        int64_t distance = 0;
        int64_t time = 0;
        for (const GroupItem& s : sources) {
            if (s.node == answer.path.front() && (sum < 0 || s.cost < sum)) {
                sum = s.cost;
                distance = s.distance;
                time = s.time;
            }
        }
        ASSERT_GE(sum, 0);
        // A path of one node has no edges, so the loop is skipped and the totals are those of the
        // two items alone.
        for (size_t k = 0; k + 1 < answer.path.size(); ++k) {
            // Looking up with find keeps a missing pair from being added at cost 0. A shortcut
            // left packed in the path would usually fail here, since its ends need not be joined
            // by an edge.
            const auto found = cheapest.find({answer.path[k], answer.path[k + 1]});
            ASSERT_NE(found, cheapest.end())
                << "no edge " << answer.path[k] << " -> " << answer.path[k + 1];
            sum += found->second;
            distance += carried[found->first].first;
            time += carried[found->first].second;
        }
        // The end of the path is priced like its start, by the cheapest target item at that node.
        const GroupItem* last = nullptr;
        for (const GroupItem& t : targets) {
            if (t.node == answer.path.back() && (last == nullptr || t.cost < last->cost)) {
                last = &t;
            }
        }
        ASSERT_NE(last, nullptr);
        sum += last->cost;
        distance += last->distance;
        time += last->time;
        EXPECT_EQ(sum, answer.cost) << "query " << q;
        EXPECT_EQ(distance, answer.distance) << "query " << q;
        EXPECT_EQ(time, answer.time) << "query " << q;
    }
}

TEST_P(Contraction, ARouteThatMeetsAtItsSeedsCarriesTheItemsValues) {
    // Both sides start at the same node: the route is that node, priced by its two items.
    for (const uint32_t v : {0U, kSide * kSide / 2, kSide * kSide - 1}) {
        const RouteAnswer answer = hierarchy.Route({{v, 5, 50, 500}}, {{v, 3, 30, 300}});
        EXPECT_EQ(answer.cost, 8) << v;
        EXPECT_EQ(answer.distance, 80) << v;
        EXPECT_EQ(answer.time, 800) << v;
        EXPECT_EQ(answer.path, std::vector<uint32_t>{v}) << v;
    }
}

TEST_P(Contraction, MatrixEqualsDijkstraCellByCell) {
    std::vector<std::vector<GroupItem>> sources;
    std::vector<std::vector<GroupItem>> targets;
    for (uint32_t k = 0; k < 12; ++k) {
        // For k = 0 both items are node 0, at costs 0 and 4, so a group that names a node twice is
        // covered too.
        sources.push_back(
            {{k * 23 % (kSide * kSide), 0, 0, 0}, {k * 7 % (kSide * kSide), 4, 4, 4}});
        // The remainder keeps the node inside the grid: k = 11 gives 346, which becomes 22.
        targets.push_back({{(k * 31 + 5) % (kSide * kSide), 2, 20, 200}});
    }
    const std::vector<RouteAnswer> cells = hierarchy.Matrix(sources, targets);
    ASSERT_EQ(cells.size(), 144U);
    for (size_t s = 0; s < sources.size(); ++s) {
        // One plain search prices a whole row, since its labels cover every node.
        const std::vector<Plain> plain = Dijkstra(kSide * kSide, edges, sources[s]);
        for (size_t t = 0; t < targets.size(); ++t) {
            // Each target group holds a single item, so its cost is simply added to the label.
            const GroupItem& target = targets[t][0];
            const RouteAnswer& cell = cells[s * targets.size() + t];
            const Plain& p = plain[target.node];
            // An unreached target must give exactly -1, without the item's cost of 2 added.
            EXPECT_EQ(cell.cost, p.cost < 0 ? -1 : p.cost + target.cost) << s << "," << t;
        }
    }
}

// Each parameterized test runs once per seed, on three different graphs.
INSTANTIATE_TEST_SUITE_P(Seeds, Contraction, ::testing::Values(1U, 2U, 3U));

TEST(ContractionProgress, AStopEndsTheBuild) {
    ContractionHierarchy hierarchy;
    int32_t calls = 0;
    // The callback agrees twice and refuses at its third call. The count of 3 afterwards shows
    // that the build got that far and did not report again once refused.
    EXPECT_FALSE(
        hierarchy.Build(100, Grid(10, 4), ContractionSettings{},
                        [&calls](int32_t percent) { return ++calls < 3 && percent < 100; }));
    EXPECT_EQ(calls, 3);
}

} // namespace
} // namespace chtools

namespace chtools {
namespace {

TEST(ContractionStored, TheStoredGraphAnswersAsTheBuiltOne) {
    const std::vector<InputEdge> edges = Grid(12, 9);
    ContractionHierarchy built;
    ASSERT_TRUE(built.Build(144, edges, ContractionSettings{}));
    std::ostringstream out;
    WriteSearchGraph(out, built.ToSearchGraph());
    std::istringstream in(out.str());
    SearchGraph graph;
    // The length handed over is exactly what was written, so the read also confirms that the
    // header's byte length fits the data.
    ASSERT_EQ(ReadSearchGraph(in, out.str().size(), graph, {}), GraphRead::Ok);
    ContractionHierarchy stored;
    stored.FromSearchGraph(graph);
    // The sources run 0, 13, up to 143 and the targets mirror them from 143 down to 0, which makes
    // 12 queries.
    for (uint32_t s = 0; s < 144; s += 13) {
        const RouteAnswer a = built.Route({{s, 0, 0, 0}}, {{143 - s, 0, 0, 0}});
        const RouteAnswer b = stored.Route({{s, 0, 0, 0}}, {{143 - s, 0, 0, 0}});
        EXPECT_EQ(a.cost, b.cost);
        // Comparing paths asks more than comparing costs, since several paths may share the
        // cheapest cost; the stored graph has to settle such ties as the built one does.
        EXPECT_EQ(a.path, b.path);
    }
}

} // namespace
} // namespace chtools
