#pragma once
// CRouterImpl: the routing engine's router (the Router interface). It holds the map data it
// searches (borrowed), the current precomputed parameter set, the per-country permissions, the
// map box and the distance table of the goal-directed estimate, the calc-field agency, the
// exception store, the toll-flag handler, the borrowed layer access, the travel-time model,
// the caller's via and progress callbacks, the route totals, the search statistics and the
// blocked-link list, and offers the searches the small services of the network: route checks,
// next nodes, pass-through tests, connection prices and the dynamic-layer bracket.
//
// Results are 0 or the engine's negative codes (routing/engine/RouterError.h), each logged on
// channel "Router" as listed where it arises: -3201 no memory, -3202 a country code missing
// from the map data, -3241/-3242 a refused parameter set (the previous one stays), -3250 a
// progress frequency of 0, -3268/-3269/-3270 dynamic travel-time steps, -3283 a
// contraction-hierarchies calculation without a query client (the response is not touched),
// -3231 a slot whose search is not bound to the frame.
//
// One thread at a time: the routing worker. Init makes the map data the module's current set
// (one per process, last writer wins) for the readers outside the searches; the searches read
// the router's own map data through its search context (Context), so routers on different map
// data search side by side on their own threads. The map data and the layer access must outlive
// the router's use of them.

#include "routing/engine/EngineRoute.h"
#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/Router.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/CalcField.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/Crawl.h"
#include "routing/engine/search/LegSearch.h"
#include "routing/engine/search/LinkServices.h"
#include "routing/engine/search/NodeSearch.h"
#include "routing/engine/search/PriceSet.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/RouterExceptions.h"
#include "routing/engine/search/SearchContext.h"
#include "routing/engine/search/SearchScratch.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/TravelTimeModel.h"
#include "routing/engine/search/ferry/FerryCursor.h"
#include "routing/engine/search/memo/LegExpansionMemo.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class RtgMapData;
class TollFlagHandler;
class CRtgDataAccess;

namespace rtg {

class LayerAccess;
class OneToManyState;

// The bounding box of a map's countries in map units.
struct MapBox {
    int32_t minX = 0;
    int32_t maxX = 0;
    int32_t minY = 0;
    int32_t maxY = 0;
};

// What pricing a ferry or piggy-back connection gives.
struct ConnectionEvaluation {
    int32_t cost = 0;
    int32_t duration = 0;     // seconds
    int32_t length = 0;       // metres; taken at 36 km/h when none is stored
    int32_t storedLength = 0; // the record's length field
    bool blocked = false;
    int16_t type = 0; // 0 ferry, 1 piggy-back
};

// A link of the open map data as a search holds it: country index, tile, link index and the
// direction bit (set: driven against the stored direction).
struct SearchSegment {
    uint16_t country = 0xFFFF;
    uint32_t tile = 0;
    uint16_t link = 0;
    bool directionBit = false;
};

class CRouterImpl : public Router {
public:
    static constexpr uint32_t kDefaultProgressFrequency = 10000;
    static constexpr int32_t kBandHeight = 12000;
    // The contraction-hierarchies query program, started from the data folder.
    static constexpr const char* kQueryProgram = "Brenholt";

    CRouterImpl();
    CRouterImpl(const CRouterImpl&) = delete;
    CRouterImpl& operator=(const CRouterImpl&) = delete;
    ~CRouterImpl() override;

