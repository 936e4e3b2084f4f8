/*
 * Exercises an image converter through its COM interface by loading, drawing and saving small
 * pictures. A typical test writes its files under paths from File(), calls the converter through
 * m_converter, and compares the result code, sizes and pixels with known values. Bitmap handles
 * cross the interface as LONG and go into an OwnedBitmap. The four-colour quarters serve the
 * formats compared by Near, which can allow for JPEG loss, while the tiny GIF has few enough
 * pixels to list each expected one.
 */
#include "converter/tests/ConverterTestSupport.h"

#include "converter/Converter.h"
#include "platform/com/ComPtr.h"
#include "testing/writers/PictureFileWriter.h"
#include "testing/writers/PictureFileWriters.h"

#include <cstdlib>
#include <functional>

namespace {

using namespace convtest;
using converter::OwnedBitmap;

// Preset for the transparent colour: finding it again after a load shows that the converter did
// not write to the variable.
constexpr COLORREF kUnchanged = 0x00ABCDEF;

// Quarters of 16 x 16 pixels, one JPEG block of colour each.
const std::vector<uint32_t> kLargeQuarters = Picture(32, 32, [](int x, int y) {
    // With y running downwards: red top left, green bottom left, blue top right, white bottom
    // right. The four corners differ, so a mirrored or turned picture does not match.
    return x < 16 ? (y < 16 ? kRed : kGreen) : (y < 16 ? kBlue : kWhite);
});

// A 4 x 2 GIF: index 0 black, 1 red, 2 the transparent index's colour (blue).
fixtures::GifPicture Gif(std::optional<int> transparent) {
    fixtures::GifPicture gif;
    gif.width = 4;
    gif.height = 2;
    gif.colourMap = {kBlack, kRed, kBlue};
    // Two rows of four. Index 2 sits at pixels 2, 3 and 6, index 0 at pixels 0 and 5; the expected
    // pixels of the LoadGIF test follow from these positions.
    gif.indices = {0, 1, 2, 2, 1, 0, 2, 1};
    gif.transparentIndex = transparent;
    return gif;
}

// Googletest builds a new fixture object for each test, so no converter is shared between tests.
class ImageFilesTest : public ConverterTest {
protected:
    ComPtr<IImgrin> m_converter = MakeComObject<converter::CConverter>();

