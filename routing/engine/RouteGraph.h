#pragma once
// The route graph of a calculated route: for the route's directed segments and, optionally,
// those of a corridor around it, the segment by which the way to the destination continues,
// with the time and distance from there to the destination. A client that follows the route,
// or leaves it inside the corridor, looks up the way on from its current segment without a
// new route search.
//
// Two generation methods: "BASE" (0) lists the route's own segments from the destination end
// back to the start; "DEPSUCC" (1) collects a corridor with several crawls around the route,
// its first and its last node, runs one backward one-to-many search from the destination over
// every node of the corridor and turns the search tree into successor elements. Any other
// method is refused.
//
// Results of BuildRouteGraph: 0 (also for a route shorter than MinDist, whose output is not
// touched); -3231 "Internal error." for a missing argument, two U-turn points in a row or two
// nodes of an element without a connection; -3280 "Routegraph: Wrong generation method.";
// the codes of the crawls and of the backward search, with the elements emitted so far;
// -3001 an exception escaped. Messages go to channel "Router". The router's parameters,
// one-to-many settings, cost bound, corridor restriction and time reference are as before
// afterwards. One router, one thread.

#include "kernel/network/LinkerTypes.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/search/Crawl.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace rtg {

class CRouterImpl;
class PrecomputedRouterParameter;
class PriceSet;

// The route graph's parameters (the engine parameter file's "RouteGraphParameter" section).
class CRouteGraphParameter {
public:
    static constexpr int32_t kBase = 0;
    static constexpr int32_t kDepSucc = 1;
    static constexpr int32_t kFull = 2;

    int32_t GenMethod = kBase;
    int32_t GeoStartCorr = 0;              // metres around the first node (0: none)
    int32_t GeoDestCorr = 0;               // metres around the last node (0: none)
    int32_t TimeStartCorr = 0;             // seconds of crawl around the first node (0: none)
    int32_t TimeDestCorr = 0;              // seconds of crawl around the last node (0: none)
    int32_t HorizonStartSection = 0;       // metres of route the start section covers
    int32_t CorridorWidthStartSection = 0; // seconds of crawl along the start section
    int32_t Horizon = 0;                   // metres of route the main corridor covers
    int32_t CorridorWidth = 0;             // seconds of crawl along the main corridor
    int32_t MinDist = 0;                   // metres; shorter routes get no graph
    int32_t Status2Malus = 0;              // malus outside the corridor (0: none)
    int16_t CategoryScope[kNetworkClasses] = {-1, -1, 20, 10, 2, 2, 2, 2};

    void Init() { *this = CRouteGraphParameter(); }
};

namespace routegraph {
// Reason bits: the steps that collected a directed segment into the corridor.
inline constexpr uint16_t ReasonRoute = 1;
inline constexpr uint16_t ReasonTimeStart = 2;
inline constexpr uint16_t ReasonTimeDestination = 4;
inline constexpr uint16_t ReasonGeoStart = 8;
inline constexpr uint16_t ReasonGeoDestination = 16;
inline constexpr uint16_t ReasonStartSection = 32;
inline constexpr uint16_t ReasonCorridor = 64;
// Element flags beside the reason bits.
inline constexpr uint16_t OtherSuccessor = 0x80; // the successor is not the search tree's
inline constexpr uint16_t TreeSuccessor = 0x100; // the search tree's successor, or terminal
inline constexpr uint16_t AllExits = 0x200;      // every other usable exit is in the graph
// Element status.
inline constexpr int32_t StatusOrdinary = 0;
inline constexpr int32_t StatusUTurn = 1;
inline constexpr int32_t StatusDestination = 2;
inline constexpr int32_t StatusSeed = 3;
// Connection kinds.
inline constexpr uint8_t KindRoad = 0;
inline constexpr uint8_t KindFerry = 1;
inline constexpr uint8_t KindTeleporter = 2;
} // namespace routegraph

// One directed segment (node before -> node) with the segment by which the way on continues
// (node -> node after); the next segment and node after are unset (hasNext false) at the
// destination end.
class CRouteGraphExtNode {
public:
    virtual ~CRouteGraphExtNode() = default;

