#include <gtest/gtest.h>

#include <functional>

#include "common/text/AnsiString.h"
#include "common/text/Base64.h"
#include "kernel/rendering/raster/HatchPattern.h"
#include "kernel/rendering/raster/PatternBitmap.h"
#include "kernel/rendering/tests/RasterCanvas.h"
#include "testing/writers/BmpFileWriter.h"

using namespace rastertest;

namespace {

fixtures::BmpDescription Image(int32_t w, int32_t h,
                               const std::function<uint32_t(int32_t, int32_t)>& colour) {
    fixtures::BmpDescription image;
    image.width = w;
    image.height = h;
    for (int32_t row = 0; row < h; ++row) {
        for (int32_t x = 0; x < w; ++x) {
            image.pixels.push_back(colour(x, row));
        }
    }
    return image;
}

// The hatch table: black where a line runs, counting from the top-left of the displayed image.
fixtures::BmpDescription Hatch(int32_t kind) {
    const int32_t n = kind <= 2 ? 16 : 15;
    return Image(n, n, [kind](int32_t c, int32_t r) -> uint32_t {
        bool line = false;
        switch (kind) {
        case 1:
            line = r % 8 == 0;
            break;
        case 2:
            line = c % 8 == 0;
            break;
        case 3:
            line = r == c;
            break;
        case 4:
            line = r + c == 14;
            break;
        case 5:
            line = r == 0 || r == 8 || c == 0 || c == 8;
            break;
        case 6:
            line = r == c || r + c == 14;
            break;
        default:
            break;
        }
        return line ? 0 : 0x00FFFFFF;
    });
}

} // namespace

TEST(PatternBitmap, WriterBytesFollowTheLayout) {
    // 2 x 1 image, red then blue: rows of 6 bytes padded to 8.
    const std::vector<uint8_t> bytes = fixtures::WriteBmp24(
        Image(2, 1, [](int32_t x, int32_t) { return x == 0 ? 0x00FF0000u : 0x000000FFu; }));
    const std::vector<uint8_t> expected = {
        'B', 'M', 62,   0,    0, 0, 0, 0, 0,    0,    54, 0, 0,    0, // file header
        40,  0,   0,    0,    2, 0, 0, 0, 1,    0,    0,  0, 1,    0,
        24,  0, // size, width, height, planes, bits
        0,   0,   0,    0,    8, 0, 0, 0, 0xC4, 0x0E, 0,  0, 0xC4, 0x0E,
        0,   0,                           // compression, size, 3780 ppm
        0,   0,   0,    0,    0, 0, 0, 0, // colours used, important
        0,   0,   0xFF, 0xFF, 0, 0, 0, 0, // blue green red, blue green red, pad
    };
    EXPECT_EQ(bytes, expected);
}

TEST(PatternBitmap, BuiltInTextsAreTheHatchTable) {
    for (int32_t kind = 1; kind < HatchPattern::kKindCount; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<uint8_t[]> decoded;
        uint32_t length = 0;
        ASSERT_TRUE(Base64Decode(AnsiString(HatchPattern::BuiltInText(kind)), decoded, length));
        const std::vector<uint8_t> expected = fixtures::WriteBmp24(Hatch(kind));
        EXPECT_EQ(length, kind <= 2 ? 822u : 774u);
        EXPECT_EQ(std::vector<uint8_t>(decoded.get(), decoded.get() + length), expected);
    }
    EXPECT_EQ(HatchPattern::BuiltInText(0), nullptr);
    EXPECT_EQ(HatchPattern::BuiltInText(7), nullptr);
}

TEST(PatternBitmap, ReadsRowsInFileOrder) {
    for (uint32_t headerSize : {40u, 12u}) {
        SCOPED_TRACE(headerSize);
        fixtures::BmpDescription image = Image(3, 2, [](int32_t x, int32_t row) {
            return static_cast<uint32_t>(0x00102030 + row * 0x100 + x);
        });
        image.infoHeaderSize = headerSize;
        const std::vector<uint8_t> bytes = fixtures::WriteBmp24(image);
        PatternBitmap bitmap;
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 4); // until an image is loaded
        ASSERT_TRUE(bitmap.LoadFromMemory(bytes.data(), bytes.size()));
        EXPECT_TRUE(bitmap.Owned());
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(bitmap.BitsPerPixel(), 24);
        // The bottom row of the displayed image comes first.
        EXPECT_EQ(bitmap.Pixels()[0], 0x00102130u);
        EXPECT_EQ(bitmap.Pixels()[5], 0x00102032u);
        EXPECT_EQ(bitmap.BasePixels()[5], 0x00102032u);
    }
}

