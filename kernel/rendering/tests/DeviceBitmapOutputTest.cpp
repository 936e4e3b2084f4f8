/*
 * Checks how device bitmaps are turned into packed DIBs, greyed or reduced to a palette, and drawn
 * on screen, printer and metafile DCs. The helpers at the top own the GDI and global-memory
 * handles, so a test that stops at a failed assertion still frees them. The DIB tests pass a
 * Block's handle to a DDBDib function, wrap the returned handle in another Block and compare raw
 * bytes: a 40-byte header, then the colour table if there is one, then rows padded to four bytes.
 * The output tests draw on a 64 x 64 page and read its pixels back.
 */
#include "kernel/rendering/raster/DeviceBitmapOutput.h"

#include "testing/writers/BmpWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// Offset of the colour table in a packed DIB, or of the rows when there is no table: 40 bytes. The
// byte offsets in the tests below build on it.
constexpr DWORD kHeader = sizeof(BITMAPINFOHEADER);

// A movable block holding the given bytes; freed by the test through Block.
struct Block {
    HGLOBAL handle = nullptr;
    // Takes over the handle, which may be null: the destructor skips null, so a failed conversion
    // can be wrapped first and asserted on afterwards.
    explicit Block(HGLOBAL h) : handle(h) {}
    explicit Block(const std::vector<uint8_t>& bytes) : handle(GlobalAlloc(GHND, bytes.size())) {
        std::memcpy(GlobalLock(handle), bytes.data(), bytes.size());
        GlobalUnlock(handle);
    }
    // Not copyable, since two copies would both free the same handle.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
        if (handle) {
            GlobalFree(handle);
        }
    }
    // Copies the whole block, as long as GlobalSize reports, so the caller can keep the bytes
    // after the unlock. The handle must not be null; the tests assert that before they call this
    // or Header.
    std::vector<uint8_t> Bytes() const {
        const auto* p = static_cast<const uint8_t*>(GlobalLock(handle));
        std::vector<uint8_t> bytes(p, p + GlobalSize(handle));
        GlobalUnlock(handle);
        return bytes;
    }
    BITMAPINFOHEADER Header() const {
        BITMAPINFOHEADER h{};
        // Copied out rather than cast, because Bytes returns a temporary vector that is gone after
        // this statement.
        std::memcpy(&h, Bytes().data(), kHeader);
        return h;
    }
};

// A device bitmap compatible with the screen, painted from top-down 0x00RRGGBB pixels.
class DeviceBitmap {
public:
    DeviceBitmap(int width, int height, const std::vector<uint32_t>& pixels) {
        HDC screen = GetDC(nullptr);
        // Made from the screen DC, not the memory DC: a new memory DC holds a 1 x 1 monochrome
        // bitmap, and a bitmap compatible with that would lose the colours.
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, m_bitmap);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                // The pixel value has red in its high byte while a COLORREF has red in its low
                // byte, so the channels are taken apart and put together again through RGB.
                // 0xFF0000 becomes RGB(255, 0, 0).
                SetPixel(dc, x, y, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
            }
        }
        // The bitmap has to leave this DC before the tests use it: GDI selects a bitmap into one
        // DC at a time, and GetDIBits wants it selected into none.
        SelectObject(dc, old);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    ~DeviceBitmap() { DeleteObject(m_bitmap); }
    DeviceBitmap(const DeviceBitmap&) = delete;
    DeviceBitmap& operator=(const DeviceBitmap&) = delete;
    HBITMAP Get() const { return m_bitmap; }

private:
    HBITMAP m_bitmap = nullptr;
};

// A 64 x 64 picture of more than 256 colours: red across, green down, blue mixed.
std::vector<uint32_t> Gradient(int side) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A side of 64 is the limit for this factor: 63 * 4 = 252 still fits a channel, 64 * 4
            // = 256 would spill into the next one. Red and green alone tell the pixels apart, so
            // side 64 gives 4096 different colours.
            const uint32_t r = x * 4;
            const uint32_t g = y * 4;
            const uint32_t b = (x * y) & 0xFF;
            pixels.push_back((r << 16) | (g << 8) | b);
        }
    }
    return pixels;
}

