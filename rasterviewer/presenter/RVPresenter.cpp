/*
 * Supplies what is particular to raster layers: the class ids of view and model, and the file
 * pattern for the map's folder. The walk over the files is done by LocateLayerModels and
 * UnlocateLayerModels; its outcome is dropped, so the callers get S_OK either way.
 */
#include "rasterviewer/presenter/RVPresenter.h"

#include "common/component/ObjectLifetime.h"
#include "platform/com/QuietGuard.h"

namespace rasterviewer {

namespace {

// Every raster database of the map's folder.
constexpr char16_t kDatabasePattern[] = u"*.rvDB";

} // namespace

CRVPresenter::CRVPresenter() {
    CountObjectLifetime("CRVPresenter", true);
}

CRVPresenter::~CRVPresenter() {
    CountObjectLifetime("CRVPresenter", false);
}

HRESULT CRVPresenter::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CRVPresenter>(outer, riid, ppv);
}

HRESULT CRVPresenter::get_LayerViewCLSID(CLSID* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = CLSID_RVView;
    return S_OK;
}

HRESULT CRVPresenter::get_LayerModelCLSID(CLSID* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = CLSID_RVModel;
    return S_OK;
}

HRESULT CRVPresenter::Locate(IMapModel* mapModel) {
    // A walk's failure means no raster layer, never a failed locate.
    (void)com::QuietGuarded(E_FAIL, [&] {
        LocateLayerModels(mapModel, ExtBSTR(kDatabasePattern), layers::kFindFiles);
        return S_OK;
    });
    return S_OK;
}

HRESULT CRVPresenter::Unlocate(IMapModel* mapModel) {
    (void)com::QuietGuarded(E_FAIL, [&] { // as in Locate
        // Pattern and flag have to match those in Locate, or this walk would cover other files
        // than the ones located.
        UnlocateLayerModels(mapModel, ExtBSTR(kDatabasePattern), layers::kFindFiles);
        return S_OK;
    });
    return S_OK;
}

HRESULT CRVPresenter::InterfaceSupportsErrorInfo(REFIID riid) {
    // S_FALSE is the regular answer for an interface without error info, not a failure.
    return riid == IID_IRVPresenter ? S_OK : S_FALSE;
}

} // namespace rasterviewer
