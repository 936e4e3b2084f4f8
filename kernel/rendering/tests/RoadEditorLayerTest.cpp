#include "kernel/rendering/renderer/RoadEditorLayer.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "kernel/rendering/renderer/RoutingFlagOverlay.h"
#include "kernel/rendering/tests/MapRendererTestAccess.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

using mapfixture::kColumnUnits;
using mapfixture::kRowUnits;

constexpr uint16_t kGermany = 49;
constexpr int kRows = 25;

uint32_t Tile(uint16_t x, uint16_t y) {
    return uint32_t{x} << 16 | y;
}

// North-south roads of 25 rows at columns 0, 20 and 40: the map starts at tile 0/1 (tile 0/0
// cannot exist), so each runs through tile rows 1 to 4 of tile columns 0, 1 and 2. a-b is
// blocked in winter, c-d free for delivery and blocked in winter, e-f reserved for residents;
// the road g-h in tile 0/2 has no flags.
std::string Sketch() {
    std::string text = "map:\n";
    for (int row = 0; row < kRows; ++row) {
        std::string line(41, ' ');
        for (const int column : {0, 20, 40}) {
            line[static_cast<size_t>(column)] = '|';
        }
        if (row == 0) {
            line[0] = 'a';
            line[20] = 'c';
            line[40] = 'e';
        } else if (row == kRows - 1) {
            line[0] = 'b';
            line[20] = 'd';
            line[40] = 'f';
        } else if (row == 12) {
            line.replace(4, 7, "g-----h");
        }
        text += "  " + line + "\n";
    }
    text += "ways:\n"
            "  ab \"Winterweg\" class=local routing=winter\n"
            "  cd \"Lieferweg\" class=local routing=delivery,winter\n"
            "  ef \"Anliegerweg\" class=local residents\n"
            "  gh \"Feldweg\" class=local\n"
            "countries:\n"
            "  49 \"Germany\" deu columns=0-59\n";
    return text;
}

std::u16string U16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The key the renderer hands the hook for a street line that runs between the two ends.
SegmentKey KeyBetween(const UniqueGeoID& a, const UniqueGeoID& b) {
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
    return key;
}

class RoadEditorLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_folder = m_tree / "map";
        std::filesystem::create_directories(m_folder);
        mapfixture::BuildOptions options;
        options.originColumn = 0;
        options.originRow = 1;
        m_built = mapfixture::BuildMap(mapfixture::ParseSketch(Sketch()), m_folder + "/",
                                       *m_manager.GetFileCache(), options);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->Open(&m_manager, Wide(m_folder + "/")), 0);
        RtgMapData::SetCurrent(m_set.get());
        // The map lies at the origin of the map units, outside the default total rectangle.
        m_renderer.GetRenderConfiguration()->SetTotalRect({0, 100000, 100000, 0});
        ASSERT_EQ(m_renderer.Initialize(U16(m_folder), &m_manager), 0);
        ASSERT_EQ(m_renderer.SetSection({0, 0, 100, 80}), 0);
        m_config = m_renderer.GetRenderConfiguration();
    }
    void TearDown() override {
        m_renderer.Uninitialize();
        RtgMapData::SetCurrent(nullptr);
    }

    // Centres the view on a map point at the scale factor, as the frame preparation derives
    // the view.
    void View(double x, double y, double scale) {
        m_renderer.SetScaleFactor(scale);
        m_renderer.SetCenter(x, y);
        m_config->SetViewport(false, m_renderer.GetSection(), m_renderer.GetScaleFactor());
    }

    // The key of the first link of the tile whose ends lie on one row (horizontal) or one
    // column, and the link's position (the midpoint of its ends, grid units).
    SegmentKey LinkKey(uint32_t tile, bool horizontal, POINT* middle = nullptr) {
        NetAccess net;
        EXPECT_EQ(net.SetMapData(m_set.get()), 0);
        for (uint16_t index = 0;; ++index) {
            UniqueGeoID a;
            UniqueGeoID b;
            if (net.GetSegmentEnds({kGermany, tile, index}, a, b) != 0) {
                ADD_FAILURE() << "no such link in tile " << tile;
                return {};
            }
            int32_t ax = 0;
            int32_t ay = 0;
            int32_t bx = 0;
            int32_t by = 0;
            a.GetXY(ax, ay);
            b.GetXY(bx, by);
            if ((ay == by) == horizontal) {
                if (middle != nullptr) {
                    *middle = {(ax + bx) / 2, (ay + by) / 2};
                }
                return KeyBetween(a, b);
            }
        }
    }

    TempTree m_tree;
    CDataAccessManager_Impl m_manager;
    std::string m_folder;
    mapfixture::BuiltMap m_built;
    std::unique_ptr<RtgMapData> m_set;
    CMapRenderer m_renderer;
    CRenderConfiguration* m_config = nullptr;
};

