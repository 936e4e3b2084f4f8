#pragma once
// The route list of one calculated route or alternative, as far as the emission library reads
// it: the stations with the segment each lies at, the segments with their cumulative distance
// and road data, and the route's points.
//
// Plain values; the arrays are owned by the response.

#include <cstdint>
#include <vector>

namespace routing {

struct RouteListPoint {
    int32_t x = 0; // routing units
    int32_t y = 0;
};

struct RouteListSegment {
    int32_t cumulativeDistance = 0; // m from the route start to the segment's end
    uint16_t countryCode = 0;
    uint8_t roadClass = 0;     // 0..7
    uint8_t speedCategory = 0; // 0..7
    int32_t kind = 0;          // 7 and 8: kinds without terrain gradient (tunnels)
    uint8_t speed = 0;         // km/h
    int32_t pointIndex = 0;    // index of the segment's point in the point list
};

// Segment kinds that carry no terrain gradient.
constexpr int32_t kSegmentKindTunnel = 7;
constexpr int32_t kSegmentKindTunnel2 = 8;

// Routing units to Mercator metres: v = round(v × kBriskUnitFactor) − kBriskUnitOffset.
constexpr double kBriskUnitFactor = 4.809543;
constexpr int64_t kBriskUnitOffset = 20015087;
RouteListPoint BriskUnitsToMercator(const RouteListPoint& point);
// Mercator metres to routing units, rounded to the nearest unit (x wrapped east of -180°).
RouteListPoint MercatorToBriskUnits(double x, double y);

struct RouteListResponse {
    std::vector<int32_t> stationSegments; // per station: the index of its segment
    std::vector<RouteListSegment> segments;
    std::vector<RouteListPoint> points;
};

} // namespace routing
