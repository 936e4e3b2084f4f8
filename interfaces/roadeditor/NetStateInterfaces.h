#pragma once
// The road editor's network state object as the kernel's street layer links it: the street
// model hands it the road-editor database (an Access file path or a connection string), the
// kernel's data access manager and the map model. Slot order is a binary contract: never
// reorder. Failures are reported as the callee's error info.

#include "platform/com/Com.h"

#include <cstdint>

inline constexpr CLSID CLSID_NetState = MakeGuid("8FCE735C-B55B-43C4-BBD3-7A44254898B2");
inline constexpr IID IID_INetState = MakeGuid("BEEAE393-3C4E-436F-9628-9EB46423FD51");
inline constexpr IID IID__ICvn5NetState = MakeGuid("0CF0942C-1BC3-4B2C-84DB-A6D3D02775FD");

class INetState : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INetState;
    using Base = IUnknown;

    // The road-editor database file; the empty path unlinks it.
    virtual HRESULT put_TablePath(BSTR path) = 0;
    // A database connection string (VT_BSTR). It may carry credentials.
    virtual HRESULT put_Connection(VARIANT connection) = 0;

protected:
    ~INetState() = default;
};

class _ICvn5NetState : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ICvn5NetState;
    using Base = IUnknown;

    virtual HRESULT put_MapModel(IUnknown* mapModel) = 0;
    // The kernel's data access manager, a raw pointer.
    virtual HRESULT put_DataAccessManager(intptr_t manager) = 0;

protected:
    ~_ICvn5NetState() = default;
};
