#include "platform/image/Image.h"

#include "testing/writers/BmpWriter.h"
#include "testing/writers/PaletteBmpWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using platform::image::DetectFormat;
using platform::image::Image;
using platform::image::ImageFormat;
using platform::image::PixelTarget;

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// 3 x 2: red green blue / white black red.
Image Sample() {
    Image image(3, 2);
    const uint32_t colours[] = {kRed, kGreen, kBlue, kWhite, 0, kRed};
    for (int i = 0; i < 6; ++i) {
        image.SetPixel(i % 3, i / 3, colours[i]);
    }
    return image;
}

std::vector<uint32_t> SamplePixels() {
    return Sample().Pixels();
}

TEST(Image, Bmp24FromWriterDecodesTopRowFirst) {
    const std::vector<uint8_t> file = fixtures::BmpFileBytes(3, 2, SamplePixels(), 24);
    Image image;
    ASSERT_TRUE(image.Decode(file, ImageFormat::Bmp));
    EXPECT_EQ(image.Pixels(), SamplePixels());
    EXPECT_EQ(image.BitsPerPixel(), 24);
}

TEST(Image, BmpEncoderWritesTheLayoutByteForByte) {
    Image image(1, 2);
    image.SetPixel(0, 0, 0x112233);
    image.SetPixel(0, 1, 0x445566);
    std::vector<uint8_t> out;
    ASSERT_TRUE(image.Encode(ImageFormat::Bmp, out));
    const std::vector<uint8_t>
        expected =
            {'B',  'M',  62,   0, 0,    0,    0,    0,    0,    0,    54, 0, 0, 0, // file header
             40,   0,    0,    0, 1,    0,    0,    0,    2,    0,    0,  0, 1, 0,
             24,   0,    0,    0, 0,    0, // size, w, h, planes, bits
             8,    0,    0,    0, 0xC4, 0x0E, 0,    0,    0xC4, 0x0E, 0,  0, 0, 0,
             0,    0,    0,    0, 0,    0,    0x66, 0x55, 0x44, 0, // bottom row first, padded to 4
             0x33, 0x22, 0x11, 0};
    EXPECT_EQ(out, expected);
}

TEST(Image, PaletteBmpsOfEveryDepthAndRowOrder) {
    const std::vector<uint32_t> palette = {kBlue, kRed, kGreen, kWhite};
    const std::vector<uint8_t> indices = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0};
    for (int bits : {1, 4, 8}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
            fixtures::PaletteBmp bmp{9, 2, bits, palette, {}, topDown};
            for (int i = 0; i < 18; ++i) {
                bmp.indices.push_back(indices[static_cast<size_t>(i) % indices.size()]);
            }
            Image image;
            ASSERT_TRUE(image.Decode(fixtures::WritePaletteBmp(bmp), ImageFormat::Unknown));
            EXPECT_EQ(image.BitsPerPixel(), bits);
            for (int i = 0; i < 18; ++i) {
                EXPECT_EQ(image.Pixel(i % 9, i / 9), palette[bmp.indices[static_cast<size_t>(i)]]);
            }
        }
    }
}

TEST(Image, DamagedBmpsAreRefused) {
    const std::vector<uint8_t> good = fixtures::BmpFileBytes(3, 2, SamplePixels(), 24);
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
        size_t keep;
    };
    const Case cases[] = {
        {"truncated rows", 0, {}, good.size() - 1},
        {"header only", 0, {}, 30},
        {"huge width", 18, {0xFF, 0xFF, 0xFF, 0x7F}, good.size()},
        {"huge height", 22, {0x00, 0x40, 0x00, 0x00}, good.size()},
        {"zero width", 18, {0, 0, 0, 0}, good.size()},
        {"rows offset past end", 10, {0xFF, 0xFF, 0, 0}, good.size()},
        {"header size 20", 14, {20, 0, 0, 0}, good.size()},
        {"rle compression", 30, {1, 0, 0, 0}, good.size()},
        {"depth 7", 28, {7, 0}, good.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.keep));
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
        Image image;
        EXPECT_FALSE(image.Decode(bytes, ImageFormat::Bmp));
        EXPECT_FALSE(image.IsValid());
        EXPECT_FALSE(image.LastError().empty());
    }
}

