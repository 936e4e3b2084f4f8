#include "addressmonitor/module/AddressMonitorClasses.h"

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/model/AMSchema.h"
#include "addressmonitor/presenter/AMPresenter.h"
#include "addressmonitor/view/AMPropertyPage.h"
#include "addressmonitor/view/AMView.h"
#include "common/module/ModuleGlobals.h"
#include "kernel/map/Locator.h"
#include "platform/com/QuietGuard.h"

namespace addressmonitor {
namespace {

// The embedded database's account password as the module is installed with it. It lives
// here only: the provider reads it from the module's settings.
constexpr char16_t kEmbeddedPassword[] = u"plumvexat.SYSDBA";

// The presenter implements the layer modules' presenter category (the Locator reaches it
// through its built-in class list) and belongs to the kernel module's application.
const CATID kPresenterCategories[] = {maps::CATID_LayerModulePresenterCategory};
constexpr const char16_t* kPresenterAppId = u"{C7EB8BFC-9EA6-4d90-A10E-F1C20E0B5E3C}";

const ClassEntry kClasses[] = {
    {&CLSID_AMModel, &CreateComInstance<CAMModel>,
     ClassRegistration{
         nullptr, u"Cartavion5.AddressMonitor.Model", nullptr, nullptr, u"Apartment", nullptr, {}}},
    {&CLSID_AMSchema, &CreateComInstance<CAMSchema>,
     ClassRegistration{nullptr,
                       u"Cartavion5.AddressMonitor.Schema",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_AMPresenter, &CreateComInstance<CAMPresenter>,
     ClassRegistration{.description = u"Cartavion5.AddressMonitor.Presenter",
                       .threadingModel = u"Apartment",
                       .categories = kPresenterCategories,
                       .appId = kPresenterAppId}},
    {&CLSID_AMView, &CreateComInstance<CAMView>,
     ClassRegistration{
         nullptr, u"Cartavion5.AddressMonitor.View", nullptr, nullptr, u"Apartment", nullptr, {}}},
    {&CLSID_AMPropertyPage, &CreateComInstance<CAMPropertyPage>,
     ClassRegistration{nullptr,
                       u"Cartavion5.AddressMonitor.PropertyPage",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
};

} // namespace

std::span<const ClassEntry> AddressMonitorClasses() noexcept {
    return kClasses;
}

HRESULT RegisterAddressMonitorServer(const void* anchor) noexcept {
    const HRESULT hr = ModuleReregisterServer(kClasses, anchor);
    if (FAILED(hr)) {
        return hr;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        return StoreEmbeddedPasswordSetting(kEmbeddedPassword) ? S_OK : E_FAIL;
    });
}

HRESULT UnregisterAddressMonitorServer() noexcept {
    return ModuleUnregisterServer(kClasses);
}

void AddressMonitorProcessAttach() noexcept {
    try {
        InitModuleGlobals();
        // The column schema cache is made here, before the unload's static object, so that at
        // the process's exit it is destroyed after the unload has cleared it.
        GeoIndexDB::ClearSchemaCache();
    } catch (...) {
        // The module runs with its defaults.
    }
}

void AddressMonitorProcessDetach() noexcept {
    try {
        GeoIndexDB::ClearSchemaCache();
    } catch (...) {
        // Nothing is left to release.
    }
}

} // namespace addressmonitor
