// Identifier texts and sub-record tables from arbitrary bytes: a text that reads as valid
// must print back to the same identifier, and every sub-record found in a block must lie
// inside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UniqueGeoID id;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (id.FromString(text)) {
        UniqueGeoID again;
        if (!again.FromString(id.ToString()) || !(again == id)) {
            std::abort();
        }
    }
    if (size >= 1) {
        const int32_t count = data[0];
        const uint8_t* block = data + 1;
        const uint8_t* end = data + size;
        for (int32_t index = -1; index <= count; ++index) {
            const uint8_t* record = GetSubRecord(block, end, index, count);
            if (record != nullptr && (record < block || record > end)) {
                std::abort();
            }
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({"(2;65537;1;2;3)", "(65535;-2147483648;0;0;255)", "(2;;1;2;3)",
                      "\x03\x02\x05\x00\x01\x02\x03\x04\x05\x06\x07"});
    return 0;
}
