// The leg search's main loop: two heaps, the side switch, the stopping rule and cancellation
// (the body in LegSearchDriver.h).

#include "routing/engine/search/LegSearch.h"

#include "routing/engine/search/LegSearchDriver.h"

namespace rtg {

// Turns a routing mode into search flags and runs the leg search by forwarding both RunLegSearch
// overloads to the DriveLegSearch template, instantiated here with the abstract LegSearchHooks.
CalcInfo CalcInfo::ForMode(int32_t routingMode) {
    CalcInfo info;
    // All three flags are assigned because their defaults are true: mode 3 gives true, true,
    // false, while a mode outside 1 to 5, such as 0, turns all of them off.
    info.bidirectional = routingMode == 1 || routingMode == 3 || routingMode == 5;
    info.estimate = routingMode >= 2 && routingMode <= 5;
    info.kBest = routingMode == 4 || routingMode == 5;
    return info;
}

int32_t RunLegSearch(CalcInfo& config, const LegSearchSettings& settings, LegSearchHooks& hooks,
                     std::vector<SeedListEntry>& startSeeds,
                     std::vector<SeedListEntry>& destinationSeeds, MeetingRecord& meeting,
                     CEngineRoute& leg, LegStatistics& statistics) {
    // These heaps last for this call only, so a caller running many legs saves their allocations
    // by passing its own.
    LegHeaps heaps;
    return RunLegSearch(config, settings, hooks, startSeeds, destinationSeeds, meeting, leg,
                        statistics, heaps);
}

int32_t RunLegSearch(CalcInfo& config, const LegSearchSettings& settings, LegSearchHooks& hooks,
                     std::vector<SeedListEntry>& startSeeds,
                     std::vector<SeedListEntry>& destinationSeeds, MeetingRecord& meeting,
                     CEngineRoute& leg, LegStatistics& statistics, LegHeaps& heaps) {
    // Hooks is deduced as LegSearchHooks, so every hook call in the loop is virtual.
    return DriveLegSearch(config, settings, hooks, startSeeds, destinationSeeds, meeting, leg,
                          statistics, heaps);
}

} // namespace rtg
