/*
 * Tests whether points, polylines and areas meet rectangles, ellipses and polygons, and measures
 * distances from a point to points, rectangles, segments and polylines. The polyline tests look
 * for a vertex inside the shape first, which also covers a polyline lying wholly inside, and only
 * then try the segments. Distances with and without a scale function are in different units and
 * must not be compared with each other. Rectangles have to be in the order NormalizeRect produces.
 */
#include "kernel/geoaccess/GeoPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kUnitMetres = 4.809543;
constexpr double kLargest = std::numeric_limits<double>::max();

// Applies the scale rule to the differences; without a scale the squared distance.
double ScaleDifferences(double dx, double dy, double meanY, ScaleFunction scale,
                        bool longitudeOnly) {
    if (scale == nullptr) {
        return dx * dx + dy * dy;
    }
    // One scale, taken at the mean y, serves the whole distance. For dx 3, dy 4 and s 0.5 the
    // result is 2.5, or with longitudeOnly sqrt(16 + 2.25), about 4.27.
    const double s = scale(meanY);
    if (longitudeOnly) {
        return std::sqrt(dy * dy + (s * dx) * (s * dx));
    }
    return s * std::sqrt(dx * dx + dy * dy);
}

// The sign of the cross product (b - a) x (p - a).
int Side(double ax, double ay, double bx, double by, double px, double py) {
    // With y upward the sign is positive when p lies left of the direction from a to b: a (0, 0),
    // b (10, 0) and p (5, 2) give 10 * 2 - 0 * 5 = 20, so 1. Zero means p is on the line, or a and
    // b coincide; there is no tolerance.
    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
}

// Two segments meet unless the ends of one lie strictly on one side of the other's line. When
// all four ends lie on one line the side tests say nothing about where along it the segments
// are: they meet only when their extents overlap (touching ends included), so a segment far
// away on the line of a rectangle's side does not count as meeting it.
bool SegmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy) {
    const int c = Side(ax, ay, bx, by, cx, cy);
    const int d = Side(ax, ay, bx, by, dx, dy);
    // Side 0 means an end touches the line, so only two equal non-zero sides rule out a meeting.
    if (c != 0 && c == d) {
        return false;
    }
    const int a = Side(cx, cy, dx, dy, ax, ay);
    const int b = Side(cx, cy, dx, dy, bx, by);
    if (a != 0 && a == b) {
        return false;
    }
    // Both axes are needed, since on a vertical or horizontal line one extent shrinks to a single
    // value and always overlaps. (0, 0)-(4, 0) and (6, 0)-(9, 0) give max(0, 6) = 6 > min(4, 9) =
    // 4 in x, so they do not meet. A segment of length zero lying on the other's line also ends up
    // here.
    if (a == 0 && b == 0 && c == 0 && d == 0) {
        const auto overlap = [](double p0, double p1, double q0, double q1) {
            return std::max(std::min(p0, p1), std::min(q0, q1)) <=
                   std::min(std::max(p0, p1), std::max(q0, q1));
        };
        return overlap(ax, bx, cx, dx) && overlap(ay, by, cy, dy);
    }
    return true;
}

// All four borders count as inside. With left > right or bottom > top no point can pass.
bool InRect(double x, double y, const GeoRectF& rect) {
    return rect.left <= x && x <= rect.right && rect.bottom <= y && y <= rect.top;
}

// Segment against the rectangle's sides in the order top, bottom, left, right.
bool SegmentMeetsRectSides(double ax, double ay, double bx, double by, const GeoRectF& r) {
    return SegmentsMeet(ax, ay, bx, by, r.left, r.top, r.right, r.top) ||
           SegmentsMeet(ax, ay, bx, by, r.left, r.bottom, r.right, r.bottom) ||
           SegmentsMeet(ax, ay, bx, by, r.left, r.top, r.left, r.bottom) ||
           SegmentsMeet(ax, ay, bx, by, r.right, r.top, r.right, r.bottom);
}

