#pragma once
// Writes the common meta information section (section 17 of the map data files, 128 bytes)
// for tests with the values the system's own Create cannot set: the data-set id (the country
// code), the tile rectangle and the flag bytes. Layout as the reader takes it: int32 format
// version at 0, eight int32 creation values at 4, the data-set id as uint32 at 44, the tile
// rectangle (left, top, right, bottom) as four uint32 at 60, the eight flag bytes at 80 (the
// country's green-zone byte is flag 6, at 86); everything else 0.
//
//     BuildCommonMetaInfo({.dataSetId = 49, .left = 10, .top = 21, .right = 11, .bottom = 20})

#include <array>
#include <cstdint>
#include <vector>

namespace fixtures {

struct CommonMetaValues {
    int32_t formatVersion = 1;
    std::array<int32_t, 8> values{};
    uint16_t dataSetId = 0;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
    std::array<uint8_t, 8> flags{};
};

std::vector<uint8_t> BuildCommonMetaInfo(const CommonMetaValues& meta);

} // namespace fixtures
