#include "routing/engine/ch/ChMapNodeSource.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouterCursors.h"

namespace kx {

bool ChMapNodeSource::ReadNode(const ChKxNode& node, ChNodeFacts& facts) const {
    const rtg::RouterNodeCursor cursor(CUniqueID(node.country, node.tile, node.index));
    if (!cursor.IsValid()) {
        return false;
    }
    facts.flags = cursor.FlagByte();
    facts.linkCount = cursor.LinkCount();
    return true;
}

bool ChMapNodeSource::TileNodeCount(uint16_t country, uint32_t tile, uint32_t& count) const {
    count = 0;
    const RtgMapData* map = RtgMapData::Current();
    if (map == nullptr) {
        return false;
    }
    const uint16_t index = map->FindCountryIndex(country);
    if (index == RtgMapData::kNoCountry) {
        return false;
    }
    const rtg::RouterTileCursor cursor(tile, index);
    if (!cursor.IsLoaded()) {
        return false;
    }
    count = cursor.Record().NodeCount();
    return true;
}

void ChMapNodeSource::Neighbours(const ChKxNode& node, std::vector<ChKxNode>& out) const {
    out.clear();
    const RtgMapData* map = RtgMapData::Current();
    rtg::RouterNodeCursor cursor(CUniqueID(node.country, node.tile, node.index));
    if (map == nullptr || !cursor.IsValid()) {
        return;
    }
    for (uint8_t p = 0; p < cursor.LinkCount(); ++p) {
        rtg::RouterLinkCursor link;
        bool along = false;
        rtg::RouterNodeCursor other;
        if (cursor.LinkAt(p, link, along) &&
            (along ? other.ToSecondNode(link) : other.ToFirstNode(link))) {
            out.push_back(ChKxNode{map->GetCountryCode(other.Tile().CountryIndex()),
                                   other.Tile().TileNumber(), other.NodeIndex()});
        }
    }
}

} // namespace kx
