// One 1024 x 768 frame of the generated region (testing/builders/RegionMap.h, the country size
// unless CARTAVION_REGION_SIZE=small) through the map renderer, centred on the capital, drawn anew
// (the settings marked changed before each frame) at two scales: 0.55 grid units (2.6 m) per
// pixel, the capital's streets with their names (about 0.1 km per screen centimetre), and 2.2
// grid units (10.6 m) per pixel, the whole capital with the roads that leave it (about 0.4 km
// per centimetre); and the same close frame served from the frame cache. The region is written
// once per build folder (testing/builders/RegionMapCache.h) and opened once, outside the timed
// loops; the scale the renderer took is reported beside the one asked for, and the number of the
// capital's streets found under a grid of pixels of the frame (none fails the benchmark). Beside
// them the sample map's frame (testing/builders/SampleMap.h, 1024 x 768 at one grid unit a pixel,
// as MapRendererBench draws it) is drawn anew in the same run, and each region frame reports its
// time as a multiple of the sample map's (sample_frames: the ratio). The two take turns in
// blocks of about 20 ms within the timed loop, so that both meet the same load of the machine;
// the first frame of each block, drawn from cold caches, is left out of the ratio.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/raster/RasterEngine.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/RegionMapCache.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// Grid units per pixel of the two frames, as the renderer takes its scale.
constexpr double kScales[] = {0.55, 2.2};
// Around the region's nodes, in grid units.
constexpr int32_t kMargin = 1000;

struct RegionFrame {
    mapfixture::CachedRegion& region =
        mapfixture::TheCachedRegion(fixtures::FromProgramFolder(CARTAVION_BENCH_REGION_DIR));
    CDataAccessManager_Impl manager{WideString::FromUtf8(region.File("none.ini").c_str())};
    CMapRenderer renderer;

    RegionFrame() {
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        int32_t bottom = INT32_MAX;
        int32_t top = INT32_MIN;
        for (const mapfixture::BuiltCountry& country : region.written.map.countries) {
            for (const mapfixture::BuiltNode& node : country.nodes) {
                left = std::min(left, node.x);
                right = std::max(right, node.x);
                bottom = std::min(bottom, node.y);
                top = std::max(top, node.y);
            }
        }
        renderer.GetRenderConfiguration()->SetTotalRect(
            {left - kMargin, top + kMargin, right + kMargin, bottom - kMargin});
        const std::string path = region.Folder();
        if (renderer.Initialize(std::u16string(path.begin(), path.end()), &manager) != 0 ||
            renderer.SetSection({0, 0, kWidth, kHeight}) != 0) {
            throw std::runtime_error("the region does not open for rendering");
        }
        const auto [x, y] = region.Map().towns.front().at;
        renderer.SetCenter(x, y);
        std::fprintf(stderr, "%s\n", region.Describe().c_str());
    }
    ~RegionFrame() { renderer.Uninitialize(); }
    RegionFrame(const RegionFrame&) = delete;
    RegionFrame& operator=(const RegionFrame&) = delete;
};

RegionFrame& Frame() {
    static RegionFrame frame;
    return frame;
}

// A hash of the last frame's pixels (32 bits, exact in a counter): frames that stay the same
// keep it.
double FrameHash(CMapRenderer& renderer) {
    const RasterEngine* raster = renderer.GetGraphicEngineManager()->GetRasterEngine();
    if (raster == nullptr || raster->Pixels() == nullptr) {
        return 0;
    }
    uint32_t hash = 2166136261U;
    const size_t count =
        static_cast<size_t>(raster->Width()) * static_cast<size_t>(raster->Height());
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ (raster->Pixels()[i] & 0xFFFFFFU)) * 16777619U;
    }
    return double(hash);
}

// The sample map's frame of MapRendererBench, the yardstick of the region's frames.
struct SampleFrame {
    ScratchFolder folder{"region-renderer-bench-sample"};
    std::unique_ptr<FileCache> cache;
    CDataAccessManager_Impl manager;
    CMapRenderer renderer;

