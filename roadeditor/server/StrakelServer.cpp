// The entry points of the road editor module libstrakel.so: the editing objects' classes and
// the net state.

#include "roadeditor/netstate/NetState.h"
#include "roadeditor/objects/RoadEditorObjects.h"

#include <vector>

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

std::span<const ClassEntry> ModuleClasses() noexcept {
    static const std::vector<ClassEntry> classes = [] {
        std::vector<ClassEntry> all(RoadEditorClasses().begin(), RoadEditorClasses().end());
        all.push_back(NetStateClassEntry());
        return all;
    }();
    return classes;
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(ModuleClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    const HRESULT hr = RegisterRoadEditorServer(&kModuleAnchor);
    if (FAILED(hr)) {
        return hr;
    }
    return ModuleReregisterServer(std::span<const ClassEntry>(&NetStateClassEntry(), 1),
                                  &kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    const HRESULT first = UnregisterRoadEditorServer();
    const HRESULT second =
        ModuleUnregisterServer(std::span<const ClassEntry>(&NetStateClassEntry(), 1));
    return FAILED(first) ? first : second;
}

} // extern "C"
