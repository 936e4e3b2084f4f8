// The process-wide print colour mode and its component class.

#include "converter/PrintColorMode.h"

#include <atomic>

namespace converter {
namespace {

// Relaxed order is enough because no other data is published through this value; atomicity alone
// keeps a reader from seeing half a write.
std::atomic<LONG> g_mode{cmAutomatic};

// The name resolves to the get id only, which is why Invoke must also accept a put on that id.
const DispatchName kNames[] = {
    {u"PrintColorMode", kDispidGetPrintColorMode},
};

} // namespace

LONG CurrentPrintColorMode() noexcept {
    return g_mode.load(std::memory_order_relaxed);
}

// Storing and comparing with the old value is one atomic step. With the mode at 2, setting 2
// returns false and setting 1 returns true; of two threads that both change 2 to 1, just one gets
// true.
bool SetPrintColorMode(LONG mode) noexcept {
    return g_mode.exchange(mode, std::memory_order_relaxed) != mode;
}

// S_FALSE is still a success code, so FAILED() does not fire for an unchanged mode.
HRESULT CPrintColorMode::put_PrintColorMode(LONG newVal) noexcept {
    return SetPrintColorMode(newVal) ? S_OK : S_FALSE;
}

HRESULT CPrintColorMode::get_PrintColorMode(LONG* pVal) noexcept {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = CurrentPrintColorMode();
    return S_OK;
}

HRESULT CPrintColorMode::GetTypeInfoCount(UINT* pctinfo) noexcept {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    // A count of 0 agrees with GetTypeInfo, which has no type information to give.
    return S_OK;
}

HRESULT CPrintColorMode::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) noexcept {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CPrintColorMode::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                       DISPID* rgDispId) noexcept {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

HRESULT CPrintColorMode::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                                DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*,
                                UINT* puArgErr) noexcept {
    if (pDispParams == nullptr || FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    // The property's one name answers the get id; a put reaches it by either id.
    const bool put =
        (wFlags & DISPATCH_PROPERTYPUT) != 0 || dispIdMember == kDispidPutPrintColorMode;
    // Unknown ids are turned away before an argument is read or the mode is touched.
    if (dispIdMember != kDispidGetPrintColorMode && dispIdMember != kDispidPutPrintColorMode) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (put) {
        // The new value is the argument named DISPID_PROPERTYPUT, or the only one.
        if (pDispParams->cArgs == 0 || pDispParams->rgvarg == nullptr) {
            return DISP_E_PARAMNOTFOUND;
        }
        const bool named = pDispParams->cNamedArgs > 0 && pDispParams->rgdispidNamedArgs &&
                           pDispParams->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        // Positional arguments are stored last to first, so the first one sits at cArgs - 1, while
        // named ones lead the array. The chosen argument is wrapped as a lone positional one that
        // DispGetParam can fetch at position 0.
        DISPPARAMS single{named ? &pDispParams->rgvarg[0]
                                : &pDispParams->rgvarg[pDispParams->cArgs - 1],
                          nullptr, 1, 0};
        VARIANT value;
        VariantInit(&value);
        // Other types are converted to a LONG, so a VT_I2 of 1 sets mode 1. A value that cannot be
        // converted leaves the mode as it was.
        const HRESULT hr = DispGetParam(&single, 0, VT_I4, &value, puArgErr);
        if (FAILED(hr)) {
            return hr;
        }
        return put_PrintColorMode(value.lVal);
    }
    if (pVarResult == nullptr) {
        return E_INVALIDARG;
    }
    LONG mode = 0;
    get_PrintColorMode(&mode);
    // The result is initialised, not cleared, so whatever the caller's VARIANT held before is not
    // released.
    VariantInit(pVarResult);
    pVarResult->vt = VT_I4;
    pVarResult->lVal = mode;
    return S_OK;
}

} // namespace converter
