#pragma once
// Road matching: a recorded GPS track (the host's trail) becomes a route on the road network.
// TrackPoints reads the trail and marks the points that cannot be used; RoadMatchingAdapter
// hands the points, in order, to the map matcher, routes across gaps where the matched links
// do not join (with the facade's linker and router) and makes the matched links the facade's
// current route.
//
// Errors are RtgExceptions: "trail-variant needs to be 0-based" (E_FAIL), "No route found" and
// "not enough usable links for gap routing" (-80), "No memory for polygon" (E_OUTOFMEMORY);
// the per-point steps carry their name and the point's index in their location ("DoMatching
// Point 12"). A failure of the matcher for one point only lists the point as unmatched. When
// the kernel's Transform cannot be created the geodecimal conversion fails with the creation's
// HRESULT.
//
// Everything runs on the routing command worker; an adapter lives for one calculation.

#include "kernel/geoaccess/UniqueEdge.h"
#include "platform/com/Variant.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/RouterParameter.h"
#include "routing/mapmatching/MapMatcher.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class RtgMapData;

namespace rtg {

class EngineFacade;
class C1To1RouteResponse;

// Columns of a trail row.
enum EMatchingFields : int32_t {
    omfXCoord = 0,
    omfYCoord = 1,
    omfQuality = 2,
    omfVelocity = 3,
    omfDirection = 4,
};

// Quality marks of points that are not matched.
namespace trackquality {
inline constexpr int16_t Standing = -1;
inline constexpr int16_t Repeated = -4;
inline constexpr int16_t Origin = -7;
inline constexpr int16_t Jitter = -15;
inline constexpr int16_t Thinned = -50;
} // namespace trackquality

struct TrackPoint {
    int32_t x = 0; // map units (Mercator)
    int32_t y = 0;
    float direction = -1.0F; // degrees; negative: not given
    float velocity = -1.0F;  // negative: not given
    int16_t quality = 5;     // 0 or more usable, else a trackquality mark
    int32_t geoX = 0;        // degrees x 100000
    int32_t geoY = 0;
    int32_t index = 0; // the point's index in the track
};

class TrackPoints {
public:
    // n default points whose index is their position (none for n <= 0).
    void Resize(int32_t n);
    // Reads the trail (rows of x, y[, quality, velocity, direction], the first dimension from
    // 0) and marks standing, repeated, (0, 0), jitter and, with minimumDistance > 0 and
    // thinning >= 0, points too close to the last kept one (never the first or last).
    void FromTrailVariant(const VARIANT& trail, int32_t minimumDistance, int32_t thinning);
    // Keeps only the points of quality above 2, in order.
    void DropWeakPoints();
    // The geodecimal position of every point through the kernel's Transform.
    void ToGeodecimal();
    // The straight distance of two points (map units).
    double Distance(int32_t a, int32_t b) const;

    int32_t Count() const noexcept { return static_cast<int32_t>(m_points.size()); }
    TrackPoint& operator[](int32_t i) { return m_points.at(static_cast<size_t>(i)); }
    const TrackPoint& operator[](int32_t i) const { return m_points.at(static_cast<size_t>(i)); }

private:
    void MarkJitter();
    void Thin(int32_t minimumDistance);

    std::vector<TrackPoint> m_points;
};

// Seconds per kilometre per network class and speed step, in 16 bits so that slow speeds keep
// their times; a speed of 0 counts as 1 km/h.
using TravelTimeTable = std::array<std::array<uint16_t, 8>, 8>;
TravelTimeTable MakeTravelTimeTable(const SpeedTable& speeds);
// Seconds for length metres.
int32_t TravelTime(const TravelTimeTable& table, int32_t length, int32_t networkClass,
                   int32_t speedStep);
// A Mercator point in engine units, rounded.
std::pair<int32_t, int32_t> MercatorPointToBriskUnits(int32_t x, int32_t y);
// A 2 x n array (bounds 1..2, 1..n) of the points' x and y in out; nothing for no points.
void CreatePolygonVariant(const std::vector<std::pair<int32_t, int32_t>>& points, VARIANT* out);

class RoadMatchingAdapter {
public:
    using MatcherFactory = std::function<std::unique_ptr<MapMatcher>()>;

