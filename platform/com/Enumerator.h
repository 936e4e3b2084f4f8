#pragma once
// A generic enumerator over a snapshot of items, for the IEnumXXX interfaces (Next, Skip,
// Reset, Clone). Policy says what the interface hands out:
//
//   struct Policy {
//       using Stored = ...;                              // what the snapshot keeps
//       using Out = ...;                                 // the element type of Next
//       static HRESULT Copy(Out& out, const Stored& in); // a copy the caller owns
//       static void Free(Out& out);                      // undoes Copy (on a failed Next)
//   };
//
// Clones share the snapshot and start at the clone's position. An enumerator is used by one
// thread at a time.

#include "platform/com/ComObject.h"

#include <memory>
#include <vector>

template <class EnumInterface, class Policy>
class Enumerator final : public ComObject<Enumerator<EnumInterface, Policy>, EnumInterface> {
public:
    using Stored = typename Policy::Stored;
    using Out = typename Policy::Out;
    using Items = std::vector<Stored>;

    explicit Enumerator(std::shared_ptr<const Items> items, size_t position = 0)
        : m_items(std::move(items)), m_position(position) {}

    // A new enumerator over items in *result.
    static HRESULT Create(std::shared_ptr<const Items> items, EnumInterface** result) noexcept {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        try {
            *result = MakeComObject<Enumerator>(std::move(items)).Detach();
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT Next(ULONG celt, Out* rgelt, ULONG* pceltFetched) override {
        if (rgelt == nullptr || (celt > 1 && pceltFetched == nullptr)) {
            return E_POINTER;
        }
        ULONG fetched = 0;
        while (fetched < celt && m_position < m_items->size()) {
            const HRESULT hr = Policy::Copy(rgelt[fetched], (*m_items)[m_position]);
            if (FAILED(hr)) {
                for (ULONG i = 0; i < fetched; ++i) {
                    Policy::Free(rgelt[i]);
                }
                m_position -= fetched;
                if (pceltFetched != nullptr) {
                    *pceltFetched = 0;
                }
                return hr;
            }
            ++fetched;
            ++m_position;
        }
        if (pceltFetched != nullptr) {
            *pceltFetched = fetched;
        }
        return fetched == celt ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG celt) override {
        const size_t left = m_items->size() - m_position;
        if (celt > left) {
            m_position = m_items->size();
            return S_FALSE;
        }
        m_position += celt;
        return S_OK;
    }

    HRESULT Reset() override {
        m_position = 0;
        return S_OK;
    }

    HRESULT Clone(EnumInterface** ppenum) override {
        if (ppenum == nullptr) {
            return E_POINTER;
        }
        *ppenum = nullptr;
        try {
            *ppenum = MakeComObject<Enumerator>(m_items, m_position).Detach();
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

private:
    std::shared_ptr<const Items> m_items;
    size_t m_position;
};

// Policy for enumerators of interface pointers: Next hands out added references.
template <class I> struct InterfaceEnumPolicy {
    using Stored = ComPtr<I>;
    using Out = I*;
    static HRESULT Copy(Out& out, const Stored& in) {
        out = in.Get();
        if (out != nullptr) {
            out->AddRef();
        }
        return S_OK;
    }
    static void Free(Out& out) {
        if (out != nullptr) {
            out->Release();
            out = nullptr;
        }
    }
};

// Policy for enumerators of plain values (GUIDs...).
template <class T> struct ValueEnumPolicy {
    using Stored = T;
    using Out = T;
    static HRESULT Copy(Out& out, const Stored& in) {
        out = in;
        return S_OK;
    }
    static void Free(Out&) {}
};
