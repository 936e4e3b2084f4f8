/*
 * Exercises building files from writing to pixels: the fixture or the sketch builder writes small
 * files, BuildingDataAccessHelper opens a list of them, and its create call hands out a
 * MapBdgRenderer for a slot. The drawing tests paint the 800 by 600 picture white, draw, and read
 * single pixels back. Where they call Draw, they first set the visible tiles and the draw-now flag
 * directly, because the result depends on both. Building coordinates are relative to the tile in
 * 1/256 of a map unit, a tile is 254 map units wide, and at scale 1 the view's centre falls on
 * pixel (400, 300).
 */
#include "kernel/rendering/renderer/MapBdgRenderer.h"

#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/CoverGrid.h"
#include "kernel/rendering/labels/PixelLabelCollector.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/PlainRenderConfiguration.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/writers/BuildingRecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class BuildingHelperTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }

    // A classic building file with one tile, written by the system's writer: by default the
    // records of one building at column 1, row 2.
    // With makeTile, the tile's data is made from the pool offset of the name "Rathaus".
    void WriteBuildingFile(const std::string& name, uint32_t tileNumber = 0x00010002,
                           const Bytes* tileData = nullptr,
                           const std::function<Bytes(int32_t)>& makeTile = {}) {
        SCreateParams params;
        params.nTiles = 1;
        params.nTileDataBytes = 400;
        params.nPool0Bytes = 200;
        params.bReserveEmpty = 1;
        params.nGlobalDataBytes = 400;
        params.nGlobalAreas = 2;
        const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x100};
        BdgDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Create(Path(name), params, values), 0);
        // The qualified name calls the base class's own version, bypassing any override in
        // BdgDataAccess; the same holds for Unaccess below.
        ASSERT_EQ(access.CDataAccessBase::Access(), 0);
        // The records built in this file refer to these entries: their value triples {1, 3, 1} and
        // {3, name, 18} repeat the first and last number given here.
        access.GetAttributeEncodings().Set({1, Utf8String("kind"), 1});
        access.GetAttributeEncodings().Set({3, Utf8String("name"), 18});
        // The name has to enter the pool before the tile is built, because a record stores the
        // offset returned here and not the text.
        const int32_t offset = access.GetStringPool().InsertString(std::string("Rathaus"));
        fixtures::BuildingRecord building;
        building.offsets = {{0, 0}, {800, 0}, {800, 500}};
        building.heights = {0, 0, 0};
        // makeTile wins over tileData when both are given. The default payload is bare building
        // records without the block header that BuildingTile adds, which is enough for the tests
        // that open this file but never draw its tile.
        const Bytes payload = makeTile   ? makeTile(offset)
                              : tileData ? *tileData
                                         : fixtures::BuildBuildingRecords({building});
        ASSERT_EQ(access.GetTileSet().InsertTile(tileNumber, payload.data(),
                                                 static_cast<int32_t>(payload.size())),
                  0);
        ASSERT_EQ(access.CDataAccessBase::Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
        ASSERT_EQ(access.Close(), 0);
    }

    std::unique_ptr<MapBdgRenderer> Create(BuildingDataAccessHelper& helper, int32_t index) {
        // The two nulls leave out the configuration and the label collector, so this serves tests
        // of handing out slots; tests that draw call helper.create themselves. The renderer gets
        // pointers to the fixture's collectors, so it must not outlive the fixture.
        return helper.create(index, nullptr, nullptr, &m_rects, &m_rects, &m_points, &m_points, 1);
    }

    // Members are destroyed in reverse order, so the cache goes before the tree that its files lie
    // in. Keep this order.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    CRectCollector m_rects{100};
    CPointCollector m_points{100};
};

