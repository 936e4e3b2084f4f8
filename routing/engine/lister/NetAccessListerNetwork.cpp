#include "routing/engine/lister/NetAccessListerNetwork.h"

#include "kernel/network/NetLinkIterator.h"

#include <utility>

namespace rtg::lister {

GridPoint TileGridPoint(uint32_t tile, uint8_t x, uint8_t y) {
    return {static_cast<int32_t>((tile >> 16) * 254U + x),
            static_cast<int32_t>((tile & 0xFFFFU) * 254U + y)};
}

NetAccessListerNetwork::NetAccessListerNetwork(const RtgMapData* mapData) : m_pMapData(mapData) {
    m_Access.SetMapData(mapData);
}

bool NetAccessListerNetwork::ReadLink(const RouteElementId& segment, bool forward,
                                      uint16_t /*language*/, const RouteElementId* /*nextSegment*/,
                                      ListerLink& out) {
    const CUniqueID id(segment.country, segment.tile, segment.index);
    UniqueGeoID endA;
    UniqueGeoID endB;
    if (m_Access.GetSegmentEnds(id, endA, endB) != 0) {
        return false;
    }
    // The link's own bytes with the road editor's overrides; the speed table is not needed.
    const NetLinkIterator iterator(id, true, m_pMapData);
    if (!iterator.IsValid()) {
        return false;
    }
    const NetLink link = iterator.Link();
    out = ListerLink{};
    out.attributes[4] = link.b4;
    out.linkWord = link.w2;
    out.directionBits = link.CarBlocking();
    out.from = TileGridPoint(endA.tileNumber, endA.offset.x, endA.offset.y);
    out.to = TileGridPoint(endB.tileNumber, endB.offset.x, endB.offset.y);
    if (!forward) {
        std::swap(out.from, out.to);
    }
    return true;
}

bool NetAccessListerNetwork::NodePosition(const RouteGeoNodeId* geoNode, const RouteElementId* node,
                                          GridPoint& out) {
    if (geoNode != nullptr) {
        out = TileGridPoint(geoNode->tile, geoNode->x, geoNode->y);
        return true;
    }
    if (node == nullptr) {
        return false;
    }
    UniqueGeoID position;
    if (m_Access.GetNodePosition(CUniqueID(node->country, node->tile, node->index), position) !=
        0) {
        return false;
    }
    out = TileGridPoint(position.tileNumber, position.offset.x, position.offset.y);
    return true;
}

RoadSource* NetAccessListerNetwork::RoadsAt(const RouteElementId& /*arriving*/,
                                            bool /*arrivingForward*/,
                                            const RouteElementId& /*leaving*/,
                                            bool /*leavingForward*/, uint16_t& /*exitLink*/,
                                            uint8_t& /*exitDirection*/) {
    return nullptr;
}

std::vector<uint8_t> NetAccessListerNetwork::NodeEditorAttributes(const RouteGeoNodeId& /*node*/) {
    return {};
}

bool NetAccessListerNetwork::IsFlagCode(uint8_t /*code*/) {
    return false;
}

std::shared_ptr<const TransportConnectionInfo>
NetAccessListerNetwork::Connection(const RouteGeoNodeId& /*first*/,
                                   const RouteGeoNodeId& /*second*/, int16_t /*language*/) {
    return nullptr;
}

} // namespace rtg::lister
