// The geo search over a square map of side x side tiles, each tile holding M = 8 short lines,
// 8 points and one piece of a street that runs along its whole row: a form search over the
// whole map for points, for plain line handles and for merged streets, and a nearest search
// at the map's centre and from outside the map. items_per_second counts searches.

#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/GeoMapWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Shared writes and opens one map per side length, described by BenchMap, and keeps it until the
// program ends, so all benchmarks of that size search the same open map. FormSearch and Nearest
// fetch this fixture, create a search over its single data access and repeat one query in the
// timed loop. The small functions below them only choose the kind of object and, for the nearest
// search, the point. The result count is read after the loop and reported as a counter.
constexpr int32_t kLinesPerTile = 8;
constexpr int32_t kPointsPerTile = 8;
constexpr uint16_t kFirstTile = 100;
// Width of a tile in map units. Positions inside a tile run from 0 to 254, so 254 in one tile is
// the same place as 0 in the next.
constexpr int32_t kTile = 254;

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

geofixture::MapDescription BenchMap(uint16_t side) {
    geofixture::MapDescription description;
    description.dataSetId = 1;
    for (uint16_t c = 0; c < side; ++c) {
        for (uint16_t r = 0; r < side; ++r) {
            geofixture::TileDescription tile{static_cast<uint16_t>(kFirstTile + c),
                                             static_cast<uint16_t>(kFirstTile + r)};
            // Inner pieces span the full tile width and meet their neighbours at the border,
            // always at height 127; a gap there would break up the street. Only the outer ends
            // stop short, at 10 in the first column and 240 in the last.
            const uint8_t from = c == 0 ? 10 : 0;
            const uint8_t to = c + 1 == side ? 240 : 254;
            tile.lines.push_back({2, {{from, 127}, {to, 127}}});
            for (int32_t i = 0; i < kLinesPerTile; ++i) {
                // The lines start at heights 10, 35 and so on up to 185, and rise by 5 in the
                // middle. The nearest ones, at 110 to 115 and from 135, do not touch the street at
                // 127.
                const uint8_t y = static_cast<uint8_t>(10 + 25 * i);
                tile.lines.push_back({1, {{20, y}, {60, static_cast<uint8_t>(y + 5)}, {120, y}}});
            }
            for (int32_t i = 0; i < kPointsPerTile; ++i) {
                // The points fall along a diagonal from 15, 200 to 211, 60, so all of them stay
                // inside the tile. The names repeat in every tile.
                tile.points.push_back({1, "Place" + std::to_string(i),
                                       static_cast<uint8_t>(15 + 28 * i),
                                       static_cast<uint8_t>(200 - 20 * i)});
            }
            description.tiles.push_back(std::move(tile));
        }
    }
    return description;
}

// The scratch folder is the first member and so the last to be destroyed, after the cache and the
// data access that use its files.
struct Fixture {
    ScratchFolder scratch{"geosearch-bench"};
    std::string folder = scratch.Path();
    std::unique_ptr<FileCache> cache;
    std::unique_ptr<CDataAccess> access;
    CDataAccess* list[1] = {};
    double whole[4] = {};
    qorlib::CPointF centre;

    explicit Fixture(uint16_t side) {
        PlatformContext::Set(1);
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        if (geofixture::WriteMap(*cache, Wide(folder + "/map.lv1"), BenchMap(side)) != 0) {
            std::fprintf(stderr, "the benchmark map cannot be written\n");
            std::abort();
        }
        access = std::make_unique<CDataAccess>(0, cache.get());
        if (access->Open(Wide(folder + "/map.lv1")) != 0) {
            std::fprintf(stderr, "the benchmark map cannot be opened\n");
            std::abort();
        }
        list[0] = access.get();
        // For side 4 the map runs from 100 * 254 = 25400 to 104 * 254 = 26416 on both axes.
        const double low = kFirstTile * kTile;
        const double high = (kFirstTile + side) * kTile;
        // Two opposite corners: low, high and then high, low.
        whole[0] = low;
        whole[1] = high;
        whole[2] = high;
        whole[3] = low;
        // With an even side the exact middle is a corner shared by four tiles. The offset moves
        // the point into one of them: for side 4 from 25908 to 25911, 25915, which is 3, 7 inside
        // tile 102, 102.
        centre = {(low + high) / 2 + 3, (low + high) / 2 + 7};
    }
    ~Fixture() {
        // The data access was created with a pointer to the cache, so it is closed and released
        // before the cache goes.
        access->Close();
        access.reset();
        cache.reset();
    }
};

