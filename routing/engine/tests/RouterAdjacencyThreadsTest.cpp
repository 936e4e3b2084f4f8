// Routers on several threads over one map: the first searches to reach a tile decode it for all
// of them at once, and every router's routes are the ones a router alone computes.
#include "routing/engine/RouterImpl.h"

#include "kernel/network/RtgMapData.h"
#include "kernel/network/TileAdjacency.h"
#include "routing/engine/tests/MultiThreadedProcess.h"
#include "routing/engine/tests/NodeLeg.h"
#include "testing/builders/GeneratedRoutingFiles.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using routetests::MultiThreadedProcess;

using fixtures::GeneratedNetwork;

using routetests::NodeLeg;
using routetests::RouteLeg;

TEST(RouterAdjacencyThreads, TwoThreadsRouteAsOneDoes) {
    const GeneratedNetwork net = fixtures::GenerateRoadNetwork({.seed = 71, .nodeCount = 3000});
    std::mt19937 random(71);
    std::uniform_int_distribution<uint32_t> pick(0, static_cast<uint32_t>(net.nodes.size() - 1));
    std::vector<std::pair<uint32_t, uint32_t>> pairs(24);
    for (auto& [from, to] : pairs) {
        from = pick(random);
        to = pick(random);
    }

    std::vector<NodeLeg> alone;
    {
        rtgtest::GeneratedRoutingFiles files(net);
        rtg::CRouterImpl router;
        ASSERT_EQ(router.Init(&files.Set()), 0);
        for (const auto& [from, to] : pairs) {
            alone.push_back(RouteLeg(router, net, from, to));
        }
        int32_t found = 0;
        for (const NodeLeg& leg : alone) {
            found += leg.result == 0 && leg.nodes.size() > 2 ? 1 : 0;
        }
        ASSERT_GT(found, 12) << "the pairs should mostly be joined by routes of several links";
        router.Exit();
    }

    // A map of its own, nothing decoded yet: both threads meet every tile first.
    const MultiThreadedProcess process;
    rtgtest::GeneratedRoutingFiles files(net);
    ASSERT_EQ(files.Set().Adjacency().Tiles(), 0U);
    constexpr int kThreads = 2;
    std::vector<std::vector<NodeLeg>> legs(kThreads, std::vector<NodeLeg>(pairs.size()));
    std::vector<std::unique_ptr<rtg::CRouterImpl>> routers;
    for (int t = 0; t < kThreads; ++t) {
        routers.push_back(std::make_unique<rtg::CRouterImpl>());
        ASSERT_EQ(routers.back()->Init(&files.Set()), 0);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The second thread takes the pairs the other way round.
            for (size_t i = 0; i < pairs.size(); ++i) {
                const size_t k = t == 0 ? i : pairs.size() - 1 - i;
                legs[t][k] = RouteLeg(*routers[t], net, pairs[k].first, pairs[k].second);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_GT(files.Set().Adjacency().Tiles(), 0U);
    for (int t = 0; t < kThreads; ++t) {
        for (size_t k = 0; k < pairs.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "thread " << t << " pair " << k);
            EXPECT_EQ(legs[t][k], alone[k]);
        }
        routers[t]->Exit();
    }
}

} // namespace
