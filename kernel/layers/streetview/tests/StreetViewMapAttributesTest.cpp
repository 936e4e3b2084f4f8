// The road-attribute services a street view opens from its map: the folder's routing data read
// through the data access manager that the map's presenter lends, on a map written by the
// fixture builder with one closed road and one open road.

#include "common/draw/GdiBitmap.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/MapInterfaces.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/layers/streetview/MapRoadAttributes.h"
#include "kernel/layers/streetview/tests/RoadEditorFakes.h"
#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RoadEditorAccess.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "kernel/rendering/renderer/RoadEditorLayer.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyBag.h"
#include "testing/CacheTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/doubles/FakeNotUsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using streetviewtest::LendingMapModel;
using streetviewtest::RendererLog;
using streetviewtest::RoadEditorModel;
using streetviewtest::StreetViewFixture;

constexpr uint16_t kGermany = 49;
constexpr uint32_t kTile = 1; // column 0, row 1

// a-b (column 0) is closed for cars, c-d (column 4) is open; e-f-g (column 8) is closed and
// runs through the pass-through node f, so the map draws it in a short and a long piece; h-i
// (column 12) is a one-way street. All lie in tile 0/1.
constexpr const char* kSketch = "map:\n"
                                "  a   c   e   h\n"
                                "  |   |   f   |\n"
                                "  |   |   |   |\n"
                                "  b   d   |   i\n"
                                "          |\n"
                                "          g\n"
                                "ways:\n"
                                "  ab \"Sperrweg\" class=local closed=3\n"
                                "  cd \"Freiweg\" class=local\n"
                                "  efg \"Zweiteil\" class=local closed=3\n"
                                "  hi \"Einbahnweg\" class=local oneway\n"
                                "countries:\n"
                                "  49 \"Germany\" deu columns=0-59\n";

// A map folder written from the sketch, removed at the end.
class SketchFolder {
public:
    SketchFolder() : m_folder("streetmap") {}
    const std::string& Path() const { return m_folder.Path(); }

private:
    ScratchFolder m_folder;
};

// The keys the renderer gives for the links of the tile whose ends lie in the column (grid x),
// the shortest link first.
std::vector<SegmentKey> KeysOfLinksAt(const RtgMapData& data, int32_t x) {
    NetAccess net;
    EXPECT_EQ(net.SetMapData(&data), 0);
    std::vector<std::pair<int32_t, SegmentKey>> found;
    for (uint16_t index = 0; index < 16; ++index) {
        UniqueGeoID a;
        UniqueGeoID b;
        if (net.GetSegmentEnds({kGermany, kTile, index}, a, b) != 0) {
            break;
        }
        int32_t ax = 0;
        int32_t ay = 0;
        int32_t bx = 0;
        int32_t by = 0;
        a.GetXY(ax, ay);
        b.GetXY(bx, by);
        if (ax == x && bx == x) {
            const CUniqueEdge edge = MakeEdgeBetweenNodes(a, b);
            SegmentKey key;
            key.category = static_cast<uint16_t>(edge.dataSetId);
            key.tileX = static_cast<uint16_t>(edge.tileNumber >> 16);
            key.tileY = static_cast<uint16_t>(edge.tileNumber);
            key.firstX = edge.from.x;
            key.firstY = edge.from.y;
            key.attributeA = edge.from.n;
            key.lastX = edge.to.x;
            key.lastY = edge.to.y;
            key.attributeB = edge.to.n;
            found.emplace_back(std::abs(by - ay), key);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<SegmentKey> keys;
    for (const auto& [length, key] : found) {
        keys.push_back(key);
    }
    return keys;
}

// The key of the one link in the column.
SegmentKey KeyOfLinkAt(const RtgMapData& data, int32_t x) {
    const std::vector<SegmentKey> keys = KeysOfLinksAt(data, x);
    if (keys.size() != 1) {
        ADD_FAILURE() << keys.size() << " links at x " << x;
        return {};
    }
    return keys.front();
}

// The same piece drawn from its other end.
SegmentKey Reversed(const SegmentKey& key) {
    SegmentKey reversed = key;
    reversed.firstX = key.lastX;
    reversed.firstY = key.lastY;
    reversed.attributeA = key.attributeB;
    reversed.lastX = key.firstX;
    reversed.lastY = key.firstY;
    reversed.attributeB = key.attributeA;
    return reversed;
}

bool Blocked(const SegmentAttributes& attributes) {
    const auto found = attributes.values.find(esacIsBlockedForPKW);
    if (found == attributes.values.end()) {
        return false;
    }
    for (const auto& value : found->second) {
        if (value && value->AsShort() != 0) {
            return true;
        }
    }
    return false;
}

class MapRoadAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Path().empty());
        mapfixture::BuildOptions options;
        options.originColumn = 0;
        options.originRow = 1;
        options.markPassThroughNodes = true;
        mapfixture::BuildMap(mapfixture::ParseSketch(kSketch), m_folder.Path() + "/",
                             *m_manager.GetFileCache(), options);
    }
    WideString Folder() const { return Wide(m_folder.Path() + "/"); }

    SketchFolder m_folder;
    CDataAccessManager_Impl m_manager;
};

