/*
 * The model's own COM entry points check their arguments, then either run the list conversion or
 * answer a query from the model's database. State between calls lies in two strings: the image
 * path, which each conversion passes on for its settings file, and the error log, which
 * conversions append to and GetErrorlog hands out. The rectangle and category queries keep no
 * table open: each call opens the file at the base model's path, reads and closes it.
 */
#include "rasterviewer/model/RVModel.h"

#include "common/component/ObjectLifetime.h"
#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "rasterviewer/model/RasterListConversion.h"
#include "rasterviewer/storage/GeoTable.h"

namespace rasterviewer {

namespace {

const com::ErrorSource kModelSource{IID_IRVModel, u"Cartavion5.RasterViewer.Model"};

std::string Narrow(BSTR text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

} // namespace

CRVModel::CRVModel() : CLayerModel(&CLSID_RVModel) {
    CountObjectLifetime("CRVModel", true);
}

CRVModel::~CRVModel() {
    CountObjectLifetime("CRVModel", false);
}

HRESULT CRVModel::Create(IUnknown* outer, REFIID riid, void** ppv) {
    return CreateComInstance<CRVModel>(outer, riid, ppv);
}

HRESULT CRVModel::CreateRasterViewDBFile(BSTR srcASCIIFile, BSTR destBinaryDBFile,
                                         ECoordFormat cf) noexcept {
    // SysStringLen gives 0 for a null BSTR too, so null and empty paths are refused alike, before
    // the log is touched.
    if (cf == cfPIXEL || SysStringLen(destBinaryDBFile) == 0 || SysStringLen(srcASCIIFile) == 0) {
        return E_INVALIDARG;
    }
    // The method is noexcept, so a std::bad_alloc from the conversion would end the process if it
    // got out of here.
    return com::Guarded(kModelSource, [&] {
        ComPtr<ITransform> transform;
        // A transform that cannot be created is not an error at this point. The conversion then
        // gets a null pointer, with which it neither converts corners nor gathers bounds from
        // them.
        if (FAILED(CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_ALL, IID_ITransform,
                                    transform.PutVoid()))) {
            transform = nullptr;
        }
        HRESULT hr = ConvertRasterList(Narrow(srcASCIIFile), Narrow(destBinaryDBFile), cf,
                                       transform.Get(), m_rasterImagePath, m_errorLog);
        return hr;
    });
}

// An empty log yields an allocated empty string, so a null result can only mean lack of memory.
// The caller frees the string.
HRESULT CRVModel::GetErrorlog(BSTR* pErrorlog) noexcept {
    if (pErrorlog == nullptr) {
        return E_INVALIDARG;
    }
    *pErrorlog = SysAllocStringLen(m_errorLog.Get() != nullptr ? m_errorLog.Get() : u"",
                                   static_cast<UINT>(m_errorLog.Length()));
    return *pErrorlog != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CRVModel::put_RasterImagePath(BSTR newVal) noexcept {
    const ExtBSTR value(newVal);
    // Lengths are compared first, and two empty strings count as equal without reading their
    // pointers, which may be null. The comparison is case-sensitive.
    if (value.Length() == m_rasterImagePath.Length() &&
        (value.Length() == 0 ||
         std::char_traits<char16_t>::compare(value.Get(), m_rasterImagePath.Get(),
                                             static_cast<size_t>(value.Length())) == 0)) {
        return S_FALSE;
    }
    // Only later conversions see the new path; settings files already written stay as they are.
    m_rasterImagePath = value;
    return S_OK;
}

HRESULT CRVModel::get_RasterImagePath(BSTR* pVal) noexcept {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = SysAllocStringLen(m_rasterImagePath.Get() != nullptr ? m_rasterImagePath.Get() : u"",
                              static_cast<UINT>(m_rasterImagePath.Length()));
    return *pVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The rectangle is written only once the table has been opened, so a failed call leaves the
// caller's value alone.
HRESULT CRVModel::get_TotalRect(RECT* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kModelSource, [&] {
        OwnedBstr path;
        get_Path(path.Out());
        const std::string name = Narrow(path.Get());
        GeoTable table;
        if (!table.Open(name, 0)) {
            return E_FAIL;
        }
        const GeoRect r = table.GetTotalRect();
        *out = {r.left, r.top, r.right, r.bottom};
        table.Close();
        return S_OK;
    });
}

// Both pointers are required. The range comes back as bytes, so the results lie between 0 and 255.
HRESULT CRVModel::get_Categories(LONG* min, LONG* max) noexcept {
    if (min == nullptr || max == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kModelSource, [&] {
        OwnedBstr path;
        get_Path(path.Out());
        const std::string name = Narrow(path.Get());
        GeoTable table;
        if (!table.Open(name, 0)) {
            return E_FAIL;
        }
        uint8_t lowest = 0;
        uint8_t highest = 0;
        table.GetCategories(lowest, highest);
        *min = lowest;
        *max = highest;
        table.Close();
        return S_OK;
    });
}

HRESULT CRVModel::InterfaceSupportsErrorInfo(REFIID riid) noexcept {
    return riid == IID_IRVModel ? S_OK : S_FALSE;
}

} // namespace rasterviewer
