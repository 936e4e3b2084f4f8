/*
 * Drives the drawing engine through its function table, with the engine as the last argument of
 * each entry, and checks the result by reading pixels back from the engine's own bitmap.
 * CountPixels scans that bitmap's memory, while Ink goes through GetPixel and so speaks in engine
 * coordinates, y growing upwards. Initialize has to succeed before either helper is used, since
 * both need a bitmap to exist.
 */
#include "kernel/rendering/engines/GraphicEngineQuil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pixels keep red in bits 16 to 23, a colour reference in its lowest byte: a pen of RGB(255, 0,
// 0), which is 0x0000FF, draws pixels of this value.
constexpr uint32_t kRed = 0xFF0000; // as a pixel

int CountPixels(CGraphicEngineQuil& engine, uint32_t pixel) {
    const BITMAP* bitmap = engine.GetBitmap();
    // One 32-bit value per pixel leaves no padding between rows, so the bitmap can be walked as a
    // single run.
    const auto* bits = static_cast<const uint32_t*>(bitmap->bmBits);
    int count = 0;
    for (int i = 0; i < bitmap->bmWidth * bitmap->bmHeight; ++i) {
        count += (bits[i] & 0xFFFFFF) == pixel;
    }
    return count;
}

// The smallest rectangle {x, y, w, h} of pixels equal to `pixel`.
RasterRect Ink(CGraphicEngineQuil& engine, uint32_t pixel) {
    const EngineFunctionTable& t = CGraphicEngineQuil::Table();
    const BITMAP* bitmap = engine.GetBitmap();
    // The first match replaces all four start values. With no match they stay, and the width comes
    // out as -1 - 2147483647 + 1 = -2147483647, which equals no expected size.
    int32_t left = INT32_MAX, bottom = INT32_MAX, right = -1, top = -1;
    for (int32_t y = 0; y < bitmap->bmHeight; ++y) {
        for (int32_t x = 0; x < bitmap->bmWidth; ++x) {
            uint32_t value = 0;
            t.GetPixel({x, y}, &value, &engine);
            if ((value & 0xFFFFFF) == pixel) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
        }
    }
    return {left, bottom, right - left + 1, top - bottom + 1};
}

TEST(GraphicEngineQuil, TableHasEveryEntry) {
    const EngineFunctionTable& table = CGraphicEngineQuil::Table();
    // Reads the table as an array of function pointers, which holds only while it has no member of
    // another kind. The bound 44 has to follow the table when entries are added or removed.
    const auto* entries = reinterpret_cast<void (*const*)()>(&table);
    for (size_t i = 0; i < 44; ++i) {
        EXPECT_NE(entries[i], nullptr) << i;
    }
}

TEST(GraphicEngineQuil, InitializeSetsTheStartStateAndReleasesAnEarlierSurface) {
    CGraphicEngineQuil engine;
    ASSERT_EQ(engine.Initialize({0, 0, 40, 30}), 0);
    HDC first = engine.GetHDC();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine.GetBitmap()->bmWidth, 40);
    uint32_t value = 0;
    CGraphicEngineQuil::Table().GetPixel({5, 5}, &value, &engine);
    EXPECT_EQ(value & 0xFFFFFF, 0xFFFEB9u); // 0x00B9FEFF as a pixel
    ASSERT_EQ(engine.Initialize({0, 0, 20, 10}), 0);
    // GetObjectType gives 0 for a handle that is no longer valid, so the second Initialize must
    // have deleted the first device context.
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(engine.GetBitmap()->bmWidth, 20);
    EXPECT_EQ(engine.Initialize({0, 0, 0, 10}), geeRasterInitFailed);
    EXPECT_EQ(engine.GetHDC(), nullptr);
    // Without a surface the entries draw nothing.
    EXPECT_EQ(CGraphicEngineQuil::Table().SetPixel({0, 0}, kRed, &engine), 0);
}

TEST(GraphicEngineQuil, DeviceRectangleAndOffscreenMode) {
    CGraphicEngineQuil engine;
    ASSERT_EQ(engine.Initialize({0, 0, 800, 600}), 0);
    const EngineFunctionTable& t = CGraphicEngineQuil::Table();
    t.SetPixel({3, 3}, kRed, &engine);
    EXPECT_EQ(engine.SetDeviceRect({0, 0, 800, 600}), 0); // same: nothing resized or cleared
    EXPECT_EQ(CountPixels(engine, kRed), 1);
    EXPECT_EQ(engine.SetDeviceRect({0, 0, 0, 600}), geeEmptyRect);

    EXPECT_EQ(t.PrepareOffscreen({0, 0, 2000, 2000}, &engine), 0);
    EXPECT_EQ(engine.GetBitmap()->bmWidth, 2000);
    EXPECT_EQ(engine.m_offscreen, 1);
    // The order of these calls matters: offscreen mode refuses a rectangle smaller than its 2000 x
    // 2000, one of exactly that size ends the mode, and after that 300 x 200 is accepted.
    EXPECT_EQ(engine.SetDeviceRect({0, 0, 800, 600}), geeRectSmallerThanOffscreen);
    EXPECT_EQ(engine.SetDeviceRect({0, 0, 2000, 2000}), 0);
    EXPECT_EQ(engine.m_offscreen, 0);
    EXPECT_EQ(engine.GetBitmap()->bmWidth, 2000); // not resized
    EXPECT_EQ(engine.SetDeviceRect({0, 0, 300, 200}), 0);
    EXPECT_EQ(engine.GetBitmap()->bmWidth, 300);
    EXPECT_EQ(engine.m_viewRect.right, 300);
}

