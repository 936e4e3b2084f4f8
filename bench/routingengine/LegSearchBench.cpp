// The one-to-one leg search on the generated network of about 1 000 000 nodes, against the
// reference Dijkstra on the same origin-destination pairs. Pairs are seeded and fall into three
// bands of straight-line distance (local below 10 km, regional 10 to 80 km, country-wide above
// 80 km; four of them, twelve of the others). Per search kind (UNI, BI, ASTAR, BISTAR, KSTAR,
// KBISTAR with exact settings: levelling off, aggressiveness 1.0; and the default parameter set)
// and band: found/total in the label; over the searches that found a route, milliseconds per
// query, microseconds per settled node, the speed-up over the reference on the same pairs,
// settled nodes, heap pops, stale pops and the largest heap per query; the failed searches'
// count and time apart; for the k-best kinds and the defaults the cost over the optimum (mean,
// 99th percentile, maximum, in percent). The reference runs over an adjacency priced once,
// outside every timed loop, and is timed in its own benchmark per band as well. Beside it a
// plain Dijkstra over the same priced arcs (PlainDijkstra.h: the textbook search the reference's
// extra bookkeeping would flatter the engine against) runs on the same pairs in the same
// benchmark, after the engine's searches: its milliseconds per query and microseconds per
// settled node, and the engine's figures divided by them (us_per_settled_over_plain,
// ms_over_plain). In a program's first repetition a band's first mode meets its tiles for the
// first time: run with --benchmark_repetitions=2 for the first search and the warm one. The fixed
// cost of an empty search (start and destination at one node: agency reset, heaps, seeding) is
// measured on its own. The network, its files and the reference's answers are made once,
// outside the timed loops.
//
// The rows above replay, from their second repetition on, the very searches the first one made,
// and the modes of a band share one pair set: the leg record meets what it recorded. A route
// server is asked pairs it has not seen. BM_LegFresh runs the kinds the record serves (UNI, BI,
// KSTAR, KBISTAR, exact settings) on pairs no search of the process has met, drawn from their
// own seed per band, mode and repetition, the same pairs with the record off (record:0), on and
// full of other pairs (record:1: before the run other pairs fill it until it takes no more) and
// on but emptied before the run (record:2: what recording fresh pairs costs). Same counters as the
// rows above (the optimum is the plain Dijkstra's, no reference), the record's replayed nodes
// per query, and unlike_first: the pairs whose settled nodes or heap pops differ from the same
// pairs' first search under another record row. LEG_RECORD=0 or 1 in the environment sets the
// record off or on for the other rows (else they run with the router's default).

#include "bench/routingengine/MillionNodeNetwork.h"
#include "bench/routingengine/PlainDijkstra.h"
#include "kernel/network/TileAdjacency.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using benchnet::Exact;
using benchnet::Files;
using benchnet::MillionNodes;

// Country-wide queries take seconds each: fewer of them.
constexpr int kPairsPerBand[] = {12, 12, 4};
constexpr int kBands = 3;

// The routing tile sets stay in use for every leg, as the route calculator keeps them in use
// for a request.
rtg::CRouterImpl& Router() {
    static rtg::CRouterImpl& router = []() -> rtg::CRouterImpl& {
        rtg::CRouterImpl& r = benchnet::Router();
        r.TakeCountryData();
        // LEG_RECORD=0 or 1 runs the rows other than BM_LegFresh with the leg record off or on
        // in place of the router's default.
        if (const char* record = std::getenv("LEG_RECORD"); record != nullptr && *record != 0) {
            r.LegExpansions().SetReplays(*record != '0');
        }
        return r;
    }();
    return router;
}

CLinkDesc NodeWaypoint(const fixtures::GeneratedNode& node, int32_t type) {
    CLinkDesc waypoint = benchnet::NodeWaypoint(node);
    waypoint.m_nWaypointType = type;
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(node.x), double(node.y)});
    return waypoint;
}

struct Pair {
    uint32_t from = 0;
    uint32_t to = 0;
    int64_t optimum = 0;      // the reference's cost with levelling off
    double referenceMs = 0.0; // the reference's time, the search alone
    uint64_t referenceSettled = 0;
};

double Since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// The reference over arcs priced once for the exact parameters.
fixtures::ReferenceDijkstra& Reference() {
    static fixtures::ReferenceDijkstra reference(MillionNodes(), rtgtest::ReferenceOf(Exact(0)),
                                                 false);
    return reference;
}

