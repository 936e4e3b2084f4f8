#include "kernel/rendering/labels/PixelLabelCollector.h"
#include "kernel/rendering/raster/Bitmap24.h"
#include "kernel/rendering/tests/IniText.h"
#include "platform/base/Utf.h"
#include "testing/PlainRenderConfiguration.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/BmpWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records what the collector outputs instead of drawing it.
template <typename Base> class Recording : public Base {
public:
    using Base::Base;
    std::vector<std::u16string> texts;
    std::vector<POINT> textPoints;
    std::vector<std::pair<int32_t, POINT>> icons;

protected:
    void OutputIcon(int32_t index, POINT centre) override { icons.emplace_back(index, centre); }
    void OutputText(LabelRecord& record, POINT at) override {
        texts.push_back(record.text);
        textPoints.push_back(at);
    }
};

class Collector : public ::testing::Test {
protected:
    void SetUp() override {
        // Map (400, 300) is the view's centre pixel; one map unit is one pixel.
        config = MakePlainConfiguration(1.0, 400, 300);
        ASSERT_NE(config, nullptr);
        grid = std::make_shared<CCoverGridInPixel>();
        ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
        collector = std::make_unique<Recording<CPixelLabelCollector>>(*config, grid);
        collector->BeginFrame();
    }
    bool Done(int32_t addedIndex) { return collector->Labels().At(addedIndex).IsDone(); }

    std::unique_ptr<CRenderConfiguration> config;
    std::shared_ptr<CCoverGridInPixel> grid;
    std::unique_ptr<Recording<CPixelLabelCollector>> collector;
};

} // namespace

TEST(LabelCollectorRanks, RankMap) {
    EXPECT_EQ(CLabelCollector::RankOf(400), 1400U);
    EXPECT_EQ(CLabelCollector::RankOf(416), 1416U);
    EXPECT_EQ(CLabelCollector::RankOf(505), 2005U);
    EXPECT_EQ(CLabelCollector::RankOf(515), 3015U);
    EXPECT_EQ(CLabelCollector::RankOf(517), 3517U);
    EXPECT_EQ(CLabelCollector::RankOf(11000), 14000U);
}

TEST(LabelCollectorGeometry, SplitsTownNames) {
    using Parts = std::vector<std::u16string>;
    EXPECT_EQ(CLabelCollector::SplitName(u"Alpha Beta Gamma", 4),
              (Parts{u"Alpha", u"Beta", u"Gamma"}));
    EXPECT_EQ(CLabelCollector::SplitName(u"Alpha Beta Gamma", 6), (Parts{u"Alpha Beta", u"Gamma"}));
    EXPECT_EQ(CLabelCollector::SplitName(u"Alpha-Beta", 3), (Parts{u"Alpha-", u"Beta"}));
    EXPECT_EQ(CLabelCollector::SplitName(u"Alphabeta", 1), (Parts{u"Alphabeta"}));
    // More than twelve cut points: the rest stays in the twelfth part.
    const Parts many = CLabelCollector::SplitName(u"a b c d e f g h i j k l m n o", 1);
    ASSERT_EQ(many.size(), 12U);
    EXPECT_EQ(many.back(), u"l m n o");
}

