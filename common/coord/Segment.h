#pragma once

#include "common/coord/Point.h"

// A line segment in double precision with its cached slope, used to test whether a drawn
// polyline crosses the edges of another shape. A segment caches its slope on first use, so
// one segment object must not be used by two threads at once; copies are independent.
class Segment {
public:
    // Slope markers: a horizontal segment (dy = 0) has slope kHorizontalSlope, a vertical one
    // (dx = 0, also a segment of two equal points) kVerticalSlope. A real slope of 0 never
    // occurs, so 0 in the cache means "not yet computed".
    static constexpr double kHorizontalSlope = 1.1111;
    static constexpr double kVerticalSlope = 2.1111;

    // Every coordinate 0.
    Segment() = default;
    // The slope is computed on first use.
    Segment(double x1, double y1, double x2, double y2);
    // The slope is computed at once.
    Segment(const Point& start, const Point& end);
    Segment(const Segment&) = default;
    Segment& operator=(const Segment&) = default;
    virtual ~Segment() = default;

    double X1() const { return m_x1; }
    double Y1() const { return m_y1; }
    double X2() const { return m_x2; }
    double Y2() const { return m_y2; }

    // dy / dx, or one of the markers for an axis-parallel segment.
    double Slope() const;
    bool IsAxisParallel() const;
    bool IsVertical() const;
    bool IsHorizontal() const;
    // y1 - slope × x1, and the line's y at x; meaningful for oblique segments.
    double Intercept() const;
    double YAt(double x) const;

    // Where the infinite lines through both segments meet. False, with *x and *y untouched,
    // for a segment equal to this one and for parallel lines (two vertical, two horizontal,
    // or oblique slopes differing by less than 0.001).
    bool LineIntersection(const Segment& other, double* x, double* y) const;

    // Whether the line of this segment crosses the other segment: the meeting point of the
    // lines must lie strictly inside the other segment's extent (and on this segment's
    // line, tolerance 0.1 in slope). A horizontal and a vertical segment cross where the
    // meeting point lies strictly inside both. The extent of a vertical segment is its y range:
    // testing x alone, as for the others, would refuse every crossing of a vertical segment,
    // and taking the slope markers for slopes would put the meeting point of a horizontal and
    // a vertical segment nowhere.
    bool Crosses(const Segment& other) const;

private:
    double m_x1 = 0.0;
    double m_y1 = 0.0;
    double m_x2 = 0.0;
    double m_y2 = 0.0;
    mutable double m_slope = 0.0; // 0: not yet computed
};
