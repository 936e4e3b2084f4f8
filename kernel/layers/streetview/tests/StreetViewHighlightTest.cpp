// The street view on a real map renderer, as the map view drives it: the view takes the
// renderer from the map view's facade, opens the road attributes of the map's folder and, while
// a line style is shown, asks the renderer for the streets of the tiles in view. At a scale of
// the second level, whose data hold none of these streets, the toll road is then drawn again
// from the first level's data in the toll colour; the other road of the tile is not.

#include "common/coord/MercatorGrid.h"
#include "common/draw/GdiBitmap.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyBag.h"
#include "testing/TempTree.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/writers/Lv1LevelWriter.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace {

using mapfixture::kTileUnits;

constexpr uint16_t kColumn = 400; // a level-1 tile inside the level-2 tile (100, 50)
constexpr uint16_t kRow = 200;
constexpr int32_t kSize = 240;
constexpr double kLevel2Scale = 4.0; // map units a pixel
constexpr ULONG kTollColour = 0xFF00FF;

// The toll road a-b and the road c-d below it, both primary roads in one level-1 tile.
constexpr const char* kSketch = "map:\n"
                                "  a-----------b\n"
                                "\n"
                                "\n"
                                "  c-----------d\n"
                                "ways:\n"
                                "  ab \"Mautweg\" class=primary toll=all\n"
                                "  cd \"Freie Strasse\" class=primary\n"
                                "countries:\n"
                                "  49 \"Germany\" deu columns=0-39\n";

// The second level of the map's data set: one motorway far north of the two roads.
void WriteSecondLevel(FileCache& cache, const std::string& path) {
    constexpr int32_t kStep = 4; // a level-2 point is 4 map units
    fixtures::WriteLv1Level(
        cache, path, 49,
        [](StringPool& pool) {
            fixtures::LineRecordV1 line;
            line.k = 1; // motorway
            line.l = 1;
            line.points = {{10, 230}, {240, 230}};
            line.nameWord = static_cast<uint32_t>(pool.InsertString(std::string("Nordring")));
            std::map<uint32_t, fixtures::Lv1Tile> tiles;
            tiles[(static_cast<uint32_t>(kColumn / kStep) << 16) | (kRow / kStep)].lines =
                fixtures::EncodeLineV1(line);
            return tiles;
        },
        fixtures::Lv1Room{16, 1 << 14, 1 << 14});
}

// The map view's facade over a real renderer.
class RendererFacade final : public MapRendererFacade {
public:
    explicit RendererFacade(CMapRenderer& renderer) : m_renderer(renderer) {}
    CRenderConfiguration* GetRenderConfiguration() override {
        return m_renderer.GetRenderConfiguration();
    }
    CMapRenderer* GetMapRenderer() override { return &m_renderer; }
    intptr_t Address() { return reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(this)); }

private:
    CMapRenderer& m_renderer;
};

