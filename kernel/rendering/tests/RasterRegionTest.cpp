/*
 * Checks the region operations of RasterCore: saving and restoring a rectangle, copying between
 * surfaces, brightness and mosaic. Most tests first number the pixels by position, run one
 * operation and then compare pixels with values worked out from the source coordinates, so a shift
 * by one column or row shows up as a wrong number. Save and restore go through the canvas's core
 * and the buffer in its surface record, while the copies and colour changes are static calls that
 * take the records directly.
 */
#include <gtest/gtest.h>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/tests/RasterCanvas.h"

using namespace rastertest;

namespace {

// Every pixel holds its own position, so a moved pixel shows where it came from.
void Number(Canvas& c) {
    for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
            // The shift binds tighter than the OR, so (3, 2) holds 0x203. Numbers stay distinct
            // only while x is below 256, and pixel (0, 0) holds 0.
            c.At(x, y) = static_cast<uint32_t>(y << 8 | x);
        }
    }
}

} // namespace

TEST(RasterRegion, SaveAndRestoreAreCutToTheSurface) {
    struct Case {
        RasterPoint p;
        int32_t w, h;
        bool saved;
        RasterRect kept; // the saved rectangle
    };
    // Cutting moves the origin and shrinks the size together: 10 x 10 at (-5, -8) ends before
    // column 5 and row 2, which leaves {0, 0, 5, 2}. Column 100 is already one past the last, so
    // nothing is saved there.
    const Case cases[] = {
        {{90, 90}, 20, 20, true, {90, 90, 10, 10}}, {{10, 20}, 5, 3, true, {10, 20, 5, 3}},
        {{-5, -8}, 10, 10, true, {0, 0, 5, 2}},     {{100, 50}, 10, 10, false, {}},
        {{150, -150}, 10, 10, false, {}},           {{5, 5}, -3, 4, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.p.x << "," << k.p.y);
        Canvas c(100, 100);
        Number(c);
        const std::vector<uint32_t> original = c.pixels;
        EXPECT_EQ(c.core->SaveRegion(k.p, k.w, k.h), k.saved);
        // 0xEE is 238, a number that no pixel of a 100 x 100 canvas has, so restored pixels can't
        // be mistaken for the fill. After a failed save the kept rectangle is empty and the whole
        // fill must survive both restores.
        c.Fill(0xEE);
        c.core->RestoreRegion();
        c.core->RestoreRegion(); // the buffer is kept
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 100; ++x) {
                const bool inside = x >= k.kept.x && x < k.kept.x + k.kept.w && y >= k.kept.y &&
                                    y < k.kept.y + k.kept.h;
                ASSERT_EQ(c.At(x, y), inside ? original[static_cast<size_t>(y * 100 + x)] : 0xEEu)
                    << x << "," << y;
            }
        }
    }
}

TEST(RasterRegion, SaveBufferGrowsOnlyWhenNeededAndGoesWithTheSurface) {
    Canvas c(20, 20);
    ASSERT_TRUE(c.core->SaveRegion({0, 0}, 4, 4));
    const uint32_t* buffer = c.record.save.pixels.get();
    // 2 x 8 needs the same 16 pixels as 4 x 4, so the buffer is reused although the shape differs;
    // 5 x 5 needs 25 and makes it grow.
    ASSERT_TRUE(c.core->SaveRegion({5, 5}, 2, 8));
    EXPECT_EQ(c.record.save.pixels.get(), buffer);
    EXPECT_EQ(c.record.save.capacity, 16u);
    ASSERT_TRUE(c.core->SaveRegion({5, 5}, 5, 5));
    EXPECT_EQ(c.record.save.capacity, 25u);
    c.core->DetachSurface(c.record);
    EXPECT_EQ(c.record.save.pixels, nullptr);
    EXPECT_FALSE(c.core->SaveRegion({0, 0}, 2, 2));
}

TEST(RasterRegion, CopySurfaceNeedsEqualSizes) {
    // c has as many pixels as a, 24, but its sides are swapped, so comparing pixel counts alone
    // would not be enough to refuse the copy.
    Canvas a(6, 4), b(6, 4), c(4, 6);
    Number(a);
    RasterCore::CopySurface(b.record, a.record);
    EXPECT_EQ(b.pixels, a.pixels);
    RasterCore::CopySurface(c.record, a.record);
    EXPECT_TRUE(c.Drawn().empty());
}

