#include "mapeditor/module/MapEditorClasses.h"

#include "common/module/ModuleGlobals.h"
#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/MapEditSettings.h"
#include "platform/com/RegistryText.h"
#include "platform/registry/Registry.h"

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
    try {
        for (const ClassEntry& entry : kClasses) {
            if (!com::DeleteRegistryTree(HKEY_CLASSES_ROOT,
                                         u"CLSID\\" + com::GuidText(*entry.clsid))) {
                return SELFREG_E_CLASS;
            }
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return ModuleRegisterServer(kClasses, anchor);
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
