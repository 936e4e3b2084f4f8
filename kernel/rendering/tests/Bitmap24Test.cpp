/*
 * Loads small BMP images from files, byte vectors, Base64 text and a module's resources, and
 * compares the pixels Bitmap24 holds with those the image was written from. Most tests share one 3
 * x 2 picture whose pixels are listed top row first, so BottomUp turns them round before
 * comparing. Tests that need real files use the TempFolder fixture, which makes a folder before
 * each test and removes it afterwards. The last test covers BitmapCollection, which loads bitmaps
 * from paths.
 */
#include "kernel/rendering/raster/Bitmap24.h"

#include "common/text/AnsiString.h"
#include "common/text/Base64.h"
#include "kernel/rendering/tests/lib/ClosedBitmap.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "testing/writers/BmpFileWriter.h"
#include "testing/writers/BmpWriter.h"
#include "testing/writers/PaletteBmpWriter.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>

namespace {

// The fixture's pixels as a Bitmap24 keeps them: bottom row first.
std::vector<uint32_t> BottomUp(const std::vector<uint32_t>& topDown, int width, int height) {
    // For 3 x 2 pixels this copies elements 3 to 5 first and then 0 to 2.
    std::vector<uint32_t> out;
    for (int y = height - 1; y >= 0; --y) {
        out.insert(out.end(), topDown.begin() + y * width, topDown.begin() + (y + 1) * width);
    }
    return out;
}

// A bitmap without pixels gives an empty vector, so a failed load shows up as a failed comparison
// and not as a read through null. The pixels are taken as one uint32_t each, with no padding
// between rows.
std::vector<uint32_t> PixelsOf(const Bitmap24& bitmap) {
    const uint32_t* p = bitmap.GetPixels();
    return p == nullptr ? std::vector<uint32_t>{}
                        : std::vector<uint32_t>(p, p + bitmap.GetWidth() * bitmap.GetHeight());
}

std::vector<uint8_t> ClosedFile() {
    return fixtures::BmpFileBytes(closed_fixture::kWidth, closed_fixture::kHeight,
                                  closed_fixture::Pixels(), 24);
}

// The folder name holds the process id and the test name, so tests running at the same time do not
// write into each other's files.
class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("bitmap24_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::u16string Write(const char* name, const std::vector<uint8_t>& bytes) {
        const auto path = m_dir / name;
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before a bitmap reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }
    std::filesystem::path m_dir;
};

using Bitmap24File = TempFolder;

TEST_F(Bitmap24File, LoadsA24BitFileBottomRowFirst) {
    const std::u16string path = Write("sign.bmp", ClosedFile());
    Bitmap24 bitmap(path.c_str(), nullptr);
    ASSERT_TRUE(bitmap.IsLoaded());
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(bitmap.GetBitCount(), 24);
    EXPECT_EQ(PixelsOf(bitmap), BottomUp(closed_fixture::Pixels(), 3, 2));
    EXPECT_EQ(bitmap.GetPath(), WideString(path.c_str()));
}

TEST_F(Bitmap24File, MissingFileFallsBackToTheModulesResource) {
    platform::dynlib::Library module(LoadLibraryW(u"renderingresources.dll"));
    ASSERT_TRUE(module.Loaded());
    // Neither path leads to a file here, so the resource is found by the file name alone: folders
    // with either slash, the extension and the letter case do not matter.
    Bitmap24 bitmap(u"../CLOSED.bmp", module.Handle());
    ASSERT_NE(bitmap.GetPixels(), nullptr);
    EXPECT_EQ(PixelsOf(bitmap), BottomUp(closed_fixture::Pixels(), 3, 2));
    Bitmap24 backslash(u"C:\\signs\\closed.BMP", module.Handle());
    EXPECT_NE(backslash.GetPixels(), nullptr);
    Bitmap24 unknown(u"../OPEN.bmp", module.Handle());
    EXPECT_EQ(unknown.GetPixels(), nullptr);
    EXPECT_EQ(unknown.GetWidth(), 3); // the sizes before loading
    EXPECT_EQ(unknown.GetHeight(), 4);
}

TEST(Bitmap24, RefusesOtherDepthsAndDamagedHeaders) {
    fixtures::PaletteBmp eightBit{2, 2, 8, {0, 0xFFFFFF}, {0, 1, 1, 0}, false};
    EXPECT_EQ(Bitmap24(fixtures::WritePaletteBmp(eightBit)).GetPixels(), nullptr);
    EXPECT_EQ(Bitmap24(fixtures::BmpFileBytes(2, 2, {1, 2, 3, 4}, 32)).GetPixels(), nullptr);

    const std::vector<uint8_t> good = ClosedFile();
    // The undamaged file has to load first; otherwise the cases below would pass for some other
    // reason than their own damage.
    ASSERT_NE(Bitmap24(good).GetPixels(), nullptr);
    // One way to damage the file: it is cut to `keep` bytes, then `bytes` are written over it from
    // offset `at`.
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
        size_t keep;
    };
    // BMP header fields are little-endian: the offset of the rows is at 10, the header size at 14,
    // the width at 18 and the height at 22. So 0x70, 0x11, 0x01, 0x00 is 0x00011170 = 70000, and
    // 0xFE followed by three 0xFF is -2.
    const Case cases[] = {
        {"not BM", 0, {'X'}, good.size()},
        {"last row cut", 0, {}, good.size() - 1},
        {"header cut", 0, {}, 20},
        {"width 2^31 - 1", 18, {0xFF, 0xFF, 0xFF, 0x7F}, good.size()},
        {"width 70000", 18, {0x70, 0x11, 0x01, 0x00}, good.size()},
        {"height 1000", 22, {0xE8, 0x03, 0, 0}, good.size()},
        {"negative height", 22, {0xFE, 0xFF, 0xFF, 0xFF}, good.size()},
        {"rows offset past the end", 10, {0xFF, 0xFF, 0xFF, 0xFF}, good.size()},
        {"rows offset inside the header", 10, {20, 0, 0, 0}, good.size()},
        {"header size 64", 14, {64, 0, 0, 0}, good.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.keep));
        // The cases that shorten the file have no bytes to write, so this does not run past the
        // shortened vector.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
        Bitmap24 bitmap(bytes);
        EXPECT_EQ(bitmap.GetPixels(), nullptr);
        EXPECT_FALSE(bitmap.IsLoaded());
    }
}

