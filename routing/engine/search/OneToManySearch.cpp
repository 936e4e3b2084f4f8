/*
 * Computes cost, time and distance from one start to many destinations with a single expansion.
 * Before the expansion, connections along the start's own segment are entered as first solutions,
 * and the destinations are hung on the calc fields of the nodes from which they can be reached, in
 * rings where several share a node. Whenever the expansion improves a field, it asks the run
 * object, which offers the field to the destinations in its ring and keeps the cheapest solution
 * of each. The loop ends when all destinations are done and no cheaper way can follow, or at a
 * bound or limit. The route graph, if asked for, is built before the fields are released.
 */
#include "routing/engine/search/OneToManySearch.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/ExpansionRules.h"
#include "routing/engine/search/Heap.h"
#include "routing/engine/search/OneToManyRouteGraph.h"
#include "routing/engine/search/OneToOneSearch.h"
#include "routing/engine/search/SearchContext.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/WaypointLinkIndex.h"
#include "routing/engine/search/memo/ExpansionMemo.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <new>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kNotReached = routererr::RouteNotFound; // -3211
constexpr int32_t kNoStartOrDestinations = -3207;
constexpr uint16_t kNoCountry = 0xFFFF;
constexpr int32_t kUnreachedDistance = 65535;

// The steady clock is used because a change of the system time must not alter the measured span.
int32_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - since)
                                    .count());
}

// The tile box of a waypoint with exactly one link candidate; empty otherwise.
TileBox SingleCandidateBox(const CLinkDesc& waypoint) {
    TileBox box;
    // The box covers the tiles of all the candidate's nodes; a candidate without node ids leaves
    // it empty.
    if (waypoint.m_nLinkCount == 1 && waypoint.m_pLinkList) {
        const CStandardLinkDesc& link = waypoint.m_pLinkList[0];
        for (int16_t k = 0; link.m_pRtgNodeIds && k < link.m_nNodeCount; ++k) {
            box.ExtendByTile(link.m_pRtgNodeIds[k].number);
        }
    }
    return box;
}

// The search of one call: the expansion's one-to-many questions and the destination
// bookkeeping.
class OneToManyRun final : public OneToManyExpansion {
public:
    // m_ReachedCandidate gets its size here and is not enlarged later, so the solutions must be
    // initialised before the run is constructed. The settings and scopes are kept by reference or
    // pointer and must stay unchanged while it lives.
    OneToManyRun(const SearchContext& context, const PriceSet& prices, SearchScratch& scratch,
                 OneToManyState& state, ExpansionSolution& solutions)
        : m_Context(context), m_Prices(prices), m_State(state), m_Agency(*scratch.agency),
          m_Solutions(solutions), m_Filter(state.settings.Parameters()),
          m_pScopes(prices.Params().GetEffectiveLevellingScope()),
          m_ReachedCandidate(static_cast<size_t>(std::max(solutions.m_nCount, 0)), -1) {
        m_bEveryLinkCounts = EveryLinkCounts(m_Filter);
        m_bCorridor = state.corridor != nullptr;
    }

    // Per destination: the link description its search solution was reached by (-1: none).
    const std::vector<int32_t>& ReachedCandidates() const { return m_ReachedCandidate; }

    // Decides whether a link of this class may still be used. Class 0 passes, and so does a class
    // without a scope or not above the level reached; unless keepsLevel is set, the level then
    // becomes that class. After a link of class 4, one of class 5 passes only in a tile near
    // enough to the start or to a destination, and the level stays 4.
    bool LevellingPasses(uint8_t networkClass, bool keepsLevel, uint32_t tileNumber,
                         uint8_t& levelByte) override {
        if (networkClass == 0) {
            return true;
        }
        const int16_t scope = m_pScopes[networkClass & 7];
        if (scope < 0 || networkClass <= levelByte) {
            if (!keepsLevel) {
                levelByte = networkClass;
            }
            return true;
        }
        // The start is a single box and is tested before the destinations, which may need a loop.
        if (TileDistanceToBox(tileNumber, m_State.startBox) <= scope) {
            return true;
        }
        // One lookup per tile replaces the loop over the boxes below, whose effort grows with the
        // number of destinations.
        if (m_Filter.PrecomputeDestinationScopes) {
            return networkClass <= m_State.scopes.LookupTile(tileNumber);
        }
        // Without any destination box the distance stays 65535, which no int16_t scope reaches, so
        // the link is refused.
        int32_t nearest = kUnreachedDistance;
        for (const TileBox& box : m_State.destinationBoxes) {
            nearest = std::min(nearest, TileDistanceToBox(tileNumber, box));
        }
        return nearest <= scope;
    }

