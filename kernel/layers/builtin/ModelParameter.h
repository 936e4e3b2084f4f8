#pragma once
// IGeoParameter of the town and street layer models: the value a client hands in (put_Value
// copies it; the connection hands it on to each recordset it makes) and the attributes, which
// are the model's own (Derived::GetParameterAttributes and PutParameterAttributes). The other
// members answer E_NOTIMPL, and the properties are the model's geo connection's. The value is
// set by the client before it runs a query; no lock.

#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/layers/GeoProperties.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"

namespace builtinlayers {

template <class Derived> class ModelParameterPart : public IGeoParameter {
public:
    HRESULT get_Properties(IGeoProperties** out) override { return Model().GetProperties(out); }
    HRESULT get_name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Value(VARIANT* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        VariantInit(out);
        return VariantCopy(out, &m_value.Get());
    }
    HRESULT put_Value(VARIANT value) override { return VariantCopy(&m_value.Get(), &value); }
    HRESULT get_Type(GeoDataTypeEnum*) override { return E_NOTIMPL; }
    HRESULT put_Type(GeoDataTypeEnum) override { return E_NOTIMPL; }
    HRESULT put_Direction(LONG) override { return E_NOTIMPL; }
    HRESULT get_Direction(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Precision(BYTE) override { return E_NOTIMPL; }
    HRESULT get_Precision(BYTE*) override { return E_NOTIMPL; }
    HRESULT put_NumericScale(BYTE) override { return E_NOTIMPL; }
    HRESULT get_NumericScale(BYTE*) override { return E_NOTIMPL; }
    HRESULT put_Size(LONG) override { return E_NOTIMPL; }
    HRESULT get_Size(LONG*) override { return E_NOTIMPL; }
    HRESULT AppendChunk(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Attributes(LONG* out) override { return Model().GetParameterAttributes(out); }
    HRESULT put_Attributes(LONG value) override { return Model().PutParameterAttributes(value); }
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        return layers::GeoGetTypeInfoCount(pctinfo);
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo != nullptr) {
            *ppTInfo = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    ModelParameterPart(const ModelParameterPart&) = delete;
    ModelParameterPart& operator=(const ModelParameterPart&) = delete;

protected:
    ModelParameterPart() noexcept = default;
    ~ModelParameterPart() = default;

private:
    OwnedVariant m_value;
    Derived& Model() noexcept { return static_cast<Derived&>(*this); }
};

} // namespace builtinlayers
