// The graphic converter as the kernel and the layer modules use it: registered, created by
// class id and program id, a picture read as BMP and written as JPEG and PNG, and the codes of
// what it refuses.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/converter/ConverterInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GlobalMemory.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;
using apphost::OwnedBstr;
using platform::image::Image;
using platform::image::ImageFormat;

// Registers the converter module and drives its classes through their COM interfaces, checking
// return codes, files written and pixels drawn. The fixture registers the library before its tests
// run, so creation by class id and lookup by program id both depend on that step. Pictures pass
// between calls as LONG handles: a BMP becomes a DIB, the DIB becomes a JPEG or a device bitmap,
// and the bitmap becomes a PNG, with the caller freeing each handle. The print colour mode is
// shared by the whole process, so tests that change it read it first and put it back at the end.
const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libimgrin.so";
    return path;
}

// One row per class: program id, class id and the interfaces it answers to. Both the generated
// class tests and the coverage check read this list, so a class added to the module needs its row
// here.
std::vector<ClassRow> ConverterClasses() {
    return {
        {"Cartavion5.Imgrin", CLSID_Converter, {APP_INTERFACE(IImgrin), APP_INTERFACE(IDispatch)}},
        {"Cartavion5.PrintColorMode",
         CLSID_PrintColorMode,
         {APP_INTERFACE(IPrintColorMode), APP_INTERFACE(IDispatch)}},
    };
}

class ConverterApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(apphost::RegisterModule(Server()), S_OK); }

    // A picture of 16 by 8 pixels: red on the left half, blue on the right.
    static std::string WriteTwoColourBmp(const std::string& folder) {
        // The edge between the colours lies between columns 7 and 8. The values are 0xRRGGBB,
        // unlike the COLORREFs of the GDI calls further down, where red is the low byte.
        Image picture(16, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                picture.SetPixel(x, y, x < 8 ? 0xFF0000U : 0x0000FFU);
            }
        }
        const std::string path = folder + "/two colours.bmp";
        // A non-fatal check, because gtest's ASSERT macros return without a value and so cannot
        // stand in a function that returns a string.
        EXPECT_TRUE(picture.Save(path, ImageFormat::Bmp));
        return path;
    }

    // Compares red, green and blue separately and ignores the top byte. Each may differ by up to
    // 40, which leaves room for JPEG loss: against 0xFF0000 a red of 0xD7 (215) still passes, and
    // 0xD6 (214) does not.
    static bool Near(uint32_t colour, uint32_t expected) {
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((colour >> shift) & 0xFF);
            const int b = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - b) > 40) {
                return false;
            }
        }
        return true;
    }

    // gtest builds a new fixture object for each test, so every test gets its own ScratchFolder
    // object.
    apphost::ScratchFolder m_folder{"converter"};
};

APP_CLASS_TABLE(ConverterClassTable, ConverterApp, ConverterClasses());

TEST_F(ConverterApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), ConverterClasses());
}

TEST_F(ConverterApp, ProgramIdsLeadToTheClasses) {
    for (const auto& [progId, expected] : std::vector<std::pair<const char16_t*, CLSID>>{
             {u"Converter.Converter", CLSID_Converter},
             {u"Cartavion5.Imgrin", CLSID_Converter},
             {u"Imgrin.PrintColorMode.1", CLSID_PrintColorMode},
             {u"Imgrin.PrintColorMode", CLSID_PrintColorMode}}) {
        // Zeroed so that a failed lookup compares a null id with the expected one instead of
        // indeterminate memory; both checks are non-fatal, so the remaining names are still tried.
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, expected);
    }
}

