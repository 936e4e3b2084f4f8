// A 10-minute isochrone's crawl on the generated network of about 1 000 000 nodes: from five
// seeded starts, forward, by travel time (time weight 100, levelling off), the crawl alone.
// Per crawl: milliseconds, reached nodes (the reached-node map), expanded nodes and heap pops.
// The network and its files are made once, outside the timed loop.

#include "bench/routingengine/MillionNodeNetwork.h"
#include "routing/engine/search/Crawl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using benchnet::Exact;
using benchnet::Files;
using benchnet::kMillionNodes;
using benchnet::MillionNodes;
using benchnet::NodeWaypoint;
using benchnet::Router;

constexpr int kStarts = 5;

// Each crawl is timed by hand and summed with its counts over all starts; the counters are set
// after the loop as means per crawl.
void BM_TenMinuteCrawl(benchmark::State& state) {
    Files();
    rtg::CRouterImpl& router = Router();
    rtg::RouterParameter parameters = Exact();
    parameters.DistanceTimeWeighting = 100;
    // SkipWithError only marks the run as failed and does not leave the function, hence the
    // return.
    if (router.SetParams(parameters) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    // The fixed seed gives the same starts on each run, so timings stay comparable between builds
    // using the same standard library.
    std::mt19937 random(2026);
    // Both bounds are inclusive, so the upper one is the last valid node index.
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
            // State, corridor, tile map and statistics are new for each start, so the counts read
            // below belong to one crawl; the router's scratch is passed to all of them.
            rtg::IsochroneState isochrone;
            isochrone.SetFromRequest(waypoint, rtg::IsochroneState::kTime, {600}, true, true,
                                     false);
            rtg::IsochroneCorridorData corridor;
            corridor.withSegments = false;
            rtg::TileReachMap tiles;
            rtg::CrawlStatistics statistics;
            // The clock starts after the setup, so ms_per_crawl leaves it out, while the library's
            // own time per iteration includes it.
            const auto begin = std::chrono::steady_clock::now();
            const int32_t result =
                rtg::Crawl(router.Context(), router.Prices(), router.Scratch(), isochrone,
                           &corridor, tiles, 0, waypoint, &statistics);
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
    // At least 1, so the divisions hold without a crawl; one iteration gives 5, and 40 ms in total
    // would report 8 ms.
    const double n = double(std::max<int64_t>(crawls, 1));
    state.counters["ms_per_crawl"] = ms / n;
    state.counters["reached_nodes"] = reached / n;
    state.counters["expanded"] = expanded / n;
    state.counters["heap_pops"] = pops / n;
    state.SetItemsProcessed(crawls);
}
// One iteration is one pass over the five starts.
BENCHMARK(BM_TenMinuteCrawl)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
