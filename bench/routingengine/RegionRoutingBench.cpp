// Routing on the generated region (testing/builders/RegionMap.h, the country size unless
// CARTAVION_REGION_SIZE=small): its two countries' routing files opened as the routing map data
// set, as a map folder is. One-to-one searches on seeded pairs of network nodes in three bands
// of straight-line distance (local below 5 km, regional 5 to 20 km, across above 20 km; twelve
// pairs each) with exact settings (levelling off) in each search kind (modes 0 to 5: UNI, BI,
// ASTAR, BISTAR, KSTAR, KBISTAR) and with the default parameter set in modes 0 and 5; per kind
// and band: found/total in the label, milliseconds per query, settled nodes and microseconds
// per settled node over the searches that found a route, the failed searches' count and time
// apart, and the cost over the exact UNI cost of the same pair (mean, minimum, median and
// maximum, in percent).
// Then matrices: rows of one start against 100 seeded destinations, mode 0 with exact
// settings, 10 rows (a small matrix) and 100 rows (the 100 x 100 matrix); per row
// milliseconds, settled nodes, the answered cells and the process's peak resident size while
// the matrix ran and a digest of its cells; beside them a textbook one-to-all
// Dijkstra over a prebuilt adjacency of the same links from the same starts, with the matrix's
// time over theirs. The region is
// written once per build folder (testing/builders/RegionMapCache.h) and opened once, outside the
// timed loops.

#include "bench/routingengine/MatrixCellDigest.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/OneToManySearch.h"
#include "testing/BuildPaths.h"
#include "testing/builders/RegionMapCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Node {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint16_t index = 0;
    int32_t x = 0;
    int32_t y = 0;
};

constexpr int kBands = 3;
constexpr int kPairsPerBand = 12;
constexpr double kBandLimits[kBands + 1] = {0.0, 5000.0, 20000.0, 1e12};
constexpr uint32_t kDestinations = 100;

// The region's routing files as the routing map data set, and a router over them. Never
// destroyed: the router reads the set until the program ends.
struct RegionNetwork {
    mapfixture::CachedRegion& region =
        mapfixture::TheCachedRegion(fixtures::FromProgramFolder(CARTAVION_BENCH_REGION_DIR));
    CDataAccessManager_Impl manager{WideString::FromUtf8(region.File("none.ini").c_str())};
    RtgMapData set{RtgMapData::modeRoutingOnly};
    rtg::CRouterImpl router;
    std::vector<Node> nodes;

    RegionNetwork() {
        if (set.Open(&manager, WideString::FromUtf8(region.Folder().c_str())) != 0) {
            throw std::runtime_error("the region's routing files do not open");
        }
        router.Init(&set);
        router.TakeCountryData();
        for (const mapfixture::BuiltCountry& country : region.written.map.countries) {
            for (const mapfixture::BuiltNode& node : country.nodes) {
                nodes.push_back({country.code, node.tile, node.index, node.x, node.y});
            }
        }
        std::fprintf(stderr, "%s; %zu routing nodes\n", region.Describe().c_str(), nodes.size());
    }
};

RegionNetwork& Network() {
    static auto* network = new RegionNetwork;
    return *network;
}

double Metres(const Node& a, const Node& b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y) *
           mapfixture::kRegionMapOptions.lengthScale;
}

double Since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// The processor time this thread has taken, in milliseconds: on a busy machine the figure
// that other processes' share of the cores leaves alone.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A waypoint on one network node, its link point on the node.
CLinkDesc NodeWaypoint(const Node& node, int32_t type) {
    CLinkDesc waypoint;
    waypoint.m_nWaypointType = type;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(node.x), double(node.y)});
    return waypoint;
}

// Parameters that give the exact optimum: levelling off.
rtg::RouterParameter Exact(int32_t mode) {
    rtg::RouterParameter r;
    r.RoutingMode = mode;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    return r;
}

int64_t RouteCost(const rtg::CEngineRoute& leg) {
    int64_t sum = leg.m_RouteLinks[0].approachCost + leg.m_RouteLinks[1].approachCost;
    for (const rtg::CRouteSegment& s : leg.m_pSegments) {
        sum += s.cost;
    }
    return sum;
}

