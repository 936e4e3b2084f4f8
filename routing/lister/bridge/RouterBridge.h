#pragma once
// The route lister's port onto the process-wide router (CRouter): registration, cancel, the
// post methods and the router's direct calls. Segment reads and ferry searches go to the
// router's commands with the lister's language code turned into the map data's language id (a
// segment read takes the road editor's attributes when the lister hands over its net state);
// the posts the router does not offer (net states, and the node walk, which the router itself
// refuses) answer E_NOTIMPL and queue nothing. InstallRouterBridge
// makes it the port new route listers use; the routing module does so when it loads.

#include "routing/lister/core/RouterPort.h"

namespace rtg {

RouterPort& RouterBridge();
void InstallRouterBridge();
// Whether the process-wide router exists (a route lister is registered).
bool RouterRunning() noexcept;

} // namespace rtg
