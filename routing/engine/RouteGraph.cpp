/*
 * Builds a graph of ways to a route's destination, either from the route's own elements alone or
 * from a whole corridor of segments around it. The corridor variant works in three steps that must
 * keep their order: collection fills m_Corridor with directed segments and nodes, one backward
 * search from the destination reaches the corridor's nodes, and the output turns each segment into
 * graph elements by reading the search's calculation fields. Nodes travel between the steps as
 * packed 64-bit keys, which hold map-dependent country indexes and become public identifiers only
 * in the elements. The fields live in the router's agency, so they must survive from the search to
 * the output and are reset at the end.
 */
#include "routing/engine/RouteGraph.h"

#include "common/log/LogClient.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/SegmentNameReader.h"
#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/OneToManyRecalc.h"
#include "routing/engine/OneToManyRoute.h"
#include "routing/engine/ReachableObjects.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/ExpansionRules.h"
#include "routing/engine/search/NodeSearch.h"
#include "routing/engine/search/OneToManySearch.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/SupportRecords.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>

namespace rtg {

namespace {

// Bits of a node's flag byte. AllExitsInGraph reads the banned turns of a node only when the first
// is set and the second is not.
constexpr uint8_t kRestrictedNode = 0x10;
constexpr uint8_t kConnectionNode = 0x20;

uint32_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
}

constexpr const char* kChannel = "Router";
constexpr int32_t kWrongMethod = -3280;
// The side under which LookUp asks the field agency and the search tree for the backward search's
// fields.
constexpr uint8_t kBackwardSide = 1;
// Stands for "no node" wherever a key may be absent. It must be tested before unpacking, as it
// would otherwise read as country 0xFFFF, tile 0xFFFFFFFF and node 0xFFFF.
constexpr uint64_t kNoKey = std::numeric_limits<uint64_t>::max();

// Logs and hands back the code in one step, so a caller can write it as its return statement.
int32_t InternalError() {
    LogText(kChannel, loglevel::Error, "Internal error.");
    return routererr::InternalError;
}

// The side of a tile in map units. Tile numbers hold the column in the upper and the row in the
// lower 16 bits, so column times 254 plus the offset gives a position that is continuous across
// tiles.
constexpr int32_t kTileUnits = 254;
constexpr double kEquatorMetresPerUnit = 4.809543;

// The distance from (px, py) to the segment from (ax, ay) to (bx, by).
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double squared = dx * dx + dy * dy;
    // t is the foot of the perpendicular as a fraction of the segment. A segment of zero length
    // would divide by zero, so t is 0 there and the distance to its one point results.
    double t = squared > 0 ? ((px - ax) * dx + (py - ay) * dy) / squared : 0.0;
    // Clamping makes the nearer end count when the foot lies outside. For the segment (0, 0) to
    // (10, 0) and the point (13, 4), t is 1.3, becomes 1, and the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. The marker -1 for a missing
// duration gives 0.
int32_t Seconds(int64_t ms) {
    return static_cast<int32_t>((ms + 500) / 1000);
}

// These three take a node key apart: country index in bits 48 to 63, tile in 16 to 47, node index
// in 0 to 15. They must match the packing of CrawlNodeKey. The key 0x0002000300040005 is country
// index 2, tile 0x00030004, node 5.
uint16_t CountryIndexOf(uint64_t key) {
    return static_cast<uint16_t>(key >> 48);
}
uint32_t TileOf(uint64_t key) {
    return static_cast<uint32_t>((key >> 16) & 0xFFFFFFFFU);
}
uint16_t NodeOf(uint64_t key) {
    return static_cast<uint16_t>(key & 0xFFFFU);
}

uint64_t KeyOfCursor(const RouterNodeCursor& node) {
    return CrawlNodeKey(node.Tile().CountryIndex(), node.Tile().TileNumber(), node.NodeIndex());
}

// Puts the cursor on the node of a key. The answer is that of SetNode, and callers treat false as
// a node that cannot be used.
bool Position(const SearchContext& context, RouterNodeCursor& cursor, uint64_t key) {
    cursor.Tile().MoveTo(context, TileOf(key), CountryIndexOf(key));
    return cursor.SetNode(NodeOf(key));
}

} // namespace

// The field through which the backward search reached a node for leaving it towards a
// neighbour, with the node that follows towards the destination.
struct RouteGraphBuilder::TreeField {
    // found says that a field exists for this way out of the node; settled is stricter and says
    // that its cost is final, which counts for a seed too. HandlePair needs both.
    bool found = false;
    bool settled = false;
    // A seed is where the backward search began, so it has no field to follow and its successor
    // stays kNoKey; Emit decides what comes after it.
    bool seed = false;
    int32_t cost = 0;
    // Time and distance run from the node to the destination. Both stay 0 when the agency has no
    // value for the field.
    uint32_t timeMs = 0;
    uint32_t distance = 0;
    uint64_t successor = kNoKey;
};

// A road segment, ferry or teleporter record leading from one node to another.
struct RouteGraphBuilder::Connection {
    CUniqueID id;
    uint8_t kind = routegraph::KindRoad;
    // 1 when the way runs from the link's first node to its second, 0 against that. Ferries and
    // teleporters are looked up from their departure side and have 1.
    uint8_t direction = 1;
    uint32_t length = 0;
    // The sign tells Emit whether to ask the travel time model: a teleporter's 0 is a real
    // duration, -1 is not.
    int32_t durationMs = -1; // a connection's own duration; -1 for a road segment
};

RouteGraphBuilder::RouteGraphBuilder(CRouterImpl& router, const CEngineRoute& route,
                                     const CLinkDesc& destination,
                                     const CRouteGraphParameter& parameters, CRouteGraph& graph)
    : m_Router(router), m_Route(route), m_Destination(destination), m_Parameters(parameters),
      m_Graph(graph) {
    // The prime below 50000 the corridor maps are sized by.
    m_Corridor.reachedNodes.reserve(49999);
}

// Route elements carry country codes while keys carry the index of the country in the loaded map,
// so a key is meaningful only together with that map. Without a map the index is 0xFFFF.
uint64_t RouteGraphBuilder::KeyOf(const RouteElementId& id) const {
    const RtgMapData* map = m_Router.MapData();
    const uint16_t country = map != nullptr ? map->FindCountryIndex(id.country) : 0xFFFF;
    return CrawlNodeKey(country, id.tile, id.index);
}

// The reverse of KeyOf, from country index back to country code; without a map the code is 0.
CUniqueID RouteGraphBuilder::IdOf(uint64_t key) const {
    const RtgMapData* map = m_Router.MapData();
    const uint16_t code = map != nullptr ? map->GetCountryCode(CountryIndexOf(key)) : 0;
    return CUniqueID(code, TileOf(key), NodeOf(key));
}

