/*
 * Spreads a one-sided search outward from the start and records how far it gets, with no target to
 * stop at. Crawl fills the heap through InitQueue, then settles nodes in order of cost, notes each
 * settled node's value in the tile reach and the corridor, and expands the nodes within the
 * horizon. During Expand the search calls back into CrawlRun, which filters links by levelling,
 * prices them and stores segments. Both sides work on the calc fields of the scratch agency, so
 * the agency is reset before seeding, and the seeds get their time and distance before the first
 * node is popped.
 */
#include "routing/engine/search/Crawl.h"

#include "common/log/LogClient.h"
#include "kernel/network/VehicleProfile.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/Heap.h"
#include "routing/engine/search/OneToOneSearch.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/SearchContext.h"
#include "routing/engine/search/SearchStart.h"

#include <algorithm>
#include <cstdlib>

namespace rtg {

namespace {

constexpr int32_t kTypeWithoutAccessor = -3207;
constexpr int32_t kTileUnits = 254;

uint64_t KeyOf(const RouterNodeCursor& node) {
    return CrawlNodeKey(node.Tile().CountryIndex(), node.Tile().TileNumber(), node.NodeIndex());
}

class CrawlRun final : public OneToManyExpansion, public CrawlExpansion {
public:
    // Dereferences scratch.agency, so the caller must have ruled out a null agency first, as Crawl
    // does.
    CrawlRun(const PriceSet& prices, SearchScratch& scratch, const IsochroneState& state,
             IsochroneCorridorData* corridor, uint8_t side)
        : m_Prices(prices), m_State(state), m_pCorridor(corridor), m_Agency(*scratch.agency),
          m_nSide(side) {}

    // The crawl's levelling is its own; the one-to-many questions have fixed answers.
    bool LevellingPasses(uint8_t /*networkClass*/, bool /*keepsLevel*/, uint32_t /*tileNumber*/,
                         uint8_t& /*levelByte*/) override {
        return true;
    }
    bool CountsTowardsTotals(RouterLinkCursor& /*link*/) override { return true; }
    void CorridorMalus(const RouterNodeCursor& /*u*/, const RouterNodeCursor& /*v*/,
                       int32_t& /*cost*/) override {}
    int32_t FieldImproved(uint32_t /*fieldIndex*/, const RouterNodeCursor& /*v*/,
                          bool /*turnCheck*/) override {
        return 0;
    }

    // Start-point levelling: a class with a scope is followed only to nodes within that many
    // tiles of the start point's tile; every class is tested, class 0 included. Any negative
    // scope leaves its class unlevelled, as the parameter check and the route searches take
    // it: tested only against -1, a scope of -2 would close the whole class to the crawl.
    bool CrawlLinkPasses(const RouterLinkCursor& link, const RouterNodeCursor& v) override {
        if (!m_State.UseLevelling) {
            return true;
        }
        const int16_t scope =
            m_Prices.Params().GetEffectiveLevellingScope()[link.Link().NetworkClass() & 7];
        if (scope < 0) {
            return true;
        }
        // A tile number holds the column in its upper 16 bits and the row in its lower 16. Both
        // are made signed so that the differences below can go negative before abs.
        const auto column = static_cast<int32_t>(v.Tile().TileNumber() >> 16);
        const auto row = static_cast<int32_t>(v.Tile().TileNumber() & 0xFFFF);
        const int32_t dx = std::abs(m_State.startX / kTileUnits - column);
        const int32_t dy = std::abs(m_State.startY / kTileUnits - row);
        // The larger of the two offsets counts, so the scope spans a square of tiles. A start at
        // 1300, 2000 lies in column 5, row 7; a node in column 8, row 6 is 3 and 1 tiles away,
        // which passes a scope of 3 but not of 2.
        return std::max(dx, dy) <= scope;
    }

    // A cost crawl keeps the price it is handed. The other types are priced afresh from time and
    // length alone, with no malus applied here: 60000 ms and 1000 m at weights 50 and 50 give 800.
    int32_t CrawlLinkCost(const RouterLinkCursor& /*link*/, bool /*drivingAlong*/, uint16_t length,
                          int32_t timeMs, int32_t priced) override {
        if (m_State.type == IsochroneState::kCost) {
            return priced;
        }
        const PrecomputedRouterParameter& p = m_Prices.Params();
        return LinkCost(timeMs, length, p.TimeWeight(), p.DistanceWeight());
    }

