#pragma once
// Fills a route's result block as the engine's listing leaves it, for the lister's tests.

#include "routing/base/RouteListEntry.h"
#include "routing/engine/facade/RouteListBuilder.h"
#include "routing/engine/search/Stations.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace listerfakes {

// Alternative alt of the block: the engine's totals and a route list of the entries, with
// one section per (station, seconds, metres) triple.
inline void FillListedBlock(rtg::RouteResultBlock* block, int32_t alt,
                            std::vector<rtg::RouteListEntry> entries, double metres, double tenths,
                            const std::vector<std::array<int32_t, 3>>& sections) {
    rtg::AlternativeResult& result = block->Result(alt);
    result.calculated = 1;
    result.distance = metres;
    result.duration = tenths;
    auto list = std::make_shared<rtg::BuiltRouteList>();
    list->entries = std::move(entries);
    for (const auto& [station, seconds, distance] : sections) {
        list->sections.push_back({station, seconds, distance});
    }
    result.routeList = std::move(list);
}

} // namespace listerfakes
