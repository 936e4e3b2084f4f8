#include "platform/com/Dispatch.h"

namespace {

bool EqualNoCase(const char16_t* a, const char16_t* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (com::FoldCase(*a) != com::FoldCase(*b)) {
            return false;
        }
    }
    return *a == *b;
}

} // namespace

HRESULT DispatchGetIDsOfNames(std::span<const DispatchName> table, LPOLESTR* rgszNames, UINT cNames,
                              DISPID* rgDispId) noexcept {
    if (rgszNames == nullptr || rgDispId == nullptr || cNames == 0) {
        return E_INVALIDARG;
    }
    HRESULT hr = S_OK;
    rgDispId[0] = DISPID_UNKNOWN;
    if (rgszNames[0] != nullptr) {
        for (const DispatchName& entry : table) {
            // An entry without a name (a table sized past its entries) matches nothing.
            if (entry.name != nullptr && EqualNoCase(entry.name, rgszNames[0])) {
                rgDispId[0] = entry.id;
                break;
            }
        }
    }
    if (rgDispId[0] == DISPID_UNKNOWN) {
        hr = DISP_E_UNKNOWNNAME;
    }
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

const char16_t* DispatchNameOf(std::span<const DispatchName> table, DISPID id) noexcept {
    for (const DispatchName& entry : table) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return nullptr;
}

HRESULT DispGetParam(DISPPARAMS* params, UINT position, VARTYPE vt, VARIANT* result,
                     UINT* argErr) noexcept {
    if (params == nullptr || result == nullptr) {
        return E_INVALIDARG;
    }
    VariantInit(result);
    if (FAILED(CheckDispParams(*params))) {
        return E_INVALIDARG;
    }
    UINT index = params->cArgs; // not found
    for (UINT i = 0; i < params->cNamedArgs && params->rgdispidNamedArgs != nullptr; ++i) {
        if (params->rgdispidNamedArgs[i] == static_cast<DISPID>(position)) {
            index = i;
            break;
        }
    }
    if (index == params->cArgs) {
        const UINT positional = params->cArgs - params->cNamedArgs;
        if (position >= positional) {
            return DISP_E_PARAMNOTFOUND;
        }
        index = params->cArgs - 1 - position;
    }
    const HRESULT hr = VariantChangeType(result, &params->rgvarg[index], 0, vt);
    if (FAILED(hr) && argErr != nullptr) {
        *argErr = index;
    }
    return hr;
}

HRESULT CheckDispParams(const DISPPARAMS& params) noexcept {
    if (params.cNamedArgs > params.cArgs || (params.cArgs > 0 && params.rgvarg == nullptr) ||
        (params.cNamedArgs > 0 && params.rgdispidNamedArgs == nullptr)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT DispatchPutValue(DISPPARAMS& params, VARTYPE vt, VARIANT* result, UINT* argErr) noexcept {
    if (result == nullptr) {
        return E_INVALIDARG;
    }
    VariantInit(result);
    if (params.cArgs == 0) {
        return DISP_E_PARAMNOTFOUND;
    }
    if (params.rgvarg == nullptr || params.cNamedArgs > params.cArgs) {
        return E_INVALIDARG;
    }
    // The value is named DISPID_PROPERTYPUT; without names it is the last argument, rgvarg[0].
    UINT index = 0;
    for (UINT i = 0; i < params.cNamedArgs && params.rgdispidNamedArgs != nullptr; ++i) {
        if (params.rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
            index = i;
            break;
        }
    }
    const HRESULT hr = VariantChangeType(result, &params.rgvarg[index], 0, vt);
    if (FAILED(hr) && argErr != nullptr) {
        *argErr = index;
    }
    return hr;
}

VARIANT DispatchArgument(const DISPPARAMS& params, UINT position) noexcept {
    VARIANT value;
    VariantInit(&value);
    if (position >= params.cArgs || params.rgvarg == nullptr) {
        value.vt = VT_ERROR;
        value.scode = DISP_E_PARAMNOTFOUND;
        return value;
    }
    value = params.rgvarg[params.cArgs - 1 - position];
    if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal != nullptr) {
        value = *value.pvarVal;
    }
    return value;
}

HRESULT DispatchSetOutArgument(DISPPARAMS& params, UINT position, const VARIANT& value,
                               UINT* argErr) noexcept {
    if (FAILED(CheckDispParams(params))) {
        return E_INVALIDARG;
    }
    const UINT unnamed = params.cArgs - params.cNamedArgs;
    if (position >= unnamed) {
        return S_OK;
    }
    const UINT index = params.cArgs - 1 - position;
    VARIANT& arg = params.rgvarg[index];
    if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr) {
        VariantClear(arg.pvarVal);
        return VariantCopy(arg.pvarVal, &value);
    }
    const VARTYPE type = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
    if ((arg.vt & VT_BYREF) == 0 || arg.byref == nullptr ||
        (type != VT_I4 && type != VT_I2 && type != VT_R8 && type != VT_BOOL && type != VT_UI1 &&
         type != VT_BSTR && type != VT_UNKNOWN && type != VT_DISPATCH)) {
        if (argErr != nullptr) {
            *argErr = index;
        }
        return DISP_E_TYPEMISMATCH;
    }
    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        // An interface goes out with a reference of its own; the argument's earlier one is
        // given up.
        IUnknown* object = nullptr;
        if (value.vt == VT_DISPATCH || (type == VT_UNKNOWN && value.vt == VT_UNKNOWN)) {
            object = value.punkVal;
        } else if (value.vt == VT_UNKNOWN && value.punkVal != nullptr) {
            const HRESULT asked =
                value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
            if (FAILED(asked)) {
                if (argErr != nullptr) {
                    *argErr = index;
                }
                return DISP_E_TYPEMISMATCH;
            }
            object->Release(); // the reference is taken below
        } else if (value.vt != VT_EMPTY && value.vt != VT_NULL) {
            if (argErr != nullptr) {
                *argErr = index;
            }
            return DISP_E_TYPEMISMATCH;
        }
        if (object != nullptr) {
            object->AddRef();
        }
        if (*arg.ppunkVal != nullptr) {
            (*arg.ppunkVal)->Release();
        }
        *arg.ppunkVal = object;
        return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, &value, 0, type);
    if (FAILED(hr)) {
        if (argErr != nullptr) {
            *argErr = index;
        }
        return hr;
    }
    switch (type) {
    case VT_I4:
        *arg.plVal = converted.lVal;
        break;
    case VT_I2:
        *arg.piVal = converted.iVal;
        break;
    case VT_R8:
        *arg.pdblVal = converted.dblVal;
        break;
    case VT_UI1:
        *arg.pbVal = converted.bVal;
        break;
    case VT_BSTR:
        SysFreeString(*arg.pbstrVal);
        *arg.pbstrVal = converted.bstrVal; // the converted text is handed over
        break;
    default:
        *arg.pboolVal = converted.boolVal;
        break;
    }
    return S_OK;
}
