#pragma once
// Writes the road network records of routing tiles for tests: the network record of a tile,
// its route description record and a country's routing parameter section (section 13). The
// system reads these records and never writes them. Every size, count and offset of the
// headers and directories is computed from the description; nothing is stored as an opaque
// blob.
//
// Network record: 11-byte header {2 reserved, node table offset << 3, link table offset,
// reference offset, link-start offset, directory offset}, the node bytes, 7 bytes per link,
// the link references, one link start per node plus the closing one, then the directory (3-byte
// entries {tag | 0x10 on the last, uint16 offset from the directory}) and the blocks in tag
// order: 0 banned turns, 1 free and 2 charged teleporters, 3 long lengths, 4 toll flags,
// 6 the link extension block (sub-blocks 1 link-end coordinates, 2 green-zone values,
// 3 routing flags), 7 extra speed limits (link entries {link, table index}, then the table
// {n = 0, t1, t2} with the 3-byte records before the 11-byte ones), 10 banned-turn flags.
//
//     NetworkRecord r;
//     r.nodes = {{.references = {LinkReference(0)}}, {.references = {LinkReference(0)}}};
//     r.links = {{.nodeA = 0, .nodeB = 1, .length = 100}};
//     BuildNetworkRecord(r)
//
// gives 00 00 58 0D 00 14 00 18 00 00 00 | 00 00 | 00 00 01 00 00 64 00 | 00 00 00 00 |
// 00 00 01 00 02 00 (header, two node bytes, one link, two references, three link starts).
//
// Description record: 7-byte header {node table offset 7, route description offset, link value
// offset, directory offset}, 2 bytes per node {x, y}, 4 bytes per link (big-endian bit
// string), the 4-bit link values, then the directory and block 0 (extra node positions) and
// block 1 (node groups) when used.

#include <cstdint>
#include <optional>
#include <vector>