struct Pair {
    uint32_t from = 0;
    uint32_t to = 0;
    int64_t optimum = -1; // the exact mode-0 cost; -1 where that search found no route
};

// The seeded pairs of a band; a near destination now and then, as uniform pairs are rarely
// local.
std::vector<Pair>& Pairs(int band) {
    static std::vector<std::vector<Pair>> bands = [] {
        const std::vector<Node>& nodes = Network().nodes;
        std::vector<std::vector<Pair>> out(kBands);
        std::mt19937 random(2026);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(nodes.size() - 1));
        for (int attempt = 0; attempt < 200000; ++attempt) {
            const uint32_t from = pick(random);
            uint32_t to = pick(random);
            if (attempt % 3 == 0) {
                to = std::min<uint32_t>(uint32_t(nodes.size() - 1), from + 1 + to % 400);
            }
            const double metres = Metres(nodes[from], nodes[to]);
            int b = 0;
            while (b < kBands && metres >= kBandLimits[b + 1]) {
                ++b;
            }
            if (from != to && out[size_t(b)].size() < size_t(kPairsPerBand)) {
                out[size_t(b)].push_back({from, to});
            }
        }
        return out;
    }();
    return bands[size_t(band)];
}

struct LegRun {
    int64_t found = 0;
    int64_t failed = 0;
    double ms = 0;
    double failedMs = 0;
    double settled = 0;
    std::vector<double> over;
};

void RunLegs(benchmark::State& state, const rtg::RouterParameter& parameters, bool exactMode0) {
    RegionNetwork& net = Network();
    std::vector<Pair>& pairs = Pairs(int(state.range(0)));
    if (net.router.SetParams(parameters) != 0 || pairs.empty()) {
        state.SkipWithError("parameters refused or no pairs in the band");
        return;
    }
    LegRun run;
    for (auto _ : state) {
        for (Pair& pair : pairs) {
            const CLinkDesc start = NodeWaypoint(net.nodes[pair.from], 0);
            const CLinkDesc destination = NodeWaypoint(net.nodes[pair.to], 2);
            const rtg::Continuation none;
            rtg::CEngineRoute leg;
            const auto begin = std::chrono::steady_clock::now();
            const int32_t result =
                net.router.Calc1To1Intern(none, start, none, destination, leg, {});
            const double ms = Since(begin);
            // A failed search is counted apart, never timed as one that answered.
            if (result != 0) {
                ++run.failed;
                run.failedMs += ms;
                continue;
            }
            ++run.found;
            run.ms += ms;
            run.settled += double(net.router.LastLegStatistics().expandedNodes);
            const int64_t cost = RouteCost(leg);
            if (exactMode0) {
                pair.optimum = cost;
            } else if (pair.optimum > 0) {
                run.over.push_back(100.0 * double(cost - pair.optimum) / double(pair.optimum));
            }
        }
    }
    state.SetLabel("found " + std::to_string(run.found) + "/" +
                   std::to_string(run.found + run.failed));
    state.counters["failed"] = double(run.failed);
    state.counters["failed_ms"] = run.failed > 0 ? run.failedMs / double(run.failed) : 0.0;
    if (run.found > 0) {
        state.counters["ms_per_query"] = run.ms / double(run.found);
        state.counters["settled"] = run.settled / double(run.found);
        state.counters["us_per_settled"] = run.settled > 0 ? 1000.0 * run.ms / run.settled : 0.0;
    }
    if (!run.over.empty()) {
        std::vector<double> over = run.over;
        std::sort(over.begin(), over.end());
        double mean = 0;
        for (const double o : over) {
            mean += o;
        }
        const size_t n = over.size();
        state.counters["over_mean_pct"] = mean / double(n);
        state.counters["over_min_pct"] = over.front();
        state.counters["over_median_pct"] =
            n % 2 == 1 ? over[n / 2] : (over[n / 2 - 1] + over[n / 2]) / 2.0;
        state.counters["over_max_pct"] = over.back();
    }
    state.SetItemsProcessed(run.found + run.failed);
}

