#pragma once
// IEnumUnknown: an enumeration of objects.

#include "platform/com/Unknown.h"

inline constexpr IID IID_IEnumUnknown = MakeGuid("00000100-0000-0000-C000-000000000046");

class IEnumUnknown : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumUnknown;
    using Base = IUnknown;

    // Up to celt objects with added references; S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumUnknown** ppenum) = 0;

protected:
    ~IEnumUnknown() = default;
};
