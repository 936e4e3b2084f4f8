/*
 * Implements the exported C functions as thin wrappers over the conversion table and the
 * projection helpers. The one piece of state held here is the coordinate type, which SetCoorType
 * stores and ExtKoorTrans reads. KoorTrans goes through ExtKoorTrans in doubles and rounds the
 * results back to 32-bit integers.
 */
#include "coordtrans/Gridmar.h"

#include "platform/dynlib/DynamicLibrary.h"

#include "coordtrans/ConversionTable.h"
#include "coordtrans/GridmarProjections.h"

#include <atomic>

namespace {

constexpr int16_t kInvalidCoordinateType = -10;

// The process-wide coordinate type; 2 until a caller changes it.
std::atomic<int32_t> g_coordinateType{2};

} // namespace

extern "C" {

int16_t SetCoorType(int32_t type) noexcept {
    if (type < 0 || type >= gridmar::kCoordinateTypeCount) {
        return kInvalidCoordinateType;
    }
    // Relaxed order is enough because no other data is published together with the type.
    g_coordinateType.store(type, std::memory_order_relaxed);
    return 0;
}

int16_t ExtKoorTrans(int16_t kind, double x, double y, double* outX, double* outY,
                     int16_t* zone) noexcept {
    // The type is loaded once per call, so a concurrent SetCoorType cannot change it halfway
    // through a conversion.
    return gridmar::Transform(g_coordinateType.load(std::memory_order_relaxed), kind, x, y, outX,
                              outY, zone);
}

int16_t KoorTrans(int16_t kind, int32_t x, int32_t y, int32_t* outX, int32_t* outY,
                  int16_t* zone) noexcept {
    double rx = 0.0;
    double ry = 0.0;
    // Every 32-bit integer is exact as a double, so rounding happens on the results alone.
    ExtKoorTrans(kind, x, y, &rx, &ry, zone);
    *outX = gridmar::RoundToInt(rx);
    *outY = gridmar::RoundToInt(ry);
    return 0;
}

double DezInMinSec(double value) noexcept {
    return gridmar::DecimalToPacked(value);
}

double MinSecInDez(double value) noexcept {
    return gridmar::PackedToDecimal(value);
}

double MercatorLuftlinie(double x1, double y1, double x2, double y2) noexcept {
    return gridmar::MercatorGroundDistance(x1, y1, x2, y2);
}

} // extern "C"

// Callers that bind by number (the tour sequencing library takes 3 and 6) find the exports
// under these ordinals.
PLATFORM_ORDINAL_EXPORTS(PLATFORM_ORDINAL(1, SetCoorType), PLATFORM_ORDINAL(2, KoorTrans),
                         PLATFORM_ORDINAL(3, ExtKoorTrans), PLATFORM_ORDINAL(4, DezInMinSec),
                         PLATFORM_ORDINAL(5, MinSecInDez), PLATFORM_ORDINAL(6, MercatorLuftlinie));