int32_t RouteGraphBuilder::Run() {
    // An unsigned comparison, as the length is metres and never negative in a sound route.
    if (static_cast<uint32_t>(m_Route.m_nTotalLength) <
        static_cast<uint32_t>(m_Parameters.MinDist)) {
        // This return comes before the graph is cleared, so for a route shorter than MinDist the
        // caller's graph stays as it was passed in.
        return 0;
    }
    CRouterImpl::RouteGraphTimes& times = m_Router.RouteGraphStatistics();
    // Cleared first, so that a phase this run does not reach shows no figures of the run before.
    times = {};
    const auto started = std::chrono::steady_clock::now();
    // Emit asks this model for the time on road segments, so it has to be bound to the router's
    // current parameters and layer before any element is made.
    m_Router.TravelTimes().Bind(&m_Router.Params(), m_Router.Layer());
    m_Graph.Clear();
    times.preparation = MillisecondsSince(started);
    int32_t result = 0;
    switch (m_Parameters.GenMethod) {
    case CRouteGraphParameter::kBase:
        result = RunBase();
        break;
    case CRouteGraphParameter::kDepSucc:
        result = RunDepSucc();
        break;
    default:
        LogText(kChannel, loglevel::Error, "Routegraph: Wrong generation method.");
        // The graph has been cleared by now, so an unknown method leaves it empty.
        result = kWrongMethod;
        break;
    }
    times.total = MillisecondsSince(started);
    return result;
}

// Makes one element for each route node but the first, which no segment enters. The walk runs from
// the destination backwards so that time and length to the destination are plain running sums:
// segment times 10, 20 and 30 give elements with 30, 50 and 60.
int32_t RouteGraphBuilder::RunBase() {
    // The stated node count and the stored array are separate values; the smaller one keeps the
    // indexes below inside the array.
    const uint32_t n =
        std::min<uint32_t>(m_Route.NodeCount(), static_cast<uint32_t>(m_Route.m_pNodeIDs.size()));
    // The test for n comes first because n - 1 is unsigned and would wrap for an empty route. A
    // route too short or without enough segments yields an empty graph and no error.
    if (n < 2 || m_Route.m_pSegments.size() < n - 1) {
        return 0;
    }
    const auto id = [](const RouteElementId& e) { return CUniqueID(e.country, e.tile, e.index); };
    const auto kind = [](uint8_t flags) {
        if ((flags & segmentflag::Teleporter) != 0) {
            return routegraph::KindTeleporter;
        }
        return (flags & segmentflag::Ferry) != 0 ? routegraph::KindFerry : routegraph::KindRoad;
    };
    const auto direction = [](uint8_t flags) {
        return static_cast<uint8_t>((flags & segmentflag::Along) != 0 ? 1 : 0);
    };
    int64_t time = 0;
    int64_t length = 0;
    bool previousUTurn = false;
    // i is unsigned, so the loop must end at 1. Node i is entered by segment i - 1 and left by
    // segment i.
    for (uint32_t i = n - 1; i >= 1; --i) {
        const CRouteSegment& entered = m_Route.m_pSegments[i - 1];
        CRouteGraphExtNode e;
        e.m_PrevSegment = id(entered.id);
        e.m_nPrevKind = kind(entered.flags);
        e.m_nPrevDirection = direction(entered.flags);
        e.m_NodeBefore = id(m_Route.m_pNodeIDs[i - 1]);
        e.m_Node = id(m_Route.m_pNodeIDs[i]);
        // The destination has no leaving segment, so its element keeps m_bHasNext at its default.
        if (i < n - 1) {
            const CRouteSegment& leaving = m_Route.m_pSegments[i];
            e.m_NextSegment = id(leaving.id);
            e.m_nNextKind = kind(leaving.flags);
            e.m_nNextDirection = direction(leaving.flags);
            e.m_NodeAfter = id(m_Route.m_pNodeIDs[i + 1]);
            e.m_bHasNext = true;
        }
        time += entered.time;
        length += entered.length;
        e.m_nSegmentTime = entered.time;
        e.m_nTimeToDest = static_cast<int32_t>(time);
        e.m_nDistanceToDest = static_cast<int32_t>(length);
        e.m_nFlags = routegraph::TreeSuccessor | routegraph::ReasonRoute;
        // Turning back shows as the same node before and after. The destination has no node after
        // it and cannot count as a U-turn.
        const bool uTurn = e.m_bHasNext && e.m_NodeBefore == e.m_NodeAfter;
        // Two neighbouring elements must not both be U-turns. The nodes A, B, A, B break this: the
        // third node lies between B and B, the second between A and A, and the run ends with an
        // error.
        if (uTurn && previousUTurn) {
            return InternalError();
        }
        previousUTurn = uTurn;
        e.m_nStatus = i == n - 1 ? routegraph::StatusDestination
                                 : (uTurn ? routegraph::StatusUTurn : routegraph::StatusOrdinary);
        m_Graph.m_Elements.push_back(e);
        // The last element made is the first one a vehicle meets on the route, which makes it the
        // entry to the graph.
        if (i == 1) {
            m_Graph.m_Entry = e;
            m_Graph.m_bHasEntry = true;
        }
    }
    return 0;
}

// While Collect runs these are the collection's own prices, afterwards the router's.
// CollectGeometric depends on this to judge blocked links by the same prices as the crawls.
const PriceSet& RouteGraphBuilder::Prices() const {
    if (m_pPrices != nullptr) {
        return *m_pPrices;
    }
    return m_Router.Prices();
}

// Runs collection, search and output, each only when the one before returned 0, and records the
// time each takes.
int32_t RouteGraphBuilder::RunDepSucc() {
    RouterParameter routers;
    m_Router.GetParams(routers);
    int32_t result = 0;
    {
        // The collection's crawls run without the time-dependent layer, with prices of their
        // own; the router's stay as they are.
        RouterParameter collecting = routers;
        collecting.m_bEnableDynamic = false;
        std::optional<PriceSet> prices;
        result = m_Router.PricesOf(collecting, m_Router.Prices(), prices);
        const auto collected = std::chrono::steady_clock::now();
        if (result == 0) {
            // The pointer borrows a local set that ends with this block, so it is taken back right
            // after Collect; Prices() would otherwise hand out a dead object.
            m_pPrices = &*prices;
            result = Collect();
            m_pPrices = nullptr;
        }
        m_Router.RouteGraphStatistics().collection = MillisecondsSince(collected);
    }
    // The last collection's reason must not stay in force for anything stored later.
    m_Corridor.reasonBits = 0;
    if (result == 0) {
        const auto searched = std::chrono::steady_clock::now();
        result = BackwardSearch(routers);
        m_Router.RouteGraphStatistics().search = MillisecondsSince(searched);
    }
    if (result == 0) {
        const auto output = std::chrono::steady_clock::now();
        // Take and release form a pair around the output, which works out travel times. Output
        // reports a failure by its return value, so the release below is reached in that case too.
        m_Router.TakeDynamicData();
        result = Output();
        m_Router.ReleaseDynamicData();
        m_Router.RouteGraphStatistics().output = MillisecondsSince(output);
    }
    // The backward search's fields were kept for the output only.
    if (BucketCalcFieldAgency* agency = m_Router.CalcFieldAgency(); agency != nullptr) {
        agency->Reset(false, false, false);
    }
    return result;
}

