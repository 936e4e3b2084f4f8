// Building the sample map (testing/builders/SampleMap.h): parsing its sketch, and writing its whole
// folder (two countries' ".lv1", ".gcd", ".gcx" and ".rtg") into a fresh folder each time, as
// a test that builds it does. The build is meant to stay well under a second, so that every
// test may build its own map. items_per_second counts builds.

#include "common/text/WideString.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

void BM_ParseSampleSketch(benchmark::State& state) {
    for (auto _ : state) {
        mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        benchmark::DoNotOptimize(sketch);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseSampleSketch);

void BM_BuildSampleMap(benchmark::State& state) {
    ScratchFolder scratch("samplemap-bench");
    FileCache cache(WideString::FromUtf8(scratch.File("none.ini").c_str()));
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = scratch.File("run" + std::to_string(run++));
        std::filesystem::create_directory(folder);
        state.ResumeTiming();
        mapfixture::BuiltMap map = mapfixture::BuildSampleMap(folder, cache);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildSampleMap)->Unit(benchmark::kMillisecond);

} // namespace
