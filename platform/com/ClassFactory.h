#pragma once
// IClassFactory, through which objects of a class are created, and the factory that a
// component server hands out for each of its classes.

#include "platform/com/ComObject.h"

inline constexpr IID IID_IClassFactory = MakeGuid("00000001-0000-0000-C000-000000000046");

class IClassFactory : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IClassFactory;
    using Base = IUnknown;

    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

// Creates one object of a class, asked for riid (see CreateComInstance).
using CreateInstanceFn = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// The factory of one class: CreateInstance calls the class's creator, which makes the object
// part of an outer object when its class allows it and refuses the outer object otherwise
// (CLASS_E_NOAGGREGATION); LockServer locks the module that built the factory. A factory counts as
// a live object of its module while it is held, so the module is not unloaded under a client that
// holds it.
class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
public:
    explicit ClassFactory(CreateInstanceFn create) noexcept : m_create(create) {}

    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        return m_create(pUnkOuter, riid, ppvObject);
    }

    HRESULT LockServer(BOOL fLock) override {
        if (fLock) {
            Module().Lock();
        } else {
            Module().Unlock();
        }
        return S_OK;
    }

private:
    CreateInstanceFn m_create;
};