// Gathers the corridor in a fixed order: the route, two crawls from the route, then a circle and a
// crawl around each end. A width or radius of 0 switches its step off, and the first error stops
// the steps that follow.
int32_t RouteGraphBuilder::Collect() {
    int32_t result = CollectRoute();
    const std::vector<CUniqueID> none;
    if (result == 0 && m_Parameters.CorridorWidthStartSection != 0) {
        // An empty node list tells CollectCrawl to start from the route itself. The cast makes a
        // negative horizon a very large limit, -1 becoming 4294967295, as the limit parameter is a
        // signed 64-bit value.
        result = CollectCrawl(routegraph::ReasonStartSection, none,
                              static_cast<uint32_t>(m_Parameters.HorizonStartSection),
                              m_Parameters.CorridorWidthStartSection);
    }
    if (result == 0 && m_Parameters.CorridorWidth != 0) {
        result =
            CollectCrawl(routegraph::ReasonCorridor, none,
                         static_cast<uint32_t>(m_Parameters.Horizon), m_Parameters.CorridorWidth);
    }
    const uint32_t n =
        std::min<uint32_t>(m_Route.NodeCount(), static_cast<uint32_t>(m_Route.m_pNodeIDs.size()));
    // Without nodes there are no route ends for the remaining steps to start from.
    if (n == 0) {
        return result;
    }
    const RouteElementId& first = m_Route.m_pNodeIDs[0];
    const RouteElementId& last = m_Route.m_pNodeIDs[n - 1];
    if (result == 0 && m_Parameters.GeoStartCorr != 0) {
        result = CollectGeometric(routegraph::ReasonGeoStart,
                                  CUniqueID(first.country, first.tile, first.index),
                                  m_Parameters.GeoStartCorr);
    }
    if (result == 0 && m_Parameters.TimeStartCorr != 0) {
        // The -1 is only a filler: the route limit is not used when start nodes are given.
        result = CollectCrawl(routegraph::ReasonTimeStart,
                              {CUniqueID(first.country, first.tile, first.index)}, -1,
                              m_Parameters.TimeStartCorr);
    }
    if (result == 0 && m_Parameters.GeoDestCorr != 0) {
        result = CollectGeometric(routegraph::ReasonGeoDestination,
                                  CUniqueID(last.country, last.tile, last.index),
                                  m_Parameters.GeoDestCorr);
    }
    if (result == 0 && m_Parameters.TimeDestCorr != 0) {
        result = CollectCrawl(routegraph::ReasonTimeDestination,
                              {CUniqueID(last.country, last.tile, last.index)}, -1,
                              m_Parameters.TimeDestCorr);
    }
    return result;
}

// Stores the route's segments in driving direction and notes two things the output needs: the
// segment that holds the destination, and the segments on which the route turns back.
int32_t RouteGraphBuilder::CollectRoute() {
    m_Corridor.reasonBits = routegraph::ReasonRoute;
    const uint32_t n =
        std::min<uint32_t>(m_Route.NodeCount(), static_cast<uint32_t>(m_Route.m_pNodeIDs.size()));
    if (n < 2 || m_Route.m_pSegments.size() < n - 1) {
        return 0;
    }
    // The records stored here are empty, so there is nothing to prefer in one over another and the
    // comparison answers false.
    const auto none = [](const IsochroneCorridorData::SegmentRecord&,
                         const IsochroneCorridorData::SegmentRecord&) { return false; };
    for (uint32_t i = n - 1; i >= 1; --i) {
        const uint64_t a = KeyOf(m_Route.m_pNodeIDs[i - 1]);
        const uint64_t b = KeyOf(m_Route.m_pNodeIDs[i]);
        m_Corridor.StoreSegment(Key{a, b}, IsochroneCorridorData::SegmentRecord{}, none);
        // Only the keys of this map matter to BackwardSearch, so an entry that is already there
        // may stay as it is.
        m_Corridor.reachedNodes.try_emplace(a, 0);
        m_Corridor.reachedNodes.try_emplace(b, 0);
        // The walk starts at the destination's end, so this holds in the first pass only. The
        // direction of the key is kept, because HandlePair permits this segment in the route's
        // direction alone.
        if (i == n - 1) {
            m_DestinationSegment = Key{a, b};
            m_bHasDestinationSegment = true;
        }
        // A route that turns back on a road segment may leave it either way.
        if (i >= 2) {
            const CRouteSegment& s1 = m_Route.m_pSegments[i - 2];
            const CRouteSegment& s2 = m_Route.m_pSegments[i - 1];
            constexpr uint8_t kConnection = segmentflag::Ferry | segmentflag::Teleporter;
            // For the nodes A, B, A both segments have the same id, and the segment is entered as
            // (B, A) and (A, B), so HandlePair finds it whichever way it asks.
            if (s1.id == s2.id && (s1.flags & kConnection) == 0 && (s2.flags & kConnection) == 0) {
                m_UTurns.insert(Key{a, b});
                m_UTurns.insert(Key{b, a});
            }
        }
    }
    return 0;
}

// Runs one crawl and lets it write straight into m_Corridor, so the results of several crawls add
// up in one map. The starts are the given nodes or, when there are none, the route up to
// routeLimit.
int32_t RouteGraphBuilder::CollectCrawl(uint16_t reason, const std::vector<CUniqueID>& nodes,
                                        int64_t routeLimit, int32_t horizon) {
    // Has to be set before the crawl, which records into this corridor while it runs.
    m_Corridor.reasonBits = reason;
    RouteCorridor corridor(m_Router, m_pPrices);
    corridor.UseData(&m_Corridor);
    int32_t result = 0;
    if (nodes.empty()) {
        // Asks for at least one place, so an empty route still gets as far as Run and ends in the
        // code that is turned into 0 below.
        result = corridor.Reserve(std::max<uint32_t>(m_Route.NodeCount(), 1));
        if (result == 0) {
            result = corridor.AddRoute(m_Route, routeLimit);
        }
    } else {
        result = corridor.Reserve(static_cast<uint32_t>(nodes.size()));
        if (result == 0) {
            result = corridor.AddNodes(nodes, false);
        }
    }
    if (result == 0) {
        result = corridor.Run(0, IsochroneState::kTime, horizon);
    }
    // A corridor without a start node (an empty route) adds nothing.
    return result == -3249 ? 0 : result;
}

