/*
 * Answers questions about network nodes and tiles by reading the map through router cursors built
 * on m_context. The node methods open a cursor on the given node, follow its links to the nodes at
 * their other ends and translate each place back from country index to country code. MapTiles goes
 * through the countries by index and uses CountryTileCursor to pick the tiles inside each
 * country's rectangle, then opens every tile for its node count.
 */
#include "routing/engine/ch/ChMapNodeSource.h"

#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/search/RouterCursors.h"

#include <algorithm>

namespace kx {

bool ChMapNodeSource::ReadNode(const ChKxNode& node, ChNodeFacts& facts) const {
    // A node that cannot be opened leaves `facts` as the caller passed it, so the result has to be
    // tested before the facts are used.
    const rtg::RouterNodeCursor cursor(m_context, CUniqueID(node.country, node.tile, node.index));
    if (!cursor.IsValid()) {
        return false;
    }
    facts.flags = cursor.FlagByte();
    facts.linkCount = cursor.LinkCount();
    return true;
}

bool ChMapNodeSource::TileNodeCount(uint16_t country, uint32_t tile, uint32_t& count) const {
    count = 0;
    const RtgMapData* map = m_context.map;
    if (map == nullptr) {
        return false;
    }
    // Callers name a country by its code, while tile cursors want its index in this map; a code
    // the map lacks ends here with a count of 0.
    const uint16_t index = map->FindCountryIndex(country);
    if (index == RtgMapData::kNoCountry) {
        return false;
    }
    const rtg::RouterTileCursor cursor(m_context, tile, index);
    if (!cursor.IsLoaded()) {
        return false;
    }
    count = cursor.Record().NodeCount();
    return true;
}

void ChMapNodeSource::Neighbours(const ChKxNode& node, std::vector<ChKxNode>& out) const {
    out.clear();
    const RtgMapData* map = m_context.map;
    rtg::RouterNodeCursor cursor(m_context, CUniqueID(node.country, node.tile, node.index));
    if (map == nullptr || !cursor.IsValid()) {
        return;
    }
    for (uint8_t p = 0; p < cursor.LinkCount(); ++p) {
        rtg::RouterLinkCursor link;
        bool along = false;
        rtg::RouterNodeCursor other;
        // A link is left out when it or its far node cannot be opened, so `out` can be shorter
        // than the link count and an entry's place in it is not a link position.
        if (cursor.LinkAt(p, link, along) &&
            (along ? other.ToSecondNode(link) : other.ToFirstNode(link))) {
            out.push_back(ChKxNode{map->GetCountryCode(other.Tile().CountryIndex()),
                                   other.Tile().TileNumber(), other.NodeIndex()});
        }
    }
}

} // namespace kx

namespace kx {

void ChMapNodeSource::NeighbourTurns(const ChKxNode& node,
                                     std::vector<ChNeighbourTurns>& out) const {
    out.clear();
    const RtgMapData* map = m_context.map;
    rtg::RouterNodeCursor cursor(m_context, CUniqueID(node.country, node.tile, node.index));
    if (map == nullptr || !cursor.IsValid()) {
        return;
    }
    for (uint8_t p = 0; p < cursor.LinkCount(); ++p) {
        rtg::RouterLinkCursor link;
        bool along = false;
        rtg::RouterNodeCursor other;
        // The same conditions as in Neighbours, in the same link order, so while the map reads the
        // same the two lists match entry by entry.
        if (!cursor.LinkAt(p, link, along) ||
            !(along ? other.ToSecondNode(link) : other.ToFirstNode(link))) {
            continue;
        }
        ChNeighbourTurns neighbour;
        neighbour.node = ChKxNode{map->GetCountryCode(other.Tile().CountryIndex()),
                                  other.Tile().TileNumber(), other.NodeIndex()};
        neighbour.linkCount = other.LinkCount();
        // The link back is the same link seen from the neighbour (two links may join the
        // same pair of nodes).
        neighbour.backPosition = 0xFF;
        for (uint8_t q = 0; q < other.LinkCount(); ++q) {
            rtg::RouterLinkCursor back;
            bool backAlong = false;
            // Seen from its other end a link has the opposite direction. Asking for that also
            // tells the two ends apart when a link starts and ends at the same node, where index,
            // tile and country alone would match at either position.
            if (other.LinkAt(q, back, backAlong) && backAlong != along &&
                back.LinkIndex() == link.LinkIndex() &&
                back.Tile().TileNumber() == link.Tile().TileNumber() &&
                back.Tile().CountryIndex() == link.Tile().CountryIndex()) {
                neighbour.backPosition = q;
                break;
            }
        }
        const uint8_t flags = other.FlagByte();
        // The turn list is read only for a node with the banned-turns bit set and the extra-data
        // bit clear; in other cases the neighbour goes out with an empty list.
        if ((flags & kBannedTurns) != 0 && (flags & kExtraData) == 0) {
            BannedTurnList list;
            other.Tile().Record().BannedTurnsOf(other.NodeIndex(), list);
            for (uint8_t i = 0; list.turns != nullptr && i < list.count; ++i) {
                // The flags are optional: without a flag array each turn is stored with 0.
                neighbour.bannedTurns.emplace_back(list.turns[i],
                                                   list.flags != nullptr ? list.flags[i] : 0);
            }
        }
        out.push_back(std::move(neighbour));
    }
}

} // namespace kx

