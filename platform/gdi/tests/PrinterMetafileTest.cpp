// Printers that write PNG pages, metafiles written and played back, and saved context states.

#include "platform/base/Environment.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"
#include "platform/image/Image.h"
#include "testing/MetafileReader.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies each byte into one UTF-16 unit without decoding it, so the text has to be ASCII.
std::u16string Wide(const std::string& text) {
    return {text.begin(), text.end()};
}

// A registry of its own in a scratch folder, with two small printers: "Small-300" and one that
// refuses documents and bitmaps above 100 pixels.
class PrinterTest : public ::testing::Test {
protected:
    // The variable is redirected before the first ConfigurePrinter, so that both printers go into
    // the scratch registry and not the one the process started with. If an assertion here fails,
    // googletest skips the test body but still runs TearDown, which puts the variable back.
    void SetUp() override {
        m_previous = platform::base::ReadEnvironment("CARTAVION_REGISTRY_DIR");
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", m_folder.File("registry"));
        platform::gdi::PrinterSettings small;
        small.pixelsPerInch = 300;
        small.width = 40;
        small.height = 60;
        small.widthMillimetres = 3;
        small.heightMillimetres = 5;
        small.physicalWidth = 44;
        small.physicalHeight = 64;
        small.outputFolder = Wide(m_folder.Path());
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"Small-300", small));
        platform::gdi::PrinterSettings failing = small;
        failing.refuseStartDoc = true;
        // The limit counts pixels: a bitmap of 10 x 10 = 100 is still accepted, one of 10 x 11 =
        // 110 is refused.
        failing.maxBitmapPixels = 100;
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"Failing", failing));
    }
    // An empty optional means the variable did not exist, which differs from existing with an
    // empty value, so it is cleared in that case.
    void TearDown() override {
        if (m_previous) {
            platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", *m_previous);
        } else {
            platform::base::ClearEnvironment("CARTAVION_REGISTRY_DIR");
        }
    }

    ScratchFolder m_folder{"gdi-printer"};
    std::optional<std::string> m_previous;
};

TEST_F(PrinterTest, NamedPrinterReportsItsPageAndWritesEachEndedPageAsPng) {
    HDC dc = CreateDCW(nullptr, u"Small-300", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 40);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 60);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 3);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 5);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 44);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 64);

    DOCINFOW info{sizeof(DOCINFOW), u"map", nullptr, nullptr, 0};
    EXPECT_EQ(StartPage(dc), SP_ERROR); // no document yet
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT box{10, 20, 30, 40};
    // The right and bottom edges are left out, so red covers columns 10 to 29 and rows 20 to 39.
    // Pixel (10, 20) below is its first corner and (9, 20) the neighbour just outside.
    FillRect(dc, &box, red);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0); // ends the open second page too
    DeleteObject(red);
    DeleteDC(dc);

    platform::image::Image first;
    ASSERT_TRUE(first.Load(m_folder.File("map-1.png"), platform::image::ImageFormat::Png));
    EXPECT_EQ(first.Width(), 40);
    EXPECT_EQ(first.Height(), 60);
    // Image::Pixel has red in the high byte, 0xRRGGBB, whereas a COLORREF holds it in the low
    // byte: the fill colour RGB(255, 0, 0) is 0x0000FF as a number.
    EXPECT_EQ(first.Pixel(10, 20), 0xFF0000u);
    EXPECT_EQ(first.Pixel(9, 20), 0xFFFFFFu);
    platform::image::Image second;
    ASSERT_TRUE(second.Load(m_folder.File("map-2.png"), platform::image::ImageFormat::Png));
    EXPECT_EQ(second.Pixel(10, 20), 0xFFFFFFu); // each page starts white
}

