#pragma once
// SearchNetwork: the routing network as the seeding of a search and the same-segment check read
// it, over the context's map data and exception lists and the prices' parameters, layer and
// travel-time model. With a goal estimate it gives each seed its potential, without one 0.
//
// While the object lives, the route search's cursors share the tile records they read. It lives
// on the thread of its context's pool; the context, the prices and the estimate it is given
// must outlive it.

#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/TileRecordPool.h"

#include <cstdint>

namespace rtg {

class GoalEstimate;
class PriceSet;
class ProgressInfo;
struct SearchContext;

class SearchNetwork final : public SeedNetwork, public SameSegmentNetwork {
public:
    // estimate: the prepared goal estimate the seeds' potentials come from (null: none); kBest:
    // the estimate of a node is its tile's, as the k-best modes take it.
    // prices: what the network is priced with (the router's own, as a rule).
    SearchNetwork(const SearchContext& context, const PriceSet& prices,
                  const GoalEstimate* estimate = nullptr, bool kBest = false);

    // The progress information ReportTile extends with the seeds' tiles (null: none).
    void SetProgress(ProgressInfo* progress) { m_pProgress = progress; }

    // SeedNetwork.
    bool CountryIndex(uint16_t code, uint16_t& index) const override;
    bool CountryAllowed(uint16_t countryIndex) const override;
    uint8_t NodeFlags(const CUniqueID& node) override;
    uint32_t TileFieldCount(const CUniqueID& node, bool chains) override;
    void BuildChains(BucketCalcFieldAgency& agency, uint32_t first, const CUniqueID& node,
                     uint8_t side) override;
    bool LinkReference(const CUniqueID& node, const CUniqueID& segment,
                       ChainLinkReference& reference) override;
    bool PartialSegment(const CUniqueID& segment, const CUniqueID& node, uint8_t side,
                        uint32_t partialLength, int32_t fromMs, int32_t& timeMs,
                        int16_t& staticMalus, int16_t& dynamicMalus, bool& against) override;
    bool CoveredByDirect(const MeetingRecord& meeting, const CUniqueID& node,
                         uint8_t side) override;
    int32_t SeedPotential(const CUniqueID& node, uint8_t side) override;
    void ReportTile(uint8_t side, uint32_t tileNumber) override;
    int32_t ConnectionDurationMs(const CUniqueID& connection) override;

    // SameSegmentNetwork.
    bool Segment(const CUniqueID& segment, uint32_t& length, CUniqueID& first,
                 CUniqueID& second) override;
    int32_t TravelTime(const CUniqueID& segment, bool along, uint32_t length,
                       int32_t startMs) override;
    int16_t StaticMalus(const CUniqueID& segment, bool along) override;
    int16_t DynamicMalus(const CUniqueID& segment, bool along) override;

private:
    TileRecordPool::Scope m_TileRecords;
    const SearchContext& m_Context;
    const PriceSet& m_Prices;
    const GoalEstimate* m_pEstimate;
    bool m_bKBest;
    ProgressInfo* m_pProgress = nullptr;
};

} // namespace rtg
