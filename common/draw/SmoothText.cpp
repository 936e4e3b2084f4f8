/*
 * Draws turned text centred on a point, either through the canvas with a white halo or smoothed by
 * its own means. The constructor picks the way once, from device, font and system setting, and
 * prepares the bitmaps only for smoothing. DrawText then builds the turned font for each call; the
 * smoothed way draws black text at double size into a work bitmap, averages each 2 x 2 block into
 * one output pixel and copies the result without its white. The default interface font and the
 * cached system smoothing setting are shared by the whole process.
 */
#include "common/draw/SmoothText.h"

#include "common/bstr/ExtBSTR.h"
#include "common/module/ModuleGlobals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

std::atomic<HFONT> g_defaultGuiFont{nullptr};
std::atomic<bool> g_systemSmoothing{false};

constexpr int32_t kBoldWeight = 550;
constexpr int32_t kTallHeight = -10;
constexpr uint8_t kPaper = 255;
// Kept just below paper so that a halo pixel differs from the white that the final copy leaves
// out; values below it count as ink.
constexpr uint8_t kHalo = 250;
constexpr int kInkDarkening = 20;

// Cuts a double toward zero after keeping it far inside the int range.
int Cut(double value) {
    return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, where Cut would give 2 and -2.
int RoundAway(double value) {
    return static_cast<int>(std::lround(std::clamp(value, -1.0e6, 1.0e6)));
}

} // namespace

void CreateDefaultGuiFont() {
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS,
                             u"microsoft sans serif");
    // The new handle is published before the old one is deleted, so later calls of DefaultGuiFont
    // no longer get the old one. A handle fetched earlier must not be used past this point.
    if (HFONT previous = g_defaultGuiFont.exchange(font)) {
        DeleteObject(previous);
    }
}

void DeleteDefaultGuiFont() {
    if (HFONT font = g_defaultGuiFont.exchange(nullptr)) {
        DeleteObject(font);
    }
}

HFONT DefaultGuiFont() {
    return g_defaultGuiFont.load();
}

void ReadFontSmoothing() {
    const ExtBSTR value = ExtBSTR(u"HKEY_CURRENT_USER\\Control Panel\\Desktop")
                              .ReadRegistryValue(ExtBSTR(u"FontSmoothing"));
    // Only the exact text "2" turns smoothing on; a missing value counts as off. The result stays
    // until this is called again.
    g_systemSmoothing = value.Get() && std::u16string_view(value.Get()) == u"2";
}

bool SystemFontSmoothing() {
    return g_systemSmoothing.load();
}

GdiObjectHolder::~GdiObjectHolder() {
    if (m_object) {
        DeleteObject(m_object);
    }
}

int32_t SmoothTextRenderer::EscapementOf(double angle) {
    // Radians become tenths of a degree, cut toward zero: a quarter turn gives 900, and a negative
    // quarter turn -900, which becomes 2700.
    int32_t escapement = Cut(angle * 1800.0 / std::numbers::pi);
    if (escapement < 0) {
        escapement += 3600;
    }
    return escapement;
}

SmoothTextRenderer::SmoothTextRenderer(const GdiCanvas& canvas, HDC target, const LOGFONTW& font,
                                       COLORREF colour, double printerFactor)
    : m_canvas(canvas), m_target(target), m_colour(colour), m_font(font), m_givenFont(font),
      m_printerFactor(printerFactor) {
    // The order decides: device first, then large bold text, then the font's own quality, and the
    // system setting last. Heights are negative here, so weight 700 at height -16 is left to the
    // platform, while height -10 goes on to the quality tests.
    if (canvas.IsPrinter() || canvas.IsMetafile()) {
        m_smoothing = false;
    } else if (ModuleGlobals::IsNT() && font.lfWeight >= kBoldWeight &&
               font.lfHeight < kTallHeight) {
        m_smoothing = false; // the platform draws bold text of this size well
    } else if (font.lfQuality == NONANTIALIASED_QUALITY) {
        m_smoothing = false;
    } else if (font.lfQuality == ANTIALIASED_QUALITY) {
        m_smoothing = true;
    } else {
        m_smoothing = SystemFontSmoothing();
    }
    if (!m_smoothing) {
        return;
    }
    // Double size in the work bitmap is what the later 2 x 2 averaging halves again, so -11 is
    // drawn as -22.
    m_font.lfHeight *= 2;
    // The smoothed way writes its pixels itself from m_colour, so the canvas's brightness has to
    // be applied here.
    m_colour = canvas.MapColor(colour);
    m_output.Create(target, RECT{0, 0, kOutputSide, kOutputSide}, false, true);
    m_work.Create(target, RECT{0, 0, kWorkSide, kWorkSide}, false, true);
    if (HDC work = m_work.DC()) {
        SetTextAlign(work, TA_BOTTOM | TA_CENTER);
        canvas.SetTextColor(work, RGB(0, 0, 0));
        SetBkMode(work, TRANSPARENT);
    }
    // Room for 256 colour entries after the header is needed because GetDIBits writes a colour
    // table there for 8-bit reads.
    m_readInfo.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kWorkSide;
    header.biHeight = kWorkSide;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biSizeImage = kWorkSide;
    std::memcpy(m_readInfo.data(), &header, sizeof header);
}

