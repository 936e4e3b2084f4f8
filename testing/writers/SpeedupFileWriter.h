#pragma once
// Writes speedup files for tests (the system only reads them): a 16-byte header (version,
// entry list offset, data area offset, a fourth value), the data area with the copies in the
// order the entries list them, then the entry list.
//
//     BuildSpeedupFile({.entries = {{"de\\de.lv1", 5000, {{100, "ABCDEFGH"}}}}})
//
// gives the header {1, 24, 16, 0}, the 8 bytes "ABCDEFGH" at 16, and at 24 the list: count 1,
// "de\de.lv1" and its zero, size 5000, one block {100, 8, 0}.

#include <cstdint>
#include <string>
#include <vector>

class SpeedupFile;

namespace fixtures {

struct SpeedupRead {
    uint32_t offset = 0;
    std::string bytes; // the copy; its length is the block's length
};

struct SpeedupFileEntry {
    std::string path; // relative to the speedup file's folder, written as UTF-8
    uint32_t size = 0;
    std::vector<SpeedupRead> reads;
};

struct SpeedupFileLayout {
    int32_t version = 1;
    uint32_t fourthValue = 0;
    std::vector<SpeedupFileEntry> entries;
};

std::vector<uint8_t> BuildSpeedupFile(const SpeedupFileLayout& layout);

// The layout of what a speedup index in recording mode collected (FileCache::CopyRangeTo):
// its entries in order, each block with the bytes recorded for it. A block whose copy the
// index does not hold is left out.
SpeedupFileLayout RecordedLayout(const SpeedupFile& recorded);

} // namespace fixtures