TEST_F(MapRoadAttributesTest, ReadsTheNetworksBlockingOfASegment) {
    const std::unique_ptr<MapRoadAttributes> services =
        MapRoadAttributes::Open(m_manager, Folder());
    ASSERT_NE(services, nullptr);
    SegmentAttributes closed;
    ASSERT_TRUE(services->ReadAttributes(KeyOfLinkAt(services->MapData(), 0), closed));
    EXPECT_TRUE(Blocked(closed));
    EXPECT_FALSE(closed.hasRoadEditorEntries);
    SegmentAttributes open;
    ASSERT_TRUE(services->ReadAttributes(KeyOfLinkAt(services->MapData(), 4 * 16), open));
    EXPECT_FALSE(Blocked(open));
}

// Of the segment e-f-g, drawn as e-f and f-g, the long piece f-g holds the middle of its length
// and carries the signs, whichever way round it is drawn; the one-piece a-b carries its own.
TEST_F(MapRoadAttributesTest, OnlyThePieceHoldingASegmentsMiddleCarriesItsSigns) {
    const std::unique_ptr<MapRoadAttributes> services =
        MapRoadAttributes::Open(m_manager, Folder());
    ASSERT_NE(services, nullptr);
    const std::vector<SegmentKey> pieces = KeysOfLinksAt(services->MapData(), 8 * 16);
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_FALSE(services->CarriesSigns(pieces[0]));
    EXPECT_FALSE(services->CarriesSigns(Reversed(pieces[0])));
    EXPECT_TRUE(services->CarriesSigns(pieces[1]));
    EXPECT_TRUE(services->CarriesSigns(Reversed(pieces[1])));
    const SegmentKey single = KeyOfLinkAt(services->MapData(), 0);
    EXPECT_TRUE(services->CarriesSigns(single));
    EXPECT_TRUE(services->CarriesSigns(Reversed(single)));
}

TEST_F(MapRoadAttributesTest, CollectsTheTilesOfTheRectangle) {
    const std::unique_ptr<MapRoadAttributes> services =
        MapRoadAttributes::Open(m_manager, Folder());
    ASSERT_NE(services, nullptr);
    // Total display: every tile of the data in the rectangle.
    const std::vector<SegmentCollectRequest> total = services->CollectTiles({0, 0, 640, 480}, true);
    ASSERT_EQ(total.size(), 1U);
    ASSERT_EQ(total[0].count, 1);
    EXPECT_EQ(total[0].keys[0], static_cast<int32_t>(kTile));
    EXPECT_NE(total[0].access, nullptr);
    // A rectangle beside the map, and road-editor entries only without a road editor: none.
    EXPECT_TRUE(services->CollectTiles({2540, 2540, 3000, 3000}, true).empty());
    EXPECT_TRUE(services->CollectTiles({0, 0, 640, 480}, false).empty());
}