    // Ferries are judged by their class alone. The toll filter is not asked, although setting it
    // clears m_bEveryLinkCounts.
    bool FerryCounts(uint8_t networkClass) override {
        return m_bEveryLinkCounts || m_Filter.NCFilter[networkClass & 7];
    }

    bool CountsTowardsTotals(RouterLinkCursor& link) override {
        if (m_bEveryLinkCounts) {
            return true;
        }
        // The class is tested first, so the toll test runs just for links whose class counts. The
        // answer affects distance and time, not whether the link may be used.
        if (!m_Filter.NCFilter[link.Link().NetworkClass() & 7]) {
            return false;
        }
        return !m_Filter.TollFilter || IsTollLink(m_Prices.Params(), link);
    }

    void CorridorMalus(const RouterNodeCursor& u, const RouterNodeCursor& v,
                       int32_t& cost) override {
        if (m_State.corridor == nullptr) {
            return;
        }
        // The key names v before u. The corridor's set must be filled in the same order, or each
        // step would get the malus.
        const CorridorKey key{v.Tile().CountryIndex(), v.Tile().TileNumber(), v.NodeIndex(),
                              u.Tile().CountryIndex(), u.Tile().TileNumber(), u.NodeIndex()};
        if (m_State.corridor->count(key) == 0) {
            ApplyMalus(m_State.corridorMalus, cost);
        }
    }

    // The node is passed on only when the turn into the destination's segment has to be checked.
    int32_t FieldImproved(uint32_t fieldIndex, const RouterNodeCursor& v, bool turnCheck) override {
        return UpdateDestinationSolutions(fieldIndex, turnCheck ? &v : nullptr);
    }

    // Must be called before the first field is offered: without a search the final turns are not
    // checked.
    void SetSearch(const SearchTree* search, uint8_t side) {
        m_pSearch = search;
        m_nSide = side;
    }

    // Offers the field to the destinations of its node's ring. With turnNode (a node with turn
    // restrictions searched with banned turns), a destination on a segment is only reached by
    // a final turn into that segment that the node allows, at the cost of a lifted ban.
    int32_t UpdateDestinationSolutions(uint32_t fieldIndex,
                                       const RouterNodeCursor* turnNode = nullptr) {
        // Nearly every field improved lies on no destination: its index alone answers.
        const int32_t* head = m_Agency.DestinationIndex(fieldIndex);
        if (head == nullptr || *head < 0) {
            return 0;
        }
        const CalcField* field = m_Agency.Field(fieldIndex);
        if (field == nullptr) {
            return 0;
        }
        // Either total may be missing; it then counts as 0 below.
        const uint32_t* time = m_Agency.TravelTime(fieldIndex);
        const uint32_t* distance = m_Agency.RouteDistance(fieldIndex);
        // The head may be any entry of the ring. The walk ends when it returns there, and an entry
        // alone on its node is its own successor.
        const int32_t h = *head;
        int32_t e = h;
        do {
            const DestinationSegmentEntry& entry = m_State.segments[static_cast<size_t>(e)];
            int32_t turnCost = 0;
            if (turnNode != nullptr && entry.candidateKind != 0 && m_pSearch != nullptr &&
                !m_pSearch->FinalTurnAllowed(*turnNode, *field, entry.turnPosition, m_nSide,
                                             turnCost)) {
                // The step has to be taken before continue, which jumps to the loop's condition.
                // At the head, an unchanged e would end the walk and leave out the rest of the
                // ring.
                e = m_State.ring[static_cast<size_t>(e)];
                continue;
            }
            // Added in 64 bits, as the sum of three 32-bit costs can overflow; the stored cost is
            // capped at INT32_MAX.
            const int64_t total = int64_t{field->Cost()} + entry.pieceCost + turnCost;
            OneToNSolutionInfo& s = m_Solutions[static_cast<uint32_t>(entry.destination)];
            // At equal cost the earlier solution stays, also one found along the start's own
            // segment.
            if (s.found == 0 || total < s.cost) {
                if (s.found == 0) {
                    s.found = 1;
                    // Counts the destination once, with its first solution; later improvements
                    // must not raise the number the loop compares with n.
                    ++m_Solutions.m_nDone;
                }
                const auto cost = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
                // Not lowered when a destination becomes cheaper: after 900 and then 700 it stays
                // 900, which delays the loop's stop.
                m_Solutions.m_nLargestCost = std::max(m_Solutions.m_nLargestCost, cost);
                s.cost = cost;
                s.distance =
                    entry.pieceDistance + static_cast<int32_t>(distance != nullptr ? *distance : 0);
                s.time = entry.pieceTime + static_cast<int32_t>(time != nullptr ? *time : 0);
                // The way through the field has replaced a connection along the start's segment,
                // so the route graph must walk it.
                s.secondFlag = 0;
                s.firstNode.countryCode = static_cast<int16_t>(entry.countryIndex);
                s.firstNode.tileNumber = entry.tileNumber;
                s.firstNode.index = entry.nodeIndex;
                s.fieldIndex = fieldIndex;
                // Kept beside the solution, since the route graph names the destination's segment
                // by this candidate.
                m_ReachedCandidate[static_cast<size_t>(entry.destination)] = entry.candidate;
            }
            e = m_State.ring[static_cast<size_t>(e)];
        } while (e != h && e >= 0);
        return 0;
    }

