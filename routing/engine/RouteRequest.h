#pragma once
// The requests and responses that pass between the engine facade, the router and the route
// calculator. Requests own their linked waypoints and copy them deeply; a response owns its
// route. Plain records of one process, one thread at a time.

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/EngineRoute.h"

#include <memory>
#include <string>
#include <vector>

namespace rtg {

class CRouteRequest {
public:
    CRouteRequest() = default;
    CRouteRequest(const CRouteRequest&) = default;
    CRouteRequest& operator=(const CRouteRequest&) = default;
    virtual ~CRouteRequest() = default;
};

class CRouteResponse {
public:
    CRouteResponse() = default;
    CRouteResponse(const CRouteResponse&) = default;
    CRouteResponse& operator=(const CRouteResponse&) = default;
    virtual ~CRouteResponse() = default;
};

class C1To1RouteRequest : public CRouteRequest {
public:
    C1To1RouteRequest() = default;
    // Copies the waypoints one by one (each with its own candidates) and the street names;
    // assignment builds the copy first, so assigning a request to itself changes nothing.
    C1To1RouteRequest(const C1To1RouteRequest& other);
    C1To1RouteRequest& operator=(const C1To1RouteRequest& other);
    C1To1RouteRequest(C1To1RouteRequest&&) = default;
    C1To1RouteRequest& operator=(C1To1RouteRequest&&) = default;
    ~C1To1RouteRequest() override = default;

    bool m_bFirstFlag = false;
    bool m_bNodeIDsWanted = true;
    bool m_bGeoNodeIDsWanted = false;
    uint32_t m_nWaypointCount = 0;
    std::unique_ptr<CLinkDesc[]> m_pWaypoints;
    std::string m_PreferredStreetNames; // separated by "/"
};

class C1To1RouteResponse : public CRouteResponse {
public:
    C1To1RouteResponse() = default;
    C1To1RouteResponse(const C1To1RouteResponse& other)
        : CRouteResponse(other),
          m_pRoute(other.m_pRoute ? std::make_unique<CEngineRoute>(*other.m_pRoute) : nullptr) {}
    C1To1RouteResponse& operator=(const C1To1RouteResponse& other) {
        if (this != &other) {
            m_pRoute = other.m_pRoute ? std::make_unique<CEngineRoute>(*other.m_pRoute) : nullptr;
        }
        return *this;
    }
    ~C1To1RouteResponse() override = default;

    void Clear() { m_pRoute.reset(); }

    std::unique_ptr<CEngineRoute> m_pRoute;
};

} // namespace rtg
