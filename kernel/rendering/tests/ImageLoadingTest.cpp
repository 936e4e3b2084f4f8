/*
 * Writes one known picture in several formats with the fixture writers, loads it by path, from
 * memory or from Base64 text, and compares the 24-bit result pixel by pixel. The writers take the
 * top row first while a loaded Bitmap24 holds the bottom row first, so the expected picture passes
 * through BottomUp. Lossless formats must match exactly, JPEG within a tolerance, and input that
 * cannot be loaded must give a null pointer.
 */
#include "kernel/rendering/engines/ImageLoading.h"

#include "common/text/Base64.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/BmpFileWriter.h"
#include "testing/writers/BmpWriter.h"
#include "testing/writers/PaletteBmpWriter.h"
#include "testing/writers/PictureFileWriter.h"
#include "testing/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 32;

// A picture of three colours in blocks of whole JPEG units (16 x 16), so JPEG stays close
// to it; top row first.
std::vector<uint32_t> Picture() {
    // The top half has one colour and the bottom half is split at x = 16, so a picture turned over
    // or mirrored would not compare equal.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            pixels.push_back(y < 16 ? 0xC2EBB0u : (x < 16 ? 0x876E40u : 0x2040E0u));
        }
    }
    return pixels;
}

std::vector<uint32_t> BottomUp(const std::vector<uint32_t>& topDown) {
    std::vector<uint32_t> out;
    for (int y = kHeight - 1; y >= 0; --y) {
        out.insert(out.end(), topDown.begin() + y * kWidth, topDown.begin() + (y + 1) * kWidth);
    }
    return out;
}

std::vector<uint32_t> PixelsOf(const Bitmap24& bitmap) {
    // Each pixel is a whole 32-bit value although the bitmap reports 24 bits. The top byte is
    // compared too, so it has to be 0.
    const uint32_t* p = bitmap.GetPixels();
    return std::vector<uint32_t>(p, p + bitmap.GetWidth() * bitmap.GetHeight());
}

std::string Bmp24Path(ScratchFolder& folder, const char* name) {
    const std::string path = folder.Path() + "/" + name;
    const auto bytes = fixtures::WriteBmp24({kWidth, kHeight, Picture()});
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

WideString Wide(const std::string& path) {
    return WideString(AnsiString(path.c_str()));
}

TEST(ImageLoading, PictureKindComesFromTheExtension) {
    // Case is ignored and the extension has to match as a whole, so jpegjpegx is unknown. A dot in
    // a folder name does not start an extension.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"a/wald.bmp", 1},   {u"x.GIF", 2},  {u"p.jpeg", 3},
        {u"p.JPG", 3},        {u"p.Png", 4},  {u"no_dot", -1},
        {u"dir.d/noext", -1}, {u"p.tif", -1}, {u"p.jpegjpegx", -1},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(PictureKindOfPath(WideString(path)), kind);
    }
}

TEST(ImageLoading, EveryFormatGivesTheSame24BitPixels) {
    ScratchFolder folder("imageloading");
    const std::vector<uint32_t> picture = Picture();
    const std::string bmp = Bmp24Path(folder, "pattern.bmp");
    const std::string gif = folder.Path() + "/pattern.gif";
    const std::string png = folder.Path() + "/pattern.PNG";
    const std::string jpeg = folder.Path() + "/pattern.JPG";
    const std::string jpegNoDot = folder.Path() + "/patternjpeg";
    ASSERT_TRUE(fixtures::WriteGifFile(gif, kWidth, kHeight, picture));
    ASSERT_TRUE(fixtures::DefaultPngWriter().Write(png, kWidth, kHeight, picture));
    ASSERT_TRUE(fixtures::WriteJpegFile(jpeg, kWidth, kHeight, picture, 95));
    ASSERT_TRUE(fixtures::WriteJpegFile(jpegNoDot, kWidth, kHeight, picture, 95));

    // Three colours fit a GIF palette, so GIF loses nothing and can be held to exact equality like
    // BMP and PNG.
    for (const std::string& path : {bmp, gif, png}) {
        SCOPED_TRACE(path);
        const auto bitmap = LoadImage24(Wide(path), nullptr);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetBitCount(), 24);
        EXPECT_EQ(PixelsOf(*bitmap), BottomUp(picture));
    }
    for (const std::string& path : {jpeg, jpegNoDot}) {
        SCOPED_TRACE(path);
        const auto bitmap = LoadImage24(Wide(path), nullptr);
        ASSERT_NE(bitmap, nullptr);
        const std::vector<uint32_t> got = PixelsOf(*bitmap);
        const std::vector<uint32_t> want = BottomUp(picture);
        ASSERT_EQ(got.size(), want.size());
        // Lossy: chroma is smoothed across block borders, so the inside of each block holds
        // its colour closely and the picture as a whole stays near.
        double totalError = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const int x = static_cast<int>(i % kWidth);
            const int y = static_cast<int>(i / kWidth);
            for (int shift : {0, 8, 16}) {
                const int error = std::abs(static_cast<int>((got[i] >> shift) & 0xFF) -
                                           static_cast<int>((want[i] >> shift) & 0xFF));
                totalError += error;
                // Rows are flipped here, but the height is a multiple of 16, so blocks keep their
                // borders. Offsets 4 to 11 are the middle 8 x 8 pixels of a block.
                if (x % 16 >= 4 && x % 16 < 12 && y % 16 >= 4 && y % 16 < 12) {
                    EXPECT_LE(error, 8) << "pixel " << x << "," << y;
                }
            }
        }
        // Averages over 1024 pixels times 3 channels, block borders included.
        EXPECT_LE(totalError / (got.size() * 3), 8.0);
    }
    EXPECT_EQ(LoadImage24(Wide(folder.Path() + "/missing.bmp"), nullptr), nullptr);
}

