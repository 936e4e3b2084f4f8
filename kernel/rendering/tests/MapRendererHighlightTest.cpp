// Streets asked for by key (the street view's and the road editor's highlighting) drawn by the
// level renderers of a coarser level, on a map whose street lies only in its level-1 data.

#include "kernel/rendering/renderer/MapRenderer.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/builders/TwoLevelMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Map = mapfixture::TwoLevelMap;

constexpr int32_t kSize = 240;
// A scale of the second level (4 to 20 units a pixel).
constexpr double kScale = 4.0;
constexpr uint32_t kHighlight = 0xFF00FF; // the hook's pen, a colour reference
constexpr uint32_t kHighlightRgb = 0xFF00FF;

// The street view's side: highlights the segments of the level-1 tile it selected.
struct Highlighter {
    static bool Style(void* context, const SegmentKey& key, int32_t /*roadClass*/,
                      HookLineStyle& style) {
        auto* self = static_cast<Highlighter*>(context);
        if (key.tileX != Map::kColumn || key.tileY != Map::kRow) {
            return false;
        }
        ++self->asked;
        self->keys.push_back(key);
        style.pen = static_cast<int32_t>(kHighlight);
        style.widthFactor = 1.0;
        style.pass = self->drawNow;
        return true;
    }
    // Whether the style is drawn in the casing pass, or kept for the inner pass.
    bool drawNow = true;
    int32_t asked = 0;
    std::vector<SegmentKey> keys;
};

// The key as text, for comparing what the hook saw.
std::string Text(const SegmentKey& k) {
    return std::to_string(k.category) + "/" + std::to_string(k.tileX) + "," +
           std::to_string(k.tileY) + " (" + std::to_string(k.firstX) + "," +
           std::to_string(k.firstY) + ")-(" + std::to_string(k.lastX) + "," +
           std::to_string(k.lastY) + ") " + std::to_string(k.attributeA) + "/" +
           std::to_string(k.attributeB);
}

std::vector<std::string> Texts(const std::vector<SegmentKey>& keys) {
    std::vector<std::string> out;
    for (const SegmentKey& k : keys) {
        out.push_back(Text(k));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

class MapRendererHighlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        std::filesystem::create_directories(m_tree / "levels");
        mapfixture::WriteTwoLevelMap(m_tree / "levels", *m_cache);
        const std::string folder = m_tree / "levels";
        const int32_t x = Map::kColumn * mapfixture::kTileUnits;
        const int32_t y = Map::kRow * mapfixture::kTileUnits;
        m_renderer.GetRenderConfiguration()->SetTotalRect(
            {x - 20000, y + 20000, x + 20000, y - 20000});
        ASSERT_EQ(m_renderer.Initialize(std::u16string(folder.begin(), folder.end()), &m_manager),
                  0);
        ASSERT_EQ(m_renderer.SetSection({0, 0, kSize, kSize}), 0);
        ASSERT_EQ(m_renderer.SetScaleFactor(kScale), kScale);
        m_renderer.SetCenter((Map::kStreetFromX + Map::kStreetToX) / 2.0,
                             (Map::kStreetFromY + Map::kStreetToY) / 2.0);
        m_renderer.SetSegmentHook2(&Highlighter::Style, &m_highlighter);
        const std::string lv1 = m_tree / "levels/deu.lv1";
        ASSERT_EQ(m_manager.GetDataAccess(Wide(lv1), m_level1, true, true), 0);
    }
    void TearDown() override {
        m_renderer.SetSegmentHook2(nullptr, nullptr);
        m_renderer.CollectSegments(0, nullptr);
        m_manager.ReleaseDataAccess(m_level1);
        m_renderer.Uninitialize();
    }
    void Draw() { ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000)); }
    // The drawn colour (0x00RRGGBB) at a map point.
    uint32_t ColourAt(int32_t x, int32_t y) {
        POINT map{x, y};
        POINT pixel{};
        m_renderer.GetGraphicEngineManager()->TransformPoints(&map, &pixel, 1);
        const RasterEngine* raster = m_renderer.GetGraphicEngineManager()->GetRasterEngine();
        if (raster == nullptr || pixel.x < 0 || pixel.y < 0 || pixel.x >= raster->Width() ||
            pixel.y >= raster->Height()) {
            return 0xFFFFFFFF;
        }
        return raster->Pixels()[(static_cast<size_t>(pixel.y) * raster->Width()) + pixel.x] &
               0xFFFFFF;
    }
    // How many of the points between the street's ends (leaving its last tenths out) are
    // drawn in the highlight colour, shifted by (dx, dy) map units.
    int32_t HighlightedAlongTheStreet(int32_t dx, int32_t dy) {
        int32_t count = 0;
        for (int32_t k = 1; k < 10; ++k) {
            const int32_t x = Map::kStreetFromX + ((Map::kStreetToX - Map::kStreetFromX) * k / 10);
            const int32_t y = Map::kStreetFromY + ((Map::kStreetToY - Map::kStreetFromY) * k / 10);
            count += ColourAt(x + dx, y + dy) == kHighlightRgb ? 1 : 0;
        }
        return count;
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    CDataAccessManager_Impl m_manager;
    CMapRenderer m_renderer;
    Highlighter m_highlighter;
    CDataAccess* m_level1 = nullptr;
};

