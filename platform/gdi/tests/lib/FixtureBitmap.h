#pragma once
// The picture of the test module's bitmap resource "Fixture", one letter per pixel:
// k black, w white, r red, g green, b blue. Five pixels wide, so its 24-bit rows are padded.

#include <cstdint>
#include <string_view>
#include <vector>

namespace gdi_fixture {

inline constexpr std::string_view kRows[] = {"rgbkw", "wkbgr", "kkwww"};
inline constexpr int kWidth = 5;
inline constexpr int kHeight = 3;

// 0x00RRGGBB of a letter.
inline uint32_t Pixel(char letter) {
    switch (letter) {
    case 'w':
        return 0xFFFFFF;
    case 'r':
        return 0xFF0000;
    case 'g':
        return 0x00FF00;
    case 'b':
        return 0x0000FF;
    default:
        return 0;
    }
}

inline std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> pixels;
    for (std::string_view row : kRows) {
        for (char letter : row) {
            pixels.push_back(Pixel(letter));
        }
    }
    return pixels;
}

} // namespace gdi_fixture
