#include "kernel/rendering/renderer/MapRenderer.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/ObjectHandle.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/FreeType.h"
#include "kernel/rendering/engines/FreeTypeLabeler.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/LabelCollector.h"
#include "kernel/rendering/labels/PixelLabelCollector.h"
#include "kernel/rendering/tests/MapRendererTestAccess.h"
#include "platform/base/Environment.h"
#include "platform/base/Utf.h"
#include "platform/image/Image.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The sample map's drawing: column c at x = origin x + 16 c, row r (of 10) at
// y = origin y + (9 - r) x 32, the origin being the corner of the sample map's first tile.
constexpr int32_t kOriginX = mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
constexpr int32_t kOriginY = mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;
constexpr int32_t kRows = 10;
int32_t MapX(int32_t column) {
    return kOriginX + column * mapfixture::kColumnUnits;
}
int32_t MapY(int32_t row) {
    return kOriginY + (kRows - 1 - row) * mapfixture::kRowUnits;
}

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// The view: centre between the town Berlin, the motorway and the lake, one map unit a pixel.
constexpr int32_t kCentreColumn = 22;
constexpr int32_t kCentreRow = 5;
constexpr double kScale = 1.0;

// A colour reference 0x00BBGGRR as the 0x00RRGGBB of a picture.
uint32_t Rgb(uint32_t reference) {
    return ((reference & 0xFF) << 16) | (reference & 0xFF00) | ((reference >> 16) & 0xFF);
}

class MapRendererSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        std::filesystem::create_directories(m_tree / "sample");
        mapfixture::BuildSampleMap(m_tree / "sample/", *m_cache);
        const std::string folder = m_tree / "sample";
        // The sample map lies outside the default total rectangle; its own render settings
        // would name a rectangle holding it (here 100000 units square around its corner).
        m_renderer.GetRenderConfiguration()->SetTotalRect(
            {kOriginX - 25400, kOriginY + 74600, kOriginX + 74600, kOriginY - 25400});
        ASSERT_EQ(m_renderer.Initialize(std::u16string(folder.begin(), folder.end()), &m_manager),
                  0);
        ASSERT_EQ(m_renderer.SetSection({0, 0, kWidth, kHeight}), 0);
        m_renderer.SetScaleFactor(kScale);
        m_renderer.SetCenter(MapX(kCentreColumn), MapY(kCentreRow));
    }
    void TearDown() override { m_renderer.Uninitialize(); }

    // The drawing, top row first.
    std::vector<uint32_t> Picture() {
        RasterEngine* raster = m_renderer.GetGraphicEngineManager()->GetRasterEngine();
        std::vector<uint32_t> rows;
        if (raster == nullptr || raster->Pixels() == nullptr) {
            return rows;
        }
        const int32_t w = raster->Width();
        const int32_t h = raster->Height();
        for (int32_t y = h - 1; y >= 0; --y) {
            const uint32_t* row = raster->Pixels() + static_cast<size_t>(y) * w;
            rows.insert(rows.end(), row, row + w);
        }
        return rows;
    }
    // The pixel of a map point in the picture (top row first).
    POINT PixelOf(int32_t x, int32_t y) {
        POINT map{x, y};
        POINT pixel{};
        m_renderer.GetGraphicEngineManager()->TransformPoints(&map, &pixel, 1);
        // The engines count pixel rows upwards; the picture's rows go down.
        return {pixel.x, kHeight - 1 - pixel.y};
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    CDataAccessManager_Impl m_manager;
    CMapRenderer m_renderer;
};

