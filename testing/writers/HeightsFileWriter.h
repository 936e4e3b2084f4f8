#pragma once
// Writes terrain heights files ("heights.bin") for tests from a list of tiles: the 56-byte
// header (version bytes 1 and 0, the region code, tile count, data offset and index offset),
// the tile index ascending by key and the tiles (base height, grid type, samples row by row).
// A pad byte at the data offset keeps every tile offset above 0.

#include <cstdint>
#include <string>
#include <vector>

#include "routing/emissions/RouteListResponse.h"

namespace fixtures {

struct HeightsTile {
    uint32_t column = 0;
    uint32_t row = 0;
    int32_t baseHeight = 0;
    uint8_t gridType = 0;
    std::vector<uint16_t> samples; // n × n values; one byte each for grid types 0, 1, 2, 4
};

struct HeightsFileLayout {
    std::string region = "EU7";
    uint8_t byte10 = 1;
    uint8_t byte11 = 0;
    std::vector<HeightsTile> tiles;
};

std::vector<uint8_t> HeightsHeaderBytes(const HeightsFileLayout& layout, uint32_t count,
                                        uint32_t dataOffset, uint32_t indexOffset);
std::vector<uint8_t> HeightsTileBytes(const HeightsTile& tile);
std::vector<uint8_t> HeightsBytes(const HeightsFileLayout& layout);
bool WriteHeightsFile(const std::string& path, const HeightsFileLayout& layout);

// A point in routing units at cell (i, k) of a tile of the European region (the tile centre
// by default).
routing::RouteListPoint PointInTile(uint32_t column, uint32_t row, int32_t i = 125,
                                    int32_t k = 125);

} // namespace fixtures