TEST_F(RoadEditorLayerTest, IdentityAndStyles) {
    m_config->SetChanged(false);
    RoadEditorLayer layer(m_config);
    EXPECT_EQ(layer.GetName(), "roadattributes");
    EXPECT_EQ(layer.GetDisplayName(), "RoadEditorLayer");
    EXPECT_EQ(layer.GetPriorities(), std::vector<int32_t>{620});
    EXPECT_TRUE(m_config->IsChanged()) << "a new layer marks the configuration for redraw";

    const AttributeStyle unknown = layer.GetAttributeStyle(3);
    EXPECT_EQ(unknown.GetId(), 0);
    EXPECT_EQ(unknown.GetColour(), 0xA0A0A0U);
    EXPECT_EQ(unknown.GetRange(), 1.0);
    EXPECT_EQ(unknown.GetWidthFactor(), 0.5);
    AttributeStyle style(3);
    EXPECT_EQ(layer.SetAttributeStyle(style), RoadEditorLayer::kRefused);

    style.SetWidthPercent(80);
    EXPECT_DOUBLE_EQ(style.GetWidthFactor(), 0.8);
    style.SetWidthPercent(-1);
    EXPECT_DOUBLE_EQ(style.GetWidthFactor(), 0.8) << "a negative percentage changes nothing";

    // Every named slot out of range: the unnamed slots (id 0 as well) keep the layer active,
    // so setting id 0 changed slot 0 only.
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(m_folder)), 0);
    View(300, 300, 1.0);
    EXPECT_TRUE(layer.Prepare(true)) << "active at scale 1.0";
    for (const int32_t id : {0, 1, 2, 4, 9, 10}) {
        AttributeStyle off(id);
        off.SetRange(0);
        EXPECT_EQ(layer.SetAttributeStyle(off), 0);
    }
    EXPECT_EQ(layer.GetAttributeStyle(0).GetRange(), 0);
    EXPECT_TRUE(layer.Prepare(true));
    View(300, 300, 1.5);
    EXPECT_FALSE(layer.Prepare(true)) << "no style reaches scale 1.5";
}

TEST_F(RoadEditorLayerTest, InitializeNeedsRendererManagerAndRoutingData) {
    RoadEditorLayer layer(m_config);
    EXPECT_EQ(layer.Initialize(nullptr, &m_manager, Wide(m_folder)),
              RoadEditorLayer::kNullArgument);
    EXPECT_EQ(layer.Initialize(&m_renderer, nullptr, Wide(m_folder)),
              RoadEditorLayer::kNullArgument);
    EXPECT_TRUE(layer.GetFolder().IsEmpty()) << "nothing changes";
    EXPECT_FALSE(layer.Prepare(true)) << "no renderer yet";

    RtgMapData::SetCurrent(nullptr);
    // The folder in its stored form (final "/"), so that the same text names it again below.
    const std::string folder = m_folder + "/";
    EXPECT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(folder)),
              RoadEditorLayer::kNoRoutingData);
    EXPECT_NE(layer.GetNetAccess(), nullptr) << "created, unbound";
    EXPECT_EQ(layer.GetRenderer(), nullptr);

    // The same folder again once the routing data is there: the binding is made now, not
    // skipped as for a folder that is already bound (which would answer 0 over an unbound
    // network access).
    RtgMapData::SetCurrent(m_set.get());
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(folder)), 0);
    ASSERT_NE(layer.GetNetAccess(), nullptr);
    int32_t countries = 0;
    EXPECT_EQ(layer.GetNetAccess()->GetCountryCount(countries), 0);
    EXPECT_GT(countries, 0) << "bound to the set";
    EXPECT_EQ(layer.GetRenderer(), &m_renderer);
    EXPECT_EQ(layer.GetMapData().size(), 1U);

    RoadEditorLayer bound(m_config);
    EXPECT_EQ(bound.Initialize(&m_renderer, &m_manager, Wide(m_folder)), 0);
    EXPECT_EQ(bound.GetRenderer(), &m_renderer);
    EXPECT_EQ(bound.GetMapData().size(), 1U);
}

