#pragma once
// A small map of two data levels of one data set, for the drawing of coarse levels: the level-1
// file holds only the street "Lindenallee" (a primary road, crossing one level-1 tile), the
// level-2 file only the motorway "Ringautobahn" in the level-2 tile over it. So a view at a
// scale of the second level draws the motorway from its own data, and the street only when it
// is asked for from the level-1 data.
//
// Geometry (map units): a level-1 tile is kTileUnits square, a level-2 tile four times that,
// with its points in steps of 4 units. Throws std::runtime_error (see Lv1LevelWriter.h) when a
// file cannot be written. The cache is borrowed; one thread.

#include "testing/builders/MapFixtureBuilder.h"

#include <cstdint>
#include <string>

class FileCache;

namespace mapfixture {

struct TwoLevelMap {
    static constexpr int32_t kDataSetId = 49;
    // The level-1 tile of the street, and the level-2 tile that covers it.
    static constexpr int32_t kColumn = 400;
    static constexpr int32_t kRow = 200;
    static constexpr uint32_t kStreetTile =
        (static_cast<uint32_t>(kColumn) << 16) | static_cast<uint32_t>(kRow);
    static constexpr uint32_t kMotorwayTile =
        (static_cast<uint32_t>(kColumn / 4) << 16) | static_cast<uint32_t>(kRow / 4);
    // The street's ends and the motorway's ends.
    static constexpr int32_t kStreetFromX = (kColumn * kTileUnits) + 20;
    static constexpr int32_t kStreetFromY = (kRow * kTileUnits) + 30;
    static constexpr int32_t kStreetToX = (kColumn * kTileUnits) + 230;
    static constexpr int32_t kStreetToY = (kRow * kTileUnits) + 220;
    static constexpr int32_t kMotorwayFromX = (kColumn * kTileUnits) + (4 * 10);
    static constexpr int32_t kMotorwayToX = (kColumn * kTileUnits) + (4 * 240);
    static constexpr int32_t kMotorwayY = (kRow * kTileUnits) + (4 * 100);
};

// Writes "deu.lv1" and "deu.lv2" into the folder (which must exist).
void WriteTwoLevelMap(const std::string& folder, FileCache& cache);

} // namespace mapfixture