template <typename Point> bool MeetsRect(const Point* points, uint32_t n, const GeoRectF& rect) {
    if (points == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (InRect(points[i].x, points[i].y, rect)) {
            return true;
        }
    }
    // Catches a segment that passes through the rectangle with both ends outside. Writing i + 1 <
    // n instead of i < n - 1 keeps n = 0 from wrapping around to a huge unsigned bound.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (SegmentMeetsRectSides(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                                  rect)) {
            return true;
        }
    }
    return false;
}

} // namespace

double UnitLengthAtY(double y) {
    return kUnitMetres * MercatorScale(y);
}

double DistancePointToPoint(qorlib::CPointF p, qorlib::CPointI q, ScaleFunction scale,
                            bool longitudeOnly) {
    return ScaledDistance({p.x, p.y}, {static_cast<double>(q.x), static_cast<double>(q.y)}, scale,
                          longitudeOnly);
}

bool PointInRect(qorlib::CPointI p, const GeoRectF& rect) {
    return InRect(p.x, p.y, rect);
}

bool PointInPolygonF(qorlib::CPointI p, const qorlib::CPointF* polygon, uint32_t n) {
    if (polygon == nullptr || n == 0) {
        return false;
    }
    const double px = p.x;
    const double py = p.y;
    bool inside = false;
    // Counts the edges crossed by a ray running from p towards larger x; an odd count means
    // inside. j trails i by one and starts at the last point, which brings in the closing edge.
    for (uint32_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = polygon[i].x, yi = polygon[i].y;
        const double xj = polygon[j].x, yj = polygon[j].y;
        // Each edge owns its lower end but not its upper one, so a ray through a vertex is not
        // counted twice where the outline passes on upward. Horizontal edges fail both halves,
        // which keeps yj - yi below from being zero.
        if ((yi <= py && py < yj) || (yj <= py && py < yi)) {
            const double xc = xi + (xj - xi) * (py - yi) / (yj - yi);
            // The strict comparison splits the borders: for the square (0, 0)-(10, 10), x = 0 and
            // y = 0 are inside, x = 10 and y = 10 are outside.
            if (px < xc) {
                inside = !inside;
            }
        }
    }
    return inside;
}

bool PointInPolygon(qorlib::CPointI p, const qorlib::CPointI* polygon, uint32_t n) {
    if (polygon == nullptr || n == 0) {
        return false;
    }
    bool inside = false;
    for (uint32_t i = 0, j = n - 1; i < n; j = i++) {
        const int64_t xi = polygon[i].x, yi = polygon[i].y;
        const int64_t xj = polygon[j].x, yj = polygon[j].y;
        if ((yi <= p.y && p.y < yj) || (yj <= p.y && p.y < yi)) {
            // The division drops the fraction, so results right beside a slanted edge can differ
            // from PointInPolygonF. For the edge (0, 0)-(10, 3) at y = 1 the crossing is 10 / 3 =
            // 3 here, not 3.33, and a point with x = 3 no longer lies left of it.
            const int64_t xc = xi + ((p.y - yi) * (xj - xi)) / (yj - yi);
            if (p.x < xc) {
                inside = !inside;
            }
        }
    }
    return inside;
}

double DistanceToRect(const GeoRectI& rect, qorlib::CPointF p, ScaleFunction scale,
                      bool longitudeOnly) {
    // Clamping yields the rectangle's nearest point, and an inside point clamps to itself. For
    // left 0, top 10, right 10, bottom 0 and p (13, 14) it is (10, 10), so the differences are 3
    // and 4 and the unscaled result is 25.
    const double cx = std::fmin(std::fmax(p.x, rect.left), rect.right);
    const double cy = std::fmin(std::fmax(p.y, rect.bottom), rect.top);
    const double meanY = (p.y + rect.top + rect.bottom) / 3.0;
    return ScaleDifferences(p.x - cx, p.y - cy, meanY, scale, longitudeOnly);
}