// Exact mode 0 first: its costs are the ones the defaults are compared with.
void BM_RegionLegExact(benchmark::State& state) {
    const auto mode = int32_t(state.range(1));
    RunLegs(state, Exact(mode), mode == 0);
}
BENCHMARK(BM_RegionLegExact)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"band", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RegionLegDefaults(benchmark::State& state) {
    rtg::RouterParameter parameters;
    parameters.RoutingMode = int32_t(state.range(1));
    RunLegs(state, parameters, false);
}
BENCHMARK(BM_RegionLegDefaults)
    ->ArgsProduct({{0, 1, 2}, {0, 5}})
    ->ArgNames({"band", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A textbook Dijkstra over an adjacency of the same links, built once: each link read through
// the network access, an arc per direction it is open in for cars, priced as its straight
// length at its speed; the nodes of the two countries at one position (the border) joined at
// no cost. Its weights are not the engine's, but a search from a start to the whole network
// settles every node it reaches whatever the weights, so its time is the plain figure the
// engine's rows compare with.
class PlainDijkstra {
public:
    explicit PlainDijkstra(RegionNetwork& net) {
        std::unordered_map<uint64_t, uint32_t> number;
        std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> at;
        std::vector<std::vector<uint32_t>> tiles;
        for (uint32_t i = 0; i < net.nodes.size(); ++i) {
            const Node& n = net.nodes[i];
            number.emplace(Key(n.country, n.tile, n.index), i);
            at[{n.x, n.y}].push_back(i);
        }
        std::vector<std::pair<uint32_t, Arc>> arcs;
        NetAccess access;
        access.SetMapData(&net.set);
        std::map<std::pair<uint16_t, uint32_t>, bool> seen;
        for (const Node& n : net.nodes) {
            if (seen.emplace(std::pair(n.country, n.tile), true).second) {
                AddTile(access, net, number, n.country, n.tile, arcs);
            }
        }
        for (const auto& [position, same] : at) {
            for (size_t a = 0; a < same.size(); ++a) {
                for (size_t b = 0; b < same.size(); ++b) {
                    if (a != b) {
                        arcs.push_back({same[a], {same[b], 0}});
                    }
                }
            }
        }
        m_first.assign(net.nodes.size() + 1, 0);
        for (const auto& [from, arc] : arcs) {
            ++m_first[from + 1];
        }
        for (size_t i = 1; i < m_first.size(); ++i) {
            m_first[i] += m_first[i - 1];
        }
        m_arcs.resize(arcs.size());
        std::vector<uint32_t> fill(m_first.begin(), m_first.end() - 1);
        for (const auto& [from, arc] : arcs) {
            m_arcs[fill[from]++] = arc;
        }
        m_best.assign(net.nodes.size(), INT64_MAX);
    }

    size_t Arcs() const { return m_arcs.size(); }

    // From the start to every node it reaches; the number of nodes settled.
    uint64_t ToAll(uint32_t start) {
        std::fill(m_best.begin(), m_best.end(), INT64_MAX);
        using Entry = std::pair<int64_t, uint32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        m_best[start] = 0;
        queue.push({0, start});
        uint64_t settled = 0;
        while (!queue.empty()) {
            const auto [cost, node] = queue.top();
            queue.pop();
            if (cost > m_best[node]) {
                continue;
            }
            ++settled;
            for (uint32_t a = m_first[node]; a < m_first[node + 1]; ++a) {
                const Arc& arc = m_arcs[a];
                const int64_t next = cost + arc.price;
                if (next < m_best[arc.to]) {
                    m_best[arc.to] = next;
                    queue.push({next, arc.to});
                }
            }
        }
        return settled;
    }

private:
    struct Arc {
        uint32_t to = 0;
        int32_t price = 0; // milliseconds
    };

    static uint64_t Key(uint16_t country, uint32_t tile, uint16_t index) {
        return uint64_t{country} << 48 | uint64_t{tile} << 16 | index;
    }

    static void AddTile(NetAccess& access, const RegionNetwork& net,
                        const std::unordered_map<uint64_t, uint32_t>& number, uint16_t country,
                        uint32_t tile, std::vector<std::pair<uint32_t, Arc>>& arcs) {
        const auto numberOf = [&](const UniqueGeoID& end, uint32_t& out) {
            CUniqueID id;
            if (access.FindNode(end, id) != 0) {
                return false;
            }
            const auto found = number.find(Key(id.code, id.number, id.index));
            if (found == number.end()) {
                return false;
            }
            out = found->second;
            return true;
        };
        for (uint32_t index = 0; index < 65535; ++index) {
            SegmentInfo info;
            if (access.GetSegmentInfo(CUniqueID(country, tile, uint16_t(index)), info) != 0) {
                break;
            }
            uint32_t a = 0;
            uint32_t b = 0;
            if (!numberOf(info.endA, a) || !numberOf(info.endB, b)) {
                continue;
            }
            const double metres = Metres(net.nodes[a], net.nodes[b]);
            const auto price = int32_t(metres * 3600.0 / std::max<int>(info.speed, 1));
            if ((info.carBlocking & 1) == 0) {
                arcs.push_back({a, {b, price}});
            }
            if ((info.carBlocking & 2) == 0) {
                arcs.push_back({b, {a, price}});
            }
        }
    }

    std::vector<uint32_t> m_first;
    std::vector<Arc> m_arcs;
    std::vector<int64_t> m_best;
};

// The seeded starts and destinations of the matrices.
struct MatrixEnds {
    std::vector<uint32_t> starts;
    std::vector<uint32_t> destinations;
};
MatrixEnds Ends(uint32_t rows) {
    const RegionNetwork& net = Network();
    std::mt19937 random(129);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(net.nodes.size() - 1));
    MatrixEnds ends{std::vector<uint32_t>(rows), std::vector<uint32_t>(kDestinations)};
    for (uint32_t& s : ends.starts) {
        s = pick(random);
    }
    for (uint32_t& d : ends.destinations) {
        d = pick(random);
    }
    return ends;
}

// Sets the process's peak resident size back to its current resident size (Linux's
// clear_refs 5); false where the kernel refuses, and the peak is then the process's own.
bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// The process's peak resident size (VmHWM) in MiB, or 0 when it does not read.
double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

// The matrices' times (wall clock, processor) by their number of rows, for the plain rows from
// the same starts to compare with.
struct MatrixTime {
    double ms = 0;
    double cpuMs = 0;
};
std::map<uint32_t, MatrixTime>& MatrixTimes() {
    static std::map<uint32_t, MatrixTime> times;
    return times;
}

// The matrix of the seeded starts against 100 seeded destinations, forward, mode 0 exact,
// calculated as an application asks for one: the router's matrix call, its rows handed over
// one by one as they are done. A row's time runs from the end of the row before (or the call's
// start) to its delivery; the rows after a failing one are not calculated and count as failed.
void BM_RegionMatrix(benchmark::State& state) {
    RegionNetwork& net = Network();
    const auto rows = uint32_t(state.range(0));
    if (net.router.SetParams(Exact(0)) != 0) {
        state.SkipWithError("parameters refused");
        return;
    }
    rtg::C1ToNRoutingParam forward;
    net.router.Set1ToNParams(&forward);
    const auto [starts, destinations] = Ends(rows);
    double ms = 0;
    double cpuMs = 0;
    double settled = 0;
    int64_t answered = 0;
    int64_t failed = 0;
    int64_t cells = 0;
    benchnet::CellDigest digest;
    // The peak from here on: the open region and what the matrix adds to it.
    const bool reset = ResetPeakResident();
    for (auto _ : state) {
        rtg::CMatrixRequest request;
        request.m_bWithCost = true;
        for (const uint32_t s : starts) {
            request.m_Starts.push_back(NodeWaypoint(net.nodes[s], 0));
        }
        for (const uint32_t d : destinations) {
            request.m_Destinations.push_back(NodeWaypoint(net.nodes[d], 2));
        }
        int64_t delivered = 0;
        const double cpuBegin = ThreadCpuMs();
        auto last = std::chrono::steady_clock::now();
        const rtg::CMatrixRowSink sink(true, [&](const rtg::CMatrixRow& row) {
            ms += Since(last);
            ++delivered;
            settled += double(net.router.OneToMany().statistics.expandedNodes);
            for (const int32_t cost : row.costs) {
                cells += cost >= 0 ? 1 : 0;
            }
            digest.Add(row);
            last = std::chrono::steady_clock::now();
        });
        const int32_t result = net.router.CalcMatrix(&request, &sink, 0);
        cpuMs += ThreadCpuMs() - cpuBegin;
        answered += delivered;
        failed += result != 0 ? int64_t(rows) - delivered : 0;
    }
    if (failed == 0) {
        MatrixTimes()[rows] = {ms, cpuMs};
    }
    state.SetLabel("rows answered " + std::to_string(answered) + "/" +
                   std::to_string(answered + failed));
    state.counters["failed_rows"] = double(failed);
    state.counters["cells_digest"] = digest.Value();
    state.counters["matrix_s"] = ms / 1000.0;
    state.counters["matrix_cpu_s"] = cpuMs / 1000.0;
    // The process's peak resident size while the matrix ran (since the program started where
    // peak_rss_reset is 0).
    state.counters["peak_rss_mb"] = PeakResidentMiB();
    state.counters["peak_rss_reset"] = reset ? 1.0 : 0.0;
    if (answered > 0) {
        state.counters["ms_per_row"] = ms / double(answered);
        state.counters["settled_per_row"] = settled / double(answered);
        state.counters["us_per_settled"] = settled > 0 ? 1000.0 * ms / settled : 0.0;
        state.counters["cells_with_cost_pct"] =
            100.0 * double(cells) / (double(answered) * kDestinations);
    }
    state.SetItemsProcessed(answered + failed);
}
BENCHMARK(BM_RegionMatrix)
    ->Arg(10)
    ->Arg(100)
    ->ArgNames({"rows"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The plain one-to-all Dijkstra from the same starts as the matrices' rows, its adjacency built
// before the timed loop; the matrix of as many rows, run before in the same program, over
// these rows' time (matrix_over_plain_rows, by processor time matrix_over_plain_rows_cpu; 0
// where it did not run or a row failed).
void BM_RegionPlainRows(benchmark::State& state) {
    static PlainDijkstra plain(Network());
    const auto rows = uint32_t(state.range(0));
    const MatrixEnds ends = Ends(rows);
    double ms = 0;
    double cpuMs = 0;
    double settled = 0;
    int64_t searches = 0;
    for (auto _ : state) {
        for (const uint32_t s : ends.starts) {
            const auto begin = std::chrono::steady_clock::now();
            const double cpuBegin = ThreadCpuMs();
            settled += double(plain.ToAll(s));
            cpuMs += ThreadCpuMs() - cpuBegin;
            ms += Since(begin);
            ++searches;
        }
    }
    state.counters["arcs"] = double(plain.Arcs());
    state.counters["rows_s"] = ms / 1000.0;
    state.counters["rows_cpu_s"] = cpuMs / 1000.0;
    const auto matrix = MatrixTimes().find(rows);
    const bool ran = matrix != MatrixTimes().end();
    state.counters["matrix_over_plain_rows"] = ran && ms > 0 ? matrix->second.ms / ms : 0.0;
    state.counters["matrix_over_plain_rows_cpu"] =
        ran && cpuMs > 0 ? matrix->second.cpuMs / cpuMs : 0.0;
    state.counters["ms_per_row"] = ms / double(std::max<int64_t>(searches, 1));
    state.counters["settled_per_row"] = settled / double(std::max<int64_t>(searches, 1));
    state.counters["us_per_settled"] = settled > 0 ? 1000.0 * ms / settled : 0.0;
    state.SetItemsProcessed(searches);
}
BENCHMARK(BM_RegionPlainRows)
    ->Arg(10)
    ->Arg(100)
    ->ArgNames({"rows"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
