#include "kernel/rendering/raster/GlyphBlitter.h"
#include "kernel/rendering/raster/GlyphBlender.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// A 24-bit target owning its pixels, filled with one colour (bytes b0, b1, b2).
struct Target {
    Target(int32_t width, int32_t rows, uint8_t b0 = 0xFF, uint8_t b1 = 0xFF, uint8_t b2 = 0xFF)
        : pixels(static_cast<size_t>(3 * width * rows)) {
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = b0;
            pixels[i + 1] = b1;
            pixels[i + 2] = b2;
        }
        bitmap = {rows, width, 3 * width, bmRgb24, 256, pixels.data()};
    }
    const uint8_t* At(int32_t col, int32_t row) const {
        return &pixels[static_cast<size_t>(row * bitmap.pitch + 3 * col)];
    }
    std::vector<uint8_t> pixels;
    BlitBitmap bitmap;
};

struct Source {
    Source(int32_t mode, int32_t grays, int32_t width, int32_t rows, int32_t pitch,
           std::vector<uint8_t> bytes)
        : data(std::move(bytes)) {
        bitmap = {rows, width, pitch, mode, grays, data.data()};
    }
    std::vector<uint8_t> data;
    BlitBitmap bitmap;
};

TEST(GlyphBlender, CellsStartWithTheBackgroundAndEndNearTheForeground) {
    GlyphBlender blender;
    blender.InitBlender(1.2);
    const uint32_t* cells = blender.LookupCells(0x102030, 0xFFFFFF);
    EXPECT_EQ(cells[0], 0x102030u);
    EXPECT_EQ(cells[15], 0xFFFFFFu);
    for (int i = 1; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(cells[i] >> 16, cells[i - 1] >> 16);
    }
    const uint8_t* channel = (blender.UseChannels(true), blender.LookupChannelCells(40, 200));
    EXPECT_EQ(channel[0], 40);
    EXPECT_EQ(channel[15], 200);
}

TEST(GlyphBlender, ABlendOfAColourWithItselfKeepsTheColour) {
    GlyphBlender blender;
    blender.InitBlender(1.6);
    // inverse[ramp[0x80]] is 0x7F at this gamma; the blend must still give 0x80.
    const uint32_t* cells = blender.LookupCells(0x808080, 0x808080);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cells[i], 0x808080u) << i;
}

TEST(GlyphBlender, RampsFollowTheGammaAndTheSrgbCurve) {
    GlyphBlender blender;
    blender.BuildGammaRamps(1.0);
    EXPECT_EQ(blender.Ramp(255), 1023);
    EXPECT_EQ(blender.Ramp(128), 513); // trunc(1023 * 128 / 255)
    EXPECT_EQ(blender.Inverse(1023), 255);
    blender.BuildGammaRamps(0);
    EXPECT_EQ(blender.Ramp(10), 3); // 10/255 / 12.92 * 1023
    EXPECT_EQ(blender.Inverse(1023), 255);
}

TEST(GlyphBlender, ModeSwitchAndTheTwoHundredFiftySeventhPairClearOnce) {
    GlyphBlender blender;
    blender.InitBlender(1.2);
    uint32_t clears = blender.ClearCount();
    blender.UseChannels(true);
    EXPECT_EQ(blender.ClearCount(), clears + 1);
    blender.UseChannels(true);
    EXPECT_EQ(blender.ClearCount(), clears + 1);
    blender.UseChannels(false);
    // The reset primed one key (0, 0xFFFFFF); 255 more pairs fill the table.
    clears = blender.ClearCount();
    for (uint32_t i = 1; i <= 255; ++i)
        blender.LookupCells(i, 0x000001);
    EXPECT_EQ(blender.ClearCount(), clears);
    const uint32_t* cells = blender.LookupCells(0x1000, 0x000001);
    EXPECT_EQ(blender.ClearCount(), clears + 1);
    EXPECT_EQ(cells[0], 0x1000u);
    // Served from its home key after the clear: looked up again it stays where it is.
    EXPECT_EQ(blender.LookupCells(0x1000, 0x000001), cells);
}

