/*
 * Answers late-bound calls for the three language properties without a type library. Names are
 * turned into ids through one table, and Invoke checks the call, converts the put value and
 * forwards to the object's own virtual get_ and put_ members. Nothing is stored here, so the
 * result and the failure code of a valid call are those of the member.
 */
#include "common/component/LanguageIdDual.h"

#include "platform/com/ClassInfo.h"
#include "platform/com/OwnedVariant.h"

#include <array>

namespace {

constexpr std::array<DispatchName, 3> kLanguageIdNames{{
    {u"GuiLanguageID", dispidGuiLanguageID},
    {u"GeoLanguageID", dispidGeoLanguageID},
    {u"GeoLanguageIDs", dispidGeoLanguageIDs},
}};

// DISPATCH_PROPERTYPUTREF alone does not count as a put, so Invoke answers it with
// DISP_E_MEMBERNOTFOUND.
bool IsPut(WORD flags) {
    return (flags & DISPATCH_PROPERTYPUT) != 0;
}

bool IsGet(WORD flags) {
    return (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0;
}

void ReturnLong(VARIANT* result, LONG value) {
    if (result != nullptr) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = value;
    }
}

// The put value of a property: the argument named DISPID_PROPERTYPUT, else the last one.
const VARIANT* PutArgument(const DISPPARAMS& params) {
    // Named arguments stand at the front of rgvarg, so index i of rgdispidNamedArgs belongs to
    // rgvarg[i].
    for (UINT i = 0; i < params.cNamedArgs && params.rgdispidNamedArgs != nullptr; ++i) {
        if (params.rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
            return &params.rgvarg[i];
        }
    }
    // Arguments are passed in reverse order, so element 0 is the last one. Invoke has already
    // checked that there is exactly one argument.
    return &params.rgvarg[0];
}

} // namespace

HRESULT LanguageIdDual::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 1;
    return S_OK;
}

HRESULT LanguageIdDual::GetTypeInfo(UINT iTInfo, LCID /*lcid*/, ITypeInfo** ppTInfo) {
    // The count above announces one description: as for every dual interface, it is the one
    // the platform makes.
    return com::DualTypeInfo(static_cast<ILanguageID*>(this), IID_ILanguageID, iTInfo, ppTInfo);
}

HRESULT LanguageIdDual::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames,
                                      LCID /*lcid*/, DISPID* rgDispId) {
    return DispatchGetIDsOfNames(kLanguageIdNames, rgszNames, cNames, rgDispId);
}

HRESULT LanguageIdDual::Invoke(DISPID dispIdMember, REFIID riid, LCID /*lcid*/, WORD wFlags,
                               DISPPARAMS* pDispParams, VARIANT* pVarResult,
                               EXCEPINFO* /*pExcepInfo*/, UINT* puArgErr) {
    if (riid != GUID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (pDispParams == nullptr || FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    DISPPARAMS& params = *pDispParams;
    if (dispIdMember != dispidGuiLanguageID && dispIdMember != dispidGeoLanguageID &&
        dispIdMember != dispidGeoLanguageIDs) {
        return DISP_E_MEMBERNOTFOUND;
    }

    // The put test comes first: a call that carries both put and get flags is handled as a put.
    if (IsPut(wFlags)) {
        if (params.cArgs != 1) {
            return params.cArgs == 0 ? DISP_E_PARAMNOTFOUND : DISP_E_BADPARAMCOUNT;
        }
        if (dispIdMember == dispidGeoLanguageIDs) {
            OwnedVariant value;
            // VariantCopyInd looks through a by-reference value, so the member receives the value
            // itself and not a pointer into the caller's storage.
            const HRESULT copied = VariantCopyInd(&value.Get(), PutArgument(params));
            return FAILED(copied) ? copied : put_GeoLanguageIDs(value.Get());
        }
        OwnedVariant value;
        const HRESULT converted = DispatchPutValue(params, VT_I4, &value.Get(), puArgErr);
        if (FAILED(converted)) {
            return converted;
        }
        return dispIdMember == dispidGuiLanguageID ? put_GuiLanguageID(value.Get().lVal)
                                                   : put_GeoLanguageID(value.Get().lVal);
    }
    if (!IsGet(wFlags)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params.cArgs != 0) {
        return DISP_E_BADPARAMCOUNT;
    }
    if (dispIdMember == dispidGeoLanguageIDs) {
        // The list is fetched into a local, so a failing member leaves pVarResult untouched and a
        // caller that passes null for the result still gets the member's status.
        OwnedVariant value;
        const HRESULT hr = get_GeoLanguageIDs(&value.Get());
        if (SUCCEEDED(hr) && pVarResult != nullptr) {
            *pVarResult = value.Release();
        }
        return hr;
    }
    LONG value = 0;
    const HRESULT hr =
        dispIdMember == dispidGuiLanguageID ? get_GuiLanguageID(&value) : get_GeoLanguageID(&value);
    if (SUCCEEDED(hr)) {
        ReturnLong(pVarResult, value);
    }
    return hr;
}
