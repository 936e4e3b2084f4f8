/*
 * Fills in the records of one leg's route: service times at a waypoint, the text of a violation,
 * and the route's own arrays. Operations that replace a route's arrays build the new ones aside
 * and swap them in last, so a failed allocation leaves the route unchanged.
 */
#include "routing/engine/EngineRoute.h"

#include <algorithm>
#include <utility>

namespace rtg {

void CRouteLink::SetServiceTimes(const CServiceTimes& service, int32_t arrival) {
    serviceDuration = service.duration;
    const int32_t start = std::max(arrival, service.earliest);
    waitingTime = start - arrival;
    // Added in 64 bits so that a late start plus a long duration cannot overflow. With a window of
    // 100 to 200 and duration 50, arrival 80 waits 20 and ends at 150: kept. Arrival 170 ends at
    // 220, which is late only for kind 1.
    const int64_t end = static_cast<int64_t>(start) + service.duration;
    // Must come first: an all-zero record means no service, and any arrival above 0 would
    // otherwise count as late.
    if (service.earliest == 0 && service.latest == 0 && service.duration == 0) {
        serviceStatus = servicestatus::None;
    } else if (arrival > service.latest) {
        serviceStatus = servicestatus::ArrivedLate;
    } else if (service.kind == 1 && end > service.latest) {
        serviceStatus = servicestatus::EndsLate;
    } else {
        serviceStatus = servicestatus::Kept;
    }
}

RouteConstraintViolation::RouteConstraintViolation(const RouteElementId& segmentId,
                                                   const ViolationCode& code)
    : codeRecord(code), segment(segmentId) {}

AnsiString RouteConstraintViolation::Text() const {
    return AnsiString::FormatNew(
        "%d,%d,%d,%d | %d | %d,%u,%d", static_cast<int32_t>(codeRecord.kind),
        static_cast<int32_t>(codeRecord.code), codeRecord.value,
        static_cast<int32_t>(codeRecord.againstDirection), extra,
        static_cast<int32_t>(segment.country), segment.tile, static_cast<int32_t>(segment.index));
}

// The parentheses matter: (1, 0) makes one element of value 0, while braces would make two
// elements.
CEngineRoute::CEngineRoute() : m_DynamicTravelTimes(1, 0), m_RouteLinks(kLegRouteLinks) {
    m_RouteLinks[1].position = 1;
}

CEngineRoute& CEngineRoute::operator=(const CEngineRoute& other) {
    if (this != &other) {
        CEngineRoute copy(other);
        // std::swap works through the move operations. Copy assignment in its place would call
        // this operator again without end.
        std::swap(*this, copy);
    }
    return *this;
}

void CEngineRoute::SetNodeCount(uint32_t n, bool nodeIds, bool geoNodeIds) {
    std::vector<CRouteSegment> segments(n > 1 ? n - 1 : 0);
    std::vector<RouteElementId> ids(nodeIds ? n : 0);
    std::vector<RouteGeoNodeId> geoIds(geoNodeIds ? n : 0);
    m_pSegments.swap(segments);
    m_pNodeIDs.swap(ids);
    m_pGeoNodeIDs.swap(geoIds);
    m_nNodeCount = n;
}

} // namespace rtg
