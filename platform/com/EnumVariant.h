#pragma once
// IEnumVARIANT: an enumeration of variants, as collections hand it out for their members.

#include "platform/com/Unknown.h"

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
