#include "kernel/rendering/engines/GraphicEngineManager.h"

#include "kernel/rendering/engines/GdiLabeler.h"
#include "kernel/rendering/raster/RasterEngine.h"

#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint32_t PixelAt(CGraphicEngineManager& manager, int32_t x, int32_t y) {
    uint32_t value = 0;
    manager.Table().GetPixel({x, y}, &value, manager.ActiveEngine());
    return value & 0xFFFFFF;
}

TEST(GraphicEngineManager, InitializeInstallsTheWholeRasterTable) {
    CGraphicEngineManager manager;
    EXPECT_EQ(manager.Clear(), 0); // before Initialize: nothing drawn, nothing called
    EXPECT_EQ(manager.FillRect({0, 0}, {5, 5}), 0);
    ASSERT_EQ(manager.Initialize({0, 0, 200, 100}), 0);
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_EQ(
        std::memcmp(&manager.Table(), &CGraphicEngineQuil::Table(), sizeof(EngineFunctionTable)),
        0);
    EXPECT_NE(manager.GetHDC(), nullptr);
    EXPECT_EQ(manager.GetProjection()->GetDeviceWidth(), 200);
    EXPECT_EQ(manager.Initialize({0, 0, 0, 100}), geeRasterInitFailed);
}

TEST(GraphicEngineManager, LabelerSwitch) {
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 50, 50}), 0);
    EXPECT_FALSE(manager.SetLabeler(1)); // no font mapper yet
    EXPECT_EQ(manager.GetLabeler(), nullptr);
    CFontMapper mapper;
    manager.SetFontMapper(&mapper);
    manager.SetFontMapper(nullptr); // ignored
    EXPECT_TRUE(manager.SetLabeler(1));
    CLabeler* gdi = manager.GetLabeler();
    ASSERT_NE(dynamic_cast<CGDILabeler*>(gdi), nullptr);
    EXPECT_FALSE(manager.SetLabeler(1));
    EXPECT_EQ(manager.GetLabeler(), gdi);
    EXPECT_EQ(manager.ActiveEngine()->m_labeler, gdi);
}

TEST(GraphicEngineManager, NullBitmapsDrawNothing) {
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 20, 20}), 0);
    const uint32_t before = PixelAt(manager, 10, 10);
    const uint8_t key[3] = {0, 0, 0};
    EXPECT_EQ(manager.DrawBitmap({10, 10}, nullptr, 4, 4, key), 0);
    EXPECT_EQ(manager.DrawBitmapScaled({10, 10}, nullptr, 4, 4, nullptr), 0);
    EXPECT_EQ(PixelAt(manager, 10, 10), before);
    const std::vector<uint32_t> red(16, 0xFF0000);
    manager.DrawBitmap({10, 10}, red.data(), 4, 4, nullptr);
    EXPECT_EQ(PixelAt(manager, 10, 10), 0xFF0000u);
}

TEST(GraphicEngineManager, AlternateProjectionRestoresThePreviousOne) {
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 800, 600}), 0);
    manager.SetView({1000, 2000}, 3.5, 30);
    MapProjection* before = manager.GetProjection();
    manager.UseAlternateProjection(true);
    EXPECT_NE(manager.GetProjection(), before);
    EXPECT_EQ(manager.ActiveEngine()->m_projection, manager.GetProjection());
    manager.SetMapScale(99);
    manager.UseAlternateProjection(true); // no change
    EXPECT_EQ(manager.GetMapScale(), 99);
    manager.UseAlternateProjection(false);
    EXPECT_EQ(manager.GetProjection(), before);
    EXPECT_EQ(manager.GetMapScale(), 3.5);
    EXPECT_EQ(manager.GetRotation(), 30);
    double x = 0;
    double y = 0;
    manager.GetMapCenter(x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000);
    EXPECT_TRUE(manager.SetBirdView(1));
    EXPECT_FALSE(manager.SetBirdView(0));
}

TEST(GraphicEngineManager, SnapshotRestoresTheBackground) {
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 30, 30}), 0);
    manager.SetPenColour(RGB(0, 0, 255));
    manager.FillRect({0, 0}, {10, 10});
    manager.SaveSnapshot(true);
    EXPECT_TRUE(manager.HasSnapshot());
    manager.SetPenColour(RGB(255, 0, 0));
    manager.FillRect({0, 0}, {30, 30});
    manager.RestoreSnapshot();
    EXPECT_EQ(PixelAt(manager, 5, 5), 0x0000FFu);
    EXPECT_NE(PixelAt(manager, 20, 20), 0xFF0000u);
    EXPECT_EQ(manager.SetDeviceRect({0, 0, 40, 40}), 0); // clears the snapshot
    EXPECT_FALSE(manager.HasSnapshot());
}

