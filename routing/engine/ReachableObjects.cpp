/*
 * Finds out which of the requested objects can be reached from a set of starts within a distance
 * or time horizon, and with what distance, time, cost and origin. The starts are collected into a
 * corridor, a single crawl runs from all of them, and each object is then looked up in what the
 * crawl recorded. The crawl leaves its search fields in the router's scratch and its horizon in
 * the router's isochrone state, and the extraction reads both. It therefore has to follow the run
 * on the same router, before another search reuses them.
 */
#include "routing/engine/ReachableObjects.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/OneToManySearch.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/SearchTree.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <string>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kNoStart = -3249;
constexpr int32_t kNoField = -3233;
// The largest int32 value, so it stays positive in the signed comparison made during extraction
// and loses against any real value.
constexpr uint32_t kNotReached = 2147483647U;
constexpr uint16_t kNoNode = RouterNodeCursor::kNoNode;
constexpr uint32_t kCorridorSlots = 49999;

// The settled field of a node with the smallest cost on side; false when none.
bool ReachedField(BucketCalcFieldAgency& agency, uint16_t countryIndex, uint32_t tile,
                  uint16_t node, uint8_t side, uint32_t& index) {
    // An offset of 0 from FindTile means that the crawl has no fields for this tile on this side.
    // The output index is written only when a field is found.
    uint32_t first = 0;
    uint32_t other = 0;
    agency.FindTile(TileKey{countryIndex, tile}, side, first, other);
    if (first == 0) {
        return false;
    }
    bool found = false;
    // Fields are addressed as the tile's first field plus the node index: first 500 and node 7
    // give 507. Further fields of the same node hang on a chain of relative steps, so a step of 20
    // leads on to 527, and a step of 0 ends the chain.
    uint32_t fi = first + node;
    for (CalcField* f = agency.Field(fi); f != nullptr;) {
        // Fields that are neither settled nor seeds are passed over, since their cost need not be
        // final. On equal cost the earlier field in the chain stays.
        if ((f->IsSettled() || f->IsSeed()) &&
            (!found || f->Cost() < agency.Field(index)->Cost())) {
            index = fi;
            found = true;
        }
        const uint16_t step = f->ChainStep();
        if (step == 0) {
            break;
        }
        // Pointer and index move together, because the caller needs the index to read distance and
        // time from the agency.
        f += step;
        fi += step;
    }
    return found;
}

// The best way found so far to reach one object. best is in the unit of the horizon, distance or
// milliseconds; chosen is the index of the object's link description; reached is the packed key of
// the node whose field is read later. distance and timeMs carry values only for a segment-based
// candidate.
struct Candidate {
    uint32_t best = kNotReached;
    int32_t chosen = 0;
    bool segmentBased = false;
    uint64_t reached = 0;
    uint32_t distance = 0;
    uint32_t timeMs = 0;
};

} // namespace

// Describes a bare node as a link with no approach distance. The node is stored twice, as the sole
// entry of the node list and as the element ID.
CStandardLinkDesc MakeNodeLinkDesc(const CUniqueID& node) {
    CStandardLinkDesc d;
    d.m_nLinkType = CLocation::ltMainNode;
    d.m_dDistance = 0.0;
    d.m_nNodeCount = 1;
    d.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    d.m_pRtgNodeIds[0] = node;
    d.m_pElementId = std::make_unique<CUniqueID>(node);
    return d;
}

// Both router and prices are borrowed and must outlive the corridor. With null prices the run uses
// the router's set.
RouteCorridor::RouteCorridor(CRouterImpl& router, PriceSet* prices)
    : m_Router(router), m_pPrices(prices) {}