benchnet::PlainDijkstra& Plain() {
    static benchnet::PlainDijkstra plain(Reference());
    return plain;
}

// The band of a pair by its straight-line distance.
int BandOf(const fixtures::GeneratedNetwork& net, uint32_t from, uint32_t to) {
    constexpr double kLimits[kBands + 1] = {0.0, 10000.0, 80000.0, 1e12};
    const auto& a = net.nodes[from];
    const auto& b = net.nodes[to];
    const double metres = std::hypot(double(a.x) - b.x, double(a.y) - b.y) *
                          fixtures::MetresPerMapUnitAt(uint32_t(a.y));
    int band = 0;
    while (band < kBands && metres >= kLimits[band + 1]) {
        ++band;
    }
    return band;
}

// The seeded pairs of each band with the reference's optimum (node-based, exact parameters).
const std::vector<Pair>& Pairs(int band) {
    static const std::vector<std::vector<Pair>> bands = [] {
        const fixtures::GeneratedNetwork& net = MillionNodes();
        fixtures::ReferenceDijkstra& reference = Reference();
        std::vector<std::vector<Pair>> out(kBands);
        std::mt19937 random(2026);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(net.nodes.size() - 1));
        int filled = 0;
        for (int attempt = 0; attempt < 200000 && filled < kBands; ++attempt) {
            const uint32_t from = pick(random);
            uint32_t to = pick(random);
            // Local pairs are rare among uniform ones: take a near node now and then.
            if (attempt % 3 == 0) {
                to = std::min<uint32_t>(uint32_t(net.nodes.size() - 1), from + 1 + to % 200);
            }
            const int pairBand = BandOf(net, from, to);
            if (from == to || out[pairBand].size() >= size_t(kPairsPerBand[pairBand])) {
                continue;
            }
            const auto begin = std::chrono::steady_clock::now();
            const fixtures::ReferencePath path = reference.ShortestPath({{from, 0}}, {{to, 0}});
            const double ms = Since(begin);
            if (!path.found) {
                continue;
            }
            out[pairBand].push_back({from, to, path.cost, ms, reference.Settled()});
            filled += out[pairBand].size() == size_t(kPairsPerBand[pairBand]) ? 1 : 0;
        }
        return out;
    }();
    return bands[static_cast<size_t>(band)];
}

int64_t RouteCost(const rtg::CEngineRoute& leg) {
    int64_t sum = leg.m_RouteLinks[0].approachCost + leg.m_RouteLinks[1].approachCost;
    for (const rtg::CRouteSegment& s : leg.m_pSegments) {
        sum += s.cost;
    }
    return sum;
}

