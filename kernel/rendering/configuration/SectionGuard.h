#pragma once
// The section guard: keeps the visible map section inside the total map rectangle. Before
// every frame Check compares the engine manager's view (centre, scale factor, rotation) with
// the total rectangle; a view that shows ground outside is moved back inside and the
// projection set to the corrected view, otherwise the view is recorded as the last valid one.
//
// Rectangles are {left, top, right, bottom}; map units grow upwards (top >= bottom), pixels
// downwards with left and top 0. Until a pixel rectangle with an area is set nothing is
// judged: Check records the view as it is, and SetTotalRect keeps the last valid scale.
// Everything is computed in doubles, so the empty rectangles of a new guard (left and bottom
// INT_MAX, top and right INT_MIN) cannot overflow.
//
// Ownership: the engine manager is borrowed from the render configuration, which owns both;
// without one Check records nothing and answers true. Threads: the painting thread, under the
// renderer's lock.

#include "platform/base/Rect.h"

#include <cstdint>

class CGraphicEngineManager;

class CSectionGuard {
public:
    // The total rectangle Init takes for a null one.
    static constexpr RECT kDefaultTotalRect{0, 8323072, 8323072, 2080768};

    CSectionGuard();

    void SetEngineManager(CGraphicEngineManager* manager) { m_manager = manager; }
    // Stores the rectangle and its saved copy; the last valid centre becomes its centre and,
    // while the pixel rectangle has an area, the last valid scale the scale that fits it.
    void SetTotalRect(const RECT& rect);
    // A null total rectangle means kDefaultTotalRect.
    void Init(const RECT* totalRect, const RECT& pixelRect);
    void SetPixelRect(const RECT& rect);
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }

    // True when the view was valid (or the guard is disabled) and has been recorded; false
    // when it was corrected and the projection set to the corrected view.
    bool Check();
    // The section rectangle from the last valid view.
    void UpdateSection();

    const RECT& GetTotalRect() const { return m_totalRect; }
    const RECT& GetSavedTotalRect() const { return m_savedTotalRect; }
    const RECT& GetSection() const { return m_section; }
    const RECT& GetPixelRect() const { return m_pixelRect; }
    double GetLastCenterX() const { return m_lastCenterX; }
    double GetLastCenterY() const { return m_lastCenterY; }
    double GetLastScale() const { return m_lastScale; }
    double GetLastRotation() const { return m_lastRotation; }

private:
    static constexpr RECT kEmptyRect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};

    bool HasPixelArea() const { return m_pixelWidth > 0 && m_pixelHeight > 0; }
    bool Validate();

    CGraphicEngineManager* m_manager = nullptr; // borrowed from the render configuration
    RECT m_totalRect = kEmptyRect;
    RECT m_savedTotalRect = kEmptyRect;
    RECT m_section = kEmptyRect;
    RECT m_pixelRect = kEmptyRect;
    double m_pixelWidth = 0;
    double m_pixelHeight = 0;
    double m_lastCenterX = 0;
    double m_lastCenterY = 0;
    double m_lastScale = 0;
    double m_lastRotation = 0;
    bool m_enabled = true;
};