int32_t RouteCorridor::Reserve(uint32_t n) {
    // The first successful call fixes the size; later calls return 0 without growing the lists.
    // The total therefore has to be known before anything is added.
    if (m_cLinkDesc.m_pLinkList) {
        return 0;
    }
    try {
        m_cLinkDesc.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(n);
        m_Restrictions.assign(n, LinkRestriction{});
    } catch (const std::bad_alloc&) {
        // Both lists are dropped together, as they are indexed in parallel, and a later call may
        // then try again.
        m_cLinkDesc.m_pLinkList.reset();
        m_Restrictions.clear();
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic array m_cLinkDesc.m_pStandardLinkDesc or "
                "m_pLinkRestrictions.");
        return routererr::OutOfMemory;
    }
    m_nReserved = n;
    m_cLinkDesc.m_nLinkCount = n;
    return 0;
}

void RouteCorridor::AddNode(const CUniqueID& node, const LinkRestriction* restriction) {
    // Beyond the reserved room a node is dropped silently, so writing past the arrays is
    // impossible even if the count was too small.
    if (m_nFilled >= m_nReserved) {
        return;
    }
    m_cLinkDesc.m_pLinkList[m_nFilled] = MakeNodeLinkDesc(node);
    m_Restrictions[m_nFilled] = restriction != nullptr ? *restriction : LinkRestriction{};
    ++m_nFilled;
}

int32_t RouteCorridor::Collect(const CReachableObjectsRequest& request) {
    // Adds up the room for all three kinds of start first, because Reserve allocates just once.
    uint32_t total = 0;
    for (const CLinkDesc& link : request.m_StartLinks) {
        total += link.m_nLinkCount;
    }
    const auto nodes = static_cast<uint32_t>(request.m_StartNodes.size());
    // The two end nodes of a path are no starts: 5 nodes need 3 places. The min keeps the unsigned
    // subtraction from wrapping for fewer than two nodes, so 1 node needs 0.
    total += request.m_bNodesFormPath ? nodes - std::min(nodes, 2U) : nodes;
    if (request.m_pStartRoute != nullptr) {
        total += request.m_pStartRoute->NodeCount();
    }
    int32_t result = Reserve(total);
    if (result == 0 && !request.m_StartLinks.empty()) {
        result = AddLinkDescs(request.m_StartLinks);
    }
    if (result == 0 && !request.m_StartNodes.empty()) {
        result = AddNodes(request.m_StartNodes, request.m_bNodesFormPath);
    }
    if (result == 0 && request.m_pStartRoute != nullptr) {
        // The whole route serves as start here, hence a length limit that is never reached.
        result = AddRoute(*request.m_pStartRoute, std::numeric_limits<int64_t>::max());
    }
    // The count is the number filled; a start that could not be added takes no place.
    m_cLinkDesc.m_nLinkCount = m_nFilled;
    return result;
}

int32_t RouteCorridor::AddLinkDescs(const std::vector<CLinkDesc>& links) {
    for (const CLinkDesc& link : links) {
        // Every single link becomes a start of its own with an empty restriction, so the crawl may
        // leave it in any way the link itself allows.
        for (uint32_t j = 0; j < link.m_nLinkCount && m_nFilled < m_nReserved; ++j) {
            m_cLinkDesc.m_pLinkList[m_nFilled] = link.m_pLinkList[j];
            m_Restrictions[m_nFilled] = LinkRestriction{};
            ++m_nFilled;
        }
    }
    return 0;
}

int32_t RouteCorridor::AddNodes(const std::vector<CUniqueID>& nodes, bool path) {
    if (!path) {
        for (const CUniqueID& node : nodes) {
            AddNode(node, nullptr);
        }
        return 0;
    }
    // The first and the last node only delimit the path; every node between continues it
    // from the segment joining it to its predecessor.
    for (size_t i = 1; i + 1 < nodes.size(); ++i) {
        // For the path A, B, C, D node B is tied to segment A-B and C to B-C. If no connection is
        // found, valid stays false and the node is still added as a start. Writing the loop bound
        // as i + 1 < size avoids an unsigned underflow for an empty list.
        LinkRestriction restriction;
        restriction.node = nodes[i];
        restriction.valid =
            FindConnection(m_Router.Context(), nodes[i - 1], nodes[i], restriction.segment);
        AddNode(nodes[i], &restriction);
    }
    return 0;
}

