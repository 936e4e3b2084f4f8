#pragma once
// IEnumVARIANT: an enumeration of variants, as collections hand it out for their members.

#include "platform/com/Unknown.h"

#include <span>

struct VARIANT;

inline constexpr IID IID_IEnumVARIANT = MakeGuid("00020404-0000-0000-C000-000000000046");

class IEnumVARIANT : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumVARIANT;
    using Base = IUnknown;

    // Up to celt copies the caller clears; S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;

protected:
    ~IEnumVARIANT() = default;
};

// A new enumerator in *out over a snapshot: copies (VariantCopy) of items taken now, so later
// changes of what they came from do not show. Clones share the snapshot. E_POINTER for a null
// out; a failed copy or no memory gives its code and a null *out.
HRESULT CreateVariantSnapshotEnum(std::span<const VARIANT> items, IUnknown** out) noexcept;