TEST_F(BuildingHelperTest, FileThatFailsToOpenIsSkippedAndLogged) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    WriteBuildingFile("a.bdg");
    WriteBuildingFile("c.bdg");
    const std::vector<WideString> paths = {Path("a.bdg"), Path("missing.bdg"), Path("c.bdg")};
    BuildingDataAccessHelper helper(EBuildingFileKind::bfClassic);
    // The result counts the files that opened, 2 of 3, but slots keep their positions in the list:
    // index 1 stays empty and c.bdg is still reached by index 2.
    EXPECT_EQ(helper.CreateMapBdgRenderer(3, paths, m_cache.get()), 2);
    EXPECT_EQ(Create(helper, 1), nullptr);
    std::unique_ptr<MapBdgRenderer> first = Create(helper, 0);
    std::unique_ptr<MapBdgRenderer> third = Create(helper, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(first->Prepare(false, {}, {}, nullptr, 0));
    EXPECT_TRUE(first->DrawsLate());
    EXPECT_EQ(first->Level(), 1);
    // A slot is handed on once.
    EXPECT_EQ(Create(helper, 0), nullptr);
    EXPECT_TRUE(log.Contains("BdgDataAccess->Initialize(" + (m_tree / "missing.bdg")));
}

TEST_F(BuildingHelperTest, EmptyListIsRefused) {
    BuildingDataAccessHelper helper(EBuildingFileKind::bfPaged);
    // An empty list gives its own error code instead of a count of 0, and a later create call
    // still answers null.
    EXPECT_EQ(helper.CreateMapBdgRenderer(0, {}, m_cache.get()),
              BuildingDataAccessHelper::kNoBuildingFiles);
    EXPECT_EQ(Create(helper, 0), nullptr);
}

// A helper that cannot make its first renderer.
class FailingHelper : public BuildingDataAccessHelper {
public:
    FailingHelper() : BuildingDataAccessHelper(EBuildingFileKind::bfClassic) {}

protected:
    std::unique_ptr<MapBdgRenderer> NewRenderer() override {
        // Just the first call fails. Later calls would give a working renderer, so a null from the
        // helper after that comes from the helper's own state and not from another failure here.
        if (m_calls++ == 0) {
            return nullptr;
        }
        return BuildingDataAccessHelper::NewRenderer();
    }

private:
    int32_t m_calls = 0;
};

TEST_F(BuildingHelperTest, RendererThatCannotBeMadeEndsTheHelper) {
    WriteBuildingFile("a.bdg");
    WriteBuildingFile("b.bdg");
    FailingHelper helper;
    // Both files open, so the null answers below cannot be blamed on a missing file.
    ASSERT_EQ(helper.CreateMapBdgRenderer(2, {Path("a.bdg"), Path("b.bdg")}, m_cache.get()), 2);
    EXPECT_EQ(Create(helper, 0), nullptr);
    // Later calls answer none rather than read released slots.
    EXPECT_EQ(Create(helper, 1), nullptr);
    EXPECT_EQ(Create(helper, 0), nullptr);
}

TEST(MapBdgRenderer, InitializeRefusesAMissingOrClosedFile) {
    MapBdgRenderer renderer(EBuildingFileKind::bfClassic);
    EXPECT_EQ(renderer.Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1),
              MapBdgRenderer::kNoDataAccess);
    FileCache cache;
    // This data access was constructed but never opened. That gives -1, a different answer from
    // the one for no data access at all.
    EXPECT_EQ(renderer.Initialize(std::make_unique<BdgDataAccess>(&cache, true), nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, 16),
              -1);
    // The three cases fit one step of level per two bits of the mask: 1 is 4^0 and gives level 1,
    // 16 is 4^2 and gives 3, 4096 is 4^6 and gives 7.
    EXPECT_EQ(LevelOfMask(1), 1);
    EXPECT_EQ(LevelOfMask(16), 3);
    EXPECT_EQ(LevelOfMask(4096), 7);
}

// A building tile: a block of another type, then the building block.
Bytes BuildingTile(const std::vector<fixtures::BuildingRecord>& buildings) {
    const Bytes payload = fixtures::BuildBuildingRecords(buildings);
    Bytes tile = {0x07, 0x01, 0xEE, 0x00};
    size_t size = payload.size();
    // The size goes out seven bits at a time, lowest first, with the top bit set while more bytes
    // follow: 200 becomes 0xC8 0x01. The do-while makes sure that a size of 0 still writes one
    // byte.
    do {
        const auto low = static_cast<uint8_t>(size & 0x7FU);
        size >>= 7U;
        tile.push_back(size != 0 ? static_cast<uint8_t>(low | 0x80U) : low);
    } while (size != 0);
    tile.insert(tile.end(), payload.begin(), payload.end());
    return tile;
}

