#pragma once
// The kernel's object enumerator: a list of object references that a producer fills through
// IEnumConfig::Insert and a consumer walks through IEnumUnknown. Objects come out exactly as
// they went in (no QueryInterface), each with one added reference, in insertion order.
//
// Next hands out at most what is left after the cursor (S_FALSE when fewer than asked); Skip
// that would reach or pass the end answers E_INVALIDARG and leaves the cursor; Clone copies the
// list into a new enumerator whose cursor is 0. Inserting while walking appends behind the
// cursor. Destroying the enumerator releases every listed object.
//
// Threads: apartment-threaded; one enumerator is used by one thread at a time.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/EnumUnknown.h"

#include <vector>

class CEnumUnknown : public ComObject<CEnumUnknown, IEnumConfig, IEnumUnknown> {
public:
    // Created through its class, it may be part of an outer object.
    static constexpr bool kAggregatable = true;

    CEnumUnknown() = default;
    ~CEnumUnknown() override = default;

    // IEnumConfig; E_INVALIDARG for a null object.
    HRESULT Insert(IUnknown* unk) override;

    // IEnumUnknown
    HRESULT Next(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) override;
    HRESULT Skip(ULONG celt) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumUnknown** ppenum) override;

    // The creator for the class's factory.
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

private:
    std::vector<ComPtr<IUnknown>> m_objects;
    size_t m_cursor = 0;
};

// A snapshot of objects handed out as an IEnumUnknown: an EnumUnknown created through its
// registered class in process, filled in order (Range holds ComPtr<I>). The creation failure is
// returned unchanged.
template <class Range> HRESULT MakeEnumSnapshot(const Range& objects, IEnumUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    ComPtr<IEnumConfig> config;
    HRESULT hr = CoCreateInstance(CLSID_EnumUnknown, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumConfig,
                                  config.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    for (const auto& object : objects) {
        hr = config->Insert(object.Get());
        if (FAILED(hr)) {
            return hr;
        }
    }
    return config->QueryInterface(IID_IEnumUnknown, reinterpret_cast<void**>(out));
}
