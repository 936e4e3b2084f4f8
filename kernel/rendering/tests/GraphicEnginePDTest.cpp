/*
 * Drives the device-context engine through its function table and reads the outcome back with
 * GDI's GetPixel from the context the engine draws on. The fixture gives each test its own 100 x
 * 100 white canvas, and the engine is handed to every table call as the last argument. Colours set
 * on the engine stay in force for later draws, so setters come before the drawing they should
 * affect. Drawing coordinates count y upwards while the read-back counts rows downwards, which is
 * why expected positions are mirrored.
 */
#include "kernel/rendering/engines/GraphicEnginePD.h"

#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class PDEngine : public testing::Test {
protected:
    void SetUp() override {
        // The fill colour goes in before the canvas is made, because the tests expect pixels they
        // have not drawn on to be white. A failed assertion in this method keeps the test body
        // from running.
        m_engine.m_fillColour = RGB(255, 255, 255);
        ASSERT_TRUE(m_engine.CreateCanvas({0, 0, 100, 100}));
        ASSERT_NE(m_engine.GetHDC(), nullptr);
    }
    // Takes a device row counted from the top, not a drawing y, and returns a COLORREF that
    // compares directly with RGB values.
    COLORREF At(int x, int row) { return GetPixel(m_engine.GetHDC(), x, row); }
    const EngineFunctionTable& t = CGraphicEnginePD::Table();
    CGraphicEnginePD m_engine;
};

TEST_F(PDEngine, PointsAreFlippedToRowHundredMinusY) {
    t.SetPenColour(RGB(255, 0, 0), &m_engine);
    // The colour argument is 0, yet the pixel comes out in the pen colour. A point goes to row 100
    // - y, here 100 - 30 = 70.
    t.SetPixel({10, 30}, 0, &m_engine);
    EXPECT_EQ(At(10, 70), RGB(255, 0, 0));
    uint32_t red = 0;
    t.GetPixel({10, 30}, &red, &m_engine);
    EXPECT_EQ(red, 255u); // the red component only
    // Lower-left corner (20, 20), 10 x 5: device columns 20 to 29 and rows 75 to 79, the whole
    // size and no more.
    t.FillRect({20, 20}, {10, 5}, &m_engine);
    // The first two points are opposite corners of the filled area. The other four lie one pixel
    // beyond its top, bottom, right and left edges.
    for (const auto& [x, row, filled] : {std::tuple{20, 75, true},
                                         {29, 79, true},
                                         {20, 74, false},
                                         {20, 80, false},
                                         {30, 79, false},
                                         {19, 75, false}}) {
        EXPECT_EQ(At(x, row), filled ? RGB(255, 0, 0) : RGB(255, 255, 255)) << x << "," << row;
    }
}

TEST_F(PDEngine, AFillOfTheWholeViewReachesTheLastColumnAndRow) {
    t.SetPenColour(RGB(0, 0, 255), &m_engine);
    t.FillRect({0, 0}, {100, 100}, &m_engine);
    // GDI rectangles leave out their right and bottom edges, so a fill one pixel short would show
    // in column 99 or row 99.
    for (const auto& [x, row] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}, {50, 99}}) {
        EXPECT_EQ(At(x, row), RGB(0, 0, 255)) << x << "," << row;
    }
}

TEST_F(PDEngine, ClearFillsTheWholeViewWithTheFillColourAndNoFrame) {
    t.SetPenColour(RGB(255, 0, 0), &m_engine);
    t.FillRect({0, 0}, {100, 100}, &m_engine);
    t.SetFillColour(RGB(0, 0, 255), &m_engine);
    t.Clear(&m_engine);
    // The canvas was painted red first, so a frame in the pen colour or an edge that was not
    // reached would show as red here.
    for (const auto& [x, row] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}, {50, 50}}) {
        EXPECT_EQ(At(x, row), RGB(0, 0, 255)) << x << "," << row;
    }
}

