#pragma once
// The classes the routing module libpathrel.so serves (its class table), with their
// registration and its load and unload steps, for the module's entry points.
//
// The route options are not in the table: no class factory creates them. A route is a route
// options object, and a host reaches the options by querying a route that a route lister made.
//
// Threads: the load and unload steps run from the module's load and unload handlers, before
// and after every other thread of the module; the other functions may be called from any
// thread.

#include "platform/com/ServerModule.h"

#include <span>

namespace rtg {

std::span<const ClassEntry> RoutingClasses() noexcept;

// Registers every class of the table for the module that contains anchor; each class key is
// removed first, so a registration leaves exactly the keys it writes. S_OK or the first
// failure.
HRESULT RegisterRoutingServer(const void* anchor) noexcept;
// Removes the keys of every class of the table; S_OK or the first failure after trying all.
HRESULT UnregisterRoutingServer() noexcept;

// The module start-up: the platform context flag (objects may be shared by threads), then the
// base library's process-wide values (module folder, Global Interface Table). Never throws;
// a failed step leaves its defaults.
void RoutingProcessAttach() noexcept;
// Releases what the start-up made (the Global Interface Table). Never throws.
void RoutingProcessDetach() noexcept;

} // namespace rtg