class StreetViewHighlight : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = (m_tree / "map") + "/";
        std::filesystem::create_directories(folder);
        mapfixture::BuildOptions options;
        options.originColumn = kColumn;
        options.originRow = kRow;
        const mapfixture::Sketch sketch = mapfixture::ParseSketch(kSketch);
        const mapfixture::BuiltMap built =
            mapfixture::BuildMap(sketch, folder, *m_manager.GetFileCache(), options);
        ASSERT_EQ(built.countries.size(), 1U);
        std::string lv2 = built.countries[0].lv1;
        lv2.back() = '2';
        WriteSecondLevel(*m_manager.GetFileCache(), lv2);
        for (const char id : std::string("abcd")) {
            const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(id), options);
            m_nodes[id] = POINT{x, y};
        }

        // The renderer as the map view sets it up.
        const POINT middle{(m_nodes['a'].x + m_nodes['b'].x) / 2,
                           (m_nodes['a'].y + m_nodes['c'].y) / 2};
        m_renderer.GetRenderConfiguration()->SetTotalRect(
            {middle.x - 20000, middle.y + 20000, middle.x + 20000, middle.y - 20000});
        ASSERT_EQ(m_renderer.Initialize(std::u16string(folder.begin(), folder.end()), &m_manager),
                  0);
        ASSERT_EQ(m_renderer.SetSection({0, 0, kSize, kSize}), 0);
        ASSERT_EQ(m_renderer.SetScaleFactor(kLevel2Scale), kLevel2Scale);
        m_renderer.SetCenter(middle.x, middle.y);
        // The part of the map in view, in map units, as the map view hands it to its views.
        const int32_t half = static_cast<int32_t>(kSize / 2 * kLevel2Scale);
        m_update = RECT{coord::ScaleToMercatorOrigin(middle.x - half),
                        coord::ScaleToMercatorOrigin(middle.y + half),
                        coord::ScaleToMercatorOrigin(middle.x + half),
                        coord::ScaleToMercatorOrigin(middle.y - half)};

        // The street view bound to the map view and the street layer's map; the sign pictures
        // come from the module that stands in for the kernel's resources.
        m_previousModule = GdiBitmap::ResourceModule();
        m_signs = LoadLibraryW(u"streetviewsigns.dll");
        ASSERT_NE(m_signs, nullptr);
        GdiBitmap::SetResourceModuleForTesting(m_signs);
        ASSERT_EQ(CStreetView::Create(m_view), S_OK);
        m_model->path = std::u16string(folder.begin(), folder.end());
        m_model->manager = &m_manager;
        m_map->mapModel = m_model;
        m_map->offersRendering = true;
        m_map->rendererAddress = m_facade.Address();
        m_map->scaleCorrection = 1.0;
        // At this scale the view shows the main roads, drawn from the second level's data.
        m_map->scale = kLevel2Scale;
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IPersistPropertyBag> persist;
        ASSERT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        ASSERT_EQ(persist->Load(bag.Get(), nullptr), S_OK);
    }
    void TearDown() override {
        if (m_view) {
            m_view->put_LayerModel(nullptr);
            m_view->put_MapView(nullptr);
        }
        m_map->mapModel = nullptr;
        m_renderer.Uninitialize();
        GdiBitmap::SetResourceModuleForTesting(m_previousModule);
        if (m_signs != nullptr) {
            FreeLibrary(m_signs);
        }
    }

    // One frame as the map view paints it: the view's preparation, the frame's start, the
    // view's priorities, the frame's end.
    void Paint() {
        ULONG priorities[16] = {};
        LONG count = 16;
        ASSERT_EQ(m_view->InitPaint(0, 0, m_update, priorities, &count), S_OK);
        m_renderer.RenderMap(false, true, false, 0, 0);
        for (LONG i = 0; i < count; ++i) {
            EXPECT_EQ(m_view->Paint(0, 0, m_update, priorities[i]), S_OK);
        }
        m_renderer.RenderMap(false, false, true, 65536, 65536);
    }
    // The drawn colour (0x00RRGGBB) at a map point.
    uint32_t ColourAt(POINT map) {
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
    // How many of nine points between the ends of the road from..to, moved by dy map units,
    // show the toll colour.
    int32_t TollColouredAlong(char from, char to, int32_t dy = 0) {
        const POINT a = m_nodes[from];
        const POINT b = m_nodes[to];
        int32_t count = 0;
        for (int32_t k = 1; k < 10; ++k) {
            const POINT p{a.x + ((b.x - a.x) * k / 10), a.y + ((b.y - a.y) * k / 10) + dy};
            count += ColourAt(p) == kTollColour ? 1 : 0;
        }
        return count;
    }

    TempTree m_tree;
    CDataAccessManager_Impl m_manager;
    CMapRenderer m_renderer;
    RendererFacade m_facade{m_renderer};
    std::map<char, POINT> m_nodes;
    RECT m_update{};
    mapfakes::ClassRegistration m_detailClass{CLSID_Detail, &CDetail::Create};
    ComPtr<streetviewtest::ScaledMapView> m_map = MakeComObject<streetviewtest::ScaledMapView>();
    ComPtr<streetviewtest::LendingMapModel> m_model =
        MakeComObject<streetviewtest::LendingMapModel>();
    ComPtr<CStreetView> m_view;
    HMODULE m_previousModule = nullptr;
    HMODULE m_signs = nullptr;
};

TEST_F(StreetViewHighlight, ATollRoadOfTheFirstLevelIsDrawnInTheTollColourAtTheSecondLevel) {
    Paint();
    ASSERT_EQ(m_renderer.GetRenderConfiguration()->GetLevel(), 2);
    EXPECT_EQ(TollColouredAlong('a', 'b'), 0) << "no toll route shown yet";
    // A routing flag's line shown first: the view asks for the tiles that the road editor
    // changed (none here), and the same part of the map is painted again.
    ASSERT_EQ(m_view->put_SegmentAttributeView(esacBlockedInWinter, 1, 10.0), S_OK);
    Paint();
    EXPECT_EQ(TollColouredAlong('a', 'b'), 0);

    ASSERT_EQ(m_view->put_SymbolFlags(sfTOLLROUTE), S_OK);
    ASSERT_EQ(m_view->put_ColorTollRoute(kTollColour), S_OK);
    ASSERT_EQ(m_view->put_SymbolRange(sfTOLLROUTE, 10.0), S_OK);
    Paint();
    EXPECT_EQ(TollColouredAlong('a', 'b'), 9) << "the toll road, drawn from its own level";
    // Not beside the toll road (8 pixels off its course), nor on the road without toll.
    EXPECT_EQ(TollColouredAlong('a', 'b', 8 * 4), 0);
    EXPECT_EQ(TollColouredAlong('c', 'd'), 0);

    // Switched off again: the next frame of the same part shows no toll colour.
    ASSERT_EQ(m_view->put_SymbolFlags(0), S_OK);
    Paint();
    EXPECT_EQ(TollColouredAlong('a', 'b'), 0);
}

} // namespace
