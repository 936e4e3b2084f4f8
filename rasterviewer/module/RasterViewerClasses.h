#pragma once
// The classes the raster viewer module libpixadel.so serves (RVModel, RVView, RVPresenter),
// with their registration, and its load step, for its entry points.

#include "platform/com/ServerModule.h"

#include <span>

namespace rasterviewer {

std::span<const ClassEntry> RasterViewerClasses() noexcept;
// Registers the classes for the module that contains anchor (each class key is removed
// first); the presenter joins the layer presenters' category, where the Locator finds it.
HRESULT RegisterRasterViewerServer(const void* anchor) noexcept;
HRESULT UnregisterRasterViewerServer() noexcept;
// The module's start-up: the module's values (root folder, process folder).
void RasterViewerProcessAttach() noexcept;

} // namespace rasterviewer
