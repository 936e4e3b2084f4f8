#include "routing/lister/core/ResultBlocks.h"

#include "routing/engine/facade/RouteListBuilder.h"
#include "routing/engine/search/Stations.h"
#include "routing/lister/itinerary/ListedEngineRoute.h"

#include <algorithm>
#include <cmath>

namespace rtg {

namespace {

// The toll library's form: every node by its position in its tile, the segments with their
// running times and lengths, flag words and street names, and the waypoints' nodes. The
// nodes' map positions are left to their geo ids.
EngineRouteList TollForm(const lister::RouteListResponse& list) {
    EngineRouteList out;
    out.nodes.reserve(list.geoNodeIds.size());
    for (const RouteGeoNodeId& node : list.geoNodeIds) {
        out.nodes.push_back({node.country, static_cast<uint16_t>(node.tile & 0xFFFF),
                             static_cast<uint16_t>(node.tile >> 16), node.x, node.y, node.n});
    }
    out.segments.reserve(list.segments.size());
    for (const lister::RouteListSegment& segment : list.segments) {
        toll::TollRouteListEntry entry;
        entry.firstNode = segment.firstNode;
        entry.nodeCount = segment.nodeCount;
        entry.country = segment.country;
        entry.cumulativeTime = segment.time;
        entry.cumulativeDistance = segment.length;
        entry.networkClass = segment.networkClass;
        entry.attributes = segment.attributes.flags;
        entry.streetNameIndex = segment.name;
        out.segments.push_back(entry);
    }
    for (const lister::Waypoint& waypoint : list.waypoints) {
        out.waypoints.push_back(waypoint.nodeIndex);
    }
    return out;
}

// The emission library's form: the points, each segment with its running length, country,
// network and speed class, structure kind, mean speed and last point, and per station the
// segment that follows it (the destination after the last one).
routing::RouteListResponse EmissionForm(const lister::RouteListResponse& list) {
    routing::RouteListResponse out;
    out.points.reserve(list.points.size());
    for (const GridPoint& point : list.points) {
        out.points.push_back({point.x, point.y});
    }
    int32_t length = 0;
    int32_t time = 0;
    out.segments.reserve(list.segments.size());
    for (const lister::RouteListSegment& segment : list.segments) {
        routing::RouteListSegment s;
        s.cumulativeDistance = segment.length;
        s.countryCode = segment.country;
        s.roadClass = segment.networkClass;
        s.speedCategory = static_cast<uint8_t>(segment.secondClass & 7);
        s.kind = segment.attributes.structureType;
        const int64_t metres = int64_t{segment.length} - length;
        const int64_t seconds = int64_t{segment.time} - time;
        s.speed = seconds > 0 ? static_cast<uint8_t>(std::clamp<int64_t>(
                                    std::llround(3.6 * static_cast<double>(metres) /
                                                 static_cast<double>(seconds)),
                                    0, 255))
                              : 0;
        s.pointIndex = segment.firstPoint + segment.pointCount - 1;
        length = segment.length;
        time = segment.time;
        out.segments.push_back(s);
    }
    // A waypoint names the segment that starts at it, the first one its station's values come
    // before; the destination comes after the last segment.
    const auto count = static_cast<int32_t>(out.segments.size());
    for (size_t i = 0; i < list.waypoints.size(); ++i) {
        const int32_t segment = list.waypoints[i].segmentIndex;
        const bool last = i + 1 == list.waypoints.size();
        out.stationSegments.push_back(
            i == 0 ? 0 : (last || segment < 0 ? count : std::min(segment, count)));
    }
    return out;
}

} // namespace

void ResultBlockDeleter::operator()(RouteResultBlock* block) const noexcept {
    std::default_delete<RouteResultBlock>()(block);
}

ResultBlockPtr NewResultBlock() {
    return ResultBlockPtr(std::make_unique<RouteResultBlock>().release());
}

ListedAlternative ListedResults(RouteResultBlock& block, int32_t alternative) {
    ListedAlternative out;
    const AlternativeResult& result = block.Result(alternative);
    const std::shared_ptr<const BuiltRouteList> list = result.routeList;
    if (!list) {
        return out;
    }
    out.listed = true;
    out.entries = list->entries;
    out.distance = static_cast<int32_t>(std::lround(result.distance));
    out.duration = static_cast<int32_t>(std::lround(result.duration));
    // The route's polyline joins the entries' polygons without their last point (the first of
    // the next entry); an entry without a polygon adds its position.
    for (const RouteListEntry& entry : out.entries) {
        if (entry.m_Polygon.empty()) {
            ++out.pointCount;
            out.rect.ExtendByPoint(entry.m_X, entry.m_Y);
            continue;
        }
        out.pointCount += static_cast<int32_t>(entry.m_Polygon.size()) - 1;
        for (const POINT& point : entry.m_Polygon) {
            out.rect.ExtendByPoint(point.x, point.y);
        }
    }
    out.legs.reserve(list->sections.size());
    for (const RouteSectionRecord& section : list->sections) {
        out.legs.push_back({section.station, section.time, section.distance});
    }
    if (list->engineList) {
        auto engine = std::make_shared<ListedEngineRoute>();
        engine->toll = TollForm(*list->engineList);
        engine->emission = EmissionForm(*list->engineList);
        out.engineRoute = std::move(engine);
    }
    return out;
}

} // namespace rtg
