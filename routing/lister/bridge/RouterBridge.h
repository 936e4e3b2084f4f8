#pragma once
// The route lister's port onto the process-wide router (CRouter): registration, cancel, the
// post methods the router offers and its direct calls. Posts the router does not offer yet
// (route calculations, isochrones, road matching, matrices, station sequences, segment
// reading, traffic information, segment matching, ferries and ID mapping) answer E_NOTIMPL and
// queue nothing. InstallRouterBridge makes it the port new route listers use; the routing
// module does so when it loads.

#include "routing/lister/core/RouterPort.h"

namespace rtg {

RouterPort& RouterBridge();
void InstallRouterBridge();
// Whether the process-wide router exists (a route lister is registered).
bool RouterRunning() noexcept;

} // namespace rtg
