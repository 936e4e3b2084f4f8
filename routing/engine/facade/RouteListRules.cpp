/*
 * Maps engine codes to route-list codes through switches and thresholds that depend on their
 * arguments alone. The time penalty takes two steps: ExceptionTimeFactor multiplies up a factor
 * over neighbouring links, and ExceptionScaledTime applies such a factor to a time. Both saturate
 * instead of wrapping.
 */
#include "routing/engine/facade/RouteListRules.h"

#include "platform/com/Hresult.h"
#include "routing/base/RtgException.h"
#include "routing/engine/MercatorToBriskUnits.h"

#include <algorithm>
#include <limits>

namespace rtg::routelist {

SegmentTypes SegmentTypesOf(int32_t networkClass, int32_t speedClass, uint32_t flags) {
    // Integer division reduces the speed class to a small step on top of the class's base: speed
    // class 7 gives 21 / 8 = 2, so network class 2 gets road type 7.
    const int32_t d = speedClass * 3 / 8;
    SegmentTypes types;
    switch (networkClass) {
    case 0:
        types = {1, d};
        break;
    case 1:
        types = {2, d + 2};
        break;
    case 2:
        types = {3, d + 5};
        break;
    case 3:
        types = {4, d + 6};
        break;
    case 4:
        types = {5, d + 8};
        break;
    case 5:
        types = {6, d + 10};
        break;
    case 6:
    case 7:
        types = {6, 14};
        break;
    default:
        throw RtgException(E_FAIL, ExtBSTR("unknown NetworkClass"));
    }
    // Tested after the switch, so an unknown class throws even for a ferry. Ferry wins over ramp,
    // and a ramp keeps the segment type of its class.
    if ((flags & (kFerryBit | kRealFerryBit)) != 0) {
        types = {7, 0};
    } else if ((flags & kRampBit) != 0) {
        types.roadType = 5;
    }
    return types;
}

int32_t ManoeuvreImportance(int32_t value, int32_t manoeuvreType) {
    if (manoeuvreType == 6 || value <= 20) {
        return 4;
    }
    return value <= 50 ? 12 : 255;
}

int32_t ManoeuvreKind(int32_t manoeuvreType, int32_t turn) {
    switch (manoeuvreType) {
    case 9:
        return turn != 0 ? 1 : 0;
    case 10:
        return 4;
    case 11:
        return 5;
    default:
        return manoeuvreType;
    }
}

int32_t LocationType(int32_t code) {
    switch (code) {
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 6;
    case 4:
        return 7;
    case 5:
        return 9;
    case 32:
    case 36:
        return 11;
    case 64:
        return 10;
    case 67:
        return 13;
    default:
        return 0;
    }
}

int32_t ExceptionTimeFactor(const std::vector<ExceptionNodePosition>& links,
                            const std::function<int32_t(const ExceptionNodePosition&,
                                                        const ExceptionNodePosition&)>& lookup) {
    int64_t factor = 1;
    // Comparing i + 1 avoids size() - 1, which would wrap on an empty list; fewer than two links
    // leave the factor at 1.
    for (size_t i = 0; i + 1 < links.size(); ++i) {
        const int32_t kind = lookup(links[i], links[i + 1]);
        if (kind == 1) {
            factor *= 5;
        } else if (kind == 2) {
            factor *= 10;
        }
        // Capping in each round keeps the next product, at most ten times INT32_MAX, well within
        // 64 bits.
        factor = std::min<int64_t>(factor, std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(factor);
}

int32_t ExceptionScaledTime(int32_t time, int32_t factor) {
    // The product is formed in 64 bits before clamping: 1000000 * 5000 yields 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{time} * factor,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::vector<EntryPoint> EntryPolygon(const std::vector<EntryPoint>& points) {
    if (points.size() < 3) {
        return {};
    }
    // The conversion overwrites its arguments, so it runs on a copy and the caller's points stay
    // unchanged.
    std::vector<EntryPoint> converted = points;
    for (EntryPoint& point : converted) {
        BriskUnitsToMercator(point.x, point.y);
    }
    return converted;
}

} // namespace rtg::routelist