// The stored folder is the "/" form with a final "/"; only a text equal to it skips the
// reopening. Opening another folder gives the files of the first back, so the layer's manager
// keeps no entry of a folder the layer left, and none once the layer is gone (the renderer's
// files come from another manager).
TEST_F(RoadEditorLayerTest, FolderFormsAndReopening) {
    CDataAccessManager_Impl own;
    std::string backslashed = m_folder;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const std::string stored = m_folder + "/";
    struct Case {
        std::string first;
        std::string second;
        bool reopened;
    };
    for (const Case& c : {Case{stored, stored, false}, Case{backslashed, stored, false},
                          Case{backslashed, backslashed, true}}) {
        SCOPED_TRACE(c.first + " then " + c.second);
        {
            RoadEditorLayer layer(m_config);
            ASSERT_EQ(layer.Initialize(&m_renderer, &own, Wide(c.first)), 0);
            EXPECT_EQ(layer.GetFolder(), Wide(stored));
            // A reopening closes the network access, which removes the renderer's hook.
            m_renderer.SetSegmentHook(&RoutingFlagOverlay::SegmentHook, &layer);
            ASSERT_EQ(layer.Initialize(&m_renderer, &own, Wide(c.second)), 0);
            EXPECT_EQ(ImplOf(m_renderer).Hooks().hook0 == nullptr, c.reopened);
            EXPECT_EQ(layer.GetMapData().size(), 1U);
            EXPECT_EQ(own.DataEntryCount(), 1);
            ASSERT_EQ(layer.Initialize(&m_renderer, &own, Wide(m_tree / "elsewhere")), 0);
            EXPECT_TRUE(layer.GetMapData().empty());
            EXPECT_EQ(own.DataEntryCount(), 0) << "the layer gave its file back";
            ASSERT_EQ(layer.Initialize(&m_renderer, &own, Wide(c.first)), 0);
            EXPECT_EQ(own.DataEntryCount(), 1);
        }
        EXPECT_EQ(own.DataEntryCount(), 0) << "the layer gave its file back at the end";
    }
}