TEST_F(PrinterTest, AbortedDocumentLeavesNoFileAndRefusalsAreReported) {
    HDC dc = CreateDCW(nullptr, u"Small-300", nullptr, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"gone", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("gone-1.png")));
    // The document name becomes the start of a file name in the output folder, so one that is
    // empty or holds a slash or backslash is refused.
    for (const char16_t* name : {u"", u"../up", u"a\\b"}) {
        DOCINFOW bad{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        EXPECT_EQ(StartDocW(dc, &bad), SP_ERROR);
    }
    DeleteDC(dc);

    HDC failing = CreateDCW(nullptr, u"Failing", nullptr, nullptr);
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(StartDocW(failing, &info), SP_ERROR);
    // The bitmaps are asked of a memory context, so CreateCompatibleDC has to hand on the limit of
    // the printer it was made from.
    HDC memory = CreateCompatibleDC(failing);
    EXPECT_EQ(CreateCompatibleBitmap(memory, 10, 11), nullptr);
    HBITMAP fits = CreateCompatibleBitmap(memory, 10, 10);
    EXPECT_NE(fits, nullptr);
    DeleteObject(fits);
    DeleteDC(memory);
    DeleteDC(failing);

    EXPECT_EQ(CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(PrinterTest, DefaultPrinterComesThroughTheProfile) {
    char16_t buffer[64];
    // With no default printer set, the call gives its fallback text. The second call has an empty
    // fallback, so a name in the buffer must come from the default printer. The answer holds
    // printer, driver and port, split by commas.
    GetProfileStringW(u"windows", u"device", u"none", buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"none");
    ASSERT_TRUE(platform::gdi::SetDefaultPrinter(u"Small-300"));
    GetProfileStringW(u"windows", u"device", u"", buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"Small-300,winspool,FILE:");
}

TEST_F(PrinterTest, PrintersAreListedAndOpenedByName) {
    ASSERT_TRUE(platform::gdi::SetDefaultPrinter(u"Small-300"));
    DWORD needed = 0;
    DWORD returned = 0;
    // The first call has no buffer and fails, but leaves the size in bytes in needed; the second
    // call fills a buffer of that size.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 2U);
    const auto* five = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    EXPECT_EQ(std::u16string(five[0].pPrinterName), u"Failing");
    EXPECT_EQ(std::u16string(five[1].pPrinterName), u"Small-300");
    EXPECT_NE(five[1].Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0U);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(u"Small-300", &printer, nullptr));
    // The result is ignored, as this call is made only to get needed. The assign after it may move
    // the buffer, so five must not be used from there on.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
    const auto* two = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(std::u16string(two->pPrinterName), u"Small-300");
    EXPECT_TRUE(ClosePrinter(printer));
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_FALSE(OpenPrinterW(u"Nobody", &printer, nullptr));
}

TEST(SavedContextState, RestoreBringsBackClipAndAttributes) {
    HDC dc = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 20, 20, 96);
    SetTextColor(dc, RGB(1, 2, 3));
    // SaveDC returns the depth after the push. Level 1 holds the unclipped 20 x 20 page and colour
    // (1, 2, 3); level 2 will hold the clip (2, 2)-(5, 5) and colour (9, 9, 9).
    const int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    IntersectClipRect(dc, 2, 2, 5, 5);
    SetTextColor(dc, RGB(9, 9, 9));
    EXPECT_EQ(SaveDC(dc), 2);
    SelectClipRgn(dc, nullptr);
    // A negative number counts back from the newest state, so -1 takes level 2; a positive one, as
    // below, names the level itself. A restored level leaves the stack, which is why the last
    // RestoreDC fails.
    ASSERT_TRUE(RestoreDC(dc, -1));
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 5); // the clip of level 2
    ASSERT_TRUE(RestoreDC(dc, level));
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_FALSE(RestoreDC(dc, -1)); // nothing left
    DeleteDC(dc);
}

// Draws a red square at (2, 2)-(6, 6) on a page clipped to (0, 0)-(10, 8), with a comment.
void DrawSample(HDC dc) {
    // The clip sets the bounds the metafile reports: right edge 10 is stored as the inclusive 9.
    // The comment is written before the fill so that it is the first record a reader meets.
    IntersectClipRect(dc, 0, 0, 10, 8);
    const BYTE text[] = {'p', 'a', 't', 'h'};
    // The array has no terminating zero, so sizeof text is 4 and a reader gets exactly these
    // letters. A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(GdiComment(dc, sizeof text, text));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT box{2, 2, 6, 6};
    FillRect(dc, &box, red);
    DeleteObject(red);
}

