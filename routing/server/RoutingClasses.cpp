#include "routing/server/RoutingClasses.h"

#include "common/module/ModuleGlobals.h"
#include "routing/lister/bridge/ListerClasses.h"
#include "routing/lister/bridge/ListerServices.h"
#include "routing/lister/bridge/RouterBridge.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/results/StationObjects.h"
#include "routing/lister/view/ListerRecordSet.h"
#include "routing/lister/view/ViewClasses.h"

#include <vector>

namespace rtg {

namespace {

// The route objects a route lister makes may be shared by the host's threads and the
// lister's workers.
constexpr uint8_t kMultiThreaded = 1;

void RunStep(void (*step)()) noexcept {
    try {
        step();
    } catch (...) {
        // The module loads and unloads whatever one step meets; the step's own users fail
        // later with their own errors.
    }
}

void SetPlatformContext() {
    PlatformContext::Set(kMultiThreaded);
}

} // namespace

// The classes with class factories: the stations collection and the station, which hosts
// create to fill a route's stations before any calculation, the route lister, and the routing
// layer's view and presenter.
std::span<const ClassEntry> RoutingClasses() noexcept {
    static const std::vector<ClassEntry> classes = [] {
        std::vector<ClassEntry> all;
        for (const auto part : {StationClassEntries(), ListerClassEntries(), ViewClassEntries()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return classes;
}

HRESULT RegisterRoutingServer(const void* anchor) noexcept {
    const std::span<const ClassEntry> classes = RoutingClasses();
    const HRESULT removed = ModuleUnregisterServer(classes);
    if (FAILED(removed)) {
        return removed;
    }
    return ModuleRegisterServer(classes, anchor);
}

HRESULT UnregisterRoutingServer() noexcept {
    return ModuleUnregisterServer(RoutingClasses());
}

void RoutingProcessAttach() noexcept {
    RunStep(&SetPlatformContext);
    RunStep(&InitModuleGlobals);
    RunStep(&InstallRouterBridge);
    RunStep(&InstallItinerarySteps);
    RunStep(&InstallListerServices);
    RunStep(&InstallListerRecordsets);
}

void RoutingProcessDetach() noexcept {
    RunStep(&ReleaseGlobalInterfaceTable);
}

} // namespace rtg
