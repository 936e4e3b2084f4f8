#pragma once
// The classes the selection server serves, with their registration, for its entry points.

#include "platform/com/ServerModule.h"

#include <span>

namespace selection {

std::span<const ClassEntry> SelectionClasses() noexcept;

// Registers the three classes for the module that contains anchor. Each class key is removed
// first, so a registration always leaves exactly the keys it writes.
HRESULT RegisterSelectionServer(const void* anchor) noexcept;
HRESULT UnregisterSelectionServer() noexcept;

} // namespace selection
