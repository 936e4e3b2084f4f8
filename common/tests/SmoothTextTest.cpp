/*
 * Checks how labels are drawn: when the renderer smooths text, when it falls back to a halo, and
 * where the pixels land. The choice comes from the font's quality, weight and height, the kind of
 * target and the desktop's FontSmoothing value, which DesktopRegistry supplies from a scratch
 * folder. A written value counts after ReadFontSmoothing, so the tests write, read and then ask.
 * The drawing tests render into a memory canvas and measure the inked rectangle or single pixels,
 * with tolerances instead of stored images.
 */
#include "common/draw/SmoothText.h"

#include "platform/registry/Registry.h"
#include "testing/GdiTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace {

using platform::gdi::PageKind;

// A negative height asks for a character height in pixels, not a cell height. The structure is
// zeroed first, so the face name copied without its terminator still ends in a zero.
LOGFONTW Font(int height, int weight, BYTE quality) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfQuality = quality;
    const std::u16string face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

struct Dc {
    HDC dc;
    explicit Dc(HDC h) : dc(h) {}
    ~Dc() { DeleteDC(dc); }
    // Two holders of one handle would both delete it, so copying is ruled out.
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;
};

// A registry of its own in a temporary folder, for the desktop's font smoothing value.
class DesktopRegistry {
public:
    DesktopRegistry() {
        m_folder = m_scratch.Path();
        ::setenv("CARTAVION_REGISTRY_DIR", m_folder.c_str(), 1);
    }
    ~DesktopRegistry() { ::unsetenv("CARTAVION_REGISTRY_DIR"); }
    DesktopRegistry(const DesktopRegistry&) = delete;
    DesktopRegistry& operator=(const DesktopRegistry&) = delete;

    // A failed ASSERT in here ends this helper only; the calling test carries on.
    void SetFontSmoothing(const std::u16string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: u"2" gives (1 + 1) * 2 = 4.
        ASSERT_EQ(RegSetValueExW(key, u"FontSmoothing", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

private:
    ScratchFolder m_scratch{"smoothtext-registry"};
    std::string m_folder;
};

// The smallest rectangle of pixels that differ from the background.
RECT InkOf(const gdi_test::Canvas& canvas, COLORREF background) {
    // Starts inside out so that the first inked pixel sets all four sides. Without ink it stays
    // that way, left greater than right, which the callers catch with ASSERT_LT.
    RECT r{canvas.Width(), canvas.Height(), 0, 0};
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            if (GetPixel(canvas.Dc(), x, y) != background) {
                // Right and bottom are exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}.
                r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                     std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
            }
        }
    }
    return r;
}

} // namespace

TEST(FontSmoothing, TheDesktopValueTwoTurnsItOn) {
    DesktopRegistry registry;
    ReadFontSmoothing();
    EXPECT_FALSE(SystemFontSmoothing()) << "no value";
    registry.SetFontSmoothing(u"1");
    ReadFontSmoothing();
    EXPECT_FALSE(SystemFontSmoothing());
    registry.SetFontSmoothing(u"2");
    ReadFontSmoothing();
    EXPECT_TRUE(SystemFontSmoothing());
    registry.SetFontSmoothing(u"0");
    ReadFontSmoothing();
    EXPECT_FALSE(SystemFontSmoothing());
}

