/*
 * Converts longitude and latitude in degrees to plane coordinates and back, using closed formulas
 * for the Mercator, conic, grid and decimal kinds and power series around a central meridian for
 * Gauss-Krueger and UTM. Some kinds are layered: the minute-second pair repacks geodecimal values,
 * and the grid pair shifts and scales Mercator metres. A zoned easting and northing do not
 * identify a place alone, so the inverse needs the zone that the forward call used. The only
 * shared state is the conic's derived constants, computed on first use and then just read.
 */
#include "common/coord/Projection.h"

#include <cmath>
#include <limits>

namespace coord {
namespace {

constexpr double kQuarterPi = kPi / 4.0;
constexpr double kHalfPi = kPi / 2.0;

// Cuts toward zero into an integer type, saturating at its limits (NaN gives 0), so that a
// coordinate outside every sensible range never makes the conversion undefined.
template <typename Int> Int TruncSaturated(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    // For int64_t the maximum rounds up to 2^63 as a double, one more than the type holds, so the
    // upper test must include equality; casting that value would be undefined.
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) {
        return std::numeric_limits<Int>::min();
    }
    if (v >= hi) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(v);
}

// The conic's parameters in radians and its derived values; immutable once computed.
struct Conic {
    // The cone constant, about 0.767 for these parallels: longitude differences shrink by this
    // factor when they become angles on the map.
    double n;
    double f;
    // Distance from the cone's apex to the origin latitude on a sphere of radius 1; kConicRadius
    // turns it into metres later.
    double rho0;
};

constexpr double kConicPhi0 = 0.523598776;
constexpr double kConicPhi1 = 0.785398163;
constexpr double kConicPhi2 = 0.959931089;
constexpr double kConicLambda0 = 0.174532925;
constexpr double kConicRadius = 6365000.0;
// The reciprocal of kConicRadius; the two must change together or the inverse no longer undoes the
// forward direction.
constexpr double kInverseConicRadius = 1.5710919088766693e-7;

const Conic& ConicConstants() {
    // Initialisation of a local static runs once even when several threads arrive together, so
    // callers need no lock.
    static const Conic conic = [] {
        Conic c{};
        c.n = std::log(std::cos(kConicPhi1) / std::cos(kConicPhi2)) /
              std::log(std::tan(kQuarterPi + kConicPhi2 / 2.0) /
                       std::tan(kQuarterPi + kConicPhi1 / 2.0));
        c.f = std::cos(kConicPhi1) * std::pow(std::tan(kQuarterPi + kConicPhi1 / 2.0), c.n) / c.n;
        c.rho0 = c.f / std::pow(std::tan(kQuarterPi + kConicPhi0 / 2.0), c.n);
        return c;
    }();
    return conic;
}

// Gauss-Krueger (Bessel).
constexpr double kGkPolarRadius = 6398786.849;
constexpr double kGkSecondEcc2 = 0.00671922;

// Metres along the meridian from the equator to phi (radians). The result is odd in phi, so
// southern latitudes give negative lengths.
double GkMeridianArc(double phi) {
    const double c2 = std::cos(phi) * std::cos(phi);
    return 6366742.521 * phi +
           std::sin(phi) * std::cos(phi) *
               (-32044.3278 + 134.5392 * c2 - 0.7031 * c2 * c2 + 0.004 * c2 * c2 * c2);
}

// UTM (WGS84).
constexpr double kUtmA = 6378137.0;
constexpr double kUtmE2 = 0.00669438;
constexpr double kUtmSecondEcc2 = 0.006739496752268451;
constexpr double kUtmK0 = 0.9996;
constexpr double kUtmFalseNorthingSouth = 10000000.0;

// Meridian length in metres before the scale kUtmK0, which the caller applies. The coefficients
// are already evaluated from kUtmE2, so changing that constant alone would leave them
// inconsistent.
double UtmMeridianArc(double phi) {
    return kUtmA * (0.9983242984503243 * phi - 0.002514607064228144 * std::sin(2.0 * phi) +
                    2.6390466021299826e-6 * std::sin(4.0 * phi) -
                    3.418046101696858e-9 * std::sin(6.0 * phi));
}

int32_t UtmZoneOf(double lon, double lat) {
    // The regular division would put longitudes 3 to 6 in zone 31; here zone 32 reaches west to
    // cover them.
    if (lat >= 56.0 && lat < 64.0 && lon >= 3.0 && lon < 12.0) {
        return 32; // south-western Norway
    }
    // Zones count from 1 at 180 W: longitude 13 gives 193 / 6 = 32.17, cut to 32, hence zone 33.
    int32_t z = 1 - TruncSaturated<int32_t>(-(lon + 180.0) / 6.0);
    // Zones 32, 34 and 36 disappear in this band and their odd neighbours widen: longitude 8 would
    // regularly be in zone 32 but gets 31.
    if (lat >= 72.0 && lat < 84.0) { // Svalbard
        if (lon >= 0.0 && lon < 9.0) {
            z = 31;
        } else if (lon >= 9.0 && lon < 21.0) {
            z = 33;
        } else if (lon >= 21.0 && lon < 33.0) {
            z = 35;
        } else if (lon >= 33.0 && lon < 42.0) {
            z = 37;
        }
    }
    return z;
}

} // namespace