    // LoadImage of a file; the bitmap is returned owned.
    HRESULT LoadImage(const std::string& name, COLORREF& transparent, OwnedBitmap& bitmap,
                      double degrees = 0.0) {
        Text text(name);
        LONG handle = 0;
        // The interface wants a ULONG pointer, so the colour is copied in and back out; a value
        // the converter leaves alone returns to the caller as it came.
        ULONG colour = transparent;
        const HRESULT hr = m_converter->LoadImage(text.Get(), 0, degrees, &colour, &handle);
        transparent = colour;
        // Runs after a failed load too; handle then still holds 0 unless the converter wrote to
        // it.
        bitmap.Reset(FromI4<HBITMAP>(handle));
        return hr;
    }
};

// Pixel by pixel within the tolerance; a lossy picture of quarters is compared away from the
// quarters' edges, which JPEG's colour smoothing blurs.
bool Near(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    // Must come first, because the loop indexes b by the size of a.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The row length is fixed at 32, so a tolerance above 0 only suits pictures 32 pixels
        // wide. With tolerance 0 the position is not used.
        const size_t x = i % 32;
        const size_t y = i / 32;
        // Leaves columns and rows 3 to 12 of each quarter, which is 100 of its 256 pixels. With
        // tolerance 0 no pixel is skipped.
        if (tolerance > 0 && (x % 16 < 3 || x % 16 > 12 || y % 16 < 3 || y % 16 > 12)) {
            continue;
        }
        for (int shift : {0, 8, 16}) {
            // The casts to int come before the subtraction, since an unsigned difference would
            // wrap below zero. For example, 0xF8 against 0xFF differs by 7 and passes a tolerance
            // of 12.
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                         static_cast<int>((b[i] >> shift) & 0xFF)) > tolerance) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(ImageFilesTest, LoadImageChoosesTheFormatByExtensionOrContent) {
    ASSERT_TRUE(fixtures::WriteJpegFile(File("upper.JPG"), 32, 32, kLargeQuarters, 95));
    ASSERT_TRUE(fixtures::WritePngFile(File("picture.png"), 32, 32, kLargeQuarters));
    // PNG data under a GIF name: the load can only succeed if the content counts when the
    // extension disagrees with it.
    ASSERT_TRUE(fixtures::WritePngFile(File("disguised.gif"), 32, 32, kLargeQuarters));
    ASSERT_TRUE(fixtures::WritePngFile(File("nodot"), 32, 32, kLargeQuarters));
    struct Case {
        std::string name;
        HRESULT result;
    };
    const Case cases[] = {
        {"upper.JPG", S_OK},     {"picture.png", S_OK},   {"disguised.gif", S_OK},
        {"nodot", E_INVALIDARG}, {"missing.bmp", E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COLORREF transparent = kUnchanged;
        OwnedBitmap bitmap;
        // The bare name keeps the whole string free of dots, whatever the folder's path contains.
        const std::string path = c.name == "nodot" ? "nodot" : File(c.name);
        EXPECT_EQ(LoadImage(path, transparent, bitmap), c.result);
        // Holds for successes and failures alike: neither these formats nor a refused load report
        // a transparent colour.
        EXPECT_EQ(transparent, kUnchanged);
        if (c.result == S_OK) {
            EXPECT_TRUE(Near(PixelsOf(bitmap.Get()), kLargeQuarters, 12));
        }
    }
    LONG handle = 0;
    ULONG colour = 0;
    EXPECT_EQ(m_converter->LoadImage(nullptr, 0, 0.0, &colour, &handle), E_INVALIDARG);
}

TEST_F(ImageFilesTest, LoadImageTurnsIntoTheBoundingBoxAndReportsGifTransparency) {
    ASSERT_TRUE(fixtures::WriteIndexedGifFile(File("with.gif"), Gif(2)));
    ASSERT_TRUE(fixtures::WriteIndexedGifFile(File("without.gif"), Gif(std::nullopt)));
    COLORREF transparent = kUnchanged;
    OwnedBitmap bitmap;
    ASSERT_EQ(LoadImage(File("with.gif"), transparent, bitmap, 90.0), S_OK);
    // Blue is the colour map's entry for index 2, the transparent index of this file.
    EXPECT_EQ(transparent, RGB(0, 0, 255));
    BITMAP description{};
    GetObjectW(bitmap.Get(), sizeof description, &description);
    // The 4 x 2 picture turned by 90 degrees fills a box 2 wide and 4 high.
    EXPECT_EQ(description.bmWidth, 2);
    EXPECT_EQ(description.bmHeight, 4);
    // The first load left blue here, so the preset has to be restored before the second check can
    // mean anything.
    transparent = kUnchanged;
    ASSERT_EQ(LoadImage(File("without.gif"), transparent, bitmap), S_OK);
    EXPECT_EQ(transparent, kUnchanged);
}

TEST_F(ImageFilesTest, LoadMethodsFallBackToDetection) {
    ASSERT_TRUE(fixtures::WriteJpegFile(File("photo.jpg"), 32, 32, kLargeQuarters, 95));
    ASSERT_TRUE(fixtures::WritePngFile(File("picture.png"), 32, 32, kLargeQuarters));
    using Load = HRESULT (IImgrin::*)(BSTR, LONG, LONG*, LONG*, LONG*);
    struct Case {
        const char* what;
        Load method;
        std::string file;
        HRESULT result;
    };
    // The second row is the fallback: LoadBMP is given a JPEG and still has to succeed. The last
    // row names a file that is not written.
    const Case cases[] = {
        {"png", &IImgrin::LoadPNG, "picture.png", S_OK},
        {"jpeg as bmp", &IImgrin::LoadBMP, "photo.jpg", S_OK},
        {"jpeg", &IImgrin::LoadJPG, "photo.jpg", S_OK},
        {"missing", &IImgrin::LoadPNG, "missing.png", E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text name(File(c.file));
        LONG width = 0;
        LONG height = 0;
        LONG handle = 0;
        // The method is chosen at run time through a pointer to member, which is applied to the
        // interface object itself.
        EXPECT_EQ(((*m_converter).*c.method)(name.Get(), 0, &width, &height, &handle), c.result);
        OwnedBitmap bitmap(FromI4<HBITMAP>(handle));
        if (c.result == S_OK) {
            EXPECT_EQ(width, 32);
            EXPECT_EQ(height, 32);
            EXPECT_TRUE(Near(PixelsOf(bitmap.Get()), kLargeQuarters, 12));
        }
    }
}

TEST_F(ImageFilesTest, LoadGifPaintsTheTransparentColourOrBlack) {
    ASSERT_TRUE(fixtures::WriteIndexedGifFile(File("with.gif"), Gif(2)));
    ASSERT_TRUE(fixtures::WriteIndexedGifFile(File("without.gif"), Gif(std::nullopt)));
    struct Case {
        const char* file;
        std::vector<uint32_t> expected;
    };
    // The paint colour is white. With transparent index 2, pixels 2, 3 and 6 turn white and black
    // stays; without one, the black pixels 0 and 5 turn white and blue stays.
    const Case cases[] = {
        {"with.gif", {kBlack, kRed, kWhite, kWhite, kRed, kBlack, kWhite, kRed}},
        // Without a transparent index, black stands for the transparent colour.
        {"without.gif", {kWhite, kRed, kBlue, kBlue, kRed, kWhite, kBlue, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Text name(File(c.file));
        LONG width = 0;
        LONG height = 0;
        LONG handle = 0;
        ASSERT_EQ(m_converter->LoadGIF(name.Get(), 0, &width, &height, RGB(255, 255, 255), &handle),
                  S_OK);
        OwnedBitmap bitmap(FromI4<HBITMAP>(handle));
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(PixelsOf(bitmap.Get()), c.expected);
    }
    Text name(File("without.gif"));
    LONG width = 0;
    LONG height = 0;
    LONG handle = 0;
    // LoadGIFExt takes the colour by pointer, and for a GIF without a transparent index it must
    // leave the caller's value as it was.
    ULONG transparent = kUnchanged;
    ASSERT_EQ(m_converter->LoadGIFExt(name.Get(), 0, &width, &height, &transparent, &handle), S_OK);
    OwnedBitmap bitmap(FromI4<HBITMAP>(handle));
    EXPECT_EQ(transparent, kUnchanged);
}

TEST_F(ImageFilesTest, ALoadThatMakesNoBitmapFails) {
    ASSERT_TRUE(fixtures::WriteIndexedGifFile(File("with.gif"), Gif(2)));
    Text name(File("with.gif"));
    const LONG notADc = 0x7654321; // no context has this handle
    struct Case {
        const char* what;
        // The load methods differ in their parameters, so each is wrapped in a callable that takes
        // only the handle's address.
        std::function<HRESULT(LONG*)> load;
    };
    LONG width = 0;
    LONG height = 0;
    ULONG transparent = kUnchanged;
    const Case cases[] = {
        {"LoadGIF",
         [&](LONG* h) { return m_converter->LoadGIF(name.Get(), notADc, &width, &height, 0, h); }},
        {"LoadGIFExt",
         [&](LONG* h) {
             return m_converter->LoadGIFExt(name.Get(), notADc, &width, &height, &transparent, h);
         }},
        {"LoadBMP",
         [&](LONG* h) { return m_converter->LoadBMP(name.Get(), notADc, &width, &height, h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value other than 0, so the check below proves that a failing load clears the
        // handle.
        LONG handle = 1;
        EXPECT_EQ(c.load(&handle), E_FAIL);
        EXPECT_EQ(handle, 0);
    }
    // The file does have a transparent index, yet the failed LoadGIFExt must not report its
    // colour.
    EXPECT_EQ(transparent, kUnchanged);
}

TEST_F(ImageFilesTest, DrawAlphaChannelBlendsWithTheOpacity) {
    // One pixel narrower than the target: the draw asks for width 3, but the third target pixel
    // must stay blue.
    OwnedBitmap bitmap(MakeBitmap(2, 1, {kRed, kWhite}));
    struct Case {
        BYTE opacity;
        // Fractions are dropped. At 128, red over blue gives red 255 x 128 / 256 = 127 (0x7F) and
        // blue 255 x 127 / 256 = 126 (0x7E); white over blue gives blue 255 x 255 / 256 = 254
        // (0xFE).
        std::vector<uint32_t> expected;
    };
    // Target blue; 128 gives (target x 127 + source x 128) / 256 per channel.
    const Case cases[] = {
        {0, {kBlue, kBlue, kBlue}},
        {255, {kRed, kWhite, kBlue}},
        {128, {0x7F007E, 0x7F7FFE, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.opacity));
        // A new target for each opacity, since the draw changes its pixels. It is declared before
        // the selection, so it is destroyed after it.
        OwnedBitmap target(MakeBitmap(3, 1, {kBlue, kBlue, kBlue}));
        converter::MemoryDc dc(nullptr);
        converter::Selection selected(dc.Get(), target.Get());
        EXPECT_EQ(
            m_converter->DrawAlphaChannel(ToI4(dc.Get()), ToI4(bitmap.Get()), 3, 1, c.opacity),
            S_OK);
        EXPECT_EQ(SurfaceOf(dc.Get()), c.expected);
    }
    converter::MemoryDc dc(nullptr);
    EXPECT_EQ(m_converter->DrawAlphaChannel(ToI4(dc.Get()), 0, 3, 1, 128), E_FAIL);
}

TEST_F(ImageFilesTest, SavedFilesRoundTripAndJpegCarriesQualitySeventyFive) {
    OwnedBitmap bitmap(MakeBitmap(32, 32, kLargeQuarters));
    struct Case {
        HRESULT (IImgrin::*save)(LONG, BSTR);
        // LoadGIF takes an extra colour and does not fit this type, so the saved GIF is read back
        // through LoadPNG, which relies on detection by content.
        HRESULT (IImgrin::*load)(BSTR, LONG, LONG*, LONG*, LONG*);
        const char* file;
        // 0 demands exact pixels. The GIF can meet that because the picture has only four colours.
        int tolerance;
    };
    const Case cases[] = {
        {&IImgrin::SaveBMP, &IImgrin::LoadBMP, "out.bmp", 0},
        {&IImgrin::SavePNG, &IImgrin::LoadPNG, "out.png", 0},
        {&IImgrin::SaveGIF, &IImgrin::LoadPNG, "out.gif", 0},
        {&IImgrin::SaveJPG, &IImgrin::LoadJPG, "out.jpg", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Text name(File(c.file));
        ASSERT_EQ(((*m_converter).*c.save)(ToI4(bitmap.Get()), name.Get()), S_OK);
        LONG width = 0;
        LONG height = 0;
        LONG handle = 0;
        ASSERT_EQ(((*m_converter).*c.load)(name.Get(), 0, &width, &height, &handle), S_OK);
        OwnedBitmap back(FromI4<HBITMAP>(handle));
        const std::vector<uint32_t> pixels = PixelsOf(back.Get());
        // On failure, prints one pixel each from the red, blue and white quarters; index 700 is x
        // 28, y 21.
        EXPECT_TRUE(Near(pixels, kLargeQuarters, c.tolerance))
            << std::hex << pixels[0] << " " << pixels[20] << " " << pixels[700];
    }
    ASSERT_TRUE(fixtures::WriteJpegFile(File("q75.jpg"), 32, 32, kLargeQuarters, 75));
    ASSERT_TRUE(fixtures::WriteJpegFile(File("q50.jpg"), 32, 32, kLargeQuarters, 50));
    // out.jpg is left over from the last row of the loop. Quantisation tables follow from the
    // quality setting, so equal tables mean equal quality; the file of quality 50 shows that the
    // comparison can tell settings apart.
    const std::vector<uint8_t> saved = fixtures::JpegQuantisationTables(File("out.jpg"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, fixtures::JpegQuantisationTables(File("q75.jpg")));
    EXPECT_NE(saved, fixtures::JpegQuantisationTables(File("q50.jpg")));
    Text bad(File("no/such/folder/out.png"));
    EXPECT_EQ(m_converter->SavePNG(ToI4(bitmap.Get()), bad.Get()), E_FAIL);
    // A bitmap handle of 0 must fail even though the path is usable. The temporary Text lives
    // until the end of the full expression, so its string outlasts the call.
    EXPECT_EQ(m_converter->SavePNG(0, Text(File("x.png")).Get()), E_FAIL);
}

} // namespace
