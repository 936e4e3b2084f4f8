// The entry points of the map editor module libtesmar.so, and its load and unload handlers.

#include "mapeditor/module/MapEditorClasses.h"

namespace {

// Any address inside this module: registration looks up the module's file from it.
const char kModuleAnchor = 0;

// The unload runs from a static object that the load handler makes last, so it comes before
// the process-wide values made at load are destroyed.
struct TesmarUnload {
    TesmarUnload() = default;
    TesmarUnload(const TesmarUnload&) = delete;
    TesmarUnload& operator=(const TesmarUnload&) = delete;
    ~TesmarUnload() { mapeditor::MapEditorProcessDetach(); }
};

[[gnu::constructor]] void TesmarLoad() {
    mapeditor::MapEditorProcessAttach();
    static TesmarUnload unload;
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(mapeditor::MapEditorClasses(), rclsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return mapeditor::RegisterMapEditorServer(&kModuleAnchor);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return mapeditor::UnregisterMapEditorServer();
}

} // extern "C"