    int32_t GetSearchStatistics(SearchStatistics& out) const override {
        out = m_Statistics;
        return routererr::Ok;
    }
    int32_t Init(RtgMapData* mapData) override;
    int32_t Exit() override;
    int32_t GetParams(RouterParameter& out) const override;
    int32_t GetIsochroneParams(CIsochroneRoutingParam& out) const override;
    // Null: -3231 and nothing changes.
    int32_t SetParams(const RouterParameter* parameters) override;
    int32_t SetParams(const RouterParameter& parameters);
    int32_t SetIsochronParams(const CIsochroneRoutingParam* parameters) override;
    uint16_t GetSecondsPerKm(int16_t networkClass, int16_t category) const override;
    int32_t SetViaFunction(const ViaFunction& function) override;
    int32_t ClearViaFunction() override;
    int32_t SetProgressCallback(uint32_t frequency, const ProgressCallback& callback) override;
    int32_t ClearProgressCallback() override;
    // The lists are walked over the open map data's network (MapExceptionNetwork); the forms
    // with a network walk the one given (a test network).
    int32_t SetExceptionLists(const CExceptionLists* lists) override;
    int32_t AddExceptionList(const CExceptionListElem* list) override;
    int32_t SetExceptionLists(const CExceptionLists& lists, const ExceptionNetwork& network);
    int32_t AddExceptionList(const CExceptionListElem& list, const ExceptionNetwork& network);
    int32_t ClearExceptionLists() override;
    int32_t SetLayerAccess(LayerAccess* layer) override;
    int32_t ClearLayerAccess() override;
    // Starts the contraction-hierarchies query program of the folder once (a relative or empty
    // folder lies under the host program's folder); without it the router stays without a
    // query client. The data object belongs to the contraction-hierarchies data layer; null
    // until it is bound.
    kx::ChData* getChData(const std::string& folder) override;
    // Dispatch by routing mode. Mode 6 needs the contraction-hierarchies query client; when
    // the query finds start and destination too close (-3285) the route runs as a plain
    // bidirectional search for this call. The network searches run through the route
    // calculator.
    int32_t CalcRoute(const CRouteRequest* request, CRouteResponse* response,
                      int32_t progress) override;
    // True when every segment of the description joins its two listed nodes in the open map
    // data (a link from its first or second node as driven, a ferry or teleporter record to its
    // counterpart); false for a segment that cannot be read or a node count that does not fit.
    bool CheckRoute(const CRouteDescription& description) override;
    // Mode 6 as CalcRoute (dynamic data, -3283 without query client); other modes run the
    // one-to-many matrix calculator. The row-sink form gives an empty result record.
    int32_t CalcMatrix(const CMatrixRequest* request, const CMatrixRowSink* sink,
                       int32_t progress) override;
    int32_t CalcMatrix(const CMatrixRequest* request, CMatrixResult* result,
                       int32_t progress) override;
    // The one-to-many search and the recalculation of its travel times run here; the
    // isochrone, reachable-object, link-flag and route-graph searches run in the search layers
    // built on this frame; until one is bound its slot logs "Internal error." and answers
    // -3231, touching nothing.
    int32_t Get1ToNParams(C1ToNRoutingParam& out) const override;
    int32_t Set1ToNParams(const C1ToNRoutingParam* parameters) override;
    int32_t Calc1ToNRoute(const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                          int32_t progress) override;
    int32_t CalcIsochrone(const CIsochroneRouteRequest* request,
                          CIsochroneRouteResponse* response) override;
    int32_t CalcReachableObjects(const CReachableObjectsRequest* request,
                                 CReachableObjectsResponse* response) override;
    int32_t GenerateLinkFlags(const CLinkFlagRequest* request, CLinkFlagResponse* response,
                              CLinkFlagProgress* progress) override;
    int32_t BuildRouteGraph(const CEngineRoute* route, const CLinkDesc* destination,
                            const CRouteGraphParameter* parameters, CRouteGraph* graph) override;
    int32_t Recalc1ToNRoute(const C1ToNRouteRequest* request, const C1ToNRouteResponse* previous,
                            std::vector<int32_t>* times) override;
    int32_t GetRouteTotals(int32_t& first, int32_t& second) const override;
    // The engine catalogue's description of the code, "\n" and its severity.
    int32_t GetErrorText(AnsiString& out, int32_t code) const override;

