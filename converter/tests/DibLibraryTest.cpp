/*
 * Covers the DIB library from file to screen: reading and writing BMP files, turning bitmaps into
 * DIBs and back, palettes, painting, colour replacement and rotation. Most tests start from one
 * valid 3 x 2 layout, change a field, write it to the scratch folder and read it back as a global
 * block. Contents copies such a block whole, so that its exact size and bytes can be checked: a
 * 40-byte header, four-byte colour entries, then the rows, bottom first. Handles returned by the
 * library go into owners at once, and null stands for a refusal.
 */
#include "converter/tests/ConverterTestSupport.h"

#include "converter/Converter.h"
#include "converter/DibLibrary.h"
#include "platform/base/WholeFile.h"
#include "testing/writers/PictureFileWriters.h"

#include <limits>

namespace {

using namespace convtest;
using converter::LockedBlock;
using converter::OwnedBlock;

// Keeps the whole block beside the decoded header, so offsets into it count from the header's
// first byte.
struct DibBytes {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> block;
};

DibBytes Contents(HGLOBAL dib) {
    LockedBlock locked(dib);
    DibBytes out;
    out.block.assign(locked.Data(), locked.Data() + locked.Size());
    converter::ReadDibHeader(out.block, out.header);
    return out;
}

// A 3 x 2 picture at 8 bits with four palette colours.
const std::vector<uint32_t> kPalette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
// Indices run top row first: 0 1 2, then 3 2 1.
const std::vector<uint8_t> kIndices = {0, 1, 2, 3, 2, 1};

class DibLibraryTest : public ConverterTest {
protected:
    // Returns a block that the caller must own, or null where the file is refused. The file stays
    // in the scratch folder as picture.bmp, and a second call in the same test overwrites it.
    HGLOBAL Read(const fixtures::BmpLayout& layout) {
        const std::string path = File("picture.bmp");
        EXPECT_TRUE(fixtures::WriteBytesFile(path, fixtures::WriteBmpLayout(layout)));
        return converter::ReadBMPFile(path);
    }
    // The valid starting point: rows of 3 bytes padded to 4, so 8 bytes of pixels, and a block of
    // 40 + 16 + 8 = 64 bytes once read.
    fixtures::BmpLayout EightBit() const {
        fixtures::BmpLayout layout;
        layout.width = 3;
        layout.height = 2;
        layout.bitsPerPixel = 8;
        layout.palette = kPalette;
        layout.coloursUsed = 4;
        layout.rows = fixtures::StoredRows8(3, 2, kIndices);
        return layout;
    }
};

TEST_F(DibLibraryTest, Os2FileReadsIntoAFortyByteHeaderWithFourByteEntries) {
    fixtures::BmpLayout layout = EightBit();
    // The 12-byte header has no field for the number of colours, so the reader must take it from
    // the depth: 4 bits give 16 entries.
    layout.headerSize = 12;
    layout.coloursUsed = 0;
    layout.bitsPerPixel = 4;
    layout.palette.resize(16, 0x000000);
    // Rows of 4-bit pixels: bottom row "2 1 ?" then top row "0 1 2".
    layout.rows = {0x21, 0x30, 0, 0, 0x01, 0x20, 0, 0};
    OwnedBlock dib(Read(layout));
    ASSERT_TRUE(dib);
    const DibBytes d = Contents(dib.Get());
    EXPECT_EQ(d.header.biSize, 40u);
    EXPECT_EQ(d.header.biWidth, 3);
    EXPECT_EQ(d.header.biHeight, 2);
    EXPECT_EQ(d.header.biBitCount, 4);
    EXPECT_EQ(d.header.biClrUsed, 16u);
    // Three 4-bit pixels need 2 bytes, padded to 4, and two rows make 8.
    EXPECT_EQ(d.header.biSizeImage, 8u);
    // The short header carries no resolution either, so this value is supplied by the reader.
    EXPECT_EQ(d.header.biXPelsPerMeter, 2953);
    const std::vector<uint8_t> firstEntries(d.block.begin() + 40, d.block.begin() + 56);
    // Each three-byte entry of the file gains a zero fourth byte, in the order blue, green, red.
    EXPECT_EQ(firstEntries, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 0, 0x90,
                                                  0x80, 0x70, 0, 0xC0, 0xB0, 0xA0, 0}));
    // The table has 16 entries of 4 bytes, so the pixels start 64 bytes after the header.
    const std::vector<uint8_t> pixels(d.block.begin() + 40 + 64, d.block.end());
    EXPECT_EQ(pixels, layout.rows);
}