// Owns a 64 x 64 page DC, the size of the Gradient picture, so a drawing at scale 1 covers the
// page and can be compared pixel by pixel.
struct PageDc {
    HDC dc;
    PageDc(platform::gdi::PageKind kind, int ppi, int bits = 32)
        : dc(platform::gdi::CreatePageDC(kind, 64, 64, ppi, bits)) {}
    ~PageDc() { DeleteDC(dc); }
    PageDc(const PageDc&) = delete;
    PageDc& operator=(const PageDc&) = delete;
};

std::vector<uint32_t> PagePixels(HDC dc) {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    // EXPECT and not ASSERT, because the fatal form returns without a value and works only in void
    // functions. After a failure the caller goes on with whatever was read.
    EXPECT_TRUE(platform::gdi::ReadSurface(dc, w, h, pixels));
    return pixels;
}

} // namespace

// The metafile shows the plain ratio to 96 ppi, 600 / 96 = 6.25. The printer at the same 600 ppi
// answers 3.125, which is 300 / 96, while at 192 ppi it keeps its full 192 / 96 = 2.
TEST(DeviceBitmapOutput, DeviceScaleIsLimitedForPrintersOnly) {
    struct Case {
        platform::gdi::PageKind kind;
        int ppi;
        double scale;
        bool printer;
    } cases[] = {
        {platform::gdi::PageKind::Printer, 600, 3.125, true},
        {platform::gdi::PageKind::Printer, 192, 2.0, true},
        {platform::gdi::PageKind::Metafile, 600, 6.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ppi);
        CDeviceBitmapOutput output;
        PageDc page(c.kind, c.ppi);
        EXPECT_DOUBLE_EQ(output.GetDeviceScale(page.dc), c.scale);
        EXPECT_EQ(output.IsPrinter(page.dc), c.printer);
    }
}

