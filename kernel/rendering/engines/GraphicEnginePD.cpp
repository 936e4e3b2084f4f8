/*
 * Draws lines, shapes, bitmaps and labels with GDI on the engine's m_dc, through free functions
 * that CGraphicEnginePD::Table hands to callers. The setters store colours, widths and modes in
 * the engine's fields or in the context; the drawing entries read them, flip their points to
 * device rows, and select a pen and brush for the length of the call. CreateCanvas points m_dc at
 * the canvas, while BeginDirect and EndDirect switch it to a target and back, which also changes
 * how bitmaps and patterned polygons are drawn. The view rectangle and a context must therefore be
 * in place before an entry draws.
 */
#include "kernel/rendering/engines/GraphicEnginePD.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t kBlendOp = 2;
constexpr uint32_t kBitmapBits = 32;

// The cast is unchecked, so entries that use it may only be called with a CGraphicEnginePD, even
// though the table's signatures take the base class.
CGraphicEnginePD* PD(CGraphicEngineBase* engine) {
    return static_cast<CGraphicEnginePD*>(engine);
}

// Mirrors a row inside the view rectangle: with top 0 and bottom 600, y = 10 gives 590. Applying
// it twice gives y back.
int32_t FlipY(const CGraphicEngineBase* e, int32_t y) {
    return e->m_viewRect.top + e->m_viewRect.bottom - y;
}
POINT Flip(const CGraphicEngineBase* e, RasterPoint p) {
    return {p.x, FlipY(e, p.y)};
}

// The lower-left corner and size turned into a device rectangle.
RECT CornerRect(const CGraphicEngineBase* e, RasterPoint corner, RasterSize size) {
    // The corner is the lower left one, so its flipped row is the bottom edge and the height goes
    // upwards from there. With a view from 0 to 600, corner (10, 20) and size 30 x 40 give left
    // 10, top 540, right 40, bottom 580.
    const int32_t bottom = FlipY(e, corner.y);
    return {corner.x, bottom - size.height, corner.x + size.width, bottom};
}

// Both conditions are needed: a transparency without the blend operation, or the operation with
// transparency 0, draws opaque.
bool Blending(const CGraphicEngineBase* e) {
    return e->m_transparency != 0 && e->m_rasterOp == kBlendOp;
}

// The draw colour mixed towards the fill colour by the transparency.
uint32_t BlendedColour(const CGraphicEngineBase* e) {
    const uint32_t t = e->m_transparency;
    // Each channel is weighted on its own, so no carry runs into the next one. Draw 200, fill 100
    // and t = 51 give (200 * 204 + 100 * 51) / 255 = 180; t = 255 gives the fill colour alone.
    auto mix = [&](int shift) {
        const uint32_t d = (e->m_drawColour >> shift) & 0xFF;
        const uint32_t f = (e->m_fillColour >> shift) & 0xFF;
        return ((d * (255 - t) + f * t) / 255) << shift;
    };
    return mix(0) | mix(8) | mix(16);
}

