#pragma once
// The map fixture builder: writes a map folder from a sketch (testing/builders/MapSketch.h). Per
// country, with the country's base name: "<base>.lv1" (lines with names and house numbers,
// town points, lake areas, the country record), "<base>.gcd" (country, state and district
// regions, towns with their postcodes), "<base>.gcx" (crossings of named streets) and
// "<base>.rtg" (network and description records of every tile, tile links, the country code
// and tile rectangle in the common meta information), and "<base>.bdg" (the buildings, classic
// or paged as the options say) when the country has buildings; a building belongs to the
// country of its first corner.
//
// Geometry: column c of the drawing lies at grid x = origin column x 254 + c x kColumnUnits,
// row r at grid y = origin row x 254 + (rows - 1 - r) x kRowUnits (north is up). Ways are cut
// at every tile border and at the border between two countries' columns; each piece of a road
// is one network link and one line record with the same end points, and every cut point is a
// node of the network. A node where a road crosses the border between two countries is a node
// of both, and each leads into the other by a free teleporter (block 1). A ferry's pieces are
// line records only: in the network its two ports (its first and last node, nodes of their
// countries' networks) are joined by a charged teleporter (block 2) each way, with the
// crossing's length (its drawn length times the length scale) and a duration at 36 km/h. A
// lake must lie inside one tile.
//
// BuildMap throws SketchError (naming the sketch line) for a sketch it cannot honour, and
// std::runtime_error naming the file and the code when a system writer fails. Output is
// deterministic: the same sketch gives the same bytes. The cache is borrowed; one thread.

#include "testing/builders/MapSketch.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FileCache;

namespace fixtures {
struct NetworkRecord;
} // namespace fixtures

namespace mapfixture {

inline constexpr int32_t kColumnUnits = 16;
inline constexpr int32_t kRowUnits = 32;
inline constexpr int32_t kTileUnits = 254;

struct BuildOptions {
    uint16_t originColumn = 100; // the tile of the drawing's lower left corner
    uint16_t originRow = 100;
    bool pagedBuildings = false; // building files with the paged tile directory
    // Nodes with exactly two links get node class 15 (pass-through) instead of 0.
    bool markPassThroughNodes = false;
    // A link's stored length is its drawn length in grid units times this factor, rounded
    // (metres per unit at the map's latitude give lengths in metres).
    double lengthScale = 1.0;
    // Damage for the tests of what reads the network: called with each tile's number, the
    // positions of its nodes in the tile (in record order) and its network record, which it
    // may change, before the record is written.
    void (*editNetwork)(uint32_t tile, const std::vector<std::pair<uint8_t, uint8_t>>& nodes,
                        fixtures::NetworkRecord& record) = nullptr;
};

// A network node as the builder placed it (for tests that compare).
struct BuiltNode {
    uint32_t tile = 0; // column << 16 | row
    uint16_t index = 0;
    int32_t x = 0; // grid units
    int32_t y = 0;
};

struct BuiltCountry {
    uint16_t code = 0;
    std::string base;
    std::string lv1, gcd, gcx, rtg; // full paths
    std::string bdg;                // empty when the country has no buildings
    std::vector<uint32_t> tiles;    // ascending
    std::vector<BuiltNode> nodes;
    size_t links = 0;
    size_t crossings = 0;
};

struct BuiltMap {
    std::vector<BuiltCountry> countries;
};

// The grid position of a sketch node.
std::pair<int32_t, int32_t> GridPosition(const Sketch& sketch, const SketchNode& node,
                                         const BuildOptions& options = {});

BuiltMap BuildMap(const Sketch& sketch, const std::string& folder, FileCache& cache,
                  const BuildOptions& options = {});

} // namespace mapfixture
