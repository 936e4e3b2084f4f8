#pragma once
// TileChainSource: the link chain tracer's view of one routing tile, read from the tile's
// network record (node values and the link table) and its route description record (node
// positions). Both records are borrowed and already attached; they stay valid while the
// source is used. A node that the description record does not hold is not found; the link
// table handed out is the record's whole 7-byte entries only. One thread at a time.

#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "routing/engine/lister/LinkChainTracer.h"

#include <cstdint>
#include <span>

namespace rtg::lister {

class TileChainSource : public ChainTile {
public:
    TileChainSource(uint16_t country, uint32_t tile, const NetworkTileRecord& network,
                    const RouteDescriptionRecord& description)
        : m_nCountry(country), m_nTile(tile), m_Network(network), m_Description(description) {}

    bool FindNode(const UniqueGeoID& node, uint16_t& index) override;
    UniqueGeoID NodeId(uint16_t index) override;
    // Bits 0-3 of the node's byte; 0 for a node outside the record.
    uint8_t NodeNibble(uint16_t index) override;
    std::span<const uint8_t> LinkTable() override;

private:
    uint16_t m_nCountry;
    uint32_t m_nTile;
    const NetworkTileRecord& m_Network;
    const RouteDescriptionRecord& m_Description;
};

} // namespace rtg::lister
