#pragma once
// Plain geometry of the label placement: straight lines through two points, their
// intersection, and the cut of a segment by an axis-parallel rectangle.
//
// Vertical and horizontal lines carry stand-in slopes (kVerticalSlope, kHorizontalSlope)
// instead of an infinite slope and 0. IntersectLines meets axis-parallel lines exactly (two
// vertical or two horizontal lines do not meet), and ClipSegmentToRect measures a vertical
// segment along y and a horizontal one along x: the stand-in slopes put the crossing of such a
// segment with an edge anywhere on the edge, so a horizontal or vertical street reaching out
// of the view lost its label or got one along a slanted base.
//
// Every function is pure; any thread may call.

#include <cstdint>
#include <vector>

namespace geotools {

constexpr double kVerticalSlope = 2.1111;
constexpr double kHorizontalSlope = 1.1111;
// Lines whose slopes differ by less than this count as parallel.
constexpr double kParallelTolerance = 0.001;

struct Line {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

// {left, bottom, right, top}; normalised by the functions that take it.
struct GeoRect {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
};

bool IsVertical(const Line& line) noexcept;
bool IsHorizontal(const Line& line) noexcept;
double LineSlope(const Line& line) noexcept;
double LineIntercept(const Line& line) noexcept;
double LineYAt(const Line& line, double x) noexcept;
double LineXAt(const Line& line, double y) noexcept;
// y lies strictly between y1 and y2, in either order.
bool IsBetweenY(const Line& line, double y) noexcept;
// False for parallel oblique lines; otherwise the meeting point is written.
bool IntersectLines(const Line& line1, const Line& line2, double& x, double& y) noexcept;
// a when it lies in the closed rectangle, else b when it does, else (0, 0).
IntPoint InsideEndPoint(const GeoRect& rect, IntPoint a, IntPoint b) noexcept;
// Appends the points where the segment enters and leaves the rectangle (an inner end point
// stands for a missing crossing); stops at two points. A caller accepts exactly two.
void ClipSegmentToRect(const GeoRect& rect, IntPoint a, IntPoint b, std::vector<IntPoint>& out);

} // namespace geotools