    SampleFrame() {
        constexpr int32_t originX =
            mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
        constexpr int32_t originY =
            mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;
        cache = std::make_unique<FileCache>(WideString((folder.Path() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(folder.Path() + "/", *cache);
        renderer.GetRenderConfiguration()->SetTotalRect(
            {originX - 25400, originY + 74600, originX + 74600, originY - 25400});
        const std::string path = folder.Path();
        if (renderer.Initialize(std::u16string(path.begin(), path.end()), &manager) != 0 ||
            renderer.SetSection({0, 0, kWidth, kHeight}) != 0) {
            throw std::runtime_error("the sample map does not open for rendering");
        }
        renderer.SetScaleFactor(1.0);
        renderer.SetCenter(originX + (22 * 16), originY + (4 * 32));
    }
    ~SampleFrame() { renderer.Uninitialize(); }
    SampleFrame(const SampleFrame&) = delete;
    SampleFrame& operator=(const SampleFrame&) = delete;
};

SampleFrame& Sample() {
    static SampleFrame frame;
    return frame;
}

void BM_SampleFrameDrawnAnew(benchmark::State& state) {
    SampleFrame& frame = Sample();
    CRenderConfiguration& config = *frame.renderer.GetRenderConfiguration();
    for (auto _ : state) {
        config.SetChanged(true);
        benchmark::DoNotOptimize(frame.renderer.RenderMap(false, true, true, 0, 50000));
    }
    state.counters["frame_hash"] = FrameHash(frame.renderer);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleFrameDrawnAnew)->Unit(benchmark::kMillisecond);

// The capital's streets that the renderer finds under a grid of pixels of the last frame: a
// frame that shows none of them measures the wrong place or an empty map.
size_t CapitalStreetsSeen(RegionFrame& frame) {
    std::set<std::string> capital;
    for (const mapfixture::RegionStreet& street : frame.region.Map().capitalStreets) {
        capital.insert(street.name);
    }
    std::set<std::string> seen;
    for (int32_t y = kHeight / 48; y < kHeight; y += kHeight / 24) {
        for (int32_t x = kWidth / 64; x < kWidth; x += kWidth / 32) {
            std::string name;
            if (frame.renderer.FindStreetAt({x, y}, name, 1) >= 0 && capital.contains(name)) {
                seen.insert(name);
            }
        }
    }
    return seen.size();
}

void BM_RegionFrameDrawnAnew(benchmark::State& state) {
    RegionFrame& frame = Frame();
    const double asked = kScales[state.range(0)];
    const double taken = frame.renderer.SetScaleFactor(asked);
    CRenderConfiguration& config = *frame.renderer.GetRenderConfiguration();
    config.SetChanged(true);
    frame.renderer.RenderMap(false, true, true, 0, 50000);
    const size_t streets = CapitalStreetsSeen(frame);
    if (streets == 0) {
        state.SkipWithError("the frame shows none of the capital's streets");
        return;
    }
    state.counters["capital_streets_seen"] = double(streets);
    SampleFrame& sample = Sample();
    constexpr double kBlockSeconds = 0.02;
    auto draw = [](CMapRenderer& renderer) {
        const auto start = std::chrono::steady_clock::now();
        renderer.GetRenderConfiguration()->SetChanged(true);
        benchmark::DoNotOptimize(renderer.RenderMap(false, true, true, 0, 50000));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double regionSeconds = 0; // of the region frames counted in the ratio
    int64_t regionFrames = 0;
    double sampleSeconds = 0;
    int64_t sampleFrames = 0;
    double block = 0; // region time since the last sample block
    bool cold = false;
    for (auto _ : state) {
        const double took = draw(frame.renderer);
        state.SetIterationTime(took);
        block += took;
        if (!cold) {
            regionSeconds += took;
            ++regionFrames;
        }
        cold = false;
        if (block >= kBlockSeconds) {
            state.PauseTiming();
            double spent = draw(sample.renderer); // warms the caches: not counted
            while (spent < kBlockSeconds) {
                const double one = draw(sample.renderer);
                spent += one;
                sampleSeconds += one;
                ++sampleFrames;
            }
            state.ResumeTiming();
            block = 0;
            cold = true;
        }
    }
    if (sampleFrames > 0 && regionFrames > 0) {
        state.counters["sample_frames"] =
            (regionSeconds / double(regionFrames)) / (sampleSeconds / double(sampleFrames));
    }
    state.counters["frame_hash"] = FrameHash(frame.renderer);
    state.counters["grid_per_pixel"] = taken;
    state.counters["metres_per_pixel"] = taken * mapfixture::kRegionMapOptions.lengthScale;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegionFrameDrawnAnew)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"scale"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RegionFrameFromCache(benchmark::State& state) {
    RegionFrame& frame = Frame();
    frame.renderer.SetScaleFactor(kScales[0]);
    frame.renderer.GetRenderConfiguration()->SetChanged(true);
    frame.renderer.RenderMap(false, true, true, 0, 50000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.renderer.RenderMap(false, true, true, 0, 50000));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegionFrameFromCache)->Unit(benchmark::kMillisecond);

} // namespace