SmoothTextRenderer::~SmoothTextRenderer() = default;

void SmoothTextRenderer::DrawText(HDC target, int x, int y, double angle,
                                  std::u16string_view text) {
    m_font.lfEscapement = EscapementOf(angle);
    // The angle is part of the font, hence a new font for each call. The holder deletes it on
    // return, so both ways select the previous font back before that.
    const GdiObjectHolder font(m_canvas.CreateFontIndirect(m_font, m_printerFactor));
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    if (!m_smoothing) {
        SetTextAlign(target, TA_BOTTOM | TA_CENTER);
        SetBkMode(target, TRANSPARENT);
        HGDIOBJ previous = SelectObject(target, font.Get());
        SIZE size{};
        GdiCanvas::GetTextExtent(target, text, size);
        const int h = size.cy;
        // The text is anchored at its bottom centre; moving that point by half the height along
        // the turned vertical puts the text's middle on (x, y).
        m_canvas.TextOutHalo(target, m_colour, x + RoundAway(h * s / 2), y + RoundAway(c * h / 2),
                             text, true);
        SelectObject(target, previous);
        return;
    }
    DrawSmoothed(target, x, y, s, c, static_cast<HFONT>(font.Get()), text);
}

void SmoothTextRenderer::DrawSmoothed(HDC target, int x, int y, double s, double c, HFONT font,
                                      std::u16string_view text) {
    HDC work = m_work.DC();
    HDC output = m_output.DC();
    if (!work || !output) {
        return;
    }
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    // Both bitmaps are reused between calls, so each is whitened before use to remove the last
    // text.
    PatBlt(work, 0, 0, kWorkSide, kWorkSide, WHITENESS);
    HGDIOBJ previous = SelectObject(work, font);
    TextOutW(work, kWorkSide / 2, kWorkSide / 2, text.data(), length);
    SIZE size{};
    GdiCanvas::GetTextExtent(work, text, size);
    SelectObject(work, previous);
    PatBlt(output, 0, 0, kOutputSide, kOutputSide, WHITENESS);

    // The window of output pixels the turned text can reach.
    const int w = size.cx;
    const int h = size.cy;
    // Whole pixels: the halves are taken before the turn, as the work bitmap is laid out.
    const int halfWidth = w / 2;
    constexpr int kCentre = kWorkSide / 2;
    const double half = halfWidth;
    const double centre = kCentre;
    int c0 = 0;
    int c1 = 0;
    int r0 = 0;
    int r1 = 0;
    // The bounds follow the corners of the turned text around the work bitmap's centre, and the
    // sign of the sine tells which corners lie outermost. Unturned text with w = 80 and h = 30
    // around centre 200 gives columns 79 to 121 and rows 84 to 102, end excluded. Rows get one
    // more at the end than columns because each row's coverage is written a pass later.
    if (s < 0) {
        c0 = std::max(0, Cut(std::floor(centre - half * c)) / 2 - 1);
        c1 = std::min(kOutputSide, Cut(std::ceil(half * c + centre - h * s)) / 2 + 1);
        r0 = std::max(0, Cut(std::floor(half * s + centre - h * c)) / 2 - 1);
        r1 = std::min(kOutputSide, Cut(std::ceil(centre - half * s)) / 2 + 2);
    } else {
        c0 = std::max(0, Cut(std::floor(centre - half * c - s * h)) / 2 - 1);
        c1 = std::min(kOutputSide, Cut(std::ceil(half * c + centre)) / 2 + 1);
        r0 = std::max(0, Cut(std::floor(centre - half * s - h * c)) / 2 - 1);
        r1 = std::min(kOutputSide, Cut(std::ceil(half * s + centre)) / 2 + 2);
    }

    auto* info = reinterpret_cast<BITMAPINFO*>(m_readInfo.data());
    int previousRow = 0;
    int currentRow = 1;
    // The first pass has no row above it, so it starts from blank paper.
    m_coverage[previousRow].fill(kPaper);
    const BYTE red = GetRValue(m_colour);
    const BYTE green = GetGValue(m_colour);
    const BYTE blue = GetBValue(m_colour);
    for (int i = r0; i < r1; ++i) {
        // Work rows 2i and 2i + 1 from the top: scan lines 399 - 2i and 398 - 2i of the
        // bottom-up read, read together from the lower one.
        std::array<uint8_t, size_t{2} * kWorkSide> rows{};
        info->bmiHeader.biHeight = kWorkSide;
        info->bmiHeader.biBitCount = 8;
        info->bmiHeader.biCompression = BI_RGB;
        if (!GetDIBits(work, m_work.Bitmap(), static_cast<UINT>(kWorkSide - 2 - 2 * i), 2,
                       rows.data(), info, DIB_RGB_COLORS)) {
            // A failed read counts as blank paper, so the row adds no ink.
            rows.fill(kPaper);
        }
        std::copy(rows.begin(), rows.begin() + kWorkSide, m_scan[0].begin());
        std::copy(rows.begin() + kWorkSide, rows.end(), m_scan[1].begin());
        auto& prev = m_coverage[previousRow];
        auto& cur = m_coverage[currentRow];
        for (int j = c0; j < c1; ++j) {
            // Two white and two black work pixels give (255 + 255) >> 2 = 127, a half-covered
            // output pixel.
            const int v = (m_scan[0][long{2} * j] + m_scan[0][2 * j + 1] + m_scan[1][long{2} * j] +
                           m_scan[1][2 * j + 1]) >>
                          2;
            if (v == kPaper) {
                // Paper below or to the right of ink becomes halo here; paper to the left is
                // corrected when the ink pixel is reached, and paper above ink in the next loop.
                cur[j] = prev[j] < kHalo || (j > c0 && cur[j - 1] < kHalo) ? kHalo : kPaper;
            } else {
                cur[j] = static_cast<uint8_t>(v);
                if (j > c0 && cur[j - 1] == kPaper) {
                    cur[j - 1] = kHalo;
                }
            }
        }
        // Writes the coverage found in the pass before, since only now is the row beneath it
        // known.
        for (int j = c0; j < c1; ++j) {
            int level = prev[j];
            if (level == kPaper && cur[j] != kPaper) {
                level = kHalo;
            }
            if (level == kPaper) {
                continue;
            }
            if (level < kHalo) {
                level = std::max(0, level - kInkDarkening);
            }
            // Mixes the colour with white by coverage: level 127 is darkened to 107, so a red part
            // of 200 becomes 200 * 148 / 255 + 107, cut to 223. A halo level of 250 with red 0
            // gives 250.
            const double a = (255.0 - level) / 255.0;
            SetPixel(output, j, i,
                     RGB(static_cast<BYTE>(red * a + level), static_cast<BYTE>(green * a + level),
                         static_cast<BYTE>(blue * a + level)));
        }
        std::swap(previousRow, currentRow);
    }
    // The work height is twice the drawn one, so a quarter of it is half the text's height, and a
    // quarter of the work side is the output bitmap's centre. With h = 30, no turn and (300, 300),
    // the copy starts at (200, 207).
    m_output.TransparentBlit(target, Cut((s * h + 1 - kWorkSide) / 4 + x),
                             Cut((h * c + 1 - kWorkSide) / 4 + y), kOutputSide, kOutputSide, 0, 0,
                             kOutputSide, kOutputSide, RGB(255, 255, 255));
}
