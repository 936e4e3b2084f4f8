#include "common/coord/PointArray.h"

#include <cstdint>

namespace {

// Where the edge from (xi, yi) to (xj, yj) meets the horizontal line at y (yi != yj), with the
// division truncating toward zero as the integer geometry of the map data does.
int64_t CrossingAbscissa(const POINT& i, const POINT& j, int64_t y) noexcept {
    const int64_t dx = static_cast<int64_t>(j.x) - i.x;
    const int64_t dy = static_cast<int64_t>(j.y) - i.y;
    return i.x + dx * (y - i.y) / dy;
}

enum : unsigned {
    kLeftOf = 1,
    kRightOf = 2,
    kBelow = 4,
    kAbove = 8,
};

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

unsigned Outcode(const POINT& p, const Rect& r) noexcept {
    unsigned code = 0;
    if (p.x < r.left) {
        code |= kLeftOf;
    }
    if (p.x > r.right) {
        code |= kRightOf;
    }
    if (p.y < r.bottom) {
        code |= kBelow;
    }
    if (p.y > r.top) {
        code |= kAbove;
    }
    return code;
}

// The side of the line through i and j on which the corner lies: positive on one side,
// negative on the other, 0 on the line.
double SideOfLine(const POINT& i, const POINT& j, double cx, double cy) noexcept {
    const double xi = i.x;
    const double yi = i.y;
    const double xj = j.x;
    const double yj = j.y;
    return xi * (yj - cy) + yi * (cx - xj) + cy * xj - yj * cx;
}

// True when the line through i and j passes between or through the two corners.
bool LineMeetsSide(const POINT& i, const POINT& j, double ax, double ay, double bx,
                   double by) noexcept {
    return SideOfLine(i, j, ax, ay) * SideOfLine(i, j, bx, by) <= 0.0;
}

} // namespace

CPointArray::CPointArray(const POINT* points, int32_t count) noexcept {
    if (points != nullptr && count > 0) {
        m_points = std::span<const POINT>(points, static_cast<size_t>(count));
    }
}

GeoRect CPointArray::GetBoundingRect() const noexcept {
    GeoRect box;
    for (const POINT& p : m_points) {
        box.ExtendByPoint(p.x, p.y);
    }
    return box;
}

bool PolygonContainsPoint(const CPointArray& polygon, int32_t x, int32_t y) noexcept {
    const std::span<const POINT> points = polygon.Points();
    bool inside = false;
    if (points.empty()) {
        return inside;
    }
    const POINT* j = &points.back();
    for (const POINT& i : points) {
        const bool counts = (i.y <= y && y < j->y) || (j->y <= y && y < i.y);
        if (counts && x < CrossingAbscissa(i, *j, y)) {
            inside = !inside;
        }
        j = &i;
    }
    return inside;
}

bool PolygonContainsRect(const CPointArray& polygon, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) noexcept {
    const GeoRect box = polygon.GetBoundingRect();
    if (left < box.left || right > box.right || top > box.top || bottom < box.bottom) {
        return false;
    }
    const std::span<const POINT> points = polygon.Points();
    if (points.empty()) {
        return false;
    }
    const Rect r{left, top, right, bottom};
    const POINT* j = &points.back();
    unsigned codeJ = Outcode(*j, r);
    if (codeJ == 0) {
        return false;
    }
    bool result = false;
    for (const POINT& i : points) {
        const unsigned codeI = Outcode(i, r);
        if (codeI == 0) {
            return false;
        }
        // Parity of the edges that cross y = top right of the corner (right, top): in the end,
        // whether that corner lies inside the polygon.
        if (((codeI ^ codeJ) & kAbove) != 0 && right < CrossingAbscissa(i, *j, top)) {
            result = !result;
        }
        if ((codeI & codeJ) == 0) {
            const unsigned both = codeI | codeJ;
            if (both == (kLeftOf | kRightOf) || both == (kBelow | kAbove)) {
                return false;
            }
            const unsigned differ = codeI ^ codeJ;
            if (((differ & kLeftOf) != 0 && LineMeetsSide(i, *j, left, top, left, bottom)) ||
                ((differ & kRightOf) != 0 && LineMeetsSide(i, *j, right, top, right, bottom)) ||
                ((differ & kBelow) != 0 && LineMeetsSide(i, *j, left, bottom, right, bottom)) ||
                ((differ & kAbove) != 0 && LineMeetsSide(i, *j, left, top, right, top))) {
                return false;
            }
        }
        j = &i;
        codeJ = codeI;
    }
    return result;
}
