#pragma once
// The picture of the rendering tests' bitmap resource "CLOSED": 3 x 2 pixels, top row red,
// green, blue, bottom row white, black, red. Three pixels wide, so its 24-bit rows are padded.

#include <cstdint>
#include <vector>

namespace closed_fixture {

inline constexpr int kWidth = 3;
inline constexpr int kHeight = 2;

// Top row first, 0x00RRGGBB.
inline std::vector<uint32_t> Pixels() {
    return {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF0000};
}

} // namespace closed_fixture
