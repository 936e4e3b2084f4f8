#include "mapeditor/module/MapEditorClasses.h"

#include "common/module/ModuleGlobals.h"
#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/MapEditSettings.h"

namespace mapeditor {
namespace {

const ClassEntry kClasses[] = {
    {&CLSID_MEModel, &CreateComInstance<CMEModel>,
     ClassRegistration{
         nullptr, u"Cartavion5.MapEditor.Model", nullptr, nullptr, u"Apartment", nullptr, {}}},
};

} // namespace

std::span<const ClassEntry> MapEditorClasses() noexcept {
    return kClasses;
}

HRESULT RegisterMapEditorServer(const void* anchor) noexcept {
    // A class key left from an earlier registration goes first, with whatever it held.
    return ModuleReregisterServer(kClasses, anchor);
}

HRESULT UnregisterMapEditorServer() noexcept {
    return ModuleUnregisterServer(kClasses);
}

void MapEditorProcessAttach() noexcept {
    try {
        InitModuleGlobals();
        LoadMapEditSettings();
    } catch (...) {
        // The module runs with its defaults.
    }
}

void MapEditorProcessDetach() noexcept {
    FreeMapEditSettings();
}

} // namespace mapeditor
