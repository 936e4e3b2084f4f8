#pragma once
// The late-bound values of the route options' dual interfaces (each served through
// DualInterface, platform/com/DualInterface.h).
//
// InvokeValue serves a property without arguments: a put takes the value as the named
// DISPID_PROPERTYPUT argument converted to the property's type, a get writes the value into
// the result. Any thread may call; the object's methods lock for themselves.

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

#include <type_traits>

namespace rtg {

template <class T> constexpr VARTYPE DispatchTypeOf() {
    if constexpr (std::is_same_v<T, SHORT>) {
        return VT_I2;
    } else if constexpr (std::is_same_v<T, DOUBLE>) {
        return VT_R8;
    } else {
        return VT_I4;
    }
}

// A property of type T (SHORT, LONG, DOUBLE) without arguments; getter and setter are called
// on self. VT_BOOL and VT_DATE properties pass their VARTYPE as vt.
template <class T, class Self>
HRESULT InvokeValue(Self& self, HRESULT (Self::*put)(T), HRESULT (Self::*get)(T*), WORD flags,
                    DISPPARAMS* params, VARIANT* result, UINT* argErr,
                    VARTYPE vt = DispatchTypeOf<T>()) {
    if (params == nullptr) {
        return E_INVALIDARG;
    }
    if ((flags & DISPATCH_PROPERTYPUT) != 0 && put != nullptr) {
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_PARAMNOTFOUND;
        }
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = VariantChangeType(&converted, &params->rgvarg[0], 0, vt);
        if (FAILED(hr)) {
            if (argErr != nullptr) {
                *argErr = 0;
            }
            return hr;
        }
        T value{};
        if constexpr (std::is_same_v<T, SHORT>) {
            value = vt == VT_BOOL ? converted.boolVal : converted.iVal;
        } else if constexpr (std::is_same_v<T, DOUBLE>) {
            value = vt == VT_DATE ? converted.date : converted.dblVal;
        } else {
            value = converted.lVal;
        }
        return (self.*put)(value);
    }
    if ((flags & DISPATCH_PROPERTYGET) != 0 && get != nullptr) {
        T value{};
        const HRESULT hr = (self.*get)(&value);
        if (SUCCEEDED(hr) && result != nullptr) {
            // The caller's result is replaced: its previous value is ours to release first.
            VariantClear(result);
            result->vt = vt;
            if constexpr (std::is_same_v<T, SHORT>) {
                (vt == VT_BOOL ? result->boolVal : result->iVal) = value;
            } else if constexpr (std::is_same_v<T, DOUBLE>) {
                (vt == VT_DATE ? result->date : result->dblVal) = value;
            } else {
                result->lVal = value;
            }
        }
        return hr;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// The value of a property put: the one named DISPID_PROPERTYPUT argument.
inline const VARIANT* PutArgument(const DISPPARAMS* params) {
    if (params == nullptr || params->cArgs != 1 || params->cNamedArgs != 1 ||
        params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return nullptr;
    }
    return &params->rgvarg[0];
}

// A 32-bit property whose accessors take an enumeration or a long: put converts the argument
// to VT_I4, get answers VT_I4.
template <class Put, class Get>
HRESULT InvokeLong(WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr, Put&& put,
                   Get&& get) {
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        const VARIANT* argument = PutArgument(params);
        if (argument == nullptr) {
            return DISP_E_PARAMNOTFOUND;
        }
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = VariantChangeType(&converted, argument, 0, VT_I4);
        if (FAILED(hr)) {
            if (argErr != nullptr) {
                *argErr = 0;
            }
            return hr;
        }
        return put(converted.lVal);
    }
    if ((flags & DISPATCH_PROPERTYGET) != 0) {
        int32_t value = 0;
        const HRESULT hr = get(&value);
        if (SUCCEEDED(hr) && result != nullptr) {
            // The caller's result is replaced: its previous value is ours to release first.
            VariantClear(result);
            result->vt = VT_I4;
            result->lVal = value;
        }
        return hr;
    }
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace rtg