TEST(Image, EveryFormatRoundTrips) {
    struct Case {
        ImageFormat format;
        int tolerance;
    };
    for (const Case c : {Case{ImageFormat::Bmp, 0}, Case{ImageFormat::Png, 0},
                         Case{ImageFormat::Gif, 0}, Case{ImageFormat::Jpeg, 60}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // Blocks of 8 x 8 so JPEG keeps the colours within its tolerance.
        Image source(16, 8, kWhite);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                source.SetPixel(x, y, kRed);
            }
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(source.Encode(c.format, bytes));
        EXPECT_EQ(DetectFormat(bytes), c.format);
        Image back;
        ASSERT_TRUE(back.Decode(bytes, c.format));
        ASSERT_EQ(back.Width(), 16);
        ASSERT_EQ(back.Height(), 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const uint32_t want = source.Pixel(x, y);
                const uint32_t got = back.Pixel(x, y);
                for (int shift : {0, 8, 16}) {
                    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                                static_cast<int>((want >> shift) & 0xFF), c.tolerance)
                        << x << "," << y;
                }
            }
        }
    }
}

TEST(Image, GifWithManyColoursUsesTheFixedPaletteAndKeepsTransparency) {
    Image many(32, 16);
    for (int i = 0; i < 512; ++i) {
        many.SetPixel(i % 32, i / 32, static_cast<uint32_t>(i * 0x10203));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(many.Encode(ImageFormat::Gif, bytes));
    Image back;
    ASSERT_TRUE(back.Decode(bytes, ImageFormat::Gif));
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_FALSE(back.HasTransparency());
    EXPECT_EQ(back.TransparentColour(), 0u); // the background colour
}

TEST(Image, NamedFormatFallsBackToDetection) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(Sample().Encode(ImageFormat::Png, png));
    Image image;
    EXPECT_TRUE(image.Decode(png, ImageFormat::Bmp));
    EXPECT_EQ(image.Pixels(), SamplePixels());
    const std::vector<uint8_t> junk = {'G', 'I', 'F', '8', '9', 'a', 1};
    EXPECT_FALSE(image.Decode(junk, ImageFormat::Unknown));
    EXPECT_FALSE(image.IsValid());
}

// The slow input the image fuzzer found: 31 bytes naming a logical screen of 12359 x 14406
// pixels and a picture whose rows are not there. It is refused once the rows fail to decode,
// before a picture of that size (some 700 MB) is made and cleared.
TEST(Image, AGifWithoutItsRowsIsRefused) {
    const std::vector<uint8_t> bytes = {
        'G',  'I',  'F',  '8',  'G',  'I',                    // signature and a damaged version
        0x47, 0x30, 0x46, 0x38,                               // screen 12359 x 14406
        0xd8, 0xff, 0xd6,                                     // global colour map, background
        0x65, 0x65, 0x65, 0x65, 0xff, 0xff,                   // two colours
        0x2c, 0x00, 0x00, 0xff, 0xff, 0x00, 0x1f, 0x20, 0x01, // picture at 0, 65535: 7936 x 288
        0x00, 0x00, 0x00};                                    // and no rows
    ASSERT_EQ(bytes.size(), 31u);
    Image image;
    EXPECT_FALSE(image.Decode(bytes, ImageFormat::Gif));
    EXPECT_FALSE(image.IsValid());
}

TEST(Image, TruncatedCompressedFilesAreRefused) {
    for (ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Gif}) {
        SCOPED_TRACE(static_cast<int>(format));
        Image source(40, 40, kGreen);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(source.Encode(format, bytes));
        bytes.resize(bytes.size() / 3);
        Image image;
        EXPECT_FALSE(image.Decode(bytes, format));
        EXPECT_FALSE(image.IsValid());
    }
}

TEST(Image, SaveAndLoadFiles) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("image_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sample.png").string();
    ASSERT_TRUE(Sample().Save(path, ImageFormat::Png));
    Image image;
    ASSERT_TRUE(image.Load(path, ImageFormat::Unknown));
    EXPECT_EQ(image.Pixels(), SamplePixels());
    EXPECT_FALSE(image.Load((dir / "missing.png").string(), ImageFormat::Png));
    EXPECT_FALSE(Image().Save(path, ImageFormat::Png));
    EXPECT_FALSE(Sample().Save((dir / "no" / "folder.bmp").string(), ImageFormat::Bmp));
    std::filesystem::remove_all(dir);
}

