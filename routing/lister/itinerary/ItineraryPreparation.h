#pragma once
// Itinerary preparation: the compass sector in which the route leaves each segment record,
// whether the record gets a detail map of its own and how far it reaches (positive metres; a
// negative value for a record shown on an earlier record's map), and the point its map is
// centred on. Ferry legs and the record after them are raised to a listed level, and unlisted
// records without a road text take the next record's. Runs after the segment evaluation, on
// the evaluation's thread, under the route's data lock.

#include "common/bstr/ExtBSTR.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace rtg {

struct AlternativeRouteData;
struct CountryInfoList;
class RouteListEntry;

// The sector 0..7 (north, north-west, west, south-west, south, south-east, east, north-east)
// of the direction from (x1, y1) to (x2, y2); y grows northwards. Equal points give 4.
int32_t CompassSector(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;

// The centre of the start points of records: the point itself for one, else the middle of
// their box (halves truncated). (0, 0) for none.
POINT CentreOfPoints(const std::vector<const RouteListEntry*>& records) noexcept;

// A progress report: task text and percent; answers whether to go on.
using ProgressReport = std::function<bool(const ExtBSTR& task, int32_t percent)>;

// The walk over the alternative's records (see above). progress may be empty (no reports);
// progressBase is the evaluation's base in percent, raised by 85 when done. cancelled is asked
// after each record. 0 when done; -777 when cancelled or a report answered stop (the records,
// the country list and the stays are cleared); E_FAIL after an unexpected failure, reported as
// "IRouteLister.: Unknown error in PrepareTexts". No records: 0 and nothing written.
int32_t PrepareTexts(AlternativeRouteData& alternative, CountryInfoList& countries,
                     double& progressBase, const ProgressReport& progress,
                     const std::function<bool()>& cancelled);

} // namespace rtg
