#pragma once
// Writers of the road network records of routing data files, for tests and the map fixture
// builder: the network record of a tile (11-byte header, node bytes, 7-byte links, node
// link-start table, link references, the free teleporters of block 1 and the toll-flag block 4
// when there are any) and the
// description record of a tile (7-byte header, node positions, one packed 32-bit route
// description per link, 4-bit link values), as their readers lay them out. Pure; any thread.

#include <cstdint>
#include <vector>

namespace fixtures {

struct NetworkLink {
    uint8_t stepA = 0;  // 0 this tile, 1 x + 1, 2 x + 1 and y + 1, 3 y + 1
    uint16_t nodeA = 0; // 12 bits
    uint8_t stepB = 0;
    uint16_t nodeB = 0;
    uint8_t carBlocking = 0;  // bit 0: first direction (A to B), bit 1: second direction
    uint8_t networkClass = 0; // 0 to 7
    uint8_t speedClass = 0;   // 0 to 7
    bool toll = false;        // also writes a block 4 entry with the car toll bit
    uint16_t length = 0;      // below 2047
    bool urban = false;
    bool ramp = false;
};

// A reference in a node's list: the link's number and where it is stored seen from the
// node's tile (0 this tile, 1 x - 1, 2 x - 1 and y - 1, 3 y - 1).
struct NetworkLinkReference {
    uint16_t link = 0;
    uint8_t where = 0;
};

// A free teleporter (block 1): from a node of this tile to a position in another tile,
// possibly of another country's data.
struct NetworkTeleporter {
    uint16_t startNode = 0; // 12 bits
    uint8_t a[3] = {};      // x, y, n of end A in this tile
    uint8_t b[3] = {};      // x, y, n of end B in its own tile
    uint32_t tileB = 0;     // column << 16 | row
    uint16_t countryB = 0;
};

struct NetworkTileRecord {
    std::vector<uint8_t> nodes; // one node byte each; bit 5 is set for teleporter starts
    std::vector<NetworkLink> links;
    std::vector<std::vector<NetworkLinkReference>> references; // one list per node
    std::vector<NetworkTeleporter> teleporters;                // by ascending start node
};

std::vector<uint8_t> NetworkRecordBytes(const NetworkTileRecord& record);

struct DescriptionTileRecord {
    std::vector<std::pair<uint8_t, uint8_t>> positions; // per node, 0 to 253
    std::vector<uint32_t> routeDescriptions;            // per link
    std::vector<uint8_t> linkValues;                    // per link, 4 bits
};

std::vector<uint8_t> DescriptionRecordBytes(const DescriptionTileRecord& record);

// The description vector (section 12) and data (section 11) of a routing data file whose
// tiles are all of category 0, one record per tile in running-index order.
struct DescriptionSections {
    std::vector<uint8_t> vector;
    std::vector<uint8_t> data;
};
DescriptionSections BuildDescriptionSections(const std::vector<std::vector<uint8_t>>& records,
                                             uint32_t categories);

} // namespace fixtures