// One GDI object selected for the scope of an entry, deleted afterwards (stock objects are
// only deselected).
class Selection {
public:
    // With a null context or object nothing is selected, and the destructor then has nothing to
    // put back. An owned object is still deleted when only the context is null.
    Selection(HDC dc, HGDIOBJ object, bool owned) : m_dc(dc), m_object(object), m_owned(owned) {
        if (m_dc != nullptr && m_object != nullptr) {
            m_previous = SelectObject(m_dc, m_object);
        }
    }
    ~Selection() {
        if (m_dc != nullptr && m_object != nullptr) {
            // The previous object goes back first because GDI does not delete a pen or brush that
            // is still selected in a context. Several selections in one scope undo themselves in
            // reverse order, so each finds the context as it left it.
            SelectObject(m_dc, m_previous);
        }
        if (m_owned && m_object != nullptr) {
            DeleteObject(m_object);
        }
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_object;
    bool m_owned;
    HGDIOBJ m_previous = nullptr;
};

// Selection cannot be copied; the object is built directly in the caller's variable, so its
// destructor runs once. The caller must keep it in a named variable, since a temporary would
// deselect the pen before anything is drawn.
Selection PenSelection(HDC dc, int style, int width, uint32_t colour) {
    if (colour == CGraphicEnginePD::kNullPenColour) {
        return Selection(dc, GetStockObject(NULL_PEN), false);
    }
    return Selection(dc, CreatePen(style, width, colour), true);
}
Selection BrushSelection(HDC dc, uint32_t colour) {
    if (colour == CGraphicEnginePD::kNullBrushColour) {
        return Selection(dc, GetStockObject(NULL_BRUSH), false);
    }
    return Selection(dc, CreateSolidBrush(colour), true);
}
Selection NullPen(HDC dc) {
    return Selection(dc, GetStockObject(NULL_PEN), false);
}
Selection NullBrush(HDC dc) {
    return Selection(dc, GetStockObject(NULL_BRUSH), false);
}

// Selects a hatch brush together with the background colour and mode it depends on: GDI fills the
// gaps between hatch lines with the background colour only in OPAQUE mode. The members are
// initialised in declaration order, so the old mode and colour are on record before the brush is
// selected, and the destructor puts them back before m_brush goes.
class HatchBrushSelection {
public:
    HatchBrushSelection(HDC dc, uint32_t background, uint32_t line, int32_t kind)
        : m_dc(dc), m_mode(SetBkMode(dc, OPAQUE)), m_colour(SetBkColor(dc, background)),
          m_brush(dc, CreateHatchBrush(Style(kind), line), true) {}
    ~HatchBrushSelection() {
        SetBkColor(m_dc, m_colour);
        SetBkMode(m_dc, m_mode);
    }
    HatchBrushSelection(const HatchBrushSelection&) = delete;
    HatchBrushSelection& operator=(const HatchBrushSelection&) = delete;

private:
    static int Style(int32_t kind) {
        switch (kind) {
        case 2:
            return HS_VERTICAL;
        case 3:
            return HS_FDIAGONAL;
        case 4:
            return HS_BDIAGONAL;
        case 5:
            return HS_CROSS;
        case 6:
            return HS_DIAGCROSS;
        // Kind 1 and kinds above 6 end here as horizontal lines; FillPolygon keeps kind 0 away
        // from this class.
        default:
            return HS_HORIZONTAL;
        }
    }
    HDC m_dc;
    int m_mode;
    COLORREF m_colour;
    Selection m_brush;
};

// A device bitmap of 32-bit pixel words, bottom row first; deleted with the object. The
// words are 32 bits whatever the device's depth, so the header says 32.
class DeviceBitmap {
public:
    DeviceBitmap(HDC dc, int32_t width, int32_t height, const uint32_t* pixels) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = kBitmapBits;
        info.bmiHeader.biCompression = BI_RGB;
        // Rows are padded to whole 32-bit words, which 32-bit pixels fill exactly: a width of 10
        // gives (320 + 31) / 32 = 10 words, or 40 bytes a row. The pixel array must hold width *
        // height words.
        info.bmiHeader.biSizeImage =
            static_cast<DWORD>(height) * ((static_cast<DWORD>(width) * kBitmapBits + 31) / 32) * 4;
        // CBM_INIT makes GDI copy the pixels during this call, so the caller's array is not needed
        // afterwards. On failure m_bitmap is null, which users of Get can test.
        m_bitmap = CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, pixels, &info, DIB_RGB_COLORS);
    }
    ~DeviceBitmap() {
        if (m_bitmap != nullptr) {
            DeleteObject(m_bitmap);
        }
    }
    DeviceBitmap(const DeviceBitmap&) = delete;
    DeviceBitmap& operator=(const DeviceBitmap&) = delete;
    HBITMAP Get() const { return m_bitmap; }

private:
    HBITMAP m_bitmap = nullptr;
};

