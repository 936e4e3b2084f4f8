#pragma once
// mapdemo's route options: --route X1,Y1;X2,Y2[;...] (stations in map units) and --itinerary.
// The route is calculated through the public interfaces a host has: the routing layer among the
// layer views of the control's map view, its IRoutingDispatch (Stations.Add, CalcRoute(FALSE)) and
// get_RouteList(0, 3, FALSE); the control's picture then shows the route. Toll scenarios are
// not chosen automatically, so a calculation never waits for a toll object.

#include "interfaces/map/MapControlInterfaces.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace mapdemo {

struct RouteRequest {
    std::vector<POINT> stations;
    bool itinerary = false;
};

// What a failed calculation's result and error text say, in a user's words: the public codes
// of the routing module (a station that cannot be linked is named by its number and position
// among `stations`), else the error text without its location path and codes. Empty when the
// description is empty and the code is none of the module's.
std::string RouteErrorText(HRESULT hr, const std::string& description,
                           const std::vector<POINT>& stations);

// The stations of an --route value; throws std::invalid_argument for fewer than two or a
// malformed pair.
std::vector<POINT> ParseRouteStations(const std::string& text);

// Calculates the route on the control's routing layer and, when asked, prints the itinerary
// (one line per entry of the detailed list: km, description, direction) on standard output.
// Throws std::runtime_error with the routing error text when there is no routing layer or the
// calculation fails.
void CalculateRoute(IMapControl& control, const RouteRequest& request);

} // namespace mapdemo