    // Prices a connection record as the contraction-hierarchies route adapter needs it, with
    // the connection's dynamic malus.
    void EvaluateConnection(const ConnectionPriceInput& connection, int16_t exceptionMalus,
                            ConnectionEvaluation& out) const;
    // The same for the ferry or piggy-back record named {country code, tile, position}: its
    // effective record, the road-editor block and the dynamic malus of FerryExceptionMalus.
    // False (out untouched) when the record is not in the open map data.
    bool EvaluateConnection(const CUniqueID& connection, ConnectionEvaluation& out) const;
    // The link services of LinkServices.h with the router's parameters and exception lists.
    int16_t FerryExceptionMalus(const FerryCursor& ferry) const {
        return rtg::FerryExceptionMalus(m_Prices.Params(), m_pExceptions.get(), ferry);
    }
    int16_t RoadEditorMalus(const RoadEditorLinkCursor& link, bool along) const {
        return rtg::RoadEditorMalus(link, along);
    }
    int16_t ExceptionMalus(const RoadEditorLinkCursor& link, bool along,
                           bool streetNameMatched) const {
        return rtg::ExceptionMalus(m_Prices.Params(), m_pExceptions.get(), link, along,
                                   streetNameMatched);
    }
    bool IsConnectionBlocked(const FerryCursor& ferry) const {
        return rtg::IsConnectionBlocked(m_Prices.Params(), ferry);
    }
    // A node of the segment: its first node when (dir is 0) differs from the direction bit,
    // its second node otherwise. An invalid segment is logged ("Error in GetNextNode(): segment is
    // not valid (...)") and gives a cleared node.
    void GetNextNode(NetworkNode& out, const SearchSegment& segment, int32_t dir) const;
    // PassesThrough of LinkServices.h with the router's parameters, on a link cursor of its
    // own and without a segment malus memo.
    bool PassesThrough(RouterNodeCursor& node, const CalcField& field, uint8_t levelByte,
                       const LevellingTest& levelling);
    // The same with the caller's link cursor and memo (may be null).
    bool PassesThrough(RouterNodeCursor& node, const CalcField& field, uint8_t levelByte,
                       const LevellingTest& levelling, RoadEditorLinkCursor& link,
                       SegmentMalusMemo* memo) {
        return rtg::PassesThrough(m_Prices.Params(), node, field, levelByte, levelling, link, memo);
    }
    // The search of one leg from the start waypoint to the destination waypoint, each with its
    // continuation record (the neighbouring leg's node and segment, when valid), into leg: the
    // configuration of the routing mode with the waypoints' tile boxes, the calc fields reset;
    // the leg is priced with the router's prices as they are. 0, -3206 with the two-entry empty
    // route, -3211 "Route not found.", -3503 "Canceled." or the codes of OneToOneSearch.
    int32_t Calc1To1Intern(const Continuation& startContinuation, const CLinkDesc& start,
                           const Continuation& destinationContinuation,
                           const CLinkDesc& destination, CEngineRoute& leg,
                           const LinkCallback& callback) {
        return Calc1To1Intern(startContinuation, start, destinationContinuation, destination, leg,
                              callback, m_Prices);
    }
    // The same priced with another set of prices (its routing mode configures the search).
    int32_t Calc1To1Intern(const Continuation& startContinuation, const CLinkDesc& start,
                           const Continuation& destinationContinuation,
                           const CLinkDesc& destination, CEngineRoute& leg,
                           const LinkCallback& callback, const PriceSet& prices);
    // The progress information of the route calculation, borrowed; null: none.
    void SetProgressTracker(ProgressInfo* progress) { m_pProgressInfo = progress; }
    ProgressInfo* ProgressTracker() const { return m_pProgressInfo; }
    // The seconds of the last leg's segments.
    void SetLegTime(int32_t seconds) { m_nLegTime = seconds; }
    int32_t LegTime() const { return m_nLegTime; }
    const LegStatistics& LastLegStatistics() const { return m_LegStatistics; }
    // The phase times of the last route graph, in milliseconds.
    struct RouteGraphTimes {
        uint32_t total = 0;
        uint32_t preparation = 0;
        uint32_t collection = 0;
        uint32_t search = 0;
        uint32_t output = 0;
    };
    RouteGraphTimes& RouteGraphStatistics() { return m_RouteGraphTimes; }
    // Whether legs give node identifiers and geographic node identifiers (default: ids only).
    void SetLegNodeIdentifiers(bool nodeIds, bool geoNodeIds) {
        m_bLegNodeIds = nodeIds;
        m_bLegGeoNodeIds = geoNodeIds;
    }
    // The preferred street names of the calculation, "/"-separated (empty: none); the legs'
    // searches prefer the links whose names match them.
    void SetPreferredStreetNames(std::string names) {
        m_PreferredStreetNames = std::move(names);
        SettingsChanged();
    }
    const std::string& PreferredStreetNames() const { return m_PreferredStreetNames; }

    // -3268 more than 100 steps, -3269 a step size of 0 with several steps, -3270 departures
    // on different local days or more than 86400 s in all; else 0.
    int32_t CheckDynamicTravelTimeSteps() const;

    // The bracket around one router operation: a use of every country's routing tile set and
    // of its ".glx" dynamic data (TakeCountryData), or of the ".glx" data only
    // (TakeDynamicData); each release gives back exactly what its take got.
    void TakeCountryData();
    void ReleaseCountryData();
    void TakeDynamicData();
    void ReleaseDynamicData();

