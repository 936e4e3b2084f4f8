#pragma once
// The guard of the exported methods whose contract answers a failure by its result code alone
// and leaves the thread's error info as it is: com::Guarded with a reporting that only gives a
// code back.
//
//   QuietGuarded(E_FAIL, body)  every failure answers E_FAIL
//   QuietGuarded(S_OK, body)    a failure answers its own code: a SystemError's or
//                               _com_error's code, E_OUTOFMEMORY when memory ran out, E_FAIL
//                               for any other fault
//
// Any thread may call.

#include "platform/com/Guard.h"
#include "platform/com/Guid.h"

#include <utility>

namespace com {

namespace quiet_detail {
inline HRESULT CodeOnly(const ErrorSource& source, HRESULT code, const OLECHAR* /*text*/) noexcept {
    return source.failure != S_OK ? source.failure : code;
}
inline constexpr ErrorReporting kCodeOnly{&CodeOnly, &CodeOnly};
} // namespace quiet_detail

template <typename Body> HRESULT QuietGuarded(HRESULT failure, Body&& body) noexcept {
    const ErrorSource source{GUID_NULL, u"", failure, &quiet_detail::kCodeOnly};
    return Guarded(source, std::forward<Body>(body));
}

} // namespace com
