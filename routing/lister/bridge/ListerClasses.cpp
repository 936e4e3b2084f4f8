/*
 * Ties each of the lister's two class identifiers to the function that creates its object and to
 * its registration data, and hands the table out as a view.
 */
#include "routing/lister/bridge/ListerClasses.h"

#include "routing/lister/core/RouteLister.h"
#include "routing/lister/corridor/CorridorObject.h"

namespace rtg {

namespace {

constexpr const char16_t* kRouteListerProgId = u"Cartavion5.Routing.RouteLister";

const ClassEntry kListerClasses[] = {
    {&CLSID_RouteLister,
     &CreateComInstance<CRouteLister>,
     {&CLSID_RouteLister, kRouteListerProgId, u"Cartavion5.Routing.RouteLister.1",
      kRouteListerProgId, u"Both"}},
    {&CLSID_CorridorObject,
     &CreateComInstance<CCorridorObject>,
     {&CLSID_CorridorObject, u"Cartavion5.Routing.CorridorObject", nullptr, nullptr, u"Apartment"}},
};

} // namespace

// The span points at a static array, so it stays valid after the call.
std::span<const ClassEntry> ListerClassEntries() noexcept {
    return kListerClasses;
}

} // namespace rtg