TEST_F(ConverterApp, ABmpPictureIsConvertedToJpegAndPngWithItsColoursInPlace) {
    const auto converter = apphost::Create<IImgrin>(CLSID_Converter);
    ASSERT_TRUE(converter);
    const OwnedBstr source(WriteTwoColourBmp(m_folder.Path()));
    // Holds the picture's handle, not a pointer to it. The calls below borrow it, and it has to
    // stay allocated until the GlobalFree at the end of the test.
    LONG dib = 0;
    ASSERT_EQ(converter->ImportBMP(source.Get(), &dib), S_OK);
    ASSERT_NE(dib, 0);
    LONG width = 0;
    LONG height = 0;
    EXPECT_EQ(converter->GetWidth(dib, &width), S_OK);
    EXPECT_EQ(converter->GetHeight(dib, &height), S_OK);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);

    const std::string jpegPath = m_folder.Path() + "/converted.jpg";
    const OwnedBstr jpeg(jpegPath);
    BOOL written = FALSE;
    ASSERT_EQ(converter->ExportJPGEx(dib, jpeg.Get(), 90, &written), S_OK);
    Image converted;
    // Read back with the platform's image class rather than the converter, so an error in the
    // converter's own reading cannot hide one in its writing.
    ASSERT_TRUE(converted.Load(jpegPath, ImageFormat::Jpeg)) << converted.LastError();
    ASSERT_EQ(converted.Width(), 16);
    ASSERT_EQ(converted.Height(), 8);
    // JPEG blurs colours near an edge, so the samples sit well inside each half: column 2 is six
    // columns from the first blue one, and column 13 six from the last red one.
    EXPECT_TRUE(Near(converted.Pixel(2, 4), 0xFF0000U)) << std::hex << converted.Pixel(2, 4);
    EXPECT_TRUE(Near(converted.Pixel(13, 4), 0x0000FFU)) << std::hex << converted.Pixel(13, 4);

    // The same picture as a device bitmap, saved as PNG.
    HDC screen = GetDC(nullptr);
    LONG bitmap = 0;
    // The result is a second, independent GDI object: it is freed with DeleteObject, while the DIB
    // it came from needs GlobalFree.
    ASSERT_EQ(converter->ConvertDIB2DDB(dib, ToI4(screen), &bitmap), S_OK);
    ASSERT_NE(bitmap, 0);
    const std::string pngPath = m_folder.Path() + "/converted.png";
    const OwnedBstr png(pngPath);
    EXPECT_EQ(converter->SavePNG(bitmap, png.Get()), S_OK);
    Image lossless;
    ASSERT_TRUE(lossless.Load(pngPath, ImageFormat::Png)) << lossless.LastError();
    // PNG loses nothing, so opposite corners must match exactly. The mask drops the top byte,
    // leaving only the colour to compare.
    EXPECT_EQ(lossless.Pixel(0, 0) & 0xFFFFFFU, 0xFF0000U);
    EXPECT_EQ(lossless.Pixel(15, 7) & 0xFFFFFFU, 0x0000FFU);
    DeleteObject(FromI4<HBITMAP>(bitmap));
    ReleaseDC(nullptr, screen);
    GlobalFree(FromI4<HGLOBAL>(dib));
}

TEST_F(ConverterApp, MissingFilesAndNullOutPointersAreCodesNotCrashes) {
    const auto converter = apphost::Create<IImgrin>(CLSID_Converter);
    ASSERT_TRUE(converter);
    const OwnedBstr missing(m_folder.Path() + "/no such picture.bmp");
    // Starts at a non-zero value so that the 0 expected below proves the failed import cleared it.
    // S_FALSE counts as success for SUCCEEDED, so a caller has to look at the handle or compare
    // with S_OK.
    LONG dib = 7;
    EXPECT_EQ(converter->ImportBMP(missing.Get(), &dib), S_FALSE);
    EXPECT_EQ(dib, 0);
    EXPECT_EQ(converter->ImportBMP(nullptr, &dib), S_FALSE);
    const OwnedBstr missingJpeg(m_folder.Path() + "/no such picture.jpg");
    LONG width = 0;
    LONG height = 0;
    LONG bitmap = 0;
    // Two answers are accepted for a missing JPEG: a failure code, or success with no bitmap.
    EXPECT_TRUE(FAILED(converter->LoadJPG(missingJpeg.Get(), 0, &width, &height, &bitmap)) ||
                bitmap == 0);
    // A zero handle is not an error here; it reads as a picture of width 0.
    EXPECT_EQ(converter->GetWidth(0, &width), S_OK);
    EXPECT_EQ(width, 0);
    // The file is missing as well, yet the answer is E_POINTER and not S_FALSE: the null out
    // pointer takes precedence.
    EXPECT_EQ(converter->ImportBMP(missing.Get(), nullptr), E_POINTER);
    EXPECT_EQ(converter->GetWidth(0, nullptr), E_POINTER);
    // The methods the converter does not provide say so.
    EXPECT_EQ(converter->ImportGIF(missing.Get(), &dib), E_NOTIMPL);
    // Here E_NOTIMPL takes precedence over the null out pointer.
    EXPECT_EQ(converter->GetPalette(0, nullptr), E_NOTIMPL);
}

