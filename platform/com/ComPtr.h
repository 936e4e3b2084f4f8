#pragma once
// A holder of one interface reference: copies add a reference, destruction releases it.

#include "platform/com/Unknown.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Holds p with a new reference.
    ComPtr(T* p) noexcept : m_p(p) {
        if (m_p != nullptr) {
            m_p->AddRef();
        }
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    // From a holder of a derived class (an object class to one of its interfaces).
    template <class U>
    requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& other)
    noexcept : ComPtr(static_cast<T*>(other.Get())) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> ComPtr(ComPtr<U>&& other)
    noexcept : m_p(other.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) noexcept {
        ComPtr(p).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    T* Get() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // Releases what is held and returns the slot for an out parameter.
    T** ReleaseAndGetAddressOf() noexcept {
        Reset();
        return &m_p;
    }
    // Same as ReleaseAndGetAddressOf, as void** for QueryInterface-style out parameters.
    void** PutVoid() noexcept { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    // Takes over a reference without adding one.
    void Attach(T* p) noexcept {
        Reset();
        m_p = p;
    }
    // Gives up the reference to the caller.
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }

    void Reset() noexcept {
        if (T* p = std::exchange(m_p, nullptr)) {
            p->Release();
        }
    }
    void Swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    // A new reference in *out (null when nothing is held). E_POINTER for a null out pointer.
    HRESULT CopyTo(T** out) const noexcept {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = m_p;
        if (m_p != nullptr) {
            m_p->AddRef();
        }
        return S_OK;
    }

    // The object's interface U in *out; E_POINTER when nothing is held.
    template <class U> HRESULT As(ComPtr<U>* out) const noexcept {
        if (m_p == nullptr) {
            out->Reset();
            return E_POINTER;
        }
        return m_p->QueryInterface(uuidof<U>(), out->PutVoid());
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.m_p == b.m_p; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }

private:
    T* m_p = nullptr;
};