TEST_F(PDEngine, BlendedFillMixesTowardsTheFillColour) {
    t.SetFillColour(RGB(0, 0, 255), &m_engine);
    t.SetPenColour(RGB(255, 0, 0), &m_engine);
    t.SetRasterOp(2, &m_engine);
    EXPECT_EQ(t.SetTransparency(128, &m_engine), 128);
    // The mix is between pen colour and fill colour, not with the canvas: the white underneath
    // would add green, and the expected green is 0.
    t.FillRect({0, 0}, {50, 50}, &m_engine);
    // (255 * 127 + 0 * 128) / 255 = 127 red, (0 * 127 + 255 * 128) / 255 = 128 blue.
    EXPECT_EQ(At(10, 90), RGB(127, 0, 128));
    EXPECT_EQ(m_engine.m_drawColour, RGB(255, 0, 0)); // restored
}

TEST_F(PDEngine, TextAlignCodes) {
    struct Case {
        uint8_t code;
        int align;
    };
    // The codes combine 16, 32 or 64 for top, baseline or bottom with 1, 2 or 4 for left, centre
    // or right. For example, 34 = 32 + 2 is a centred baseline. TA_LEFT and TA_TOP are both 0, so
    // 17 maps to 0, and so does 99, which is not such a pair.
    const Case cases[] = {{17, 0},
                          {18, TA_CENTER},
                          {20, TA_RIGHT},
                          {33, TA_BASELINE},
                          {34, TA_BASELINE | TA_CENTER},
                          {36, TA_BASELINE | TA_RIGHT},
                          {65, TA_BOTTOM},
                          {66, TA_BOTTOM | TA_CENTER},
                          {68, TA_BOTTOM | TA_RIGHT},
                          {99, 0}};
    // Each call sets the mapped alignment and, as every engine's entry does, answers the one
    // before it.
    UINT previous = GetTextAlign(m_engine.GetHDC());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(t.SetTextAlign(c.code, &m_engine), static_cast<int>(previous));
        EXPECT_EQ(GetTextAlign(m_engine.GetHDC()), static_cast<UINT>(c.align));
        previous = GetTextAlign(m_engine.GetHDC());
    }
}

TEST_F(PDEngine, NullPenAndNullBrushColours) {
    // The values 8 and 5 act as stock object numbers here, not as the very dark reds they would be
    // as a COLORREF.
    t.SetPenColour(8, &m_engine); // the stock null pen: no outline
    t.RectangleOutline({10, 10}, {20, 20}, &m_engine);
    EXPECT_EQ(At(10, 89), RGB(255, 255, 255));
    t.SetPenColour(5, &m_engine); // the stock null brush: no fill
    t.FillRect({10, 10}, {20, 20}, &m_engine);
    EXPECT_EQ(At(15, 85), RGB(255, 255, 255));
    // An ordinary colour after the two stock values must make the outline visible again. The
    // checked pixel is its lower-left corner, row 100 - 10 - 1 = 89.
    t.SetPenColour(RGB(0, 0, 0), &m_engine);
    t.RectangleOutline({10, 10}, {20, 20}, &m_engine);
    EXPECT_EQ(At(10, 89), RGB(0, 0, 0));
}

TEST_F(PDEngine, BitmapsNeedATransparentColourAndKeepItsPixels) {
    // 4 x 4, bottom row first: the left half red, the right half white (the key).
    std::vector<uint32_t> pixels(16);
    // i % 4 is the column. Bitmap pixels carry red in the high colour byte (0xFF0000), while the
    // COLORREF read back carries it in the low byte.
    for (int i = 0; i < 16; ++i) {
        pixels[static_cast<size_t>(i)] = i % 4 < 2 ? 0xFF0000 : 0xFFFFFF;
    }
    t.SetPenColour(RGB(0, 255, 0), &m_engine);
    t.FillRect({0, 0}, {100, 100}, &m_engine); // green background
    t.DrawBitmap({50, 50}, pixels.data(), 4, 4, nullptr, &m_engine);
    EXPECT_EQ(At(48, 50), RGB(0, 255, 0)); // nothing without a transparent colour
    const uint8_t white[3] = {255, 255, 255};
    t.DrawBitmap({50, 50}, pixels.data(), 4, 4, white, &m_engine);
    // The bitmap is centred on its point, so 4 x 4 at (50, 50) starts at column 48: columns 48 and
    // 49 are red, 50 and 51 hold the key.
    EXPECT_EQ(At(48, 49), RGB(255, 0, 0));
    EXPECT_EQ(At(50, 49), RGB(0, 255, 0)); // key pixels leave the background
    m_engine.m_scaleFactor = 2;
    t.DrawBitmapScaled({20, 20}, pixels.data(), 4, 4, white, &m_engine);
    // Column 21 proves the scaling: the red half covers columns 18 and 19 at normal size but 18 to
    // 21 when doubled.
    EXPECT_EQ(At(18 + 3, 78 + 3), RGB(255, 0, 0)); // 8 x 8 from the same corner
}