// Adds the links whose line passes within radius of the centre node, whether or not they can be
// reached from it. A missing map, a radius of 0 or less, or a centre without a position adds
// nothing and is no error.
int32_t RouteGraphBuilder::CollectGeometric(uint16_t reason, const CUniqueID& centre,
                                            int32_t radius) {
    m_Corridor.reasonBits = reason;
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr || radius <= 0) {
        return 0;
    }
    NetAccess net;
    net.SetMapData(map);
    // Turns tile and offset into one continuous coordinate. Tile 0x00020003 with offset (10, 20)
    // becomes x = 2 * 254 + 10 = 518 and y = 3 * 254 + 20 = 782.
    const auto absolute = [](const UniqueGeoID& at, double& x, double& y) {
        x = double(at.tileNumber >> 16) * kTileUnits + at.offset.x;
        y = double(at.tileNumber & 0xFFFFU) * kTileUnits + at.offset.y;
    };
    UniqueGeoID at;
    if (net.GetNodePosition(centre, at) != 0) {
        return 0;
    }
    double px = 0;
    double py = 0;
    absolute(at, px, py);
    // The radius in map units at the centre's latitude, and the tiles that cover it; a link
    // is stored in its first node's tile or one step back, so the box reaches one tile further
    // to the left and down.
    const double units = radius / CRouterImpl::MetresPerMapUnit(static_cast<uint32_t>(py));
    // With px = 518 and units = 250 the left edge is 268, in column 1, so the scan starts at
    // column 0; the right edge is 768, in column 3.
    const auto firstColumn = static_cast<int64_t>(std::floor((px - units) / kTileUnits)) - 1;
    const auto lastColumn = static_cast<int64_t>(std::floor((px + units) / kTileUnits));
    const auto firstRow = static_cast<int64_t>(std::floor((py - units) / kTileUnits)) - 1;
    const auto lastRow = static_cast<int64_t>(std::floor((py + units) / kTileUnits));
    const PrecomputedRouterParameter& p = Prices().Params();
    const auto none = [](const IsochroneCorridorData::SegmentRecord&,
                         const IsochroneCorridorData::SegmentRecord&) { return false; };
    // A tile is addressed by number and country together, so the box is scanned once for each
    // country whose rectangle touches it.
    for (uint16_t country = 0; country < map->CountryCount(); ++country) {
        const RECT r = map->GetCountryRect(country);
        // Taking the larger and the smaller edge makes the test independent of which way round the
        // rectangle stores its sides.
        if (std::max(r.left, r.right) < px - units || std::min(r.left, r.right) > px + units ||
            std::max(r.top, r.bottom) < py - units || std::min(r.top, r.bottom) > py + units) {
            continue;
        }
        // The extra step to the left and down can give -1 at the map's edge, which would not pack
        // into a tile number.
        for (int64_t column = std::max<int64_t>(firstColumn, 0); column <= lastColumn; ++column) {
            for (int64_t row = std::max<int64_t>(firstRow, 0); row <= lastRow; ++row) {
                const auto tile = static_cast<uint32_t>(column << 16 | row);
                RouterLinkCursor link(m_Router.Context());
                link.Tile().MoveTo(tile, country);
                if (!link.Tile().IsLoaded()) {
                    continue;
                }
                // The links' lines come from the country's map data; without them a link is
                // the straight line between its end nodes.
                SegmentNameReader lines(map);
                const bool shapes = lines.Open(tile, country) == 0;
                const double originX = double(column) * kTileUnits;
                const double originY = double(row) * kTileUnits;
                const uint16_t count = link.Tile().Record().LinkCount();
                for (uint16_t index = 0; index < count; ++index) {
                    RouterNodeCursor first;
                    RouterNodeCursor second;
                    if (!link.SetLink(index) || !first.ToFirstNode(link) ||
                        !second.ToSecondNode(link)) {
                        continue;
                    }
                    // The vehicle's own access field closes the link for it.
                    const uint8_t access = p.VehicleType == 1 ? link.Link().TruckBlocking()
                                                              : link.Link().CarBlocking();
                    if (access == 3) {
                        continue;
                    }
                    const LinkPriceInput price = LinkPriceInputOf(link, p);
                    // Forward from the first node: direction argument 0; against it: 1.
                    const bool along = SegmentMalus(p, price, 0, 0) != 2501;
                    const bool against = SegmentMalus(p, price, 0, 1) != 2501;
                    if (!along && !against) {
                        continue;
                    }
                    const uint64_t a = KeyOfCursor(first);
                    const uint64_t b = KeyOfCursor(second);
                    UniqueGeoID ga;
                    UniqueGeoID gb;
                    if (net.GetNodePosition(IdOf(a), ga) != 0 ||
                        net.GetNodePosition(IdOf(b), gb) != 0) {
                        continue;
                    }
                    double ax = 0;
                    double ay = 0;
                    double bx = 0;
                    double by = 0;
                    absolute(ga, ax, ay);
                    absolute(gb, bx, by);
                    std::vector<qorlib::CPointI> shape;
                    if (shapes) {
                        SegmentNameFacts facts;
                        // FindLine is given positions relative to the tile being scanned. A node
                        // in a neighbouring tile falls outside 0 to 253: with originX = 254 a node
                        // at x = 518 is passed as 264.
                        const SegmentEndPosition start{static_cast<int32_t>(ax - originX),
                                                       static_cast<int32_t>(ay - originY),
                                                       ga.offset.n};
                        const SegmentEndPosition end{static_cast<int32_t>(bx - originX),
                                                     static_cast<int32_t>(by - originY),
                                                     gb.offset.n};
                        if (lines.FindLine(start, end, facts, &shape) != 0 || !facts.lineFound) {
                            // A line that was not found must not leave points behind; an empty
                            // shape selects the straight line below.
                            shape.clear();
                        }
                    }
                    double nearest = std::numeric_limits<double>::max();
                    if (shape.size() >= 2) {
                        // Starts at 1 because each piece joins a point to the one before it; the
                        // nearest piece decides.
                        for (size_t k = 1; k < shape.size(); ++k) {
                            nearest = std::min(nearest,
                                               DistanceToSegment(px, py, originX + shape[k - 1].x,
                                                                 originY + shape[k - 1].y,
                                                                 originX + shape[k].x,
                                                                 originY + shape[k].y));
                        }
                    } else {
                        nearest = DistanceToSegment(px, py, ax, ay, bx, by);
                    }
                    if (nearest * kEquatorMetresPerUnit > radius) {
                        continue;
                    }
                    if (along) {
                        m_Corridor.StoreSegment(Key{a, b}, IsochroneCorridorData::SegmentRecord{},
                                                none);
                    }
                    if (against) {
                        m_Corridor.StoreSegment(Key{b, a}, IsochroneCorridorData::SegmentRecord{},
                                                none);
                    }
                    // Both ends become targets of the backward search, even when the link is open
                    // in one direction only.
                    m_Corridor.reachedNodes.try_emplace(a, 0);
                    m_Corridor.reachedNodes.try_emplace(b, 0);
                }
            }
        }
    }
    return 0;
}