TEST(LabelCollectorGeometry, IconGrid) {
    struct Case {
        int32_t n, columns, rows;
    };
    for (const Case c :
         {Case{1, 1, 1}, Case{2, 2, 1}, Case{3, 2, 2}, Case{4, 2, 2}, Case{5, 3, 2}, Case{6, 3, 2},
          Case{7, 3, 3}, Case{9, 3, 3}, Case{10, 4, 3}, Case{12, 4, 3}}) {
        SCOPED_TRACE(c.n);
        int32_t columns = 0;
        int32_t rows = 0;
        CLabelCollector::IconGrid(c.n, columns, rows);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(Collector, BandSelectsRanksThroughTheRankMap) {
    for (int32_t priority : {399, 400, 416, 417, 1105, 1106}) {
        collector->AddIconGroup({0}, {100, 100}, priority, false);
    }
    collector->AddIconGroup({}, {100, 100}, 400, false); // an empty group is not added
    ASSERT_EQ(collector->Labels().Count(), 6);
    collector->OutputBand(nullptr, {0, 0, 800, 600}, 400, 416);
    EXPECT_FALSE(Done(0));
    EXPECT_TRUE(Done(1));
    EXPECT_TRUE(Done(2));
    EXPECT_FALSE(Done(3));
    // 505 as to-value: 2005 from the rank map plus 100.
    collector->OutputBand(nullptr, {0, 0, 800, 600}, 417, 505);
    EXPECT_TRUE(Done(3));
    EXPECT_TRUE(Done(4));
    EXPECT_FALSE(Done(5));
}

TEST_F(Collector, EqualTownNamesAreOutputOnce) {
    config->Town().SetSymbolTextNever(0.5); // names count as placed at this scale
    collector->AddTownLabel("Ort", {400, 300}, 0, true, false, {});
    collector->AddTownLabel("Ort", {500, 300}, 1, true, false, {});
    collector->AddTownLabel("Dorf", {300, 300}, 1, true, false, {});
    ASSERT_EQ(collector->Labels().Count(), 3);
    EXPECT_EQ(collector->Labels().At(0).Rank(), 1500U);
    EXPECT_EQ(collector->Labels().At(1).Rank(), 1601U);
    collector->OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
    EXPECT_EQ(collector->texts, (std::vector<std::u16string>{u"Ort", u"Dorf"}));
    EXPECT_EQ(collector->textPoints[0].x, 400);
}

TEST_F(Collector, ShortStreetNamesAreNotKept) {
    config->SetViewport(false, {0, 0, 800, 600}, 1.5); // names must reach 30 pixels
    // The level renderer reads a name only where the collector says it takes one: the two
    // answer alike.
    EXPECT_FALSE(collector->TakesStreetName({380, 300}, {400, 300}));
    collector->AddLineLabel("Kurz", {380, 300}, {400, 300}, {}, lclStreetName, 100, 1, 0);
    EXPECT_EQ(collector->Labels().Count(), 0);
    EXPECT_TRUE(collector->TakesStreetName({380, 300}, {420, 300}));
    collector->AddLineLabel("Lang", {380, 300}, {420, 300}, {}, lclStreetName, 100, 1, 0);
    ASSERT_EQ(collector->Labels().Count(), 1);
    EXPECT_FALSE(collector->TakesStreetName({-1000, 300}, {10, 300}));
    EXPECT_FALSE(collector->TakesStreetName({-1000, 300}, {-500, 300}));
    // A street name is cut before its first control character or "[".
    collector->AddLineLabel("Weg[2]", {380, 300}, {420, 300}, {}, lclStreetName, 100, 1, 0);
    EXPECT_EQ(collector->Labels().At(1).text, u"Weg");
    // A segment reaching out of the view is clipped to it before it is measured.
    collector->AddLineLabel("Rand", {-1000, 300}, {10, 300}, {}, lclStreetName, 100, 1, 0);
    EXPECT_EQ(collector->Labels().Count(), 2);
}

// A horizontal or a vertical street reaching out of the view keeps its name, along the part
// of the street that the view shows.
TEST_F(Collector, AStreetReachingOutOfTheViewIsNamedAlongItsVisiblePart) {
    struct Case {
        POINT a;
        POINT b;
        POINT visibleA;
        POINT visibleB;
    };
    const Case cases[] = {
        {{-1000, 300}, {600, 300}, {0, 300}, {600, 300}},  // horizontal, from the left
        {{200, 300}, {5000, 300}, {800, 300}, {200, 300}}, // horizontal, out to the right
        {{400, -900}, {400, 200}, {400, 0}, {400, 200}},   // vertical, from below
        {{-100, 300}, {900, 300}, {800, 300}, {0, 300}},   // across the whole view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y);
        Recording<CPixelLabelCollector> fresh(*config, grid);
        fresh.BeginFrame();
        fresh.AddLineLabel("Allee", c.a, c.b, {}, lclStreetName, 100, 1, 0);
        ASSERT_EQ(fresh.Labels().Count(), 1);
        const LabelRecord& label = fresh.Labels().At(0);
        EXPECT_EQ(label.pixelAnchor[0].x, c.visibleA.x);
        EXPECT_EQ(label.pixelAnchor[0].y, c.visibleA.y);
        EXPECT_EQ(label.pixelAnchor[1].x, c.visibleB.x);
        EXPECT_EQ(label.pixelAnchor[1].y, c.visibleB.y);
    }
}

TEST_F(Collector, SymbolLabelsNearTheView) {
    collector->AddSymbolLabel("a", {-25, 300}, 0, 0, 0, 1250);
    EXPECT_EQ(collector->Labels().Count(), 0);
    collector->AddSymbolLabel("b", {-15, 300}, 0, 0, 0, 1250);
    collector->AddSymbolLabel("c", {100, 300}, 0, 0, 0, 1400);
    ASSERT_EQ(collector->Labels().Count(), 2);
    EXPECT_EQ(collector->Labels().At(0).styleIndex, 250);
    EXPECT_EQ(collector->Labels().At(1).styleIndex, 49);
    EXPECT_EQ(collector->Labels().At(0).Rank(), 3000U);
}

TEST_F(Collector, HouseNumbers) {
    LineRecord segment;
    segment.tileX = 1;
    segment.points = {{10, 40}, {70, 40}};
    segment.firstLeft = 1;
    segment.firstRight = 2;
    segment.lastLeft = 9;
    segment.lastRight = 10;
    // Map x 264 ... 324: 60 pixels, a short segment: numbers at its first end only.
    collector->AddHouseNumbers(segment, 0, 1, 0);
    ASSERT_EQ(collector->Labels().Count(), 2);
    EXPECT_EQ(collector->Labels().At(0).text, u"1");
    EXPECT_EQ(collector->Labels().At(1).text, u"2");

    collector->Flush();
    segment.points = {{10, 40}, {200, 40}};
    segment.firstRight = 0; // no right number at the first end; the left one stays
    collector->AddHouseNumbers(segment, 0, 1, 0);
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < collector->Labels().Count(); ++i) {
        texts.push_back(collector->Labels().At(i).text);
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"1", u"10", u"9"}));
    // Left and right lie on opposite sides of the street, at the same distance.
    const POINT street{254 + 200, 40};
    POINT streetPixel{};
    config->GetGraphicEngineManager()->TransformPoints(&street, &streetPixel, 1);
    const int32_t y1 = collector->Labels().At(1).position.y - streetPixel.y;
    const int32_t y2 = collector->Labels().At(2).position.y - streetPixel.y;
    EXPECT_NE(y1, 0);
    EXPECT_EQ(y1, -y2);
    // The street runs east: its first range (the map data's A side, kept as "left") lies right
    // of the direction, south of it, pixel y growing upwards, at both ends.
    POINT startPixel{};
    const POINT start{254 + 10, 40};
    config->GetGraphicEngineManager()->TransformPoints(&start, &startPixel, 1);
    EXPECT_LT(collector->Labels().At(0).position.y, startPixel.y);
    EXPECT_LT(y2, 0);

    // A first end on a tile border shows nothing; the last end then shows the numbers the
    // first end would have, where its own are the same or missing, on long and short
    // segments alike.
    struct BorderCase {
        std::vector<POINT> points;
        int32_t lastLeft;
        int32_t lastRight;
        std::vector<std::u16string> texts;
    };
    const BorderCase borderCases[] = {
        {{{0, 40}, {200, 40}}, 1, 2, {u"2", u"1"}},  // long, last numbers as the first
        {{{0, 40}, {200, 40}}, 9, 0, {u"2", u"9"}},  // long, the last right number missing
        {{{0, 40}, {60, 40}}, 1, 2, {u"2", u"1"}},   // short, last numbers as the first
        {{{0, 40}, {60, 40}}, 9, 10, {u"10", u"9"}}, // short, numbers of their own
    };
    for (const BorderCase& c : borderCases) {
        collector->Flush();
        segment.points = c.points;
        segment.firstLeft = 1;
        segment.firstRight = 2;
        segment.lastLeft = c.lastLeft;
        segment.lastRight = c.lastRight;
        collector->AddHouseNumbers(segment, 0, 1, 0);
        std::vector<std::u16string> shown;
        for (int32_t i = 0; i < collector->Labels().Count(); ++i) {
            shown.push_back(collector->Labels().At(i).text);
        }
        EXPECT_EQ(shown, c.texts) << c.points[1].x << " " << c.lastLeft << " " << c.lastRight;
    }

    // An end whose neighbour lies on the same pixel places nothing there.
    collector->Flush();
    segment.points = {{10, 40}, {10, 40}};
    collector->AddHouseNumbers(segment, 0, 1, 0);
    EXPECT_EQ(collector->Labels().Count(), 0);
}

