#pragma once
// Rewrites the record of one tile in a routing data file's tile table: the record is stored
// with its length prefix, in place when the size is unchanged, else with the data behind it
// moved and the tile offsets, page entries and free-space list shifted by the difference.
//
// Results: 0; -1021 a position outside the table; -1000 a record end before its begin;
// -1015 a record longer than 65536 bytes; -1014 a reserved data area that cannot hold the
// grown data; the table's codes of a failed write.

#include <cstdint>

class TileSetBase;

namespace rtg {

int32_t ReplaceSection(TileSetBase& table, int32_t position, const uint8_t* begin,
                       const uint8_t* end);

} // namespace rtg