TEST_F(MapRendererSampleTest, SampleMapDrawnToPng) {
    ASSERT_TRUE(m_renderer.RenderMap(false, true, false, 0, 0));
    ASSERT_TRUE(m_renderer.RenderMap(false, false, false, 0, 50000));
    std::set<std::string> labels;
    CLabelList& list = ImplOf(m_renderer).GetLabelCollector()->Labels();
    int32_t buildingLabels = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const std::string text = platform::base::Utf16ToUtf8(list.At(i).text);
        labels.insert(text);
        buildingLabels += text == "Rotes Rathaus" && list.At(i).labelKind == 10 ? 1 : 0;
    }
    // The named building (v to w) has its name as a building label.
    EXPECT_EQ(buildingLabels, 1);
    EXPECT_FALSE(m_renderer.RenderMap(false, false, true, 65536, 65536));
    EXPECT_TRUE(labels.count("Berlin") == 1) << "labels: " << labels.size();
    EXPECT_TRUE(labels.count("Hauptstraße") + labels.count("Friedrichstraße") +
                    labels.count("Unter den Linden") + labels.count("Berliner Allee") >=
                1);

    const std::vector<uint32_t> picture = Picture();
    ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth) * kHeight);
    // The picture is kept as the test's artefact: in the folder the setting
    // CARTAVION_TEST_ARTEFACTS names, else in <temporary folder>/cartavion-artefacts.
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    std::filesystem::create_directories(folder);
    const std::string png = (folder / "MapRendererSample.png").string();
    ASSERT_TRUE(fixtures::DefaultPngWriter().Write(png, kWidth, kHeight, picture));
    int width = 0;
    int height = 0;
    std::vector<uint32_t> read;
    ASSERT_TRUE(fixtures::ReadPng(png, width, height, read));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    auto at = [&](POINT p) { return read[static_cast<size_t>(p.y) * kWidth + p.x]; };

    const CRenderConfiguration& config = *m_renderer.GetRenderConfiguration();
    // The motorway between A and B, away from its names (drawn at x 527 and 655 here).
    POINT motorway = PixelOf(MapX(8), MapY(0));
    motorway.x += 60;
    // The motorway's line has the highways' category 1.
    EXPECT_EQ(at(motorway), Rgb(config.GetStreetInnerColor(1)));
    // North is up: the motorway (row 0) lies above the view's centre.
    EXPECT_LT(motorway.y, kHeight / 2);
    // Inside the lake, below its name in the middle.
    POINT lake = PixelOf(MapX(12), (MapY(8) + MapY(9)) / 2);
    lake.y += 12;
    EXPECT_EQ(at(lake), Rgb(config.GetBackgroundConfiguration(0)->Impl().GetColor(7)));
    // An empty spot south of everything.
    EXPECT_EQ(at({kWidth / 2, kHeight - 10}), 0xFFFEB9U);
    // The labels reach the drawing: Berlin's name in dark text around its town point (b).
    const POINT berlin = PixelOf(MapX(6), MapY(4));
    int dark = 0;
    for (LONG y = berlin.y - 12; y <= berlin.y + 12; ++y) {
        for (LONG x = berlin.x - 48; x <= berlin.x + 48; ++x) {
            dark += (at({x, y}) & 0xFFFFFF) < 0x202020 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 100);
    // The building's name is written across the building (corners v and w): text pixels, in
    // neither the building's grey nor the background, around its middle.
    const POINT v = PixelOf(MapX(3), MapY(3));
    const POINT w = PixelOf(MapX(6), MapY(2));
    const uint32_t building = at({(v.x + w.x) / 2, v.y - 2});
    int text = 0;
    for (LONG y = std::min(v.y, w.y); y <= std::max(v.y, w.y); ++y) {
        for (LONG x = v.x - 16; x <= w.x + 16; ++x) {
            const uint32_t p = at({x, y}) & 0xFFFFFF;
            text += p != building && p != 0xFFFEB9U ? 1 : 0;
        }
    }
    EXPECT_GT(text, 60);
}

} // namespace

namespace {

// In label mode 1 (labels placed in map units) the map is labelled as well: Berlin's name in
// dark text beside its town point, and the named building carries its name.
TEST_F(MapRendererSampleTest, LabelModeOneLabelsTheMapToo) {
    m_renderer.GetRenderConfiguration()->SetLabelMode(1);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, false, 0, 0));
    ASSERT_TRUE(m_renderer.RenderMap(false, false, false, 0, 50000));
    CLabelCollector* collector = ImplOf(m_renderer).GetLabelCollector();
    ASSERT_NE(dynamic_cast<CMapLabelCollector*>(collector), nullptr);
    std::set<std::string> labels;
    for (int32_t i = 0; i < collector->Labels().Count(); ++i) {
        labels.insert(platform::base::Utf16ToUtf8(collector->Labels().At(i).text));
    }
    EXPECT_EQ(labels.count("Berlin"), 1U) << "labels: " << labels.size();
    const std::vector<uint32_t> picture = Picture();
    ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth) * kHeight);
    auto at = [&](POINT p) {
        return p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight
                   ? picture[static_cast<size_t>(p.y) * kWidth + p.x]
                   : 0xFFFFFFU;
    };
    const POINT berlin = PixelOf(MapX(6), MapY(4));
    int dark = 0;
    for (LONG y = berlin.y - 16; y <= berlin.y + 16; ++y) {
        for (LONG x = berlin.x - 8; x <= berlin.x + 96; ++x) {
            dark += (at({x, y}) & 0xFFFFFF) < 0x202020 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 100);
}

