// Frames per second of a synthetic map frame (areas, roads and labels) drawn through the
// engine manager in each engine mode (0 raster, 1 device context), labels by the GDI labeler.
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Replays one prebuilt scene in the timed loop, so that generating the shapes and label records
// stays out of the measured time. MakeFrame returns the geometry, and BM_Frame sets up the font
// mapper, the labeler and the engine mode before its loop starts. Each round then clears, fills
// the areas, strokes the roads and puts the labels on top, through the same manager.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

struct Frame {
    std::vector<std::vector<RasterPoint>> areas;
    std::vector<std::vector<RasterPoint>> roads;
    std::vector<LabelRecord> labels;
};

// A fixed grid of blocks, streets between them and a label per block.
Frame MakeFrame() {
    Frame frame;
    for (int32_t by = 0; by < 8; ++by) {
        for (int32_t bx = 0; bx < 10; ++bx) {
            const int32_t x = 20 + bx * 100;
            const int32_t y = 20 + by * 92;
            // The last block, bx 9 and by 7, starts at (920, 664) and reaches x 1000 and y 738, so
            // every area lies inside the view.
            frame.areas.push_back({{x, y}, {x + 80, y + 4}, {x + 76, y + 70}, {x + 6, y + 74}});
            LabelRecord label;
            label.text = u"Street " + std::u16string(1, static_cast<char16_t>(u'A' + bx));
            label.alignment = 66;
            frame.labels.push_back(label);
        }
    }
    for (int32_t i = 0; i < 40; ++i) {
        std::vector<RasterPoint> road;
        for (int32_t k = 0; k < 20; ++k) {
            // The modulo wraps a road back to the top: for i = 0, k = 15 gives y 675 and k = 16
            // gives 768 % 768 = 0, which makes one steep segment across the view.
            road.push_back({k * 54, (i * 19 + k * k * 3) % kHeight});
        }
        frame.roads.push_back(road);
    }
    return frame;
}

void BM_Frame(benchmark::State& state) {
    // Declared before the manager, which is given its address, so that it is destroyed after it.
    CFontMapper mapper;
    mapper.AddFont({"Liberation Sans", -12, 400, 0, 0, 0, 0, 0, 0, 0}, true, 0);
    CGraphicEngineManager manager;
    if (manager.Initialize({0, 0, kWidth, kHeight}) != 0) {
        state.SkipWithError("no raster engine");
        return;
    }
    manager.SetFontMapper(&mapper);
    manager.SetLabeler(CGraphicEngineManager::kGdiLabeler);
    manager.SetEngineMode(static_cast<int32_t>(state.range(0)));
    Frame frame = MakeFrame();
    for (auto _ : state) {
        manager.SetFillColour(RGB(242, 239, 233));
        manager.Clear();
        manager.SetPenColour(RGB(200, 220, 180));
        for (const auto& area : frame.areas) {
            manager.FillPolygon(area.data(), static_cast<int32_t>(area.size()), nullptr);
        }
        manager.SetPenColour(RGB(250, 200, 90));
        for (const auto& road : frame.roads) {
            manager.WidePolyline(road.data(), 5, static_cast<int32_t>(road.size()));
        }
        manager.GetLabeler()->SetDC(manager.GetHDC(), 0, 0, kWidth, kHeight);
        for (size_t i = 0; i < frame.labels.size(); ++i) {
            // The labels were pushed row by row, ten to a row, so i = 23 is column 3 of row 2 and
            // is placed at (360, 244), near the middle of its block.
            manager.DrawLabel(60 + static_cast<int32_t>(i % 10) * 100,
                              60 + static_cast<int32_t>(i / 10) * 92, &frame.labels[i]);
        }
        benchmark::DoNotOptimize(manager.GetHDC());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
