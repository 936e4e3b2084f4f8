#pragma once
// The route search tests' leg between two nodes of a generated network: what a user sees of it
// (result, length, time, cost, the nodes it passes) and how much of the network its search
// looked at, so that two searches that should agree can be compared as a whole.

#include "routing/engine/RouterImpl.h"
#include "routing/engine/tests/NodeWaypoint.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace routetests {

struct NodeLeg {
    int32_t result = 0;
    int32_t length = 0;
    int32_t time = 0;
    int64_t cost = 0;
    std::vector<rtg::RouteElementId> nodes;
    int32_t expanded = 0;
    int32_t heapPops = 0;
    bool operator==(const NodeLeg&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const NodeLeg& leg) {
    return out << "result " << leg.result << ", " << leg.length << " m, " << leg.time << " s, cost "
               << leg.cost << ", " << leg.nodes.size() << " nodes, " << leg.expanded
               << " expanded, " << leg.heapPops << " pops";
}

// The leg between two waypoints, calculated by the router.
inline NodeLeg RouteLeg(rtg::CRouterImpl& router, const CLinkDesc& start,
                        const CLinkDesc& destination) {
    const rtg::Continuation none;
    rtg::CEngineRoute route;
    NodeLeg leg;
    leg.result = router.Calc1To1Intern(none, start, none, destination, route, {});
    leg.expanded = router.LastLegStatistics().expandedNodes;
    leg.heapPops = router.LastLegStatistics().heapPops;
    if (leg.result != 0) {
        return leg;
    }
    leg.length = route.m_nTotalLength;
    leg.time = route.m_nTotalTime;
    leg.cost = route.m_RouteLinks[0].approachCost + route.m_RouteLinks[1].approachCost;
    for (const rtg::CRouteSegment& s : route.m_pSegments) {
        leg.cost += s.cost;
    }
    leg.nodes = route.m_pNodeIDs;
    return leg;
}

// The leg from node from to node to of the network, calculated by the router.
inline NodeLeg RouteLeg(rtg::CRouterImpl& router, const fixtures::GeneratedNetwork& net,
                        uint32_t from, uint32_t to) {
    return RouteLeg(router, NodeWaypoint(net.nodes[from], 0), NodeWaypoint(net.nodes[to], 2));
}

} // namespace routetests
