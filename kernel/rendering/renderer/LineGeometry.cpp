/*
 * Does the plane arithmetic for dashed bands, clipping and parallel lines, computing in double and
 * rounding to whole coordinates. OffsetPolyline uses the crossings of CLine2D to join shifted
 * segments, and DrawDashes uses its slope to orient the quads that DashPiece builds. Axis-parallel
 * lines carry a marker value instead of a slope, so they have to be singled out before calculating
 * with it. The dash walk keeps its position in the caller's CDashState, so consecutive calls have
 * to pass the same state in drawing order.
 */
#include "kernel/rendering/renderer/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kParallelSlopes = 0.001;
// From this angle between two segments on, the offset of the next segment is lengthened.
constexpr double kSharpTurn = 1.0471975803375244;
// A cross product of two segment directions within this margin counts as a turn towards the
// offset side.
constexpr double kTurnMargin = 50.0;
// Dash pieces and rests shorter than this are dropped.
constexpr double kShortestPiece = 1.0;

LONG RoundToLong(double v) {
    return static_cast<LONG>(std::lround(v));
}

POINT RoundPoint(double x, double y) {
    return POINT{RoundToLong(x), RoundToLong(y)};
}

bool SamePoint(POINT a, POINT b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

// Recomputes from the end points on every call and stores the result for Intercept. The vertical
// test comes first, so a line whose ends coincide counts as vertical and nothing is divided by
// zero. A horizontal line gets its marker rather than 0, which leaves 0 free to mean not yet
// computed.
double CLine2D::Slope() {
    if (m_x2 == m_x1) {
        m_slope = kSlopeVertical;
    } else if (m_y2 == m_y1) {
        m_slope = kSlopeHorizontal;
    } else {
        m_slope = (m_y2 - m_y1) / (m_x2 - m_x1);
    }
    return m_slope;
}

double CLine2D::Intercept() {
    if (m_slope == 0.0) {
        Slope();
    }
    return m_y1 - (m_slope * m_x1);
}

double CLine2D::XAt(double y) {
    if (m_x2 == m_x1) {
        return m_x1;
    }
    if (m_y2 == m_y1) {
        return m_x1;
    }
    return (y - Intercept()) / Slope();
}

double CLine2D::YAt(double x) {
    if (m_y2 == m_y1) {
        return m_y1;
    }
    if (m_x2 == m_x1) {
        return m_y1;
    }
    return (Slope() * x) + Intercept();
}

bool CLine2D::EqualTo(const CLine2D& other) const {
    return m_x1 == other.m_x1 && m_y1 == other.m_y1 && m_x2 == other.m_x2 && m_y2 == other.m_y2;
}

// Treats both lines as infinite, so the crossing may lie outside either segment. On false, x and y
// are left untouched.
bool CLine2D::Intersect(CLine2D& other, double* x, double* y) {
    if (EqualTo(other)) {
        return false;
    }
    const bool vertical = m_x2 == m_x1;
    const bool horizontal = !vertical && m_y2 == m_y1;
    const bool otherVertical = other.m_x2 == other.m_x1;
    const bool otherHorizontal = !otherVertical && other.m_y2 == other.m_y1;
    if ((vertical && otherVertical) || (horizontal && otherHorizontal)) {
        return false;
    }
    // An axis-parallel line fixes one coordinate and the other line supplies the second. These
    // cases must come before the slope comparison, where the markers 2.1111 and 1.1111 would pass
    // for real slopes.
    if (vertical) {
        *x = m_x1;
        *y = other.YAt(m_x1);
        return true;
    }
    if (otherVertical) {
        *x = other.m_x1;
        *y = YAt(other.m_x1);
        return true;
    }
    if (horizontal) {
        *y = m_y1;
        *x = other.XAt(m_y1);
        return true;
    }
    if (otherHorizontal) {
        *y = other.m_y1;
        *x = XAt(other.m_y1);
        return true;
    }
    const double mA = Slope();
    const double mB = other.Slope();
    if (std::fabs(mA - mB) < kParallelSlopes) {
        return false;
    }
    // Solves mA * x + cA = mB * x + cB. With slopes 1 and -1 and intercepts 0 and 4, x is (4 - 0)
    // / 2 = 2 and y is (4 - 0) / 2 = 2.
    const double cA = Intercept();
    const double cB = other.Intercept();
    *x = (cB - cA) / (mA - mB);
    *y = ((cB * mA) - (mB * cA)) / (mA - mB);
    return true;
}

DashQuad DashPiece(POINT start, POINT end, double slope, int32_t h) {
    if (slope == kSlopeHorizontal) {
        return {POINT{start.x, start.y - h}, POINT{start.x, start.y + h}, POINT{end.x, end.y + h},
                POINT{end.x, end.y - h}};
    }
    if (slope == kSlopeVertical) {
        return {POINT{start.x - h, start.y}, POINT{start.x + h, start.y}, POINT{end.x + h, end.y},
                POINT{end.x - h, end.y}};
    }
    // The corners lie at right angles to the piece. With slope 0.75 and h = 10, c is 8 and s is 6;
    // the positive slope flips s, so the first corner is (x + 6, y - 8), square to the direction
    // (4, 3).
    const double alpha = std::atan(std::fabs(slope));
    const LONG c = RoundToLong(h * std::cos(alpha));
    LONG s = RoundToLong(h * std::sin(alpha));
    if (slope > 0.0) {
        s = -s;
    }
    return {POINT{start.x - s, start.y - c}, POINT{start.x + s, start.y + c},
            POINT{end.x + s, end.y + c}, POINT{end.x - s, end.y - c}};
}

void DrawDashes(const POINT* points, int32_t n, int32_t d, int32_t h, CDashState& state,
                const std::function<void(const DashQuad&)>& draw) {
    // Without a positive dash length the inner loop would never advance.
    if (d <= 0) {
        return;
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
        const POINT p = points[i];
        const POINT q = points[i + 1];
        const double dx = static_cast<double>(q.x) - p.x;
        const double dy = static_cast<double>(q.y) - p.y;
        const double length = std::hypot(dx, dy);
        if (length == 0.0) {
            continue;
        }
        const double ux = dx / length;
        const double uy = dy / length;
        CLine2D line(p.x, p.y, q.x, q.y);
        const double slope = line.Slope();
        const auto at = [&](double t) { return RoundPoint(p.x + (ux * t), p.y + (uy * t)); };
        const auto piece = [&](double from, double to) {
            if (state.penDown) {
                draw(DashPiece(at(from), at(to), slope, h));
            }
        };

        double t = 0.0;
        // Finishes the dash or gap left over from the previous segment or call. With rest = 5 and
        // a segment of length 3, the whole segment belongs to that piece and rest drops to 2; the
        // next segment uses up those 2 before the pen flips.
        if (state.rest > kShortestPiece) {
            const double first = std::min(state.rest, length);
            piece(0.0, first);
            state.rest -= first;
            t = first;
            if (state.rest < kShortestPiece) {
                state.rest = 0.0;
                state.penDown = !state.penDown;
            } else {
                continue; // the dash or gap runs on into the next segment
            }
        } else {
            state.rest = 0.0;
        }
        while (length - t >= d) {
            piece(t, t + d);
            state.penDown = !state.penDown;
            t += d;
        }
        const double remaining = length - t;
        // With d = 10 and a length of 25, two whole pieces leave 5: they are drawn as the start of
        // a third, and its other 5 go into state.rest. A remainder of at most 1 leaves rest at 0,
        // so the next segment starts a full piece.
        if (remaining > kShortestPiece) {
            piece(t, length);
            state.rest = d - remaining;
            if (state.rest < kShortestPiece) {
                state.rest = 0.0;
                state.penDown = !state.penDown;
            }
        }
    }
}

void ClipToRect(std::vector<POINT>& points, const RECT& rect) {
    const LONG left = std::min(rect.left, rect.right);
    const LONG right = std::max(rect.left, rect.right);
    const LONG top = std::min(rect.top, rect.bottom);
    const LONG bottom = std::max(rect.top, rect.bottom);
    const auto inside = [&](double x, double y) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };
    struct Crossing {
        double t;
        POINT point;
    };

    std::vector<POINT> out;
    out.reserve(points.size() + 2);
    for (size_t i = 0; i < points.size(); ++i) {
        const POINT p = points[i];
        out.push_back(p);
        if (i + 1 == points.size()) {
            break;
        }
        const POINT q = points[i + 1];
        if (inside(p.x, p.y) && inside(q.x, q.y)) {
            continue;
        }
        const double dx = static_cast<double>(q.x) - p.x;
        const double dy = static_cast<double>(q.y) - p.y;
        std::vector<Crossing> crossings;
        const auto keep = [&](double t) {
            if (t < 0.0 || t > 1.0) {
                return;
            }
            const double x = p.x + (t * dx);
            const double y = p.y + (t * dy);
            // Tests the rounded point, since that is what gets stored; a hit on the extension of a
            // side, beyond its corner, fails here.
            if (!inside(std::round(x), std::round(y))) {
                return;
            }
            const POINT point = RoundPoint(x, y);
            for (const Crossing& c : crossings) {
                if (SamePoint(c.point, point)) {
                    return;
                }
            }
            crossings.push_back(Crossing{t, point});
        };
        if (dx != 0.0) {
            keep((left - p.x) / dx);
            keep((right - p.x) / dx);
        }
        if (dy != 0.0) {
            keep((top - p.y) / dy);
            keep((bottom - p.y) / dy);
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.t < b.t; });
        for (const Crossing& c : crossings) {
            const bool known =
                SamePoint(c.point, q) ||
                std::any_of(out.begin(), out.end(), [&](POINT o) { return SamePoint(o, c.point); });
            if (!known) {
                out.push_back(c.point);
            }
        }
    }
    std::erase_if(out, [&](POINT o) { return !inside(o.x, o.y); });
    points = std::move(out);
}

