#pragma once
// Segment evaluation: the first step of evaluating a calculated alternative. One walk over the
// alternative's segment records from the start to the destination completes them: distance
// and time from the start, pauses and stays, the junction prefixes and cut marks of the texts,
// and the manoeuvre grouping. On the way it sums the countries the alternative passes into its
// country list, keeps the list of stays and adds the built-in pauses to the alternative's
// durations. It works once per alternative and calculation (the segments-evaluated flag).
//
// EvaluateSegments is the walk over the data alone; GetSegments is the lister's step, which
// reads the route's settings, the vocabulary and the break calculator and reports failures.
// The caller holds the route's data lock.

#include "routing/base/Station.h"
#include "routing/lister/itinerary/PauseScheduling.h"
#include "routing/lister/results/CountryInfo.h"

#include <cstdint>
#include <functional>

namespace rtg {

struct AlternativeRouteData;
class CRoute;
class CRouteLister;
class RouteListTextBuilder;

// The evaluation kinds of a route (how country codes are read).
namespace evaluation {
inline constexpr int32_t Standard = 1;
inline constexpr int32_t Vignette = 2;
inline constexpr int32_t Toll = 3;
} // namespace evaluation

// What the walk reads of the route.
struct SegmentSettings {
    int32_t EvaluationKind = evaluation::Standard;
    bool CountrySums = false;
    bool Toll = false;
    PauseSettings Pauses;
    CStationVector Stations;
};

// Cuts text before the first "@&"; unchanged without one.
void CutAtMarker(ExtBSTR& text);

// The walk (see above). 0 when done or already done; -777 when cancelled() answered true
// after a record (the records, the country list and the stays are emptied). breaks: the
// external model's breaks (empty: the built-in model). texts may be null (no junction
// prefixes). Throws RtgException E_FAIL "Unknown EvaluationType!" for a kind outside 1..3
// with country sums and records; the alternative is then not marked evaluated.
int32_t EvaluateSegments(AlternativeRouteData& alternative, CountryInfoList& countries,
                         const SegmentSettings& settings, std::vector<BreakRecord> breaks,
                         const RouteListTextBuilder* texts, const std::function<bool()>& cancelled);

// The lister's step for one alternative of route: the walk with the route's settings, then
// the route's mask of evaluated alternatives and its rectangle. 0, -777 when cancelled, or the
// code of a failure, reported as error info of IRouteLister with "GetSegments" in its
// location.
int32_t GetSegments(CRouteLister& lister, CRoute& route, int32_t alternative);

} // namespace rtg
