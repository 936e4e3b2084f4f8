// The routing module's packed tile records read from arbitrary bytes: the extra speed limit
// table, the keyed main-node table, banned-turn flags and rows and nibble writes. Counts and
// offsets that claim more than the record holds must find nothing, never read or write past
// the record (ASan).

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/lister/PackedRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> record(data, data + size);
    namespace packed = rtg::packed;
    for (uint32_t i = 0; i < 64; ++i) {
        packed::ExtraSpeedLimit limit;
        packed::ReadExtraSpeedLimit(record, i, limit);
    }
    for (uint16_t key = 0; key < 16; ++key) {
        const auto entry = packed::FindMainNode(record, key);
        if (entry && entry->items.size() != size_t{entry->count} * 3) {
            std::abort();
        }
    }
    packed::BannedTurnFlags flags;
    packed::BannedTurnFlags::Read(record, size / 2, flags);
    packed::BannedTurnRelation relation;
    packed::BannedTurnRelation::Read(record, relation);
    std::vector<uint8_t> writable = record;
    for (uint32_t i = 0; i < 32; ++i) {
        packed::WriteNibble(writable, i, static_cast<uint8_t>(i));
    }
    return 0;
}

// An extra speed limit table (one entry, one record of each type), a keyed main-node table of
// one entry, and a record whose nibble offset points into it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x01\x01\x01\x05\x00\x00\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\x01\x02\x03",
        "\x01\x00\x03\x00\x02\x11\x12\x13\x21\x22\x23\x31\x32\x33",
        "\x00\x00\x00\x05\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
        "\xFF\xFF\xFF\xFF\xFF",
    });
    return 0;
}