    // Accessors for the searches.
    // What the router's searches price the network with: its parameters, the allowed
    // countries, the layer, the estimate's table and the memos kept from search to search.
    const PriceSet& Prices() const { return m_Prices; }
    const PrecomputedRouterParameter& Params() const { return m_Prices.Params(); }
    // The segment maluses the router's searches work out, kept from one search to the next and
    // bound to the parameters as they are now.
    SegmentMalusMemo& SegmentMaluses() { return m_Prices.SegmentMaluses(); }
    // What the router's leg searches record of their expansions for the next ones; it belongs
    // to the router's prices.
    LegExpansionMemo& LegExpansions() { return m_Prices.LegExpansions(); }
    const LegExpansionMemo& LegExpansions() const { return m_Prices.LegExpansions(); }
    void SetCostWeights(int32_t time, int32_t distance);
    // The isochrone settings and request of the last isochrone call, and the largest value per
    // tile of the last crawl.
    IsochroneState& Isochrones() { return m_IsochroneState; }
    TileReachMap& TileReach() { return m_TileReach; }
    bool IsBidirectional() const { return m_bBidirectional; }
    bool UsesEstimate() const { return m_bEstimate; }
    bool IsKBest() const { return m_bKBest; }
    bool IsCountryAllowed(uint16_t countryIndex) const {
        return m_Prices.IsCountryAllowed(countryIndex);
    }
    const std::vector<bool>& CountryPermissions() const { return m_Prices.CountryPermissions(); }
    const MapBox& Box() const { return m_MapBox; }
    uint32_t FirstDistanceBand() const { return m_Prices.FirstDistanceBand(); }
    const std::vector<double>& DistanceTable() const { return m_Prices.DistanceTable(); }
    BucketCalcFieldAgency* CalcFieldAgency() const { return m_Scratch.agency.get(); }
    // The working room the router's search calls are given: its agency, heaps, seeds and
    // tile-record pool, kept from one call to the next.
    SearchScratch& Scratch() { return m_Scratch; }
    const RouterExceptions* Exceptions() const { return m_pExceptions.get(); }
    TollFlagHandler* Tolls() const { return m_pTollFlagHandler.get(); }
    LayerAccess* Layer() const { return m_Prices.Layer(); }
    RtgMapData* MapData() const { return m_pMapData; }
    // What the router's searches and their cursors read the network through: its map data, the
    // blocks that set keeps decoded, the router's tile-record pool, its exception lists and
    // preferred street names. At a fixed address for the router's life; without map data the
    // context names none.
    const SearchContext& Context() const { return m_Context; }
    uint32_t ProgressFrequency() const { return m_nProgressFrequency; }
    const ProgressCallback& Progress() const { return m_Progress; }
    const ViaFunction& Via() const { return m_Via; }
    std::vector<RouteConstraintViolation>& BlockedLinks() { return m_BlockedLinks; }
    void SetRouteTotals(int32_t first, int32_t second) {
        m_nRouteTotal1 = first;
        m_nRouteTotal2 = second;
    }
    virtual bool HasQueryClient() const { return m_bQueryClient; }
    TravelTimeModel& TravelTimes() { return m_Prices.TravelTimes(); }
    // The one-to-many search's settings and the state it keeps from call to call.
    OneToManyState& OneToMany() { return *m_pOneToMany; }
    // Counts the changes of what prices and bounds a search: map data, parameters, allowed
    // countries, exceptions, layer access, preferred names and one-to-many settings.
    uint64_t SettingsSerial() const { return m_nSettingsSerial; }
    // Binds the dynamic layer state before a search: clears m_bEnableDynamic when the layer
    // access has no time-dependent layer and installs its dynamic parameter with the free-flow
    // flag of EnableDynamicWithFreeFlowSpeed. Nothing without a layer access.
    void PrepareDynamicLayer() { PrepareDynamicLayer(m_Prices); }
    // The same for another set of prices (its layer, parameters and travel-time model).
    static void PrepareDynamicLayer(PriceSet& prices);
    // The m_bEnableDynamic that PrepareDynamicLayer leaves in the set's parameters.
    static bool DynamicAfterLayer(const PriceSet& prices);
    // The permissions of the map's countries that parameters set on the router give: its
    // allowed list (all countries when empty) applied up to its first unknown code, then the
    // forbidden list while result and the allowed list are 0; the first refusal's code (-3202)
    // or result.
    int32_t CountryPermissionsOf(const RouterParameter& parameters, int32_t result,
                                 std::vector<bool>& allowed);
    // The prices SetParams would give the parameters, as another set made from base (its
    // layer and estimate's table; see PriceSet): the travel-time model bound to them as
    // SetParams binds it and the countries of their lists. 0 or the code SetParams would
    // return; out stays empty when the parameters are refused.
    int32_t PricesOf(const RouterParameter& parameters, const PriceSet& base,
                     std::optional<PriceSet>& out);
    // The program the query client starts for a data folder (see getChData).
    static std::string QueryProgramPath(const std::string& folder);