TEST(GlyphBlitter, GrayCoverageBelowSixteenKeepsAndFullCoverageWrites) {
    SetGlyphGamma(1.2);
    Target target(3, 1, 0x10, 0x20, 0x30);
    Source glyph(bmGray, 256, 3, 1, 3, {0x0F, 0xF0, 0x80});
    EXPECT_EQ(BlitGlyph(&target.bitmap, &glyph.bitmap, 0, 0, 0x00C0B0A0), 1);
    EXPECT_EQ(target.At(0, 0)[0], 0x10);
    EXPECT_EQ(target.At(0, 0)[2], 0x30);
    // Colour bytes 0, 1, 2 land in pixel bytes 0, 1, 2.
    EXPECT_EQ(target.At(1, 0)[0], 0xA0);
    EXPECT_EQ(target.At(1, 0)[1], 0xB0);
    EXPECT_EQ(target.At(1, 0)[2], 0xC0);
    EXPECT_GT(target.At(2, 0)[0], 0x10);
    EXPECT_LT(target.At(2, 0)[0], 0xA0);
}

TEST(GlyphBlitter, SubpixelChannelWithLowCoverageKeepsItsByte) {
    Target target(1, 1, 0x40, 0x40, 0x40);
    // Vertical reverse: source rows 2, 1, 0 cover pixel bytes 0, 1, 2.
    Source glyph(bmSubpixelVReverse, 256, 1, 3, 1, {0xFF, 0x05, 0x80});
    EXPECT_EQ(BlitGlyph(&target.bitmap, &glyph.bitmap, 0, 0, 0x00000000), 1);
    EXPECT_LT(target.At(0, 0)[0], 0x40);
    EXPECT_EQ(target.At(0, 0)[1], 0x40);
    EXPECT_EQ(target.At(0, 0)[2], 0x00);
}

// Each subpixel layout puts the three coverages of a pixel in its own places; a 2 x 2 glyph
// with a blank, a full and two mixed pixels must land the same on the target in all of them.
TEST(GlyphBlitter, SubpixelLayoutsBlendEachChannelIntoItsByte) {
    // Coverage of pixel bytes 0, 1, 2 for the pixels (0, 0), (1, 0), (0, 1), (1, 1).
    const std::array<std::array<uint8_t, 3>, 4> coverage{{
        {0x00, 0x0F, 0x00},
        {0xF0, 0xFF, 0xF5},
        {0xFF, 0x05, 0x80},
        {0x00, 0xF0, 0x00},
    }};
    for (const int32_t mode : {bmSubpixelH, bmSubpixelHReverse, bmSubpixelV, bmSubpixelVReverse}) {
        SCOPED_TRACE(mode);
        const bool vertical = mode == bmSubpixelV || mode == bmSubpixelVReverse;
        const bool reverse = mode == bmSubpixelHReverse || mode == bmSubpixelVReverse;
        const int32_t pitch = vertical ? 2 : 6;
        std::vector<uint8_t> bytes(12);
        for (size_t pixel = 0; pixel < 4; ++pixel)
            for (size_t k = 0; k < 3; ++k) {
                const size_t col = pixel % 2;
                const size_t row = pixel / 2;
                const size_t channel = reverse ? 2 - k : k;
                const size_t at =
                    vertical ? (3 * row + channel) * 2 + col : row * 6 + 3 * col + channel;
                bytes[at] = coverage[pixel][k];
            }
        Source glyph(mode, 256, vertical ? 2 : 6, vertical ? 6 : 2, pitch, bytes);
        Target target(2, 2, 0xF0, 0xF0, 0xF0);
        ASSERT_EQ(BlitGlyph(&target.bitmap, &glyph.bitmap, 0, 0, 0x00302010), 1);
        EXPECT_EQ(std::vector<uint8_t>(target.At(0, 0), target.At(0, 0) + 3),
                  (std::vector<uint8_t>{0xF0, 0xF0, 0xF0}));
        EXPECT_EQ(std::vector<uint8_t>(target.At(1, 0), target.At(1, 0) + 3),
                  (std::vector<uint8_t>{0x10, 0x20, 0x30}));
        const uint8_t* mixed = target.At(0, 1);
        EXPECT_NEAR(mixed[0], 0x10, 1);
        EXPECT_EQ(mixed[1], 0xF0);
        EXPECT_GT(mixed[2], 0x30);
        EXPECT_LT(mixed[2], 0xF0);
        const uint8_t* single = target.At(1, 1);
        EXPECT_EQ(single[0], 0xF0);
        EXPECT_NEAR(single[1], 0x20, 1);
        EXPECT_EQ(single[2], 0xF0);
    }
}

