// The entry points of the routing module libpathrel.so, and its load and unload handlers.

#include "routing/server/RoutingClasses.h"

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

// The unload step runs from a static object that the load handler makes last: at process end
// and at dlclose a module's static objects go in the reverse order of their making, before
// the module's ELF destructors run, so the unload comes before the process-wide values made
// at load are destroyed.
struct PathrelUnload {
    PathrelUnload() = default;
    PathrelUnload(const PathrelUnload&) = delete;
    PathrelUnload& operator=(const PathrelUnload&) = delete;
    ~PathrelUnload() { rtg::RoutingProcessDetach(); }
};

[[gnu::constructor]] void PathrelLoad() {
    rtg::RoutingProcessAttach();
    static PathrelUnload unload;
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(rtg::RoutingClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return rtg::RegisterRoutingServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return rtg::UnregisterRoutingServer();
}

} // extern "C"