fixtures::BuildingRecord Building(std::vector<std::pair<uint16_t, uint16_t>> points) {
    fixtures::BuildingRecord building;
    // The kind selects the entry of the area list, so the tests set colour and visibility at index
    // 3.
    building.values = {{1, 3, 1}}; // kind 3
    building.offsets = std::move(points);
    // One height per point. The count is read from building.offsets because points has been moved
    // from by now.
    building.heights.assign(building.offsets.size(), 0);
    return building;
}

TEST_F(BuildingHelperTest, BuildingsDrawWithoutTheirCutEdges) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    // The colours in these tests read the same with their outer bytes swapped, so the checks do
    // not depend on the order in which the engine stores them.
    constexpr uint32_t kFill = 0x336633;
    constexpr uint32_t kFrame = 0x110011;
    // Map units are building units / 256: the view is centred on the tile's east border.
    std::unique_ptr<CRenderConfiguration> config = MakePlainConfiguration(1.0, 254.0, 150.0);
    ASSERT_NE(config, nullptr);
    config->SelectAreaConfiguration(false, 1, 0);
    PolygonConfigurationImpl& list = config->GetCurrentArea()->Impl();
    list.SetColor(kFill, 3);
    list.SetFrameColor(kFrame, 3);
    list.SetVisible(true, 3);
    list.SetBuildingFrameSize(1);
    list.UpdateForScale(1.0);
    CGraphicEngineManager* ge = config->GetGraphicEngineManager();
    ge->SetPenColour(kWhite);
    ge->FillRect({0, 0}, {800, 600});
    const auto pixel = [ge](int32_t x, int32_t y) {
        uint32_t value = 0;
        ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
        // The top byte is masked off, so the comparisons look at the colour alone.
        return value & 0xFFFFFF;
    };

    WriteBuildingFile("a.bdg");
    BuildingDataAccessHelper helper(EBuildingFileKind::bfClassic);
    ASSERT_EQ(helper.CreateMapBdgRenderer(1, {Path("a.bdg")}, m_cache.get()), 1);
    std::unique_ptr<MapBdgRenderer> renderer =
        helper.create(0, config.get(), nullptr, &m_rects, &m_rects, &m_points, &m_points, 1);
    ASSERT_NE(renderer, nullptr);

    // West of the border: x 60000 .. 65024 (map 234.4 .. 254, pixels 380 .. 400), cut at the
    // border; a building of two points beside it draws nothing.
    const Bytes tile =
        BuildingTile({Building({{60000, 25600}, {65024, 25600}, {65024, 51200}, {60000, 51200}}),
                      Building({{30000, 30000}, {32560, 30000}})});
    ASSERT_EQ(renderer->DrawTileData(tile, 0, 0), 0);
    EXPECT_EQ(pixel(390, 300), kFill);
    EXPECT_EQ(pixel(380, 300), kFrame); // the real west edge
    EXPECT_NE(pixel(400, 300), kFrame); // no outline along the cut
                                        // The two-point building lies at map (117 .. 127, 117),
                                        // pixels (263 .. 273, 267 or 333).
    for (int32_t x = 263; x <= 273; ++x) {
        // Map y 117 lies 33 units from the view's centre at 150, hence rows 300 - 33 and 300 + 33.
        // Checking both keeps the test independent of which way y runs on the screen.
        EXPECT_EQ(pixel(x, 267), kWhite);
        EXPECT_EQ(pixel(x, 333), kWhite);
    }

    // A block that runs past the tile ends it.
    EXPECT_EQ(renderer->DrawTileData(Bytes{0x00, 0x09, 0x01}, 0, 0), geoerr::CannotReadBuffer);
}

