#pragma once
// Unaligned little-endian int32 access to the raster database's byte buffers. The caller
// guarantees four bytes at the address.

#include <cstdint>
#include <cstring>

namespace rasterviewer {

inline int32_t ReadLE32(const uint8_t* p) noexcept {
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

inline void WriteLE32(uint8_t* p, int32_t value) noexcept {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace rasterviewer