TEST_F(RoadEditorLayerTest, PreparationInstallsTheHookAndHandsOutTheTilesInView) {
    RoadEditorLayer layer(m_config);
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(m_folder)), 0);
    for (const int32_t id : {1, 2, 4, 9, 10}) {
        AttributeStyle style = layer.GetAttributeStyle(id);
        style.SetRange(10);
        ASSERT_EQ(layer.SetAttributeStyle(style), 0);
    }
    const SegmentHookBlock& hooks = ImplOf(m_renderer).Hooks();
    View(300, 300, 5.0);
    ASSERT_EQ(m_config->GetLevel(), 2);
    EXPECT_TRUE(layer.Prepare(true));
    EXPECT_EQ(hooks.hook0, nullptr) << "a query installs nothing";

    EXPECT_TRUE(layer.Prepare(false));
    EXPECT_EQ(hooks.hook0, &RoutingFlagOverlay::SegmentHook);
    EXPECT_EQ(hooks.context0, &layer);
    ASSERT_EQ(layer.GetTileKeys().size(), 1U);
    EXPECT_FALSE(layer.GetTileKeys()[0].empty());
    EXPECT_EQ(hooks.requestCount, 1);

    // An unchanged view keeps the list; a changed one computes it again.
    ImplOf(m_renderer).Hooks().requestCount = 7;
    layer.Prepare(false);
    EXPECT_EQ(hooks.requestCount, 7);
    View(310, 300, 5.0);
    layer.Prepare(false);
    EXPECT_EQ(hooks.requestCount, 1);

    // Level 1: the hook stays, the tile list is emptied.
    View(300, 300, 1.0);
    ASSERT_EQ(m_config->GetLevel(), 1);
    EXPECT_TRUE(layer.Prepare(false));
    EXPECT_EQ(hooks.hook0, &RoutingFlagOverlay::SegmentHook);
    EXPECT_TRUE(layer.GetTileKeys().empty());

    // Hidden: the hook goes and the tile list stays empty.
    View(300, 300, 5.0);
    layer.SetVisible(false, 0);
    EXPECT_TRUE(layer.Prepare(false));
    EXPECT_EQ(hooks.hook0, nullptr);
    EXPECT_TRUE(layer.GetTileKeys().empty());
    layer.SetVisible(true, 0);

    // Inactive: the same.
    View(300, 300, 12.0);
    EXPECT_FALSE(layer.Prepare(false));
    EXPECT_EQ(hooks.hook0, nullptr);
    EXPECT_TRUE(layer.GetTileKeys().empty());

    // A folder opened anew gets its tile list for an unchanged view.
    View(300, 300, 5.0);
    layer.Prepare(false);
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(m_tree / "elsewhere")), 0);
    EXPECT_TRUE(layer.GetTileKeys().empty());
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(m_folder)), 0);
    layer.Prepare(false);
    EXPECT_EQ(layer.GetTileKeys().size(), 1U);
}

TEST_F(RoadEditorLayerTest, TileColumnsAndRowsOfARectangle) {
    RoadEditorLayer layer(m_config);
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(m_folder)), 0);
    layer.ComputeTileList({-100, 600, 300, -100});
    ASSERT_EQ(layer.GetTileKeys().size(), 1U);
    const std::vector<int32_t> expected = {
        static_cast<int32_t>(Tile(0, 1)), static_cast<int32_t>(Tile(0, 2)),
        static_cast<int32_t>(Tile(1, 1)), static_cast<int32_t>(Tile(1, 2))};
    EXPECT_EQ(layer.GetTileKeys()[0], expected)
        << "columns 0..1, rows 0..2 of the tiles present; not row 3, not column 2";

    // A layer without map data hands the renderer no entries.
    RoadEditorLayer empty(m_config);
    std::filesystem::create_directories(m_tree / "nothing");
    ASSERT_EQ(empty.Initialize(&m_renderer, &m_manager, Wide(m_tree / "nothing")), 0);
    ImplOf(m_renderer).Hooks().requestCount = 3;
    empty.ComputeTileList({-100, 600, 300, -100});
    EXPECT_TRUE(empty.GetTileKeys().empty());
    EXPECT_EQ(ImplOf(m_renderer).Hooks().requestCount, 0) << "an empty list clears the renderer's";
}

