#pragma once
// The nodes of a search context's routing map data set as the node mappers read them: a node's
// flag byte and link count, a tile's node count and the nodes at the far ends of a node's links
// with their banned turns. Nodes are named {country code, tile, index}. The map data set must
// stay open while the mappers read; the router's thread only.

#include "routing/engine/ch/ChNodeMapper.h"
#include "routing/engine/search/SearchContext.h"

#include <cstdint>

class RtgMapData;
class CRtgDataAccess;

namespace kx {

// The tiles of one country of a map data set: the country's rectangle turned into tile columns
// and rows (integer division by 254), and the tiles of that range that the country's routing
// data holds, in the order of its tile table (by column, then by row). The map data set must
// outlive the cursor.
class CountryTileCursor {
public:
    CountryTileCursor(const RtgMapData& map, uint16_t countryIndex);
    // True while the cursor stands on a tile; false at the end.
    bool First();
    bool Next();
    uint32_t Tile() const noexcept { return m_tile; }

private:
    // Settles on the first tile at or after the position that lies inside the range.
    bool Settle();

    CRtgDataAccess* m_data = nullptr; // borrowed from the map data set
    uint32_t m_minColumn = 0;
    uint32_t m_maxColumn = 0;
    uint32_t m_minRow = 0;
    uint32_t m_maxRow = 0;
    uint32_t m_column = 0;
    int32_t m_position = 0;
    uint32_t m_tile = 0;
    bool m_empty = true; // no routing data or an empty rectangle
    bool m_done = true;
};

// Reads the nodes through a search context (borrowed; it outlives the source).
class ChMapNodeSource final : public ChNodeSource {
public:
    explicit ChMapNodeSource(const rtg::SearchContext& context) noexcept : m_context(context) {}

    bool ReadNode(const ChKxNode& node, ChNodeFacts& facts) const override;
    bool TileNodeCount(uint16_t country, uint32_t tile, uint32_t& count) const override;
    // Walks every country of the context's map data set with CountryTileCursor.
    bool MapTiles(std::vector<ChCountryTiles>& out) const override;
    void Neighbours(const ChKxNode& node, std::vector<ChKxNode>& out) const override;
    void NeighbourTurns(const ChKxNode& node, std::vector<ChNeighbourTurns>& out) const override;

private:
    const rtg::SearchContext& m_context;
};

} // namespace kx
