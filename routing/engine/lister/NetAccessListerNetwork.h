#pragma once
// NetAccessListerNetwork: the route lister's network read from the tiles of a routing map data
// set through the network access and the link iterator. A link gives its classes, its urban, ramp
// and residents-only flags, its car blocking as direction bits and its two ends as positions; node
// positions come from geo node ids or from the tiles. The tiles hold no shapes, texts or roads at a
// node, so links are drawn straight between their ends and junctions carry no roads. The map data
// set is borrowed and stays open while the lister reads; one listing at a time.

#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/lister/InternalSegmentListBuilder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg::lister {

// The map position of a tile's offset: column * 254 + x, row * 254 + y.
GridPoint TileGridPoint(uint32_t tile, uint8_t x, uint8_t y);

class NetAccessListerNetwork : public ListerNetwork {
public:
    explicit NetAccessListerNetwork(const RtgMapData* mapData);

    bool ReadLink(const RouteElementId& segment, bool forward, uint16_t language,
                  const RouteElementId* nextSegment, ListerLink& out) override;
    bool NodePosition(const RouteGeoNodeId* geoNode, const RouteElementId* node,
                      GridPoint& out) override;
    RoadSource* RoadsAt(const RouteElementId& arriving, bool arrivingForward,
                        const RouteElementId& leaving, bool leavingForward, uint16_t& exitLink,
                        uint8_t& exitDirection) override;
    std::vector<uint8_t> NodeEditorAttributes(const RouteGeoNodeId& node) override;
    bool IsFlagCode(uint8_t code) override;
    std::shared_ptr<const TransportConnectionInfo> Connection(const RouteGeoNodeId& first,
                                                              const RouteGeoNodeId& second,
                                                              int16_t language) override;

private:
    const RtgMapData* m_pMapData;
    NetAccess m_Access;
};

} // namespace rtg::lister