TEST(Image, GreyLevelsUseTheLumaWeightsWithFractionsDropped) {
    Image image = Sample();
    image.GreyLevels();
    // 0.299 * 255 = 76.2, 0.587 * 255 = 149.7, 0.114 * 255 = 29.07
    const uint32_t expected[] = {76, 149, 29, 255, 0, 76};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(image.Pixel(i % 3, i / 3), expected[i] * 0x010101u);
    }
    EXPECT_EQ(image.BitsPerPixel(), 8);
}

TEST(Image, RotationEnlargesToTheTurnedBox) {
    Image image = Sample();
    image.Rotate(0);
    EXPECT_EQ(image.Pixels(), SamplePixels());
    image.Rotate(90); // counter-clockwise: the right column becomes the top row
    ASSERT_EQ(image.Width(), 2);
    ASSERT_EQ(image.Height(), 3);
    EXPECT_EQ(image.Pixel(0, 0), kBlue);
    EXPECT_EQ(image.Pixel(1, 0), kRed);
    EXPECT_EQ(image.Pixel(0, 2), kRed);
    EXPECT_EQ(image.Pixel(1, 2), kWhite);
    Image square(10, 10, kWhite);
    square.Rotate(45);
    EXPECT_EQ(square.Width(), 14);
    EXPECT_EQ(square.Pixel(0, 0), 0u); // uncovered corner: black
    EXPECT_EQ(square.Pixel(7, 7), kWhite);
}

TEST(Image, ResamplingKeepsFlatAreasAndAveragesEdges) {
    Image image(4, 4, kWhite);
    for (int y = 0; y < 4; ++y) {
        image.SetPixel(0, y, 0);
        image.SetPixel(1, y, 0);
    }
    ASSERT_TRUE(image.Resample(8, 2));
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Pixel(0, 0), 0u);
    EXPECT_EQ(image.Pixel(7, 1), kWhite);
    const uint32_t middle = image.Pixel(4, 0) & 0xFF;
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, 255u);
    ASSERT_TRUE(image.Resample(1, 1)); // box average of the whole picture
    EXPECT_NEAR(static_cast<int>(image.Pixel(0, 0) & 0xFF), 128, 2);
    EXPECT_FALSE(image.Resample(0, 5));
    EXPECT_EQ(image.Width(), 1);
}

TEST(Image, ConstantOpacityDrawing) {
    struct Case {
        uint8_t maximum;
        uint32_t expected;
    };
    // Source 0xC8 (200) over target 0x64 (100): a = 255 * (max + 1) / 256.
    const Case cases[] = {{255, 200}, {0, 100}, {127, (100 * 128 + 200 * 127) / 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.maximum));
        Image image(2, 2, 0xC8C8C8);
        image.AlphaCreate();
        image.AlphaSetMax(c.maximum);
        std::vector<uint32_t> pixels(16, 0x646464);
        image.Draw(PixelTarget{pixels.data(), 4, 4, 4, false}, 1, 1, 4, 4);
        EXPECT_EQ(pixels[5], c.expected * 0x010101u);
        EXPECT_EQ(pixels[10], c.expected * 0x010101u);
        EXPECT_EQ(pixels[0], 0x646464u);
    }
}

TEST(Image, DrawingStaysInsideTheAreaAndTheTarget) {
    Image image(4, 4, kRed);
    std::vector<uint32_t> pixels(9, 0);
    // Bottom-up target: row 0 as seen is the last in memory.
    image.Draw(PixelTarget{pixels.data(), 3, 3, 3, true}, -1, 1, 2, 10);
    // Columns 0 and 1 (the area ends at 2), rows 1 and 2 as seen: memory rows 1 and 0.
    const std::vector<uint32_t> expected = {kRed, kRed, 0, kRed, kRed, 0, 0, 0, 0};
    EXPECT_EQ(pixels, expected);
    image.Draw(PixelTarget{pixels.data(), 3, 3, 3, false}, 5, 5, 100, 100);
    EXPECT_EQ(pixels, expected);
}

} // namespace