Fixture& Shared(uint16_t side) {
    static std::map<uint16_t, std::unique_ptr<Fixture>> fixtures;
    // The lookup inserts a null pointer for a side not seen before, which the next step replaces
    // with a fixture.
    auto& fixture = fixtures[side];
    if (!fixture) {
        fixture = std::make_unique<Fixture>(side);
    }
    return *fixture;
}

void FormSearch(benchmark::State& state, int32_t kind, int32_t form) {
    Fixture& fixture = Shared(static_cast<uint16_t>(state.range(0)));
    CGeoSearch search(fixture.list, 1);
    // The result list is made once and reused by all iterations, so its construction is not timed.
    GeoResultList result(kind, form);
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.FormSearch(geosearch::kFormRectangle, 0, 15, result,
                                                   fixture.whole, nullptr, 0, false, 1));
    }
    state.counters["results"] = result.GetCount();
    state.SetItemsProcessed(state.iterations());
}

void BM_FormSearchPoints(benchmark::State& state) {
    FormSearch(state, geosearch::kPoints, geosearch::kPointHandles);
}
BENCHMARK(BM_FormSearchPoints)->Arg(4)->Arg(16);

void BM_FormSearchLines(benchmark::State& state) {
    FormSearch(state, geosearch::kLines, geosearch::kLineHandles);
}
BENCHMARK(BM_FormSearchLines)->Arg(4)->Arg(16);

void BM_FormSearchStreets(benchmark::State& state) {
    FormSearch(state, geosearch::kStreets, geosearch::kStreets);
}
BENCHMARK(BM_FormSearchStreets)->Arg(4)->Arg(16);

void Nearest(benchmark::State& state, qorlib::CPointF point, int32_t kind) {
    Fixture& fixture = Shared(static_cast<uint16_t>(state.range(0)));
    CGeoSearch search(fixture.list, 1);
    // Points are asked for as handles; any other kind serves as its own result form, as with the
    // streets here.
    GeoResultList result(kind, kind == geosearch::kPoints ? geosearch::kPointHandles : kind);
    std::vector<double> distances;
    for (auto _ : state) {
        search.NearestSearch(&point, 0, 15, 1, 5, result, distances, false, false, 0, 1, nullptr);
        benchmark::DoNotOptimize(distances.data());
    }
    state.counters["results"] = result.GetCount();
    state.SetItemsProcessed(state.iterations());
}

void BM_NearestPointsAtCentre(benchmark::State& state) {
    // Asking for the centre already builds the map if needed; Nearest then finds the same fixture.
    Nearest(state, Shared(static_cast<uint16_t>(state.range(0))).centre, geosearch::kPoints);
}
BENCHMARK(BM_NearestPointsAtCentre)->Arg(4)->Arg(16);

void BM_NearestPointsOutside(benchmark::State& state) {
    // The map starts at 25400, so this point lies 24,400 units before it on both axes, for either
    // side length.
    Nearest(state, {1000.0, 1000.0}, geosearch::kPoints);
}
BENCHMARK(BM_NearestPointsOutside)->Arg(4)->Arg(16);

void BM_NearestStreetsAtCentre(benchmark::State& state) {
    Nearest(state, Shared(static_cast<uint16_t>(state.range(0))).centre, geosearch::kStreets);
}
BENCHMARK(BM_NearestStreetsAtCentre)->Arg(4)->Arg(16);

} // namespace
