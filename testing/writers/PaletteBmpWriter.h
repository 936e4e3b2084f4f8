#pragma once
// Writes BMP files with a colour table (1, 4 or 8 bits per pixel) for the imaging kit's and
// the bitmap loader's tests; the system reads such files but writes only 24-bit ones.
// Layout, little-endian: the 14-byte file header ("BM", file size, 0, 0, offset of the rows),
// a 40-byte info header (size 40, width, height - negative for top-down rows -, planes 1, bit
// count, compression 0, image size, 2953 pixels per metre twice, colours used, 0), the
// colour table as blue, green, red, 0 per entry, then the rows padded to 4 bytes, pixels
// packed from the high bits of each byte.

#include <cstdint>
#include <vector>

namespace fixtures {

struct PaletteBmp {
    int32_t width = 0;
    int32_t height = 0;
    int bitsPerPixel = 8;          // 1, 4 or 8
    std::vector<uint32_t> palette; // 0x00RRGGBB
    std::vector<uint8_t> indices;  // width * height, top row first
    bool topDown = false;
};

std::vector<uint8_t> WritePaletteBmp(const PaletteBmp& image);

} // namespace fixtures