struct DcOwner {
    HDC dc;
    ~DcOwner() {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
    }
};
struct BitmapOwner {
    HBITMAP bitmap;
    ~BitmapOwner() {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
};

// A memory context with its own bitmap selected; members go in reverse order: the bitmap is
// deselected, then deleted, then the context.
class MemoryBitmap {
public:
    // The colour bitmap is made compatible with the context passed in, not with the new memory
    // context: a fresh memory context holds a 1 x 1 monochrome bitmap, and a bitmap compatible
    // with it would be monochrome too. The selection does not own the bitmap, because m_bitmap
    // deletes it.
    MemoryBitmap(HDC compatible, int32_t width, int32_t height, bool monochrome)
        : m_dc{CreateCompatibleDC(compatible)},
          m_bitmap{monochrome ? CreateBitmap(width, height, 1, 1, nullptr)
                              : CreateCompatibleBitmap(compatible, width, height)},
          m_selection(m_dc.dc, m_bitmap.bitmap, false) {}
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;
    HDC Dc() const { return m_dc.dc; }

private:
    DcOwner m_dc;
    BitmapOwner m_bitmap;
    Selection m_selection;
};

// The source drawn scaled onto the destination, the destination staying visible where the
// source has the transparent colour (white paper instead on foreign devices).
void DrawKeyed(HDC destination, int32_t x, int32_t y, int32_t dw, int32_t dh, HDC source,
               int32_t sw, int32_t sh, COLORREF transparent, bool toDevice) {
    if (dw <= 0 || dh <= 0) {
        return;
    }
    // Foreign devices get their pictures made against the screen.
    struct ScreenDc {
        HDC dc = GetDC(nullptr);
        ~ScreenDc() { ReleaseDC(nullptr, dc); }
    };
    // Declared before the memory bitmaps so that it is released after them.
    ScreenDc screen;
    HDC reference = toDevice ? screen.dc : destination;
    MemoryBitmap saved(reference, dw, dh, false);
    MemoryBitmap image(reference, dw, dh, false);
    MemoryBitmap mask(reference, dw, dh, true);
    MemoryBitmap colourMask(reference, dw, dh, false);
    BitBlt(saved.Dc(), 0, 0, dw, dh, destination, x, y, SRCCOPY);
    // Mask: set where the source is not transparent.
    const COLORREF background = SetBkColor(source, transparent);
    StretchBlt(mask.Dc(), 0, 0, dw, dh, source, 0, 0, sw, sh, SRCCOPY);
    PatBlt(mask.Dc(), 0, 0, dw, dh, DSTINVERT);
    SetBkColor(source, background);
    StretchBlt(image.Dc(), 0, 0, dw, dh, source, 0, 0, sw, sh, SRCCOPY);
    // Going from monochrome to colour, 1 becomes the background colour and 0 the text colour,
    // which are white and black in a new context. That makes a mask usable with AND and OR on
    // colour pixels.
    BitBlt(colourMask.Dc(), 0, 0, dw, dh, mask.Dc(), 0, 0, SRCCOPY);
    if (toDevice) {
        // Transparent pixels become white.
        BitBlt(colourMask.Dc(), 0, 0, dw, dh, colourMask.Dc(), 0, 0, DSTINVERT);
        BitBlt(image.Dc(), 0, 0, dw, dh, colourMask.Dc(), 0, 0, SRCPAINT);
        BitBlt(destination, x, y, dw, dh, image.Dc(), 0, 0, SRCCOPY);
        return;
    }
    // White AND a pixel keeps it and black clears it, so the image stays only where it is not
    // transparent. The next step clears exactly those places in the saved destination, and the OR
    // then never mixes two colours.
    BitBlt(image.Dc(), 0, 0, dw, dh, colourMask.Dc(), 0, 0, SRCAND);
    BitBlt(saved.Dc(), 0, 0, dw, dh, colourMask.Dc(), 0, 0, 0x00220326); // DSTERASE: dest & ~src
    BitBlt(saved.Dc(), 0, 0, dw, dh, image.Dc(), 0, 0, SRCPAINT);
    BitBlt(destination, x, y, dw, dh, saved.Dc(), 0, 0, SRCCOPY);
}

// Up to kMaxPoints points flipped into the array; answers how many.
int32_t FlipPoints(const CGraphicEngineBase* e, const RasterPoint* points, int32_t n,
                   std::array<POINT, CGraphicEnginePD::kMaxPoints>& out) {
    if (points == nullptr || n <= 0) {
        return 0;
    }
    const int32_t count = std::min(n, CGraphicEnginePD::kMaxPoints);
    for (int32_t i = 0; i < count; ++i) {
        out[static_cast<size_t>(i)] = Flip(e, points[i]);
    }
    return count;
}

// Solid shapes with the draw colour, or blended towards the fill colour in two passes.
template <typename Shape> int SolidArea(CGraphicEngineBase* e, Shape&& shape) {
    HDC dc = e->m_dc;
    Selection pen = NullPen(dc);
    if (!Blending(e)) {
        Selection brush = BrushSelection(dc, e->m_drawColour);
        return shape(dc);
    }
    const int mode = SetBkMode(dc, TRANSPARENT);
    // The blended colour stands in m_drawColour while the shape runs and is put back at the end.
    // The engine has one slot for the saved colour, so a shape must not start another blended
    // entry.
    e->m_savedDrawColour = e->m_drawColour;
    e->m_drawColour = BlendedColour(e);
    int result = 0;
    {
        Selection brush = BrushSelection(dc, e->m_drawColour);
        // The first pass computes D | P and the second (D | P) & P, which is P: whatever lay
        // below, the area ends in the blended colour. The order matters, as the passes the other
        // way round would also end in P only through the OR, with a different result in between.
        const int rop = SetROP2(dc, R2_MERGEPEN);
        shape(dc);
        SetROP2(dc, R2_MASKPEN);
        result = shape(dc);
        SetROP2(dc, rop);
    }
    SetBkMode(dc, mode);
    e->m_drawColour = e->m_savedDrawColour;
    return result;
}

// Pen counterpart of SolidArea. When blending, one R2_MASKPEN pass gives D & P, which is the
// blended colour on white and can only clear bits elsewhere. The stroke runs just once, because a
// second LineTo would start at the end point the first one left.
template <typename Stroke> int Lines(CGraphicEngineBase* e, Stroke&& stroke) {
    HDC dc = e->m_dc;
    if (!Blending(e)) {
        Selection pen = PenSelection(dc, e->m_penStyle, e->m_penWidth, e->m_drawColour);
        return stroke(dc);
    }
    const int rop = SetROP2(dc, R2_MASKPEN);
    e->m_savedDrawColour = e->m_drawColour;
    e->m_drawColour = BlendedColour(e);
    int result = 0;
    {
        Selection pen = PenSelection(dc, e->m_penStyle, e->m_penWidth, e->m_drawColour);
        result = stroke(dc);
    }
    SetROP2(dc, rop);
    e->m_drawColour = e->m_savedDrawColour;
    return result;
}

RasterSurfaceRecord* GetSurface(CGraphicEngineBase*) {
    return nullptr;
}
// Changes only the rectangle used for flipping and clearing; the canvas keeps its size until
// CreateCanvas is called.
void SetViewRect(const RECT& rect, CGraphicEngineBase* e) {
    e->m_viewRect = rect;
}
int PrepareOffscreen(const RECT&, CGraphicEngineBase*) {
    return 0;
}
// Touches no GDI state, as pens and brushes are made from the field when an entry draws.
int SetPenColour(uint32_t colour, CGraphicEngineBase* e) {
    e->m_drawColour = colour;
    return 0;
}
// The colour also goes into the context, where GDI uses it behind opaque text and in the gaps of
// broken lines.
int SetFillColour(uint32_t colour, CGraphicEngineBase* e) {
    e->m_fillColour = colour;
    SetBkColor(e->m_dc, colour);
    return 0;
}
int SetShadeColour(uint32_t colour, CGraphicEngineBase* e) {
    e->m_textColour = colour;
    SetTextColor(e->m_dc, colour);
    return static_cast<int>(colour);
}
// The background mode follows the raster operation in force at this moment, and SetRasterOp does
// not touch the mode. Set the operation first, then the transparency.
int SetTransparency(uint8_t t, CGraphicEngineBase* e) {
    e->m_transparency = t;
    SetBkMode(e->m_dc, t != 0 && e->m_rasterOp == kBlendOp ? TRANSPARENT : OPAQUE);
    return t;
}
int SetRasterOp(uint8_t mode, CGraphicEngineBase* e) {
    const uint8_t previous = e->m_rasterOp;
    e->m_rasterOp = mode;
    return previous;
}
int SetPenWidth(uint16_t width, CGraphicEngineBase* e) {
    const uint16_t previous = e->m_penWidth;
    e->m_penWidth = width;
    return previous;
}
int SetTextAlign(uint8_t code, CGraphicEngineBase* e) {
    UINT align = TA_LEFT | TA_TOP;
    // A code is the sum of a vertical part (16 top, 32 baseline, 64 bottom) and a horizontal one
    // (1 left, 2 centre, 4 right). 36 = 32 + 4 is baseline and right; 17 and unlisted codes keep
    // the top left default.
    switch (code) {
    case 18:
        align = TA_CENTER;
        break;
    case 20:
        align = TA_RIGHT;
        break;
    case 33:
        align = TA_BASELINE;
        break;
    case 34:
        align = TA_BASELINE | TA_CENTER;
        break;
    case 36:
        align = TA_BASELINE | TA_RIGHT;
        break;
    case 65:
        align = TA_BOTTOM;
        break;
    case 66:
        align = TA_BOTTOM | TA_CENTER;
        break;
    case 68:
        align = TA_BOTTOM | TA_RIGHT;
        break;
    default:
        break;
    }
    // Like every engine's entry, answers the alignment in force before.
    return static_cast<int>(::SetTextAlign(e->m_dc, align));
}
int ReturnZero8(uint8_t, CGraphicEngineBase*) {
    return 0;
}
int GetAntiAliasing(CGraphicEngineBase*) {
    return 0;
}
void SetReferencePoint(const RECT&, CGraphicEngineBase*) {}
int Clear(CGraphicEngineBase* e) {
    // Without a pen of its own the context's pen (black unless a caller chose another) would
    // frame the view; with the null pen one more column and row reach the view's last ones.
    Selection pen = NullPen(e->m_dc);
    Selection brush = BrushSelection(e->m_dc, e->m_fillColour);
    return Rectangle(e->m_dc, e->m_viewRect.left, e->m_viewRect.top, e->m_viewRect.right + 1,
                     e->m_viewRect.bottom + 1);
}
// Answers only the low byte of the pixel, its red part: 0x00332211 gives 0x11. A point outside the
// clipping region makes GDI answer CLR_INVALID, which arrives here as 255.
void GetPixelEntry(RasterPoint p, uint32_t* value, CGraphicEngineBase* e) {
    if (value != nullptr) {
        const POINT d = Flip(e, p);
        *value = ::GetPixel(e->m_dc, d.x, d.y) & 0xFF;
    }
}
// The value argument is not used; the pixel takes the draw colour. The answer is the colour GDI
// really set, or -1 on failure.
int SetPixelEntry(RasterPoint p, uint32_t, CGraphicEngineBase* e) {
    const POINT d = Flip(e, p);
    return static_cast<int>(::SetPixel(e->m_dc, d.x, d.y, e->m_drawColour));
}
// Draws opaque whatever the transparency, since it does not go through Lines. It moves the
// context's current position to p2, so a LineTo that follows continues from there.
int Line(RasterPoint p1, RasterPoint p2, CGraphicEngineBase* e) {
    Selection pen = PenSelection(e->m_dc, e->m_penStyle, e->m_penWidth, e->m_drawColour);
    const POINT a = Flip(e, p1);
    const POINT b = Flip(e, p2);
    MoveToEx(e->m_dc, a.x, a.y, nullptr);
    return ::LineTo(e->m_dc, b.x, b.y);
}
int MoveTo(RasterPoint p, CGraphicEngineBase* e) {
    const POINT d = Flip(e, p);
    return MoveToEx(e->m_dc, d.x, d.y, nullptr);
}
// Starts at the current position kept in the context by MoveTo, Line or an earlier LineTo. GDI
// leaves out the end pixel itself.
int LineTo(RasterPoint p, CGraphicEngineBase* e) {
    const POINT d = Flip(e, p);
    return Lines(e, [&](HDC dc) { return ::LineTo(dc, d.x, d.y); });
}
int DashedLine(RasterPoint, RasterPoint, const uint32_t*, int32_t, CGraphicEngineBase*) {
    return 0;
}
int DashedLineTo(RasterPoint, const uint32_t*, int32_t, CGraphicEngineBase*) {
    return 0;
}
int PolylineEntry(const RasterPoint* points, int32_t n, CGraphicEngineBase* e) {
    std::array<POINT, CGraphicEnginePD::kMaxPoints> flipped;
    const int32_t count = FlipPoints(e, points, n, flipped);
    if (count == 0) {
        return 0;
    }
    return Lines(e, [&](HDC dc) { return ::Polyline(dc, flipped.data(), count); });
}
int FillRect(RasterPoint corner, RasterSize size, CGraphicEngineBase* e) {
    const RECT r = CornerRect(e, corner, size);
    // Without a pen, Rectangle leaves out the last column and row of its rectangle; one more
    // on the right and at the bottom fills the whole size, as the raster engines do (else the
    // background of a frame misses its last column and row).
    return SolidArea(
        e, [&](HDC dc) { return Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1); });
}
int RectangleOutline(RasterPoint corner, RasterSize size, CGraphicEngineBase* e) {
    const RECT r = CornerRect(e, corner, size);
    Selection pen = PenSelection(e->m_dc, e->m_penStyle, e->m_penWidth, e->m_drawColour);
    Selection brush = NullBrush(e->m_dc);
    return Rectangle(e->m_dc, r.left, r.top, r.right, r.bottom);
}
// The odd pixel is kept by deriving the far edges from the near ones: d = 5 around (100, 100)
// gives left 98 and right 98 + 5 = 103, where twice d / 2 would span only 4. The rows run the
// other way, 102 to 97.
RECT CircleBox(const CGraphicEngineBase* e, RasterPoint centre, int32_t d) {
    const POINT c = Flip(e, centre);
    return {c.x - d / 2, c.y + d / 2, c.x - d / 2 + d, c.y + d / 2 - d};
}
// A negative round selects an ellipse, any other value a rounded rectangle, for which GDI takes
// round as the full width and height of the corner ellipse. Transparency plays no part here.
int Filled(CGraphicEngineBase* e, const RECT& r, int32_t round) {
    Selection pen = NullPen(e->m_dc);
    Selection brush = BrushSelection(e->m_dc, e->m_drawColour);
    return round < 0 ? Ellipse(e->m_dc, r.left, r.top, r.right, r.bottom)
                     : RoundRect(e->m_dc, r.left, r.top, r.right, r.bottom, round, round);
}
int Outlined(CGraphicEngineBase* e, const RECT& r, int32_t round) {
    Selection pen = PenSelection(e->m_dc, e->m_penStyle, e->m_penWidth, e->m_drawColour);
    Selection brush = NullBrush(e->m_dc);
    return round < 0 ? Ellipse(e->m_dc, r.left, r.top, r.right, r.bottom)
                     : RoundRect(e->m_dc, r.left, r.top, r.right, r.bottom, round, round);
}
int FillCircle(RasterPoint c, int32_t d, CGraphicEngineBase* e) {
    return Filled(e, CircleBox(e, c, d), -1);
}
int CircleOutline(RasterPoint c, int32_t d, CGraphicEngineBase* e) {
    return Outlined(e, CircleBox(e, c, d), -1);
}
int FillRoundRect(RasterPoint p, RasterSize s, int32_t r, CGraphicEngineBase* e) {
    // The clamp keeps a negative radius from being read as the ellipse marker; it gives square
    // corners instead.
    return Filled(e, CornerRect(e, p, s), std::max(0, r));
}
int RoundRectOutline(RasterPoint p, RasterSize s, int32_t r, CGraphicEngineBase* e) {
    return Outlined(e, CornerRect(e, p, s), std::max(0, r));
}
RECT EllipseBox(const CGraphicEngineBase* e, RasterPoint centre, RasterSize radii) {
    const POINT c = Flip(e, centre);
    return {c.x - radii.width, c.y - radii.height, c.x + radii.width, c.y + radii.height};
}
int FillEllipse(RasterPoint c, RasterSize r, CGraphicEngineBase* e) {
    return Filled(e, EllipseBox(e, c, r), -1);
}
int EllipseOutline(RasterPoint c, RasterSize r, CGraphicEngineBase* e) {
    return Outlined(e, EllipseBox(e, c, r), -1);
}
int FillPolygon(const RasterPoint* points, int32_t n, const FillPattern* pattern,
                CGraphicEngineBase* e) {
    HDC dc = e->m_dc;
    Selection pen = NullPen(dc);
    std::array<POINT, CGraphicEnginePD::kMaxPoints> flipped;
    // Three ways to fill: a kind other than 0 hatches over the draw colour, a pattern of kind 0
    // tiles its pixels when drawing on the canvas, and anything else is solid. In direct output a
    // pattern of kind 0 thus falls through to the solid fill.
    if (pattern != nullptr && pattern->kind != 0) {
        HatchBrushSelection brush(dc, e->m_drawColour, pattern->lineColour, pattern->kind);
        const int32_t count = FlipPoints(e, points, n, flipped);
        return count == 0 ? 0 : Polygon(dc, flipped.data(), count);
    }
    if (pattern != nullptr && PD(e)->IsDirect() == false) {
        if (pattern->pixels == nullptr || pattern->width <= 0 || pattern->height <= 0) {
            return 0;
        }
        // The bitmap is declared before the brush, so the brush is deselected and deleted while
        // its bitmap still exists.
        DeviceBitmap bitmap(dc, pattern->width, pattern->height, pattern->pixels);
        Selection brush(dc, CreatePatternBrush(bitmap.Get()), true);
        const int32_t count = FlipPoints(e, points, n, flipped);
        return count == 0 ? 0 : Polygon(dc, flipped.data(), count);
    }
    const int32_t count = FlipPoints(e, points, n, flipped);
    if (count == 0) {
        return 0;
    }
    return SolidArea(e, [&](HDC target) { return Polygon(target, flipped.data(), count); });
}
int PolygonOutline(const RasterPoint* points, int32_t n, CGraphicEngineBase* e) {
    std::array<POINT, CGraphicEnginePD::kMaxPoints> flipped;
    const int32_t count = FlipPoints(e, points, n, flipped);
    if (count == 0) {
        return 0;
    }
    Selection pen = PenSelection(e->m_dc, e->m_penStyle, e->m_penWidth, e->m_drawColour);
    Selection brush = NullBrush(e->m_dc);
    return Polygon(e->m_dc, flipped.data(), count);
}
// Draws centred on c: with w = 16 and c.x = 100 the left edge is 92. The transparent colour is
// required and is read as three bytes in red, green, blue order. The answer is 0 whether or not
// anything was drawn.
int DrawBitmapEntry(RasterPoint c, const uint32_t* pixels, int32_t w, int32_t h,
                    const uint8_t* transparent, CGraphicEngineBase* e) {
    if (transparent == nullptr || pixels == nullptr || w <= 0 || h <= 0) {
        return 0;
    }
    HDC dc = e->m_dc;
    DeviceBitmap bitmap(dc, w, h, pixels);
    if (bitmap.Get() == nullptr) {
        return 0;
    }
    const COLORREF key = RGB(transparent[0], transparent[1], transparent[2]);
    const int32_t x = c.x - w / 2;
    const int32_t y = FlipY(e, c.y) - h / 2;
    HDC source = CreateCompatibleDC(dc);
    {
        // The inner scope takes the bitmap out of the source context before that context is
        // deleted; the bitmap itself goes last, when the function returns.
        Selection selected(source, bitmap.Get(), false);
        if (PD(e)->IsDirect()) {
            DrawKeyed(dc, x, y, w, h, source, w, h, key, true);
        } else {
            // On the canvas the size follows the scale factor, cut to whole pixels: 15 at 1.5
            // becomes 22. Direct output above keeps the original size.
            DrawKeyed(dc, x, y, static_cast<int32_t>(w * e->m_scaleFactor),
                      static_cast<int32_t>(h * e->m_scaleFactor), source, w, h, key, false);
        }
    }
    DeleteDC(source);
    return 0;
}
// Draws segment by segment from the current position, so it needs no flipped array and kMaxPoints
// does not limit it. The width applies to this call only and m_penWidth stays unchanged.
int WidePolyline(const RasterPoint* points, int32_t width, int32_t n, CGraphicEngineBase* e) {
    if (points == nullptr || n < 2) {
        return 0;
    }
    Selection pen = PenSelection(e->m_dc, e->m_penStyle, width, e->m_drawColour);
    const POINT first = Flip(e, points[0]);
    MoveToEx(e->m_dc, first.x, first.y, nullptr);
    int result = 0;
    for (int32_t i = 1; i < n; ++i) {
        const POINT p = Flip(e, points[i]);
        result = ::LineTo(e->m_dc, p.x, p.y);
    }
    return result;
}
// This entry and those after it up to SetPixelCallback do nothing and answer 0 or null, so a
// caller cannot take the answer as a sign that a surface was changed.
int RestoreRegion(CGraphicEngineBase*) {
    return 0;
}
int SaveRegion(RasterPoint, int32_t, int32_t, CGraphicEngineBase*) {
    return 0;
}
int ChangeBrightness(RasterSurfaceRecord*, int32_t, CGraphicEngineBase*) {
    return 0;
}
int Mosaic(RasterSurfaceRecord*, int32_t, CGraphicEngineBase*) {
    return 0;
}
int CopySurface(RasterSurfaceRecord*, const RasterSurfaceRecord*, CGraphicEngineBase*) {
    return 0;
}
int CopySurfaceArea(RasterSurfaceRecord*, const RasterSurfaceRecord*, int32_t, const int32_t*,
                    CGraphicEngineBase*) {
    return 0;
}
RasterPixelCallback SetPixelCallback(RasterPixelCallback, CGraphicEngineBase*) {
    return nullptr;
}
// Passes x and y on unflipped, unlike the drawing entries above.
int DrawLabel(int32_t x, int32_t y, LabelRecord* label, CGraphicEngineBase* e) {
    if (e->m_labeler != nullptr && label != nullptr) {
        e->m_labeler->DrawLabel(x, y, label);
    }
    return 0;
}

} // namespace

