#pragma once
// Router: the routing engine's search interface, one object per opened map (the engine facade
// holds it; the banned-turn mapper keeps a private one). A destructor and 32 operations in
// this slot order; the base bodies do nothing and answer 0 (false, null or an empty value
// where the operation gives one), so an implementation overrides what it offers. CRouterImpl
// overrides every slot. CreateRouter makes the engine's router; the caller owns it and deletes
// it through this interface.
//
// Results are 0 or an engine error code of the catalogue (routing/base/EngineErrors.h). The
// argument records of the one-to-many, matrix, isochrone, reachable-object, link-flag and
// route-graph operations belong to those searches; the router only forwards them. One thread
// at a time (the routing worker).

#include "common/text/AnsiString.h"
#include "routing/engine/EngineRoute.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RtgMapData;
struct CLinkDesc;

namespace kx {
class ChData;
} // namespace kx

namespace rtg {

class RouterParameter;
class CIsochroneRoutingParam;
class C1ToNRoutingParam;
class C1ToNRouteRequest;
class C1ToNRouteResponse;
class CRouteRequest;
class CRouteResponse;
class CMatrixRequest;
class CMatrixResult;
class CMatrixRowSink;
class CIsochroneRouteRequest;
class CIsochroneRouteResponse;
class CReachableObjectsRequest;
class CReachableObjectsResponse;
class CLinkFlagRequest;
class CLinkFlagResponse;
class CLinkFlagProgress;
class CRouteGraphParameter;
class CRouteGraph;
class LayerAccess;
struct CExceptionLists;
struct CExceptionListElem;

// The 16 counters the searches fill (times in ms, field, node and heap counts).
struct SearchStatistics {
    std::array<int32_t, 16> values{};
};

// A stored route as its producer keeps it: n node identifiers and the n - 1 segments between
// them. A segment names its record by country code, tile and index (the link index, or the
// position of a connection record in its block), the direction it is driven and its kind.
struct RouteDescriptionSegment {
    static constexpr uint8_t kLink = 0;
    static constexpr uint8_t kFerry = 1; // ferry or piggy-back record
    static constexpr uint8_t kTeleporter = 2;

    RouteElementId segment;
    bool reverse = false; // driven from the record's second end to its first
    uint8_t kind = kLink;
};

struct CRouteDescription {
    std::vector<RouteElementId> nodes;
    std::vector<RouteDescriptionSegment> segments;
};

class Router {
public:
    using ViaFunction = std::function<void(int32_t leg, RouterParameter* parameters)>;
    using ProgressCallback = std::function<bool(int32_t)>;

    Router() = default;
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    virtual ~Router();                                                              // slot 0
    virtual int32_t GetSearchStatistics(SearchStatistics& out) const;               // 1
    virtual int32_t Init(RtgMapData* mapData);                                      // 2
    virtual int32_t Exit();                                                         // 3
    virtual int32_t GetParams(RouterParameter& out) const;                          // 4
    virtual int32_t Get1ToNParams(C1ToNRoutingParam& out) const;                    // 5
    virtual int32_t GetIsochroneParams(CIsochroneRoutingParam& out) const;          // 6
    virtual int32_t SetParams(const RouterParameter* parameters);                   // 7
    virtual int32_t Set1ToNParams(const C1ToNRoutingParam* parameters);             // 8
    virtual uint16_t GetSecondsPerKm(int16_t networkClass, int16_t category) const; // 9
    virtual int32_t SetIsochronParams(const CIsochroneRoutingParam* parameters);    // 10
    virtual int32_t SetViaFunction(const ViaFunction& function);                    // 11
    virtual int32_t ClearViaFunction();                                             // 12
    virtual int32_t SetProgressCallback(uint32_t frequency, const ProgressCallback& callback); // 13
    virtual int32_t ClearProgressCallback();                                                   // 14
    virtual int32_t SetExceptionLists(const CExceptionLists* lists);                           // 15
    virtual int32_t AddExceptionList(const CExceptionListElem* list);                          // 16
    virtual int32_t ClearExceptionLists();                                                     // 17
    virtual int32_t SetLayerAccess(LayerAccess* layer);                                        // 18
    virtual int32_t ClearLayerAccess();                                                        // 19
    virtual kx::ChData* getChData(const std::string& folder);                                  // 20
    virtual int32_t CalcRoute(const CRouteRequest* request, CRouteResponse* response,
                              int32_t progress);                   // 21
    virtual bool CheckRoute(const CRouteDescription& description); // 22
    virtual int32_t Calc1ToNRoute(const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                                  int32_t progress); // 23
    virtual int32_t CalcMatrix(const CMatrixRequest* request, const CMatrixRowSink* sink,
                               int32_t progress); // 24
    virtual int32_t CalcMatrix(const CMatrixRequest* request, CMatrixResult* result,
                               int32_t progress); // 25
    virtual int32_t CalcIsochrone(const CIsochroneRouteRequest* request,
                                  CIsochroneRouteResponse* response); // 26
    virtual int32_t CalcReachableObjects(const CReachableObjectsRequest* request,
                                         CReachableObjectsResponse* response); // 27
    virtual int32_t GenerateLinkFlags(const CLinkFlagRequest* request, CLinkFlagResponse* response,
                                      CLinkFlagProgress* progress);        // 28
    virtual int32_t GetRouteTotals(int32_t& first, int32_t& second) const; // 29
    virtual int32_t GetErrorText(AnsiString& out, int32_t code) const;     // 30
    virtual int32_t BuildRouteGraph(const CEngineRoute* route, const CLinkDesc* destination,
                                    const CRouteGraphParameter* parameters,
                                    CRouteGraph* graph); // 31
    virtual int32_t Recalc1ToNRoute(const C1ToNRouteRequest* request,
                                    const C1ToNRouteResponse* previous,
                                    std::vector<int32_t>* times); // 32
};

// The engine's router (a CRouterImpl), or null when it cannot be allocated.
std::unique_ptr<Router> CreateRouter();

} // namespace rtg
