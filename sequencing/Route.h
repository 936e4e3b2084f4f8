#pragma once
// A tour as an ordered list of positions, each pointing at a stop, with the schedule along
// it, and the evaluations that compute that schedule and its cost. Times are whole minutes
// from midnight before the tour start date.

#include "sequencing/DistanceProvider.h"
#include "sequencing/Stop.h"
#include "sequencing/TourRecords.h"

#include <cstdint>
#include <vector>

namespace tourvy {

struct RouteEntry {
    int32_t distance = 0; // sum of the leg distances up to this position
    int32_t time = 0;     // start of service
    int32_t waiting = 0;  // window waiting plus nights spent on the leg into this position
    Stop* stop = nullptr; // borrowed from the stop list or the sequencer's dummy stop
};

struct Route {
    std::vector<RouteEntry> entries;
    int32_t distance = 0;
    int32_t endTime = 0;
    int32_t driving = 0;
    int32_t waiting = 0;
    int16_t days = 0;
    int32_t cost = 0;
    int16_t unreachable = 0;

    // Positions minus the two dummy ends.
    int32_t StopCount() const noexcept { return static_cast<int32_t>(entries.size()) - 2; }
};

// The tour's daily working window in minutes of the day.
struct DayWindow {
    int32_t start = 0;
    int32_t end = kMinutesPerDay;
};

// The working window of a tour start and end record (an end of 00:00 is 24:00).
DayWindow TourDayWindow(const CalendarRecord& start, const CalendarRecord& end) noexcept;

// Intersects every stop's window with the tour's working day and dates it relative to the
// tour start. kInvalidTourWindow when the working day ends before it starts or has no length,
// kStopWindowOutsideTour at the first stop whose window misses it (earlier stops keep theirs).
int32_t PrepareTimeWindows(StopList& stops, const CalendarRecord& tourStart,
                           const CalendarRecord& tourEnd) noexcept;

// Schedules positions first .. end of the route, resuming from position first - 1. A leg
// without connection counts as kUnreachableDistance and kUnreachableMinutes; any other
// failing leg ends the evaluation and its status is returned (entries partly updated).
int32_t Evaluate(Route& route, const DayWindow& day, const DistanceProvider& legs,
                 size_t first = 0) noexcept;
// The same with the stops' time windows, the working window and nights between days.
int32_t EvaluateWithWindows(Route& route, const DayWindow& day, const DistanceProvider& legs,
                            size_t first = 0) noexcept;

// Driving and waiting minutes and the unreachable-leg count, from the entries.
void RecomputeTotals(Route& route) noexcept;

// The weighted sum of distance, driving, waiting and days, computed in 64 bits and saturated
// to the int32 range.
int32_t RouteCost(const Route& route, const CostValues& weights) noexcept;

// Adds in 64 bits and saturates to the int32 range.
int32_t SaturatingAdd(int64_t a, int64_t b) noexcept;

// Paired stops: true when no stop of kind 1 has its partner earlier and no stop of kind 2 has
// its partner later among the real positions (1 .. size - 2).
bool RoutePassesPairTest(const Route& route);
// The same test for the stop at position j alone.
bool PairOkAt(const Route& route, size_t j) noexcept;

} // namespace tourvy
