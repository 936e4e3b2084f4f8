#pragma once
// The built-in woodland pattern of the area settings: the Base64 text (one line, 3,784
// characters) of a 32 x 29 BMP image at 24 bits per pixel. Static text; any thread.

#include <cstdint>
#include <span>

const char* WoodlandPatternBase64() noexcept;
// The BMP file bytes of that text, decoded at the first call and kept; any thread.
std::span<const uint8_t> WoodlandPatternBmp();
