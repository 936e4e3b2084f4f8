// The raster database's hot paths: converting a raster list of 100,000 lines (time, file size
// and the block cache's hit rate with its 4 slots while the records go in) and 1,000 range
// queries on the compacted file. The list is seeded random tiles of a 1000 x 1000 grid over
// 14 categories, written once outside the timed loop.
#include "rasterviewer/model/RasterListConversion.h"
#include "rasterviewer/storage/RasterRangePredicate.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/GridTransform.h"
#include "testing/writers/FixtureBytes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kLines = 100000;

const ScratchFolder& Folder() {
    static const ScratchFolder folder("rvbench");
    return folder;
}

// The lambda runs on the first call alone; later calls return the stored path, so both converting
// benchmarks read the same list. The fixed seed makes the list repeatable from run to run.
const std::string& ListPath() {
    static const std::string path = [] {
        std::mt19937 random(104);
        std::uniform_int_distribution<int32_t> cell(0, 999);
        std::uniform_int_distribution<int32_t> category(1, 14);
        std::string text;
        for (int i = 0; i < kLines; ++i) {
            // Cells 3 and 7 for tile 0 give the line "tiles/t0.png,3000,8000,4000,7000," plus a
            // category: left, top, right, bottom, with y growing upwards. Two lines may draw the
            // same cell, but the index keeps their names distinct.
            const int32_t x = cell(random) * 1000;
            const int32_t y = cell(random) * 1000;
            text += "tiles/t" + std::to_string(i) + ".png," + std::to_string(x) + "," +
                    std::to_string(y + 1000) + "," + std::to_string(x + 1000) + "," +
                    std::to_string(y) + "," + std::to_string(category(random)) + "\n";
        }
        const std::string file = Folder().File("list.txt");
        fixtures::WriteFileBytes(file, {text.begin(), text.end()});
        return file;
    }();
    return path;
}

void BM_ConvertList(benchmark::State& state) {
    testing_fakes::GridTransform transform;
    const std::string database = Folder().File("bench.rvDB");
    for (auto _ : state) {
        ExtBSTR log;
        const HRESULT hr = rasterviewer::ConvertRasterList(ListPath(), database, cfMERCATOR,
                                                           &transform, ExtBSTR(u"/tiles"), log);
        // Anything other than S_OK ends the run, including other success codes, so a partly
        // successful conversion is not reported as a timing.
        if (hr != S_OK) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(database));
}
BENCHMARK(BM_ConvertList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The records go in as the conversion inserts them; the counters are the cache's.
void BM_CacheHitRateWhileInserting(benchmark::State& state) {
    // Seed and order of draws (x, y, category) match those in ListPath, so the records equal the
    // list's lines. This holds for the first pass, since the generator is not reseeded between
    // passes; the benchmark is fixed at one iteration.
    std::mt19937 random(104);
    std::uniform_int_distribution<int32_t> cell(0, 999);
    std::uniform_int_distribution<int32_t> category(1, 14);
    double rate = 0;
    for (auto _ : state) {
        rasterviewer::GeoTable table;
        // The extent covers the grid exactly: the highest cell, 999, ends at 999 * 1000 + 1000 =
        // 1000000.
        table.Create(Folder().File("hits.rvDB"), {0, 1000000, 1000000, 0}, 131072, {});
        for (int i = 0; i < kLines; ++i) {
            const int32_t x = cell(random) * 1000;
            const int32_t y = cell(random) * 1000;
            rasterviewer::RasterRecord record;
            record.SetCategory(category(random));
            record.SetRect({x, y + 1000, x + 1000, y});
            record.SetName("tiles/t" + std::to_string(i) + ".png");
            table.Insert(record);
        }
        const auto hits = static_cast<double>(table.Cache()->Hits());
        // The hits are already a double, so this is no integer division: 3 hits and 1 miss give
        // 0.75.
        rate = hits / (hits + static_cast<double>(table.Cache()->Misses()));
        table.Close();
    }
    state.counters["hit_rate"] = rate;
}
BENCHMARK(BM_CacheHitRateWhileInserting)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RangeQueries(benchmark::State& state) {
    testing_fakes::GridTransform transform;
    const std::string database = Folder().File("query.rvDB");
    ExtBSTR log;
    if (rasterviewer::ConvertRasterList(ListPath(), database, cfMERCATOR, &transform,
                                        ExtBSTR(u"/tiles"), log) != S_OK) {
        state.SkipWithError("the conversion failed");
        return;
    }
    rasterviewer::GeoTable table;
    table.Open(database, 0);
    std::mt19937 random(7);
    // The corner stops at 950000 because the search rectangle adds 50000 on each axis, which keeps
    // it inside the 1000000 grid. Such a rectangle covers 1/400 of the area, about 250 tiles, or
    // some 18 of one category.
    std::uniform_int_distribution<int32_t> corner(0, 950000);
    std::uniform_int_distribution<int32_t> category(1, 14);
    int64_t records = 0;
    for (auto _ : state) {
        for (int q = 0; q < 1000; ++q) {
            const int32_t x = corner(random);
            const int32_t y = corner(random);
            const int32_t k = category(random);
            rasterviewer::RasterRangePredicate search({&table}, {{x, y + 50000}, {x + 50000, y}},
                                                      geoquery::tokRECTANGLE, k, k, false, 1);
            search.Reset();
            rasterviewer::RasterRecord record;
            while (search.FetchNext(record)) {
                ++records;
            }
        }
    }
    benchmark::DoNotOptimize(records);
    // An item here is a query, not a fetched record, so the rate does not depend on how many tiles
    // the rectangles happen to hit.
    state.SetItemsProcessed(state.iterations() * 1000);
    table.Close();
}
BENCHMARK(BM_RangeQueries)->Unit(benchmark::kMillisecond);

} // namespace
