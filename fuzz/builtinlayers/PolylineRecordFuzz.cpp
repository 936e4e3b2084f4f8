// The packed polyline record read from untrusted bytes: a record that unpacks packs again to
// exactly the bytes it consumed, and no read runs past the bytes given.

#include "fuzz/FuzzSeeds.h"
#include "kernel/layers/builtin/polyline/PolylineRecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto limit = static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size);
    builtinlayers::PolylineRecord record;
    const int32_t used = record.Deserialize(data, limit, 0);
    if (used <= 0) {
        return 0;
    }
    if (used > limit || record.GetSerializedSize(0) != used) {
        std::abort();
    }
    std::vector<uint8_t> again(static_cast<size_t>(used));
    record.Serialize(again.data(), 0);
    if (std::memcmp(again.data(), data, again.size()) != 0) {
        std::abort();
    }
    return 0;
}

// Records as the layer writes them: a named line of three points, and a point without a name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<fuzzseeds::Seed> seeds;
    for (const bool named : {true, false}) {
        builtinlayers::PolylineRecord record;
        if (named) {
            record.SetName("B 27 Stra\xC3\x9F"
                           "e");
            record.SetOutline({{0, 0}, {10, 5}, {20, -3}});
            record.m_category = 2;
            record.m_type = 1;
        } else {
            record.SetOutline({{-7, 9}});
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSerializedSize(0)));
        record.Serialize(bytes.data(), 0);
        seeds.emplace_back(bytes);
    }
    fuzzseeds::Write({seeds[0], seeds[1]});
    return 0;
}
