#pragma once
// Writes pictures as packed DIBs and BMP files, field by field: for drawing fixtures, bitmap
// resources of test modules and pictures kept for a reader to look at.
//
// Pixels are given top-down as 0x00RRGGBB values, width * height of them; rows are written
// bottom-up (positive height) and padded to 4 bytes, with 2953 pixels per metre (75 per inch).

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A 40-byte header and the rows, at 24 or 32 bits per pixel (no colour table).
std::vector<uint8_t> PackedDibBytes(int width, int height, const std::vector<uint32_t>& pixels,
                                    int bitsPerPixel);
// The 14-byte file header "BM", file size, 0, offset of the rows, then the packed DIB.
std::vector<uint8_t> BmpFileBytes(int width, int height, const std::vector<uint32_t>& pixels,
                                  int bitsPerPixel);
bool WriteBmpFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels, int bitsPerPixel);

} // namespace fixtures
