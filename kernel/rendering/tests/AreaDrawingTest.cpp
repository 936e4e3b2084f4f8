#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "testing/PlainRenderConfiguration.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Colours with equal red and blue read the same in either channel order.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFill = 0x336633;
constexpr uint32_t kBand = 0xAA00AA;
constexpr uint32_t kFrame = 0x110011;

class AreaDrawingTest : public ::testing::Test {
protected:
    // A view of 800 x 600 pixels centred on (centre, centre) at the scale; the area lists of
    // country 0 with every width of the linear types set to `width`.
    void MakeView(double scale, double centre, int32_t width) {
        m_config = MakePlainConfiguration(scale, centre, centre);
        ASSERT_NE(m_config, nullptr);
        m_config->SelectAreaConfiguration(false, 1, 0);
        ASSERT_NE(m_config->GetCurrentArea(), nullptr);
        PolygonConfigurationImpl& list = Area();
        for (int type = atRiver; type <= atFederalBorder; ++type) {
            list.SetWidthRegionCount(type, 1);
            const std::array<int32_t, 1> widths = {width};
            list.SetWidths(type, widths);
            list.SetColor(kBand, type);
            list.SetFrameColor(kFrame, type);
            list.SetVisible(true, type);
        }
        // Selecting again takes the widths at the view's scale.
        m_config->SelectAreaConfiguration(false, 1, 0);
        m_store.SetConfiguration(m_config.get());
        CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
        ge->SetPenColour(kWhite);
        ge->SetRasterOp(0);
        ge->FillRect({0, 0}, {800, 600});
    }
    PolygonConfigurationImpl& Area() { return m_config->GetCurrentArea()->Impl(); }
    uint32_t Pixel(int32_t x, int32_t y) {
        CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
        uint32_t value = 0;
        ge->Table().GetPixel({x, y}, &value, ge->ActiveEngine());
        return value & 0xFFFFFF;
    }
    CAreaRecord Record(uint8_t type, uint8_t kind, int32_t level,
                       const std::vector<uint8_t>& bytes) {
        m_bytes = bytes;
        CAreaRecord record;
        record.areaType = type;
        record.kind = kind;
        record.level = level;
        record.shift = 2 * (level - 1);
        record.points = m_bytes.data();
        record.pointCount = static_cast<uint16_t>(m_bytes.size() / 2);
        return record;
    }

    std::unique_ptr<CRenderConfiguration> m_config;
    CAreaPolygonStore m_store{16};
    std::vector<uint8_t> m_bytes;
};

TEST_F(AreaDrawingTest, FilledAreaTakesItsTypeColour) {
    MakeView(1.0, 100.0, 3);
    Area().SetColor(kFill, 5);
    Area().SetVisible(true, 5);
    m_config->SelectAreaConfiguration(false, 1, 0);
    m_store.DrawArea(Record(5, 1, 1, {50, 50, 150, 50, 150, 150, 50, 150}));
    EXPECT_EQ(Pixel(400, 300), kFill);
    EXPECT_EQ(Pixel(360, 260), kFill);
    EXPECT_EQ(Pixel(340, 300), kWhite);
    EXPECT_EQ(Pixel(460, 300), kWhite);
}

// In a smooth pass a filled area's slanted edges blend into what lies beneath, unless its type
// is dimmed: a dimmed area has hard edges, only its own colour and the ground's. The pass's
// smoothing is on again after the fill.
TEST_F(AreaDrawingTest, ADimmedAreaHasHardEdgesInASmoothPass) {
    struct Case {
        double dim;
        bool blended;
    };
    for (const Case c : {Case{0.0, true}, Case{-0.3, false}}) {
        SCOPED_TRACE(c.dim);
        MakeView(1.0, 100.0, 3);
        Area().SetColor(kFill, 5);
        Area().SetVisible(true, 5);
        Area().SetDim(c.dim, 5);
        m_config->SelectAreaConfiguration(false, 1, 0);
        CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
        ge->SetAntiAliasing(1);
        // A triangle with two slanted edges around the view's centre (400, 300).
        m_store.DrawArea(Record(5, 1, 1, {40, 40, 160, 60, 100, 160}));
        const uint32_t fill = Pixel(400, 300);
        ASSERT_NE(fill, kWhite);
        int32_t between = 0;
        for (int32_t y = 230; y <= 370; ++y) {
            for (int32_t x = 330; x <= 470; ++x) {
                const uint32_t pixel = Pixel(x, y);
                between += pixel != fill && pixel != kWhite ? 1 : 0;
            }
        }
        EXPECT_EQ(between > 0, c.blended) << between << " blended edge pixels";
        EXPECT_EQ(ge->GetAntiAliasing(), 1);
    }
}

TEST_F(AreaDrawingTest, AnAreaWithoutPointsFillsItsTileExceptOnTheCoarsestLevel) {
    struct Case {
        int32_t level;
        uint32_t centre;
    };
    for (const Case c : {Case{1, kFill}, Case{3, kFill}, Case{7, kWhite}}) {
        SCOPED_TRACE(c.level);
        MakeView(1.0, 100.0, 3);
        Area().SetColor(kFill, 5);
        Area().SetVisible(true, 5);
        m_config->SelectAreaConfiguration(false, 1, 0);
        // Tile (0, 0) of the level holds the view's centre, map (100, 100).
        m_store.DrawArea(Record(5, 1, c.level, {}));
        EXPECT_EQ(Pixel(400, 300), c.centre);
    }
}

