#pragma once
// Cursor files (.cur) for the cursor tests: one image, a 32-bit colour picture with its
// 1-bit mask, in the layout the file format gives:
//
//   directory: reserved 0 (u16), type 2 (u16), image count (u16)
//   entry:     width (u8, 0 for 256), height (u8), colour count 0 (u8), reserved 0 (u8),
//              hot spot x (u16), hot spot y (u16), image bytes (u32), image offset (u32)
//   image:     40-byte bitmap header whose height counts colour rows and mask rows, the
//              colour rows bottom-up, then the mask rows (1 bit per pixel, rows of 4 bytes)

#include <cstdint>
#include <vector>

namespace fixtures {

// pixels: width * height values 0x00RRGGBB, top row first; the mask leaves them all opaque.
std::vector<uint8_t> WriteCursorFile(int width, int height, int hotspotX, int hotspotY,
                                     const std::vector<uint32_t>& pixels);

} // namespace fixtures