// Works out how much cost the backward search may spend: the route's own cost plus room for the
// corridor's widths. With t = 600 and g = 2000, x is 1400 and y is 38000; at cm = cs = 1 the
// allowance is 4400 + 88000 = 92400 above the route's cost.
int32_t RouteGraphBuilder::CostBound(const PrecomputedRouterParameter& p,
                                     const CRouteGraphParameter& parameters, int32_t routeCost) {
    // Cost of one metre and, below, of one second. The floor of 1 keeps some allowance when the
    // distance or the time has no weight.
    const double cm = std::max(1.0, LinkCost(0, 1000, p.TimeWeight(), p.DistanceWeight()) * 0.001);
    const double cs = std::max(1.0, LinkCost(60000, 0, p.TimeWeight(), p.DistanceWeight()) / 60.0);
    const auto t = static_cast<uint32_t>(
        std::max({parameters.TimeStartCorr, parameters.TimeDestCorr,
                  parameters.CorridorWidthStartSection, parameters.CorridorWidth}));
    const auto g = static_cast<uint32_t>(std::max(parameters.GeoStartCorr, parameters.GeoDestCorr));
    const uint32_t x = t + (4U * g) / 10U;
    const uint32_t y = 50U * t + 4U * g;
    const double bound = routeCost + (double(x) + 3000.0) * cs + (double(y) + 50000.0) * cm;
    // The sum is formed as a double and capped, because converting a value beyond the 32-bit range
    // would be undefined.
    return bound >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(bound);
}

// Runs a single search from the destination backwards with the corridor's nodes as its targets.
// This gives the nodes it reaches their way on to the destination, which LookUp reads afterwards
// from the fields.
int32_t RouteGraphBuilder::BackwardSearch(const RouterParameter& routers) {
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr) {
        return InternalError();
    }
    C1ToNRouteRequest request;
    // The roles are swapped: the route's destination is the start of this search.
    request.m_pStart = std::make_unique<CLinkDesc>(CopyLinkDesc(m_Destination));
    // The destination's own node entries are no destinations of their own.
    std::set<uint64_t> own;
    for (uint32_t i = 0; i < m_Destination.m_nLinkCount; ++i) {
        const CStandardLinkDesc& d = m_Destination.m_pLinkList[i];
        // A description without a node array adds nothing to the set.
        for (int32_t k = 0; d.m_pRtgNodeIds && k < d.m_nNodeCount; ++k) {
            const CUniqueID& node = d.m_pRtgNodeIds[k];
            own.insert(CrawlNodeKey(map->FindCountryIndex(node.code), node.number, node.index));
        }
    }
    std::vector<uint64_t> nodes;
    nodes.reserve(m_Corridor.reachedNodes.size());
    for (const auto& [key, value] : m_Corridor.reachedNodes) {
        if (own.count(key) == 0) {
            nodes.push_back(key);
        }
    }
    // The order in which the node map is walked is not a rule to build on. Sorting gives the same
    // request for the same corridor and puts nodes of one country and tile next to each other.
    std::sort(nodes.begin(), nodes.end());
    request.m_nDestinationCount = static_cast<uint32_t>(nodes.size());
    request.m_pDestinations = std::make_unique<CLinkDesc[]>(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        CLinkDesc& d = request.m_pDestinations[i];
        d.m_nLinkCount = 1;
        // Each target has exactly one description, located at the node itself.
        d.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        d.m_pLinkList[0] = MakeNodeLinkDesc(IdOf(nodes[i]));
        d.m_pLinkList[0].m_nLinkType = 0;
    }

    // The search's prices, a set of its own: the router's with the corridor's levelling scopes,
    // towards the destination's arrival time when the route was timed.
    RouterParameter searching = routers;
    std::copy(std::begin(m_Parameters.CategoryScope), std::end(m_Parameters.CategoryScope),
              std::begin(searching.NetworkClassLevellingScope));
    if (routers.m_bEnableDynamic) {
        // The arrival time is departure plus duration: a start at 28800 and a route of 3600 give
        // 32400.
        searching.m_nStartTime = routers.m_nStartTime + m_Route.m_nTotalTime;
        searching.m_bIsDestTime = true;
    }
    std::optional<PriceSet> prices;
    int32_t result = m_Router.PricesOf(searching, m_Router.Prices(), prices);
    OneToManyState& state = m_Router.OneToMany();
    // A levelling-scope table built for other scopes would cut this search, and the router's
    // next one, wrongly: forgetting the destination boxes makes each rebuild it.
    const bool otherScopes = !std::equal(searching.GetEffectiveLevellingScope(),
                                         searching.GetEffectiveLevellingScope() + kNetworkClasses,
                                         routers.GetEffectiveLevellingScope());
    if (otherScopes) {
        state.ForgetDestinationBoxes();
    }
    std::set<CorridorKey> corridorKeys;
    if (result == 0) {
        m_SearchParameters = searching;
        const OneToManyCall call{static_cast<int16_t>(C1ToNRoutingParam::kBackward),
                                 CostBound(prices->Params(), m_Parameters, m_Route.m_nRouteCost)};
        // With a malus of 0 the search needs no corridor and the set stays empty. Otherwise the
        // directed segments are repacked into the search's own key type.
        if (m_Parameters.Status2Malus != 0) {
            for (const auto& [key, record] : m_Corridor.reachedSegments) {
                corridorKeys.insert(CorridorKey{CountryIndexOf(key.first), TileOf(key.first),
                                                NodeOf(key.first), CountryIndexOf(key.second),
                                                TileOf(key.second), NodeOf(key.second)});
            }
            // The state only borrows this local set, so the pointer has to be cleared again before
            // the function returns.
            state.corridor = &corridorKeys;
            // Limits the value to the range up to the blocking malus: -150 becomes -99 and 3000
            // becomes 2501.
            state.corridorMalus =
                static_cast<int16_t>(std::clamp(m_Parameters.Status2Malus, -99, 2501));
        }
        C1ToNRouteResponse response;
        // The output reads the fields after this call, so the search has to leave them in place.
        // The flag is taken back at once so that it does not apply to the router's next search.
        state.keepFields = true;
        result = Calc1ToNRoute(m_Router, *prices, call, m_Router.Scratch(), state, &request,
                               &response, {});
        state.keepFields = false;
    }
    state.corridor = nullptr;
    state.corridorMalus = 0;
    if (otherScopes) {
        state.ForgetDestinationBoxes();
    }
    return result;
}

