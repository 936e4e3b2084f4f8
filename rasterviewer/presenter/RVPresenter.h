#pragma once
// CRVPresenter, the raster viewer's layer presenter: it names the raster model and view
// classes and locates one raster model per ".rvDB" file of a map's folder (a model already
// alive for the same file is shared). Locate and Unlocate report no failure: a folder without
// raster databases simply has no raster layer. Apartment-threaded.

#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "kernel/layers/LayerPresenter.h"
#include "platform/com/ErrorInfo.h"

namespace rasterviewer {

class IRVPresenter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRVPresenter;
    using Base = IUnknown;

protected:
    ~IRVPresenter() = default;
};

class CRVPresenter : public CLayerPresenter<CRVPresenter, IRVPresenter, ISupportErrorInfo> {
public:
    CRVPresenter();
    ~CRVPresenter() override;

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

    HRESULT get_LayerViewCLSID(CLSID* out) override;
    HRESULT get_LayerModelCLSID(CLSID* out) override;
    HRESULT Locate(IMapModel* mapModel) override;
    HRESULT Unlocate(IMapModel* mapModel) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

protected:
    HRESULT ConnectLayerModel(ILayerModel*, IMapModel*, BSTR) override { return S_OK; }
    HRESULT DisconnectLayerModel(ILayerModel*, IMapModel*) override { return S_OK; }
};

} // namespace rasterviewer
