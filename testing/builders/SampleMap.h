#pragma once
// The sample map: a small deterministic map of two countries drawn as a sketch, built by the
// map fixture builder for tests, benchmarks and the sample-map writer (tools/samplemap).
//
// Germany (49, files "deu.*"): the state "Berlin" with the town "Berlin" (district "Mitte",
// postcodes "10115" and "10117") and the state "Brandenburg" with "Potsdam". In Berlin
// "Hauptstraße" (1-99 odd on the left, 2-98 even on the right) crossed by the one-way
// "Friedrichstraße" (an extra speed limit of 30 km/h), and "Unter den Linden", the three in the
// built-up area "Berlin"; "Berliner Allee" runs through both towns; a motorway "A 10" with two
// ramps, the one towards Potsdam signposted as the exit "Potsdam"; the toll road "Mautstraße" (toll
// for cars and trucks) to the ferry port; a lake "Müggelsee", a wood "Grunewald", a river "Spree"
// and the border line "Staatsgrenze" at the edge of Germany's columns; a town point (class 1) per
// town; two buildings in Berlin, the second cut by the border between tiles 100 and 101. Denmark
// (45, files "dnk.*"): the town "Rødby" with "Havnevej" and "Vestergade". The ferry "Fehmarnbelt"
// joins the two countries.

#include "testing/builders/MapFixtureBuilder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace mapfixture {

const std::string& SampleMapSketch();

// Where the builder places the sample map: the drawing's lower left corner in tile column 100
// of the equator's tile row (16384), inside the box in which the waypoint linker takes
// positions, where a grid unit is 4.809543 m on the ground. Link lengths are in metres, as a
// real map's are.
inline constexpr double kSampleMapMetresPerUnit = 4.809543;
inline constexpr BuildOptions kSampleMapOptions{
    .originColumn = 100, .originRow = 16384, .lengthScale = kSampleMapMetresPerUnit};

// Writes the sample map's files into the folder (which must exist), its ferry files included,
// placed as kSampleMapOptions says.
BuiltMap BuildSampleMap(const std::string& folder, FileCache& cache);

// The grid position of a node of the sample map's sketch as BuildSampleMap places it; throws
// std::runtime_error for a letter the sketch does not draw.
std::pair<int32_t, int32_t> SampleMapNodePosition(char id);
// The tile number (column << 16 | row) of a tile of the built sample map, counted from the
// tile of the drawing's lower left corner.
constexpr uint32_t SampleMapTile(uint16_t columnOffset, uint16_t rowOffset) {
    return static_cast<uint32_t>(kSampleMapOptions.originColumn + columnOffset) << 16 |
           static_cast<uint32_t>(kSampleMapOptions.originRow + rowOffset);
}

// The course of the ferry "Fehmarnbelt" in grid units: from its terminal p, bending north half
// way, to its terminal q.
std::vector<std::pair<int32_t, int32_t>> SampleMapFerryCourse();
// Writes the five ferry files of the sample map's folder ("f_smp.lv1" to "f_smp.lv5"): the
// ferry's course on level 0 as a type-7 line cut at the tile borders, its first piece marked
// as a candidate, named "Fehmarnbelt". BuildSampleMap writes them too; the route graph's
// readers of a folder's map data pass them over (IsFerryFileName), the map renderer draws
// them as ferry data. Returns the paths, level 1 first.
std::vector<std::string> WriteSampleMapFerryFiles(const std::string& folder, FileCache& cache);
// Writes the five ferry files "f_<base>.lv1" to ".lv5" of a ferry's course (grid units, at
// least two points) in the same form: cut at the tile borders, the first piece marked as a
// candidate, every piece named. Returns the paths, level 1 first.
std::vector<std::string>
WriteFerryCourseFiles(const std::string& folder, FileCache& cache, const std::string& base,
                      const std::string& name,
                      const std::vector<std::pair<int32_t, int32_t>>& course);

// The layer entries of the sample map's folder: the town and street layers and the area
// sub-layers of the kinds the sample has (testing/builders/LayerFolderWriter.h).
inline constexpr std::initializer_list<const char*> kSampleMapLayers = {
    "Town.twn", "Street.str", "Water.ply", "Woodland.ply", "Border.ply"};

// The rectangle in map units (Mercator metres, common/coord/MercatorGrid.h; left, top, right,
// bottom with y growing upwards) that holds every network node of the built map with a margin
// of 32 grid units above and below it and of 128 grid units, room for the town names, beside it.
struct MapUnitsRect {
    int32_t left, top, right, bottom;
};
MapUnitsRect SampleMapTotalRect(const BuiltMap& map);
// Writes the folder's "map.ini": section "MapModel" with the visible name "Sample map", the
// ID 1, version 5.0 and a release date; section "MapView" with "TotalRect" (left,top,right,
// bottom). A map ini already there is replaced.
void WriteSampleMapIni(const std::string& folder, const BuiltMap& map);

} // namespace mapfixture

namespace mapfixture {

// The routing layer's files in the sample map's folder: "cartavi.cfg" whose section "Locator"
// names the layer presenters TOWN, STREET, POLYLINE and ROUTING (read where the folder is the
// installation's root), and "Rtg.ini" whose section "NewDescription" holds English manoeuvre
// templates in the word order "locp,loco,addp,addo,verb,avext,avdir,destp,desto", so that a
// turn reads "turn right onto Friedrichstraße" and going on "continue straight on along
// Hauptstraße". Files of the same names are replaced.
void WriteSampleMapRoutingFiles(const std::string& folder);

} // namespace mapfixture
