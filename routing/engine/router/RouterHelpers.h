#pragma once
// Small helpers of the routing commands that other parts of the module use as well.

#include "common/bstr/ExtBSTR.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace rtg {

// Code pages of MultiByteText.
inline constexpr uint32_t kCodePageUtf8 = 65001;
inline constexpr uint32_t kCodePageWestern = 1252;

// A multibyte text as an ExtBSTR: UTF-8 (invalid bytes become U+FFFD) or code page 1252; any
// other code page gives the null text.
ExtBSTR MultiByteText(std::string_view text, uint32_t codePage);

// The middle point of a point list: the point n / 2 of an odd count, the mean of the points
// n / 2 - 1 and n / 2 of an even one (each coordinate (a + b) / 2, truncated towards zero).
// An empty list leaves out as it was.
void MiddlePoint(const std::vector<POINT>& points, POINT& out);

// The rectangle around the points; the empty rectangle (left 2147483647, top -2147483648,
// right -2147483648, bottom 2147483647) for no points. Top is the largest y.
RECT BoundingRectangle(const std::vector<POINT>& points);

} // namespace rtg