// A transparent drawing whose rectangle reaches past the coordinate range is refused before
// anything is computed from it, on every kind of target, and leaves the target as it was; one
// that stays in the range is drawn.
TEST_F(ConverterApp, TransparentDrawingsPastTheCoordinateRangeAreRefused) {
    const auto converter = apphost::Create<IImgrin>(CLSID_Converter);
    const auto mode = apphost::Create<IPrintColorMode>(CLSID_PrintColorMode);
    ASSERT_TRUE(converter && mode);
    LONG before = 0;
    // The mode outlives this test's objects, so the value found is kept for the put at the end.
    ASSERT_EQ(mode->get_PrintColorMode(&before), S_OK);
    constexpr uint32_t kMagenta = 0xFF00FF;
    constexpr uint32_t kGround = 0x336699;
    HDC screen = GetDC(nullptr);
    // A 4 x 4 symbol, red on magenta (the transparent colour), selected into its own context.
    HBITMAP symbol = CreateCompatibleBitmap(screen, 4, 4);
    HDC symbolDc = CreateCompatibleDC(screen);
    // SelectObject hands back the bitmap the context held before. It is kept because a bitmap must
    // be selected out of its context before it can be deleted.
    HGDIOBJ keptSymbol = SelectObject(symbolDc, symbol);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The top row and left column are transparent, leaving a 3 x 3 red square. Magenta has
            // equal red and blue bytes, so RGB(255, 0, 255) and kMagenta are the same number in
            // either byte order.
            SetPixel(symbolDc, x, y, x == 0 || y == 0 ? RGB(255, 0, 255) : RGB(255, 0, 0));
        }
    }
    // Passed only as the information context, never drawn on; the printer target below is a
    // separate context.
    HDC printerInfo = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 8, 8, 96, 1);

    struct Target {
        const char* name;
        HDC dc;
    };
    HBITMAP memory = CreateCompatibleBitmap(screen, 8, 8);
    HDC memoryDc = CreateCompatibleDC(screen);
    HGDIOBJ keptMemory = SelectObject(memoryDc, memory);
    HDC printer = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 8, 8, 96);
    HDC metafile = platform::gdi::CreatePageDC(platform::gdi::PageKind::Metafile, 8, 8, 96);
    const Target targets[] = {{"memory", memoryDc}, {"printer", printer}, {"metafile", metafile}};

    // Each case breaks the 32-bit range in one rectangle while the other stays valid. For example,
    // 2 + 2147483647 is past the maximum, and -2 + INT32_MIN is below the minimum.
    struct Case {
        const char* name;
        LONG target[4]; // x, y, width, height
        LONG source[4];
    };
    constexpr LONG kMax = INT32_MAX;
    constexpr LONG kMin = INT32_MIN;
    const Case cases[] = {
        {"target extent of the whole range", {2, 2, kMax, kMax}, {0, 0, 4, 4}},
        {"target at the range's end", {kMax, kMax, 4, 4}, {0, 0, 4, 4}},
        {"target width past the range's start", {-2, 0, kMin, 4}, {0, 0, 4, 4}},
        {"source extent of the whole range", {2, 2, 4, 4}, {1, 1, kMax, kMax}},
        {"source at the range's end", {2, 2, 4, 4}, {kMax, 0, 4, 4}},
    };
    // Each kind of target under each print colour mode and information context, so that each
    // of the drawing routines meets each rectangle.
    for (const LONG colourMode :
         {LONG{cmColored}, LONG{cmBlackWhite}, LONG{cmAutomatic}, LONG{cm8BitColored}}) {
        // The result is not checked, since setting the mode that is already in force answers
        // S_FALSE.
        mode->put_PrintColorMode(colourMode);
        for (HDC info : {static_cast<HDC>(nullptr), screen, printerInfo}) {
            for (const Target& target : targets) {
                for (const Case& c : cases) {
                    SCOPED_TRACE(std::string(target.name) + ", " + c.name + ", mode " +
                                 std::to_string(colourMode) +
                                 (info == printerInfo ? ", printer info" : ""));
                    // The ground is painted afresh for every combination, so a mark left by one
                    // call cannot be blamed on the next.
                    HBRUSH ground = CreateSolidBrush(kGround & 0xFFFFFF);
                    RECT all{0, 0, 8, 8};
                    FillRect(target.dc, &all, ground);
                    DeleteObject(ground);
                    EXPECT_EQ(converter->TransparentBltExt(
                                  ToI4(target.dc), ToI4(info), c.target[0], c.target[1],
                                  c.target[2], c.target[3], ToI4(symbolDc), ToI4(symbol),
                                  c.source[0], c.source[1], c.source[2], c.source[3], kMagenta),
                              E_INVALIDARG);
                    int width = 0;
                    int height = 0;
                    std::vector<uint32_t> pixels;
                    ASSERT_TRUE(platform::gdi::ReadSurface(target.dc, width, height, pixels));
                    // Counts the pixels equal to the first one. After an even fill all 64 must
                    // agree, so a partly drawn symbol shows up without the test needing to know
                    // how each surface stores the ground colour.
                    const size_t untouched = static_cast<size_t>(
                        std::count(pixels.begin(), pixels.end(), pixels.empty() ? 0 : pixels[0]));
                    EXPECT_EQ(untouched, pixels.size()) << "the target was drawn on";
                }
            }
        }
    }
    // The same rectangles for the drawing of screens and memory bitmaps, which answers S_OK
    // whatever it draws, and (as left, top, right, bottom) for the drawing through a
    // device-independent bitmap, which refuses them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HBRUSH ground = CreateSolidBrush(kGround);
        RECT all{0, 0, 8, 8};
        FillRect(memoryDc, &all, ground);
        DeleteObject(ground);
        EXPECT_EQ(converter->TransparentBlt(ToI4(memoryDc), c.target[0], c.target[1], c.target[2],
                                            c.target[3], ToI4(symbolDc), c.source[0], c.source[1],
                                            c.source[2], c.source[3], kMagenta),
                  S_OK);
        // With S_OK for every case, only the pixels can tell. A 4 x 4 target at (2, 2) covers 2 to
        // 5, so the corners at 0 and 7 must keep the ground colour.
        EXPECT_EQ(GetPixel(memoryDc, 0, 0) & 0xFFFFFF, kGround);
        EXPECT_EQ(GetPixel(memoryDc, 7, 7) & 0xFFFFFF, kGround);
    }
    // Target first, then source. The corners fit in a LONG but their distance does not: from kMin
    // to kMax is 4294967295. The reversed pairs give the same distance with a negative sign.
    const LONG rectangles[][2][4] = {
        {{kMin, 0, kMax, 4}, {0, 0, 4, 4}},
        {{0, kMax, 4, kMin}, {0, 0, 4, 4}},
        {{0, 0, 8, 8}, {kMax, 0, kMin, 4}},
        {{0, 0, 8, 8}, {0, kMin, 4, kMax}},
    };
    for (HDC dc : {memoryDc, printer}) {
        for (const auto& r : rectangles) {
            EXPECT_EQ(converter->DDB2DIBStretchDIBits(ToI4(dc), r[0][0], r[0][1], r[0][2], r[0][3],
                                                      ToI4(symbol), r[1][0], r[1][1], r[1][2],
                                                      r[1][3], DIB_RGB_COLORS, SRCCOPY),
                      E_INVALIDARG)
                << r[0][0] << " " << r[0][1] << " " << r[0][2] << " " << r[0][3] << " from "
                << r[1][0] << " " << r[1][1] << " " << r[1][2] << " " << r[1][3];
        }
    }

    // Within the range the symbol is drawn: red where it is not transparent.
    mode->put_PrintColorMode(cmColored);
    HBRUSH ground = CreateSolidBrush(kGround);
    RECT all{0, 0, 8, 8};
    FillRect(memoryDc, &all, ground);
    DeleteObject(ground);
    // The symbol lands on pixels 2 to 5. Target (4, 4) takes symbol pixel (2, 2), which is red;
    // target (2, 2) takes (0, 0), which is transparent and leaves the ground.
    EXPECT_EQ(converter->TransparentBltExt(ToI4(memoryDc), 0, 2, 2, 4, 4, ToI4(symbolDc),
                                           ToI4(symbol), 0, 0, 4, 4, kMagenta),
              S_OK);
    EXPECT_EQ(GetPixel(memoryDc, 4, 4) & 0xFFFFFF, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(memoryDc, 2, 2) & 0xFFFFFF, kGround);

    mode->put_PrintColorMode(before);
    // The original bitmaps go back first, then the contexts are deleted, then the bitmaps. The
    // screen context came from GetDC, so it is released rather than deleted.
    SelectObject(memoryDc, keptMemory);
    SelectObject(symbolDc, keptSymbol);
    DeleteDC(memoryDc);
    DeleteDC(symbolDc);
    DeleteDC(printer);
    DeleteDC(metafile);
    DeleteDC(printerInfo);
    DeleteObject(memory);
    DeleteObject(symbol);
    ReleaseDC(nullptr, screen);
}

TEST_F(ConverterApp, ThePrintColourModeIsOneValueForTheProcess) {
    const auto first = apphost::Create<IPrintColorMode>(CLSID_PrintColorMode);
    const auto second = apphost::Create<IPrintColorMode>(CLSID_PrintColorMode);
    ASSERT_TRUE(first && second);
    LONG before = 0;
    ASSERT_EQ(first->get_PrintColorMode(&before), S_OK);
    // Picks a value that differs from the current one, so the change is visible: 1 becomes 2,
    // anything else becomes 1.
    const LONG other = before == 1 ? 2 : 1;
    EXPECT_EQ(first->put_PrintColorMode(other), S_OK);
    LONG seen = 0;
    EXPECT_EQ(second->get_PrintColorMode(&seen), S_OK);
    EXPECT_EQ(seen, other);
    // The second object is given the value set through the first and reports S_FALSE, no change,
    // which again shows that both share one value.
    EXPECT_EQ(second->put_PrintColorMode(other), S_FALSE);
    // A null out pointer is E_INVALIDARG on this class, whereas the converter's GetWidth answers
    // E_POINTER.
    EXPECT_EQ(first->get_PrintColorMode(nullptr), E_INVALIDARG);
    first->put_PrintColorMode(before);
}

} // namespace