// The road editor's layers as the net state lends them: one segment of one tile carries a
// closure for cars in both directions, and the code is switched on or not.
class FakeLayers final : public RELayerAccess {
public:
    const RELayerCountry* GetCountry(uint16_t code) override {
        return code == kGermany ? Handle<RELayerCountry>(1) : nullptr;
    }
    const RELayerTile* GetTile(const RELayerCountry* country, uint32_t tile) override {
        return country == Handle<RELayerCountry>(1) && tile == kTile ? Handle<RELayerTile>(2)
                                                                     : nullptr;
    }
    const RELayerTileData* GetTileData(const RELayerTile* tile) override {
        return tile == Handle<RELayerTile>(2) ? Handle<RELayerTileData>(tileData) : nullptr;
    }
    const RELayerSegment* GetSegment(const RELayerTileData* data, uint16_t index) override {
        return data == Handle<RELayerTileData>(tileData) && index == closedIndex
                   ? Handle<RELayerSegment>(4)
                   : nullptr;
    }
    bool GetAttribute(const RELayerSegment* segment, int32_t code, int32_t& raw) override {
        if (segment != Handle<RELayerSegment>(4) || code != esacIsBlockedForPKW) {
            return false;
        }
        raw = 0x00010001; // blocked in both directions
        return true;
    }
    uint8_t GetActivity(int32_t code) const override {
        return switchedOn && code == esacIsBlockedForPKW ? 1 : 0;
    }

    uint16_t closedIndex = 0;
    bool switchedOn = true;
    int tileData = 3; // 5: the editor has moved the tile's data

private:
    // Opaque handles: distinct addresses inside the object, never read through.
    template <typename T> const T* Handle(int n) const {
        return reinterpret_cast<const T*>(&m_handles[n]); // NOLINT
    }
    char m_handles[6] = {};
};

// The network index of the link of the tile whose ends lie in the column (grid x).
uint16_t IndexOfLinkAt(const RtgMapData& data, int32_t x) {
    NetAccess net;
    EXPECT_EQ(net.SetMapData(&data), 0);
    for (uint16_t index = 0; index < 16; ++index) {
        UniqueGeoID a;
        UniqueGeoID b;
        if (net.GetSegmentEnds({kGermany, kTile, index}, a, b) != 0) {
            break;
        }
        int32_t ax = 0;
        int32_t ay = 0;
        int32_t bx = 0;
        int32_t by = 0;
        a.GetXY(ax, ay);
        b.GetXY(bx, by);
        if (ax == x && bx == x) {
            return index;
        }
    }
    ADD_FAILURE() << "no link at x " << x;
    return 0xFFFF;
}

// The road editor's closure of the open road c-d shows on that road alone, while its code is
// switched on; its tile is collected for the road editor's entries.
TEST_F(MapRoadAttributesTest, ReadsTheRoadEditorsLayersThatTheNetStateLends) {
    const std::unique_ptr<MapRoadAttributes> services =
        MapRoadAttributes::Open(m_manager, Folder());
    ASSERT_NE(services, nullptr);
    FakeLayers layers;
    layers.closedIndex = IndexOfLinkAt(services->MapData(), 4 * 16);
    RoadEditorContext context;
    context.layerAccess = reinterpret_cast<intptr_t>(static_cast<RELayerAccess*>(&layers));
    services->SetRoadEditorContext(context);

    const std::vector<SegmentCollectRequest> tiles =
        services->CollectTiles({0, 0, 640, 480}, false);
    ASSERT_EQ(tiles.size(), 1U);
    ASSERT_EQ(tiles[0].count, 1);
    EXPECT_EQ(tiles[0].keys[0], static_cast<int32_t>(kTile));
    SegmentAttributes closed;
    ASSERT_TRUE(services->ReadAttributes(KeyOfLinkAt(services->MapData(), 4 * 16), closed));
    EXPECT_TRUE(Blocked(closed));
    EXPECT_TRUE(closed.hasRoadEditorEntries);
    // The network's own closure of a-b is still read, and a-b has no road-editor entries.
    SegmentAttributes network;
    ASSERT_TRUE(services->ReadAttributes(KeyOfLinkAt(services->MapData(), 0), network));
    EXPECT_TRUE(Blocked(network));
    EXPECT_FALSE(network.hasRoadEditorEntries);

    // Switched off in the road editor's configuration: c-d is open again.
    layers.switchedOn = false;
    context.attributeSet = 1; // a changed context reads afresh
    services->SetRoadEditorContext(context);
    SegmentAttributes off;
    ASSERT_TRUE(services->ReadAttributes(KeyOfLinkAt(services->MapData(), 4 * 16), off));
    EXPECT_FALSE(Blocked(off));
    EXPECT_FALSE(off.hasRoadEditorEntries);
}

