/*
 * Writes both files by the same steps: a callback receives the level's string pool, works out the
 * corner of its one tile, and returns a tile map with a single encoded line. At turns map points
 * into offsets from that corner, and Line enters the name in the pool and encodes the record. The
 * two calls differ in file name, tile key, line data and step; data set id and room are shared.
 */
#include "testing/builders/TwoLevelMap.h"

#include "kernel/geoaccess/records/StringPool.h"
#include "testing/writers/Lv1LevelWriter.h"
#include "testing/writers/MapRecordWriter.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapfixture {

namespace {

using Map = TwoLevelMap;

// Line categories (value K) and name types (value L) as the sample map's builder gives them.
constexpr uint8_t kMotorwayCategory = 1;
constexpr uint8_t kMotorwayNameType = 1;
constexpr uint8_t kPrimaryCategory = 2;
constexpr uint8_t kPrimaryNameType = 3;
// Points of a level-2 tile are stored in steps of 4 map units.
constexpr int32_t kLevel2Step = 4;

constexpr fixtures::Lv1Room kRoom{16, 1 << 14, 1 << 14};

// The stored point of a map point in a tile whose corner is (x0, y0).
fixtures::Point At(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t step) {
    // The cast to a byte checks nothing, so a point must lie 0 to 255 steps right of and below the
    // corner. The motorway's right end is 4 * 240 = 960 units from the corner, stored as 960 / 4 =
    // 240.
    return {static_cast<uint8_t>((x - x0) / step), static_cast<uint8_t>((y - y0) / step)};
}

fixtures::Lv1Tile Line(StringPool& pool, const char* name, uint8_t category, uint8_t nameType,
                       std::vector<fixtures::Point> points) {
    fixtures::LineRecordV1 line;
    line.k = category;
    line.l = nameType;
    line.points = std::move(points);
    // The record keeps only the value the pool returns, so the pool must be the one handed to the
    // callback of the same level.
    line.nameWord = static_cast<uint32_t>(pool.InsertString(std::string(name)));
    fixtures::Lv1Tile tile;
    tile.lines = fixtures::EncodeLineV1(line);
    return tile;
}

} // namespace

void WriteTwoLevelMap(const std::string& folder, FileCache& cache) {
    // An empty folder gets no slash, which leaves the plain relative name "deu.lv1".
    const std::string base = folder + (folder.empty() || folder.back() == '/' ? "" : "/");
    fixtures::WriteLv1Level(
        cache, base + "deu.lv1", Map::kDataSetId,
        [](StringPool& pool) {
            const int32_t x0 = Map::kColumn * kTileUnits;
            const int32_t y0 = Map::kRow * kTileUnits;
            std::map<uint32_t, fixtures::Lv1Tile> tiles;
            tiles[Map::kStreetTile] = Line(pool, "Lindenallee", kPrimaryCategory, kPrimaryNameType,
                                           {At(Map::kStreetFromX, Map::kStreetFromY, x0, y0, 1),
                                            At(Map::kStreetToX, Map::kStreetToY, x0, y0, 1)});
            return tiles;
        },
        kRoom);
    fixtures::WriteLv1Level(
        cache, base + "deu.lv2", Map::kDataSetId,
        [](StringPool& pool) {
            // The integer division finds the covering tile: column 400 / 4 = 100, and 100 * 4
            // level-1 widths lead back to column 400. Both corners coincide only because 400 and
            // 200 are multiples of 4.
            const int32_t x0 = (Map::kColumn / 4) * kTileUnits * kLevel2Step;
            const int32_t y0 = (Map::kRow / 4) * kTileUnits * kLevel2Step;
            std::map<uint32_t, fixtures::Lv1Tile> tiles;
            tiles[Map::kMotorwayTile] =
                Line(pool, "Ringautobahn", kMotorwayCategory, kMotorwayNameType,
                     {At(Map::kMotorwayFromX, Map::kMotorwayY, x0, y0, kLevel2Step),
                      At(Map::kMotorwayToX, Map::kMotorwayY, x0, y0, kLevel2Step)});
            return tiles;
        },
        kRoom);
}

} // namespace mapfixture
