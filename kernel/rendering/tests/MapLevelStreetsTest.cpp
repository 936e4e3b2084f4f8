// The street and town passes of the map level renderer on small sketches: the pixels of a
// street's casing and inner line, the labels it hands to the label collector, and the town and
// junction labels of a tile's points.

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/rendering/SegmentHooks.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/TownConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/PixelLabelCollector.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/PlainRenderConfiguration.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One street of 128 map units across one tile (y = 25432), a town and a motorway junction
// north of it, and a lake whose corners are the town, the junction and z. The view centre (25464,
// 25432) is pixel (400, 300).
constexpr char kStreetTile[] = R"sketch(map:
  t   j
  a-------b
           z
ways:
  ab "Hauptstraße" class=local oneway WAY
countries:
  100 "States" usa columns=0-39
towns:
  "Springfield" country=100 at=t class=2
areas:
  lake "See" tjz filled type=5
junctions:
  "Autobahnkreuz Nord (12)" at=j
)sketch";

constexpr int32_t kLocal = 4;
constexpr int32_t kNameType = 5; // the builder's name type of a local street
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFrame = 0x802080; // symmetric: the engine stores a colour's bytes reversed
constexpr uint32_t kInner = 0x40F040;
constexpr LONG kStreetY = 25432;
constexpr LONG kStreetStart = 25400;
constexpr LONG kStreetEnd = 25528;

