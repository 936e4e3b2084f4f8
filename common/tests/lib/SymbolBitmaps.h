#pragma once
// The bitmap resources of the drawing helpers' test module, as pictures drawn in letters:
// "Pin" (6 x 4) with its high-resolution variant "Pin300" (18 x 12, the same picture at three
// times the resolution), and "Plain" (4 x 4) without a variant. 'm' is magenta, the
// transparent colour of the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace symbol_bitmaps {

inline const std::vector<std::string>& PinRows() {
    static const std::vector<std::string> rows = {
        "mmrrmm",
        "mrggrm",
        "mrggrm",
        "mmbbmm",
    };
    return rows;
}

inline const std::vector<std::string>& PlainRows() {
    static const std::vector<std::string> rows = {"rrgg", "rrgg", "bbkk", "bbkk"};
    return rows;
}

inline uint32_t Pixel(char letter) {
    switch (letter) {
    case 'r':
        return 0xC00000;
    case 'g':
        return 0x00A000;
    case 'b':
        return 0x000080;
    case 'k':
        return 0x000000;
    case 'm':
        return 0xFF00FF;
    default:
        return 0xFFFFFF;
    }
}

// Top-down 0x00RRGGBB pixels of the rows, each letter repeated `factor` times both ways.
inline std::vector<uint32_t> Pixels(const std::vector<std::string>& rows, int factor) {
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows) {
        for (int j = 0; j < factor; ++j) {
            for (char letter : row) {
                for (int i = 0; i < factor; ++i) {
                    pixels.push_back(Pixel(letter));
                }
            }
        }
    }
    return pixels;
}

} // namespace symbol_bitmaps
