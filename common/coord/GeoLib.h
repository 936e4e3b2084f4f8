#pragma once

#include <cstdint>

// The kernel's own coordinate conversions between ten coordinate kinds, and two helpers on
// points in grid units. Every function is pure and reentrant: any thread may call any of
// them at any time.
namespace GeoLib {

// The numbers are what callers pass and index the conversion table.
enum ECoordKind : int32_t {
    ckMERCATOR = 0,     // spherical Mercator metres (sphere radius 6371000 m)
    ckGEODECIMAL = 1,   // degrees × 100000
    ckSUPERCONFORM = 2, // Lambert conformal conic, false easting 5200000, northing 1200000
    ckGEOMINSEC = 3,    // packed sign × (degrees × 100000 + minutes × 1000 + tenths of seconds)
    ckGK = 4,           // Gauss-Krueger (Bessel), 3-degree zones; parameter: zone
    ckUTM = 5,          // UTM (WGS84); parameter: zone, negative in the southern hemisphere
    ckCONFORM = 6,      // the conic of kind 2 with false easting 1800000, northing -500000
    ckGRID = 7,         // grid units over spherical Mercator; parameter: scale
    ckDEGREES = 8,      // decimal degrees
    ckGEOGRID = 9,      // grid units over longitude and latitude; parameter: scale
};

// Converts (x, y) from one kind to another. Both outputs are set to 0 first; an unknown kind
// (outside 0..9) leaves them 0. The result is always 0.
//
// sourceParam and targetParam point to the zone (kinds 4 and 5) or the scale (kinds 7 and 9)
// of the source and target kind; either may be null when its kind does not use it, and they
// are not touched when source and target kind are equal. A target zone of 32767 asks for the
// zone of the point, which is written back (for kind 5 negated south of the equator). A
// scale must not be 0. outX and outY must not be null.
int32_t Convert(int32_t sourceKind, int32_t targetKind, double x, double y, double* outX,
                double* outY, int32_t* sourceParam, int32_t* targetParam);

// Ground distance in metres between two points in grid units over spherical Mercator (kind
// 7) with their own scales: the Mercator distance reduced by the cosine of the latitude of
// the mean northing.
double MercatorDistance(double x1, double y1, int32_t scale1, double x2, double y2, int32_t scale2);

// Moves the grid point (*x, *y) of the given scale by dx metres east and dy metres north;
// the metre offsets are stretched by the Mercator scale factor at the point's latitude.
void OffsetInMetres(double* x, double* y, int32_t scale, double dx, double dy);

} // namespace GeoLib