TEST_F(Collector, AreaNamesNearerTheCentreWin) {
    const POINT farSquare[] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    const POINT nearSquare[] = {{380, 280}, {420, 280}, {420, 320}, {380, 320}};
    ASSERT_TRUE(collector->AddTextLabel(farSquare, 4, true, "Park", {}, 100, lclAreaName, 1));
    ASSERT_TRUE(collector->AddTextLabel(nearSquare, 4, true, "Park", {}, 100, lclAreaName, 1));
    for (int32_t i = 0; i < 2; ++i) {
        collector->Labels().At(i).reference = 7;
    }
    collector->OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
    ASSERT_EQ(collector->texts.size(), 1U);
    EXPECT_EQ(collector->textPoints[0].x, 400);
}

// Road signs are thinned in cells of the configured road number grid: two equal signs 200
// pixels apart stand in 100-pixel cells, but not in 400-pixel ones.
TEST_F(Collector, RoadSignsAreThinnedInTheConfiguredCells) {
    const auto signs = [&] {
        collector->Flush();
        collector->BeginFrame();
        const int32_t before = collector->Labels().Count();
        for (const POINT at : {POINT{300, 300}, POINT{500, 300}}) {
            collector->AddPointLabel(lclRoadSign, "A7", at, at, {}, 600, 0, 7, 0);
        }
        return collector->Labels().Count() - before;
    };
    EXPECT_EQ(signs(), 2);
    config->StreetGrid().Read(*initext::Document("[config.roadnumbergrid]\ncellwidth=400\n"
                                                 "cellheight=400\n"),
                              false);
    config->StreetGrid().UpdateForScale(config->GetScale(), false);
    ASSERT_EQ(config->StreetGrid().GetCellWidth(), 400);
    EXPECT_EQ(signs(), 1);
}

