#pragma once
// Manoeuvre groups of a route list: manoeuvres that follow closely share a group (one combined
// instruction or one detail map); a roundabout entry takes up to six following manoeuvres;
// optional start and destination groups stand for waypoints far from the first or last
// manoeuvre. Every group gets a map box around the polygon stretch it covers, with a margin by
// location type, square or at an aspect ratio when asked. Pure computation on the caller's
// thread.
//
// The aspect ratio (height over width) applies only when it is above 0: the default -1 means
// none, and fitting the box to it as to a ratio would give a box narrower than its own points
// (for -1, left and right swapped past each other) or divide by zero; such a box is left as
// measured.

#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/lister/Manoeuvre.h"

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

namespace rtg::lister {

struct MapBox {
    int32_t left = INT_MAX;
    int32_t top = INT_MIN;
    int32_t right = INT_MIN;
    int32_t bottom = INT_MAX;
    bool operator==(const MapBox&) const = default;
};

struct ManoeuvreGroup {
    int32_t firstManoeuvre = -1;
    int32_t count = 0;
    int32_t locationFlag = 0;
    MapBox box;
};

struct GroupParameters {
    int32_t distance = 300;        // G, route length units
    int32_t maximumSize = INT_MAX; // S
    bool groupBoxes = true;
    bool polygons = true;
    bool squareBoxes = false;
    double aspectRatio = -1.0; // R
    int32_t margin = 200;      // B, metres
};

// What grouping reads of a route list.
struct GroupInput {
    // The route length at the end of the segment of each manoeuvre.
    std::vector<int32_t> positions;
    // Per manoeuvre, the polygon index of the last point of its segment (-1: none).
    std::vector<int32_t> lastPointOfSegment;
    std::span<const GridPoint> polygon;
    GridPoint startPoint;
    GridPoint destinationPoint;
    int32_t lastWaypointLength = 0;
};

// The box of the points with the margin in metres, taking in extra when the flag is set.
MapBox ComputeBox(std::span<const GridPoint> points, int32_t marginMetres, GridPoint extra,
                  bool withExtra, const GroupParameters& parameters);

// Writes each manoeuvre's group and returns the groups.
std::vector<ManoeuvreGroup> BuildManoeuvreGroups(std::vector<Manoeuvre>& manoeuvres,
                                                 const GroupInput& input,
                                                 const GroupParameters& parameters);

} // namespace rtg::lister
