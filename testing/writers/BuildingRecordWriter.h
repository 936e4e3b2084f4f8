#pragma once
// Writes the building records of one tile payload for tests (the system writes the attribute
// encodings and model records itself, never the buildings). The same payload serves both
// building data classes. A record:
//
//     model byte, value list (head byte: number, bit 7 on the last item; value in its mode;
//     0x80 alone for none), shape byte (count, or 63 and the count as an unsigned
//     variable-length integer from 63 points on; form in bits 6-7), base x and y (uint16),
//     the points' offsets in the form, the base height, the heights as given.
//
// A record of model 0 without own values, form 1, base (10, 20), one point offset (1, 2), base
// height 5 and one height 3 gives 00 80 41 0A 00 14 00 01 02 05 03.
//
// Value modes written: 1 (one byte), 2 (uint16), 4 (int32) and 18 (unsigned variable-length).

#include <cstdint>
#include <utility>
#include <vector>

namespace fixtures {

struct BuildingValue {
    uint8_t number = 0;
    int32_t value = 0;
    uint8_t mode = 4;
};

struct BuildingRecord {
    uint8_t model = 0;
    std::vector<BuildingValue> values;
    uint8_t form = 3;
    uint16_t baseX = 0;
    uint16_t baseY = 0;
    std::vector<std::pair<uint16_t, uint16_t>> offsets; // one per point (forms 1 to 3)
    uint32_t count = 0;                                 // the point count of form 0
    uint32_t baseHeight = 0;
    std::vector<uint32_t> heights; // written as given: none when attribute 2 is set
};

std::vector<uint8_t> BuildBuildingRecords(const std::vector<BuildingRecord>& records);
// A building tile as the map stores it: one block of type 0 (the building block) whose size
// (an unsigned variable-length integer) is followed by the records.
std::vector<uint8_t> BuildBuildingTile(const std::vector<BuildingRecord>& records);
// One value list as the records and the model-record block hold it.
void AppendBuildingValues(std::vector<uint8_t>& bytes, const std::vector<BuildingValue>& values);

} // namespace fixtures
