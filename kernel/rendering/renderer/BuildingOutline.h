#pragma once
// The geometry rules of building drawing: which edges of a building outline are drawn.
// Building points are tile-local in 1/256 map units: a tile spans 0 to kBuildingTileSpan on
// each axis (the far border reads as -512 when taken as a signed 16-bit value).
//
// Threads: plain functions.

#include "kernel/geoaccess/records/BdgRecords.h"

#include <cstdint>
#include <vector>

constexpr int32_t kBuildingTileSpan = 254 * 256;
// The area priority whose band draws the buildings.
constexpr int32_t kBuildingPriority = 80;

// The polylines that draw a building's outline. Fewer than three points draw nothing. A
// building cut at a tile border is closed into a ring and loses the edges that lie on the tile
// border (the cut), leaving the runs of its real edges; any other outline is one open line.
std::vector<std::vector<BdgPoint>> BuildingOutlineRuns(std::vector<BdgPoint> points, bool tileCut);