// The memory DC is compatible with the screen and still must count as none of the three kinds, as
// must a null DC. The screen DC came from GetDC and goes back with ReleaseDC; the memory DC was
// created and is deleted.
TEST(DeviceBitmapOutput, TellsScreenMetafileAndPrinterApart) {
    CDeviceBitmapOutput output;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    PageDc printer(platform::gdi::PageKind::Printer, 300);
    PageDc metafile(platform::gdi::PageKind::Metafile, 96);
    struct Case {
        HDC dc;
        bool screen, metafile, printer;
    } cases[] = {{screen, true, false, false},
                 {memory, false, false, false},
                 {printer.dc, false, false, true},
                 {metafile.dc, false, true, false},
                 {nullptr, false, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(output.IsScreen(c.dc), c.screen);
        EXPECT_EQ(output.IsMetafile(c.dc), c.metafile);
        EXPECT_EQ(output.IsPrinter(c.dc), c.printer);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Each case draws the same gradient one to one on a fresh page with a fresh output, so no mode
// carries over. The flags select which checks apply; a case with none of them set is still held to
// its IsGrey answer and, on a 1-bit device, to two colours.
TEST(DeviceBitmapOutput, ColourModesDecideGreyAndPalette) {
    const std::vector<uint32_t> source = Gradient(64);
    DeviceBitmap bitmap(64, 64, source);
    struct Case {
        const char* name;
        int32_t mode;
        int deviceBits;
        bool grey;
        bool exact;   // every pixel as drawn
        bool reduced; // at most 256 colours, each near its source pixel
    } cases[] = {
        {"automatic, colour printer", CDeviceBitmapOutput::kAutomatic, 32, false, true, false},
        {"automatic, monochrome printer", CDeviceBitmapOutput::kAutomatic, 1, true, false, false},
        {"full colour, monochrome printer", CDeviceBitmapOutput::kFullColour, 1, false, false,
         false},
        {"grey, colour printer", CDeviceBitmapOutput::kGrey, 32, true, false, false},
        {"256 colours, colour printer", CDeviceBitmapOutput::k256Colours, 32, false, false, true},
        {"full colour, colour printer", CDeviceBitmapOutput::kFullColour, 32, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceBitmapOutput output;
        output.SetColourMode(c.mode);
        PageDc page(platform::gdi::PageKind::Printer, 600, c.deviceBits);
        ASSERT_EQ(output.DrawBitmap(page.dc, RECT{0, 0, 64, 64}, bitmap.Get(), RECT{0, 0, 64, 64}),
                  0);
        // Asked after the drawing, because in automatic mode the answer depends on the page: grey
        // for the 1-bit printer, not grey for the 32-bit one.
        EXPECT_EQ(output.IsGrey(), c.grey);
        const std::vector<uint32_t> drawn = PagePixels(page.dc);
        std::set<uint32_t> colours(drawn.begin(), drawn.end());
        if (c.exact) {
            EXPECT_EQ(drawn, source);
        }
        if (c.mode == CDeviceBitmapOutput::kGrey) {
            for (uint32_t p : drawn) {
                // The fatal form ends the test at the first coloured pixel instead of reporting up
                // to 4096 of them.
                ASSERT_TRUE(((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF));
            }
            // (77 * 4 + 151 * 4 + 28 * 1) >> 8 for the pixel (1, 1): red 4, green 4, blue 1.
            EXPECT_EQ(drawn[65] & 0xFF, (77u * 4 + 151u * 4 + 28u * 1) >> 8);
        }
        if (c.reduced) {
            EXPECT_LE(colours.size(), 256u);
            // The lower bound catches a palette that collapsed to a few colours, which the upper
            // bound alone would let pass.
            EXPECT_GT(colours.size(), 64u);
            int64_t error = 0;
            for (size_t i = 0; i < drawn.size(); ++i) {
                for (int shift : {0, 8, 16}) {
                    // Both channels become int before the subtraction; as unsigned values a
                    // negative difference would wrap to a huge number.
                    error += std::abs(static_cast<int>((drawn[i] >> shift) & 0xFF) -
                                      static_cast<int>((source[i] >> shift) & 0xFF));
                }
            }
            // The divisor is 64 * 64 * 3 = 12288 channel values, so the summed error has to stay
            // below 16 * 12288 = 196608.
            EXPECT_LT(error / static_cast<int64_t>(drawn.size() * 3), 16) << "mean channel error";
        }
        if (c.deviceBits == 1) {
            // Holds for the automatic and the full-colour case alike: whatever the output sends, a
            // 1-bit page can show two colours at most.
            EXPECT_LE(colours.size(), 2u);
        }
    }
}

// Drawing functions report a missing DC, bitmap or DIB through their return code, while a function
// that returns a DIB answers with a null handle.
TEST(DeviceBitmapOutput, MissingHandlesAnswerTheirCodes) {
    CDeviceBitmapOutput output;
    DeviceBitmap bitmap(2, 2, {0, 0, 0, 0});
    PageDc page(platform::gdi::PageKind::Printer, 96);
    const RECT r{0, 0, 2, 2};
    EXPECT_EQ(output.DrawBitmap(nullptr, r, bitmap.Get(), r), DDBDib::kMissingHandle);
    EXPECT_EQ(output.DrawBitmap(page.dc, r, nullptr, r), DDBDib::kMissingHandle);
    EXPECT_EQ(DDBDib::StretchDib(page.dc, r, nullptr, r, DIB_RGB_COLORS, SRCCOPY),
              DDBDib::kMissingHandle);
    EXPECT_EQ(DDBDib::BitmapToDib(nullptr, nullptr, BI_RGB), nullptr);
}

// Two pixels take 6 bytes and are padded to 8, so two rows make 16 bytes and the block 40 + 16 =
// 56. The whole block is compared, padding included, so padding bytes have to be zero.
TEST(DeviceBitmapDib, BitmapBecomesABottomUp24BitDib) {
    // Top-down: row 0 red, blue; row 1 green, white.
    DeviceBitmap bitmap(2, 2, {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF});
    Block dib(DDBDib::BitmapToDib(bitmap.Get(), nullptr, BI_RGB));
    ASSERT_NE(dib.handle, nullptr);
    const std::vector<uint8_t> expected = {
        40,   0,    0,    0,    2,    0,    0,  0,
        2,    0,    0,    0,    1,    0,    24, 0, // size, width, height, planes, bits
        0,    0,    0,    0,    16,   0,    0,  0, // no compression, 16 bytes of rows
        0x89, 0x0B, 0,    0,    0x89, 0x0B, 0,  0, // 2953 pixels per metre
        0,    0,    0,    0,    0,    0,    0,  0, // no colour table
        0,    0xFF, 0,    0xFF, 0xFF, 0xFF, 0,  0, // bottom row first: green, white
        0,    0,    0xFF, 0xFF, 0,    0,    0,  0, // then red, blue (B, G, R)
    };
    EXPECT_EQ(dib.Bytes(), expected);
    EXPECT_EQ(DDBDib::GetBitCount(dib.handle), 24);
}

// The size of uncompressed rows follows from width and bit count, but that of compressed rows does
// not. Without a size for the image the conversion has to give null, not a block of guessed
// length.
TEST(DeviceBitmapDib, CompressedRequestWithoutImageSizeGivesNull) {
    DeviceBitmap bitmap(4, 4, std::vector<uint32_t>(16, 0x123456));
    for (DWORD compression : {BI_RLE8, BI_RLE4, BI_BITFIELDS}) {
        EXPECT_EQ(DDBDib::BitmapToDib(bitmap.Get(), nullptr, compression), nullptr) << compression;
    }
}

TEST(DeviceBitmapDib, GreyOfTrueColourAndOfAColourTable) {
    // 24 bits: 2 x 1 pixels (200, 100, 50) and (0, 0, 255).
    Block colour(fixtures::PackedDibBytes(2, 1, {0xC86432, 0x0000FF}, 24));
    // The source stays owned by its own Block: the conversion returns a new handle and both are
    // freed separately.
    Block grey(DDBDib::DibToGrey(colour.handle));
    ASSERT_NE(grey.handle, nullptr);
    const BITMAPINFOHEADER h = grey.Header();
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    // Two one-byte pixels, padded to a row of four bytes.
    EXPECT_EQ(h.biSizeImage, 4u);
    EXPECT_EQ(h.biXPelsPerMeter, 2953);
    const std::vector<uint8_t> bytes = grey.Bytes();
    // Table entries are stored as blue, green, red and a reserved byte, so offset 0 of entry 77 is
    // its blue and offset 2 its red.
    EXPECT_EQ(bytes[kHeader + 4 * 77], 77); // ramp entry 77 = (77, 77, 77)
    EXPECT_EQ(bytes[kHeader + 4 * 77 + 2], 77);
    const size_t rows = kHeader + 1024;
    // (15400 + 15100 + 1400) >> 8 = 31900 >> 8 = 124. The pure blue pixel after it gives 7140 >> 8
    // = 27.
    EXPECT_EQ(bytes[rows], (77 * 200 + 151 * 100 + 28 * 50) >> 8);
    EXPECT_EQ(bytes[rows + 1], (28 * 255) >> 8);

    // The 8-bit DIB made above, its table turned to colours again: the copy has grey entries.
    std::vector<uint8_t> tabled = bytes;
    tabled[kHeader + 4 * 5] = 255; // entry 5: blue 255, green 5, red 5
    Block palettised(tabled);
    Block greyTable(DDBDib::DibToGrey(palettised.handle));
    ASSERT_NE(greyTable.handle, nullptr);
    const std::vector<uint8_t> out = greyTable.Bytes();
    // (385 + 755 + 7140) >> 8 = 8280 >> 8 = 32. With a colour table only the entries are greyed;
    // the row bytes are indexes into it and must come out unchanged, which the last check
    // compares.
    const uint8_t g = static_cast<uint8_t>((77 * 5 + 151 * 5 + 28 * 255) >> 8);
    EXPECT_EQ(out[kHeader + 4 * 5], g);
    EXPECT_EQ(out[kHeader + 4 * 5 + 1], g);
    EXPECT_EQ(out[kHeader + 4 * 5 + 2], g);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + rows, out.end()),
              std::vector<uint8_t>(bytes.begin() + rows, bytes.end()));
}

// The second argument of ReduceColours is a bit count, so 2 asks for 4 entries. Pure red comes
// back as 248 because the palette keeps the upper five bits of a channel: 255 & 0xF8 = 248.
TEST(DeviceBitmapDib, PopularColoursFillThePaletteOnceEachInCountOrder) {
    // Five black, three red, one blue pixel; four entries from the histogram.
    std::vector<uint32_t> pixels(5, 0x000000);
    pixels.insert(pixels.end(), 3, 0xFF0000);
    pixels.push_back(0x0000FF);
    Block dib(fixtures::PackedDibBytes(9, 1, pixels, 24));
    Block reduced(DDBDib::ReduceColours(dib.handle, 2, 0));
    ASSERT_NE(reduced.handle, nullptr);
    const std::vector<uint8_t> bytes = reduced.Bytes();
    const BITMAPINFOHEADER h = reduced.Header();
    EXPECT_EQ(h.biSizeImage, 12u); // ((9 + 3) / 4) * 4 * 1
    const uint8_t* table = bytes.data() + kHeader;
    // (blue, green, red): black, red (248), blue (248); no fourth colour, so no fourth entry
    // (a chosen colour is not chosen again, or the blue pixel would lose its entry to a
    // second black one).
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 248, 0, 248, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(table, table + 16), expected);
    // The rows start 1024 bytes after the table's start even though four entries were asked for:
    // the table has room for 256 entries and each pixel takes a whole byte.
    const uint8_t* rows = table + 1024;
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 9),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 1, 1, 2}));
}

