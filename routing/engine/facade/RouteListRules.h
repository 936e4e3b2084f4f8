#pragma once
// The rules by which the engine's internal segments and manoeuvres become route-list entries:
// segment and road types, manoeuvre kinds, importances and location types, the time penalty
// of traffic exceptions and the polygon of an entry. Pure functions; any thread.

#include "routing/engine/ExceptionLists.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace rtg::routelist {

// Flag word bits of an internal segment.
inline constexpr uint32_t kFerryBit = 1U << 0;
inline constexpr uint32_t kRampBit = 1U << 15;
inline constexpr uint32_t kRealFerryBit = 1U << 21;

struct SegmentTypes {
    int32_t segmentType = 0;
    int32_t roadType = 0;
};

// From the network class (0..7) and speed class: ferries (bit 0 or 21) type 7 road type 0,
// ramps (bit 15) road type 5. A class above 7 throws RtgException E_FAIL "unknown
// NetworkClass".
SegmentTypes SegmentTypesOf(int32_t networkClass, int32_t speedClass, uint32_t flags);

// 4 for an importance value up to 20 (and for manoeuvre type 6), 12 up to 50, 255 above.
int32_t ManoeuvreImportance(int32_t value, int32_t manoeuvreType);
// The engine's manoeuvre type as the route list names it: 9 -> 1 (turn) or 0, 10 -> 4, 11 -> 5.
int32_t ManoeuvreKind(int32_t manoeuvreType, int32_t turn);
// 0 -> 0, 1 -> 4, 2 -> 5, 3 -> 6, 4 -> 7, 5 -> 9, 32 and 36 -> 11, 64 -> 10, 67 -> 13, else 0.
int32_t LocationType(int32_t code);

// The factor of an entry's time from its links' exceptions: 5 per consecutive pair whose
// exception is short (lookup 1), 10 per long one (lookup 2); the factors multiply. A segment of
// many such pairs would overflow 32 bits (ten long pairs already make 10^10): the factor stays
// at INT32_MAX instead of wrapping into a small or negative one.
int32_t ExceptionTimeFactor(const std::vector<ExceptionNodePosition>& links,
                            const std::function<int32_t(const ExceptionNodePosition&,
                                                        const ExceptionNodePosition&)>& lookup);
// An entry's time multiplied by its exception factor, kept within int32 likewise.
int32_t ExceptionScaledTime(int32_t time, int32_t factor);

struct EntryPoint {
    double x = 0.0;
    double y = 0.0;
};
// The polygon of an entry, converted to map coordinates; empty when it has fewer than 3
// points.
std::vector<EntryPoint> EntryPolygon(const std::vector<EntryPoint>& points);

} // namespace rtg::routelist
