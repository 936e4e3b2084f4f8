#pragma once
// The host's questions about a listed route that are answered from its evaluated data: the
// figures of one section between two stations, the pause totals, and the number of columns of
// each route-list layout. Failures are reported as error info with the source "ROUTELISTER"
// and the method's name as location.

#include "interfaces/routing/RouteListLayouts.h"
#include "platform/com/Variant.h"

#include <cstdint>

class IRoute;

namespace rtg {

class CRouteLister;

// Section 1 .. stations - 1 of the alternative as a 5 x 2 array from 0 of (ESectionInfo,
// value): distance (metres, or yards without the metric system), duration (seconds), the
// section's emissions, toll distance and toll costs by country. The list is built first. The
// section runs from the end of the previous station's record to the end of this station's:
// the engine's listing puts each station after the first on the last segment of its leg, so
// taking the records' starts (as once done) left that segment to the next section.
// E_FAIL for a route not the lister's; E_INVALIDARG "CROUTELISTER::GetSectionInfo - Value of
// Section is invalid." for a section the route does not have.
HRESULT GetSectionInfo(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t section,
                       VARIANT* result);

// The alternative's pause totals in seconds; S_FALSE for a route not the lister's.
HRESULT GetPauseInfo(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t* buffer,
                     int32_t* prescribed, int32_t* respite);

// The route object's durations and distances (GetDurationAndDistance) and dynamic durations
// (GetDynamicDurations); E_FAIL for a route not the lister's.
HRESULT GetDurationAndDistanceOfRoute(CRouteLister& lister, IRoute* route, VARIANT* result);
HRESULT GetDynamicDurationsOfRoute(CRouteLister& lister, IRoute* route, VARIANT* result);

// The column count of a layout: 54, 34, 16, 11; E_FAIL and 0 for another value.
HRESULT GetAmountEntriesOfEvaluationTyp(int32_t type, int32_t* amount);

} // namespace rtg
