/*
 * Simulates a drive along a path of grid keys at constant speed, giving the links passed and one
 * fix per time step. Each fix is interpolated in planar grid coordinates, displaced by Gaussian
 * noise and then converted to degrees. One seeded generator feeds position and heading noise, so
 * changing the order of draws changes the trace of a given seed.
 */
#include "testing/builders/GpsTraceGenerator.h"

#include "common/coord/GeoLib.h"
#include "kernel/geoaccess/PlanarGeometry.h"

#include <cmath>
#include <random>

namespace gpstrace {

namespace {

constexpr double kUnit = 4.809543;
constexpr double kDegrees = 180.0 / M_PI;

struct Grid {
    double x = 0.0;
    double y = 0.0;
};

Grid GridOf(const UniqueGeoID& key) {
    int32_t x = 0;
    int32_t y = 0;
    key.GetXY(x, y);
    return {static_cast<double>(x), static_cast<double>(y)};
}

double MetresBetween(const Grid& a, const Grid& b) {
    return ScaledDistance({a.x, a.y}, {b.x, b.y}, MercatorScale, false) * kUnit;
}

} // namespace

void GridToDegrees(double x, double y, double& longitude, double& latitude) {
    // Grid units at the scale 10 are map units of 4.809543 m.
    int32_t scale = 10;
    GeoLib::Convert(GeoLib::ckGRID, GeoLib::ckDEGREES, x, y, &longitude, &latitude, &scale,
                    nullptr);
}

Trace Generate(const std::vector<UniqueGeoID>& path, const Options& options) {
    Trace trace;
    if (path.size() < 2) {
        return trace;
    }
    std::vector<Grid> points;
    std::vector<double> lengths;
    double total = 0.0;
    for (size_t i = 0; i < path.size(); ++i) {
        points.push_back(GridOf(path[i]));
        if (i > 0) {
            trace.links.push_back({path[i - 1], path[i]});
            lengths.push_back(MetresBetween(points[i - 1], points[i]));
            total += lengths.back();
        }
    }
    std::mt19937 random(options.seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double step = options.speed * options.interval;
    size_t segment = 0;
    double before = 0.0; // metres of the segments before `segment`
    for (int32_t k = 0;; ++k) {
        const double driven = step * k;
        // The tolerance keeps a fix that lands on the path's end despite rounding; a step of zero
        // or less would never get there, so it yields links but no fixes.
        if (driven > total + 1e-9 || step <= 0.0) {
            break;
        }
        // With lengths 30 and 50, 40 m driven moves to segment 1 with before = 30, so t is 10 / 50
        // = 0.2. The bound keeps segment + 1 a valid point.
        while (segment + 1 < lengths.size() && driven > before + lengths[segment]) {
            before += lengths[segment];
            ++segment;
        }
        const Grid& a = points[segment];
        const Grid& b = points[segment + 1];
        // Repeated points make a segment of length zero, which must not be divided by.
        const double t = lengths[segment] > 0.0 ? (driven - before) / lengths[segment] : 0.0;
        const double x = a.x + (b.x - a.x) * std::min(t, 1.0);
        const double y = a.y + (b.y - a.y) * std::min(t, 1.0);
        // Noise in ground metres, moved into map units by the scale at the point.
        const double metresPerUnit = kUnit * MercatorScale(y);
        const double dx = noise(random) * options.positionNoise / metresPerUnit;
        const double dy = noise(random) * options.positionNoise / metresPerUnit;
        Fix fix;
        GridToDegrees(x + dx, y + dy, fix.longitude, fix.latitude);
        // With x first, atan2 measures from the y axis towards the x axis: a move along +x gives
        // 90.
        double heading =
            std::atan2(b.x - a.x, b.y - a.y) * kDegrees + noise(random) * options.headingNoise;
        // fmod keeps the sign of its argument, so the offset turns -90 into 270.
        heading = std::fmod(heading + 720.0, 360.0);
        fix.heading = heading;
        fix.speed = options.speed;
        fix.quality = options.quality;
        // Halves round up: an interval of 0.5 gives offsets 0, 1, 1, 2.
        fix.time = options.startTime + static_cast<int32_t>(std::lround(k * options.interval));
        trace.fixes.push_back(fix);
    }
    return trace;
}

} // namespace gpstrace
