// One 1024 x 768 frame of the sample map through the map renderer: drawn anew (the settings
// marked changed before each frame), served from the frame cache, and as a plain reference the
// same frame's street lines and area polygons, projected once and drawn straight through the
// raster core's wide polylines and polygon fill in the same colours and widths (no settings,
// no map reading, no labels).

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opens the sample map once in a shared SampleFrame and measures it in three ways. The first two
// benchmarks make the same RenderMap call and differ in whether the settings are marked changed
// before each round. PlainReference takes colours, widths and the projection from that same
// renderer, turns the map sketch into a flat list of Shape entries before timing, and repaints the
// list into a surface of its own.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// The corner of the sample map's first tile.
constexpr int32_t kOriginX = mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
constexpr int32_t kOriginY = mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;
// The view's centre: column 22, row 5 of the sample map's ten-row drawing.
constexpr double kCentreX = kOriginX + 22 * 16;
constexpr double kCentreY = kOriginY + 4 * 32;
// The casing around a street's inner line, in pixels.
constexpr int32_t kCasing = 2;

// Owns everything the renderer needs. The destructor body uninitializes the renderer while the
// manager, the cache and the folder still exist, since members are destroyed only after it.
struct SampleFrame {
    ScratchFolder folder{"renderer-bench"};
    std::unique_ptr<FileCache> cache;
    CDataAccessManager_Impl manager;
    CMapRenderer renderer;

    SampleFrame() {
        cache = std::make_unique<FileCache>(WideString((folder.Path() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(folder.Path() + "/", *cache);
        // The order is left, top, right, bottom with y growing upwards, so top is the larger
        // value. The rectangle is 74600 + 25400 = 100000 units on each side.
        renderer.GetRenderConfiguration()->SetTotalRect(
            {kOriginX - 25400, kOriginY + 74600, kOriginX + 74600, kOriginY - 25400});
        const std::string path = folder.Path();
        // SetSection runs only if Initialize returned 0. Widening the path byte by byte keeps it
        // intact as long as it is plain ASCII.
        if (renderer.Initialize(std::u16string(path.begin(), path.end()), &manager) != 0 ||
            renderer.SetSection({0, 0, kWidth, kHeight}) != 0) {
            throw std::runtime_error("the sample map does not open for rendering");
        }
        renderer.SetScaleFactor(1.0);
        renderer.SetCenter(kCentreX, kCentreY);
    }
    ~SampleFrame() { renderer.Uninitialize(); }
    SampleFrame(const SampleFrame&) = delete;
    SampleFrame& operator=(const SampleFrame&) = delete;
};

// Built on first use and shared by the three benchmarks, so a setting changed by one is seen by
// those that run after it. If the constructor throws, the next call tries again.
SampleFrame& Frame() {
    static SampleFrame frame;
    return frame;
}

void FrameDrawnAnew(benchmark::State& state) {
    SampleFrame& frame = Frame();
    CRenderConfiguration& config = *frame.renderer.GetRenderConfiguration();
    for (auto _ : state) {
        config.SetChanged(true);
        benchmark::DoNotOptimize(frame.renderer.RenderMap(false, true, true, 0, 50000));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameDrawnAnew)->Unit(benchmark::kMillisecond);

void FrameFromCache(benchmark::State& state) {
    SampleFrame& frame = Frame();
    // Draws one frame with the changed mark before timing, so that the loop, which no longer sets
    // the mark, starts with a frame already rendered.
    frame.renderer.GetRenderConfiguration()->SetChanged(true);
    frame.renderer.RenderMap(false, true, true, 0, 50000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.renderer.RenderMap(false, true, true, 0, 50000));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameFromCache)->Unit(benchmark::kMillisecond);

struct Shape {
    std::vector<RasterPoint> points;
    uint32_t colour = 0; // colour reference
    int32_t width = 0;   // 0: a filled polygon
};

// Resolves all geometry, colours and widths up front, so the timed loop does nothing but set
// colours and widths and paint.
void PlainReference(benchmark::State& state) {
    SampleFrame& frame = Frame();
    CRenderConfiguration& config = *frame.renderer.GetRenderConfiguration();
    CGraphicEngineManager* ge = frame.renderer.GetGraphicEngineManager();
    frame.renderer.RenderMap(false, true, true, 0, 50000);
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    // Turns a string of one-character node ids into pixel points. Every id must exist in the
    // sketch, because the result of FindNode is dereferenced directly.
    auto pixels = [&](const std::string& nodes) {
        std::vector<RasterPoint> out;
        for (const char id : nodes) {
            const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(id));
            const POINT map{x, y};
            POINT pixel{};
            ge->TransformPoints(&map, &pixel, 1);
            // Flips the rows, so a transformed y of 0 becomes 767 and 767 becomes 0.
            out.push_back({pixel.x, kHeight - 1 - pixel.y});
        }
        return out;
    };
    std::vector<Shape> shapes;
    const PolygonConfigurationImpl& areas = config.GetBackgroundConfiguration(0)->Impl();
    for (const mapfixture::SketchArea& area : sketch.areas) {
        shapes.push_back({pixels(area.nodes), areas.GetColor(area.type), area.filled ? 0 : 1});
    }
    // All casings go into the list before any inner line, so that where streets meet, no casing is
    // painted across another street's inner line. A width of 5 gives a casing 7 wide, one pixel of
    // it showing on each side.
    for (const bool inner : {false, true}) {
        for (const mapfixture::SketchWay& way : sketch.ways) {
            const int roadClass = static_cast<int>(way.roadClass);
            const int32_t width = config.GetCurrentStreetWidth(roadClass);
            shapes.push_back({pixels(way.nodes),
                              inner ? config.GetStreetInnerColor(roadClass)
                                    : config.GetStreetFrameColor(roadClass),
                              inner ? width : width + kCasing});
        }
    }
    // The surface is attached by its raw data pointer, so the vector must not be resized
    // afterwards.
    std::vector<uint32_t> surface(static_cast<size_t>(kWidth) * kHeight);
    RasterSurfaceRecord record;
    RasterCore core;
    core.AttachSurface(record, surface.data(), kWidth, kHeight);
    core.ActivateSurface(record);
    for (auto _ : state) {
        // Repaints the whole surface first, so that each round starts from the background and not
        // from the previous frame.
        core.SetFillColour(config.GetBackgroundColor());
        core.FillRect({0, 0}, {kWidth, kHeight});
        for (const Shape& shape : shapes) {
            // Shapes are painted in list order: areas, then casings, then inner lines. Point
            // counts are narrowed to 16 bits, so a shape must stay below 65536 points.
            if (shape.width == 0) {
                core.SetFillColour(shape.colour);
                core.FillPolygon(shape.points.data(), static_cast<uint16_t>(shape.points.size()),
                                 nullptr);
            } else {
                core.SetPenColour(shape.colour);
                core.SetPenWidth(static_cast<uint16_t>(shape.width));
                core.Polyline(shape.points.data(), static_cast<uint16_t>(shape.points.size()));
            }
        }
        benchmark::DoNotOptimize(surface.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainReference)->Unit(benchmark::kMillisecond);

} // namespace
