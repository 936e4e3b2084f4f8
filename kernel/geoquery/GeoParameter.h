#pragma once
// The value parameter a layer recordset inherits to answer IGeoParameter: one VARIANT that a
// client hands in (put_Value copies it) and the layer's predicates read back (get_Value copies
// it out; a failing copy answers its code). Every other method answers E_NOTIMPL. The deriving
// recordset supplies reference counting and QueryInterface. No lock: the value is set by the
// client before it opens the recordset.

#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/layers/GeoProperties.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"

namespace geoquery {

class CGeoParameter : public IGeoParameter, public layers::CGeo {
public:
    CGeoParameter() noexcept;
    ~CGeoParameter() override;
    CGeoParameter(const CGeoParameter&) = delete;
    CGeoParameter& operator=(const CGeoParameter&) = delete;
    CGeoParameter(CGeoParameter&&) = delete;
    CGeoParameter& operator=(CGeoParameter&&) = delete;

    HRESULT get_Properties(IGeoProperties** out) noexcept override;
    HRESULT get_Value(VARIANT* out) noexcept override;
    HRESULT put_Value(VARIANT value) noexcept override;

    HRESULT get_name(BSTR* out) noexcept override;
    HRESULT put_name(BSTR value) noexcept override;
    HRESULT get_Type(GeoDataTypeEnum* out) noexcept override;
    HRESULT put_Type(GeoDataTypeEnum value) noexcept override;
    HRESULT put_Direction(LONG value) noexcept override;
    HRESULT get_Direction(LONG* out) noexcept override;
    HRESULT put_Precision(BYTE value) noexcept override;
    HRESULT get_Precision(BYTE* out) noexcept override;
    HRESULT put_NumericScale(BYTE value) noexcept override;
    HRESULT get_NumericScale(BYTE* out) noexcept override;
    HRESULT put_Size(LONG value) noexcept override;
    HRESULT get_Size(LONG* out) noexcept override;
    HRESULT AppendChunk(VARIANT value) noexcept override;
    HRESULT get_Attributes(LONG* out) noexcept override;
    HRESULT put_Attributes(LONG value) noexcept override;

private:
    OwnedVariant m_value;
};

} // namespace geoquery