// The road editor edits its layers between two paints while they are unlocked, and lends the
// same objects afterwards: every paint preparation reads them afresh, for the segment read last
// as for the tile whose data the editor has moved.
TEST_F(MapRoadAttributesTest, EveryPaintPreparationReadsTheRoadEditorsLayersAfresh) {
    const std::unique_ptr<MapRoadAttributes> services =
        MapRoadAttributes::Open(m_manager, Folder());
    ASSERT_NE(services, nullptr);
    FakeLayers layers;
    layers.closedIndex = 0xFFFF; // nothing closed yet
    RoadEditorContext context;
    context.layerAccess = reinterpret_cast<intptr_t>(static_cast<RELayerAccess*>(&layers));
    const SegmentKey open = KeyOfLinkAt(services->MapData(), 4 * 16);
    const SegmentKey closedByNetwork = KeyOfLinkAt(services->MapData(), 0);

    services->SetRoadEditorContext(context);
    SegmentAttributes before;
    ASSERT_TRUE(services->ReadAttributes(open, before));
    EXPECT_FALSE(Blocked(before));

    layers.closedIndex = IndexOfLinkAt(services->MapData(), 4 * 16);
    services->SetRoadEditorContext(context);
    SegmentAttributes after;
    ASSERT_TRUE(services->ReadAttributes(open, after));
    EXPECT_TRUE(Blocked(after));
    EXPECT_TRUE(after.hasRoadEditorEntries);

    // A segment of the same tile, after the editor has moved the tile's data.
    ASSERT_TRUE(services->ReadAttributes(closedByNetwork, before));
    layers.tileData = 5;
    services->SetRoadEditorContext(context);
    ASSERT_TRUE(services->ReadAttributes(open, after));
    EXPECT_TRUE(Blocked(after));
    EXPECT_TRUE(after.hasRoadEditorEntries);
}

// The routing-flag styles 1000 to 1005 fill the layer's slots 0, 1, 2, 4, 9 and 10.
TEST(RoutingFlagLayerStyle, MapsTheStyleCodesToTheLayersSlots) {
    const std::pair<int32_t, int32_t> cases[] = {{1000, 0}, {1001, 1},  {1002, 2}, {1003, 4},
                                                 {1004, 9}, {1005, 10}, {999, -1}, {1006, -1}};
    for (const auto& [code, slot] : cases) {
        EXPECT_EQ(RoutingFlagSlotOf(code), slot) << code;
    }
}

TEST(RoutingFlagLayerStyle, WritesRangeColourAndWidthPercentage) {
    struct Case {
        bool enabled;
        double range;
        double width;
        double correction;
        double expectedRange;
        double expectedFactor;
    };
    const Case cases[] = {
        {true, 2.0, 0.0, 1.5, 3.0, 1.0},  // width 0: the whole street width
        {true, 2.0, 0.3, 1.0, 2.0, 0.3},  // positive: width × 100 per cent
        {true, 2.0, 1.5, 1.0, 2.0, 1.5},  // wider than the street
        {true, 2.0, -1.0, 1.0, 2.0, 0.5}, // negative: half the street width
        {false, 2.0, 0.3, 1.5, 0.0, 0.3}, // disabled: never shown
    };
    for (const Case& c : cases) {
        SegmentAttributeStyle style;
        style.enabled = c.enabled;
        style.range = c.range;
        style.width = c.width;
        style.colour = 0x123456;
        AttributeStyle before(RoadEditorLayer::kWinterStyle);
        before.SetWidthPercent(80);
        const AttributeStyle after = RoutingFlagLayerStyle(before, style, c.correction);
        EXPECT_EQ(after.GetId(), RoadEditorLayer::kWinterStyle);
        EXPECT_DOUBLE_EQ(after.GetRange(), c.expectedRange) << c.width;
        EXPECT_DOUBLE_EQ(after.GetWidthFactor(), c.expectedFactor) << c.width;
        EXPECT_EQ(after.GetColour(), 0x123456U);
    }
}

TEST_F(MapRoadAttributesTest, AFolderWithoutRoutingDataOpensNothing) {
    SketchFolder empty;
    EXPECT_EQ(MapRoadAttributes::Open(m_manager, Wide(empty.Path() + "/")), nullptr);
}

