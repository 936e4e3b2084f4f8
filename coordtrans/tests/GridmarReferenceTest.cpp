/*
 * Pins the numbers the conversions return, from the exported calls down to the rounding, zone and
 * table helpers. Angles are degrees times 10000 or packed degrees, minutes and seconds, and a zone
 * of 32767 asks for an automatic choice. The coordinate type is shared by the whole process, so
 * the fixture sets it back to 2 after each test; the expected values in metres hold only under
 * that type.
 */
#include "coordtrans/ConversionTable.h"
#include "coordtrans/Gridmar.h"
#include "coordtrans/GridmarProjections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Every test leaves the process-wide coordinate type at its initial value.
class Gridmar : public testing::Test {
protected:
    // Runs after a failed assertion too, so a test that ends early under type 0 cannot pass
    // hectometres on to the next one.
    void TearDown() override { ASSERT_EQ(SetCoorType(2), 0); }
};

struct Result {
    double x = 0.0;
    double y = 0.0;
    int16_t zone = 0;
};

// The zone goes both ways: the call reads the requested zone from r.zone and leaves the zone it
// used there.
Result Ext(int16_t number, double x, double y, int16_t zone = 32767) {
    Result r;
    r.zone = zone;
    EXPECT_EQ(ExtKoorTrans(number, x, y, &r.x, &r.y, &r.zone), 0);
    return r;
}

} // namespace

TEST_F(Gridmar, ReferenceConversions) {
    // 85000, 495000 is 8.5 degrees east, 49.5 north. Gauss-Krueger and UTM eastings carry the zone
    // in front: 3463786.2049 is zone 3 and 463786.2049, which is 36213.7951 m west of the meridian
    // at 500000. Packed 83030 is 8 degrees 30 minutes 30 seconds, or 8.508333 degrees.
    const struct {
        int16_t number;
        double x;
        double y;
        int16_t zone;
        double outX;
        double outY;
        int16_t outZone;
        double tolerance;
    } cases[] = {
        // decimal to Gauss-Krueger and back (the inverse lands about 0.09 m short)
        {1, 85000, 495000, 32767, 3463786.2049, 5484793.8839, 3, 1e-4},
        {3, 3463786.2049, 5484793.8839, 32767, 85000.0001, 494999.9918, 3, 1e-4},
        // decimal to UTM (International ellipsoid) and back
        {2, 85000, 495000, 32767, 32463794.5587, 5483270.5974, 32, 1e-4},
        {4, 32463794.5587, 5483270.5974, 32767, 85000.0001, 494999.9943, 32, 1e-4},
        // decimal to conform, superconform and Mercator
        {7, 85000, 495000, 32767, 1692192.9420, 1701928.8778, 32, 1e-4},
        {27, 85000, 495000, 32767, 5092192.9420, 3401928.8778, 32, 1e-4},
        {33, 85000, 495000, 32767, 945156.8765, 6353013.8895, 32, 1e-4},
        // Krassowsky 6-degree zones
        {15, 85000, 495000, 32767, 2463781.1902, 5485451.5706, 2, 1e-4},
        {15, 152000, 550000, 32767, 3512799.0296, 6097355.4909, 3, 1e-4},
        {16, 3512799.0296, 6097355.4909, 32767, 152000.0000, 550000.0000, 3, 1e-4},
        // corrected Gauss-Krueger
        {38, 85000, 495000, 32767, 3463857.4638, 5484915.0392, 3, 1e-4},
        {37, 3463857.4638, 5484915.0392, 32767, 85000.0002, 494999.9919, 3, 1e-4},
        // decimal and packed degrees
        {22, 85000, 495000, 32767, 83000.0000036, 493000.0000036, 32, 1e-7},
        {21, 83030, 493015, 32767, 85083.3333611, 495041.6666944, 32, 1e-7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "number " << c.number << " (" << c.x << ", " << c.y << ")");
        const Result r = Ext(c.number, c.x, c.y, c.zone);
        EXPECT_NEAR(r.x, c.outX, c.tolerance);
        EXPECT_NEAR(r.y, c.outY, c.tolerance);
        EXPECT_EQ(r.zone, c.outZone);
    }
}

TEST_F(Gridmar, SuperconformToMercatorInTwoSteps) {
    // Goes by way of decimal degrees: 28 undoes 27, then 33 must give what it gives for 85000,
    // 495000 directly.
    const Result decimal = Ext(28, 5092192.9420, 3401928.8778);
    const Result mercator = Ext(33, decimal.x, decimal.y);
    EXPECT_NEAR(mercator.x, 945156.8765, 1e-4);
    EXPECT_NEAR(mercator.y, 6353013.8895, 1e-4);
}

