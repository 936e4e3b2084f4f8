// One map level renderer drawing a generated level of 4 x 4 tiles (5000 street lines of two to
// six points, a quarter of them named, and 1000 areas: filled polygons, rivers and rails) into
// an 800 x 600 view, at three scales of the finest level. One iteration is one Draw over every
// band, followed by the sorted drawing of the areas it kept in the area store (at these scales
// the areas are kept for the frame rather than drawn at once), as a frame does.

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/labels/PixelLabelCollector.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"
#include "testing/PlainRenderConfiguration.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/Lv1LevelWriter.h"
#include "testing/writers/MapRecordWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Generates a level, writes it to a scratch file and opens that file through CDataAccess, so that
// the renderer gets its tiles through data access and not from structures built by hand.
// GenerateLevel supplies the records, GeneratedLevel owns the file, the cache and the access
// object, and BM_DrawLevel builds new settings and a new renderer for each run. The buffers the
// renderer works with belong to the benchmark and are handed over as raw pointers in Shared, so
// they have to outlive it.
constexpr int32_t kTiles = 4;
constexpr uint32_t kFirstTile = 100;
constexpr int32_t kLines = 5000;
constexpr int32_t kAreas = 1000;
constexpr int32_t kNames = 64;
constexpr int32_t kRoadClasses = 7;
constexpr int32_t kAreaTypes = 16;
constexpr int32_t kTileUnits = 254;
constexpr int32_t kDataSetId = 49;

// A fixed linear congruential sequence, so that every run draws the same level.
class Sequence {
public:
    // Returns 0 to bound - 1; bound must not be 0. The shift drops the lowest eight bits of the
    // state, because the low bits of a generator modulo a power of two repeat after very few
    // steps.
    uint32_t Next(uint32_t bound) {
        m_state = (m_state * 1103515245U) + 12345U;
        return (m_state >> 8U) % bound;
    }
    // Gives 0 to 253, which fits a byte and stays inside the 254 units of a tile.
    uint8_t Offset() { return static_cast<uint8_t>(Next(kTileUnits)); }

private:
    uint32_t m_state = 2026;
};