class MapLevelStreetsTest : public ::testing::Test {
protected:
    // Builds the sketch with the way attributes given (in place of WAY) and opens its level.
    void Build(const std::string& wayAttributes, double scale = 1.0,
               std::string text = kStreetTile) {
        text.replace(text.find("WAY"), 3, wayAttributes);
        if (m_access) {
            m_access->Close();
        }
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        const mapfixture::BuiltMap map =
            mapfixture::BuildMap(mapfixture::ParseSketch(text), m_tree / "", *m_cache);
        ASSERT_EQ(map.countries.size(), 1U);
        m_access = std::make_unique<CDataAccess>(0, m_cache.get());
        ASSERT_EQ(m_access->Open(Wide(map.countries[0].lv1)), 0);
        m_config = MakePlainConfiguration(scale, 25464, kStreetY);
        ASSERT_NE(m_config, nullptr);
        for (int32_t region = 0; region < m_config->GetWidthRegionCount(); ++region) {
            m_config->SetStreetWidth(kLocal, region, 10);
        }
        m_config->SetStreetThreshold(kNameType, 100);
        m_config->SetStreetNameThreshold(kNameType, 100);
        m_config->SetOnewayThreshold(kNameType, 100);
        m_config->SetStreetFrameColor(kLocal, kFrame);
        m_config->SetStreetInnerColor(kLocal, kInner);
        m_config->SetMainNodeShortName(true);
        m_config->Town().SetNamesVisible(true);
        m_config->Town().SetClassVisible(2, true);
        m_config->SetViewport(false, {0, 0, 800, 600}, scale);
        m_grid = std::make_shared<CCoverGridInPixel>();
        ASSERT_TRUE(m_grid->Attach({0, 0, 800, 600}, *m_config));
        m_labels = std::make_unique<CPixelLabelCollector>(*m_config, m_grid);
        m_labels->BeginFrame();
        m_shared.lines = &m_lines;
        m_shared.points = &m_points;
        m_shared.dataSetOrder = &m_order;
        m_shared.categoryRanks = &m_ranks;
        ASSERT_EQ(
            m_renderer.Initialize(m_access.get(), m_config.get(), m_labels.get(), m_shared, 1, {}),
            0);
        m_renderer.m_drawNow = 1;
        m_renderer.m_outerTiles = {100, 100, 100, 100};
        m_renderer.m_labelTiles = {100, 100, 100, 100};
        m_renderer.m_visibleTiles = {100, 100, 100, 100};
        CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
    }
    void TearDown() override {
        if (m_access) {
            m_access->Close();
        }
    }
    uint32_t Pixel(int32_t x, int32_t y) const {
        CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
        uint32_t value = 0;
        ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
        return value & 0xFFFFFF;
    }
    bool ColourIn(uint32_t colour, int32_t x, int32_t from, int32_t to) const {
        for (int32_t y = from; y <= to; ++y) {
            if (Pixel(x, y) == colour) {
                return true;
            }
        }
        return false;
    }
    std::vector<const LabelRecord*> LabelsOfKind(int32_t kind) {
        std::vector<const LabelRecord*> out;
        for (int32_t i = 0; i < m_labels->Labels().Count(); ++i) {
            if (m_labels->Labels().At(i).labelKind == kind) {
                out.push_back(&m_labels->Labels().At(i));
            }
        }
        return out;
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<CDataAccess> m_access;
    std::unique_ptr<CRenderConfiguration> m_config;
    std::shared_ptr<CCoverGridInPixel> m_grid;
    std::unique_ptr<CPixelLabelCollector> m_labels;
    std::vector<LineRecord> m_lines;
    std::vector<POINT> m_points;
    std::map<int32_t, uint8_t> m_order;
    std::map<int32_t, int32_t> m_ranks;
    CMapLevelRenderer::Shared m_shared;
    CMapLevelRenderer m_renderer;
};

TEST_F(MapLevelStreetsTest, StreetShowsItsCasingAtTheEdgeAndItsInnerColourAtTheCentre) {
    Build("");
    m_renderer.Draw(100, 200);
    ASSERT_EQ(m_lines.size(), 1U);
    EXPECT_EQ(m_config->GetLineCount(), 1);
    EXPECT_EQ(Pixel(400, 300), kInner);
    EXPECT_TRUE(ColourIn(kFrame, 400, 292, 297)); // north edge
    EXPECT_TRUE(ColourIn(kFrame, 400, 303, 308)); // south edge
    EXPECT_EQ(Pixel(400, 290), kWhite);
    EXPECT_EQ(Pixel(300, 300), kWhite); // west of the street's start
}

// A dimmed street layer draws its streets in the dimmed colours: half way to black here.
TEST_F(MapLevelStreetsTest, ADimmedStreetIsDrawnInItsDimmedColours) {
    Build("");
    m_config->SetStreetDimFactor(-0.5);
    m_renderer.Draw(100, 200);
    ASSERT_EQ(m_lines.size(), 1U);
    const uint32_t inner = m_config->DimColor(kInner, -0.5);
    const uint32_t frame = m_config->DimColor(kFrame, -0.5);
    ASSERT_NE(inner, kInner);
    EXPECT_EQ(Pixel(400, 300), inner);
    EXPECT_TRUE(ColourIn(frame, 400, 292, 297)); // north edge
    EXPECT_TRUE(ColourIn(frame, 400, 303, 308)); // south edge
    EXPECT_FALSE(ColourIn(kFrame, 400, 290, 310));
}

TEST_F(MapLevelStreetsTest, StreetNameSitsOnTheOnlySegmentAndTheArrowPointsForward) {
    Build("");
    m_renderer.Draw(100, 200);
    const auto names = LabelsOfKind(lclStreetName);
    ASSERT_EQ(names.size(), 1U);
    EXPECT_EQ(names[0]->text, u"Hauptstraße");
    EXPECT_EQ(names[0]->mapAnchor[0].x, kStreetStart);
    EXPECT_EQ(names[0]->mapAnchor[1].x, kStreetEnd);
    EXPECT_EQ(names[0]->mapAnchor[0].y, kStreetY);
    // The name is written in the fonts of its data set's country (its font group).
    ASSERT_GT(m_renderer.m_category, 0);
    const int32_t country = m_renderer.m_category % 1000;
    EXPECT_EQ(names[0]->countryValue, country > 30 ? 49 : country);
    EXPECT_EQ(names[0]->styleIndex, names[0]->countryValue); // drawn in the fonts measured
    // The arrowhead points at its first anchor: the street is drivable from a to b.
    const auto arrows = LabelsOfKind(lclOneWay);
    ASSERT_EQ(arrows.size(), 1U);
    EXPECT_EQ(arrows[0]->mapAnchor[0].x, kStreetEnd);
    EXPECT_EQ(arrows[0]->mapAnchor[1].x, kStreetStart);
}

TEST_F(MapLevelStreetsTest, OnewayStreetShorterThanFiftyPixelsGetsNoArrow) {
    Build("", 4.0); // 128 map units are 32 pixels
    m_renderer.Draw(100, 200);
    EXPECT_EQ(m_lines.size(), 1U);
    EXPECT_TRUE(LabelsOfKind(lclOneWay).empty());
}

TEST_F(MapLevelStreetsTest, RoadClassOfWidthZeroDrawsNothingAndGetsNoLabels) {
    Build("");
    for (int32_t region = 0; region < m_config->GetWidthRegionCount(); ++region) {
        m_config->SetStreetWidth(kLocal, region, 0);
    }
    m_config->SetViewport(false, {0, 0, 800, 600}, 1.0);
    m_renderer.Draw(100, 200);
    EXPECT_TRUE(m_lines.empty());
    EXPECT_EQ(m_labels->Labels().Count(), 0);
    EXPECT_FALSE(ColourIn(kFrame, 400, 280, 320));
    EXPECT_EQ(Pixel(400, 300), kWhite);
}

TEST_F(MapLevelStreetsTest, TunnelLaysItsBandOverTheInnerLine) {
    Build("tunnel");
    m_renderer.Draw(100, 200);
    const uint32_t centre = Pixel(400, 300);
    EXPECT_NE(centre, kInner);
    EXPECT_NE(centre, kWhite);
    // Beyond the tunnel display scale the inner line shows plainly.
    Build("tunnel", 20.0);
    m_renderer.Draw(100, 200);
    EXPECT_EQ(Pixel(400, 300), kInner);
}

// Hook 2 styles a line over its inner line (pass flag cleared): also a ferry, which has no
// inner line of its own, gets its styled line in the inner pass.
TEST_F(MapLevelStreetsTest, HookStylesALineAndIsToldOfItsLabelSegment) {
    struct Case {
        const char* name;
        const char* roadClass;
        int32_t widthType;
        int32_t width;
        bool innerLine;
    };
    for (const Case& c : {Case{"street", "class=local", kLocal, 10, true},
                          Case{"ferry", "class=ferry", 7, 5, false}}) {
        SCOPED_TRACE(c.name);
        struct Seen {
            int calls = 0;
            SegmentKey key;
            POINT midpoint{};
        } seen;
        SegmentHookBlock hooks;
        hooks.hook1 = [](void* context, const SegmentKey& key, POINT midpoint, int32_t) {
            auto* s = static_cast<Seen*>(context);
            ++s->calls;
            s->key = key;
            s->midpoint = midpoint;
        };
        hooks.context1 = &seen;
        static constexpr uint32_t kHookPen = 0x20E020;
        hooks.hook2 = [](void*, const SegmentKey&, int32_t, HookLineStyle& style) {
            style.pen = static_cast<int32_t>(kHookPen);
            style.widthFactor = -2.0; // two pixels wide
            style.pass = false;       // drawn over the inner line
            return true;
        };
        std::string text = kStreetTile;
        text.replace(text.find("class=local"), 11, c.roadClass);
        Build("", 1.0, text);
        for (int32_t region = 0; region < m_config->GetWidthRegionCount(); ++region) {
            m_config->SetStreetWidth(c.widthType, region, c.width);
        }
        m_config->SetStreetSymbolLimit(10.0);
        m_config->SetViewport(false, {0, 0, 800, 600}, 1.0);
        m_renderer.SetFerrySwitches(true, true);
        m_renderer.SetSegmentHooks(&hooks);
        m_renderer.Draw(100, 200);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.key.tileX, 100);
        EXPECT_EQ(seen.key.firstX, 0);
        EXPECT_EQ(seen.key.lastX, 128);
        EXPECT_EQ(seen.midpoint.x, (kStreetStart + kStreetEnd) / 2);
        ASSERT_EQ(m_lines.size(), 1U);
        EXPECT_EQ(m_lines[0].widthType, c.widthType);
        EXPECT_TRUE(m_lines[0].hookStyled);
        EXPECT_EQ(Pixel(400, 300), kHookPen);
        // The inner line beside the styled one.
        EXPECT_EQ(ColourIn(kInner, 400, 295, 305), c.innerLine);
    }
}

