#pragma once
// The route search tests' waypoint on a node of a generated network: linked to the node (no
// approach, no partial segment), at the node's own coordinates.

#include "kernel/network/LinkerTypes.h"
#include "testing/RoadNetworkGenerator.h"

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

} // namespace routetests
