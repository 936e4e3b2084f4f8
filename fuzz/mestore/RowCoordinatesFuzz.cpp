// A layer database row's point count and point list as the map editor model hands an object
// to its host: the first four bytes the row's NumberOfPoints, the rest the list's text. The
// coordinates come in pairs, never more than the text has numbers for.
#include "fuzz/FuzzSeeds.h"
#include "mapeditor/store/MEModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    int32_t count = 0;
    std::memcpy(&count, data, sizeof count);
    std::u16string text;
    for (size_t i = 4; i < size; ++i) {
        text.push_back(static_cast<char16_t>(data[i]));
    }
    const std::vector<int32_t> coordinates = mestore::RowCoordinates(text, count);
    const size_t fields = text.empty() ? 0 : std::count(text.begin(), text.end(), u',') + 1;
    if (coordinates.size() % 2 != 0 || coordinates.size() > std::max<size_t>(fields + 1, 2) ||
        coordinates.size() / 2 > static_cast<size_t>(std::max(count, 0))) {
        __builtin_trap();
    }
    return 0;
}

// The point count (32 bits), then the list.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x03\x00\x00\x00"
        "10,20,30,40,50,60",
        "\x02\x00\x00\x00"
        " -5 , 7,,8",
        "\xFF\xFF\xFF\xFF"
        "1,2",
    });
    return 0;
}
