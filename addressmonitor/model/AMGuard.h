#pragma once
// The boundary of the address monitor's exported methods whose failures the module tells in its
// own words (its log channel, its error events) rather than by the platform's error info.
//
//   return AMGuarded([&] { ReportComError(u"..."); }, [&]() -> HRESULT { ...; return S_OK; });
//
// The body's result comes back as it is; a failure it throws answers E_FAIL after report (when
// set) has told of it. A report that needs the failure's type takes it as an exception_ptr and
// rethrows it. A report that fails itself is dropped: the code still goes back.

#include "platform/com/Guid.h"
#include "platform/com/QuietGuard.h"

#include <exception>
#include <functional>
#include <utility>

namespace addressmonitor {

namespace am_guard_detail {
// The guard's source with the slot that takes the failure in flight.
struct KeepingSource : com::ErrorSource {
    std::exception_ptr* caught;
};
inline HRESULT Keep(const com::ErrorSource& source, HRESULT /*code*/,
                    const OLECHAR* /*text*/) noexcept {
    *static_cast<const KeepingSource&>(source).caught = std::current_exception();
    return E_FAIL;
}
inline constexpr com::ErrorReporting kKeep{&Keep, &Keep};
} // namespace am_guard_detail

template <class Body>
HRESULT AMGuarded(const std::function<void(const std::exception_ptr&)>& report,
                  Body&& body) noexcept {
    std::exception_ptr caught;
    const am_guard_detail::KeepingSource source{{GUID_NULL, u"", E_FAIL, &am_guard_detail::kKeep},
                                                &caught};
    const HRESULT hr = com::Guarded(source, std::forward<Body>(body));
    if (caught && report) {
        (void)com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
            report(caught);
            return S_OK;
        });
    }
    return hr;
}

template <class Body> HRESULT AMGuarded(const std::function<void()>& report, Body&& body) noexcept {
    const std::function<void(const std::exception_ptr&)> tell =
        report ? std::function<void(const std::exception_ptr&)>(
                     [&report](const std::exception_ptr&) { report(); })
               : nullptr;
    return AMGuarded(tell, std::forward<Body>(body));
}

} // namespace addressmonitor