TEST(Metafiles, EnhancedMetafileHoldsFrameCommentPictureAndPlaysBack) {
    ScratchFolder folder("gdi-emf");
    const std::u16string path = Wide(folder.File("out.emf"));
    HDC screen = GetDC(nullptr);
    // The frame is in hundredths of a millimetre, here 10 x 8 mm, and is kept apart from the
    // bounds, which are in device pixels.
    const RECT frame{0, 0, 1000, 800};
    HDC dc = CreateEnhMetaFileW(screen, path.c_str(), &frame, u"sample");
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), OBJ_ENHMETADC);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    DrawSample(dc);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);

    const fixtures::MetafileContents read = fixtures::ReadMetafileFile(folder.File("out.emf"));
    ASSERT_TRUE(read.valid);
    EXPECT_TRUE(read.enhanced);
    EXPECT_EQ(read.frame[2], 1000);
    EXPECT_EQ(read.frame[3], 800);
    EXPECT_EQ(read.bounds[2], 9); // the clip extent, inclusive
    ASSERT_FALSE(read.records.empty());
    EXPECT_EQ(read.records[0].type, EMR_GDICOMMENT);
    EXPECT_EQ(read.firstComment, "path");

    HDC target = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 20, 16, 96);
    const RECT whole{0, 0, 20, 16}; // twice the picture's size
    ASSERT_TRUE(PlayEnhMetaFile(target, emf, &whole));
    // The 10 x 8 bounds are stretched to 20 x 16, a factor of two, so the square (2, 2)-(6, 6)
    // lands on (4, 4)-(12, 12): 4 and 11 are red, 13 is white.
    EXPECT_EQ(GetPixel(target, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target, 11, 11), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target, 13, 13), RGB(255, 255, 255));
    DeleteDC(target);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

