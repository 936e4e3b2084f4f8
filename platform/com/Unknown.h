#pragma once
// The root interface of every component object. Interfaces are abstract classes whose virtual
// functions are exactly the documented methods in their documented order; their destructors
// are protected and non-virtual so that the table of functions holds nothing else. Objects are
// freed through Release, never through delete on an interface.
//
// Every interface class names its identifier as kIid; uuidof<I>() reads it.

#include "platform/com/Guid.h"

inline constexpr IID IID_IUnknown = MakeGuid("00000000-0000-0000-C000-000000000046");

class IUnknown {
public:
    static constexpr const IID& kIid = IID_IUnknown;

    // The interface riid of the same object in *ppv with a reference added, or E_NOINTERFACE
    // with *ppv null. Asked for IUnknown, every interface of one object gives the same pointer.
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

using LPUNKNOWN = IUnknown*;

template <class I> constexpr const IID& uuidof() {
    return I::kIid;
}