namespace fixtures {

// A position in a tile: x, y (0 to 253) and the third byte n.
struct NetPosition {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;
};

// Tile steps of link ends and link references.
inline constexpr uint8_t kSameTile = 0;
inline constexpr uint8_t kStepX = 1;  // up: x + 1, down: x - 1
inline constexpr uint8_t kStepXY = 2; // up: x + 1 and y + 1, down: x - 1 and y - 1
inline constexpr uint8_t kStepY = 3;  // up: y + 1, down: y - 1
// A link end that is no node but a link-end coordinate.
inline constexpr uint16_t kNoNode = 4095;
// The link reference that names no link.
inline constexpr uint16_t kEmptyReference = 0x3FFF;

// A node's reference to link `link` stored in the tile reached by the down step `step`.
constexpr uint16_t LinkReference(uint16_t link, uint8_t step = kSameTile) {
    return static_cast<uint16_t>((link & 0x3FFF) | (step & 3) << 14);
}

// The tile link value of a tile: D- to the tile at x - 1, D+ to the tile at x + 1.
constexpr int32_t TileLinkValue(uint16_t dMinus, uint16_t dPlus) {
    return static_cast<int32_t>(uint32_t{dMinus} | uint32_t{dPlus} << 16);
}

// A tile number: x in the high, y in the low 16 bits.
constexpr uint32_t TileNumber(uint16_t x, uint16_t y) {
    return uint32_t{x} << 16 | y;
}

struct BannedTurn {
    uint8_t first = 0; // link positions in the node's reference list (0 to 15)
    uint8_t second = 0;
    uint8_t flags = 0; // written to block 10 when any turn of the record has flags
};

struct NetworkNode {
    uint8_t value = 0; // the 4-bit node value
    std::vector<uint16_t> references{};
    std::vector<BannedTurn> bannedTurns{};
    // Bits 4 (banned turns) and 5 (teleporters) are set from the description unless given.
    std::optional<bool> bannedTurnBit{};
    std::optional<bool> teleporterBit{};
};

// The record of a link end that is no node (sub-block 1 of block 6).
struct LinkEndCoordinate {
    uint8_t step = kSameTile;
    NetPosition position{};
};

struct NetworkLink {
    uint8_t stepA = kSameTile;
    uint16_t nodeA = 0;
    uint8_t stepB = kSameTile;
    uint16_t nodeB = 0;
    uint8_t carBlocking = 0;   // 2 bits, one per driving direction
    uint8_t truckBlocking = 0; // 2 bits
    uint8_t networkClass = 0;  // 0 to 7
    uint8_t speedClass = 0;    // 0 to 7
    bool toll = false;
    // 2047 and more: the 11-bit field holds 2047 and block 3 the length (unless noLongEntry).
    uint32_t length = 0;
    bool noLongEntry = false;
    bool urban = false;
    bool ramp = false;
    bool residentsOnly = false;
    bool keepsLevel = false; // W2 bit 14: the link leaves a search's level byte as it is
    bool refused = false;    // W2 bit 15
    std::optional<LinkEndCoordinate> coordinateA{};
    std::optional<LinkEndCoordinate> coordinateB{};
    std::optional<uint16_t> greenZone{};   // sub-block 2 value
    std::optional<uint8_t> routingFlags{}; // sub-block 3 flag byte
    std::optional<uint8_t> tollFlags{};    // block 4 flag byte
    // Extra speed limit records of block 7, each of 3 or 11 bytes, in the link's order.
    std::vector<std::vector<uint8_t>> extraSpeedLimits{};
};

struct Teleporter {
    uint16_t startNode = 0;
    uint8_t codes = 0; // bits 12 to 15 of the first word
    NetPosition endA{};
    NetPosition endB{};
    uint32_t tileB = 0;
    uint16_t countryB = 0;
    bool charged = false;   // block 2 (22 bytes) instead of block 1 (14 bytes)
    uint32_t value1 = 0;    // 24 bits, charged only
    uint8_t value1High = 0; // the byte after value1 (a ferry's connection type in bits 0-1)
    uint32_t value2 = 0;
    bool flag = false;
};

struct NetworkRecord {
    std::vector<NetworkNode> nodes{};
    std::vector<NetworkLink> links{};
    std::vector<Teleporter> teleporters{}; // written in start-node order
    // The link start of node 0: that many empty references precede the first node's list, so
    // that the starts can cross a multiple of 256.
    uint16_t firstLinkStart = 0;
    uint8_t bannedTurnFlagKind = 1; // the kind nibble of block 10
    bool withDirectory = true;      // false: directory offset 0 even when blocks exist
    uint8_t levelBits = 0;          // header byte 2 bits 0-2 (not 0: no levelling in the tile)
};

std::vector<uint8_t> BuildNetworkRecord(const NetworkRecord& record);

struct NodeGroupMember {
    int8_t dx = 0;
    int8_t dy = 0;
    NetPosition position{};
};

struct NodeGroup {
    NetPosition node{};
    std::vector<NodeGroupMember> members{};
};

struct DescriptionRecord {
    // A node with n != 0 is written with y byte 255 and its y and n in block 0; a node with
    // y = 255 is written as 255 without a block 0 entry.
    std::vector<NetPosition> nodes{};
    std::vector<uint32_t> routeDescriptions{}; // one per link, bit 31 is field 1's first bit
    std::vector<uint8_t> linkValues{};         // 4 bits each
    std::vector<NodeGroup> groups{};
    // Zero bytes appended so that the record has this length (when it is longer than the rest).
    uint32_t padTo = 0;
};

std::vector<uint8_t> BuildDescriptionRecord(const DescriptionRecord& record);

// Packs 16 route description fields of widths 2, 2, 2, 1, 1, 4, 4, 4, 1, 1, 3, 3, 1, 1, 1, 1.
uint32_t PackRouteDescription(const uint8_t (&fields)[16]);

// One row of the speed table: the line through (x1, s1) and (x2, s2).
struct SpeedRow {
    uint8_t x1 = 0;
    uint8_t x2 = 0;
    uint16_t s1 = 0;
    uint16_t s2 = 0;
};

// The 288-byte routing parameter section with the eight speed rows at 218 (row numbers 0 to
// 7); everything else 0.
std::vector<uint8_t> BuildRoutingParameters(const std::vector<SpeedRow>& rows);

} // namespace fixtures