TEST_F(MapRendererHighlightTest, ARequestedStreetIsDrawnHighlightedAtACoarserLevel) {
    Draw();
    ASSERT_EQ(m_renderer.GetRenderConfiguration()->GetLevel(), 2);
    // The level-2 data holds the motorway, not the street.
    const uint32_t background = ColourAt(Map::kStreetFromX - 100, Map::kStreetToY);
    EXPECT_NE(ColourAt((Map::kMotorwayFromX + Map::kMotorwayToX) / 2, Map::kMotorwayY), background)
        << "the motorway of level 2 is drawn";
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 0);

    const int32_t keys[] = {static_cast<int32_t>(Map::kStreetTile)};
    const SegmentCollectRequest request{1, keys, m_level1};
    m_renderer.CollectSegments(1, &request);
    Draw();
    EXPECT_GT(m_highlighter.asked, 0);
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 9);
    // Off the street's course (12 pixels aside) the highlight does not show, nor on the
    // motorway.
    EXPECT_EQ(HighlightedAlongTheStreet(-12 * 4, 12 * 4), 0);
    EXPECT_NE(ColourAt((Map::kMotorwayFromX + Map::kMotorwayToX) / 2, Map::kMotorwayY),
              kHighlightRgb);

    // A request for another tile highlights nothing.
    const int32_t otherKeys[] = {static_cast<int32_t>(Map::kStreetTile + 1)};
    const SegmentCollectRequest other{1, otherKeys, m_level1};
    m_renderer.CollectSegments(1, &other);
    Draw();
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 0);
}

// A hook may keep its style for the inner pass (a line drawn over the street's inner line): the
// requested street is then drawn in it there, as a street of the drawn level is.
TEST_F(MapRendererHighlightTest, AStyleKeptForTheInnerPassIsDrawnInTheInnerPass) {
    m_highlighter.drawNow = false;
    Draw();
    const int32_t keys[] = {static_cast<int32_t>(Map::kStreetTile)};
    const SegmentCollectRequest request{1, keys, m_level1};
    m_renderer.CollectSegments(1, &request);
    Draw();
    ASSERT_EQ(m_renderer.GetRenderConfiguration()->GetLevel(), 2);
    EXPECT_EQ(m_highlighter.asked, 1) << "asked once, in the casing pass";
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 9);
    EXPECT_EQ(HighlightedAlongTheStreet(-12 * 4, 12 * 4), 0);
}

// Whole frames are kept and served again while nothing changed; a new request of segments
// changes what the frame shows, so the next frame is drawn anew, and asking again for the same
// segments keeps the kept frame.
TEST_F(MapRendererHighlightTest, AKeptFrameShowsTheHighlightOfTheLatestRequest) {
    ASSERT_TRUE(m_renderer.GetDisplayStep());
    Draw();
    Draw();
    ASSERT_EQ(HighlightedAlongTheStreet(0, 0), 0);

    const int32_t keys[] = {static_cast<int32_t>(Map::kStreetTile)};
    const SegmentCollectRequest request{1, keys, m_level1};
    m_renderer.CollectSegments(1, &request);
    Draw();
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 9) << "the highlight shows after the request";
    const int32_t asked = m_highlighter.asked;
    m_renderer.CollectSegments(1, &request);
    Draw();
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 9);
    EXPECT_EQ(m_highlighter.asked, asked) << "the same request serves the kept frame";

    // Requests that collect nothing: the highlight goes.
    const SegmentCollectRequest none{0, keys, m_level1};
    m_renderer.CollectSegments(1, &none);
    Draw();
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 0) << "the highlight goes with the request";

    // Asked for again, then the request dropped (with no hook left the buffers are freed).
    m_renderer.CollectSegments(1, &request);
    Draw();
    ASSERT_EQ(HighlightedAlongTheStreet(0, 0), 9);
    m_renderer.SetSegmentHook2(nullptr, nullptr);
    m_renderer.CollectSegments(0, nullptr);
    Draw();
    EXPECT_EQ(HighlightedAlongTheStreet(0, 0), 0);
}

// The hooks know a segment by its key, whichever level draws it: a requested street drawn at a
// coarser level has the key its own level gives it (tile offsets of its ends and its two
// attribute values).
TEST_F(MapRendererHighlightTest, ARequestedStreetHasTheKeyOfItsOwnLevel) {
    Draw();
    const int32_t keys[] = {static_cast<int32_t>(Map::kStreetTile)};
    const SegmentCollectRequest request{1, keys, m_level1};
    m_renderer.CollectSegments(1, &request);
    Draw();
    ASSERT_EQ(m_renderer.GetRenderConfiguration()->GetLevel(), 2);
    const std::vector<std::string> requested = Texts(m_highlighter.keys);
    ASSERT_FALSE(requested.empty());

    m_highlighter.keys.clear();
    m_renderer.CollectSegments(0, nullptr); // kept: a hook is set
    ASSERT_EQ(m_renderer.SetScaleFactor(1.0), 1.0);
    Draw();
    ASSERT_EQ(m_renderer.GetRenderConfiguration()->GetLevel(), 1);
    EXPECT_EQ(Texts(m_highlighter.keys), requested);
}

} // namespace
