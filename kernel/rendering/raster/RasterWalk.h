#pragma once
// Walks shared by the raster core's primitives (internal to kernel/rendering).

#include <cstdint>

namespace rasterwalk {

// Products of two 32-bit spans and a 32-bit count need more than 64 bits.
__extension__ using Int128 = __int128;

// The midpoint circle of radius r (decision 1 - r; negative: += 2i + 3, else += 2(i - j) + 5
// and j shrinks), reported as rows: emit(offset, halfWidth) once for each row offset 0 ... r,
// halfWidth being the largest column offset the circle reaches on that row. Nothing for r < 0.
template <typename Emit> void CircleRows(int64_t r, Emit&& emit) {
    int64_t i = 0;
    int64_t j = r;
    int64_t d = 1 - r;
    while (i <= j) {
        emit(i, j);
        if (d < 0) {
            d += 2 * i + 3;
        } else {
            if (j > i) {
                emit(j, i);
            }
            d += 2 * (i - j) + 5;
            --j;
        }
        ++i;
    }
}

} // namespace rasterwalk
