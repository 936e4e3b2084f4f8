#pragma once
// The class the geocoder module libfindara.so serves, its registration and its load step, for
// the module's entry points.

#include "platform/com/ServerModule.h"

#include <span>

namespace geocoder {

std::span<const ClassEntry> GeocoderClasses() noexcept;

// Registers the Geocoder class for the module that contains anchor, each class key removed
// first, and marks it programmable. SELFREG_E_CLASS when a key cannot be written.
HRESULT RegisterGeocoderServer(const void* anchor) noexcept;
HRESULT UnregisterGeocoderServer() noexcept;

// The module's start-up: its folder (where "Findara.ini" lies), the host and root folders.
void GeocoderProcessAttach() noexcept;

} // namespace geocoder