// Labels fixed to the map are placed on a grid that reaches past the view by the tiles the
// drawn levels read around it, plus one tile, so that a label near the edge takes the same
// place whichever part of it is in view. Labels fixed to the view use the view.
TEST_F(MapRendererSampleTest, LabelGridReachesPastTheViewOnlyInLabelModeOne) {
    CMapRendererImpl& impl = ImplOf(m_renderer);
    CRenderConfiguration& config = *m_renderer.GetRenderConfiguration();
    ASSERT_TRUE(m_renderer.RenderMap(false, true, false, 0, 0));
    const RECT view{0, 0, kWidth, kHeight};
    ASSERT_NE(impl.GetLabelGrid(), nullptr);
    const RECT plain = impl.GetLabelGrid()->Rect();
    EXPECT_EQ(plain.left, view.left);
    EXPECT_EQ(plain.top, view.top);
    EXPECT_EQ(plain.right, view.right);
    EXPECT_EQ(plain.bottom, view.bottom);
    EXPECT_FALSE(m_renderer.RenderMap(false, false, true, 65536, 65536));

    config.SetLabelMode(1);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, false, 0, 0));
    // One tile of the view's level in pixels.
    const auto tile =
        static_cast<LONG>(std::lround(config.GetLevelCellSize(config.GetLevel()) / kScale));
    ASSERT_GT(tile, 0);
    const RECT grid = impl.GetLabelGrid()->Rect();
    EXPECT_LE(grid.left, view.left - tile);
    EXPECT_LE(grid.top, view.top - tile);
    EXPECT_GE(grid.right, view.right + tile);
    EXPECT_GE(grid.bottom, view.bottom + tile);
    // A level reads labels from two tiles left of its visible ones and one tile past them on
    // the other sides: the grid takes those tiles besides the one tile more.
    EXPECT_LE(grid.left, view.left - 3 * tile);
    EXPECT_LE(grid.top, view.top - 2 * tile);
    EXPECT_GE(grid.right, view.right + 2 * tile);
    EXPECT_GE(grid.bottom, view.bottom + 2 * tile);
    // Whole tiles only.
    EXPECT_EQ((view.left - grid.left) % tile, 0);
    EXPECT_EQ((grid.bottom - view.bottom) % tile, 0);
    EXPECT_FALSE(m_renderer.RenderMap(false, false, true, 65536, 65536));
}

TEST_F(MapRendererSampleTest, BandCallsAndOneCallGiveTheSamePicture) {
    m_renderer.SetFrameCache(false);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, false, 0, 0));
    ASSERT_TRUE(m_renderer.RenderMap(false, false, false, 0, 50000));
    m_renderer.RenderMap(false, false, true, 65536, 65536);
    const std::vector<uint32_t> steps = Picture();
    m_renderer.GetRenderConfiguration()->SetChanged(true);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_TRUE(steps == Picture());
}

// The areas of a country with area settings of its own are drawn with those settings, not with
// the default ones.
TEST_F(MapRendererSampleTest, AreasDrawWithTheirCountrysAreaSettings) {
    CRenderConfiguration& config = *m_renderer.GetRenderConfiguration();
    CMapRendererImpl& impl = ImplOf(m_renderer);
    // Every country of the map's files gets water of a colour of its own.
    constexpr uint32_t kCountryWater = 0x336699;
    std::set<int32_t> countries;
    for (int32_t i = 0; i < impl.RendererCount(); ++i) {
        countries.insert(impl.RendererAt(i)->m_category);
    }
    countries.erase(0);
    ASSERT_FALSE(countries.empty());
    for (const int32_t country : countries) {
        config.Backgrounds().Ensure(country, true);
        ASSERT_NE(config.GetBackgroundConfiguration(country), config.GetBackgroundConfiguration(0));
        PolygonConfigurationImpl& own = config.GetBackgroundConfiguration(country)->Impl();
        own.SetColor(kCountryWater, 7);
        own.UpdateForScale(kScale);
    }
    ASSERT_NE(config.GetBackgroundConfiguration(0)->Impl().GetColor(7), kCountryWater);
    config.SetChanged(true);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    const std::vector<uint32_t> picture = Picture();
    ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth) * kHeight);
    POINT lake = PixelOf(MapX(12), (MapY(8) + MapY(9)) / 2);
    lake.y += 12;
    EXPECT_EQ(picture[static_cast<size_t>(lake.y) * kWidth + lake.x], Rgb(kCountryWater));
}