// Reads the way on from node v for somebody who comes from the node given by from; kNoKey asks
// without regard to where one comes from. False means the search has no usable field, and out then
// holds its defaults.
bool RouteGraphBuilder::LookUp(uint64_t v, uint64_t from, TreeField& out) {
    out = TreeField();
    BucketCalcFieldAgency* agency = m_Router.CalcFieldAgency();
    RouterNodeCursor node;
    if (agency == nullptr || !Position(m_Router.Context(), node, v)) {
        return false;
    }
    // A node the search never reached has no block; looking it up would only log.
    uint32_t own = 0;
    uint32_t other = 0;
    agency->FindTile(TileKey{node.Tile().CountryIndex(), node.Tile().TileNumber()}, kBackwardSide,
                     own, other);
    // Index 0 means that the tile has no block on this side.
    if (own == 0) {
        return false;
    }
    // The fields of a tile's nodes start at the block's index, in the order of the node indexes. A
    // node that is neither settled nor a seed has no final cost and is not used.
    const CalcField* base = agency->Field(own + node.NodeIndex());
    if (base == nullptr || !(base->IsSettled() || base->IsSeed())) {
        return false;
    }
    // The link count is one past the last valid link position and stands for no particular link.
    // It also remains when from is joined to v by a ferry or teleporter and not by a road.
    uint8_t leaving = node.LinkCount();
    if (from != kNoKey) {
        RouterNodeCursor neighbour;
        RouterLinkCursor link;
        if (Position(m_Router.Context(), neighbour, from) && node.FindLinkTo(neighbour, link)) {
            leaving = node.LinkPosition(link);
        }
    }
    SearchTree tree(m_Router.Context(), m_Router.Prices(), m_Router.Scratch());
    CalcField* f = nullptr;
    uint32_t fi = 0;
    if (tree.FindPredecessorField(node, kBackwardSide, leaving, f, fi) != 0 || f == nullptr) {
        return false;
    }
    out.found = true;
    out.settled = f->IsSettled() || f->IsSeed();
    out.seed = f->IsSeed();
    out.cost = f->Cost();
    if (const uint32_t* t = agency->TravelTime(fi); t != nullptr) {
        out.timeMs = *t;
    }
    if (const uint32_t* d = agency->RouteDistance(fi); d != nullptr) {
        out.distance = *d;
    }
    // A seed counts as found although no successor can be read from it.
    if (out.seed) {
        return true;
    }
    const EEntryKind kind = f->EntryKind();
    if (kind == EEntryKind::eekLink) {
        RouterLinkCursor link;
        // The field stores the link's tile as an offset from the node's own tile, so the cursor
        // has to step from there.
        link.Tile().AssignAndStep(node.Tile(), f->TileOffset(), false);
        RouterNodeCursor next;
        if (link.SetLink(f->LinkIndex()) &&
            (f->IsAgainstDirection() ? next.ToSecondNode(link) : next.ToFirstNode(link))) {
            out.successor = KeyOfCursor(next);
        }
    } else if (kind == EEntryKind::eekFerry || kind == EEntryKind::eekTeleporter) {
        ConnectionCursor here(kind == EEntryKind::eekFerry);
        ConnectionCursor there(kind == EEntryKind::eekFerry);
        here.Tile().Assign(node.Tile());
        RouterNodeCursor next;
        // A connection is a pair of records, one at each end; the counterpart's start node is the
        // far end. If a step fails here the successor stays kNoKey although the field counts as
        // found, and Emit answers that with an error.
        if (here.SetRecord(f->LinkIndex()) && here.FindCounterpart(there)) {
            next.Tile().Assign(there.Tile());
            if (next.SetNode(there.Record().startNode)) {
                out.successor = KeyOfCursor(next);
            }
        }
    }
    return true;
}

// Finds what joins a to b, trying road links first, then teleporters, then ferries. The first
// match wins.
bool RouteGraphBuilder::FindConnection(uint64_t a, uint64_t b, Connection& out) const {
    RouterNodeCursor from;
    RouterNodeCursor to;
    if (!Position(m_Router.Context(), from, a) || !Position(m_Router.Context(), to, b)) {
        return false;
    }
    RouterLinkCursor link;
    if (from.FindLinkTo(to, link)) {
        RouterNodeCursor first;
        out.id = link.SegmentKey();
        out.kind = routegraph::KindRoad;
        // Compares the link's first node with the node of departure to tell the driving direction.
        out.direction = first.ToFirstNode(link) && first.IsSameNode(from) ? 1 : 0;
        out.length = link.Length();
        out.durationMs = -1;
        return true;
    }
    for (const bool ferries : {false, true}) {
        const NodeExtraData& list = ferries ? from.Ferries() : from.Teleporters();
        // A negative index means that the node has no list of this type.
        for (uint8_t i = 0; list.index >= 0 && i < list.count; ++i) {
            ConnectionCursor here(ferries);
            ConnectionCursor there(ferries);
            here.Tile().Assign(from.Tile());
            if (!here.SetRecord(static_cast<uint16_t>(list.index + i)) ||
                !here.FindCounterpart(there)) {
                continue;
            }
            RouterNodeCursor end;
            end.Tile().Assign(there.Tile());
            if (end.SetNode(there.Record().startNode) && end.IsSameNode(to)) {
                out.id = here.SegmentKey();
                out.kind = ferries ? routegraph::KindFerry : routegraph::KindTeleporter;
                out.direction = 1;
                // A teleporter adds neither length nor time; a ferry brings its own values, with
                // the duration converted to milliseconds.
                out.length = ferries ? here.StoredLength() : 0;
                out.durationMs = ferries ? static_cast<int32_t>(here.Duration() * 1000) : 0;
                return true;
            }
        }
    }
    return false;
}

