#pragma once
// The table of classes a component server serves (its object map) and the work of its four
// exported entry points:
//
//   const ClassEntry kClasses[] = {{&CLSID_Widget, &CreateComInstance<CWidget>, {...}}};
//   extern "C" [[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID c, REFIID i,
//                                                                       void** p) {
//       return ModuleGetClassObject(kClasses, c, i, p);
//   }
//   ... DllCanUnloadNow() { return ModuleCanUnloadNow(); }
//   ... DllRegisterServer() { return ModuleRegisterServer(kClasses, &kClasses); }
//   ... DllUnregisterServer() { return ModuleUnregisterServer(kClasses); }

#include "platform/com/ClassFactory.h"
#include "platform/com/Registration.h"

struct ClassEntry {
    const CLSID* clsid;
    CreateInstanceFn create;
    ClassRegistration registration;
};

using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();

// A new factory of the class clsid asked for riid; CLASS_E_CLASSNOTAVAILABLE when the table
// does not hold it. Compiled into the calling module, so the factory locks that module.
[[gnu::visibility("hidden")]] inline HRESULT
ModuleGetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID riid,
                     void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    for (const ClassEntry& entry : classes) {
        if (*entry.clsid == clsid) {
            try {
                return MakeComObject<ClassFactory>(entry.create)->QueryInterface(riid, ppv);
            } catch (...) {
                return E_OUTOFMEMORY;
            }
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// S_OK when the calling module has no live object and no server lock, S_FALSE otherwise.
[[gnu::visibility("hidden")]] inline HRESULT ModuleCanUnloadNow() noexcept {
    return ThisModule().CanUnloadNow();
}

// Registers every class of the table for the module that contains anchor (any address inside
// the component server). Stops at the first failure and returns it.
HRESULT ModuleRegisterServer(std::span<const ClassEntry> classes, const void* anchor) noexcept;

// Registers the table afresh: each class key, with whatever an earlier registration left in
// it, is removed first (SELFREG_E_CLASS when one cannot be, E_OUTOFMEMORY on exhaustion),
// then every class is registered as ModuleRegisterServer does.
HRESULT ModuleReregisterServer(std::span<const ClassEntry> classes, const void* anchor) noexcept;

// Unregisters every class of the table; returns the first failure after trying all.
HRESULT ModuleUnregisterServer(std::span<const ClassEntry> classes) noexcept;
