#pragma once
// IPropertyBag (named values for objects that save themselves as text properties) and
// IErrorLog (where a bag reports the properties it could not read), with a simple bag in memory.

#include "platform/com/Dispatch.h"

inline constexpr IID IID_IPropertyBag = MakeGuid("55272A00-42CB-11CE-8135-00AA004BB851");
inline constexpr IID IID_IErrorLog = MakeGuid("3127CA40-446E-11CE-8135-00AA004BB851");

class IErrorLog : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IErrorLog;
    using Base = IUnknown;

    virtual HRESULT AddError(LPCOLESTR pszPropName, EXCEPINFO* pExcepInfo) = 0;

protected:
    ~IErrorLog() = default;
};

class IPropertyBag : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPropertyBag;
    using Base = IUnknown;

    // Reads a property into pVar. When pVar's type is not VT_EMPTY on entry, the value is
    // converted to that type.
    virtual HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
    virtual HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) = 0;

protected:
    ~IPropertyBag() = default;
};

// A new, empty property bag in memory. Names are compared without regard to case. Read of a
// missing property gives E_INVALIDARG, of a value that cannot be converted to the type asked
// for DISP_E_TYPEMISMATCH (pVar then unchanged); both are also reported to the error log when
// one is given. Write stores a copy (VariantCopy) of the value.
HRESULT CreatePropertyBag(IPropertyBag** ppBag) noexcept;