TEST(GraphicEngineManager, AFramePaintsToTheTarget) {
    CFontMapper mapper;
    mapper.AddFont({"Liberation Sans", -12, 400, 0, 0, 0, 0, 0, 0, 0}, true, 0);
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 120, 80}), 0);
    manager.SetFontMapper(&mapper);
    ASSERT_TRUE(manager.SetLabeler(1));
    manager.SetPenColour(RGB(255, 0, 0));
    const RasterPoint area[] = {{10, 10}, {50, 10}, {30, 40}};
    manager.FillPolygon(area, 3, nullptr);
    manager.SetPenColour(RGB(0, 0, 255));
    manager.Line({0, 70}, {119, 70});
    manager.GetLabeler()->SetDC(manager.GetHDC(), 0, 0, 120, 80);
    LabelRecord label;
    label.text = u"Nord";
    label.alignment = 66;
    manager.DrawLabel(80, 30, &label);
    EXPECT_GT(label.extent.width, 0);
    gdi_test::Canvas target(120, 80);
    manager.Paint(target.Dc());
    EXPECT_EQ(GetPixel(target.Dc(), 30, 80 - 1 - 15), RGB(255, 0, 0)); // inside the triangle
    EXPECT_EQ(GetPixel(target.Dc(), 60, 80 - 1 - 70), RGB(0, 0, 255)); // the line
    const RECT ink = target.Ink();
    EXPECT_LT(ink.left, 11);
}

} // namespace

namespace {

TEST(GraphicEngineManager, SwitchingModesCopiesThePictureOneWay) {
    CGraphicEngineManager manager;
    ASSERT_EQ(manager.Initialize({0, 0, 60, 40}), 0);
    manager.SetFillColour(RGB(255, 255, 255));
    manager.Clear();
    manager.SetPenColour(RGB(255, 0, 0));
    manager.FillRect({0, 0}, {10, 10});
    manager.SetEngineMode(CGraphicEngineManager::kDeviceContextMode);
    EXPECT_EQ(manager.GetEngineMode(), 1);
    // All 44 entries now belong to the device-context engine.
    const auto* now = reinterpret_cast<void (*const*)()>(&manager.Table());
    const auto* pd = reinterpret_cast<void (*const*)()>(&CGraphicEnginePD::Table());
    const auto* raster = reinterpret_cast<void (*const*)()>(&CGraphicEngineQuil::Table());
    for (size_t i = 0; i < 44; ++i) {
        EXPECT_EQ(now[i], pd[i]) << i;
        EXPECT_NE(now[i], raster[i]) << i;
    }
    EXPECT_EQ(manager.GetRasterEngine(), nullptr);
    EXPECT_EQ(manager.ActiveEngine()->m_viewRect.right, 60); // settings carried over
    gdi_test::Canvas target(60, 40);
    manager.Paint(target.Dc());
    EXPECT_EQ(GetPixel(target.Dc(), 5, 35), RGB(255, 0, 0)); // the raster picture, copied
    EXPECT_EQ(GetPixel(target.Dc(), 30, 10), RGB(255, 255, 255));
    manager.SetPenColour(RGB(0, 0, 255));
    manager.FillRect({40, 20}, {10, 10});

    manager.SetEngineMode(CGraphicEngineManager::kRasterMode);
    EXPECT_EQ(
        std::memcmp(&manager.Table(), &CGraphicEngineQuil::Table(), sizeof(EngineFunctionTable)),
        0);
    gdi_test::Canvas again(60, 40);
    manager.Paint(again.Dc());
    EXPECT_NE(GetPixel(again.Dc(), 5, 35), RGB(255, 0, 0)); // starts cleared
    EXPECT_NE(GetPixel(again.Dc(), 45, 15), RGB(0, 0, 255));
    EXPECT_EQ(manager.SetPenColour(RGB(0, 255, 0)), 0);
}

} // namespace