double DistanceToSegment(qorlib::CPointF p, const GeoSegmentI& segment, qorlib::CPointF* nearest,
                         ScaleFunction scale, bool longitudeOnly) {
    const double meanY = (p.y + segment.y0 + segment.y1) / 3.0;
    double s = 1.0;
    const bool scaleX = longitudeOnly && scale != nullptr;
    // With longitudeOnly the x axis is scaled before the projection, because stretching one axis
    // changes which point of the segment is nearest. A uniform scale does not, so it can wait
    // until the end.
    if (scaleX) {
        s = scale(meanY);
    }
    const double px = scaleX ? p.x * s : p.x;
    const double x0 = scaleX ? segment.x0 * s : segment.x0;
    const double x1 = scaleX ? segment.x1 * s : segment.x1;
    const double y0 = segment.y0;
    const double dX = x1 - x0;
    const double dY = static_cast<double>(segment.y1) - y0;
    double nx = x0;
    double ny = y0;
    qorlib::CPointF reported;
    if (dX == 0.0 && dY == 0.0) {
        reported = p;
    } else {
        // t is the position of the perpendicular foot along the segment, and the clamp keeps it
        // between the ends. For p (4, 3) and (0, 0)-(10, 0), t = 40 / 100 = 0.4, the nearest point
        // is (4, 0) and the unscaled result is 9.
        double t = ((px - x0) * dX + (p.y - y0) * dY) / (dX * dX + dY * dY);
        t = std::fmin(std::fmax(t, 0.0), 1.0);
        nx = x0 + t * dX;
        ny = y0 + t * dY;
        // Dividing by s takes x back to map units, so callers get the same coordinates whatever
        // the scale.
        reported = {scaleX ? nx / s : nx, ny};
    }
    if (nearest != nullptr) {
        *nearest = reported;
    }
    const double ex = px - nx;
    const double ey = p.y - ny;
    double result;
    if (scale == nullptr) {
        result = ex * ex + ey * ey;
        if (result < 0.0) {
            result = kLargest;
        }
    } else if (scaleX) {
        // x is already scaled.
        result = std::sqrt(ey * ey + ex * ex);
    } else {
        result = scale(meanY) * std::sqrt(ex * ex + ey * ey);
    }
    return result;
}

double DistanceToPolyline(qorlib::CPointF p, const qorlib::CPointI* points, uint32_t n,
                          qorlib::CPointF* nearest, int32_t* segmentIndex, ScaleFunction scale,
                          bool longitudeOnly) {
    if (points == nullptr || n < 2) {
        return kLargest;
    }
    double best = kLargest;
    qorlib::CPointF bestPoint;
    int32_t bestIndex = 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        qorlib::CPointF candidate;
        const GeoSegmentI segment{points[i].x, points[i].y, points[i + 1].x, points[i + 1].y};
        const double d = DistanceToSegment(p, segment, &candidate, scale, longitudeOnly);
        // The first segment is taken unconditionally so that bestPoint holds a real candidate. The
        // strict comparison then keeps the earliest of equal distances. Each segment is scaled at
        // its own mean y.
        if (i == 0 || d < best) {
            best = d;
            bestPoint = candidate;
            bestIndex = static_cast<int32_t>(i);
        }
        if (best == 0.0) {
            break;
        }
    }
    if (nearest != nullptr) {
        *nearest = bestPoint;
    }
    if (segmentIndex != nullptr) {
        *segmentIndex = bestIndex;
    }
    return best;
}

void NearestPointOnSegment(qorlib::CPointF p, const GeoSegmentF& segment,
                           qorlib::CPointF& nearest) {
    const double dX = segment.x1 - segment.x0;
    const double dY = segment.y1 - segment.y0;
    // No direction exists to project on, and the division below would be 0 / 0. The caller gets
    // its own point back, so it must filter out such segments if it measures the distance
    // afterwards.
    if (dX == 0.0 && dY == 0.0) {
        nearest = p;
        return;
    }
    double t = ((p.x - segment.x0) * dX + (p.y - segment.y0) * dY) / (dX * dX + dY * dY);
    t = std::fmin(std::fmax(t, 0.0), 1.0);
    nearest = {segment.x0 + t * dX, segment.y0 + t * dY};
}

bool PolylineMeetsRect(const qorlib::CPointI* points, uint32_t n, const GeoRectF& rect) {
    return MeetsRect(points, n, rect);
}