TEST_F(MapRendererSampleTest, TownAndStreetAtAPixel) {
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    // Berlin's town point lies at b (column 6, row 4), on Hauptstraße.
    const POINT berlin = PixelOf(MapX(6), MapY(4));
    const POINT engine{berlin.x, kHeight - 1 - berlin.y};
    std::string name;
    int16_t townClass = -1;
    EXPECT_GE(m_renderer.FindTownAt(engine, name, &townClass, 1), 0);
    EXPECT_EQ(name, "Berlin");
    EXPECT_GE(townClass, 0);
    const POINT street = PixelOf(MapX(3), MapY(4));
    name.clear();
    EXPECT_GE(m_renderer.FindStreetAt({street.x, kHeight - 1 - street.y}, name, 1), 0);
    EXPECT_EQ(name, "Hauptstraße");
    // At a scale not below the first street threshold no street is searched.
    m_renderer.GetRenderConfiguration()->SetStreetThreshold(0, 0.5);
    name.clear();
    EXPECT_EQ(m_renderer.FindStreetAt({street.x, kHeight - 1 - street.y}, name, 1), -1);
    EXPECT_TRUE(name.empty());

    CTownLayer* towns = ImplOf(m_renderer).GetTownLayer();
    const std::vector<LayerHit> hits = towns->NearestSearch(MapX(6), MapY(4), 1, 1);
    ASSERT_FALSE(hits.empty());
    std::string names;
    ASSERT_TRUE(towns->GetObjectNames(hits[0].handle, names));
    EXPECT_EQ(names, std::to_string(GetHandleDataSetId(hits[0].handle)));
}

// The names of the streets of a search's handles, read through the street layer.
std::set<std::string> StreetNames(CStreetLayer& streets, const std::vector<ObjectHandle>& found) {
    std::set<std::string> names;
    for (const ObjectHandle handle : found) {
        std::string name;
        EXPECT_TRUE(streets.GetObjectName(handle, name));
        names.insert(name);
    }
    return names;
}

TEST_F(MapRendererSampleTest, StreetLayerFindsTheStreetsInsideAForm) {
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    CStreetLayer& streets = *ImplOf(m_renderer).GetStreetLayer();
    // Unter den Linden ends at f (column 12, row 6). The box reaches 2 units west of f and
    // rises from just below the street: it holds the end of the street, while the ellipse it
    // bounds passes north-east of it. So does the triangle over the box's diagonal.
    const double fx = MapX(12);
    const double fy = MapY(6);
    const double box[4] = {fx - 2, fy + 19, fx + 40, fy - 1};
    const qorlib::CPointF corner[] = {{fx - 2, fy + 19}, {fx + 40, fy + 19}, {fx + 40, fy - 1}};
    // A triangle across Hauptstraße between b and c, and a box far from every street.
    const double bx = MapX(10);
    const double by = MapY(4);
    const qorlib::CPointF across[] = {{bx - 6, by - 6}, {bx + 6, by - 6}, {bx, by + 6}};
    const double ex = MapX(22);
    const double ey = MapY(7);
    const double empty[4] = {ex - 8, ey + 8, ex + 8, ey - 8};
    const std::set<std::string> none;
    EXPECT_EQ(StreetNames(streets, streets.RectangleSearch(box)),
              std::set<std::string>{"Unter den Linden"});
    EXPECT_EQ(StreetNames(streets, streets.EllipseSearch(box)), none);
    EXPECT_EQ(StreetNames(streets, streets.PolygonSearch(corner, 3)), none);
    EXPECT_EQ(StreetNames(streets, streets.PolygonSearch(across, 3)),
              std::set<std::string>{"Hauptstraße"});
    EXPECT_EQ(StreetNames(streets, streets.RectangleSearch(empty)), none);
    // A form the geo search cannot serve finds nothing.
    EXPECT_TRUE(streets.PolygonSearch(nullptr, 0).empty());

    // The found street is read through the geo search; a handle of 0 names nothing.
    const std::vector<ObjectHandle> found = streets.RectangleSearch(box);
    ASSERT_EQ(found.size(), 1U);
    GeoDataCursor cursor;
    ASSERT_TRUE(streets.FindObject(found[0], cursor));
    ASSERT_NE(cursor.LineReader(), nullptr);
    POINT first{};
    ASSERT_TRUE(streets.GetObjectPosition(found[0], first));
    EXPECT_EQ(first.y, static_cast<int32_t>(fy));
    GeoDataCursor nothing;
    EXPECT_FALSE(streets.FindObject(0, nothing));
    // A handle of the same tile whose index lies past the tile's streets names no street: it
    // has neither a position nor a name (not those of the tile's last street).
    const ObjectHandle past = MakeObjectHandle(GetHandleTile(found[0]), objecthandle::kMaxIndex,
                                               GetHandleDataSetId(found[0]), -1);
    ASSERT_NE(past, 0U);
    POINT nowhere{-7, -7};
    EXPECT_FALSE(streets.GetObjectPosition(past, nowhere));
    EXPECT_EQ(nowhere.x, -7);
    std::string pastName = "kept";
    EXPECT_FALSE(streets.GetObjectName(past, pastName));
    EXPECT_EQ(pastName, "kept");
}

