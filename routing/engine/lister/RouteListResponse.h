#pragma once
// RouteListResponse: the complete itinerary of one listed route in flat arrays that refer to
// each other by index: waypoints, manoeuvres, segments, the route polygon, the node ids, the
// string table, manoeuvre groups and the violations. Reset empties every array. Plain value;
// one thread at a time.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/lister/Manoeuvre.h"
#include "routing/engine/lister/ManoeuvreGroups.h"
#include "routing/engine/lister/RouteListSegment.h"
#include "routing/engine/lister/RouteListStrings.h"

#include <cstdint>
#include <vector>

namespace rtg::lister {

class RouteListResponse {
public:
    RouteListResponse() = default;
    RouteListResponse(const RouteListResponse&) = default;
    RouteListResponse& operator=(const RouteListResponse&) = default;
    RouteListResponse(RouteListResponse&&) noexcept = default;
    RouteListResponse& operator=(RouteListResponse&&) noexcept = default;
    virtual ~RouteListResponse() = default;

    void Reset();
    // The segment manoeuvre i lies on; null when i or its segment index is out of range.
    const RouteListSegment* segmentOfManoeuvre(size_t i) const;
    // A copy of string i; empty past the table.
    Utf8String stringAt(size_t i) const;
    // The polygon point at the segment's last point; a zero point out of range.
    GridPoint lastPointOfSegment(size_t i) const;

    std::vector<Waypoint> waypoints;
    std::vector<Manoeuvre> manoeuvres;
    std::vector<RouteListSegment> segments;
    std::vector<GridPoint> points;
    std::vector<RouteGeoNodeId> geoNodeIds;
    std::vector<RouteElementId> nodeIds;
    uint32_t nodeIdCount = 0;
    std::vector<Utf8String> strings;
    std::vector<ManoeuvreGroup> groups;
    std::vector<RouteViolation> violations;
};

} // namespace rtg::lister
