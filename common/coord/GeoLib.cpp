/*
 * Converts points between coordinate kinds by way of longitude and latitude in degrees: the source
 * kind's inverse is followed by the target kind's forward transformation. A table of 100 function
 * pointers, built at compile time, holds one function for each pair of kinds, and Convert merely
 * checks the kinds and calls through it. The two grid helpers skip the table and work directly in
 * Mercator metres.
 */
#include "common/coord/GeoLib.h"

#include "common/coord/Projection.h"

#include <array>
#include <cmath>
#include <utility>

namespace GeoLib {
namespace {

using coord::GeoPoint;
using coord::PlanePoint;

using ConversionFn = int32_t (*)(double, double, double*, double*, int32_t*, int32_t*);

// The inverse transformation of a kind to longitude/latitude in degrees.
template <int32_t Kind> GeoPoint ToDegrees(PlanePoint p, const int32_t* param) {
    // Just the branch of Kind is compiled, so param is read for kinds 4, 5, 7 and 9 and may be
    // null for the others.
    if constexpr (Kind == ckMERCATOR) {
        return coord::MercatorInverse(p);
    } else if constexpr (Kind == ckGEODECIMAL) {
        return coord::GeodecimalInverse(p);
    } else if constexpr (Kind == ckSUPERCONFORM) {
        return coord::ConicInverse(p, 5200000.0, 1200000.0);
    } else if constexpr (Kind == ckGEOMINSEC) {
        return coord::MinSecInverse(p);
    } else if constexpr (Kind == ckGK) {
        return coord::GaussKruegerInverse(p, *param);
    } else if constexpr (Kind == ckUTM) {
        return coord::UtmInverse(p, *param);
    } else if constexpr (Kind == ckCONFORM) {
        return coord::ConicInverse(p, 1800000.0, -500000.0);
    } else if constexpr (Kind == ckGRID) {
        return coord::GridInverse(p, *param);
    } else if constexpr (Kind == ckDEGREES) {
        return {p.x, p.y};
    } else {
        static_assert(Kind == ckGEOGRID);
        return coord::GeoGridInverse(p, *param);
    }
}

// The forward transformation of a kind from longitude/latitude in degrees.
template <int32_t Kind> PlanePoint FromDegrees(GeoPoint g, int32_t* param) {
    if constexpr (Kind == ckMERCATOR) {
        return coord::MercatorForward(g);
    } else if constexpr (Kind == ckGEODECIMAL) {
        return coord::GeodecimalForward(g);
    } else if constexpr (Kind == ckSUPERCONFORM) {
        return coord::ConicForward(g, 5200000.0, 1200000.0);
    } else if constexpr (Kind == ckGEOMINSEC) {
        return coord::MinSecForward(g);
    } else if constexpr (Kind == ckGK) {
        // The zone kinds get the pointer itself, because the zone found for the point may be
        // written back; the grid kinds below read their scale by value.
        return coord::GaussKruegerForward(g, param);
    } else if constexpr (Kind == ckUTM) {
        return coord::UtmForward(g, param);
    } else if constexpr (Kind == ckCONFORM) {
        return coord::ConicForward(g, 1800000.0, -500000.0);
    } else if constexpr (Kind == ckGRID) {
        return coord::GridForward(g, *param);
    } else if constexpr (Kind == ckDEGREES) {
        return {g.lon, g.lat};
    } else {
        static_assert(Kind == ckGEOGRID);
        return coord::GeoGridForward(g, *param);
    }
}

// Equal kinds copy the point exactly, without rounding errors from a trip through degrees. The
// parameters are ignored, so a point is not moved from one zone or scale to another.
int32_t Identity(double x, double y, double* outX, double* outY, int32_t*, int32_t*) {
    *outX = x;
    *outY = y;
    return 0;
}

template <int32_t Source, int32_t Target>
int32_t ConvertPair(double x, double y, double* outX, double* outY, int32_t* sourceParam,
                    int32_t* targetParam) {
    const PlanePoint r = FromDegrees<Target>(ToDegrees<Source>({x, y}, sourceParam), targetParam);
    *outX = r.x;
    *outY = r.y;
    return 0;
}

template <std::size_t Index> constexpr ConversionFn Entry() {
    // The index is source * 10 + target, the same formula Convert uses: 47 gives source 4 and
    // target 7.
    constexpr int32_t source = Index / 10;
    constexpr int32_t target = Index % 10;
    if constexpr (source == target) {
        return &Identity;
    } else {
        return &ConvertPair<source, target>;
    }
}

template <std::size_t... I>
constexpr std::array<ConversionFn, 100> MakeTable(std::index_sequence<I...>) {
    return {Entry<I>()...};
}

// Row = source kind, column = target kind.
constexpr std::array<ConversionFn, 100> kConversions = MakeTable(std::make_index_sequence<100>{});

// Inverse of the spherical Mercator northing, in radians: northing 0 gives 2 * atan(1) - pi/2 = 0,
// the equator.
double LatitudeOfNorthing(double northing) {
    return 2.0 * std::atan(std::exp(northing / coord::kMercatorRadius)) - coord::kPi / 2.0;
}

// Grid value 0 lies at -kMercatorOffset, so the offset is taken off after scaling to metres.
double GridToMercator(double v, int32_t scale) {
    return v * scale * coord::kGridMetreFactor - coord::kMercatorOffset;
}

} // namespace

int32_t Convert(int32_t sourceKind, int32_t targetKind, double x, double y, double* outX,
                double* outY, int32_t* sourceParam, int32_t* targetParam) {
    *outX = 0.0;
    *outY = 0.0;
    // Both kinds need their own check: source 0 with target 12 would otherwise land on index 12,
    // the entry for kinds 1 and 2.
    if (sourceKind < 0 || sourceKind > 9 || targetKind < 0 || targetKind > 9) {
        return 0;
    }
    return kConversions[static_cast<std::size_t>(sourceKind) * 10 +
                        static_cast<std::size_t>(targetKind)](x, y, outX, outY, sourceParam,
                                                              targetParam);
}

double MercatorDistance(double x1, double y1, int32_t scale1, double x2, double y2,
                        int32_t scale2) {
    const double x1m = GridToMercator(x1, scale1);
    const double y1m = GridToMercator(y1, scale1);
    const double x2m = GridToMercator(x2, scale2);
    const double y2m = GridToMercator(y2, scale2);
    const double phi = LatitudeOfNorthing((y1m + y2m) / 2.0);
    const double dx = x1m - x2m;
    const double dy = y1m - y2m;
    // Mercator stretches lengths by 1 / cos(latitude), so the cosine brings them back to the
    // ground: at 60 degrees, 1000 Mercator metres are 500 metres.
    return std::cos(phi) * std::sqrt(dx * dx + dy * dy);
}

void OffsetInMetres(double* x, double* y, int32_t scale, double dx, double dy) {
    // Mercator metres per grid unit at this scale. It divides the results below, so the scale must
    // not be 0.
    const double unit = coord::kGridMetreFactor * scale;
    const double ym = GridToMercator(*y, scale);
    // One factor serves both axes, as Mercator stretches them alike. At 60 degrees f is 2, so 100
    // metres on the ground become 200 Mercator metres.
    const double f = 1.0 / std::cos(LatitudeOfNorthing(ym));
    *x = (GridToMercator(*x, scale) + f * dx + coord::kMercatorOffset) / unit;
    *y = (ym + f * dy + coord::kMercatorOffset) / unit;
}

} // namespace GeoLib
