/*
 * Describes the output device behind a pair of device contexts and makes pens, brushes, fonts and
 * text for it. Attach measures the target and stores its kind, colour count and text scale, which
 * the creation methods then apply. Colours pass through the brightness first and, with two colours
 * or fewer, through grey afterwards. Pen widths and font sizes are multiplied by the text scale,
 * so that sizes meant for the screen suit a printer's finer resolution. Set the brightness before
 * making pens and brushes, because finished ones do not follow a later change.
 */
#include "common/draw/GdiCanvas.h"

#include "common/module/ModuleGlobals.h"
#include "platform/com/ClassRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Not above 2, so DrawingColour turns everything to grey.
constexpr int kBlackAndWhite = 1;
// Above 2, so DrawingColour keeps the colours.
constexpr int kColouredPrint = 5;
constexpr int kPaletteColours = 256;
constexpr int kManyColours = 65536;

// Positive brightness shrinks the distance to 255, negative brightness shrinks the value itself.
// For c = 100, 0.5 gives 255 - floor(77.5) = 178 and -0.5 gives 50; 0 leaves c as it is. The
// result fits a byte only for a brightness from -1 to 1, which SetBrightness ensures.
BYTE MapChannel(double brightness, BYTE c) {
    if (brightness > 0) {
        return static_cast<BYTE>(255 - static_cast<int>(std::floor((1 - brightness) * (255 - c))));
    }
    return static_cast<BYTE>(std::floor(c * (1 + brightness)));
}

// Rounds half away from zero, as pen widths and grey levels are rounded.
int Round(double value) {
    return static_cast<int>(std::lround(value));
}

// A font size times a scale, cut toward zero. Sizes come from hosts and may be any 32-bit
// value; a product beyond the 32-bit range is held at the range's end instead of wrapping
// (the conversion would be undefined).
int32_t ScaledSize(double size, double scale) {
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    const double value = size * scale;
    // Zero times infinity gives such a value, and clamp would let it through to the conversion.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, kLow, kHigh));
}

} // namespace

GdiCanvas::GdiCanvas(HDC reference, HDC target, LONG clipLeft, LONG clipTop, LONG clipRight,
                     LONG clipBottom, double userFactor)
    : m_ntPlatform(ModuleGlobals::IsNT()) {
    // With either context null nothing is attached, and the members keep their defaults.
    if (reference && target) {
        Attach(reference, target, RECT{clipLeft, clipTop, clipRight, clipBottom}, userFactor);
    }
}

GdiCanvas::~GdiCanvas() = default;

// GetDeviceCaps reports -1 for devices of more than 8 bits per pixel, which becomes 65536; without
// this step, the test for two colours or fewer would take such a device for black and white.
// Counts from 17 to 20 are raised to 256.
int GdiCanvas::NormaliseColourCount(int count) {
    if (count >= 17 && count <= 20) {
        return kPaletteColours;
    }
    if (count < 0) {
        return kManyColours;
    }
    return count;
}

// Tries to create the mode object once and remembers a failure too, so a missing class does not
// cost a new attempt on each Attach. The value itself is read anew each time, and any failure
// means automatic.
int32_t GdiCanvas::PrintColourMode() {
    if (!m_printColorModeTried) {
        m_printColorModeTried = true;
        IPrintColorMode* mode = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_PrintColorMode, nullptr, CLSCTX_ALL,
                                       IID_IPrintColorMode, reinterpret_cast<void**>(&mode))) &&
            mode) {
            m_printColorMode = mode;
            mode->Release(); // the holder keeps its own reference
        }
    }
    LONG value = cmAutomatic;
    if (!m_printColorMode || FAILED(m_printColorMode->get_PrintColorMode(&value))) {
        return cmAutomatic;
    }
    return value;
}

