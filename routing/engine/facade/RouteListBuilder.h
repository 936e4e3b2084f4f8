#pragma once
// The route list that hosts read, built from the engine route lister's response: one entry
// for the start station, then one per listed segment in driving order, where the last segment
// of each leg carries the station that ends the leg (importance 1, its name and number); a
// station reached again without road between (a leg without segments) gets an entry of its
// own. Segment entries get their types, classes, flags, names, ids, polygon, the manoeuvre at
// their start and the road-editor attributes; times and distances are per entry (the
// differences of the lister's running values, in seconds and metres), with the link distance
// and link time of the stations that start or end a leg added and the traffic exceptions of
// the leg's section applied.
//
// Plain function over borrowed records; one thread at a time per output. Errors: RtgException
// E_FAIL "unknown NetworkClass" for a class above 7; errors of the attribute reader pass
// through.

#include "routing/base/RouteListEntry.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/ExceptionLists.h"
#include "routing/engine/lister/RouteListResponse.h"
#include "routing/engine/search/Stations.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct CLinkDesc;

namespace rtg {

// A road-editor attribute of a listed segment with its value for each direction: first for
// travel along the segment's stored direction (flag bit 22 set), second against it.
struct DirectedRouteAttribute {
    int32_t code = 0;
    RouteAttribute first;
    RouteAttribute second;
};

// Reads the road-editor attributes of listed segments.
class RouteAttributeReader {
public:
    RouteAttributeReader() = default;
    RouteAttributeReader(const RouteAttributeReader&) = delete;
    RouteAttributeReader& operator=(const RouteAttributeReader&) = delete;
    virtual ~RouteAttributeReader() = default;

    virtual std::vector<DirectedRouteAttribute> Read(const lister::RouteListSegment& segment) = 0;
    // The truck restriction kind of the layer access (1, 2 or 3; 0 when it sets none), which
    // decides the toll and amount codes an entry takes.
    virtual int32_t TruckRestrictionKind() const = 0;
};

// The attributes the route lister decoded into each segment (kind 1 entries), one integer
// value that stands for both directions.
class ListedAttributeReader final : public RouteAttributeReader {
public:
    explicit ListedAttributeReader(int32_t truckRestrictionKind = 0)
        : m_truckKind(truckRestrictionKind) {}
    std::vector<DirectedRouteAttribute> Read(const lister::RouteListSegment& segment) override;
    int32_t TruckRestrictionKind() const override { return m_truckKind; }

private:
    int32_t m_truckKind;
};

// One record per station reached: its index and the time (seconds) and distance (metres)
// since the station before.
struct RouteSectionRecord {
    int32_t station = 0;
    int32_t time = 0;
    int32_t distance = 0;
    bool operator==(const RouteSectionRecord&) const = default;
};

struct BuiltRouteList {
    std::vector<RouteListEntry> entries;
    std::vector<POINT> stationPoints; // the stations' positions in map units, in route order
    std::vector<RouteSectionRecord> sections;
    // The engine's route list the entries were built from (with the nodes' geo ids), which the
    // route lister's toll and emission steps read; null when not listed.
    std::shared_ptr<const lister::RouteListResponse> engineList;
};

// What the building reads; every pointer is borrowed and may be null.
struct RouteListSources {
    const lister::RouteListResponse* response = nullptr;
    // The route: the ids of the segments' links and the stations' link times and distances.
    const CEngineRoute* route = nullptr;
    // The linked waypoints of the route request: positions without a response, the stations'
    // country codes and pass-through (fuzzy via) marks.
    const CLinkDesc* waypoints = nullptr;
    uint32_t waypointCount = 0;
    int32_t vehicleType = 0; // 1: lorry, whose toll flag is bit 4 of the flag word
    RouteAttributeReader* attributes = nullptr;
    // The kind of traffic exception between two nodes in a section (1-based): 1 short, 2 long,
    // 3 closure, 0 none. Not set: no exceptions.
    std::function<int32_t(int32_t, const ExceptionNodePosition&, const ExceptionNodePosition&)>
        exceptionKind;
};

inline constexpr uint16_t kStationsOnly = 65535;

// Fills out (replacing its lists) and returns the number of stations written, or
// kStationsOnly when the list holds one station entry per station and nothing else (no
// segments, or every leg without road).
uint16_t BuildRouteList(const RouteListSources& sources, const CStationVector& stations,
                        BuiltRouteList& out);

// A link id in its 64-bit form: country in the top 16 bits, tile in the next 32, index in the
// low 16.
int64_t PackedLinkId(const RouteElementId& id) noexcept;

} // namespace rtg
