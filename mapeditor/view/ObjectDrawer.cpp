/*
 * Draws one map object at a time onto a surface: shape, label, selection halo and drag handles.
 * DrawObject takes a row, prepares pen, brush and font from its attributes, and sends a Shape
 * through DrawShape, once for a normal pass and several times for a selected object. The outline
 * helpers turn stored geometry into pixels, and the shape cases leave a text position behind that
 * the label is then placed by. State that outlives one object, namely the selection's extent, the
 * label rectangles already taken and the count of stacked objects, sits in the pass state, so the
 * order in which rows are drawn affects the result. Pens, brushes and fonts pushed on the surface
 * are popped in reverse order.
 */
#include "mapeditor/view/ObjectDrawer.h"

#include "common/os/PlatformWrappers.h"
#include "mapeditor/view/MapEditSettings.h"
#include "mapeditor/view/Outline.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace meview {

namespace {

// Entries of a row's record.
constexpr int32_t kEntryRotation = 19;

constexpr COLORREF kHaloBlue = RGB(0, 0, 255);
constexpr COLORREF kHaloGrey = RGB(200, 200, 200);
// Magenta marks the transparent pixels of the pictures loaded from the module's resources.
constexpr COLORREF kResourceTransparent = RGB(255, 0, 255);
// A COLORREF is laid out as 0x00BBGGRR, so this is a dark blue, not a dark red.
constexpr COLORREF kStripColour = 0xA00000;
// The radius of a handle before scaling: at scale 2 it becomes 6 pixels, a dot 12 pixels across.
constexpr int32_t kHandleSize = 3;
constexpr double kArrowLength = 12.0;
// DrawText's flag that lets it shorten the text it shows.
constexpr UINT kDtModifyString = 0x00010000;
// No clipping of lines.
constexpr RECT kNoClip{INT_MAX, INT_MIN, INT_MIN, INT_MAX};

COLORREF ColourOf(int32_t value) {
    return static_cast<COLORREF>(value);
}

// Starts from kEmptyExtent, which is also what comes back for an empty list. Right and bottom are
// the largest coordinates themselves, not one past them.
RECT Bounds(const std::vector<POINT>& points) {
    RECT r = kEmptyExtent;
    for (const POINT& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

// The comparisons are strict, so rectangles that merely share an edge, such as 0 to 10 and 10 to
// 20, do not overlap.
bool Overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Scales each of the three channels by `a` and, with `withWhite`, fills the rest up with white. A
// channel of 200 at 0.5 gives 100, or 227 with white (100 + 127.5, cut off). `a` has to lie
// between 0 and 1, because a larger result would lose its upper bits in the mask.
COLORREF Scaled(COLORREF colour, double a, bool withWhite) {
    COLORREF result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double value = ((colour >> shift) & 0xFF) * a;
        if (withWhite) {
            value += (1.0 - a) * 255.0;
        }
        result |= static_cast<COLORREF>(static_cast<int>(value) & 0xFF) << shift;
    }
    return result;
}

} // namespace

// 2.5 gives 3 and -2.5 gives -3. Results outside the 32-bit range are clamped before the cast,
// which would be undefined for them; scaled coordinates can get that far.
int32_t RoundHalfAway(double value) {
    const double r = value > 0 ? value + 0.5 : value - 0.5;
    if (r >= 2147483647.0) {
        return INT32_MAX;
    }
    if (r <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(r);
}

int MapPenStyle(int32_t style) {
    switch (style) {
    case pstNULL:
        return PS_NULL;
    case pstDASHDOTDOT:
        return PS_DASHDOTDOT;
    case pstDOT:
        return PS_DOT;
    case pstDASH:
        return PS_DASH;
    case pstDASHDOT:
        return PS_DASHDOT;
    default:
        return PS_SOLID;
    }
}

// Returns a GDI hatch style, or one of two markers outside the hatch range: 10 for no fill and 17
// for solid, which also covers unknown styles. SetupObjectDC tests for both numbers, so they have
// to change together.
int MapFillStyle(int32_t style) {
    switch (style) {
    case flNULL:
        return 10;
    case flVERTICAL:
        return HS_VERTICAL;
    case flBDIAGONAL:
        return HS_BDIAGONAL;
    case flCROSS:
        return HS_CROSS;
    case flDIAGCROSS:
        return HS_DIAGCROSS;
    case flFDIAGONAL:
        return HS_FDIAGONAL;
    case flHORIZONTAL:
        return HS_HORIZONTAL;
    default:
        return 17;
    }
}

UINT TextAlignFlags(int32_t align) {
    UINT flags = DT_WORDBREAK;
    // taMODIFYSTRING is added on top of the alignment and replaces word wrapping: taMODIFYSTRING +
    // taRIGHT gives kDtModifyString | DT_RIGHT. Left alignment needs no flag, as DT_LEFT is 0.
    if (align >= taMODIFYSTRING) {
        flags = kDtModifyString;
        align -= taMODIFYSTRING;
    }
    if (align == taCENTER) {
        flags |= DT_CENTER;
    } else if (align == taRIGHT) {
        flags |= DT_RIGHT;
    }
    return flags;
}

// `entry` indexes the record. The attribute ids 0 to 17 can be passed as they are, but the
// rotation angle must be asked for as kEntryRotation, not by its id. A value that is missing or
// does not convert gives the fallback, so nothing fails here.
int32_t ObjectRow::Long(int32_t entry, int32_t fallback) const {
    const VARIANT& v = attributes[static_cast<size_t>(entry)].Get();
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
        return fallback;
    }
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.Get(), &v, 0, VT_I4))) {
        return fallback;
    }
    return converted.Get().lVal;
}

