#pragma once
// The guard around every method of the selection server's objects: an exception thrown inside
// (memory running out in a container) becomes an HRESULT with error info and never reaches
// the caller.

#include "platform/com/ErrorInfo.h"

#include <new>

namespace selection {

template <typename Body> HRESULT Guarded(REFIID iid, const OLECHAR* source, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ReportErrorInfo(E_OUTOFMEMORY, iid, source, u"not enough memory for the selection");
    } catch (...) {
        return ReportErrorInfo(E_FAIL, iid, source, u"unexpected failure in the selection server");
    }
}

} // namespace selection