TEST_F(MapLevelStreetsTest, TownsAndJunctionsOfTheTileAreLabelled) {
    Build("");
    m_config->Town().SetShowPostcode(true); // no prefix A: the name alone
    m_renderer.Draw(300, 500);
    EXPECT_TRUE(m_lines.empty()); // the street band is not part of this one
    const auto towns = LabelsOfKind(lclTownName);
    ASSERT_EQ(towns.size(), 1U);
    EXPECT_EQ(towns[0]->text, u"Springfield");
    EXPECT_EQ(towns[0]->townClass, 2);
    ASSERT_GT(m_renderer.m_category, 0);
    const int32_t country = m_renderer.m_category % 1000;
    EXPECT_EQ(towns[0]->countryValue, country > 300 ? 49 : country);
    EXPECT_EQ(towns[0]->styleIndex, towns[0]->countryValue);
    const auto junctions = LabelsOfKind(lclJunction);
    ASSERT_EQ(junctions.size(), 1U);
    EXPECT_EQ(junctions[0]->text, u"(12)");

    m_config->Town().SetClassVisible(2, false);
    m_renderer.Draw(300, 500);
    EXPECT_EQ(LabelsOfKind(lclTownName).size(), 1U); // no second label
}

// The segments another layer asked for (the road editor's, the street view's road attributes)
// are drawn in that layer's style also while the street lines themselves are hidden.
TEST_F(MapLevelStreetsTest, RequestedSegmentsAreDrawnAlsoWithStreetLinesHidden) {
    constexpr uint32_t kHookPen = 0x30C030; // symmetric, as kFrame
    Build("");
    SegmentHookBlock hooks;
    hooks.hook2 = [](void*, const SegmentKey&, int32_t, HookLineStyle& style) {
        style.pen = static_cast<int32_t>(kHookPen);
        style.widthFactor = -3; // 3 pixels
        return true;
    };
    hooks.requestCount = 1;
    SegmentRequest& request = hooks.requests[0];
    request.category = m_renderer.m_category;
    request.points = {{kStreetStart, kStreetY}, {kStreetEnd, kStreetY}};
    CollectedSegment segment;
    segment.keyHigh = 100;
    segment.keyLow = 100;
    segment.roadClass = kLocal;
    segment.kind = kNameType;
    segment.pointCount = 2;
    request.segments = {segment};
    // Requested segments are drawn by the levels above the finest one.
    CMapLevelRenderer coarser;
    ASSERT_EQ(coarser.Initialize(m_access.get(), m_config.get(), m_labels.get(), m_shared, 4, {}),
              0);
    coarser.SetSegmentHooks(&hooks);
    coarser.m_drawNow = 1;
    coarser.m_outerTiles = {100, 100, 100, 100};
    for (const bool lines : {true, false}) {
        SCOPED_TRACE(lines);
        m_config->SetShowStreetLine(lines);
        CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
        coarser.Draw(100, 200);
        EXPECT_EQ(Pixel(400, 300), kHookPen);
    }
}