// Tells whether a vehicle that enters v from u finds each road it may take next in the corridor.
// Turning back to u is not counted, and exits that are banned or blocked are not asked for.
bool RouteGraphBuilder::AllExitsInGraph(uint64_t u, uint64_t v) {
    RouterNodeCursor node;
    if (!Position(m_Router.Context(), node, v)) {
        return false;
    }
    const PrecomputedRouterParameter& p = m_Router.Params();
    // Links of v in list order with their far ends; the link from u is the entering one.
    struct Exit {
        RouterLinkCursor link;
        bool along = false;
        uint64_t to = kNoKey;
    };
    // The vector keeps a place for each link, also for those that cannot be resolved, because turn
    // keys are made from positions in the node's link list.
    std::vector<Exit> exits(node.LinkCount());
    int32_t entering = -1;
    for (uint8_t i = 0; i < node.LinkCount(); ++i) {
        Exit& exit = exits[i];
        RouterNodeCursor other;
        if (!node.LinkAt(i, exit.link, exit.along) ||
            !(exit.along ? other.ToSecondNode(exit.link) : other.ToFirstNode(exit.link))) {
            continue;
        }
        exit.to = KeyOfCursor(other);
        // Stays -1 when no link leads to u, as after a ferry; the turn restrictions then do not
        // apply.
        if (exit.to == u && entering == -1) {
            entering = i;
        }
    }
    // The turn restrictions of v decide which exits the route may take from u.
    BannedTurnList banned;
    if (p.ConsiderBannedTurns && entering != -1 && (node.FlagByte() & kRestrictedNode) != 0 &&
        (node.FlagByte() & kConnectionNode) == 0) {
        node.Tile().Record().BannedTurnsOf(node.NodeIndex(), banned);
    }
    // A turn that is not in the list is permitted; a listed one may still be passable under the
    // vehicle's parameters. With entering at -1 the list was not read, so the cast of that value
    // is not reached.
    const auto permitted = [&](uint8_t leaving) {
        const uint8_t key = TurnKey(static_cast<uint8_t>(entering), leaving);
        for (uint8_t k = 0; banned.turns != nullptr && k < banned.count; ++k) {
            if (banned.turns[k] == key) {
                int32_t extra = 0;
                return BannedTurnPassable(p, banned.flags != nullptr ? banned.flags[k] : 0, extra);
            }
        }
        return true;
    };
    for (uint8_t i = 0; i < node.LinkCount(); ++i) {
        Exit& exit = exits[i];
        if (exit.to == kNoKey || exit.to == u || !permitted(i)) {
            continue;
        }
        // Leaving v forward: the static malus of the forward side tells a blocked exit.
        const uint8_t direction = exit.along ? 0 : 1;
        if (SegmentMalus(p, LinkPriceInputOf(exit.link, p), 0, direction) == 2501) {
            continue;
        }
        // The key is directed: a corridor segment stored only towards v does not count as an exit.
        if (m_Corridor.reachedSegments.count(Key{v, exit.to}) == 0) {
            return false;
        }
    }
    return true;
}

// Adds the element for arriving at v from u and returns in successor the node that follows, or
// kNoKey where the way ends. field must be the result of LookUp for v coming from u. An error here
// ends the whole output.
int32_t RouteGraphBuilder::Emit(uint64_t u, uint64_t v, const TreeField& field,
                                uint64_t& successor) {
    successor = kNoKey;
    CRouteGraphExtNode e;
    const bool destinationSegment =
        m_bHasDestinationSegment &&
        (Key{u, v} == m_DestinationSegment || Key{v, u} == m_DestinationSegment);
    bool terminal = false;
    if (destinationSegment) {
        e.m_nStatus = routegraph::StatusDestination;
        terminal = true;
    } else if (field.seed) {
        // Cost 0 means that the destination lies at this node. A higher cost means that it lies on
        // the destination segment, so the way goes on to that segment's other end: for the segment
        // (A, B), a seed at B is followed by A.
        if (field.cost == 0) {
            e.m_nStatus = routegraph::StatusSeed;
            terminal = true;
        } else {
            successor = v == m_DestinationSegment.second ? m_DestinationSegment.first
                                                         : m_DestinationSegment.second;
        }
    } else {
        successor = field.successor;
    }
    Connection previous;
    if (!FindConnection(u, v, previous)) {
        return InternalError();
    }
    e.m_NodeBefore = IdOf(u);
    e.m_Node = IdOf(v);
    e.m_PrevSegment = previous.id;
    e.m_nPrevKind = previous.kind;
    e.m_nPrevDirection = previous.direction;
    if (!terminal) {
        Connection next;
        // A way that is not at its end must have a next node and a connection to it; an element
        // without them would break the chain for its user.
        if (successor == kNoKey || !FindConnection(v, successor, next)) {
            return InternalError();
        }
        e.m_NodeAfter = IdOf(successor);
        e.m_NextSegment = next.id;
        e.m_nNextKind = next.kind;
        e.m_nNextDirection = next.direction;
        e.m_bHasNext = true;
    }
    // The time on the previous segment, driven into v at the time v is left.
    int64_t segmentMs = previous.durationMs;
    int64_t segmentLength = previous.length;
    // A destination on the segment ends the way there: its piece alone counts. A destination
    // at the segment's end node takes the whole segment.
    bool piece = false;
    if (destinationSegment) {
        for (uint32_t i = 0; i < m_Destination.m_nLinkCount && !piece; ++i) {
            const CStandardLinkDesc& d = m_Destination.m_pLinkList[i];
            if (d.m_nLinkType == CLocation::ltSegment && d.m_pElementId &&
                *d.m_pElementId == previous.id) {
                // The piece runs from u, where the way enters the segment, to the destination:
                // its time is that of u's node entry, as its length below follows the driving
                // direction.
                int32_t pieceMs = 0;
                const CUniqueID entered = IdOf(u);
                if (WaypointToSegmentTime(m_Router, m_Destination, previous.id, pieceMs,
                                          &entered) == 0) {
                    segmentMs = pieceMs;
                }
                segmentLength = previous.direction == 1 ? d.m_nLength1 : d.m_nLength2;
                piece = true;
            }
        }
    }
    // Only a road segment still has -1 here; connections brought their own duration.
    if (!piece && segmentMs < 0) {
        RoadEditorLinkCursor link(m_Router.Params().m_bEnableRoadEditor, m_Router.Layer());
        const RtgMapData* map = m_Router.MapData();
        segmentMs = 0;
        if (map != nullptr) {
            link.Tile().MoveTo(m_Router.Context(), previous.id.number,
                               map->FindCountryIndex(previous.id.code));
            if (link.SetLink(previous.id.index)) {
                TravelTimeModel& times = m_Router.TravelTimes();
                times.LoadLink(link);
                // The field's time at v is passed in as well, since the time on a segment can
                // depend on when it is driven.
                const int32_t ms = times.Time(field.timeMs, link.Length(), previous.direction);
                // The marker for an impassable segment is no duration and would spoil the sum, so
                // it is replaced by 0.
                segmentMs = ms == TravelTimeModel::kImpassableTime ? 0 : ms;
            }
        }
    }
    e.m_nSegmentTime = Seconds(segmentMs);
    // The way ends on the segment, so the field's values from v onwards must not be added.
    if (piece) {
        e.m_nTimeToDest = e.m_nSegmentTime;
        e.m_nDistanceToDest = static_cast<int32_t>(segmentLength);
    } else {
        // The segment's time is rounded but the field's time is cut off: 1600 ms and 2900 ms give
        // 2 + 2 = 4 seconds.
        e.m_nTimeToDest = e.m_nSegmentTime + static_cast<int32_t>(field.timeMs / 1000);
        e.m_nDistanceToDest = static_cast<int32_t>(segmentLength + field.distance);
    }
    // The flags begin with the low seven bits of the stored record's first byte. A segment outside
    // the corridor, or stored only in the other direction, has no record under this key and begins
    // with no flags.
    if (const auto it = m_Corridor.reachedSegments.find(Key{u, v});
        it != m_Corridor.reachedSegments.end()) {
        e.m_nFlags = static_cast<uint16_t>(it->second[0] & 0x7FU);
    }
    // A terminal element tells it too: a client that reaches the destination node, or a seed,
    // may still leave it by one of those exits.
    if (AllExitsInGraph(u, v)) {
        e.m_nFlags |= routegraph::AllExits;
    }
    if (terminal) {
        e.m_nFlags |= routegraph::TreeSuccessor;
    } else {
        TreeField own;
        // Asks again without regard to u. If the free choice at v is a different node, coming from
        // u has changed the way on, and the element is marked with OtherSuccessor.
        const bool tree = LookUp(v, kNoKey, own) && own.successor == successor;
        e.m_nFlags |= tree ? routegraph::TreeSuccessor : routegraph::OtherSuccessor;
    }
    const uint32_t n = m_Route.NodeCount();
    if (n >= 2 && !m_Route.m_pSegments.empty() && !m_Route.m_pNodeIDs.empty()) {
        const RouteElementId& first = m_Route.m_pSegments[0].id;
        // The segment alone is not enough, as it can also be driven the other way; the start node
        // must match too. Otherwise an element against the route could become the entry.
        if (e.m_PrevSegment == CUniqueID(first.country, first.tile, first.index) &&
            u == KeyOf(m_Route.m_pNodeIDs[0])) {
            m_Graph.m_Entry = e;
            m_Graph.m_bHasEntry = true;
        }
    }
    m_Graph.m_Elements.push_back(e);
    return 0;
}