// points must not point into out, which is cleared before the input is read.
void OffsetPolyline(const POINT* points, int32_t n, double distance, bool leftSide,
                    std::vector<POINT>& out) {
    out.clear();
    std::vector<POINT> pts;
    for (int32_t i = 0; i < n; ++i) {
        // Equal neighbours are dropped because a segment of length 0 would divide by zero below.
        if (pts.empty() || !SamePoint(pts.back(), points[i])) {
            pts.push_back(points[i]);
        }
    }
    if (pts.size() < 2) {
        out = pts;
        return;
    }
    struct Offset {
        double x;
        double y;
    };
    const size_t segments = pts.size() - 1;
    std::vector<Offset> offsets(segments);
    for (size_t k = 0; k < segments; ++k) {
        const double dx = static_cast<double>(pts[k + 1].x) - pts[k].x;
        const double dy = static_cast<double>(pts[k + 1].y) - pts[k].y;
        const double length = std::hypot(dx, dy);
        const double side = leftSide ? 1.0 : -1.0;
        // For a segment from (0, 0) to (10, 0) with distance 5, leftSide gives (0, -5) and the
        // other side (0, 5).
        offsets[k] = Offset{side * distance * dy / length, -side * distance * dx / length};
    }

    const auto moved = [&](POINT p, const Offset& o) { return Offset{p.x + o.x, p.y + o.y}; };
    const auto push = [&](const Offset& p) { out.push_back(RoundPoint(p.x, p.y)); };

    push(moved(pts[0], offsets[0]));
    for (size_t j = 1; j < segments; ++j) {
        const POINT before = pts[j - 1];
        const POINT vertex = pts[j];
        const POINT after = pts[j + 1];
        const Offset a0 = moved(before, offsets[j - 1]);
        const Offset a1 = moved(vertex, offsets[j - 1]);
        const Offset b0 = moved(vertex, offsets[j]);
        const Offset b1 = moved(after, offsets[j]);
        CLine2D lineA(a0.x, a0.y, a1.x, a1.y);
        CLine2D lineB(b0.x, b0.y, b1.x, b1.y);
        double ix = 0.0;
        double iy = 0.0;
        const bool crossed = lineA.Intersect(lineB, &ix, &iy);

        const double dxA = static_cast<double>(vertex.x) - before.x;
        const double dyA = static_cast<double>(vertex.y) - before.y;
        const double dxB = static_cast<double>(after.x) - vertex.x;
        const double dyB = static_cast<double>(after.y) - vertex.y;
        // The cross product grows with the segment lengths, so kTurnMargin is no fixed angle: two
        // segments of length 7 reach 49 at most, and their vertex counts as a turn towards the
        // side whichever way it bends.
        const double cross = std::round((dxA * dyB) - (dyA * dxB));
        const bool towardsSide = leftSide ? cross <= kTurnMargin : cross >= -kTurnMargin;
        // Towards the offset side both shifted ends are kept around the crossing: (0, 0), (10, 0),
        // (10, -10) moved left by 2 gives (10, -2), (8, -2), (8, 0) at the vertex. Away from it
        // the crossing alone forms the corner; parallel segments have none and use the shifted
        // vertex.
        if (towardsSide) {
            push(a1);
            if (crossed) {
                push(Offset{ix, iy});
            }
            push(b0);
        } else {
            push(crossed ? Offset{ix, iy} : a1);
        }

        const double cosine =
            ((dxA * dxB) + (dyA * dyB)) / (std::hypot(dxA, dyA) * std::hypot(dxB, dyB));
        // The lengthening comes after this vertex has been joined, so it first shows at the
        // segment's far end. The clamp keeps a rounding error from pushing the cosine past 1,
        // where acos gives NaN.
        if (std::acos(std::clamp(cosine, -1.0, 1.0)) >= kSharpTurn) {
            offsets[j].x *= std::numbers::sqrt2;
            offsets[j].y *= std::numbers::sqrt2;
        }
    }
    push(moved(pts.back(), offsets[segments - 1]));
}
