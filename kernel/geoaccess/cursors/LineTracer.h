#pragma once
// The line tracer of the map data: the geometry between two nodes of a tile of an ".lv1" file,
// traced over its line records. A line record joins its first node (first point and start
// marker) and its last node (last point and end marker) and may be followed either way; the
// tracer takes the chain of fewest records from the start node to the end node and joins
// their points, each joint once, as grid coordinates (tile x 254 + offset) alternating x and y.
//
// TraceLine: 0, or -1 when the tile, its line records or a chain between the nodes is missing
// (the coordinates are then empty). The access must be accessed by the caller. Any thread,
// one call per reader.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <vector>

class CDataAccess;

int32_t TraceLine(CDataAccess& access, uint32_t tile, const XYNOffset& start, const XYNOffset& end,
                  std::vector<int32_t>& coordinates);
