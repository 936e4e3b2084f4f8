// Toll flag records from arbitrary bytes: every entry position and the keys of the input are
// looked up; nothing may be read outside the record.

#include "routing/toll/TollFlagRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past its end is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    toll::CTollFlagReader reader;
    if (bytes.empty() || reader.SetRecord(bytes.data(), bytes.data() + bytes.size()) != 0) {
        return 0;
    }
    uint16_t count = 0;
    reader.GetEntryCount(count);
    toll::CTollFlagReader::Flags flags{};
    for (int32_t i = -1; i <= static_cast<int32_t>(count) + 1 && i < 70000; ++i) {
        reader.GetFlags(i, flags);
    }
    return 0;
}
