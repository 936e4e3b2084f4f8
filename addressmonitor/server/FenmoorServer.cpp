// The entry points of the address monitor module libfenmoor.so, and its load and unload
// handlers.

#include "addressmonitor/module/AddressMonitorClasses.h"

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

// The unload runs from a static object that the load handler makes last, so it comes before
// the process-wide values made at load are destroyed.
struct FenmoorUnload {
    FenmoorUnload() = default;
    FenmoorUnload(const FenmoorUnload&) = delete;
    FenmoorUnload& operator=(const FenmoorUnload&) = delete;
    ~FenmoorUnload() { addressmonitor::AddressMonitorProcessDetach(); }
};

[[gnu::constructor]] void FenmoorLoad() {
    addressmonitor::AddressMonitorProcessAttach();
    static FenmoorUnload unload;
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(addressmonitor::AddressMonitorClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return addressmonitor::RegisterAddressMonitorServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return addressmonitor::UnregisterAddressMonitorServer();
}

} // extern "C"