TEST(Bitmap24, CoreHeaderAndBase64Images) {
    // The last value, 12, is the size of the core header. With a single row the row order plays no
    // part.
    fixtures::BmpDescription core{2, 1, {0x102030, 0x405060}, 12};
    Bitmap24 fromCore(fixtures::WriteBmp24(core));
    EXPECT_EQ(PixelsOf(fromCore), (std::vector<uint32_t>{0x102030, 0x405060}));

    const std::vector<uint8_t> file = ClosedFile();
    AnsiString text;
    ASSERT_TRUE(Base64Encode(file.data(), static_cast<uint32_t>(file.size()), text));
    EXPECT_EQ(PixelsOf(Bitmap24(text)), BottomUp(closed_fixture::Pixels(), 3, 2));
    EXPECT_EQ(Bitmap24(AnsiString("")).GetPixels(), nullptr);
}

TEST(Bitmap24, BrightnessMovesTowardsWhiteOrBlackFromTheUnadjustedPixels) {
    Bitmap24 bitmap(fixtures::BmpFileBytes(2, 1, {0x804000, 0xFFFFFF}, 24));
    bitmap.SetBrightness(0.5);
    // 255 - truncate((255 - c) * 0.5): 0x80 -> 192, 0x40 -> 160, 0 -> 128.
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<uint32_t>{0xC0A080, 0xFFFFFF}));
    // The same value again rebuilds nothing: a mark in the working pixels survives.
    bitmap.GetPixels()[1] = 0x123456;
    bitmap.SetBrightness(0.5);
    EXPECT_EQ(bitmap.GetPixels()[1], 0x123456u);
    // 2 is refused and the earlier 0.5 stays. The mark from above is still there, which shows that
    // the pixels were not rebuilt either.
    bitmap.SetBrightness(2);
    EXPECT_EQ(bitmap.GetBrightness(), 0.5);
    EXPECT_EQ(bitmap.GetPixels()[1], 0x123456u);
    // Not a number compares false with every bound, so it needs a case of its own beside 2.
    bitmap.SetBrightness(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(bitmap.GetBrightness(), 0.5);
    EXPECT_EQ(bitmap.GetPixels()[1], 0x123456u);
    // 0x80 becomes 0x40 and 0xFF becomes 127 = 0x7F. Starting from the brightened 0xC0 would have
    // given 0x60.
    bitmap.SetBrightness(-0.5); // truncate(c * 0.5) from the unadjusted pixels
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<uint32_t>{0x402000, 0x7F7F7F}));
    // Zero brings back the loaded pixels exactly, which could not be worked out from the truncated
    // ones.
    bitmap.SetBrightness(0);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<uint32_t>{0x804000, 0xFFFFFF}));
}

using BitmapCollectionFiles = TempFolder;

TEST_F(BitmapCollectionFiles, AddsLoadableBitmapsAndGrowsByItsStep) {
    const std::u16string path = Write("a.bmp", ClosedFile());
    const std::u16string bad = Write("bad.bmp", {'B', 'M', 0});
    BitmapCollection collection(2);
    // A null entry, a null path and a file that ends right after its signature each return -1 and
    // take up no slot, so the first good bitmap below gets index 0.
    EXPECT_EQ(collection.AddBitmap(nullptr), -1);
    BitmapEntry nullPath{nullptr, nullptr};
    EXPECT_EQ(collection.AddBitmap(&nullPath), -1);
    BitmapEntry broken{bad.c_str(), nullptr};
    EXPECT_EQ(collection.AddBitmap(&broken), -1);
    EXPECT_EQ(collection.GetCount(), 0);
    BitmapEntry entry{path.c_str(), nullptr};
    // The same path is added three times and gets a new index each time; nothing is shared or
    // merged.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(collection.AddBitmap(&entry), i);
    }
    // The third bitmap no longer fits the first step of 2, so the capacity grows by another 2.
    // Clear goes back to a single step.
    EXPECT_EQ(collection.GetCapacity(), 4);
    EXPECT_NE(collection.GetItem(2), nullptr);
    EXPECT_EQ(collection.GetItem(collection.GetCount()), nullptr);
    EXPECT_EQ(collection.GetItem(-1), nullptr);
    collection.Clear();
    EXPECT_EQ(collection.GetCount(), 0);
    EXPECT_EQ(collection.GetCapacity(), 2);
    EXPECT_EQ(collection.GetItem(0), nullptr);
}

} // namespace