TEST_F(BuildingHelperTest, DrawWalksTheVisibleTilesInTheAreaBand) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    constexpr uint32_t kFill = 0x336633;
    std::unique_ptr<CRenderConfiguration> config = MakePlainConfiguration(1.0, 508.0, 404.0);
    ASSERT_NE(config, nullptr);
    config->SelectAreaConfiguration(false, 1, 0);
    PolygonConfigurationImpl& list = config->GetCurrentArea()->Impl();
    list.SetColor(kFill, 3);
    list.SetVisible(true, 3);
    list.UpdateForScale(1.0);
    CGraphicEngineManager* ge = config->GetGraphicEngineManager();
    const auto pixel = [ge](int32_t x, int32_t y) {
        uint32_t value = 0;
        ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
        return value & 0xFFFFFF;
    };
    const auto clear = [ge] {
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
    };

    // Column 1, row 1: a building at map (488 .. 508, 354 .. 454), pixels 380 .. 400.
    const Bytes tile =
        BuildingTile({Building({{60000, 25600}, {65024, 25600}, {65024, 51200}, {60000, 51200}})});
    WriteBuildingFile("a.bdg", 0x00010001, &tile);
    BuildingDataAccessHelper helper(EBuildingFileKind::bfClassic);
    ASSERT_EQ(helper.CreateMapBdgRenderer(1, {Path("a.bdg")}, m_cache.get()), 1);
    std::unique_ptr<MapBdgRenderer> renderer =
        helper.create(0, config.get(), nullptr, &m_rects, &m_rects, &m_points, &m_points, 1);
    ASSERT_NE(renderer, nullptr);
    // The bounds come from the tile directory.
    EXPECT_EQ(renderer->m_tileExtent.left, 1);
    EXPECT_EQ(renderer->m_tileExtent.top, 1);
    EXPECT_EQ(renderer->m_extent.left, 254);
    EXPECT_EQ(renderer->m_extent.right, 508);
    EXPECT_EQ(renderer->m_extent.top, 508);
    EXPECT_EQ(renderer->m_extent.bottom, 254);
    EXPECT_TRUE(renderer->IntersectsView() == false); // the draw-now flag is clear
    // The order is first column, one row bound, last column, other row bound; here just tile (1,
    // 1).
    renderer->m_visibleTiles = {1, 1, 1, 1};

    // Buildings draw at priority 80, and both ends of a band count: 80 .. 150 and 10 .. 80 draw,
    // 81 .. 150 and 0 .. 79 miss it. The band 0 .. 50001 contains 80 and still draws nothing, and
    // a clear draw-now flag stops even a matching band.
    struct Case {
        int32_t lower;
        int32_t upper;
        uint8_t drawNow;
        bool draws;
    };
    // The render pass hands the late drawers the band whose upper end is 80 (10 .. 80 when a
    // layer registered priority 10): it draws there as well.
    for (const Case& c :
         {Case{80, 150, 1, true}, Case{81, 150, 1, false}, Case{0, 79, 1, false},
          Case{10, 80, 1, true}, Case{0, 50001, 1, false}, Case{80, 150, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " " << int{c.drawNow});
        // Without a fresh white picture, the fill of an earlier case would pass for this one's.
        clear();
        renderer->m_drawNow = c.drawNow;
        renderer->Draw(c.lower, c.upper);
        EXPECT_EQ(pixel(390, 300), c.draws ? kFill : kWhite);
    }

    // A tile outside the visible rectangle is not drawn.
    clear();
    // The last case left the flag at 0. It has to be set again, or the white pixel below would
    // prove nothing about the visible tiles.
    renderer->m_drawNow = 1;
    renderer->m_visibleTiles = {2, 1, 2, 1};
    renderer->Draw(80, 150);
    EXPECT_EQ(pixel(390, 300), kWhite);
}