// The overlay's text and draw record from the flags and the styles visible at the scale.
TEST(RoutingFlagOverlay, TextAndStyleOfTheFlags) {
    std::array<AttributeStyle, RoadEditorLayer::kStyleCount> styles{};
    for (int32_t slot = 0; slot < RoadEditorLayer::kStyleCount; ++slot) {
        styles[static_cast<size_t>(slot)] = AttributeStyle(slot);
        styles[static_cast<size_t>(slot)].SetColour(0x100U + static_cast<uint32_t>(slot));
        styles[static_cast<size_t>(slot)].SetWidthPercent(slot * 10.0);
    }
    std::array<AttributeStyle, RoadEditorLayer::kStyleCount> winterOnly = styles;
    for (AttributeStyle& style : winterOnly) {
        style.SetRange(style.GetId() == RoadEditorLayer::kWinterStyle ? 1.0 : 0.5);
    }
    struct Case {
        const char* name;
        RoutingFlagSet flags;
        const std::array<AttributeStyle, RoadEditorLayer::kStyleCount>* styles;
        const char* text;
        bool drawn;
        int32_t slot; // whose colour and width factor the record gets
    };
    const Case cases[] = {
        {"winter",
         {.winter = true},
         &styles,
         "FREE_FOR_DELIVERY=0$$FREE_FOR_EMERGENCY=0$$BLOCKED_IN_WINTER=1$$RESIDENTCAR=0$$"
         "RESIDENTTRUCK=0",
         true,
         4},
        {"delivery and winter",
         {.delivery = true, .winter = true},
         &styles,
         "FREE_FOR_DELIVERY=1$$FREE_FOR_EMERGENCY=0$$BLOCKED_IN_WINTER=1$$RESIDENTCAR=0$$"
         "RESIDENTTRUCK=0",
         true,
         0},
        {"residents' trucks", {.residentTruck = true}, &styles, nullptr, true, 10},
        {"delivery, only the winter style visible",
         {.delivery = true},
         &winterOnly,
         "BLOCKED_IN_WINTER=0",
         false,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "old";
        HookLineStyle record;
        record.pen = 0;
        record.widthFactor = 0.5;
        EXPECT_EQ(RoutingFlagOverlay::Compose(c.flags, *c.styles, 1.0, text, record), c.drawn);
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text);
        }
        if (c.slot >= 0) {
            EXPECT_EQ(record.pen, 0x100 + c.slot);
            EXPECT_DOUBLE_EQ(record.widthFactor, c.slot * 0.1);
        } else {
            EXPECT_EQ(record.pen, 0);
            EXPECT_EQ(record.widthFactor, 0.5);
        }
    }
}

TEST_F(RoadEditorLayerTest, FlagsReadFromTheRoutingNetwork) {
    NetAccess net;
    ASSERT_EQ(net.SetMapData(m_set.get()), 0);
    struct Case {
        uint32_t tile;
        bool horizontal;
        RoutingFlagSet expected;
    };
    const Case cases[] = {
        {Tile(0, 1), false, {.winter = true}},
        {Tile(1, 2), false, {.delivery = true, .winter = true}},
        // Without an entry of its own, the residents' bit gives cars and trucks.
        {Tile(2, 3), false, {.residentCar = true, .residentTruck = true}},
        {Tile(0, 2), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        const CUniqueEdge edge = RoutingFlagOverlay::EdgeOf(LinkKey(c.tile, c.horizontal));
        UniqueGeoID from;
        UniqueGeoID to;
        edge.GetNodes(from, to);
        from.Normalize();
        to.Normalize();
        CUniqueID link;
        ASSERT_EQ(net.FindSegment(to, from, link), 0);
        RoutingFlagSet flags;
        ASSERT_TRUE(RoutingFlagOverlay::ReadFlags(m_set.get(), link, flags));
        EXPECT_EQ(flags.delivery, c.expected.delivery);
        EXPECT_EQ(flags.emergency, c.expected.emergency);
        EXPECT_EQ(flags.winter, c.expected.winter);
        EXPECT_EQ(flags.residentCar, c.expected.residentCar);
        EXPECT_EQ(flags.residentTruck, c.expected.residentTruck);
    }
}

TEST_F(RoadEditorLayerTest, HookColoursFlaggedSegmentsAndLabelsThoseInView) {
    RoadEditorLayer layer(m_config);
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(m_folder)), 0);
    AttributeStyle winter = layer.GetAttributeStyle(RoadEditorLayer::kWinterStyle);
    winter.SetColour(0x0000FF);
    ASSERT_EQ(layer.SetAttributeStyle(winter), 0);
    POINT middle{};
    const SegmentKey winterKey = LinkKey(Tile(0, 2), false, &middle);
    View(middle.x, middle.y, 1.0);
    ASSERT_TRUE(layer.Prepare(false));

    HookLineStyle style;
    style.midpoint = middle;
    style.widthFactor = 0.5;
    ASSERT_EQ(RoutingFlagOverlay::SegmentHook(&layer, winterKey, style), 1);
    EXPECT_EQ(style.pen, 0x0000FF);
    ASSERT_EQ(layer.CollectLabelPoints().size(), 1U);
    const LabelPoint& point = layer.CollectLabelPoints()[0];
    EXPECT_EQ(point.kind, 1);
    EXPECT_EQ(point.x, middle.x);
    EXPECT_EQ(point.name, layer.GetLabelText());
    EXPECT_NE(point.name.find("BLOCKED_IN_WINTER=1"), std::string::npos);
    POINT pixel{};
    m_config->GetGraphicEngineManager()->TransformPoints(&middle, &pixel, 1);
    EXPECT_EQ(point.pixelX, pixel.x);
    EXPECT_EQ(point.pixelY, m_renderer.GetSection().bottom - pixel.y);

    // Drawn, but outside the view: no point.
    View(middle.x + 2000, middle.y, 1.0);
    EXPECT_EQ(RoutingFlagOverlay::SegmentHook(&layer, winterKey, style), 1);
    EXPECT_EQ(layer.CollectLabelPoints().size(), 1U);

    // A segment without flags clears the text; one the network does not know keeps it.
    ASSERT_EQ(RoutingFlagOverlay::SegmentHook(&layer, winterKey, style), 1);
    EXPECT_EQ(RoutingFlagOverlay::SegmentHook(&layer, LinkKey(Tile(0, 2), true), style), 0);
    EXPECT_TRUE(layer.GetLabelText().empty());
    ASSERT_EQ(RoutingFlagOverlay::SegmentHook(&layer, winterKey, style), 1);
    SegmentKey unknown = winterKey;
    unknown.tileX = 30;
    EXPECT_EQ(RoutingFlagOverlay::SegmentHook(&layer, unknown, style), 0);
    EXPECT_FALSE(layer.GetLabelText().empty());

    // An inactive layer answers no at once.
    View(middle.x, middle.y, 3.0);
    layer.Prepare(true);
    EXPECT_EQ(RoutingFlagOverlay::SegmentHook(&layer, winterKey, style), 0);
}

