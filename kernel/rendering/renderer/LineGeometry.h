#pragma once
// Plane geometry for area drawing and double lines: lines through two points and their
// crossings, the clipping of a polyline to the view, the pieces of a dashed band along a
// polyline, and the parallel offset of a polyline.
//
// Nothing here fails: degenerate segments (zero length) draw nothing and cross nothing.
// Threads: plain values; the dash state is the caller's.

#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "platform/base/Rect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Slope markers of the two axis-parallel directions.
constexpr double kSlopeVertical = 2.1111;
constexpr double kSlopeHorizontal = 1.1111;

class CLine2D {
public:
    CLine2D() = default;
    CLine2D(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

    // The slope, or one of the two markers for a vertical or horizontal line.
    double Slope();
    double Intercept();
    double XAt(double y);
    double YAt(double x);
    // The crossing of the two lines; false for parallel lines (slopes closer than 0.001) and
    // for two lines with the same end points.
    bool Intersect(CLine2D& other, double* x, double* y);
    bool EqualTo(const CLine2D& other) const;
    bool IsVertical() { return Slope() == kSlopeVertical; }
    bool IsHorizontal() { return Slope() == kSlopeHorizontal; }

    double m_x1 = 0.0;
    double m_y1 = 0.0;
    double m_x2 = 0.0;
    double m_y2 = 0.0;
    double m_slope = 0.0;
};

using DashQuad = std::array<POINT, 4>;

// The filled quadrilateral of half width h around the piece from start to end. `slope` is the
// piece's slope with the markers.
DashQuad DashPiece(POINT start, POINT end, double slope, int32_t h);

// Walks the dashed band along the polyline with dash length d and half width h, carrying the
// rest of the current dash or gap in `state` across segments and calls; every drawn piece is
// handed to `draw`.
void DrawDashes(const POINT* points, int32_t n, int32_t d, int32_t h, CDashState& state,
                const std::function<void(const DashQuad&)>& draw);

// Clips the polyline to the rectangle (edges inclusive): a segment crossing a side gains the
// crossing point, and every point outside is removed.
void ClipToRect(std::vector<POINT>& points, const RECT& rect);

// The polyline moved by `distance` to its left (leftSide) or right; rounded to integers.
void OffsetPolyline(const POINT* points, int32_t n, double distance, bool leftSide,
                    std::vector<POINT>& out);