    CUniqueID m_PrevSegment;
    CUniqueID m_NextSegment;
    uint8_t m_nPrevKind = routegraph::KindRoad;
    uint8_t m_nNextKind = routegraph::KindRoad;
    uint8_t m_nPrevDirection = 0; // 1: driven from the segment's first to its second node
    uint8_t m_nNextDirection = 0;
    CUniqueID m_NodeBefore;
    CUniqueID m_Node;
    CUniqueID m_NodeAfter;
    bool m_bHasNext = false;
    int32_t m_nSegmentTime = 0;    // seconds on the previous segment
    int32_t m_nTimeToDest = 0;     // seconds from the node before to the destination
    int32_t m_nDistanceToDest = 0; // metres from the node before to the destination
    uint16_t m_nFlags = 0;
    int32_t m_nStatus = routegraph::StatusOrdinary;
};

class CRouteGraph {
public:
    virtual ~CRouteGraph() = default;

    void Clear() {
        m_Elements.clear();
        m_Entry = CRouteGraphExtNode();
        m_bHasEntry = false;
    }

    std::vector<CRouteGraphExtNode> m_Elements;
    // The element whose previous segment is the route's first segment.
    CRouteGraphExtNode m_Entry;
    bool m_bHasEntry = false;
};

// The builder of one BuildRouteGraph call.
class RouteGraphBuilder {
public:
    RouteGraphBuilder(CRouterImpl& router, const CEngineRoute& route, const CLinkDesc& destination,
                      const CRouteGraphParameter& parameters, CRouteGraph& graph);

    int32_t Run();

    // The corridor collected by the last DEPSUCC run (segment keys in driving direction, the
    // reason bits in the low 16 bits of each record's first word).
    const IsochroneCorridorData& Corridor() const { return m_Corridor; }
    IsochroneCorridorData& Corridor() { return m_Corridor; }

    // The parameters the last DEPSUCC run's backward search was priced with (none when it did
    // not run).
    const std::optional<RouterParameter>& SearchParameters() const { return m_SearchParameters; }

    // Whether every exit of v other than the way back to u that the turn restrictions permit
    // (with banned turns considered) and that is not blocked leaving v is in the corridor.
    bool AllExitsInGraph(uint64_t u, uint64_t v);

    // The one-to-many cost bound of the backward search priced with p for a route cost.
    static int32_t CostBound(const PrecomputedRouterParameter& p,
                             const CRouteGraphParameter& parameters, int32_t routeCost);

private:
    using Key = IsochroneCorridorData::SegmentKey;
    struct TreeField;
    struct Connection;

    int32_t RunBase();
    int32_t RunDepSucc();
    int32_t Collect();
    int32_t CollectRoute();
    int32_t CollectCrawl(uint16_t reason, const std::vector<CUniqueID>& nodes, int64_t routeLimit,
                         int32_t horizon);
    int32_t CollectGeometric(uint16_t reason, const CUniqueID& centre, int32_t radius);
    int32_t BackwardSearch(const RouterParameter& routers);
    // The prices the builder's step works with: the collection's and the backward search's
    // sets of their own, the router's elsewhere.
    const PriceSet& Prices() const;
    int32_t Output();
    int32_t HandlePair(uint64_t u, uint64_t v, std::vector<std::pair<uint64_t, uint64_t>>& next);
    int32_t Emit(uint64_t u, uint64_t v, const TreeField& field, uint64_t& successor);
    bool LookUp(uint64_t v, uint64_t from, TreeField& out);
    bool FindConnection(uint64_t a, uint64_t b, Connection& out) const;
    uint64_t KeyOf(const RouteElementId& id) const;
    CUniqueID IdOf(uint64_t key) const;

    CRouterImpl& m_Router;
    PriceSet* m_pPrices = nullptr; // the step's own prices; null: the router's
    const CEngineRoute& m_Route;
    const CLinkDesc& m_Destination;
    const CRouteGraphParameter& m_Parameters;
    CRouteGraph& m_Graph;
    IsochroneCorridorData m_Corridor;
    Key m_DestinationSegment{0, 0};
    bool m_bHasDestinationSegment = false;
    std::set<Key> m_UTurns;
    std::set<std::pair<uint64_t, uint64_t>> m_Handled; // unordered pairs, lower key first
    std::optional<RouterParameter> m_SearchParameters;
};

// The router's operation: builds the graph of the route into graph.
int32_t BuildRouteGraph(CRouterImpl& router, const CEngineRoute* route,
                        const CLinkDesc* destination, const CRouteGraphParameter* parameters,
                        CRouteGraph* graph);

} // namespace rtg
