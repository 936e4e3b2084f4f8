#pragma once
// The steps that finish a route list after its manoeuvres are calculated: the node ids copied
// from the route, tunnels, bridges and built-up areas marked on the manoeuvres, the detail
// filter, the string table filled from the nodes' texts and the waypoints completed with
// their manoeuvre indexes. Each works on one response and the nodes the builder made; the
// caller's thread.

#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/lister/InternalSegmentListBuilder.h"
#include "routing/engine/lister/ListerDetailParameter.h"
#include "routing/engine/lister/RouteListResponse.h"

#include <vector>

namespace rtg::lister {

void CopyNodeIds(const CEngineRoute& route, const ListerDetailParameter& parameters,
                 RouteListResponse& response);
// Tunnels and bridges (when their settings are on) and built-up areas (with urban info).
void MarkLandmarks(RouteListResponse& response, const std::vector<InternalSegment>& internals,
                   const ListerDetailParameter& parameters);
void FilterResponse(RouteListResponse& response, const ListerDetailParameter& parameters,
                    LatitudeScale scale);
void BuildStringTable(RouteListResponse& response, std::vector<InternalSegment>& internals);
void CompleteWaypoints(RouteListResponse& response, const CEngineRoute& route,
                       const ListerDetailParameter& parameters);

} // namespace rtg::lister
