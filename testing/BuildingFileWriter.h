#pragma once
// Writes a building data file (".bdg") of either class for tests: the classic tile table
// (BdgDataAccess) or the paged tile directory (BdgDataAccess2, use-case version 0x20000). The
// tiles hold the given tile bytes (fixtures::BuildBuildingTile); the attribute encodings hold
// attribute 1 "kind" (one byte), the area type a building is drawn with.
//
// Throws std::runtime_error naming the file and the code when a system writer fails. The cache
// is borrowed; one thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FileCache;

namespace fixtures {

enum class BuildingFileClass { Classic, Paged };

// Tiles by tile number (column << 16 | row).
void WriteBuildingFile(FileCache& cache, const std::string& path, BuildingFileClass fileClass,
                       const std::map<uint32_t, std::vector<uint8_t>>& tiles);

} // namespace fixtures
