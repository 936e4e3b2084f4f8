// Contraction hierarchies on the generated network of about 1 000 000 nodes: the data tool's
// building step (the whole ".chData": mapper, priced graph, contraction, archive) with the
// search graph's size; queries of the contracted graph as the query program runs them
// (median and 99th percentile for seeded pairs in three distance bands, drawn among the nodes
// with edges); mode-6 routes end to end through the router and its query program, with the
// path and with the totals only, against the exact one-to-one modes on the same pairs (a
// failed search counted apart), each mode-6 route beside the query program's own query with
// its path (the contracted graph's route in this process, without the link; each pair's median
// of five rounds) on the groups the router sent for the same pair, and the two again pair by
// pair in turn (the route, then the query on its groups); a 100 x 100 matrix through the
// query program and through the one-to-many calculator, and the program's matrix computed in
// process, without the link, with the time of one command through the link. The network, its
// ".chData" and the loaded program are made once, outside the timed loops.

#include "bench/routingengine/MillionNodeNetwork.h"
#include "platform/fs/FileSystem.h"
#include "routing/engine/ContractionHierarchiesTools/ChDataBuilder.h"
#include "routing/engine/ContractionHierarchiesTools/Contraction.h"
#include "routing/engine/ch/ChArchive.h"
#include "routing/engine/ch/ChData.h"
#include "routing/engine/ch/ChQueryProcessClient.h"
#include "routing/engine/ch/ChRouter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using benchnet::Exact;
using benchnet::Files;
using benchnet::kMillionNodes;
using benchnet::MillionNodes;
using benchnet::NodeWaypoint;

constexpr int kPairsPerBand = 200;
constexpr int kRoutePairs = 20;
constexpr uint32_t kMatrixSide = 100;

double Since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// The router over the generated files with its ".chData" built and loaded into the query
// program; EndRun gives it back before the files it reads end.
struct ChSetup {
    kx::ChRouter* router = nullptr;
    std::string path;
    double buildMs = 0.0;
    chtools::ChDataReport report;
    uint64_t fileBytes = 0;
    bool loaded = false;
};

// What the end of the program gives back: the router, whose query client ends the query
// program and removes the shared blocks, and the run's ".chData". Plain pointers, so that no
// static destructor runs before the handler that uses them.
kx::ChRouter* g_router = nullptr;
std::string* g_path = nullptr;

void EndRun() {
    delete g_router;
    g_router = nullptr;
    if (g_path != nullptr) {
        std::error_code ignored;
        std::filesystem::remove(*g_path, ignored);
    }
}

ChSetup& Setup() {
    static ChSetup setup = [] {
        ChSetup s;
        Files();
        s.router = new kx::ChRouter;
        s.router->Init(&Files().Set());
        // Registered once the generated files stand, so it runs before their destructors.
        g_router = s.router;
        std::atexit(EndRun);
        // One file per run, so that runs side by side do not share it.
        s.path = (std::filesystem::temp_directory_path() /
                  ("cartavion-bench-million-" + std::to_string(::getpid()) + ".chData"))
                     .string();
        g_path = new std::string(s.path);
        const auto begin = std::chrono::steady_clock::now();
        const int32_t built =
            chtools::BuildChData(*s.router, Exact(rtg::routingmode::Uni), s.path, &s.report);
        s.buildMs = Since(begin);
        if (built != 0) {
            return s;
        }
        s.fileBytes = std::filesystem::file_size(s.path);
        kx::ChData* data =
            s.router->getChData(platform::fs::FolderOf(platform::fs::ProcessFileName()));
        if (data != nullptr) {
            data->setDataPath(s.path);
            s.loaded = data->load() == 0;
        }
        return s;
    }();
    return setup;
}

// The contracted graph as the query program holds it, read from the ".chData".
const chtools::ContractionHierarchy& Hierarchy() {
    static const chtools::ContractionHierarchy hierarchy = [] {
        chtools::ContractionHierarchy h;
        kx::KxFile file(Setup().path, true);
        int32_t error = 0;
        std::istream& in = file.OpenMember(u"SearchGraph", error);
        int64_t offset = 0;
        if (error != 0 || file.MemberOffset(u"SearchGraph", offset) != 0) {
            return h;
        }
        chtools::SearchGraph graph;
        if (chtools::ReadSearchGraph(in, Setup().fileBytes - static_cast<uint64_t>(offset), graph,
                                     {}) == chtools::GraphRead::Ok) {
            h.FromSearchGraph(graph);
        }
        return h;
    }();
    return hierarchy;
}

