/*
 * Draws a small symbol through the converter object and compares the pixels that arrive on memory,
 * screen, printer and metafile surfaces. The fixture supplies the symbol, a filled 8 x 8 target
 * and their contexts; Draw places the symbol at (2, 2), and Block cuts that area out again for
 * comparison. The print colour mode is process-wide state, so tests that depend on it set it
 * before drawing. The remaining tests cover the stretch through a DIB and the grey copy.
 */
#include "converter/tests/ConverterTestSupport.h"

#include "converter/BitmapDrawing.h"
#include "converter/Converter.h"
#include "platform/com/ComPtr.h"

#include <set>

namespace {

using namespace convtest;
using converter::OwnedBitmap;

constexpr uint32_t kMagenta = 0xFF00FF; // the symbols' transparent colour
// Surface pixels are written 0xRRGGBB, so the same colour appears as RGB(0x33, 0x66, 0x99) where a
// COLORREF is needed.
constexpr uint32_t kBackground = 0x336699;

// A 4 x 4 symbol: a magenta frame around a red and green core; pixel (0, 0) is magenta.
std::vector<uint32_t> Symbol() {
    // Pixels are indexed y * 4 + x, so the core is red at 5 and 9 and green at 6 and 10. Later
    // checks rely on those positions.
    return Picture(4, 4, [](int x, int y) {
        if (x == 0 || y == 0 || x == 3 || y == 3) {
            return kMagenta;
        }
        return x == 1 ? kRed : kGreen;
    });
}

// A page context (printer or metafile) whose surface a test reads back.
struct Page {
    Page(platform::gdi::PageKind kind, int bits, int width = 8, int height = 8)
        : dc(platform::gdi::CreatePageDC(kind, width, height, 96, bits)) {}
    // The page owns its context, hence the deleted copies: a second owner would delete it twice.
    ~Page() { DeleteDC(dc); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    HDC dc;
};

// Both memory contexts are made compatible with the screen. The target bitmap is selected for the
// whole test, while the symbol is left for the call under test to select.
class BitmapDrawingTest : public ConverterTest {
protected:
    void SetUp() override {
        m_symbol.Reset(MakeBitmap(4, 4, Symbol()));
        m_target.Reset(MakeBitmap(8, 8, std::vector<uint32_t>(64, kBackground)));
        // A Selection can be neither default-constructed nor reassigned, so it is held by pointer
        // and created once the bitmap exists.
        m_selectTarget = std::make_unique<converter::Selection>(m_targetDc.Get(), m_target.Get());
    }
    void TearDown() override {
        // The target leaves its context before the base class cleans up and before the bitmap and
        // context members are destroyed.
        m_selectTarget.reset();
        ConverterTest::TearDown();
    }
    // The symbol travels as a handle beside a source context it is not selected into. Source and
    // destination are both 4 x 4, so nothing is scaled.
    HRESULT Draw(HDC dest, HDC info, COLORREF transparent) {
        return m_converter->TransparentBltExt(ToI4(dest), ToI4(info), 2, 2, 4, 4,
                                              ToI4(m_sourceDc.Get()), ToI4(m_symbol.Get()), 0, 0, 4,
                                              4, transparent);
    }
    // The 4 x 4 block at (2, 2) of an 8-pixel-wide surface.
    static std::vector<uint32_t> Block(const std::vector<uint32_t>& surface) {
        std::vector<uint32_t> block;
        for (int y = 2; y < 6; ++y) {
            for (int x = 2; x < 6; ++x) {
                // The stride is fixed at 8: the first pixel taken is index 18 and becomes
                // block[0], and (3, 3) becomes block[5].
                block.push_back(surface[static_cast<size_t>(y) * 8 + x]);
            }
        }
        return block;
    }

