#pragma once
// The router's one-to-many call (the operation behind CRouterImpl::Calc1ToNRoute): takes the
// router's country data and dynamic layer for the call, runs the one-to-many search
// (Calc1ToNIntern) with the router's context and prices in the scratch's room and fills the
// response's arrays. 0, -3207 without start or destinations, -3201 no memory, -3001 an
// exception in the call, or the search's code; after a failure the response is empty.

#include "routing/engine/search/OneToManySearch.h"

#include <cstdint>

namespace rtg {

class CRouterImpl;

int32_t Calc1ToNRoute(CRouterImpl& router, SearchScratch& scratch, OneToManyState& state,
                      const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                      const LinkCallback& callback);
// The same priced with the caller's set (made from the router's, say, and outliving the call;
// the call's dynamic layer is prepared in it) and run as the call says (direction and cost
// bound), in place of the router's set and its one-to-many direction: the router's parameters
// and its leg record are left as they are.
int32_t Calc1ToNRoute(CRouterImpl& router, PriceSet& prices, const OneToManyCall& call,
                      SearchScratch& scratch, OneToManyState& state,
                      const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                      const LinkCallback& callback);

} // namespace rtg
