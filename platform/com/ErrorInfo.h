#pragma once
// Error info: a description of the last failure that a component method reports beside its
// result code. Each thread has its own slot: SetErrorInfo fills it, GetErrorInfo takes it out
// (the slot is empty afterwards). A component that fills it answers S_OK for its interfaces in
// ISupportErrorInfo::InterfaceSupportsErrorInfo.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

inline constexpr IID IID_IErrorInfo = MakeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
inline constexpr IID IID_ICreateErrorInfo = MakeGuid("22F03340-547D-101B-8E65-08002B2BD119");
inline constexpr IID IID_ISupportErrorInfo = MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");

class IErrorInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IErrorInfo;
    using Base = IUnknown;

    virtual HRESULT GetGUID(GUID* pGUID) = 0;
    virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

class ICreateErrorInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICreateErrorInfo;
    using Base = IUnknown;

    virtual HRESULT SetGUID(REFGUID rguid) = 0;
    virtual HRESULT SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

class ISupportErrorInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISupportErrorInfo;
    using Base = IUnknown;

    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// A new, empty error info object (it also answers IErrorInfo). E_POINTER, E_OUTOFMEMORY.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) noexcept;

// Puts perrinfo (null: nothing) into the calling thread's slot, with a reference; what the slot
// held before is released.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) noexcept;

// Takes the calling thread's error info out of its slot: S_OK with the object, or S_FALSE and
// null when the slot is empty.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) noexcept;

// Fills the calling thread's error info with the interface, source and description given and
// returns hr, for a component method's failure path. Text that cannot be stored leaves the slot
// empty; hr is returned in every case.
HRESULT ReportErrorInfo(HRESULT hr, REFIID iid, const OLECHAR* source,
                        const OLECHAR* description) noexcept;

namespace com {
// Empties the calling thread's slot (when the thread leaves the component model).
void ClearThreadErrorInfo() noexcept;
} // namespace com
