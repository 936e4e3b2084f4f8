#pragma once
// A rectangle of map coordinates with y growing upward: left <= right and bottom <= top once
// it holds a point. The empty accumulator has each side beyond every point, so extending it
// by the first point makes the rectangle of that point alone. A plain value.

#include <cstdint>
#include <limits>

struct GeoRect {
    int32_t left = std::numeric_limits<int32_t>::max();
    int32_t top = std::numeric_limits<int32_t>::min();
    int32_t right = std::numeric_limits<int32_t>::min();
    int32_t bottom = std::numeric_limits<int32_t>::max();

    // The empty accumulator {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}.
    void SetEmpty() noexcept { *this = GeoRect{}; }
    // True while no point has extended the rectangle (left > right or bottom > top).
    bool IsEmpty() const noexcept { return left > right || bottom > top; }
    // Lowers left and bottom, raises right and top, to include the point.
    void ExtendByPoint(int32_t x, int32_t y) noexcept {
        if (x < left) {
            left = x;
        }
        if (x > right) {
            right = x;
        }
        if (y < bottom) {
            bottom = y;
        }
        if (y > top) {
            top = y;
        }
    }

    bool operator==(const GeoRect&) const = default;
};