// Each frame starts the labeler's frame: the FreeType labeler lays the frame's labels out
// afresh instead of keeping the layouts of every frame before.
TEST_F(MapRendererSampleTest, EachFrameStartsTheLabelersFrame) {
    const char* old = std::getenv("CARTAVION_FONT_FOLDER");
    const std::string kept = old != nullptr ? old : "";
    setenv("CARTAVION_FONT_FOLDER", "/usr/share/fonts/truetype/liberation2", 1);
    CRenderConfiguration& config = *m_renderer.GetRenderConfiguration();
    const bool made = config.SetLabeler(2);
    if (old != nullptr) {
        setenv("CARTAVION_FONT_FOLDER", kept.c_str(), 1);
    } else {
        unsetenv("CARTAVION_FONT_FOLDER");
    }
    ASSERT_TRUE(made);
    auto* labeler =
        dynamic_cast<CFreeTypeLabeler*>(m_renderer.GetGraphicEngineManager()->GetLabeler());
    ASSERT_NE(labeler, nullptr);
    ASSERT_NE(labeler->Engine(), nullptr);
    std::vector<int32_t> used;
    for (int frame = 0; frame < 3; ++frame) {
        config.SetChanged(true);
        ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
        used.push_back(labeler->Engine()->UsedSlots());
    }
    ASSERT_GT(used[0], 0) << "the frame drew no label";
    EXPECT_EQ(used[1], used[0]);
    EXPECT_EQ(used[2], used[0]);
}

TEST_F(MapRendererSampleTest, OverviewInsetUnlessFixedLevelOutput) {
    m_renderer.SetOverview(true);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(ImplOf(m_renderer).InsetsDrawn(), 1);
    const std::vector<uint32_t> picture = Picture();
    // The inset's own frame and its darkened background at the bottom left of the engine's
    // surface (its first rows and columns).
    const uint32_t background = 0xFFFEB9U;
    const uint32_t inner = picture[static_cast<size_t>(kHeight - 1 - 20) * kWidth + 20];
    EXPECT_NE(inner, background);
    EXPECT_LT(inner & 0xFF, background & 0xFF);
    // After the inset the labeler draws on the drawing again, clipped to the section.
    CGraphicEngineManager* ge = m_renderer.GetGraphicEngineManager();
    EXPECT_EQ(ge->GetLabeler()->GetDC(), ge->GetHDC());
    const RECT clip = ge->GetLabeler()->GetClipRect();
    EXPECT_EQ(clip.right - clip.left, kWidth);
    EXPECT_EQ(clip.bottom - clip.top, kHeight);

    CRenderConfiguration& config = *m_renderer.GetRenderConfiguration();
    config.SetFixedLevelOutput(true);
    config.SetChanged(true);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(ImplOf(m_renderer).InsetsDrawn(), 1);
}

TEST_F(MapRendererSampleTest, AnUnchangedFrameWithTheInsetIsServedFromTheSavedCopies) {
    m_renderer.SetOverview(true);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    const std::vector<uint32_t> first = Picture();
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(ImplOf(m_renderer).ReusedFrames(), 1);
    EXPECT_EQ(Picture(), first);
}

} // namespace

