/*
 * Clears a route list for reuse and offers lookups by index that answer a bad index with null or
 * an empty value.
 */
#include "routing/engine/lister/RouteListResponse.h"

namespace rtg::lister {

void RouteListResponse::Reset() {
    waypoints.clear();
    manoeuvres.clear();
    segments.clear();
    points.clear();
    geoNodeIds.clear();
    nodeIds.clear();
    nodeIdCount = 0;
    strings.clear();
    groups.clear();
    violations.clear();
}

const RouteListSegment* RouteListResponse::segmentOfManoeuvre(size_t i) const {
    if (i >= manoeuvres.size()) {
        return nullptr;
    }
    // A manoeuvre may have no segment, which a negative index expresses.
    const int32_t segment = manoeuvres[i].segment;
    if (segment < 0 || static_cast<size_t>(segment) >= segments.size()) {
        return nullptr;
    }
    return &segments[static_cast<size_t>(segment)];
}

Utf8String RouteListResponse::stringAt(size_t i) const {
    return i < strings.size() ? strings[i] : Utf8String();
}

GridPoint RouteListResponse::lastPointOfSegment(size_t i) const {
    if (i >= segments.size()) {
        return {};
    }
    const RouteListSegment& segment = segments[i];
    // First point 10 with 5 points gives 14. The sum is made in 64 bits so that large values
    // cannot overflow before the range check, and 0 with no points gives -1, hence an empty point.
    const int64_t last = int64_t{segment.firstPoint} + segment.pointCount - 1;
    if (segment.firstPoint < 0 || last < 0 || static_cast<size_t>(last) >= points.size()) {
        return {};
    }
    return points[static_cast<size_t>(last)];
}

} // namespace rtg::lister
