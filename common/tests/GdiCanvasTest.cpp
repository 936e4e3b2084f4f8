#include "common/draw/GdiCanvas.h"

#include "testing/GdiTestSupport.h"
#include "testing/doubles/FakeConverter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using platform::gdi::PageKind;

struct Dc {
    HDC dc;
    explicit Dc(HDC h) : dc(h) {}
    ~Dc() { DeleteDC(dc); }
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;
};

class OlderPlatformCanvas : public GdiCanvas {
public:
    OlderPlatformCanvas() { m_ntPlatform = false; }
};

} // namespace

TEST(GdiCanvas, TextScaleFollowsTheTargetTheReferenceAndTheUserFactor) {
    Dc screen(GetDC(nullptr));
    Dc memory(CreateCompatibleDC(nullptr));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 100, 100, 600));
    Dc metafile(platform::gdi::CreatePageDC(PageKind::Metafile, 100, 100, 600));
    struct Case {
        const char* name;
        HDC reference;
        HDC target;
        double userFactor;
        double scale;
    } cases[] = {
        {"printer against the screen", screen.dc, printer.dc, 1.0, 6.25},
        {"printer against a display memory context", memory.dc, printer.dc, 1.0, 3.125},
        {"printer, user factor 2", screen.dc, printer.dc, 2.0, 12.5},
        {"capped printer, user factor 2", memory.dc, printer.dc, 2.0, 6.25},
        {"metafile against a memory context is not capped", memory.dc, metafile.dc, 1.0, 6.25},
        {"screen", screen.dc, screen.dc, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdiCanvas canvas(c.reference, c.target, 0, 0, 10, 10, c.userFactor);
        EXPECT_DOUBLE_EQ(canvas.TextScale(), c.scale);
    }
    // A user factor of 0 keeps the one given before.
    GdiCanvas canvas(screen.dc, printer.dc, 0, 0, 10, 10, 2.0);
    canvas.Attach(screen.dc, printer.dc, RECT{0, 0, 10, 10}, 0.0);
    EXPECT_DOUBLE_EQ(canvas.TextScale(), 12.5);
}

TEST(GdiCanvas, ClassifiesTheTargetAndCountsItsColours) {
    fixtures::FakeConverterRegistration converter(true, cmAutomatic);
    Dc screen(GetDC(nullptr));
    Dc memory(CreateCompatibleDC(nullptr));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 10, 10, 300));
    Dc mono(platform::gdi::CreatePageDC(PageKind::Printer, 10, 10, 300, 1));
    Dc metafile(platform::gdi::CreatePageDC(PageKind::Metafile, 10, 10, 96));
    struct Case {
        const char* name;
        HDC target;
        LONG mode;
        bool display, metafile, printer;
        int colours;
    } cases[] = {
        {"screen", screen.dc, cmBlackWhite, true, false, false, 65536},
        {"memory", memory.dc, cmBlackWhite, false, false, false, 65536},
        {"colour printer, automatic", printer.dc, cmAutomatic, false, false, true, 65536},
        {"monochrome printer, automatic", mono.dc, cmAutomatic, false, false, true, 1},
        {"monochrome printer, 256 colours", mono.dc, cm8BitColored, false, false, true, 2},
        {"colour printer, black and white", printer.dc, cmBlackWhite, false, false, true, 1},
        {"colour printer, coloured", printer.dc, cmColored, false, false, true, 5},
        {"metafile, black and white", metafile.dc, cmBlackWhite, false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        converter.SetPrintColorMode(c.mode);
        GdiCanvas canvas(screen.dc, c.target, 0, 0, 10, 10, 1.0);
        EXPECT_EQ(canvas.IsDisplay(), c.display);
        EXPECT_EQ(canvas.IsMetafile(), c.metafile);
        EXPECT_EQ(canvas.IsPrinter(), c.printer);
        EXPECT_EQ(canvas.ColourCount(), c.colours);
    }
}

TEST(GdiCanvas, WithoutTheConverterThePrintModeIsAutomatic) {
    Dc screen(GetDC(nullptr));
    Dc mono(platform::gdi::CreatePageDC(PageKind::Printer, 10, 10, 300, 1));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 10, 10, 300));
    EXPECT_EQ(GdiCanvas(screen.dc, mono.dc, 0, 0, 1, 1, 1.0).ColourCount(), 1);
    EXPECT_EQ(GdiCanvas(screen.dc, printer.dc, 0, 0, 1, 1, 1.0).ColourCount(), 65536);
}

TEST(GdiCanvas, ColourCountsAreNormalised) {
    const std::pair<int, int> cases[] = {{2, 2},   {16, 16},   {17, 256},   {20, 256},
                                         {21, 21}, {256, 256}, {-1, 65536}, {0, 0}};
    for (const auto& [reported, read] : cases) {
        EXPECT_EQ(GdiCanvas::NormaliseColourCount(reported), read) << reported;
    }
}

