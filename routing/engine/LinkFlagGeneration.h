#pragma once
// The router's link-flag generation over its own map data, prices and isochrone state; the
// generation's country loop and its record of the flags are in search/linkflags.

#include "routing/engine/search/linkflags/LinkFlags.h"

#include <cstdint>

namespace rtg {

class CRouterImpl;

// The router's generation (the operation behind CRouterImpl::GenerateLinkFlags): one-sided
// crawls by distance without horizon and with every blocked link closed, per country and in
// the order of the map data; the router's parameters and isochrone state are put back after.
// The response gets the statistic of the tile data's flags. With the save switch the flags are
// written into every country's tile records, and the country's header mark of valid flags is
// set once all its tiles were written. 0, or the first failure.
int32_t GenerateLinkFlags(CRouterImpl& router, const CLinkFlagRequest& request,
                          CLinkFlagResponse& response, CLinkFlagProgress* sink);

} // namespace rtg
