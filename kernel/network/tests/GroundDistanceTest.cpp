#include "kernel/network/GroundDistance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRadius = 6371000.0;

// The Mercator y of a latitude in degrees.
double MercatorY(double latitude) {
    return kRadius * std::log(std::tan(M_PI / 4.0 + latitude * M_PI / 360.0));
}

TEST(GroundDistance, ShrinksWithTheCosineOfTheMeanLatitude) {
    const struct {
        double latitude;
        double factor;
    } cases[] = {{0.0, 1.0}, {60.0, 0.5}, {-60.0, 0.5}, {45.0, std::sqrt(0.5)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latitude);
        const double y = MercatorY(c.latitude);
        // 1000 m east and the same north-south about the latitude.
        EXPECT_NEAR(GroundDistance(0.0, y, 1000.0, y), 1000.0 * c.factor, 1e-6);
        EXPECT_NEAR(GroundDistance(5.0, y - 300.0, 5.0, y + 300.0), 600.0 * c.factor, 1e-3);
    }
}

TEST(GroundDistance, AlongASectionInScaledMapUnits) {
    // At the equator's map y the scale is 1: plain units.
    const double equator = 20015087.0 / 4.809543;
    EXPECT_NEAR(DistanceAlongSection({100.0, equator}, {103.0, equator + 4.0}), 5.0, 1e-6);
    // Further north the same units are shorter on the ground.
    const double north = (MercatorY(60.0) + 20015087.0) / 4.809543;
    EXPECT_NEAR(DistanceAlongSection({0.0, north}, {10.0, north}), 5.0, 1e-3);
}

} // namespace