TEST(GdiCanvas, BrightnessLightensOrDarkensEveryChannel) {
    GdiCanvas canvas;
    struct Case {
        double brightness;
        COLORREF in;
        COLORREF out;
    } cases[] = {
        {0.5, RGB(0, 255, 100), RGB(128, 255, 178)}, // 255 - floor(0.5 * 155) = 178
        {-0.5, RGB(255, 0, 101), RGB(127, 0, 50)},
        {0.0, 0xFF123456, RGB(0x56, 0x34, 0x12)}, // the top byte is dropped
        {1.0, RGB(1, 2, 3), RGB(255, 255, 255)},
        {-1.0, RGB(1, 2, 3), RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        canvas.SetBrightness(c.brightness);
        EXPECT_EQ(canvas.MapColor(c.in), c.out);
    }
}

TEST(GdiCanvas, SetBrightnessClampsAndReportsAnUnchangedValue) {
    GdiCanvas canvas;
    EXPECT_TRUE(canvas.SetBrightness(0.0));
    EXPECT_FALSE(canvas.SetBrightness(2.0));
    EXPECT_DOUBLE_EQ(canvas.Brightness(), 1.0);
    EXPECT_TRUE(canvas.SetBrightness(1.0));
    EXPECT_FALSE(canvas.SetBrightness(-7.0));
    EXPECT_DOUBLE_EQ(canvas.Brightness(), -1.0);
    // Not a number is no brightness: it is refused like an unchanged value and the colours keep
    // their mapping.
    EXPECT_TRUE(canvas.SetBrightness(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_DOUBLE_EQ(canvas.Brightness(), -1.0);
    EXPECT_EQ(canvas.MapColor(RGB(200, 100, 50)), RGB(0, 0, 0));
}

TEST(GdiCanvas, GreyWeighsTheChannels) {
    EXPECT_EQ(GdiCanvas::ToGrey(RGB(255, 0, 0)), RGB(77, 77, 77)); // 76.5 rounds up
    EXPECT_EQ(GdiCanvas::ToGrey(RGB(0, 0, 255)), RGB(51, 51, 51));
    EXPECT_EQ(GdiCanvas::ToGrey(RGB(255, 255, 255)), RGB(255, 255, 255));
}

TEST(GdiCanvas, PensAreScaledAndGreyOnBlackAndWhiteTargets) {
    fixtures::FakeConverterRegistration converter(true, cmBlackWhite);
    Dc screen(GetDC(nullptr));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 40, 40, 300)); // scale 3.125
    GdiCanvas canvas(screen.dc, printer.dc, 0, 0, 40, 40, 1.0);
    ASSERT_EQ(canvas.ColourCount(), 1);
    HPEN pen = canvas.CreatePen(PS_SOLID, 2, RGB(255, 0, 0)); // 6.25 -> 6 pixels wide
    HGDIOBJ old = SelectObject(printer.dc, pen);
    MoveToEx(printer.dc, 0, 20, nullptr);
    LineTo(printer.dc, 40, 20);
    SelectObject(printer.dc, old);
    DeleteObject(pen);
    int rows = 0;
    for (int y = 0; y < 40; ++y) {
        const COLORREF c = GetPixel(printer.dc, 20, y);
        if (c != RGB(255, 255, 255)) {
            EXPECT_EQ(c, RGB(77, 77, 77));
            ++rows;
        }
    }
    EXPECT_EQ(rows, 6);

    HGDIOBJ brush = canvas.GetStockObject(GRAY_BRUSH, false);
    ASSERT_NE(brush, GetStockObject(GRAY_BRUSH)) << "a new brush in the canvas's colours";
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(canvas.GetStockObject(NULL_BRUSH, false), GetStockObject(NULL_BRUSH));
}

TEST(GdiCanvas, PolylinesAreDrawnInPiecesOfTwentyFivePoints) {
    struct Case {
        int count;
        std::vector<std::pair<int, int>> pieces;
    } cases[] = {
        {60, {{0, 25}, {24, 25}, {48, 12}}},
        {25, {{0, 25}}},
        {26, {{0, 25}, {24, 2}}},
        {2, {{0, 2}}},
        {1, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::pair<int, int>> pieces;
        for (const GdiCanvas::Piece& p : GdiCanvas::PolylinePieces(c.count)) {
            pieces.emplace_back(p.first, p.count);
        }
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(GdiCanvas, OlderPlatformClampsThePointsInTheCallersArray) {
    gdi_test::Canvas target(60, 4);
    std::vector<POINT> points;
    for (int i = 0; i < 60; ++i) {
        points.push_back({i, 1});
    }
    points[0] = {-40000, 1};
    points[59] = {40000, 1};
    std::vector<POINT> copy = points;

    GdiCanvas nt;
    EXPECT_TRUE(nt.DrawPolyline(target.Dc(), copy.data(), 60));
    EXPECT_EQ(copy[0].x, -40000);
    EXPECT_EQ(target.Sketch(0, 1, 60, 2)[0], std::string(60, 'k')) << "the pieces join up";

    OlderPlatformCanvas older;
    EXPECT_TRUE(older.DrawPolyline(target.Dc(), points.data(), 60));
    EXPECT_EQ(points[0].x, -16383);
    EXPECT_EQ(points[59].x, 16383);
    EXPECT_TRUE(older.DrawPolyline(target.Dc(), points.data(), 1));
}

TEST(GdiCanvas, HaloTextIsWhiteAroundTheColouredText) {
    Dc screen(GetDC(nullptr));
    gdi_test::Canvas target(80, 40);
    PatBlt(target.Dc(), 0, 0, 80, 40, BLACKNESS);
    GdiCanvas canvas(screen.dc, target.Dc(), 0, 0, 80, 40, 1.0);
    LOGFONTW font{};
    font.lfHeight = -16;
    std::u16string face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    HFONT f = canvas.CreateFontIndirect(font, 1.0);
    HGDIOBJ old = SelectObject(target.Dc(), f);
    SetBkMode(target.Dc(), TRANSPARENT);
    canvas.TextOutHalo(target.Dc(), RGB(0, 0, 255), 10, 10, u"HI", false);
    int white = 0;
    for (uint32_t p : target.Pixels()) {
        white += (p & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_EQ(white, 0);
    canvas.TextOutHalo(target.Dc(), RGB(0, 0, 255), 10, 10, u"HI", true);
    for (uint32_t p : target.Pixels()) {
        white += (p & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_GT(white, 20);
    SIZE size{};
    EXPECT_TRUE(GdiCanvas::GetTextExtent(target.Dc(), u"HI", size));
    EXPECT_GT(size.cx, 0);
    SelectObject(target.Dc(), old);
    DeleteObject(f);
}

TEST(GdiCanvas, FontsAreScaledAndTurnedSlightlyOnPrinters) {
    Dc screen(GetDC(nullptr));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 10, 10, 192)); // scale 2
    struct Case {
        HDC target;
        int escapement;
        double factor;
        int height, width, outEscapement;
    } cases[] = {
        {printer.dc, 0, 1.5, -30, 15, 5}, // -10 * 2 * 1.5, 5 * 2 * 1.5
        {printer.dc, -4, 1.0, -20, 10, 5},
        {printer.dc, 900, 1.0, -20, 10, 900},
        {screen.dc, 0, 1.5, -10, 5, 0},
    };
    for (const Case& c : cases) {
        GdiCanvas canvas(screen.dc, c.target, 0, 0, 10, 10, 1.0);
        HFONT font = canvas.CreateFont(-10, 5, c.escapement, FW_BOLD, 0, 0, 0, 0, 0, 0,
                                       NONANTIALIASED_QUALITY, 0, u"Arial", c.factor);
        LOGFONTW out{};
        ASSERT_EQ(GetObjectW(font, sizeof out, &out), static_cast<int>(sizeof out));
        EXPECT_EQ(out.lfHeight, c.height);
        EXPECT_EQ(out.lfWidth, c.width);
        EXPECT_EQ(out.lfEscapement, c.outEscapement);
        EXPECT_EQ(out.lfOrientation, c.outEscapement);
        EXPECT_EQ(out.lfQuality, PROOF_QUALITY);
        DeleteObject(font);
    }
}

// A host may give any 32-bit font size; scaled beyond the 32-bit range it is held at the
// range's end with its sign, not wrapped.
TEST(GdiCanvas, FontSizesScaledBeyondTheRangeAreHeldAtItsEnd) {
    Dc screen(GetDC(nullptr));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 10, 10, 192)); // scale 2
    GdiCanvas canvas(screen.dc, printer.dc, 0, 0, 10, 10, 1.0);
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    const struct {
        LONG height, width;
        double factor;
        LONG outHeight, outWidth;
    } cases[] = {
        {kMin, kMax, 1.0, kMin, kMax},
        {kMax / 2 + 1, kMin / 2, 1.0, kMax, kMin},
        {-1000, 1000, 1.0e10, kMin, kMax}, // the printer factor
    };
    for (const auto& c : cases) {
        LOGFONTW given{};
        given.lfHeight = c.height;
        given.lfWidth = c.width;
        HFONT indirect = canvas.CreateFontIndirect(given, c.factor);
        HFONT direct = canvas.CreateFont(c.height, c.width, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                                         u"Arial", c.factor);
        for (HFONT font : {indirect, direct}) {
            LOGFONTW out{};
            ASSERT_EQ(GetObjectW(font, sizeof out, &out), static_cast<int>(sizeof out));
            EXPECT_EQ(out.lfHeight, c.outHeight);
            EXPECT_EQ(out.lfWidth, c.outWidth);
            DeleteObject(font);
        }
    }
}
