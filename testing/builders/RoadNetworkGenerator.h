#pragma once
// A seeded generator of road networks for the routing tests and benchmarks, from about a
// hundred to about a million nodes: nodes on a jittered grid at about 50 degrees north, split
// into two countries; a class hierarchy (class-0 corridors with ramps, arterials, residential
// streets) with speed categories; one-ways; closures (access field 3, the blocked bit) with
// restriction bits that exemptions open; urban, ramp and residential bits; links of 2047 m
// and longer; ferries and piggy-back links with durations, some without stored length;
// teleporters between the two countries (from a node to its twin at the same place); turn bans
// with exemption bits.
//
// Every link is at least as long as the straight line between its end nodes (map units times
// the larger metres-per-unit of its two ends, rounded up) plus small seeded noise, so a
// goal-directed estimate stays a lower bound. The same seed gives the same network and the
// same edge-list text, byte for byte. Plain values; any thread may generate its own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct GeneratedNode {
    uint16_t country = 0; // country code
    uint32_t tile = 0;    // column << 16 | row, tiles of 254 map units
    uint16_t index = 0;   // node index in its tile
    int32_t x = 0;        // map units
    int32_t y = 0;
};

namespace edgekind {
inline constexpr uint8_t Link = 0;
inline constexpr uint8_t Ferry = 1;
inline constexpr uint8_t PiggyBack = 2;
inline constexpr uint8_t Teleporter = 3;
} // namespace edgekind

struct GeneratedEdge {
    uint32_t from = 0; // node numbers; a link's stored direction runs from -> to
    uint32_t to = 0;
    uint8_t kind = edgekind::Link;
    uint8_t networkClass = 0;
    uint8_t category = 0;
    uint32_t length = 0;     // metres; 0 for a connection without stored length
    uint16_t accessWord = 0; // bits 12-13 car, 14-15 truck access field
    // 0x0800 urban, 0x1000 ramp, 0x2000 residential, 0x4000 keeps the level, 0x8000 blocked
    uint16_t flagWord = 0;
    uint8_t restrictionBits = 0;
    uint32_t duration = 0; // seconds, connections only
    // A link's toll flag byte (bit 0 car toll, 1 truck toll, 3 toll for every vehicle, 4 car
    // and 5 truck vignette): when set, the link is a toll or vignette segment with that entry.
    std::optional<uint8_t> tollFlags{};
    // A link's green-zone value (low nibble: the lowest badge allowed along the stored
    // direction, high nibble against it): when set, the link has that green-zone entry.
    std::optional<uint16_t> greenZone{};
};

// A banned turn at a node: from one link into another, with its exemption bits (0x01 trucks
// only, 0x02 authorised vehicles, 0x04 emergency, 0x08 project).
struct GeneratedTurnBan {
    uint32_t node = 0;
    uint32_t fromEdge = 0;
    uint32_t toEdge = 0;
    uint8_t exemptions = 0;
};

struct GeneratedNetwork {
    std::vector<GeneratedNode> nodes;
    std::vector<GeneratedEdge> edges;
    std::vector<GeneratedTurnBan> bans;
    // Level bits of tiles' headers by {country, tile} (none: 0, the tile is levelled).
    std::map<std::pair<uint16_t, uint32_t>, uint8_t> tileLevelBits;

    // One line per node, edge and ban with every integer attribute.
    std::string EdgeListText() const;
};

// A teleporter joins a node of the west country's last column to the east country, every
// seventh row.
enum class TeleporterEnds : uint8_t {
    // To a twin node of its own in the east country's data at the same place (after the grid's
    // nodes), which a link joins to the east country's first column, as at a real border: no
    // connection spans a distance that it costs nothing to cross.
    Twins,
    // Straight to the east country's first column, one grid step away: a connection of no
    // length between two places, below which a straight-line estimate is no lower bound. The
    // other nodes and edges are the same either way.
    NeighbourColumns,
};

struct RoadNetworkSettings {
    uint64_t seed = 1;
    uint32_t nodeCount = 10000;
    uint16_t westCountry = 49;
    uint16_t eastCountry = 43;
    // With open main roads the classes 0 to 3 form the connected grid that a country's main
    // roads are: none of their links is left out, closed, blocked or one-way, so that a search
    // that keeps to them far from its ends (levelling) still finds its way. Without, every
    // class loses links alike and the main roads fall apart into pieces some kilometres long.
    // The other links come out the same either way (the turn bans may not).
    bool openMainRoads = false;
    // Where a teleporter's east end stands (see TeleporterEnds).
    TeleporterEnds teleporterEnds = TeleporterEnds::Twins;
};

GeneratedNetwork GenerateRoadNetwork(const RoadNetworkSettings& settings);

// Where the routing tiles hold an edge: its tile and index (the link index, or the position
// of the connection record of its first node in the ferry or teleporter block).
struct StoredEdge {
    uint32_t tile = 0;
    uint16_t index = 0;
};

// One country's routing data file as sections (id -> bytes): the tile sections with each
// tile's network and description record, and the common meta information with the country
// code and its tile rectangle. Write them with the section file writer.
struct GeneratedCountryFile {
    uint16_t code = 0;
    std::map<int32_t, std::vector<uint8_t>> sections;
};

// The routing data files of the network's countries (in country-code order) and where each
// edge is stored. A ban is written at its node with the positions of its entering and leaving
// links in the node's reference list and its exemption bits as the turn's flag byte. Links are
// stored in the tile of their first node (or of their second when that lies one step back); every
// link's ends lie in neighbouring tiles, as the generator makes them.
std::vector<GeneratedCountryFile> BuildRoutingFiles(const GeneratedNetwork& network,
                                                    std::vector<StoredEdge>& stored);

// The length in metres of one map unit at map y.
double MetresPerMapUnitAt(uint32_t y);

} // namespace fixtures
