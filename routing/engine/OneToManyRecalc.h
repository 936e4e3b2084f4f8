#pragma once
// The recalculation of one-to-many travel times without a new search: the search tree that an
// earlier one-to-many search left in its response (OneToManyDetails) is walked once in piece
// order, every piece is timed with the router's travel-time model as it is now (time-dependent
// values, road-editor and dynamic layer), and the times are added up along the tree. Costs,
// distances and routes stay those of the earlier search.
//
// times gets one entry per destination: whole seconds (milliseconds / 1000, truncated), the
// earlier search's negative code for a destination it did not reach, or -1 for entries left
// unwritten after a failure. Results: 0; -3266 a piece whose parent does not precede it, or
// a destination that names a piece the tree does not hold; -3265 a destination segment that
// none of the destination's candidates holds, unless the destination has a direct solution
// along the start's segment (then it takes that solution's time; without one its time would
// be a made-up 0); the code of the direct solutions' setup (logged "CRouterImpl::
// Recalc1ToNRoute(..):  Identical1ToNInitSegments(..) failed!" on channel "Router"); -3231 a
// null argument. The router's country and dynamic data are taken for the call and released on
// every exit. One router, one thread.

#include "kernel/network/RtgMapData.h"

#include <cstdint>
#include <vector>

struct CLinkDesc;

namespace rtg {

class CRouterImpl;
class C1ToNRouteRequest;
class C1ToNRouteResponse;

int32_t Recalc1ToNRoute(CRouterImpl& router, const C1ToNRouteRequest* request,
                        const C1ToNRouteResponse* previous, std::vector<int32_t>* times);

// The time (ms) from waypoint to the segment (or node) of one of its candidates: the approach
// and, for a segment candidate, the stretch of the segment to its first node entry; -3265
// when no candidate holds the segment. A candidate on a connection holds the connection and
// its node, and has its approach like any other (the search seeds it so). node, when given,
// is the node at which the search met or left the waypoint: of a segment candidate's two
// entries, which both name the segment, it picks the one at that node (without it, or when
// neither is that node, the first).
int32_t WaypointToSegmentTime(CRouterImpl& router, const CLinkDesc& waypoint,
                              const CUniqueID& segment, int32_t& timeMs,
                              const CUniqueID* node = nullptr);

} // namespace rtg
