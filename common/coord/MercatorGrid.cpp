#include "common/coord/MercatorGrid.h"

namespace coord {
namespace {

// A double truncated toward zero into 32 bits, wrapping as the conversion of the unsigned
// result does; values outside the 64-bit range cannot arise from 32-bit inputs.
int32_t Truncate(double value) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

int32_t GridCoordinate(int32_t v) noexcept {
    const uint32_t shifted = static_cast<uint32_t>(v) + kMercatorHalfCircumference;
    return Truncate(static_cast<double>(shifted) / kGridToMercator + 0.5);
}

} // namespace

int32_t ScaleToMercatorOrigin(int32_t v) noexcept {
    // Truncation after adding 0.5 is the conversion's definition: a negative product is
    // rounded toward zero, not to the nearest value.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int64_t scaled = static_cast<int64_t>(static_cast<double>(v) * kGridToMercator + 0.5);
    return static_cast<int32_t>(static_cast<uint32_t>(scaled - kMercatorHalfCircumference));
}

void ScaleToMercatorOrigin(POINT& point) noexcept {
    point.x = ScaleToMercatorOrigin(point.x);
    point.y = ScaleToMercatorOrigin(point.y);
}

void ScaleRectToMercatorOrigin(GeoRect& rect) noexcept {
    rect.left = ScaleToMercatorOrigin(rect.left);
    rect.top = ScaleToMercatorOrigin(rect.top);
    rect.right = ScaleToMercatorOrigin(rect.right);
    rect.bottom = ScaleToMercatorOrigin(rect.bottom);
}

void MercatorToGrid(POINT& point) noexcept {
    if (static_cast<int64_t>(point.x) + kMercatorHalfCircumference < 0) {
        point.x = static_cast<int32_t>(static_cast<uint32_t>(point.x) + kMercatorCircumference);
    }
    point.x = GridCoordinate(point.x);
    point.y = GridCoordinate(point.y);
}

} // namespace coord
