#include "kernel/geoquery/GeoParameter.h"

#include <utility>

namespace geoquery {

CGeoParameter::CGeoParameter() noexcept = default;

CGeoParameter::~CGeoParameter() = default;

HRESULT CGeoParameter::get_Properties(IGeoProperties** out) noexcept {
    return GetProperties(out);
}

HRESULT CGeoParameter::get_Value(VARIANT* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    VariantInit(out);
    return VariantCopy(out, &m_value.Get());
}

HRESULT CGeoParameter::put_Value(VARIANT value) noexcept {
    OwnedVariant copy;
    const HRESULT hr = VariantCopy(&copy.Get(), &value);
    if (FAILED(hr)) {
        return hr;
    }
    m_value = std::move(copy);
    return S_OK;
}

#define PARAMETER_NOTIMPL(signature)                                                               \
    HRESULT CGeoParameter::signature noexcept {                                                    \
        return E_NOTIMPL;                                                                          \
    }

PARAMETER_NOTIMPL(get_name(BSTR* /*out*/))
PARAMETER_NOTIMPL(put_name(BSTR /*value*/))
PARAMETER_NOTIMPL(get_Type(GeoDataTypeEnum* /*out*/))
PARAMETER_NOTIMPL(put_Type(GeoDataTypeEnum /*value*/))
PARAMETER_NOTIMPL(put_Direction(LONG /*value*/))
PARAMETER_NOTIMPL(get_Direction(LONG* /*out*/))
PARAMETER_NOTIMPL(put_Precision(BYTE /*value*/))
PARAMETER_NOTIMPL(get_Precision(BYTE* /*out*/))
PARAMETER_NOTIMPL(put_NumericScale(BYTE /*value*/))
PARAMETER_NOTIMPL(get_NumericScale(BYTE* /*out*/))
PARAMETER_NOTIMPL(put_Size(LONG /*value*/))
PARAMETER_NOTIMPL(get_Size(LONG* /*out*/))
PARAMETER_NOTIMPL(AppendChunk(VARIANT /*value*/))
PARAMETER_NOTIMPL(get_Attributes(LONG* /*out*/))
PARAMETER_NOTIMPL(put_Attributes(LONG /*value*/))

#undef PARAMETER_NOTIMPL

} // namespace geoquery