// A requested segment tells the point hook and the hook line the middle of its label segment,
// its longest one, as a collected line does; a segment with fewer than two real vertices (its
// first point a marker) has no label segment and calls neither.
TEST_F(MapLevelStreetsTest, RequestedSegmentHooksSeeTheMiddleOfItsLabelSegment) {
    struct Seen {
        int pointCalls = 0;
        POINT pointMidpoint{};
        int lineCalls = 0;
        POINT lineMidpoint{};
    };
    struct Case {
        const char* name;
        std::vector<POINT> points;
        int calls;
        LONG midpointX;
    };
    // The long segment runs from x 25410 to 25510: its middle is 25460 (the ends' is 25455).
    const Case cases[] = {
        {"bent", {{25400, kStreetY}, {25410, kStreetY + 4}, {25510, kStreetY + 4}}, 1, 25460},
        {"first point a marker", {{25400 + 255, kStreetY}, {25510, kStreetY}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build("");
        Seen seen;
        SegmentHookBlock hooks;
        hooks.hook0 = [](void* context, const SegmentKey&, HookLineStyle& style) {
            auto* s = static_cast<Seen*>(context);
            ++s->lineCalls;
            s->lineMidpoint = style.midpoint;
            return 0;
        };
        hooks.context0 = &seen;
        hooks.hook1 = [](void* context, const SegmentKey&, POINT midpoint, int32_t) {
            auto* s = static_cast<Seen*>(context);
            ++s->pointCalls;
            s->pointMidpoint = midpoint;
        };
        hooks.context1 = &seen;
        hooks.requestCount = 1;
        SegmentRequest& request = hooks.requests[0];
        request.category = m_renderer.m_category;
        request.points = c.points;
        CollectedSegment segment;
        segment.keyHigh = 100;
        segment.keyLow = 100;
        segment.roadClass = kLocal;
        segment.kind = kNameType;
        segment.pointCount = static_cast<uint16_t>(c.points.size());
        request.segments = {segment};
        m_config->SetStreetSymbolLimit(10.0);
        m_config->SetViewport(false, {0, 0, 800, 600}, 1.0);
        CMapLevelRenderer coarser;
        ASSERT_EQ(
            coarser.Initialize(m_access.get(), m_config.get(), m_labels.get(), m_shared, 4, {}), 0);
        coarser.SetSegmentHooks(&hooks);
        coarser.m_drawNow = 1;
        coarser.m_outerTiles = {1, 0, 0, 1}; // no tiles: no lines of its own
        coarser.Draw(100, 200);
        // The hook line is asked for in both passes.
        EXPECT_EQ(seen.pointCalls, 2 * c.calls);
        EXPECT_EQ(seen.lineCalls, 2 * c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(seen.pointMidpoint.x, c.midpointX);
            EXPECT_EQ(seen.lineMidpoint.x, c.midpointX);
            EXPECT_EQ(seen.pointMidpoint.y, kStreetY + 4);
        }
    }
}

// A street name longer than a label takes is cut between two characters: a cut inside one would
// leave a text the label collector cannot read, and the street would lose its name.
TEST_F(MapLevelStreetsTest, ALongStreetNameIsCutBetweenCharacters) {
    std::string text = kStreetTile;
    std::string name = "a";
    for (int i = 0; i < 150; ++i) {
        name += "\xC3\xA4"; // ä, two bytes: the 254th byte is the first half of one
    }
    text.replace(text.find("\"Hauptstraße\""), 14, "\"" + name + "\"");
    Build("", 1.0, text);
    m_renderer.Draw(100, 200);
    const auto names = LabelsOfKind(lclStreetName);
    ASSERT_EQ(names.size(), 1U);
    EXPECT_EQ(names[0]->text.substr(0, 3), u"a\u00e4\u00e4");
}

// At the coarse levels 6 and 7 of newer data (version x.3.3 and later) a town of a country that
// has level-5 data of its own is left to that data, which labels it; a point of any other
// country is labelled and the level takes the rank 99.
TEST_F(MapLevelStreetsTest, CoarseNewerLevelsLeaveTheTownsOfCountriesWithTheirOwnData) {
    std::string text = kStreetTile;
    // The town's stored name carries its country: "Springfield", byte 22, "49".
    text.replace(text.find("\"Springfield\""), 13, std::string("\"Springfield\x16") + "49\"");
    Build("", 1.0, text);
    m_access->GetMetaInfo().MutableRecord().dataVersion = (5 << 16) | (3 << 8) | 3;
    CMapLabelCollector labels(*m_config, std::make_shared<CCoverGridInMap>());
    labels.BeginFrame();
    constexpr int32_t kLevelSixMask = 1 << 10; // 4 to the power 5
    const auto townsAt = [&](bool countryHasItsOwnData, int32_t& rank) {
        labels.Flush();
        m_order.clear();
        if (countryHasItsOwnData) {
            m_order[49] = CMapLevelRenderer::kOrderMark;
        }
        CMapLevelRenderer coarse;
        EXPECT_EQ(
            coarse.Initialize(m_access.get(), m_config.get(), &labels, m_shared, kLevelSixMask, {}),
            0);
        EXPECT_TRUE(coarse.DataVersionFlag());
        coarse.m_drawNow = 1;
        coarse.m_labelTiles = {100, 100, 100, 100};
        coarse.Draw(300, 500);
        rank = coarse.m_rank;
        std::vector<std::u16string> towns;
        for (int32_t i = 0; i < labels.Labels().Count(); ++i) {
            if (labels.Labels().At(i).labelKind == lclTownName) {
                towns.push_back(labels.Labels().At(i).text);
            }
        }
        return towns;
    };
    int32_t rank = 0;
    EXPECT_TRUE(townsAt(true, rank).empty());
    // The junction point carries no country (code 0, which no level-5 data marks): it stays.
    bool junction = false;
    for (int32_t i = 0; i < labels.Labels().Count(); ++i) {
        junction = junction || labels.Labels().At(i).labelKind == lclJunction;
    }
    EXPECT_TRUE(junction);
    EXPECT_EQ(townsAt(false, rank), (std::vector<std::u16string>{u"Springfield"}));
    EXPECT_EQ(rank, CMapLevelRenderer::kForeignTownRank);
}

// At scales below the area sorting scale the areas are kept in the area store (with their
// points copied, since the tile is unlocked after the walk) for the frame's sorted drawing;
// above it they are drawn at once. Their names go to the label collector.
TEST_F(MapLevelStreetsTest, AreasAreKeptOrDrawnByScaleAndTheirNamesLabelled) {
    constexpr int kLakeType = 5;
    for (const double scale : {1.0, 100.0}) {
        SCOPED_TRACE(scale);
        Build("", scale);
        CAreaPolygonStore store(16);
        m_shared.areas = &store;
        ASSERT_EQ(
            m_renderer.Initialize(m_access.get(), m_config.get(), m_labels.get(), m_shared, 1, {}),
            0);
        m_renderer.m_drawNow = 1;
        m_renderer.m_visibleTiles = {100, 100, 100, 100};
        m_config->SelectAreaConfiguration(false, 1, m_renderer.m_category);
        PolygonConfigurationImpl& list = m_config->GetCurrentArea()->Impl();
        list.SetVisible(true, kLakeType);
        list.SetNameVisible(true, kLakeType);
        list.SetNameThreshold(1000.0, kLakeType);
        list.UpdateForScale(scale);

        m_renderer.Draw(0, 100);
        const bool kept = scale < m_config->GetCurrentScaleAreaSort();
        ASSERT_EQ(store.Count(), kept ? 1 : 0);
        if (kept) {
            const CAreaRecord& lake = store.RecordAt(0);
            EXPECT_EQ(lake.areaType, kLakeType);
            EXPECT_EQ(lake.copiedFlag, 1);
            EXPECT_EQ(lake.MapPoint(0).x, kStreetStart); // the town's corner
        }
        // At scale 100 the lake covers about a pixel, too little for the collector to find a
        // name anchor inside it.
        const auto names = LabelsOfKind(lclAreaName);
        ASSERT_EQ(names.size(), kept ? 1U : 0U);
        if (kept) {
            EXPECT_EQ(names[0]->text, u"See");
            EXPECT_EQ(names[0]->countryValue, m_renderer.m_category);
        }
    }
}

// A border line across a level-5 tile (shift 8: 65024 map units, 130 pixels at scale 500),
// drawn by the area pass: below scale 1000 its wide transparent band lies under the thin line,
// from 1000 on only the thin line is drawn.
TEST(MapLevelBorderSketch, BorderBandOnlyBelowScaleThousand) {
    constexpr char kBorder[] = R"(map:
  a--------------b



  z
areas:
  border "Grenze" ab
countries:
  49 "Germany" deu columns=0-39
)";
    constexpr uint32_t kBand = 0x60C060;
    constexpr uint32_t kLine = 0x200020;
    constexpr int32_t kLevel5Mask = 256;
    constexpr int32_t kShift = 8;
    // The line runs at tile-local y 128 from x 0 to 240; the view is centred on its middle.
    constexpr double kCentreX = double{(25400 + 120) << kShift};
    constexpr double kCentreY = double{(25400 + 128) << kShift};
    TempTree tree;
    FileCache cache(Wide(tree / "none.ini"));
    const mapfixture::BuiltMap map =
        mapfixture::BuildMap(mapfixture::ParseSketch(kBorder), tree / "", cache);
    ASSERT_EQ(map.countries.size(), 1U);
    CDataAccess access(0, &cache);
    ASSERT_EQ(access.Open(Wide(map.countries[0].lv1)), 0);
    for (const double scale : {500.0, 2000.0}) {
        SCOPED_TRACE(scale);
        std::unique_ptr<CRenderConfiguration> config =
            MakePlainConfiguration(scale, kCentreX, kCentreY);
        ASSERT_NE(config, nullptr);
        std::vector<LineRecord> lines;
        std::vector<POINT> points;
        CAreaPolygonStore store(16);
        CMapLevelRenderer::Shared shared;
        shared.lines = &lines;
        shared.points = &points;
        shared.areas = &store;
        CMapLevelRenderer renderer;
        ASSERT_EQ(renderer.Initialize(&access, config.get(), nullptr, shared, kLevel5Mask, {}), 0);
        config->SelectAreaConfiguration(false, renderer.Level(), renderer.m_category);
        PolygonConfigurationImpl& list = config->GetCurrentArea()->Impl();
        list.SetWidthRegionCount(atCountryBorder, 1);
        const std::array<int32_t, 1> widths = {9};
        list.SetWidths(atCountryBorder, widths);
        list.SetColor(kBand, atCountryBorder);
        list.SetFrameColor(kLine, atCountryBorder);
        list.SetVisible(true, atCountryBorder);
        CGraphicEngineManager* ge = config->GetGraphicEngineManager();
        ge->SetPenColour(kWhite);
        ge->FillRect({0, 0}, {800, 600});
        renderer.m_drawNow = 1;
        renderer.m_visibleTiles = {100, 100, 100, 100};
        renderer.Draw(0, 100);
        // Above the area sorting scale the border is drawn at once.
        ASSERT_EQ(store.Count(), 0);
        const auto pixel = [ge](int32_t x, int32_t y) {
            uint32_t value = 0;
            ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
            return value & 0xFFFFFF;
        };
        EXPECT_EQ(pixel(400, 300), kLine); // the thin line on top
        if (scale < 1000.0) {
            EXPECT_NE(pixel(400, 303), kWhite); // inside the wide band
        } else {
            EXPECT_EQ(pixel(400, 303), kWhite);
        }
        EXPECT_EQ(pixel(400, 310), kWhite);
    }
    access.Close();
}

} // namespace
