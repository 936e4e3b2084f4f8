/*
 * Checks the shift and scaling from Mercator metres to map units, and the distance function with
 * and without a scale function.
 */
#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/search/GetSegmentDistance.h"

#include <gtest/gtest.h>

namespace {

// The last case lies 1 m west of the origin: -1 would be negative, so the full width 2 * 20015087
// is added before dividing.
TEST(MapMatchConversion, MercatorToEngineUnitsWrapsWestOfTheDateLine) {
    const struct {
        double x, y, ux, uy;
    } cases[] = {
        {0.0, 0.0, 20015087.0 / 4.809543, 20015087.0 / 4.809543},
        {-20015087.0, -20015087.0, 0.0, 0.0},
        {4.809543, 9.619086, 20015087.0 / 4.809543 + 1.0, 20015087.0 / 4.809543 + 2.0},
        // Just west of -180 degrees: taken as just east of +180.
        {-20015088.0, 0.0, (20015087.0 * 2 - 1.0) / 4.809543, 20015087.0 / 4.809543},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        double x = c.x;
        double y = c.y;
        rtg::MercatorToBriskUnits(x, y);
        EXPECT_NEAR(x, c.ux, 1e-6);
        EXPECT_NEAR(y, c.uy, 1e-6);
    }
}

TEST(MapMatchConversion, SegmentDistanceSquaredPlainOrScaled) {
    // Map-unit y of the equator, where the Mercator scale is 1, so a 3-4-5 triangle keeps its
    // length of 5. Without a scale function the result is the square, 9 + 16 = 25.
    const double equator = 20015087.0 / 4.809543;
    EXPECT_DOUBLE_EQ(rtg::GetSegmentDistance({0, 0}, {3, 4}, nullptr, false), 25.0);
    EXPECT_NEAR(rtg::GetSegmentDistance({0, equator}, {3, equator + 4}, MercatorScale, false), 5.0,
                1e-9);
    EXPECT_NEAR(rtg::GetSegmentDistance({0, equator}, {3, equator + 4}, MercatorScale, true), 5.0,
                1e-9);
}

} // namespace