#include "kernel/rendering/renderer/KXPolygonLayer.h"

namespace {

TEST_F(MapRendererSampleTest, PolygonsOfOtherModulesAreDrawnInTheirBand) {
    CKXPolygonLayer polygons(m_renderer.GetRenderConfiguration());
    const int32_t layerId = m_renderer.AddLayer(&polygons);
    ASSERT_NE(layerId, 0);
    // A square of engine pixels around the empty spot south of everything.
    const POINT corners[4] = {{500, 2}, {524, 2}, {524, 18}, {500, 18}};
    POINT map[4];
    m_renderer.GetGraphicEngineManager()->InverseTransformPoints(corners, map, 4);
    const POINT spot{kWidth / 2, kHeight - 10};
    const auto pixel = [&] { return Picture()[static_cast<size_t>(spot.y) * kWidth + spot.x]; };

    EXPECT_EQ(polygons.AddPolygon(map, 2, 0xFF0000, 0, 0, 30000), 0);
    const int32_t id = polygons.AddPolygon(map, 4, 0xFF0000, 0, 0, 30000);
    ASSERT_EQ(id, 1);
    // Outside the band asked for, nothing is drawn.
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 20000));
    EXPECT_EQ(pixel(), 0xFFFEB9U);
    m_renderer.GetRenderConfiguration()->SetChanged(true);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(pixel(), Rgb(0xFF0000));

    EXPECT_FALSE(polygons.RemovePolygon(id + 1));
    EXPECT_TRUE(polygons.RemovePolygon(id));
    m_renderer.GetRenderConfiguration()->SetChanged(true);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(pixel(), 0xFFFEB9U);
    // Ids are never reused.
    EXPECT_EQ(polygons.AddPolygon(map, 4, 0xFF0000, 0, 0, 30000), 2);
    EXPECT_TRUE(m_renderer.RemoveLayer(layerId));
}

} // namespace

#include "kernel/rendering/tests/IniText.h"

namespace {

// Writes a picture into the folder of the test artefacts (CARTAVION_TEST_ARTEFACTS, else
// <temporary folder>/cartavion-artefacts).
void KeepArtefact(const std::string& name, const std::vector<uint32_t>& picture) {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(
        fixtures::DefaultPngWriter().Write((folder / name).string(), kWidth, kHeight, picture));
}

TEST_F(MapRendererSampleTest, FerryDrawnAlongItsCourseBetweenItsPorts) {
    // International ferries show at scales up to the configured threshold.
    CRenderConfiguration& config = *m_renderer.GetRenderConfiguration();
    ASSERT_TRUE(config.ReadConfig(
        *initext::Document("[config.ferry]\ninternationalline=4\ninternationalname=4\n"), true,
        WideString(u"render.ini")));
    const std::vector<std::pair<int32_t, int32_t>> course = mapfixture::SampleMapFerryCourse();
    m_renderer.SetCenter(course[1].first, course[1].second);
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    const std::vector<uint32_t> picture = Picture();
    ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth) * kHeight);
    KeepArtefact("MapRendererSampleFerry.png", picture);
    // A ferry is a thin line in its road class's frame colour.
    const uint32_t ferry = Rgb(config.GetStreetFrameColor(7));
    // Near a point of the course (within 2 pixels) the ferry's colour shows.
    const auto ferryNear = [&](int32_t x, int32_t y) {
        const POINT p = PixelOf(x, y);
        for (LONG dy = -2; dy <= 2; ++dy) {
            for (LONG dx = -2; dx <= 2; ++dx) {
                const LONG px = p.x + dx;
                const LONG py = p.y + dy;
                if (px >= 0 && px < kWidth && py >= 0 && py < kHeight &&
                    picture[static_cast<size_t>(py) * kWidth + px] == ferry) {
                    return true;
                }
            }
        }
        return false;
    };
    // Points along both legs of the course, which bends north of the straight link between
    // the ports that the plain map data holds.
    int32_t onCourse = 0;
    int32_t samples = 0;
    for (size_t leg = 0; leg + 1 < course.size(); ++leg) {
        const auto [ax, ay] = course[leg];
        const auto [bx, by] = course[leg + 1];
        for (int32_t k = 1; k < 10; ++k) {
            ++samples;
            onCourse += ferryNear(ax + (bx - ax) * k / 10, ay + (by - ay) * k / 10) ? 1 : 0;
        }
    }
    EXPECT_EQ(onCourse, samples);
    // Away from the course (south of it, past the ports' streets) the colour does not show.
    EXPECT_FALSE(ferryNear(course[1].first, course[1].second - 3 * mapfixture::kRowUnits));
}

} // namespace

