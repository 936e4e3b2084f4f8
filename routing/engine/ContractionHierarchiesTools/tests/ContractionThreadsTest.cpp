// The contraction hierarchy's queries on several threads: the matrix spreads its searches over
// worker threads and gives the same cells on one worker and on many, and queries from several
// threads at once on one hierarchy share its pool of search spaces without disturbing each
// other.

#include "routing/engine/ContractionHierarchiesTools/Contraction.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace chtools {
namespace {

// The grid has 24 * 24 = 576 nodes, numbered row by row: x = 3, y = 2 is node 2 * 24 + 3 = 51.
constexpr uint32_t kSide = 24;
constexpr uint32_t kNodes = kSide * kSide;

// A grid with random costs, both directions priced apart, so that queries meet in many places.
ContractionHierarchy MakeGrid(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> cost(1, 60);
    std::vector<InputEdge> edges;
    // Appends one directed edge each way. A draw of c = 10 gives {a, b, 10, 70, 900} and {b, a,
    // 12, 70, 800}, so a search that mixes up the directions gets different figures.
    const auto add = [&](uint32_t a, uint32_t b) {
        const int32_t c = cost(random);
        edges.push_back(InputEdge{a, b, c, 7 * c, 90 * c});
        edges.push_back(InputEdge{b, a, c + 2, 7 * c, 80 * c});
    };
    // Each node links only to its right and lower neighbours, which covers every adjacent pair
    // once. The last column and row have no such neighbour, so there are 2 * 24 * 23 = 1104 pairs
    // and 2208 directed edges.
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t v = y * kSide + x;
            if (x + 1 < kSide) {
                add(v, v + 1);
            }
            if (y + 1 < kSide) {
                add(v, v + kSide);
            }
        }
    }
    ContractionHierarchy hierarchy;
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion returns without a value and
    // does not compile in a function that returns the hierarchy.
    EXPECT_TRUE(hierarchy.Build(kNodes, edges, ContractionSettings{}));
    return hierarchy;
}

// Draws count groups of two entries, each a node with three starting values from 0 to 30. The
// generator is local and seeded by the caller, so a repeated call gives the same groups. Both
// entries may name the same node.
std::vector<std::vector<GroupItem>> Groups(uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> node(0, kNodes - 1);
    std::uniform_int_distribution<int32_t> initial(0, 30);
    std::vector<std::vector<GroupItem>> groups(count);
    for (std::vector<GroupItem>& group : groups) {
        // Braced initialisers are evaluated left to right, which fixes the order of the four
        // draws.
        group.push_back({node(random), initial(random), initial(random), initial(random)});
        group.push_back({node(random), initial(random), initial(random), initial(random)});
    }
    return groups;
}

// The size check keeps the loop from indexing past the shorter vector. Being fatal, it leaves only
// this helper; the calling test goes on. Paths are not compared here.
void ExpectSameCells(const std::vector<RouteAnswer>& a, const std::vector<RouteAnswer>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].cost, b[k].cost) << "cell " << k;
        EXPECT_EQ(a[k].distance, b[k].distance) << "cell " << k;
        EXPECT_EQ(a[k].time, b[k].time) << "cell " << k;
    }
}

TEST(ContractionThreads, TheMatrixIsTheSameOnOneWorkerAndOnMany) {
    const ContractionHierarchy hierarchy = MakeGrid(5);
    const auto sources = Groups(37, 6);
    const auto targets = Groups(23, 7);
    const std::vector<RouteAnswer> one = hierarchy.Matrix(sources, targets, 1);
    // More workers than the pool has kept spaces for, and more than the machine's cores.
    ExpectSameCells(one, hierarchy.Matrix(sources, targets, 3));
    ExpectSameCells(one, hierarchy.Matrix(sources, targets, 16));
    // Cells are stored source by source: with 23 targets, s = 5 and t = 3 is cell 5 * 23 + 3 =
    // 118. The steps of 5 and 3 sample 8 * 8 = 64 of the 851 cells against single routes.
    for (size_t s = 0; s < sources.size(); s += 5) {
        for (size_t t = 0; t < targets.size(); t += 3) {
            EXPECT_EQ(one[s * targets.size() + t].cost,
                      hierarchy.Route(sources[s], targets[t]).cost)
                << s << "," << t;
        }
    }
}

TEST(ContractionThreads, QueriesFromSeveralThreadsAtOnceAnswerAsOneByOne) {
    const ContractionHierarchy hierarchy = MakeGrid(8);
    const auto sources = Groups(12, 9);
    const auto targets = Groups(12, 10);
    // The reference answers are computed before any thread starts, one query after the other.
    const std::vector<RouteAnswer> matrix = hierarchy.Matrix(sources, targets, 1);
    std::vector<RouteAnswer> routes;
    for (size_t k = 0; k < sources.size(); ++k) {
        routes.push_back(hierarchy.Route(sources[k], targets[k]));
    }
    constexpr int kThreads = 4;
    // Both outer vectors get their full size up front. Each thread then writes only to its own
    // element i and nothing reallocates, so the test needs no lock.
    std::vector<std::vector<RouteAnswer>> matrices(kThreads);
    std::vector<std::vector<RouteAnswer>> threadRoutes(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop changes it while the threads run. All
        // else is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            // Each of the four threads asks for two workers of its own, so matrix searches and the
            // single routes after them can overlap on the same hierarchy.
            matrices[i] = hierarchy.Matrix(sources, targets, 2);
            for (size_t k = 0; k < sources.size(); ++k) {
                threadRoutes[i].push_back(hierarchy.Route(sources[k], targets[k]));
            }
        });
    }
    // The results may be read only after the joins. Destroying a std::thread that is still
    // joinable would also end the process.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        ExpectSameCells(matrix, matrices[i]);
        // Fatal, since the loop below indexes both vectors by k.
        ASSERT_EQ(threadRoutes[i].size(), routes.size());
        for (size_t k = 0; k < routes.size(); ++k) {
            EXPECT_EQ(threadRoutes[i][k].cost, routes[k].cost);
            EXPECT_EQ(threadRoutes[i][k].distance, routes[k].distance);
            EXPECT_EQ(threadRoutes[i][k].time, routes[k].time);
            EXPECT_EQ(threadRoutes[i][k].path, routes[k].path);
        }
    }
}

} // namespace
} // namespace chtools