// Fixes the result of two ties, one between equal counts and one between equal distances. Red is
// 255 away in its own channel and 248 in one other from both entries, so it takes index 0, the
// same as blue.
TEST(DeviceBitmapDib, PopularColoursOfEqualCountGoInCellOrder) {
    // Red, green and blue twice each, two entries: blue's cell comes first, then green's; red
    // is as near to both and takes the first.
    Block dib(fixtures::PackedDibBytes(
        6, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF}, 24));
    Block reduced(DDBDib::ReduceColours(dib.handle, 1, 0));
    ASSERT_NE(reduced.handle, nullptr);
    const std::vector<uint8_t> bytes = reduced.Bytes();
    const uint8_t* table = bytes.data() + kHeader;
    EXPECT_EQ(std::vector<uint8_t>(table, table + 8),
              (std::vector<uint8_t>{248, 0, 0, 0, 0, 248, 0, 0}));
    const uint8_t* rows = table + 1024;
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 6), (std::vector<uint8_t>{0, 1, 0, 0, 1, 0}));
}

// Both colours occur twice, so the cut falls between them, and the table order comes from the
// position of the parts, not from which colour was seen first: the red pixel leads the row but
// gets index 1.
TEST(DeviceBitmapDib, MedianCutSplitsAtTheMedianSlice) {
    Block dib(fixtures::PackedDibBytes(4, 1, {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF}, 24));
    Block reduced(DDBDib::ReduceColours(dib.handle, 1, DDBDib::kMedianCut));
    ASSERT_NE(reduced.handle, nullptr);
    const std::vector<uint8_t> bytes = reduced.Bytes();
    const uint8_t* table = bytes.data() + kHeader;
    // Lower part first: red 0 holds the blue pixels, then the red ones.
    EXPECT_EQ(std::vector<uint8_t>(table, table + 8),
              (std::vector<uint8_t>{248, 0, 0, 0, 0, 0, 248, 0}));
    const uint8_t* rows = table + 1024;
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
}

