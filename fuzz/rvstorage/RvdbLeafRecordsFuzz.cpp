// Reads arbitrary bytes as the records of a leaf block, one after the other, and asks each
// for its fields. Every read stays inside the input (ASan checks it).
#include "platform/com/OwnedVariant.h"
#include "rasterviewer/storage/RasterRecord.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The records are read from a heap copy of just the input's length, so that ASan notices a
    // read past the last byte.
    const std::vector<uint8_t> bytes(data, data + size);
    rasterviewer::RasterRecord record;
    size_t offset = 0;
    while (offset < bytes.size()) {
        // The record is told how many bytes are left and returns how many it took; the next one
        // starts right behind them. Zero or a negative count must end the loop, as the offset
        // would otherwise stand still or run backwards.
        const int32_t used = record.Deserialize(bytes.data() + offset,
                                                static_cast<int32_t>(bytes.size() - offset), 0);
        if (used <= 0) {
            break;
        }
        offset += static_cast<size_t>(used);
        OwnedVariant value;
        // The upper bound is included, so the index equal to kFieldCount is asked for too.
        for (int32_t field = 0; field <= rasterviewer::RasterRecord::kFieldCount; ++field) {
            record.GetColumnValue(field, value.Get());
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("CARTAVION_FUZZ_SEEDS");
    if (folder == nullptr) {
        return 0;
    }
    // Two records back to back make the loop advance by a real record length; the second brings
    // negative numbers and a longer name.
    std::vector<uint8_t> records = fixtures::RvdbRecord(7, 100, 200, 300, 50, "a.bmp");
    const std::vector<uint8_t> second = fixtures::RvdbRecord(255, -3, 4, 2, -1, "tile.png");
    records.insert(records.end(), second.begin(), second.end());
    std::ofstream(std::string(folder) + "/seed0", std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()),
               static_cast<std::streamsize>(records.size()));
    return 0;
}