    void LinkTraversed(uint32_t fromField, const RouterNodeCursor& u, const RouterNodeCursor& v,
                       const RouterLinkCursor& link, bool /*drivingAlong*/, uint32_t length,
                       int32_t timeMs) override {
        if (m_State.linkFlagMode && m_pCorridor != nullptr) {
            // The link is cleared whether or not the traversal improves its other end.
            const auto flags = m_pCorridor->linkFlags.find(CrawlNodeKey(
                link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex()));
            // Only links already listed in linkFlags are updated; a traversed link that is missing
            // from the map is not added.
            if (flags != m_pCorridor->linkFlags.end()) {
                flags->second = m_Prices.Params().Profile().MarkReached(flags->second, m_nSide);
            }
        }
        RecordSegment(fromField, u, v, length, static_cast<uint32_t>(timeMs));
    }

    // Ferries and teleporters are segments of the crawl like links: the isochrone's segments
    // and the corridor cross the water where the search did.
    void ConnectionTraversed(uint32_t fromField, const RouterNodeCursor& u,
                             const RouterNodeCursor& v, uint32_t length,
                             uint32_t durationMs) override {
        RecordSegment(fromField, u, v, length, durationMs);
    }

private:
    void RecordSegment(uint32_t fromField, const RouterNodeCursor& u, const RouterNodeCursor& v,
                       uint32_t length, uint32_t durationMs) {
        if (m_pCorridor == nullptr || !m_pCorridor->withSegments) {
            return;
        }
        // The totals run up to the far end of the segment, followed by the segment's own share:
        // 1200 m and 90000 ms at the from field plus a link of 300 m and 20000 ms store 1500,
        // 110000, 300, 20000. An accessor that returns null counts as 0.
        const uint32_t* distance = m_Agency.RouteDistance(fromField);
        const uint32_t* time = m_Agency.TravelTime(fromField);
        const IsochroneCorridorData::SegmentRecord record{
            (distance != nullptr ? *distance : 0U) + length,
            (time != nullptr ? *time : 0U) + durationMs, length, durationMs};
        // A later traversal replaces the record only when it ranks strictly lower; without a
        // ranking (cost crawls) the first record stays.
        m_pCorridor->StoreSegment({KeyOf(u), KeyOf(v)}, record,
                                  [this](const IsochroneCorridorData::SegmentRecord& fresh,
                                         const IsochroneCorridorData::SegmentRecord& stored) {
                                      return m_State.ranking != nullptr &&
                                             m_State.ranking(fresh.data()) <
                                                 m_State.ranking(stored.data());
                                  });
    }

