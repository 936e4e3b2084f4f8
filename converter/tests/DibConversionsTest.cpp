/*
 * Checks the DIB conversions on pictures of a few pixels whose results can be worked out by hand.
 * MakeDib and TrueColour build a packed DIB in global memory, a conversion returns a new block or
 * null, and Read decodes that block into a header, a colour table and raw rows for comparison.
 * Rows are stored bottom first and padded to four bytes, so the pixel offsets in the checks count
 * from the bottom row.
 */
#include "converter/tests/ConverterTestSupport.h"

#include "converter/DibConversions.h"

#include <set>

namespace {

using namespace convtest;
using converter::LockedBlock;
using converter::OwnedBlock;

// A decoded copy of a DIB that stays valid after its block is freed. The pixels keep their stored
// order and row padding.
struct Dib {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> table;
    std::vector<uint8_t> pixels;
};

Dib Read(HGLOBAL handle) {
    LockedBlock locked(handle);
    Dib d;
    converter::ReadDibHeader({locked.Data(), locked.Size()}, d.header);
    // The count decides where the pixels start: with 256 entries they begin at 40 + 1024 = 1064,
    // and with no table at 40.
    const uint32_t n = converter::DIBColorCount(d.header);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = locked.Data() + 40 + 4 * i;
        // Table bytes lie as blue, green, red, reserved, which is also the member order of
        // RGBQUAD.
        d.table.push_back({e[0], e[1], e[2], e[3]});
    }
    d.pixels.assign(locked.Data() + 40 + 4 * n, locked.Data() + locked.Size());
    return d;
}

