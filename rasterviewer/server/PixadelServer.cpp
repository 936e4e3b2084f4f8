// The entry points of the raster viewer module libpixadel.so, and its load handler.

#include "rasterviewer/module/RasterViewerClasses.h"

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

[[gnu::constructor]] void PixadelLoad() {
    rasterviewer::RasterViewerProcessAttach();
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(rasterviewer::RasterViewerClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return rasterviewer::RegisterRasterViewerServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return rasterviewer::UnregisterRasterViewerServer();
}

} // extern "C"
