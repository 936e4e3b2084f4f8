#pragma once
// Writes small road-editor layer files for the readers' tests: the 48-byte head (the country
// table's offset at byte 10, validity start at byte 32, duration in minutes at byte 36), the
// country table {n, (uint16 country, uint32 block offset)}, country blocks (20 bytes of
// metadata starting with the marker 1234, the tile count, (uint32 tile, uint32 offset from the
// block) entries, tile blocks), tile blocks (3-byte descriptors of kind 0, 1 and 2 with the last
// flag on the last, then the element tables {n, (uint16 index, uint16 offset from the table)}
// and their lists). Lists are given without their end marker: attribute lists (segments,
// ferry connections) get 0xFF 0 0, short-code lists 0x1F 0. Tables are written in the order
// given, so a test that wants them sorted gives them sorted.

#include <cstdint>
#include <vector>

namespace fixtures {

struct REElement {
    uint16_t index = 0;
    std::vector<uint8_t> list; // entries without the end marker
};

struct RETile {
    uint32_t number = 0;
    std::vector<REElement> kind0;
    std::vector<REElement> segments;
    std::vector<REElement> ferries;
};

struct RECountry {
    uint16_t number = 0;
    std::vector<RETile> tiles;
};

struct RELayerFile {
    int32_t start = 0;
    int32_t minutes = 0;
    std::vector<RECountry> countries;
};

std::vector<uint8_t> RoadEditorLayerBytes(const RELayerFile& layer);

} // namespace fixtures