const BITMAP* CGraphicEnginePD::GetBitmap() const {
    return m_canvas ? &m_canvas->Description() : nullptr;
}

// An existing canvas object is reused. The view rectangle is taken over even when the creation
// fails, so check the answer before drawing.
bool CGraphicEnginePD::CreateCanvas(const RECT& viewRect) {
    if (!m_canvas) {
        m_canvas = std::make_unique<DibCanvas>();
    }
    m_viewRect = viewRect;
    const bool made = m_canvas->Create(nullptr, viewRect, m_fillColour);
    // The context is fetched again after each creation, since an earlier one may no longer be
    // valid. During direct output m_dc belongs to the target and EndDirect picks up the canvas
    // later.
    if (m_direct == 0) {
        m_dc = m_canvas->DC();
    }
    return made;
}

void CGraphicEnginePD::ReleaseCanvas() {
    // Cleared before the canvas goes, so that m_dc does not keep a dead context. A direct target
    // is left alone.
    if (m_direct == 0) {
        m_dc = nullptr;
    }
    m_canvas.reset();
}

// Always writes to the canvas, even during direct output, taking the source's top left part at its
// original size.
void CGraphicEnginePD::CopyFrom(HDC source) {
    if (source != nullptr && m_canvas && m_canvas->DC() != nullptr) {
        const BITMAP& d = m_canvas->Description();
        BitBlt(m_canvas->DC(), 0, 0, d.bmWidth, d.bmHeight, source, 0, 0, SRCCOPY);
    }
}

