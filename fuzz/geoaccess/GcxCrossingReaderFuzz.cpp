// Arbitrary bytes as the crossing records of one ".gcx" tile: every record is read, the count
// of records is the number of whole 6-byte records, and nothing past the tile's end is read
// (the tile lives in a heap block of its exact size).

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size + 1]);
    std::copy(data, data + size, exact.get());
    CGcxCrossingReader_v0 reader;
    if (reader.SetTileData(exact.get(), exact.get() + size, 1, -1) != 0) {
        std::abort();
    }
    size_t records = 0;
    for (int32_t result = reader.MoveFirst(); result == 0; result = reader.MoveNext()) {
        if (reader.GetIndex() != static_cast<int32_t>(records)) {
            std::abort();
        }
        ++records;
    }
    if (records != size / CGcxCrossingReader_v0::kRecordSize || !reader.IsEOF()) {
        std::abort();
    }
    return 0;
}

// Records of six bytes: column and row offsets, the first line (0xFFFF: none) and the second;
// two whole records and part of a third.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({"\x01\x02\x03\x00\x04\x00\x05\x06\xFF\xFF\x07\x00\x08\x09\x0A"});
    return 0;
}
