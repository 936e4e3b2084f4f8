#pragma once
// The driver of the one-to-one search of one leg: it saves the search configuration, seeds
// both sides, looks for meetings among the seeds, alternates between the sides in blocks of
// 2800 iterations, stops once the last settled costs of both sides reach the best meeting,
// watches the cancel callback and hands the meeting to the route reconstruction. What reads
// the network (seeding, expansion, reconstruction) comes through LegSearchHooks.
//
// Results: 0; -3211 "Route not found." when the sides never met; -3503 "Canceled." when the
// cancel callback answers false; or the first code of a hook. On every exit the configuration
// is restored and both seed lists are emptied. Messages go to channel "Router". One thread.

#include "routing/base/TileBox.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/ProgressInfo.h"
#include "routing/engine/search/Heap.h"
#include "routing/engine/search/Meeting.h"
#include "routing/engine/search/SearchStart.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace rtg {

// The search configuration derived from the routing mode, with the leg's waypoint boxes.
struct CalcInfo {
    bool bidirectional = true;
    bool estimate = true;
    bool kBest = true;
    TileBox startBox;
    TileBox destinationBox;

    // Modes 1, 3 and 5 run two sides, 2 to 5 use the estimate, 4 and 5 are k-best.
    static CalcInfo ForMode(int32_t routingMode);
};

// The statistics of one leg.
struct LegStatistics {
    int32_t preparationMs = 0;
    int32_t loopMs = 0;
    int32_t reconstructionMs = 0;
    int32_t expandedNodes = 0;
    int32_t heapPops = 0;  // pops plus the elements left at the end
    int32_t stalePops = 0; // pops of an element whose field was improved after its push
    int32_t largestHeaps = 0;
    int32_t iterations = 0;
};

class LegSearchHooks {
public:
    // The same-segment check into the meeting record (or the empty route into the leg).
    virtual int32_t FindSameSegmentRoute(MeetingRecord& meeting, CEngineRoute& leg) = 0;
    virtual int32_t PrepareEstimate() = 0;
    virtual int32_t Seed(uint8_t side, bool targetsOnly, Heap& heap,
                         std::vector<SeedListEntry>& seeds, const MeetingRecord& meeting) = 0;
    virtual int32_t EvaluateMeetingNodes(MeetingRecord& meeting) = 0;
    // The popped element's field; null stops the search with an internal error.
    virtual CalcField* Field(const PriorityQueueElement& element) = 0;
    virtual uint32_t TileNumber(const PriorityQueueElement& element) = 0;
    // Expands the settled node (with its connections) on side into heap; field is the
    // element's, as Field gives it.
    virtual int32_t Expand(const PriorityQueueElement& element, CalcField& field, uint8_t side,
                           uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) = 0;
    virtual int32_t Reconstruct(const MeetingRecord& meeting, CEngineRoute& leg) = 0;

protected:
    ~LegSearchHooks() = default;
};

struct LegSearchSettings {
    static constexpr uint32_t kSideSwitch = 2800;
    static constexpr int32_t kInitialHeap = 256;

    bool isDestTime = false;
    bool enableDynamic = false;
    bool dynamicWithFreeFlowSpeed = false;
    int32_t kBestOffset = 0; // from the estimate's preparation
    uint32_t progressFrequency = 10000;
    std::function<bool(int32_t)> cancel; // empty: none
    ProgressInfo* progress = nullptr;    // read when cancel is set
};

// The two sides' heaps, which a caller may keep from one leg to the next: the driver empties
// them first, and a heap that grew beyond the initial room gives it back at the end.
struct LegHeaps {
    Heap forward;
    Heap backward;
};

int32_t RunLegSearch(CalcInfo& config, const LegSearchSettings& settings, LegSearchHooks& hooks,
                     std::vector<SeedListEntry>& startSeeds,
                     std::vector<SeedListEntry>& destinationSeeds, MeetingRecord& meeting,
                     CEngineRoute& leg, LegStatistics& statistics);
// The same on the caller's heaps.
int32_t RunLegSearch(CalcInfo& config, const LegSearchSettings& settings, LegSearchHooks& hooks,
                     std::vector<SeedListEntry>& startSeeds,
                     std::vector<SeedListEntry>& destinationSeeds, MeetingRecord& meeting,
                     CEngineRoute& leg, LegStatistics& statistics, LegHeaps& heaps);

} // namespace rtg
