/*
 * Tests CMapLevelRenderer against a one-tile map built from a sketch: what Initialize takes from
 * the file, when Prepare lets the renderer take part, and what Draw does for a priority band. The
 * fixture opens the map once and hands its own lists to renderers through Shared, so a test can
 * prepare or inspect them from outside. Draw does not paint the areas in the last test by itself:
 * it puts them into a store, which is then sorted and drawn.
 */
#include "kernel/rendering/renderer/MapLevelRenderer.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/PlainRenderConfiguration.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// One tile of one street.
// One tile of one street and a lake of 80 x 32 map units south of it, its south-west corner at
// the tile's south-west corner (100, 100).
constexpr char kOneLine[] = R"(map:
  a----b
  e----f
  h----g
ways:
  ab "Hauptstraße" class=local
areas:
  lake "See" efgh filled type=5
countries:
  49 "Germany" deu columns=0-39
)";

class MapLevelRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        const mapfixture::BuiltMap map =
            mapfixture::BuildMap(mapfixture::ParseSketch(kOneLine), m_tree / "", *m_cache);
        ASSERT_EQ(map.countries.size(), 1U);
        m_access = std::make_unique<CDataAccess>(0, m_cache.get());
        ASSERT_EQ(m_access->Open(Wide(map.countries[0].lv1)), 0);
        m_config = MakePlainConfiguration(1.0, 25400, 25400);
        ASSERT_NE(m_config, nullptr);
        // Shared holds plain pointers to the fixture's members, so these must stay alive while a
        // renderer uses them. The area store is not set here; the area test supplies its own.
        m_shared.lines = &m_lines;
        m_shared.points = &m_points;
        m_shared.dataSetOrder = &m_order;
        m_shared.categoryRanks = &m_ranks;
    }
    void TearDown() override {
        // googletest runs TearDown even after an ASSERT in SetUp has failed, and then the data
        // access may not exist yet.
        if (m_access) {
            m_access->Close();
        }
    }

    TempTree m_tree;
    // The cache is declared before the data access that uses it, so it is destroyed after it.
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<CDataAccess> m_access;
    std::unique_ptr<CRenderConfiguration> m_config;
    std::vector<LineRecord> m_lines;
    std::vector<POINT> m_points;
    std::map<int32_t, uint8_t> m_order;
    std::map<int32_t, int32_t> m_ranks;
    CMapLevelRenderer::Shared m_shared;
};

TEST_F(MapLevelRendererTest, InitializeRefusesAMissingOrClosedFile) {
    CMapLevelRenderer renderer;
    EXPECT_EQ(renderer.Initialize(nullptr, m_config.get(), nullptr, m_shared, 1, {}),
              CMapLevelRenderer::kNoDataAccess);
    CDataAccess closed(0, m_cache.get());
    EXPECT_EQ(renderer.Initialize(&closed, m_config.get(), nullptr, m_shared, 1, {}), -1);
    // After a refused Initialize, the renderer stays out of the frame.
    EXPECT_FALSE(renderer.Prepare(false, {}, {}, nullptr, 0));
}

TEST_F(MapLevelRendererTest, InitializeTakesLevelBoundsAndRankFromTheFile) {
    const int32_t category = m_access->GetMetaInfo().GetDataSetId();
    // The rank is looked up by the file's data set id, so it has to be in the map before
    // Initialize runs.
    m_ranks[category] = 7;
    CMapLevelRenderer renderer;
    // The mask sets the level, not the file: the same lv1 file serves as level 1, 3 and 5 in these
    // tests. Mask 16 gives level 3 and shift 4, as 1 << 4 is 16.
    ASSERT_EQ(renderer.Initialize(m_access.get(), m_config.get(), nullptr, m_shared, 16, {}), 0);
    EXPECT_EQ(renderer.Level(), 3);
    EXPECT_EQ(renderer.Shift(), 4);
    EXPECT_EQ(renderer.m_category, category);
    EXPECT_EQ(renderer.m_rank, 7);
    const SMetaRecord& meta = m_access->GetMetaInfo().Record();
    EXPECT_EQ(meta.minTileX, 100); // the sketch's origin tile
    // At this level a tile spans 16 * 254 = 4064 map units, so column 100 starts at 406400. The
    // upper bounds use the last tile plus one, to take in that whole tile.
    EXPECT_EQ(renderer.m_extent.left, 16 * 254 * meta.minTileX);
    EXPECT_EQ(renderer.m_extent.top, 16 * 254 * (meta.maxTileY + 1));
    EXPECT_EQ(renderer.m_extent.right, 16 * 254 * (meta.maxTileX + 1));
    EXPECT_EQ(renderer.m_extent.bottom, 16 * 254 * meta.minTileY);
    EXPECT_TRUE(m_order.empty()); // only level 5 marks its category
    EXPECT_EQ(renderer.ReleaseReaders(), 0);
}

