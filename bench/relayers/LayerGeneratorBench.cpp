// The layer generator's hot paths: setting segment properties into one large layer, and the
// final-layer assembly of the net-state update (Flush of two layers, then Open of the first
// and Merge of the second) over two layers of about 50 MB each.

#include "roadeditor/layers/LayerGenerator.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

namespace {

constexpr uint32_t kSegmentsPerTile = 1000;

CUniqueID SegmentId(uint32_t i) {
    return {276, (100U + i / kSegmentsPerTile) << 16 | 100U,
            static_cast<uint16_t>(i % kSegmentsPerTile)};
}

void BM_SetSegmentProperty(benchmark::State& state) {
    const auto segments = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        CLayerGenerator g;
        g.Create("bench.bin", "", 0);
        for (uint32_t i = 0; i < segments; ++i) {
            benchmark::DoNotOptimize(g.SetSegmentProperty(SegmentId(i), 21, 75, 0, 2));
        }
        benchmark::DoNotOptimize(g.GetCountryCount());
    }
    state.SetItemsProcessed(state.iterations() * segments);
}
BENCHMARK(BM_SetSegmentProperty)->Arg(100000)->Unit(benchmark::kMillisecond);

// A layer of `segments` segments with ten properties each (one directional run of two
// records among them): 4 + 3 x 12 = 40 bytes per segment.
void FillLayer(CLayerGenerator& g, uint32_t segments, uint16_t value) {
    for (uint32_t i = 0; i < segments; ++i) {
        const CUniqueID id = SegmentId(i);
        for (int8_t code = 20; code < 24; ++code) {
            g.SetSegmentProperty(id, code, value, 0, 0);
        }
        g.SetSegmentProperty(id, 40, 300, value, 0);
        for (int8_t code = 90; code < 95; ++code) {
            g.SetSegmentProperty(id, code, 1, 0, 0);
        }
    }
}

void BM_FlushOpenMerge(benchmark::State& state) {
    const auto segments = static_cast<uint32_t>(state.range(0));
    ScratchFolder folder("relayers-bench");
    const AnsiString path((folder.Path() + "/").c_str());
    CLayerGenerator first;
    CLayerGenerator second;
    first.SetLayerPath(path);
    second.SetLayerPath(path);
    first.Create("first.bin", "", 0);
    second.Create("second.bin", "", 0);
    FillLayer(first, segments, 10);
    FillLayer(second, segments, 20);
    uint64_t bytes = 0;
    for (auto _ : state) {
        first.Flush();
        second.Flush();
        CLayerGenerator final;
        final.SetLayerPath(path);
        benchmark::DoNotOptimize(final.Open("first.bin", ""));
        benchmark::DoNotOptimize(final.Merge("second.bin", 2));
        bytes += std::filesystem::file_size(folder.Path() + "/first.bin") +
                 std::filesystem::file_size(folder.Path() + "/second.bin");
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["layer_MB"] =
        static_cast<double>(std::filesystem::file_size(folder.Path() + "/first.bin")) / 1e6;
}
BENCHMARK(BM_FlushOpenMerge)->Arg(1250000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
