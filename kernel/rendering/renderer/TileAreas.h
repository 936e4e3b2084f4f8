#pragma once
// The area records of one map tile as the level renderer reads them for drawing, and the
// building block of a building tile.
//
// Area record: type byte (bits 5-7 area group, bits 0-4 area type), flag byte (bit 7 filled
// polygon, bits 1-6 point count, bit 0 extended header), [extended header: uint32 value and an
// option byte], [uint16 point count when the 6-bit count is 1], the points as byte pairs
// (tile-local x, y).
//
// Building tile: blocks of a type byte (bits 0-5 used), an unsigned variable-length payload size
// and the payload; the building block is the first block of type 0.
//
// Results: 0; geoerr::CannotReadBuffer (-1085) when a record or block runs past the tile data,
// which ends the tile (the records before it have been handed on). The tile bytes are borrowed:
// the records handed on point into them.
// Threads: plain functions.

#include "kernel/rendering/renderer/GeoObjectCollector.h"

#include <cstdint>
#include <functional>
#include <span>

// What ParseTileAreas copies into every record of a tile.
struct TileAreaContext {
    int32_t tileX = 0;
    int32_t tileY = 0;
    int32_t level = 1;
    uint8_t heightFlag = 0;
    uint8_t seaFlag = 0;
    int32_t drawingGroup = 0;
};

// The option bit of a building footprint stored among the areas.
constexpr uint8_t kAreaOptionBuilding = 0x04;

// Area types of line records that are drawn with the linear types (river, rail, borders).
uint8_t LinearAreaType(uint8_t areaType);

// Reads the records of [begin, end) and hands each to `onRecord` (the record is filled but not
// stored; points point into the tile).
int32_t ParseTileAreas(const uint8_t* begin, const uint8_t* end, const TileAreaContext& context,
                       const std::function<void(CAreaRecord&)>& onRecord);

// Finds the building block of a building tile; an empty span when there is none.
int32_t FindBuildingBlock(std::span<const uint8_t> tile, std::span<const uint8_t>& block);
