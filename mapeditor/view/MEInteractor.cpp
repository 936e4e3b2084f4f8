/*
 * Handles the mouse and keyboard work of moving, reshaping and drawing map objects. WindowProc
 * passes a message on by select mode first and by shape second, and the handlers work on the
 * points and the box they share, both in map units. Synchronise brings the selected object's
 * geometry in from the owner view, and Store writes it back. Previews and markers are drawn by
 * inverting pixels, so the same call with the same state erases them: erase, change the state,
 * then draw again. A drag runs from Capture to EndDrag or Cancel, and the preview has to be erased
 * before either clears the drag flag.
 */
#include "mapeditor/view/MEInteractor.h"

#include "common/draw/GdiBitmap.h"
#include "mapeditor/view/MapEditSettings.h"
#include "mapeditor/view/Outline.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/Gdi.h"
#include "platform/sync/MessageQueue.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const com::ErrorSource kInteractorErrors{IID_IMEInteractor, u"Cartavion5.MapEditor.Interactor",
                                         E_FAIL};

// The cursor of reshaping: the module's cursor resource 216.
constexpr int kEditCursor = 216;

// Pixel and map values come from the owner's geometry and rectangles, which may lie at the ends
// of the 32-bit range: sums and differences of them are taken in 64 bits and kept to the range.
int32_t Saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t RoundHalfAway(double v) {
    return static_cast<int32_t>(
        std::clamp(v > 0 ? v + 0.5 : v - 0.5, double{INT32_MIN}, double{INT32_MAX}));
}

// In map units y grows upwards, so top is the larger value here, unlike in a pixel rectangle. Left
// 10, top 5, right 2, bottom 8 becomes left 2, top 8, right 10, bottom 5.
RECT Normalised(const RECT& r) {
    return {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right),
            std::min(r.top, r.bottom)};
}

// Cell 0 of a row holds a code and cell 1 a value; the cell is dimension 1 of the array and the
// row dimension 2.
void PutLong(SAFEARRAY* array, LONG cell, LONG row, int32_t value) {
    std::array<LONG, 2> index{cell, row};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    SafeArrayPutElement(array, index.data(), &v);
}

// A cell that cannot be fetched leaves `out` as the caller set it.
bool GetLong(SAFEARRAY* array, LONG cell, LONG row, int32_t& out) {
    std::array<LONG, 2> index{cell, row};
    OwnedVariant v;
    if (FAILED(SafeArrayGetElement(array, index.data(), &v.Get()))) {
        return false;
    }
    VARIANT converted;
    VariantInit(&converted);
    const bool ok = SUCCEEDED(VariantChangeType(&converted, &v.Get(), 0, VT_I4));
    v = OwnedVariant();
    out = converted.lVal;
    return ok;
}

} // namespace

CMEInteractor::CMEInteractor()
    : CMapInteractor(&CLSID_MEInteractor, u"MEInteractor", kTopPriority, "CMEInteractor"),
      m_events(static_cast<IConnectionPointContainer*>(this), IID_IMEInteractorEvent),
      m_connectionPoints({&m_events}) {
    ReleaseCapture();
}

CMEInteractor::~CMEInteractor() {
    m_events.Disconnect();
}

// The casts pick the matching base part of the object, whose address can differ from that of the
// object itself; a plain `this` as void* would lose that. No reference is added here.
void* CMEInteractor::OwnInterface(REFIID riid) {
    if (riid == IID_IMEInteractor || riid == IID_IMEInteractor_5_4_1_20) {
        return static_cast<IMEInteractor*>(this);
    }
    if (riid == IID_IMEInteractorArrow) {
        return static_cast<IMEInteractorArrow*>(this);
    }
    if (riid == IID_IConnectionPointContainer) {
        return static_cast<IConnectionPointContainer*>(this);
    }
    return nullptr;
}

HRESULT CMEInteractor::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_connectionPoints.Enum(ppEnum);
}

HRESULT CMEInteractor::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_connectionPoints.Find(riid, ppCP);
}

// Kept after the first successful fetch. While there is no view or it gave none, the result is
// null and the next call asks again.
ComPtr<ITransform> CMEInteractor::Transform() {
    if (!m_transform) {
        if (auto view = View()) {
            view->get_Transform(m_transform.ReleaseAndGetAddressOf());
        }
    }
    return m_transform;
}

// Without a transform the point comes back unconverted, so the caller then works with pixel
// values.
POINT CMEInteractor::ToMap(POINT pixel) {
    if (auto transform = Transform()) {
        transform->Trans(cfPIXEL, cfMERCATOR, &pixel, 1);
    }
    return pixel;
}

POINT CMEInteractor::ToPixel(POINT map) {
    if (auto transform = Transform()) {
        transform->Trans(cfMERCATOR, cfPIXEL, &map, 1);
    }
    return map;
}

// Takes the cursor's present position, not the one stored in the message being handled. Before a
// window is known the result stays in screen coordinates.
POINT CMEInteractor::CursorPixel() const {
    POINT p{0, 0};
    GetCursorPos(&p);
    if (m_window != nullptr) {
        ScreenToClient(m_window, &p);
    }
    return p;
}

