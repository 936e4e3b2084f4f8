#pragma once
// The error boundary of the route list's services that the lister publishes: the body runs
// under RtgGuarded with the lister as the reporting owner and "ROUTELISTER" as the prefix of
// the error text.

#include "routing/base/RtgException.h"
#include "routing/lister/core/RouteLister.h"

#include <utility>

namespace rtg {

// "ROUTELISTER", made once.
inline const ExtBSTR& ItineraryErrorPrefix() noexcept {
    static const ExtBSTR prefix(u"ROUTELISTER");
    return prefix;
}

// Runs body (which returns the service's result); a failure is located at name and reported
// as error info of iid, and its code returned. Never throws.
template <class Body>
HRESULT ItineraryGuarded(CRouteLister& lister, const char16_t* name, REFIID iid,
                         Body&& body) noexcept {
    return RtgGuarded(static_cast<IRouteLister15*>(&lister), iid, ItineraryErrorPrefix(), name,
                      std::forward<Body>(body));
}

} // namespace rtg
