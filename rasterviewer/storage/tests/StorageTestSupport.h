/*
 * Gives tests direct access to stored bytes, with integers held lowest byte first.
 */
#pragma once
// Shared helpers of the raster storage tests: reading a file's bytes back and patching them.

#include "platform/base/WholeFile.h"
#include "testing/writers/FixtureBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rasterviewer::testsupport {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    const platform::base::WholeFile file = platform::base::ReadWholeFile(path);
    return {file.bytes.begin(), file.bytes.end()};
}

// Overwrites four bytes in place and never grows the vector, so offset + 4 must not exceed its
// size; 5 becomes 05 00 00 00.
inline void PatchInt(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

inline int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Widening before the shift keeps the top byte out of a signed int's sign bit.
        v |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

} // namespace rasterviewer::testsupport
