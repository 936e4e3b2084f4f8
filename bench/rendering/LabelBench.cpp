// 5000 labels of a frame (street names, symbol texts, icon groups and town names spread over
// an 800 x 600 view) through OutputBand, per band, in label mode 0 (pixel collector and grid)
// and label mode 1 (map collector and grid). Drawing goes to the engine manager's raster
// engine; the labels are added again outside the timed part of each round.
#include "kernel/rendering/labels/PixelLabelCollector.h"
#include "testing/PlainRenderConfiguration.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int32_t kLabels = 5000;
constexpr double kCentreX = 1000000;
constexpr double kCentreY = 3000000;

class Sequence {
public:
    int32_t Next(int32_t lo, int32_t hi) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + static_cast<int32_t>((m_state >> 33) % static_cast<uint64_t>(hi - lo + 1));
    }

private:
    uint64_t m_state = 12345;
};

void AddFrame(CLabelCollector& collector) {
    Sequence seq;
    const int32_t x0 = static_cast<int32_t>(kCentreX) - 400;
    const int32_t y0 = static_cast<int32_t>(kCentreY) - 300;
    for (int32_t i = 0; i < kLabels; ++i) {
        const POINT a{x0 + seq.Next(0, 800), y0 + seq.Next(0, 600)};
        switch (i % 4) {
        case 0:
            collector.AddLineLabel("Hauptstrasse", a, {a.x + seq.Next(20, 80), a.y + 10}, {},
                                   lclStreetName, 100 + (i % 50), i % 97, 6);
            break;
        case 1:
            collector.AddSymbolLabel("12", {a.x - x0, a.y - y0}, 0, 0, 11000, 0);
            break;
        case 2:
            collector.AddIconGroup({0}, {a.x - x0, a.y - y0}, 600, false);
            break;
        default:
            collector.AddTownLabel("Ortschaft Mitte", a, i % 8, true, true, {});
            break;
        }
    }
}

template <typename Collector, typename Grid> void OutputBands(benchmark::State& state) {
    auto config = MakePlainConfiguration(1.0, kCentreX, kCentreY);
    if (config == nullptr) {
        state.SkipWithError("no render configuration");
        return;
    }
    auto grid = std::make_shared<Grid>();
    Collector collector(*config, grid);
    for (auto _ : state) {
        state.PauseTiming();
        collector.Flush();
        grid->Attach({0, 0, 800, 600}, *config);
        collector.BeginFrame();
        AddFrame(collector);
        state.ResumeTiming();
        collector.OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
        benchmark::DoNotOptimize(collector.Labels().Count());
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_OutputBandPixelMode(benchmark::State& state) {
    OutputBands<CPixelLabelCollector, CCoverGridInPixel>(state);
}
void BM_OutputBandMapMode(benchmark::State& state) {
    OutputBands<CMapLabelCollector, CCoverGridInMap>(state);
}

} // namespace

BENCHMARK(BM_OutputBandPixelMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputBandMapMode)->Unit(benchmark::kMillisecond);
