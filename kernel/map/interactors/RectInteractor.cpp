/*
 * Runs a rubber-band drag as a small state machine driven by WindowProc: Begin, any number of
 * Track steps, then Finish, with CancelKey and AbortDrag as the early ways out. Drawing inverts
 * the screen, so drawing the same figure twice removes it, and each step must erase with the old
 * geometry before changing it. The drag state is the interactor's priority itself, and m_cancelled
 * marks a drag whose figure is gone but whose button is still down. m_lock covers the geometry and
 * its drawing, since Paint may redraw the figure from another thread.
 */
#include "kernel/map/interactors/RectInteractor.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/map/interactors/AnswerGuard.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>

namespace interactors {

namespace {

// lsSTANDARD and unknown values fall to the solid pen; a standard rectangle does not get here, as
// DrawFigure uses the focus rectangle for it.
int PenStyle(int32_t lineStyle) {
    switch (lineStyle) {
    case lsDASH:
        return PS_DASH;
    case lsDOT:
        return PS_DOT;
    case lsDASHDOT:
        return PS_DASHDOT;
    case lsDASHDOTDOT:
        return PS_DASHDOTDOT;
    case lsNULL:
        return PS_NULL;
    default:
        return PS_SOLID;
    }
}

// The rounded distance of two points (halves away from zero), in 64 bits.
int64_t Radius(POINT a, POINT b) {
    // The subtraction is done in double so that far-apart points cannot overflow a LONG. Points
    // (0,0) and (3,4) give 5.
    const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    return std::llround(std::sqrt(dx * dx + dy * dy));
}

LONG Clamp32(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The sums are made in 64 bits and then clamped, so a large radius ends at the LONG limits instead
// of wrapping. Centre (100,100) with radius 50 gives (50,50)-(150,150).
RECT Square(POINT centre, int64_t radius) {
    return RECT{Clamp32(int64_t{centre.x} - radius), Clamp32(int64_t{centre.y} - radius),
                Clamp32(int64_t{centre.x} + radius), Clamp32(int64_t{centre.y} + radius)};
}

// Orders the corners, so dragging up or to the left still gives left <= right and top <= bottom.
RECT Bounds(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

// The given priority is kept to be restored after a drag. It must differ from kDragPriority,
// because Dragging() recognises a drag by that value alone.
CRectInteractor::CRectInteractor(const CLSID* classId, const char16_t* settingsName, ULONG priority,
                                 bool setCursors, const char* className)
    : CMapInteractor(classId, settingsName, priority, className), m_normalPriority(priority),
      m_setCursors(setCursors) {
    CountObjectLifetime("CRectInteractor", true);
}

CRectInteractor::~CRectInteractor() {
    CountObjectLifetime("CRectInteractor", false);
}

HRESULT CRectInteractor::GetLineStyle(ELineStyle* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    *pVal = static_cast<ELineStyle>(m_lineStyle);
    return S_OK;
}

HRESULT CRectInteractor::PutLineStyle(ELineStyle newVal) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_lineStyle == newVal) {
        return S_FALSE;
    }
    m_lineStyle = newVal;
    return S_OK;
}

RECT CRectInteractor::Rect() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_rect;
}

void CRectInteractor::SetRect(const RECT& rect) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_rect = rect;
}

// Returns a copy, so the caller can walk the points without holding the lock.
std::vector<POINT> CRectInteractor::Vertices() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_vertices;
}

bool CRectInteractor::ReleaseEndedDrag() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_endedDrag;
}

int32_t CRectInteractor::Shape() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_shape;
}

void CRectInteractor::SetShape(int32_t shape) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_shape = shape;
}

// For kEmptyRect the result is -4294967295, so a rectangle that was never dragged compares as
// smaller than any real one.
int64_t CRectInteractor::LargerSide(const RECT& rect) noexcept {
    return std::max(int64_t{rect.right} - rect.left, int64_t{rect.bottom} - rect.top);
}

