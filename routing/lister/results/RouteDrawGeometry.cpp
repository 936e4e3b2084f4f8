/*
 * Tells whether a polyline touches a rectangle, with cheap tests before the costly one: first its
 * points, then its bounding box, and last each segment against the four sides. Edges count as part
 * of the rectangle throughout.
 */
#include "routing/lister/results/RouteDrawGeometry.h"

#include <algorithm>
#include <array>

namespace rtg {

namespace {

bool Inside(const POINT& p, const GeoRect& rect) noexcept {
    return p.x >= rect.left && p.x <= rect.right && p.y >= rect.bottom && p.y <= rect.top;
}

// The sign of the cross product (b - a) x (c - a), in double precision.
int Orientation(const POINT& a, const POINT& b, const POINT& c) noexcept {
    // The coordinates become double before the subtraction, as 32-bit differences and their
    // products could overflow.
    const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
    return (cross > 0) - (cross < 0);
}

// For a point collinear with a segment: whether it lies within the segment's box.
bool WithinBox(const POINT& a, const POINT& b, const POINT& p) noexcept {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

bool SegmentsMeet(const POINT& a, const POINT& b, const POINT& c, const POINT& d) noexcept {
    const int o1 = Orientation(a, b, c);
    const int o2 = Orientation(a, b, d);
    const int o3 = Orientation(c, d, a);
    const int o4 = Orientation(c, d, b);
    // A segment of length zero also comes here, since a equals b makes both signs 0. The sign test
    // below would accept it wherever the line through a and b meets c-d, so the extents decide.
    if (o1 == 0 && o2 == 0) {
        // Both on one line: they meet only where their extents overlap.
        return WithinBox(a, b, c) || WithinBox(a, b, d) || WithinBox(c, d, a) || WithinBox(c, d, b);
    }
    // A product of 0 means that an end point lies on the other line, so mere touching counts.
    return o1 * o2 <= 0 && o3 * o4 <= 0;
}

} // namespace

bool PolylineTouchesRect(const POINT* points, size_t count, const GeoRect& rect) noexcept {
    if (points == nullptr || rect.IsEmpty()) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (Inside(points[i], rect)) {
            return true;
        }
    }
    if (count < 2) {
        return false;
    }
    GeoRect box;
    for (size_t i = 0; i < count; ++i) {
        box.ExtendByPoint(points[i].x, points[i].y);
    }
    if (box.right < rect.left || box.left > rect.right || box.top < rect.bottom ||
        box.bottom > rect.top) {
        return false;
    }
    const std::array<POINT, 4> corners = {POINT{rect.left, rect.bottom},
                                          POINT{rect.right, rect.bottom},
                                          POINT{rect.right, rect.top}, POINT{rect.left, rect.top}};
    // No point lies inside here, so a segment can reach the rectangle only by crossing a side. The
    // modulo joins the last corner to the first.
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t side = 0; side < corners.size(); ++side) {
            if (SegmentsMeet(points[i], points[i + 1], corners[side],
                             corners[(side + 1) % corners.size()])) {
                return true;
            }
        }
    }
    return false;
}

} // namespace rtg
