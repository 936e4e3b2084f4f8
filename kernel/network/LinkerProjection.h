#pragma once
// Projection of a location onto a segment's shape: the nearest point of the polyline, the
// distance to it and the lengths along the shape to both ends, all in metres, with the
// heading of the piece that was hit.

#include "kernel/geoaccess/GeoPredicates.h"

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

// Projects the location onto the shape. False for a shape of fewer than two points.
bool ProjectOnShape(const std::vector<qorlib::CPointI>& shape, qorlib::CPointF location,
                    ShapeProjection& projection);