HRESULT CRectInteractor::Paint(LONG wnd, LONG /*dc*/, LONG /*dcInfo*/, EPaintMode paintMode) {
    // A figure that cannot be drawn stays away until the next move.
    return AnswerGuarded(S_OK, [&] {
        if ((paintMode & pmPRINT) != 0 || (paintMode & pmPOSTBITMAP) == 0) {
            return S_OK;
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        // A cancelled figure has already been erased; drawing it here would put it back on the
        // screen with nothing left to remove it.
        if (Dragging() && !m_cancelled) {
            DrawFigure(WindowFromValue(wnd));
        }
        return S_OK;
    });
}

HRESULT CRectInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    HWND window = WindowFromValue(wnd);
    // A failure ends the drag in progress and consumes the message.
    auto abort = [&]() noexcept { AbortDrag(window); };
    return AnswerGuarded(S_FALSE, abort, [&]() -> HRESULT {
        const POINT point = PointFromPacked(lParam);
        const auto message = static_cast<UINT>(uMsg);
        bool cancelled = false;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            cancelled = m_cancelled;
        }
        // After a cancel the priority stays raised until the release, so Dragging() alone does not
        // mean that a figure is on the screen.
        const bool active = Dragging() && !cancelled;
        switch (message) {
        case WM_KEYDOWN:
            if (active) {
                CancelKey(window, static_cast<WPARAM>(static_cast<uint32_t>(wParam)));
                return S_FALSE;
            }
            return cancelled ? S_FALSE : S_OK;
        case WM_MOUSEMOVE:
            if (active) {
                Track(window, point);
                return S_FALSE;
            }
            return cancelled ? S_FALSE : S_OK;
        case WM_LBUTTONDOWN:
            if (m_setCursors) {
                ShowViewCursor(View().Get(), ctZooming);
            }
            // A second press while the drag state is still set must not restart it: Begin would
            // replace the geometry without erasing the figure drawn with it.
            if (!Dragging()) {
                Begin(window, point);
            }
            return S_FALSE;
        case WM_LBUTTONUP:
            if (m_setCursors) {
                ShowViewCursor(View().Get(), ctZoomingMode);
            }
            return Finish(window, point);
        case WM_RBUTTONDOWN:
            if (active) {
                // Fixes the loose end of a polyline as a vertex; the following moves stretch a new
                // segment from there. Other shapes just swallow the press.
                const std::lock_guard<std::mutex> guard(m_lock);
                if (m_shape == static_cast<int32_t>(RubberShape::Polyline)) {
                    m_vertices.push_back(point);
                }
                return S_FALSE;
            }
            return cancelled ? S_FALSE : S_OK;
        case WM_MOUSEWHEEL:
            // Tests Dragging() and not active, so the wheel stays blocked after a cancel too,
            // until the button is released.
            return Dragging() ? S_FALSE : S_OK;
        default:
            return S_OK;
        }
    });
}

// Starts with a figure of no extent at the press point and draws it once, which gives the first
// Track something to erase. The capture keeps moves and the release coming when the mouse leaves
// the window.
void CRectInteractor::Begin(HWND window, POINT point) {
    SetPriority(kDragPriority);
    const std::lock_guard<std::mutex> guard(m_lock);
    m_cancelled = false;
    SetCapture(window);
    m_vertices.clear();
    switch (static_cast<RubberShape>(m_shape)) {
    case RubberShape::Polygon:
        // GDI needs at least two vertices for a polygon, hence the press point twice.
        m_vertices = {point, point};
        break;
    case RubberShape::Polyline:
        m_vertices = {point};
        m_anchor = point;
        m_rect = RECT{point.x, point.y, point.x, point.y};
        break;
    default:
        m_anchor = point;
        m_rect = RECT{point.x, point.y, point.x, point.y};
        break;
    }
    DrawFigure(window);
}

// The first drawing erases the old figure and the second shows the new one; both must happen under
// one lock, or a Paint in between would upset the pairing.
void CRectInteractor::Track(HWND window, POINT point) {
    const std::lock_guard<std::mutex> guard(m_lock);
    DrawFigure(window);
    switch (static_cast<RubberShape>(m_shape)) {
    case RubberShape::Circle:
        m_rect = Square(m_anchor, Radius(m_anchor, point));
        break;
    case RubberShape::Rectangle:
        m_rect = Bounds(m_anchor, point);
        break;
    case RubberShape::Polygon:
        // Repeated positions are dropped, so a mouse message without movement does not lengthen
        // the polygon.
        if (m_vertices.empty() || m_vertices.back().x != point.x ||
            m_vertices.back().y != point.y) {
            m_vertices.push_back(point);
        }
        break;
    case RubberShape::Polyline:
        // For a polyline the anchor is the moving end, not the press point as it is for the circle
        // and the rectangle.
        m_anchor = point;
        break;
    }
    DrawFigure(window);
}