TEST_F(AreaDrawingTest, AHeightAreaTakesTheHeightsColourAndSwitch) {
    constexpr uint32_t kHeight = 0x447744; // the same read as RGB or BGR
    MakeView(1.0, 100.0, 3);
    Area().SetColor(kFill, 5);
    Area().SetVisible(true, 5);
    PolygonConfigurationImpl& heights = m_config->Heights().Impl();
    heights.SetColor(kHeight, 5);
    heights.SetVisible(true, 5);
    // The view takes the heights' colours and switches when it is derived.
    m_config->SetViewport(false, {0, 0, 800, 600}, 1.0);
    const std::vector<uint8_t> square = {50, 50, 150, 50, 150, 150, 50, 150};
    m_config->SelectAreaConfiguration(true, 1, 0);
    m_store.DrawArea(Record(5, 1, 1, square));
    EXPECT_EQ(Pixel(400, 300), kHeight);
    // The same type of a background level keeps the background's colour.
    m_config->SelectAreaConfiguration(false, 1, 0);
    m_store.DrawArea(Record(5, 1, 1, {60, 60, 140, 60, 140, 140, 60, 140}));
    EXPECT_EQ(Pixel(400, 300), kFill);
}

TEST_F(AreaDrawingTest, HiddenTypeDrawsNothing) {
    MakeView(1.0, 100.0, 3);
    Area().SetColor(kFill, 5);
    Area().SetVisible(false, 5);
    m_config->SelectAreaConfiguration(false, 1, 0);
    m_store.DrawArea(Record(5, 1, 1, {50, 50, 150, 50, 150, 150, 50, 150}));
    EXPECT_EQ(Pixel(400, 300), kWhite);
}

TEST_F(AreaDrawingTest, BorderBandOnlyBelowScaleThousand) {
    // A horizontal border through the middle of a level-5 tile (shift 8): 65024 map units
    // wide, 130 pixels at scale 500.
    for (double scale : {500.0, 2000.0}) {
        SCOPED_TRACE(scale);
        MakeView(scale, 127.0 * 256, 9);
        m_store.DrawArea(Record(atCountryBorder, 0, 5, {0, 127, 254, 127}));
        EXPECT_EQ(Pixel(400, 300), kFrame); // the thin line on top
        const uint32_t beside = Pixel(400, 303);
        if (scale < 1000.0) {
            EXPECT_NE(beside, kWhite); // inside the wide band
        } else {
            EXPECT_EQ(beside, kWhite);
        }
        EXPECT_EQ(Pixel(400, 310), kWhite);
    }
}

TEST_F(AreaDrawingTest, RiverIsOneWideLine) {
    MakeView(1.0, 127.0, 7);
    m_store.DrawArea(Record(atRiver, 0, 1, {27, 127, 227, 127}));
    EXPECT_EQ(Pixel(400, 300), kBand);
    EXPECT_EQ(Pixel(400, 302), kBand);
    EXPECT_EQ(Pixel(400, 306), kWhite);
}

TEST_F(AreaDrawingTest, HatchedTypeShowsItsLines) {
    MakeView(1.0, 100.0, 3);
    Area().SetColor(kFill, 6);
    Area().SetHatchColor(kFrame, 6);
    Area().SetHatchStyle(1, 6); // horizontal lines on every eighth row
    Area().SetVisible(true, 6);
    Area().UpdateForScale(1.0); // brings the brush up to the colours
    m_config->SelectAreaConfiguration(false, 1, 0);
    m_store.DrawArea(Record(6, 1, 1, {50, 50, 150, 50, 150, 150, 50, 150}));
    // Inside the area every eighth row is a hatch line and the rest is the fill colour.
    std::vector<int32_t> lineRows;
    for (int32_t y = 260; y < 340; ++y) {
        const uint32_t pixel = Pixel(400, y);
        if (pixel == kFrame) {
            lineRows.push_back(y);
        } else {
            EXPECT_EQ(pixel, kFill) << y;
        }
    }
    ASSERT_EQ(lineRows.size(), 10U);
    for (size_t i = 1; i < lineRows.size(); ++i) {
        EXPECT_EQ(lineRows[i] - lineRows[i - 1], 8);
    }
    EXPECT_EQ(Pixel(340, lineRows[0]), kWhite);
}

TEST_F(AreaDrawingTest, DashedRailLeavesGaps) {
    MakeView(1.0, 127.0, 7);
    Area().SetLineStyle(1, atRail);
    Area().SetLineStyleScale(1e9);
    m_config->SelectAreaConfiguration(false, 1, 0);
    ASSERT_EQ(m_config->GetAreaLineStyle(), 1);
    CAreaRecord& rail = m_store.NextRecord();
    rail = Record(atRail, 0, 1, {27, 127, 227, 127}); // pixels (300, 300) to (500, 300)
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    m_store.PrepareBorderOutlines(
        [ge](const POINT* map, int32_t n, POINT* pixels) { ge->TransformPoints(map, pixels, n); });
    m_store.DrawArea(m_store.RecordAt(0));
    // Width 7: dashes of round(7 * 2.33) = 16 pixels from the start, gaps show the rail.
    EXPECT_EQ(Pixel(308, 300), kFrame);
    EXPECT_EQ(Pixel(324, 300), kBand);
    EXPECT_EQ(Pixel(340, 300), kFrame);
    EXPECT_EQ(Pixel(324, 303), kBand); // the rail's own width
    EXPECT_EQ(Pixel(324, 306), kWhite);
}

} // namespace