bool RouteCorridor::FindConnection(const SearchContext& context, const CUniqueID& a,
                                   const CUniqueID& b, CUniqueID& segment) {
    // Both ends must exist in the map data before the links of a are searched for one that leads
    // to b. On failure segment is left untouched, so callers have to go by the return value.
    const RouterNodeCursor from(context, a);
    const RouterNodeCursor to(context, b);
    if (!from.IsValid() || !to.IsValid()) {
        return false;
    }
    RouterNodeCursor cursor(context, a);
    RouterLinkCursor link;
    if (!cursor.FindLinkTo(to, link)) {
        return false;
    }
    segment = link.SegmentKey();
    return true;
}

int32_t RouteCorridor::AddRoute(const CEngineRoute& route, int64_t lengthLimit) {
    // Remembered because links or nodes may already fill the front of the corridor, and the
    // correction at the end concerns this route's nodes alone.
    const uint32_t before = m_nFilled;
    const uint32_t count = route.NodeCount();
    int64_t length = 0;
    // The limit is tested against the length up to the node, before the node is added. With a
    // limit of 100 and segments of 60 each, the nodes at 0 and 60 are added and the one at 120 is
    // not.
    for (uint32_t i = 0; i < count && i < route.m_pNodeIDs.size() && length < lengthLimit; ++i) {
        const RouteElementId& id = route.m_pNodeIDs[i];
        const CUniqueID node(id.country, id.tile, id.index);
        if (i == 0) {
            AddNode(node, nullptr);
        } else {
            // Segment i - 1 leads to node i. It goes into the restriction so that the crawl
            // continues the route from there.
            const CRouteSegment& entered = route.m_pSegments[i - 1];
            LinkRestriction restriction;
            // A node reached over a ferry or teleporter continues no road.
            if ((entered.flags & (segmentflag::Ferry | segmentflag::Teleporter)) == 0) {
                restriction.valid = true;
                restriction.node = node;
                restriction.segment =
                    CUniqueID(entered.id.country, entered.id.tile, entered.id.index);
            }
            AddNode(node, &restriction);
        }
        // The last node has no segment after it, so the length is extended only while there is
        // one.
        if (i < route.m_pSegments.size()) {
            length += route.m_pSegments[i].length;
        }
    }
    const uint32_t added = m_nFilled - before;
    // Places reserved for nodes that were not added are given back: of 10 nodes with 7 added, the
    // count drops by 3. The comparison keeps the unsigned count from wrapping below 0.
    if (added < count && m_cLinkDesc.m_nLinkCount >= count - added) {
        m_cLinkDesc.m_nLinkCount -= count - added;
    }
    return 0;
}

