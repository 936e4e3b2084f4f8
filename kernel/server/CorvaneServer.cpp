// The entry points of the kernel component server libcorvane.so, and its load and unload
// handlers.

#include "kernel/tools/KernelModule.h"

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

// The unload steps run from a static object that the load handler makes last: at process end
// and at dlclose a module's static objects go in the reverse order of their making, before
// the module's ELF destructors run. So the unload comes before the process-wide values made
// at load (module folders, version registrations, the logger's storage) are destroyed, which
// an ELF destructor would find gone.
struct CorvaneUnload {
    CorvaneUnload() = default;
    CorvaneUnload(const CorvaneUnload&) = delete;
    CorvaneUnload& operator=(const CorvaneUnload&) = delete;
    ~CorvaneUnload() { kernel::KernelProcessDetach(kernel::KernelSteps()); }
};

[[gnu::constructor]] void CorvaneLoad() {
    kernel::KernelProcessAttach(kernel::KernelSteps());
    static CorvaneUnload unload;
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(kernel::KernelClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return kernel::RegisterKernelServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return kernel::UnregisterKernelServer();
}

} // extern "C"