TEST(PatternBitmap, DamagedImagesAreRefused) {
    const std::vector<uint8_t> good =
        fixtures::WriteBmp24(Image(5, 4, [](int32_t, int32_t) { return 0x00ABCDEFu; }));
    auto with = [&](size_t offset, std::vector<uint8_t> field) {
        std::vector<uint8_t> bytes = good;
        std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"signature", with(0, {'B', 'A'})},
        {"info header size 20", with(14, {20, 0, 0, 0})},
        {"width 0", with(18, {0, 0, 0, 0})},
        {"negative height", with(22, {0xFC, 0xFF, 0xFF, 0xFF})},
        {"width beyond 16 bits", with(18, {0, 0, 1, 0})},
        {"width larger than the data", with(18, {0xFF, 0x7F, 0, 0})},
        {"height larger than the data", with(22, {5, 0, 0, 0})},
        {"pixel offset past the end", with(10, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"pixel offset leaving too few bytes", with(10, {60, 0, 0, 0})},
        {"short rows for 24 bits", with(28, {1, 0})}, // 1 bit per pixel, read as 24: still fits
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"truncated info header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"truncated file header", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"empty", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PatternBitmap bitmap;
        const bool loaded = bitmap.LoadFromMemory(k.bytes.data(), k.bytes.size());
        // A 1-bit header over 24-bit data is read as 24-bit data; everything else fails.
        EXPECT_EQ(loaded, std::string(k.what) == "short rows for 24 bits");
        EXPECT_EQ(bitmap.HasPixels(), loaded);
    }
    // An image size in the header that the bytes do not hold is refused for a compressed image.
    std::vector<uint8_t> compressed = with(30, {1, 0, 0, 0});
    std::copy_n(std::vector<uint8_t>{0x00, 0x10, 0, 0}.begin(), 4, compressed.begin() + 34);
    PatternBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadFromMemory(compressed.data(), compressed.size()));
    EXPECT_FALSE(bitmap.LoadFromMemory(nullptr, 100));
}

TEST(PatternBitmap, RecolouringAndBrightness) {
    struct Case {
        uint32_t colour;
        double x;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x000000, 0.5, 0x808080},  // 255 - trunc(255 * 0.5) = 128
        {0xFFFFFF, -0.5, 0x7F7F7F}, // trunc(255 * 0.5) = 127
        {0x204060, 0.0, 0x204060},
        {0x204060, 1.0, 0xFFFFFF},
        {0x204060, -1.0, 0x000000},
        {0xAA204060, 0.25,
         0xAA000000 | (255 - (255 - 0x20) * 3 / 4) << 16 | (255 - (255 - 0x40) * 3 / 4) << 8 |
             (255 - (255 - 0x60) * 3 / 4)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        EXPECT_EQ(PatternBitmap::AdjustColour(k.colour, k.x), k.expected);
    }
    const std::vector<uint8_t> bytes = fixtures::WriteBmp24(Hatch(1));
    PatternBitmap bitmap(bytes.data(), bytes.size());
    ASSERT_TRUE(bitmap.Owned());
    bitmap.ReplaceColour(0x000000, 0x0000FF);         // colour reference: red
    EXPECT_EQ(bitmap.Pixels()[15 * 16], 0x00FF0000u); // displayed row 0 is the last file row
    bitmap.SetBrightness(0.5);
    EXPECT_EQ(bitmap.Pixels()[15 * 16], 0x00FF8080u);
    bitmap.SetBrightness(2.0); // ignored
    EXPECT_EQ(bitmap.Brightness(), 0.5);
    bitmap.SetBrightness(0.0); // from the base pixels: nothing accumulates
    EXPECT_EQ(bitmap.Pixels()[15 * 16], 0x00FF0000u);
    EXPECT_EQ(bitmap.Pixels()[0], 0x00FFFFFFu);
}

namespace {

// Fills the whole surface with the pattern and returns the canvas.
Canvas FillWith(const FillPattern* pattern, int32_t size = 40) {
    Canvas c(size, size);
    const RasterPoint box[] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    c.core->FillPolygon(box, 4, pattern);
    return c;
}

} // namespace

