#pragma once
// CRectInteractor: the rubber band of the zoom and select interactors. A left-button drag in
// the view's window draws a figure with an inverting raster operation (a rectangle, a circle
// around the press point, a freehand polygon or a polyline with a vertex per right-button
// press), takes every message of the view while it runs (drag priority and mouse capture),
// can be cancelled with Esc or F1 and hands its result to the subclass at the release.
//
// WindowProc answers S_FALSE (consumed) for the press, during a drag and after a cancel until
// the release; the release answers S_OK when a drag ended normally (Rect() or Vertices()
// then hold the result) or when no drag ran here (the result fields keep what the last drag
// left), S_FALSE after a cancel. A failure during a drag erases the figure and ends it.
//
// Paint draws the figure once more after the view copied its picture to the window (display
// painting, pmPOSTBITMAP), so that it survives a repaint; a print never shows it.
//
// Threads: WindowProc on the window's thread and Paint on the paint thread both draw the
// figure; one lock keeps each drawing and each change of the figure whole, so the inverted
// drawings stay paired.

#include "interfaces/map/InteractorInterfaces.h"
#include "kernel/map/interactors/MapInteractor.h"

#include <mutex>
#include <vector>

namespace interactors {

// The rubber band's figure.
enum class RubberShape : int32_t { Circle = 0, Rectangle = 1, Polygon = 2, Polyline = 3 };

class CRectInteractor : public CMapInteractor {
public:
    // The rectangle before any drag: left and top INT32_MAX, right and bottom INT32_MIN.
    static constexpr RECT kEmptyRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};

    HRESULT Paint(LONG wnd, LONG dc, LONG dcInfo, EPaintMode paintMode) override;
    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

    // The pen; put answers S_FALSE when unchanged and stores any value.
    HRESULT GetLineStyle(ELineStyle* pVal);
    HRESULT PutLineStyle(ELineStyle newVal);

    bool Dragging() const noexcept { return Priority() == kDragPriority; }
    // Whether the last left-button release ended a drag of this interactor normally, so
    // that the result fields hold that drag's figure.
    bool ReleaseEndedDrag() const;

protected:
    CRectInteractor(const CLSID* classId, const char16_t* settingsName, ULONG priority,
                    bool setCursors, const char* className);
    ~CRectInteractor() override;

    // The result fields, read and set by the subclass on the window's thread.
    RECT Rect() const;
    void SetRect(const RECT& rect);
    std::vector<POINT> Vertices() const;
    int32_t Shape() const;
    void SetShape(int32_t shape);

    // The larger of the rectangle's width and height, computed in 64 bits (the empty
    // rectangle's extents do not fit in 32).
    static int64_t LargerSide(const RECT& rect) noexcept;

private:
    void Begin(HWND window, POINT point);
    void Track(HWND window, POINT point);
    HRESULT Finish(HWND window, POINT point);
    void CancelKey(HWND window, WPARAM key);
    // Draws the figure on the window's own device context (caller holds m_lock).
    void DrawFigure(HWND window) const;
    void AbortDrag(HWND window);

    ULONG m_normalPriority;
    bool m_setCursors;
    mutable std::mutex m_lock;
    RECT m_rect = kEmptyRect;         // guarded by m_lock
    std::vector<POINT> m_vertices;    // guarded by m_lock
    POINT m_anchor{0, 0};             // guarded by m_lock
    int32_t m_lineStyle = lsSTANDARD; // guarded by m_lock
    bool m_cancelled = false;         // guarded by m_lock
    int32_t m_shape = 1;              // guarded by m_lock
    bool m_endedDrag = false;         // guarded by m_lock
};

} // namespace interactors
