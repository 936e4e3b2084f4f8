#pragma once
// The conversions between the raw grid unit of the map data and map units (Mercator metres
// around the Mercator origin, y growing upward).
//
// ScaleToMercatorOrigin: each coordinate v becomes trunc(v * kGridToMercator + 0.5) - 20015087,
// in double precision, truncated toward zero (so a negative product is not rounded half up).
// MercatorToGrid, its inverse: an x west of the date line (x + 20015087 < 0) is first moved one
// circumference east; then each coordinate becomes
// trunc(uint32(coordinate + 20015087) / kGridToMercator + 0.5). Results wrap as 32-bit values.
// Plain functions over values; any thread may call.

#include "common/coord/GeoRect.h"
#include "platform/base/Rect.h"

#include <cstdint>

namespace coord {

// Metres per grid unit.
inline constexpr double kGridToMercator = 4.809543;
// Half the circumference of the Mercator sphere (pi * 6371000 m), whole metres.
inline constexpr int32_t kMercatorHalfCircumference = 20015087;
// The whole circumference.
inline constexpr int32_t kMercatorCircumference = 2 * kMercatorHalfCircumference;

int32_t ScaleToMercatorOrigin(int32_t v) noexcept;
void ScaleToMercatorOrigin(POINT& point) noexcept;
// Both corners (left, top) and (right, bottom).
void ScaleRectToMercatorOrigin(GeoRect& rect) noexcept;

void MercatorToGrid(POINT& point) noexcept;

} // namespace coord