namespace {

TEST(GraphicEngineManager, ASurfaceGoesOntoTheDrawingWhereItsPlacementSays) {
    constexpr uint32_t kGround = 0xFFFFFF;
    constexpr uint32_t kInset = 0x123456;
    BufferRasterEngine source;
    ASSERT_EQ(source.Initialize(nullptr, 0, 0, 8, 4), 0);
    std::fill(source.Pixels(), source.Pixels() + (8 * 4), kInset);
    const struct {
        SurfacePlacement placement;
        RECT covered; // the drawing pixels that take the source (rows top to bottom - 1)
    } cases[] = {
        {{3, 17, 0, 0, 8, 4}, {0, 0, 8, 4}},       // at the origin, whole
        {{3, 17, 10, 5, 8, 4}, {10, 5, 18, 9}},    // moved
        {{3, 17, 0, 0, 5, 2}, {0, 0, 5, 2}},       // its first 5 x 2 pixels only
        {{3, 17, 36, 28, 8, 4}, {36, 28, 40, 30}}, // cut at the drawing's corner
        {{3, 17, -3, 0, 8, 4}, {0, 0, 5, 4}},      // before the drawing: its last columns
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement.x * 1000 + c.placement.y);
        CGraphicEngineManager manager;
        ASSERT_EQ(manager.Initialize({0, 0, 40, 30}), 0);
        manager.SetFillColour(kGround);
        manager.Clear();
        EXPECT_EQ(manager.CopySurface(&source.Surface(), c.placement), 0);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const bool inside = x >= c.covered.left && x < c.covered.right &&
                                    y >= c.covered.top && y < c.covered.bottom;
                wrong += PixelAt(manager, x, y) != (inside ? kInset : kGround) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace

namespace {

// The raster engine drawing into an external device context at its placement: each drawing
// call starts from what lies on the context and leaves its picture there, so what the caller
// draws between two calls stays where the engine does not draw over it; released, the engine
// leaves the context alone. In device-context mode there is no external context.
TEST(GraphicEngineManager, AnExternalDeviceContextTakesTheRasterPictureInTurnWithTheCallers) {
    CGraphicEngineManager manager;
    // A surface of 40 x 30 placed at (10, 5) of a 60 x 40 page.
    ASSERT_EQ(manager.Initialize({10, 5, 50, 35}), 0);
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Metafile, 60, 40, 96);
    ASSERT_NE(page, nullptr);
    SetPixel(page, 3, 3, RGB(0, 255, 0)); // outside the placement
    manager.SetExternalDC(page);
    EXPECT_EQ(manager.GetExternalDC(), page);
    EXPECT_NE(manager.GetHDC(), page); // the engine's own context stays where its text goes

    manager.BeginExternalDrawing();
    manager.SetPenColour(RGB(255, 255, 255));
    manager.FillRect({0, 0}, {40, 30});
    manager.EndExternalDrawing();
    // The caller's box between two drawing calls, then a line of the engine's across it.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT box{15, 10, 35, 30};
    FillRect(page, &box, red);
    DeleteObject(red);
    manager.BeginExternalDrawing();
    manager.SetPenColour(RGB(0, 0, 255));
    manager.FillRect({14, 0}, {2, 30}); // page columns 24 and 25
    manager.EndExternalDrawing();
    const struct {
        int x;
        int y;
        COLORREF expected;
    } points[] = {
        {3, 3, RGB(0, 255, 0)},      // beside the surface: untouched
        {12, 7, RGB(255, 255, 255)}, // the engine's first picture
        {18, 20, RGB(255, 0, 0)},    // the caller's box, kept
        {24, 20, RGB(0, 0, 255)},    // the engine's line over the box
        {25, 8, RGB(0, 0, 255)},     // and over its own picture
    };
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(GetPixel(page, p.x, p.y), p.expected);
    }

    manager.ReleaseExternalDC();
    EXPECT_EQ(manager.GetExternalDC(), nullptr);
    manager.BeginExternalDrawing();
    manager.SetPenColour(RGB(0, 0, 0));
    manager.FillRect({0, 0}, {40, 30});
    manager.EndExternalDrawing();
    EXPECT_EQ(GetPixel(page, 18, 20), RGB(255, 0, 0));

    manager.SetEngineMode(CGraphicEngineManager::kDeviceContextMode);
    manager.SetExternalDC(page);
    EXPECT_EQ(manager.GetExternalDC(), nullptr);
    DeleteDC(page);
}

} // namespace
