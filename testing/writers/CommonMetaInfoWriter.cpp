#include "testing/writers/CommonMetaInfoWriter.h"

#include <cstddef>

namespace fixtures {

namespace {

void PutLE(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::vector<uint8_t> BuildCommonMetaInfo(const CommonMetaValues& meta) {
    std::vector<uint8_t> bytes(128, 0);
    PutLE(bytes, 0, static_cast<uint32_t>(meta.formatVersion));
    for (size_t i = 0; i < meta.values.size(); ++i) {
        PutLE(bytes, 4 + 4 * i, static_cast<uint32_t>(meta.values[i]));
    }
    PutLE(bytes, 44, meta.dataSetId);
    PutLE(bytes, 60, meta.left);
    PutLE(bytes, 64, meta.top);
    PutLE(bytes, 68, meta.right);
    PutLE(bytes, 72, meta.bottom);
    for (size_t i = 0; i < meta.flags.size(); ++i) {
        bytes[80 + i] = meta.flags[i];
    }
    return bytes;
}

} // namespace fixtures
