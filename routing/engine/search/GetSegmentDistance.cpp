#include "routing/engine/search/GetSegmentDistance.h"

namespace rtg {

double GetSegmentDistance(PlanePoint a, PlanePoint b, LatitudeScale scale, bool longitudeOnly) {
    // The one planar distance routine of the map data serves the route calculator too.
    return ScaledDistance(a, b, scale, longitudeOnly);
}

} // namespace rtg