TEST_F(PDEngine, EmptyKindZeroPatternDrawsOnlyInDirectOutput) {
    const RasterPoint triangle[] = {{10, 10}, {60, 10}, {10, 60}};
    FillPattern empty;
    t.SetPenColour(RGB(255, 0, 0), &m_engine);
    t.FillPolygon(triangle, 3, &empty, &m_engine);
    // Row 85 is y 15, well inside the triangle, so white means the polygon was not filled at all.
    EXPECT_EQ(At(15, 85), RGB(255, 255, 255));
    m_engine.BeginDirect(nullptr); // direct output into the canvas itself
    t.FillPolygon(triangle, 3, &empty, &m_engine);
    EXPECT_EQ(At(15, 85), RGB(255, 0, 0));
    m_engine.EndDirect();
    EXPECT_EQ(m_engine.GetHDC(), m_engine.GetCanvasDC());
}

TEST_F(PDEngine, HatchKindsDrawTheirPatterns) {
    const RasterPoint square[] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (int32_t kind : {1, 2, 5}) {
        SCOPED_TRACE(kind);
        FillPattern hatch;
        hatch.kind = kind;
        hatch.lineColour = RGB(0, 0, 0);
        t.SetPenColour(RGB(255, 255, 0), &m_engine); // the hatch's background
        t.FillPolygon(square, 4, &hatch, &m_engine);
        std::set<COLORREF> colours;
        int blackInRow = 0;
        int blackInColumn = 0;
        // The samples keep clear of the square's border, so only the hatch itself is examined. The
        // row and the column count take 48 pixels each: 0 would mean no lines and 48 a solid fill.
        for (int i = 8; i < 56; ++i) {
            for (int j = 50; j < 90; ++j) {
                colours.insert(At(i, j));
            }
            blackInRow += At(i, 60) == RGB(0, 0, 0);
            blackInColumn += At(20, 100 - i) == RGB(0, 0, 0);
        }
        // Equality of the sets demands that both colours occur and that no blended shade appears
        // between them.
        EXPECT_EQ(colours, (std::set<COLORREF>{RGB(0, 0, 0), RGB(255, 255, 0)}));
        if (kind == 1) { // horizontal lines: a column crosses them, a row mostly does not
            EXPECT_GT(blackInColumn, 0);
            EXPECT_LT(blackInColumn, 48);
        }
        if (kind == 2) { // vertical lines
            EXPECT_GT(blackInRow, 0);
            EXPECT_LT(blackInRow, 48);
        }
    }
}

TEST_F(PDEngine, MoreThanFiveThousandPointsStayInTheArray) {
    std::vector<RasterPoint> points;
    for (int32_t i = 0; i < 7000; ++i) {
        // The points stay within 0 to 99 on both axes, so the length of the list is what is being
        // exercised, not clipping.
        points.push_back({i % 100, (i * 7) % 100});
    }
    t.SetPenColour(RGB(0, 0, 0), &m_engine);
    const auto n = static_cast<int32_t>(points.size());
    t.Polyline(points.data(), n, &m_engine);
    t.FillPolygon(points.data(), n, nullptr, &m_engine);
    t.PolygonOutline(points.data(), n, &m_engine);
    EXPECT_EQ(t.WidePolyline(points.data(), 3, 1, &m_engine), 0);
}

} // namespace
