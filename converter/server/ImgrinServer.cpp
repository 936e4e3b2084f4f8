// The entry points of the graphic converter libimgrin.so.

#include "converter/ConverterClasses.h"

namespace {
// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;
} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(converter::ConverterClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return converter::RegisterConverterServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return converter::UnregisterConverterServer();
}

} // extern "C"
