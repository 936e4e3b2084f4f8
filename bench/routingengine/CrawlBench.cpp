// A 10-minute isochrone's crawl on the generated network of about 1 000 000 nodes: from five
// seeded starts, forward, by travel time (time weight 100, levelling off), the crawl alone.
// Per crawl: milliseconds, reached nodes (the reached-node map), expanded nodes and heap pops.
// The network and its files are made once, outside the timed loop.

#include "routing/engine/Crawl.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/tests/GeneratedRoutingFiles.h"
#include "testing/RoadNetworkGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kMillionNodes = 1000000;
constexpr int kStarts = 5;

const fixtures::GeneratedNetwork& MillionNodes() {
    static const fixtures::GeneratedNetwork network =
        fixtures::GenerateRoadNetwork({.seed = 2026, .nodeCount = kMillionNodes});
    return network;
}

rtgtest::GeneratedRoutingFiles& Files() {
    static rtgtest::GeneratedRoutingFiles files(MillionNodes());
    return files;
}

rtg::CRouterImpl& Router() {
    static rtg::CRouterImpl* router = [] {
        auto* r = new rtg::CRouterImpl;
        r->Init(&Files().Set());
        return r;
    }();
    return *router;
}

CLinkDesc NodeWaypoint(const fixtures::GeneratedNode& node) {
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

rtg::RouterParameter Exact() {
    rtg::RouterParameter r;
    r.RoutingMode = 0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

void BM_TenMinuteCrawl(benchmark::State& state) {
    Files();
    rtg::CRouterImpl& router = Router();
    rtg::RouterParameter parameters = Exact();
    parameters.DistanceTimeWeighting = 100;
    if (router.SetParams(parameters) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    std::mt19937 random(2026);
    std::uniform_int_distribution<uint32_t> pick(0, kMillionNodes - 1);
    std::vector<uint32_t> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(pick(random));
    }
    double ms = 0;
    double reached = 0;
    double expanded = 0;
    double pops = 0;
    int64_t crawls = 0;
    for (auto _ : state) {
        for (const uint32_t start : starts) {
            const CLinkDesc waypoint = NodeWaypoint(MillionNodes().nodes[start]);
            rtg::IsochroneState isochrone;
            isochrone.SetFromRequest(waypoint, rtg::IsochroneState::kTime, {600}, true, true,
                                     false);
            rtg::IsochroneCorridorData corridor;
            corridor.withSegments = false;
            rtg::TileReachMap tiles;
            rtg::CrawlStatistics statistics;
            const auto begin = std::chrono::steady_clock::now();
            const int32_t result =
                rtg::Crawl(router, isochrone, &corridor, tiles, 0, waypoint, &statistics);
            ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
            if (result != 0) {
                state.SkipWithError("crawl failed");
                return;
            }
            ++crawls;
            reached += static_cast<double>(corridor.reachedNodes.size());
            expanded += statistics.expandedNodes;
            pops += statistics.pops;
        }
    }
    const double n = double(std::max<int64_t>(crawls, 1));
    state.counters["ms_per_crawl"] = ms / n;
    state.counters["reached_nodes"] = reached / n;
    state.counters["expanded"] = expanded / n;
    state.counters["heap_pops"] = pops / n;
    state.SetItemsProcessed(crawls);
}
BENCHMARK(BM_TenMinuteCrawl)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