    // The length in metres of one map unit at map y (4.809543 m at the equator).
    static double MetresPerMapUnit(uint32_t y);

protected:
    // The route calculator over the road network, its legs priced with the prices given (the
    // router's own when null); 0 or its code.
    virtual int32_t CalcNetworkRoute(const CRouteRequest* request, CRouteResponse* response,
                                     int32_t progress, PriceSet* prices);
    // The contraction-hierarchies route adapter on the query client; 0 or its code.
    virtual int32_t CalcChRoute(const CRouteRequest* request, CRouteResponse* response);
    // The matrix calculators: over the query client in mode 6, one-to-many searches otherwise.
    virtual int32_t CalcChMatrix(const CMatrixRequest* request, CMatrixResult* result,
                                 const CMatrixRowSink* sink, int32_t progress);
    virtual int32_t CalcNetworkMatrix(const CMatrixRequest* request, CMatrixResult* result,
                                      const CMatrixRowSink* sink, int32_t progress);
    // Starts the query program at the path and waits for its first reply; false when it did
    // not start.
    virtual bool StartQueryClient(const std::string& programPath);

private:
    void SettingsChanged() { ++m_nSettingsSerial; }
    // Names the map data, the exception lists and the preferred street names in the search
    // context.
    void BindContext(const RtgMapData* mapData) {
        m_Context = SearchContext(mapData, m_Scratch.pool.get());
        m_Context.exceptions = m_pExceptions.get();
        m_Context.preferredStreetNames = &m_PreferredStreetNames;
    }
    int32_t SetCountryBit(std::vector<bool>& allowed, uint16_t code, bool value);
    int32_t SearchNotBound() const;
    int32_t DispatchMatrix(const CMatrixRequest* request, CMatrixResult* result,
                           const CMatrixRowSink* sink, int32_t progress);

    RtgMapData* m_pMapData = nullptr; // borrowed from the engine facade
    // The room of the router's searches, with the tile records they share (one search's scope
    // at a time, nested searches in it), and the context that names that pool with the map data.
    SearchScratch m_Scratch;
    SearchContext m_Context{nullptr, m_Scratch.pool.get()};
    // The router's prices; every edit of them goes through the set.
    PriceSet m_Prices;
    MapBox m_MapBox;
    bool m_bBidirectional = true;
    bool m_bEstimate = true;
    bool m_bKBest = true;
    std::unique_ptr<RouterExceptions> m_pExceptions;
    std::unique_ptr<TollFlagHandler> m_pTollFlagHandler;
    ViaFunction m_Via;
    uint32_t m_nProgressFrequency = kDefaultProgressFrequency;
    uint64_t m_nSettingsSerial = 0;
    ProgressCallback m_Progress;
    int32_t m_nRouteTotal1 = 0;
    int32_t m_nRouteTotal2 = 0;
    SearchStatistics m_Statistics;
    std::vector<RouteConstraintViolation> m_BlockedLinks;
    // The tile sets taken in use by the current bracket, given back by its release.
    std::vector<CRtgDataAccess*> m_TakenCountries;
    std::vector<CRtgDataAccess*> m_TakenDynamic;
    bool m_bQueryClient = false;
    IsochroneState m_IsochroneState;
    TileReachMap m_TileReach;
    ProgressInfo* m_pProgressInfo = nullptr; // borrowed from the route calculator
    int32_t m_nLegTime = 0;
    LegStatistics m_LegStatistics;
    RouteGraphTimes m_RouteGraphTimes;
    bool m_bLegNodeIds = true;
    bool m_bLegGeoNodeIds = false;
    std::string m_PreferredStreetNames;
    std::unique_ptr<OneToManyState> m_pOneToMany;
};

} // namespace rtg