// A polygon shape must first contain the cursor in its own outline, which is tighter than the
// extent the owner reports. Exactly S_OK counts as a hit, so an S_FALSE from the owner is a miss.
// `rect` may be null when the caller needs just the answer.
bool CMEInteractor::HitTest(RECT* rect) {
    if (!m_owner) {
        return false;
    }
    const POINT p = CursorMap();
    if (IsPolyShape(m_objectType) && !meview::PolygonContainsPoint(m_points, p)) {
        return false;
    }
    return m_owner->get_MBRMercator(p, nullptr, rect) == S_OK;
}

void CMEInteractor::FireSingleClick() {
    (void)m_events.Fire<IMEInteractorEvent>(
        [&](IMEInteractorEvent& events) { return events.SingleClickEvent(m_objectType); });
}

void CMEInteractor::FireDoubleClick() {
    (void)m_events.Fire<IMEInteractorEvent>(
        [](IMEInteractorEvent& events) { return events.DoubleClickEvent(); });
}

void CMEInteractor::FireDelete() {
    (void)m_events.Fire<IMEInteractorEvent>(
        [](IMEInteractorEvent& events) { return events.DeleteObjectEvent(); });
}

// Brings the interactor in line with the owner's selection. One selected object has its geometry
// loaded; none or several end stEDIT, since there is no single outline to reshape.
void CMEInteractor::Synchronise() {
    if (!m_owner) {
        return;
    }
    LONG count = 0;
    OwnedBstr ids;
    if (FAILED(m_owner->get_Selection(&count, ids.Out()))) {
        return;
    }
    const std::u16string text(ids.Get() == nullptr ? u"" : ids.Get(), SysStringLen(ids.Get()));
    if (count == 1) {
        // Starts as true, so an owner without the change interface has its geometry loaded on
        // every call.
        VARIANT_BOOL changed = VARIANT_TRUE;
        ComPtr<_IMEObjectChange> change;
        if (SUCCEEDED(m_owner->QueryInterface(IID__IMEObjectChange, change.PutVoid()))) {
            OwnedBstr id =
                OwnedBstr::Adopt(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
            change->get_Changed(id.Get(), &changed);
        }
        // An unchanged object that is already loaded is left alone. This keeps frequent calls
        // cheap, as MoveHandler makes one for each message.
        if (changed == VARIANT_FALSE && text == m_selectedId) {
            return;
        }
        m_selectedId = text;
        OwnedVariant geometry;
        if (m_owner->get_ObjectGeometryMercator(&geometry.Get()) == S_OK) {
            LoadGeometry(geometry.Get());
        } else if (m_selectType == stEDIT) {
            put_SelectType(stMOVE);
        }
        return;
    }
    if (count > 1) {
        // With several objects there is no common shape, and fsNONE makes put_SelectType refuse
        // stEDIT.
        m_objectType = fsNONE;
        m_rotation = 0;
        m_mapFlag = true;
    }
    if (m_selectType == stEDIT) {
        put_SelectType(stMOVE);
    }
}

// Walks the rows of code and value pairs; a row whose code cannot be read is passed over. The
// order of rows matters: the type decides how ftGEOFLAG is taken, and ftROTATIONANGLE works on
// points that must have been read before it.
void CMEInteractor::LoadGeometry(const VARIANT& geometry) {
    if (geometry.vt == VT_EMPTY || geometry.vt == VT_NULL || (geometry.vt & VT_ARRAY) == 0 ||
        geometry.parray == nullptr) {
        return;
    }
    SAFEARRAY* cells = geometry.parray;
    LONG lower = 0;
    // Starting at -1 leaves the loop without a pass when the bounds cannot be read.
    LONG upper = -1;
    SafeArrayGetLBound(cells, 2, &lower);
    SafeArrayGetUBound(cells, 2, &upper);
    for (LONG r = lower; r <= upper; ++r) {
        int32_t code = 0;
        if (!GetLong(cells, 0, r, code)) {
            continue;
        }
        int32_t value = 0;
        GetLong(cells, 1, r, value);
        switch (code) {
        case ftOBJECTTYPE:
            m_objectType = static_cast<EFilterShape>(value);
            if (m_objectType == fsTEXTBOX) {
                m_mapFlag = true;
            }
            break;
        case ftGEOFLAG:
            // A nonzero flag means that the points are in pixels. A text box is taken as map units
            // whatever the flag says.
            m_mapFlag = !(value != 0 && m_objectType != fsTEXTBOX);
            break;
        case ftNUMBEROFPOINTS: {
            m_points.clear();
            // The count is the owner's word; only the points whose rows the array holds are
            // read. A negative count would step the walk back onto this row again and again,
            // and a count past the rows would make points of nothing.
            const auto present = static_cast<int32_t>((static_cast<int64_t>(upper) - r) / 2);
            // With the count in row 2 and the last row 6, four rows follow, so at most (6 - 2) / 2
            // = 2 points are read even if the count says 100.
            value = std::clamp(value, 0, present);
            for (int32_t k = 0; k < value; ++k) {
                POINT p{};
                GetLong(cells, 1, r + 1 + 2 * k, p.x);
                GetLong(cells, 1, r + 2 + 2 * k, p.y);
                m_points.push_back(p);
            }
            // Moves to the last coordinate row, and the loop's own step then reaches the next
            // code: from row 2 with two points to row 6, then 7.
            r += 2 * value;
            break;
        }
        case ftROTATIONANGLE:
            m_rotation = value;
            // A half turn leaves an ellipse's box as it is, so 0 and 180 need no work. For other
            // angles the two corners are replaced by those of the box after the call.
            if (m_objectType == fsELLIPSE && value != 0 && value != 180 && m_points.size() >= 2) {
                RECT box{m_points[0].x, m_points[0].y, m_points[1].x, m_points[1].y};
                meview::RotatedEllipse(value, box, false, meview::kEllipsePoints, nullptr);
                m_points[0] = {box.left, box.top};
                m_points[1] = {box.right, box.bottom};
            }
            break;
        default:
            break;
        }
    }
    // Converted after the walk, when the flag and the points are both known. m_mapFlag stays
    // false, so that BuildGeometry can turn the points back into pixels for the owner.
    if (!m_mapFlag) {
        for (POINT& p : m_points) {
            p = ToMap(p);
        }
    }
    // A rectangle is given as two opposite corners, and reshaping needs a handle on each of the
    // four. Corners (1, 8) and (5, 2) gain (1, 2) and (5, 8). Points 0 and 1 form one diagonal, 2
    // and 3 the other, and DraggedBox depends on this order.
    if (IsRectShape(m_objectType) && m_points.size() >= 2) {
        const POINT a = m_points[0];
        const POINT b = m_points[1];
        m_points.resize(2);
        m_points.push_back({a.x, b.y});
        m_points.push_back({b.x, a.y});
    }
}

// Writes the row layout that LoadGeometry reads. The caller owns the array in the result.
VARIANT CMEInteractor::BuildGeometry() {
    // Rectangle shapes take their corners from m_rubber, not from the points, so m_rubber has to
    // be up to date before Store. The four handles shrink to two points here.
    if (IsRectShape(m_objectType)) {
        const RECT r = Normalised(m_rubber);
        m_points = {{r.left, r.top}, {r.right, r.bottom}};
    }
    // A text box writes its first point once more under ftOBJECTPOINT, which takes three more
    // rows. With two points n is 3 and the array has 10 rows: type, code, x, y, flag, count and
    // four coordinates. A polyline of three points also gets 10 and fills 9.
    const auto n = static_cast<LONG>(m_points.size() + (m_objectType == fsTEXTBOX ? 1 : 0));
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(2 * n + 4), 0}};
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    SAFEARRAY* cells = result.parray;
    if (cells == nullptr) {
        return result;
    }
    PutLong(cells, 0, 0, ftOBJECTTYPE);
    PutLong(cells, 1, 0, m_objectType);
    const POINT first = m_points.empty() ? POINT{0, 0} : m_points.front();
    // A point shape ends after row 3, with neither flag nor count; its coordinates are in map
    // units.
    if (IsPointShape(m_objectType)) {
        PutLong(cells, 0, 1, ftOBJECTPOINT);
        PutLong(cells, 1, 2, first.x);
        PutLong(cells, 1, 3, first.y);
        return result;
    }
    LONG row = 1;
    if (m_objectType == fsTEXTBOX) {
        PutLong(cells, 0, row++, ftOBJECTPOINT);
        PutLong(cells, 1, row++, first.x);
        PutLong(cells, 1, row++, first.y);
    }
    PutLong(cells, 0, row, ftGEOFLAG);
    PutLong(cells, 1, row++, m_mapFlag ? 0 : 1);
    PutLong(cells, 0, row, ftNUMBEROFPOINTS);
    PutLong(cells, 1, row++, m_objectType == fsTEXTBOX ? 2 : static_cast<int32_t>(m_points.size()));
    for (POINT p : m_points) {
        // Undoes the conversion of LoadGeometry, so the owner gets the points in the unit that the
        // flag row names.
        if (!m_mapFlag && m_objectType != fsTEXTBOX) {
            p = ToPixel(p);
        }
        PutLong(cells, 1, row++, p.x);
        PutLong(cells, 1, row++, p.y);
    }
    return result;
}

