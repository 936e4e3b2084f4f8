#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The data block of one ".lv1" tile: two uint16 offsets from the block start, the start of the
// line records and the start of the point records; area records lie from byte 4 up to the
// line records, line records up to the point records, point records up to the block's end.
// Each reader is bound to its own range, so a walk past the last line never decodes point
// records as lines.
//
// SplitLv1TileBlock: 0, or geoerr::BadTileData when the block is shorter than its 4-byte head or
// the two offsets do not lie in order inside it (4 <= lines <= points <= size); the ranges are then
// empty. The block is borrowed; the ranges point into it. Pure; any thread.

#include <cstdint>

struct Lv1TileRanges {
    const uint8_t* areas = nullptr;
    const uint8_t* areasEnd = nullptr;
    const uint8_t* lines = nullptr;
    const uint8_t* linesEnd = nullptr;
    const uint8_t* points = nullptr;
    const uint8_t* pointsEnd = nullptr;
};

int32_t SplitLv1TileBlock(const uint8_t* begin, const uint8_t* end, Lv1TileRanges& ranges);