// In label mode 1 house numbers stand where their pixels are and take their place on the map
// there: of two numbers on one pixel only the first is written, a number elsewhere is too.
TEST(MapCollector, HouseNumbersTakeTheirPlaceWhereTheyAreDrawn) {
    auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    auto grid = std::make_shared<CCoverGridInMap>();
    ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
    Recording<CMapLabelCollector> collector(*config, grid);
    collector.BeginFrame();
    collector.AddSymbolLabel("12", {400, 300}, 0, 0, 11000, 0);
    collector.AddSymbolLabel("13", {400, 300}, 0, 0, 11000, 0);
    collector.AddSymbolLabel("14", {100, 500}, 0, 0, 11000, 0);
    collector.OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
    EXPECT_EQ(collector.texts, (std::vector<std::u16string>{u"12", u"14"}));
    ASSERT_EQ(collector.textPoints.size(), 2U);
    EXPECT_EQ(collector.textPoints[0].x, 400);
    EXPECT_EQ(collector.textPoints[0].y, 300);
    EXPECT_EQ(collector.textPoints[1].x, 100);
    EXPECT_EQ(collector.textPoints[1].y, 500);
}

// Label mode 1 reads the towns and streets of a rectangle wider than the view by the size of
// their names, so that a name whose point lies just outside still shows its part inside.
TEST(MapCollector, ReadsTownsAndStreetsAroundTheViewByTheSizeOfTheirNames) {
    auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    auto grid = std::make_shared<CCoverGridInMap>();
    ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
    Recording<CMapLabelCollector> collector(*config, grid);
    const auto expect = [](const RECT& r, RECT wanted) {
        EXPECT_EQ(r.left, wanted.left);
        EXPECT_EQ(r.top, wanted.top);
        EXPECT_EQ(r.right, wanted.right);
        EXPECT_EQ(r.bottom, wanted.bottom);
    };
    // Scale 1: town region 0, whose largest default town font is 32 high; the street fonts
    // are 13 and 11 high, below the street grid's cells of 100.
    expect(collector.TownViewRect(), {-128, -32, 928, 632});
    expect(collector.StreetViewRect(), {-100, -100, 900, 700});
    config->Town().SetNamesVisible(false);
    config->SetShowStreetName(false);
    expect(collector.TownViewRect(), {0, 0, 800, 600});
    expect(collector.StreetViewRect(), {0, 0, 800, 600});
    // The pixel collector reads the view itself.
    Recording<CPixelLabelCollector> pixels(*config, std::make_shared<CCoverGridInPixel>());
    config->Town().SetNamesVisible(true);
    config->SetShowStreetName(true);
    expect(pixels.TownViewRect(), {0, 0, 800, 600});
}

