/*
 * Turns symbol and label styles into drawing calls on a SymbolSurface and bookings in a clip.
 * DrawSymbol works out the geometry around the centre point, while DrawLabel measures its lines,
 * asks the clip for the whole box and draws only if it gets it; symbols therefore have to be drawn
 * before the labels that should avoid them. GdiSymbolSurface carries the calls to a device context
 * and owns at most one pen and brush pair and one font at a time. SpiderLineEnd is pure geometry
 * and touches neither surface nor clip.
 */
#include "addressmonitor/view/SymbolDrawing.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace addressmonitor {

namespace {

// Offsets of the polygon shapes as fractions of the symbol's pixel size.
struct Offset {
    double x;
    double y;
};
// y grows downwards, so the negative y of the first corner is the tip at the top: with s = 20 it
// lies 11 pixels above the centre.
constexpr Offset kPentagon[] = {
    {0, -0.55}, {0.55, -0.05}, {0.35, 0.5}, {-0.35, 0.5}, {-0.55, -0.05}};
constexpr Offset kHexagon[] = {{-0.275, -0.5}, {0.275, -0.5}, {0.575, 0},
                               {0.275, 0.5},   {-0.275, 0.5}, {-0.575, 0}};
// Outer tips and inner corners alternate, clockwise from the top tip; reordering them would change
// the outline.
constexpr Offset kStar[] = {{0, -0.63},      {0.135, -0.186}, {0.57, -0.186},  {0.216, 0.072},
                            {0.354, 0.486},  {0, 0.228},      {-0.354, 0.492}, {-0.216, 0.072},
                            {-0.57, -0.186}, {-0.135, -0.186}};

// Halves round away from zero, so mirrored offsets stay symmetric: 0.35 and -0.35 at s = 10 give 4
// and -4.
int Scaled(double coefficient, int s) {
    return NearestInteger(coefficient * s);
}

// The clip's answer is ignored: a symbol is drawn even where the place is already taken.
void Reserve(IClip* clip, const RECT& rect) {
    if (clip != nullptr) {
        clip->Rectangle(&rect, clpINSERT);
    }
}

template <size_t N> std::vector<POINT> Points(const Offset (&offsets)[N], int x, int y, int s) {
    std::vector<POINT> points;
    points.reserve(N);
    for (const Offset& o : offsets) {
        points.push_back(POINT{x + Scaled(o.x, s), y + Scaled(o.y, s)});
    }
    return points;
}

} // namespace

// Also releases what an exception left selected between a Select and its Restore. The device
// context and the canvas must outlive this object.
GdiSymbolSurface::~GdiSymbolSurface() {
    RestorePenAndBrush();
    RestoreFont();
}

void GdiSymbolSurface::SelectPenAndBrush(int penWidth, COLORREF pen, COLORREF brush) {
    // The previous pair has to go first; otherwise m_oldPen and m_oldBrush would record our own
    // objects, and the context's original ones would be lost.
    RestorePenAndBrush();
    m_pen = m_canvas.CreatePen(PS_SOLID, penWidth, pen);
    m_brush = m_canvas.CreateBrush(brush);
    m_oldPen = ::SelectObject(m_dc, m_pen);
    m_oldBrush = ::SelectObject(m_dc, m_brush);
}

void GdiSymbolSurface::RestorePenAndBrush() {
    if (m_pen == nullptr && m_brush == nullptr) {
        return;
    }
    ::SelectObject(m_dc, m_oldPen);
    ::SelectObject(m_dc, m_oldBrush);
    // Deleted only after the old objects are selected back, because GDI does not delete a pen or
    // brush that is still selected in a device context.
    DeleteObject(m_pen);
    DeleteObject(m_brush);
    m_pen = m_brush = m_oldPen = m_oldBrush = nullptr;
}

void GdiSymbolSurface::SelectFont(const LOGFONTW& font) {
    RestoreFont();
    m_font = m_canvas.CreateFontIndirect(font, 1.0);
    m_oldFont = ::SelectObject(m_dc, m_font);
}

void GdiSymbolSurface::RestoreFont() {
    if (m_font == nullptr) {
        return;
    }
    ::SelectObject(m_dc, m_oldFont);
    DeleteObject(m_font);
    m_font = m_oldFont = nullptr;
}

// These settings stay on the device context: neither RestoreFont nor the destructor puts the
// earlier ones back.
void GdiSymbolSurface::SetTextStyle(COLORREF colour, int backgroundMode, UINT align) {
    m_canvas.SetTextColor(m_dc, colour);
    SetBkMode(m_dc, backgroundMode);
    SetTextAlign(m_dc, align);
}

void GdiSymbolSurface::SetBackgroundMode(int mode) {
    SetBkMode(m_dc, mode);
}

