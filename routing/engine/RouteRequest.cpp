/*
 * Deep-copies a one-to-one request, since its waypoint array has a single owner and cannot be
 * shared.
 */
#include "routing/engine/RouteRequest.h"

#include "routing/engine/search/SupportRecords.h"

#include <utility>

namespace rtg {

C1To1RouteRequest::C1To1RouteRequest(const C1To1RouteRequest& other)
    : CRouteRequest(other), m_bFirstFlag(other.m_bFirstFlag),
      m_bNodeIDsWanted(other.m_bNodeIDsWanted), m_bGeoNodeIDsWanted(other.m_bGeoNodeIDsWanted),
      m_PreferredStreetNames(other.m_PreferredStreetNames) {
    // A null array or a zero count leaves both defaults in the copy, so a count of 3 without an
    // array becomes 0.
    if (other.m_pWaypoints && other.m_nWaypointCount > 0) {
        m_pWaypoints = std::make_unique<CLinkDesc[]>(other.m_nWaypointCount);
        for (uint32_t i = 0; i < other.m_nWaypointCount; ++i) {
            m_pWaypoints[i] = CopyLinkDesc(other.m_pWaypoints[i]);
        }
        m_nWaypointCount = other.m_nWaypointCount;
    }
}

C1To1RouteRequest& C1To1RouteRequest::operator=(const C1To1RouteRequest& other) {
    if (this != &other) {
        // If copying throws, the target still holds its old waypoints.
        C1To1RouteRequest copy(other);
        *this = std::move(copy);
    }
    return *this;
}

} // namespace rtg