PlanePoint MercatorForward(GeoPoint p) {
    return {kMercatorRadius * p.lon * kRadiansPerDegree,
            kMercatorRadius * std::log(std::tan(kQuarterPi + p.lat * kHalfRadiansPerDegree))};
}

// The arctangent keeps the latitude within 90 degrees of the equator however large y is.
GeoPoint MercatorInverse(PlanePoint p) {
    return {p.x * kInverseMercatorRadius * kDegreesPerRadian,
            (2.0 * std::atan(std::exp(p.y * kInverseMercatorRadius)) - kHalfPi) *
                kDegreesPerRadian};
}

PlanePoint GeodecimalForward(GeoPoint p) {
    return {p.lon * 100000.0, p.lat * 100000.0};
}

GeoPoint GeodecimalInverse(PlanePoint p) {
    return {p.x * 0.00001, p.y * 0.00001};
}

// The fraction of a minute times 600 gives tenths of seconds, which fit below the thousands that
// hold the minutes. For 12 degrees 34 minutes 30 seconds, 1257500 splits into 12, 34 and 0.5,
// giving 1200000 + 34000 + 300 = 1234300.
double PackGeodecimal(double geodecimal) {
    const double a = std::fabs(geodecimal) * 0.00001;
    const double d = std::trunc(a);
    const double m = (a - d) * 60.0;
    const double mm = std::trunc(m);
    const double s = geodecimal >= 0.0 ? 1.0 : -1.0;
    return s * ((m - mm) * 600.0 + mm * 1000.0 + d * 100000.0);
}

// Splits the decimal digits as integers and sums seconds: 1234300 gives 300 tenths, 34 minutes and
// 12 degrees, so 30 + 2040 = 2070 seconds. The factor 100000 / 3600 turns these into 57500, and
// the degrees bring the result to 1257500.
double UnpackToGeodecimal(double packed) {
    const int64_t d = TruncSaturated<int64_t>(std::fabs(packed));
    const int64_t tenths = d % 100000 % 1000;
    const int64_t minutes = (d % 100000) / 1000;
    const int64_t degrees = d / 100000;
    const double s = packed >= 0.0 ? 1.0 : -1.0;
    return s * ((static_cast<double>(tenths) * 0.1 + static_cast<double>(minutes) * 60.0) *
                    27.777777777777779 +
                static_cast<double>(degrees) * 100000.0);
}

PlanePoint MinSecForward(GeoPoint p) {
    const PlanePoint g = GeodecimalForward(p);
    return {PackGeodecimal(g.x), PackGeodecimal(g.y)};
}

