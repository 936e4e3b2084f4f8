#pragma once
// What the database access objects and the data definition objects share inside the platform
// library: the guard every exposed method runs its body in, the dispatch stub, and the way
// from a connection object to its session.

#include "platform/ado/Backend.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComError.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/TextConvert.h"

#include <memory>

namespace ado {

// Every exposed method runs its body in the platform's one guard: a DatabaseError's text
// (the backend's) becomes the description.
template <typename Body>
inline HRESULT Guarded(REFIID iid, const OLECHAR* source, Body&& body) noexcept {
    return com::Guarded(com::ErrorSource{iid, source}, std::forward<Body>(body));
}

// Type information is not offered; late-bound callers get "member not found".
template <class I> class DispatchStub : public I {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) {
            return E_POINTER;
        }
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    ~DispatchStub() = default;
};

// The open session of one of this library's connection objects. adErrInvalidConnection for
// another object, adErrObjectClosed for a closed connection.
std::shared_ptr<Session> SessionOf(IUnknown* connection);

// The creator of a data definition class, or null.
CreateInstanceFn FindCatalogClass(REFCLSID clsid) noexcept;

} // namespace ado