// The target is borrowed, so it must stay valid until EndDirect. With null only the mode changes:
// m_dc stays, but bitmaps and patterns follow the direct rules.
void CGraphicEnginePD::BeginDirect(HDC target) {
    m_direct = 1;
    if (target != nullptr) {
        m_dc = target;
    }
}

void CGraphicEnginePD::EndDirect() {
    m_direct = 0;
    // Gives null when no canvas exists.
    m_dc = GetCanvasDC();
}

const EngineFunctionTable& CGraphicEnginePD::Table() {
    // The entries are matched by position, so their order must be that of EngineFunctionTable's
    // members. Neighbours such as FillCircle and CircleOutline share a signature, and swapping
    // them would still compile.
    static const EngineFunctionTable table = {
        GetSurface,
        SetViewRect,
        PrepareOffscreen,
        SetPenColour,
        SetFillColour,
        SetShadeColour,
        SetTransparency,
        SetRasterOp,
        SetPenWidth,
        SetTextAlign,
        ReturnZero8,
        ReturnZero8,
        GetAntiAliasing,
        SetReferencePoint,
        Clear,
        GetPixelEntry,
        SetPixelEntry,
        Line,
        MoveTo,
        LineTo,
        DashedLine,
        DashedLineTo,
        PolylineEntry,
        FillRect,
        RectangleOutline,
        FillCircle,
        CircleOutline,
        FillRoundRect,
        RoundRectOutline,
        FillEllipse,
        EllipseOutline,
        FillPolygon,
        PolygonOutline,
        DrawBitmapEntry,
        DrawBitmapEntry,
        WidePolyline,
        RestoreRegion,
        SaveRegion,
        ChangeBrightness,
        Mosaic,
        CopySurface,
        CopySurfaceArea,
        SetPixelCallback,
        DrawLabel,
    };
    return table;
}
