#pragma once
// The kernel's private presenter interfaces, shared with the routing module and the road
// editor: the kernel's data access manager (handed over only between modules of one version
// text) and the process-wide file-cache limits.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

#include <cstdint>

inline constexpr IID IID__ICvn5MapPresenter = MakeGuid("21E3FC0A-6967-4D78-9379-77F4CE29C9E2");
inline constexpr IID IID__ICvn5KXSettings = MakeGuid("05AC76E1-1B22-490E-BC46-00F524000126");

class _ICvn5MapPresenter : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ICvn5MapPresenter;
    using Base = IUnknown;

    // The version text of the map data access library; the receiver of the manager compares
    // it with its own first.
    virtual HRESULT get_KXVersion(BSTR* pVersion) = 0;
    // Writes the address of the process-wide data access manager (created on first use) as a
    // pointer-sized integer; the receiver borrows it and never frees it.
    virtual HRESULT get_DataAccessManager(intptr_t* ppDAM) = 0;

protected:
    ~_ICvn5MapPresenter() = default;
};

class _ICvn5KXSettings : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ICvn5KXSettings;
    using Base = IUnknown;

    // E_INVALIDARG below 10.
    virtual HRESULT put_MaxCacheBuffers(LONG num) = 0;
    // -1 while no data access manager exists.
    virtual HRESULT get_MaxCacheBuffers(LONG* num) = 0;
    // E_INVALIDARG below 0.
    virtual HRESULT put_DesiredCacheBuffers(LONG num) = 0;
    virtual HRESULT get_DesiredCacheBuffers(LONG* num) = 0;

protected:
    ~_ICvn5KXSettings() = default;
};
