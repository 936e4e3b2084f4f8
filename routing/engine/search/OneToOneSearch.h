#pragma once
// The searches made of NodeSearch.
//
// OneToOneSearch: the one-to-one search of one leg, as the driver RunLegSearch runs it. It
// seeds both sides from the linked waypoints and rebuilds the leg's route from the calc fields
// of both sides.
//
// Costs are integers of the cost model; with the estimate on every stored cost holds its
// node's potential. Results: 0, or -3201 (agency), -3202 "Invalid country code.", -3211
// (a blocked start connection), -3231 "Internal error." (a calc field or seed missing during
// the reconstruction), -3232 "Exceeded maximum cost." (logged on channel "Router" at level
// 20). A link that the reconstruction finds blocked is logged ("Using blocked segment in
// CalcHalfBaseList", level 30) and listed in the report's blocked-link list.
//
// OneToManyTreeSearch: one side of a one-to-many search grown from its start, whose tree the
// route graph and the recalculation read afterwards; a row of a matrix records node expansions
// into the matrix's memo and replays them. CrawlSearch: the cost-limited crawl's side.
//
// A search lives for one leg, row or crawl on the thread of its context's pool; the context,
// the waypoints, the expansions it is given, the prices, the scratch it works in and the
// report it fills must outlive it.

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/search/LegSearch.h"
#include "routing/engine/search/NodeSearch.h"
#include "routing/engine/search/memo/LegExpansionMemo.h"

#include <cstdint>
#include <vector>

namespace rtg {

// What a leg search leaves its caller beside the leg: the links its route takes though blocked
// (appended; null: not listed) and the seconds of the leg's segments (null: not kept).
struct LegReport {
    std::vector<RouteConstraintViolation>* blockedLinks = nullptr;
    int32_t* legTime = nullptr;
};

// The search of one leg, as the driver runs it through LegSearchHooks.
class OneToOneSearch final : public NodeSearch, public LegSearchHooks {
public:
    OneToOneSearch(const SearchContext& context, const PriceSet& prices, SearchScratch& scratch,
                   const CalcInfo& config, const Continuation& startContinuation,
                   const CLinkDesc& start, const Continuation& destinationContinuation,
                   const CLinkDesc& destination, const LinkCallback& callback, bool isDestTime,
                   const LegReport& report = {});

    // LegSearchHooks.
    int32_t FindSameSegmentRoute(MeetingRecord& meeting, CEngineRoute& leg) override;
    int32_t PrepareEstimate() override;
    int32_t Seed(uint8_t side, bool targetsOnly, Heap& heap, std::vector<SeedListEntry>& seeds,
                 const MeetingRecord& meeting) override;
    int32_t EvaluateMeetingNodes(MeetingRecord& meeting) override;
    CalcField* Field(const PriorityQueueElement& element) override;
    uint32_t TileNumber(const PriorityQueueElement& element) override {
        return NodeSearch::TileNumber(element);
    }
    int32_t Expand(const PriorityQueueElement& element, CalcField& field, uint8_t side,
                   uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) override;
    // The same for the element's field as the store gives it (none: nothing to expand).
    int32_t Expand(const PriorityQueueElement& element, uint8_t side, uint8_t& levelByte,
                   Heap& heap, MeetingRecord& meeting);
    int32_t Reconstruct(const MeetingRecord& meeting, CEngineRoute& leg) override;

    // The driver's settings, whose k-best offset the estimate's preparation sets; with a
    // cancel test, the seeds' tiles extend their progress information.
    void SetSettings(LegSearchSettings* settings) {
        m_pSettings = settings;
        m_Network.SetProgress(settings != nullptr && settings->cancel ? settings->progress
                                                                      : nullptr);
    }

    // Whether the leg's route gets node identifiers and geographic node identifiers.
    void SetNodeIdentifiers(bool nodeIds, bool geoNodeIds) {
        m_bNodeIds = nodeIds;
        m_bGeoNodeIds = geoNodeIds;
    }

private:
    struct HalfRoute;