void CMEInteractor::Store(bool isNew) {
    if (!m_owner) {
        return;
    }
    // Adopting the array frees it when this function ends, after the owner has been called.
    OwnedVariant geometry = OwnedVariant::Adopt(BuildGeometry());
    m_owner->put_ObjectGeometryMercator(geometry.Get(), isNew ? 1 : 0);
}

// Gives the box spanned by the dragged corner and the one opposite. With corner 3 dragged, point 2
// stays fixed and the stale points 0 and 1 are left out. The result may have its sides swapped;
// Normalised puts them in order when the geometry is built.
RECT CMEInteractor::DraggedBox() const {
    if (m_points.size() < 4) {
        return m_rubber;
    }
    const POINT a = m_highlighted <= 1 ? m_points[0] : m_points[2];
    const POINT b = m_highlighted <= 1 ? m_points[1] : m_points[3];
    return {a.x, a.y, b.x, b.y};
}

// Draws the preview or, called again with the same state, removes it. It does nothing outside a
// drag, so a preview still on the screen must be erased before m_dragging is cleared.
void CMEInteractor::DrawPreview() {
    if (!m_dragging) {
        return;
    }
    HDC dc = GetDC(m_window);
    if (dc == nullptr) {
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // R2_NOT inverts what is on the screen whatever the pen's colour, which is what makes the
    // second drawing restore it.
    const int rop = SetROP2(dc, R2_NOT);
    const auto box = [&](const RECT& r) {
        const POINT a = ToPixel({r.left, r.top});
        const POINT b = ToPixel({r.right, r.bottom});
        // Top and bottom can change places between map and pixel units, so the corners are sorted
        // again for each axis.
        Rectangle(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                  std::max(a.y, b.y));
    };
    std::vector<POINT> pixels;
    if (m_selectType == stMOVE) {
        box(m_rubber);
    } else if (m_selectType == stEDIT) {
        if (IsRectShape(m_objectType)) {
            box(DraggedBox());
        } else {
            for (const POINT& p : m_points) {
                pixels.push_back(ToPixel(p));
            }
            if (m_objectType == fsPOLYLINE) {
                Polyline(dc, pixels.data(), static_cast<int>(pixels.size()));
            } else {
                Polygon(dc, pixels.data(), static_cast<int>(pixels.size()));
            }
        }
    } else if (IsRectShape(m_objectType)) {
        box(m_rubber);
    } else if (IsLineShape(m_objectType) || IsPolyShape(m_objectType)) {
        // The line starts at the cursor and runs back through the points: with A and B set and the
        // cursor at C it is C, B, A.
        pixels.push_back(ToPixel(m_last));
        for (auto it = m_points.rbegin(); it != m_points.rend(); ++it) {
            pixels.push_back(ToPixel(*it));
        }
        Polyline(dc, pixels.data(), static_cast<int>(pixels.size()));
    }
    // The old objects go back into the device context before the pen is deleted, because GDI does
    // not delete a pen that is still selected.
    SetROP2(dc, rop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseDC(m_window, dc);
}

// Toggles the marker on the highlighted vertex. To erase it, m_highlighted and the point itself
// must be what they were when it was drawn. An index beyond the points draws nothing, as the
// outline may have been loaded anew since.
void CMEInteractor::DrawVertexMarker() {
    if (m_highlighted < 0 || static_cast<size_t>(m_highlighted) >= m_points.size()) {
        return;
    }
    HDC dc = GetDC(m_window);
    if (dc == nullptr) {
        return;
    }
    const POINT p = ToPixel(m_points[static_cast<size_t>(m_highlighted)]);
    HPEN pen = CreatePen(PS_DOT, 0, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const int rop = SetROP2(dc, R2_XORPEN);
    Rectangle(dc, p.x - 3, p.y - 3, p.x + 3, p.y + 3);
    SetROP2(dc, rop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    ReleaseDC(m_window, dc);
}

// Toggles the round marker at m_insertion, so it must be called before that point changes. The
// callers keep m_insertionShown in step with it.
void CMEInteractor::DrawInsertionMarker() {
    HDC dc = GetDC(m_window);
    if (dc == nullptr) {
        return;
    }
    const POINT p = ToPixel(m_insertion);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const int rop = SetROP2(dc, R2_NOT);
    Ellipse(dc, p.x - 4, p.y - 4, p.x + 5, p.y + 5);
    SetROP2(dc, rop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    ReleaseDC(m_window, dc);
}

// Takes a position in map units but compares in pixels, so the reach of a vertex stays the same at
// any zoom. The old marker is erased first, while m_highlighted still names its vertex, and even
// outside stEDIT, so that leaving that mode removes it.
void CMEInteractor::VertexHover(POINT map) {
    if (m_vertexShown) {
        DrawVertexMarker();
        m_vertexShown = false;
    }
    if (m_selectType != stEDIT) {
        return;
    }
    const POINT p = ToPixel(map);
    for (size_t i = 0; i < m_points.size(); ++i) {
        const POINT v = ToPixel(m_points[i]);
        // The reach is a square around the vertex. With a zone of 5 and a vertex at (100, 100),
        // the pixel (105, 95) hits and (106, 100) does not. The first vertex in reach wins.
        if (std::llabs(int64_t{v.x} - p.x) <= m_captureZone &&
            std::llabs(int64_t{v.y} - p.y) <= m_captureZone) {
            m_highlighted = static_cast<int32_t>(i);
            DrawVertexMarker();
            m_vertexShown = true;
            return;
        }
    }
    // Index 0 is also a real vertex, so m_vertexShown, not this value, tells whether one was hit.
    m_highlighted = 0;
}

// Finds the outline edge nearest to the pixel and marks the foot of the perpendicular on it as the
// place for a new vertex.
void CMEInteractor::InsertionPoint(POINT pixel) {
    if (!IsPolyShape(m_objectType) || m_selectType != stEDIT || m_points.empty()) {
        return;
    }
    std::vector<POINT> pixels;
    for (const POINT& p : m_points) {
        pixels.push_back(ToPixel(p));
    }
    double best = 1.6e19;
    bool found = false;
    POINT foot{};
    RECT bounds{};
    int32_t index = -1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const POINT a = pixels[i];
        // The modulo adds the closing edge from the last vertex back to the first.
        const POINT b = pixels[(i + 1) % pixels.size()];
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double length = dx * dx + dy * dy;
        // Two vertices on the same pixel make an edge without length, by which the steps below
        // would divide.
        if (length == 0) {
            continue;
        }
        const double px = static_cast<double>(pixel.x) - a.x;
        const double py = static_cast<double>(pixel.y) - a.y;
        const double t = px * dx + py * dy;
        double distance = 0;
        // Distances are kept squared, which spares the root and gives the same order. For an edge
        // from (0, 0) to (10, 0) and the pixel (4, 3), length is 100, t is 40 and cross is -30, so
        // the distance is 900 / 100 = 9 and the foot is (4, 0).
        if (t >= 0 && t <= length) {
            const double cross = px * dy - py * dx;
            distance = cross * cross / length;
        } else {
            // Beyond either end of the edge the nearer end point counts instead of the
            // perpendicular.
            const double qx = static_cast<double>(pixel.x) - b.x;
            const double qy = static_cast<double>(pixel.y) - b.y;
            distance = std::min(px * px + py * py, qx * qx + qy * qy);
        }
        if (distance < best) {
            best = distance;
            found = true;
            foot = {RoundHalfAway(a.x + t / length * dx), RoundHalfAway(a.y + t / length * dy)};
            bounds = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                      std::max(a.y, b.y)};
            // The new vertex goes between a and b, that is before index i + 1. For the closing
            // edge this equals the number of points and so appends.
            index = static_cast<int32_t>(i) + 1;
        }
    }
    if (m_insertionShown) {
        DrawInsertionMarker();
        m_insertionShown = false;
    }
    // The foot may lie on the extension of the nearest edge. On the edge from (0, 0) to (10, 0)
    // the pixel (-2, 3) has its foot at (-2, 0), outside the bounds, and gets no marker.
    if (found && foot.x >= bounds.left && foot.x <= bounds.right && foot.y >= bounds.top &&
        foot.y <= bounds.bottom) {
        m_insertion = ToMap(foot);
        m_insertionIndex = index;
        DrawInsertionMarker();
        m_insertionShown = true;
    } else {
        // An insertion is pending only while its marker shows where it goes. Keeping the index
        // of the best edge here (or an earlier one) would let a Ctrl-click insert the last
        // insertion point, which the user no longer sees, at an edge it does not lie on.
        m_insertionIndex = -1;
    }
}

void CMEInteractor::InsertOrDeleteVertex() {
    if (!IsPolyShape(m_objectType)) {
        return;
    }
    // A highlighted vertex goes before a pending insertion. An outline of two points loses none;
    // there the click can still insert.
    if (m_vertexShown && m_points.size() > 2) {
        // The geometry may have been loaded again since the vertex was highlighted (the host
        // changed it): a vertex that is no longer there is not removed.
        if (m_highlighted >= 0 && static_cast<size_t>(m_highlighted) < m_points.size()) {
            m_points.erase(m_points.begin() + m_highlighted);
        }
    } else if (m_insertionIndex >= 0) {
        // The outline may have become shorter since the index was found, so the index is held to
        // the end of the list.
        const auto at = std::min<size_t>(static_cast<size_t>(m_insertionIndex), m_points.size());
        m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(at), m_insertion);
        m_insertionIndex = -1;
    }
    Store(false);
}

// Capturing keeps the mouse messages coming when the pointer leaves the window. Clearing
// m_cancelled stops an earlier cancel from voiding the new drag.
void CMEInteractor::Capture() {
    SetCapture(m_window);
    m_dragging = true;
    m_cancelled = false;
}

void CMEInteractor::Cancel() {
    if (!m_dragging) {
        return;
    }
    // Drawing a polygon goes on between clicks, and its button release does not run EndDrag, so
    // the capture is given back here.
    if (m_selectType == stNONE && IsPolyShape(m_objectType)) {
        ReleaseCapture();
    }
    // Must run while the drag flag and the points are still there, or the preview stays on the
    // screen.
    DrawPreview();
    m_points.clear();
    // Cleared before Synchronise, which may call put_SelectType; that would come back into Cancel
    // if a drag were still running.
    m_dragging = false;
    Synchronise();
    VertexHover(CursorMap());
    if (m_insertionShown) {
        DrawInsertionMarker();
        m_insertionShown = false;
    }
    // Lets the button release that may still follow see that the drag was not completed.
    m_cancelled = true;
}

// The answer is worked out before both flags are reset. It is true just for a drag that was begun
// and not cancelled.
bool CMEInteractor::EndDrag() {
    ReleaseCapture();
    const bool completed = m_dragging && !m_cancelled;
    m_dragging = false;
    m_cancelled = false;
    return completed;
}

HRESULT CMEInteractor::ReleaseResult(bool completed) const {
    return !completed || (m_selectType != stMOVE && m_selectType != stEDIT) ? S_FALSE : S_OK;
}

HRESULT CMEInteractor::Paint(LONG /*wnd*/, LONG /*dc*/, LONG /*dcInfo*/, EPaintMode paintMode) {
    return com::Guarded(kInteractorErrors, [&] {
        // A repaint has removed the markers. The flag tells WindowProc to forget them, and the
        // posted message, which with a null window goes to the thread's own queue, brings the
        // cursor up to date.
        if ((paintMode & pmPOSTPAINT) != 0) {
            m_repaintPending = true;
            PostMessageW(nullptr, WM_SETCURSOR, 0, HTCLIENT);
        }
        if ((paintMode & pmPOSTBITMAP) != 0) {
            POINT screen{0, 0};
            GetCursorPos(&screen);
            SetCursorPos(screen.x, screen.y);
            // The line preview runs to m_last, so it is set to the present cursor before the
            // single drawing call. No erasing call comes first, as the new picture carries no
            // preview.
            m_last = CursorMap();
            DrawPreview();
        }
        return S_OK;
    });
}

HRESULT CMEInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    return com::Guarded(kInteractorErrors, [&]() -> HRESULT {
        // Below the top priority nothing is touched, not even the remembered window.
        if (Priority() != kTopPriority) {
            return S_OK;
        }
        m_window = interactors::WindowFromValue(wnd);
        const auto message = static_cast<UINT>(uMsg);
        // The flags are reset without drawing: after a repaint an erasing call would put a marker
        // on the screen instead of removing it. m_vertexShown has to be cleared before VertexHover
        // for the same reason.
        if (m_repaintPending) {
            m_repaintPending = false;
            m_vertexShown = false;
            VertexHover(CursorMap());
            m_insertionShown = false;
        }
        switch (message) {
        case WM_SETCURSOR: {
            // The low word of lParam is the hit-test code; borders and scroll bars keep their own
            // cursors.
            if ((lParam & 0xFFFF) != HTCLIENT) {
                return S_FALSE;
            }
            if (m_selectType == stNONE) {
                SetCursor(LoadCursorW(nullptr, IDC_CROSS));
            } else if (m_selectType == stMOVE) {
                // During a drag the cursor stays even when the pointer runs off the object, and
                // the owner is not asked.
                if (!m_dragging && !HitTest(nullptr)) {
                    return S_OK;
                }
                SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
            } else {
                if (!m_dragging && !m_vertexShown && !m_insertionShown && !HitTest(nullptr)) {
                    return S_OK;
                }
                // The module's own cursor, unless a test named a resource module.
                HMODULE module = GdiBitmap::ResourceModule();
                HCURSOR cursor =
                    module != nullptr
                        ? LoadCursorW(module, MAKEINTRESOURCEW(kEditCursor))
                        : platform::window::LoadOwnCursor(MAKEINTRESOURCEW(kEditCursor));
                SetCursor(cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_ARROW));
            }
            return E_ABORT;
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_F1) {
                Cancel();
                return S_FALSE;
            }
            if (wParam == VK_DELETE) {
                FireDelete();
                return S_FALSE;
            }
            break;
        case WM_LBUTTONDBLCLK:
            // While a polygon is being drawn a double click closes it, so that case goes on to
            // LineHandler.
            if (!(m_selectType == stNONE && IsPolyShape(m_objectType))) {
                LONG count = 0;
                RECT rect{};
                if (m_owner &&
                    m_owner->get_MBR(interactors::PointFromPacked(lParam), &count, &rect) == S_OK) {
                    const POINT a = ToMap({rect.left, rect.top});
                    const POINT b = ToMap({rect.right, rect.bottom});
                    m_rubber = {a.x, a.y, b.x, b.y};
                    if (count == 1) {
                        FireDoubleClick();
                    }
                }
                return S_FALSE;
            }
            break;
        case WM_RBUTTONDOWN:
            if (HitTest(nullptr)) {
                // From stEDIT and from stNONE alike this leads to stMOVE. An object that cannot be
                // reshaped stays in stMOVE, because put_SelectType refuses the change.
                put_SelectType(m_selectType == stMOVE ? stEDIT : stMOVE);
                return S_FALSE;
            }
            break;
        default:
            break;
        }
        if (m_selectType == stMOVE) {
            return MoveHandler(message, static_cast<WPARAM>(wParam), lParam);
        }
        if (m_selectType == stEDIT) {
            return EditHandler(message, static_cast<WPARAM>(wParam), lParam);
        }
        // Drawing has nothing to update before the first click. BoxHandler and LineHandler rely on
        // this: their mouse-move cases assume a running drag.
        if (message == WM_MOUSEMOVE && !m_dragging) {
            return S_FALSE;
        }
        if (IsRectShape(m_objectType)) {
            return BoxHandler(message, lParam);
        }
        if (IsLineShape(m_objectType) || IsPolyShape(m_objectType)) {
            return LineHandler(message, lParam);
        }
        if (IsPointShape(m_objectType)) {
            return PointHandler(message);
        }
        return S_FALSE;
    });
}

