#pragma once
// The routing layer's entries in the routing module's class table: the routing view
// ("Cartavion5.Routing.View") and the routing presenter ("Cartavion5.Routing.Presenter", in
// the layer presenters' category, so that the map's Locator finds it) and the view's two
// property pages, all apartment-threaded.

#include "platform/com/ServerModule.h"

#include <span>

namespace rtg {

std::span<const ClassEntry> ViewClassEntries() noexcept;

} // namespace rtg
