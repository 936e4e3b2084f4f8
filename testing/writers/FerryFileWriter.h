#pragma once
// Writes the ferry files of a map folder, "f_" + three letters + ".lv" + level for the levels
// 1 to 5, and national map data holding ferry lines, from ferry pieces given by their tile and
// tile-relative points. A piece carries its line type (7 ferry, 10 national ferry, others
// land), the marks of its two ends (the flag that makes a ferry-file line a candidate, and the
// value that a national stump must not have 1 at its terminal end) and an optional name
// (teleporter names follow a "[").
//
// Throws std::runtime_error naming the file when a writer fails. The cache is borrowed.

#include "testing/writers/MapRecordWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class FileCache;

namespace fixtures {

struct FerryPiece {
    uint16_t level = 0; // 0 to 4 in the ferry files; ignored for national data
    uint32_t tile = 0;  // column << 16 | row
    std::vector<Point> points{};
    uint8_t type = 7;
    bool startFlag = false;
    bool endFlag = false;
    uint8_t startMark = 0;
    uint8_t endMark = 0;
    std::string name{};
};

// The five files (an empty level still gets its file); the paths, level 1 first.
std::vector<std::string> WriteFerryFiles(FileCache& cache, const std::string& folder,
                                         const std::string& letters,
                                         const std::vector<FerryPiece>& pieces);

// One national map data file at path holding the pieces (their level is not used).
void WriteNationalFerries(FileCache& cache, const std::string& path, uint16_t dataSetId,
                          const std::vector<FerryPiece>& pieces);

} // namespace fixtures