    // Whether the standard link description's segment counts towards the totals; true for a
    // description without a segment.
    bool SegmentCounts(const CStandardLinkDesc& link) {
        // When the segment cannot be looked up or read, it counts, so its piece is not lost from
        // the totals.
        if (link.m_nLinkType != CLocation::ltSegment || !link.m_pElementId) {
            return true;
        }
        const RtgMapData* map = m_Context.map;
        if (map == nullptr) {
            return true;
        }
        const uint16_t country = map->FindCountryIndex(link.m_pElementId->code);
        if (country == RtgMapData::kNoCountry) {
            return true;
        }
        RouterLinkCursor cursor(m_Context);
        cursor.Tile().MoveTo(link.m_pElementId->number, country);
        return !cursor.SetLink(link.m_pElementId->index) || CountsTowardsTotals(cursor);
    }

private:
    // Found once per run; when it holds, the tests per link are skipped.
    static bool EveryLinkCounts(const C1ToNRoutingParam& filter) {
        return !filter.TollFilter &&
               std::all_of(std::begin(filter.NCFilter), std::end(filter.NCFilter),
                           [](bool counts) { return counts; });
    }

    const SearchContext& m_Context;
    const PriceSet& m_Prices;
    OneToManyState& m_State;
    BucketCalcFieldAgency& m_Agency;
    ExpansionSolution& m_Solutions;
    const C1ToNRoutingParam& m_Filter;
    // The prices' levelling scopes, which stay the same while the search runs.
    const int16_t* m_pScopes;
    std::vector<int32_t> m_ReachedCandidate;
    const SearchTree* m_pSearch = nullptr;
    uint8_t m_nSide = 0;
};

} // namespace

// Enters the destinations that lie on the start's own segment and need no node in between. It runs
// before any field is offered, so a way through the network has to be cheaper to replace such a
// solution.
int32_t Identical1ToNInitSegments(const WaypointLinkIndex& index, ExpansionSolution& solutions,
                                  bool reverse, const RtgMapData* map) {
    std::vector<WaypointLinkIndex::DirectConnection> direct;
    if (const int32_t error = index.findDirectConnections(0, direct, reverse); error != 0) {
        return error;
    }
    for (const WaypointLinkIndex::DirectConnection& item : direct) {
        OneToNSolutionInfo& s = solutions[static_cast<uint32_t>(item.destination)];
        // Several connections can lead to one destination; the cheapest stays, and the first of
        // equal ones.
        if (s.found != 0 && item.cost >= s.cost) {
            continue;
        }
        if (s.found == 0) {
            ++solutions.m_nDone;
        }
        s.found = 1;
        s.secondFlag = 1;
        s.cost = item.cost;
        s.distance = item.length;
        s.time = item.timeMs;
        s.secondNode.tileNumber = item.segment.number;
        s.secondNode.index = item.segment.index;
        s.firstValue = item.segmentLength;
        s.secondValue = item.startLink;
        s.firstExtraFlag = item.against ? 1 : 0;
        s.secondExtraFlag = item.samePoint ? 1 : 0;
        const uint16_t country =
            map == nullptr ? RtgMapData::kNoCountry : map->FindCountryIndex(item.segment.code);
        if (country == RtgMapData::kNoCountry) {
            // The solution is already marked as found here, but the caller fills its results only
            // after success.
            LogText(kChannel, loglevel::Error, "Invalid country code.");
            return routererr::InvalidCountryCode;
        }
        s.secondNode.countryCode = static_cast<int16_t>(country);
    }
    return 0;
}

