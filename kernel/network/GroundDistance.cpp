/*
 * Converts planar Mercator distances to ground scale, by an explicit formula for raw coordinates
 * and through ScaledDistance for section points.
 */
#include "kernel/network/GroundDistance.h"

#include <cmath>

namespace {
constexpr double kEarthRadius = 6371000.0;
}

double GroundDistance(double x1, double y1, double x2, double y2) {
    // At mean y 0 this gives 2 * atan(1) - pi / 2 = 0, the equator, where the factor is 1.
    const double latitude = 2.0 * std::atan(std::exp((y1 + y2) / 2.0 / kEarthRadius)) - M_PI / 2.0;
    return std::cos(latitude) * std::hypot(x2 - x1, y2 - y1);
}

double DistanceAlongSection(PlanePoint start, PlanePoint point) {
    return ScaledDistance(start, point, MercatorScale, false);
}