// In label mode 1 a segment is short (numbers at its first end only) by its map length divided
// by the scale; the pixel collector divides its pixel length by the scale once more. A segment
// of 200 map units at scale 2 (100 pixels) is long in map mode, short in pixel mode.
TEST(MapCollector, AShortSegmentIsJudgedByItsMapLength) {
    // Tile (3937, 11811) starts at map (999998, 2999994), inside the map's area.
    auto config = MakePlainConfiguration(2.0, 1000108, 3000034);
    ASSERT_NE(config, nullptr);
    LineRecord segment;
    segment.tileX = 3937;
    segment.tileY = 11811;
    segment.points = {{10, 40}, {210, 40}};
    segment.firstLeft = 1;
    segment.lastLeft = 9;
    const auto numbers = [&](CLabelCollector& collector) {
        collector.BeginFrame();
        collector.AddHouseNumbers(segment, 0, 1, 0);
        std::vector<std::u16string> texts;
        for (int32_t i = 0; i < collector.Labels().Count(); ++i) {
            texts.push_back(collector.Labels().At(i).text);
        }
        return texts;
    };
    auto mapGrid = std::make_shared<CCoverGridInMap>();
    ASSERT_TRUE(mapGrid->Attach({0, 0, 800, 600}, *config));
    Recording<CMapLabelCollector> map(*config, mapGrid);
    EXPECT_EQ(numbers(map), (std::vector<std::u16string>{u"1", u"9"}));
    auto pixelGrid = std::make_shared<CCoverGridInPixel>();
    ASSERT_TRUE(pixelGrid->Attach({0, 0, 800, 600}, *config));
    Recording<CPixelLabelCollector> pixels(*config, pixelGrid);
    EXPECT_EQ(numbers(pixels), (std::vector<std::u16string>{u"1"}));
}