    // The expansion of the element's node from the router's record of leg expansions (expanded
    // fully and recorded in the same walk when the record has none and the search records):
    // the relaxations, meetings and pushes the full expansion gives; the chain walks on from
    // the nodes it reaches are walked over the tiles. False (result untouched) for a node
    // expanded fully: a turn-restricted or connection node, or one the record does not hold.
    bool ExpandFromLegMemo(const PriorityQueueElement& element, CalcField& t, uint8_t side,
                           uint8_t levelByte, Heap& heap, MeetingRecord& meeting, int32_t& result);
    // The full expansion of the element's node, met for the first time, recording its
    // relaxations into the side's record (tile uTile) as it relaxes them, so that the node is
    // read once. False (result untouched, the node marked as one expanded fully) for a
    // turn-restricted or connection node, or when the record is full.
    bool ExpandAndRecord(const PriorityQueueElement& element, CalcField& t, uint32_t uTile,
                         uint8_t side, uint8_t levelByte, Heap& heap, MeetingRecord& meeting,
                         int32_t& result);
    // Prices a relaxation of the element's node recorded unpriced (see kUnpricedCost) in place,
    // as the full expansion prices the link, for an entry that takes it: Priced, or
    // Undrivable (marked so) where the full expansion would not take the link from any
    // entry; NoRoom, the relaxation left as it was, without memory for its tile or where the
    // record cannot keep its fields.
    enum class PricedUTurn : uint8_t { Priced, Undrivable, NoRoom };
    [[gnu::noinline]] PricedUTurn PriceRecordedUTurn(const PriorityQueueElement& element,
                                                     const CalcField& t, uint8_t side,
                                                     ExpansionMemo::KeptRelaxation& r);
    // Walks the recorded chain from field startIndex, whose node lies in the side's record's
    // tile startTile, exactly as the full expansion's chain walk does.
    int32_t ReplayLegChain(uint32_t chain, uint32_t startIndex, uint32_t startTile, uint8_t side,
                           Heap& heap, MeetingRecord& meeting);
    // The leg's goal estimate of the side's record's tile (one value a tile: no estimate or
    // k-best), read once per search; inline for the tiles read already.
    int32_t MemoEstimate(uint8_t side, uint32_t tile) {
        if (!m_Config.estimate) {
            return 0;
        }
        return MemoEstimateIn(m_pLegMemo->SearchEstimates(side).values, side, tile);
    }
    // MemoEstimate with the side's table of estimates found by the caller.
    int32_t MemoEstimateIn(const std::vector<uint32_t>& values, uint8_t side, uint32_t tile) {
        if (tile < values.size()) {
            if (const uint32_t value = values[tile]; value != 0) {
                return static_cast<int32_t>(value - 1);
            }
            return FirstMemoEstimate(side, tile);
        }
        return ReadMemoEstimate(side, tile);
    }
    // The first read in this search of a tile the side's table has room for.
    int32_t FirstMemoEstimate(uint8_t side, uint32_t tile);
    // The first read of a tile past the table's end: grows the table.
    int32_t ReadMemoEstimate(uint8_t side, uint32_t tile);
    // Offers the improved field s of a node that the side's record holds (tile, node) to the
    // meeting. restricted: the node has turn chains, whose turns are read from its record;
    // otherwise the record's own numbers name the node.
    void OfferReplayedMeeting(uint32_t tile, uint16_t node, bool restricted, const CalcField& s,
                              uint32_t fi, uint32_t own, uint32_t other, MeetingRecord& meeting);

    int32_t HalfRouteOf(uint8_t side, const MeetingRecord& meeting, const CLinkDesc& waypoint,
                        CRouteLink& routeLink, HalfRoute& half);
    int32_t FindSeed(uint8_t side, uint16_t countryIndex, uint32_t tile, uint16_t node,
                     SeedListEntry& out) const;
    void MakeRouteLink(const CLinkDesc& waypoint, const SeedListEntry& seed,
                       CRouteLink& routeLink) const;
    void ListBlockedLink(const RouteElementId& id, const RoadEditorLinkCursor& link, bool along,
                         int16_t staticMalus, int16_t dynamicMalus);

    const Continuation& m_StartContinuation;
    const CLinkDesc& m_Start;
    const Continuation& m_DestinationContinuation;
    const CLinkDesc& m_Destination;
    bool m_bIsDestTime;
    bool m_bNodeIds = true;
    bool m_bGeoNodeIds = false;
    std::vector<SeedListEntry>* m_pSeeds[2] = {nullptr, nullptr};
    LegSearchSettings* m_pSettings = nullptr;
    LegReport m_Report;
    // The router's record of leg expansions, while this search replays it (null: it expands
    // every node fully).
    LegExpansionMemo* m_pLegMemo = nullptr;
    // The expansions that went through the record so far.
    uint32_t m_nLegMemoExpansions = 0;
};

// RunLegSearch on the leg search's own hooks: the same driver, whose calls of the hooks for
// each popped element (its field, its expansion) go to the search directly, not through the
// hooks' table.
int32_t RunLegSearch(CalcInfo& config, const LegSearchSettings& settings, OneToOneSearch& search,
                     std::vector<SeedListEntry>& startSeeds,
                     std::vector<SeedListEntry>& destinationSeeds, MeetingRecord& meeting,
                     CEngineRoute& leg, LegStatistics& statistics, LegHeaps& heaps);

// One side of a one-to-many search, expanded as the one-to-many expansion given says. The link
// callback is not called by this expansion; a row given one keeps no matrix memo.
class OneToManyTreeSearch final : public NodeSearch {
public:
    OneToManyTreeSearch(const SearchContext& context, const PriceSet& prices,
                        SearchScratch& scratch, const CalcInfo& config,
                        OneToManyExpansion& expansion, const LinkCallback& callback);

    // Expands the element's settled node on side into heap (none: nothing to expand).
    int32_t Expand(const PriorityQueueElement& element, uint8_t side, uint8_t& levelByte,
                   Heap& heap, MeetingRecord& meeting);

    using NodeSearch::SetExpansionMemo;
};

// The cost-limited crawl's side: the one-to-many expansion (oneToMany) with the crawl's own
// link test and cost (crawl), which one object usually gives both.
class CrawlSearch final : public NodeSearch {
public:
    CrawlSearch(const SearchContext& context, const PriceSet& prices, SearchScratch& scratch,
                const CalcInfo& config, OneToManyExpansion& oneToMany, CrawlExpansion& crawl);

    // Expands the element's settled node on side into heap (none: nothing to expand).
    int32_t Expand(const PriorityQueueElement& element, uint8_t side, uint8_t& levelByte,
                   Heap& heap, MeetingRecord& meeting);
};

} // namespace rtg