TEST(HatchPattern, GridIsTiledFromTheSurfaceOriginInItsColours) {
    HatchPattern grid(5, 0x00FFFFFF, 0x000000FF); // red lines on white
    const FillPattern* pattern = grid.Descriptor();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->width, 15);
    EXPECT_EQ(pattern->backgroundColour, 0x00FFFFFFu);
    EXPECT_EQ(pattern->lineColour, 0x000000FFu);
    const Canvas c = FillWith(pattern);
    // Pattern rows are in file order: the displayed rows 0 and 8 are buffer rows 14 and 6.
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const bool line = x % 15 == 0 || x % 15 == 8 || y % 15 == 14 || y % 15 == 6;
            ASSERT_EQ(c.At(x, y), line ? 0x00FF0000u : 0x00FFFFFFu) << x << "," << y;
        }
    }
    HatchPattern rows(1, 0x00FFFFFF, 0);
    const Canvas r = FillWith(rows.Descriptor());
    for (int32_t y = 0; y < 40; ++y) {
        EXPECT_EQ(r.At(3, y) == 0, y % 8 == 7) << y; // a line every 8 rows
    }
}

TEST(HatchPattern, KindsAndRebuilds) {
    HatchPattern pattern(9, 0x00FFFFFF, 0); // unknown kind: solid
    EXPECT_EQ(pattern.Kind(), 0);
    EXPECT_EQ(pattern.Descriptor(), nullptr);
    pattern.SetBrightness(0.5); // nothing to brighten
    pattern.SetKind(3);
    ASSERT_NE(pattern.Descriptor(), nullptr);
    pattern.SetKind(7);
    EXPECT_EQ(pattern.Kind(), 3);
    ASSERT_NE(pattern.Descriptor(), nullptr);
    pattern.SetTransparentColour(0x00FFFFFF);
    ASSERT_NE(pattern.Descriptor()->transparent, nullptr);
    EXPECT_EQ(pattern.Descriptor()->transparent[0], 0xFF);
    // A fill keeps the surface where the pattern is white.
    Canvas c(15, 15);
    c.Fill(0x00112233);
    const RasterPoint box[] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
    c.core->FillPolygon(box, 4, pattern.Descriptor());
    EXPECT_EQ(c.At(1, 1), 0x00112233u);
    EXPECT_EQ(c.At(0, 14), 0u); // the diagonal, bottom row of the buffer = top displayed row
    pattern.SetKind(4);         // a rebuild drops the transparency
    EXPECT_EQ(pattern.Descriptor()->transparent, nullptr);
    pattern.SetKind(0);
    EXPECT_EQ(pattern.Descriptor(), nullptr);
    EXPECT_TRUE(FillWith(pattern.Descriptor(), 8).Drawn() == Block(0, 0, 7, 7));
}

TEST(HatchPattern, RecolouringReplacesByValue) {
    HatchPattern pattern(2, 0x00FFFFFF, 0);
    pattern.SetBackgroundColour(0x00FF0000); // blue as a colour reference
    EXPECT_EQ(pattern.Descriptor()->backgroundColour, 0x000000FFu);
    const uint32_t* pixels = pattern.Descriptor()->pixels;
    EXPECT_EQ(pixels[1], 0x000000FFu);
    EXPECT_EQ(pixels[0], 0u);
    pattern.SetLineColour(0x00FF0000); // the same as the background: merged
    pattern.SetLineColour(0x0000FF00);
    for (int32_t i = 0; i < 16 * 16; ++i) {
        ASSERT_EQ(pattern.Descriptor()->pixels[i], 0x0000FF00u) << i;
    }
    HatchPattern grey(2, 0x00FFFFFF, 0);
    grey.SetBrightness(0.5);
    EXPECT_EQ(grey.Descriptor()->pixels[0], 0x00808080u);
    grey.SetBrightness(-0.5);
    EXPECT_EQ(grey.Descriptor()->pixels[1], 0x007F7F7Fu);
    // Built with colours: white becomes the background first, then black the line colour.
    HatchPattern built(1, 0x00000080, 0x00008000);
    EXPECT_EQ(built.Descriptor()->pixels[0], 0x00800000u);
    EXPECT_EQ(built.Descriptor()->pixels[7 * 16], 0x00008000u);
}
