#pragma once
// Type information of a component class for IProvideClassInfo, and of its dual interfaces for
// IDispatch::GetTypeInfo, made from what the class's
// registration and its code know rather than from a type library: ITypeInfo with the standard
// member order, describing the class (TKIND_COCLASS: its class id, its name and description,
// its interfaces in order with their flags) and each of those interfaces (TKIND_DISPATCH: its
// interface id and name). Hosts read it to find the class's default and default source
// interfaces: GetTypeAttr, GetImplTypeFlags, GetRefTypeOfImplType, GetRefTypeInfo,
// GetDocumentation; CreateInstance of the class's type information creates the class. It knows
// no members: the member methods (GetFuncDesc, GetNames, Invoke, ...) answer E_NOTIMPL or
// TYPE_E_ELEMENTNOTFOUND, as a type without members does.
//
// Any thread; the objects are immutable.

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr IID IID_ITypeInfo = MakeGuid("00020401-0000-0000-C000-000000000046");

inline constexpr MEMBERID MEMBERID_NIL = -1;
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802B);

enum TYPEKIND : int32_t {
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
    TKIND_MAX
};

enum INVOKEKIND : int32_t {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
};

// The flags of an implemented interface (GetImplTypeFlags).
inline constexpr int32_t IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr int32_t IMPLTYPEFLAG_FSOURCE = 0x2;
// The flags of a class (TYPEATTR::wTypeFlags).
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
inline constexpr WORD TYPEFLAG_FCONTROL = 0x20;

using HREFTYPE = DWORD;

struct TYPEDESC {
    union {
        TYPEDESC* lptdesc;
        void* lpadesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt;
};

struct IDLDESC {
    uintptr_t dwReserved;
    USHORT wIDLFlags;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
};

// Opaque arguments of members that a type without members does not serve.
class ITypeComp;
class ITypeLib;
struct FUNCDESC;
struct VARDESC;

class ITypeInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITypeInfo;
    using Base = IUnknown;

    virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual HRESULT GetTypeComp(ITypeComp** ppTComp) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;
    virtual HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName,
                                BSTR* pBstrName, WORD* pwOrdinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT AddressOfMember(MEMBERID memid, INVOKEKIND invKind, void** ppv) = 0;
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) = 0;
    virtual HRESULT GetMops(MEMBERID memid, BSTR* pBstrMops) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
    virtual void ReleaseVarDesc(VARDESC* pVarDesc) = 0;

protected:
    ~ITypeInfo() = default;
};

inline constexpr IID IID_IProvideClassInfo = MakeGuid("B196B283-BAB4-101A-B69C-00AA00341D07");

// The type information of the class of an object (a class description from CreateClassTypeInfo).
class IProvideClassInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IProvideClassInfo;
    using Base = IUnknown;

    virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;

protected:
    ~IProvideClassInfo() = default;
};

namespace com {

// One interface a class implements, in the class's order.
struct ClassInterface {
    IID iid;
    std::u16string name;
    int32_t flags = 0; // IMPLTYPEFLAG_...
};

// What the class's type information tells.
struct ClassDescription {
    CLSID clsid;
    std::u16string name;
    // The class's description; empty: its registered program id, when it has one.
    std::u16string description;
    std::vector<ClassInterface> interfaces;
    WORD typeFlags = TYPEFLAG_FCANCREATE;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
};

// A new type information object of the class (one reference, handed to the caller).
HRESULT CreateClassTypeInfo(const ClassDescription& description, ITypeInfo** ppTI) noexcept;

// What IDispatch::GetTypeInfo of a dual interface iid of object hands out (one reference, to
// the caller): the type information of that interface as the object's class information
// names it (IProvideClassInfo), and otherwise the interface with its identifier alone and no
// name. Either describes the interface (TKIND_DISPATCH) without its members. DISP_E_BADINDEX
// for an index other than 0, E_POINTER for a null ppTI.
HRESULT DualTypeInfo(IUnknown* object, const IID& iid, UINT index, ITypeInfo** ppTI) noexcept;

} // namespace com