GeoPoint MinSecInverse(PlanePoint p) {
    return GeodecimalInverse({UnpackToGeodecimal(p.x), UnpackToGeodecimal(p.y)});
}

// rho is the distance from the apex and theta the angle from the central meridian. At 30 N 10 E,
// rho equals rho0 and theta is 0, so the result is the false origin itself.
PlanePoint ConicForward(GeoPoint p, double falseEasting, double falseNorthing) {
    const Conic& c = ConicConstants();
    const double rho = c.f / std::pow(std::tan(p.lat * kHalfRadiansPerDegree + kQuarterPi), c.n);
    const double theta = c.n * (p.lon * kRadiansPerDegree - kConicLambda0);
    return {kConicRadius * rho * std::sin(theta) + falseEasting,
            kConicRadius * (c.rho0 - rho * std::cos(theta)) + falseNorthing};
}

GeoPoint ConicInverse(PlanePoint p, double falseEasting, double falseNorthing) {
    const Conic& c = ConicConstants();
    const double dx = (p.x - falseEasting) * kInverseConicRadius;
    // Measured from the apex, undoing the forward direction's rho0 - rho * cos(theta); dx and dy
    // are then the two legs that yield rho and theta.
    const double dy = c.rho0 - (p.y - falseNorthing) / kConicRadius;
    double rho = std::sqrt(dx * dx + dy * dy);
    if (c.n < 0.0) {
        rho = -rho;
    }
    const double theta = std::atan(dx / dy);
    return {(theta / c.n + kConicLambda0) * kDegreesPerRadian,
            (2.0 * std::atan(std::pow(c.f / rho, 1.0 / c.n)) - kHalfPi) * kDegreesPerRadian};
}

PlanePoint GaussKruegerForward(GeoPoint p, int32_t* zone) {
    // Zone z is centred on longitude 3z. Longitude 13.4 gives 4.47 + 0.5 = 4.97, cut to zone 4
    // with central meridian 12.
    if (*zone == kAutomaticZone) {
        *zone = TruncSaturated<int32_t>(p.lon / 3.0 + 0.5);
    }
    const double z = *zone;
    const double phi = p.lat * kRadiansPerDegree;
    const double l = (p.lon - 3.0 * z) * kRadiansPerDegree;
    const double cosPhi = std::cos(phi);
    const double t = std::tan(phi);
    const double t2 = t * t;
    const double eta2 = kGkSecondEcc2 * cosPhi * cosPhi;
    const double v2 = 1.0 + eta2;
    const double n = kGkPolarRadius / std::sqrt(v2);
    const double ll = l * l * cosPhi * cosPhi;
    // On the central meridian l is 0, so x is exactly 500000 and y is the bare meridian arc;
    // unlike UTM, no scale reduction applies.
    const double x =
        500000.0 + n * cosPhi * l *
                       (1.0 + ll * (v2 - t2) / 6.0 + ll * ll * (5.0 - 18.0 * t2 + t2 * t2) / 120.0);
    const double y =
        GkMeridianArc(phi) + n * t * ll / 2.0 * (1.0 + ll * (5.0 - t2 + 9.0 * eta2) / 12.0);
    return {x, y};
}

