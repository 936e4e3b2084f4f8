#pragma once
// Geometric predicates and distances of the geo searches, the waypoint linker and the
// renderer's collectors, on map-grid coordinates of level 1 (y grows upward; a rectangle is
// {left, top, right, bottom} with top >= bottom once normalised).
//
// Distances come in two kinds. Without a scale function a distance is squared and in map units
// (to compare and sort). With a scale function f (UnitLengthAtY for the map data) it is
// s * sqrt(dx^2 + dy^2), s = f(mean y of the points involved), or with longitudeOnly
// sqrt(dy^2 + (s * dx)^2). Meeting tests count touching and collinear contacts as meeting; two
// segments on one line meet only where their extents overlap (a plain sign test of the cross
// products would let a segment far away on the line of a rectangle's side meet the rectangle).
// Pure functions; any thread.

#include "kernel/geoaccess/PlanarGeometry.h"

#include <cstdint>

namespace qorlib {
struct CPointI {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const CPointI&) const = default;
};
struct CPointF {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const CPointF&) const = default;
};
} // namespace qorlib

struct GeoRectF {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

struct GeoRectI {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct GeoSegmentI {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

struct GeoSegmentF {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

using ScaleFunction = LatitudeScale;

// Metres on the ground of one level-1 map unit at that y (4.809543 at the equator).
double UnitLengthAtY(double y);

double DistancePointToPoint(qorlib::CPointF p, qorlib::CPointI q, ScaleFunction scale,
                            bool longitudeOnly);
// Left <= x <= right and bottom <= y <= top.
bool PointInRect(qorlib::CPointI p, const GeoRectF& rect);
// Even-odd rule; the closing edge from the last to the first point is included. n = 0 holds
// nothing.
bool PointInPolygonF(qorlib::CPointI p, const qorlib::CPointF* polygon, uint32_t n);
// The same rule in integers (products in 64 bits, quotients truncated toward zero).
bool PointInPolygon(qorlib::CPointI p, const qorlib::CPointI* polygon, uint32_t n);
// Distance to the point clamped into the rectangle (0 inside); the mean y for the scale is
// (point y + top + bottom) / 3.
double DistanceToRect(const GeoRectI& rect, qorlib::CPointF p, ScaleFunction scale,
                      bool longitudeOnly);
// Distance to the segment's nearest point, which goes to nearest when given (the query point
// itself for a segment of length 0). A negative squared result becomes the largest double.
double DistanceToSegment(qorlib::CPointF p, const GeoSegmentI& segment, qorlib::CPointF* nearest,
                         ScaleFunction scale, bool longitudeOnly);
// The smallest segment distance (the first of equal ones) with its nearest point and segment
// index; fewer than two points give the largest double and report nothing.
double DistanceToPolyline(qorlib::CPointF p, const qorlib::CPointI* points, uint32_t n,
                          qorlib::CPointF* nearest, int32_t* segmentIndex, ScaleFunction scale,
                          bool longitudeOnly);
void NearestPointOnSegment(qorlib::CPointF p, const GeoSegmentF& segment, qorlib::CPointF& nearest);
// A point inside (borders included), or a segment meeting a rectangle side. The closing edge
// of the polyline is not tested.
bool PolylineMeetsRect(const qorlib::CPointI* points, uint32_t n, const GeoRectF& rect);
bool PolylineFMeetsRect(const qorlib::CPointF* points, uint32_t n, const GeoRectF& rect);
// (x - cx)^2 / a^2 + (y - cy)^2 / b^2 <= 1.
bool PointInEllipse(qorlib::CPointI p, qorlib::CPointF centre, double a, double b);
bool PointFInEllipse(qorlib::CPointF p, qorlib::CPointF centre, double a, double b);
bool PolylineMeetsEllipse(const qorlib::CPointI* points, uint32_t n, qorlib::CPointF centre,
                          double a, double b);
// A point inside the polygon, or a segment meeting one of the polygon's edges (k, k + 1).
bool PolylineMeetsPolygon(const qorlib::CPointI* points, uint32_t n, const qorlib::CPointF* polygon,
                          uint32_t m);
// The outline meets the rectangle, or the rectangle's (left, top) corner lies inside it.
bool AreaMeetsRect(const qorlib::CPointI* outline, uint32_t n, const GeoRectF& rect);
GeoRectF NormalizeRect(GeoRectF rect);

// The names the waypoint linker knows these routines by.
inline double MetresPerUnit(double y) {
    return UnitLengthAtY(y);
}
inline double ScaledPointDistance(qorlib::CPointF p, qorlib::CPointI q, ScaleFunction scale,
                                  bool longitudeOnly) {
    return DistancePointToPoint(p, q, scale, longitudeOnly);
}