TEST_F(DibLibraryTest, ImageSizeIsComputedWhereTheHeaderIsZeroOrWrong) {
    // The field is absent, too small, then too large; the size from width, height and depth must
    // win each time.
    for (uint32_t field : {0u, 5u, 4000u}) {
        SCOPED_TRACE(field);
        fixtures::BmpLayout layout = EightBit();
        layout.imageSize = field;
        OwnedBlock dib(Read(layout));
        ASSERT_TRUE(dib);
        const DibBytes d = Contents(dib.Get());
        EXPECT_EQ(d.header.biSizeImage, 8u);
        EXPECT_EQ(d.block.size(), 40u + 16u + 8u);
        EXPECT_EQ(std::vector<uint8_t>(d.block.begin() + 56, d.block.end()), layout.rows);
    }
}

TEST_F(DibLibraryTest, PixelsComeFromTheFilesOffsetAfterAGap) {
    fixtures::BmpLayout layout = EightBit();
    layout.gap = 6;
    OwnedBlock dib(Read(layout));
    ASSERT_TRUE(dib);
    const DibBytes d = Contents(dib.Get());
    // The gap isn't carried into the block: pixels start at 40 + 16 = 56 as usual. Reading on
    // straight after the palette would have shifted them by 6 bytes.
    EXPECT_EQ(std::vector<uint8_t>(d.block.begin() + 56, d.block.end()), layout.rows);
}

TEST_F(DibLibraryTest, AShortFileLeavesTheMissingPixelsZero) {
    fixtures::BmpLayout layout;
    layout.width = 4;
    layout.height = 4;
    layout.rows = fixtures::StoredRows24(4, 4, std::vector<uint32_t>(16, 0x112233));
    layout.truncateTo = 54 + 40; // one row and a bit of the next
    OwnedBlock dib(Read(layout));
    ASSERT_TRUE(dib);
    const DibBytes d = Contents(dib.Get());
    // The block has its full size although the file is short: four rows of 12 bytes.
    ASSERT_EQ(d.block.size(), 40u + 48u);
    EXPECT_EQ(d.block[40], 0x33);
    // Of the 48 pixel bytes 40 are present, three rows and four bytes. Byte 38 is the red of the
    // last stored row's first pixel, byte 39 the blue of its second, and from byte 40 on there are
    // zeros.
    EXPECT_EQ(d.block[40 + 38], 0x11);
    EXPECT_EQ(d.block[40 + 39], 0x33);
    EXPECT_EQ(d.block[40 + 40], 0);
    EXPECT_EQ(d.block.back(), 0);
}

