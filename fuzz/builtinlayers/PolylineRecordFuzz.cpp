// The packed polyline record read from untrusted bytes: a record that unpacks packs again to
// exactly the bytes it consumed, and no read runs past the bytes given.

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
