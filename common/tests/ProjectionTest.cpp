#include "common/coord/Projection.h"
#include "common/coord/GeoLib.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace GeoLib;

namespace {

struct KindCase {
    int32_t kind;
    int32_t param; // zone or scale; 32767 asks for the zone
    double x;
    double y;
    double tolerance;
    int32_t paramAfter;
};

} // namespace

// The sample point longitude 8.5, latitude 49.5 in every kind of the dispatch, and back.
TEST(ProjectionReference, SamplePointInEveryKind) {
    const KindCase cases[] = {
        {ckMERCATOR, 0, 945156.8764787493, 6353013.889543351, 1e-6, 0},
        {ckGEODECIMAL, 0, 850000.0, 4950000.0, 1e-6, 0},
        {ckSUPERCONFORM, 0, 5092192.9420, 3401928.8778, 1e-4, 0},
        {ckGEOMINSEC, 0, 830000.0, 4930000.0, 1e-6, 0},
        {ckGK, 32767, 463786.2049, 5484793.8839, 1e-4, 3},
        {ckUTM, 32767, 463796.2807, 5483160.9492, 1e-4, 32},
        {ckCONFORM, 0, 1692192.9420, 1701928.8778, 1e-4, 0},
        // The grid values of the sample are those of scale 32767.
        {ckGRID, 32767, 1330.0128543679, 1673.1634104562, 1e-9, 32767},
        {ckDEGREES, 0, 8.5, 49.5, 0.0, 0},
        {ckGEOGRID, 32767, 1330.0128543679, 984.2800668363, 1e-9, 32767},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        int32_t param = c.param;
        double x = -1.0;
        double y = -1.0;
        EXPECT_EQ(Convert(ckDEGREES, c.kind, 8.5, 49.5, &x, &y, nullptr, &param), 0);
        EXPECT_NEAR(x, c.x, c.tolerance);
        EXPECT_NEAR(y, c.y, c.tolerance);
        EXPECT_EQ(param, c.paramAfter);

        double lon = 0.0;
        double lat = 0.0;
        Convert(c.kind, ckDEGREES, c.x, c.y, &lon, &lat, &param, nullptr);
        // The Gauss-Krueger inverse series is of lower order than the forward one.
        const double back = c.kind == ckGK ? 1e-6 : 1e-8;
        EXPECT_NEAR(lon, 8.5, back);
        EXPECT_NEAR(lat, 49.5, back);
    }
}

TEST(ProjectionReference, FromMercatorToZonedKinds) {
    int32_t zone = 32767;
    double x = 0.0;
    double y = 0.0;
    Convert(ckMERCATOR, ckGK, 945156.8764787493, 6353013.889543351, &x, &y, nullptr, &zone);
    EXPECT_EQ(zone, 3);
    EXPECT_NEAR(x, 463786.2049, 1e-4);
    EXPECT_NEAR(y, 5484793.8839, 1e-4);

    zone = 32767;
    Convert(ckMERCATOR, ckUTM, 945156.8764787493, 6353013.889543351, &x, &y, nullptr, &zone);
    EXPECT_EQ(zone, 32);
    EXPECT_NEAR(x, 463796.2807, 1e-4);
    EXPECT_NEAR(y, 5483160.9492, 1e-4);

    // Southern hemisphere: negative zone, false northing 10000000.
    zone = 32767;
    Convert(ckDEGREES, ckUTM, 8.5, -49.5, &x, &y, nullptr, &zone);
    EXPECT_EQ(zone, -32);
    EXPECT_NEAR(x, 463796.2807, 1e-4);
    EXPECT_NEAR(y, 4516839.0508, 1e-4);
    double lon = 0.0;
    double lat = 0.0;
    Convert(ckUTM, ckDEGREES, x, y, &lon, &lat, &zone, nullptr);
    EXPECT_NEAR(lon, 8.5, 1e-8);
    EXPECT_NEAR(lat, -49.5, 1e-8);
}