    // The run owns none of these objects; they must outlive it. The corridor may be null, in which
    // case neither link flags nor segments are recorded.
    const PriceSet& m_Prices;
    const IsochroneState& m_State;
    IsochroneCorridorData* m_pCorridor;
    BucketCalcFieldAgency& m_Agency;
    uint8_t m_nSide;
};

} // namespace

// Returns 0 on success. The corridor and statistics may be null. The tile reach is not cleared
// here, so entries it already holds are merged with the new ones. The two early returns leave the
// statistics untouched.
int32_t Crawl(const SearchContext& context, const PriceSet& prices, SearchScratch& scratch,
              const IsochroneState& state, IsochroneCorridorData* corridor, TileReachMap& tileReach,
              uint8_t side, const CLinkDesc& start, CrawlStatistics* statistics,
              const Continuation* continuations) {
    BucketCalcFieldAgency* agency = scratch.agency.get();
    if (agency == nullptr) {
        LogText("Router", loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    if (state.fieldValue == nullptr) {
        return kTypeWithoutAccessor;
    }
    CrawlStatistics counted;
    Heap heap;
    int32_t result = heap.Init(256);
    // Each preparation step runs only while result is still 0, so a failure skips the search loop
    // but still reaches the statistics at the end.
    if (result == 0) {
        result = agency->Reset(true, true, false);
    }
    CalcInfo config;
    config.bidirectional = false;
    config.estimate = false;
    config.kBest = false;
    // One object serves both callback interfaces, hence it is passed twice.
    CrawlRun run(prices, scratch, state, corridor, side);
    CrawlSearch search(context, prices, scratch, config, run, run);
    MeetingRecord meeting;
    std::vector<SeedListEntry> seeds;
    if (result == 0) {
        result = InitQueue(prices.Params(), search.Network(), *agency, continuations, false, start,
                           false, side, heap, seeds, meeting);
    }
    // The seeds start with the approach to their node.
    for (const SeedListEntry& seed : seeds) {
        uint32_t first = 0;
        uint32_t other = 0;
        agency->FindTile(TileKey{seed.countryIndex, seed.tileNumber}, side, first, other);
        // A node can have several calc fields, linked by relative steps. The pointer and the index
        // must advance together, because the accessors take the index: first 1000 and node 12 give
        // field 1012, and a step of 5 leads to 1017.
        uint32_t fi = first + seed.nodeIndex;
        for (CalcField* f = first != 0 ? agency->Field(fi) : nullptr; f != nullptr;) {
            // The cost comparison ties a seed to its own field when the node has others in the
            // chain.
            if (f->IsReached() && f->IsSeed() && f->Cost() == seed.cost) {
                if (uint32_t* time = agency->TravelTime(fi);
                    time != nullptr && !prices.Params().m_bEnableDynamic) {
                    *time = static_cast<uint32_t>(seed.timeMs);
                }
                if (uint32_t* distance = agency->RouteDistance(fi); distance != nullptr) {
                    *distance = static_cast<uint32_t>(seed.length);
                }
            }
            const uint16_t step = f->ChainStep();
            if (step == 0) {
                break;
            }
            f += step;
            fi += step;
        }
    }
    // Taken before the first pop, since the seeds alone may be the largest heap of the crawl.
    counted.largestHeap = static_cast<int32_t>(heap.Size());
    const auto horizon = static_cast<uint32_t>(state.maximumHorizon);
    uint8_t levelByte = 7;
    while (result == 0 && heap.Size() > 0) {
        PriorityQueueElement element;
        if (heap.PopMin(element) != 0) {
            break;
        }
        ++counted.pops;
        CalcField* f = agency->Field(element.calcFieldIndex);
        if (f == nullptr) {
            result = routererr::InternalError;
            break;
        }
        // An improved field can leave older entries in the heap. If it was pushed at 120 and again
        // at 90, the entry of 90 settles it and the entry of 120 is dropped here. The test needs
        // heap keys that are plain costs, which fits the estimate being switched off above.
        if (f->IsSettled() || element.key != f->Cost()) {
            continue;
        }
        f->SetSettled(true);
        const uint32_t value = state.fieldValue(*agency, element.calcFieldIndex);
        const auto tile = static_cast<uint32_t>(element.tile.position32);
        // Keeps the highest value settled in each tile. The key is the tile number without the
        // country, unlike the node keys below.
        auto [reach, fresh] = tileReach.try_emplace(tile, value);
        if (!fresh) {
            reach->second = std::max(reach->second, value);
        }
        if (corridor != nullptr && corridor->withNodes) {
            const auto [node, added] = corridor->reachedNodes.try_emplace(
                CrawlNodeKey(f->CountryIndex(), tile, element.nodeIndex), value);
            if (!added) {
                // The same node can be settled through more than one field; its lowest value is
                // kept.
                node->second = std::min(node->second, value);
            }
        }
        // The node is already recorded at this point, only its links are not followed: with a
        // horizon of 600, a node of value 640 still enters the maps. The loop goes on because the
        // heap is ordered by cost, and a later node may have a value within the horizon.
        if (value > horizon) {
            continue;
        }
        ++counted.expandedNodes;
        result = search.Expand(element, side, levelByte, heap, meeting);
        counted.largestHeap = std::max(counted.largestHeap, static_cast<int32_t>(heap.Size()));
    }
    // Adds the entries still queued when an error ended the loop; after a complete crawl the heap
    // is empty and this adds 0.
    counted.pops += static_cast<int32_t>(heap.Size());
    if (statistics != nullptr) {
        *statistics = counted;
    }
    return result;
}

} // namespace rtg
