#pragma once
// The one base of every component object: reference counting (the only place that deletes a
// component object), QueryInterface over the interfaces the class lists, and the count of
// live objects in the module that built it.
//
//   class CWidget : public ComObject<CWidget, IWidget, IPersistStream> { ... };
//
// QueryInterface answers each listed interface and the interfaces it derives from (each
// interface names its parent as Base); IUnknown is the first listed interface, the object's
// identity. An object is created with its count at 0 and freed by the Release that brings the
// count back to 0; create it with MakeComObject or CreateComInstance.

#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <concepts>
#include <exception>
#include <new>
#include <utility>

namespace com::detail {
template <class I> constexpr bool Implements(REFIID riid) {
    if (riid == I::kIid) {
        return true;
    }
    if constexpr (requires { typename I::Base; }) {
        return Implements<typename I::Base>(riid);
    } else {
        return false;
    }
}
} // namespace com::detail

template <class Derived, class... Interfaces> class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0, "a component object implements an interface");

public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        // The first listed interface that is riid or derives from it answers.
        (void)((com::detail::Implements<Interfaces>(riid) &&
                (*ppv = static_cast<Interfaces*>(this), true)) ||
               ...);
        if (*ppv == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override {
        const ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // Adds a reference only while the object is alive (its count above 0): an object that a
    // registry lists without holding it is taken this way, never while it is being destroyed.
    bool TryAddRef() noexcept {
        ULONG count = m_refs.load(std::memory_order_relaxed);
        while (count != 0) {
            if (m_refs.compare_exchange_weak(count, count + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }

    // The object as IUnknown (the identity), without adding a reference.
    IUnknown* GetUnknown() noexcept { return IdentityOf<Interfaces...>(); }

    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

protected:
    ComObject() noexcept : m_module(&ThisModule()) { m_module->ObjectCreated(); }
    virtual ~ComObject() { m_module->ObjectDestroyed(); }

    // The module this object counts in; a class factory locks it for LockServer.
    ComModule& Module() const noexcept { return *m_module; }

    // Gives back one reference like Release, but leaves the object alive at 0: the caller then
    // frees it (delete) once it may. For an object whose last release can come while its own
    // code still runs further up the same thread.
    ULONG ReleaseKeepingObject() noexcept {
        return m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }

private:
    template <class First, class...> IUnknown* IdentityOf() noexcept {
        return static_cast<First*>(this);
    }

    std::atomic<ULONG> m_refs{0};
    ComModule* m_module; // the module of the shared object that built this object
};

// A new object of class T held by the returned pointer. Throws what T's constructor throws.
template <class T, class... Args> ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// An object of class T made part of an outer object (aggregation): every interface of T hands
// QueryInterface, AddRef and Release to the outer object, while Inner() is the inner object's
// own IUnknown, which counts T's references and answers T's interfaces. The outer object holds
// Inner() and nothing else of T. A class opts in with `static constexpr bool kAggregatable =
// true;`.
template <class T> class Aggregated final : public T {
public:
    explicit Aggregated(IUnknown* outer) : m_outer(outer), m_inner(*this) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return m_outer->QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return m_outer->AddRef(); }
    ULONG Release() override { return m_outer->Release(); }

    IUnknown* Inner() noexcept { return &m_inner; }

private:
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(Aggregated& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override {
            if (ppv == nullptr) {
                return E_POINTER;
            }
            if (riid == IID_IUnknown) {
                *ppv = this;
                AddRef();
                return S_OK;
            }
            // T's answer adds its reference through the outer object, as aggregation asks.
            return m_owner.T::QueryInterface(riid, ppv);
        }
        ULONG AddRef() override { return m_owner.T::AddRef(); }
        ULONG Release() override { return m_owner.T::Release(); }

    private:
        Aggregated& m_owner;
    };

    IUnknown* m_outer; // the outer object, borrowed: it owns this object through Inner()
    InnerUnknown m_inner;
};

// The creator of the class factories: a new object of class T, asked for riid. An outer
// object aggregates a class that opts in (riid must then be IUnknown, else E_INVALIDARG; the
// inner IUnknown is returned); other classes refuse it (CLASS_E_NOAGGREGATION). When T has
// HRESULT FinalConstruct(), it runs after the constructor and its failure is returned (the
// object is destroyed). E_POINTER, E_OUTOFMEMORY, E_NOINTERFACE, E_FAIL for a constructor
// that throws.
template <class T> HRESULT CreateComInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    constexpr bool aggregatable = requires {
        requires T::kAggregatable;
    };
    if (outer != nullptr && !aggregatable) {
        return CLASS_E_NOAGGREGATION;
    }
    if (outer != nullptr && riid != IID_IUnknown) {
        return E_INVALIDARG;
    }
    try {
        if constexpr (aggregatable) {
            if (outer != nullptr) {
                auto* object = new Aggregated<T>(outer);
                IUnknown* inner = object->Inner();
                inner->AddRef();
                if constexpr (requires(T & t) {
                                  { t.FinalConstruct() } -> std::same_as<HRESULT>;
                              }) {
                    const HRESULT hr = object->FinalConstruct();
                    if (FAILED(hr)) {
                        inner->Release();
                        return hr;
                    }
                }
                *ppv = inner;
                return S_OK;
            }
        }
        ComPtr<T> object(new T());
        if constexpr (requires(T & t) {
                          { t.FinalConstruct() } -> std::same_as<HRESULT>;
                      }) {
            const HRESULT hr = object->FinalConstruct();
            if (FAILED(hr)) {
                return hr;
            }
        }
        return object->QueryInterface(riid, ppv);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
