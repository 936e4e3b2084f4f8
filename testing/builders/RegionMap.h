#pragma once
// A generated region: two invented countries at the density of a real map, built from a seed by
// the map fixture builder (testing/builders/MapFixtureBuilder.h) as a sketch of numbered nodes.
//
// Country "Veltria" (code 61, files "vel.*") holds the capital "Marnholt", a grid of streets in
// blocks of 154 m by 308 m split into four districts with postcodes of their own, with a
// roundabout on its central square, one-way streets and named buildings; country "Oskaland"
// (code 62, files "osk.*") lies east of it. A dozen towns (street grids of their own) and a
// hundred villages (a crossroads each) are spread over both. A motorway with ramps at every
// town it passes runs from the capital east and west (through a tunnel west of the capital),
// each ramp signposted with the place it serves; trunk and primary roads join the towns, one of
// them a toll road, secondary roads lead to the villages, a primary road crosses the border and
// a ferry joins a port of each country. Each place is joined to the nearest place before it and,
// where that is at most twice as far, to the second nearest. The main roads run on as roads of
// their class: round the capital on its ring road, with roads into its streets (which keep their
// class); through a town along its through streets (its middle row and the two-way column nearest
// its middle, which take the class of the roads that reach them); through a village's crossroads.
// So the motorway, the motorway with the trunk roads, and so on down to the secondary roads, each
// form one network across both countries, as a real country's do and as the routing's levelling
// expects far from both ends of a route. A river, lakes and woods lie in the open country; every
// road crosses the river on a bridge as long as the crossing. Every street of a place lies in
// the place's built-up area, named after it. Speed limits: 30 km/h on the capital's streets, 50
// on the through roads of the towns and villages, 70 on the capital's ring road, 100 in the
// tunnel. Street names are drawn from invented syllables per country; every street has house
// numbers on both sides.
//
// Every street node lies on a lattice of even columns and even rows of the drawing; motorway
// nodes lie on odd columns and rows, so that a motorway meets the streets it crosses only at
// its ramps. The country size adds a mesh of country lanes on the free lattice, so that the
// routing network holds about a million nodes.
//
// Deterministic: a seed and a size give the same sketch, and the builder the same bytes.

#include "testing/builders/MapFixtureBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

class FileCache;

namespace mapfixture {

enum class RegionSize : uint8_t {
    Small,   // for tests: written in seconds
    Country, // for benchmarks: about a million routing nodes
};

// Where the builder places the region: its lower left corner in tile column 100 of the
// equator's tile row, where a grid unit is 4.809543 m on the ground; link lengths in metres.
inline constexpr BuildOptions kRegionMapOptions{
    .originColumn = 100, .originRow = 16384, .lengthScale = 4.809543};

// A street of the capital as the generator laid it: for tests that look for it.
struct RegionStreet {
    std::string name;
    std::string town;
    std::pair<int32_t, int32_t> from; // grid units, as the builder places the nodes
    std::pair<int32_t, int32_t> to;
    uint16_t lastLeft = 0; // the highest odd (left) and even (right) house number
    uint16_t lastRight = 0;
};

struct RegionTown {
    std::string name;
    uint16_t country = 0;
    std::pair<int32_t, int32_t> at; // grid units
    bool capital = false;
};

struct Region {
    Sketch sketch;
    std::vector<RegionStreet> capitalStreets;
    std::vector<RegionTown> towns; // the capital first
    std::string capital;
    // The ferry between the countries: its name and its course in grid units.
    std::string ferryName;
    std::vector<std::pair<int32_t, int32_t>> ferryCourse;
};

// The region's sketch for a seed and a size.
Region GenerateRegion(uint32_t seed, RegionSize size);

// The layer entries of a region's folder (testing/builders/LayerFolderWriter.h).
inline constexpr const char* kRegionMapLayers[] = {"Town.twn", "Street.str", "Water.ply",
                                                   "Woodland.ply", "Border.ply"};

struct WrittenRegion {
    Region region;
    BuiltMap map;
};

// Writes the region as a complete map folder (made when needed): the countries' map data, the
// ferry files ("f_rgn.lv1" to ".lv5"), the layer folders the standard presenters locate with the
// address index of both countries in the town layer, the routing layer's files and "map.ini"
// (visible name "Generated region"). Files
// of the same names are replaced. Throws as BuildMap does.
WrittenRegion WriteRegionMap(const std::string& folder, uint32_t seed, RegionSize size);

} // namespace mapfixture
