/*
 * Tests the print engine, which draws on an offscreen surface while its callers use page
 * coordinates. The fixture builds it on an initialized raster engine and prepares an 800 x 600
 * surface whose corner is page point (1000, 2000). Drawing calls subtract that corner, whereas the
 * read-back takes surface coordinates, so a test draws at (1100, 2100) and looks at (100, 100).
 * The last test goes through the manager and checks when it creates and drops such an engine.
 */
#include "kernel/rendering/engines/GraphicEnginePrint.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LabelCall {
    int32_t x;
    int32_t y;
    RECT clip;
};

// Stands in for a real labeler: it draws nothing and stores the position it receives with the clip
// rectangle in force at that moment, so the test can compare both.
class RecordingLabeler : public CLabeler {
public:
    RecordingLabeler() : CLabeler(nullptr, nullptr) {}
    void DrawLabel(int32_t x, int32_t y, LabelRecord*) override { calls.push_back({x, y, m_clip}); }
    std::vector<LabelCall> calls;
};

class PrintEngine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_raster.Initialize({0, 0, 100, 100}), 0);
        // The raster engine must be initialized before it is passed on. Its owner m_raster is
        // declared before m_print and is therefore destroyed after it.
        m_print = std::make_unique<CGraphicEnginePrint>(m_raster.m_rasterEngine);
        ASSERT_EQ(t.PrepareOffscreen({1000, 2000, 1800, 2600}, m_print.get()), 0);
        ASSERT_EQ(m_print->GetBitmap()->bmWidth, 800);
    }
    uint32_t Pixel(int32_t x, int32_t y) {
        uint32_t v = 0;
        t.GetPixel({x, y}, &v, m_print.get());
        // The top byte is masked off so that only the colour is compared. Results read as
        // 0xRRGGBB, unlike the COLORREF values given to the pen.
        return v & 0xFFFFFF;
    }
    const EngineFunctionTable& t = CGraphicEnginePrint::Table();
    CGraphicEngineQuil m_raster;
    std::unique_ptr<CGraphicEnginePrint> m_print;
};

