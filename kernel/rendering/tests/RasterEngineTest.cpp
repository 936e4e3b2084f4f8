/*
 * Exercises the engine that owns a bitmap, its memory context and a RasterCore drawing into the
 * bitmap's pixels. Initialize creates these and makes the surface current, drawing goes through
 * Core(), and Paint copies the picture to a target context at the engine's origin. Resize and a
 * second Initialize replace the surface, and Terminate releases it, so state held by the old
 * surface does not simply carry over.
 */
#include "kernel/rendering/raster/RasterEngine.h"

#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Stored form, with red in the high byte, because SetPixel does not convert. GDI's RGB(255, 0, 0)
// has red in the low byte instead.
constexpr uint32_t kRedPixel = 0xFF0000;

TEST(DibRasterEngine, FirstBufferRowIsTheBottomLineAfterPaint) {
    DibRasterEngine engine;
    ASSERT_EQ(engine.Initialize(nullptr, 0, 0, 800, 600), 0);
    EXPECT_EQ(engine.GetBitmap().bmWidth, 800);
    EXPECT_EQ(engine.GetBitmap().bmHeight, 600);
    ASSERT_NE(engine.GetMemoryDC(), nullptr);
    // Row 0 of the buffer is the bottom line of the picture, so this pixel appears at y = 600 - 1
    // = 599 on the target.
    engine.Core().SetPixel({0, 0}, kRedPixel);
    gdi_test::Canvas target(800, 600);
    HDC dc = target.Dc();
    ASSERT_TRUE(engine.Paint(&dc));
    EXPECT_EQ(GetPixel(dc, 0, 599), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    // No target: nothing drawn, and success.
    HDC none = nullptr;
    EXPECT_TRUE(engine.Paint(&none));
    EXPECT_TRUE(engine.Paint(nullptr));
    engine.Terminate();
    EXPECT_EQ(engine.GetMemoryDC(), nullptr);
    EXPECT_EQ(engine.Pixels(), nullptr);
}

TEST(DibRasterEngine, PaintPlacesThePictureAtItsOrigin) {
    DibRasterEngine engine;
    ASSERT_EQ(engine.Initialize(nullptr, 3, 2, 4, 4), 0);
    engine.Core().SetFillColour(RGB(255, 0, 0));
    engine.Core().Clear();
    gdi_test::Canvas target(8, 8);
    HDC dc = target.Dc();
    ASSERT_TRUE(engine.Paint(&dc));
    EXPECT_EQ(target.Ink().left, 3);
    EXPECT_EQ(target.Ink().top, 2);
    // The right and bottom bounds are exclusive: 3 + 4 = 7 and 2 + 4 = 6.
    EXPECT_EQ(target.Ink().right, 7);
    EXPECT_EQ(target.Ink().bottom, 6);
    engine.Terminate();
}

TEST(DibRasterEngine, DrawingStateStartsAtZeroAndResizeKeepsOnlyTheFillColour) {
    DibRasterEngine engine;
    ASSERT_EQ(engine.Initialize(nullptr, 0, 0, 20, 10), 0);
    RasterCore& core = engine.Core();
    EXPECT_EQ(core.PenWidth(), 0);
    EXPECT_EQ(core.AnchorFlags(), 0);
    EXPECT_EQ(core.FillColour(), 0u);
    core.SetPenWidth(3);
    core.SetFillColour(RGB(1, 2, 3));
    // The pen width falls back to 0 because the new surface starts with zeroed state; the fill
    // colour alone is carried across.
    ASSERT_EQ(engine.Resize(nullptr, 5, 6, 30, 40), 0);
    EXPECT_EQ(engine.GetBitmap().bmWidth, 30);
    EXPECT_EQ(engine.GetBitmap().bmHeight, 40);
    EXPECT_EQ(engine.X(), 5);
    EXPECT_EQ(core.PenWidth(), 0);
    EXPECT_EQ(core.FillColour(), 0x010203u); // stored form of RGB(1, 2, 3)
    EXPECT_EQ(core.CurrentSurface(), &engine.Surface());
    engine.Terminate();
}

TEST(DibRasterEngine, FailedResizeKeepsTheOldPlacementWithoutASurface) {
    DibRasterEngine engine;
    ASSERT_EQ(engine.Initialize(nullptr, 1, 2, 20, 10), 0);
    // A width of 0 cannot give a bitmap. The old surface is gone even so, while position and size
    // keep their former values, so a caller cannot tell from Width() that there is something to
    // draw on.
    EXPECT_EQ(engine.Resize(nullptr, 0, 0, 0, 10), RasterEngine::kDibSectionFailed);
    EXPECT_EQ(engine.X(), 1);
    EXPECT_EQ(engine.Width(), 20);
    EXPECT_EQ(engine.Pixels(), nullptr);
    EXPECT_EQ(engine.Core().SurfaceCount(), 0);
    engine.Core().SetPixel({0, 0}, kRedPixel); // no surface: nothing written
    engine.Terminate();
}

TEST(DibRasterEngine, BackupCopiesAndRestoresThePixels) {
    DibRasterEngine engine;
    ASSERT_EQ(engine.Initialize(nullptr, 0, 0, 4, 4), 0);
    RasterCore& core = engine.Core();
    core.SetPixel({1, 1}, 0x111111);
    engine.SetBackup(true);
    core.SetPixel({1, 1}, 0x222222);
    engine.SetBackup(true); // copies again into the same buffer
    core.SetPixel({1, 1}, 0x333333);
    engine.RestoreBackup();
    // The second backup replaced the first, so 0x222222 returns and not 0x111111. The mask leaves
    // the top byte out of the comparison.
    EXPECT_EQ(core.GetPixel({1, 1}) & 0xFFFFFF, 0x222222u);
    engine.SetBackup(false);
    EXPECT_FALSE(engine.HasBackup());
    core.SetPixel({1, 1}, 0x444444);
    // With the backup dropped, restoring does nothing and the latest pixel stays.
    engine.RestoreBackup();
    EXPECT_EQ(core.GetPixel({1, 1}) & 0xFFFFFF, 0x444444u);
    engine.Terminate();
}

TEST(DibRasterEngine, SecondInitializeReleasesTheFirstSurface) {
    DibRasterEngine engine;
    ASSERT_EQ(engine.Initialize(nullptr, 0, 0, 10, 10), 0);
    // The handle is kept to ask GDI about it later; GetObjectType returns 0 for a handle that is
    // no longer valid.
    HDC first = engine.GetMemoryDC();
    ASSERT_EQ(engine.Initialize(nullptr, 0, 0, 12, 12), 0);
    EXPECT_EQ(engine.Core().SurfaceCount(), 1);
    EXPECT_EQ(GetObjectType(first), 0u); // the first memory context is gone
    EXPECT_EQ(engine.GetBitmap().bmWidth, 12);
    engine.Terminate();
}

} // namespace
