#pragma once
// ListedEngineRoute: the engine's route list of one alternative in the forms that the toll
// step (the toll library's nodes, segments, waypoints and manoeuvres) and the emission step
// (the emission library's station segments, segments and points) of a list build read. The
// listing notification converts the engine's route list of each listed alternative into it
// (ListedResults) and the route keeps it with the alternative (AlternativeRouteData::
// EngineRoute); an alternative without it (a route loaded from a file) leaves both steps out.
//
// EngineRouteSteps gives the two steps over it; the lister's own route-list steps pass them to
// every list build.

#include "routing/emissions/RouteListResponse.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/itinerary/RouteListBuilding.h"

namespace rtg {

struct ListedEngineRoute {
    EngineRouteList toll;
    routing::RouteListResponse emission;
};

// The toll step runs the country information of the toll library with the alternative's
// stays; the emission step prepares and runs the emission calculators. Each answers its error
// text (empty on success) and runs only when the alternative has its engine route list.
ListBuildSteps EngineRouteSteps();

} // namespace rtg
