#include "routing/emissions/RouteListResponse.h"

#include <cmath>

namespace routing {

RouteListPoint BriskUnitsToMercator(const RouteListPoint& point) {
    auto convert = [](int32_t v) {
        return static_cast<int32_t>(std::llround(v * kBriskUnitFactor) - kBriskUnitOffset);
    };
    return {convert(point.x), convert(point.y)};
}

RouteListPoint MercatorToBriskUnits(double x, double y) {
    const double offset = static_cast<double>(kBriskUnitOffset);
    if (x + offset < 0) {
        x += 2 * offset;
    }
    return {static_cast<int32_t>(std::llround((x + offset) / kBriskUnitFactor)),
            static_cast<int32_t>(std::llround((y + offset) / kBriskUnitFactor))};
}

} // namespace routing