TEST_F(MapLevelRendererTest, LevelFiveMarksItsCategoryUnlessItIsOfAKind) {
    CMapLevelRenderer plain;
    // Mask 256 is 4^4 and gives level 5.
    ASSERT_EQ(plain.Initialize(m_access.get(), m_config.get(), nullptr, m_shared, 256, {}), 0);
    EXPECT_EQ(m_order.count(plain.m_category), 1U);
    // Removes the first renderer's mark; otherwise the check below would find it and fail.
    m_order.clear();
    CMapLevelRenderer sea;
    ASSERT_EQ(sea.Initialize(m_access.get(), m_config.get(), nullptr, m_shared, 256,
                             {true, false, false}),
              0);
    EXPECT_TRUE(m_order.empty());
}

TEST_F(MapLevelRendererTest, TakesPartOnlyWhenItDrawsOrSupplies) {
    CMapLevelRenderer renderer;
    ASSERT_EQ(renderer.Initialize(m_access.get(), m_config.get(), nullptr, m_shared, 1, {}), 0);
    EXPECT_FALSE(renderer.UpdateStreetSource()); // the street data level is unrestricted
    EXPECT_FALSE(renderer.UpdateTownSource());
    EXPECT_FALSE(renderer.Prepare(false, {}, {}, nullptr, 0));
    // The flag is the one thing changed between the two Prepare calls, so it alone accounts for
    // the different answer.
    renderer.m_drawNow = 1;
    EXPECT_TRUE(renderer.Prepare(false, {}, {}, nullptr, 0));
}

TEST_F(MapLevelRendererTest, BandBeyondTheLastPriorityClearsTheLineList) {
    CMapLevelRenderer renderer;
    ASSERT_EQ(renderer.Initialize(m_access.get(), m_config.get(), nullptr, m_shared, 1, {}), 0);
    // The lists start out filled, so that finding them empty shows that Draw cleared them.
    m_lines.resize(3);
    m_points.resize(5);
    renderer.m_drawNow = 1;
    renderer.Draw(0, 50001);
    EXPECT_TRUE(m_lines.empty());
    EXPECT_TRUE(m_points.empty());
}

TEST_F(MapLevelRendererTest, AreaPassFillsTheLakeOfTheVisibleTiles) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    constexpr uint32_t kFill = 0x30A030; // symmetric: the engine stores a colour's bytes reversed
    constexpr int kLakeType = 5;         // a type without a default pattern
    // The lake's centre (25440, 25416) at pixel (400, 300).
    m_config = MakePlainConfiguration(1.0, 25440, 25416);
    ASSERT_NE(m_config, nullptr);
    // Has to be in m_shared before Initialize receives it, and is declared before the renderer so
    // that it outlives it.
    CAreaPolygonStore store(16);
    m_shared.areas = &store;
    CMapLevelRenderer renderer;
    ASSERT_EQ(renderer.Initialize(m_access.get(), m_config.get(), nullptr, m_shared, 1, {}), 0);
    // The category is known after Initialize, so the area list can be selected and coloured only
    // from here on.
    m_config->SelectAreaConfiguration(false, 1, renderer.m_category);
    PolygonConfigurationImpl& list = m_config->GetCurrentArea()->Impl();
    list.SetColor(kFill, kLakeType);
    list.SetVisible(true, kLakeType);
    list.SetAlpha(0, kLakeType); // opaque, so that the pixels show the colour itself
    list.SetHatchStyle(0, kLakeType);
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    const auto pixel = [ge](int32_t x, int32_t y) {
        uint32_t value = 0;
        ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
        return value & 0xFFFFFF;
    };
    const auto draw = [&](int32_t lower, int32_t upper) {
        ge->SetPenColour(kWhite);
        ge->SetRasterOp(0);
        ge->FillRect({0, 0}, {800, 600});
        // Drops the areas of the previous call; they would be painted again below even if this
        // Draw added none.
        store.Clear();
        renderer.Draw(lower, upper);
        // At this scale the areas are kept for the frame's sorted drawing.
        store.SortByKey();
        for (int32_t i = 0; i < store.Count(); ++i) {
            store.DrawArea(store.RecordAt(i));
        }
    };
    renderer.m_drawNow = 1;
    renderer.m_visibleTiles = {100, 100, 100, 100};

    draw(0, 100);
    // The lake covers map (25400 .. 25480, 25400 .. 25432), which is pixels (360 .. 440, 284 ..
    // 316); the first two probes lie inside, the third 34 rows above it.
    EXPECT_EQ(pixel(400, 300), kFill);
    EXPECT_EQ(pixel(370, 290), kFill);
    EXPECT_EQ(pixel(400, 250), kWhite); // north of the lake
    draw(80, 100);                      // the area priority must lie above the band's start
    EXPECT_EQ(pixel(400, 300), kWhite);
    // Column 101 does not hold the lake, so the band that filled it before now leaves the picture
    // white.
    renderer.m_visibleTiles = {101, 100, 101, 100};
    draw(0, 100);
    EXPECT_EQ(pixel(400, 300), kWhite);
}

} // namespace
