// The router's one-to-many call around the one-to-many search: the router's country data and
// dynamic layer taken for the call, the response filled from the search's results.

#include "routing/engine/OneToManyRoute.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kNotReached = routererr::RouteNotFound; // -3211
constexpr int32_t kNoStartOrDestinations = -3207;
constexpr int32_t kExceptionInCall = -3001;

// The call with the caller's set, or with the router's when own is null.
int32_t Calc1ToNWith(CRouterImpl& router, PriceSet* own, const OneToManyCall& call,
                     SearchScratch& scratch, OneToManyState& state,
                     const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                     const LinkCallback& callback) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::Calc1ToNRoute()");
    // This check comes before TakeCountryData, so the early return has no country data to give
    // back.
    if (request == nullptr || response == nullptr) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    int32_t result = 0;
    router.TakeCountryData();
    ResetResponse(*response);
    if (own != nullptr) {
        CRouterImpl::PrepareDynamicLayer(*own);
    } else {
        router.PrepareDynamicLayer();
    }
    // Bound after the dynamic layer has been prepared in the same set, so the search prices with
    // the layer of this call. It is a reference, so the caller's set has to live until the search
    // is done.
    const PriceSet& prices = own != nullptr ? *own : router.Prices();
    try {
        const uint32_t n = request->m_nDestinationCount;
        if (!request->m_pStart || !request->m_pDestinations) {
            result = kNoStartOrDestinations;
        } else if (request->m_pStart->m_nLinkCount == 0 || !request->m_pStart->m_pLinkList) {
            // A start that was given but holds no links is no error: the call returns 0 and every
            // destination gets -3211 as cost, time and length. A missing start or destination
            // array, in contrast, fails with -3207.
            if (!AllocateResponse(*response, n)) {
                result = routererr::OutOfMemory;
            } else {
                std::fill_n(response->m_pLengths.get(), n, kNotReached);
                std::fill_n(response->m_pTimes.get(), n, kNotReached);
                std::fill_n(response->m_pCosts.get(), n, kNotReached);
            }
        } else {
            // The cache is brought in line with this request before the search, which receives the
            // same state.
            state.UpdateRequestCache(*request);
            ++state.requests;
            std::vector<CostTime> results;
            OneToManyDetails details;
            // Details are handed to the search when node IDs are wanted. Otherwise it gets a null
            // pointer, and the details moved into the response below are still empty.
            result = Calc1ToNIntern(router.Context(), prices, scratch, state,
                                    router.SettingsSerial(), call, *request, results, callback,
                                    request->m_bNodeIDsWanted ? &details : nullptr);
            if (result == 0 && !AllocateResponse(*response, n)) {
                result = routererr::OutOfMemory;
            }
            // The search reports milliseconds, the response whole seconds: 61999 becomes 61 and
            // 999 becomes 0. Zero and negative values pass undivided, because dividing would turn
            // a code such as -3211 into -3.
            for (uint32_t i = 0; result == 0 && i < n; ++i) {
                response->m_pCosts[i] = results[i].cost;
                response->m_pTimes[i] =
                    results[i].time > 0 ? results[i].time / 1000 : results[i].time;
                response->m_pLengths[i] = results[i].length;
            }
            if (result == 0) {
                response->m_Details = std::move(details);
            }
        }
    } catch (const std::exception& e) {
        // Exceptions end here as a result code, so that control still reaches the clean-up and the
        // release below.
        LogFormat(kChannel, loglevel::Error, "std::exception: %s", e.what());
        result = kExceptionInCall;
    } catch (...) {
        LogText(kChannel, loglevel::Always, "Unknown exception.");
        result = kExceptionInCall;
    }
    if (result != 0) {
        // Arrays that were allocated or partly filled before the failure are dropped, so a caller
        // never sees half a result.
        ResetResponse(*response);
    }
    router.ReleaseCountryData();
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::Calc1ToNRoute()");
    return result;
}

} // namespace

int32_t Calc1ToNRoute(CRouterImpl& router, SearchScratch& scratch, OneToManyState& state,
                      const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                      const LinkCallback& callback) {
    // The direction comes from the one-to-many settings kept in the state, and the null set below
    // selects the router's own prices.
    const OneToManyCall call{static_cast<int16_t>(state.settings.Parameters().RoutingDir)};
    return Calc1ToNWith(router, nullptr, call, scratch, state, request, response, callback);
}

int32_t Calc1ToNRoute(CRouterImpl& router, PriceSet& prices, const OneToManyCall& call,
                      SearchScratch& scratch, OneToManyState& state,
                      const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                      const LinkCallback& callback) {
    return Calc1ToNWith(router, &prices, call, scratch, state, request, response, callback);
}

} // namespace rtg
