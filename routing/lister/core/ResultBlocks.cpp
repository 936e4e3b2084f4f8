#include "routing/lister/core/ResultBlocks.h"

#include "routing/engine/facade/RouteListBuilder.h"
#include "routing/engine/search/Stations.h"

#include <cmath>

namespace rtg {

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
    return out;
}

} // namespace rtg