// A building file belongs to a country: its buildings draw with that country's area lists,
// and their names are labelled in that country's font.
TEST_F(BuildingHelperTest, BuildingsDrawWithTheirCountrysAreaLists) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    constexpr uint32_t kDefaultFill = 0x336633;
    constexpr uint32_t kCountryFill = 0x993399;
    constexpr uint16_t kCountry = 49;
    std::unique_ptr<CRenderConfiguration> config = MakePlainConfiguration(1.0, 508.0, 404.0);
    ASSERT_NE(config, nullptr);
    // Country 49 needs its own area list before the loop below fills it in; the ASSERT_NE after
    // the loop confirms that it does not share the default one. With a shared list, the second
    // colour would overwrite the first and the pixel check could not tell the two apart.
    config->Backgrounds().Ensure(kCountry, true);
    for (const auto& [code, colour] : {std::pair{0, kDefaultFill}, {kCountry, kCountryFill}}) {
        PolygonConfigurationImpl& list = config->GetBackgroundConfiguration(code)->Impl();
        list.SetColor(colour, 3);
        list.SetVisible(true, 3);
        list.UpdateForScale(1.0);
    }
    ASSERT_NE(config->GetBackgroundConfiguration(kCountry), config->GetBackgroundConfiguration(0));
    CGraphicEngineManager* ge = config->GetGraphicEngineManager();
    ge->SetPenColour(kWhite);
    ge->FillRect({0, 0}, {800, 600});

    PolygonConfigurationImpl& country = config->GetBackgroundConfiguration(kCountry)->Impl();
    country.SetNameVisible(true, 3);
    // The name flag was changed after the loop's update, so the list is updated once more before
    // IsNameShown is asked.
    country.UpdateForScale(1.0);
    ASSERT_TRUE(country.IsNameShown(3));
    auto grid = std::make_shared<CCoverGridInPixel>();
    // The grid is attached to the full picture before the collector starts its frame, so that the
    // name has an area to be placed in.
    ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
    CPixelLabelCollector labels(*config, grid);
    labels.BeginFrame();

    // Column 1, row 1: the building "Rathaus" at pixels 380 .. 400, in a file of country 49.
    WriteBuildingFile("a.bdg", 0x00010001, nullptr, [](int32_t name) {
        fixtures::BuildingRecord building =
            Building({{60000, 25600}, {65024, 25600}, {65024, 51200}, {60000, 51200}});
        // Adds the name to the kind that Building has already set, using the pool offset that
        // WriteBuildingFile passes in.
        building.values.push_back({3, name, 18});
        return BuildingTile({building});
    });
    {
        // The data set id as four bytes, lowest first: 49, 0, 0, 0. It is patched into the
        // finished file at offset 44 of the common meta section, and this must happen before the
        // helper opens the file, because the renderer takes its category from there.
        const uint8_t code[4] = {kCountry, 0, 0, 0};
        FileFrame frame(false, m_cache.get());
        ASSERT_EQ(frame.Open(Path("a.bdg")), 0);
        const int32_t meta = frame.GetSectionOffset(CDataAccessBase::kCommonMetaSection);
        ASSERT_GE(meta, 0);
        constexpr int32_t kDataSetIdOffset = 44;
        ASSERT_EQ(m_cache->WriteBytes(frame.GetFileId(), code, meta + kDataSetIdOffset, 4), 0);
        // The frame is closed again before the helper opens the same path through the same cache.
        ASSERT_EQ(frame.Close(), 0);
    }
    BuildingDataAccessHelper helper(EBuildingFileKind::bfClassic);
    ASSERT_EQ(helper.CreateMapBdgRenderer(1, {Path("a.bdg")}, m_cache.get()), 1);
    std::unique_ptr<MapBdgRenderer> renderer =
        helper.create(0, config.get(), &labels, &m_rects, &m_rects, &m_points, &m_points, 1);
    ASSERT_NE(renderer, nullptr);
    // Checks the patched id first: if it had not arrived, the wrong colour below would be harder
    // to explain.
    EXPECT_EQ(renderer->m_category, kCountry);
    renderer->m_visibleTiles = {1, 1, 1, 1};
    renderer->m_drawNow = 1;
    renderer->Draw(80, 150);
    uint32_t value = 0;
    ge->Table().GetPixel({390, 300}, &value, ge->ActiveEngine());
    EXPECT_EQ(value & 0xFFFFFF, kCountryFill);
    ASSERT_EQ(labels.Labels().Count(), 1);
    const LabelRecord& label = labels.Labels().At(0);
    EXPECT_EQ(label.text, u"Rathaus");
    EXPECT_EQ(label.labelKind, MapBdgRenderer::kBuildingLabelClass);
    // The label carries the country along with its text, which is what the choice of font rests
    // on.
    EXPECT_EQ(label.countryValue, kCountry);
}

