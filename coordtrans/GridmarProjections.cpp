/*
 * Computes the map projections, their inverses and the angle packing. The transverse Mercator and
 * conic functions pick a parameter block and pass it to a shared forward or inverse routine, while
 * the Krassowsky, Mercator and Dutch grid functions hold their own formulas. A zone, where one is
 * used, is turned into a central meridian inside the call and is not stored anywhere else. The
 * corrected Gauss-Krueger pair chains conic set 1, the plane correction and the ordinary
 * Gauss-Krueger functions, with the steps reversed for the inverse.
 */
#include "coordtrans/GridmarProjections.h"

#include <cmath>
#include <limits>

namespace gridmar {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kRadPerDeg = kPi / 180.0;

// Adds or subtracts a half and cuts toward zero, so 2.5 gives 3 and -2.5 gives -3. The limits are
// tested on the double before the cast, because converting an out-of-range double to an integer is
// undefined behaviour. Infinities end at the limits too.
template <typename Int> Int RoundSaturated(double v) {
    // NaN would fail both limit comparisons below and reach the cast.
    if (std::isnan(v)) {
        return 0;
    }
    const double r = v >= 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    if (r >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    if (r <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    return static_cast<Int>(r);
}

// Cuts toward zero into a zone, saturating like the rounding helpers.
int16_t TruncToShort(double v) {
    // The value is already whole when it is rounded, so the added half cannot move it: 3.97
    // becomes 3 and stays 3, -3.97 becomes -3.
    return RoundSaturated<int16_t>(v >= 0.0 ? std::floor(v) : std::ceil(v));
}

// A transverse Mercator parameter block. Immutable: the central meridian of a projection
// travels as an argument, so concurrent projections in different zones never meet.
struct TransverseMercatorParameters {
    double k0;
    double alpha;
    // c1 to c4 are the periodic part of the meridian arc in metres, added to alpha times the
    // latitude in radians.
    double c1;
    double c2;
    double c3;
    double c4;
    double a;
    double b;
    // Polar radius of curvature, a * a / b. Divided by sqrt(1 + e2p * cos²), it gives the radius
    // of curvature across the meridian at a latitude.
    double c;
    double n;
    double e2p;
    // Derived: metres per degree of the meridian and the footpoint coefficients.
    double metresPerDegree;
    // In degrees, to match the first estimate they correct in the inverse.
    double f2;
    double f4;
    double f6;
};

// Derives the inverse's coefficients from a and n, while the forward direction uses the given
// alpha and c1 to c4. The two descriptions of the meridian must agree or a round trip drifts: for
// kBessel, a and n give about 6366742.5 m per radian, matching alpha, or about 111120.6 m per
// degree.
constexpr TransverseMercatorParameters MakeTransverseMercator(double k0, double alpha, double c1,
                                                              double c2, double c3, double c4,
                                                              double a, double b, double c,
                                                              double n, double e2p) {
    const double n2 = n * n;
    const double n3 = n2 * n;
    return {k0,
            alpha,
            c1,
            c2,
            c3,
            c4,
            a,
            b,
            c,
            n,
            e2p,
            a / (1.0 + n) * (1.0 + n2 / 4.0 + n2 * n2 / 64.0) * kPi / 180.0,
            (3.0 * n / 2.0 - 27.0 * n3 / 32.0) * kDegPerRad,
            21.0 * n2 / 16.0 * kDegPerRad,
            151.0 * n3 / 96.0 * kDegPerRad};
}

constexpr TransverseMercatorParameters kBessel =
    MakeTransverseMercator(1.0, 6366742.521, -32044.3278, 134.5392, -0.7031, 0.004, 6377397.0,
                           6356079.0, 6398786.849, 0.00167416972396226, 0.00671922);

// The scale 0.9996 shortens lengths on the central meridian, so 1000 m becomes 999.6 m there;
// kBessel keeps them true.
constexpr TransverseMercatorParameters kInternational =
    MakeTransverseMercator(0.9996, 6367654.5, -32282.1081, 136.5247, -0.7186, 0.0041, 6378388.0,
                           6356912.0, 6399936.608, 0.00168633640353977, 0.00676817);

// Easting without false easting, northing; angles in degrees.
void TransverseMercatorForward(const TransverseMercatorParameters& p, double lambda0, double lon,
                               double lat, double* x, double* y) {
    const double phi = lat * kRadPerDeg;
    const double l = (lon - lambda0) * kRadPerDeg;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double cos2 = cosPhi * cosPhi;
    const double t = std::tan(phi);
    const double t2 = t * t;
    const double eta2 = p.e2p * cos2;
    const double v2 = 1.0 + eta2;
    // Radius of curvature across the meridian at this latitude.
    const double nn = p.c / std::sqrt(v2);
    // Both results are power series in this squared, cosine-scaled longitude difference. They are
    // cut after a few terms, so accuracy falls with distance from the central meridian. On the
    // meridian itself l is 0, which leaves x = 0 and y = the scaled meridian arc.
    const double ll = l * l * cos2;
    *x = p.k0 * nn * cosPhi * l *
         (1.0 + ll * (v2 - t2) / 6.0 + ll * ll * (5.0 - 18.0 * t2 + t2 * t2) / 120.0);
    *y = p.k0 *
         (p.alpha * phi +
          sinPhi * cosPhi * (p.c1 + p.c2 * cos2 + p.c3 * cos2 * cos2 + p.c4 * cos2 * cos2 * cos2) +
          nn * t * ll / 2.0 * (1.0 + ll * (5.0 - t2 + 9.0 * eta2) / 12.0));
}

void TransverseMercatorInverse(const TransverseMercatorParameters& p, double lambda0, double x,
                               double y, double* lon, double* lat) {
    // First estimate of the latitude in degrees, as if every degree of the meridian had the same
    // length. The sine terms below turn it into the footpoint latitude, the one on the central
    // meridian with the same northing.
    const double sigma = y / p.k0 / p.metresPerDegree;
    const double sigmaRad = sigma * kRadPerDeg;
    const double phiF = (sigma + p.f2 * std::sin(2.0 * sigmaRad) + p.f4 * std::sin(4.0 * sigmaRad) +
                         p.f6 * std::sin(6.0 * sigmaRad)) *
                        kRadPerDeg;
    const double cosF = std::cos(phiF);
    const double t = std::tan(phiF);
    const double t2 = t * t;
    const double eta2 = p.e2p * cosF * cosF;
    const double v2 = 1.0 + eta2;
    const double nn = p.c / std::sqrt(v2);
    // x has to be the distance from the central meridian, without zone prefix or false easting,
    // since the series below needs a small ratio. For x = 0 the result is exactly lambda0 and the
    // footpoint latitude.
    const double ratio = x / (p.k0 * nn);
    const double m = ratio * ratio;
    *lon = lambda0 + kDegPerRad * x / (p.k0 * nn * cosF) *
                         (1.0 - m * (v2 + 2.0 * t2) / 6.0 +
                          m * m * (5.0 + 28.0 * t2 + 24.0 * t2 * t2) / 120.0);
    *lat = (phiF - t * m / 2.0 * (v2 - m * (5.0 + 3.0 * t2 + 6.0 * eta2 * (1.0 - t2)) / 12.0)) *
           kDegPerRad;
}

// The Krassowsky ellipsoid with its derived series coefficients.
struct KrassowskyParameters {
    double a;
    // First eccentricity squared; e2p is the second, e2 / (1 - e2).
    double e2;
    double e2p;
    double m0; // meridian arc coefficients
    double m2;
    double m4;
    double m6;
};

// The arc coefficients are series in e2, cut after its third power. They are factors of a: the arc
// is a * (m0 * phi - m2 * sin 2phi + m4 * sin 4phi - m6 * sin 6phi).
constexpr KrassowskyParameters MakeKrassowsky(double a, double e) {
    const double e2 = e * e;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    return {a,
            e2,
            e2 / (1.0 - e2),
            1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0,
            3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0,
            15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0,
            35.0 * e6 / 3072.0};
}

constexpr KrassowskyParameters kKrassowsky = MakeKrassowsky(6378245.0, 0.081813334);

// A Lambert conformal conic on the sphere of radius 6365000 m; angles in radians.
struct ConicParameters {
    double phi0;
    double phi1;
    double phi2;
    double k;
    double lambda0;
    double falseEasting;
    double falseNorthing;
    // Derived.
    double n;
    // f and rho0 are cone radii for a sphere of radius 1; ConicForward and ConicInverse bring in
    // kConicRadius.
    double f;
    double rho0;
};

constexpr double kConicRadius = 6365000.0;

ConicParameters MakeConic(double phi0, double phi1, double phi2, double k, double lambda0,
                          double falseEasting, double falseNorthing) {
    ConicParameters c{phi0, phi1, phi2, k, lambda0, falseEasting, falseNorthing, 0.0, 0.0, 0.0};
    // The cone constant: a longitude difference of 1 radian becomes an angle of n radians on the
    // map. phi1 and phi2 are the standard parallels and must differ, because equal ones would give
    // 0 / 0.
    c.n = std::log(std::cos(phi1) / std::cos(phi2)) /
          std::log(std::tan(phi2 / 2.0 + kPi / 4.0) / std::tan(phi1 / 2.0 + kPi / 4.0));
    c.f = std::cos(phi1) * std::pow(std::tan(phi1 / 2.0 + kPi / 4.0), c.n) / c.n * k;
    // Radius of the parallel phi0, from which northings are counted.
    c.rho0 = c.f / std::pow(std::tan(phi0 / 2.0 + kPi / 4.0), c.n);
    return c;
}

// Derived once per process (thread-safe static initialisation), never written afterwards.
const ConicParameters& ConicSet1() {
    // In degrees: origin latitude 30, standard parallels 45 and 55, central meridian 10. Longitude
    // 10, latitude 30 therefore maps to the false offsets, (1800000, -500000).
    static const ConicParameters c =
        MakeConic(0.523598776, 0.785398163, 0.959931089, 1.0, 0.174532925, 1800000.0, -500000.0);
    return c;
}

const ConicParameters& ConicSet2() {
    // In degrees: origin latitude 40, standard parallels 50 and 64, central meridian 84.
    static const ConicParameters c =
        MakeConic(0.6981317, 0.872664626, 1.117010721, 1.0, 1.46607657, 1800000.0, -500000.0);
    return c;
}

const ConicParameters& ConicSet3() {
    // In degrees: origin latitude 23, standard parallels 33 and 45, central meridian -96. Without
    // false offsets, points west of the meridian get a negative x.
    static const ConicParameters c =
        MakeConic(0.401425728, 0.575958653, 0.785398163, 1.0, -1.675516082, 0.0, 0.0);
    return c;
}

void ConicForward(const ConicParameters& c, double lon, double lat, double* x, double* y) {
    // lat * kPi / 360 is half the latitude in radians. The radius shrinks toward the north pole,
    // where the meridians meet.
    const double rho = c.f / std::pow(std::tan(lat * kPi / 360.0 + kPi / 4.0), c.n);
    const double theta = c.n * (lon * kRadPerDeg - c.lambda0);
    *x = kConicRadius * rho * std::sin(theta) + c.falseEasting;
    *y = kConicRadius * (c.rho0 - rho * std::cos(theta)) + c.falseNorthing;
}

void ConicInverse(const ConicParameters& c, double x, double y, double* lon, double* lat) {
    const double dx = (x - c.falseEasting) / kConicRadius;
    // Distance from the cone's apex measured down the central meridian, which undoes the c.rho0 -
    // rho * cos(theta) of the forward direction.
    const double dy = c.rho0 - (y - c.falseNorthing) / kConicRadius;
    double rho = std::sqrt(dx * dx + dy * dy);
    // With a negative cone constant f is negative as well, so rho has to take the same sign to
    // keep c.f / rho positive for std::pow.
    if (c.n < 0.0) {
        rho = -rho;
    }
    // atan covers angles between -90 and 90 degrees, which fits points on the equator side of the
    // apex.
    const double theta = std::atan(dx / dy);
    *lon = (theta / c.n + c.lambda0) * kDegPerRad;
    *lat = (2.0 * std::atan(std::pow(c.f / rho, 1.0 / c.n)) - kPi / 2.0) * kDegPerRad;
}

// Offset between the conform coordinates of conic set 1 and superconform coordinates.
constexpr double kSuperconformX = 3400000.0;
// On the central meridian of conic set 1 the superconform x is 1800000 + 3400000 = 5200000, and at
// its origin latitude y is -500000 + 1700000 = 1200000.
constexpr double kSuperconformY = 1700000.0;

// The coefficients fit superconform coordinates only, because the shift depends on the size of x
// and y: (5200000, 1200000) becomes about (5199896.1, 1200120.9).
void PlaneCorrect(double x, double y, double* outX, double* outY) {
    *outX = 0.999882287 * x + 0.000008568 * y + 497.946;
    *outY = 0.999890379 * y - 0.000008209 * x + 295.128;
}

void InversePlaneCorrect(double x, double y, double* outX, double* outY) {
    // The translation comes off first, then the inverted matrix is applied. Its coefficients are
    // rounded to nine decimals, so a round trip at x = 5200000 is off by about a millimetre, not
    // exact.
    const double u = x - 497.946;
    const double v = y - 295.128;
    *outX = 1.000117727 * u - 0.00000857 * v;
    *outY = 1.000109633 * v + 0.000008211 * u;
}

// Geographic (degrees) -> corrected geographic through the plane correction in superconform
// coordinates, or the inverse correction.
template <bool Inverse>
void CorrectGeographic(double lon, double lat, double* outLon, double* outLat) {
    const ConicParameters& c = ConicSet1();
    double x = 0.0;
    double y = 0.0;
    ConicForward(c, lon, lat, &x, &y);
    if constexpr (Inverse) {
        // The sums are passed by value, so x and y can also receive the results.
        InversePlaneCorrect(x + kSuperconformX, y + kSuperconformY, &x, &y);
    } else {
        PlaneCorrect(x + kSuperconformX, y + kSuperconformY, &x, &y);
    }
    // The offsets have to come off again, since ConicInverse expects plain conic set 1
    // coordinates.
    ConicInverse(c, x - kSuperconformX, y - kSuperconformY, outLon, outLat);
}

} // namespace

int16_t RoundToShort(double v) {
    return RoundSaturated<int16_t>(v);
}

int32_t RoundToInt(double v) {
    return RoundSaturated<int32_t>(v);
}

void ProjectNone(double* outX, double* outY, double x, double y, int16_t*) {
    *outX = x;
    *outY = y;
}

void GaussKruegerForward(double* outX, double* outY, double x, double y, int16_t* zone) {
    // Picks the nearest meridian that is a multiple of 3 degrees: longitude 10.4 gives 3.97, so
    // zone 3 with meridian 9. A zone the caller supplied is kept even if the point lies outside
    // it.
    if (*zone == kNoZone) {
        *zone = TruncToShort(x / 3.0 + 0.5);
    }
    const int16_t z = *zone;
    double e = 0.0;
    TransverseMercatorForward(kBessel, 3.0 * z, x, y, &e, outY);
    *outX = e + z * 1000000.0;
}

void GaussKruegerInverse(double* outX, double* outY, double x, double y, int16_t* zone) {
    // The zone must be known by now; kNoZone is not replaced here and would be used as a number.
    TransverseMercatorInverse(kBessel, 3.0 * *zone, x, y, outX, outY);
}

void UtmForward(double* outX, double* outY, double x, double y, int16_t* zone) {
    // Longitude 10 gives trunc(1.67) + 31 = zone 32, whose central meridian is 6 * 32 - 183 = 9.
    if (*zone == kNoZone) {
        *zone = TruncToShort(std::trunc((x - 3.0) / 6.0 + 0.5) + 31.0);
    }
    const int16_t z = *zone;
    double e = 0.0;
    TransverseMercatorForward(kInternational, 6.0 * z - 183.0, x, y, &e, outY);
    *outX = e + z * 1000000.0;
}

void UtmInverse(double* outX, double* outY, double x, double y, int16_t* zone) {
    TransverseMercatorInverse(kInternational, 6.0 * *zone - 183.0, x, y, outX, outY);
}

void TransverseMercatorInverseAtMinus2(double* outX, double* outY, double x, double y, int16_t*) {
    TransverseMercatorInverse(kInternational, -2.0, x, y, outX, outY);
}

void KrassowskyForward(double* outX, double* outY, double x, double y, int16_t* zone) {
    const KrassowskyParameters& p = kKrassowsky;
    // Unlike the Gauss-Krueger and UTM forward functions, this one does not work out a zone. The
    // caller has to replace kNoZone first, or the meridian would be 6 * 32767 - 3.
    const int16_t z = *zone;
    const double lambda0 = 6.0 * z - 3.0;
    const double phi = y * kRadPerDeg;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double tanPhi = std::tan(phi);
    // Longitude difference in radians, scaled by the cosine of the latitude; the series below are
    // written in its powers.
    const double a = (x - lambda0) * cosPhi * kRadPerDeg;
    const double t = tanPhi * tanPhi;
    const double c = p.e2p * cosPhi * cosPhi;
    const double n = p.a / std::sqrt(1.0 - p.e2 * sinPhi * sinPhi);
    // Length of the meridian from the equator to this latitude.
    const double m = p.a * (p.m0 * phi - p.m2 * std::sin(2.0 * phi) + p.m4 * std::sin(4.0 * phi) -
                            p.m6 * std::sin(6.0 * phi));
    const double a2 = a * a;
    const double a4 = a2 * a2;
    const double e = n * (a + (1.0 - t + c) * a2 * a / 6.0 +
                          (5.0 - 18.0 * t + t * t + 72.0 * c - 58.0 * p.e2p) * a4 * a / 120.0);
    *outY = m + n * tanPhi *
                    (a2 / 2.0 + (5.0 - t + 9.0 * c + 4.0 * c * c) * a4 / 24.0 +
                     (61.0 - 58.0 * t + t * t + 600.0 * c - 330.0 * p.e2p) * a4 * a2 / 720.0);
    *outX = z * 1000000.0 + 500000.0 + e;
}

void KrassowskyInverse(double* outX, double* outY, double x, double y, int16_t* zone) {
    const KrassowskyParameters& p = kKrassowsky;
    // x has to arrive without the zone prefix and the 500000 that the forward direction adds;
    // neither is removed here.
    const double lambda0 = 6.0 * *zone - 3.0;
    const double root = std::sqrt(1.0 - p.e2);
    const double e1 = (1.0 - root) / (1.0 + root);
    const double e1p2 = e1 * e1;
    const double e1p3 = e1p2 * e1;
    const double e1p4 = e1p2 * e1p2;
    // The northing as an angle on a meridian of uniform curvature. The sine series in e1 then
    // corrects it to the footpoint latitude, without iterating.
    const double mu = y / (p.a * p.m0);
    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1p3 / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1p2 / 16.0 - 55.0 * e1p4 / 32.0) * std::sin(4.0 * mu) +
                        151.0 * e1p3 / 96.0 * std::sin(6.0 * mu) +
                        1097.0 * e1p4 / 512.0 * std::sin(8.0 * mu);
    const double sin1 = std::sin(phi1);
    const double cos1 = std::cos(phi1);
    const double tan1 = std::tan(phi1);
    const double w = 1.0 - p.e2 * sin1 * sin1;
    const double n1 = p.a / std::sqrt(w);
    const double t1 = tan1 * tan1;
    const double c1 = p.e2p * cos1 * cos1;
    // Radius of curvature along the meridian, where n1 is the one across it. The latitude
    // correction needs their ratio.
    const double r1 = p.a * (1.0 - p.e2) / std::pow(w, 1.5);
    const double d = x / n1;
    const double d2 = d * d;
    const double d4 = d2 * d2;
    *outX =
        lambda0 + kDegPerRad *
                      (d - (1.0 + 2.0 * t1 + c1) * d2 * d / 6.0 +
                       (5.0 - 2.0 * c1 + 28.0 * t1 - 3.0 * c1 * c1 + 8.0 * p.e2p + 24.0 * t1 * t1) *
                           d4 * d / 120.0) /
                      cos1;
    *outY =
        (phi1 -
         n1 * tan1 / r1 *
             (d2 / 2.0 - (5.0 + 3.0 * t1 + 10.0 * c1 - 4.0 * c1 * c1 - 9.0 * p.e2p) * d4 / 24.0 +
              (61.0 + 90.0 * t1 + 298.0 * c1 + 45.0 * t1 * t1 - 252.0 * p.e2p - 3.0 * c1 * c1) *
                  d4 * d2 / 720.0)) *
        kDegPerRad;
}

void Conic1Forward(double* outX, double* outY, double x, double y, int16_t*) {
    ConicForward(ConicSet1(), x, y, outX, outY);
}
void Conic1Inverse(double* outX, double* outY, double x, double y, int16_t*) {
    ConicInverse(ConicSet1(), x, y, outX, outY);
}
void Conic2Forward(double* outX, double* outY, double x, double y, int16_t*) {
    ConicForward(ConicSet2(), x, y, outX, outY);
}
void Conic2Inverse(double* outX, double* outY, double x, double y, int16_t*) {
    ConicInverse(ConicSet2(), x, y, outX, outY);
}
void Conic3Forward(double* outX, double* outY, double x, double y, int16_t*) {
    ConicForward(ConicSet3(), x, y, outX, outY);
}
void Conic3Inverse(double* outX, double* outY, double x, double y, int16_t*) {
    ConicInverse(ConicSet3(), x, y, outX, outY);
}

void MercatorForward(double* outX, double* outY, double x, double y, int16_t*) {
    constexpr double r = 6371000.0;
    *outX = r * x * kRadPerDeg;
    *outY = r * std::log(std::tan(kPi / 4.0 + y * kPi / 360.0));
}

void MercatorInverse(double* outX, double* outY, double x, double y, int16_t*) {
    // Has to equal the radius in MercatorForward and MercatorGroundDistance, or the three no
    // longer fit together.
    constexpr double r = 6371000.0;
    *outX = x / r * kDegPerRad;
    *outY = (2.0 * std::atan(std::exp(y / r)) - kPi / 2.0) * kDegPerRad;
}

void DutchGridToGeographic(double* outX, double* outY, double x, double y, int16_t*) {
    // Offsets from the grid's reference point in units of 100 km, which keeps the polynomial terms
    // in range. At (155000, 463000) both are 0, and the result is the pair of constants
    // 52.15616056 and 5.38763889.
    const double p = (x - 155000.0) * 0.00001;
    const double q = (y - 463000.0) * 0.00001;
    const double p2 = p * p;
    const double p3 = p2 * p;
    const double p4 = p2 * p2;
    const double q2 = q * q;
    const double q3 = q2 * q;
    const double q4 = q2 * q2;
    // The polynomials give seconds of arc, hence the division by 3600. Because latitude comes out
    // first, a projection that follows and expects longitude first needs
    // ProjectionEntry::swapArguments.
    const double lat =
        52.15616056 +
        (3236.0331637 * q - 0.2472814 * q2 - 0.0655238 * q3 + 0.0000371 * q4 +
         p2 * (-32.5915821 - 0.8501341 * q - 0.0171137 * q2 - 0.0003859 * q3 - 0.000009 * q4) +
         p4 * (0.0052771 + 0.0003314 * q + 0.0000143 * q2)) /
            3600.0;
    const double lon =
        5.38763889 + (p * (5261.3028966 + 105.9780241 * q + 2.4576469 * q2 + 0.0560089 * q3 +
                           0.001277 * q4 + 0.0000291 * q4 * q) +
                      p3 * (-0.8192156 - 0.0560092 * q - 0.0025614 * q2 - 0.0000973 * q3) +
                      p4 * p * (0.0002574 + 0.0000293 * q)) /
                         3600.0;
    *outX = lat;
    *outY = lon;
}

void PlaneCorrection(double* outX, double* outY, double x, double y, int16_t*) {
    PlaneCorrect(x, y, outX, outY);
}

void InversePlaneCorrection(double* outX, double* outY, double x, double y, int16_t*) {
    InversePlaneCorrect(x, y, outX, outY);
}

void CorrectedGaussKruegerForward(double* outX, double* outY, double x, double y, int16_t* zone) {
    double lon = 0.0;
    double lat = 0.0;
    // The correction runs before the projection, so a missing zone is derived from the corrected
    // longitude.
    CorrectGeographic<true>(x, y, &lon, &lat);
    GaussKruegerForward(outX, outY, lon, lat, zone);
}

void CorrectedGaussKruegerInverse(double* outX, double* outY, double x, double y, int16_t* zone) {
    double lon = 0.0;
    double lat = 0.0;
    // Reverse order of the forward direction: first back to degrees, then the correction with its
    // opposite sign.
    GaussKruegerInverse(&lon, &lat, x, y, zone);
    CorrectGeographic<false>(lon, lat, outX, outY);
}

double DecimalToPacked(double v) {
    // The sign is set aside because floor on a negative value would move to the next degree: -52.5
    // would give -53.
    const double s = v < 0.0 ? -1.0 : 1.0;
    // The small addition keeps a value just below a whole degree or minute from being floored to
    // the one before.
    const double w = std::fabs(v) / 10000.0 + 0.000000001;
    const double d = std::floor(w);
    const double m = std::floor((w - d) * 60.0);
    // Example: 525125 is 52.5125 degrees, so d = 52, m = 30 and sec = 45, packed as 523045.
    const double sec = w * 3600.0 - d * 3600.0 - m * 60.0;
    return ((sec / 100.0 + m) / 100.0 + d) * s * 10000.0;
}

double PackedToDecimal(double v) {
    const double s = v < 0.0 ? -1.0 : 1.0;
    // Needed for packed values that have no exact double: 523000 is stored as slightly less than
    // 52.3, which would floor to 29 minutes and 100 seconds and come out as about 525111 instead
    // of 525000.
    const double w = std::fabs(v) / 10000.0 + 0.000000001;
    const double d = std::floor(w);
    const double t = (w - d) * 100.0;
    const double m = std::floor(t);
    const double sec = (t - m) * 100.0;
    // Example: 523045 splits into 52, 30 and 45, giving 45 / 60 = 0.75, 30.75 / 60 = 0.5125 and so
    // 525125.
    return ((sec / 60.0 + m) / 60.0 + d) * s * 10000.0;
}

double MercatorGroundDistance(double x1, double y1, double x2, double y2) {
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    // Mercator stretches lengths by 1 / cos(latitude), so at 60 degrees 2000 m on the map are 1000
    // m on the ground. One factor serves the whole line, which suits points whose latitudes lie
    // close together.
    return std::sqrt(dy * dy + dx * dx) *
           std::cos(2.0 * (std::atan(std::exp(((y1 + y2) / 2.0) / 6371000.0)) - kPi / 4.0));
}

} // namespace gridmar
