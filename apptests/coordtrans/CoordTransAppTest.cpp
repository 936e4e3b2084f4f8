// The coordinate transformation library as a program uses it: loaded by its file name and
// called through the names it exports, with the values the library's own description gives.

#include "apptests/support/AppHost.h"
#include "platform/base/SharedObject.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using SetCoorTypeFn = int16_t (*)(int32_t);
using KoorTransFn = int16_t (*)(int16_t, int32_t, int32_t, int32_t*, int32_t*, int16_t*);
using ExtKoorTransFn = int16_t (*)(int16_t, double, double, double*, double*, int16_t*);
using DezInMinSecFn = double (*)(double);
using MinSecInDezFn = double (*)(double);
using MercatorLuftlinieFn = double (*)(double, double, double, double);

constexpr int16_t kNoZone = 32767;
constexpr double kEarthRadius = 6371000.0;

class CoordTransApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_library = new platform::base::SharedObject(apphost::BinaryFolder() + "/libgridmar.so");
    }
    static void TearDownTestSuite() {
        delete s_library;
        s_library = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_library->Loaded()) << s_library->Error(); }

    template <class F> static F Export(const char* name) {
        const F function = s_library->Function<F>(name);
        EXPECT_NE(function, nullptr) << name << " is not exported";
        return function;
    }

    static platform::base::SharedObject* s_library;
};

platform::base::SharedObject* CoordTransApp::s_library = nullptr;

TEST_F(CoordTransApp, EveryFunctionIsExportedByItsName) {
    for (const char* name : {"SetCoorType", "KoorTrans", "ExtKoorTrans", "DezInMinSec",
                             "MinSecInDez", "MercatorLuftlinie"}) {
        EXPECT_NE(s_library->Symbol(name), nullptr) << name;
    }
}

// 8.5 degrees east, 49.5 degrees north: Gauss-Krueger zone 3 (central meridian 9 degrees) and
// back, and the spherical Mercator position that the map units are.
TEST_F(CoordTransApp, AGeographicPositionIsConvertedToGaussKruegerAndMercatorAndBack) {
    const auto setType = Export<SetCoorTypeFn>("SetCoorType");
    const auto convert = Export<ExtKoorTransFn>("ExtKoorTrans");
    const auto convertInteger = Export<KoorTransFn>("KoorTrans");
    ASSERT_TRUE(setType && convert && convertInteger);
    ASSERT_EQ(setType(2), 0);

    double x = 0.0;
    double y = 0.0;
    int16_t zone = kNoZone;
    ASSERT_EQ(convert(1, 85000.0, 495000.0, &x, &y, &zone), 0);
    EXPECT_EQ(zone, 3);
    // West of the central meridian by about 36 km, 5485 km from the equator.
    EXPECT_NEAR(x, 3463786.2049, 1e-3);
    EXPECT_NEAR(y, 5484793.8839, 1e-3);

    double longitude = 0.0;
    double latitude = 0.0;
    int16_t back = kNoZone;
    ASSERT_EQ(convert(3, x, y, &longitude, &latitude, &back), 0);
    // Back within a tenth of a metre.
    EXPECT_NEAR(longitude, 85000.0, 0.01);
    EXPECT_NEAR(latitude, 495000.0, 0.01);

    ASSERT_EQ(convert(33, 85000.0, 495000.0, &x, &y, &zone), 0);
    const double lambda = 8.5 * std::numbers::pi / 180.0;
    const double phi = 49.5 * std::numbers::pi / 180.0;
    EXPECT_NEAR(x, kEarthRadius * lambda, 1e-3);
    EXPECT_NEAR(y, kEarthRadius * std::log(std::tan(std::numbers::pi / 4 + phi / 2)), 1e-3);

    int32_t ix = 0;
    int32_t iy = 0;
    int16_t izone = kNoZone;
    ASSERT_EQ(convertInteger(1, 85000, 495000, &ix, &iy, &izone), 0);
    EXPECT_EQ(ix, 3463786);
    EXPECT_EQ(iy, 5484794);
}

TEST_F(CoordTransApp, AnglesAndDistancesFollowTheirDefinitions) {
    const auto toPacked = Export<DezInMinSecFn>("DezInMinSec");
    const auto toDecimal = Export<MinSecInDezFn>("MinSecInDez");
    const auto distance = Export<MercatorLuftlinieFn>("MercatorLuftlinie");
    ASSERT_TRUE(toPacked && toDecimal && distance);
    // 8.5 degrees are 8 degrees 30 minutes; 8 degrees 30 minutes 30 seconds are 8.508333.
    EXPECT_NEAR(toPacked(85000.0), 83000.0, 1e-5);
    EXPECT_NEAR(toPacked(-85000.0), -83000.0, 1e-5);
    EXPECT_NEAR(toDecimal(83030.0), 85083.3333, 1e-3);
    // On the equator a Mercator metre is a metre; at 60 degrees north it is half a metre.
    EXPECT_NEAR(distance(0.0, -2000.0, 3000.0, 2000.0), 5000.0, 1e-6);
    const double north60 =
        kEarthRadius * std::log(std::tan(std::numbers::pi / 4 + std::numbers::pi / 6));
    EXPECT_NEAR(distance(0.0, north60, 1000.0, north60), 500.0, 1e-6);
}

TEST_F(CoordTransApp, AnOutOfRangeTypeOrConversionChangesNothing) {
    const auto setType = Export<SetCoorTypeFn>("SetCoorType");
    const auto convert = Export<ExtKoorTransFn>("ExtKoorTrans");
    ASSERT_TRUE(setType && convert);
    EXPECT_EQ(setType(3), -10);
    EXPECT_EQ(setType(-1), -10);
    double x = 1.0;
    double y = 1.0;
    int16_t zone = kNoZone;
    EXPECT_EQ(convert(1, 85000.0, 495000.0, &x, &y, &zone), 0);
    EXPECT_EQ(zone, 3) << "a refused type left the conversion of type 2 in place";
    EXPECT_NEAR(x, 3463786.2049, 1e-3);
    zone = 7;
    EXPECT_EQ(convert(99, 85000.0, 495000.0, &x, &y, &zone), 0);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(zone, 7);
    EXPECT_EQ(convert(-1, 85000.0, 495000.0, &x, &y, &zone), 0);
    EXPECT_EQ(zone, 7);
}

} // namespace