// A building drawn across the border between tiles 100 and 101 (map x 25654) in a sketch: the
// builder cuts it into one building per tile. Map (25624 .. 25688, 25432 .. 25464) lies at
// pixels (370 .. 434, 284 .. 316) with the view centred on the border.
TEST(MapBdgRendererSketch, BuildingCutAtATileBorderShowsOnlyItsRealEdges) {
    // A sketch column is 16 map units and a row 32, with w at the south-west corner (25400, 25400)
    // of tile 100. So a lies 14 columns east and 2 rows north, at (25624, 25464), and b 18 columns
    // east and 1 row north, at (25688, 25432): opposite corners of the building.
    constexpr char kSketch[] = R"(map:
  y                 z
                a
                    b
  w
buildings:
  building ab type=3
countries:
  49 "Germany" deu columns=0-39
)";
    constexpr uint32_t kWhite = 0xFFFFFF;
    constexpr uint32_t kFill = 0x336633;
    constexpr uint32_t kFrame = 0x110011;
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "paged" : "classic");
        // Each round gets its own directory and cache, so the paged round cannot pick up files or
        // cached data of the classic one.
        TempTree tree;
        FileCache cache(Wide(tree / "none.ini"));
        mapfixture::BuildOptions options;
        options.pagedBuildings = paged;
        const mapfixture::BuiltMap map =
            mapfixture::BuildMap(mapfixture::ParseSketch(kSketch), tree / "", cache, options);
        ASSERT_EQ(map.countries.size(), 1U);
        ASSERT_FALSE(map.countries[0].bdg.empty());

        // The centre x is 101 * 254 = 25654, the border itself, so the cut falls on pixel column
        // 400. The centre y is the middle of the building's height.
        std::unique_ptr<CRenderConfiguration> config =
            MakePlainConfiguration(1.0, 25654.0, 25448.0);
        ASSERT_NE(config, nullptr);
        config->SelectAreaConfiguration(false, 1, 0);
        PolygonConfigurationImpl& list = config->GetCurrentArea()->Impl();
        list.SetColor(kFill, 3);
        list.SetFrameColor(kFrame, 3);
        list.SetVisible(true, 3);
        list.SetBuildingFrameSize(1);
        list.UpdateForScale(1.0);
        CGraphicEngineManager* ge = config->GetGraphicEngineManager();
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
        const auto pixel = [ge](int32_t x, int32_t y) {
            uint32_t value = 0;
            ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
            return value & 0xFFFFFF;
        };
        // Looks for the frame colour in a small box, both bounds included, because an outline may
        // land a pixel or so beside its computed position.
        const auto frameBetween = [&pixel](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
            for (int32_t x = x0; x <= x1; ++x) {
                for (int32_t y = y0; y <= y1; ++y) {
                    if (pixel(x, y) == kFrame) {
                        return true;
                    }
                }
            }
            return false;
        };

        // The helper's kind has to agree with the format chosen in the build options above.
        BuildingDataAccessHelper helper(paged ? EBuildingFileKind::bfPaged
                                              : EBuildingFileKind::bfClassic);
        ASSERT_EQ(helper.CreateMapBdgRenderer(1, {Wide(map.countries[0].bdg)}, &cache), 1);
        CRectCollector rects{100};
        CPointCollector points{100};
        std::unique_ptr<MapBdgRenderer> renderer =
            helper.create(0, config.get(), nullptr, &rects, &rects, &points, &points, 1);
        ASSERT_NE(renderer, nullptr);
        renderer->m_drawNow = 1;
        // Columns 100 and 101 of row 100. Both are needed, since each holds one half of the
        // building.
        renderer->m_visibleTiles = {100, 100, 101, 100};
        renderer->Draw(80, 150);

        // The two pixels lie on either side of column 400, so each half must have been filled from
        // its own tile.
        EXPECT_EQ(pixel(390, 300), kFill);
        EXPECT_EQ(pixel(410, 300), kFill);
        EXPECT_FALSE(frameBetween(398, 402, 290, 310)); // no outline along the cut
        // The edge at x 25624 is 30 units west of the centre, so it is expected at column 370; the
        // east edge, 34 units the other way, at column 434.
        EXPECT_TRUE(frameBetween(368, 372, 290, 310));  // the west edge
        EXPECT_TRUE(frameBetween(432, 436, 290, 310));  // the east edge
        // The north edge at y 25464 is 16 units above the centre, so it is expected at row 284. It
        // is probed once in each half, away from the cut.
        EXPECT_TRUE(frameBetween(385, 385, 280, 288));  // the north edge, west of the cut
        EXPECT_TRUE(frameBetween(415, 415, 280, 288));  // and east of it
    }
}

} // namespace
