#pragma once
// The boundary of the address monitor's exported methods whose failures the module tells in its
// own words (its log channel, its error events) rather than by the platform's error info.
//
//   return AMGuarded([&] { ReportComError(u"..."); }, [&]() -> HRESULT { ...; return S_OK; });
//
// The body's result comes back as it is; a failure it throws answers E_FAIL after report (unless
// it is nullptr) has told of it. A report that needs the failure's type takes it as an
// exception_ptr and rethrows it. A report that fails itself is dropped: the code still goes back.

#include "platform/com/Guid.h"
#include "platform/com/QuietGuard.h"

#include <exception>
#include <type_traits>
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

// report: null, a callable without arguments, or one that takes the failure as a
// std::exception_ptr.
template <class Report, class Body> HRESULT AMGuarded(Report&& report, Body&& body) noexcept {
    std::exception_ptr caught;
    const am_guard_detail::KeepingSource source{{GUID_NULL, u"", E_FAIL, &am_guard_detail::kKeep},
                                                &caught};
    const HRESULT hr = com::Guarded(source, std::forward<Body>(body));
    if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<Report>>) {
        if (caught) {
            (void)com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
                if constexpr (std::is_invocable_v<Report&, const std::exception_ptr&>) {
                    report(caught);
                } else {
                    report();
                }
                return S_OK;
            });
        }
    }
    return hr;
}

} // namespace addressmonitor