bool PolylineFMeetsRect(const qorlib::CPointF* points, uint32_t n, const GeoRectF& rect) {
    return MeetsRect(points, n, rect);
}

bool PointInEllipse(qorlib::CPointI p, qorlib::CPointF centre, double a, double b) {
    return PointFInEllipse({static_cast<double>(p.x), static_cast<double>(p.y)}, centre, a, b);
}

bool PointFInEllipse(qorlib::CPointF p, qorlib::CPointF centre, double a, double b) {
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    // If a or b is zero, the division gives infinity or NaN and the test fails, so such an ellipse
    // holds no point.
    return dx * dx / (a * a) + dy * dy / (b * b) <= 1.0;
}

bool PolylineMeetsEllipse(const qorlib::CPointI* points, uint32_t n, qorlib::CPointF centre,
                          double a, double b) {
    if (points == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (PointInEllipse(points[i], centre, a, b)) {
            return true;
        }
    }
    // Stretching the shorter axis turns the ellipse into a circle of radius max(a, b).
    const double r = std::fmax(a, b);
    // For a = 10 and b = 5, sy is 2 and r is 10. The segment (-20, 4)-(20, 4) about the centre
    // becomes (-20, 8)-(20, 8); its nearest point (0, 8) gives 0.64, so it meets the ellipse
    // although both ends are outside.
    const double sx = b > a ? b / a : 1.0;
    const double sy = b < a ? a / b : 1.0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // Needed because NearestPointOnSegment returns the query point for a zero-length segment.
        // Here that is the centre, which would count as a hit every time.
        if (points[i] == points[i + 1]) {
            continue;
        }
        const GeoSegmentF stretched{(points[i].x - centre.x) * sx, (points[i].y - centre.y) * sy,
                                    (points[i + 1].x - centre.x) * sx,
                                    (points[i + 1].y - centre.y) * sy};
        qorlib::CPointF nearest;
        NearestPointOnSegment({0.0, 0.0}, stretched, nearest);
        const double dx = nearest.x / r;
        const double dy = nearest.y / r;
        if (dx * dx + dy * dy <= 1.0) {
            return true;
        }
    }
    return false;
}

bool PolylineMeetsPolygon(const qorlib::CPointI* points, uint32_t n, const qorlib::CPointF* polygon,
                          uint32_t m) {
    if (points == nullptr || polygon == nullptr) {
        return false;
    }
    // A polyline wholly inside the polygon crosses no edge, so only this loop finds it.
    for (uint32_t i = 0; i < n; ++i) {
        if (PointInPolygonF(points[i], polygon, m)) {
            return true;
        }
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        for (uint32_t k = 0; k + 1 < m; ++k) {
            if (SegmentsMeet(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                             polygon[k].x, polygon[k].y, polygon[k + 1].x, polygon[k + 1].y)) {
                return true;
            }
        }
    }
    return false;
}

bool AreaMeetsRect(const qorlib::CPointI* outline, uint32_t n, const GeoRectF& rect) {
    if (PolylineMeetsRect(outline, n, rect)) {
        return true;
    }
    // Outline points are int32: a corner beyond that range (or not a number) lies outside every
    // outline, and converting it would be undefined.
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // The condition is a negated conjunction because comparisons with NaN are false; testing for
    // left < kLow or left > kHigh would let NaN through to the cast.
    if (!(rect.left >= kLow && rect.left <= kHigh && rect.top >= kLow && rect.top <= kHigh)) {
        return false;
    }
    const qorlib::CPointI corner{static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top)};
    // Finds a rectangle lying wholly within the area, which the border test misses: in the outline
    // (0, 0)-(100, 100) a rectangle from 40 to 60 touches nothing, but its corner (40, 60) is
    // inside.
    return PointInPolygon(corner, outline, n);
}

// Swaps each axis on its own: {10, 0, 0, 10} in the order left, top, right, bottom becomes {0, 10,
// 10, 0}.
GeoRectF NormalizeRect(GeoRectF rect) {
    if (rect.left > rect.right) {
        std::swap(rect.left, rect.right);
    }
    if (rect.top < rect.bottom) {
        std::swap(rect.top, rect.bottom);
    }
    return rect;
}
