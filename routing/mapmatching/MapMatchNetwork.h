#pragma once
// The road network as the map matcher reads it: the links of a routing tile, decoded once per
// tile and kept for the matcher's life (ends with their node keys and node numbers, stored
// length with the long-link table resolved, network class, form of way, link flag, the
// closure pairs of both vehicle types, and the polyline from the first end to the second in
// absolute map units), and per node its links and banned turns.
//
// The form of way is route description field 6; the link flag is bit 14 of the link's length
// word. A link is a straight line between its ends unless its route description marks a shape
// line (field 15), which is read from the country's map data.
//
// Tiles that cannot be read (absent, damaged) decode as empty; a link whose record or ends
// cannot be read is left out. The routing map data set is borrowed and must be the module's
// current set while tiles are decoded. One object per matcher, one thread.

#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class RtgMapData;

namespace mapmatch {

// A node: its country index, tile and number in the tile.
struct NodeRef {
    uint16_t countryIndex = 0;
    uint32_t tile = 0;
    uint16_t index = 0;
    bool operator==(const NodeRef&) const = default;
};

struct NetLinkData {
    uint16_t index = 0;
    NodeRef nodeA;
    NodeRef nodeB;
    UniqueGeoID keyA; // node keys, normalised (positions in the node's own tile)
    UniqueGeoID keyB;
    uint16_t length = 0; // metres, as stored
    uint8_t networkClass = 0;
    uint8_t formOfWay = 0;
    uint8_t linkFlag = 0;
    uint8_t closure[2] = {0, 0}; // vehicle type 0 and 1: 1 forward, 2 backward, 3 both closed
    std::vector<qorlib::CPointI> shape; // first end to second, absolute map units
};

struct NetNodeData {
    // The node's link references as the tile record stores them.
    std::vector<uint16_t> references;
    // Banned turns: the positions (in references) of the arriving and of the leaving link.
    std::vector<std::pair<uint8_t, uint8_t>> bannedTurns;
};

struct NetTile {
    uint16_t countryIndex = 0;
    uint16_t countryCode = 0;
    uint32_t tile = 0;
    std::vector<NetLinkData> links; // by link index; invalid links have an empty shape
    std::vector<bool> valid;
    std::vector<NetNodeData> nodes;
};

// A directed link of a decoded tile.
struct DirectedLink {
    const NetTile* tile = nullptr;
    uint16_t link = 0;
    bool reversed = false;

    const NetLinkData& Data() const { return tile->links[link]; }
    const UniqueGeoID& FromKey() const { return reversed ? Data().keyB : Data().keyA; }
    const UniqueGeoID& ToKey() const { return reversed ? Data().keyA : Data().keyB; }
    const NodeRef& ToNode() const { return reversed ? Data().nodeA : Data().nodeB; }
};

// The tile number of a column and row.
inline uint32_t TileNumber(int32_t column, int32_t row) {
    return static_cast<uint32_t>(column) << 16 | static_cast<uint32_t>(row & 0xFFFF);
}

class MapMatchNetwork {
public:
    explicit MapMatchNetwork(const RtgMapData* data) : m_pData(data) {}
    MapMatchNetwork(const MapMatchNetwork&) = delete;
    MapMatchNetwork& operator=(const MapMatchNetwork&) = delete;

    const RtgMapData* Data() const { return m_pData; }
    // The decoded tile (empty when it cannot be read); the reference lives with this object.
    const NetTile& Tile(uint16_t countryIndex, uint32_t tile);
    // The directed link of a key, or a link with a null tile when it is not in the data.
    DirectedLink Find(uint16_t countryCode, uint32_t tile, uint16_t link, bool reversed);
    // Whether the direction is closed for the vehicle type with blocking info on.
    static bool IsClosed(const NetLinkData& link, bool reversed, int32_t vehicleType,
                         bool useBlocking);
    // The tiles decoded so far, and the tile lookups of the linker and the crawl (for
    // benchmarks).
    size_t TileCount() const { return m_tiles.size(); }
    size_t TileLookups() const { return m_lookups; }

private:
    std::unique_ptr<NetTile> Decode(uint16_t countryIndex, uint32_t tile) const;

    const RtgMapData* m_pData; // borrowed
    std::unordered_map<uint64_t, std::unique_ptr<NetTile>> m_tiles;
    size_t m_lookups = 0;
};

} // namespace mapmatch
