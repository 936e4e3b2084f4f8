// Building records from damaged bytes: the input holds an attribute-encoding block, a
// model-record block and a tile payload, their lengths chosen by the first two bytes. The
// blocks are decoded and written again, and every building of the payload is read. Nothing may
// be read outside the input (the sanitizers watch).

#include "kernel/geoaccess/BdgRecords.h"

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
