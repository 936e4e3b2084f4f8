#pragma once
// Projection of a location onto a segment's shape: the nearest point of the polyline, the
// distance to it and the lengths along the shape to both ends, all in metres, with the
// heading of the piece that was hit.

#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/network/LinkerTypes.h"

#include <cstdint>
#include <vector>

struct ShapeProjection {
    double distance = 0.0;
    qorlib::CPointF linkPoint;
    double lengthFromStart = 0.0;
    double lengthToEnd = 0.0;
    int32_t pieceHeading = 0;
    int32_t pieceIndex = -1;
};

// Metres between two map points, the scale taken at their mean y.
double LinkDistanceMetres(qorlib::CPointF p, qorlib::CPointI q);

// The segment's shape as the linker projects onto it. line holds the shape line found in the
// map data with tile-relative points (null when the segment has no shape mark, no map data or
// the line was not found); without it the straight line between the end nodes, start first.
// A shape that was expected (shapeExpected) but not found logs "Polygon not found for segment
// in tile " with the tile number as a warning.
struct SegmentShapeSource {
    bool shapeExpected = false;
    const std::vector<qorlib::CPointI>* line = nullptr; // borrowed
    qorlib::CPointI tileOrigin;
    qorlib::CPointI startNode;
    qorlib::CPointI endNode;
    uint32_t tileNumber = 0;
};

std::vector<qorlib::CPointI> GetSegmentShape(const SegmentShapeSource& source);

// Projects the location onto the segment's shape and runs the heading test on the piece hit
// (when the test is active for the heading and restrictions). False when the shape has fewer
// than two points or the heading test fails; headingInfo gets 0 reverse, 1 forward, -1
// neither, and stays -1 when no heading test ran.
bool ProjectOnSegment(const SegmentShapeSource& source, qorlib::CPointF location,
                      const LinkerParameter& parameters, bool considerRestrictions,
                      int16_t locationHeading, int32_t directionMode, ShapeProjection& projection,
                      int16_t& headingInfo);

// Projects the location onto the shape. False for a shape of fewer than two points.
bool ProjectOnShape(const std::vector<qorlib::CPointI>& shape, qorlib::CPointF location,
                    ShapeProjection& projection);
