#pragma once
// The classes the address monitor module libfenmoor.so serves (AMModel, AMSchema, AMPresenter,
// AMView), with their registration, and its load and unload steps, for its entry points.

#include "platform/com/ServerModule.h"

#include <span>

namespace addressmonitor {

std::span<const ClassEntry> AddressMonitorClasses() noexcept;

// Registers the classes for the module that contains anchor (each class key is removed
// first) and writes the module's settings: the embedded database's account password.
HRESULT RegisterAddressMonitorServer(const void* anchor) noexcept;
HRESULT UnregisterAddressMonitorServer() noexcept;

// The module's start-up (the module's values) and its end (the cached column schemas).
void AddressMonitorProcessAttach() noexcept;
void AddressMonitorProcessDetach() noexcept;

} // namespace addressmonitor