TEST(MapCollector, AreaNamesKeepTheGreaterWeight) {
    auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    auto grid = std::make_shared<CCoverGridInMap>();
    ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
    Recording<CMapLabelCollector> collector(*config, grid);
    collector.BeginFrame();
    const POINT small[] = {
        {1000000, 3000000}, {1001000, 3000000}, {1001000, 3001000}, {1000000, 3001000}};
    const POINT large[] = {
        {1002000, 3000000}, {1004000, 3000000}, {1004000, 3002000}, {1002000, 3002000}};
    ASSERT_TRUE(collector.AddTextLabel(small, 4, false, "See", {}, 100, lclAreaName, 3));
    ASSERT_TRUE(collector.AddTextLabel(large, 4, false, "See", {}, 100, lclAreaName, 3));
    for (int32_t i = 0; i < 2; ++i) {
        collector.Labels().At(i).reference = 1;
    }
    collector.OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
    EXPECT_TRUE(collector.Labels().At(0).IsDone());
    ASSERT_EQ(collector.texts.size(), 1U);
    EXPECT_GT(collector.Labels().At(1).weight, collector.Labels().At(0).weight);
    // Segments wholly left of the view are refused, crossing ones kept unchanged.
    POINT a{-50, 10};
    POINT b{-10, 500};
    EXPECT_FALSE(collector.ClipSegment(a, b));
    POINT c{-50, 10};
    POINT d{900, 500};
    EXPECT_TRUE(collector.ClipSegment(c, d));
    EXPECT_EQ(c.x, -50);
    EXPECT_EQ(d.x, 900);
}

TEST_F(Collector, IconGroupsFillTheirGridRowByRow) {
    // One 10 x 6 bitmap, the cell size of every group.
    ScratchFolder folder("labels");
    const std::string path = folder.Path() + "/icon.bmp";
    ASSERT_TRUE(fixtures::WriteBmpFile(path, 10, 6, std::vector<uint32_t>(60, 0x00FF00), 24));
    const std::u16string wide = platform::base::Utf8ToUtf16(path);
    const BitmapEntry entry{wide.c_str(), nullptr};
    ASSERT_EQ(config->GetBitmapCollection()->AddBitmap(&entry), 0);

    collector->AddIconGroup({0}, {100, 200}, 600, false);
    collector->OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
    ASSERT_EQ(collector->icons.size(), 1U);
    EXPECT_EQ(collector->icons[0].second.x, 100);
    EXPECT_EQ(collector->icons[0].second.y, 203); // 3 pixels above its point

    collector->icons.clear();
    collector->Flush();
    collector->AddIconGroup({0, 0, 0, 0, 0}, {100, 200}, 600, false);
    collector->OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
    std::vector<std::pair<int32_t, int32_t>> centres;
    for (const auto& icon : collector->icons) {
        centres.emplace_back(icon.second.x, icon.second.y);
    }
    // Three columns 12 pixels apart; rows at 3 + 7.5 and 3 - 7.5 truncated; the last cell of the
    // lower row empty.
    EXPECT_EQ(centres, (std::vector<std::pair<int32_t, int32_t>>{
                           {88, 210}, {100, 210}, {112, 210}, {88, 196}, {100, 196}}));
}