HRESULT CMEInteractor::MoveHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    Synchronise();
    Transform();
    switch (message) {
    case WM_LBUTTONDOWN:
        // With Shift or Control held no drag begins.
        if ((wParam & (MK_SHIFT | MK_CONTROL)) != 0) {
            return S_OK;
        }
        // m_start stays put for the whole move and gives the final offset; m_last follows the
        // pointer and gives each step of the preview.
        m_start = m_last = CursorMap();
        // The owner's hit test gives the selection's extent in map units already.
        if (!HitTest(&m_rubber)) {
            return S_OK;
        }
        Capture();
        DrawPreview();
        SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
        return E_ABORT;
    case WM_MOUSEMOVE:
        if (!m_dragging) {
            return HitTest(nullptr) ? S_FALSE : S_OK;
        }
        {
            DrawPreview();
            const POINT p = ToMap(interactors::PointFromPacked(static_cast<LONG>(lParam)));
            const int64_t dx = int64_t{p.x} - m_last.x;
            const int64_t dy = int64_t{p.y} - m_last.y;
            // With left at 100 and the pointer going from 40 to 47, left becomes 107. Values held
            // at the end of the range affect the preview alone, since the owner's offset is taken
            // from m_start.
            m_rubber = {Saturated(m_rubber.left + dx), Saturated(m_rubber.top + dy),
                        Saturated(m_rubber.right + dx), Saturated(m_rubber.bottom + dy)};
            m_last = p;
            DrawPreview();
        }
        return S_FALSE;
    case WM_LBUTTONUP: {
        DrawPreview();
        const bool completed = EndDrag();
        if (completed) {
            const POINT p = ToMap(interactors::PointFromPacked(static_cast<LONG>(lParam)));
            if (m_owner) {
                // One offset for the whole drag: from (100, 200) to (130, 180) the owner gets (30,
                // -20).
                m_owner->put_OffsetValueMercator({p.x - m_start.x, p.y - m_start.y});
            }
            // The points still describe the old place. With the list empty, put_SelectType calls
            // Synchronise before it enters stEDIT.
            m_points.clear();
            return S_FALSE;
        }
        return ReleaseResult(completed);
    }
    case WM_MOUSEWHEEL:
        return S_OK;
    default:
        return HitTest(nullptr) ? S_FALSE : S_OK;
    }
}

