/*
 * Draws onto one device context with two kinds of drawing objects. The pen and brush of the
 * current map object are replaced as a pair, while temporary pens, brushes and fonts are pushed on
 * three separate stacks and popped again. Colours go through the canvas, and the remembered fill
 * colour and hatch flag steer a later translucent fill. Pushes made over the object's pen or brush
 * must be popped before that pair is replaced or released, since a pop reselects the handle it
 * found. One loaded picture is held at a time.
 */
#include "mapeditor/view/ObjectSurface.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace meview {

namespace {

// Scales each 8-bit channel by the opacity and, on request, adds the rest as white; fractions are
// cut off. At opacity 0.5 a channel of 200 becomes 100, and 100 blended with white gives 177 (from
// 177.5). An opacity within 0 to 1 keeps a channel within 255, so nothing spills into its
// neighbour.
COLORREF Blend(COLORREF base, double opacity, bool withWhite) {
    const auto channel = [&](int shift) {
        const double value =
            ((base >> shift) & 0xFF) * opacity + (withWhite ? (1.0 - opacity) * 255.0 : 0.0);
        return static_cast<COLORREF>(static_cast<int>(value)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

} // namespace

GdiObjectSurface::GdiObjectSurface(HDC dc, GdiCanvas& canvas) : m_dc(dc), m_canvas(canvas) {}

// Unwinds the stacks before the object's pen and brush go: the lowest entry may hold one of those
// as its previous object, and popping it later would select a deleted handle.
GdiObjectSurface::~GdiObjectSurface() {
    while (!m_fonts.empty()) {
        Pop(m_fonts);
    }
    while (!m_brushes.empty()) {
        Pop(m_brushes);
    }
    while (!m_pens.empty()) {
        Pop(m_pens);
    }
    ReleasePenAndBrush();
}

void GdiObjectSurface::SelectPenAndBrush(double opacity, COLORREF pen, COLORREF colour,
                                         COLORREF hatchColour, int hatch, int penStyle,
                                         int penWidth) {
    // Out-of-range values leave the earlier pen and brush selected. A hatch of -1 means a plain
    // brush; 0 to 5 are the GDI hatch styles.
    if (opacity < 0.0 || opacity > 1.0 || hatch < -1 || hatch > 5) {
        return;
    }
    ReleasePenAndBrush();
    // The gaps between hatch lines show the background colour only in opaque mode. Below full
    // opacity they stay open, so the tint laid down by FillShape shows through.
    if (hatch >= 0) {
        ::SetBkMode(m_dc, opacity == 1.0 ? OPAQUE : TRANSPARENT);
        ::SetBkColor(m_dc, m_canvas.MapColor(colour));
        m_objectBrush = ::CreateHatchBrush(hatch, m_canvas.MapColor(hatchColour));
    } else {
        m_objectBrush = m_canvas.CreateBrush(colour);
    }
    m_hatchBrush = hatch >= 0;
    m_brushColour = colour;
    m_backgroundColour = colour;
    m_objectPen = m_canvas.CreatePen(penStyle, penWidth, pen);
    ::SelectObject(m_dc, m_objectPen);
    ::SelectObject(m_dc, m_objectBrush);
}

// Stock objects are selected first because GDI does not delete an object properly while it is
// selected. Nulling the handles makes a repeated call harmless.
void GdiObjectSurface::ReleasePenAndBrush() {
    ::SetBkColor(m_dc, RGB(255, 255, 255));
    ::SelectObject(m_dc, ::GetStockObject(NULL_PEN));
    ::SelectObject(m_dc, ::GetStockObject(NULL_BRUSH));
    if (m_objectPen != nullptr) {
        ::DeleteObject(m_objectPen);
        m_objectPen = nullptr;
    }
    if (m_objectBrush != nullptr) {
        ::DeleteObject(m_objectBrush);
        m_objectBrush = nullptr;
    }
}

// The ellipse and rectangle take the first two points as opposite corners of their box; with fewer
// points, or in another mode, the points are drawn as a polygon.
void GdiObjectSurface::DrawFill(int mode, const POINT* points, int count) {
    if (mode == kFillEllipse && count >= 2) {
        ::Ellipse(m_dc, points[0].x, points[0].y, points[1].x, points[1].y);
    } else if (mode == kFillRectangle && count >= 2) {
        ::Rectangle(m_dc, points[0].x, points[0].y, points[1].x, points[1].y);
    } else {
        ::Polygon(m_dc, points, count);
    }
}

void GdiObjectSurface::FillShape(int mode, const POINT* points, int count, double opacity,
                                 int hatch) {
    if (points == nullptr || count <= 0 || opacity < 0.0 || opacity > 1.0 || hatch < -1 ||
        hatch > 5) {
        return;
    }
    if (opacity == 1.0) {
        DrawFill(mode, points, count);
        return;
    }
    // At opacity 0 both tint passes are skipped, leaving just the outline and any hatch lines.
    if (opacity > 0.0) {
        const COLORREF base = m_hatchBrush ? m_backgroundColour : m_brushColour;
        const COLORREF c1 = Blend(base, opacity, false);
        const COLORREF c2 = Blend(c1, opacity, true);
        // Tints with two raster passes instead of alpha blending: OR with c1, then AND with c2.
        // With channel values 100 and 177, a white ground gives 255 and then 177; a black one
        // gives 100 and then 32.
        const int rop = ::SetROP2(m_dc, R2_MERGEPEN);
        HBRUSH first = m_canvas.CreateBrush(c1);
        HGDIOBJ previous = ::SelectObject(m_dc, first);
        DrawFill(mode, points, count);
        ::SetROP2(m_dc, R2_MASKPEN);
        HBRUSH second = m_canvas.CreateBrush(c2);
        ::SelectObject(m_dc, second);
        DrawFill(mode, points, count);
        ::SetROP2(m_dc, rop);
        ::SelectObject(m_dc, previous);
        ::DeleteObject(first);
        ::DeleteObject(second);
    }
    // The last pass adds the outline under the restored raster mode, so a plain brush must not
    // cover the tint, whereas a hatch brush still has its lines to draw. The null brush stays
    // selected afterwards; a further filled shape needs SelectPenAndBrush again.
    if (!m_hatchBrush) {
        ::SelectObject(m_dc, ::GetStockObject(NULL_BRUSH));
    }
    DrawFill(mode, points, count);
}

void GdiObjectSurface::Polyline(const POINT* points, int count) {
    // The canvas works on a copy, so the caller's points cannot change.
    std::vector<POINT> copy(points, points + count);
    m_canvas.DrawPolyline(m_dc, copy.data(), count);
}

// Keeps the object that was selected before, for Pop to restore. Stock objects are stored with a
// null owner entry and so are never deleted.
void GdiObjectSurface::Push(std::vector<Pushed>& stack, HGDIOBJ object, bool owned) {
    stack.push_back({::SelectObject(m_dc, object), owned ? object : nullptr});
}

// Reselects the previous object before deleting the pushed one, which must no longer be in use by
// then. A pop without a matching push does nothing.
void GdiObjectSurface::Pop(std::vector<Pushed>& stack) {
    if (stack.empty()) {
        return;
    }
    const Pushed top = stack.back();
    stack.pop_back();
    ::SelectObject(m_dc, top.previous);
    if (top.owned != nullptr) {
        ::DeleteObject(top.owned);
    }
}

void GdiObjectSurface::PushPen(int style, int width, COLORREF colour) {
    Push(m_pens, m_canvas.CreatePen(style, width, colour), true);
}

void GdiObjectSurface::PushStockPen(int kind) {
    Push(m_pens, ::GetStockObject(kind), false);
}

void GdiObjectSurface::PushBrush(COLORREF colour) {
    Push(m_brushes, m_canvas.CreateBrush(colour), true);
}

void GdiObjectSurface::PushStockBrush(int kind) {
    Push(m_brushes, ::GetStockObject(kind), false);
}

void GdiObjectSurface::PopPen() {
    Pop(m_pens);
}

void GdiObjectSurface::PopBrush() {
    Pop(m_brushes);
}

void GdiObjectSurface::PushFont(const LOGFONTW& font, double factor) {
    Push(m_fonts, m_canvas.CreateFontIndirect(font, factor), true);
}

void GdiObjectSurface::PopFont() {
    Pop(m_fonts);
}

// Returns the previous mode, which the caller needs to restore it.
int GdiObjectSurface::SetRop2(int mode) {
    return ::SetROP2(m_dc, mode);
}

void GdiObjectSurface::SetBkMode(int mode) {
    ::SetBkMode(m_dc, mode);
}

void GdiObjectSurface::SetBkColor(COLORREF colour) {
    ::SetBkColor(m_dc, m_canvas.MapColor(colour));
}

void GdiObjectSurface::SetTextColor(COLORREF colour) {
    m_canvas.SetTextColor(m_dc, colour);
}

void GdiObjectSurface::SetTextAlign(UINT align) {
    ::SetTextAlign(m_dc, align);
}

SIZE GdiObjectSurface::TextExtent(std::u16string_view text) {
    SIZE size{0, 0};
    GdiCanvas::GetTextExtent(m_dc, text, size);
    return size;
}

void GdiObjectSurface::TextOut(int x, int y, std::u16string_view text) {
    ::TextOutW(m_dc, x, y, text.data(), static_cast<int>(text.size()));
}

void GdiObjectSurface::TextOutHalo(COLORREF colour, int x, int y, std::u16string_view text,
                                   bool halo) {
    m_canvas.TextOutHalo(m_dc, colour, x, y, text, halo);
}

// The rectangle is passed by reference because DT_CALCRECT makes GDI write the measured size into
// it.
void GdiObjectSurface::DrawText(std::u16string_view text, RECT& rect, UINT format) {
    ::DrawTextW(m_dc, text.data(), static_cast<int>(text.size()), &rect, format);
}

void GdiObjectSurface::Rectangle(int left, int top, int right, int bottom) {
    ::Rectangle(m_dc, left, top, right, bottom);
}

void GdiObjectSurface::Ellipse(int left, int top, int right, int bottom) {
    ::Ellipse(m_dc, left, top, right, bottom);
}

void GdiObjectSurface::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    ::RoundRect(m_dc, left, top, right, bottom, width, height);
}

void GdiObjectSurface::Polygon(const POINT* points, int count) {
    ::Polygon(m_dc, points, count);
}

// Moves the context's current position; GDI leaves out the end pixel itself.
void GdiObjectSurface::Line(POINT from, POINT to) {
    ::MoveToEx(m_dc, from.x, from.y, nullptr);
    ::LineTo(m_dc, to.x, to.y);
}

bool GdiObjectSurface::LoadPicture(const ExtBSTR& file, COLORREF transparent, SIZE& size) {
    // Loads into a temporary, so a failure keeps the earlier picture, its transparent colour and
    // the caller's size untouched.
    auto picture = std::make_unique<GdiBitmap>();
    COLORREF colour = transparent;
    if (!picture->LoadFile(file, &m_canvas, colour)) {
        return false;
    }
    m_picture = std::move(picture);
    // Stores the local as it stands after loading, not the parameter, and DrawPicture uses that
    // value.
    m_pictureTransparent = colour;
    size = {m_picture->GetBitmapWidth(), m_picture->GetBitmapHeight()};
    return true;
}

bool GdiObjectSurface::LoadResourcePicture(const char* name, COLORREF transparent, SIZE& size) {
    auto picture = std::make_unique<GdiBitmap>();
    if (!picture->Load(ExtBSTR(name), &m_canvas, transparent)) {
        return false;
    }
    m_picture = std::move(picture);
    m_pictureTransparent = transparent;
    size = {m_picture->GetBitmapWidth(), m_picture->GetBitmapHeight()};
    return true;
}

// Does nothing until a load has succeeded; afterwards it draws the picture loaded last, from file
// or resource.
void GdiObjectSurface::DrawPicture(int x, int y, int width, int height) {
    if (m_picture) {
        m_picture->TransparentDraw(m_dc, x, y, width, height, m_pictureTransparent);
    }
}

} // namespace meview
