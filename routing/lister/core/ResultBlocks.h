#pragma once
// The router's result block of a route, owned by the route lister per route. The block's
// definition lives with the engine's station records, which clash with the route object's
// own, so the lister makes, frees and reads blocks only through these calls.

#include "common/coord/GeoRect.h"
#include "routing/base/RouteListEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

class RouteResultBlock;
struct ListedEngineRoute;

struct ResultBlockDeleter {
    void operator()(RouteResultBlock* block) const noexcept;
};
using ResultBlockPtr = std::unique_ptr<RouteResultBlock, ResultBlockDeleter>;

// A new, empty block.
ResultBlockPtr NewResultBlock();

// What the engine listed for one alternative, in the route object's terms: its route-list
// entries in driving order, the number of polyline points they give and the box around them,
// its totals, and one leg per station reached (the station, then the time in seconds and the
// distance in metres since the station before), and the engine's route list in the forms the
// toll and emission steps of a list build read.
struct ListedAlternative {
    struct Leg {
        int32_t endStation = 0;
        int32_t time = 0;
        int32_t distance = 0;
    };
    bool listed = false; // false: the engine has no route list for the alternative
    std::vector<RouteListEntry> entries;
    int32_t pointCount = 0;
    GeoRect rect;
    int32_t distance = 0; // metres
    int32_t duration = 0; // tenths of a second
    std::vector<Leg> legs;
    std::shared_ptr<const ListedEngineRoute> engineRoute; // null when the engine gave none
};

// The listed results of alternative 0..4 of the block (a copy; the block is left unchanged).
ListedAlternative ListedResults(RouteResultBlock& block, int32_t alternative);

} // namespace rtg