int32_t RouteCorridor::Run(int32_t direction, int32_t type, int32_t horizon) {
    // Stored for the extraction, which has to look at the same side of the search fields as the
    // crawl.
    m_nDirection = direction;
    if (m_nFilled == 0) {
        return kNoStart;
    }
    // The crawl gets a list of exactly the filled entries, in the same order, because
    // m_Restrictions is matched to it by index.
    CLinkDesc start;
    start.m_nLinkCount = m_nFilled;
    start.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(m_nFilled);
    for (uint32_t i = 0; i < m_nFilled; ++i) {
        start.m_pLinkList[i] = m_cLinkDesc.m_pLinkList[i];
    }
    // Taken after the check for an empty corridor, whose return has nothing to release. The
    // release below also runs when the request is refused.
    m_Router.TakeCountryData();
    if (m_pPrices != nullptr) {
        CRouterImpl::PrepareDynamicLayer(*m_pPrices);
    } else {
        m_Router.PrepareDynamicLayer();
    }
    const PriceSet& base = m_pPrices != nullptr ? *m_pPrices : m_Router.Prices();
    // The crawl is priced by distance or time alone; the base prices stay as they are.
    PrecomputedRouterParameter parameters = base.Params();
    if (type == IsochroneState::kDistance) {
        parameters.SetCostWeights(0, 100);
    } else {
        parameters.SetCostWeights(100, 0);
    }
    // A set of its own for this crawl, combining the base prices with the changed weights; the
    // weights need no restoring afterwards.
    const PriceSet prices(base, parameters);
    // The reach of an earlier crawl must be gone before this one records its own.
    m_Router.TileReach().clear();
    IsochroneState& state = m_Router.Isochrones();
    // The single horizon is in the unit of type, and the extraction reads it back from this state
    // as maximumHorizon.
    int32_t result = state.SetFromRequest(start, type, {horizon}, true, false, true);
    if (result == 0) {
        state.UseLevelling = false;
        // Without memory for the maps the crawl records nothing.
        if (m_pExternal == nullptr) {
            try {
                m_pData = std::make_unique<IsochroneCorridorData>();
                m_pData->reachedNodes.reserve(kCorridorSlots);
            } catch (const std::bad_alloc&) {
                m_pData.reset();
            }
        }
        // Any direction other than 0 selects side 1; the extraction repeats this mapping.
        result = Crawl(m_Router.Context(), prices, m_Router.Scratch(), state, Data(),
                       m_Router.TileReach(), static_cast<uint8_t>(direction != 0 ? 1 : 0), start,
                       nullptr, m_Restrictions.data());
    }
    m_Router.ReleaseCountryData();
    return result;
}

