#pragma once
// The two functions this library imports from the coordinate transformation library
// libgridmar.so, linked by name (component servers do not include each other's headers; the
// declarations match the library's exports).

#include <cstdint>

extern "C" {

// Conversion `kind` of (x, y); the zone is read and written through *zone. Always 0.
int16_t ExtKoorTrans(int16_t kind, double x, double y, double* outX, double* outY,
                     int16_t* zone) noexcept;
// Ground distance in metres between two spherical Mercator points.
double MercatorLuftlinie(double x1, double y1, double x2, double y2) noexcept;

} // extern "C"