std::u16string ObjectRow::Text(int32_t entry) const {
    const VARIANT& v = attributes[static_cast<size_t>(entry)].Get();
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
        return {};
    }
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.Get(), &v, 0, VT_BSTR)) ||
        converted.Get().bstrVal == nullptr) {
        return {};
    }
    // Copies by the string's stored length, before `converted` frees it on return.
    return {converted.Get().bstrVal, SysStringLen(converted.Get().bstrVal)};
}

bool ObjectRow::IsNull(int32_t entry) const {
    const VARTYPE vt = attributes[static_cast<size_t>(entry)].Get().vt;
    return vt == VT_EMPTY || vt == VT_NULL;
}

// The surface's scale is read once, here, and used for every size and offset afterwards.
ObjectDrawer::ObjectDrawer(ObjectSurface& surface, ITransform* transform, IClip* clip,
                           const DrawSettings& settings, PassState& pass)
    : m_surface(surface), m_transform(transform), m_clip(clip), m_settings(settings), m_pass(pass),
      m_s(surface.Scale()), m_drawObjectText(settings.drawObjectText) {}

// Without a transform the point comes back unchanged; ToMap does the same in the other direction.
POINT ObjectDrawer::ToPixels(POINT p) const {
    if (m_transform != nullptr) {
        m_transform->Trans(cfMERCATOR, cfPIXEL, &p, 1);
    }
    return p;
}

POINT ObjectDrawer::ToMap(POINT p) const {
    if (m_transform != nullptr) {
        m_transform->Trans(cfPIXEL, cfMERCATOR, &p, 1);
    }
    return p;
}

// Grows the pass's selection extent, which is kept in pixels and collects all selected objects of
// the pass.
void ObjectDrawer::Extend(const RECT& rect) {
    RECT& e = m_pass.selectionExtent;
    e.left = std::min(e.left, rect.left);
    e.top = std::min(e.top, rect.top);
    e.right = std::max(e.right, rect.right);
    e.bottom = std::max(e.bottom, rect.bottom);
}

void ObjectDrawer::Extend(const std::vector<POINT>& points) {
    if (!points.empty()) {
        Extend(Bounds(points));
    }
}

// Two points span the size; otherwise the first point is the size itself. At scale 2, (10,20) and
// (40,60) give 60 by 80, and so does a single point (30,40). Without points, width and height stay
// as the caller set them, which DrawPicture uses to keep the bitmap's own size.
void ObjectDrawer::SymbolSize(double scale, int32_t& width, int32_t& height) const {
    const auto& points = m_row->points;
    if (points.empty()) {
        return;
    }
    double w = 0;
    double h = 0;
    if (points.size() == 2) {
        w = std::abs(static_cast<double>(points[0].x) - points[1].x);
        h = std::abs(static_cast<double>(points[0].y) - points[1].y);
    } else {
        w = points[0].x;
        h = points[0].y;
    }
    width = RoundHalfAway(w * scale);
    height = RoundHalfAway(h * scale);
}

// A geographic arrow stores its ends in map units; otherwise they are offsets in unscaled pixels
// from the upper left corner of the object's box. The row must have two points, which DrawShape
// checks before it calls DrawArrow.
POINT ObjectDrawer::ArrowEndPoint(const ObjectRow& row, bool head) const {
    const POINT p = row.points[head ? 0 : 1];
    if (row.Long(ftGEOFLAG, 0) == 0) {
        return ToPixels(p);
    }
    const POINT ref = ToPixels({row.index[kIndexLeft], row.index[kIndexTop]});
    return {RoundHalfAway(p.x * m_s + ref.x), RoundHalfAway(p.y * m_s + ref.y)};
}