std::map<uint32_t, fixtures::Lv1Tile> GenerateLevel(StringPool& pool) {
    Sequence random;
    std::vector<uint32_t> names;
    for (int32_t i = 0; i < kNames; ++i) {
        names.push_back(static_cast<uint32_t>(pool.InsertString("Straße " + std::to_string(i))));
    }
    std::map<uint32_t, fixtures::Lv1Tile> tiles;
    // Packs the column into the high 16 bits and the row into the low 16, so column 102 and row
    // 101 give 6684773. Both run from 100 to 103.
    const auto tileOf = [&random]() {
        const uint32_t column = kFirstTile + random.Next(kTiles);
        const uint32_t row = kFirstTile + random.Next(kTiles);
        return (column << 16U) | row;
    };
    for (int32_t i = 0; i < kLines; ++i) {
        fixtures::LineRecordV1 line;
        line.k = static_cast<uint8_t>(random.Next(kRoadClasses));
        const uint32_t count = 2 + random.Next(5);
        for (uint32_t p = 0; p < count; ++p) {
            line.points.emplace_back(random.Offset(), random.Offset());
        }
        if (i % 4 == 0) {
            line.nameWord = names[random.Next(kNames)];
        }
        const std::vector<uint8_t> bytes = fixtures::EncodeLineV1(line);
        // Encoded records are appended back to back, so a tile's byte run holds its lines in the
        // order they were generated. A tile gets its map entry when the first record falls on it.
        std::vector<uint8_t>& out = tiles[tileOf()].lines;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (int32_t i = 0; i < kAreas; ++i) {
        fixtures::AreaRecord area;
        const uint32_t kind = random.Next(10);
        // Mostly filled polygons; a river (type 7) or a rail (type 9) line now and then.
        area.t = kind < 8;
        area.s = static_cast<uint8_t>(area.t ? random.Next(kAreaTypes) : (kind == 8 ? 7 : 9));
        area.r = 1;
        const uint8_t x = random.Offset();
        const uint8_t y = random.Offset();
        const uint32_t count = area.t ? 4 + random.Next(5) : 2 + random.Next(4);
        for (uint32_t p = 0; p < count; ++p) {
            // The sum is taken in 32 bits and capped before it is narrowed: x = 240 with a step of
            // 40 gives 280, which would wrap to 24 in a byte but becomes 253 here.
            const auto dx = static_cast<uint8_t>(std::min<uint32_t>(253U, x + random.Next(60)));
            const auto dy = static_cast<uint8_t>(std::min<uint32_t>(253U, y + random.Next(60)));
            area.points.emplace_back(dx, dy);
        }
        const std::vector<uint8_t> bytes = fixtures::EncodeArea(area, 1);
        std::vector<uint8_t>& out = tiles[tileOf()].areas;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return tiles;
}

// Member order matters here. The cache is built from a path in the scratch folder, and the access
// object holds a pointer to the cache, so destruction in reverse order releases the access first
// and the folder last.
class GeneratedLevel {
public:
    GeneratedLevel() : m_cache(WideString::FromUtf8(m_scratch.File("none.ini").c_str())) {
        const std::string path = m_scratch.File("gen.lv1");
        // GenerateLevel is passed as a callback, which lets the writer supply the string pool that
        // the street names go into.
        fixtures::WriteLv1Level(m_cache, path, kDataSetId, GenerateLevel);
        m_access = std::make_unique<CDataAccess>(0, &m_cache);
        m_open = m_access->Open(WideString::FromUtf8(path.c_str())) == 0;
    }
    ~GeneratedLevel() { m_access->Close(); }
    GeneratedLevel(const GeneratedLevel&) = delete;
    GeneratedLevel& operator=(const GeneratedLevel&) = delete;

    bool IsOpen() const { return m_open; }
    CDataAccess* Access() { return m_access.get(); }

private:
    ScratchFolder m_scratch{"levelrender-bench"};
    FileCache m_cache;
    std::unique_ptr<CDataAccess> m_access;
    bool m_open = false;
};

void BM_DrawLevel(benchmark::State& state) {
    // Static, so the level is written and opened on the first call and reused by the later scales
    // and repeated calls, outside the timed loop.
    static GeneratedLevel level;
    if (!level.IsOpen()) {
        state.SkipWithError("the generated level did not open");
        return;
    }
    const double scale = static_cast<double>(state.range(0)) / 2.0;
    // Works out to 100 * 254 + 4 * 254 / 2 = 25908. One value serves both axes because columns and
    // rows start at the same tile number and the level is square.
    constexpr double kCentre = (kFirstTile * kTileUnits) + (kTiles * kTileUnits / 2.0);
    std::unique_ptr<CRenderConfiguration> config = MakePlainConfiguration(scale, kCentre, kCentre);
    for (int32_t roadClass = 0; roadClass < kRoadClasses; ++roadClass) {
        for (int32_t region = 0; region < config->GetWidthRegionCount(); ++region) {
            config->SetStreetWidth(roadClass, region, 3 + roadClass);
        }
        config->SetStreetFrameColor(roadClass, 0x404040);
        config->SetStreetInnerColor(roadClass, 0xF0F0F0);
    }
    config->SetStreetThreshold(0, 100);
    config->SetStreetNameThreshold(0, 100);
    config->SetViewport(false, {0, 0, 800, 600}, scale);

    // These containers, the store and the label collector pointer are declared before the
    // renderer, so they are still alive when it is destroyed.
    std::vector<LineRecord> lines;
    std::vector<POINT> points;
    std::map<int32_t, uint8_t> order;
    std::map<int32_t, int32_t> ranks;
    CAreaPolygonStore store(1024);
    store.SetConfiguration(config.get());
    CMapLevelRenderer::Shared shared;
    shared.lines = &lines;
    shared.points = &points;
    shared.areas = &store;
    shared.dataSetOrder = &order;
    shared.categoryRanks = &ranks;
    auto grid = std::make_shared<CCoverGridInPixel>();
    grid->Attach({0, 0, 800, 600}, *config);
    std::unique_ptr<CPixelLabelCollector> labels;

    CMapLevelRenderer renderer;
    if (renderer.Initialize(level.Access(), config.get(), nullptr, shared, 1, {}) != 0) {
        state.SkipWithError("the renderer refused the level");
        return;
    }
    // Takes the category from the renderer, so it comes after Initialize has accepted the level.
    // GetCurrentArea below then yields the settings to fill in.
    config->SelectAreaConfiguration(false, 1, renderer.m_category);
    PolygonConfigurationImpl& areas = config->GetCurrentArea()->Impl();
    for (int32_t type = 0; type < kAreaTypes; ++type) {
        areas.SetVisible(true, type);
        // Each type gets its own colour, 16 apart: type 0 is 0x208020 and type 15 is 0x208110,
        // where the low byte has carried into the next.
        areas.SetColor(0x208020U + (static_cast<uint32_t>(type) << 4U), type);
    }
    renderer.m_drawNow = 1;
    // The fields are left, top, right and bottom, with inclusive tile numbers. Top is the highest
    // row, 103, and bottom the lowest, 100.
    const RECT tiles{static_cast<LONG>(kFirstTile), static_cast<LONG>(kFirstTile + kTiles - 1),
                     static_cast<LONG>(kFirstTile + kTiles - 1), static_cast<LONG>(kFirstTile)};
    renderer.m_visibleTiles = tiles;
    renderer.m_outerTiles = tiles;
    renderer.m_labelTiles = tiles;

    size_t drawnLines = 0;
    int32_t storedAreas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The assignment destroys the previous round's collector, so the renderer must be given
        // the new pointer before the next Draw.
        labels = std::make_unique<CPixelLabelCollector>(*config, grid);
        renderer.SetLabelCollector(labels.get());
        store.Clear();
        state.ResumeTiming();
        renderer.Draw(0, 50000);
        // The loop below draws by index, so the sort has to come first for the areas to be painted
        // in key order.
        store.SortByKey();
        for (int32_t i = 0; i < store.Count(); ++i) {
            store.DrawArea(store.RecordAt(i));
        }
        drawnLines = lines.size();
        storedAreas = store.Count();
    }
    state.counters["lines"] = static_cast<double>(drawnLines);
    state.counters["areas"] = static_cast<double>(storedAreas);
    state.counters["scale"] = scale;
}
// Scales 1.5, 3 and 6 (the argument is twice the scale): the whole level in view at each.
BENCHMARK(BM_DrawLevel)->Arg(3)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

} // namespace
