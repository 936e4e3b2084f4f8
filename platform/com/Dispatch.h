#pragma once
// IDispatch: late-bound calls by member id (DISPID), through which hosts call dual interfaces
// and connection points call event sinks. Arguments travel in DISPPARAMS in reverse order:
// rgvarg[0] is the last argument of the call.

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <span>

using DISPID = LONG;
using MEMBERID = DISPID;

struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Type information is not offered here (there are no type libraries): GetTypeInfoCount
// answers 0 and GetTypeInfo E_NOTIMPL; the interface itself stays opaque.
class ITypeInfo;

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr DISPID DISPID_EVALUATE = -5;

inline constexpr IID IID_IDispatch = MakeGuid("00020400-0000-0000-C000-000000000046");

class IDispatch : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IDispatch;
    using Base = IUnknown;

    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                           UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};

using LPDISPATCH = IDispatch*;

// One member of a dual interface: its name (compared without regard to case) and its id.
struct DispatchName {
    const char16_t* name;
    DISPID id;
};

// Whether the arguments a caller passed to Invoke are well formed: no more named arguments than
// arguments, an argument array when there are arguments and a name array when there are named
// ones. E_INVALIDARG when not, else S_OK. Every Invoke checks this before it reads an argument,
// since the positional count (cArgs - cNamedArgs) and the arrays' extents come from the caller.
HRESULT CheckDispParams(const DISPPARAMS& params) noexcept;

// GetIDsOfNames from a table: rgDispId[0] is the member's id; the further names (argument
// names) are not known and get DISPID_UNKNOWN. DISP_E_UNKNOWNNAME when any name is unknown,
// E_INVALIDARG for null arrays or cNames 0.
HRESULT DispatchGetIDsOfNames(std::span<const DispatchName> table, LPOLESTR* rgszNames, UINT cNames,
                              DISPID* rgDispId) noexcept;

// The name of a member id in the table; null when it has none.
const char16_t* DispatchNameOf(std::span<const DispatchName> table, DISPID id) noexcept;

// The argument at position (0 = first argument of the method; a named argument whose id equals
// position takes precedence) converted to vt into *result (uninitialised on entry, owned by the
// caller afterwards). DISP_E_PARAMNOTFOUND when absent, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW
// when it cannot be converted (*argErr then names the argument's index in rgvarg);
// E_INVALIDARG for malformed arguments (CheckDispParams).
HRESULT DispGetParam(DISPPARAMS* params, UINT position, VARTYPE vt, VARIANT* result,
                     UINT* argErr) noexcept;

// The value of a property put (the argument named DISPID_PROPERTYPUT, or else the last one,
// rgvarg[0]) converted to vt into *result (uninitialised on entry, owned by the caller
// afterwards). DISP_E_PARAMNOTFOUND without arguments; conversion failures as DispGetParam.
HRESULT DispatchPutValue(DISPPARAMS& params, VARTYPE vt, VARIANT* result, UINT* argErr) noexcept;

// The argument at position (0 = first argument; positional arguments only) as the caller
// passed it, a by-reference variant looked through: a bitwise copy the caller must not clear.
// A missing argument reads as VT_ERROR with DISP_E_PARAMNOTFOUND, as an omitted optional
// argument does.
VARIANT DispatchArgument(const DISPPARAMS& params, UINT position) noexcept;

// Writes an out argument at position (0 = first argument; positional arguments only): a
// VT_BYREF | VT_VARIANT argument receives a copy of value, a VT_BYREF | VT_I4, VT_I2, VT_R8,
// VT_BOOL, VT_UI1 or VT_BSTR argument value converted to its type (the text it held is freed),
// a VT_BYREF | VT_UNKNOWN or VT_DISPATCH argument the interface value holds (an empty value
// gives null), with a reference of its own, the one it held released. An argument the caller left
// out is not written (S_OK); any other kind of argument gives DISP_E_TYPEMISMATCH (*argErr names
// it), a value that does not convert the conversion's error; malformed arguments
// (CheckDispParams) E_INVALIDARG.
HRESULT DispatchSetOutArgument(DISPPARAMS& params, UINT position, const VARIANT& value,
                               UINT* argErr) noexcept;
