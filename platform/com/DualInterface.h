#pragma once
// DualInterface<I>: the IDispatch half of a dual interface I (one that derives from
// IDispatch), table-driven. A class that implements several dual interfaces derives from one
// DualInterface per interface, so each interface's IDispatch slots reach its own member table
// and dispatcher, told apart by a tag argument of type const I* (always null):
//
//   class CThing : public ComObject<CThing, DualInterface<IThing>, DualInterface<IOther>> {
//       std::span<const DispatchName> DispatchNames(const IThing*) const noexcept override;
//       HRESULT DispatchInvoke(const IThing*, DISPID, WORD, DISPPARAMS&, VARIANT*, UINT*)
//           override;
//       ...
//   };
//
// Like every dual interface here (see DualDispatch.h for objects that answer names only),
// GetTypeInfoCount answers 1 and GetTypeInfo(0) gives the interface's type description as far
// as the platform makes one (com::DualTypeInfo, ClassInfo.h): the interface, named as the
// object's class information names it, without its members. A host that trusts the count
// finds the description it announces.
// GetIDsOfNames answers from the table (names without regard to case). Invoke checks the
// common arguments (E_INVALIDARG for null or malformed parameters, CheckDispParams in
// Dispatch.h; DISP_E_UNKNOWNINTERFACE for an riid other than GUID_NULL) and calls
// DispatchInvoke, which converts the arguments with
// DispGetParam and DispatchPutValue (platform/com/Dispatch.h) and calls the interface's own method.

#include "platform/com/ClassInfo.h"
#include "platform/com/Dispatch.h"

#include <span>

template <class Interface> class DualInterface : public Interface {
public:
    using Base = Interface;
    static constexpr const IID& kIid = Interface::kIid;

    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) {
            return E_POINTER;
        }
        *pctinfo = 1;
        return S_OK;
    }

    HRESULT GetTypeInfo(UINT iTInfo, LCID /*lcid*/, ITypeInfo** ppTInfo) override {
        return com::DualTypeInfo(static_cast<Interface*>(this), Interface::kIid, iTInfo, ppTInfo);
    }

    HRESULT GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames, LCID /*lcid*/,
                          DISPID* rgDispId) override {
        return DispatchGetIDsOfNames(DispatchNames(static_cast<const Interface*>(nullptr)),
                                     rgszNames, cNames, rgDispId);
    }

    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID /*lcid*/, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* /*pExcepInfo*/,
                   UINT* puArgErr) override {
        if (riid != GUID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (pDispParams == nullptr || FAILED(CheckDispParams(*pDispParams))) {
            return E_INVALIDARG;
        }
        return DispatchInvoke(static_cast<const Interface*>(nullptr), dispIdMember, wFlags,
                              *pDispParams, pVarResult, puArgErr);
    }

protected:
    virtual std::span<const DispatchName> DispatchNames(const Interface* tag) const noexcept = 0;
    virtual HRESULT DispatchInvoke(const Interface* tag, DISPID id, WORD flags, DISPPARAMS& params,
                                   VARIANT* result, UINT* argErr) = 0;
    ~DualInterface() = default;
};
