/*
 * Answers containment, bounding and distance questions about a run of points that is borrowed, not
 * copied. Functions that take a GeoRect or PolygonContainsRect's sides have y growing upward,
 * those that take a RECT have it growing downward. Point containment counts the edges crossed by a
 * ray to the right. Rectangle containment first compares bounding boxes, then walks the edges
 * once, failing at a vertex or edge that touches the rectangle while counting crossings for one
 * corner. Distance builds on point containment for closed shapes.
 */
#include "common/coord/PointArray.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Where the edge from (xi, yi) to (xj, yj) meets the horizontal line at y (yi != yj), with the
// division truncating toward zero as the integer geometry of the map data does.
// The product of two 33-bit differences needs more than 64 bits for an edge that spans the
// coordinate range; the result itself lies between the edge's ends.
int64_t CrossingAbscissa(const POINT& i, const POINT& j, int64_t y) noexcept {
    __extension__ using Int128 = __int128;
    const int64_t dx = static_cast<int64_t>(j.x) - i.x;
    const int64_t dy = static_cast<int64_t>(j.y) - i.y;
    // The offset from i is what gets truncated, so the order of the ends matters: from (0,0) to
    // (10,4) at y = 3 the answer is 0 + 30 / 4 = 7, with the ends swapped it is 10 - 2 = 8.
    return static_cast<int64_t>(i.x + static_cast<Int128>(dx) * (y - i.y) / dy);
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

// A point on the border sets no bit, so code 0 means inside or on the border.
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
    // The result is twice the signed area of the triangle i, j, corner; callers use just its sign.
    // Doubles keep the products from overflowing.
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
    // The span refers to the caller's points, which must outlive this object. A null pointer or a
    // count below 1 gives an empty array.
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
    // Starting with the last point as the previous one closes the polygon without a repeated first
    // point.
    const POINT* j = &points.back();
    for (const POINT& i : points) {
        // The half-open range counts a vertex shared by two edges once and skips horizontal edges,
        // which also keeps the division in CrossingAbscissa from meeting zero. With the strict x
        // comparison, a square from 0 to 10 contains (0,0) but not (10,10).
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
    // An empty polygon has a reversed bounding box that a reversed rectangle could still pass, and
    // back() needs at least one point.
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
        // A shared bit means both ends lie beyond the same side, so the edge cannot touch the
        // rectangle.
        if ((codeI & codeJ) == 0) {
            const unsigned both = codeI | codeJ;
            // With no other bits set, the ends lie straight across from each other and the edge
            // must cut through.
            if (both == (kLeftOf | kRightOf) || both == (kBelow | kAbove)) {
                return false;
            }
            // What remains may pass a corner outside. For each side line the edge crosses, the
            // side's two corners must lie strictly on one side of the edge: from (-4,8) to (2,14)
            // misses the square from 0 to 10, while from (-5,5) to (5,15) touches its corner
            // (0,10) and fails.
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

namespace {

// The cast truncates, so the half is added with the value's sign: 2.5 becomes 3 and -2.5 becomes
// -3.
int32_t RoundHalfAway(double value) noexcept {
    return static_cast<int32_t>(value > 0 ? value + 0.5 : value - 0.5);
}

double SquaredDistance(POINT a, POINT p) noexcept {
    const double dx = static_cast<double>(a.x) - p.x;
    const double dy = static_cast<double>(a.y) - p.y;
    return dx * dx + dy * dy;
}

} // namespace

int32_t CPointArray::DistanceToPoint(POINT p, bool closed, POINT* nearest) const noexcept {
    const size_t count = m_points.size();
    if (count == 0) {
        return kNoDistance;
    }
    // This answer, like the one for an empty array, leaves *nearest unwritten.
    if (closed && PolygonContainsPoint(*this, p.x, p.y)) {
        return 0;
    }
    // The first point is a candidate from the start, because the loop tests no segment's starting
    // point. This also covers a single point and points that are all equal.
    POINT best = m_points[0];
    double bestSq = SquaredDistance(best, p);
    for (size_t i = 0; i < count; ++i) {
        size_t j = i + 1;
        if (j == count) {
            if (!closed) {
                break;
            }
            j = 0;
        }
        const POINT a = m_points[i];
        const POINT b = m_points[j];
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double lenSq = dx * dx + dy * dy;
        if (lenSq == 0) {
            continue; // both ends equal
        }
        const double px = static_cast<double>(p.x) - a.x;
        const double py = static_cast<double>(p.y) - a.y;
        // The projection of p on the segment, 0 at a and lenSq at b. For a = (0,0), b = (10,0), p
        // = (3,4): t = 30, lenSq = 100, c = -40, so the squared distance is 16 and the nearest
        // point (3,0).
        const double t = dx * px + dy * py;
        double candidateSq = 0;
        POINT candidate{};
        if (t >= 0 && t <= lenSq) {
            const double c = px * dy - py * dx;
            candidateSq = c * c / lenSq;
            const double f = t / lenSq;
            candidate.x = RoundHalfAway(b.x * f + (1 - f) * a.x);
            candidate.y = RoundHalfAway(b.y * f + (1 - f) * a.y);
        } else {
            // Beyond either end b alone is tested; a was already a candidate as the previous
            // segment's end or as the first point.
            candidate = b;
            candidateSq = SquaredDistance(b, p);
        }
        if (candidateSq < bestSq) {
            bestSq = candidateSq;
            best = candidate;
        }
    }
    if (nearest != nullptr) {
        *nearest = best;
    }
    // The distance is cut off, not rounded: a squared distance of 24 gives 4.
    return static_cast<int32_t>(std::min(std::sqrt(bestSq), static_cast<double>(kNoDistance)));
}

RECT CPointArray::GetScreenBoundingRect() const noexcept {
    // Here top is the smallest y. An empty array keeps these reversed limits.
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const POINT& p : m_points) {
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

// Same bits as Outcode, but with y growing downward: 4 stands for a y greater than bottom, 8 for
// one less than top.
int32_t ScreenOutcode(const RECT& r, POINT p) noexcept {
    int32_t code = 0;
    if (p.x < r.left) {
        code |= 1;
    } else if (p.x > r.right) {
        code |= 2;
    }
    if (p.y > r.bottom) {
        code |= 4;
    } else if (p.y < r.top) {
        code |= 8;
    }
    return code;
}

bool CPointArray::ContainsScreenRect(const RECT& r) const noexcept {
    const size_t count = m_points.size();
    if (count == 0) {
        return false;
    }
    const RECT box = GetScreenBoundingRect();
    if (r.left < box.left || r.top < box.top || box.right < r.right || box.bottom < r.bottom) {
        return false;
    }
    int32_t prev = ScreenOutcode(r, m_points[count - 1]);
    if (prev == 0) {
        return false;
    }
    bool inside = false;
    size_t j = count - 1;
    // Order: left top, right top, right bottom, left bottom. The side tests below pair them as 0
    // and 3 (left), 1 and 2 (right), 3 and 2 (bottom), 0 and 1 (top).
    const std::array<std::pair<double, double>, 4> corners{
        {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
    for (size_t i = 0; i < count; ++i) {
        const POINT pi = m_points[i];
        const POINT pj = m_points[j];
        const int32_t code = ScreenOutcode(r, pi);
        if (code == 0) {
            return false; // a vertex in the rectangle or on its border
        }
        if (((code ^ prev) & 8) != 0 && pj.y != pi.y) {
            // Each difference may take 33 bits, so their product takes up to 66.
            __extension__ using Wide = __int128;
            const Wide xc = Wide{pi.x} + Wide{int64_t{pj.x} - pi.x} * Wide{int64_t{r.top} - pi.y} /
                                             Wide{int64_t{pj.y} - pi.y};
            if (r.right < xc) {
                inside = !inside;
            }
        }
        if ((code & prev) == 0) {
            const int32_t both = code | prev;
            // 3 is left with right, 12 is below with above: the edge runs straight across.
            if (both == 3 || both == 12) {
                return false;
            }
            std::array<double, 4> s{};
            for (size_t k = 0; k < corners.size(); ++k) {
                s[k] = SideOfLine(pi, pj, corners[k].first, corners[k].second);
            }
            const int32_t f = code ^ prev;
            if (((f & 1) != 0 && s[0] * s[3] <= 0) || ((f & 2) != 0 && s[1] * s[2] <= 0) ||
                ((f & 4) != 0 && s[3] * s[2] <= 0) || ((f & 8) != 0 && s[0] * s[1] <= 0)) {
                return false;
            }
        }
        prev = code;
        j = i;
    }
    return inside;
}

int32_t RectDistance(const GeoRect& r, POINT p) noexcept {
    if (r.left <= p.x && p.x <= r.right && r.bottom <= p.y && p.y <= r.top) {
        return 0;
    }
    const std::array<POINT, 4> corners{
        {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
    // Passing true includes the side from the last corner back to the first. For a rectangle from
    // 0 to 10 and p = (13,14), the nearest point is (10,10) and the distance 5.
    return CPointArray(corners.data(), 4).DistanceToPoint(p, true);
}
