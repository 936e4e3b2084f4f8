#pragma once
// GPS traces for the map matcher's tests and benchmarks: a vehicle drives a path of links,
// given as the node keys of its consecutive ends, at a constant speed and is sampled at a fixed
// interval. Each fix holds the position in decimal degrees on the sphere of radius 6371000 m
// (through spherical Mercator, one map unit 4.809543 m from the origin at -20015087 m), the
// heading of the link driven (degrees clockwise from north), the speed, the GPS quality and the
// time. Gaussian noise on the position (metres on the ground) and on the heading comes from a
// generator seeded by the options, so the same seed gives the same trace. Pure; any thread.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <vector>

namespace gpstrace {

struct Options {
    double speed = 10.0;        // m/s
    double interval = 1.0;      // s
    double positionNoise = 0.0; // standard deviation in metres, per axis
    double headingNoise = 0.0;  // standard deviation in degrees
    uint32_t seed = 1;
    int8_t quality = 100;
    int32_t startTime = 0; // seconds since 1970
};

struct Fix {
    double longitude = 0.0;
    double latitude = 0.0;
    double heading = 0.0;
    double speed = 0.0;
    int8_t quality = 0;
    int32_t time = 0;
};

// A link of the path, from its first node key to its second.
struct DrivenLink {
    UniqueGeoID from;
    UniqueGeoID to;
};

struct Trace {
    std::vector<Fix> fixes;
    std::vector<DrivenLink> links;
};

// The trace of a path of at least two node keys (fewer give an empty trace).
Trace Generate(const std::vector<UniqueGeoID>& path, const Options& options);

// Decimal degrees of a point in map units.
void GridToDegrees(double x, double y, double& longitude, double& latitude);

} // namespace gpstrace
