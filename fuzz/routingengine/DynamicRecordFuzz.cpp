// The travel-time model's reading of a tile's ".glx" record: the input is the record, and every
// link index up to the largest 12-bit count is looked up. A count that claims more entries than
// the record holds must be cut to the entries present, never read past the record (ASan).

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/search/TravelTimeModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's bytes, so a read past them is caught.
    const std::vector<uint8_t> record(data, data + size);
    const uint8_t* begin = record.data();
    const uint8_t* end = begin + record.size();
    uint32_t previous = 0;
    for (uint32_t link = 0; link <= 0x0FFF; ++link) {
        uint32_t value = 0;
        uint32_t count = 0;
        const bool found = rtg::TravelTimeModel::ReadDynamicEntry(
            begin, end, static_cast<uint16_t>(link), value, count);
        if (found != (link < count) || (link > 0 && count != previous) ||
            (size >= 2 && 2 + 4 * static_cast<size_t>(count) > size)) {
            std::abort();
        }
        previous = count;
    }
    return 0;
}

// The 12-bit count, then one 32-bit value per link: three links, and a count beyond the values.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x03\x00\x0A\x00\x00\x00\x14\x00\x00\x00\x1E\x00\x00\x00",
        "\xFF\x0F\x01\x02\x03\x04\x05\x06",
    });
    return 0;
}
