#pragma once
// The route search tests' waypoints on a generated network: one on a node, linked to the node
// (no approach, no partial segment) at the node's own coordinates, and one linked onto a
// connection (a ferry or teleporter record) at one of its nodes, as the linker hands a
// connection candidate.

#include "kernel/network/LinkerTypes.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <cstdint>
#include <memory>

namespace routetests {

inline CLinkDesc NodeWaypoint(const fixtures::GeneratedNode& node, int32_t type) {
    CLinkDesc waypoint;
    waypoint.m_nWaypointType = type;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(node.x), double(node.y)});
    link.m_pLocationCoordinate =
        std::make_unique<LinkPoint>(LinkPoint{double(node.x), double(node.y)});
    return waypoint;
}

// A waypoint linked onto the network's link edge, fromFirst metres from its first node.
inline CLinkDesc LinkWaypoint(const fixtures::GeneratedNetwork& net,
                              const fixtures::StoredEdge& stored, uint32_t edge, int32_t fromFirst,
                              int32_t type) {
    const fixtures::GeneratedEdge& e = net.edges[edge];
    const fixtures::GeneratedNode& a = net.nodes[e.from];
    const fixtures::GeneratedNode& b = net.nodes[e.to];
    CLinkDesc waypoint;
    waypoint.m_nWaypointType = type;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltSegment;
    link.m_pElementId = std::make_unique<CUniqueID>(a.country, stored.tile, stored.index);
    link.m_nNodeCount = 2;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
    link.m_pRtgNodeIds[0] = CUniqueID(a.country, a.tile, a.index);
    link.m_pRtgNodeIds[1] = CUniqueID(b.country, b.tile, b.index);
    link.m_nLength1 = fromFirst;
    link.m_nLength2 = static_cast<int32_t>(e.length) - fromFirst;
    return waypoint;
}

// A waypoint linked onto the connection at its node `at`, `distance` map units away from it.
inline CLinkDesc ConnectionWaypoint(const fixtures::StoredEdge& connection,
                                    const fixtures::GeneratedNode& at, int32_t type,
                                    double distance = 0) {
    CLinkDesc waypoint;
    waypoint.m_nWaypointType = type;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltCombinedTransport;
    link.m_pElementId = std::make_unique<CUniqueID>(at.country, connection.tile, connection.index);
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(at.country, at.tile, at.index);
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(at.x), double(at.y)});
    link.m_dDistance = distance;
    return waypoint;
}

} // namespace routetests
