#pragma once
// CRouterImpl: the routing engine's router frame. It holds the map data it searches (borrowed),
// the current precomputed parameter set, the per-country permissions, the map box and the
// distance table of the goal-directed estimate, the calc-field agency, the exception store,
// the toll-flag handler, the borrowed layer access, the caller's via and progress callbacks,
// the route totals, the search statistics and the blocked-link list.
//
// Results are 0 or the engine's negative codes (routing/engine/RouterError.h), each logged on
// channel "Router" as listed where it arises: -3201 no memory, -3202 a country code missing
// from the map data, -3241/-3242 a refused parameter set (the previous one stays), -3250 a
// progress frequency of 0, -3268/-3269/-3270 dynamic travel-time steps, -3283 a
// contraction-hierarchies calculation without a query client (the response is not touched).
//
// One thread at a time: the routing worker. Init makes the map data the module's current set
// (one per process, last writer wins), so two routers must not search different map data at
// the same time. The map data and the layer access must outlive the router's use of them.

#include "routing/engine/BucketCalcFieldAgency.h"
#include "routing/engine/CostModel.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/RouterExceptions.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class RtgMapData;
class TollFlagHandler;
class CRtgDataAccess;

namespace rtg {

class LayerAccess;

// The 16 counters the searches fill (times in ms, field, node and heap counts).
struct SearchStatistics {
    std::array<int32_t, 16> values{};
};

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

class CRouterImpl {
public:
    using ViaFunction = std::function<void(int32_t leg, RouterParameter* parameters)>;
    using ProgressCallback = std::function<bool(int32_t)>;
    static constexpr uint32_t kDefaultProgressFrequency = 10000;
    static constexpr int32_t kBandHeight = 12000;

    CRouterImpl();
    CRouterImpl(const CRouterImpl&) = delete;
    CRouterImpl& operator=(const CRouterImpl&) = delete;
    virtual ~CRouterImpl();

    void GetSearchStatistics(SearchStatistics& out) const { out = m_Statistics; }
    int32_t Init(RtgMapData* mapData);
    int32_t Exit();
    void GetParams(RouterParameter& out) const;
    int32_t SetParams(const RouterParameter& parameters);
    uint16_t GetSecondsPerKm(int16_t networkClass, int16_t category) const;
    int32_t SetViaFunction(ViaFunction function);
    int32_t ClearViaFunction();
    int32_t SetProgressCallback(uint32_t frequency, ProgressCallback callback);
    int32_t ClearProgressCallback();
    // The lists are walked over the given network (the map data's network cursors, or a test
    // network).
    int32_t SetExceptionLists(const CExceptionLists& lists, const ExceptionNetwork& network);
    int32_t AddExceptionList(const CExceptionListElem& list, const ExceptionNetwork& network);
    int32_t ClearExceptionLists();
    int32_t SetLayerAccess(LayerAccess* layer);
    int32_t ClearLayerAccess();
    // Dispatch by routing mode. Mode 6 needs the contraction-hierarchies query client; the
    // network searches run through the route calculator.
    int32_t CalcRoute(const CRouteRequest* request, CRouteResponse* response, int32_t progress);
    int32_t GetRouteTotals(int32_t& first, int32_t& second) const;
    // The engine catalogue's description of the code, "\n" and its severity.
    int32_t GetErrorText(AnsiString& out, int32_t code) const;

    // Prices a connection record as the contraction-hierarchies route adapter needs it, with
    // the connection's dynamic malus.
    void EvaluateConnection(const ConnectionPriceInput& connection, int16_t exceptionMalus,
                            ConnectionEvaluation& out) const;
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
    const PrecomputedRouterParameter& Params() const { return m_Params; }
    bool IsBidirectional() const { return m_bBidirectional; }
    bool UsesEstimate() const { return m_bEstimate; }
    bool IsKBest() const { return m_bKBest; }
    bool IsCountryAllowed(uint16_t countryIndex) const {
        return countryIndex < m_CountryAllowed.size() && m_CountryAllowed[countryIndex];
    }
    const std::vector<bool>& CountryPermissions() const { return m_CountryAllowed; }
    const MapBox& Box() const { return m_MapBox; }
    uint32_t FirstDistanceBand() const { return m_nFirstBand; }
    const std::vector<double>& DistanceTable() const { return m_DistanceTable; }
    BucketCalcFieldAgency* CalcFieldAgency() const { return m_pCalcFieldAgency.get(); }
    const RouterExceptions* Exceptions() const { return m_pExceptions.get(); }
    TollFlagHandler* Tolls() const { return m_pTollFlagHandler.get(); }
    LayerAccess* Layer() const { return m_pLayerAccess; }
    RtgMapData* MapData() const { return m_pMapData; }
    uint32_t ProgressFrequency() const { return m_nProgressFrequency; }
    const ProgressCallback& Progress() const { return m_Progress; }
    const ViaFunction& Via() const { return m_Via; }
    std::vector<RouteConstraintViolation>& BlockedLinks() { return m_BlockedLinks; }
    void SetRouteTotals(int32_t first, int32_t second) {
        m_nRouteTotal1 = first;
        m_nRouteTotal2 = second;
    }
    bool HasQueryClient() const { return false; }

    // The length in metres of one map unit at map y (4.809543 m at the equator).
    static double MetresPerMapUnit(uint32_t y);

protected:
    // The route calculator over the road network; 0 or its code.
    virtual int32_t CalcNetworkRoute(const CRouteRequest* request, CRouteResponse* response,
                                     int32_t progress);

private:
    int32_t SetCountryBit(uint16_t code, bool value);

    RtgMapData* m_pMapData = nullptr; // borrowed from the engine facade
    std::vector<bool> m_CountryAllowed;
    MapBox m_MapBox;
    uint32_t m_nFirstBand = 0;
    std::vector<double> m_DistanceTable;
    PrecomputedRouterParameter m_Params;
    bool m_bBidirectional = true;
    bool m_bEstimate = true;
    bool m_bKBest = true;
    std::unique_ptr<BucketCalcFieldAgency> m_pCalcFieldAgency;
    std::unique_ptr<RouterExceptions> m_pExceptions;
    std::unique_ptr<TollFlagHandler> m_pTollFlagHandler;
    LayerAccess* m_pLayerAccess = nullptr; // borrowed from the layer management
    ViaFunction m_Via;
    uint32_t m_nProgressFrequency = kDefaultProgressFrequency;
    ProgressCallback m_Progress;
    int32_t m_nRouteTotal1 = 0;
    int32_t m_nRouteTotal2 = 0;
    SearchStatistics m_Statistics;
    std::vector<RouteConstraintViolation> m_BlockedLinks;
    // The tile sets taken in use by the current bracket, given back by its release.
    std::vector<CRtgDataAccess*> m_TakenCountries;
    std::vector<CRtgDataAccess*> m_TakenDynamic;
};

} // namespace rtg
