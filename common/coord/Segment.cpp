#include "common/coord/Segment.h"

#include <cmath>

namespace {

constexpr double kParallelTolerance = 0.001;
constexpr double kOnLineTolerance = 0.1;

bool StrictlyBetween(double v, double a, double b) {
    return a < b ? (a < v && v < b) : (b < v && v < a);
}

// Whether a point known to lie on the other segment's line lies strictly inside its extent.
// A vertical segment has no x extent, so its y values decide.
bool InsideExtent(const Segment& s, double x, double y) {
    return s.IsVertical() ? StrictlyBetween(y, s.Y1(), s.Y2()) : StrictlyBetween(x, s.X1(), s.X2());
}

} // namespace

Segment::Segment(double x1, double y1, double x2, double y2)
    : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

Segment::Segment(const Point& start, const Point& end)
    : m_x1(start.x), m_y1(start.y), m_x2(end.x), m_y2(end.y) {
    Slope();
}

double Segment::Slope() const {
    if (m_slope == 0.0) {
        const double dx = m_x2 - m_x1;
        const double dy = m_y2 - m_y1;
        if (dx == 0.0) {
            m_slope = kVerticalSlope;
        } else if (dy == 0.0) {
            m_slope = kHorizontalSlope;
        } else {
            m_slope = dy / dx;
        }
    }
    return m_slope;
}

bool Segment::IsVertical() const {
    return m_x2 - m_x1 == 0.0;
}

bool Segment::IsHorizontal() const {
    return !IsVertical() && m_y2 - m_y1 == 0.0;
}

bool Segment::IsAxisParallel() const {
    return m_x2 - m_x1 == 0.0 || m_y2 - m_y1 == 0.0;
}

double Segment::Intercept() const {
    return m_y1 - Slope() * m_x1;
}

double Segment::YAt(double x) const {
    return Intercept() + Slope() * x;
}

bool Segment::LineIntersection(const Segment& other, double* x, double* y) const {
    if (m_x1 == other.m_x1 && m_y1 == other.m_y1 && m_x2 == other.m_x2 && m_y2 == other.m_y2) {
        return false;
    }
    const double s1 = Slope();
    const double s2 = other.Slope();
    if (IsAxisParallel() && other.IsAxisParallel()) {
        // The markers are no slopes: two axis-parallel lines meet only at right angles.
        if (IsVertical() == other.IsVertical()) {
            return false;
        }
        const Segment& vertical = IsVertical() ? *this : other;
        const Segment& horizontal = IsVertical() ? other : *this;
        *x = vertical.m_x1;
        *y = horizontal.m_y1;
        return true;
    }
    if (IsAxisParallel() || other.IsAxisParallel()) {
        const Segment& a = IsAxisParallel() ? *this : other;
        const Segment& b = IsAxisParallel() ? other : *this;
        if (a.IsVertical()) {
            *x = a.m_x1;
            *y = b.YAt(*x);
        } else {
            *y = a.m_y1;
            *x = (*y - b.Intercept()) / b.Slope();
        }
        return true;
    }
    const double d = s1 - s2;
    if (std::fabs(d) < kParallelTolerance) {
        return false;
    }
    const double b1 = Intercept();
    const double b2 = other.Intercept();
    *x = (b2 - b1) / d;
    *y = (s1 * b2 - s2 * b1) / d;
    return true;
}

bool Segment::Crosses(const Segment& other) const {
    double x = 0.0;
    double y = 0.0;
    if (!LineIntersection(other, &x, &y)) {
        return false;
    }
    if (IsAxisParallel() && other.IsAxisParallel()) {
        return InsideExtent(*this, x, y) && InsideExtent(other, x, y);
    }
    if (IsHorizontal()) {
        return StrictlyBetween(x, other.m_x1, other.m_x2);
    }
    if (IsVertical()) {
        return StrictlyBetween(y, other.m_y1, other.m_y2);
    }
    // The meeting point must lie on this segment's line; a point equal to this segment's
    // start gives a vertical auxiliary segment and so no crossing.
    const Segment toPoint(m_x1, m_y1, x, y);
    if (std::fabs(Slope() - toPoint.Slope()) >= kOnLineTolerance) {
        return false;
    }
    return InsideExtent(other, x, y);
}