uint32_t Rgb(const RGBQUAD& q) {
    // The reserved byte is dropped, so comparisons see the colour alone.
    return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

// A DIB of the depth with the table (0x00RRGGBB) and the stored rows.
HGLOBAL MakeDib(int width, int height, WORD bits, const std::vector<uint32_t>& table,
                const std::vector<uint8_t>& rows, DWORD compression = BI_RGB) {
    BITMAPINFOHEADER h = converter::NewDibHeader(width, height, bits);
    h.biClrUsed = static_cast<DWORD>(table.size());
    h.biCompression = compression;
    // Compressed rows have no size that follows from width and depth, so the header has to carry
    // the stream's length.
    h.biSizeImage = static_cast<DWORD>(rows.size());
    std::vector<RGBQUAD> quads;
    for (uint32_t c : table) {
        quads.push_back(
            {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0});
    }
    return converter::NewDib(h, quads, rows);
}

// A 24-bit DIB of top-down pixels.
HGLOBAL TrueColour(int width, int height, const std::vector<uint32_t>& pixels) {
    // Rounds the row up to a multiple of four bytes: 3 pixels take 9 bytes and a stride of 12, 5
    // pixels take 15 and a stride of 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            // Turns the top-down input into bottom-up rows: with height 2, y = 0 lands in stored
            // row 1.
            uint8_t* at = rows.data() + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
            at[0] = static_cast<uint8_t>(p);
            at[1] = static_cast<uint8_t>(p >> 8);
            at[2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return MakeDib(width, height, 24, {}, rows);
}

TEST(DibConversions, MedianCutKeepsFewColoursRoundedDownAndBlackForTheRest) {
    OwnedBlock dib(TrueColour(3, 2, {0xFF0307, 0x20C040, 0x0000FF, 0xFF0307, 0x20C040, 0xFF0307}));
    OwnedBlock reduced(converter::ReduceDIBColors(dib.Get(), 8, false, true));
    ASSERT_TRUE(reduced);
    const Dib d = Read(reduced.Get());
    EXPECT_EQ(d.header.biBitCount, 8);
    EXPECT_EQ(d.header.biClrUsed, 256u);
    ASSERT_EQ(d.table.size(), 256u);
    std::multiset<uint32_t> colours;
    for (const RGBQUAD& q : d.table) {
        colours.insert(Rgb(q));
    }
    // Each channel loses its low three bits, so 0xFF0307 becomes 0xF80000. 0x20C040 has none set
    // and stays as it is. The three colours leave 256 - 3 = 253 black entries.
    EXPECT_EQ(colours.count(0xF80000), 1u);
    EXPECT_EQ(colours.count(0x20C040), 1u);
    EXPECT_EQ(colours.count(0x0000F8), 1u);
    EXPECT_EQ(colours.count(0x000000), 253u);
    // Each pixel points at its own colour: the top-left red pixel is in the top row.
    const uint8_t topLeft = d.pixels[4];
    EXPECT_EQ(Rgb(d.table[topLeft]), 0xF80000u);
}

TEST(DibConversions, PopularityRepeatsTheLowestCellOnceColoursRunOut) {
    // Three green pixels (cell 31 x 32), two blue (cell 31): green first, then blue; each
    // chosen cell's count becomes 1, so the lowest such cell (blue's) fills the rest.
    OwnedBlock dib(TrueColour(5, 1, {0x0000FF, 0x00FF00, 0x0000FF, 0x00FF00, 0x00FF00}));
    OwnedBlock reduced(converter::ReduceDIBColors(dib.Get(), 2, false, false));
    ASSERT_TRUE(reduced);
    const Dib d = Read(reduced.Get());
    // Two bits give four colours, entries 0 to 3; entry 4 lies past them and stays black.
    EXPECT_EQ(Rgb(d.table[0]), 0x00F800u);
    EXPECT_EQ(Rgb(d.table[1]), 0x0000F8u);
    EXPECT_EQ(Rgb(d.table[2]), 0x0000F8u);
    EXPECT_EQ(Rgb(d.table[3]), 0x0000F8u);
    EXPECT_EQ(Rgb(d.table[4]), 0u);
    // Blue fills entries 1 to 3 alike, and its pixels take the first of them.
    EXPECT_EQ((std::vector<uint8_t>(d.pixels.begin(), d.pixels.begin() + 5)),
              (std::vector<uint8_t>{1, 0, 1, 0, 0}));
}

TEST(DibConversions, ErrorDiffusionLeavesTheInputAndSpreadsTheRemainder) {
    const std::vector<uint32_t> pixels = {0x808080, 0x808080, 0x808080, 0x808080};
    OwnedBlock dib(TrueColour(4, 1, pixels));
    const Dib before = Read(dib.Get());
    OwnedBlock reduced(converter::ReduceDIBColors(dib.Get(), 0, true, false));
    ASSERT_TRUE(reduced);
    // The diffusion must keep its error outside the caller's block; DitherDIBToMono, tested below,
    // does write into its input.
    EXPECT_EQ(Read(dib.Get()).pixels, before.pixels);
    // 0x80 is a multiple of 8, so dropping the low three bits leaves the grey exact.
    EXPECT_EQ(Rgb(Read(reduced.Get()).table[0]), 0x808080u);
    // Nine bits are more than an indexed DIB here can have, and the call is refused with null.
    EXPECT_EQ(converter::ReduceDIBColors(dib.Get(), 9, true, true), nullptr);
}

TEST(DibConversions, GreyOfPureGreyKeepsItsLevel) {
    OwnedBlock dib(TrueColour(2, 1, {0x808080, 0xFF0000}));
    OwnedBlock grey(converter::GreyDIB(dib.Get()));
    ASSERT_TRUE(grey);
    const Dib d = Read(grey.Get());
    EXPECT_EQ(d.header.biBitCount, 8);
    // The grey table maps each level to itself (200 is 0xC8), so a pixel's index can be read
    // directly as its brightness.
    EXPECT_EQ(Rgb(d.table[200]), 0xC8C8C8u);
    EXPECT_EQ(d.pixels[0], 128);
    // Red weighs 77 of 256: 77 x 255 / 256 is 76 in whole numbers, the same 0x4C that the indexed
    // case below finds in its table.
    EXPECT_EQ(d.pixels[1], 77 * 255 / 256);
    // Indexed DIBs keep their pixels and get a grey table.
    OwnedBlock indexed(MakeDib(1, 1, 8, {0xFF0000, 0x808080}, {1, 0, 0, 0}));
    OwnedBlock greyTable(converter::GreyDIB(indexed.Get()));
    ASSERT_TRUE(greyTable);
    const Dib g = Read(greyTable.Get());
    EXPECT_EQ(Rgb(g.table[0]), 0x4C4C4Cu);
    EXPECT_EQ(Rgb(g.table[1]), 0x808080u);
    EXPECT_EQ(g.pixels[0], 1);
}

TEST(DibConversions, MonoDitherSpreadsTheFirstPixelsError) {
    OwnedBlock dib(TrueColour(2, 1, {0x808080, 0x808080}));
    OwnedBlock mono(converter::DitherDIBToMono(dib.Get()));
    ASSERT_TRUE(mono);
    const Dib d = Read(mono.Get());
    EXPECT_EQ(d.header.biBitCount, 1);
    EXPECT_EQ(Rgb(d.table[0]), 0u);
    // Index 1 is white, so a set bit means a white pixel, and the leftmost pixel is the byte's
    // highest bit.
    EXPECT_EQ(Rgb(d.table[1]), 0xFFFFFFu);
    // White first pixel (luminance 32768); the second, lowered by 47 to 81, is black.
    EXPECT_EQ(d.pixels[0], 0x80);
    const Dib changed = Read(dib.Get());
    // Byte 3 is the second pixel's blue. The dither stores the spread error in the source block,
    // so a caller who needs the original pixels afterwards must copy them first.
    EXPECT_EQ(changed.pixels[3], 128 - 47);
}

TEST(DibConversions, SixteenColourDitherPicksTheStandardColours) {
    // Both pixels are exact standard colours, so no error is carried from the first to the second.
    OwnedBlock dib(TrueColour(2, 1, {0xFF0000, 0x000080}));
    OwnedBlock sixteen(converter::SixteenFromTrueColor(dib.Get()));
    ASSERT_TRUE(sixteen);
    const Dib d = Read(sixteen.Get());
    EXPECT_EQ(d.header.biBitCount, 4);
    EXPECT_EQ(d.header.biClrImportant, 16u);
    EXPECT_EQ(d.pixels[0], 0xC1); // index 12 (red), index 1 (dark blue)
}

TEST(DibConversions, CropAtAnOddColumnShiftsByOneNibble) {
    // One row of 4-bit pixels 1 2 3 4 5 6.
    OwnedBlock dib(MakeDib(6, 1, 4, std::vector<uint32_t>(16, 0), {0x12, 0x34, 0x56, 0}));
    OwnedBlock cropped(converter::CropDIB(dib.Get(), 1, 0, 4, 1));
    ASSERT_TRUE(cropped);
    const Dib d = Read(cropped.Get());
    EXPECT_EQ(d.header.biWidth, 4);
    // The crop takes pixels 2 3 4 5. Starting at an odd column, each output byte joins the low
    // nibble of one source byte to the high nibble of the next.
    EXPECT_EQ(d.pixels[0], 0x23);
    EXPECT_EQ(d.pixels[1], 0x45);
    // Column 4 plus width 4 passes the row's 6 pixels; the rectangle is refused, not clipped.
    EXPECT_EQ(converter::CropDIB(dib.Get(), 4, 0, 4, 1), nullptr);
}

TEST(DibConversions, WideningChainsKeepTheColours) {
    // 1-bit row: pixels 1 0 1 with black and red.
    OwnedBlock dib(MakeDib(3, 1, 1, {0x000000, 0xFF0000}, {0xA0, 0, 0, 0}));
    OwnedBlock wide(converter::WidenDIB1To24(dib.Get()));
    ASSERT_TRUE(wide);
    const Dib d = Read(wide.Get());
    EXPECT_EQ(d.header.biBitCount, 24);
    // 0xA0 is 1010 0000, so the pixels are red, black, red, each written as blue, green, red.
    EXPECT_EQ((std::vector<uint8_t>(d.pixels.begin(), d.pixels.begin() + 9)),
              (std::vector<uint8_t>{0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF}));
    // The temporary owner lives until the end of the full expression, so the 8-bit block is still
    // there while it is narrowed.
    OwnedBlock back(converter::NarrowDIB8To1(OwnedBlock(converter::WidenDIB1To8(dib.Get())).Get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(Read(back.Get()).header.biBitCount, 1);
}

TEST(DibConversions, HalvingTakesEveryOtherPixel) {
    // The values 1 to 8 sit in the blue bytes, so every third byte of a row names its pixel.
    OwnedBlock dib(TrueColour(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
    OwnedBlock half(converter::HalveDIB(dib.Get()));
    ASSERT_TRUE(half);
    const Dib d = Read(half.Get());
    EXPECT_EQ(d.header.biWidth, 2);
    EXPECT_EQ(d.header.biHeight, 1);
    // Memory row 0 is the bottom row: 5 6 7 8 -> 5, 7.
    EXPECT_EQ(d.pixels[0], 5);
    EXPECT_EQ(d.pixels[3], 7);
}

TEST(DibConversions, RleRunsAndDeltasStopAtTheImageEdge) {
    // RLE8, 4 x 2: a run of 9 (cut at 4), end of line, delta beyond the edge, absolute run.
    const std::vector<uint8_t> stream = {9, 7, 0, 0, 0, 2, 200, 0, 0, 3, 1, 2, 3, 0, 0, 1};
    OwnedBlock dib(MakeDib(4, 2, 8, std::vector<uint32_t>(4, 0), stream, BI_RLE8));
    OwnedBlock plain(converter::ExpandRLEDIB(dib.Get()));
    ASSERT_TRUE(plain);
    const Dib d = Read(plain.Get());
    EXPECT_EQ(d.header.biCompression, static_cast<DWORD>(BI_RGB));
    // The cut run fills the first row. The delta moves to column 200, so the three absolute pixels
    // after it fall outside and the second row stays zero.
    EXPECT_EQ((std::vector<uint8_t>(d.pixels.begin(), d.pixels.begin() + 8)),
              (std::vector<uint8_t>{7, 7, 7, 7, 0, 0, 0, 0}));
    // RLE4: a run of 5 alternating nibbles 1 and 2.
    OwnedBlock four(MakeDib(5, 1, 4, std::vector<uint32_t>(16, 0), {5, 0x12, 0, 1}, BI_RLE4));
    OwnedBlock fourPlain(converter::ExpandRLEDIB(four.Get()));
    ASSERT_TRUE(fourPlain);
    const Dib f = Read(fourPlain.Get());
    // Five pixels alternate as 1 2 1 2 1, which leaves the last low nibble as zero padding.
    EXPECT_EQ((std::vector<uint8_t>(f.pixels.begin(), f.pixels.begin() + 3)),
              (std::vector<uint8_t>{0x12, 0x12, 0x10}));
    OwnedBlock uncompressed(MakeDib(4, 1, 8, {0}, {1, 2, 3, 4}));
    // Null also means that there was nothing to expand, so a caller can't take it as a failure
    // alone.
    EXPECT_EQ(converter::ExpandRLEDIB(uncompressed.Get()), nullptr);
}

} // namespace