// Decides for one segment in which direction, or in both, it leads to the destination, and emits
// those elements. Segments that continue outside the corridor are appended to next.
int32_t RouteGraphBuilder::HandlePair(uint64_t u, uint64_t v,
                                      std::vector<std::pair<uint64_t, uint64_t>>& next) {
    // The pair is stored in sorted order, so (u, v) and (v, u) count as one. This is also what
    // ends the walk in Output, as no segment is handled twice.
    if (!m_Handled.insert(std::minmax(u, v)).second) {
        return 0;
    }
    TreeField f1;
    TreeField f2;
    LookUp(v, u, f1);
    LookUp(u, v, f2);
    // The end with the lower cost to the destination is the one to drive towards: with 100 at v
    // and 140 at u, the segment is used from u to v. At equal cost it is used that way only if the
    // way from u leads through v.
    bool forward =
        f1.settled && (!f2.found || f2.cost > f1.cost || (f2.cost == f1.cost && f2.successor == v));
    bool reverse = !forward && f2.settled;
    // Both directions are needed when the route turns back here, or when the way on from v returns
    // over u.
    if (forward && f2.settled && (m_UTurns.count(Key{v, u}) != 0 || f1.successor == u)) {
        reverse = true;
    } else if (reverse && f1.settled && (m_UTurns.count(Key{u, v}) != 0 || f2.successor == v)) {
        forward = true;
    }
    // On the destination segment the route's direction overrides the comparison of costs, and a
    // field that is found is enough even if it is not settled.
    if (m_bHasDestinationSegment) {
        if (Key{u, v} == m_DestinationSegment) {
            forward = f1.found;
            reverse = false;
        } else if (Key{v, u} == m_DestinationSegment) {
            forward = false;
            reverse = f2.found;
        }
    }
    const auto follow = [&](uint64_t from, uint64_t to) {
        if (to == kNoKey) {
            return;
        }
        const bool inCorridor = m_Corridor.reachedSegments.count(Key{from, to}) != 0 ||
                                m_Corridor.reachedSegments.count(Key{to, from}) != 0;
        // Corridor segments are in Output's own list already, so only segments outside it have to
        // be queued.
        if (!inCorridor && m_Handled.count(std::minmax(from, to)) == 0) {
            next.emplace_back(from, to);
        }
    };
    if (forward) {
        uint64_t w = kNoKey;
        if (const int32_t error = Emit(u, v, f1, w); error != 0) {
            return error;
        }
        follow(v, w);
    }
    if (reverse) {
        uint64_t w = kNoKey;
        if (const int32_t error = Emit(v, u, f2, w); error != 0) {
            return error;
        }
        follow(u, w);
    }
    return 0;
}

// Handles each corridor segment once and follows its way on outside the corridor. On an error the
// elements made so far stay in the graph.
int32_t RouteGraphBuilder::Output() {
    std::vector<Key> pairs;
    pairs.reserve(m_Corridor.reachedSegments.size());
    for (const auto& [key, record] : m_Corridor.reachedSegments) {
        const Key back{key.second, key.first};
        // Keeps one key of each opposite pair: of (3, 7) and (7, 3) only (3, 7) remains, while a
        // (7, 3) stored alone is kept. HandlePair looks at both directions anyway.
        if (key.first < key.second || m_Corridor.reachedSegments.count(back) == 0) {
            pairs.push_back(key);
        }
    }
    std::vector<std::pair<uint64_t, uint64_t>> next;
    for (const Key& key : pairs) {
        next.clear();
        next.emplace_back(key.first, key.second);
        // The way on from the corridor's edge: successor segments outside it, one after the
        // other, each handled once.
        while (!next.empty()) {
            // The pair is copied out before pop_back, because HandlePair appends to the same
            // vector.
            const auto [u, v] = next.back();
            next.pop_back();
            if (const int32_t error = HandlePair(u, v, next); error != 0) {
                return error;
            }
        }
    }
    return 0;
}

// The entry point checks its pointers and turns exceptions into return codes, so callers have only
// the code to look at. After an exception the graph may hold part of the elements.
int32_t BuildRouteGraph(CRouterImpl& router, const CEngineRoute* route,
                        const CLinkDesc* destination, const CRouteGraphParameter* parameters,
                        CRouteGraph* graph) {
    if (route == nullptr || destination == nullptr || parameters == nullptr || graph == nullptr) {
        return InternalError();
    }
    try {
        RouteGraphBuilder builder(router, *route, *destination, *parameters, *graph);
        return builder.Run();
    } catch (const std::exception& e) {
        LogText(kChannel, loglevel::Error, (std::string("std::exception: ") + e.what()).c_str());
        return routererr::Unexpected;
    } catch (...) {
        // An exception of unknown type has no text to log; it returns the same code as a standard
        // one.
        LogText(kChannel, loglevel::Always, "Unknown exception.");
        return routererr::Unexpected;
    }
}

} // namespace rtg
