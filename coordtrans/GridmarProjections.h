#pragma once

#include <cstdint>

// The projection functions that a numbered conversion calls between its input and output
// descriptors. Each reads the working values x and y (degrees for geographic values, metres
// for projected ones), writes its result through *outX and *outY (which may be the working
// variables themselves) and may read or write the working zone. All parameter blocks are
// immutable and every call keeps its central meridian to itself, so any thread may project
// in any zone at any time.
namespace gridmar {

inline constexpr int16_t kNoZone = 32767;

using ProjectionFn = void (*)(double* outX, double* outY, double x, double y, int16_t* zone);

// Copies x and y.
void ProjectNone(double* outX, double* outY, double x, double y, int16_t* zone);

// Gauss-Krueger on the Bessel ellipsoid, 3-degree zones. The forward projection takes the
// working zone or, when it is kNoZone, trunc(longitude / 3 + 0.5), writes it back and
// prefixes the easting with zone × 1000000 (the false easting comes from the output side).
// The inverse expects the easting without prefix and false easting.
void GaussKruegerForward(double* outX, double* outY, double x, double y, int16_t* zone);
void GaussKruegerInverse(double* outX, double* outY, double x, double y, int16_t* zone);

// UTM on the International ellipsoid, plain 6-degree zones (no special zones, no southern
// false northing); same zone handling as Gauss-Krueger.
void UtmForward(double* outX, double* outY, double x, double y, int16_t* zone);
void UtmInverse(double* outX, double* outY, double x, double y, int16_t* zone);

// Transverse Mercator inverse on the International ellipsoid about -2 degrees; the zone is
// not used.
void TransverseMercatorInverseAtMinus2(double* outX, double* outY, double x, double y,
                                       int16_t* zone);

// Krassowsky 6-degree zones (central meridian 6 × zone - 3). The forward projection adds the
// zone prefix and the false easting 500000 itself.
void KrassowskyForward(double* outX, double* outY, double x, double y, int16_t* zone);
void KrassowskyInverse(double* outX, double* outY, double x, double y, int16_t* zone);

// Lambert conformal conic sets 1, 2 and 3.
void Conic1Forward(double* outX, double* outY, double x, double y, int16_t* zone);
void Conic1Inverse(double* outX, double* outY, double x, double y, int16_t* zone);
void Conic2Forward(double* outX, double* outY, double x, double y, int16_t* zone);
void Conic2Inverse(double* outX, double* outY, double x, double y, int16_t* zone);
void Conic3Forward(double* outX, double* outY, double x, double y, int16_t* zone);
void Conic3Inverse(double* outX, double* outY, double x, double y, int16_t* zone);

// Spherical Mercator, radius 6371000 m.
void MercatorForward(double* outX, double* outY, double x, double y, int16_t* zone);
void MercatorInverse(double* outX, double* outY, double x, double y, int16_t* zone);

// Dutch national grid (metres) to geographic degrees: the latitude goes to *outX and the
// longitude to *outY.
void DutchGridToGeographic(double* outX, double* outY, double x, double y, int16_t* zone);

// The affine correction in superconform coordinates and its inverse.
void PlaneCorrection(double* outX, double* outY, double x, double y, int16_t* zone);
void InversePlaneCorrection(double* outX, double* outY, double x, double y, int16_t* zone);

// Gauss-Krueger with the plane correction applied in superconform coordinates.
void CorrectedGaussKruegerForward(double* outX, double* outY, double x, double y, int16_t* zone);
void CorrectedGaussKruegerInverse(double* outX, double* outY, double x, double y, int16_t* zone);

// Round half away from zero, saturating at the type's limits; NaN gives 0.
int16_t RoundToShort(double v);
int32_t RoundToInt(double v);

// Degrees × 10000 to packed degrees-minutes-seconds × 10000 and back.
double DecimalToPacked(double v);
double PackedToDecimal(double v);

// Ground distance of two Mercator points, reduced at the latitude of the mean northing.
double MercatorGroundDistance(double x1, double y1, double x2, double y2);

} // namespace gridmar