int32_t ExtractReachableObjects(CRouterImpl& router, RouteCorridor& corridor,
                                const CReachableObjectsRequest& request,
                                CReachableObjectsResponse& response) {
    // The arrays are sized and set to their defaults before anything can return, so the response
    // holds one entry per object in every case. A distance, time or cost of -1 marks an object
    // that was not reached.
    response.Clear();
    const auto count = static_cast<uint32_t>(request.m_Objects.size());
    response.m_nCount = count;
    response.m_Distance.assign(count, -1);
    response.m_Time.assign(count, -1);
    response.m_Cost.assign(count, -1);
    response.m_Chosen.assign(count, 0);
    response.m_Origin.assign(count, CUniqueID());
    const IsochroneCorridorData* data = corridor.Data();
    SearchScratch& scratch = router.Scratch();
    BucketCalcFieldAgency* agency = scratch.agency.get();
    const RtgMapData* map = router.MapData();
    // Without recorded maps, search fields or map data there is nothing to look up: the result is
    // 0 and every object stays unreached.
    if (data == nullptr || agency == nullptr || map == nullptr) {
        return 0;
    }
    const IsochroneState& state = router.Isochrones();
    const auto horizon = static_cast<uint32_t>(state.maximumHorizon);
    const bool byDistance = state.type == IsochroneState::kDistance;
    const auto side = static_cast<uint8_t>(corridor.Direction() != 0 ? 1 : 0);
    // The crawl's tree, read back from each reached object.
    SearchTree tree(router.Context(), router.Prices(), scratch);
    int32_t result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const CLinkDesc& object = request.m_Objects[i];
        if (object.m_nResult != 0) {
            continue; // the linking failed
        }
        Candidate best;
        for (uint32_t j = 0; j < object.m_nLinkCount; ++j) {
            const CStandardLinkDesc& d = object.m_pLinkList[j];
            // An object on a segment is valued from the crawl's record of that segment, so its
            // position along the segment counts. The other kinds are looked up by their nodes
            // further down.
            if (d.m_nLinkType == CLocation::ltSegment && d.m_nNodeCount > 0 && d.m_pElementId) {
                const CUniqueID& id = *d.m_pElementId;
                RouterLinkCursor link(router.Context());
                // The link cursor is moved to the segment's tile and then to the link itself. If
                // the link or one of its end nodes cannot be resolved, this candidate is skipped
                // and the next one is tried.
                link.Tile().MoveTo(id.number, map->FindCountryIndex(id.code));
                RouterNodeCursor first;
                RouterNodeCursor second;
                if (!link.SetLink(id.index) || !first.ToFirstNode(link) ||
                    !second.ToSecondNode(link)) {
                    continue;
                }
                const uint64_t a = CrawlNodeKey(first.Tile().CountryIndex(),
                                                first.Tile().TileNumber(), first.NodeIndex());
                const uint64_t b = CrawlNodeKey(second.Tile().CountryIndex(),
                                                second.Tile().TileNumber(), second.NodeIndex());
                // The travel-time model has to hold this link before Time is asked for parts of it
                // below.
                router.TravelTimes().LoadLink(link);
                // The partial lengths run from the object to the second and to the first node.
                struct Way {
                    uint64_t from;
                    uint64_t to;
                    int32_t partial;
                    int32_t dir;
                };
                // The segment may have been crossed from either end, so both ways are tried: from
                // a to b the rest beyond the object is m_nLength2, from b to a it is m_nLength1.
                const Way ways[2] = {{a, b, d.m_nLength2, 1}, {b, a, d.m_nLength1, 0}};
                bool have = false;
                Candidate local;
                for (const Way& way : ways) {
                    if (first.NodeIndex() == kNoNode || second.NodeIndex() == kNoNode) {
                        continue;
                    }
                    const auto it = data->reachedSegments.find({way.from, way.to});
                    if (it == data->reachedSegments.end()) {
                        continue;
                    }
                    const auto partial = static_cast<uint32_t>(std::max(way.partial, 0));
                    // Time takes a 16-bit length, so longer parts are capped at 65535; a plain
                    // cast would turn 70000 into 4464. A negative time counts as 0.
                    int32_t partialMs = router.TravelTimes().Time(
                        0, static_cast<uint16_t>(std::min<uint32_t>(partial, 65535)), way.dir);
                    partialMs = std::max(partialMs, 0);
                    // The record counts up to the far end of the segment, so the part beyond the
                    // object is taken off: 1000 recorded and 120 beyond give 880. Subtracting at
                    // most the recorded value stops at 0 where unsigned arithmetic would wrap. The
                    // time is treated alike.
                    const uint32_t distance = it->second[0] - std::min(it->second[0], partial);
                    const uint32_t timeMs =
                        it->second[1] - std::min(it->second[1], static_cast<uint32_t>(partialMs));
                    const uint32_t value = byDistance ? distance : timeMs;
                    if (!have || value < local.best) {
                        have = true;
                        local = {value, static_cast<int32_t>(j), true, way.from, distance, timeMs};
                    }
                }
                // The horizon itself still counts as reached. The comparison is strict, so of
                // equally good candidates the first one stays.
                if (have && static_cast<int32_t>(local.best) < static_cast<int32_t>(best.best) &&
                    local.best <= horizon) {
                    best = local;
                }
                continue;
            }
            // A node candidate takes the crawl's value as it is. Its distance and time are left at
            // 0 here, because they are read from the node's search field once the best candidate
            // is known.
            for (int16_t k = 0; k < d.m_nNodeCount; ++k) {
                const CUniqueID& node = d.m_pRtgNodeIds[k];
                const uint16_t countryIndex =
                    map->FindCountryIndex(d.m_pElementId ? d.m_pElementId->code : node.code);
                const uint64_t key = CrawlNodeKey(countryIndex, node.number, node.index);
                const auto it = data->reachedNodes.find(key);
                if (it != data->reachedNodes.end() && it->second < best.best &&
                    it->second <= horizon) {
                    best = {it->second, static_cast<int32_t>(j), false, key, 0, 0};
                }
            }
        }
        // Written for unreached objects too, where it is 0. An index of 0 is therefore no sign
        // that the first link was reached; the -1 entries tell that.
        response.m_Chosen[i] = best.chosen;
        if (best.best == kNotReached) {
            continue;
        }
        // Unpacks the node key: country index from bit 48 up, tile number in the 32 bits above bit
        // 16, node index in the lowest 16. Country 2, tile 5, node 7 is 2 * 2^48 + 5 * 2^16 + 7,
        // and the cast to 32 bits cuts the country off the tile.
        const auto countryIndex = static_cast<uint16_t>(best.reached >> 48);
        const auto tile = static_cast<uint32_t>(best.reached >> 16);
        const auto nodeIndex = static_cast<uint16_t>(best.reached & 0xFFFF);
        uint32_t fieldIndex = 0;
        if (!ReachedField(*agency, countryIndex, tile, nodeIndex, side, fieldIndex)) {
            LogText(kChannel, loglevel::Error, "No calcfield found.");
            result = kNoField;
            continue;
        }
        result = 0;
        // A segment object has its own distance and time from the partial calculation above, while
        // a node object takes those of its field, or 0 where the agency keeps none. Milliseconds
        // become whole seconds, truncated: 61999 gives 61.
        if (best.segmentBased) {
            response.m_Distance[i] = static_cast<int32_t>(best.distance);
            response.m_Time[i] = static_cast<int32_t>(best.timeMs / 1000);
        } else {
            const uint32_t* distance = agency->RouteDistance(fieldIndex);
            const uint32_t* time = agency->TravelTime(fieldIndex);
            response.m_Distance[i] = distance != nullptr ? static_cast<int32_t>(*distance) : 0;
            response.m_Time[i] = time != nullptr ? static_cast<int32_t>(*time / 1000) : 0;
        }
        // The cost is that of the reached node's field. For a segment object this is the node from
        // which the segment was entered, so the cost has no share for the segment itself.
        response.m_Cost[i] = agency->Field(fieldIndex)->Cost();
        // The start at the beginning of the field's path. The walk always goes back to a seed,
        // also for an object on a segment whose link the static malus blocks: stopping at the
        // reached node there would name a node that is no start as the origin.
        RouterNodeCursor reached(router.Context());
        reached.Tile().MoveTo(tile, countryIndex);
        if (reached.SetNode(nodeIndex)) {
            CUniqueID origin;
            CalcField* field = nullptr;
            uint32_t index = 0;
            // If the trace fails, the origin stays the default ID, while distance, time and cost
            // remain valid.
            if (tree.TraceBack(reached, false, nullptr, std::numeric_limits<uint32_t>::max(), side,
                               origin, field, index) == 0) {
                response.m_Origin[i] = origin;
            }
        }
    }
    return result;
}

int32_t CalcReachableObjects(CRouterImpl& router, const CReachableObjectsRequest& request,
                             CReachableObjectsResponse& response) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::CalcReachableObjects()");
    // Binds the travel-time model to the router's options and layer, which the partial segment
    // times of the extraction depend on.
    router.TravelTimes().Bind(&router.Params(), router.Layer());
    int32_t result = 0;
    try {
        RouteCorridor corridor(router);
        result = corridor.Collect(request);
        // Each step runs only after the one before succeeded. The response is first touched by the
        // extraction, so a failed collection or run leaves it as the caller passed it.
        if (result == 0) {
            result = corridor.Run(request.m_nDirection, request.m_nType, request.m_nHorizon);
        }
        if (result == 0) {
            result = ExtractReachableObjects(router, corridor, request, response);
        }
    } catch (const std::exception& e) {
        LogText(kChannel, loglevel::Error, (std::string("std::exception: ") + e.what()).c_str());
        // Exceptions from any of the steps end here as a result code and do not reach the caller.
        result = routererr::Unexpected;
    } catch (...) {
        LogText(kChannel, 0, "Unknown exception.");
        result = routererr::Unexpected;
    }
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::CalcReachableObjects()");
    return result;
}

} // namespace rtg
