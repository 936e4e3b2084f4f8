#pragma once

#include <cstdint>

// The forward and inverse transformations of each coordinate kind of GeoLib, between the
// kind's own coordinates and geographic longitude/latitude in degrees. Every function is a
// pure function of its arguments (double precision, no allocation), so any thread may call
// them at any time. Points outside a projection's useful area give whatever the formulas
// give (infinite or NaN values included); nothing is reported.
namespace coord {

// Constants shared by the kinds; the values are the ones the map data were built with.
inline constexpr double kMercatorRadius = 6371000.0;
inline constexpr double kInverseMercatorRadius = 1.5696123057604772e-7;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kHalfRadiansPerDegree = 0.008726646259971648;
inline constexpr double kGridMetreFactor = 0.4809543;
inline constexpr double kInverseGridFactor = 2.079199624579716;
inline constexpr double kMercatorOffset = 20015087.0;
inline constexpr double kGeoGridLatitudeOffset = 10007543.5;
inline constexpr double kMetresPerDegree = 111194.92664455873;
inline constexpr double kDegreesPerMetre = 8.993216059187306e-6;
inline constexpr double kPi = 3.14159265358979323846;

// A zone parameter of this value asks the forward transformation to choose the zone.
inline constexpr int32_t kAutomaticZone = 32767;

struct GeoPoint {
    double lon; // degrees
    double lat; // degrees
};

struct PlanePoint {
    double x;
    double y;
};

// Spherical Mercator on the sphere of radius 6371000 m.
PlanePoint MercatorForward(GeoPoint p);
GeoPoint MercatorInverse(PlanePoint p);

// Degrees times 100000.
PlanePoint GeodecimalForward(GeoPoint p);
GeoPoint GeodecimalInverse(PlanePoint p);

// Packed sign × (degrees × 100000 + minutes × 1000 + tenths of seconds), from and to a
// geodecimal value (degrees × 100000). Packing keeps the fraction of the tenths; unpacking
// drops it.
double PackGeodecimal(double geodecimal);
double UnpackToGeodecimal(double packed);
PlanePoint MinSecForward(GeoPoint p);
GeoPoint MinSecInverse(PlanePoint p);

// Lambert conformal conic (standard parallels 45 and 55, origin 30 N 10 E, sphere radius
// 6365000 m) with the given false easting and northing.
PlanePoint ConicForward(GeoPoint p, double falseEasting, double falseNorthing);
GeoPoint ConicInverse(PlanePoint p, double falseEasting, double falseNorthing);

// Gauss-Krueger on the Bessel ellipsoid, 3-degree zones, easting with false easting 500000
// and no zone prefix. The forward transformation takes the zone from *zone, chooses it from
// the longitude when *zone is kAutomaticZone, and writes the zone used back.
PlanePoint GaussKruegerForward(GeoPoint p, int32_t* zone);
GeoPoint GaussKruegerInverse(PlanePoint p, int32_t zone);

// UTM on the WGS84 ellipsoid, 6-degree zones with the Norway and Svalbard exceptions when
// chosen automatically; the zone written back is negative in the southern hemisphere, and
// a negative zone given to the inverse means a northing with false northing 10000000.
PlanePoint UtmForward(GeoPoint p, int32_t* zone);
GeoPoint UtmInverse(PlanePoint p, int32_t zone);

// Grid units over spherical Mercator and over longitude/latitude for a scale (not 0).
PlanePoint GridForward(GeoPoint p, int32_t scale);
GeoPoint GridInverse(PlanePoint p, int32_t scale);
PlanePoint GeoGridForward(GeoPoint p, int32_t scale);
GeoPoint GeoGridInverse(PlanePoint p, int32_t scale);

} // namespace coord
