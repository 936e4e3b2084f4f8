#pragma once

// The generated road network of about 1 000 000 nodes that the routing engine's benchmarks
// run on. The network, its routing files and a router over them are made once per program on
// first use, so callers touch them before their timed loops.

#include "routing/engine/RouterImpl.h"
#include "testing/builders/GeneratedRoutingFiles.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <cstdint>
#include <memory>

namespace benchnet {

inline constexpr uint32_t kMillionNodes = 1000000;
inline constexpr uint32_t kNetworkSeed = 2026;
// The benchmarks' recorded figures were made on networks with teleporters across one grid step.
inline constexpr fixtures::TeleporterEnds kTeleporterEnds =
    fixtures::TeleporterEnds::NeighbourColumns;

inline const fixtures::GeneratedNetwork& MillionNodes() {
    static const fixtures::GeneratedNetwork network = fixtures::GenerateRoadNetwork(
        {.seed = kNetworkSeed, .nodeCount = kMillionNodes, .teleporterEnds = kTeleporterEnds});
    return network;
}

inline rtgtest::GeneratedRoutingFiles& Files() {
    static rtgtest::GeneratedRoutingFiles files(MillionNodes());
    return files;
}

// The router is never destroyed: the files it reads are static too, and the order in which
// statics end at exit is not one the router may depend on.
inline rtg::CRouterImpl& Router() {
    static rtg::CRouterImpl* router = [] {
        auto* r = new rtg::CRouterImpl;
        r->Init(&Files().Set());
        return r;
    }();
    return *router;
}

// The same nodes with main roads (classes 0 to 3) that form a connected grid, as a country's
// do: the network on which the default parameters' levelling is measured.
inline const fixtures::GeneratedNetwork& MillionNodesOpenMainRoads() {
    static const fixtures::GeneratedNetwork network =
        fixtures::GenerateRoadNetwork({.seed = kNetworkSeed,
                                       .nodeCount = kMillionNodes,
                                       .openMainRoads = true,
                                       .teleporterEnds = kTeleporterEnds});
    return network;
}

inline rtgtest::GeneratedRoutingFiles& FilesOpenMainRoads() {
    static rtgtest::GeneratedRoutingFiles files(MillionNodesOpenMainRoads());
    return files;
}

inline rtg::CRouterImpl& RouterOpenMainRoads() {
    static rtg::CRouterImpl* router = [] {
        auto* r = new rtg::CRouterImpl;
        r->Init(&FilesOpenMainRoads().Set());
        return r;
    }();
    return *router;
}

// A waypoint on one main node of the network, without a link point.
inline CLinkDesc NodeWaypoint(const fixtures::GeneratedNode& node) {
    CLinkDesc waypoint;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    return waypoint;
}

// Parameters that give the exact optimum: levelling off and turn bans ignored, as the
// reference search knows neither.
inline rtg::RouterParameter Exact(int32_t routingMode = 0) {
    rtg::RouterParameter r;
    r.RoutingMode = routingMode;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

} // namespace benchnet
