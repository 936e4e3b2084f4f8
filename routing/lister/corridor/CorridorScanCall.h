#pragma once
// The corridor search of one alternative: the route lister hands the alternative's scan
// points to the route's corridor object, lets it scan with the lister's progress sink advised,
// filters the answer by the rests and detours and appends the found objects to the
// alternative's records. Called on the thread that builds the route list.

#include "interfaces/routing/CorridorInterfaces.h"
#include "routing/lister/corridor/CorridorSearch.h"

#include <vector>

namespace rtg {

struct CorridorScanRequest {
    ICorridorObject* object = nullptr; // the route's corridor object, or none (borrowed)
    int32_t evaluation = 1;            // the route's EEvaluation
    USHORT language = 0;               // the lister's current language
    IUnknown* progressSink = nullptr;  // the lister's IProgressCtrl sink (borrowed), or none
};

// S_OK without a corridor object or without scan points; else the result of the last step
// (scan, filter, records). S_FALSE after an unexpected failure (logged). A sink that cannot
// be advised is reported as the thread's error info and the scan goes on without it.
HRESULT SearchForCorridorObjects(const CorridorScanRequest& request,
                                 const std::vector<CorridorRouteEntry>& entries,
                                 const CorridorRouteLength& routeLength,
                                 const CorridorProgress& progress,
                                 std::vector<RouteCorridorObject>& records);

} // namespace rtg
