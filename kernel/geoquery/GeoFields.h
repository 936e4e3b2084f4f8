#pragma once
// The field objects of a geo recordset: get_Fields hands the client a fresh CGeoFields
// collection with one CGeoField per column of the row, in the order of the recordset's column
// list.
//
// A field describes its column from the record's static column table (name, type, attributes,
// defined size, precision, numeric scale) and reads its value live from the recordset's current
// row, so the same object gives the next row's value after MoveNext. A column that names no
// field of the table has no descriptor: its descriptor getters fail, its value comes from the
// recordset like any other. A field holds a reference to its recordset for its whole life.
//
// CGeoField results: before Init (or without a descriptor for the descriptor getters) E_FAIL
// with "IGeoField::<op>: The field object is not initialized correctly" as error info with
// IID_IGeoField; put_Value, get_ActualSize and get_UnderlyingValue answer what the recordset
// answers (E_NOTIMPL); AppendChunk, GetChunk, DataFormat and the descriptor setters E_NOTIMPL.
// A null out pointer gives E_POINTER.
//
// CGeoFields::get_Item takes a position first (anything that converts to a number; an empty
// VARIANT is 0), then a name compared case-insensitively; E_INVALIDARG when nothing answers.
// Refresh, Append and Delete answer E_NOTIMPL.
//
// The collection takes no lock: its owner fills it before a client sees it. Values are read
// under the recordset's lock, so any thread may read a field.

#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/layers/GeoProperties.h"
#include "kernel/layers/GeoRecordBase.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

#include <cstdint>
#include <vector>

namespace geoquery {

class CGeoRecordset;

class CGeoField final : public ComObject<CGeoField, IGeoField, ISupportErrorInfo>,
                        public layers::CGeo {
public:
    CGeoField() = default;
    ~CGeoField() override = default;
    CGeoField(const CGeoField&) = delete;
    CGeoField& operator=(const CGeoField&) = delete;
    CGeoField(CGeoField&&) = delete;
    CGeoField& operator=(CGeoField&&) = delete;

    // Binds the field to its recordset (a new reference), its descriptor (borrowed from the
    // record's static table; null for a column that names no field) and its column index.
    bool Init(CGeoRecordset* recordset, const layers::GeoFieldDescriptor* descriptor,
              int32_t index);

    // _Geo
    HRESULT get_Properties(IGeoProperties** out) noexcept override;
    // IGeoField
    HRESULT get_ActualSize(LONG* out) noexcept override;
    HRESULT get_Attributes(LONG* out) noexcept override;
    HRESULT get_DefinedSize(LONG* out) noexcept override;
    HRESULT get_name(BSTR* out) noexcept override;
    HRESULT get_Type(GeoDataTypeEnum* out) noexcept override;
    HRESULT get_Value(VARIANT* out) noexcept override;
    HRESULT put_Value(VARIANT value) noexcept override;
    HRESULT get_Precision(BYTE* out) noexcept override;
    HRESULT get_NumericScale(BYTE* out) noexcept override;
    HRESULT AppendChunk(VARIANT data) noexcept override;
    HRESULT GetChunk(LONG length, VARIANT* out) noexcept override;
    HRESULT get_OriginalValue(VARIANT* out) noexcept override;
    HRESULT get_UnderlyingValue(VARIANT* out) noexcept override;
    HRESULT get_DataFormat(IUnknown** out) noexcept override;
    HRESULT putref_DataFormat(IUnknown* format) noexcept override;
    HRESULT put_Precision(BYTE value) noexcept override;
    HRESULT put_NumericScale(BYTE value) noexcept override;
    HRESULT put_Type(GeoDataTypeEnum value) noexcept override;
    HRESULT put_DefinedSize(LONG value) noexcept override;
    HRESULT put_Attributes(LONG value) noexcept override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override;
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;

private:
    // The descriptor when initialised with one, else null after reporting message.
    const layers::GeoFieldDescriptor* Described(const char16_t* message) const noexcept;
    // The recordset when initialised, else null after reporting message.
    CGeoRecordset* Bound(const char16_t* message) const noexcept;

    const layers::GeoFieldDescriptor* m_descriptor = nullptr;
    CGeoRecordset* m_recordset = nullptr; // kept alive by m_recordsetReference
    ComPtr<IGeoRecordset> m_recordsetReference;
    int32_t m_index = -1;
    bool m_bInitialised = false;
};

class CGeoFields final : public ComObject<CGeoFields, IGeoFields, ISupportErrorInfo> {
public:
    CGeoFields() = default;
    ~CGeoFields() override = default;
    CGeoFields(const CGeoFields&) = delete;
    CGeoFields& operator=(const CGeoFields&) = delete;
    CGeoFields(CGeoFields&&) = delete;
    CGeoFields& operator=(CGeoFields&&) = delete;

    // _GeoCollection
    HRESULT get_count(LONG* c) noexcept override;
    HRESULT get__NewEnum(IUnknown** out) noexcept override;
    HRESULT Refresh() noexcept override;
    // IGeoFields
    HRESULT get_Item(VARIANT index, IGeoField** out) noexcept override;
    HRESULT Append(BSTR name, GeoDataTypeEnum type, LONG definedSize,
                   LONG attributes) noexcept override;
    HRESULT Delete(VARIANT index) noexcept override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override;
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;

    // Appends the item with a reference of its own; E_POINTER for null, E_FAIL on a fault.
    HRESULT Add(IGeoField* item) noexcept;
    // E_FAIL outside 0..count-1.
    HRESULT RemoveAt(LONG index) noexcept;
    // E_INVALIDARG outside 0..count-1; else the item's QueryInterface.
    HRESULT GetAt(LONG index, REFIID riid, void** out) noexcept;

private:
    std::vector<ComPtr<IGeoField>> m_items;
};

} // namespace geoquery