TEST(ProjectionReference, AutomaticZones) {
    struct ZoneCase {
        int32_t kind;
        double lon;
        double lat;
        int32_t zone;
        double lonBack; // the UTM inverse answers normalised longitudes
    };
    const ZoneCase cases[] = {
        {ckUTM, 6.1, 60.2, 32, 6.1},       // south-western Norway
        {ckUTM, 2.0, 60.2, 31, 2.0},       // west of the Norway exception
        {ckUTM, 20.0, 78.0, 33, 20.0},     // Svalbard
        {ckUTM, 8.0, 78.0, 31, 8.0},       // Svalbard
        {ckUTM, 30.0, 78.0, 35, 30.0},     // Svalbard
        {ckUTM, 40.0, 78.0, 37, 40.0},     // Svalbard
        {ckUTM, 20.0, 70.0, 34, 20.0},     // south of Svalbard's band
        {ckUTM, -4.0, 40.0, 30, -4.0},     // western hemisphere
        {ckUTM, 185.0, 10.0, 1, -175.0},   // longitude normalised to -175
        {ckUTM, -70.0, -33.0, -19, -70.0}, // southern hemisphere
        {ckGK, 8.5, 49.5, 3, 8.5},         {ckGK, -4.0, 49.5, 0, -4.0}, // trunc(-0.83)
        {ckGK, 185.0, 10.0, 62, 185.0},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.lon << "," << c.lat);
        int32_t zone = 32767;
        double x = 0.0;
        double y = 0.0;
        Convert(ckDEGREES, c.kind, c.lon, c.lat, &x, &y, nullptr, &zone);
        EXPECT_EQ(zone, c.zone);
        // The zone written back takes the point home again.
        double lon = 0.0;
        double lat = 0.0;
        Convert(c.kind, ckDEGREES, x, y, &lon, &lat, &zone, nullptr);
        EXPECT_NEAR(lat, c.lat, 1e-5);
        EXPECT_NEAR(lon, c.lonBack, 1e-5);
    }
}

TEST(ProjectionReference, GaussKruegerEastingRelativeToItsZone) {
    // Longitude 185 lies in zone 62, whose central meridian is 186.
    int32_t zone = 32767;
    double x = 0.0;
    double y = 0.0;
    Convert(ckDEGREES, ckGK, 185.0, 10.0, &x, &y, nullptr, &zone);
    EXPECT_LT(x, 500000.0);
    EXPECT_GT(x, 380000.0);
    // An explicit zone is used as given.
    zone = 2;
    Convert(ckDEGREES, ckGK, 8.5, 49.5, &x, &y, nullptr, &zone);
    EXPECT_EQ(zone, 2);
    EXPECT_GT(x, 600000.0);
}

TEST(ProjectionReference, GaussKruegerInverseLandsShort) {
    int32_t zone = 32767;
    double x = 0.0;
    double y = 0.0;
    Convert(ckDEGREES, ckGK, 8.5, 49.5, &x, &y, nullptr, &zone);
    double lon = 0.0;
    double lat = 0.0;
    Convert(ckGK, ckDEGREES, x, y, &lon, &lat, &zone, nullptr);
    EXPECT_NEAR(lat, 49.49999918, 1e-8);
}

TEST(ProjectionReference, PackedDegreesMinutesTenths) {
    // Packing keeps the fraction of the tenths of seconds.
    EXPECT_NEAR(coord::PackGeodecimal(850430.555), 830154.9998, 1e-6);
    EXPECT_NEAR(coord::PackGeodecimal(-850000.0), -830000.0, 1e-6);
    // Unpacking drops it, and the sign covers the whole packed number.
    EXPECT_DOUBLE_EQ(coord::UnpackToGeodecimal(830154.9998), coord::UnpackToGeodecimal(830154.0));
    EXPECT_NEAR(coord::UnpackToGeodecimal(830154.0), 850427.7777778, 1e-6);
    EXPECT_NEAR(coord::UnpackToGeodecimal(-830000.0), -850000.0, 1e-6);
    // Minutes over 59 are not checked and add up.
    EXPECT_NEAR(coord::UnpackToGeodecimal(870000.0), 916666.6666667, 1e-6);

    double x = 0.0;
    double y = 0.0;
    Convert(ckGEOMINSEC, ckGEODECIMAL, 830154.9998, -830154.9998, &x, &y, nullptr, nullptr);
    EXPECT_NEAR(x, 850427.7777778, 1e-6);
    EXPECT_NEAR(y, -850427.7777778, 1e-6);
}
