#pragma once

// The coordinate transformation library libgridmar.so: plain C functions, exported by name
// and by ordinal (1 to 6 in the order below) through the platform's ordinal table.
//
// Units of the numbered conversions under coordinate type 2 (the default): geographic values
// are degrees × 10000, decimal or packed (degrees × 10000 + minutes × 100 + seconds);
// projected values are metres; Gauss-Krueger, UTM and Krassowsky eastings carry the zone
// as a prefix of zone × 1000000. A zone of 32767 means "no zone given".
//
// Threads: every function may run on any thread at any time. The coordinate type is one
// process-wide setting shared by every caller; it is read and written atomically.

#include <cstdint>

#define GRIDMAR_EXPORT __attribute__((visibility("default")))

extern "C" {

// Selects the coordinate type (0, 1 or 2) of every later conversion in the process. Returns
// 0, or -10 for a type outside 0..2, which keeps the current type.
GRIDMAR_EXPORT int16_t SetCoorType(int32_t type) noexcept;

// Conversion `kind` (0..38, except 25, which is not offered) of (x, y). The zone is read
// and written through *zone. An unknown conversion number gives outputs 0 and leaves *zone
// unchanged. Always returns 0. KoorTrans rounds half away from zero and saturates at the
// 32-bit limits. No pointer may be null.
GRIDMAR_EXPORT int16_t KoorTrans(int16_t kind, int32_t x, int32_t y, int32_t* outX, int32_t* outY,
                                 int16_t* zone) noexcept;
GRIDMAR_EXPORT int16_t ExtKoorTrans(int16_t kind, double x, double y, double* outX, double* outY,
                                    int16_t* zone) noexcept;

// Decimal degrees × 10000 to packed degrees-minutes-seconds × 10000, and back.
GRIDMAR_EXPORT double DezInMinSec(double value) noexcept;
GRIDMAR_EXPORT double MinSecInDez(double value) noexcept;

// Ground distance in metres between two spherical Mercator points (sphere radius 6371000 m),
// reduced by the cosine of the latitude of the mean northing.
GRIDMAR_EXPORT double MercatorLuftlinie(double x1, double y1, double x2, double y2) noexcept;

} // extern "C"

// Function types for callers that look the exports up by name.
using SetCoorTypeFn = int16_t (*)(int32_t);
using KoorTransFn = int16_t (*)(int16_t, int32_t, int32_t, int32_t*, int32_t*, int16_t*);
using ExtKoorTransFn = int16_t (*)(int16_t, double, double, double*, double*, int16_t*);
using DezInMinSecFn = double (*)(double);
using MinSecInDezFn = double (*)(double);
using MercatorLuftlinieFn = double (*)(double, double, double, double);