namespace {

TEST_F(MapRendererSampleTest, SegmentsOfTheRequestedTilesAreCollectedInMapUnits) {
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    // Germany's map data (data set 49).
    CDataAccess* germany = nullptr;
    for (const auto& file : std::filesystem::directory_iterator(m_tree / "sample")) {
        const std::string name = file.path().filename().string();
        if (file.path().extension() == ".lv1" && name.rfind("f_", 0) != 0) {
            CDataAccess* access = nullptr;
            ASSERT_EQ(m_manager.GetDataAccess(Wide(file.path().string()), access, true, true), 0);
            if (access->GetMetaInfo().GetDataSetId() == 49) {
                germany = access;
            } else {
                m_manager.ReleaseDataAccess(access);
            }
        }
    }
    ASSERT_NE(germany, nullptr);
    // Hauptstraße (a to c) lies in the map's first tile; the other tile holds none of it.
    const int32_t keys[] = {static_cast<int32_t>(mapfixture::SampleMapTile(0, 0))};
    const int32_t otherKeys[] = {static_cast<int32_t>(mapfixture::SampleMapTile(7, 7))};
    const SegmentCollectRequest requests[] = {
        {1, keys, germany}, {1, otherKeys, germany}, {1, keys, nullptr}};
    m_renderer.CollectSegments(3, requests);
    const SegmentHookBlock& hooks = ImplOf(m_renderer).Hooks();
    ASSERT_EQ(hooks.requestCount, 3);
    const SegmentRequest& found = hooks.requests[0];
    EXPECT_EQ(found.category, 49);
    ASSERT_FALSE(found.segments.empty());
    // The piece a to b of Hauptstraße, in map units, with its tile as key.
    const POINT a{MapX(0), MapY(4)};
    const POINT b{MapX(6), MapY(4)};
    bool ab = false;
    for (const CollectedSegment& segment : found.segments) {
        ASSERT_LE(static_cast<size_t>(segment.firstPoint) + segment.pointCount,
                  found.points.size());
        EXPECT_EQ((uint32_t{segment.keyHigh} << 16) | segment.keyLow,
                  mapfixture::SampleMapTile(0, 0));
        EXPECT_EQ(segment.dataSet, 49);
        const POINT first = found.points[static_cast<size_t>(segment.firstPoint)];
        const POINT last =
            found.points[static_cast<size_t>(segment.firstPoint) + segment.pointCount - 1];
        ab = ab || (first.x == a.x && first.y == a.y && last.x == b.x && last.y == b.y) ||
             (first.x == b.x && first.y == b.y && last.x == a.x && last.y == a.y);
    }
    EXPECT_TRUE(ab);
    EXPECT_TRUE(hooks.requests[1].segments.empty()) << "a tile out of the view";
    EXPECT_TRUE(hooks.requests[2].segments.empty());
    EXPECT_EQ(hooks.requests[2].category, 0);

    // The walk of the tile's lines ends at the first line whose road class is not drawn: with
    // the class of the first collected line at width 0, the lines of other classes after it
    // are not collected either.
    const uint8_t first = found.segments.front().roadClass;
    ASSERT_TRUE(std::any_of(found.segments.begin(), found.segments.end(),
                            [first](const CollectedSegment& s) { return s.roadClass != first; }))
        << "the tile holds lines of two classes";
    CRenderConfiguration& config = *m_renderer.GetRenderConfiguration();
    for (int32_t region = 0; region < config.GetWidthRegionCount(); ++region) {
        config.SetStreetWidth(first, region, 0);
    }
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    ASSERT_EQ(config.GetCurrentStreetWidth(first), 0);
    m_renderer.CollectSegments(1, requests);
    EXPECT_TRUE(hooks.requests[0].segments.empty());

    m_renderer.CollectSegments(0, nullptr);
    EXPECT_EQ(hooks.requestCount, 0);
    m_manager.ReleaseDataAccess(germany);
}

} // namespace
