/*
 * Unpacks points from 32-bit words and measures rounded distances.
 */
#include "common/coord/Point.h"

#include <cmath>
#include <limits>

Point Point::FromPacked(uint32_t value) {
    // The int16_t casts restore the sign: a low half of 0xFFFF gives x = -1, not 65535.
    return {static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu)),
            static_cast<int16_t>(static_cast<uint16_t>(value >> 16))};
}

int32_t Point::DistanceTo(const Point& other) const {
    // Subtracting as doubles avoids 32-bit overflow.
    const double dx = static_cast<double>(x) - other.x;
    const double dy = static_cast<double>(y) - other.y;
    const double d = std::sqrt(dx * dx + dy * dy) + 0.5;
    // Two 32-bit points can lie further apart than a 32-bit distance reaches.
    if (d >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(d);
}
