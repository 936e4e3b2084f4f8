#pragma once
// The routing layer's entries in the routing module's class table: the routing view
// ("Cartavion5.Routing.View") and the routing presenter ("Cartavion5.Routing.Presenter", in
// the category of the layer modules' presenters {73162493-E6BE-4CAE-8A87-897D90F2C9C3}; the
// map's Locator creates it as one of its built-in presenters) and the view's two property
// pages, all apartment-threaded.

#include "platform/com/ServerModule.h"

#include <span>

namespace rtg {

std::span<const ClassEntry> ViewClassEntries() noexcept;

} // namespace rtg