// The router's leg searches on the pairs under the parameters set. Found and failed searches
// are counted apart: a failed search is never timed as a success. Pairs without the reference's
// time (the fresh ones) get no reference figures.
// counts, when given, takes each pair's settled nodes and heap pops (-1 when not found).
void MeasureLegs(benchmark::State& state, const std::vector<Pair>& pairs,
                 std::vector<std::pair<double, double>>* counts = nullptr) {
    rtg::CRouterImpl& router = Router();
    const fixtures::GeneratedNetwork& net = MillionNodes();
    double replayed = 0;
    std::vector<double> over;
    double settled = 0;
    double pops = 0;
    double stale = 0;
    double largest = 0;
    double engineMs = 0;
    double referenceMs = 0;
    double referenceSettled = 0;
    double failedMs = 0;
    int64_t queries = 0;
    int64_t failed = 0;
    std::vector<bool> answered(pairs.size(), false);
    for (auto _ : state) {
        for (size_t k = 0; k < pairs.size(); ++k) {
            const Pair& pair = pairs[k];
            const CLinkDesc start = NodeWaypoint(net.nodes[pair.from], 0);
            const CLinkDesc destination = NodeWaypoint(net.nodes[pair.to], 2);
            const rtg::Continuation none;
            rtg::CEngineRoute leg;
            const uint64_t replayedBefore = router.LegExpansions().ReplayedNodes();
            const auto begin = std::chrono::steady_clock::now();
            const int32_t result = router.Calc1To1Intern(none, start, none, destination, leg, {});
            const double ms = Since(begin);
            ++queries;
            if (result != 0) {
                ++failed;
                failedMs += ms;
                continue;
            }
            replayed += double(router.LegExpansions().ReplayedNodes() - replayedBefore);
            answered[k] = true;
            engineMs += ms;
            referenceMs += pair.referenceMs;
            referenceSettled += double(pair.referenceSettled);
            const rtg::LegStatistics& s = router.LastLegStatistics();
            if (counts != nullptr) {
                counts->resize(pairs.size(), {-1.0, -1.0});
                (*counts)[k] = {double(s.expandedNodes), double(s.heapPops)};
            }
            settled += s.expandedNodes;
            pops += s.heapPops;
            stale += s.stalePops;
            largest += s.largestHeaps;
            over.push_back(100.0 * double(RouteCost(leg) - pair.optimum) /
                           double(std::max<int64_t>(pair.optimum, 1)));
        }
    }
    // The plain Dijkstra on the pairs the engine answered, once each, after the engine's loop:
    // per query and in total per settled node over those pairs.
    double plainMs = 0;
    double plainSettled = 0;
    int64_t plainQueries = 0;
    int64_t plainWrong = 0;
    benchnet::PlainDijkstra& plain = Plain();
    for (size_t k = 0; k < pairs.size(); ++k) {
        if (!answered[k]) {
            continue;
        }
        const auto begin = std::chrono::steady_clock::now();
        const int64_t cost = plain.Search(pairs[k].from, pairs[k].to);
        plainMs += Since(begin);
        plainSettled += double(plain.Settled());
        plainWrong += cost != pairs[k].optimum ? 1 : 0;
        ++plainQueries;
    }
    const auto found = static_cast<int64_t>(over.size());
    state.SetLabel("found " + std::to_string(found) + "/" + std::to_string(queries));
    state.counters["found"] = double(found);
    state.counters["failed"] = double(failed);
    state.counters["failed_ms"] = failed > 0 ? failedMs / double(failed) : 0.0;
    if (found > 0) {
        const double n = double(found);
        state.counters["ms_per_query"] = engineMs / n;
        if (referenceMs > 0) {
            state.counters["reference_ms"] = referenceMs / n;
            state.counters["speedup"] = engineMs > 0 ? referenceMs / engineMs : 0.0;
            state.counters["reference_us_per_settled"] =
                referenceSettled > 0 ? 1000.0 * referenceMs / referenceSettled : 0.0;
        }
        state.counters["settled"] = settled / n;
        state.counters["us_per_settled"] = settled > 0 ? 1000.0 * engineMs / settled : 0.0;
        // The node expansions the leg record replayed per query.
        state.counters["replayed"] = replayed / n;
        const double enginePerSettled = settled > 0 ? 1000.0 * engineMs / settled : 0.0;
        const double plainPerSettled = plainSettled > 0 ? 1000.0 * plainMs / plainSettled : 0.0;
        const double plainQueryMs = plainMs / double(std::max<int64_t>(plainQueries, 1));
        state.counters["plain_ms"] = plainQueryMs;
        state.counters["plain_settled"] = plainSettled / double(std::max<int64_t>(plainQueries, 1));
        state.counters["plain_us_per_settled"] = plainPerSettled;
        state.counters["plain_wrong"] = double(plainWrong);
        state.counters["us_per_settled_over_plain"] =
            plainPerSettled > 0 ? enginePerSettled / plainPerSettled : 0.0;
        state.counters["ms_over_plain"] = plainQueryMs > 0 ? (engineMs / n) / plainQueryMs : 0.0;
        state.counters["heap_pops"] = pops / n;
        state.counters["stale_pops"] = stale / n;
        state.counters["largest_heap"] = largest / n;
        std::sort(over.begin(), over.end());
        double mean = 0;
        for (const double o : over) {
            mean += o;
        }
        state.counters["over_mean_pct"] = mean / double(over.size());
        state.counters["over_p99_pct"] = over[std::min(over.size() - 1, over.size() * 99 / 100)];
        state.counters["over_max_pct"] = over.back();
    }
    // What the map keeps decoded for the searches so far (every band and mode before this one).
    const TileAdjacencyStore& decoded = Files().Set().Adjacency();
    state.counters["decoded_tiles"] = double(decoded.Tiles());
    state.counters["decoded_mb"] = double(decoded.Bytes()) / double(1 << 20);
    state.SetItemsProcessed(queries);
}