namespace kx {

namespace {
constexpr int32_t kTileUnits = 254;
}

// Turns the country's rectangle into a range of tile columns and rows. Its edges may come in
// either order, so they are sorted first, and a rectangle wholly below zero in either direction is
// given up. Edges at 1000 and 2000 give columns 3 to 7, as 1000 / 254 = 3 and 2000 / 254 = 7.
CountryTileCursor::CountryTileCursor(const RtgMapData& map, uint16_t countryIndex)
    : m_data(map.GetRtgData(countryIndex)) {
    const RECT r = map.GetCountryRect(countryIndex);
    const int64_t left = std::min(r.left, r.right);
    const int64_t right = std::max(r.left, r.right);
    const int64_t low = std::min(r.top, r.bottom);
    const int64_t high = std::max(r.top, r.bottom);
    if (m_data == nullptr || right < 0 || high < 0 || left > right || low > high) {
        return;
    }
    // Tile numbers hold column and row in 16 bits each, hence the upper limit; a lower edge below
    // zero starts at 0.
    m_minColumn = static_cast<uint32_t>(std::clamp<int64_t>(left / kTileUnits, 0, 0xFFFF));
    m_maxColumn = static_cast<uint32_t>(std::clamp<int64_t>(right / kTileUnits, 0, 0xFFFF));
    m_minRow = static_cast<uint32_t>(std::clamp<int64_t>(low / kTileUnits, 0, 0xFFFF));
    m_maxRow = static_cast<uint32_t>(std::clamp<int64_t>(high / kTileUnits, 0, 0xFFFF));
    m_empty = false;
}

// Sets the column and position that Next carries on from, so it comes before any Next. The search
// key has the column in the upper half: column 3, row 2 is 3 * 65536 + 2 = 196610.
bool CountryTileCursor::First() {
    if (m_empty) {
        return false;
    }
    m_done = false;
    m_column = m_minColumn;
    m_position = m_data->TileSet().FindTile(m_column << 16 | m_minRow);
    return Settle();
}

bool CountryTileCursor::Next() {
    if (m_empty || m_done) {
        return false;
    }
    ++m_position;
    return Settle();
}

// Moves from the current position to the next entry inside the rectangle, or marks the walk as
// done. An entry that cannot be read ends the whole walk, not just its column.
bool CountryTileCursor::Settle() {
    RtgTileSet& tiles = m_data->TileSet();
    while (m_position >= 0 && m_position < tiles.EndPosition() && m_column <= m_maxColumn) {
        TileEntry entry;
        if (tiles.ReadEntry(m_position, entry) != 0) {
            break;
        }
        const uint32_t column = entry.tile >> 16;
        const uint32_t row = entry.tile & 0xFFFFU;
        if (column == m_column && row <= m_maxRow) {
            m_tile = entry.tile;
            return true;
        }
        // Past the rows of this column (or in a later column): on to the next column's range.
        if (column > m_column || row > m_maxRow) {
            // Goes up by one column only, even if the entry found lies several columns on; the new
            // search then starts at the lowest row wanted. With rows 2 to 5, an entry at column 3,
            // row 9 leads to a search for column 4, row 2, which skips the rows between.
            ++m_column;
            if (m_column > m_maxColumn) {
                break;
            }
            m_position = tiles.FindTile(m_column << 16 | m_minRow);
            continue;
        }
        ++m_position;
    }
    m_done = true;
    return false;
}

bool ChMapNodeSource::MapTiles(std::vector<ChCountryTiles>& out) const {
    out.clear();
    const RtgMapData* map = m_context.map;
    if (map == nullptr) {
        return false;
    }
    // Every country gets an entry, even one without tiles, so positions in `out` equal the map's
    // country indexes.
    for (uint16_t i = 0; i < map->CountryCount(); ++i) {
        ChCountryTiles country;
        country.country = map->GetCountryCode(i);
        CountryTileCursor cursor(*map, i);
        for (bool on = cursor.First(); on; on = cursor.Next()) {
            const rtg::RouterTileCursor tile(m_context, cursor.Tile(), i);
            // A tile that is listed but cannot be loaded stays in the list with 0 nodes.
            country.tiles.emplace_back(cursor.Tile(),
                                       tile.IsLoaded() ? uint32_t{tile.Record().NodeCount()} : 0U);
        }
        out.push_back(std::move(country));
    }
    return true;
}

} // namespace kx