class StreetViewMapAttributes : public StreetViewFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Path().empty());
        mapfixture::BuildOptions options;
        options.originColumn = 0;
        options.originRow = 1;
        options.markPassThroughNodes = true;
        mapfixture::BuildMap(mapfixture::ParseSketch(kSketch), m_folder.Path() + "/",
                             *m_manager.GetFileCache(), options);
        m_previousModule = GdiBitmap::ResourceModule();
        m_signs = LoadLibraryW(u"streetviewsigns.dll");
        ASSERT_NE(m_signs, nullptr);
        GdiBitmap::SetResourceModuleForTesting(m_signs);
        StreetViewFixture::SetUp();
        const std::string folder = m_folder.Path() + "/";
        m_model->path = std::u16string(folder.begin(), folder.end());
        m_model->manager = &m_manager;
        m_map->mapModel = m_model;
        Attach();
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IPersistPropertyBag> persist;
        ASSERT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        ASSERT_EQ(persist->Load(bag.Get(), nullptr), S_OK);
        ASSERT_EQ(m_view->put_SegmentAttributeView(esacIsBlockedForPKW, 1, 1.0), S_OK);
        m_map->scale = 0.01;
    }
    void TearDown() override {
        StreetViewFixture::TearDown();
        m_map->mapModel = nullptr;
        GdiBitmap::SetResourceModuleForTesting(m_previousModule);
        if (m_signs != nullptr) {
            FreeLibrary(m_signs);
        }
    }
    void Prepare() {
        ULONG priorities[16] = {};
        LONG count = -1;
        EXPECT_EQ(m_view->InitPaint(0, 0, RECT{0, 0, 640, 480}, priorities, &count), S_OK);
        for (LONG i = 0; i < count; ++i) {
            EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, priorities[i]), S_OK);
        }
    }
    SegmentKey KeyAt(int32_t x) {
        RtgMapData data(2);
        EXPECT_EQ(data.Open(&m_manager, Wide(m_folder.Path() + "/")), 0);
        return KeyOfLinkAt(data, x);
    }

    SketchFolder m_folder;
    CDataAccessManager_Impl m_manager;
    ComPtr<LendingMapModel> m_model = MakeComObject<LendingMapModel>();
    HMODULE m_previousModule = nullptr;
    HMODULE m_signs = nullptr;
};

TEST_F(StreetViewMapAttributes, TheMapsDataAccessManagerGivesTheViewItsRoadAttributes) {
    const SegmentKey closed = KeyAt(0);
    const SegmentKey open = KeyAt(4 * 16);
    Prepare();
    EXPECT_GT(m_model->managerRequests, 0);
    ASSERT_GE(m_view->FixedSigns().closed, 0);
    ASSERT_TRUE(m_log.signCallback);
    // The closed road's car sign, read from the map's network.
    CStreetView::SignCollector(m_view.Get(), closed, POINT{100, 200}, 3);
    ASSERT_FALSE(m_log.signs.empty());
    EXPECT_FALSE(m_log.signs[0].bitmaps.empty());
    EXPECT_EQ(m_log.signs[0].pass, 620);
    // Closed both ways: the mark under the sign is the placeholder.
    ASSERT_EQ(m_log.signs.size(), 2U);
    EXPECT_EQ(m_log.signs[1].bitmaps, std::vector<int32_t>{m_view->FixedSigns().empty});
    m_log.signs.clear();
    CStreetView::SignCollector(m_view.Get(), open, POINT{100, 200}, 3);
    EXPECT_TRUE(m_log.signs.empty());
    // No renderer to bind the routing-flag layer to: the quick info has nothing to ask.
    POINT point{1, 1};
    BSTR text = nullptr;
    EXPECT_EQ(m_view->get_RoutingFlagQuickInfo(&point, &text), E_ABORT);
}

