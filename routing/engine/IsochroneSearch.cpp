#include "routing/engine/IsochroneSearch.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/OneToManySearch.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";

} // namespace

int32_t CalcIsochrone(CRouterImpl& router, const CIsochroneRouteRequest& request,
                      CIsochroneRouteResponse& response) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::CalcIsochrone()");
    std::unique_ptr<IsochroneCorridorData> corridor(new (std::nothrow) IsochroneCorridorData);
    if (!corridor) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic object m_pIsochroneCorridorData.");
        LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::CalcIsochrone()");
        return routererr::OutOfMemory;
    }
    response.Clear();
    router.TakeCountryData();
    router.PrepareDynamicLayer();
    router.TravelTimes().Bind(&router.Params(), router.Layer());
    IsochroneState& state = router.Isochrones();
    int32_t result = 0;
    try {
        // A time or distance limit prices the crawl by that alone; the router's own prices
        // stay as they are for the routes after the isochrone.
        PrecomputedRouterParameter parameters = router.Params();
        if (request.m_nLimitType == IsochroneState::kTime) {
            parameters.SetCostWeights(100, 0);
        } else if (request.m_nLimitType == IsochroneState::kDistance) {
            parameters.SetCostWeights(0, 100);
        }
        const PriceSet prices(router.Prices(), parameters);
        router.TileReach().clear();
        result = state.SetFromRequest(request);
        // The builder reads the crawl's segments only for the segments and the polygons asked
        // for: an isochrone of reached nodes alone records none.
        corridor->withSegments = state.createSegments || state.createPolygons;
        if (result == 0) {
            result =
                Crawl(router.Context(), prices, router.Scratch(), state, corridor.get(),
                      router.TileReach(), static_cast<uint8_t>(request.m_nDirection != 0 ? 1 : 0),
                      request.m_pWaypoints[0]);
        }
        if (result == 0) {
            IsochroneBuilder builder(state, *corridor, router.TileReach(), router.MapData());
            result = builder.Build(response);
        }
    } catch (const std::bad_alloc&) {
        result = routererr::OutOfMemory;
    }
    if (result != 0) {
        response = CIsochroneRouteResponse();
    }
    corridor.reset();
    router.ReleaseCountryData();
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::CalcIsochrone()");
    return result;
}

} // namespace rtg
