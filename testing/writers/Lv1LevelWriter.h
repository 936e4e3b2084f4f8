#pragma once
// Writes a map level data file (".lv1") from tile contents given as record bytes (the area,
// line and point records of testing/writers/MapRecordWriter.h), for generated levels larger than a
// sketch can draw: benchmarks and load tests. The file holds the tiles, their names in string
// pool 0 (inserted through the `fill` callback), the tile rectangle and the data set id in its
// meta information; no country record. Up to 1024 tiles of up to 2 MiB of records in all.
//
// Throws std::runtime_error naming the file and the code when a system writer fails. The
// cache is borrowed; one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FileCache;
class StringPool;

namespace fixtures {

struct Lv1Tile {
    std::vector<uint8_t> areas;
    std::vector<uint8_t> lines;
    std::vector<uint8_t> points;
};

// Tiles by tile number (column << 16 | row). `fill` is called once with the open file's
// string pool 0 before the tiles are written, so that it can insert names and put their
// offsets into the records.
void WriteLv1Level(FileCache& cache, const std::string& path, int32_t dataSetId,
                   const std::function<std::map<uint32_t, Lv1Tile>(StringPool&)>& fill);

// The room a new file is created with; the defaults serve generated levels, small fixtures
// ask for less and are written faster.
struct Lv1Room {
    int32_t tiles = 1024;
    int32_t tileDataBytes = 1 << 21;
    int32_t poolBytes = 1 << 20;
};
void WriteLv1Level(FileCache& cache, const std::string& path, int32_t dataSetId,
                   const std::function<std::map<uint32_t, Lv1Tile>(StringPool&)>& fill,
                   const Lv1Room& room);

} // namespace fixtures
