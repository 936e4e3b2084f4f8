#pragma once
// The route lister's entry in the routing module's class table: RouteLister, registered as
// "Cartavion5.Routing.RouteLister" with the threading model "Both", made by its class factory
// (creation registers it with the process-wide router through the router bridge), and
// CorridorObject, registered as "Cartavion5.Routing.CorridorObject" (apartment, no program
// identifier).

#include "platform/com/ServerModule.h"

#include <span>

namespace rtg {

std::span<const ClassEntry> ListerClassEntries() noexcept;

} // namespace rtg