    ComPtr<IImgrin> m_converter = MakeComObject<converter::CConverter>();
    OwnedBitmap m_symbol;
    OwnedBitmap m_target;
    converter::MemoryDc m_sourceDc{nullptr};
    converter::MemoryDc m_targetDc{nullptr};
    // Declared last, so it is destroyed before the contexts and bitmaps it refers to, even when
    // TearDown has not reset it.
    std::unique_ptr<converter::Selection> m_selectTarget;
};

// The expected block is the symbol with each magenta pixel replaced: by the background where the
// target shows through, by white on a printer page.
std::vector<uint32_t> Composed(uint32_t transparentAs) {
    std::vector<uint32_t> expected = Symbol();
    for (uint32_t& p : expected) {
        p = p == kMagenta ? transparentAs : p;
    }
    return expected;
}

TEST_F(BitmapDrawingTest, MemoryTargetComposesWithTheCallersColourInEveryMode) {
    for (LONG mode :
         {LONG{cmColored}, LONG{cmBlackWhite}, LONG{cmAutomatic}, LONG{cm8BitColored}, LONG{7}}) {
        SCOPED_TRACE(mode);
        converter::SetPrintColorMode(mode);
        const RECT all{0, 0, 8, 8};
        // The target is refilled on each pass; otherwise the symbol left by the previous mode
        // could satisfy the comparison by itself.
        converter::OwnedBrush fill(CreateSolidBrush(RGB(0x33, 0x66, 0x99)));
        FillRect(m_targetDc.Get(), &all, fill.Get());
        EXPECT_EQ(Draw(m_targetDc.Get(), nullptr, RGB(255, 0, 255)), S_OK);
        EXPECT_EQ(Block(SurfaceOf(m_targetDc.Get())), Composed(kBackground));
    }
    // The bitmap stays selected into the source context.
    EXPECT_EQ(GetCurrentObject(m_sourceDc.Get(), OBJ_BITMAP), m_symbol.Get());
}

// Black and white mode must not turn the symbol grey when the target is the screen.
TEST_F(BitmapDrawingTest, ScreenTargetComposesWithTheCallersColourInBlackAndWhite) {
    converter::SetPrintColorMode(cmBlackWhite);
    converter::ScreenDc screen;
    const RECT area{0, 0, 8, 8};
    converter::OwnedBrush fill(CreateSolidBrush(RGB(0x33, 0x66, 0x99)));
    FillRect(screen.Get(), &area, fill.Get());
    EXPECT_EQ(Draw(screen.Get(), nullptr, RGB(255, 0, 255)), S_OK);
    int width = 0;
    // The screen is not 8 pixels wide as the other surfaces are, so its real width serves as the
    // stride and Block cannot be used.
    const std::vector<uint32_t> surface = SurfaceOf(screen.Get(), &width);
    std::vector<uint32_t> block;
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x) {
            block.push_back(surface[static_cast<size_t>(y) * width + x]);
        }
    }
    EXPECT_EQ(block, Composed(kBackground));
}

TEST_F(BitmapDrawingTest, UnknownModeDrawsAsAutomatic) {
    Page info(platform::gdi::PageKind::Printer, 1);
    // Each call draws on a new metafile page, so one mode's result cannot show through in the
    // next.
    auto drawn = [&](LONG mode) {
        converter::SetPrintColorMode(mode);
        Page metafile(platform::gdi::PageKind::Metafile, 32);
        EXPECT_EQ(Draw(metafile.dc, info.dc, RGB(0, 255, 0)), S_OK);
        return Block(SurfaceOf(metafile.dc));
    };
    const std::vector<uint32_t> automatic = drawn(cmAutomatic);
    // White here proves that the grey path ran. Green was passed as transparent, so a plain
    // coloured drawing would have left this corner magenta.
    EXPECT_EQ(automatic[0], kWhite); // the one-bit information context: printed in grey
    EXPECT_EQ(drawn(7), automatic);
    // Without this check the equality above would also hold if the mode had no effect at all.
    EXPECT_NE(drawn(cmColored), automatic);
}

TEST_F(BitmapDrawingTest, PlainTransparentBltLeavesTransparentPixelsUntouched) {
    // This call takes no bitmap handle, so the symbol has to be selected into the source context
    // first.
    converter::Selection source(m_sourceDc.Get(), m_symbol.Get());
    EXPECT_EQ(m_converter->TransparentBlt(ToI4(m_targetDc.Get()), 2, 2, 4, 4,
                                          ToI4(m_sourceDc.Get()), 0, 0, 4, 4, RGB(255, 0, 255)),
              S_OK);
    EXPECT_EQ(Block(SurfaceOf(m_targetDc.Get())), Composed(kBackground));
    const std::vector<uint32_t> surface = SurfaceOf(m_targetDc.Get());
    // Pixel (0, 0) lies outside the destination rectangle and must keep the fill.
    EXPECT_EQ(surface[0], kBackground);
}