TEST_F(PrintEngine, PointsMoveByTheOffscreenCornerButGetPixelDoesNot) {
    t.SetPixel({1005, 2010}, 0xFF0000, m_print.get());
    EXPECT_EQ(Pixel(5, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(1005, 2010), 0u); // outside the surface
    t.SetPenColour(RGB(0, 0, 255), m_print.get());
    t.FillRect({1100, 2100}, {10, 10}, m_print.get());
    EXPECT_EQ(Pixel(105, 105), 0x0000FFu);
}

TEST_F(PrintEngine, LabelsShiftForTheGdiLabelerOnly) {
    RecordingLabeler labeler;
    m_print->SetLabeler(&labeler);
    LabelRecord label;
    t.DrawLabel(1100, 2100, &label, m_print.get());
    // Clearing the flag is the only change between the two calls, so it alone decides whether 1100
    // arrives as 100 or stays 1100.
    m_print->m_labelerIsGdi = 0;
    t.DrawLabel(1100, 2100, &label, m_print.get());
    ASSERT_EQ(labeler.calls.size(), 2u);
    EXPECT_EQ(labeler.calls[0].x, 100);
    EXPECT_EQ(labeler.calls[0].y, 100);
    EXPECT_EQ(labeler.calls[0].clip.left, 1000); // the clip rectangle is not shifted
    EXPECT_EQ(labeler.calls[0].clip.bottom, 2600);
    EXPECT_EQ(labeler.calls[1].x, 1100);
    EXPECT_EQ(labeler.calls[1].y, 2100);
}

TEST_F(PrintEngine, BitmapsAreScaledAndLongListsStayInTheScratchArray) {
    m_print->SetScale(2);
    const std::vector<uint32_t> symbol(16, 0x00FF00);
    t.DrawBitmap({1050, 2050}, symbol.data(), 4, 4, nullptr, m_print.get());
    EXPECT_EQ(Pixel(46, 46), 0x00FF00u); // 8 x 8 centred on (50, 50)
    EXPECT_EQ(Pixel(53, 53), 0x00FF00u);
    std::vector<RasterPoint> line;
    for (int32_t i = 0; i < 12000; ++i) {
        // The last index, 11999, gives x = 1000 + 99 and y = 2000 + 299, which is (99, 299) on the
        // surface.
        line.push_back({1000 + i % 700, 2000 + i / 40});
    }
    t.SetPenColour(RGB(255, 0, 0), m_print.get());
    const auto n = static_cast<int32_t>(line.size());
    t.Polyline(line.data(), n, m_print.get());
    EXPECT_EQ(Pixel(98, 299), 0xFF0000u); // the last piece was drawn, up to (99, 299)
    t.FillPolygon(line.data(), n, nullptr, m_print.get());
    t.PolygonOutline(line.data(), n, m_print.get());
    t.WidePolyline(line.data(), 3, n, m_print.get());
}

// A polygon of more points than the scratch array holds is printed whole, as the screen
// shows it: the square {1100, 2100} to {1300, 2300} given by 6000 points along its border.
TEST_F(PrintEngine, PolygonsLongerThanTheScratchArrayArePrintedWhole) {
    std::vector<RasterPoint> square;
    for (int32_t side = 0; side < 4; ++side) {
        for (int32_t i = 0; i < 1500; ++i) {
            // Integer division gives 0 to 199, so neighbouring points often coincide. A side stops
            // short of its end corner, which the next side supplies as its first point.
            const int32_t along = i * 200 / 1500;
            const RasterPoint corners[] = {{1100 + along, 2100},
                                           {1300, 2100 + along},
                                           {1300 - along, 2300},
                                           {1100, 2300 - along}};
            square.push_back(corners[side]);
        }
    }
    const auto n = static_cast<int32_t>(square.size());
    ASSERT_GT(n, CGraphicEngineBase::kScratchPoints);
    t.SetPenColour(RGB(0, 0, 255), m_print.get());
    // Pen and fill colour are the same, so the result does not depend on which of them paints the
    // inside.
    t.SetFillColour(RGB(0, 0, 255), m_print.get());
    t.FillPolygon(square.data(), n, nullptr, m_print.get());
    EXPECT_EQ(Pixel(200, 200), 0x0000FFu) << "the middle of the square";
    EXPECT_EQ(Pixel(50, 50), 0u) << "outside it";
    t.SetPenColour(RGB(255, 0, 0), m_print.get());
    t.PolygonOutline(square.data(), n, m_print.get());
    // This pixel belongs to the fourth side, where along is 100 from index 5250 of the 6000
    // points, so it shows that the late part of the list is drawn too.
    EXPECT_EQ(Pixel(100, 200), 0xFF0000u) << "its left border";
}

TEST(GraphicEngineManager, PrintModeMakesAPrintEngineOnlyInRasterMode) {
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 100, 100}), 0);
    manager.SetPrintMode(true);
    ASSERT_NE(manager.GetPrintEngine(), nullptr);
    EXPECT_EQ(manager.ActiveEngine(), manager.GetPrintEngine());
    EXPECT_EQ(manager.PrepareOffscreen({1000, 2000, 1200, 2100}), 0);
    manager.SetPenColour(RGB(255, 0, 0));
    manager.FillRect({1010, 2010}, {5, 5});
    manager.SetPrintMode(false);
    EXPECT_EQ(manager.GetPrintEngine(), nullptr);
    // With the print engine gone, the manager must still accept a new device rectangle.
    EXPECT_EQ(manager.SetDeviceRect({0, 0, 300, 200}), 0);

    manager.SetEngineMode(CGraphicEngineManager::kDeviceContextMode);
    manager.SetPrintMode(true);
    // In device-context mode the print flag is stored, but no print engine is made for it.
    EXPECT_EQ(manager.GetPrintEngine(), nullptr);
    EXPECT_TRUE(manager.GetPrintMode());
    manager.SetPrintMode(false);
}

} // namespace
