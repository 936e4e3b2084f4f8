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

#include <cstddef>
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

private:
    std::span<const POINT> m_points;
};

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
