#pragma once
// The Global Interface Table: one per process, it keeps interface pointers under cookies so
// that other threads can fetch them. There are no apartments here, so every thread gets the
// very pointer that was registered. Create it with CoCreateInstance(CLSID_StdGlobalInterface
// Table, ..., IID_IGlobalInterfaceTable); every creation gives the same table.

#include "platform/com/Unknown.h"

inline constexpr CLSID CLSID_StdGlobalInterfaceTable =
    MakeGuid("00000323-0000-0000-C000-000000000046");
inline constexpr IID IID_IGlobalInterfaceTable = MakeGuid("00000146-0000-0000-C000-000000000046");

class IGlobalInterfaceTable : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IGlobalInterfaceTable;
    using Base = IUnknown;

    // Keeps the object's interface riid (one reference) under a new cookie (never 0).
    // E_NOINTERFACE when the object lacks riid, E_INVALIDARG for null arguments.
    virtual HRESULT RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) = 0;
    // Releases the reference of the cookie; E_INVALIDARG for an unknown cookie.
    virtual HRESULT RevokeInterfaceFromGlobal(DWORD dwCookie) = 0;
    // The object of the cookie asked for riid, with a new reference; E_INVALIDARG for an
    // unknown cookie.
    virtual HRESULT GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) = 0;

protected:
    ~IGlobalInterfaceTable() = default;
};

namespace com {
// Makes the creation of the Global Interface Table fail (E_OUTOFMEMORY) while set, so that
// tests can exercise the callers' fallback. Registrations already made stay usable.
void FailGlobalInterfaceTableCreation(bool fail) noexcept;
} // namespace com
