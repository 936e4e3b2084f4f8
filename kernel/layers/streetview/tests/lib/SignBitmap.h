#pragma once
// The picture of every sign resource of the street view tests: 4 x 3 pixels.

#include <cstdint>
#include <vector>

namespace sign_fixture {

inline constexpr int kWidth = 4;
inline constexpr int kHeight = 3;

// Top row first, 0x00RRGGBB.
inline std::vector<uint32_t> Pixels() {
    return {0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0x000000,
            0x000000, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF};
}

} // namespace sign_fixture
