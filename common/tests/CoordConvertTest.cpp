/*
 * Checks the GeoLib conversions between coordinate kinds, and the distance and offset functions on
 * the Mercator grid. Convert takes a source and a target kind, a point, and one in-out parameter
 * for each side that carries the zone or scale where a kind has one. The central test sends points
 * from one kind to another and back and measures the drift on the ground; the others pin down
 * unknown kinds, equal kinds and known distances.
 */
#include "common/coord/GeoLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace GeoLib;

namespace {

// Length of one degree on a sphere of radius 6371000 m: 6371000 * pi / 180.
constexpr double kMetresPerDegree = 111194.92664455873;

// Ground distance in metres between two nearby geographic points.
double GroundError(double lon1, double lat1, double lon2, double lat2) {
    // A degree of longitude shrinks with the cosine of the latitude. The difference is not wrapped
    // at 180 degrees, so both points must lie on the same side of that meridian.
    const double dx = (lon1 - lon2) * kMetresPerDegree * std::cos(lat1 * M_PI / 180.0);
    const double dy = (lat1 - lat2) * kMetresPerDegree;
    return std::hypot(dx, dy);
}

// Bounds in degrees, both ends included in the test grid.
struct Area {
    double lonMin;
    double lonMax;
    double latMin;
    double latMax;
};

// Where each kind is used, and how far one trip through it and back may drift.
struct KindTrip {
    int32_t kind;
    Area area;
    double toleranceMetres;
    const char* why;
};

// The areas of the two zone kinds stay inside a single zone, so a trip cannot end in a
// neighbouring one. The 4.4 m follow from the lost fraction: 0.1 second is 111194.93 / 36000 =
// 3.09 m, and losing it in both directions gives 3.09 * 1.414 = 4.37 m.
const KindTrip kTrips[] = {
    {ckMERCATOR, {-179, 179, -80, 80}, 1e-6, "exact"},
    {ckGEODECIMAL, {-179, 179, -80, 80}, 1e-6, "exact"},
    {ckSUPERCONFORM, {-10, 30, 35, 70}, 1e-6, "closed-form conic, Europe"},
    {ckGEOMINSEC, {-179, 179, -80, 80}, 4.4, "unpacking drops fractions of 0.1 second"},
    {ckGK, {7.6, 10.4, 47, 55}, 0.1, "inverse series of lower order, zone 3"},
    {ckUTM, {6.1, 11.9, -70, 70}, 0.001, "zone 32, both hemispheres"},
    {ckCONFORM, {-10, 30, 35, 70}, 1e-6, "closed-form conic, Europe"},
    {ckGRID, {-179, 179, -80, 80}, 1e-6, "exact"},
    {ckDEGREES, {-179, 179, -80, 80}, 0.0, "identity"},
    {ckGEOGRID, {-179, 179, -80, 80}, 1e-6, "exact"},
};

// Value a parameter has before its conversion: 32767 for the zone kinds, where the forward
// conversion puts in the zone it chose, the scale 10 for the grid kinds, and 0 where it carries
// nothing.
int32_t InitialParam(int32_t kind) {
    return (kind == ckGK || kind == ckUTM) ? 32767 : (kind == ckGRID || kind == ckGEOGRID) ? 10 : 0;
}

} // namespace

TEST(CoordConvert, UnknownKindsGiveZeros) {
    // Known kinds run from 0 to 9, so each pair has at least one side outside. The smallest
    // int32_t is written as a difference because its positive counterpart does not fit the type.
    const int32_t pairs[][2] = {{9, 10}, {10, 0}, {-1, 5}, {1, -5}, {-2147483647 - 1, 0}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p[0] << "->" << p[1]);
        double x = 7.0;
        double y = 7.0;
        int32_t a = 10;
        int32_t b = 10;
        // The result is 0 here and for equal kinds alike, so it does not tell a caller whether a
        // conversion took place.
        EXPECT_EQ(Convert(p[0], p[1], 8.5, 49.5, &x, &y, &a, &b), 0);
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(y, 0.0);
        EXPECT_EQ(a, 10);
        EXPECT_EQ(b, 10);
    }
}

TEST(CoordConvert, SameKindCopiesAndLeavesParameters) {
    for (int32_t kind = 0; kind <= 9; ++kind) {
        SCOPED_TRACE(kind);
        double x = 0.0;
        double y = 0.0;
        int32_t source = 32767;
        int32_t target = 32767;
        // The point lies outside the range of degrees and still has to come back exactly: equal
        // kinds are copied without conversion or range check.
        EXPECT_EQ(Convert(kind, kind, 123.25, -456.5, &x, &y, &source, &target), 0);
        EXPECT_EQ(x, 123.25);
        EXPECT_EQ(y, -456.5);
        EXPECT_EQ(source, 32767);
        EXPECT_EQ(target, 32767);
    }
}

TEST(CoordConvert, GridOriginIsZeroDegrees) {
    double x = 1.0;
    double y = 1.0;
    int32_t scale = 10;
    Convert(ckGRID, ckGEODECIMAL, 4161536.1376330354, 4161536.1376330354, &x, &y, &scale, nullptr);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 0.0, 1e-6);
}

