#include "rasterviewer/presenter/RVPresenter.h"

#include "common/component/ObjectLifetime.h"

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
    try {
        LocateLayerModels(mapModel, ExtBSTR(kDatabasePattern), layers::kFindFiles);
    } catch (...) { // a walk's failure means no raster layer, never a failed locate
    }
    return S_OK;
}

HRESULT CRVPresenter::Unlocate(IMapModel* mapModel) {
    try {
        UnlocateLayerModels(mapModel, ExtBSTR(kDatabasePattern), layers::kFindFiles);
    } catch (...) { // as in Locate
    }
    return S_OK;
}

HRESULT CRVPresenter::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IRVPresenter ? S_OK : S_FALSE;
}

} // namespace rasterviewer
