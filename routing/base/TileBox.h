#pragma once
// TileBox: the bounding box, in tile indices, of a set of tiles or waypoints. The route search
// grows one around the waypoints of a request to bound its tables and tile work.
//
// Four signed 16-bit fields in this order: first minimum, first maximum, second minimum,
// second maximum. The empty box has both minima 32767 and both maxima -32767 (not -32768), so
// that the first Extend sets each range to the one value given. A plain value; nothing fails.

#include <algorithm>
#include <cstdint>

namespace rtg {

class TileBox {
public:
    static constexpr int16_t kEmptyMinimum = 32767;
    static constexpr int16_t kEmptyMaximum = -32767;

    constexpr TileBox() noexcept = default;

    constexpr void Reset() noexcept { *this = TileBox(); }

    constexpr void Extend(int16_t first, int16_t second) noexcept {
        m_FirstMin = std::min(m_FirstMin, first);
        m_FirstMax = std::max(m_FirstMax, first);
        m_SecondMin = std::min(m_SecondMin, second);
        m_SecondMax = std::max(m_SecondMax, second);
    }

    // A tile number (the 32-bit value of a tile id) holds the first index in its high half and
    // the second in its low half.
    constexpr void ExtendByTile(uint32_t tileNumber) noexcept {
        Extend(static_cast<int16_t>(tileNumber >> 16), static_cast<int16_t>(tileNumber & 0xFFFF));
    }

    constexpr bool operator!=(const TileBox& other) const noexcept {
        return m_FirstMin != other.m_FirstMin || m_FirstMax != other.m_FirstMax ||
               m_SecondMin != other.m_SecondMin || m_SecondMax != other.m_SecondMax;
    }

    constexpr int16_t FirstMin() const noexcept { return m_FirstMin; }
    constexpr int16_t FirstMax() const noexcept { return m_FirstMax; }
    constexpr int16_t SecondMin() const noexcept { return m_SecondMin; }
    constexpr int16_t SecondMax() const noexcept { return m_SecondMax; }

private:
    int16_t m_FirstMin = kEmptyMinimum;
    int16_t m_FirstMax = kEmptyMaximum;
    int16_t m_SecondMin = kEmptyMinimum;
    int16_t m_SecondMax = kEmptyMaximum;
};

} // namespace rtg
