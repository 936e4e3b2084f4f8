#pragma once
// The router's isochrone call: from one linked start it crawls the network forward (how far
// one gets from the start) or backward (from where one gets to the start) up to the largest
// horizon, and hands what it reached to the isochrone builder, which fills the response.
//
// Time and distance requests price the crawl by time or distance alone (weights 100 and 0);
// cost requests keep the router's weights. The router's weights, search configuration and
// one-to-many settings are as before afterwards.
//
// Results: 0; -3249 a start without standard link description; -3201 no memory for the
// corridor data; the crawl's and the builder's codes. After a failure the response is empty.

#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/search/Crawl.h"
#include "routing/engine/search/isochrone/IsochroneBuilder.h"

#include <cstdint>

namespace rtg {

class CRouterImpl;

int32_t CalcIsochrone(CRouterImpl& router, const CIsochroneRouteRequest& request,
                      CIsochroneRouteResponse& response);

} // namespace rtg
