/*
 * Answers the questions of the exception-list walk by looking them up in the map data. Nodes come
 * in with a country index while the map's lookups take a country code, so the node queries first
 * translate through CodeOf and give up when it finds none. Positions are asked of the map
 * directly; links and connections are read through cursors on m_context. Failure shows only as
 * false or an empty list.
 */
#include "routing/engine/search/MapExceptionNetwork.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/search/RouterCursors.h"

namespace rtg {

// Without map data this gives kNoCountry, so a caller that tests the code has covered the null map
// too.
uint16_t MapExceptionNetwork::CodeOf(uint16_t country) const {
    return m_map != nullptr ? m_map->GetCountryCode(country) : RtgMapData::kNoCountry;
}

uint16_t MapExceptionNetwork::CountryIndexOf(uint16_t code) const {
    const RtgMapData* map = m_map;
    return map != nullptr ? map->FindCountryIndex(code) : kNoCountry;
}

bool MapExceptionNetwork::NodeAt(uint16_t country, uint32_t tile, const XYNOffset& position,
                                 uint16_t& node) const {
    const RtgMapData* map = m_map;
    const uint16_t code = CodeOf(country);
    if (map == nullptr || code == RtgMapData::kNoCountry) {
        return false;
    }
    CUniqueID found;
    if (map->FindNodeByPosition(
            UniqueGeoID(static_cast<int16_t>(code), tile, position.x, position.y, position.n),
            found) != 0) {
        return false;
    }
    // Written only on success: after false the caller's node is unchanged.
    node = found.index;
    return true;
}

bool MapExceptionNetwork::PositionOf(const NetworkNode& node, XYNOffset& position) const {
    const RtgMapData* map = m_map;
    const uint16_t code = CodeOf(node.country);
    UniqueGeoID geo;
    if (map == nullptr || code == RtgMapData::kNoCountry ||
        map->GetNodePosition(CUniqueID(code, node.tile, node.node), geo) != 0) {
        return false;
    }
    position = geo.offset;
    return true;
}

std::vector<NetworkLinkEnd> MapExceptionNetwork::LinksOf(const NetworkNode& node) const {
    std::vector<NetworkLinkEnd> links;
    const uint16_t code = CodeOf(node.country);
    if (code == RtgMapData::kNoCountry) {
        return links;
    }
    RouterNodeCursor from(m_context, CUniqueID(code, node.tile, node.node));
    // An invalid node fails the loop condition at once and gives an empty list.
    for (uint8_t k = 0; from.IsValid() && k < from.LinkCount(); ++k) {
        RouterLinkCursor link;
        bool along = false;
        // Entries that cannot be read are left out, so a link's place in the result can be lower
        // than its k.
        if (!from.LinkAt(k, link, along)) {
            continue;
        }
        NetworkLinkEnd end;
        end.linkTile = link.Tile().TileNumber();
        end.linkIndex = link.LinkIndex();
        RouterNodeCursor other;
        // along means the node is the link's first node, so the far end is the second one, and the
        // reverse.
        const bool reached = along ? other.ToSecondNode(link) : other.ToFirstNode(link);
        end.otherTile = reached ? other.Tile().TileNumber() : 0;
        // A link whose far end cannot be reached stays in the list, marked by kNoNode with tile 0.
        end.otherNode = reached ? other.NodeIndex() : kNoNode;
        links.push_back(end);
    }
    return links;
}

std::vector<NetworkConnectionEnd> MapExceptionNetwork::ConnectionsOf(const NetworkNode& node,
                                                                     bool ferries) const {
    std::vector<NetworkConnectionEnd> ends;
    const uint16_t code = CodeOf(node.country);
    if (code == RtgMapData::kNoCountry) {
        return ends;
    }
    const RouterNodeCursor from(m_context, CUniqueID(code, node.tile, node.node));
    if (!from.IsValid()) {
        return ends;
    }
    const NodeExtraData& list = ferries ? from.Ferries() : from.Teleporters();
    // A negative index means the node has no records of this kind.
    if (list.index < 0) {
        return ends;
    }
    // The records of a node follow each other in the block, ordered by node index.
    for (auto position = static_cast<uint16_t>(list.index);; ++position) {
        const ConnectionCursor record(m_context, ferries, CUniqueID(code, node.tile, position));
        // Only the first record's position is stored, so the run ends at another start node or
        // past the last record: from index 7, with record 9 belonging to another node, positions 7
        // and 8 are returned.
        if (!record.IsValid() || record.Record().startNode != node.node) {
            break;
        }
        NetworkConnectionEnd end;
        end.position = position;
        // The target country is a code, unlike the index in NetworkNode; CountryIndexOf converts
        // it.
        end.targetCountryCode = record.Record().countryB;
        end.targetTile = record.Record().tileB;
        end.targetPosition = record.Record().endB;
        ends.push_back(end);
    }
    return ends;
}

std::vector<NetworkConnectionEnd>
MapExceptionNetwork::TeleportersOf(const NetworkNode& node) const {
    return ConnectionsOf(node, false);
}

std::vector<NetworkConnectionEnd> MapExceptionNetwork::FerriesOf(const NetworkNode& node) const {
    return ConnectionsOf(node, true);
}

} // namespace rtg
