#pragma once
// Writes a building data file (".bdg") of either class for tests: the classic tile table
// (BdgDataAccess) or the paged tile directory (BdgDataAccess2, use-case version 0x20000). The
// tiles hold the given tile bytes (fixtures::BuildBuildingTile); the attribute encodings hold
// attribute 1 "kind" (one byte), the area type a building is drawn with, and with names
// attribute 3 "name" (four bytes), the pool offset of a building's name.
//
// Throws std::runtime_error naming the file and the code when a system writer fails. The cache
// is borrowed; one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FileCache;

namespace fixtures {

enum class BuildingFileClass { Classic, Paged };

// Tiles by tile number (column << 16 | row).
using BuildingTiles = std::map<uint32_t, std::vector<uint8_t>>;
void WriteBuildingFile(FileCache& cache, const std::string& path, BuildingFileClass fileClass,
                       const BuildingTiles& tiles);
// With building names: the names go into the file's string pool, and `tiles` makes the tiles
// from their pool offsets (in the order of `names`; a record names its building with value 3,
// written in mode 4 so that the tiles' size does not depend on the offsets).
void WriteBuildingFile(FileCache& cache, const std::string& path, BuildingFileClass fileClass,
                       const std::vector<std::string>& names,
                       const std::function<BuildingTiles(const std::vector<int32_t>&)>& tiles);

} // namespace fixtures
