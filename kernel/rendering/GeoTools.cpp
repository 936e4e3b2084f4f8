#include "kernel/rendering/GeoTools.h"

#include <algorithm>
#include <cmath>

namespace geotools {
namespace {

// Swaps reversed sides so that left <= right and bottom <= top; InClosed would reject every point
// of a reversed rectangle.
GeoRect Normalised(const GeoRect& r) noexcept {
    return {std::min(r.left, r.right), std::min(r.bottom, r.top), std::max(r.left, r.right),
            std::max(r.bottom, r.top)};
}

bool InClosed(const GeoRect& r, double x, double y) noexcept {
    return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

// Strict on both sides, so a crossing exactly at a segment's end is not between; equal bounds
// contain nothing.
bool IsBetweenX(double x, double a, double b) noexcept {
    return (x > a && x < b) || (x > b && x < a);
}

// 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because converting a double
// outside the int32_t range is undefined.
int32_t RoundHalfAway(double v) noexcept {
    const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

} // namespace

bool IsVertical(const Line& line) noexcept {
    return line.x1 == line.x2;
}
bool IsHorizontal(const Line& line) noexcept {
    return line.y1 == line.y2;
}

double LineSlope(const Line& line) noexcept {
    if (IsVertical(line)) {
        return kVerticalSlope;
    }
    if (IsHorizontal(line)) {
        return kHorizontalSlope;
    }
    return (line.y1 - line.y2) / (line.x1 - line.x2);
}

double LineIntercept(const Line& line) noexcept {
    return line.y1 - line.x1 * LineSlope(line);
}

double LineYAt(const Line& line, double x) noexcept {
    return LineIntercept(line) + x * LineSlope(line);
}

double LineXAt(const Line& line, double y) noexcept {
    return (y - LineIntercept(line)) / LineSlope(line);
}

bool IsBetweenY(const Line& line, double y) noexcept {
    return IsBetweenX(y, line.y1, line.y2);
}

// Treats both as endless lines, so the point may lie outside either segment. On false, x and y are
// left untouched.
bool IntersectLines(const Line& line1, const Line& line2, double& x, double& y) noexcept {
    const bool axis1 = IsVertical(line1) || IsHorizontal(line1);
    const bool axis2 = IsVertical(line2) || IsHorizontal(line2);
    if (axis1 || axis2) {
        const Line& axis = axis1 ? line1 : line2;
        const Line& other = axis1 ? line2 : line1;
        // An axis-parallel other line is met exactly: its stand-in slope would put the point
        // anywhere on the axis line.
        if (IsVertical(axis)) {
            if (IsVertical(other)) {
                return false;
            }
            x = axis.x1;
            y = IsHorizontal(other) ? other.y1 : LineYAt(other, x);
        } else {
            if (IsHorizontal(other)) {
                return false;
            }
            y = axis.y1;
            x = IsVertical(other) ? other.x1 : LineXAt(other, y);
        }
        return true;
    }
    const double m1 = LineSlope(line1);
    const double m2 = LineSlope(line2);
    // Also catches coinciding lines and keeps the divisions below away from a zero denominator.
    if (std::fabs(m1 - m2) < kParallelTolerance) {
        return false;
    }
    const double b1 = LineIntercept(line1);
    const double b2 = LineIntercept(line2);
    // Equating m1 * x + b1 and m2 * x + b2: for y = x and y = -x + 4, x = (4 - 0) / 2 = 2 and y =
    // (4 * 1 - (-1) * 0) / 2 = 2.
    x = (b2 - b1) / (m1 - m2);
    y = (b2 * m1 - m2 * b1) / (m1 - m2);
    return true;
}

IntPoint InsideEndPoint(const GeoRect& rect, IntPoint a, IntPoint b) noexcept {
    const GeoRect r = Normalised(rect);
    if (InClosed(r, a.x, a.y)) {
        return a;
    }
    if (InClosed(r, b.x, b.y)) {
        return b;
    }
    return {};
}

// The limit of two includes points already in out, so pass it empty. Points come in edge order,
// not from a to b: with the rectangle 10 to 100 on both axes, (50, 50) to (150, 60) meets the
// right edge at (100, 55), then adds the inner end (50, 50).
void ClipSegmentToRect(const GeoRect& rect, IntPoint a, IntPoint b, std::vector<IntPoint>& out) {
    const GeoRect r = Normalised(rect);
    const Line segment{static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x),
                       static_cast<double>(b.y)};
    struct Edge {
        Line line;
        bool byX; // the lower and upper edges test the crossing by x, the sides by y
    };
    const Edge edges[] = {
        {{double(r.left), double(r.bottom), double(r.right), double(r.bottom)}, true},
        {{double(r.left), double(r.top), double(r.right), double(r.top)}, true},
        {{double(r.right), double(r.bottom), double(r.right), double(r.top)}, false},
        {{double(r.left), double(r.bottom), double(r.left), double(r.top)}, false},
    };
    for (const Edge& edge : edges) {
        if (out.size() >= 2) {
            return;
        }
        double x = 0;
        double y = 0;
        if (!IntersectLines(edge.line, segment, x, y)) {
            continue;
        }
        const IntPoint p{RoundHalfAway(x), RoundHalfAway(y)};
        // The edges were intersected as endless lines, so meetings beyond the corners are dropped
        // here. The test uses the rounded point: 100.4 still counts as on an edge that ends at
        // 100.
        if (!InClosed(r, p.x, p.y)) {
            continue;
        }
        // A vertical segment is measured along y at every edge, a horizontal one along x:
        // along the other axis its ends do not differ.
        const bool byX = IsVertical(segment) ? false : (IsHorizontal(segment) ? true : edge.byX);
        const bool between =
            byX ? IsBetweenX(p.x, a.x, b.x) : IsBetweenY(segment, static_cast<double>(p.y));
        if (!between) {
            continue;
        }
        out.push_back(p);
        if (out.size() >= 2) {
            return;
        }
        // An inner end point completes a segment that only enters or only leaves; (0, 0)
        // stands for none, so a point with a zero coordinate is never added this way.
        const IntPoint inner = InsideEndPoint(r, a, b);
        if (inner.x != 0 && inner.y != 0) {
            out.push_back(inner);
        }
    }
}

} // namespace geotools
