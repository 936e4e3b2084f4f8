// The entry points of the kernel component server libcorvane.so, and its load and unload
// handlers.

#include "kernel/tools/KernelModule.h"

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

[[gnu::constructor]] void CorvaneLoad() {
    kernel::KernelProcessAttach(kernel::KernelSteps());
}

[[gnu::destructor]] void CorvaneUnload() {
    kernel::KernelProcessDetach(kernel::KernelSteps());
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
