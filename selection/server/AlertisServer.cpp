// The entry points of the selection server libalertis.so.

#include "selection/SelectionClasses.h"

namespace {
// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;
} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(selection::SelectionClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return selection::RegisterSelectionServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return selection::UnregisterSelectionServer();
}

} // extern "C"