// Drawn by the renderer: the first frame installs the hook, the second colours and labels the
// flagged streets in view; each frame's points replace the last frame's.
TEST_F(RoadEditorLayerTest, FramesOfTheRendererCollectTheFlaggedStreets) {
    RoadEditorLayer layer(m_config);
    ASSERT_EQ(layer.Initialize(&m_renderer, &m_manager, Wide(m_folder)), 0);
    ASSERT_GT(m_renderer.AddLayer(&layer), 0);
    ASSERT_EQ(m_renderer.SetSection({0, 0, 400, 300}), 0);
    m_renderer.SetScaleFactor(1.0);
    m_renderer.SetCenter(160, 254 + 12 * 32);
    ASSERT_TRUE(m_renderer.RenderMap(true, true, true, 0, 50000));
    EXPECT_EQ(ImplOf(m_renderer).Hooks().hook0, &RoutingFlagOverlay::SegmentHook);
    ASSERT_TRUE(m_renderer.RenderMap(true, true, true, 0, 50000));
    std::set<std::string> texts;
    for (const LabelPoint& point : layer.CollectLabelPoints()) {
        texts.insert(point.name);
        EXPECT_EQ(point.kind, 1);
    }
    EXPECT_EQ(texts, (std::set<std::string>{
                         "FREE_FOR_DELIVERY=0$$FREE_FOR_EMERGENCY=0$$BLOCKED_IN_WINTER=1$$"
                         "RESIDENTCAR=0$$RESIDENTTRUCK=0",
                         "FREE_FOR_DELIVERY=1$$FREE_FOR_EMERGENCY=0$$BLOCKED_IN_WINTER=1$$"
                         "RESIDENTCAR=0$$RESIDENTTRUCK=0"}))
        << "a-b and c-d; e-f lies outside the view, g-h has no flags";
    const size_t points = layer.CollectLabelPoints().size();
    ASSERT_TRUE(m_renderer.RenderMap(true, true, true, 0, 50000));
    EXPECT_EQ(layer.CollectLabelPoints().size(), points) << "replaced, not appended";
    EXPECT_TRUE(m_renderer.RemoveLayer(7));
}

} // namespace
