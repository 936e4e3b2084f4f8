#pragma once
// Plane geometry on map-grid coordinates (one tile is 254 units, y grows upward), shared by
// the address search, the reverse locating and the waypoint linker. Lengths and determinants
// below 0.0001 count as zero; integer results are rounded half away from zero.

#include <cstdint>
#include <vector>

struct GridPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const GridPoint&) const = default;
};

struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

// Rounds half away from zero to the nearest integer.
int32_t RoundAway(double value);

// 1 when (px, py) lies on the line through the two points (and, with bounded, between them).
int IsPointOnSegment(double px, double py, double x1, double y1, double x2, double y2,
                     bool bounded);

double PointDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The sign (-1, 0 or 1) of a * d - b * c.
int CrossSign(double a, double b, double c, double d);

// The offset of the segment's left normal (right normal with rightSide) scaled to distance;
// (0, 0) for a segment of length 0.
void SegmentOffset(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool rightSide, int32_t distance,
                   double& ox, double& oy);

// Intersection of the line through a, b with the line through c, d, rounded to integers.
// Returns 0, or -1 for parallel lines that the parallel test rejects (x, y are then c).
int IntersectLines(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                   double dy, double& x, double& y);

// The polyline parallel to points at distance on the given side. Repeated points are dropped;
// fewer than two distinct points give an empty result.
std::vector<GridPoint> OffsetPolyline(const GridPoint* points, uint32_t count, int32_t distance,
                                      bool rightSide);

// The cosine of the latitude of a map-grid northing.
double MercatorScale(double y);

using LatitudeScale = double (*)(double);

// Without a scale function: the squared, unscaled distance. Otherwise the distance scaled by
// the scale at the mean northing, or only its x part scaled with longitudeOnly.
double ScaledDistance(PlanePoint p, PlanePoint q, LatitudeScale scale, bool longitudeOnly);