// Wide rows are taken eight pixels at a time where all eight are blank or fully covered; a
// run with one byte short of either must still blend pixel by pixel. Each pixel of a wide
// blit has to come out as the same coverage blitted alone onto the same background.
TEST(GlyphBlitter, WideSubpixelRowsLandAsTheirPixelsAlone) {
    constexpr int32_t kWidth = 19; // two runs of eight and three more
    constexpr int32_t kRows = 4;
    std::array<std::array<uint8_t, 3>, kWidth * kRows> coverage{};
    for (size_t pixel = 0; pixel < coverage.size(); ++pixel) {
        const size_t col = pixel % kWidth;
        const size_t row = pixel / kWidth;
        const size_t run = col / 8;
        for (size_t k = 0; k < 3; ++k) {
            // Row 0: blank, full, mixed. Row 1: full, blank, mixed. Row 2: a blank and a full
            // run each with one byte just over or under. Row 3: graded coverage everywhere.
            const uint8_t blank = static_cast<uint8_t>((col + k) % 16);
            const uint8_t full = static_cast<uint8_t>(0xF0 + (col + k) % 16);
            const uint8_t graded = static_cast<uint8_t>(37 * pixel + 91 * k);
            uint8_t value = graded;
            if (row < 2 && run < 2)
                value = (run == row) ? blank : full;
            if (row == 2 && run == 0)
                value = col == 5 && k == 1 ? 0x10 : blank;
            if (row == 2 && run == 1)
                value = col == 12 && k == 2 ? 0xEF : full;
            coverage[pixel][k] = value;
        }
    }
    SetGlyphGamma(1.4);
    for (const int32_t mode : {bmSubpixelH, bmSubpixelHReverse, bmSubpixelV, bmSubpixelVReverse}) {
        SCOPED_TRACE(mode);
        const bool vertical = mode == bmSubpixelV || mode == bmSubpixelVReverse;
        const bool reverse = mode == bmSubpixelHReverse || mode == bmSubpixelVReverse;
        // The bytes of a source width x rows pixels wide holding the coverages of the pixels
        // (col0 + c, row0 + r).
        const auto source = [&](int32_t col0, int32_t row0, int32_t width, int32_t rows) {
            const int32_t pitch = vertical ? width : 3 * width;
            std::vector<uint8_t> bytes(static_cast<size_t>(3 * width * rows));
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < width; ++c)
                    for (int32_t k = 0; k < 3; ++k) {
                        const int32_t channel = reverse ? 2 - k : k;
                        const int32_t at =
                            vertical ? (3 * r + channel) * pitch + c : r * pitch + 3 * c + channel;
                        bytes[static_cast<size_t>(at)] =
                            coverage[static_cast<size_t>((row0 + r) * kWidth + col0 + c)]
                                    [static_cast<size_t>(k)];
                    }
            return Source(mode, 256, vertical ? width : 3 * width, vertical ? 3 * rows : rows,
                          pitch, bytes);
        };
        Target wide(kWidth, kRows, 0x20, 0x90, 0xE0);
        const Source all = source(0, 0, kWidth, kRows);
        ASSERT_EQ(BlitGlyph(&wide.bitmap, &all.bitmap, 0, 0, 0x00104080), 1);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kWidth; ++c) {
                SCOPED_TRACE(testing::Message() << "pixel " << c << ", " << r);
                Target alone(1, 1, 0x20, 0x90, 0xE0);
                const Source one = source(c, r, 1, 1);
                ASSERT_EQ(BlitGlyph(&alone.bitmap, &one.bitmap, 0, 0, 0x00104080), 1);
                EXPECT_EQ(std::vector<uint8_t>(wide.At(c, r), wide.At(c, r) + 3),
                          std::vector<uint8_t>(alone.At(0, 0), alone.At(0, 0) + 3));
            }
    }
}