void RunLegs(benchmark::State& state, const rtg::RouterParameter& parameters) {
    Files();
    const std::vector<Pair>& pairs = Pairs(static_cast<int>(state.range(0)));
    if (Router().SetParams(parameters) != 0 || pairs.empty()) {
        state.SkipWithError("no parameters or no pairs");
        return;
    }
    MeasureLegs(state, pairs);
}

// The reference alone on each band's pairs, its adjacency priced before the loop.
void BM_LegReference(benchmark::State& state) {
    const std::vector<Pair>& pairs = Pairs(static_cast<int>(state.range(0)));
    fixtures::ReferenceDijkstra& reference = Reference();
    double ms = 0;
    double settled = 0;
    int64_t queries = 0;
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(reference.ShortestPath({{pair.from, 0}}, {{pair.to, 0}}));
            ms += Since(begin);
            settled += double(reference.Settled());
            ++queries;
        }
    }
    state.SetLabel("found " + std::to_string(pairs.size()) + "/" + std::to_string(pairs.size()));
    state.counters["ms_per_query"] = ms / double(std::max<int64_t>(queries, 1));
    state.counters["settled"] = settled / double(std::max<int64_t>(queries, 1));
    state.counters["us_per_settled"] = settled > 0 ? 1000.0 * ms / settled : 0.0;
    state.SetItemsProcessed(queries);
}
BENCHMARK(BM_LegReference)
    ->ArgsProduct({{0, 1, 2}})
    ->ArgNames({"band"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The plain Dijkstra on each band's pairs, each followed by the reference on the same pair:
// the reference's time per settled node over the plain one's.
void BM_LegPlain(benchmark::State& state) {
    const std::vector<Pair>& pairs = Pairs(static_cast<int>(state.range(0)));
    benchnet::PlainDijkstra& plain = Plain();
    double ms = 0;
    double settled = 0;
    double referenceMs = 0;
    double referenceSettled = 0;
    int64_t queries = 0;
    int64_t wrong = 0;
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            const auto begin = std::chrono::steady_clock::now();
            wrong += plain.Search(pair.from, pair.to) != pair.optimum ? 1 : 0;
            ms += Since(begin);
            settled += double(plain.Settled());
            const auto referenceBegin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(Reference().ShortestPath({{pair.from, 0}}, {{pair.to, 0}}));
            referenceMs += Since(referenceBegin);
            referenceSettled += double(Reference().Settled());
            ++queries;
        }
    }
    const double n = double(std::max<int64_t>(queries, 1));
    state.SetLabel("found " + std::to_string(queries - wrong) + "/" + std::to_string(queries));
    state.counters["wrong"] = double(wrong);
    state.counters["ms_per_query"] = ms / n;
    state.counters["settled"] = settled / n;
    state.counters["us_per_settled"] = settled > 0 ? 1000.0 * ms / settled : 0.0;
    state.counters["arcs"] = double(plain.ArcCount());
    // The reference on the same pairs, each right after the plain search.
    state.counters["reference_ms"] = referenceMs / n;
    state.counters["reference_us_per_settled_over_plain"] =
        settled > 0 && referenceSettled > 0 && ms > 0
            ? (referenceMs / referenceSettled) / (ms / settled)
            : 0.0;
    state.SetItemsProcessed(queries);
}
BENCHMARK(BM_LegPlain)
    ->ArgsProduct({{0, 1, 2}})
    ->ArgNames({"band"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LegExact(benchmark::State& state) {
    RunLegs(state, Exact(static_cast<int32_t>(state.range(1))));
}
BENCHMARK(BM_LegExact)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"band", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LegDefaults(benchmark::State& state) {
    rtg::RouterParameter r;
    r.RoutingMode = static_cast<int32_t>(state.range(1));
    RunLegs(state, r);
}
BENCHMARK(BM_LegDefaults)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"band", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A fresh search of a band is not repeated: more pairs than the seeded ones, for steadier
// medians of the short ones.
constexpr int kFreshPairsPerBand[] = {48, 24, 8};

// Pairs no search of the process has met: their own seed, the bands' distances, none of the
// seeded pairs and none drawn twice, each reached (the plain Dijkstra's cost is the optimum).
class FreshPairs {
public:
    // The pairs of a band's run of a mode, drawn when first asked: the run with the record off
    // and the one with it on take the same pairs.
    const std::vector<Pair>& Of(int band, int mode, int run) {
        std::vector<Pair>& pairs = m_Sets[{band, mode, run}];
        while (pairs.size() < size_t(kFreshPairsPerBand[band])) {
            pairs.push_back(Draw(band));
        }
        return pairs;
    }
    // A pair of the band for filling the record, never one of the measured ones.
    Pair Filler(int band) { return Draw(band); }

private:
    std::mt19937 m_Random{4049};
    std::set<std::pair<uint32_t, uint32_t>> m_Drawn;
    std::map<std::tuple<int, int, int>, std::vector<Pair>> m_Sets;

    Pair Draw(int band) {
        if (m_Drawn.empty()) {
            for (int b = 0; b < kBands; ++b) {
                for (const Pair& seeded : Pairs(b)) {
                    m_Drawn.insert({seeded.from, seeded.to});
                }
            }
        }
        const fixtures::GeneratedNetwork& net = MillionNodes();
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(net.nodes.size() - 1));
        for (uint64_t attempt = 0;; ++attempt) {
            const uint32_t from = pick(m_Random);
            uint32_t to = pick(m_Random);
            // As the seeded pairs: a near node now and then, or local pairs are rare.
            if (attempt % 3 == 0) {
                to = std::min<uint32_t>(uint32_t(net.nodes.size() - 1), from + 1 + to % 200);
            }
            if (from == to || BandOf(net, from, to) != band || !m_Drawn.insert({from, to}).second) {
                continue;
            }
            const int64_t cost = Plain().Search(from, to);
            if (cost >= 0) {
                return Pair{from, to, cost, 0.0, 0};
            }
        }
    }
};

FreshPairs& Fresh() {
    static FreshPairs fresh;
    return fresh;
}

// Searches other regional and country-wide pairs under the parameters set until the record
// takes no more (or kMostFillers searches): how many it took.
int FillRecord() {
    constexpr int kMostFillers = 64;
    rtg::CRouterImpl& router = Router();
    const fixtures::GeneratedNetwork& net = MillionNodes();
    int searches = 0;
    while (searches < kMostFillers && !router.LegExpansions().Full()) {
        const Pair pair = Fresh().Filler(1 + searches % 2);
        const rtg::Continuation none;
        rtg::CEngineRoute leg;
        router.Calc1To1Intern(none, NodeWaypoint(net.nodes[pair.from], 0), none,
                              NodeWaypoint(net.nodes[pair.to], 2), leg, {});
        ++searches;
    }
    return searches;
}

// Fresh pairs in the kinds the record serves: the record off (record:0), on and full of other
// pairs (record:1), on and emptied before the run, recording the pairs as they come (record:2).
void BM_LegFresh(benchmark::State& state) {
    Files();
    const int band = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const int64_t record = state.range(2);
    static std::map<std::tuple<int, int, int64_t>, int> runs;
    const int run = runs[{band, mode, record}]++;
    const std::vector<Pair>& pairs = Fresh().Of(band, mode, run);
    rtg::CRouterImpl& router = Router();
    if (router.SetParams(Exact(mode)) != 0) {
        state.SkipWithError("no parameters");
        return;
    }
    rtg::LegExpansionMemo& memo = router.LegExpansions();
    const bool replays = memo.Replays();
    memo.SetReplays(record != 0);
    if (record == 2) {
        memo.Forget();
    }
    state.counters["fill_searches"] = record == 1 ? double(FillRecord()) : 0.0;
    state.counters["record_full"] = memo.Full() ? 1.0 : 0.0;
    // The pairs whose settled nodes or heap pops differ from their first search (under
    // another record row): the record must not change them.
    static std::map<std::tuple<int, int, int>, std::vector<std::pair<double, double>>> first;
    std::vector<std::pair<double, double>> counts;
    MeasureLegs(state, pairs, &counts);
    counts.resize(pairs.size(), {-1.0, -1.0});
    auto [known, fresh] = first.try_emplace({band, mode, run}, counts);
    int unlike = 0;
    for (size_t k = 0; !fresh && k < counts.size(); ++k) {
        unlike += counts[k] != known->second[k] ? 1 : 0;
    }
    state.counters["unlike_first"] = double(unlike);
    state.counters["record_mb"] = double(memo.MemoryBytes()) / double(1 << 20);
    memo.SetReplays(replays);
}
BENCHMARK(BM_LegFresh)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 4, 5}, {0, 1, 2}})
    ->ArgNames({"band", "mode", "record"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Start and destination at one node: agency reset, heaps, seeding and the first pop.
void BM_EmptySearch(benchmark::State& state) {
    Files();
    rtg::CRouterImpl& router = Router();
    router.SetParams(Exact(1));
    const CLinkDesc start = NodeWaypoint(MillionNodes().nodes[1234], 0);
    const CLinkDesc destination = NodeWaypoint(MillionNodes().nodes[1234], 2);
    const rtg::Continuation none;
    for (auto _ : state) {
        rtg::CEngineRoute leg;
        benchmark::DoNotOptimize(router.Calc1To1Intern(none, start, none, destination, leg, {}));
    }
}
BENCHMARK(BM_EmptySearch)->Unit(benchmark::kMicrosecond);

// The default parameter set on the same nodes with main roads that form a connected grid
// (classes 0 to 3 never left out, closed or one-way), as the levelling scopes expect of a
// country's roads: found/total per band and the cost over that network's optimum (mean,
// 99th percentile, maximum, in percent) on the same pairs of node numbers. Registered last:
// its files become the current map data set, which the benchmarks above do not expect.
void BM_LegDefaultsOpenMainRoads(benchmark::State& state) {
    const fixtures::GeneratedNetwork& net = benchnet::MillionNodesOpenMainRoads();
    benchnet::FilesOpenMainRoads();
    static fixtures::ReferenceDijkstra reference(net, rtgtest::ReferenceOf(Exact(0)), false);
    rtg::CRouterImpl& router = benchnet::RouterOpenMainRoads();
    static const bool taken = [&router] {
        router.TakeCountryData();
        return true;
    }();
    (void)taken;
    rtg::RouterParameter parameters;
    parameters.RoutingMode = static_cast<int32_t>(state.range(1));
    if (router.SetParams(parameters) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    std::vector<double> over;
    double ms = 0;
    double settled = 0;
    int64_t queries = 0;
    int64_t unreachable = 0;
    for (auto _ : state) {
        for (const Pair& pair : Pairs(static_cast<int>(state.range(0)))) {
            const fixtures::ReferencePath optimum =
                reference.ShortestPath({{pair.from, 0}}, {{pair.to, 0}});
            if (!optimum.found) {
                ++unreachable;
                continue;
            }
            const CLinkDesc start = NodeWaypoint(net.nodes[pair.from], 0);
            const CLinkDesc destination = NodeWaypoint(net.nodes[pair.to], 2);
            const rtg::Continuation none;
            rtg::CEngineRoute leg;
            const auto begin = std::chrono::steady_clock::now();
            const int32_t result = router.Calc1To1Intern(none, start, none, destination, leg, {});
            const double took = Since(begin);
            ++queries;
            if (result != 0) {
                continue;
            }
            ms += took;
            settled += router.LastLegStatistics().expandedNodes;
            over.push_back(100.0 * double(RouteCost(leg) - optimum.cost) /
                           double(std::max<int64_t>(optimum.cost, 1)));
        }
    }
    const auto found = static_cast<int64_t>(over.size());
    state.SetLabel("found " + std::to_string(found) + "/" + std::to_string(queries));
    state.counters["found"] = double(found);
    state.counters["failed"] = double(queries - found);
    state.counters["unreachable"] = double(unreachable);
    if (found == 0) {
        return;
    }
    state.counters["ms_per_query"] = ms / double(found);
    state.counters["settled"] = settled / double(found);
    std::sort(over.begin(), over.end());
    double mean = 0;
    for (const double o : over) {
        mean += o;
    }
    state.counters["over_mean_pct"] = mean / double(over.size());
    state.counters["over_median_pct"] = over[over.size() / 2];
    state.counters["over_p99_pct"] = over[std::min(over.size() - 1, over.size() * 99 / 100)];
    state.counters["over_max_pct"] = over.back();
}
BENCHMARK(BM_LegDefaultsOpenMainRoads)
    ->ArgsProduct({{0, 1, 2}, {0, 5}})
    ->ArgNames({"band", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