TEST(DeviceBitmapDib, MedianCutSplitsEachPartAlongItsOwnLongestSide) {
    // Red, black, yellow, blue, green: the first cut parts red 0 from the rest, each part is
    // then cut along green; black and blue share a box and give its mean. The pixels come in
    // an order that mixes the parts, so each cut has to sort the colours it was handed.
    Block dib(
        fixtures::PackedDibBytes(5, 1, {0xF80000, 0x000000, 0xF8F800, 0x0000F8, 0x00F800}, 24));
    Block reduced(DDBDib::ReduceColours(dib.handle, 2, DDBDib::kMedianCut));
    ASSERT_NE(reduced.handle, nullptr);
    const std::vector<uint8_t> bytes = reduced.Bytes();
    const uint8_t* table = bytes.data() + kHeader;
    // The shared box holds blue 0 and 248. In steps of 8 that is 0 and 31, whose mean rounds down
    // to 15, and 15 * 8 = 120. That box's part was as long along blue as along green before its
    // cut, and these entries need the tie to go to green.
    EXPECT_EQ(std::vector<uint8_t>(table, table + 16),
              (std::vector<uint8_t>{120, 0, 0, 0, 0, 248, 0, 0, 0, 0, 248, 0, 0, 248, 248, 0}));
    const uint8_t* rows = table + 1024;
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 5), (std::vector<uint8_t>{2, 0, 3, 0, 1}));
}