// The network's blocking bits are the one-way codes: a street closed in one direction only is a
// one-way street and gets no closure sign; a street closed both ways gets the sign over the
// placeholder.
TEST_F(StreetViewMapAttributes, AOneWayStreetGetsNoClosureSign) {
    const struct Case {
        const char* name;
        SegmentKey key;
        size_t signs;
    } cases[] = {
        {"closed both ways", KeyAt(0), 2},
        {"one-way", KeyAt(12 * 16), 0},
        {"one-way drawn from its other end", Reversed(KeyAt(12 * 16)), 0},
        {"open", KeyAt(4 * 16), 0},
    };
    Prepare();
    ASSERT_TRUE(m_log.signCallback);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.signs.clear();
        CStreetView::SignCollector(m_view.Get(), c.key, POINT{100, 200}, 3);
        EXPECT_EQ(m_log.signs.size(), c.signs);
    }
}

// Both pieces of the closed segment e-f-g are closed, yet its signs are placed once: on the
// long piece f-g, drawn either way round.
TEST_F(StreetViewMapAttributes, ASegmentDrawnInTwoPiecesGetsItsSignsOnce) {
    const std::vector<SegmentKey> pieces = [this] {
        RtgMapData data(2);
        EXPECT_EQ(data.Open(&m_manager, Wide(m_folder.Path() + "/")), 0);
        return KeysOfLinksAt(data, 8 * 16);
    }();
    ASSERT_EQ(pieces.size(), 2U);
    Prepare();
    ASSERT_TRUE(m_log.signCallback);
    CStreetView::SignCollector(m_view.Get(), pieces[0], POINT{100, 200}, 3);
    EXPECT_TRUE(m_log.signs.empty()) << "the short piece";
    CStreetView::SignCollector(m_view.Get(), pieces[1], POINT{100, 260}, 3);
    ASSERT_EQ(m_log.signs.size(), 2U) << "the sign and the mark under it";
    EXPECT_EQ(m_log.signs[1].bitmaps, std::vector<int32_t>{m_view->FixedSigns().empty});
    m_log.signs.clear();
    CStreetView::SignCollector(m_view.Get(), Reversed(pieces[1]), POINT{100, 260}, 3);
    EXPECT_EQ(m_log.signs.size(), 2U) << "the long piece drawn from its other end";
}

// The registered layers of the renderer.
std::vector<CLayer*> Registered(const RendererLog& log) {
    std::vector<CLayer*> layers;
    for (CLayer* layer : log.layers) {
        if (layer != nullptr) {
            layers.push_back(layer);
        }
    }
    return layers;
}

class StreetViewRoutingFlagLayer : public StreetViewMapAttributes {
protected:
    void SetUp() override {
        StreetViewMapAttributes::SetUp();
        m_log.mapRenderer = &m_renderer;
    }
    RoadEditorLayer* Layer() {
        const std::vector<CLayer*> layers = Registered(m_log);
        return layers.size() == 1 ? dynamic_cast<RoadEditorLayer*>(layers[0]) : nullptr;
    }

    CMapRenderer m_renderer;
};

TEST_F(StreetViewRoutingFlagLayer, TheLayerIsRegisteredAtSetUpAndRemovedAtTearDown) {
    Prepare();
    RoadEditorLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetRenderer(), &m_renderer);
    EXPECT_NE(layer->GetNetAccess(), nullptr);
    // Later preparations keep the one layer.
    Prepare();
    EXPECT_EQ(m_log.layers.size(), 1U);
    ASSERT_EQ(m_view->put_LayerModel(nullptr), S_OK);
    EXPECT_TRUE(Registered(m_log).empty());
    // The next set-up registers a new layer; detaching from the map view removes it.
    Prepare();
    EXPECT_EQ(Registered(m_log).size(), 1U);
    ASSERT_EQ(m_view->put_MapView(nullptr), S_OK);
    EXPECT_TRUE(Registered(m_log).empty());
}