TEST(RasterRegion, CopySurfaceAreaRectangle) {
    struct Case {
        int32_t x, y, w, h;
        RasterRect copied; // in dst: (i, j) holds src (x + i, y + j)
    };
    const Case cases[] = {
        {2, 3, 4, 4, {0, 0, 4, 4}},
        {-5, 0, 10, 2, {5, 0, 5, 2}}, // src columns 0 ... 4 to dst columns 5 ... 9
        {12, 14, 10, 10, {0, 0, 4, 2}},
        {0, 0, 40, 40, {0, 0, 10, 8}}, // cut to dst as well
        {20, 0, 4, 4, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        Canvas src(16, 16), dst(10, 8);
        Number(src);
        for (uint32_t& pixel : src.pixels) {
            pixel |= 0x10000; // none equals the background
        }
        const int32_t params[] = {k.x, k.y, k.w, k.h};
        // The result is 0 even when the source rectangle lies wholly outside and nothing is
        // copied, as with x = 20.
        EXPECT_EQ(RasterCore::CopySurfaceArea(dst.record, src.record, 0, params), 0);
        PointSet expected;
        for (int32_t j = k.copied.y; j < k.copied.y + k.copied.h; ++j) {
            for (int32_t i = k.copied.x; i < k.copied.x + k.copied.w; ++i) {
                EXPECT_EQ(dst.At(i, j),
                          static_cast<uint32_t>(0x10000 | (k.y + j) << 8 | (k.x + i)));
                expected.insert({i, j});
            }
        }
        EXPECT_EQ(dst.Drawn(), expected);
    }
    Canvas src(4, 4), dst(4, 4);
    const int32_t params[] = {0, 0, 0, 0, 0};
    EXPECT_EQ(RasterCore::CopySurfaceArea(dst.record, src.record, 2, params),
              RasterCore::kUnknownCopyKind);
    EXPECT_EQ(RasterCore::kUnknownCopyKind, 70);
}

TEST(RasterRegion, CopySurfaceAreaDisc) {
    Canvas src(32, 32), dst(32, 32);
    Number(src);
    dst.Fill(0xEE);
    const int32_t params[] = {10, 12, 20, 16, 4}; // disc of radius 4 from (20, 16) to (10, 12)
    EXPECT_EQ(RasterCore::CopySurfaceArea(dst.record, src.record, 1, params), 0);
    EXPECT_EQ(dst.At(10, 12), src.At(20, 16));
    EXPECT_EQ(dst.At(14, 12), src.At(24, 16));
    EXPECT_EQ(dst.At(10, 8), src.At(20, 12));
    // Column 14 is exactly 4 from the centre and is copied, so the radius is inclusive; column 15
    // is not.
    EXPECT_EQ(dst.At(15, 12), 0xEEu);
    EXPECT_EQ(dst.At(14, 8), 0xEEu); // outside the disc's corner
    // At the edge of dst, and with the source disc reaching outside src: cut, never written
    // outside either.
    const int32_t edge[] = {1, 30, 30, 1, 6};
    EXPECT_EQ(RasterCore::CopySurfaceArea(dst.record, src.record, 1, edge), 0);
    EXPECT_EQ(dst.At(1, 30), src.At(30, 1));
    EXPECT_EQ(dst.At(0, 31), src.At(29, 2));
}

TEST(RasterRegion, BrightnessAndMosaic) {
    Canvas c(10, 10);
    c.At(0, 0) = 0xAA370000 | 0xFF << 8 | 0x00; // red 55, green 255, blue 0, tag set
    c.At(1, 0) = 200 << 16 | 100 << 8 | 7;
    // A positive percentage moves a channel towards 255: red 55 + 200 * 50 / 100 = 155, and blue
    // 127.5 is cut to 127.
    RasterCore::ChangeBrightness(c.record, 50);
    EXPECT_EQ(c.At(0, 0), 155u << 16 | 255u << 8 | 127u); // tag cleared
    // A negative percentage takes away a truncated share, so halves end up rounded up: 155 - 77 =
    // 78.
    RasterCore::ChangeBrightness(c.record, -50);
    EXPECT_EQ(c.At(0, 0), 78u << 16 | 128u << 8 | 64u);
    EXPECT_EQ(c.At(1, 0) >> 16, (200u + 50 * 55 / 100) / 2 + ((200u + 50 * 55 / 100) % 2 ? 1 : 0));
    RasterCore::ChangeBrightness(c.record, -128);
    EXPECT_EQ(c.At(0, 0), 0u);

    Canvas m(10, 10);
    Number(m);
    const std::vector<uint32_t> before = m.pixels;
    for (int8_t n : {0, -3}) {
        RasterCore::Mosaic(m.record, n);
        EXPECT_EQ(m.pixels, before);
    }
    RasterCore::Mosaic(m.record, 4);
    // Block (0, 0): x 0...3, y 0...3 -> blue average 1, green 1; block (1, 1): x and y 4...7.
    EXPECT_EQ(m.At(3, 3), 1u << 8 | 1u);
    EXPECT_EQ(m.At(4, 4), 5u << 8 | 5u);
    EXPECT_EQ(m.At(7, 0), 1u << 8 | 5u);
    // Two blocks of 4 cover columns and rows 0 to 7; the incomplete blocks beyond them keep their
    // pixels.
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(m.At(8, i), before[static_cast<size_t>(i * 10 + 8)]);
        EXPECT_EQ(m.At(i, 9), before[static_cast<size_t>(90 + i)]);
    }
}