void GdiCanvas::Attach(HDC reference, HDC target, const RECT& clip, double userFactor) {
    m_reference = reference;
    m_target = target;
    m_clip = clip;
    m_viewportOrigin = POINT{0, 0};
    GetViewportOrgEx(reference, &m_viewportOrigin);

    const DWORD type = GetObjectType(target);
    const int technology = GetDeviceCaps(target, TECHNOLOGY);
    // A memory context on a display is neither display nor metafile, as its type is OBJ_MEMDC.
    m_display = technology == DT_RASDISPLAY && type == OBJ_DC;
    m_metafile = technology == DT_RASDISPLAY && (type == OBJ_METADC || type == OBJ_ENHMETADC);
    m_printer = technology == DT_RASPRINTER;

    m_colourCount = GetDeviceCaps(target, NUMCOLORS);
    m_bitsPerPixel = GetDeviceCaps(target, BITSPIXEL);
    if (m_printer || m_metafile) {
        switch (PrintColourMode()) {
        case cmBlackWhite:
            m_colourCount = kBlackAndWhite;
            break;
        case cmColored:
            m_colourCount = kColouredPrint;
            break;
        // In automatic mode only a device of one bit per pixel is forced to black and white;
        // others keep the count they report.
        case cmAutomatic:
            if (m_bitsPerPixel == 1) {
                m_colourCount = kBlackAndWhite;
            }
            break;
        default:
            break;
        }
    }
    m_colourCount = NormaliseColourCount(m_colourCount);

    const int screen = ModuleGlobals::ScreenResolution();
    // The cast keeps the fraction: 600 dots per inch against a screen of 96 give 6.25, where
    // integer division would give 6.
    m_textScale = screen > 0 ? static_cast<double>(GetDeviceCaps(target, LOGPIXELSY)) / screen : 0;
    // A printer drawn through a memory context of the display has its scale capped, before the
    // user's factor is applied.
    if (m_printer && GetObjectType(reference) == OBJ_MEMDC &&
        GetDeviceCaps(reference, TECHNOLOGY) == DT_RASDISPLAY) {
        m_textScale = std::min(m_textScale, kMaxPrinterTextScale);
    }
    if (m_textScale == 0) {
        m_textScale = 1.0;
    }
    // A factor of 0 or less keeps the one already held. The text scale is computed afresh above,
    // so attaching again does not multiply the factor in twice.
    if (userFactor > 0) {
        m_userFactor = userFactor;
    }
    m_textScale *= m_userFactor;
}

// Answers true when the held brightness stays as it was and false when it changed. Values outside
// -1 to 1 are clamped before the comparison, so 3.0 after 1.0 counts as no change.
bool GdiCanvas::SetBrightness(double value) {
    // Not a number would pass the clamp and make every channel mapping undefined.
    if (std::isnan(value)) {
        return true;
    }
    value = std::clamp(value, -1.0, 1.0);
    if (value == m_brightness) {
        return true;
    }
    m_brightness = value;
    return false;
}

COLORREF GdiCanvas::MapColor(COLORREF colour) const {
    return RGB(MapChannel(m_brightness, GetRValue(colour)),
               MapChannel(m_brightness, GetGValue(colour)),
               MapChannel(m_brightness, GetBValue(colour)));
}

// The weights add up to 1, so white stays 255 and black 0; RGB(200, 100, 50) becomes 60 + 50 + 10
// = 120.
COLORREF GdiCanvas::ToGrey(COLORREF colour) {
    const int level = std::min(
        255, Round(0.3 * GetRValue(colour) + 0.5 * GetGValue(colour) + 0.2 * GetBValue(colour)));
    const auto l = static_cast<BYTE>(level);
    return RGB(l, l, l);
}

COLORREF GdiCanvas::DrawingColour(COLORREF colour) const {
    const COLORREF mapped = MapColor(colour);
    return m_colourCount <= 2 ? ToGrey(mapped) : mapped;
}

// A width of 0 stays 0 at any scale, which GDI draws one pixel wide; a width of 1 at a scale of
// 6.25 becomes 6.
HPEN GdiCanvas::CreatePen(int style, int width, COLORREF colour) const {
    return ::CreatePen(style, Round(width * m_textScale), DrawingColour(colour));
}

HBRUSH GdiCanvas::CreateBrush(COLORREF colour) const {
    return CreateSolidBrush(DrawingColour(colour));
}

// The listed brushes and pens are new objects, made so that brightness and grey apply to them, and
// have to be deleted by whoever receives them. Other kinds are GDI's own stock objects, which need
// no deletion.
HGDIOBJ GdiCanvas::GetStockObject(int kind, bool thin) const {
    switch (kind) {
    case WHITE_BRUSH:
        return CreateBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return CreateBrush(RGB(192, 192, 192));
    case GRAY_BRUSH:
        return CreateBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return CreateBrush(RGB(64, 64, 64));
    case BLACK_BRUSH:
        return CreateBrush(RGB(0, 0, 0));
    case WHITE_PEN:
        return CreatePen(PS_SOLID, thin ? 0 : 1, RGB(255, 255, 255));
    case BLACK_PEN:
        return CreatePen(PS_SOLID, thin ? 0 : 1, RGB(0, 0, 0));
    default:
        return ::GetStockObject(kind);
    }
}

HGDIOBJ GdiCanvas::SelectObject(HDC dc, HGDIOBJ object) {
    return ::SelectObject(dc, object);
}

bool GdiCanvas::MoveTo(HDC dc, int x, int y) {
    return MoveToEx(dc, x, y, nullptr) != FALSE;
}

bool GdiCanvas::LineTo(HDC dc, int x, int y) {
    return ::LineTo(dc, x, y) != FALSE;
}

// Neighbouring pieces share a point, otherwise the line would have a gap between them. If
// kPolylinePiece were 4, 8 points would give {0, 4}, {3, 4} and {6, 2}. Stopping before count - 1
// avoids a last piece of a single point.
std::vector<GdiCanvas::Piece> GdiCanvas::PolylinePieces(int count) {
    std::vector<Piece> pieces;
    for (int first = 0; first < count - 1; first += kPolylinePiece - 1) {
        pieces.push_back({first, std::min(kPolylinePiece, count - first)});
    }
    return pieces;
}

