// Reverse locating on the sample map's drawing (built near the equator, where the linker takes
// coordinates): Locate for 1000 seeded random points around the map's roads. Reports the
// median and the 95th percentile of one point's time and how many linking passes the points
// needed (passes counted once, outside the timed loop).

#include <benchmark/benchmark.h>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/reverse/ReverseLinker.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// Passed to both BuildMap and GridPosition; with differing options the random points would not lie
// around the built roads.
constexpr mapfixture::BuildOptions kLinkable{.originColumn = 16384, .originRow = 16384};
constexpr int kPoints = 1000;

// Writes the map and draws the points. The folder is declared before the manager, whose path lies
// in it, and so outlives it.
struct SampleMapFolder {
    ScratchFolder folder{"reverse-bench"};
    std::unique_ptr<CDataAccessManager_Impl> manager;
    std::vector<std::pair<double, double>> points;

    SampleMapFolder()
        : manager(std::make_unique<CDataAccessManager_Impl>(
              WideString::FromUtf8(folder.File("none.ini").c_str()))) {
        SetReverseLocatingDataAccess(manager.get());
        const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(sketch, folder.Path() + "/", *manager->GetFileCache(), kLinkable);
        // Starting from the opposite extremes lets the first node set all four bounds. The sketch
        // needs at least one node, as the distributions require a lower bound not above the upper.
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        int32_t bottom = INT32_MAX;
        int32_t top = INT32_MIN;
        for (const mapfixture::SketchNode& node : sketch.nodes) {
            const auto [x, y] = mapfixture::GridPosition(sketch, node, kLinkable);
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
        std::mt19937 random(52);
        std::uniform_real_distribution<double> xs(left, right);
        std::uniform_real_distribution<double> ys(bottom, top);
        for (int i = 0; i < kPoints; ++i) {
            // Drawn in its own statement because the evaluation order of function arguments is
            // unspecified; x and y could otherwise swap their random numbers between compilers.
            const double x = xs(random);
            points.emplace_back(x, ys(random));
        }
    }
    // The body runs before the members are destroyed, so the access is unregistered while the
    // manager still exists.
    ~SampleMapFolder() { SetReverseLocatingDataAccess(nullptr); }
};

void BM_LocateRandomPoints(benchmark::State& state) {
    // Declared before the locator, so the locator is destroyed first, while the data access is
    // still registered.
    SampleMapFolder map;
    ReverseLocator locator;
    if (locator.OpenRoutingData(Utf8String::FromUtf8((map.folder.Path() + "/").c_str())) != 0) {
        state.SkipWithError("the sample map does not open");
        return;
    }
    locator.SetCountryCodeType(7);
    locator.SetFilterMode(0);
    locator.SetResultLanguage("GER");
    // Indexed by number of passes, with the last slot taking four or more: a point with six passes
    // counts in slot 4.
    std::vector<int> passes(5, 0);
    for (const auto& [x, y] : map.points) {
        // A new linker per point, using the locator's own data and parameters, so this must follow
        // the setters above. The coordinates are truncated as in the timed loop.
        ReverseLinker linker(*locator.Data(), locator.Parameters());
        linker.Link(static_cast<int32_t>(x), static_cast<int32_t>(y));
        ++passes[std::min<size_t>(linker.Passes().size(), 4)];
    }
    // Keeps the counting pass from leaving its search caches to the timed loop.
    locator.Data()->ReleaseSearchCaches();
    std::vector<double> times;
    // Room for four iterations; the three registered below add 3000 times, so the vector does not
    // reallocate while measuring.
    times.reserve(static_cast<size_t>(kPoints) * 4);
    uint64_t found = 0;
    for (auto _ : state) {
        for (const auto& [x, y] : map.points) {
            // The measured time includes setting the two coordinates as well as Locate.
            const auto start = std::chrono::steady_clock::now();
            locator.SetCoordinateX(static_cast<int32_t>(x));
            locator.SetCoordinateY(static_cast<int32_t>(y));
            uint32_t count = 0;
            locator.Locate(count);
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            found += count;
        }
        benchmark::DoNotOptimize(found);
    }
    std::sort(times.begin(), times.end());
    // Needs the sorted, non-empty times: of 3000 samples, index 1500 is the median and 2850 the
    // 95th percentile.
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p95_us"] = times[times.size() * 95 / 100];
    state.counters["results_per_point"] =
        static_cast<double>(found) / static_cast<double>(times.size());
    // Slot 0, points without a linking pass, is not reported, so the four counters can add up to
    // less than 1000.
    for (int p = 1; p <= 4; ++p) {
        state.counters["points_" + std::to_string(p) + "_passes"] = passes[static_cast<size_t>(p)];
    }
    state.SetItemsProcessed(static_cast<int64_t>(times.size()));
}
BENCHMARK(BM_LocateRandomPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
