#pragma once
// The property collections of the recordset model. CGeo is the root of every geo object: it
// creates and holds the object's CGeoProperties collection (IGeoProperties), whose items are
// CGeoProperty objects (IGeoProperty): named, typed values with attribute bits that allow
// reading (kGeoPropertyReadable) and writing (kGeoPropertyWritable) through the interface.
//
// CGeoProperties::get_Item finds an item by FindIndex: a key that converts to a number (an
// empty variant gives 0, a text of digits its number) is an index, valid from 0 to count-1;
// any other text is a name, compared case-sensitively. A negative answer gives E_INVALIDARG.
// Collection operations give E_FAIL for a fault; Refresh E_NOTIMPL.
//
// CGeoProperty reports its failures as error info with IID_IGeoProperty: E_FAIL with
// "IGeoProperty::<op>: The property object is not initialized correctly" before Init,
// "IGeoProperty::put_Value: Property must not be written" without the write bit and
// "IGeoProperty::get_Value: Property must not be read" without the read bit. put_Attributes
// answers E_NOTIMPL. A null out pointer gives E_POINTER.
//
// The objects take no lock: the owner fills its collection before clients read it. Reference
// counts are atomic.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/VariantSnapshot.h"

#include <memory>
#include <utility>
#include <vector>

namespace layers {

// The IDispatch answers of the recordset model's dual interfaces: one type information each;
// names found in the class's table; late-bound calls are not served (DISP_E_MEMBERNOTFOUND).
HRESULT GeoGetTypeInfoCount(UINT* count) noexcept;
HRESULT GeoGetIDsOfNames(std::span<const DispatchName> names, LPOLESTR* rgszNames, UINT cNames,
                         DISPID* rgDispId) noexcept;

// Add and remove of such a collection's members: Add appends (E_POINTER for null, E_FAIL
// without memory); RemoveAt drops the member at index (E_FAIL outside 0..count-1).
template <class Item>
HRESULT GeoAddMember(std::vector<ComPtr<Item>>& members, Item* item) noexcept {
    if (item == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        members.emplace_back(item);
        return S_OK;
    });
}

template <class Item> HRESULT GeoRemoveMember(std::vector<ComPtr<Item>>& members, LONG index) {
    if (index < 0 || static_cast<size_t>(index) >= members.size()) {
        return E_FAIL;
    }
    members.erase(members.begin() + index);
    return S_OK;
}

// _NewEnum of a collection whose members are dispatch objects: a new enumerator in *out (not
// null) over a snapshot of the members, each a VT_DISPATCH variant holding its own reference.
// No memory gives E_OUTOFMEMORY and a null *out.
template <class Item>
HRESULT GeoNewDispatchEnum(const std::vector<ComPtr<Item>>& members, IUnknown** out) noexcept {
    *out = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        auto items = std::make_shared<VariantEnumerator::Items>(members.size());
        for (size_t i = 0; i < members.size(); ++i) {
            VARIANT& value = (*items)[i].Get();
            value.vt = VT_DISPATCH;
            value.pdispVal = ComPtr<IDispatch>(members[i]).Detach();
        }
        IEnumVARIANT* enumerator = nullptr;
        const HRESULT hr = VariantEnumerator::Create(std::move(items), &enumerator);
        *out = enumerator;
        return hr;
    });
}

class CGeoProperty final : public ComObject<CGeoProperty, IGeoProperty, ISupportErrorInfo> {
public:
    CGeoProperty() noexcept;
    ~CGeoProperty();
    CGeoProperty(const CGeoProperty&) = delete;
    CGeoProperty& operator=(const CGeoProperty&) = delete;

    HRESULT get_Value(VARIANT* out) noexcept override;
    HRESULT put_Value(VARIANT value) noexcept override;
    HRESULT get_name(BSTR* out) noexcept override;
    HRESULT get_Type(GeoDataTypeEnum* out) noexcept override;
    HRESULT get_Attributes(LONG* out) noexcept override;
    HRESULT put_Attributes(LONG value) noexcept override;

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override;

    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;

    // For the owner: clears the value, keeps name, type and attributes, marks it initialised.
    void Init(const ExtBSTR& name, GeoDataTypeEnum type, LONG attributes);
    // Copies in and out whatever the attributes; the copy's result.
    HRESULT SetValue(const VARIANT& value) noexcept;
    HRESULT GetValue(VARIANT* out) const noexcept;
    const ExtBSTR& Name() const noexcept { return m_name; }

private:
    OwnedVariant m_value;
    ExtBSTR m_name;
    GeoDataTypeEnum m_type = geoEmpty;
    LONG m_attributes = 0;
    bool m_bInitialised = false;
};

class CGeoProperties final : public ComObject<CGeoProperties, IGeoProperties, ISupportErrorInfo> {
public:
    CGeoProperties() noexcept;
    ~CGeoProperties();
    CGeoProperties(const CGeoProperties&) = delete;
    CGeoProperties& operator=(const CGeoProperties&) = delete;

    HRESULT get_count(LONG* c) noexcept override;
    HRESULT get__NewEnum(IUnknown** out) noexcept override;
    HRESULT Refresh() noexcept override;
    HRESULT get_Item(VARIANT index, IGeoProperty** out) noexcept override;

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override;

    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;

    // Appends item with a reference of its own; E_POINTER for null.
    HRESULT Add(IDispatch* item) noexcept;
    // E_FAIL outside 0..count-1.
    HRESULT Remove(LONG index) noexcept;
    // E_INVALIDARG outside 0..count-1; else the item's QueryInterface.
    HRESULT ItemAs(LONG index, REFIID riid, void** out) noexcept;
    // The index of key (see above): -1 when no item answers it, -2 for a key that is neither
    // a number nor a text.
    LONG FindIndex(const VARIANT& key) noexcept;

private:
    std::vector<ComPtr<IDispatch>> m_items;
};

// The root of the geo objects: the property collection and its owner's operations on it.
class CGeo {
public:
    // Throws std::bad_alloc when the collection cannot be made.
    CGeo();
    virtual ~CGeo();
    CGeo(const CGeo&) = delete;
    CGeo& operator=(const CGeo&) = delete;

    HRESULT GetProperties(IGeoProperties** out) noexcept;

    // Appends a new initialised property (a second of one name is appended too); false when it
    // cannot be made.
    bool AddProperty(const ExtBSTR& name, GeoDataTypeEnum type, LONG attributes) noexcept;
    // Copies value into the first property of that name; false when there is none.
    bool SetPropertyValue(const ExtBSTR& name, const VARIANT& value) noexcept;
    // Removes every property; a fault is logged. Always false.
    bool GeoClearProperties() noexcept;

protected:
    CGeoProperties& Properties() noexcept { return *m_properties; }

private:
    ComPtr<CGeoProperties> m_properties;
};

} // namespace layers
