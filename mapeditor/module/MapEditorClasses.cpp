#include "mapeditor/module/MapEditorClasses.h"

#include "common/module/ModuleGlobals.h"
#include "kernel/map/Locator.h"
#include "mapeditor/presenter/MEPresenter.h"
#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/MEPropertyPage.h"
#include "mapeditor/view/MEView.h"
#include "mapeditor/view/MapEditSettings.h"

namespace mapeditor {
namespace {

// The presenter implements the layer modules' presenter category (the Locator reaches it
// through its built-in class list) and belongs to the kernel module's application.
const CATID kPresenterCategories[] = {maps::CATID_LayerModulePresenterCategory};
constexpr const char16_t* kPresenterAppId = u"{C7EB8BFC-9EA6-4d90-A10E-F1C20E0B5E3C}";

const ClassEntry kClasses[] = {
    {&CLSID_MEModel, &CreateComInstance<CMEModel>,
     ClassRegistration{
         nullptr, u"Cartavion5.MapEditor.Model", nullptr, nullptr, u"Apartment", nullptr, {}}},
    {&CLSID_MEPresenter, &CreateComInstance<CMEPresenter>,
     ClassRegistration{.description = u"Cartavion5.MapEditor.Presenter",
                       .threadingModel = u"Apartment",
                       .categories = kPresenterCategories,
                       .appId = kPresenterAppId}},
    {&CLSID_MEView, &CreateComInstance<CMEView>,
     ClassRegistration{
         nullptr, u"Cartavion5.MapEditor.View", nullptr, nullptr, u"Apartment", nullptr, {}}},
    {&CLSID_MEPropertyPage, &CreateComInstance<CMEPropertyPage>,
     ClassRegistration{nullptr,
                       u"Cartavion5.MapEditor.PropertyPage",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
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
