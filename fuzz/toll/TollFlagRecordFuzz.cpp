// Toll flag records from arbitrary bytes: the entry positions at both ends of the record and
// just outside it, and keys taken from its first bytes, are looked up; nothing may be read
// outside the record.

#include "fuzz/FuzzSeeds.h"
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
    // The first and the last 64 positions and the ones just outside: each lookup walks the
    // record from its start, so every position of a long record would cost its square.
    const int32_t last = static_cast<int32_t>(count) + 1;
    for (int32_t i = -1; i <= last; ++i) {
        if (i == 64 && last - 64 > i) {
            i = last - 64;
        }
        reader.GetFlags(i, flags);
    }
    // Keys that the record may hold: the 16-bit values at its first 48 byte positions.
    for (size_t at = 0; at + 1 < bytes.size() && at < 48; ++at) {
        reader.GetFlags(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8), flags);
    }
    return 0;
}

// The header (bits 4-5: the layout), the count, then the entries: flag bytes by position, and
// keyed entries {key, flags}.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x00\x04\x00\x01\x02\x7F\x40",
        "\x10\x03\x00\x31\x00\x05\x2B\x00\x41\xFF\xFF\x7F",
        "\x10\x09\x00\x31\x00",
    });
    return 0;
}
