/*
 * Ties each class id of the module to a creator function and its registration data in one constant
 * table. The functions below hand that same table to the shared module code, so serving,
 * registering and unregistering cannot disagree about which classes exist. The load step is
 * separate and only sets up the module's globals.
 */
#include "rasterviewer/module/RasterViewerClasses.h"

#include "common/module/ModuleGlobals.h"
#include "kernel/map/Locator.h"
#include "rasterviewer/model/RVModel.h"
#include "rasterviewer/presenter/RVPresenter.h"
#include "rasterviewer/view/RVView.h"
#include "rasterviewer/view/RasterViewPages.h"

namespace rasterviewer {
namespace {

// The presenter implements the layer modules' presenter category; the Locator reaches it
// through its built-in class list.
const CATID kPresenterCategories[] = {maps::CATID_LayerModulePresenterCategory};

// The presenter is the one entry with a category; the others pass an empty list.
// RasterViewerClassesTest compares the entries by position, so a reordered or added entry needs
// the same change there.
const ClassEntry kClasses[] = {
    {&CLSID_RVModel, &CRVModel::Create,
     ClassRegistration{
         nullptr, u"Cartavion5.RasterViewer.Model", nullptr, nullptr, u"Apartment", nullptr, {}}},
    {&CLSID_RVView, &CRVView::Create,
     ClassRegistration{
         nullptr, u"Cartavion5.RasterViewer.View", nullptr, nullptr, u"Apartment", nullptr, {}}},
    {&CLSID_RVPresenter, &CRVPresenter::Create,
     ClassRegistration{nullptr, u"Cartavion5.RasterViewer.Presenter", nullptr, nullptr,
                       u"Apartment", nullptr, kPresenterCategories}},
    {&CLSID_RasterViewPropertyPage, &CreateComInstance<CRasterViewPropertyPage>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RasterViewer.PropertyPage",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_RasterViewPropertyPage2, &CreateComInstance<CRasterViewDatabasePage>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RasterViewer.PropertyPage2",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
};

} // namespace

// The span views static storage, so it stays valid as long as the module is loaded.
std::span<const ClassEntry> RasterViewerClasses() noexcept {
    return kClasses;
}

HRESULT RegisterRasterViewerServer(const void* anchor) noexcept {
    return ModuleReregisterServer(kClasses, anchor);
}

HRESULT UnregisterRasterViewerServer() noexcept {
    return ModuleUnregisterServer(kClasses);
}

void RasterViewerProcessAttach() noexcept {
    // The function is noexcept and runs while the module loads: an exception leaving it would end
    // the host process through std::terminate.
    try {
        InitModuleGlobals();
    } catch (...) {
        // The module runs with its defaults.
    }
}

} // namespace rasterviewer