TEST_F(DibLibraryTest, RefusesFilesThatCannotHoldTheirPicture) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(fixtures::BmpLayout&);
    };
    const Case cases[] = {
        {"width 0", [](fixtures::BmpLayout& l) { l.width = 0; }},
        {"negative width", [](fixtures::BmpLayout& l) { l.width = -3; }},
        {"300 colours", [](fixtures::BmpLayout& l) { l.coloursUsed = 300; }},
        {"rows beyond the file", [](fixtures::BmpLayout& l) { l.height = 1000000; }},
        {"rows beyond any file",
         [](fixtures::BmpLayout& l) {
             // The extreme values test the size arithmetic: the product doesn't fit in 32 bits,
             // and the smallest 32-bit height has no positive counterpart.
             l.width = 0x7FFFFFFF;
             l.height = std::numeric_limits<int32_t>::min();
         }},
        {"cut inside the header", [](fixtures::BmpLayout& l) { l.truncateTo = 40; }},
        {"half the rows missing and more",
         [](fixtures::BmpLayout& l) {
             l.bitsPerPixel = 24;
             l.palette.clear();
             l.coloursUsed = 0;
             l.width = 40;
             l.height = 40;
             l.rows.assign(40 * 120, 7);
             // The rows need 40 x 120 = 4800 bytes and 1000 are there. A file lacking only a small
             // part, as in the test before, is still read.
             l.truncateTo = 54 + 1000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new valid layout, so changes don't add up.
        fixtures::BmpLayout layout = EightBit();
        c.change(layout);
        OwnedBlock dib(Read(layout));
        EXPECT_FALSE(dib);
    }
    std::vector<uint8_t> notBmp = fixtures::WriteBmpLayout(EightBit());
    // Breaking the first signature byte alone must be enough for a refusal.
    notBmp[0] = 'X';
    ASSERT_TRUE(fixtures::WriteBytesFile(File("x.bmp"), notBmp));
    EXPECT_EQ(converter::ReadBMPFile(File("x.bmp")), nullptr);
    EXPECT_EQ(converter::ReadBMPFile(File("missing.bmp")), nullptr);
}

TEST_F(DibLibraryTest, WrittenFileHoldsTheWholeBlockAfterItsFileHeader) {
    OwnedBlock dib(Read(EightBit()));
    ASSERT_TRUE(dib);
    // A larger block than the DIB needs is written whole.
    const size_t allocated = 40 + 16 + 8 + 5;
    // Release gives up the old handle before the reallocation, so Reset can't free a block that
    // GlobalReAlloc has already replaced.
    dib.Reset(GlobalReAlloc(dib.Release(), allocated, GMEM_MOVEABLE));
    ASSERT_TRUE(converter::WriteBMPFile(File("out.bmp"), dib.Get()));
    const auto file = platform::base::ReadWholeFile(File("out.bmp"));
    ASSERT_EQ(file.bytes.size(), allocated + 14);
    const std::vector<uint8_t> head(file.bytes.begin(), file.bytes.begin() + 14);
    // "BM", size 83, two zero words, pixel offset 54 + 4 x 4.
    EXPECT_EQ(head, (std::vector<uint8_t>{'B', 'M', 83, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0}));
    EXPECT_EQ(
        file.bytes.substr(14),
        std::string(reinterpret_cast<const char*>(Contents(dib.Get()).block.data()), allocated));
    EXPECT_FALSE(converter::WriteBMPFile(File("no/such/folder.bmp"), dib.Get()));
    EXPECT_FALSE(converter::WriteBMPFile(File("null.bmp"), nullptr));
}

TEST_F(DibLibraryTest, ScreenBitmapBecomesATwentyFourBitDibOnTheNtFamily) {
    const std::vector<uint32_t> pixels = {kRed, kGreen, kBlue, kWhite, kBlack, 0x123456};
    converter::OwnedBitmap bitmap(MakeBitmap(3, 2, pixels));
    OwnedBlock dib(converter::DDBToDIB(bitmap.Get(), nullptr, BI_RGB));
    ASSERT_TRUE(dib);
    const DibBytes d = Contents(dib.Get());
    EXPECT_EQ(d.header.biBitCount, 24);
    // Three pixels of 3 bytes take 9, padded to 12, for each of the two rows.
    EXPECT_EQ(d.header.biSizeImage, 2u * 12u);
    EXPECT_EQ(d.block.size(), 40u + 24u);
    // Bottom row first: white, black, then 0x123456 as blue, green, red.
    EXPECT_EQ(d.block[40], 0xFF);
    EXPECT_EQ(d.block[40 + 3], 0);
    EXPECT_EQ(d.block[40 + 6], 0x56);
    EXPECT_EQ(d.block[40 + 8], 0x12);
    // The top row's red pixel.
    EXPECT_EQ(d.block[40 + 12 + 2], 0xFF);

    // The last argument, left out above, chooses the depth: with false the same bitmap gives 8
    // bits.
    OwnedBlock eight(converter::DDBToDIB(bitmap.Get(), nullptr, BI_RGB, false));
    ASSERT_TRUE(eight);
    EXPECT_EQ(Contents(eight.Get()).header.biBitCount, 8);
    EXPECT_EQ(converter::DDBToDIB(nullptr, nullptr, BI_RGB), nullptr);
}

TEST_F(DibLibraryTest, TrueColourPaletteIsTheColourCube) {
    const std::vector<uint32_t> pixels(4, kRed);
    converter::OwnedBitmap bitmap(MakeBitmap(2, 2, pixels));
    OwnedBlock dib(converter::DDBToDIB(bitmap.Get(), nullptr, BI_RGB));
    converter::OwnedPalette palette(converter::MakeDIBPalette(dib.Get()));
    ASSERT_TRUE(palette);
    PALETTEENTRY entries[256] = {};
    WORD count = 0;
    // For a palette, GetObject delivers just the number of entries, as a WORD.
    ASSERT_EQ(GetObjectW(palette.Get(), sizeof count, &count), static_cast<int>(sizeof count));
    EXPECT_EQ(count, 256);
    ASSERT_EQ(GetPaletteEntries(palette.Get(), 0, 256, entries), 256u);
    // The index holds red in its low three bits, green in the next three and blue in the top two.
    // 9 is 00 001 001, so red and green are one step of 32; 64 is one blue step of 64; 255 gives 7
    // x 32 = 224 and 3 x 64 = 192.
    EXPECT_EQ(entries[9].peRed, 32);
    EXPECT_EQ(entries[9].peGreen, 32);
    EXPECT_EQ(entries[9].peBlue, 0);
    EXPECT_EQ(entries[64].peRed, 0);
    EXPECT_EQ(entries[64].peGreen, 0);
    EXPECT_EQ(entries[64].peBlue, 64);
    EXPECT_EQ(entries[255].peRed, 224);
    EXPECT_EQ(entries[255].peBlue, 192);
}

TEST_F(DibLibraryTest, IndexedDibPaletteAndBitmapFollowTheColourTable) {
    OwnedBlock dib(Read(EightBit()));
    converter::OwnedPalette palette(converter::MakeDIBPalette(dib.Get()));
    ASSERT_TRUE(palette);
    PALETTEENTRY entries[4] = {};
    ASSERT_EQ(GetPaletteEntries(palette.Get(), 0, 4, entries), 4u);
    EXPECT_EQ(entries[3].peRed, 0xA0);
    EXPECT_EQ(entries[3].peBlue, 0xC0);
    converter::OwnedBitmap bitmap(converter::DIBToDDB(dib.Get(), palette.Get()));
    ASSERT_TRUE(bitmap);
    // The colours appear in the order of kIndices, top row first, so the bitmap is neither flipped
    // nor recoloured.
    const std::vector<uint32_t> expected = {kPalette[0], kPalette[1], kPalette[2],
                                            kPalette[3], kPalette[2], kPalette[1]};
    EXPECT_EQ(PixelsOf(bitmap.Get()), expected);
}

TEST_F(DibLibraryTest, DibsPaintUnscaledAndStretched) {
    OwnedBlock dib(Read(EightBit()));
    // Relies on the file that Read has just left in the scratch folder.
    ASSERT_TRUE(converter::IsBMPFile(File("picture.bmp")));
    EXPECT_FALSE(converter::IsBMPFile(File("missing.bmp")));
    converter::OwnedBitmap target(MakeBitmap(6, 4, std::vector<uint32_t>(24, kBlack)));
    converter::MemoryDc dc(nullptr);
    converter::Selection selected(dc.Get(), target.Get());
    ASSERT_TRUE(converter::PaintDIB(dc.Get(), 1, 1, dib.Get(), nullptr));
    std::vector<uint32_t> surface = SurfaceOf(dc.Get());
    EXPECT_EQ(surface[6 + 1], kPalette[0]);
    // Row 2, column 3 of the 6-wide target is the picture's bottom right pixel once it is moved by
    // (1, 1).
    EXPECT_EQ(surface[12 + 3], kPalette[1]);
    EXPECT_EQ(surface[0], kBlack);
    ASSERT_TRUE(converter::StretchPaintDIB(dc.Get(), 0, 0, 6, 4, dib.Get(), nullptr));
    surface = SurfaceOf(dc.Get());
    EXPECT_EQ(surface[0], kPalette[0]);
    // Doubling 3 x 2 fills the whole 6 x 4 target, so its last pixel also comes from the picture's
    // bottom right.
    EXPECT_EQ(surface[23], kPalette[1]);
    EXPECT_FALSE(converter::PaintDIB(dc.Get(), 0, 0, nullptr, nullptr));
}

TEST_F(DibLibraryTest, ChangeColorReplacesOnlyTheOldColour) {
    converter::OwnedBitmap bitmap(MakeBitmap(3, 1, {kRed, kGreen, kRed}));
    converter::MemoryDc memory(nullptr);
    {
        converter::Selection selected(memory.Get(), bitmap.Get());
        converter::CConverter object;
        LONG handle = ToI4(bitmap.Get());
        // Old and new colour are equal here, which must succeed and change nothing. RGB() puts red
        // in the low byte, the reverse of the 0x00RRGGBB pixels, so RGB(255, 0, 0) matches kRed
        // although its number equals kBlue.
        EXPECT_EQ(
            object.DDBChangeColor(&handle, ToI4(memory.Get()), RGB(255, 0, 0), RGB(255, 0, 0)),
            S_OK);
        EXPECT_EQ(SurfaceOf(memory.Get()), (std::vector<uint32_t>{kRed, kGreen, kRed}));
        EXPECT_EQ(
            object.DDBChangeColor(&handle, ToI4(memory.Get()), RGB(255, 0, 0), RGB(0, 0, 255)),
            S_OK);
        EXPECT_EQ(SurfaceOf(memory.Get()), (std::vector<uint32_t>{kBlue, kGreen, kBlue}));
        // The pixels change in place, and the caller's handle stays the same.
        EXPECT_EQ(handle, ToI4(bitmap.Get()));
        LONG none = 0;
        EXPECT_EQ(object.DDBChangeColor(&none, ToI4(memory.Get()), 0, 1), E_INVALIDARG);
        EXPECT_EQ(object.DDBChangeColor(&handle, 0, 0, 1), E_INVALIDARG);
        object.AddRef(); // a stack object: never released to zero
    }
}

TEST_F(DibLibraryTest, RotatedBitmapFillsItsBoundingBoxRoundedUp) {
    converter::OwnedBitmap bitmap(MakeBitmap(3, 1, {kGreen, kWhite, kBlue}));
    LONG width = 0;
    LONG height = 0;
    converter::OwnedBitmap same(converter::RotateDDB(bitmap.Get(), 0.4, width, height));
    ASSERT_TRUE(same);
    // A box for a true 0.4 degree turn would be about 3.007 wide and round up to 4, so a width of
    // 3 shows that so small an angle counts as no turn.
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(PixelsOf(same.Get()), PixelsOf(bitmap.Get()));
    // A quarter turn with the turn's 6.2832 / 360 radians per degree leaves a hair of the box
    // beyond whole pixels, which rounds up.
    converter::OwnedBitmap turned(converter::RotateDDB(bitmap.Get(), 90.0, width, height));
    ASSERT_TRUE(turned);
    // The exact box would be 1 x 3; the tiny excess on both sides makes it 2 x 4.
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 4);
}

} // namespace