void Preprocessing(benchmark::State& state) {
    ChSetup& s = Setup();
    for (auto _ : state) {
        state.SetIterationTime(s.buildMs / 1000.0);
    }
    if (s.fileBytes == 0) {
        state.SkipWithError("the data tool's building step failed");
        return;
    }
    state.counters["build_s"] = s.buildMs / 1000.0;
    state.counters["graph_nodes"] = s.report.graphNodes;
    state.counters["edges"] = static_cast<double>(s.report.edges);
    state.counters["shortcuts"] = static_cast<double>(s.report.shortcuts);
    state.counters["chdata_MB"] = static_cast<double>(s.fileBytes) / (1024.0 * 1024.0);
}
BENCHMARK(Preprocessing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Seeded pairs of graph nodes in three bands of distance: the mapper numbers the nodes tile
// by tile, so a partner a few numbers on lies near, one some thousands on farther, and a
// random one anywhere. Pairs are drawn among the nodes with edges (a node the mapper gave a
// number but no edge answers "no route" at once). Each band reports the median route length
// of its pairs; a pair without route is counted apart and not timed with the others.
constexpr uint32_t kBandReach[3] = {50, 20000, 0};

void QueryInProgram(benchmark::State& state) {
    const chtools::ContractionHierarchy& h = Hierarchy();
    if (h.NodeCount() == 0) {
        state.SkipWithError("no search graph");
        return;
    }
    std::vector<uint32_t> withEdges;
    for (uint32_t v = 0; v < h.NodeCount(); ++v) {
        if (!h.up[v].empty() || !h.down[v].empty()) {
            withEdges.push_back(v);
        }
    }
    const auto count = static_cast<uint32_t>(withEdges.size());
    const uint32_t reach = kBandReach[state.range(0)];
    std::mt19937 random(2026 + static_cast<uint32_t>(state.range(0)));
    std::uniform_int_distribution<uint32_t> pick(0, count - 1);
    std::uniform_int_distribution<uint32_t> step(1, std::max<uint32_t>(reach, 1));
    std::vector<double> times;
    std::vector<int64_t> lengths;
    int64_t unrouted = 0;
    for (auto _ : state) {
        times.clear();
        lengths.clear();
        unrouted = 0;
        for (int i = 0; i < kPairsPerBand; ++i) {
            const uint32_t a = pick(random);
            const uint32_t b = reach == 0 ? pick(random) : (a + step(random)) % count;
            const auto begin = std::chrono::steady_clock::now();
            const chtools::RouteAnswer answer =
                h.Route({{withEdges[a], 0, 0, 0}}, {{withEdges[b], 0, 0, 0}});
            const double ms = Since(begin);
            if (answer.cost < 0) {
                ++unrouted;
                continue;
            }
            times.push_back(ms);
            lengths.push_back(answer.distance);
        }
    }
    state.SetLabel("routed " + std::to_string(lengths.size()) + "/" +
                   std::to_string(kPairsPerBand));
    state.counters["pairs"] = kPairsPerBand;
    state.counters["routed"] = static_cast<double>(lengths.size());
    state.counters["unrouted"] = static_cast<double>(unrouted);
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    std::sort(lengths.begin(), lengths.end());
    state.counters["median_km"] = static_cast<double>(lengths[lengths.size() / 2]) / 1000.0;
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}
BENCHMARK(QueryInProgram)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// The many-to-many bucket matrix of 100 x 100 seeded graph nodes as the query program
// computes it, without the program link: what the link adds to Matrix100 is the difference.
// The argument is the number of worker threads (0: the program's choice, as many as the
// machine has cores up to the hierarchy's limit).
void MatrixInProgram(benchmark::State& state) {
    const chtools::ContractionHierarchy& h = Hierarchy();
    if (h.NodeCount() == 0) {
        state.SkipWithError("no search graph");
        return;
    }
    std::mt19937 random(99);
    std::uniform_int_distribution<uint32_t> pick(0, h.NodeCount() - 1);
    std::vector<std::vector<chtools::GroupItem>> starts;
    std::vector<std::vector<chtools::GroupItem>> dests;
    for (uint32_t i = 0; i < kMatrixSide; ++i) {
        starts.push_back({{pick(random), 0, 0, 0}});
        dests.push_back({{pick(random), 0, 0, 0}});
    }
    for (auto _ : state) {
        std::vector<chtools::RouteAnswer> cells =
            h.Matrix(starts, dests, static_cast<uint32_t>(state.range(0)));
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(MatrixInProgram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One command through the program link with nothing to compute (ending a matrix that was
// never begun): the floor that the link's polling puts under every command.
void CommandRoundTrip(benchmark::State& state) {
    ChSetup& s = Setup();
    if (!s.loaded || s.router->Query() == nullptr) {
        state.SkipWithError("the query program did not load the data");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.router->Query()->EndMatrix());
    }
}
BENCHMARK(CommandRoundTrip)->Unit(benchmark::kMillisecond);

// Seeded pairs of network nodes for the routes through the router.
const std::vector<std::pair<uint32_t, uint32_t>>& RoutePairs() {
    static const std::vector<std::pair<uint32_t, uint32_t>> pairs = [] {
        std::mt19937 random(4711);
        std::uniform_int_distribution<uint32_t> pick(0, kMillionNodes - 1);
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (int i = 0; i < kRoutePairs; ++i) {
            out.emplace_back(pick(random), pick(random));
        }
        return out;
    }();
    return pairs;
}

// Passes every call on to the program's client and keeps the waypoint groups the router sends:
// the starts' and the destinations' of the last query.
class RecordingQuery final : public kx::ChQuery {
public:
    explicit RecordingQuery(kx::ChQuery& inner) : m_inner(inner) {}

    std::vector<std::vector<chtools::GroupItem>> starts;
    std::vector<std::vector<chtools::GroupItem>> dests;

    int32_t WaitReady() override { return m_inner.WaitReady(); }
    int32_t LoadSearchGraph(std::u16string_view path, int32_t locator1, int32_t locator2,
                            kx::ProgressCallback* progress) override {
        return m_inner.LoadSearchGraph(path, locator1, locator2, progress);
    }
    int32_t UnloadSearchGraph() override { return m_inner.UnloadSearchGraph(); }
    void ClearGroup() override {
        m_group.clear();
        m_inner.ClearGroup();
    }
    int32_t AddItem(const kx::ChLinkItem& item) override {
        m_group.push_back({static_cast<uint32_t>(item.node), item.cost, item.distance, item.time});
        return m_inner.AddItem(item);
    }
    int32_t CommitGroup(bool start) override {
        (start ? starts : dests).push_back(m_group);
        return m_inner.CommitGroup(start);
    }
    int32_t ClearContainers() override {
        starts.clear();
        dests.clear();
        return m_inner.ClearContainers();
    }
    int32_t ResetResult() override { return m_inner.ResetResult(); }
    int32_t CheckQuery() override { return m_inner.CheckQuery(); }
    int32_t CalcRoutePath() override { return m_inner.CalcRoutePath(); }
    int32_t GetResult(kx::ChResultCell& triple, int32_t& status) override {
        return m_inner.GetResult(triple, status);
    }
    int32_t GetPathNode(int32_t index) override { return m_inner.GetPathNode(index); }
    int32_t GetPathLength() override { return m_inner.GetPathLength(); }
    int32_t CalcMatrixQuery(int32_t rows) override { return m_inner.CalcMatrixQuery(rows); }
    int32_t PrepareMatrix(int32_t unused) override { return m_inner.PrepareMatrix(unused); }
    int32_t GetStartCount() override { return m_inner.GetStartCount(); }
    int32_t GetDestCount() override { return m_inner.GetDestCount(); }
    const kx::ChResultCell* GetMatrixElement(int32_t row, int32_t column) override {
        return m_inner.GetMatrixElement(row, column);
    }
    int32_t FillMatrixSection(int32_t startOffset) override {
        return m_inner.FillMatrixSection(startOffset);
    }
    int32_t EndMatrix() override { return m_inner.EndMatrix(); }

private:
    kx::ChQuery& m_inner;
    std::vector<chtools::GroupItem> m_group;
};

// The second argument: 1 for the route with its path, 0 for the totals only (cost, distance
// and time, which the contraction-hierarchies mode may answer without the path). A failed
// route is counted apart and not timed with the others.
void RouteThroughRouter(benchmark::State& state) {
    ChSetup& s = Setup();
    const int32_t mode = static_cast<int32_t>(state.range(0));
    if (mode == rtg::routingmode::ContractionHierarchies && !s.loaded) {
        state.SkipWithError("the query program did not load the data");
        return;
    }
    rtg::RouterParameter parameters = Exact(mode);
    parameters.OnlyCostDistTimeForCH = state.range(1) == 0;
    if (s.router->SetParams(parameters) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    const fixtures::GeneratedNetwork& net = MillionNodes();
    const bool contracted = mode == rtg::routingmode::ContractionHierarchies;
    // The groups of each pair, recorded in a round before the timed one (its routes untimed).
    std::vector<RecordingQuery*> recorded;
    std::vector<std::unique_ptr<RecordingQuery>> recordings;
    if (contracted) {
        kx::ChQuery* program = s.router->Query();
        for (const auto& [from, to] : RoutePairs()) {
            recordings.push_back(std::make_unique<RecordingQuery>(*program));
            s.router->SetQuery(recordings.back().get());
            rtg::C1To1RouteRequest request;
            request.m_nWaypointCount = 2;
            request.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
            request.m_pWaypoints[0] = NodeWaypoint(net.nodes[from]);
            request.m_pWaypoints[1] = NodeWaypoint(net.nodes[to]);
            request.m_pWaypoints[1].m_nWaypointType = 2;
            rtg::C1To1RouteResponse response;
            const bool found = s.router->CalcRoute(&request, &response, 0) == 0;
            recorded.push_back(found && recordings.back()->starts.size() == 1 &&
                                       recordings.back()->dests.size() == 1
                                   ? recordings.back().get()
                                   : nullptr);
        }
        s.router->SetQuery(nullptr);
    }
    // One route of a pair through the router, timed; a negative time for a failed one.
    const auto timedRoute = [&](uint32_t from, uint32_t to) {
        rtg::C1To1RouteRequest request;
        request.m_nWaypointCount = 2;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
        request.m_pWaypoints[0] = NodeWaypoint(net.nodes[from]);
        request.m_pWaypoints[1] = NodeWaypoint(net.nodes[to]);
        request.m_pWaypoints[1].m_nWaypointType = 2;
        rtg::C1To1RouteResponse response;
        const auto begin = std::chrono::steady_clock::now();
        const int32_t result = s.router->CalcRoute(&request, &response, 0);
        const double ms = Since(begin);
        return result == 0 ? ms : -1.0;
    };
    std::vector<double> times;
    std::vector<double> inProgram;
    int64_t failed = 0;
    int64_t routes = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : RoutePairs()) {
            const double ms = timedRoute(from, to);
            ++routes;
            if (ms < 0) {
                ++failed;
                continue;
            }
            times.push_back(ms);
        }
    }
    // The program's own query with its path on the same groups after the timed loop: each
    // pair's median of five rounds.
    constexpr int kRounds = 5;
    const chtools::ContractionHierarchy& h = Hierarchy();
    int64_t pathNodes = 0;
    std::vector<std::vector<double>> rounds(recorded.size());
    for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < recorded.size(); ++k) {
            if (recorded[k] == nullptr) {
                continue;
            }
            const auto begin = std::chrono::steady_clock::now();
            const chtools::RouteAnswer answer =
                h.Route(recorded[k]->starts[0], recorded[k]->dests[0]);
            rounds[k].push_back(Since(begin));
            pathNodes += round == 0 ? static_cast<int64_t>(answer.path.size()) : 0;
        }
    }
    for (std::vector<double>& pair : rounds) {
        if (!pair.empty()) {
            std::sort(pair.begin(), pair.end());
            inProgram.push_back(pair[pair.size() / 2]);
        }
    }
    // The same two, pair by pair in turn: each pair's route through the router and straight
    // after it the program's own query on its groups, in three rounds of the pairs. Both meet
    // the machine in the same state (the load of the moment, the caches the route left), where
    // the rounds above time the query on its own, warm from the rounds before.
    constexpr int kTurnRounds = 3;
    std::vector<double> turnRoutes;
    std::vector<double> turnQueries;
    for (int round = 0; round < kTurnRounds && !recorded.empty(); ++round) {
        for (size_t k = 0; k < recorded.size(); ++k) {
            if (recorded[k] == nullptr) {
                continue;
            }
            const double ms = timedRoute(RoutePairs()[k].first, RoutePairs()[k].second);
            const auto begin = std::chrono::steady_clock::now();
            const chtools::RouteAnswer answer =
                h.Route(recorded[k]->starts[0], recorded[k]->dests[0]);
            const double query = Since(begin);
            benchmark::DoNotOptimize(answer.cost);
            if (ms >= 0) {
                turnRoutes.push_back(ms);
                turnQueries.push_back(query);
            }
        }
    }
    state.SetLabel("found " + std::to_string(routes - failed) + "/" + std::to_string(routes));
    state.counters["failed"] = static_cast<double>(failed);
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
    if (!inProgram.empty()) {
        std::sort(inProgram.begin(), inProgram.end());
        const double median = inProgram[inProgram.size() / 2];
        state.counters["in_program_pairs"] = static_cast<double>(inProgram.size());
        state.counters["in_program_path_nodes"] = static_cast<double>(pathNodes);
        state.counters["in_program_median_ms"] = median;
        state.counters["median_over_in_program"] =
            median > 0 ? times[times.size() / 2] / median : 0;
    }
    if (!turnRoutes.empty()) {
        std::sort(turnRoutes.begin(), turnRoutes.end());
        std::sort(turnQueries.begin(), turnQueries.end());
        const double route = turnRoutes[turnRoutes.size() / 2];
        const double query = turnQueries[turnQueries.size() / 2];
        state.counters["in_turn_routes"] = static_cast<double>(turnRoutes.size());
        state.counters["in_turn_median_ms"] = route;
        state.counters["in_turn_in_program_median_ms"] = query;
        state.counters["in_turn_median_over_in_program"] = query > 0 ? route / query : 0;
    }
}
BENCHMARK(RouteThroughRouter)
    ->Args({rtg::routingmode::ContractionHierarchies, 1})
    ->Args({rtg::routingmode::ContractionHierarchies, 0})
    ->Args({rtg::routingmode::Bi, 1})
    ->Args({rtg::routingmode::Uni, 1})
    ->ArgNames({"mode", "path"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Matrix100(benchmark::State& state) {
    ChSetup& s = Setup();
    const int32_t mode = static_cast<int32_t>(state.range(0));
    if (mode == rtg::routingmode::ContractionHierarchies && !s.loaded) {
        state.SkipWithError("the query program did not load the data");
        return;
    }
    if (s.router->SetParams(Exact(mode)) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    const fixtures::GeneratedNetwork& net = MillionNodes();
    std::mt19937 random(99);
    std::uniform_int_distribution<uint32_t> pick(0, kMillionNodes - 1);
    rtg::CMatrixRequest request;
    request.m_bWithCost = true;
    for (uint32_t i = 0; i < kMatrixSide; ++i) {
        request.m_Starts.push_back(NodeWaypoint(net.nodes[pick(random)]));
        CLinkDesc destination = NodeWaypoint(net.nodes[pick(random)]);
        destination.m_nWaypointType = 2;
        request.m_Destinations.push_back(std::move(destination));
    }
    int32_t result = 0;
    for (auto _ : state) {
        rtg::CMatrixResult matrix;
        result = s.router->CalcMatrix(&request, &matrix, 0);
        benchmark::DoNotOptimize(matrix.Rows());
    }
    if (result != 0) {
        state.SkipWithError("the matrix failed");
    }
}
BENCHMARK(Matrix100)
    ->Arg(rtg::routingmode::ContractionHierarchies)
    ->Arg(rtg::routingmode::Uni)
    ->Unit(benchmark::kMillisecond);

} // namespace