RECT ObjectDrawer::PixelPointsRect(POINT ref) const {
    const POINT origin = ToPixels(ref);
    // Starting at the origin keeps the reference point inside the rectangle even when all offsets
    // lie to one side of it.
    RECT r{origin.x, origin.y, origin.x, origin.y};
    for (const POINT& p : m_row->points) {
        const LONG x = RoundHalfAway(p.x * m_s + origin.x);
        const LONG y = RoundHalfAway(p.y * m_s + origin.y);
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
    }
    // The corners go back to map units because the handles built from them are converted to pixels
    // again when drawn.
    const POINT a = ToMap({r.left, r.top});
    const POINT b = ToMap({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

bool ObjectDrawer::UsesTextSetup(int32_t type) const {
    return type == fsTEXT || type == fsTEXTBOX || type == fsPUSHPIN || m_drawObjectText;
}

void ObjectDrawer::SetupObjectDC(int32_t type) {
    const ObjectRow& row = *m_row;
    const int32_t bk = row.Long(ftBKCOLOR, -1);
    const int32_t pen = row.Long(ftPENCOLOR, 0);
    const bool open = IsOpenShape(type);
    // -1 stands for no colour. It makes closed shapes fully transparent through the background
    // colour and open ones through the pen, since open shapes have no area to fill.
    if ((bk == -1 && !open) || (pen == -1 && open)) {
        m_opacity = 0.0;
    } else {
        const int32_t textColour = row.Long(ftTEXTCOLOR, -1);
        // The entry is read as a percentage here: 50 gives an opacity of 0.5, and -1 or a missing
        // value full opacity.
        m_opacity = textColour == -1 ? 1.0 : textColour / 100.0;
    }
    m_brushColour = ColourOf(bk);
    COLORREF hatchColour = ColourOf(bk);
    const int fill = MapFillStyle(row.Long(ftFILLSTYLE, flNULL));
    if (fill == 10) {
        m_hatch = -1;
    } else if (fill == 17) {
        // A solid fill takes the brush colour and overrides the opacity chosen above. An object
        // with the default attributes, background -1 and solid fill, is therefore drawn opaque in
        // white.
        m_hatch = -1;
        m_brushColour = ColourOf(row.Long(ftBRUSHCOLOR, 0xFFFFFF));
        m_opacity = 1.0;
    } else {
        // With a hatch the brush colour goes to the lines, and the background colour stays as the
        // area behind them.
        m_hatch = fill;
        hatchColour = ColourOf(row.Long(ftBRUSHCOLOR, 0xFFFFFF));
    }
    if (UsesTextSetup(type)) {
        m_surface.SetBkMode(bk == -1 ? TRANSPARENT : OPAQUE);
        m_surface.SetTextColor(ColourOf(row.Long(ftTEXTCOLOR, 0)));
        m_surface.SetBkColor(ColourOf(bk));
        m_surface.SetTextAlign(TA_LEFT | TA_TOP);
        const TextFontRecord font = ParseTextFont(row.Text(ftTEXTFONT), m_settings.defaultFont);
        m_surface.PushFont(font.ToLogFont(), 1.0);
        // Remembers the push, so that RestoreObjectDC pops a font exactly when one was pushed.
        // Without the flag it would have to repeat a condition that depends on m_drawObjectText,
        // which changes between passes.
        m_fontPushed = true;
    }
    m_surface.SelectPenAndBrush(m_opacity, ColourOf(pen), m_brushColour, hatchColour, m_hatch,
                                MapPenStyle(row.Long(ftPENSTYLE, pstSOLID)),
                                row.Long(ftPENWIDTH, 1));
}

void ObjectDrawer::RestoreObjectDC(int32_t /*type*/) {
    m_surface.ReleasePenAndBrush();
    if (m_fontPushed) {
        m_surface.PopFont();
        m_fontPushed = false;
    }
}

void ObjectDrawer::DrawObject(const ObjectRow& row, bool selectionPass, const RECT& updateRect) {
    // Only the address is kept, and the helpers read the current object through it, so the row has
    // to live until DrawObject returns.
    m_row = &row;
    m_drawObjectText = m_settings.drawObjectText;
    const int32_t type = row.index[kIndexType];
    const RECT box{row.index[kIndexLeft], row.index[kIndexTop], row.index[kIndexRight],
                   row.index[kIndexBottom]};
    const POINT ref{box.left, box.top};
    const bool geographic = row.Long(ftGEOFLAG, 0) == 0;
    const int32_t size = row.Long(ftSTRETCH, 0);

    // Counts consecutive objects with the same centre, so rows that share a place must follow one
    // another. Lines and other shapes outside the two groups neither count nor break a run: two
    // squares on one spot with a line between them still give 2.
    if (IsPointShape(type) || IsRectShape(type)) {
        // The stored box may lie anywhere in the 32-bit range: the sums are taken in 64 bits.
        const auto mid = [](int64_t a, int64_t b) { return static_cast<LONG>((a + b) / 2); };
        const POINT centre{mid(box.left, box.right), mid(box.top, box.bottom)};
        if (centre.x == m_pass.stackPosition.x && centre.y == m_pass.stackPosition.y) {
            ++m_pass.stackCount;
        } else {
            m_pass.stackCount = 1;
            m_pass.stackPosition = centre;
        }
    }

    if (!selectionPass) {
        SetupObjectDC(type);
        // The two flags after `geographic` are the shape's `selected` and `fillPass`.
        DrawShape({type, box, ref, geographic, false, true, size}, updateRect);
        RestoreObjectDC(type);
        return;
    }

    // Text brings its own halo, drawn in DrawShape. Other shapes are outlined twice with a null
    // brush, 10 wide in blue and then 8 wide in grey, which leaves a blue rim of one pixel on
    // either side. Labels are off for the time of the halo, so that they are not drawn repeatedly.
    if (type != fsTEXT) {
        const bool kept = m_drawObjectText;
        m_hatch = -1;
        m_opacity = 0.0;
        m_drawObjectText = false;
        m_surface.PushStockBrush(NULL_BRUSH);
        for (const auto& [width, colour] : {std::pair{10, kHaloBlue}, std::pair{8, kHaloGrey}}) {
            m_surface.PushPen(PS_SOLID, width, colour);
            // Only a picture counts as selected here, because this is its only drawing in a
            // selection pass. For the rest the flag waits for the final drawing below; a pushpin
            // would otherwise reserve a label rectangle for each halo.
            DrawShape({type, box, ref, geographic, type == fsPICTURE, false, size}, updateRect);
            m_surface.PopPen();
        }
        m_surface.PopBrush();
        m_drawObjectText = kept;
    }
    if (type != fsPICTURE) {
        SetupObjectDC(type);
        DrawShape({type, box, ref, geographic, true, true, size}, updateRect);
        RestoreObjectDC(type);
    }
    // The handles come last, so that they lie on top of the object.
    if (m_settings.interactorAttached) {
        DrawHandles(box, ref, geographic, updateRect);
    }
}

// Builds the handle positions in map units, one per point for figures of more than two points,
// otherwise the four corners of a rectangle. Pixel-sized geometry is worked out in pixels and
// converted back, because DrawShape takes a handle's position as a map reference.
void ObjectDrawer::DrawHandles(const RECT& box, POINT ref, bool geographic,
                               const RECT& updateRect) {
    const ObjectRow& row = *m_row;
    const int32_t type = row.index[kIndexType];
    std::vector<POINT> handles;
    if (row.points.size() > 2) {
        if (geographic) {
            handles = row.points;
        } else {
            const POINT origin = ToPixels(ref);
            for (const POINT& p : row.points) {
                handles.push_back(ToMap(
                    {RoundHalfAway(p.x * m_s + origin.x), RoundHalfAway(p.y * m_s + origin.y)}));
            }
        }
    } else {
        RECT rect = box;
        if (!geographic) {
            // A text box without two corner points has only a size, so its rectangle is found by
            // moving the reference point according to the object alignment, as for drawing.
            if (type == fsTEXTBOX && row.points.size() != 2) {
                int32_t w = 0;
                int32_t h = 0;
                SymbolSize(m_s, w, h);
                POINT anchor = ToPixels(ref);
                AlignAnchor(row.Long(ftOBJECTALIGN, 0), w, h, anchor);
                const POINT a = ToMap(anchor);
                const POINT b = ToMap({anchor.x + w, anchor.y + h});
                rect = {a.x, a.y, b.x, b.y};
            } else {
                rect = PixelPointsRect(ref);
            }
        }
        const int32_t angle = row.Long(kEntryRotation, 0);
        // Half a turn maps an ellipse onto itself, so only other angles need a new rectangle; it
        // comes back in `rect`, as no point list is passed.
        if (type == fsELLIPSE && angle != 0 && angle != 180) {
            RotatedEllipse(angle, rect, false, kEllipsePoints, nullptr);
        }
        handles = {{rect.left, rect.top},
                   {rect.right, rect.top},
                   {rect.right, rect.bottom},
                   {rect.left, rect.bottom}};
    }
    m_surface.PushPen(PS_SOLID, 1, RGB(0, 0, 0));
    m_surface.PushBrush(RGB(0, 0, 0));
    for (const POINT& handle : handles) {
        // A highlight is drawn at `handle` alone; neither the box nor the selected flag has an
        // influence on it.
        DrawShape({fsHIGHLIGHT, box, handle, false, true, false, kHandleSize}, updateRect);
    }
    m_surface.PopBrush();
    m_surface.PopPen();
}

// Returns a copy, so the row's stored points stay unscaled. Pixel offsets are only scaled here and
// not yet moved: FigureOutline gets the reference point separately.
std::vector<POINT> ObjectDrawer::ShapePoints(bool geographic) const {
    std::vector<POINT> points = m_row->points;
    if (!geographic) {
        for (POINT& p : points) {
            p = {RoundHalfAway(p.x * m_s), RoundHalfAway(p.y * m_s)};
        }
    }
    return points;
}

// Each case draws its shape, extends the selection's extent if selected, and leaves the label's
// anchor in m_textPosition. Setting `label` to false suppresses the label where the shape shows
// its own text or nothing can be drawn.
void ObjectDrawer::DrawShape(const Shape& shape, const RECT& updateRect) {
    bool label = m_drawObjectText;
    const int32_t sizeS = RoundHalfAway(shape.size * m_s);
    const ObjectRow& row = *m_row;
    const auto fill = [&](int mode, const std::vector<POINT>& points) {
        m_surface.FillShape(mode, points.data(), static_cast<int>(points.size()), m_opacity,
                            m_hatch);
    };
    try {
        switch (shape.type) {
        case fsTRIANGLE:
        case fsDIAMOND:
        case fsPENTAGON:
        case fsHEXAGON:
        case fsSTAR: {
            int32_t w = 0;
            int32_t h = 0;
            // The size is taken unscaled because SymbolOutline gets m_s as well; the square and
            // the ellipse below pass an already scaled size instead.
            SymbolSize(1.0, w, h);
            std::vector<POINT> points;
            SymbolOutline(shape.type, m_transform, shape.box, m_s, shape.geographic, w, h, points);
            fill(kFillPolygon, points);
            if (shape.selected) {
                Extend(points);
            }
            const RECT b = Bounds(points);
            // Symbols carry their label below, so the anchor is the middle of the bottom edge;
            // lines and polygons use the centre of their bounds.
            m_textPosition = {(b.left + b.right) / 2, b.bottom};
            break;
        }
        case fsSQUARE: {
            int32_t w = 0;
            int32_t h = 0;
            SymbolSize(m_s, w, h);
            RECT rect = shape.box;
            RectangleOutline(m_transform, shape.geographic, shape.ref.x, shape.ref.y, w, h, rect);
            // A rectangle is passed as two opposite corners, not as four points.
            fill(kFillRectangle, {{rect.left, rect.top}, {rect.right, rect.bottom}});
            if (shape.selected) {
                Extend(rect);
            }
            m_textPosition = {(rect.left + rect.right) / 2, rect.bottom};
            break;
        }
        case fsELLIPSE: {
            int32_t w = 0;
            int32_t h = 0;
            SymbolSize(m_s, w, h);
            RECT rect = shape.box;
            std::vector<POINT> points;
            EllipseOutline(m_transform, shape.geographic, shape.ref.x, shape.ref.y, w, h,
                           row.Long(kEntryRotation, 0), false, rect, points);
            // Two points are the corners of an upright ellipse's box; a longer list is the outline
            // of a rotated one, filled as a polygon.
            fill(points.size() == 2 ? kFillEllipse : kFillPolygon, points);
            if (shape.selected) {
                Extend(rect);
            }
            m_textPosition = {(rect.left + rect.right) / 2, rect.bottom};
            break;
        }
        case fsLINE:
        case fsPOLYLINE: {
            std::vector<POINT> points = ShapePoints(shape.geographic);
            RECT clip = kNoClip;
            bool useClip = false;
            bool clipInside = false;
            FigureOutline(m_transform, shape.geographic, shape.ref.x, shape.ref.y,
                          m_settings.mapScale, shape.box, clip, points, useClip, clipInside);
            // In a fill pass the line is drawn in its own colour and opacity. In the halo pass it
            // has to use the pen that DrawObject pushed, so it goes straight to the surface.
            if (shape.fillPass) {
                DrawTranslucentLine(points);
            } else {
                m_surface.Polyline(points.data(), static_cast<int>(points.size()));
            }
            if (shape.selected) {
                Extend(points);
            }
            const RECT b = Bounds(points);
            m_textPosition = {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
            break;
        }
        case fsARROW:
            // ArrowEndPoint reads two points without checking, so a shorter row leaves here, and
            // without a label, since no text position was set.
            if (row.points.size() < 2) {
                label = false;
                break;
            }
            DrawArrow(shape);
            break;
        case fsPOLYGON: {
            std::vector<POINT> points = ShapePoints(shape.geographic);
            RECT clip = updateRect;
            bool useClip = false;
            bool clipInside = false;
            FigureOutline(m_transform, shape.geographic, shape.ref.x, shape.ref.y,
                          m_settings.mapScale, shape.box, clip, points, useClip, clipInside);
            // With clipInside, the clip rectangle stands in for the figure and is filled instead
            // of the polygon.
            if (clipInside) {
                fill(kFillRectangle, {{clip.left, clip.top}, {clip.right, clip.bottom}});
            } else if (useClip) {
                // The polygon is filled only if it meets the clip rectangle, widened by 10 pixels
                // on each side: a clip from 100 to 200 is tested as 90 to 210. The margin leaves
                // room for the outline's width. The regions serve this test alone and are freed
                // before drawing.
                HRGN area =
                    CreateRectRgn(clip.left - 10, clip.top - 10, clip.right + 10, clip.bottom + 10);
                HRGN figure =
                    CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
                const int kind = CombineRgn(area, area, figure, RGN_AND);
                DeleteObject(figure);
                DeleteObject(area);
                if (kind != NULLREGION && kind != RGN_ERROR) {
                    fill(kFillPolygon, points);
                }
            } else {
                fill(kFillPolygon, points);
            }
            if (shape.selected) {
                Extend(points);
            }
            const RECT b = Bounds(points);
            m_textPosition = {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
            break;
        }
        case fsPOINT: {
            // The ftSTRETCH entry is the radius: 5 at scale 2 gives a circle 20 pixels across. A
            // missing value gives radius 0.
            const POINT p = ToPixels(shape.ref);
            const RECT rect{p.x - sizeS, p.y - sizeS, p.x + sizeS, p.y + sizeS};
            m_surface.Ellipse(rect.left, rect.top, rect.right, rect.bottom);
            if (shape.selected) {
                Extend(rect);
            }
            m_textPosition = p;
            break;
        }
        case fsTEXT: {
            label = false;
            const std::u16string text = row.Text(ftTEXTOUT);
            // The measurement relies on the font that SetupObjectDC pushed, so text must be drawn
            // between setup and restore.
            const SIZE extent = m_surface.TextExtent(text);
            POINT p = ToPixels(shape.ref);
            AlignAnchor(row.Long(ftOBJECTALIGN, 0), extent.cx, extent.cy, p);
            if (!shape.selected) {
                m_surface.TextOut(p.x, p.y, text);
            } else {
                m_surface.TextOutHalo(kHaloBlue, p.x, p.y, text, true);
                Extend(RECT{p.x, p.y, p.x + extent.cx, p.y + extent.cy});
            }
            break;
        }
        case fsTEXTBOX: {
            label = false;
            int32_t w = 0;
            int32_t h = 0;
            SymbolSize(m_s, w, h);
            const int32_t count = row.index[kIndexCount];
            RECT rect{0, 0, 0, 0};
            // Two stored points give the text box's corners; without them the size from SymbolSize
            // and the alignment decide, and `rect` starts out as zeros.
            if (row.points.size() == 2) {
                rect = {row.points[0].x, row.points[0].y, row.points[1].x, row.points[1].y};
            }
            TextBoxOutline(m_transform, w, shape.ref.x, shape.ref.y, h, row.Long(ftOBJECTALIGN, 0),
                           m_s, count, rect);
            m_surface.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
            // The text keeps 2 pixels away from the frame on each side.
            RECT inner{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
            m_surface.DrawText(row.Text(ftTEXTOUT), inner,
                               TextAlignFlags(row.Long(ftTEXTALIGN, taLEFT)));
            if (shape.selected) {
                Extend(rect);
            }
            break;
        }
        case fsPUSHPIN: {
            const POINT p = ToPixels(shape.ref);
            DrawPushpin(p.x, p.y, shape.selected);
            // Set after DrawPushpin, because a pin with its own image goes through DrawPicture,
            // which moves the text position below the image.
            m_textPosition = p;
            break;
        }
        case fsPICTURE: {
            const POINT p = ToPixels(shape.ref);
            DrawPicture(row.Text(ftIMAGEFILE), p.x, p.y, shape.selected, false);
            break;
        }
        case fsHIGHLIGHT: {
            label = false;
            const POINT p = ToPixels(shape.ref);
            m_surface.Ellipse(p.x - sizeS, p.y - sizeS, p.x + sizeS, p.y + sizeS);
            break;
        }
        default:
            // fsNONE and unknown types: no shape and no label.
            label = false;
            break;
        }
    } catch (...) {
        // A shape that cannot be drawn is left out, with its label.
        return;
    }
    if (label) {
        DrawObjectText(shape.type);
    }
}

// Approximates blending with two raster operations: the line is first OR-ed with the colour scaled
// by the opacity, then AND-ed with that result scaled again and filled up with white. At opacity 1
// both pens have the line's colour c, and (d | c) & c gives exactly c. At 0 the pens are black and
// white, and the background d stays as it is. At 0.5 a channel of 200 uses 100 and then 177.
void ObjectDrawer::DrawTranslucentLine(const std::vector<POINT>& points) {
    const double a = m_opacity;
    const COLORREF c = ColourOf(m_row->Long(ftPENCOLOR, 0));
    const COLORREF c1 = Scaled(c, a, false);
    const COLORREF c2 = Scaled(c1, a, true);
    const int style = MapPenStyle(m_row->Long(ftPENSTYLE, pstSOLID));
    const int width = m_row->Long(ftPENWIDTH, 1);
    const int rop = m_surface.SetRop2(R2_MERGEPEN);
    m_surface.PushPen(style, width, c1);
    m_surface.Polyline(points.data(), static_cast<int>(points.size()));
    m_surface.PopPen();
    m_surface.SetRop2(R2_MASKPEN);
    m_surface.PushPen(style, width, c2);
    m_surface.Polyline(points.data(), static_cast<int>(points.size()));
    m_surface.PopPen();
    // The surface's former raster operation has to come back, or whatever is drawn next would be
    // mixed too.
    m_surface.SetRop2(rop);
}

namespace {

// The angle of the direction from a to b, counter-clockwise, between -pi and pi. Pixel y grows
// downwards, so dy is taken as a minus b: from (0,0) to (10,-10) gives pi/4. Vertical lines are
// handled first to avoid dividing by zero, and equal points give 0.
double LineAngle(POINT a, POINT b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(a.y) - b.y;
    if (dx == 0) {
        return dy > 0 ? std::numbers::pi / 2 : (dy < 0 ? -std::numbers::pi / 2 : 0.0);
    }
    if (dx > 0) {
        return std::atan(dy / dx);
    }
    // atan covers only the right half of the circle, so directions to the left are turned by half
    // a circle, with the sign that keeps the result within range.
    return std::atan(dy / dx) + (dy >= 0 ? std::numbers::pi : -std::numbers::pi);
}

} // namespace

void ObjectDrawer::DrawArrow(const Shape& shape) {
    const POINT a = ArrowEndPoint(*m_row, true);
    const POINT b = ArrowEndPoint(*m_row, false);
    const double theta = LineAngle(a, b);
    POINT apex = a;
    if (m_settings.apexPosition == eaMiddle) {
        // The middle in 64 bits: the ends may lie at the ends of the pixel range.
        apex = {static_cast<LONG>(a.x + (static_cast<int64_t>(b.x) - a.x) / 2),
                static_cast<LONG>(a.y + (static_cast<int64_t>(b.y) - a.y) / 2)};
    } else if (m_settings.apexPosition == eaEnd) {
        apex = b;
    }
    // The two base points of the head lie at the scaled length from the apex, 15 degrees to either
    // side of the line. For a = (0,0), b = (100,0), the apex at a and scale 1 they are (12,-3) and
    // (12,3).
    const double length = kArrowLength * m_s;
    const double wing = std::numbers::pi / 12;
    const POINT p1{RoundHalfAway(length * std::cos(theta + wing) + apex.x),
                   RoundHalfAway(apex.y - length * std::sin(theta + wing))};
    const POINT p2{RoundHalfAway(length * std::cos(theta - wing) + apex.x),
                   RoundHalfAway(apex.y - length * std::sin(theta - wing))};
    m_surface.Line(a, b);
    const POINT head[3] = {apex, p1, p2};
    m_surface.Polygon(head, 3);
    if (shape.selected) {
        Extend(a);
        Extend(b);
    }
    const RECT both = Bounds({a, b});
    m_textPosition = {(both.left + both.right) / 2, (both.top + both.bottom) / 2};
}

void ObjectDrawer::DrawObjectText(int32_t type) {
    // The negated comparison also leaves the label out when one of the scales is not a number.
    if (!(m_settings.mapScale <= m_settings.objectTextMaxScale)) {
        return;
    }
    // A pushpin is labelled with its description, as its text belongs to the balloon shown when it
    // is selected.
    const std::u16string text = m_row->Text(type == fsPUSHPIN ? ftDESCRIPTION : ftTEXTOUT);
    if (text.empty()) {
        return;
    }
    m_surface.SetBkMode(TRANSPARENT);
    m_surface.SetTextAlign(TA_TOP | TA_CENTER);
    m_surface.SetTextColor(m_settings.objectTextColour);
    std::vector<std::u16string> lines;
    SIZE size{0, 0};
    if (!m_settings.objectTextLayout) {
        lines.push_back(text);
        size = m_surface.TextExtent(text);
    } else {
        std::vector<ExtBSTR> wrapped;
        WrapText(text, wrapped, m_settings.objectTextWidth, m_surface.MeasureContext(), size);
        for (const ExtBSTR& line : wrapped) {
            lines.emplace_back(line.Get() == nullptr ? u"" : line.Get(), line.Length());
        }
    }
    const auto n = static_cast<int32_t>(std::max<size_t>(lines.size(), 1));
    const int32_t cx = size.cx;
    const int32_t cy = size.cy;
    // Adds a margin of 3 scaled pixels on either side. With anchor (100,50), a text of 40 by 10
    // and scale 1, the box runs from 77 to 123; its top is 45 for a line or polygon and 55 for a
    // symbol, whose label hangs below the anchor.
    const int32_t width = RoundHalfAway(cx + 6 * m_s);
    const POINT anchor = m_textPosition;
    RECT box{};
    box.left = RoundHalfAway(anchor.x - width / 2.0);
    const bool centred =
        type == fsLINE || type == fsARROW || type == fsPOLYGON || type == fsPOLYLINE;
    box.top = RoundHalfAway(centred ? anchor.y - cy / 2.0 : anchor.y + cy / 2.0);
    box.right = box.left + width;
    box.bottom = box.top + cy;
    // The label is offered to the clip object first and dropped unless the answer is S_OK. This
    // comes before any drawing, so a refused label leaves no trace on the surface.
    if (m_clip != nullptr && m_clip->Rectangle(&box, clpINSERT) != S_OK) {
        return;
    }
    if (cx <= 0) {
        return;
    }
    const int32_t corner = cy / 2;
    m_surface.PushStockPen(BLACK_PEN);
    m_surface.PushStockBrush(GRAY_BRUSH);
    // The grey shape, shifted by one pixel to the right and down, is AND-ed with the map as a
    // shadow. It has to come before the label's own background, which covers all but its edge.
    // Both grow with the number of lines n.
    const int rop = m_surface.SetRop2(R2_MASKPEN);
    m_surface.RoundRect(box.left + 1 - n, box.top + 1 - n, box.right + 1 + n, box.top + cy + 1 + n,
                        corner, corner);
    m_surface.SetRop2(rop);
    m_surface.PopBrush();
    m_surface.PushBrush(m_settings.objectTextBkColour);
    m_surface.RoundRect(box.left - n, box.top - n, box.right + n, box.top + cy + n + 1, corner,
                        corner);
    m_surface.PopBrush();
    m_surface.PopPen();
    // size.cy is the height of all lines together: 30 for two lines gives 15 each. n is at least
    // 1, so the division is defined.
    const auto lineHeight =
        static_cast<int32_t>(static_cast<uint32_t>(cy) / static_cast<uint32_t>(n));
    for (size_t i = 0; i < lines.size(); ++i) {
        // TA_CENTER is set, so x is the middle of each line and not its left end.
        m_surface.TextOut(anchor.x, box.top + static_cast<int32_t>(i) * lineHeight, lines[i]);
    }
}

// Centres the number on a position given in map units, measured with the font currently on the
// surface. It does not use the current row, but it changes text colour and alignment and leaves
// the background mode opaque.
void ObjectDrawer::DrawCountBadge(POINT position, int32_t count) {
    const std::u16string text = [&] {
        const std::string digits = std::to_string(count);
        // Digits are ASCII, so widening them character by character is enough.
        return std::u16string(digits.begin(), digits.end());
    }();
    const SIZE size = m_surface.TextExtent(text);
    const int32_t cx = size.cx;
    const int32_t cy = size.cy;
    POINT p = ToPixels(position);
    p = {p.x - cx / 2, p.y - cy / 2};
    m_surface.SetBkMode(TRANSPARENT);
    m_surface.SetTextColor(RGB(0, 0, 0));
    m_surface.PushStockPen(BLACK_PEN);
    m_surface.PushStockBrush(GRAY_BRUSH);
    const int rop = m_surface.SetRop2(R2_MASKPEN);
    m_surface.RoundRect(p.x - 2, p.y, p.x + 4 + cx, p.y + 2 + cy, cy / 2, cy / 2);
    m_surface.SetRop2(rop);
    m_surface.PopBrush();
    m_surface.PopPen();
    m_surface.PushStockPen(BLACK_PEN);
    m_surface.PushStockBrush(WHITE_BRUSH);
    m_surface.RoundRect(p.x - 3, p.y - 1, p.x + 3 + cx, p.y + 1 + cy, cy / 2, cy / 2);
    m_surface.PopBrush();
    m_surface.PopPen();
    m_surface.SetTextAlign(TA_LEFT | TA_TOP);
    m_surface.TextOut(p.x, p.y, text);
    m_surface.SetBkMode(OPAQUE);
}

// Loads the picture, fits it to the object's size and alignment, and draws it. For a selected
// picture it also extends the selection and draws a frame. A file that cannot be loaded is
// replaced by a built-in picture, so the object stays visible.
void ObjectDrawer::DrawPicture(const std::u16string& file, int32_t x, int32_t y, bool selected,
                               bool pushpin) {
    const bool pinResource = pushpin && file == u"IDB_PINBMP";
    SIZE size{0, 0};
    bool loaded = false;
    if (pinResource) {
        loaded = m_surface.LoadResourcePicture("IDB_PINBMP", kResourceTransparent, size);
    } else {
        // The name is tried as given, then under the image path, then in the picture folder. The
        // last place is not checked beforehand, since a failed load leads to the built-in picture
        // anyway.
        std::u16string found = file;
        if (!FileExists(WideString(found.c_str()))) {
            found = m_settings.imagePath + file;
            if (!FileExists(WideString(found.c_str()))) {
                found = m_settings.pictureFolder + file;
            }
        }
        loaded = !file.empty() &&
                 m_surface.LoadPicture(ExtBSTR(found.c_str()), m_settings.transparentColour, size);
        if (!loaded) {
            loaded = m_surface.LoadResourcePicture(pushpin ? "IDB_PINBMP" : "IDB_STDBMP",
                                                   kResourceTransparent, size);
        }
    }
    if (!loaded) {
        return;
    }
    int32_t width = size.cx;
    int32_t height = size.cy;
    // Replaces the bitmap's size only if the row has points; without them the bitmap keeps its own
    // size, unscaled.
    SymbolSize(m_s, width, height);
    POINT p{x, y};
    AlignAnchor(m_row->Long(ftOBJECTALIGN, 0), width, height, p);
    if (selected) {
        Extend(RECT{p.x, p.y, p.x + width, p.y + height});
    }
    if (pinResource) {
        // The built-in pin is drawn above its anchor, moved up by its longer side, and leaves the
        // text position to the caller.
        m_surface.DrawPicture(p.x, p.y - std::max(width, height), width, height);
        return;
    }
    m_textPosition = {p.x + width / 2, p.y + height};
    if (selected && !pushpin) {
        // Framed with the pen in force, which is the halo pen, as pictures are drawn as selected
        // only in the halo passes. Drawing it first keeps the picture on top.
        m_surface.Rectangle(p.x, p.y, p.x + width, p.y + height);
    }
    m_surface.DrawPicture(p.x, p.y, width, height);
}

// Draws the pin and, when selected, a balloon: a header strip with the description, the text box
// beneath it, and a pointer to the pin.
void ObjectDrawer::DrawPushpin(int32_t x, int32_t y, bool selected) {
    const ObjectRow& row = *m_row;
    const std::u16string image = row.Text(ftIMAGEFILE);
    // The name of the built-in pin stands in for a missing image, and DrawPicture recognises it.
    // The pin is never passed as selected; the extent is taken care of below.
    DrawPicture(image.empty() ? std::u16string(u"IDB_PINBMP") : image, x, y, false, true);
    if (!selected) {
        return;
    }
    Extend(POINT{x, y});
    const int32_t d = RoundHalfAway(19 * m_s);
    const std::u16string header = u" " + row.Text(ftDESCRIPTION);
    const std::u16string text = row.Text(ftTEXTOUT);
    const int32_t align = row.Long(ftTEXTALIGN, taLEFT);
    m_surface.SetTextAlign(TA_LEFT);
    const int32_t w = std::max<int32_t>(m_surface.TextExtent(header).cx, RoundHalfAway(100 * m_s));
    RECT box{};
    int place = 0;
    // Tries the places above right, below right, below left and above left, and takes the first
    // whose text box is clear of the labels already placed in this pass. The fourth is taken in
    // any case, so a label is always shown.
    for (place = 0; place < 4; ++place) {
        RECT r{0, 0, w, 0};
        m_surface.DrawText(text, r,
                           DT_CALCRECT | (align < taMODIFYSTRING ? DT_WORDBREAK : kDtModifyString));
        // DT_CALCRECT may shrink the rectangle to the text, so the minimum width for the header is
        // restored.
        r.right = std::max<LONG>(r.right, w);
        const int32_t width = r.right - r.left;
        const int32_t h = r.bottom - r.top;
        const bool above = place == 0 || place == 3;
        const bool right = place == 0 || place == 1;
        // The strip of height d sits on top of the text box, and either way the balloon starts d
        // away from the pin. With y = 100, d = 19 and h = 40, the box above runs from 41 to 81;
        // below, the strip runs from 119 to 138 and the box starts at 138.
        box.top = above ? y - d - h : y + 2 * d;
        box.bottom = box.top + h;
        box.left = right ? x : x - width;
        box.right = box.left + width;
        if (place == 3 || std::none_of(m_pass.labelRects.begin(), m_pass.labelRects.end(),
                                       [&](const RECT& l) { return Overlaps(box, l); })) {
            break;
        }
    }
    if (!text.empty()) {
        const int32_t grow = RoundHalfAway(3 * m_s);
        const RECT outer{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
        m_surface.PushBrush(RGB(255, 255, 255));
        m_surface.Rectangle(outer.left, outer.top, outer.right, outer.bottom);
        m_surface.PopBrush();
        RECT inner = box;
        m_surface.DrawText(text, inner, TextAlignFlags(align));
        Extend(outer);
    }
    const RECT strip{box.left, box.top - d, box.right, box.top};
    Extend(strip);
    // The reserved rectangle covers strip, text box and the pin's own point, so later balloons
    // also avoid the area the pointer crosses.
    RECT all = strip;
    all.bottom = std::max(all.bottom, box.bottom);
    all.left = std::min<LONG>(all.left, x);
    all.right = std::max<LONG>(all.right, x);
    all.top = std::min<LONG>(all.top, y);
    all.bottom = std::max<LONG>(all.bottom, y);
    m_pass.labelRects.push_back(all);

    m_surface.SetTextColor(RGB(255, 255, 255));
    m_surface.PushFont(m_settings.defaultFont.ToLogFont(), 1.0);
    // Painted after the text box, whose frame was grown upwards by 3 scaled pixels, so the strip
    // covers that part.
    m_surface.PushBrush(kStripColour);
    m_surface.Rectangle(strip.left, strip.top, strip.right, strip.bottom);
    m_surface.PopBrush();
    RECT stripText = strip;
    m_surface.DrawText(header, stripText, DT_SINGLELINE | DT_VCENTER);
    const int32_t near = RoundHalfAway(20 * m_s);
    const int32_t far = RoundHalfAway(40 * m_s);
    // A triangle from the pin to the balloon edge facing it: the bottom of the text box if the
    // balloon is above, the top of the strip if below. Its base lies 20 to 40 scaled pixels in
    // from the corner nearest the pin. With the balloon above right, x = 10 and scale 1, it spans
    // 30 to 50.
    POINT pointer[3] = {{x, y}, {}, {}};
    switch (place) {
    case 0:
        pointer[1] = {box.left + near, box.bottom - 1};
        pointer[2] = {box.left + far, box.bottom - 1};
        break;
    case 1:
        pointer[1] = {strip.left + near, strip.top};
        pointer[2] = {strip.left + far, strip.top};
        break;
    case 2:
        pointer[1] = {strip.right - near, strip.top};
        pointer[2] = {strip.right - far, strip.top};
        break;
    default:
        pointer[1] = {box.right - near, box.bottom - 1};
        pointer[2] = {box.right - far, box.bottom - 1};
        break;
    }
    m_surface.PushBrush(RGB(255, 255, 255));
    m_surface.Polygon(pointer, 3);
    m_surface.PopBrush();
    m_surface.PopFont();
}

} // namespace meview
