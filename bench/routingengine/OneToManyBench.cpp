// One matrix row on the generated network of about 1 000 000 nodes: one start against 100
// seeded destinations, forward, with exact settings (levelling off) and with the default
// parameter set, against the reference's single-source Dijkstra over the whole network (its
// arcs priced once, before the timed loop). Per search: milliseconds,
// settled (expanded) nodes, heap pops and the pops of outdated elements; for the defaults the
// share of destinations whose cost is the exact one. The network and its files are made once,
// outside the timed loops.

#include "bench/routingengine/MillionNodeNetwork.h"
#include "routing/engine/search/OneToManySearch.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using benchnet::Exact;
using benchnet::Files;
using benchnet::kMillionNodes;
using benchnet::MillionNodes;
using benchnet::NodeWaypoint;
using benchnet::Router;

constexpr uint32_t kDestinations = 100;
constexpr int kRows = 5;

// The seeded rows: a start and its destinations.
struct Row {
    uint32_t start = 0;
    std::vector<uint32_t> destinations;
};
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = [] {
        std::mt19937 random(2026);
        std::uniform_int_distribution<uint32_t> pick(0, kMillionNodes - 1);
        std::vector<Row> out(kRows);
        for (Row& row : out) {
            row.start = pick(random);
            for (uint32_t i = 0; i < kDestinations; ++i) {
                row.destinations.push_back(pick(random));
            }
        }
        return out;
    }();
    return rows;
}

void FillRequest(const Row& row, rtg::C1ToNRouteRequest& request) {
    const fixtures::GeneratedNetwork& net = MillionNodes();
    request.m_pStart = std::make_unique<CLinkDesc>(NodeWaypoint(net.nodes[row.start]));
    request.m_nDestinationCount = kDestinations;
    request.m_pDestinations = std::make_unique<CLinkDesc[]>(kDestinations);
    for (uint32_t i = 0; i < kDestinations; ++i) {
        request.m_pDestinations[i] = NodeWaypoint(net.nodes[row.destinations[i]]);
    }
}

void RunRows(benchmark::State& state, const rtg::RouterParameter& parameters) {
    Files();
    rtg::CRouterImpl& router = Router();
    if (router.SetParams(parameters) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    rtg::C1ToNRoutingParam forward;
    router.Set1ToNParams(&forward);
    // The exact costs for the defaults' share.
    static std::vector<std::vector<int32_t>> exact;
    const bool recordExact = exact.empty();
    double ms = 0;
    double settled = 0;
    double pops = 0;
    double stale = 0;
    double same = 0;
    int64_t searches = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        for (size_t r = 0; r < Rows().size(); ++r) {
            rtg::C1ToNRouteRequest request;
            FillRequest(Rows()[r], request);
            rtg::C1ToNRouteResponse response;
            const auto begin = std::chrono::steady_clock::now();
            const int32_t result = router.Calc1ToNRoute(&request, &response, 0);
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
            ++searches;
            // A failed search is counted apart, never timed as one that answered.
            if (result != 0) {
                ++failed;
                continue;
            }
            ms += took;
            const rtg::OneToManyStatistics& s = router.OneToMany().statistics;
            settled += s.expandedNodes;
            pops += s.pops;
            stale += s.stalePops;
            std::vector<int32_t> costs(response.m_pCosts.get(),
                                       response.m_pCosts.get() + response.m_nCount);
            if (recordExact && exact.size() < Rows().size()) {
                exact.push_back(costs);
            }
            if (r < exact.size()) {
                for (uint32_t i = 0; i < costs.size(); ++i) {
                    same += costs[i] == exact[r][i] ? 1 : 0;
                }
            }
        }
    }
    const double n = double(std::max<int64_t>(searches - failed, 1));
    state.SetLabel("answered " + std::to_string(searches - failed) + "/" +
                   std::to_string(searches));
    state.counters["failed"] = double(failed);
    state.counters["ms_per_search"] = ms / n;
    state.counters["settled"] = settled / n;
    state.counters["heap_pops"] = pops / n;
    state.counters["stale_pops"] = stale / n;
    state.counters["exact_cost_pct"] = 100.0 * same / (n * kDestinations);
    state.SetItemsProcessed(searches);
}

// The exact settings first: their costs are the ones the defaults are compared with.
void BM_RowExact(benchmark::State& state) {
    RunRows(state, Exact());
}
BENCHMARK(BM_RowExact)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RowDefaults(benchmark::State& state) {
    RunRows(state, rtg::RouterParameter());
}
BENCHMARK(BM_RowDefaults)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference's single-source Dijkstra over the whole network from each row's start.
void BM_ReferenceWholeNetwork(benchmark::State& state) {
    static fixtures::ReferenceDijkstra reference(MillionNodes(), rtgtest::ReferenceOf(Exact()),
                                                 false);
    double ms = 0;
    int64_t searches = 0;
    for (auto _ : state) {
        for (const Row& row : Rows()) {
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(reference.ShortestPath({{row.start, 0}}, {}));
            ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
            ++searches;
        }
    }
    state.counters["ms_per_search"] = ms / double(std::max<int64_t>(searches, 1));
    state.SetItemsProcessed(searches);
}
BENCHMARK(BM_ReferenceWholeNetwork)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
