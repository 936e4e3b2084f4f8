#include "kernel/layers/GeoProperties.h"

#include "common/log/LogClient.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/VariantSnapshot.h"

#include <array>
#include <memory>
#include <new>
#include <utility>

namespace layers {
namespace {

constexpr const char* kKernelChannel = "CVN.KE";

constexpr auto kCollectionNames = std::to_array<DispatchName>(
    {{u"count", 1}, {u"_NewEnum", DISPID_NEWENUM}, {u"Refresh", 2}, {u"Item", DISPID_VALUE}});
constexpr auto kPropertyNames = std::to_array<DispatchName>(
    {{u"Value", DISPID_VALUE}, {u"name", 1}, {u"Type", 2}, {u"Attributes", 3}});

// A copy of text for an out parameter: the null BSTR for the empty text.
HRESULT CopyOut(const ExtBSTR& text, BSTR* out) noexcept {
    *out = nullptr;
    if (text.Length() == 0) {
        return S_OK;
    }
    *out = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT PropertyFailure(const char16_t* message) noexcept {
    kernel::ReportComError(ExtBSTR(message), IID_IGeoProperty);
    return E_FAIL;
}

// A key converted to vt with the default flags; false when it does not convert.
bool Converted(const VARIANT& key, VARTYPE vt, VARIANT& out) noexcept {
    VariantInit(&out);
    return SUCCEEDED(VariantChangeType(&out, &key, 0, vt));
}

} // namespace

HRESULT GeoGetTypeInfoCount(UINT* count) noexcept {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 1;
    return S_OK;
}

HRESULT GeoGetIDsOfNames(std::span<const DispatchName> names, LPOLESTR* rgszNames, UINT cNames,
                         DISPID* rgDispId) noexcept {
    return DispatchGetIDsOfNames(names, rgszNames, cNames, rgDispId);
}

// ---------------------------------------------------------------------------------------------
// CGeoProperty

CGeoProperty::CGeoProperty() noexcept = default;

CGeoProperty::~CGeoProperty() = default;

HRESULT CGeoProperty::get_Value(VARIANT* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (!m_bInitialised) {
        return PropertyFailure(
            u"IGeoProperty::get_Value: The property object is not initialized correctly");
    }
    if ((m_attributes & kGeoPropertyReadable) == 0) {
        return PropertyFailure(u"IGeoProperty::get_Value: Property must not be read");
    }
    VariantInit(out);
    return VariantCopy(out, &m_value.Get());
}

HRESULT CGeoProperty::put_Value(VARIANT value) noexcept {
    if (!m_bInitialised) {
        return PropertyFailure(
            u"IGeoProperty::put_Value: The property object is not initialized correctly");
    }
    if ((m_attributes & kGeoPropertyWritable) == 0) {
        return PropertyFailure(u"IGeoProperty::put_Value: Property must not be written");
    }
    return SetValue(value);
}

HRESULT CGeoProperty::get_name(BSTR* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (!m_bInitialised) {
        return PropertyFailure(
            u"IGeoProperty::get_Name: The property object is not initialized correctly");
    }
    return CopyOut(m_name, out);
}

HRESULT CGeoProperty::get_Type(GeoDataTypeEnum* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (!m_bInitialised) {
        return PropertyFailure(
            u"IGeoProperty::get_Type: The property object is not initialized correctly");
    }
    *out = m_type;
    return S_OK;
}

HRESULT CGeoProperty::get_Attributes(LONG* out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (!m_bInitialised) {
        return PropertyFailure(
            u"IGeoProperty::get_Attributes: The property object is not initialized correctly");
    }
    *out = m_attributes;
    return S_OK;
}

HRESULT CGeoProperty::put_Attributes(LONG /*value*/) noexcept {
    return E_NOTIMPL;
}

HRESULT CGeoProperty::InterfaceSupportsErrorInfo(REFIID riid) noexcept {
    return riid == IID_IGeoProperty ? S_OK : S_FALSE;
}

HRESULT CGeoProperty::GetTypeInfoCount(UINT* pctinfo) noexcept {
    return GeoGetTypeInfoCount(pctinfo);
}

HRESULT CGeoProperty::GetTypeInfo(UINT /*iTInfo*/, LCID /*lcid*/, ITypeInfo** ppTInfo) noexcept {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CGeoProperty::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames,
                                    LCID /*lcid*/, DISPID* rgDispId) noexcept {
    return GeoGetIDsOfNames(kPropertyNames, rgszNames, cNames, rgDispId);
}

HRESULT CGeoProperty::Invoke(DISPID /*dispIdMember*/, REFIID /*riid*/, LCID /*lcid*/,
                             WORD /*wFlags*/, DISPPARAMS* /*pDispParams*/, VARIANT* /*pVarResult*/,
                             EXCEPINFO* /*pExcepInfo*/, UINT* /*puArgErr*/) noexcept {
    return DISP_E_MEMBERNOTFOUND;
}

void CGeoProperty::Init(const ExtBSTR& name, GeoDataTypeEnum type, LONG attributes) {
    m_value = OwnedVariant();
    m_name = name;
    m_type = type;
    m_attributes = attributes;
    m_bInitialised = true;
}

HRESULT CGeoProperty::SetValue(const VARIANT& value) noexcept {
    // VariantCopy clears the destination first.
    return VariantCopy(&m_value.Get(), &value);
}

HRESULT CGeoProperty::GetValue(VARIANT* out) const noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    VariantInit(out);
    return VariantCopy(out, &m_value.Get());
}

// ---------------------------------------------------------------------------------------------
// CGeoProperties

CGeoProperties::CGeoProperties() noexcept = default;

CGeoProperties::~CGeoProperties() = default;

HRESULT CGeoProperties::get_count(LONG* c) noexcept {
    if (c == nullptr) {
        return E_FAIL;
    }
    *c = static_cast<LONG>(m_items.size());
    return S_OK;
}

HRESULT CGeoProperties::get__NewEnum(IUnknown** out) noexcept {
    if (out == nullptr) {
        return E_FAIL;
    }
    return layers::GeoNewDispatchEnum(m_items, out);
}

HRESULT CGeoProperties::Refresh() noexcept {
    return E_NOTIMPL;
}

HRESULT CGeoProperties::get_Item(VARIANT index, IGeoProperty** out) noexcept {
    if (out == nullptr) {
        return E_FAIL;
    }
    *out = nullptr;
    const LONG position = FindIndex(index);
    if (position < 0) {
        return E_INVALIDARG;
    }
    return ItemAs(position, IID_IGeoProperty, reinterpret_cast<void**>(out));
}

HRESULT CGeoProperties::InterfaceSupportsErrorInfo(REFIID riid) noexcept {
    return riid == IID_IGeoProperties ? S_OK : S_FALSE;
}

HRESULT CGeoProperties::GetTypeInfoCount(UINT* pctinfo) noexcept {
    return GeoGetTypeInfoCount(pctinfo);
}

HRESULT CGeoProperties::GetTypeInfo(UINT /*iTInfo*/, LCID /*lcid*/, ITypeInfo** ppTInfo) noexcept {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CGeoProperties::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames,
                                      LCID /*lcid*/, DISPID* rgDispId) noexcept {
    return GeoGetIDsOfNames(kCollectionNames, rgszNames, cNames, rgDispId);
}

HRESULT CGeoProperties::Invoke(DISPID /*dispIdMember*/, REFIID /*riid*/, LCID /*lcid*/,
                               WORD /*wFlags*/, DISPPARAMS* /*pDispParams*/,
                               VARIANT* /*pVarResult*/, EXCEPINFO* /*pExcepInfo*/,
                               UINT* /*puArgErr*/) noexcept {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CGeoProperties::Add(IDispatch* item) noexcept {
    return layers::GeoAddMember(m_items, item);
}

HRESULT CGeoProperties::Remove(LONG index) noexcept {
    return layers::GeoRemoveMember(m_items, index);
}

HRESULT CGeoProperties::ItemAs(LONG index, REFIID riid, void** out) noexcept {
    if (out == nullptr) {
        return E_FAIL;
    }
    *out = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) {
        return E_INVALIDARG;
    }
    return m_items[static_cast<size_t>(index)]->QueryInterface(riid, out);
}

LONG CGeoProperties::FindIndex(const VARIANT& key) noexcept {
    OwnedVariant converted;
    if (Converted(key, VT_I4, converted.Get())) {
        const LONG index = converted.Get().lVal;
        return index >= 0 && static_cast<size_t>(index) < m_items.size() ? index : -1;
    }
    if (!Converted(key, VT_BSTR, converted.Get())) {
        return -2;
    }
    const ExtBSTR name(converted.Get());
    for (size_t i = 0; i < m_items.size(); ++i) {
        ComPtr<IGeoProperty> property;
        if (FAILED(m_items[i]->QueryInterface(IID_IGeoProperty, property.PutVoid()))) {
            continue;
        }
        OwnedBstr itemName;
        if (SUCCEEDED(property->get_name(itemName.Out()))) {
            if (ExtBSTR(itemName.Get()) == name) {
                return static_cast<LONG>(i);
            }
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// CGeo

CGeo::CGeo() : m_properties(MakeComObject<CGeoProperties>()) {}

CGeo::~CGeo() = default;

HRESULT CGeo::GetProperties(IGeoProperties** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    return m_properties->QueryInterface(IID_IGeoProperties, reinterpret_cast<void**>(out));
}

bool CGeo::AddProperty(const ExtBSTR& name, GeoDataTypeEnum type, LONG attributes) noexcept {
    try {
        ComPtr<CGeoProperty> property = MakeComObject<CGeoProperty>();
        property->Init(name, type, attributes);
        (void)m_properties->Add(static_cast<IGeoProperty*>(property.Get()));
        return true;
    } catch (...) {
        return false;
    }
}

bool CGeo::SetPropertyValue(const ExtBSTR& name, const VARIANT& value) noexcept {
    try {
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_BSTR;
        key.bstrVal = name.Get();
        // The key borrows the name's text: it is not cleared.
        const LONG index = m_properties->FindIndex(key);
        if (index < 0) {
            return false;
        }
        ComPtr<IGeoProperty> property;
        if (FAILED(m_properties->ItemAs(index, IID_IGeoProperty, property.PutVoid()))) {
            return false;
        }
        return SUCCEEDED(static_cast<CGeoProperty*>(property.Get())->SetValue(value));
    } catch (...) {
        return false;
    }
}

bool CGeo::GeoClearProperties() noexcept {
    try {
        LONG count = 0;
        while (SUCCEEDED(m_properties->get_count(&count)) && count > 0) {
            if (FAILED(m_properties->Remove(0))) {
                break;
            }
        }
    } catch (...) {
        LogText(kKernelChannel, loglevel::Error,
                "In GeoClearProperties() ist ein Fehler aufgetreten");
    }
    return false;
}

} // namespace layers
