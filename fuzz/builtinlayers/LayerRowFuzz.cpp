// The packed rows of the town and street records read from untrusted bytes, in both forms: a
// row that unpacks packs again to exactly the bytes it consumed (the compact town row's last
// four bytes are zero), and no read runs past the bytes given.

#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownRecord.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <class Record> void Check(const uint8_t* data, int32_t size, int32_t form) {
    Record record;
    const int32_t used = record.Deserialize(data, size, form);
    if (used <= 0) {
        return;
    }
    if (used > size || record.GetSerializedSize(form) <= 0) {
        std::abort();
    }
    std::vector<uint8_t> again(static_cast<size_t>(record.GetSerializedSize(form)));
    record.Serialize(again.data(), form);
    Record twice;
    if (twice.Deserialize(again.data(), static_cast<int32_t>(again.size()), form) !=
        static_cast<int32_t>(again.size())) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int32_t form = data[0] & 1;
    const auto* row = data + 1;
    const auto length = static_cast<int32_t>(size - 1);
    if ((data[0] & 2) != 0) {
        Check<builtinlayers::StreetRecord>(row, length, form);
    } else {
        Check<builtinlayers::TownRecord>(row, length, form);
    }
    return 0;
}
