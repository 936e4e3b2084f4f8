#pragma once
// The route lister's port onto the process-wide router (CRouter): registration, cancel, the
// post methods and the router's direct calls. The posts the router does not offer (segment
// reading, net states and ferries) answer E_NOTIMPL and queue nothing. InstallRouterBridge
// makes it the port new route listers use; the routing module does so when it loads.

#include "routing/lister/core/RouterPort.h"

namespace rtg {

RouterPort& RouterBridge();
void InstallRouterBridge();
// Whether the process-wide router exists (a route lister is registered).
bool RouterRunning() noexcept;

} // namespace rtg
