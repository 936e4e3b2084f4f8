#pragma once
// Route evaluation and route-list building of one calculated alternative.
//
// EvaluateRoute completes the alternative: the segment evaluation, the direction angle of each
// record, the itinerary preparation (compass, maps, print points) and the toll sums per
// country. BuildRouteList then files one route-list entry per listed record under its
// four-level entry key in the alternative's list tree, runs the toll and emission steps and
// marks the list built; a built list is answered at once until the tree is cleared.
//
// The toll step (the country information of the toll library) and the emission step need the
// engine's route list of the alternative, which the route does not keep; the caller that has
// it passes them as ListBuildSteps. Without them the steps are left out.
//
// The caller holds the route-list locks (RouteListLocks: the engine lock of the lister's map
// folder, which serialises the toll work, then the route's options lock and data lock).

#include "common/bstr/ExtBSTR.h"

#include <cstdint>
#include <functional>

namespace rtg {

class CRoute;
class CRouteLister;

// The heading from (x1, y1) to (x2, y2) in whole degrees, -179..180 (0 towards growing x, 90
// towards growing y).
int32_t SegmentDirection(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;

// The steps of a list build that need the engine's data; each answers its error text (empty
// on success) and may throw.
struct ListBuildSteps {
    std::function<ExtBSTR(CRouteLister&, CRoute&, int32_t)> Toll;
    std::function<ExtBSTR(CRouteLister&, CRoute&, int32_t)> Emission;
};

// The evaluation (see above): 0, the failing result of a step (-777 when cancelled), or E_FAIL
// with the error info "There was no calculation of alternative route: <alt>" for an
// alternative without records, or "IRouteLister.EvaluateRoute: Unknown error".
int32_t EvaluateRoute(CRouteLister& lister, CRoute& route, int32_t alternative,
                      bool notifyProgress);

// The list build (see above): 0 listed or already listed, 1 no segments, E_FAIL when an entry
// could not be filed (reported), -777 when cancelled (the alternative's results are
// discarded), or the evaluation's failing result. Other failures throw RtgException with the
// location "BuildRouteList(outercatch)/BuildRouteList(innercatch)/...".
int32_t BuildRouteList(CRouteLister& lister, CRoute& route, int32_t alternative,
                       bool notifyProgress, const ListBuildSteps& steps = {});

} // namespace rtg
