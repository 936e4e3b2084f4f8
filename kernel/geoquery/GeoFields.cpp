#include "kernel/geoquery/GeoFields.h"

#include "common/bstr/ExtBSTR.h"
#include "kernel/geoquery/GeoRecordset.h"
#include "kernel/layers/KernelError.h"
#include "platform/base/CaseFold.h"
#include "platform/com/Dispatch.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/VariantSnapshot.h"

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace geoquery {

namespace {

constexpr std::array<DispatchName, 4> kCollectionNames = {
    {{u"count", 1}, {u"_NewEnum", DISPID_NEWENUM}, {u"Refresh", 2}, {u"Item", DISPID_VALUE}}};
constexpr std::array<DispatchName, 6> kFieldNames = {{{u"Value", DISPID_VALUE},
                                                      {u"name", 1},
                                                      {u"Type", 2},
                                                      {u"DefinedSize", 3},
                                                      {u"ActualSize", 4},
                                                      {u"Attributes", 5}}};

HRESULT NoTypeInfo(ITypeInfo** ppTInfo) noexcept {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

// The descriptor's name up to its terminator or the end of its array.
std::string_view NameOf(const layers::GeoFieldDescriptor& descriptor) noexcept {
    return {descriptor.name, strnlen(descriptor.name, layers::GeoFieldDescriptor::kNameSize)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CGeoField

bool CGeoField::Init(CGeoRecordset* recordset, const layers::GeoFieldDescriptor* descriptor,
                     int32_t index) {
    m_recordsetReference = recordset;
    m_recordset = recordset;
    m_descriptor = descriptor;
    m_index = index;
    m_bInitialised = true;
    return true;
}

const layers::GeoFieldDescriptor* CGeoField::Described(const char16_t* message) const noexcept {
    if (!m_bInitialised || m_descriptor == nullptr) {
        kernel::ReportComError(ExtBSTR(message), IID_IGeoField);
        return nullptr;
    }
    return m_descriptor;
}

CGeoRecordset* CGeoField::Bound(const char16_t* message) const noexcept {
    if (!m_bInitialised || m_recordset == nullptr) {
        kernel::ReportComError(ExtBSTR(message), IID_IGeoField);
        return nullptr;
    }
    return m_recordset;
}

HRESULT CGeoField::get_Properties(IGeoProperties** out) noexcept {
    return GetProperties(out);
}

HRESULT CGeoField::get_ActualSize(LONG* out) noexcept {
    CGeoRecordset* recordset =
        Bound(u"IGeoField::get_ActualSize: The field object is not initialized correctly");
    return recordset == nullptr ? E_FAIL : recordset->RecordGetActualSize(m_index, out);
}

HRESULT CGeoField::get_Value(VARIANT* out) noexcept {
    CGeoRecordset* recordset =
        Bound(u"IGeoField::get_Value: The field object is not initialized correctly");
    return recordset == nullptr ? E_FAIL : recordset->RecordGetValue(m_index, out);
}

HRESULT CGeoField::put_Value(VARIANT value) noexcept {
    CGeoRecordset* recordset =
        Bound(u"IGeoField::put_Value: The field object is not initialized correctly");
    return recordset == nullptr ? E_FAIL : recordset->RecordPutValue(m_index, value);
}

HRESULT CGeoField::get_OriginalValue(VARIANT* out) noexcept {
    CGeoRecordset* recordset =
        Bound(u"IGeoField::get_OriginalValue: The field object is not initialized correctly");
    return recordset == nullptr ? E_FAIL : recordset->RecordGetOriginalValue(m_index, out);
}

HRESULT CGeoField::get_UnderlyingValue(VARIANT* out) noexcept {
    CGeoRecordset* recordset =
        Bound(u"IGeoField::get_UnderlyingValue: The field object is not initialized correctly");
    return recordset == nullptr ? E_FAIL : recordset->RecordGetUnderlyingValue(m_index, out);
}

HRESULT CGeoField::get_Type(GeoDataTypeEnum* out) noexcept {
    const auto* descriptor =
        Described(u"IGeoField::get_Type: The field object is not initialized correctly");
    if (descriptor == nullptr) {
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = static_cast<GeoDataTypeEnum>(descriptor->type);
    return S_OK;
}

HRESULT CGeoField::get_Attributes(LONG* out) noexcept {
    const auto* descriptor =
        Described(u"IGeoField::get_Attributes: The field object is not initialized correctly");
    if (descriptor == nullptr) {
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = descriptor->attributes;
    return S_OK;
}

HRESULT CGeoField::get_DefinedSize(LONG* out) noexcept {
    const auto* descriptor =
        Described(u"IGeoField::get_DefinedSize: The field object is not initialized correctly");
    if (descriptor == nullptr) {
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = descriptor->definedSize;
    return S_OK;
}

HRESULT CGeoField::get_name(BSTR* out) noexcept {
    const auto* descriptor =
        Described(u"IGeoField::get_Name: The field object is not initialized correctly");
    if (descriptor == nullptr) {
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        const ExtBSTR name(std::string(NameOf(*descriptor)).c_str());
        // The caller's text from here on.
        *out = SysAllocStringLen(name.Get(), static_cast<UINT>(name.Length()));
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    });
}

HRESULT CGeoField::get_Precision(BYTE* out) noexcept {
    const auto* descriptor =
        Described(u"IGeoField::get_Precision: The field object is not initialized correctly");
    if (descriptor == nullptr) {
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = descriptor->precision;
    return S_OK;
}

HRESULT CGeoField::get_NumericScale(BYTE* out) noexcept {
    const auto* descriptor =
        Described(u"IGeoField::get_NumericScale: The field object is not initialized correctly");
    if (descriptor == nullptr) {
        return E_FAIL;
    }
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = descriptor->numericScale;
    return S_OK;
}

HRESULT CGeoField::AppendChunk(VARIANT /*data*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::GetChunk(LONG /*length*/, VARIANT* /*out*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::get_DataFormat(IUnknown** /*out*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::putref_DataFormat(IUnknown* /*format*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::put_Precision(BYTE /*value*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::put_NumericScale(BYTE /*value*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::put_Type(GeoDataTypeEnum /*value*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::put_DefinedSize(LONG /*value*/) noexcept {
    return E_NOTIMPL;
}
HRESULT CGeoField::put_Attributes(LONG /*value*/) noexcept {
    return E_NOTIMPL;
}

HRESULT CGeoField::InterfaceSupportsErrorInfo(REFIID riid) noexcept {
    return riid == IID_IGeoField ? S_OK : S_FALSE;
}

HRESULT CGeoField::GetTypeInfoCount(UINT* pctinfo) noexcept {
    return layers::GeoGetTypeInfoCount(pctinfo);
}

HRESULT CGeoField::GetTypeInfo(UINT /*iTInfo*/, LCID /*lcid*/, ITypeInfo** ppTInfo) noexcept {
    return NoTypeInfo(ppTInfo);
}

HRESULT CGeoField::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames, LCID /*lcid*/,
                                 DISPID* rgDispId) noexcept {
    return layers::GeoGetIDsOfNames(kFieldNames, rgszNames, cNames, rgDispId);
}

HRESULT CGeoField::Invoke(DISPID /*dispIdMember*/, REFIID /*riid*/, LCID /*lcid*/, WORD /*wFlags*/,
                          DISPPARAMS* /*pDispParams*/, VARIANT* /*pVarResult*/,
                          EXCEPINFO* /*pExcepInfo*/, UINT* /*puArgErr*/) noexcept {
    return DISP_E_MEMBERNOTFOUND;
}

// ---------------------------------------------------------------------------------------------
// CGeoFields

HRESULT CGeoFields::get_count(LONG* c) noexcept {
    if (c == nullptr) {
        return E_FAIL;
    }
    *c = static_cast<LONG>(m_items.size());
    return S_OK;
}

HRESULT CGeoFields::get__NewEnum(IUnknown** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    return layers::GeoNewDispatchEnum(m_items, out);
}

HRESULT CGeoFields::Refresh() noexcept {
    return E_NOTIMPL;
}

HRESULT CGeoFields::get_Item(VARIANT index, IGeoField** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&]() -> HRESULT {
        OwnedVariant converted;
        if (SUCCEEDED(VariantChangeType(&converted.Get(), &index, 0, VT_I4))) {
            return GetAt(converted.Get().lVal, IID_IGeoField, reinterpret_cast<void**>(out));
        }
        if (FAILED(VariantChangeType(&converted.Get(), &index, 0, VT_BSTR))) {
            return E_INVALIDARG;
        }
        const std::u16string_view wantedText = com::BstrView(converted.Get().bstrVal);
        for (const ComPtr<IGeoField>& item : m_items) {
            OwnedBstr name;
            if (FAILED(item->get_name(name.Out()))) {
                continue;
            }
            if (platform::base::EqualsNoCase(name.View(), wantedText)) {
                return item->QueryInterface(IID_IGeoField, reinterpret_cast<void**>(out));
            }
        }
        return E_INVALIDARG;
    });
}

HRESULT CGeoFields::Append(BSTR /*name*/, GeoDataTypeEnum /*type*/, LONG /*definedSize*/,
                           LONG /*attributes*/) noexcept {
    return E_NOTIMPL;
}

HRESULT CGeoFields::Delete(VARIANT /*index*/) noexcept {
    return E_NOTIMPL;
}

HRESULT CGeoFields::InterfaceSupportsErrorInfo(REFIID riid) noexcept {
    return riid == IID_IGeoFields ? S_OK : S_FALSE;
}

HRESULT CGeoFields::GetTypeInfoCount(UINT* pctinfo) noexcept {
    return layers::GeoGetTypeInfoCount(pctinfo);
}

HRESULT CGeoFields::GetTypeInfo(UINT /*iTInfo*/, LCID /*lcid*/, ITypeInfo** ppTInfo) noexcept {
    return NoTypeInfo(ppTInfo);
}

HRESULT CGeoFields::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames, LCID /*lcid*/,
                                  DISPID* rgDispId) noexcept {
    return layers::GeoGetIDsOfNames(kCollectionNames, rgszNames, cNames, rgDispId);
}

HRESULT CGeoFields::Invoke(DISPID /*dispIdMember*/, REFIID /*riid*/, LCID /*lcid*/, WORD /*wFlags*/,
                           DISPPARAMS* /*pDispParams*/, VARIANT* /*pVarResult*/,
                           EXCEPINFO* /*pExcepInfo*/, UINT* /*puArgErr*/) noexcept {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CGeoFields::Add(IGeoField* item) noexcept {
    return layers::GeoAddMember(m_items, item);
}

HRESULT CGeoFields::RemoveAt(LONG index) noexcept {
    return layers::GeoRemoveMember(m_items, index);
}

HRESULT CGeoFields::GetAt(LONG index, REFIID riid, void** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) {
        return E_INVALIDARG;
    }
    return m_items[static_cast<size_t>(index)]->QueryInterface(riid, out);
}

} // namespace geoquery