TEST(ImageLoading, BitmapMemoryOfAnotherDepthIsRaisedTo24Bits) {
    fixtures::PaletteBmp palette;
    palette.width = 3;
    palette.height = 2;
    palette.palette = {0x000000, 0xFF8000, 0x00FF00};
    palette.indices = {0, 1, 2, 2, 1, 0};
    const auto eight = fixtures::WritePaletteBmp(palette);
    const auto raised = LoadImage24FromBitmapMemory(eight);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->GetBitCount(), 24);
    // The indices are 0 1 2 above 2 1 0; with the bottom row first, the result starts with index
    // 2, 0x00FF00. Rows of three pixels are padded in the file, and that padding must not reach
    // the pixels.
    EXPECT_EQ(PixelsOf(*raised),
              (std::vector<uint32_t>{0x00FF00, 0xFF8000, 0x000000, 0x000000, 0xFF8000, 0x00FF00}));

    // A deeper image is lowered to 24 bits with its colours kept.
    const auto deep =
        LoadImage24FromBitmapMemory(fixtures::BmpFileBytes(kWidth, kHeight, Picture(), 32));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetBitCount(), 24);
    EXPECT_EQ(PixelsOf(*deep), BottomUp(Picture()));

    const auto bytes = fixtures::WriteBmp24({kWidth, kHeight, Picture()});
    const auto same = LoadImage24FromBitmapMemory(bytes);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(PixelsOf(*same), BottomUp(Picture()));

    AnsiString text;
    // Encodes the same palette image, so the text route must end in the same pixels as the memory
    // route.
    ASSERT_TRUE(Base64Encode(eight.data(), static_cast<uint32_t>(eight.size()), text));
    const auto fromText = LoadImage24FromBase64(text);
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(PixelsOf(*fromText), PixelsOf(*raised));
}

TEST(ImageLoading, DamagedOrForeignImagesGiveNothing) {
    auto truncated = fixtures::WriteBmp24({kWidth, kHeight, Picture()});
    // Rows of 32 pixels take 96 bytes and need no padding, so these 4 bytes are real pixel data.
    truncated.resize(truncated.size() - 4);
    fixtures::PaletteBmp palette{3, 2, 8, {0, 0xFFFFFF}, {0, 1, 0, 1, 0, 1}, false};
    auto shortPalette = fixtures::WritePaletteBmp(palette);
    // A BMP keeps its pixels after the palette, so this cut shortens the pixel rows.
    shortPalette.resize(shortPalette.size() - 3);
    const std::vector<uint8_t> cases[] = {
        truncated, shortPalette, {}, {'B', 'M'}, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
    };
    for (const auto& bytes : cases) {
        EXPECT_EQ(LoadImage24FromBitmapMemory(bytes), nullptr) << bytes.size();
    }
    EXPECT_EQ(LoadImage24FromBase64(""), nullptr);
    EXPECT_EQ(LoadImage24FromBase64("not a picture"), nullptr);
}

} // namespace
