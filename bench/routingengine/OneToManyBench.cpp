// One matrix row on the generated network of about 1 000 000 nodes: one start against 100
// seeded destinations, forward, with exact settings (levelling off) and with the default
// parameter set, against the reference's single-source Dijkstra over the whole network (its
// arcs priced once, before the timed loop). Per search: milliseconds,
// settled (expanded) nodes, heap pops and the pops of outdated elements; for the defaults the
// share of destinations whose cost is the exact one. A 100 x 100 matrix of mode 0 with exact
// settings through the router's matrix call, as an application asks for one, beside 100 plain
// one-to-all rows (PlainDijkstra.h, over the reference's priced arcs) from the same starts in
// the same benchmark: the matrix's time over theirs (matrix_over_plain_rows; by processor time
// matrix_over_plain_rows_cpu), and a digest of the matrix's cells. The network and its files are
// made once, outside the timed loops.

#include "bench/routingengine/MatrixCellDigest.h"
#include "bench/routingengine/MillionNodeNetwork.h"
#include "bench/routingengine/PlainDijkstra.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/search/OneToManySearch.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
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

fixtures::ReferenceDijkstra& Reference() {
    static fixtures::ReferenceDijkstra reference(MillionNodes(), rtgtest::ReferenceOf(Exact()),
                                                 false);
    return reference;
}

benchnet::PlainDijkstra& Plain() {
    static benchnet::PlainDijkstra plain(Reference());
    return plain;
}

// The reference's single-source Dijkstra over the whole network from each row's start.
void BM_ReferenceWholeNetwork(benchmark::State& state) {
    fixtures::ReferenceDijkstra& reference = Reference();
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

// The processor time this thread has taken, in milliseconds: on a busy machine the figure
// that other processes' share of the cores leaves alone.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The matrix of `rows` seeded starts against 100 seeded destinations, forward, mode 0 exact, in
// one matrix call with its rows handed over one by one; then as many plain one-to-all rows from
// the same starts. A row's time runs from the end of the row before (or the call's start) to its
// delivery; the rows after a failing one are not calculated and count as failed. The 10-row
// matrix is short enough to run under a cache simulator.
void BM_Matrix(benchmark::State& state) {
    Files();
    rtg::CRouterImpl& router = Router();
    if (router.SetParams(Exact()) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    rtg::C1ToNRoutingParam forward;
    router.Set1ToNParams(&forward);
    const auto rows = uint32_t(state.range(0));
    const fixtures::GeneratedNetwork& net = MillionNodes();
    std::mt19937 random(158);
    std::uniform_int_distribution<uint32_t> pick(0, kMillionNodes - 1);
    std::vector<uint32_t> starts(rows);
    std::vector<uint32_t> destinations(kDestinations);
    for (uint32_t& s : starts) {
        s = pick(random);
    }
    for (uint32_t& d : destinations) {
        d = pick(random);
    }
    benchnet::PlainDijkstra& plain = Plain();
    double ms = 0;
    double settled = 0;
    double plainMs = 0;
    double cpuMs = 0;
    double plainCpuMs = 0;
    double plainSettled = 0;
    int64_t answered = 0;
    int64_t failed = 0;
    int64_t cells = 0;
    benchnet::CellDigest digest;
    for (auto _ : state) {
        rtg::CMatrixRequest request;
        request.m_bWithCost = true;
        for (const uint32_t s : starts) {
            request.m_Starts.push_back(NodeWaypoint(net.nodes[s]));
        }
        for (const uint32_t d : destinations) {
            CLinkDesc destination = NodeWaypoint(net.nodes[d]);
            destination.m_nWaypointType = 2;
            request.m_Destinations.push_back(std::move(destination));
        }
        int64_t delivered = 0;
        const double cpuBegin = ThreadCpuMs();
        auto last = std::chrono::steady_clock::now();
        const rtg::CMatrixRowSink sink(true, [&](const rtg::CMatrixRow& row) {
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last)
                      .count();
            ++delivered;
            settled += double(router.OneToMany().statistics.expandedNodes);
            for (const int32_t cost : row.costs) {
                cells += cost >= 0 ? 1 : 0;
            }
            digest.Add(row);
            last = std::chrono::steady_clock::now();
        });
        const int32_t result = router.CalcMatrix(&request, &sink, 0);
        cpuMs += ThreadCpuMs() - cpuBegin;
        answered += delivered;
        failed += result != 0 ? int64_t(rows) - delivered : 0;
        for (const uint32_t s : starts) {
            const auto begin = std::chrono::steady_clock::now();
            const double plainCpuBegin = ThreadCpuMs();
            plain.Search(s, benchnet::PlainDijkstra::kAll);
            plainCpuMs += ThreadCpuMs() - plainCpuBegin;
            plainMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
            plainSettled += double(plain.Settled());
        }
    }
    state.SetLabel("rows answered " + std::to_string(answered) + "/" +
                   std::to_string(answered + failed));
    state.counters["failed_rows"] = double(failed);
    state.counters["cells_digest"] = digest.Value();
    state.counters["matrix_s"] = ms / 1000.0;
    state.counters["plain_rows_s"] = plainMs / 1000.0;
    state.counters["plain_settled_per_row"] = plainSettled / double(std::max<uint32_t>(rows, 1));
    if (answered > 0) {
        state.counters["ms_per_row"] = ms / double(answered);
        state.counters["settled_per_row"] = settled / double(answered);
        state.counters["cells_with_cost_pct"] =
            100.0 * double(cells) / (double(answered) * kDestinations);
    }
    state.counters["matrix_over_plain_rows"] = failed == 0 && plainMs > 0 ? ms / plainMs : 0.0;
    state.counters["matrix_cpu_s"] = cpuMs / 1000.0;
    state.counters["plain_rows_cpu_s"] = plainCpuMs / 1000.0;
    state.counters["matrix_over_plain_rows_cpu"] =
        failed == 0 && plainCpuMs > 0 ? cpuMs / plainCpuMs : 0.0;
    state.SetItemsProcessed(answered + failed);
}
BENCHMARK(BM_Matrix)
    ->Arg(10)
    ->Arg(100)
    ->ArgNames({"rows"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
