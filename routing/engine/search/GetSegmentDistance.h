#pragma once
// The route calculator's distance between two points in map units. Pure; any thread.

#include "kernel/geoaccess/PlanarGeometry.h"

namespace rtg {

// Without a scale function the squared straight distance in map units; with one, the straight
// distance times the scale at the mean y, or with longitudeOnly only the x difference scaled.
double GetSegmentDistance(PlanePoint a, PlanePoint b, LatitudeScale scale, bool longitudeOnly);

} // namespace rtg
