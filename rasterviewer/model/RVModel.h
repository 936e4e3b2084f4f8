#pragma once
// CRVModel, the raster viewer's layer model: the layer model base (path, names, views,
// settings) plus IRVModel, the conversion of raster lists and the raster image folder. The
// error log grows over the model's life and is never cleared. Apartment-threaded: one thread
// at a time.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "kernel/layers/LayerModel.h"
#include "platform/com/ErrorInfo.h"

namespace rasterviewer {

class CRVModel : public CLayerModel<CRVModel, IRVModel, ISupportErrorInfo> {
public:
    CRVModel();
    ~CRVModel() override;

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv);

    HRESULT CreateRasterViewDBFile(BSTR srcASCIIFile, BSTR destBinaryDBFile,
                                   ECoordFormat cf) noexcept override;
    HRESULT GetErrorlog(BSTR* pErrorlog) noexcept override;
    HRESULT put_RasterImagePath(BSTR newVal) noexcept override;
    HRESULT get_RasterImagePath(BSTR* pVal) noexcept override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override;
    // From the database of the model's path: its total rectangle and category range; E_FAIL
    // when it cannot be opened.
    HRESULT get_TotalRect(RECT* out) noexcept override;
    HRESULT get_Categories(LONG* min, LONG* max) noexcept override;

private:
    ExtBSTR m_errorLog;
    ExtBSTR m_rasterImagePath;
};

} // namespace rasterviewer
