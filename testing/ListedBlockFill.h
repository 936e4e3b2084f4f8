#pragma once
// Fills a route's result block as the engine's listing leaves it, for the lister's tests. Kept
// apart because the engine's station records clash with the route object's own.

#include "routing/base/RouteListEntry.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rtg {
class RouteResultBlock;
}

namespace listerfakes {

// Alternative alt of the block: the engine's totals and a route list of the entries, with
// one section per (station, seconds, metres) triple.
void FillListedBlock(rtg::RouteResultBlock* block, int32_t alt,
                     std::vector<rtg::RouteListEntry> entries, double metres, double tenths,
                     const std::vector<std::array<int32_t, 3>>& sections);

} // namespace listerfakes