namespace {

// The town symbol of class 0 drawn at pixel (8, 8) as text: '#' symbol colour, 'o' frame
// colour, '.' background; row 0 is pixel row 15 (y grows upward).
std::vector<std::string> DrawnSymbol(int32_t kind) {
    auto config = MakePlainConfiguration(1.0, 400, 300);
    if (config == nullptr) {
        return {};
    }
    TownConfiguration& town = config->Town();
    town.SetSymbolKind(kind);
    town.SetSymbolColor(0x0000FF);
    town.SetSymbolFrameColor(0x00FF00);
    town.SetSymbolSizeMin(6);
    town.SetSymbolSizeMax(6);
    CGraphicEngineManager* ge = config->GetGraphicEngineManager();
    ge->SetFillColour(0xFFFFFF);
    ge->Clear();
    auto grid = std::make_shared<CCoverGridInPixel>();
    grid->Attach({0, 0, 800, 600}, *config);
    Recording<CPixelLabelCollector> collector(*config, grid);
    collector.BeginFrame();
    POINT map{};
    const POINT pixel{8, 8};
    ge->InverseTransformPoints(&pixel, &map, 1);
    collector.AddTownLabel("", map, 0, false, true, {});
    collector.OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
    std::vector<std::string> rows;
    for (int32_t y = 15; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < 16; ++x) {
            uint32_t value = 0;
            ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
            value &= 0xFFFFFF;
            row += value == 0xFFFFFF                                ? '.'
                   : ((value >> 8) & 0xFF) > ((value >> 16) & 0xFF) ? 'o'
                                                                    : '#';
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// A dimmed map dims its motorway junction signs with the streets: their light grey fill
// becomes a darker grey, as every other colour of the streets does.
TEST(JunctionSigns, AreDimmedWithTheStreets) {
    const auto drawnColours = [](double dim) {
        auto config = MakePlainConfiguration(1.0, 400, 300);
        std::vector<uint32_t> colours;
        if (config == nullptr) {
            return colours;
        }
        config->SetStreetDimFactor(dim);
        CGraphicEngineManager* ge = config->GetGraphicEngineManager();
        ge->SetFillColour(0xFFFFFF);
        ge->Clear();
        auto grid = std::make_shared<CCoverGridInPixel>();
        grid->Attach({0, 0, 800, 600}, *config);
        Recording<CPixelLabelCollector> collector(*config, grid);
        collector.BeginFrame();
        POINT map{};
        const POINT pixel{100, 100};
        ge->InverseTransformPoints(&pixel, &map, 1);
        collector.AddPointLabel(lclJunction, "Kreuz", map, map, {}, 600, 0, 0, 0);
        collector.OutputBand(nullptr, {0, 0, 800, 600}, 0, 50000);
        for (int32_t y = 80; y < 120; ++y) {
            for (int32_t x = 80; x < 120; ++x) {
                uint32_t value = 0;
                ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
                colours.push_back(value & 0xFFFFFF);
            }
        }
        return colours;
    };
    const auto has = [](const std::vector<uint32_t>& colours, uint32_t colour) {
        return std::find(colours.begin(), colours.end(), colour) != colours.end();
    };
    const std::vector<uint32_t> plain = drawnColours(0);
    EXPECT_TRUE(has(plain, 0xEEEEEE)) << "the sign's light grey fill";
    const std::vector<uint32_t> dimmed = drawnColours(-0.5);
    EXPECT_FALSE(has(dimmed, 0xEEEEEE));
    EXPECT_TRUE(has(dimmed, 0x777777)) << "light grey dimmed half way to black";
}

TEST(TownSymbols, GoldenImages) {
    // Pixel rows 12 down to 4 of a class-0 symbol of each kind: 0 a framed square, 1 a framed
    // circle, 2 the two diagonals, 3 the square hatched in the frame colour.
    const std::vector<std::vector<std::string>> expected = {
        {"................", ".....ooooooo....", ".....o#####o....", ".....o#####o....",
         ".....o#####o....", ".....o#####o....", ".....o#####o....", ".....ooooooo....",
         "................"},
        {"................", ".......ooo......", "......o###o.....", ".....o#####o....",
         ".....o#####o....", ".....o#####o....", "......o###o.....", ".......ooo......",
         "................"},
        {"................", "................", "......#...#.....", ".......#.#......",
         "........#.......", ".......#.#......", "......#...#.....", ".....#.....#....",
         "................"},
        {"................", ".....ooooooo....", ".....o#o##oo....", ".....oo##o#o....",
         ".....o##o##o....", ".....o#o##oo....", ".....oo##o#o....", ".....ooooooo....",
         "................"},
    };
    for (int32_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const std::vector<std::string> rows = DrawnSymbol(kind);
        ASSERT_EQ(rows.size(), 16U);
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.begin() + 12),
                  expected[static_cast<size_t>(kind)]);
        for (int32_t r : {0, 1, 2, 12, 13, 14, 15}) {
            EXPECT_EQ(rows[static_cast<size_t>(r)], std::string(16, '.'));
        }
    }
}
