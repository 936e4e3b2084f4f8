#pragma once
// A polygon or polyline as a borrowed array of integer points, and the geometric questions
// the kernel asks of a polygon: its bounding rectangle, whether it contains a point and
// whether it contains an axis-parallel rectangle. Coordinates are map units with y growing
// upward; every product is formed in 64 bits or double precision, so coordinates of any
// 32-bit value (Mercator metres near 20,000,000) give the answers they give near 0.
//
// A polygon is closed implicitly: the last point connects to the first. A count of 0 (or a
// null array) is the empty polygon, which contains nothing.
//
// Ownership: the points are borrowed and must outlive the CPointArray. Threads: the functions
// keep no state; any thread may call them on arrays it does not change meanwhile.

#include "common/coord/GeoRect.h"
#include "platform/base/Rect.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

class CPointArray {
public:
    CPointArray() noexcept = default;
    // A negative count or a null array gives the empty array.
    CPointArray(const POINT* points, int32_t count) noexcept;

    std::span<const POINT> Points() const noexcept { return m_points; }
    size_t Count() const noexcept { return m_points.size(); }

    // The empty accumulator extended by every point (the accumulator itself when empty).
    GeoRect GetBoundingRect() const noexcept;

    // The distance from p to the figure (truncated toward zero), closed: with the segment from
    // the last point back to the first, and 0 for a point the polygon contains. nearest, when
    // given, receives the nearest point of the figure (rounded half away from zero); it is not
    // written for an empty list (distance kNoDistance) or a point inside. On equal distances
    // the earlier point stays.
    int32_t DistanceToPoint(POINT p, bool closed, POINT* nearest = nullptr) const noexcept;
    // Screen orientation (y growing downward): {min x, min y, max x, max y}; an empty list
    // gives {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}.
    RECT GetScreenBoundingRect() const noexcept;
    // Whether the screen rectangle (top <= bottom) lies completely inside the polygon: within
    // its bounding box, no vertex in or on it, no edge through it, and its upper right corner
    // inside.
    bool ContainsScreenRect(const RECT& r) const noexcept;

    static constexpr int32_t kNoDistance = INT32_MAX;

private:
    std::span<const POINT> m_points;
};

// Where p lies relative to a screen rectangle (top <= bottom): 1 left of it, 2 right of it,
// 4 below (y > bottom), 8 above (y < top); 0 inside or on its border.
int32_t ScreenOutcode(const RECT& r, POINT p) noexcept;

// 0 when p lies in the map rectangle (top >= bottom) or on its border, else the distance from
// p to its outline.
int32_t RectDistance(const GeoRect& r, POINT p) noexcept;

// Even-odd rule. An edge counts when y lies in the half-open range between its end points'
// y values (a horizontal edge never counts, and a vertex on the ray counts once); the point
// is inside when it lies left of an odd number of counting edges' crossings. A point exactly
// on a crossing abscissa is not left of it, so points on right edges are outside.
bool PolygonContainsPoint(const CPointArray& polygon, int32_t x, int32_t y) noexcept;

// True when the rectangle {left, top, right, bottom} (top >= bottom) lies inside the polygon's
// bounding box, no point of the polygon lies in or on it, no edge crosses or touches it, and
// its upper right corner is inside the polygon.
bool PolygonContainsRect(const CPointArray& polygon, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) noexcept;
