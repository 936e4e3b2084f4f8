#pragma once

#include <cstdint>

// An integer point of map or pixel units, as the platform's point. A plain value: any thread
// may use its own copies.
struct Point {
    int32_t x = 0;
    int32_t y = 0;

    // x from the low 16 bits and y from the high 16 bits, each as a signed number (the
    // packing of mouse-message coordinates).
    static Point FromPacked(uint32_t value);

    // The Euclidean distance, computed in double precision and rounded half away from zero
    // (saturating at the 32-bit limit).
    int32_t DistanceTo(const Point& other) const;
};