TEST_F(StreetViewRoutingFlagLayer, TheRoutingFlagStylesReachTheLayer) {
    ASSERT_EQ(m_view->put_SegmentAttributeView(esacBlockedInWinter, 1, 2.5), S_OK);
    ASSERT_EQ(m_view->put_SegmentAttributeLine(esacBlockedInWinter, 0x123456, 0, 0, 0.0), S_OK);
    ASSERT_EQ(m_view->put_SegmentAttributeView(esacFreeForDelivery, 0, 3.0), S_OK);
    ASSERT_EQ(m_view->put_SegmentAttributeLine(esacFreeForDelivery, 0x654321, 0, 0, -1.0), S_OK);
    Prepare();
    RoadEditorLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    const AttributeStyle winter = layer->GetAttributeStyle(RoadEditorLayer::kWinterStyle);
    EXPECT_DOUBLE_EQ(winter.GetRange(), 2.5); // the fixture's scale correction is 1
    EXPECT_EQ(winter.GetColour(), 0x123456U);
    EXPECT_DOUBLE_EQ(winter.GetWidthFactor(), 1.0);
    const AttributeStyle delivery = layer->GetAttributeStyle(RoadEditorLayer::kDeliveryStyle);
    EXPECT_DOUBLE_EQ(delivery.GetRange(), 0.0);
    EXPECT_EQ(delivery.GetColour(), 0x654321U);
    EXPECT_DOUBLE_EQ(delivery.GetWidthFactor(), 0.5);
    // A changed style reaches the layer at the next preparation.
    ASSERT_EQ(m_view->put_SegmentAttributeLine(esacBlockedInWinter, 0x123456, 0, 0, 0.25), S_OK);
    Prepare();
    EXPECT_DOUBLE_EQ(layer->GetAttributeStyle(RoadEditorLayer::kWinterStyle).GetWidthFactor(),
                     0.25);
}

TEST_F(StreetViewRoutingFlagLayer, TheQuickInfoReadsTheLayersLabels) {
    Prepare();
    RoadEditorLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    LabelPoint label;
    label.name = "FREE_FOR_DELIVERY=0$$BLOCKED_IN_WINTER=1";
    label.kind = 1;
    label.pixelX = 100;
    label.pixelY = 200;
    layer->CollectLabelPoints().push_back(label);
    BSTR text = nullptr;
    POINT near{109, 191};
    ASSERT_EQ(m_view->get_RoutingFlagQuickInfo(&near, &text), S_OK);
    ASSERT_NE(text, nullptr);
    const std::u16string description(text);
    SysFreeString(text);
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find(u"=1"), std::u16string::npos);
    EXPECT_EQ(description.find(u"FREE_FOR_DELIVERY"), std::u16string::npos);
    // 10 pixels away in x or y from every label: empty.
    for (const POINT far : {POINT{110, 200}, POINT{100, 210}, POINT{90, 190}}) {
        POINT point = far;
        text = nullptr;
        ASSERT_EQ(m_view->get_RoutingFlagQuickInfo(&point, &text), S_OK);
        EXPECT_EQ(text == nullptr ? std::u16string() : std::u16string(text), u"");
        SysFreeString(text);
    }
}

TEST_F(StreetViewRoutingFlagLayer, ARefusedLayerLeavesTheSignsAndNoQuickInfo) {
    m_log.refuseLayers = true;
    Prepare();
    EXPECT_TRUE(Registered(m_log).empty());
    EXPECT_GE(m_view->FixedSigns().closed, 0); // the data part stays
    EXPECT_TRUE(m_log.signCallback);
    POINT point{1, 1};
    BSTR text = nullptr;
    EXPECT_EQ(m_view->get_RoutingFlagQuickInfo(&point, &text), E_ABORT);
    // The next preparation tries again.
    m_log.refuseLayers = false;
    Prepare();
    EXPECT_EQ(Registered(m_log).size(), 1U);
}

TEST_F(StreetViewMapAttributes, APresenterWithoutManagerLeavesTheViewWithoutAttributes) {
    m_model->manager = nullptr;
    Prepare();
    EXPECT_GT(m_model->managerRequests, 0);
    EXPECT_LT(m_view->FixedSigns().closed, 0);
    EXPECT_FALSE(m_log.signCallback);
    EXPECT_FALSE(m_log.lineCallback);
}

TEST_F(StreetViewMapAttributes, AFolderWithoutRoutingDataLeavesTheViewWithoutAttributes) {
    SketchFolder empty;
    const std::string folder = empty.Path() + "/";
    m_model->path = std::u16string(folder.begin(), folder.end());
    Prepare();
    EXPECT_LT(m_view->FixedSigns().closed, 0);
    EXPECT_FALSE(m_log.signCallback);
}

