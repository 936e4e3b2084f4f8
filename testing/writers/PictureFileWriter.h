#pragma once
// Writes GIF and JPEG files straight through giflib and libjpeg, for tests that check the
// system's own picture loading against files it did not write itself.
//
// Pixels are top-down rows of 0x00RRGGBB values, width * height of them. GIF takes at most
// 256 distinct colours (a palette of 256 entries, unused ones black); JPEG is written at the
// given quality with 4:2:0 sampling. Both return false, removing a half-written file, when
// the size does not match the pixels, there are too many colours or the file cannot be
// written.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

bool WriteGifFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels);
bool WriteJpegFile(const std::string& path, int width, int height,
                   const std::vector<uint32_t>& pixels, int quality);

} // namespace fixtures