TEST(GlyphBlender, VerticalReverseSourceCutAtTheTopStartsAtItsSeventhRow) {
    std::vector<uint8_t> source(12);
    uint8_t target[9] = {};
    GlyphBlit blit;
    ASSERT_EQ(GlyphBlender::SetupBlit(blit, bmSubpixelVReverse, source.data(), 1, 1, 4, target, 3,
                                      1, 3, 0, -2),
              0);
    EXPECT_EQ(blit.source, source.data() + 6);
    EXPECT_EQ(blit.rows, 2);
    EXPECT_EQ(GlyphBlender::SetupBlit(blit, bmMono, source.data(), 1, 1, 1, target, 3, 1, 3, 0, 0),
              -2);
    EXPECT_EQ(GlyphBlender::SetupBlit(blit, bmGray, source.data(), 1, 1, 1, target, 3, 1, 3, 1, 0),
              -1);
}

TEST(GlyphBlitter, OneBitGlyphIsClippedAtTheLeftAndAbove) {
    Target target(4, 2, 0, 0, 0);
    // Row 0: columns 0 and 3 set; row 1: column 4 set.
    Source glyph(bmMono, 2, 5, 2, 1, {0x90, 0x08});
    EXPECT_EQ(BlitGlyph(&target.bitmap, &glyph.bitmap, -3, 0, 0x00FFFFFF), 0);
    EXPECT_EQ(target.At(0, 0)[0], 0xFF); // the glyph's fourth column
    EXPECT_EQ(target.At(1, 1)[0], 0xFF); // its fifth column on row 1
    EXPECT_EQ(target.At(0, 1)[0], 0x00);
    EXPECT_EQ(target.At(1, 0)[0], 0x00);

    const std::vector<uint8_t> before = target.pixels;
    EXPECT_EQ(BlitGlyph(&target.bitmap, &glyph.bitmap, 0, -2, 0x00FFFFFF), 0);
    EXPECT_EQ(target.pixels, before);
}

TEST(GlyphBlitter, FourLevelGrayBlendsByItsLevels) {
    Target target(2, 1, 0, 0, 0);
    Source glyph(bmGray, 4, 2, 1, 2, {1, 3});
    EXPECT_EQ(BlitGlyph(&target.bitmap, &glyph.bitmap, 0, 0, 0x00FFFFFF), 0);
    EXPECT_EQ(target.At(0, 0)[0], 85);
    EXPECT_EQ(target.At(1, 0)[0], 255);
}

TEST(GlyphBlitter, BottomUpTargetCountsRowsFromTheImageTop) {
    Target target(1, 2, 0, 0, 0);
    target.bitmap.pitch = -3;
    Source glyph(bmMono, 2, 1, 1, 1, {0x80});
    BlitGlyph(&target.bitmap, &glyph.bitmap, 0, 0, 0x00FFFFFF);
    EXPECT_EQ(target.pixels[3], 0xFF); // image row 0 is the last row in memory
    EXPECT_EQ(target.pixels[0], 0x00);
}