bool GdiCanvas::DrawPolyline(HDC dc, POINT* points, int count) const {
    if (count < 2 || !points) {
        return true;
    }
    // The limiting is done in the caller's array, which holds the changed points afterwards.
    if (!m_ntPlatform) {
        for (int i = 0; i < count; ++i) {
            points[i].x = std::clamp(points[i].x, -kOlderPlatformLimit, kOlderPlatformLimit);
            points[i].y = std::clamp(points[i].y, -kOlderPlatformLimit, kOlderPlatformLimit);
        }
    }
    bool drawn = true;
    for (const Piece& piece : PolylinePieces(count)) {
        // Polyline stands before drawn in the condition, so a failed piece does not keep the later
        // ones from being drawn.
        drawn = Polyline(dc, points + piece.first, piece.count) != FALSE && drawn;
    }
    return drawn;
}

bool GdiCanvas::GetTextExtent(HDC dc, std::u16string_view text, SIZE& size) {
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    if (GetTextExtentPoint32W(dc, text.data(), length, &size)) {
        return true;
    }
    // The context cannot measure (a printer without fonts of its own): measure with its font
    // on the screen, leaving the system font in the context meanwhile.
    HGDIOBJ font = ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
    HDC screen = GetDC(nullptr);
    if (!screen) {
        ::SelectObject(dc, font);
        return false;
    }
    // font is null when the selection into dc failed; the text is then measured with the screen
    // context's current font.
    HGDIOBJ screenFont = font ? ::SelectObject(screen, font) : nullptr;
    const bool measured = GetTextExtentPoint32W(screen, text.data(), length, &size) != FALSE;
    if (screenFont) {
        ::SelectObject(screen, screenFont);
    }
    if (font) {
        ::SelectObject(dc, font);
    }
    ReleaseDC(nullptr, screen);
    return measured;
}

void GdiCanvas::SetTextColor(HDC dc, COLORREF colour) const {
    ::SetTextColor(dc, DrawingColour(colour));
}

// Draws the halo as eight white copies around the position and the text last, on top of them. The
// offset is the text scale cut to whole pixels, so 6.25 moves the copies by 6.
void GdiCanvas::TextOutHalo(HDC dc, COLORREF colour, int x, int y, std::u16string_view text,
                            bool halo) const {
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    if (halo) {
        SetTextColor(dc, RGB(255, 255, 255));
        const int s = static_cast<int>(m_textScale);
        const POINT offsets[] = {{0, -s},  {0, s},  {s, 0},  {-s, 0},
                                 {-s, -s}, {-s, s}, {s, -s}, {s, s}};
        for (const POINT& o : offsets) {
            TextOutW(dc, x + o.x, y + o.y, text.data(), length);
        }
    }
    SetTextColor(dc, colour);
    TextOutW(dc, x, y, text.data(), length);
}

// The quality argument is ignored in favour of PROOF_QUALITY. On a printer the size is cut to an
// integer twice: 13 at a text scale of 1.5 gives 19, and a printer factor of 1.5 then gives 28,
// where a single product would give 29.
HFONT GdiCanvas::CreateFont(int height, int width, int escapement, int weight, DWORD italic,
                            DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                            DWORD clipPrecision, DWORD /*quality*/, DWORD pitchAndFamily,
                            const char16_t* faceName, double printerFactor) const {
    int32_t h = ScaledSize(height, m_textScale);
    int32_t w = ScaledSize(width, m_textScale);
    if (m_printer) {
        h = ScaledSize(h, printerFactor);
        w = ScaledSize(w, printerFactor);
        // Escapement counts tenths of a degree, so printer text within 0.4 degrees of level is set
        // to 0.5 degrees.
        if (escapement >= -4 && escapement <= 4) {
            escapement = 5;
        }
    }
    return CreateFontW(h, w, escapement, escapement, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, PROOF_QUALITY, pitchAndFamily, faceName);
}

HFONT GdiCanvas::CreateFontIndirect(const LOGFONTW& font, double printerFactor) const {
    // Scales a copy, so the caller's font description can be used again without growing. A
    // negative height keeps its sign and with it its meaning as a character height.
    LOGFONTW scaled = font;
    scaled.lfHeight = ScaledSize(font.lfHeight, m_textScale);
    scaled.lfWidth = ScaledSize(font.lfWidth, m_textScale);
    if (m_printer) {
        scaled.lfHeight = ScaledSize(scaled.lfHeight, printerFactor);
        scaled.lfWidth = ScaledSize(scaled.lfWidth, printerFactor);
        if (scaled.lfEscapement >= -4 && scaled.lfEscapement <= 4) {
            scaled.lfEscapement = 5;
        }
    }
    return CreateFontIndirectW(&scaled);
}