GeoPoint GaussKruegerInverse(PlanePoint p, int32_t zone) {
    const double xr = p.x - 500000.0;
    // Degrees per metre, matching the leading 6366742.521 metres per radian in GkMeridianArc;
    // change both together.
    const double sigma = p.y * 8.9992299612952e-6;
    const double sigmaRad = sigma * kRadiansPerDegree;
    // The footpoint latitude, whose meridian arc equals the northing. The sine coefficients are in
    // degrees, so the conversion to radians comes last.
    const double phiF = (sigma + 0.1438840622094733 * std::sin(2.0 * sigmaRad) +
                         0.00021077588043205844 * std::sin(4.0 * sigmaRad) +
                         4.2288939866418197e-7 * std::sin(6.0 * sigmaRad)) *
                        kRadiansPerDegree;
    const double cosF = std::cos(phiF);
    const double t = std::tan(phiF);
    const double t2 = t * t;
    const double eta2 = kGkSecondEcc2 * cosF * cosF;
    const double v2 = 1.0 + eta2;
    const double n = kGkPolarRadius / std::sqrt(v2);
    const double m = (xr / n) * (xr / n);
    const double lon = 3.0 * zone + kDegreesPerRadian * xr / (n * cosF) *
                                        (1.0 - m * (2.0 * t2 + v2) / 6.0 +
                                         m * m * (5.0 + 28.0 * t2 + 24.0 * t2 * t2) / 120.0);
    // Away from the central meridian the footpoint lies too far poleward, so the correction is
    // subtracted.
    const double phi =
        phiF - t * m / 2.0 * (v2 - m * (5.0 + 3.0 * t2 + 6.0 * eta2 * (1.0 - t2)) / 12.0);
    return {lon, phi * kDegreesPerRadian};
}

PlanePoint UtmForward(GeoPoint p, int32_t* zone) {
    // Wraps longitudes past 180 before choosing a zone: 190 becomes -170, and 180 becomes -180,
    // which falls in zone 1.
    const double l = (p.lon + 180.0) - 360.0 * std::trunc((p.lon + 180.0) / 360.0) - 180.0;
    int32_t z = *zone;
    if (z == kAutomaticZone) {
        z = UtmZoneOf(l, p.lat);
    }
    *zone = p.lat < 0.0 ? -z : z;
    const double phi = p.lat * kRadiansPerDegree;
    const double lambda0 = 6.0 * z - 183.0;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double tanPhi = std::tan(phi);
    const double a = (l - lambda0) * cosPhi * kRadiansPerDegree;
    // Here t is the squared tangent, whereas GaussKruegerForward uses t for the tangent itself;
    // terms cannot be copied between the two.
    const double t = tanPhi * tanPhi;
    const double c = kUtmSecondEcc2 * cosPhi * cosPhi;
    const double n = kUtmA / std::sqrt(1.0 - kUtmE2 * sinPhi * sinPhi);
    const double a2 = a * a;
    const double a3 = a2 * a;
    const double a4 = a2 * a2;
    // The constant 0.3909 is 58 times kUtmSecondEcc2, and 2.2240 in the northing is 330 times it;
    // both depend on the ellipsoid.
    const double x =
        500000.0 + kUtmK0 * n *
                       (a + (1.0 - t + c) * a3 / 6.0 +
                        (5.0 - 18.0 * t + t * t + 72.0 * c - 0.39089081163157013) * a4 * a / 120.0);
    double y = kUtmK0 *
               (UtmMeridianArc(phi) +
                n * tanPhi *
                    (a2 / 2.0 + (5.0 - t + 9.0 * c + 4.0 * c * c) * a4 / 24.0 +
                     (61.0 - 58.0 * t + t * t + 600.0 * c - 2.2240339282485886) * a4 * a2 / 720.0));
    // Keeps southern northings positive. Latitude 0 counts as northern and gets no offset.
    if (p.lat < 0.0) {
        y += kUtmFalseNorthingSouth;
    }
    return {x, y};
}