HRESULT CMEInteractor::EditHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT pixel = interactors::PointFromPacked(static_cast<LONG>(lParam));
    switch (message) {
    case WM_MOUSEMOVE:
        // The last click hit nothing here and may have changed the selection elsewhere, so the
        // selection is read again on the first move after it.
        if (m_pendingClick) {
            Synchronise();
            m_pendingClick = false;
        }
        if ((wParam & MK_CONTROL) != 0) {
            InsertionPoint(pixel);
            // Testing the insertion point instead of the pointer highlights a vertex the new point
            // would nearly coincide with. A click then removes that vertex rather than adding
            // another beside it.
            VertexHover(m_insertion);
            return S_FALSE;
        }
        if (m_insertionShown) {
            DrawInsertionMarker();
            m_insertionShown = false;
        }
        if (m_dragging) {
            DrawPreview();
            if (static_cast<size_t>(m_highlighted) < m_points.size()) {
                m_points[static_cast<size_t>(m_highlighted)] = ToMap(pixel);
            }
            DrawPreview();
            return S_FALSE;
        }
        VertexHover(ToMap(pixel));
        return HitTest(nullptr) || m_vertexShown || m_insertionShown ? S_FALSE : S_OK;
    case WM_LBUTTONDOWN: {
        // Marker and hit are taken before Synchronise, which may load other points or leave
        // stEDIT.
        const bool marker = m_vertexShown || m_insertionShown;
        const bool hit = HitTest(nullptr);
        if (!marker && !hit) {
            m_pendingClick = true;
            return S_OK;
        }
        Synchronise();
        // Inside the object but on no marker there is nothing to drag, so the click ends here.
        if (!marker) {
            return E_ABORT;
        }
        if ((wParam & MK_CONTROL) != 0) {
            InsertOrDeleteVertex();
            m_cancelled = true;
            return E_ABORT;
        }
        Capture();
        DrawPreview();
        return E_ABORT;
    }
    case WM_LBUTTONUP: {
        DrawPreview();
        const bool completed = EndDrag();
        if (completed) {
            // BuildGeometry reads a rectangle from m_rubber, so the dragged box has to be put
            // there before Store.
            if (IsRectShape(m_objectType)) {
                m_rubber = DraggedBox();
            }
            Store(false);
            // Store leaves a rectangle with two points; its four handles return when the geometry
            // is loaded again.
            Synchronise();
            FireSingleClick();
            return S_FALSE;
        }
        return ReleaseResult(completed);
    }
    case WM_MOUSEWHEEL:
        return S_OK;
    default:
        return HitTest(nullptr) ? S_FALSE : S_OK;
    }
}