namespace {

// Builds one entry for each node through which a destination's candidate can be entered, with the
// cost, length and time of the piece between node and destination. A destination with several
// candidates or nodes has several entries, and the cheapest total decides later.
int32_t RegisterDestinationSegments(const WaypointLinkIndex& index, OneToManyRun& run,
                                    const C1ToNRouteRequest& request, uint8_t side,
                                    OneToManyState& state, ExpansionSolution& solutions,
                                    const SearchContext& context) {
    state.segments.clear();
    const RtgMapData* map = context.map;
    // Forward, a destination's piece leads from its node to the destination; backward, from
    // the destination to the node.
    const uint8_t driveSide =
        side == 0 ? WaypointLinkIndex::kDestinationSide : WaypointLinkIndex::kStartSide;
    std::vector<WaypointLinkIndex::Entry> entries;
    for (uint32_t i = 0; i < request.m_nDestinationCount; ++i) {
        const CLinkDesc& destination = request.m_pDestinations[i];
        // A destination whose links could not be determined counts as done. Otherwise the number
        // done could not reach n, and the loop would search on without that stop.
        if (destination.m_nResult != 0) {
            ++solutions.m_nDone;
            continue;
        }
        entries.clear();
        if (const int32_t error =
                index.collectEntryNodes(i, WaypointLinkIndex::kDestinationSide, driveSide, entries);
            error != 0) {
            return error;
        }
        for (const WaypointLinkIndex::Entry& e : entries) {
            const CStandardLinkDesc& link = destination.m_pLinkList[e.linkIndex];
            DestinationSegmentEntry entry;
            // Without a map the entry gets kNoCountry; it stays in the list, but
            // AttachDestinationFields passes over it.
            entry.countryIndex = map == nullptr ? kNoCountry : map->FindCountryIndex(e.node.code);
            entry.tileNumber = e.node.number;
            entry.nodeIndex = e.node.index;
            entry.destination = static_cast<int32_t>(i);
            entry.candidate = e.linkIndex;
            entry.candidateKind = link.m_nLinkType == CLocation::ltSegment ? 1 : 0;
            if (entry.candidateKind == 1 && link.m_pElementId && entry.countryIndex != kNoCountry) {
                // The position of the segment in the node's links: the leaving link of the
                // final turn.
                RouterNodeCursor node(context);
                node.Tile().MoveTo(entry.tileNumber, entry.countryIndex);
                const uint16_t segmentCountry = map->FindCountryIndex(link.m_pElementId->code);
                RouterLinkCursor segment(context);
                segment.Tile().MoveTo(link.m_pElementId->number, segmentCountry);
                if (segmentCountry != RtgMapData::kNoCountry && node.SetNode(entry.nodeIndex) &&
                    segment.SetLink(link.m_pElementId->index)) {
                    // Stored now, so that the check of the final turn need not look for the
                    // segment in the node's links each time a field improves.
                    entry.turnPosition = node.LinkPosition(segment);
                }
            }
            // The cost is taken in full, while length and time follow the filter: a piece of cost
            // 120 and length 80 on a link that does not count adds 120 and 0.
            entry.pieceCost = e.cost;
            const bool counts = run.SegmentCounts(link);
            entry.pieceDistance = counts ? e.length : 0;
            entry.pieceTime = counts ? e.timeMs : 0;
            state.segments.push_back(entry);
        }
    }
    // Brings the entries of a node and of a tile together; equal nodes keep the order of the
    // destinations. The rings and fields filled next hold indices into this list, so it must not
    // be reordered afterwards.
    std::stable_sort(state.segments.begin(), state.segments.end(),
                     [](const DestinationSegmentEntry& a, const DestinationSegmentEntry& b) {
                         return std::tie(a.tileNumber, a.countryIndex, a.nodeIndex) <
                                std::tie(b.tileNumber, b.countryIndex, b.nodeIndex);
                     });
    return 0;
}

// Makes sure that the fields of each destination's node exist before the search starts, and writes
// the index of an entry into them. From then on a field tells by itself whether it lies on a
// destination.
int32_t AttachDestinationFields(SearchNetwork& network, const SearchContext& context,
                                const PriceSet& prices, BucketCalcFieldAgency& agency, uint8_t side,
                                OneToManyState& state) {
    const RtgMapData* map = context.map;
    const bool chains = prices.Params().ConsiderBannedTurns;
    state.ring.assign(state.segments.size(), 0);
    for (size_t i = 0; i < state.segments.size(); ++i) {
        // Each entry starts as a ring of its own.
        state.ring[i] = static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < state.segments.size(); ++i) {
        const DestinationSegmentEntry& entry = state.segments[i];
        if (entry.countryIndex == kNoCountry || map == nullptr) {
            continue;
        }
        const CUniqueID node(map->GetCountryCode(entry.countryIndex), entry.tileNumber,
                             entry.nodeIndex);
        const TileKey key{entry.countryIndex, entry.tileNumber};
        uint32_t first = 0;
        uint32_t other = 0;
        agency.FindTile(key, side, first, other);
        // No fields yet for this tile and side. Entries that follow in the same tile find them in
        // place.
        if (first == 0) {
            const uint32_t count = network.TileFieldCount(node, chains);
            if (const int32_t error = agency.AllocateTile(key, count, side, first, other);
                error != 0) {
                return error;
            }
            if (chains) {
                // Done once, right after the allocation: the loop below follows the chain steps
                // and would otherwise reach only the node's first field.
                network.BuildChains(agency, first, node, side);
            }
        }
        const uint32_t d = first + entry.nodeIndex;
        int32_t* head = agency.DestinationIndex(d);
        CalcField* base = agency.Field(d);
        if (head == nullptr || base == nullptr) {
            return routererr::InternalError;
        }
        const auto me = static_cast<int32_t>(i);
        // For entries 4, 5 and 6 on one node, 5 joins as 5, 4, 5 and becomes the head; then 6 is
        // put between 4 and 5, giving 6, 5, 4, 6. The walk is needed because a ring entry knows
        // only its successor.
        if (*head >= 0) {
            // Into the node's ring just before its head.
            int32_t before = *head;
            while (state.ring[static_cast<size_t>(before)] != *head) {
                before = state.ring[static_cast<size_t>(before)];
            }
            state.ring[i] = *head;
            state.ring[static_cast<size_t>(before)] = me;
        }
        // All fields of the node's chain get the new head, so whichever of them improves leads to
        // the whole ring. The steps are relative and 0 ends the chain: steps 1, 2, 0 from field
        // 1014 visit 1014, 1015 and 1017.
        uint32_t fi = d;
        for (CalcField* f = base; f != nullptr;) {
            if (int32_t* index = agency.DestinationIndex(fi); index != nullptr) {
                *index = me;
            }
            const uint16_t step = f->ChainStep();
            if (step == 0) {
                break;
            }
            f += step;
            fi += step;
        }
    }
    return 0;
}

// Gives every seed field its piece's distance and time and offers it to the destinations.
int32_t FinishSeeds(const SearchContext& context, const PriceSet& prices,
                    BucketCalcFieldAgency& agency, const CLinkDesc& start,
                    const std::vector<SeedListEntry>& seeds, uint8_t side, OneToManyRun& run) {
    for (const SeedListEntry& seed : seeds) {
        uint32_t first = 0;
        uint32_t other = 0;
        agency.FindTile(TileKey{seed.countryIndex, seed.tileNumber}, side, first, other);
        // Without fields on this side there is nothing to fill for this seed.
        if (first == 0) {
            continue;
        }
        const bool counts =
            start.m_pLinkList == nullptr ||
            run.SegmentCounts(start.m_pLinkList[static_cast<size_t>(seed.description)]);
        // At a node with turn restrictions, a seed entered by the start's link reaches a
        // destination on another link of the node only by a turn the node allows.
        RouterNodeCursor node(context);
        const RouterNodeCursor* turnNode = nullptr;
        if (prices.Params().ConsiderBannedTurns) {
            node.Tile().MoveTo(seed.tileNumber, seed.countryIndex);
            if (node.SetNode(seed.nodeIndex) && HasTurnChain(node.FlagByte())) {
                turnNode = &node;
            }
        }
        uint32_t fi = first + seed.nodeIndex;
        for (CalcField* f = agency.Field(fi); f != nullptr;) {
            // Several seeds can meet in one node. The equal cost picks the field that this seed
            // determined: if seeds of 30 and 45 share a field, it holds 30, and the second must
            // not write its time and distance there.
            if (f->IsReached() && f->IsSeed() && f->Cost() == seed.cost) {
                uint32_t* time = agency.TravelTime(fi);
                uint32_t* distance = agency.RouteDistance(fi);
                // With dynamic data enabled the travel time is left as it stands; the distance is
                // written in both cases.
                if (time != nullptr && !prices.Params().m_bEnableDynamic) {
                    *time = counts ? static_cast<uint32_t>(seed.timeMs) : 0U;
                }
                if (distance != nullptr) {
                    *distance = counts ? static_cast<uint32_t>(seed.length) : 0U;
                }
                // Comes after time and distance are written, because the solution takes them from
                // the field. Seeds are offered here since FieldImproved reports only what the
                // expansion improves.
                if (const int32_t error = run.UpdateDestinationSolutions(fi, turnNode);
                    error != 0) {
                    return error;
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
    return 0;
}

} // namespace

// Compares the destinations' tile boxes with those of the previous call, so that the scopes
// computed for them can be used again. Boxes are compared, not ids: other destinations in the same
// tiles, in the same order, count as the same.
void OneToManyState::UpdateRequestCache(const C1ToNRouteRequest& request) {
    if (request.m_pStart && request.m_pStart->m_nLinkCount == 1) {
        startBox = SingleCandidateBox(*request.m_pStart);
    }
    std::vector<TileBox> boxes;
    bool onePerDestination = request.m_pDestinations != nullptr;
    for (uint32_t i = 0; request.m_pDestinations && i < request.m_nDestinationCount; ++i) {
        if (request.m_pDestinations[i].m_nLinkCount == 1) {
            boxes.push_back(SingleCandidateBox(request.m_pDestinations[i]));
        } else {
            // One destination without exactly one candidate makes the list incomplete, and an
            // incomplete list is not compared, neither now nor in the next call.
            onePerDestination = false;
        }
    }
    bool same = onePerDestination && destinationBoxesComplete &&
                boxes.size() == destinationBoxes.size() &&
                boxes.size() == request.m_nDestinationCount;
    for (size_t i = 0; same && i < boxes.size(); ++i) {
        same = !(boxes[i] != destinationBoxes[i]);
    }
    sameDestinations = same;
    destinationBoxesComplete = onePerDestination;
    // Replaced only after the comparison, which still needs the previous boxes.
    destinationBoxes = std::move(boxes);
}

// With the flag cleared, the next UpdateRequestCache cannot find the destinations unchanged, even
// if its boxes are the same.
void OneToManyState::ForgetDestinationBoxes() {
    destinationBoxes.clear();
    destinationBoxesComplete = false;
    sameDestinations = false;
}

void ResetResponse(C1ToNRouteResponse& response) {
    response.m_nCount = 0;
    response.m_pLengths.reset();
    response.m_pTimes.reset();
    response.m_pCosts.reset();
    response.m_Details.Clear();
}

// The arrays start with zeros. After a failure the count is already set while arrays can be
// missing, so the response must not be read; a count of 0 still gives arrays that are not null.
bool AllocateResponse(C1ToNRouteResponse& response, uint32_t count) {
    response.m_nCount = count;
    try {
        response.m_pLengths = std::make_unique<int32_t[]>(count);
        response.m_pTimes = std::make_unique<int32_t[]>(count);
        response.m_pCosts = std::make_unique<int32_t[]>(count);
    } catch (const std::bad_alloc&) {
        // Reported below with the arrays that are missing.
    }
    if (!response.m_pLengths || !response.m_pTimes || !response.m_pCosts) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic array pRouteResponse->m_pDist or "
                "pRouteResponse->m_pTime or pRouteResponse->m_pCost.");
        return false;
    }
    return true;
}

// Runs one complete search. After the first checks each step runs only if the ones before it
// returned 0, so a failure passes over the rest and still reaches the release of the fields at the
// end. The early returns leave results untouched.
int32_t Calc1ToNIntern(const SearchContext& context, const PriceSet& prices, SearchScratch& scratch,
                       OneToManyState& state, uint64_t settingsSerial, const OneToManyCall& call,
                       const C1ToNRouteRequest& request, std::vector<CostTime>& results,
                       const LinkCallback& callback, OneToManyDetails* details) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::Calc1ToNIntern()");
    BucketCalcFieldAgency* agency = scratch.agency.get();
    if (agency == nullptr) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    if (!request.m_pStart || !request.m_pDestinations) {
        return kNoStartOrDestinations;
    }
    const auto begin = std::chrono::steady_clock::now();
    // Any direction other than kBackward searches forward.
    const uint8_t side = call.direction == C1ToNRoutingParam::kBackward ? 1 : 0;
    const int32_t costBound = call.costBound;
    const uint32_t n = request.m_nDestinationCount;
    state.statistics = OneToManyStatistics();
    Heap heap;
    int32_t result = heap.Init(256);
    uint8_t levelByte = 7;
    if (result == 0) {
        // Clears the fields of an earlier search; the preparation below allocates new ones.
        result = agency->Reset(true, true, true);
    }
    ExpansionSolution solutions;
    if (result == 0) {
        result = solutions.init(n);
    }
    CalcInfo config;
    config.bidirectional = false;
    // Without an estimate the heap is ordered by the cost from the start alone, on which the stop
    // at the largest destination cost depends.
    config.estimate = false;
    config.kBest = false;
    config.startBox = state.startBox;
    const LinkCallback noCallback;
    // Constructed after solutions.init, whose count gives the size of its candidate list.
    OneToManyRun run(context, prices, scratch, state, solutions);
    OneToManyTreeSearch search(context, prices, scratch, config, run,
                               callback ? callback : noCallback);
    // The search needs the run in its constructor, so the run learns of the search only here.
    run.SetSearch(&search, side);
    ExpansionMemo* replaying = nullptr;
    // If the search does not accept the memo, replaying stays null and the nodes are expanded as
    // usual. The fingerprint ties the row to the settings, the map and the side.
    if (state.matrixMemo != nullptr && search.SetExpansionMemo(state.matrixMemo)) {
        replaying = state.matrixMemo;
        replaying->BeginRow(ExpansionMemo::Fingerprint{settingsSerial, context.map, side});
    }
    WaypointLinkIndex index(prices.Params(), search.Network(), search.Network());
    if (result == 0) {
        result = index.setupForOneToMany(&request);
    }
    // The order matters: connections on the start's segment come first, then the entries, then
    // their fields, and the seeds last, as these are offered to the destinations already attached.
    if (result == 0) {
        result = Identical1ToNInitSegments(index, solutions, side == 1, context.map);
    }
    if (result == 0) {
        result = RegisterDestinationSegments(index, run, request, side, state, solutions, context);
    }
    if (result == 0) {
        result = AttachDestinationFields(search.Network(), context, prices, *agency, side, state);
    }
    // The scopes of the previous call are kept if the destinations' boxes are unchanged and the
    // scopes were built at least once.
    if (result == 0 && state.settings.Parameters().PrecomputeDestinationScopes &&
        !(state.sameDestinations && state.scopes.BuildCount() > 0)) {
        result = state.scopes.initialize(n, request.m_pDestinations.get(), prices.Params());
    }
    std::vector<SeedListEntry> seeds;
    if (result == 0) {
        MeetingRecord meeting;
        result = InitQueue(prices.Params(), search.Network(), *agency, nullptr, true,
                           *request.m_pStart, false, side, heap, seeds, meeting);
        if (result == 0) {
            result = FinishSeeds(context, prices, *agency, *request.m_pStart, seeds, side, run);
        }
    }
    OneToManyStatistics& statistics = state.statistics;
    statistics.largestHeap = static_cast<int32_t>(heap.Size());
    const auto loopBegin = std::chrono::steady_clock::now();
    const bool limits = state.settings.LimitsActive();
    bool go = true;
    MeetingRecord unused;
    while (result == 0 && go && heap.Size() > 0) {
        PriorityQueueElement element;
        if (heap.PopMin(element) != 0) {
            break;
        }
        ++statistics.pops;
        // The heap's new top is mostly the next node expanded: its tile record and label come
        // into the processor's caches while this node is expanded.
        if (const PriorityQueueElement* next = heap.Top(); next != nullptr) {
            PrefetchElement(*next, agency->Field(next->calcFieldIndex));
            // A node replayed from the matrix's memo reads its relaxations instead.
            if (replaying != nullptr && next->memo != 0 &&
                (next->memo & ExpansionMemo::kTileBit) == 0) {
                replaying->Prefetch(next->memo);
            }
        }
        CalcField* f = agency->Field(element.calcFieldIndex);
        if (f == nullptr) {
            result = routererr::InternalError;
            break;
        }
        // An element pushed before its field was improved again is outdated.
        if (element.key != f->Cost()) {
            // If a field was pushed at 50 and improved to 40, the element with 40 comes out first;
            // the one with 50 no longer matches the field's cost and must not expand the node
            // again.
            ++statistics.stalePops;
            continue;
        }
        // Set before the limits are tested: the node that ends the search is settled too, but not
        // expanded.
        f->SetSettled(true);
        const int32_t c = f->Cost();
        // A node exactly at the bound is still expanded; the first one beyond it ends the loop.
        if (c > costBound) {
            go = false;
        }
        if (limits) {
            // These totals contain only the links that count, so links left out by the filter do
            // not use up a limit.
            const uint32_t* time = agency->TravelTime(element.calcFieldIndex);
            const uint32_t* distance = agency->RouteDistance(element.calcFieldIndex);
            if ((time != nullptr && *time > state.settings.TimeLimitMs()) ||
                (distance != nullptr && *distance > state.settings.DistanceLimit())) {
                go = false;
            }
        }
        // Costs leave the heap in rising order, so a way through this node or a later one cannot
        // improve a destination once all are done and the largest cost is reached. With no
        // destinations the first condition holds from the start.
        if (solutions.m_nDone >= static_cast<int32_t>(n) && c >= solutions.m_nLargestCost) {
            go = false;
            continue;
        }
        if (go) {
            ++statistics.expandedNodes;
            result = search.Expand(element, side, levelByte, heap, unused);
        }
        statistics.largestHeap =
            std::max(statistics.largestHeap, static_cast<int32_t>(heap.Size()));
    }
    statistics.loopMs = ElapsedMs(loopBegin);
    // Filled first for all n, so destinations without a solution, and all of them after a failure,
    // carry the code for not reached in all three values.
    results.assign(n, CostTime{kNotReached, kNotReached, kNotReached});
    if (result == 0) {
        for (uint32_t i = 0; i < n; ++i) {
            const OneToNSolutionInfo& s = solutions[i];
            if (s.found != 0) {
                results[i] = CostTime{s.cost, s.time, s.distance};
            }
        }
    }
    // Has to run before the reset below, as it walks through the fields this search filled.
    if (result == 0 && details != nullptr) {
        RouteGraphAssembler assembler(context, scratch, search, side, *request.m_pStart,
                                      request.m_pDestinations.get(), seeds, solutions,
                                      run.ReachedCandidates(), *details);
        result = assembler.run();
    }
    // Elements still in the heap are added, so the figure covers those taken out and those left
    // over.
    statistics.pops += static_cast<int32_t>(heap.Size());
    // With keepFields set the fields stay in place after the call, until the next Reset.
    if (!state.keepFields) {
        agency->Reset(false, false, false);
    }
    solutions.reset();
    static_cast<void>(ElapsedMs(begin));
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::Calc1ToNIntern()");
    return result;
}

} // namespace rtg