TEST(GraphicEngineQuil, ScaledBitmapsAreCentredOnThePoint) {
    struct Case {
        double scale;
        int32_t side;
    };
    // A scale this close to 1 must still give 16 pixels; rounding 16.000008 up would give 17. At
    // 2.0 the side is 32 and the symbol starts at 50 - 16 = 34.
    for (const Case c : {Case{1.0000005, 16}, Case{2.0, 32}, Case{0.5, 8}}) {
        SCOPED_TRACE(c.scale);
        CGraphicEngineQuil engine;
        ASSERT_EQ(engine.Initialize({0, 0, 100, 100}), 0);
        engine.SetScale(c.scale);
        const std::vector<uint32_t> symbol(16 * 16, kRed);
        const EngineFunctionTable& t = CGraphicEngineQuil::Table();
        EXPECT_EQ(t.DrawBitmapScaled({50, 50}, symbol.data(), 16, 16, nullptr, &engine), 0);
        const RasterRect ink = Ink(engine, kRed);
        EXPECT_EQ(ink.w, c.side);
        EXPECT_EQ(ink.h, c.side);
        EXPECT_EQ(ink.x, 50 - c.side / 2);
        EXPECT_EQ(ink.y, 50 - c.side / 2);
    }
}

TEST(GraphicEngineQuil, ScaledBitmapsLeaveTheAnchorCentredEvenWhenNothingIsDrawn) {
    // The anchor stays with the core for later bitmaps, so it is set before any pixel check.
    const std::vector<uint32_t> symbol(4, kRed);
    struct Case {
        const char* what;
        const uint32_t* pixels;
        int32_t w;
        int32_t h;
    };
    for (const Case c : {Case{"no pixels", nullptr, 2, 2}, Case{"width 0", symbol.data(), 0, 2},
                         Case{"height 0", symbol.data(), 2, 0}}) {
        SCOPED_TRACE(c.what);
        CGraphicEngineQuil engine;
        ASSERT_EQ(engine.Initialize({0, 0, 10, 10}), 0);
        const EngineFunctionTable& t = CGraphicEngineQuil::Table();
        // SetAnchorFlags returns the flags it replaces: this call clears them, and the same call
        // after the drawing reads what DrawBitmapScaled left.
        t.SetAnchorFlags(0, &engine);
        EXPECT_EQ(t.DrawBitmapScaled({5, 5}, c.pixels, c.w, c.h, nullptr, &engine), 0);
        EXPECT_EQ(t.SetAnchorFlags(0, &engine), CGraphicEngineQuil::kCentredAnchor);
        EXPECT_EQ(CountPixels(engine, kRed), 0);
    }
}

TEST(GraphicEngineQuil, VeryLongPolylinesAreDrawnInPieces) {
    CGraphicEngineQuil engine;
    ASSERT_EQ(engine.Initialize({0, 0, 100, 100}), 0);
    const EngineFunctionTable& t = CGraphicEngineQuil::Table();
    t.SetPenColour(RGB(255, 0, 0), &engine);
    std::vector<RasterPoint> points;
    for (int32_t i = 0; i < 70000; ++i) {
        // Zigzags between x 10 and 90 while y climbs slowly. The last point, i = 69999, has y = 20
        // + 4199940 / 70000 = 20 + 59 = 79, the row checked below.
        points.push_back({i % 2 == 0 ? 10 : 90, 20 + (i * 60) / 70000});
    }
    EXPECT_EQ(t.Polyline(points.data(), static_cast<int32_t>(points.size()), &engine), 0);
    const RasterRect ink = Ink(engine, kRed);
    EXPECT_EQ(ink.y + ink.h - 1, 79); // the last piece reached the end
    EXPECT_EQ(t.FillPolygon(points.data(), static_cast<int32_t>(points.size()), nullptr, &engine),
              0);
}

} // namespace

TEST(GraphicEngineQuil, ScaledBitmapsKeepTheirRowOrderAndTransparentColour) {
    // Bottom row red, top row blue, a transparent white border column on the right; the
    // scaled symbol must stand the same way up as the unscaled one and keep its holes.
    constexpr uint32_t kBlue = 0x0000FF;
    constexpr uint32_t kWhite = 0xFFFFFF;
    const uint8_t transparent[3] = {0xFF, 0xFF, 0xFF};
    const std::vector<uint32_t> symbol = {kRed, kRed, kWhite, kBlue, kBlue, kWhite};
    for (const double scale : {1.0, 4.0}) {
        SCOPED_TRACE(scale);
        CGraphicEngineQuil engine;
        ASSERT_EQ(engine.Initialize({0, 0, 60, 60}), 0);
        engine.SetScale(scale);
        const EngineFunctionTable& t = CGraphicEngineQuil::Table();
        // Black does not occur in the symbol, so red, blue or white pixels found later can only
        // come from the bitmap.
        t.SetFillColour(0x000000, &engine);
        t.Clear(&engine);
        t.DrawBitmapScaled({30, 30}, symbol.data(), 3, 2, transparent, &engine);
        const RasterRect red = Ink(engine, kRed);
        const RasterRect blue = Ink(engine, kBlue);
        // A smaller y is lower on the surface, so red still stands under blue.
        EXPECT_LT(red.y, blue.y);
        EXPECT_EQ(CountPixels(engine, kWhite), 0);
    }
}