SIZE GdiSymbolSurface::TextExtent(std::u16string_view text) {
    SIZE size{0, 0};
    // A failed measurement counts as zero size, which makes DrawLabel skip that line.
    if (!GdiCanvas::GetTextExtent(m_dc, text, size)) {
        size = SIZE{0, 0};
    }
    return size;
}

void GdiSymbolSurface::TextOut(int x, int y, std::u16string_view text) {
    TextOutW(m_dc, x, y, text.data(), static_cast<int>(text.size()));
}

// The leading :: is needed in this and the following shape methods, since name lookup would
// otherwise stop at the member of the same name.
void GdiSymbolSurface::Ellipse(int left, int top, int right, int bottom) {
    ::Ellipse(m_dc, left, top, right, bottom);
}

void GdiSymbolSurface::Rectangle(int left, int top, int right, int bottom) {
    ::Rectangle(m_dc, left, top, right, bottom);
}

void GdiSymbolSurface::Polygon(const POINT* points, int count) {
    ::Polygon(m_dc, points, count);
}

void GdiSymbolSurface::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    ::RoundRect(m_dc, left, top, right, bottom, width, height);
}

void DrawCountBox(SymbolSurface& surface, IClip* clip, int x, int y, std::u16string_view text,
                  const LOGFONTW& font) {
    // The font must be selected before measuring, as the extent depends on it.
    surface.SelectFont(font);
    const SIZE extent = surface.TextExtent(text);
    const int ox = x - extent.cx / 2;
    const int oy = y - extent.cy / 2;
    surface.SetTextStyle(0x000000, TRANSPARENT, TA_LEFT | TA_TOP);
    surface.SelectPenAndBrush(1, 0x000000, 0xFFFFFF);
    // An extent of 20 x 12 at (100, 50) puts the text at (90, 44) and the box at (87, 43) to (113,
    // 57).
    const RECT box{ox - 3, oy - 1, ox + extent.cx + 3, oy + extent.cy + 1};
    surface.RoundRect(box.left, box.top, box.right, box.bottom, extent.cy / 2, extent.cy / 2);
    surface.RestorePenAndBrush();
    // Drawn after the box, whose white fill would otherwise cover the text.
    surface.TextOut(ox, oy, text);
    surface.SetBackgroundMode(OPAQUE);
    surface.RestoreFont();
    Reserve(clip, box);
}

void DrawSymbol(SymbolSurface& surface, IClip* clip, int x, int y, const SymbolStyle& style,
                std::u16string_view countText, const LOGFONTW& countFont) {
    // Tested first because fsNumber lies outside the range fsCircle to fsStar and would be dropped
    // by the next check.
    if (style.shape == fsNumber) {
        DrawCountBox(surface, clip, x, y, countText, countFont);
        return;
    }
    if (style.shape < fsCircle || style.shape > fsStar) {
        return; // no shape, pictures and unknown codes
    }
    const int s = NearestInteger(style.size * surface.Factor());
    // Truncated, so an odd size loses a pixel: s = 9 gives h = 4 and a square 8 wide.
    const int h = s / 2;
    surface.SelectPenAndBrush(style.penWidth, style.pen, style.fill);
    // Stays empty for the shapes drawn directly in the switch; the polygon shapes only fill it and
    // are drawn together below.
    std::vector<POINT> points;
    switch (style.shape) {
    case fsCircle:
        surface.Ellipse(x - h, y - h, x + h, y + h);
        Reserve(clip, RECT{x - h, y - h, x + h, y + h});
        break;
    case fsEllipse:
        surface.Ellipse(x - Scaled(0.55, s), y - Scaled(0.45, s), x + Scaled(0.55, s),
                        y + Scaled(0.45, s));
        break;
    case fsTriangle:
        points = {{x, y - h}, {x + h, y + h}, {x - h, y + h}};
        break;
    case fsSquare:
        surface.Rectangle(x - h, y - h, x + h, y + h);
        break;
    case fsDiamond:
        points = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}};
        break;
    case fsPentagon:
        points = Points(kPentagon, x, y, s);
        break;
    case fsHexagon:
        points = Points(kHexagon, x, y, s);
        break;
    // The range check above leaves only fsStar for this branch.
    default:
        points = Points(kStar, x, y, s);
        break;
    }
    if (!points.empty()) {
        const auto count = static_cast<int>(points.size());
        surface.Polygon(points.data(), count);
        if (clip != nullptr) {
            // The clip gets the same points as the surface, so the booked area matches the drawn
            // outline.
            clip->Polygon(points.data(), count, clpINSERT);
        }
    }
    surface.RestorePenAndBrush();
}