HRESULT CMEInteractor::BoxHandler(UINT message, LPARAM /*lParam*/) {
    switch (message) {
    case WM_LBUTTONDOWN:
        if (m_dragging) {
            return S_FALSE;
        }
        m_points.clear();
        m_start = CursorMap();
        m_rubber = {m_start.x, m_start.y, m_start.x, m_start.y};
        Capture();
        return E_ABORT;
    case WM_MOUSEMOVE: {
        DrawPreview();
        const POINT p = CursorMap();
        // Keeps the box in order whichever way it is drawn: from (10, 10) to (4, 25) gives left 4,
        // top 25, right 10, bottom 10.
        m_rubber = {std::min(m_start.x, p.x), std::max(m_start.y, p.y), std::max(m_start.x, p.x),
                    std::min(m_start.y, p.y)};
        DrawPreview();
        return S_FALSE;
    }
    case WM_LBUTTONUP: {
        DrawPreview();
        if (EndDrag()) {
            // A box without width or height, as left by a plain click, creates no object, but the
            // click event is still fired.
            if (m_rubber.left < m_rubber.right && m_rubber.bottom < m_rubber.top) {
                m_mapFlag = true;
                Store(true);
                Synchronise();
            }
            FireSingleClick();
        }
        return S_FALSE;
    }
    default:
        return S_OK;
    }
}