TEST(GlyphBlitter, BadArgumentsAndModes) {
    BlitBitmap bitmap;
    EXPECT_EQ(CreateBlitBitmap(4, 1, 4, 4, &bitmap), -2);
    EXPECT_EQ(GetBlitLastError(), -2);
    EXPECT_EQ(CreateBlitBitmap(13, 256, 4, 4, &bitmap), -2);
    EXPECT_EQ(CreateBlitBitmap(7, 256, -1, 4, &bitmap), -2);
    // A width whose rows of three bytes a pixel pass the pitch's range is never allocated.
    EXPECT_EQ(CreateBlitBitmap(7, 256, 0x30000000, 1, &bitmap), -1);
    EXPECT_EQ(GetBlitLastError(), -1);
    EXPECT_EQ(bitmap.buffer, nullptr);
    ASSERT_EQ(CreateBlitBitmap(7, 256, 4, 2, &bitmap), 0);
    EXPECT_EQ(bitmap.pitch, 12);
    EXPECT_EQ(bitmap.buffer[23], 0);
    EXPECT_EQ(BlitGlyph(nullptr, &bitmap, 0, 0, 0), -1);
    Source palette(bmRgb24, 256, 1, 1, 3, {1, 2, 3});
    EXPECT_EQ(BlitGlyph(&bitmap, &palette.bitmap, 4, 0, 0), 0); // wholly right: nothing to draw
    EXPECT_EQ(GetBlitLastError(), -2);                          // still the missing target's
    EXPECT_EQ(BlitGlyph(&bitmap, &palette.bitmap, 0, 0, 0), -2);
    EXPECT_EQ(GetBlitLastError(), -4);
    ReleaseBlitBitmap(&bitmap);
    EXPECT_EQ(bitmap.buffer, nullptr);
}

} // namespace

// A subpixel row over a background of many colours fills the blend table and clears it in the
// middle of the blit; the first channel's background stays the same all along, and the blends
// it kept from before the clear must not be read after the table refilled.
TEST(GlyphBlitter, ASubpixelRowThatClearsTheBlendTableBlendsEveryPixelAsAlone) {
    constexpr int32_t kWidth = 600;
    Target wide(kWidth, 1);
    const auto background = [](int32_t col, int32_t k) {
        return static_cast<uint8_t>(k == 0 ? 0x20 : (col * (k == 1 ? 7 : 13) + 3 * k) & 0xFF);
    };
    for (int32_t c = 0; c < kWidth; ++c)
        for (int32_t k = 0; k < 3; ++k)
            wide.pixels[static_cast<size_t>(3 * c + k)] = background(c, k);
    // Each pixel's coverage repeats for a few pixels, so a channel keeps its blends a while.
    std::vector<uint8_t> bytes(static_cast<size_t>(3 * kWidth));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0x40 + (i / 9 % 8) * 0x10);
    SetGlyphGamma(1.4);
    const Source all(bmSubpixelH, 256, 3 * kWidth, 1, 3 * kWidth, bytes);
    const uint32_t clears = GlyphBlenderInstance().ClearCount();
    ASSERT_EQ(BlitGlyph(&wide.bitmap, &all.bitmap, 0, 0, 0x00104080), 1);
    ASSERT_GT(GlyphBlenderInstance().ClearCount(), clears);
    for (int32_t c = 0; c < kWidth; ++c) {
        SCOPED_TRACE(testing::Message() << "pixel " << c);
        Target alone(1, 1, background(c, 0), background(c, 1), background(c, 2));
        const Source one(bmSubpixelH, 256, 3, 1, 3,
                         {bytes.begin() + 3 * c, bytes.begin() + 3 * c + 3});
        ASSERT_EQ(BlitGlyph(&alone.bitmap, &one.bitmap, 0, 0, 0x00104080), 1);
        EXPECT_EQ(std::vector<uint8_t>(wide.At(c, 0), wide.At(c, 0) + 3),
                  std::vector<uint8_t>(alone.At(0, 0), alone.At(0, 0) + 3));
    }
}