TEST_F(Gridmar, AutomaticZonesCutTowardZero) {
    // Negative values tell cutting from rounding down: -0.58 becomes 0 and gives zone 31, where
    // rounding down would give 30.
    EXPECT_EQ(Ext(2, -35000, 495000).zone, 31); // (-3.5 - 3) / 6 + 0.5 = -0.58
    EXPECT_EQ(Ext(1, -40000, 495000).zone, 0);  // -4 / 3 + 0.5 = -0.83
    EXPECT_EQ(Ext(15, -40000, 495000).zone, 0); // round((-4 + 3) / 6)
}

TEST_F(Gridmar, ExplicitZoneIsKept) {
    const Result utm = Ext(2, 85000, 495000, 33); // 6.5 degrees west of zone 33's meridian
    EXPECT_EQ(utm.zone, 33);
    // Prefix 33 with an offset below 500000, as the point lies west of the meridian.
    EXPECT_GT(utm.x, 33000000.0);
    EXPECT_LT(utm.x, 33500000.0);
    const Result back = Ext(4, utm.x, utm.y);
    EXPECT_EQ(back.zone, 33);
    // 6.5 degrees off the meridian the series drift by about 0.4 m.
    EXPECT_NEAR(back.x, 85000.0, 0.1);
    EXPECT_NEAR(back.y, 495000.0, 0.1);
}

TEST_F(Gridmar, DutchGridOrigin) {
    double lat = 0.0;
    double lon = 0.0;
    int16_t zone = 32767;
    // Latitude comes out first, unlike the longitude-first order of the numbered conversions. At
    // the origin the offsets vanish and only the reference point remains, hence the nearly exact
    // comparison.
    gridmar::DutchGridToGeographic(&lat, &lon, 155000.0, 463000.0, &zone);
    EXPECT_DOUBLE_EQ(lat, 52.15616056);
    EXPECT_DOUBLE_EQ(lon, 5.38763889);
    // Conversion 23 feeds (longitude, latitude) to the conic.
    const Result viaGrid = Ext(23, 155000.0, 463000.0);
    const Result direct = Ext(7, 53876.3889, 521561.6056);
    EXPECT_NEAR(viaGrid.x, direct.x, 1e-6);
    EXPECT_NEAR(viaGrid.y, direct.y, 1e-6);
    // A point 10 km east and 20 km north of the origin.
    double lat2 = 0.0;
    double lon2 = 0.0;
    gridmar::DutchGridToGeographic(&lat2, &lon2, 165000.0, 483000.0, &zone);
    // 111250 is a rough length of a degree in metres, which is why 100 m is allowed; the cosine
    // below shortens the degree of longitude.
    EXPECT_NEAR((lat2 - lat) * 111250.0, 20000.0, 100.0);
    EXPECT_NEAR((lon2 - lon) * 111250.0 * std::cos(lat * M_PI / 180.0), 10000.0, 100.0);
}

TEST_F(Gridmar, DegreeFormatsAndDistance) {
    // 8.5 degrees is 8 degrees 30 minutes, packed as 83000; the tail is a billionth of a degree
    // expressed in seconds.
    EXPECT_NEAR(DezInMinSec(85000), 83000.0000036, 1e-7);
    EXPECT_NEAR(DezInMinSec(-85000), -83000.0000036, 1e-7);
    EXPECT_NEAR(MinSecInDez(83030), 85083.3333611, 1e-7);
    EXPECT_NEAR(MinSecInDez(-83030), -85083.3333611, 1e-7);
    EXPECT_NEAR(MinSecInDez(DezInMinSec(123456.789)), 123456.789, 1e-4);
    EXPECT_NEAR(MercatorLuftlinie(100000, 6000000, 103000, 6004000), 3383.945, 1e-3);
    EXPECT_EQ(MercatorLuftlinie(100000, 6000000, 100000, 6000000), 0.0);
    EXPECT_NEAR(MercatorLuftlinie(0, -2000, 3000, 2000), 5000.0, 1e-6); // mean on the equator
}