// A line shape takes two clicks, one for each end. A polygon shape gains a point with every
// further click until a double click ends it. The drag flag stays set between the clicks.
HRESULT CMEInteractor::LineHandler(UINT message, LPARAM /*lParam*/) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        const POINT p = CursorMap();
        if (!m_dragging) {
            Capture();
            m_points.clear();
            m_start = m_last = p;
            m_points.push_back(p);
            DrawPreview();
            return E_ABORT;
        }
        // A click on the same spot as the last one would add an edge without length.
        if (p.x == m_start.x && p.y == m_start.y) {
            return S_FALSE;
        }
        if (IsPolyShape(m_objectType)) {
            DrawPreview();
            m_last = m_start = p;
            m_points.push_back(p);
            DrawPreview();
            return E_ABORT;
        }
        DrawPreview();
        if (EndDrag()) {
            if (m_objectType == fsARROW && m_arrowDirection) {
                // With the arrow direction set, clicks at A and then B store B, A. The right side
                // is built in full before it replaces the list, so reading front() here is sound.
                m_points = {p, m_points.front()};
            } else {
                m_points.push_back(p);
            }
            m_mapFlag = true;
            Store(true);
            Synchronise();
        }
        return E_ABORT;
    }
    case WM_LBUTTONDBLCLK:
        // The first click of the double click has already added its point through WM_LBUTTONDOWN,
        // so the outline is stored as it stands.
        if (IsPolyShape(m_objectType)) {
            DrawPreview();
            if (EndDrag()) {
                m_mapFlag = true;
                Store(true);
                Synchronise();
            }
        }
        return S_FALSE;
    case WM_LBUTTONUP:
        FireSingleClick();
        return S_FALSE;
    case WM_MOUSEMOVE:
        DrawPreview();
        m_last = CursorMap();
        DrawPreview();
        return S_FALSE;
    default:
        return S_OK;
    }
}

