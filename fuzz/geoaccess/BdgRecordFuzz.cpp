// Building records from damaged bytes: the input holds an attribute-encoding block, a
// model-record block and a tile payload, their lengths chosen by the first two bytes. The
// blocks are decoded and written again, and every building of the payload is read. Nothing may
// be read outside the input (the sanitizers watch).

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/records/BdgRecords.h"
#include "testing/writers/BuildingRecordWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t* const end = data + size;
    const uint8_t* encodingsEnd = std::min(end, data + 2 + data[0]);
    const uint8_t* modelsEnd = std::min(end, encodingsEnd + data[1]);
    BdgAttributeEncodings encodings;
    encodings.Decode(data + 2, encodingsEnd);
    BdgModelRecords models(&encodings);
    models.Decode(encodingsEnd, modelsEnd);
    for (auto serialise : {0, 1}) {
        int32_t needed = 0;
        if (serialise == 0) {
            encodings.Serialise(nullptr, nullptr, needed);
        } else {
            models.Serialise(nullptr, nullptr, needed);
        }
        std::vector<uint8_t> buffer(static_cast<size_t>(needed > 0 ? needed : 0));
        if (serialise == 0) {
            encodings.Serialise(buffer.data(), buffer.data() + buffer.size(), needed);
        } else {
            models.Serialise(buffer.data(), buffer.data() + buffer.size(), needed);
        }
    }
    CBdgRecordReader_v0 reader(nullptr, &models, &encodings);
    int32_t result = reader.SetTileData(modelsEnd, end);
    for (int32_t records = 0; result == 0 && !reader.IsEOF() && records < 100000; ++records) {
        std::vector<BdgPoint> outline;
        reader.GetOutline(outline);
        uint8_t border = 0;
        reader.GetBorderFlag(border);
        result = reader.ReadNext();
    }
    return 0;
}

// Empty attribute-encoding and model blocks, then a payload as the tests' writer writes it: a
// building of form 1 and one of form 3 with values of each mode.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixtures::BuildingRecord small;
    small.form = 1;
    small.baseX = 10;
    small.baseY = 20;
    small.offsets = {{1, 2}};
    small.baseHeight = 5;
    small.heights = {3};
    fixtures::BuildingRecord valued;
    valued.model = 1;
    valued.values = {{1, 7, 1}, {3, 300, 2}, {4, -5, 4}, {5, 1000, 18}};
    valued.baseX = 100;
    valued.baseY = 200;
    valued.offsets = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    valued.baseHeight = 12;
    valued.heights = {4, 4, 4, 4};
    std::vector<uint8_t> bytes = {0, 0};
    const std::vector<uint8_t> payload = fixtures::BuildBuildingRecords({small, valued});
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    fuzzseeds::Write({bytes});
    return 0;
}