// The picture record of a metafile written here, damaged field by field: each damage is
// refused with ERROR_INVALID_DATA before a byte outside the record is read; the bytes as
// written play.
TEST(Metafiles, ADamagedPictureRecordIsRefused) {
    HDC memory = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    DrawSample(memory);
    HENHMETAFILE emf = CloseEnhMetaFile(memory);
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    ASSERT_EQ(GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data()), bytes.size());
    DeleteEnhMetaFile(emf);
    const auto u32 = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    size_t picture = 0;
    // A record starts with its type and its size, four bytes each, and the size leads to the next
    // record. Asking for a size of at least 8 keeps the walk moving forward. Offset 0 is the file
    // header, so picture == 0 can stand for not found.
    for (size_t at = 0; at + 8 <= bytes.size() && u32(at + 4) >= 8; at += u32(at + 4)) {
        if (u32(at) == EMR_STRETCHDIBITS) {
            picture = at;
            break;
        }
    }
    ASSERT_GT(picture, 0u);
    // The wrapping cases aim at sums made in 32 bits: offBmi 0xFFFFFFF0 plus a 40-byte header
    // gives 24, which looks as if it lay inside the record. The first case writes the record type
    // over itself and so changes nothing. Field 0x10000 is no offset; it selects the branch that
    // changes the file header.
    const struct {
        const char* what;
        size_t field; // offset inside the record (the header is at 80)
        uint32_t value;
        bool plays;
    } cases[] = {
        {"as written", 0, EMR_STRETCHDIBITS, true},
        {"offBmi wrapping round in 32 bits", 48, 0xFFFFFFF0U, false},
        {"offBmi past the record", 48, 0x00100000U, false},
        {"cbBmi below a header", 52, 12, false},
        {"cbBmi past the record", 52, 0xFFFFFFF0U, false},
        {"offBits wrapping round", 56, 0xFFFFFFFCU, false},
        {"cbBits wrapping round", 60, 0xFFFFFFFCU, false},
        {"cbBits short of the rows", 60, 4, false},
        {"a header size past cbBmi", 80, 124, false},
        {"a width past the bits", 84, 100000, false},
        {"a height past the bits", 88, 0x7FFFFFFF, false},
        {"a colour table past cbBmi", 94, 8, false},
        {"a source height below zero", 44, 0x80000004U, false},
        {"a source wider than the picture", 40, 100000, false},
        {"a destination far out of range", 24, 0x7FFFFFF0U, true},
        {"a frame of the largest values", 0x10000, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        // The bit count at 94 is a 16-bit field; writing four bytes would also change
        // biCompression at 96 and damage two fields at once.
        if (c.field == 94) {
            const uint16_t depth = 8;
            std::memcpy(damaged.data() + picture + c.field, &depth, sizeof depth);
        } else if (c.field == 0x10000) {
            // The header's bounds: left and top at the lowest, right and bottom at the highest.
            for (const auto& [at, value] : {std::pair<size_t, uint32_t>{8, 0x80000000U},
                                            {12, 0x80000000U},
                                            {16, 0x7FFFFFFFU},
                                            {20, 0x7FFFFFFFU}}) {
                // These offsets count from the start of the metafile, not of the picture record.
                // The distance from lowest to highest, 2^32 - 1, does not fit a signed 32-bit
                // integer, yet playing has to succeed.
                std::memcpy(damaged.data() + at, &value, sizeof value);
            }
        } else {
            std::memcpy(damaged.data() + picture + c.field, &c.value, sizeof c.value);
        }
        // Loading accepts the damaged bytes too; the refusal is expected from PlayEnhMetaFile.
        HENHMETAFILE played = SetEnhMetaFileBits(static_cast<UINT>(damaged.size()), damaged.data());
        ASSERT_NE(played, nullptr);
        HDC target = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 20, 16, 96);
        const RECT whole{0, 0, 20, 16};
        // Cleared so that an error code left by an earlier case cannot satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(PlayEnhMetaFile(target, played, &whole) != FALSE, c.plays);
        if (!c.plays) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        }
        DeleteDC(target);
        DeleteEnhMetaFile(played);
    }
    EXPECT_EQ(SetEnhMetaFileBits(0, bytes.data()), nullptr);
    EXPECT_EQ(SetEnhMetaFileBits(4, nullptr), nullptr);
}

TEST(Metafiles, WindowsMetafileBeginsWithTheCommentAndMemoryMetafilesKeepTheirBytes) {
    ScratchFolder folder("gdi-wmf");
    const std::u16string path = Wide(folder.File("out.wmf"));
    HDC dc = CreateMetaFileW(path.c_str());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), OBJ_METADC);
    DrawSample(dc);
    HMETAFILE wmf = CloseMetaFile(dc);
    ASSERT_NE(wmf, nullptr);
    const fixtures::MetafileContents read = fixtures::ReadMetafileFile(folder.File("out.wmf"));
    ASSERT_TRUE(read.valid);
    EXPECT_FALSE(read.enhanced);
    ASSERT_FALSE(read.records.empty());
    EXPECT_EQ(read.records[0].type, META_ESCAPE);
    EXPECT_EQ(read.firstComment, "path");
    EXPECT_TRUE(DeleteMetaFile(wmf));

    HDC memory = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    DrawSample(memory);
    HENHMETAFILE emf = CloseEnhMetaFile(memory);
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    std::vector<uint8_t> bytes(size);
    ASSERT_EQ(GetEnhMetaFileBits(emf, size, bytes.data()), size);
    EXPECT_EQ(fixtures::ReadMetafile(bytes).firstComment, "path");
    DeleteEnhMetaFile(emf);

    HDC plain = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 4, 4, 96);
    const BYTE one = 1;
    // A page context does not record, so both metafile calls refuse it, and it still has to be
    // deleted as an ordinary context.
    EXPECT_FALSE(GdiComment(plain, 1, &one));
    EXPECT_EQ(CloseEnhMetaFile(plain), nullptr);
    DeleteDC(plain);
}

} // namespace
