/*
 * The tests draw into small pixel buffers through RasterCore and compare the raw stored values, so
 * an expected pixel is in stored form: red in the high colour byte, and in blend mode a tag in the
 * top byte. Most use a Canvas, which attaches and activates its own surface before the test
 * changes the pen, fill or raster operation. The surface tests build core, records and buffers by
 * hand, because the order of attach, activate and detach is what they check. Tests that install
 * LogPixels share g_log and clear it before each action whose calls they inspect.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/tests/RasterCanvas.h"

using namespace rastertest;

TEST(RasterCore, ColourSettersSwapRedAndBlue) {
    Canvas c;
    // Canvas has already set a pen colour, so black is set first to make the next return value
    // known. Each setter returns the previous colour in the caller's byte order, while the getter
    // gives the stored form: 0x000000FF goes in, PenColour reads 0x00FF0000, and the next setter
    // hands back 0x000000FF.
    c.core->SetPenColour(0);
    EXPECT_EQ(c.core->SetPenColour(0x000000FF), 0u);
    EXPECT_EQ(c.core->PenColour(), 0x00FF0000u);
    EXPECT_EQ(c.core->SetPenColour(0x00112233), 0x000000FFu);
    EXPECT_EQ(c.core->PenColour(), 0x00332211u);
    c.core->SetFillColour(0x00ABCDEF);
    EXPECT_EQ(c.core->FillColour(), 0x00EFCDABu);
    EXPECT_EQ(c.core->SetFillColour(0), 0x00ABCDEFu);
}

// The factor t is the weight of the destination, and 255 - t that of the source. The result
// carries t in its top byte, and a destination whose tag already equals t comes back unchanged.
// That is why the two rows with t 0 differ: tag 0 keeps 0x00102030, while tag 5 is replaced by the
// source.
TEST(RasterCore, BlendRuleTagAndCache) {
    struct Case {
        uint32_t dst, src;
        uint8_t t;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00FFFFFF, 0x00000000, 128, 0x80808080}, // 255 * 128 / 255 = 128, tag 128
        {0x80808080, 0x00000000, 128, 0x80808080}, // tag already 128: unchanged
        {0x00FFFFFF, 0x00000000, 64, 0x40404040},  // same colours, another t: not cached
        {0x00102030, 0x00FFFFFF, 0, 0x00102030},   // tag 0 = t 0: unchanged
        {0x05102030, 0x00A0B0C0, 0, 0x00A0B0C0},   // t 0 gives the source, tag 0
        {0x00000000, 0x00FFFFFF, 255, 0xFF000000}, // t 255 keeps the destination
        {0x00FF0000, 0x000000FF, 100, 0x6464009B}, // (255*100)/255=100, (255*155)/255=155
    };
    for (int round = 0; round < 2; ++round) { // the second round is served by the cache too
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << c.dst << " " << c.src << " " << int(c.t));
            EXPECT_EQ(RasterCore::Blend(c.dst, c.src, c.t), c.expected);
            EXPECT_EQ(RasterCore::Blend(c.dst, c.src, c.t), c.expected);
        }
    }
}

TEST(RasterCore, BlendModeLeavesFreshSurfaceAtTransparencyZero) {
    Canvas c;
    c.core->SetFillColour(0x00FFFFFF);
    c.core->Clear();
    c.core->SetRasterOp(ropBlend);
    c.core->SetTransparency(0);
    // A cleared pixel has tag 0, which equals the transparency of 0, so the pen leaves it white
    // instead of replacing it.
    c.core->Plot(3, 3);
    EXPECT_EQ(c.At(3, 3), 0x00FFFFFFu);
    c.core->SetTransparency(128);
    c.core->Plot(3, 3);
    c.core->Plot(3, 3); // blended once per transparency value
    // The stored pen colour 0x00123456 has red 0x12, so red is (255 * 128 + 18 * 127) / 255 = 136,
    // or 0x88. The upper half of the pixel is then 0x8088, tag first. A second blend would darken
    // the red further, so this value also proves that the second Plot did nothing.
    const uint32_t red = (0xFF * 128 + 0x12 * 127) / 255;
    EXPECT_EQ(c.At(3, 3) >> 16, 0x8000u | red);
}

TEST(RasterCore, PenStamps) {
    struct Case {
        uint16_t width;
        PointSet expected;
    };
    // Outline of the square reaching h pixels from (10, 10): the full block minus the block one
    // pixel smaller on each side. For h = 1 that leaves 8 pixels around an empty centre, for h = 3
    // it leaves 49 - 25 = 24.
    auto ring = [](int32_t h) {
        PointSet set = Block(10 - h, 10 - h, 10 + h, 10 + h);
        for (const auto& p : Block(10 - h + 1, 10 - h + 1, 10 + h - 1, 10 + h - 1)) {
            set.erase(p);
        }
        return set;
    };
    // Widths go in pairs, an odd width from 3 up drawing the same stamp as the even one below it.
    // The 4 x 4 block has no middle pixel, so it reaches two pixels up and left of the point but
    // only one down and right.
    const Case cases[] = {
        {0, {{10, 10}}},          {1, {{10, 10}}},          {2, ring(1)}, {3, ring(1)},
        {4, Block(8, 8, 11, 11)}, {5, Block(8, 8, 11, 11)}, {6, ring(3)}, {7, ring(3)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        Canvas c(32, 32, k.width);
        c.core->Plot(10, 10);
        EXPECT_EQ(c.Drawn(), k.expected);
    }
}

TEST(RasterCore, StampsAtTheEdgeStayOnTheSurface) {
    Canvas c(8, 8, 6);
    // The width 6 ring lies 3 pixels from its centre, so around (0, 0) just its parts in column 3
    // and row 3 are visible. Pixel (1, 1) is inside the ring and must stay blank.
    c.core->Plot(0, 0);
    c.core->Plot(7, 7);
    c.core->Plot(-100000, 5);
    c.core->SetPenWidth(5);
    c.core->Plot(0, 8);
    const PointSet drawn = c.Drawn();
    EXPECT_TRUE(drawn.count({3, 0}) && drawn.count({0, 3}) && drawn.count({4, 7}));
    EXPECT_TRUE(drawn.count({0, 7}) && drawn.count({1, 6})); // the 4x4 block's rows 6 and 7
    EXPECT_FALSE(drawn.count({1, 1}));
}

TEST(RasterCore, ShadeTableRunsFromWhiteToTheColour) {
    Canvas c;
    const uint32_t ref = 0x00204080; // red 0x80, green 0x40, blue 0x20
    // Entry 16 is the colour itself and lower entries move towards white, with l as the percentage
    // of the way. For red at k = 2 this is 128 + 87 * 127 / 100 = 238, and at k = 10 it is 128 +
    // 37 * 127 / 100 = 174, the divisions rounding down.
    c.core->SetShadeColour(ref);
    const auto& table = c.core->ShadeTable();
    EXPECT_EQ(table[0], 0x00FFFFFFu);
    EXPECT_EQ(table[1], 0x00FFFFFFu);
    EXPECT_EQ(table[16], 0x00804020u);
    // k = 2: n = 1400, l = 87
    const uint32_t r = 0x80 + 87 * (255 - 0x80) / 100;
    const uint32_t g = 0x40 + 87 * (255 - 0x40) / 100;
    const uint32_t b = 0x20 + 87 * (255 - 0x20) / 100;
    EXPECT_EQ(table[2], (r << 16) | (g << 8) | b);
    // k = 10: n = 600, l = 37
    EXPECT_EQ(table[10] >> 16, 0x80u + 37 * (255 - 0x80) / 100);
    const auto before = table;
    EXPECT_EQ(c.core->SetShadeColour(ref), ref);
    EXPECT_EQ(c.core->ShadeTable(), before);
}

TEST(RasterCore, PixelAccessAndClear) {
    Canvas c(4, 3);
    c.core->SetFillColour(0x00010203);
    c.core->Clear();
    EXPECT_EQ(c.At(3, 2), 0x00030201u);
    c.core->SetRasterOp(ropInvert); // SetPixel ignores the raster operation
    // SetPixel stores the value as given, with no red and blue swap and with the top byte kept.
    c.core->SetPixel({1, 1}, 0xAB000001);
    EXPECT_EQ(c.core->GetPixel({1, 1}), 0xAB000001u);
    c.core->SetPixel({4, 0}, 7);
    c.core->SetPixel({-1, 0}, 7);
    // In a buffer 4 pixels wide, column 4 of row 0 would be the same element as (0, 1), which
    // holds the fill colour. Reading 0 shows that the column is checked and does not wrap into the
    // next row.
    EXPECT_EQ(c.core->GetPixel({4, 0}), 0u);
    EXPECT_EQ(c.core->GetPixel({0, 3}), 0u);
    c.core->Plot(2, 2);
    EXPECT_EQ(c.At(2, 2), 0x00030201u ^ 0x00FFFFFFu);
    c.core->Plot(2, 2);
    EXPECT_EQ(c.At(2, 2), 0x00030201u);
}

namespace {
struct CallbackLog {
    std::vector<std::tuple<int32_t, int32_t, uint32_t, int32_t>> calls;
};
CallbackLog g_log;
// Records the call and then writes a fixed colour over the whole run, so a test can see in the
// buffer that the pointer it received leads to the surface itself.
int LogPixels(int32_t x, int32_t y, uint32_t colour, uint32_t* pixels, int32_t count) {
    g_log.calls.emplace_back(x, y, colour, count);
    for (int32_t i = 0; i < count; ++i) {
        pixels[i] = 0x00ABCDEF;
    }
    return 0;
}
} // namespace

TEST(RasterCore, CustomModeCallsTheProcessCallback) {
    Canvas c(32, 32, 3);
    RasterPixelCallback previous = c.core->SetPixelCallback(&LogPixels);
    g_log.calls.clear();
    c.core->SetRasterOp(ropCustom);
    c.core->Plot(5, 5); // a stamp: one call per pixel with its own coordinates
    ASSERT_EQ(g_log.calls.size(), 8u);
    EXPECT_EQ(g_log.calls[0], std::make_tuple(4, 4, kPen, 1));
    EXPECT_EQ(c.At(6, 6), 0x00ABCDEFu);
    g_log.calls.clear();
    c.core->Line({10, 10}, {14, 10}); // round pen: one call per row with its run
    ASSERT_EQ(g_log.calls.size(), 3u);
    // The middle row starts one column before the first end, and its run of 6 covers columns 9 to
    // 14.
    EXPECT_EQ(g_log.calls[1], std::make_tuple(9, 10, kPen, 6));
    g_log.calls.clear();
    c.core->FillRect({1, 20}, {3, 2}); // filled spans: one call per pixel
    EXPECT_EQ(g_log.calls.size(), 6u);
    // The setter returns the callback it replaces, which both restores the old one and confirms
    // that LogPixels was still installed.
    EXPECT_EQ(c.core->SetPixelCallback(previous), &LogPixels);
}

// Stamps whose square reaches past the ends of 32 bits draw nothing and step no coordinate
// beyond them, in every raster operation (Custom walks the stamp pixel by pixel).
TEST(RasterCore, StampsAtTheEndsOfTheCoordinateRange) {
    struct Case {
        uint16_t width;
        uint8_t rasterOp;
        int32_t x, y;
    };
    // In the first case the block covers columns x - 2 to x + 1, and x + 1 is exactly INT32_MAX,
    // so a loop that steps once more after the last column would overflow.
    const Case cases[] = {
        {4, ropCustom, INT32_MAX - 1, -8}, // found by fuzzing: the 4 x 4 block's last column
        {4, ropCopy, INT32_MAX, INT32_MAX},     {5, ropCopy, 3, INT32_MAX},
        {5, ropInvert, INT32_MIN, 3},           {4, ropBlend, INT32_MIN + 1, INT32_MIN + 1},
        {2, ropCopy, INT32_MAX, INT32_MIN},     {7, ropCustom, INT32_MIN, INT32_MAX},
        {65535, ropCopy, INT32_MAX, INT32_MAX},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.width << " " << int(k.rasterOp) << " " << k.x << " " << k.y);
        Canvas c(8, 8, k.width);
        const RasterPixelCallback previous = c.core->SetPixelCallback(&LogPixels);
        g_log.calls.clear();
        c.core->SetRasterOp(k.rasterOp);
        c.core->Plot(k.x, k.y);
        EXPECT_TRUE(c.Drawn().empty());
        EXPECT_TRUE(g_log.calls.empty());
        c.core->SetPixelCallback(previous);
    }
}

TEST(RasterCore, RectangleHelpers) {
    const RasterRect clip = MakeRect(0, 0, 10, 10);
    struct Case {
        RasterRect r;
        bool inside;
        bool overlaps;
        RasterRect clipped;
    };
    // RectInside is strict at the far edges: x + w = 9 is inside a clip of 10, but 10 is not.
    // ClipRect trims to the common part, so {-3, 4, 5, 2} ends at column 2 and becomes {0, 4, 2,
    // 2}; without overlap it returns false and leaves the rectangle as it was. In the last case x
    // + w exceeds 32 bits, and a wrapped negative sum must not make it count as inside.
    const Case cases[] = {
        {{2, 2, 3, 3}, true, true, {2, 2, 3, 3}},
        {{0, 0, 9, 9}, true, true, {0, 0, 9, 9}},
        {{0, 0, 10, 5}, false, true, {0, 0, 10, 5}}, // reaching the last column plus one
        {{-3, 4, 5, 2}, false, true, {0, 4, 2, 2}},
        {{8, 8, 10, 10}, false, true, {8, 8, 2, 2}},
        {{10, 0, 3, 3}, false, true, {10, 0, 0, 3}}, // touching counts as overlap
        {{11, 0, 3, 3}, false, false, {11, 0, 3, 3}},
        {{-5, -5, 2, 2}, false, false, {-5, -5, 2, 2}},
        {{INT32_MAX - 1, 0, 10, 1}, false, false, {INT32_MAX - 1, 0, 10, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r.x << "," << k.r.y << "," << k.r.w << "," << k.r.h);
        EXPECT_EQ(RectInside(k.r, clip), k.inside);
        RasterRect r = k.r;
        EXPECT_EQ(ClipRect(clip, r), k.overlaps);
        EXPECT_EQ(std::make_tuple(r.x, r.y, r.w, r.h),
                  std::make_tuple(k.clipped.x, k.clipped.y, k.clipped.w, k.clipped.h));
    }
    EXPECT_NEAR(SinDegrees(30.0), 0.5, 1e-7);
}

TEST(RasterCore, SurfacesKeepTheirOwnState) {
    auto core = std::make_unique<RasterCore>();
    std::vector<uint32_t> a(16 * 16), b(16 * 24);
    RasterSurfaceRecord ra, rb;
    core->AttachSurface(ra, a.data(), 16, 16);
    EXPECT_EQ(core->PenWidth(), RasterCore::kDefaultPenWidth);
    EXPECT_EQ(core->AnchorFlags(), RasterCore::kDefaultAnchorFlags);
    EXPECT_EQ(core->CurrentSurface(), nullptr);
    core->ActivateSurface(ra);
    // A record activated for the first time carries zeroed state.
    EXPECT_EQ(core->PenWidth(), 0);
    EXPECT_EQ(core->AnchorFlags(), 0);
    EXPECT_EQ(core->ShadeTable()[16], 0u);
    EXPECT_TRUE(ra.attached && ra.active);
    core->SetPenWidth(9);
    // Attaching resets the core's drawing state to the defaults.
    core->AttachSurface(rb, b.data(), 16, 24);
    EXPECT_EQ(core->PenWidth(), RasterCore::kDefaultPenWidth);
    // The first surface is still the current one after the second is attached, so these settings
    // belong to ra although they follow the attach of rb.
    core->SetPenWidth(3);
    core->SetPenColour(0x0000FF);
    core->SetShadeColour(0x00FF00);
    // Activating a surface saves the core's drawing state into the outgoing record and loads the
    // incoming one. Hence ra gets its width 3 back later, and rb.penWidth holds 7 once ra is
    // active again.
    core->ActivateSurface(rb);
    EXPECT_FALSE(ra.active);
    EXPECT_EQ(core->PenWidth(), 0);
    core->SetPenWidth(7);
    core->ActivateSurface(ra);
    EXPECT_EQ(core->PenWidth(), 3);
    EXPECT_EQ(core->PenColour(), 0x00FF0000u);
    EXPECT_EQ(core->ShadeTable()[16], 0x0000FF00u);
    EXPECT_EQ(rb.penWidth, 7);
    EXPECT_EQ(core->SurfaceCount(), 2);
}

TEST(RasterCore, DetachingTheLastSurfaceFreesTheTables) {
    auto core = std::make_unique<RasterCore>();
    std::vector<uint32_t> a(8 * 20), b(8 * 50);
    RasterSurfaceRecord ra, rb;
    core->AttachSurface(ra, a.data(), 8, 20);
    core->AttachSurface(rb, b.data(), 8, 10);
    // The row tables follow the tallest surface attached, 20 rows here, and they do not shrink
    // while a shorter one remains.
    EXPECT_EQ(core->SpanRows(), 20u);
    EXPECT_EQ(core->BucketRows(), 20u);
    core->ActivateSurface(ra);
    core->DetachSurface(ra);
    EXPECT_EQ(core->CurrentSurface(), nullptr);
    EXPECT_EQ(core->SpanRows(), 20u); // one surface is still attached
    core->DetachSurface(rb);
    EXPECT_EQ(core->SurfaceCount(), 0);
    EXPECT_EQ(core->SpanRows(), 0u);
    EXPECT_EQ(core->BucketRows(), 0u);
    core->Line({0, 0}, {5, 5}); // nothing current: draws nothing, touches nothing
    core->AttachSurface(rb, b.data(), 8, 50);
    EXPECT_EQ(core->SpanRows(), 50u);
    EXPECT_EQ(core->BucketRows(), 50u);
    core->ActivateSurface(rb);
    core->SetPenWidth(3);
    core->SetPenColour(0xFFFFFF);
    // The line runs through all 50 rows, so it needs the tables in their new size, not the earlier
    // 20 rows.
    core->Line({4, 0}, {4, 49});
    EXPECT_EQ(b[48 * 8 + 4], 0x00FFFFFFu);
}