TEST_F(Gridmar, RoundingHalfAwayFromZeroAndSaturating) {
    // 40000 fits 32 bits but not 16, so the columns differ there, while 3e9 exceeds both. A plain
    // cast of an out-of-range value or NaN is undefined in C++, so the limits and the 0 must be
    // produced on purpose.
    const struct {
        double v;
        int32_t asInt;
        int16_t asShort;
    } cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, -3},
        {2.4999, 2, 2},
        {-0.4, 0, 0},
        {40000.0, 40000, 32767},
        {-40000.0, -40000, -32768},
        {3e9, std::numeric_limits<int32_t>::max(), 32767},
        {-3e9, std::numeric_limits<int32_t>::min(), -32768},
        {std::nan(""), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(gridmar::RoundToInt(c.v), c.asInt);
        EXPECT_EQ(gridmar::RoundToShort(c.v), c.asShort);
    }
    int32_t x = 0;
    int32_t y = 0;
    int16_t zone = 32767;
    // The integer call rounds rather than cuts: northing 5484793.8839 becomes 5484794.
    EXPECT_EQ(KoorTrans(1, 85000, 495000, &x, &y, &zone), 0);
    EXPECT_EQ(x, 3463786);
    EXPECT_EQ(y, 5484794);
    EXPECT_EQ(zone, 3);
}

TEST_F(Gridmar, CoordinateTypeSelectsUnits) {
    EXPECT_EQ(SetCoorType(0), 0);
    // Type 0: Gauss-Krueger in hectometres with the false easting 5000.
    const Result hecto = Ext(1, 85000, 495000);
    EXPECT_NEAR(hecto.x, 34637.862049, 1e-6);
    EXPECT_NEAR(hecto.y, 54847.938839, 1e-6);

    const int32_t refused[] = {3, -1, 100, std::numeric_limits<int32_t>::min()};
    for (int32_t type : refused) {
        SCOPED_TRACE(type);
        // Converting after each refusal shows that type 0 is still in force, not merely that an
        // error came back.
        EXPECT_EQ(SetCoorType(type), -10);
        EXPECT_NEAR(Ext(1, 85000, 495000).x, 34637.862049, 1e-6); // still type 0
    }
    EXPECT_EQ(SetCoorType(2), 0);
    EXPECT_NEAR(Ext(1, 85000, 495000).x, 3463786.2049, 1e-4);
}

// Numbers without a conversion (the datum transformation 25 included) never reach the
// tables: zero outputs, the zone unchanged, result 0.
TEST_F(Gridmar, UnknownNumbersGiveZeros) {
    // 25 lies between 24 and 38, which have conversions, so a check of the range alone would not
    // catch it.
    const int16_t numbers[] = {-1, -32768, 39, 100, 32767, 25};
    for (int16_t number : numbers) {
        SCOPED_TRACE(number);
        // Nonzero starting values prove that the call itself writes the zeros.
        double x = 5.0;
        double y = 5.0;
        int16_t zone = 7;
        EXPECT_EQ(ExtKoorTrans(number, 85000, 495000, &x, &y, &zone), 0);
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(y, 0.0);
        EXPECT_EQ(zone, 7);

        int32_t ix = 5;
        int32_t iy = 5;
        EXPECT_EQ(KoorTrans(number, 85000, 495000, &ix, &iy, &zone), 0);
        EXPECT_EQ(ix, 0);
        EXPECT_EQ(iy, 0);
        EXPECT_EQ(zone, 7);
    }
    EXPECT_EQ(gridmar::FindConversion(25), nullptr);
    EXPECT_NE(gridmar::FindConversion(24), nullptr);
    EXPECT_NE(gridmar::FindConversion(38), nullptr);
}

TEST_F(Gridmar, ZoneFunctions) {
    double x = 3463786.25;
    // The easting is changed in place: the zone prefix and the false easting 500000 come off. With
    // a zone given, as in the next call, the easting has no prefix and only the 500000 is taken
    // away.
    EXPECT_EQ(gridmar::ZoneFromGkEasting(&x, 32767), 3);
    EXPECT_NEAR(x, -36213.75, 1e-6);
    x = 463786.25;
    EXPECT_EQ(gridmar::ZoneFromGkEasting(&x, 4), 4);
    EXPECT_NEAR(x, -36213.75, 1e-6);
    x = 8.5;
    // Here the value is in plain degrees: (8.5 + 3) / 6 is 1.92, which rounds to 2.
    EXPECT_EQ(gridmar::ZoneFromLongitude6(&x, 32767), 2);
    EXPECT_EQ(gridmar::ZoneFromLongitude6(&x, 5), 5);
    EXPECT_EQ(gridmar::ZoneOrDefault32(&x, 32767), 32);
    EXPECT_EQ(gridmar::ZoneOrDefault32(&x, 31), 31);
    EXPECT_EQ(gridmar::ZoneAsGiven(&x, 32767), 32767);
    EXPECT_EQ(x, 8.5);
}