HRESULT CMEInteractor::PointHandler(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
        return E_ABORT;
    case WM_LBUTTONUP:
        // The object is placed where the button is released, not where it was pressed.
        m_points = {CursorMap()};
        Store(true);
        FireSingleClick();
        Synchronise();
        return S_FALSE;
    default:
        return S_OK;
    }
}

HRESULT CMEInteractor::put_ObjectType(EFilterShape nShape) {
    m_objectType = nShape;
    return S_OK;
}

HRESULT CMEInteractor::get_ObjectType(EFilterShape* nShape) {
    if (nShape == nullptr) {
        return E_FAIL;
    }
    *nShape = m_objectType;
    return S_OK;
}

HRESULT CMEInteractor::put_OwnerView(IMEView* unk) {
    return com::Guarded(kInteractorErrors, [&] {
        ComPtr<IMEObjectMercator> owner;
        if (unk != nullptr) {
            unk->QueryInterface(IID_IMEObjectMercator, owner.PutVoid());
        }
        // A null view, or one without the needed interface, leaves no owner; hit tests then fail
        // and Store does nothing.
        m_owner = owner;
        return S_OK;
    });
}

HRESULT CMEInteractor::get_OwnerView(IMEView** unk) {
    if (unk == nullptr) {
        return E_FAIL;
    }
    *unk = nullptr;
    if (m_owner) {
        // QueryInterface adds the reference that the caller has to release. Without an owner the
        // result is null with S_OK.
        m_owner->QueryInterface(IID_IMEView, reinterpret_cast<void**>(unk));
    }
    return S_OK;
}

HRESULT CMEInteractor::put_SelectType(ESelectType stType) {
    return com::Guarded(kInteractorErrors, [&] {
        // Done before the checks below, because loading the geometry can change the object type
        // they look at.
        if (m_points.empty() && stType == stEDIT) {
            Synchronise();
        }
        if (stType == m_selectType) {
            return S_FALSE;
        }
        if (stType == stEDIT && (IsPointShape(m_objectType) || m_objectType == fsNONE)) {
            return E_ABORT;
        }
        // Cancel has to run under the old mode, since DrawPreview chooses by mode what it draws
        // and so what it erases.
        if (m_dragging && m_window != nullptr) {
            Cancel();
        }
        if (m_insertionShown) {
            DrawInsertionMarker();
            m_insertionShown = false;
        }
        m_selectType = stType;
        // Called after the change of mode: it erases the old marker in any case and sets a new one
        // in stEDIT alone.
        VertexHover(CursorMap());
        return S_OK;
    });
}

HRESULT CMEInteractor::get_SelectType(ESelectType* stType) {
    if (stType == nullptr) {
        return E_FAIL;
    }
    *stType = m_selectType;
    return S_OK;
}

HRESULT CMEInteractor::put_CaptureZone(LONG lRadius) {
    // In pixels, on each side of a vertex. Zero asks for an exact hit, and a negative value makes
    // every vertex unreachable.
    m_captureZone = lRadius;
    return S_OK;
}

HRESULT CMEInteractor::get_CaptureZone(LONG* lRadius) {
    if (lRadius == nullptr) {
        return E_FAIL;
    }
    *lRadius = m_captureZone;
    return S_OK;
}

HRESULT CMEInteractor::SetPriorityAndState(ULONG priority, bool exclusive) {
    // The priority is the interactor's own and changes also without an owner; only the owner's
    // exclusive state needs one.
    if (priority != Priority()) {
        SetPriority(priority);
    }
    if (!m_owner) {
        return E_FAIL;
    }
    ComPtr<ILayerView> layerView;
    // An owner without ILayerView has no such state to set, and the call still succeeds.
    if (SUCCEEDED(m_owner->QueryInterface(IID_ILayerView, layerView.PutVoid()))) {
        layerView->put_State(lsEXCLUSIVESELECTABLE, exclusive ? 1 : 0);
    }
    return S_OK;
}

HRESULT CMEInteractor::put_UpPriority() {
    return SetPriorityAndState(kTopPriority, true);
}

HRESULT CMEInteractor::put_DownPriority() {
    return SetPriorityAndState(kLowPriority, false);
}

HRESULT CMEInteractor::put_ArrowDirection(BOOL bDirection) {
    m_arrowDirection = bDirection != 0;
    return S_OK;
}

HRESULT CMEInteractor::get_ArrowDirection(BOOL* bDirection) {
    if (bDirection == nullptr) {
        return E_FAIL;
    }
    *bDirection = m_arrowDirection ? VARIANT_TRUE : 0;
    // VARIANT_TRUE is -1, so a caller should test for nonzero and not compare with TRUE.
    return S_OK;
}
