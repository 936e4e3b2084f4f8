#pragma once
// Bounds-checked little-endian loads from a borrowed byte range, header-only so that the
// readers of hot record loops inline them. A load whose bytes do not all lie inside the range
// reads nothing: Load16/Load32 answer false and leave the value as it was, Read16/Read32 give 0
// (for fields a size check has already covered, where 0 is never seen in practice). Offsets
// near SIZE_MAX do not wrap. The bytes are never written; every call is thread-safe.

#include <cstddef>
#include <cstdint>
#include <span>

namespace littleendian {

// Whether width bytes from offset lie inside a range of size bytes.
constexpr bool Fits(size_t size, size_t offset, size_t width) noexcept {
    return offset <= size && size - offset >= width;
}

[[nodiscard]] inline bool Load16(std::span<const uint8_t> range, size_t offset,
                                 uint16_t& value) noexcept {
    if (!Fits(range.size(), offset, 2)) {
        return false;
    }
    const uint8_t* p = range.data() + offset;
    value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
}

[[nodiscard]] inline bool Load32(std::span<const uint8_t> range, size_t offset,
                                 uint32_t& value) noexcept {
    if (!Fits(range.size(), offset, 4)) {
        return false;
    }
    const uint8_t* p = range.data() + offset;
    value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return true;
}

inline uint16_t Read16(std::span<const uint8_t> range, size_t offset) noexcept {
    uint16_t value = 0;
    if (!Load16(range, offset, value)) {
        return 0;
    }
    return value;
}

inline uint32_t Read32(std::span<const uint8_t> range, size_t offset) noexcept {
    uint32_t value = 0;
    if (!Load32(range, offset, value)) {
        return 0;
    }
    return value;
}

} // namespace littleendian
