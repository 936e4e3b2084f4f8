#pragma once
// Small helpers the map view's and the interactors' pages share.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/ComPtr.h"

namespace mappages {

// The object's interface `Interface`; null for a null object or one without it.
template <class Interface> ComPtr<Interface> QueryObject(IUnknown* object) {
    ComPtr<Interface> result;
    if (object == nullptr || FAILED(object->QueryInterface(Interface::kIid, result.PutVoid()))) {
        return {};
    }
    return result;
}

// Takes a text a getter answered (may be null: empty) and frees it.
ExtBSTR TakeText(BSTR text);

} // namespace mappages
