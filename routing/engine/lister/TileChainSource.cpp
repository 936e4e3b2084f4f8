/*
 * Answers the chain tracer's questions about one tile by joining two records: positions come from
 * the description record, node bytes and links from the network record, and one node index serves
 * both.
 */
#include "routing/engine/lister/TileChainSource.h"

namespace rtg::lister {

bool TileChainSource::FindNode(const UniqueGeoID& node, uint16_t& index) {
    if (node.tileNumber != m_nTile || !m_Description.IsAttached()) {
        return false;
    }
    bool found = false;
    uint16_t at = 0;
    // A zero return alone does not mean a hit, so found is tested too. The last test drops nodes
    // beyond the network record; index is written only on success.
    if (m_Description.FindNodeByPosition(node.offset, found, at) != 0 || !found ||
        at >= m_Network.NodeCount()) {
        return false;
    }
    index = at;
    return true;
}

UniqueGeoID TileChainSource::NodeId(uint16_t index) {
    XYNOffset position;
    if (m_Description.NodePosition(index, position) != 0) {
        return {};
    }
    return UniqueGeoID(static_cast<int16_t>(m_nCountry), m_nTile, position.x, position.y,
                       position.n);
}

uint8_t TileChainSource::NodeNibble(uint16_t index) {
    uint8_t byte = 0;
    if (m_Network.Node(index, byte) != 0) {
        return 0;
    }
    return static_cast<uint8_t>(byte & 0x0F);
}

std::span<const uint8_t> TileChainSource::LinkTable() {
    if (!m_Network.IsAttached() || m_Network.LinkCount() == 0) {
        return {};
    }
    const uint8_t* first = m_Network.LinkAddress(0);
    if (first == nullptr) {
        return {};
    }
    // Attach checked that the link table lies inside the record.
    return {first, size_t{m_Network.LinkCount()} * netrecord::kLinkSize};
}

} // namespace rtg::lister