    // nodes (borrowed, filled in driving order) receives the route's node keys; the travel
    // times come from the router's speed table.
    RoadMatchingAdapter(std::vector<RouteElementId>& nodes, const RouterParameter& parameters,
                        MatcherFactory factory = MatcherFactory());
    virtual ~RoadMatchingAdapter() = default;
    RoadMatchingAdapter(const RoadMatchingAdapter&) = delete;
    RoadMatchingAdapter& operator=(const RoadMatchingAdapter&) = delete;

    // Sets the configuration's defaults and starts the matcher on the map data (borrowed).
    void Init(RtgMapData* mapData);
    // The track's ends in engine units.
    void SetEnds(std::pair<int32_t, int32_t> start, std::pair<int32_t, int32_t> end) noexcept {
        m_start = start;
        m_end = end;
    }
    // The facade (borrowed) whose linker, router and network access serve the gap routing;
    // without one, gaps are not routed across.
    void SetFacade(EngineFacade* facade) noexcept { m_facade = facade; }
    void Match(TrackPoints& points);
    // Makes the matched links the route of holder; totals (may be null) receives the total
    // distance and time, unmatched (may be null) the indexes of the unmatched points. Returns
    // the number of unmatched points.
    int32_t BuildResultRoute(C1To1RouteResponse& holder, std::pair<int32_t, int32_t>* totals,
                             VARIANT* unmatched);

    const MapMatcherConfig& Config() const noexcept { return m_config; }
    const std::vector<CRouteSegment>& MatchedLinks() const noexcept { return m_links; }
    const std::vector<int32_t>& UnmatchedPoints() const noexcept { return m_unmatched; }

protected:
    virtual void SetDefaults();
    MapMatcherConfig m_config;
    uint8_t m_probabilityDefault = 100;

private:
    bool ChooseStrategy(TrackPoints& points, int32_t i);
    bool DoMatching(TrackPoints& points, int32_t i);
    void CheckForRouting(TrackPoints& points, int32_t i);
    void GetMatchingResult(int32_t i);
    void MarkGap(int32_t i);
    void UpdateMatcher();
    // The network node at a matcher position (its key), through the facade's network access.
    RouteElementId NodeKey(const UniqueGeoID& position);
    void AppendLink(const LinkKey& key, uint8_t direction, int32_t length, bool firstOfRoute);

    MatcherFactory m_factory;
    std::unique_ptr<MapMatcher> m_matcher;
    RtgMapData* m_mapData = nullptr; // borrowed
    MapMatcherInput m_input;
    MapMatcherOutput m_candidates;
    std::pair<int32_t, int32_t> m_start{0, 0};
    std::pair<int32_t, int32_t> m_end{0, 0};
    int32_t m_totalDistance = 0;
    int32_t m_totalTime = 0;
    int32_t m_gapStart = -1;
    int32_t m_gapEnd = -1;
    bool m_match = true;
    bool m_continue = false;
    EngineFacade* m_facade = nullptr; // borrowed
    std::vector<RouteElementId>& m_nodes;
    std::vector<CRouteSegment> m_links;
    std::vector<int32_t> m_unmatched;
    LinkKey m_lastSegment;
    bool m_hasLastSegment = false;
    RouteElementId m_lastNode;
    UniqueGeoID m_lastNodePosition;
    int32_t m_offset = 0;
    TravelTimeTable m_times{};
};

// The same adapter with the defaults of segment matching.
class SegmentMatchingAdapter : public RoadMatchingAdapter {
public:
    using RoadMatchingAdapter::RoadMatchingAdapter;

protected:
    void SetDefaults() override;
};

} // namespace rtg