int LabelLineCount(double scale, double text2MaxScale, double text3MaxScale) {
    if (scale > text2MaxScale) {
        return 1;
    }
    // With limits 5000 and 2000, scale 6000 gives 1 line, 5000 gives 2 and 2000 gives 3. If
    // text3MaxScale is not below text2MaxScale, two lines never occur.
    return scale > text3MaxScale ? 2 : 3;
}

bool DrawLabel(SymbolSurface& surface, IClip& clip, int x, int y, int32_t size,
               const std::array<std::u16string, 3>& lines, int lineCount, const LabelStyle& style) {
    // Keeps the index within the three texts and extents whatever the caller passes.
    lineCount = std::clamp(lineCount, 1, 3);
    surface.SelectFont(style.font);
    surface.SetTextStyle(style.text, TRANSPARENT, TA_CENTER | TA_TOP);
    SIZE extents[3] = {};
    int width = 0;
    int height = 0;
    for (int i = 0; i < lineCount; ++i) {
        extents[i] = surface.TextExtent(lines[static_cast<size_t>(i)]);
        width = std::max<int>(width, extents[i].cx);
        height += extents[i].cy;
    }
    const double f = surface.Factor();
    width += NearestInteger(6.0 * f);
    const int32_t below = (size / 2) + 3; // half the symbol, truncated, and a gap
    // For size 15 and factor 1.5, below is 7 + 3 = 10 and the box starts 15 pixels under y.
    const int y0 = y + NearestInteger(below * f);
    const int x0 = x - NearestInteger(width * 0.5);
    const RECT box{x0, y0, x0 + width, y0 + height};
    // This both asks and books: once accepted, the box is taken for later labels. It precedes all
    // drawing, so a refusal leaves nothing half drawn.
    if (clip.Rectangle(&box, clpINSERT) != S_OK) {
        surface.RestoreFont();
        return false; // the place is taken
    }
    int top = y0;
    for (int i = 0; i < lineCount; ++i) {
        const SIZE& e = extents[i];
        if (e.cx <= 0) {
            // top does not advance, so the next line moves up into the place of the empty one.
            continue;
        }
        surface.SelectPenAndBrush(1, 0x000000, style.background);
        // The box is one pixel taller than the step to the next line, so the frames of
        // neighbouring boxes share a pixel row.
        surface.RoundRect(x0, top, x0 + width, top + e.cy + 1, e.cy / 2, e.cy / 2);
        surface.TextOut(x, top, lines[static_cast<size_t>(i)]);
        top += e.cy;
        surface.RestorePenAndBrush();
    }
    surface.RestoreFont();
    return true;
}

POINT SpiderLineEnd(POINT symbol, POINT centre, int haloSize) {
    const double r = haloSize * 0.5;
    // A halo of 20 gives r = 10 and a step of 9 pixels for the horizontal and vertical cases.
    const auto step = static_cast<LONG>(std::trunc(r - 0.5));
    const double px = symbol.x;
    const double py = symbol.y;
    const double cx = centre.x;
    const double cy = centre.y;
    if (symbol.y == centre.y) {
        return POINT{symbol.x >= centre.x ? symbol.x - step : symbol.x + step, symbol.y};
    }
    // Has to be handled apart, since the slope below would divide by zero. Identical points have
    // already been answered by the branch above.
    if (symbol.x == centre.x) {
        return POINT{symbol.x, symbol.y >= centre.y ? symbol.y - step : symbol.y + step};
    }
    // The circle about the symbol meets the line through symbol and centre in two points;
    // the one between them is the end.
    const double m = (py - cy) / (px - cx);
    const double b = cy - m * cx;
    const double qa = 1.0 + m * m;
    const double qb = 2.0 * (m * (b - py) - px);
    // Putting y = m * x + b into the circle equation gives qa * x² + qb * x + qc = 0; its
    // solutions are half + root and half - root.
    const double qc = px * px + (b - py) * (b - py) - r * r;
    const double half = -qb / (2.0 * qa);
    // The lower limit of 0 keeps a rounding error from reaching sqrt as a negative number.
    const double root = std::sqrt(std::max(0.0, half * half - qc / qa));
    const auto between = [](double v, double a, double c) {
        return (a <= v && v <= c) || (c <= v && v <= a);
    };
    double x = half + root;
    if (!between(x, px, cx)) {
        x = half - root;
    }
    const double y = m * x + b;
    const auto rounded = [](double v, double from, double to) {
        return static_cast<LONG>(from <= v && v <= to ? std::trunc(v - 0.5) : std::trunc(v + 0.5));
    };
    // Symbol (0, 0), centre (30, 40) and halo 20 meet at (6, 8), which rounds to (5, 7), slightly
    // towards the symbol.
    return POINT{rounded(x, px, cx), rounded(y, py, cy)};
}

} // namespace addressmonitor
