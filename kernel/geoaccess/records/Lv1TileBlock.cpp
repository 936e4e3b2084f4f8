#include "kernel/geoaccess/records/Lv1TileBlock.h"

#include "kernel/geoaccess/records/TileRecordReader.h"

#include <cstddef>

namespace {
constexpr size_t kHeadBytes = 4;
} // namespace

int32_t SplitLv1TileBlock(const uint8_t* begin, const uint8_t* end, Lv1TileRanges& ranges) {
    ranges = Lv1TileRanges();
    if (begin == nullptr || end < begin || static_cast<size_t>(end - begin) < kHeadBytes) {
        return tilerecord::kBadTileData;
    }
    const size_t size = static_cast<size_t>(end - begin);
    const size_t lines = static_cast<size_t>(begin[0] | (begin[1] << 8));
    const size_t points = static_cast<size_t>(begin[2] | (begin[3] << 8));
    // The offsets come from the file: every range must lie inside the block.
    if (lines < kHeadBytes || points < lines || points > size) {
        return tilerecord::kBadTileData;
    }
    ranges.areas = begin + kHeadBytes;
    ranges.areasEnd = begin + lines;
    ranges.lines = begin + lines;
    ranges.linesEnd = begin + points;
    ranges.points = begin + points;
    ranges.pointsEnd = end;
    return tilerecord::kOk;
}
