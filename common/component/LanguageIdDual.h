#pragma once
// LanguageIdDual: ILanguageID with its IDispatch half, for every class that serves it. A class
// lists LanguageIdDual where it would list ILanguageID and implements the six members; late-
// bound calls reach those members through the object's own vtable, so an override of a
// member (a presenter's or a forwarding object's) answers both ways alike.
//
//   GetTypeInfoCount answers 1, GetTypeInfo(0) the interface's description as the platform
//   makes it (com::DualTypeInfo: the interface, named as the object's class information
//   names it, without members). GetIDsOfNames knows "GuiLanguageID" (1), "GeoLanguageID" (2) and
//   "GeoLanguageIDs" (3), without regard to case; any other name is DISP_E_UNKNOWNNAME.
//   Invoke: a property get (DISPATCH_PROPERTYGET, or DISPATCH_METHOD, as script hosts call
//   one) takes no arguments (DISP_E_BADPARAMCOUNT otherwise) and answers the member's value
//   (VT_I4, or the VARIANT that get_GeoLanguageIDs hands out); a put converts its value to
//   VT_I4 for the two language ids (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW, *puArgErr naming
//   the argument, when it cannot be) and passes any VARIANT, by-reference values looked
//   through, to put_GeoLanguageIDs. The member's own result is the result; an unknown id or
//   another kind of call is DISP_E_MEMBERNOTFOUND, an riid other than GUID_NULL
//   DISP_E_UNKNOWNINTERFACE.

#include "interfaces/map/LanguageId.h"

class LanguageIdDual : public ILanguageID {
public:
    using Base = ILanguageID;
    static constexpr const IID& kIid = IID_ILanguageID;

    HRESULT GetTypeInfoCount(UINT* pctinfo) final;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) final;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) final;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) final;

protected:
    LanguageIdDual() = default;
    ~LanguageIdDual() = default;
};