TEST(FontSmoothing, DefaultInterfaceFont) {
    CreateDefaultGuiFont();
    ASSERT_NE(DefaultGuiFont(), nullptr);
    LOGFONTW font{};
    // GetObjectW returns the number of bytes it stored, so a full-size result shows that the whole
    // LOGFONTW was filled in.
    ASSERT_EQ(GetObjectW(DefaultGuiFont(), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(font.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"microsoft sans serif");
    DeleteDefaultGuiFont();
    EXPECT_EQ(DefaultGuiFont(), nullptr);
}

TEST(SmoothTextRenderer, ChoosesBetweenSmoothingAndTheHalo) {
    DesktopRegistry registry;
    Dc screen(GetDC(nullptr));
    gdi_test::Canvas window(10, 10);
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 10, 10, 300));
    GdiCanvas onScreen(screen.dc, window.Dc(), 0, 0, 10, 10, 1.0);
    GdiCanvas onPrinter(screen.dc, printer.dc, 0, 0, 10, 10, 1.0);
    // One row for each rule. Where the font or the target decides, several rows set the desktop
    // value the opposite way, such as anti-aliased with the desktop off, so a renderer that merely
    // followed the desktop would fail.
    struct Case {
        const char* name;
        const GdiCanvas* canvas;
        LOGFONTW font;
        bool desktopSmoothing;
        bool smoothed;
    } cases[] = {
        {"anti-aliased, desktop off", &onScreen, Font(-12, 400, ANTIALIASED_QUALITY), false, true},
        {"non-anti-aliased, desktop on", &onScreen, Font(-12, 400, NONANTIALIASED_QUALITY), true,
         false},
        {"default quality follows the desktop (on)", &onScreen, Font(-12, 400, DEFAULT_QUALITY),
         true, true},
        {"default quality follows the desktop (off)", &onScreen, Font(-12, 400, DEFAULT_QUALITY),
         false, false},
        {"bold and taller than 10 pixels", &onScreen, Font(-12, 700, ANTIALIASED_QUALITY), true,
         false},
        {"bold but 10 pixels", &onScreen, Font(-10, 700, ANTIALIASED_QUALITY), false, true},
        {"printer", &onPrinter, Font(-12, 400, ANTIALIASED_QUALITY), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.SetFontSmoothing(c.desktopSmoothing ? u"2" : u"1");
        ReadFontSmoothing();
        // Built anew in each round, after the desktop value has been read again, so that no choice
        // carries over from the row before.
        SmoothTextRenderer renderer(*c.canvas, c.canvas->Target(), c.font, RGB(0, 0, 255), 1.0);
        EXPECT_EQ(renderer.IsSmoothing(), c.smoothed);
    }
}

TEST(SmoothTextRenderer, EscapementInTenthsOfADegree) {
    // A quarter turn is 90 degrees, so 900, and negative angles wrap round: 3600 - 900 = 2700. An
    // angle of -0.01 is about -5.73 tenths; the fraction is dropped, not rounded, which gives 3600
    // - 5 = 3595. At -0.0001 nothing is left after that, and the result must be 0 and not 3600.
    const std::pair<double, int32_t> cases[] = {{0.0, 0},
                                                {std::numbers::pi / 2, 900},
                                                {-std::numbers::pi / 2, 2700},
                                                {-0.0001, 0},
                                                {-0.01, 3595}};
    for (const auto& [angle, escapement] : cases) {
        EXPECT_EQ(SmoothTextRenderer::EscapementOf(angle), escapement) << angle;
    }
}

TEST(SmoothTextRenderer, HaloTextIsCentredOnThePoint) {
    Dc screen(GetDC(nullptr));
    gdi_test::Canvas window(200, 60);
    // A black ground lets both the blue letters and the white halo count as ink, and lets the
    // white pixels be counted by themselves below.
    PatBlt(window.Dc(), 0, 0, 200, 60, BLACKNESS);
    GdiCanvas canvas(screen.dc, window.Dc(), 0, 0, 200, 60, 1.0);
    // Bold and 12 pixels high, which rules smoothing out whatever the quality asks for.
    SmoothTextRenderer renderer(canvas, window.Dc(), Font(-12, 700, ANTIALIASED_QUALITY),
                                RGB(0, 0, 255), 1.0);
    ASSERT_FALSE(renderer.IsSmoothing());
    renderer.DrawText(window.Dc(), 100, 30, 0.0, u"Station");
    const RECT ink = InkOf(window, RGB(0, 0, 0));
    ASSERT_LT(ink.left, ink.right);
    // Because right is exclusive, half the sum is the middle of the ink. The margin allows for
    // letter shapes that do not fill their box evenly.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 4);
    int white = 0;
    for (uint32_t p : window.Pixels()) {
        // The mask drops the top byte, so only the three colour bytes decide whether a pixel is
        // white.
        white += (p & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_GT(white, 10) << "the halo";
}

TEST(SmoothTextRenderer, SmoothedTextReachesTheTargetThroughTheConverter) {
    fixtures::FakeConverterRegistration converter;
    Dc screen(GetDC(nullptr));
    gdi_test::Canvas window(400, 120);
    GdiCanvas canvas(screen.dc, window.Dc(), 0, 0, 400, 120, 1.0);
    SmoothTextRenderer renderer(canvas, window.Dc(), Font(-12, 400, ANTIALIASED_QUALITY),
                                RGB(0, 0, 200), 1.0);
    ASSERT_TRUE(renderer.IsSmoothing());
    renderer.DrawText(window.Dc(), 200, 60, 0.0, u"Main Street");
    RECT ink = InkOf(window, RGB(255, 255, 255));
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, 4);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 60, 6);
    // Eleven characters at 12 pixels stay below this width; a label that arrived enlarged would
    // not.
    EXPECT_LT(ink.right - ink.left, 100);
    ASSERT_FALSE(converter.Calls().empty());
    // The last recorded call has to be the transparent copy, the step that leaves the target's own
    // pixels around the letters alone.
    EXPECT_EQ(converter.Calls().back().method, "TransparentBlt");

    // A label wider than the output is cut at the output's edge.
    gdi_test::Canvas wide(600, 120);
    SmoothTextRenderer long_(canvas, wide.Dc(), Font(-12, 400, ANTIALIASED_QUALITY), RGB(0, 0, 200),
                             1.0);
    long_.DrawText(wide.Dc(), 300, 60, 0.0,
                   u"A very long street name that runs on and on past the output bitmap");
    ink = InkOf(wide, RGB(255, 255, 255));
    ASSERT_LT(ink.left, ink.right);
    EXPECT_LE(ink.right - ink.left, SmoothTextRenderer::kOutputSide);
    // The cut may fall in a gap between letters, so the ink may end a few pixels short of the full
    // side.
    EXPECT_GT(ink.right - ink.left, SmoothTextRenderer::kOutputSide - 10);
}

// The smoothed label stands upright: the bar of a "T" is at the top of its ink.
TEST(SmoothTextRenderer, SmoothedTextIsUpright) {
    fixtures::FakeConverterRegistration converter;
    Dc screen(GetDC(nullptr));
    gdi_test::Canvas window(200, 120);
    GdiCanvas canvas(screen.dc, window.Dc(), 0, 0, 200, 120, 1.0);
    SmoothTextRenderer renderer(canvas, window.Dc(), Font(-24, 400, ANTIALIASED_QUALITY),
                                RGB(0, 0, 0), 1.0);
    ASSERT_TRUE(renderer.IsSmoothing());
    renderer.DrawText(window.Dc(), 100, 60, 0.0, u"T");
    const RECT ink = InkOf(window, RGB(255, 255, 255));
    ASSERT_LT(ink.top, ink.bottom);
    // Looks for the row with the most dark pixels, which for a "T" lies in its bar. The strict
    // comparison keeps the topmost of equally wide rows.
    int widestRow = ink.top;
    int widest = 0;
    for (int y = ink.top; y < ink.bottom; ++y) {
        int dark = 0;
        for (int x = ink.left; x < ink.right; ++x) {
            // Black text on white: a red value below 128 takes the dark core of a stroke and
            // leaves out the pale edge pixels of smoothing.
            dark += GetRValue(GetPixel(window.Dc(), x, y)) < 128 ? 1 : 0;
        }
        if (dark > widest) {
            widest = dark;
            widestRow = y;
        }
    }
    // With 18 rows of ink the limit is 6, so the widest row must be one of the first six. Upside
    // down, the bar would sit near the last row.
    EXPECT_LT(widestRow - ink.top, (ink.bottom - ink.top) / 3)
        << "ink " << ink.top << ".." << ink.bottom << ", widest row " << widestRow;
}
