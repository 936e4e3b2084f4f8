#pragma once
// _IKXPolygons: the map view's side for layers of other modules that have the map renderer draw
// filled polygons at a chosen priority. Slot order is a binary contract: never reorder.
// Points are map units; the polygons live in the view's map renderer until removed or until
// the view binds another map.

#include "platform/base/Rect.h"
#include "platform/com/Unknown.h"

#include <cstdint>

inline constexpr IID IID__IKXPolygons = MakeGuid("58FBD50C-1F70-4B01-B642-B031497CA100");

class _IKXPolygons : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IKXPolygons;
    using Base = IUnknown;

    // Adds the polygon; *pID receives its ID (untouched while a striped print is before its
    // last stripe, and on failure).
    virtual HRESULT AddKXPolygon(POINT* pPoints, LONG PointCount, int16_t Width, ULONG Color,
                                 int16_t alpha, LONG kx_prio, LONG* pID) = 0;
    virtual HRESULT RemoveKXPolygon(LONG ID) = 0;
    // Has the renderer draw the priorities from kx_prio_begin to kx_prio_end; dc is not used.
    virtual HRESULT RenderKXPolygons(LONG dc, LONG kx_prio_begin, LONG kx_prio_end) = 0;

protected:
    ~_IKXPolygons() = default;
};
