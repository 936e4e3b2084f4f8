#pragma once
// The IDispatch half of a dual interface, served from a table of member names:
//
//   class CWidget final : public DualDispatchObject<CWidget, IWidget> {
//   public:
//       static constexpr std::array<DispatchName, 2> kDispatchNames{...};
//   };
//
// GetTypeInfoCount answers 1 and GetTypeInfo(0) the first interface's description as far as
// the platform makes one (com::DualTypeInfo, ClassInfo.h), GetIDsOfNames looks the names up in
// Derived::kDispatchNames, and Invoke answers DISP_E_MEMBERNOTFOUND: callers bind early
// through the interface's slots. Every interface listed must derive from IDispatch. An object
// whose members are also called late-bound, or that has several dual interfaces with tables
// of their own, derives from DualInterface<I> (DualInterface.h) per interface instead.

#include "platform/com/ClassInfo.h"
#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"

#include <tuple>

template <class Derived, class... Interfaces>
class DualDispatchObject : public ComObject<Derived, Interfaces...> {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) {
            return E_POINTER;
        }
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
        using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
        return com::DualTypeInfo(static_cast<First*>(this), First::kIid, iTInfo, ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                          DISPID* rgDispId) override {
        return DispatchGetIDsOfNames(Derived::kDispatchNames, rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    DualDispatchObject() noexcept = default;
    ~DualDispatchObject() override = default;
};
