// The geo-object collection of the map control's search results.

#include "kernel/map/control/GeoObjects.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedVariant.h"

namespace {

// Keeps a set of object handles and shows it to hosts as a collection of identifiers. Add unpacks
// an identifier into the two halves of a handle and stores them; get_Item packs the halves it
// finds back into an identifier, and Remove uses the same index lookup to find the handle to drop.
// AddAll fills the collection from another handle set by way of Add. All of them work on
// m_handles, which stays null if its creation failed.
const com::ErrorSource kSource{IID_IGeoObjects, u"Cartavion5.Kernel.MapControl", E_FAIL};

} // namespace

CGeoObjects::CGeoObjects() {
    if (FAILED(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet2,
                                m_handles.PutVoid()))) {
        m_handles = nullptr;
    }
}

HRESULT CGeoObjects::get_count(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = 0;
    if (m_handles == nullptr) {
        return S_FALSE;
    }
    return m_handles->get_Count(out);
}

HRESULT CGeoObjects::get_Item(VARIANT index, VARIANT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kSource, [&] {
        LONG high = 0;
        ULONG low = 0;
        const HRESULT hr = HandleAt(m_handles.Get(), index, high, low);
        // S_FALSE also passes SUCCEEDED, so the test is for S_OK itself: an index outside the
        // collection must not produce an identifier from the zeros set above.
        if (hr == S_OK) {
            layers::MakeObjectIdentifier(high, low, out);
        }
        return hr;
    });
}

HRESULT CGeoObjects::get__NewEnum(IUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] { return EnumerateHandles(m_handles.Get(), out); });
}

HRESULT CGeoObjects::Add(VARIANT geoObject) {
    if (m_handles == nullptr) {
        return S_FALSE;
    }
    return com::Guarded(kSource, [&] {
        LONG high = 0;
        ULONG low = 0;
        if (!layers::ReadObjectIdentifier(geoObject, high, low)) {
            return E_INVALIDARG;
        }
        return m_handles->AddHandleEx(high, low);
    });
}

HRESULT CGeoObjects::Remove(VARIANT index) {
    if (m_handles == nullptr) {
        return S_FALSE;
    }
    return com::Guarded(kSource, [&] {
        LONG high = 0;
        ULONG low = 0;
        const HRESULT hr = HandleAt(m_handles.Get(), index, high, low);
        if (hr != S_OK) {
            return hr;
        }
        m_handles->DelHandleEx(high, low);
        return S_OK;
    });
}

HRESULT CGeoObjects::Clear() {
    if (m_handles == nullptr) {
        return S_FALSE;
    }
    return m_handles->Clear();
}

HRESULT CGeoObjects::AddAll(IHandleSet2* source) {
    if (source == nullptr) {
        return S_OK;
    }
    LONG count = 0;
    HRESULT hr = source->get_Count(&count);
    // Handle set positions start at 1, so a count of 3 reads 1, 2 and 3. The first failure ends
    // the loop, and handles added before it stay in.
    for (LONG pos = 1; SUCCEEDED(hr) && pos <= count; ++pos) {
        LONG high = 0;
        ULONG low = 0;
        hr = source->GetHandleEx(pos, &high, &low);
        if (SUCCEEDED(hr)) {
            OwnedVariant identifier;
            layers::MakeObjectIdentifier(high, low, &identifier.Get());
            hr = Add(identifier.Get());
        }
    }
    // An S_FALSE from Add, as given without a handle set, also ends as S_OK here.
    return FAILED(hr) ? hr : S_OK;
}
