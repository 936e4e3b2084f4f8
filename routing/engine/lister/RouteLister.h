#pragma once
// The engine's route lister as the engine facade sees it: an object with virtual operations
// that turns a calculated route into a route list (segments, manoeuvres, waypoints and the
// route's polygon), and the request and response records it exchanges. CreateRouteLister
// makes the engine's own lister (lister/RouteListerImpl.h); the facade's tests give it a
// scripted one.

#include "routing/engine/lister/ListerDetailParameter.h"
#include "routing/engine/lister/RouteListResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RtgMapData;

namespace rtg {

// The lister's option block, as the facade and the parameter file hand it on.
using lister::ListerDetailParameter;

class C1To1RouteResponse;
class FerryAccess;
class LayerAccess;

namespace listerr {
inline constexpr int32_t EmptyRouteList = -3304;
} // namespace listerr

struct RouteListRequest {
    const C1To1RouteResponse* route = nullptr; // borrowed
};

// A point of the route polygon in engine units.
struct RouteListPolygonPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The route list as the facade keeps it: the lister's response, and the polygon in the form
// the facade hands on.
class CRouteListResponse : public lister::RouteListResponse {
public:
    CRouteListResponse() = default;
    CRouteListResponse(const CRouteListResponse&) = default;
    CRouteListResponse& operator=(const CRouteListResponse&) = default;
    CRouteListResponse(CRouteListResponse&&) noexcept = default;
    CRouteListResponse& operator=(CRouteListResponse&&) noexcept = default;
    virtual ~CRouteListResponse() = default;

    void Clear() { *this = CRouteListResponse(); }

    std::vector<RouteListPolygonPoint> m_Polygon;
};

class RouteLister {
public:
    using ProgressCallback = std::function<bool(int32_t)>;

    RouteLister() = default;
    RouteLister(const RouteLister&) = delete;
    RouteLister& operator=(const RouteLister&) = delete;

    virtual ~RouteLister() = default;                                           // slot 0
    virtual int32_t Init(RtgMapData* mapData) = 0;                              // 1
    virtual int32_t SetAttributeProvider(LayerAccess* provider) = 0;            // 2
    virtual int32_t Exit() = 0;                                                 // 3
    virtual int32_t SetParameters(const ListerDetailParameter& parameters) = 0; // 4
    virtual int32_t GetParameters(ListerDetailParameter* parameters) const = 0; // 5
    virtual int32_t SetProgressCallback(const ProgressCallback& callback) = 0;  // 6
    virtual int32_t Calc(const RouteListRequest* request, CRouteListResponse* response) = 0; // 7
    // Shares the ferry courses' access of the engine session (null lets go of the one held); 0.
    virtual int32_t SetFerryAccess(std::shared_ptr<FerryAccess> access) = 0; // 8
};

// The engine's route lister; null while no lister is built into the engine.
std::unique_ptr<RouteLister> CreateRouteLister();

} // namespace rtg