// Every pair of kinds there and back on a grid of points where both kinds are used; the
// drift allowed is the sum of both kinds' drift.
TEST(CoordConvert, EveryPairRoundTrips) {
    constexpr int kSteps = 6;
    for (const KindTrip& s : kTrips) {
        for (const KindTrip& t : kTrips) {
            if (s.kind == t.kind) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << s.kind << " (" << s.why << ") -> " << t.kind << " (" << t.why << ")");
            // The overlap of both areas, since a point must be valid in both kinds. For GK and UTM
            // that is 7.6 to 10.4 degrees east and 47 to 55 north.
            const Area a{
                std::max(s.area.lonMin, t.area.lonMin), std::min(s.area.lonMax, t.area.lonMax),
                std::max(s.area.latMin, t.area.latMin), std::min(s.area.latMax, t.area.latMax)};
            // The extra 1e-6 leaves room for rounding where a kind's own tolerance is 0.
            const double tolerance = s.toleranceMetres + t.toleranceMetres + 1e-6;
            double worst = 0.0;
            for (int i = 0; i <= kSteps; ++i) {
                for (int j = 0; j <= kSteps; ++j) {
                    const double lon = a.lonMin + (a.lonMax - a.lonMin) * i / kSteps;
                    const double lat = a.latMin + (a.latMax - a.latMin) * j / kSteps;
                    // Zones are chosen by the forward conversions and handed on.
                    int32_t sp = InitialParam(s.kind);
                    double sx = 0.0;
                    double sy = 0.0;
                    Convert(ckDEGREES, s.kind, lon, lat, &sx, &sy, nullptr, &sp);
                    int32_t tp = InitialParam(t.kind);
                    double tx = 0.0;
                    double ty = 0.0;
                    Convert(s.kind, t.kind, sx, sy, &tx, &ty, &sp, &tp);
                    // Starts afresh instead of reusing sp, so the way back has to find the source
                    // zone by itself.
                    int32_t backParam = InitialParam(s.kind);
                    double bx = 0.0;
                    double by = 0.0;
                    Convert(t.kind, s.kind, tx, ty, &bx, &by, &tp, &backParam);
                    double lon1 = 0.0;
                    double lat1 = 0.0;
                    double lon2 = 0.0;
                    double lat2 = 0.0;
                    // Both source points go through the same last conversion, so the drift is
                    // measured from the first source point, not from lon and lat.
                    Convert(s.kind, ckDEGREES, sx, sy, &lon1, &lat1, &sp, nullptr);
                    Convert(s.kind, ckDEGREES, bx, by, &lon2, &lat2, &backParam, nullptr);
                    worst = std::max(worst, GroundError(lon1, lat1, lon2, lat2));
                }
            }
            EXPECT_LE(worst, tolerance);
        }
    }
}

TEST(CoordConvert, MercatorDistance) {
    constexpr double equator = 4161536.1376330354; // grid northing of the equator at scale 10
    EXPECT_EQ(MercatorDistance(1000.0, 2000.0, 10, 1000.0, 2000.0, 10), 0.0);
    // On the equator: the plain grid distance in metres.
    EXPECT_NEAR(MercatorDistance(4000000.0, equator, 10, 4001000.0, equator, 10), 4809.543, 1e-6);
    // One point in two scales is one point.
    EXPECT_NEAR(MercatorDistance(4000000.0, 5000000.0, 10, 1000000.0, 1250000.0, 40), 0.0, 1e-6);
    // At latitude 60 a Mercator metre is half a ground metre.
    const double y60 =
        (6371000.0 * std::log(std::tan(M_PI / 4.0 + M_PI / 6.0)) + 20015087.0) / 4.809543;
    EXPECT_NEAR(MercatorDistance(4000000.0, y60, 10, 4001000.0, y60, 10), 4809.543 / 2.0, 1e-6);
}

TEST(CoordConvert, OffsetInMetresMovesGroundMetres) {
    // The equator, two starts north of it and one south, as y grows northwards.
    const double startY[] = {4161536.1376330354, 5000000.0, 5700000.0, 3000000.0};
    for (double y0 : startY) {
        SCOPED_TRACE(y0);
        double x = 4100000.0;
        double y = y0;
        // Moves the point in place. Along a parallel the scale factor does not change, so this
        // distance is met closely.
        OffsetInMetres(&x, &y, 10, 1000.0, 0.0);
        EXPECT_NEAR(y, y0, 1e-6);
        EXPECT_NEAR(MercatorDistance(4100000.0, y0, 10, x, y, 10), 1000.0, 1e-6);

        x = 4100000.0;
        y = y0;
        OffsetInMetres(&x, &y, 10, 0.0, -500.0);
        EXPECT_LT(y, y0);
        // The scale factor is taken at the start point, not the mean latitude.
        EXPECT_NEAR(MercatorDistance(4100000.0, y0, 10, x, y, 10), 500.0, 0.05);
    }
}
