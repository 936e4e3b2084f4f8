#pragma once
// The route lister's side of the corridor search: the scan points of an alternative's route
// list, the rest and detour filter over what a corridor object found, the records the route
// keeps per alternative, and the hand-out of those records to the route-list builder.
//
// A route-list entry is a scan point when it is a rest (rest type not 0) or its level code is
// below 13. Scan points are the rows 1, 2, ... of the points array and of the scan's answer.
// The answer holds per row an empty element or a [1..k][1..6] array: 1 distance, 2 text (its
// part before the first "," names the layer), 3 x, 4 y, 5 second text, 6 additional text.
//
// The filter keeps every row's objects in the modes without the rest bits (0x10, 0x20). In
// the rest modes it looks at a window of rows around each rest, asks the route length of the
// line (window start, object, window end) and keeps the objects whose detour over the route
// between the window's ends is at most the maximal distance; they are stored at the rest's row
// and the row before it.
//
// Plain functions over their arguments; one thread per call.

#include "routing/lister/results/RouteCorridorObject.h"

#include "common/coord/GeoRect.h"
#include "platform/base/Rect.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace rtg {

// One route-list entry of an alternative, as the corridor search reads it.
struct CorridorRouteEntry {
    int32_t x = 0; // map units
    int32_t y = 0;
    int32_t routeDistance = 0; // metres from the start of the alternative
    int32_t levelCode = 0;
    int32_t restType = 0; // ERestTypes bits; 0 = no rest
};

inline bool IsCorridorScanPoint(const CorridorRouteEntry& entry) noexcept {
    return entry.restType != 0 || entry.levelCode < 13;
}

// The scan points of entries: the points array ([1..2][1..n], lower bounds 1) in *points (an
// out parameter, overwritten), the entry index of each row and the rows (from 1) of the
// rests. S_FALSE and an empty *points without any scan point; E_OUTOFMEMORY when the array
// cannot be made.
HRESULT BuildCorridorScanPoints(const std::vector<CorridorRouteEntry>& entries, VARIANT* points,
                                std::vector<size_t>& rowEntries, std::vector<int32_t>& restRows);

// The route length (metres) of the line through three points; a failure skips the object.
using CorridorRouteLength = std::function<HRESULT(const POINT (&line)[3], int32_t* length)>;
// Progress of the filter: task text and value (-1 when done).
using CorridorProgress = std::function<void(const char16_t* task, int32_t value)>;

// The rest and detour filter. found: the scan's answer; rowEntries and restRows as
// BuildCorridorScanPoints made them for entries. *filtered (overwritten) gets the result with
// the bounds of found. E_FAIL when
// found or one of its rows is not an array.
HRESULT FilterCorridorObjects(VARIANT& found, const std::vector<CorridorRouteEntry>& entries,
                              const std::vector<size_t>& rowEntries,
                              const std::vector<int32_t>& restRows, int32_t maxDistance,
                              int32_t searchMode, const CorridorRouteLength& routeLength,
                              const CorridorProgress& progress, VARIANT* filtered);

// The records of the filtered answer, appended to records: one per object, m_entry the row
// counted from 0; the additional text only with evaluation kind 2 or more. E_FAIL when
// filtered or one of its rows is not an array.
HRESULT CorridorObjectsFromResult(VARIANT& filtered, int32_t evaluation,
                                  std::vector<RouteCorridorObject>& records);

// Hands the records of one listed entry to the route-list builder in turn, as the builder
// walks the entries of an alternative. Reset at the start of every alternative.
class CorridorObjectCursor {
public:
    // Called per record with the time (days) and the running item count of its list item.
    using InsertItem =
        std::function<void(const RouteCorridorObject& record, double time, int32_t itemCount)>;

    void Reset() noexcept { m_next = 0; }

    // The records of entryCounter from the cursor on: each goes to insert at time, extends
    // bounds by its point, gets routeDistance with evaluation kind 2 or more, and adds its
    // stay (seconds / 86400) to time and to the answer; itemCount advances per record.
    // entryCounter is incremented. Returns the stay sum in days.
    double InsertCorresponding(std::vector<RouteCorridorObject>& records, int32_t& entryCounter,
                               int32_t evaluation, int32_t& itemCount, double& time,
                               int32_t routeDistance, GeoRect& bounds, const InsertItem& insert);

private:
    size_t m_next = 0;
};

} // namespace rtg