// Erases the figure but leaves the priority and the capture alone, so that Finish still receives
// the release and consumes it.
void CRectInteractor::CancelKey(HWND window, WPARAM key) {
    if (key != static_cast<WPARAM>(VK_ESCAPE) && key != static_cast<WPARAM>(VK_F1)) {
        return;
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    DrawFigure(window);
    m_cancelled = true;
}

HRESULT CRectInteractor::Finish(HWND window, POINT point) {
    // Read before the priority is restored, since that makes Dragging() false.
    const bool dragging = Dragging();
    if (dragging) {
        SetPriority(m_normalPriority);
        ReleaseCapture();
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    m_endedDrag = false;
    // CancelKey has already erased the figure, so drawing here would show it again.
    if (m_cancelled) {
        m_cancelled = false;
        return S_FALSE;
    }
    if (!dragging) {
        return S_OK;
    }
    m_endedDrag = true;
    // Erases the figure with the geometry of the last move, before the release point changes the
    // result.
    DrawFigure(window);
    switch (static_cast<RubberShape>(m_shape)) {
    case RubberShape::Circle:
        m_rect = Square(m_anchor, Radius(m_anchor, point));
        break;
    case RubberShape::Rectangle:
        m_rect = Bounds(m_anchor, point);
        break;
    case RubberShape::Polyline:
        m_vertices.push_back(point);
        break;
    // The release point is not added; the points collected by Track are the result.
    case RubberShape::Polygon:
        break;
    }
    return S_OK;
}

// Called from a noexcept handler, so an exception leaving it would end the process; hence the
// catch of everything.
void CRectInteractor::AbortDrag(HWND window) {
    try {
        if (!Dragging()) {
            return;
        }
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (!m_cancelled) {
                DrawFigure(window);
            }
            m_cancelled = false;
        }
        SetPriority(m_normalPriority);
        ReleaseCapture();
    } catch (...) {
        // The drag is over as far as this interactor can end it.
    }
}

void CRectInteractor::DrawFigure(HWND window) const {
    HDC dc = GetDC(window);
    if (dc == nullptr) {
        return;
    }
    const auto shape = static_cast<RubberShape>(m_shape);
    const bool knownShape = m_shape >= 0 && m_shape <= 3;
    // DrawFocusRect inverts as well, so a second call with the same rectangle removes it.
    if (m_lineStyle == lsSTANDARD && shape == RubberShape::Rectangle) {
        DrawFocusRect(dc, &m_rect);
        ReleaseDC(window, dc);
        return;
    }
    // With a transparent background the gaps of a dashed pen leave the map untouched, and R2_NOT
    // ignores the pen's colour. Width 0 means one pixel, which the dashed styles require.
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const int previousRop = SetROP2(dc, R2_NOT);
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PenStyle(m_lineStyle), 0, RGB(0, 0, 0));
    HGDIOBJ previousPen = SelectObject(dc, pen);
    if (knownShape) {
        switch (shape) {
        case RubberShape::Circle:
            Ellipse(dc, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
            break;
        case RubberShape::Rectangle:
            Rectangle(dc, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
            break;
        case RubberShape::Polygon: {
            // A polygon is filled: under R2_NOT the black brush inverts the interior, which the
            // null brush would leave alone.
            HGDIOBJ hollow = SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Polygon(dc, m_vertices.data(), static_cast<int>(m_vertices.size()));
            SelectObject(dc, hollow);
            break;
        }
        case RubberShape::Polyline:
            Polyline(dc, m_vertices.data(), static_cast<int>(m_vertices.size()));
            // Draws the loose segment from the last vertex to the mouse. It is skipped while both
            // coincide, as right after the press.
            if (!m_vertices.empty() &&
                (m_anchor.x != m_vertices.back().x || m_anchor.y != m_vertices.back().y)) {
                MoveToEx(dc, m_vertices.back().x, m_vertices.back().y, nullptr);
                LineTo(dc, m_anchor.x, m_anchor.y);
            }
            break;
        }
    }
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    SetROP2(dc, previousRop);
    SetBkMode(dc, previousMode);
    DeleteObject(pen);
    ReleaseDC(window, dc);
}

} // namespace interactors