TEST_F(BitmapDrawingTest, BlackAndWhiteMetafileForAPrinterPrintsGreyKeyedOnTheTopLeftPixel) {
    converter::SetPrintColorMode(cmBlackWhite);
    Page metafile(platform::gdi::PageKind::Metafile, 32);
    Page printer(platform::gdi::PageKind::Printer, 32);
    // The caller's colour (green) is ignored: the top-left magenta is the transparent one.
    EXPECT_EQ(Draw(metafile.dc, printer.dc, RGB(0, 255, 0)), S_OK);
    const std::vector<uint32_t> block = Block(SurfaceOf(metafile.dc));
    // The frame (the top-left pixel's colour) is white; the core is grey, red darker than
    // green (0.299 against 0.587 of full intensity, reduced to 256 levels for printing).
    for (int i : {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15}) {
        EXPECT_EQ(block[i], kWhite) << i;
    }
    // Blue is compared with green and then with red. The last comparison relies on the top byte
    // being zero.
    auto isGrey = [](uint32_t p) {
        return (p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == (p >> 16);
    };
    EXPECT_TRUE(isGrey(block[5]) && isGrey(block[6]));
    // Full red gives about 0.299 * 255 = 76, or 0x4C, and full green about 150, or 0x96. The
    // bounds leave room for the reduction to 256 levels.
    EXPECT_LT(block[5] & 0xFF, 0x60u);
    EXPECT_GT(block[6] & 0xFF, 0x80u);
    EXPECT_LT(block[6] & 0xFF, 0xA0u);
}

// The one-bit information context is what brings on the grey copy in automatic mode; here the
// coloured mode has to win over it.
TEST_F(BitmapDrawingTest, ColouredModeOnAOneBitPrinterNeverUsesTheGreyCopy) {
    converter::SetPrintColorMode(cmColored);
    Page page(platform::gdi::PageKind::Printer, 32);
    Page monoInfo(platform::gdi::PageKind::Printer, 1);
    EXPECT_EQ(Draw(page.dc, monoInfo.dc, RGB(255, 0, 255)), S_OK);
    // Colours kept; the transparent frame white on the printer page.
    EXPECT_EQ(Block(SurfaceOf(page.dc)), Composed(kWhite));
}

TEST_F(BitmapDrawingTest, TransparentPixelsEndWhiteOnAPrinterPage) {
    for (LONG mode : {LONG{cmAutomatic}, LONG{cmColored}}) {
        SCOPED_TRACE(mode);
        converter::SetPrintColorMode(mode);
        Page page(platform::gdi::PageKind::Printer, 32);
        // The page serves as its own information context. With 32 bits it gives no cause for grey,
        // so red stays red in both modes.
        EXPECT_EQ(Draw(page.dc, page.dc, RGB(255, 0, 255)), S_OK);
        const std::vector<uint32_t> block = Block(SurfaceOf(page.dc));
        EXPECT_EQ(block[0], kWhite);
        EXPECT_EQ(block[5], kRed);
    }
}

TEST_F(BitmapDrawingTest, StretchThroughDibReducesToTwoHundredFiftySixColoursWhenAsked) {
    // 32 x 16 pixels of 512 different colours.
    const std::vector<uint32_t> many = Picture(32, 16, [](int x, int y) {
        // Red depends on x alone and green on y alone, so no two pixels match. The largest parts
        // are 248, 240 and 184, which all fit in a byte.
        return static_cast<uint32_t>((x * 8) << 16 | (y * 16) << 8 | ((x + y) * 4));
    });
    OwnedBitmap bitmap(MakeBitmap(32, 16, many));
    auto drawn = [&](LONG mode) {
        converter::SetPrintColorMode(mode);
        // The page has the size of the picture, so the stretch is one to one and pixels can be
        // compared directly.
        Page page(platform::gdi::PageKind::Printer, 32, 32, 16);
        EXPECT_EQ(m_converter->DDB2DIBStretchDIBits(ToI4(page.dc), 0, 0, 32, 16, ToI4(bitmap.Get()),
                                                    0, 0, 32, 16, DIB_RGB_COLORS, SRCCOPY),
                  S_OK);
        return SurfaceOf(page.dc);
    };
    const std::vector<uint32_t> reduced = drawn(cm8BitColored);
    EXPECT_LE(std::set<uint32_t>(reduced.begin(), reduced.end()).size(), 256u);
    // The coloured mode brings all 512 colours through unchanged, so the reduction above comes
    // from the mode and not from the route through a DIB.
    EXPECT_EQ(drawn(cmColored), many);
    EXPECT_EQ(m_converter->DDB2DIBStretchDIBits(0, 0, 0, 32, 16, ToI4(bitmap.Get()), 0, 0, 32, 16,
                                                DIB_RGB_COLORS, SRCCOPY),
              E_INVALIDARG);
}

TEST_F(BitmapDrawingTest, GreyCopyIsANewBitmapOfGreyLevels) {
    LONG grey = 0;
    ASSERT_EQ(m_converter->GrayDDB(ToI4(m_symbol.Get()), &grey), S_OK);
    // The new bitmap belongs to the caller. Once the holder has it, the variable can be reused
    // below without losing the handle.
    OwnedBitmap owned(FromI4<HBITMAP>(grey));
    const std::vector<uint32_t> pixels = PixelsOf(owned.Get());
    // Index 5 is a red core pixel: 0.299 * 255 is 76.2, stored as 76, or 0x4C in all three
    // channels.
    EXPECT_EQ(pixels[5], 0x4C4C4Cu);
    EXPECT_EQ(PixelsOf(m_symbol.Get()), Symbol());
    // A null bitmap is answered with S_FALSE, which FAILED() does not catch, so the 0 stored in
    // place of the old handle is what tells the caller that there is no copy.
    EXPECT_EQ(m_converter->GrayDDB(0, &grey), S_FALSE);
    EXPECT_EQ(grey, 0);
}

} // namespace