GeoPoint UtmInverse(PlanePoint p, int32_t zone) {
    double y = p.y;
    double lambda0;
    if (zone < 0) {
        y -= kUtmFalseNorthingSouth;
        // The minus sign cancels the zone's own: -33 gives 198 - 183 = 15, the same meridian as
        // 33.
        lambda0 = -6.0 * zone - 183.0;
    } else {
        lambda0 = 6.0 * zone - 183.0;
    }
    const double xr = p.x - 500000.0;
    const double e1 = (1.0 - std::sqrt(0.99330562)) / (1.0 + std::sqrt(0.99330562));
    const double e1p2 = e1 * e1;
    const double e1p3 = e1p2 * e1;
    // Removes the scale and divides by the metres per radian of UtmMeridianArc's linear term; the
    // sine series then turns this angle into the footpoint latitude.
    const double mu = y / kUtmK0 * 1.5704876114115867e-7;
    const double phi1 = mu + (1.5 * e1 - 0.84375 * e1p3) * std::sin(2.0 * mu) +
                        (1.3125 * e1p2 - 1.71875 * e1p2 * e1p2) * std::sin(4.0 * mu) +
                        1.5729166666666665 * e1p3 * std::sin(6.0 * mu);
    const double sin1 = std::sin(phi1);
    const double cos1 = std::cos(phi1);
    const double tan1 = std::tan(phi1);
    const double w = 1.0 - kUtmE2 * sin1 * sin1;
    const double n1 = kUtmA / std::sqrt(w);
    const double t1 = tan1 * tan1;
    const double c1 = kUtmSecondEcc2 * cos1 * cos1;
    // The meridional radius of curvature; its numerator is kUtmA * (1 - kUtmE2), already
    // multiplied out.
    const double r1 = 6335439.3272299403 / std::pow(w, 1.5);
    const double d = xr / (n1 * kUtmK0);
    const double d2 = d * d;
    const double d3 = d2 * d;
    const double d4 = d2 * d2;
    const double lon =
        lambda0 +
        kDegreesPerRadian *
            (d - (1.0 + 2.0 * t1 + c1) * d3 / 6.0 +
             (5.0 - 2.0 * c1 + 28.0 * t1 - 3.0 * c1 * c1 + 0.053915974018147607 + 24.0 * t1 * t1) *
                 d4 * d / 120.0) /
            cos1;
    const double phi =
        phi1 -
        n1 * tan1 / r1 *
            (d2 / 2.0 -
             (5.0 + 3.0 * t1 + 10.0 * c1 - 4.0 * c1 * c1 - 0.06065547077041606) * d4 / 24.0 +
             (61.0 + 90.0 * t1 + 298.0 * c1 + 45.0 * t1 * t1 - 1.6983531815716497 - 3.0 * c1 * c1) *
                 d4 * d2 / 720.0);
    return {lon, phi * kDegreesPerRadian};
}

// The offset is about half the sphere's circumference, so longitude -180 lands near 0 and
// longitude 0 at scale 10 near 4161536.
PlanePoint GridForward(GeoPoint p, int32_t scale) {
    const PlanePoint m = MercatorForward(p);
    const double s = scale;
    return {(m.x + kMercatorOffset) * kInverseGridFactor / s,
            (m.y + kMercatorOffset) * kInverseGridFactor / s};
}

GeoPoint GridInverse(PlanePoint p, int32_t scale) {
    const double s = scale;
    // The offset is in metres, so it comes off only after scale and grid factor are undone.
    return MercatorInverse({s * p.x * kGridMetreFactor - kMercatorOffset,
                            s * p.y * kGridMetreFactor - kMercatorOffset});
}

// x agrees with GridForward up to rounding, but y is linear in latitude. Latitude spans half the
// range of longitude, so its offset is half as large and -90 lands near 0.
PlanePoint GeoGridForward(GeoPoint p, int32_t scale) {
    const double s = scale;
    return {(p.lon * kMetresPerDegree + kMercatorOffset) * kInverseGridFactor / s,
            (p.lat * kMetresPerDegree + kGeoGridLatitudeOffset) * kInverseGridFactor / s};
}

GeoPoint GeoGridInverse(PlanePoint p, int32_t scale) {
    const double s = scale;
    return {(s * p.x * kGridMetreFactor - kMercatorOffset) * kDegreesPerMetre,
            (s * p.y * kGridMetreFactor - kGeoGridLatitudeOffset) * kDegreesPerMetre};
}

} // namespace coord
