#pragma once
// The seven small pictures the renderer draws its on-map controls with: 17 x 17 pixel, 24-bit
// BMP files (light grey 153,153,153 with white drawing), in this order: a plus sign, a minus
// sign, a cross of four arrows, a rectangle with a small rectangle in its lower left corner,
// two diagonal arrows, a scale bar, and the plus sign again.

#include <cstdint>
#include <vector>

namespace builtinimages {

constexpr int kSize = 17;
constexpr int kCount = 7;

// The BMP file bytes of each picture.
std::vector<std::vector<uint8_t>> Make();

} // namespace builtinimages
