// The entry points of the geocoder module libfindara.so, and its load handler.

#include "geocoder/GeocoderClasses.h"

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

[[gnu::constructor]] void FindaraLoad() {
    geocoder::GeocoderProcessAttach();
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(geocoder::GeocoderClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return geocoder::RegisterGeocoderServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return geocoder::UnregisterGeocoderServer();
}

} // extern "C"
