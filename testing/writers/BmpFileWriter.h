#pragma once
// Writes BMP file images for the pattern reader's tests and fuzz seeds (the system reads BMP
// pattern files but never writes them). Layout, little-endian: a 14-byte file header ("BM",
// file size, two reserved 16-bit zeros, offset of the pixel data), then a 40-byte info header
// (size 40, width and height as 32-bit values, planes 1, bit count, compression 0, image size,
// pixels per metre across and down, colours used 0, important 0) or a 12-byte core header
// (size 12, width and height as 16-bit values, planes 1, bit count), then the pixel rows bottom
// row first, three bytes blue, green, red per pixel, each row padded to a multiple of 4 bytes.

#include <cstdint>
#include <vector>

namespace fixtures {

struct BmpDescription {
    int32_t width = 0;
    int32_t height = 0;
    // width * height colours 0x00RRGGBB, top row first as the image is seen.
    std::vector<uint32_t> pixels;
    uint32_t infoHeaderSize = 40; // 40 or 12
    int32_t pixelsPerMetre = 3780;
};

std::vector<uint8_t> WriteBmp24(const BmpDescription& image);

} // namespace fixtures