// Grey covers 2 of 12 columns, so black and white with 40 pixels each outnumber its 16 and take
// the two entries. Grey 128 is 128 away from black and at most 127 from white, hence index 1
// throughout without dithering. With it, the error of a pixel drawn too bright darkens its
// neighbours until some turn black.
TEST(DeviceBitmapDib, DitheringSpreadsTheErrorOverGrey) {
    // Five black, two mid-grey and five white columns: black and white fill the palette.
    std::vector<uint32_t> row(5, 0x000000);
    row.insert(row.end(), 2, 0x808080);
    row.insert(row.end(), 5, 0xFFFFFF);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 8; ++y) {
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Block dib(fixtures::PackedDibBytes(12, 8, pixels, 24));
    std::set<uint8_t> plain;
    std::set<uint8_t> dithered;
    for (int flags : {0, DDBDib::kDither}) {
        Block reduced(DDBDib::ReduceColours(dib.handle, 1, flags));
        ASSERT_NE(reduced.handle, nullptr);
        const std::vector<uint8_t> bytes = reduced.Bytes();
        const uint8_t* rows = bytes.data() + kHeader + 1024;
        for (int y = 0; y < 8; ++y) {
            // Only the two grey columns are looked at. A row of 12 one-byte pixels needs no
            // padding, so y * 12 is its start.
            for (int x = 5; x < 7; ++x) {
                (flags ? dithered : plain).insert(rows[y * 12 + x]);
            }
        }
    }
    EXPECT_EQ(plain, (std::set<uint8_t>{1})) << "mid-grey is nearer to white";
    EXPECT_EQ(dithered, (std::set<uint8_t>{0, 1}));
}

TEST(DeviceBitmapDib, DamagedOrUnsupportedDibsGiveNull) {
    // 40 bytes of header and two rows of 9 bytes padded to 12, 64 bytes in all. Each case damages
    // one thing in a copy of it, so a null result can be put down to that one field.
    const std::vector<uint8_t> good =
        fixtures::PackedDibBytes(3, 2, std::vector<uint32_t>(6, 0x336699), 24);
    // The patch overwrites little-endian header bytes at the offset; a truncate of 0 keeps the
    // full length. The claimed header size, for example, is 0xFFFF = 65535 in a block of 64 bytes,
    // and the colour count 0x0101 is 257.
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> patch;
        size_t truncate;
    } cases[] = {
        {"rows cut short", 0, {}, good.size() - 1},
        {"header cut short", 0, {}, 20},
        {"header size beyond the block", 0, {0xFF, 0xFF, 0, 0}, 0},
        {"zero width", 4, {0, 0, 0, 0}, 0},
        {"negative width", 4, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"huge height", 8, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
        {"compressed", 16, {1, 0, 0, 0}, 0},
        {"12 bits per pixel", 14, {12, 0}, 0},
        {"colour table larger than 256", 32, {0x01, 0x01, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<long>(c.offset));
        if (c.truncate) {
            bytes.resize(c.truncate);
        }
        Block dib(bytes);
        EXPECT_EQ(DDBDib::DibToGrey(dib.handle), nullptr);
        // Eight bits is a count the function accepts, and both options are switched on, so the
        // refusal has to come from the DIB and not from the arguments.
        EXPECT_EQ(DDBDib::ReduceColours(dib.handle, 8, DDBDib::kDither | DDBDib::kMedianCut),
                  nullptr);
        EXPECT_EQ(DDBDib::ReduceTo8Bit(dib.handle, false), nullptr);
        PageDc page(platform::gdi::PageKind::Printer, 96);
        // Only a result other than 0 is asked for, not a certain code, since the cases fail for
        // different reasons.
        EXPECT_NE(DDBDib::StretchDib(page.dc, RECT{0, 0, 3, 2}, dib.handle, RECT{0, 0, 3, 2},
                                     DIB_RGB_COLORS, SRCCOPY),
                  0);
    }
    // Here the DIB is sound and the bit count is wrong: 0 bits leave no palette to choose from,
    // and 9 bits would mean 512 entries, more than a one-byte pixel can index.
    Block dib(good);
    EXPECT_EQ(DDBDib::ReduceColours(dib.handle, 0, 0), nullptr);
    EXPECT_EQ(DDBDib::ReduceColours(dib.handle, 9, 0), nullptr);
    Block grey(DDBDib::DibToGrey(dib.handle));
    EXPECT_EQ(DDBDib::ReduceTo8Bit(grey.handle, false), nullptr) << "only 24-bit DIBs are reduced";
}