TEST_F(StreetViewMapAttributes, TearDownClosesTheServicesAndTheNextSetUpOpensThemAgain) {
    Prepare();
    ASSERT_GE(m_view->FixedSigns().closed, 0);
    ASSERT_EQ(m_view->put_LayerModel(nullptr), S_OK);
    EXPECT_LT(m_view->FixedSigns().closed, 0);
    EXPECT_FALSE(m_log.signCallback);
    EXPECT_FALSE(m_log.lineCallback);
    // Detaching from the map view closes them too; attaching again reopens them.
    Prepare();
    ASSERT_GE(m_view->FixedSigns().closed, 0);
    ASSERT_EQ(m_view->put_MapView(nullptr), S_OK);
    EXPECT_LT(m_view->FixedSigns().closed, 0);
    ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    Prepare();
    EXPECT_GE(m_view->FixedSigns().closed, 0);
}

// The map view's country information reaches the routing data opened from the map while the
// road editor's layers are locked, at the set-up that opens the data and at each later one.
class StreetViewRoadEditorCountries : public StreetViewMapAttributes {
protected:
    void SetUp() override {
        StreetViewMapAttributes::SetUp();
        m_map->countryInfo = reinterpret_cast<intptr_t>(&m_countries);
        Lend(*m_street);
        ASSERT_EQ(m_view->put_LayerModel(m_street.Get()), S_OK);
    }
    // The services read the layers that the net state lends.
    void Lend(RoadEditorModel& street) {
        street.netState->lentLayers =
            reinterpret_cast<intptr_t>(static_cast<RELayerAccess*>(&m_layers));
    }
    CCountryInfo* Countries() const {
        const auto* services = dynamic_cast<const MapRoadAttributes*>(m_view->RoadAttributes());
        EXPECT_NE(services, nullptr);
        return services != nullptr ? services->MapData().GetCountryInfo() : nullptr;
    }
    CCountryInfo* MapViewCountries() { return reinterpret_cast<CCountryInfo*>(&m_countries); }

    int m_countries = 0; // the address stands for the map view's country information
    FakeLayers m_layers;
    ComPtr<RoadEditorModel> m_street = MakeComObject<RoadEditorModel>();
};

TEST_F(StreetViewRoadEditorCountries, TheLockedRoadEditorGivesTheRoutingDataTheMapsCountries) {
    Prepare();
    EXPECT_EQ(Countries(), MapViewCountries());
    EXPECT_GT(m_street->netState->locks, 0);
    EXPECT_EQ(m_street->netState->unlocks, m_street->netState->locks);
    // A later set-up of the open data updates it again.
    int other = 0;
    m_map->countryInfo = reinterpret_cast<intptr_t>(&other);
    const int locks = m_street->netState->locks;
    Prepare();
    EXPECT_EQ(Countries(), reinterpret_cast<CCountryInfo*>(&other));
    EXPECT_GT(m_street->netState->locks, locks);
    EXPECT_EQ(m_street->netState->unlocks, m_street->netState->locks);
    // Reattached to the map view: the set-up that opens the data again gives it the countries.
    ASSERT_EQ(m_view->put_MapView(nullptr), S_OK);
    ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    EXPECT_EQ(m_view->RoadAttributes(), nullptr);
    m_map->countryInfo = reinterpret_cast<intptr_t>(&m_countries);
    Prepare();
    EXPECT_EQ(Countries(), MapViewCountries());
    EXPECT_EQ(m_street->netState->unlocks, m_street->netState->locks);
}

TEST_F(StreetViewRoadEditorCountries, ARefusedLockOrNoRoadEditorGivesNoCountries) {
    const struct {
        const char* name;
        HRESULT lock;
        BOOL enabled;
    } cases[] = {
        {"lock held elsewhere", S_FALSE, -1},
        {"lock failing", E_FAIL, -1},
        {"road editor off", S_OK, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_view->put_LayerModel(nullptr), S_OK);
        m_street = MakeComObject<RoadEditorModel>();
        Lend(*m_street);
        m_street->netState->lockResult = c.lock;
        m_street->enabled = c.enabled;
        ASSERT_EQ(m_view->put_LayerModel(m_street.Get()), S_OK);
        Prepare();
        ASSERT_GE(m_view->FixedSigns().closed, 0); // the data is open
        EXPECT_EQ(Countries(), nullptr);
        EXPECT_EQ(m_street->netState->unlocks, 0);
    }
}

} // namespace
