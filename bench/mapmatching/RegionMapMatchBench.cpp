// MatchPosition over noisy GPS traces of the generated region (testing/builders/RegionMap.h, the
// country size unless CARTAVION_REGION_SIZE=small) with the road-matching configuration: a town
// trace of about 5 km at 10 m/s along a seeded route through the capital's streets (from its
// centre, never back over a node) and a motorway trace at 30 m/s along the region's longest
// motorway stretch, both at 1 Hz with 5 m noise. The region is written once per build folder
// (testing/builders/RegionMapCache.h); it is opened and the traces are made outside the timed loop;
// each pass matches the whole trace with a fresh matcher. Counters: positions per second, the
// trace's length, and the tiles looked up and links examined per position.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/BuildPaths.h"
#include "testing/MapMatchTestSupport.h"
#include "testing/builders/RegionMapCache.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

struct RegionSet {
    mapfixture::CachedRegion& region =
        mapfixture::TheCachedRegion(fixtures::FromProgramFolder(CARTAVION_BENCH_REGION_DIR));
    CDataAccessManager_Impl manager{WideString::FromUtf8(region.File("none.ini").c_str())};
    RtgMapData set{RtgMapData::modeMapDataWherePresent};

    RegionSet() {
        RtgMapData::SetCurrent(nullptr);
        if (set.Open(&manager, WideString::FromUtf8(region.Root().c_str())) != 0) {
            throw std::runtime_error("the region does not open as the map data set");
        }
        std::fprintf(stderr, "%s\n", region.Describe().c_str());
    }
    ~RegionSet() { RtgMapData::SetCurrent(nullptr); }
    RegionSet(const RegionSet&) = delete;
    RegionSet& operator=(const RegionSet&) = delete;
};

RegionSet& Set() {
    static RegionSet set;
    return set;
}

double Metres(std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b) {
    return std::hypot(double(a.first) - b.first, double(a.second) - b.second) *
           mapfixture::kRegionMapOptions.lengthScale;
}

struct Path {
    std::vector<uint32_t> keys; // sketch node keys
    double metres = 0;
};

// A seeded walk through the capital's streets from the node nearest its centre: at each node
// one of the streets not yet walked, until the length is reached or the walk is stuck.
Path CapitalRoute(const mapfixture::CachedRegion& region, double length) {
    const mapfixture::Region& map = region.Map();
    std::map<uint32_t, std::vector<uint32_t>> next;
    for (const mapfixture::SketchWay& way : map.sketch.ways) {
        if (way.town != map.capital || way.roadClass == mapfixture::RoadClass::Ferry) {
            continue;
        }
        const std::vector<uint32_t> keys = mapfixture::SketchNodeKeys(way.nodes);
        for (size_t i = 1; i < keys.size(); ++i) {
            next[keys[i - 1]].push_back(keys[i]);
            next[keys[i]].push_back(keys[i - 1]);
        }
    }
    if (next.empty()) {
        return {};
    }
    const auto centre = map.towns.front().at;
    uint32_t at = next.begin()->first;
    for (const auto& [key, unused] : next) {
        if (Metres(region.Grid(key), centre) < Metres(region.Grid(at), centre)) {
            at = key;
        }
    }
    std::mt19937 random(94);
    std::set<uint32_t> seen{at};
    Path path{{at}, 0};
    while (path.metres < length) {
        std::vector<uint32_t> open;
        for (const uint32_t n : next[at]) {
            if (!seen.contains(n)) {
                open.push_back(n);
            }
        }
        if (open.empty()) {
            break;
        }
        const uint32_t to = open[random() % open.size()];
        path.metres += Metres(region.Grid(at), region.Grid(to));
        path.keys.push_back(to);
        seen.insert(to);
        at = to;
    }
    return path;
}

// The motorway way with the most nodes.
Path MotorwayRoute(const mapfixture::CachedRegion& region) {
    Path best;
    for (const mapfixture::SketchWay& way : region.Map().sketch.ways) {
        if (way.roadClass != mapfixture::RoadClass::Motorway || way.ramp) {
            continue;
        }
        const std::vector<uint32_t> keys = mapfixture::SketchNodeKeys(way.nodes);
        if (keys.size() > best.keys.size()) {
            best = {keys, 0};
        }
    }
    for (size_t i = 1; i < best.keys.size(); ++i) {
        best.metres += Metres(region.Grid(best.keys[i - 1]), region.Grid(best.keys[i]));
    }
    return best;
}

gpstrace::Trace MakeTrace(const mapfixture::CachedRegion& region, const Path& path, double speed) {
    std::vector<UniqueGeoID> ids;
    const mapfixture::Sketch& sketch = region.Map().sketch;
    for (const uint32_t key : path.keys) {
        const auto [x, y] = region.Grid(key);
        const mapfixture::SketchNode& node = *region.nodesByKey.at(key);
        ids.push_back(mmtest::TestMap::KeyAt(sketch.CountryOfColumn(node.column)->code, x, y));
    }
    gpstrace::Options options;
    options.speed = speed;
    options.positionNoise = 5.0;
    options.headingNoise = 3.0;
    options.seed = 94;
    return gpstrace::Generate(ids, options);
}

void MatchTrace(benchmark::State& state, const Path& path, double speed) {
    RegionSet& set = Set();
    const gpstrace::Trace trace = MakeTrace(set.region, path, speed);
    if (trace.fixes.empty()) {
        state.SkipWithError("no trace");
        return;
    }
    std::vector<MapMatcherInput> inputs;
    for (const gpstrace::Fix& fix : trace.fixes) {
        inputs.push_back(mmtest::InputOf(fix));
    }
    const MapMatcherConfig config = RoadMatchingConfig();
    MapMatcherOutput output;
    size_t positions = 0;
    size_t tiles = 0;
    size_t links = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto matcher = std::make_unique<mapmatch::MapMatcherImpl>();
        matcher->Init(&set.set, &config);
        state.ResumeTiming();
        for (const MapMatcherInput& input : inputs) {
            benchmark::DoNotOptimize(matcher->MatchPosition(input, output));
        }
        state.PauseTiming();
        positions += inputs.size();
        tiles += matcher->TileLookups();
        links += matcher->ExaminedLinks();
        matcher.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(positions));
    const double perPosition = positions > 0 ? 1.0 / static_cast<double>(positions) : 0.0;
    state.counters["trace_km"] = path.metres / 1000.0;
    state.counters["fixes"] = double(inputs.size());
    state.counters["tiles_per_position"] = static_cast<double>(tiles) * perPosition;
    state.counters["links_per_position"] = static_cast<double>(links) * perPosition;
}

void BM_RegionMatchTown(benchmark::State& state) {
    MatchTrace(state, CapitalRoute(Set().region, 5000.0), 10.0);
}
void BM_RegionMatchMotorway(benchmark::State& state) {
    MatchTrace(state, MotorwayRoute(Set().region), 30.0);
}

BENCHMARK(BM_RegionMatchTown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionMatchMotorway)->Unit(benchmark::kMillisecond);

} // namespace
