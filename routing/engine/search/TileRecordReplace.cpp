/*
 * Checks the position and byte range, builds the length-prefixed record in a temporary buffer and
 * passes that to the table, so rejected arguments return before the table is asked to change.
 */
#include "routing/engine/search/TileRecordReplace.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"

#include <vector>

namespace rtg {

namespace {

constexpr std::ptrdiff_t kLongestRecord = 65536;

} // namespace

int32_t ReplaceSection(TileSetBase& table, int32_t position, const uint8_t* begin,
                       const uint8_t* end) {
    if (position < 0 || position >= table.UsedCount()) {
        return geoerr::NoSuchElement;
    }
    if (begin == nullptr || end == nullptr || end < begin) {
        return geoerr::Unknown;
    }
    const std::ptrdiff_t length = end - begin;
    // The limit applies to the bytes without their prefix: 65536 passes, 65537 does not.
    if (length > kLongestRecord) {
        return geoerr::TileTooLarge;
    }
    const std::vector<uint8_t> record =
        TileSetBase::EncodeSizedRecord(begin, static_cast<size_t>(length));
    return table.ReplaceTileData(position, record.data(), static_cast<int32_t>(record.size()));
}

} // namespace rtg
