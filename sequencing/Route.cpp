/*
 * Computes the schedule along a route and what follows from it: totals, weighted cost and the
 * pairing tests. PrepareTimeWindows must have dated the stops' windows before EvaluateWithWindows
 * reads them, while Evaluate ignores windows and nights. Both walk the entries once, writing time,
 * distance and waiting into each, and RecomputeTotals later derives its sums from those entries
 * alone. Sums run in 64 bits or through SaturatingAdd and are clamped when stored, so large
 * penalty values do not wrap around.
 */
#include "sequencing/Route.h"

#include "sequencing/Calendar.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tourvy {

namespace {

int32_t Saturate(int64_t value) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The leg between two positions, with a missing connection as the penalty values.
int32_t LegBetween(const DistanceProvider& legs, const RouteEntry& from, const RouteEntry& to,
                   Leg& leg) noexcept {
    // The leg is filled in before its status is returned, so callers test only for a negative
    // status and otherwise use the values as they are.
    leg = PenalisedLeg(legs.Lookup(*from.stop, *to.stop));
    return leg.status;
}

} // namespace

int32_t SaturatingAdd(int64_t a, int64_t b) noexcept {
    return Saturate(a + b);
}

DayWindow TourDayWindow(const CalendarRecord& start, const CalendarRecord& end) noexcept {
    DayWindow day{MinutesOfDay(start), MinutesOfDay(end)};
    if (day.end == 0) {
        day.end = kMinutesPerDay;
    }
    return day;
}

// Only the time of day of a window's end is used; the date comes from its beginning. For a tour
// day of 480 to 1020, a window from 07:00 to 10:00 one day after the start becomes 480 to 600 and
// then 1920 to 2040.
int32_t PrepareTimeWindows(StopList& stops, const CalendarRecord& tourStart,
                           const CalendarRecord& tourEnd) noexcept {
    const DayWindow day = TourDayWindow(tourStart, tourEnd);
    // A working day of no length would move the clock and the working window together for
    // ever; it is refused like one that ends before it starts.
    if (day.end <= day.start) {
        return status::kInvalidTourWindow;
    }
    for (Stop& stop : stops) {
        int32_t start = std::max(day.start, MinutesOfDay(stop.windowBegin));
        const int32_t w1 = MinutesOfDay(stop.windowEnd);
        int32_t end = std::min(day.end, w1 == 0 ? kMinutesPerDay : w1);
        // A window that shrinks to a single minute is still accepted; only an end before the start
        // is refused.
        if (end < start) {
            return status::kStopWindowOutsideTour;
        }
        const int32_t g = DayDifference(tourStart, stop.windowBegin);
        // A window that begins on or before the tour's start date is not shifted and counts for
        // the first day.
        if (g > 0) {
            start = SaturatingAdd(start, int64_t{g} * kMinutesPerDay);
            end = SaturatingAdd(end, int64_t{g} * kMinutesPerDay);
        }
        stop.windowStartMinute = start;
        stop.windowEndMinute = end;
    }
    return status::kOk;
}

// Runs the clock straight on from the start of the working day, without windows or nights, so
// waiting and days become 0. When first is above 0 it must be an existing position, and the entry
// before it must hold a valid schedule.
int32_t Evaluate(Route& route, const DayWindow& day, const DistanceProvider& legs,
                 size_t first) noexcept {
    std::vector<RouteEntry>& e = route.entries;
    int64_t clock = day.start;
    int32_t distance = 0;
    int64_t driving = 0;
    Leg leg;
    if (first > 0) {
        const RouteEntry& before = e[first - 1];
        if (const int32_t rc = LegBetween(legs, before, e[first], leg); rc < 0) {
            return rc;
        }
        // Service at the previous position starts at its stored time, so its duration and the leg
        // give the arrival at first.
        clock = int64_t{before.time} + before.stop->duration + leg.minutes;
        distance = SaturatingAdd(before.distance, leg.distance);
        // When resuming, the driving total covers just the legs from first - 1 on, while distance
        // carries on from the stored sum. RecomputeTotals gives the driving of the whole route.
        driving = leg.minutes;
    }
    for (size_t p = first; p < e.size(); ++p) {
        e[p].waiting = 0;
        e[p].time = Saturate(clock);
        e[p].distance = distance;
        if (p + 1 < e.size()) {
            if (const int32_t rc = LegBetween(legs, e[p], e[p + 1], leg); rc < 0) {
                return rc;
            }
            clock += int64_t{e[p].stop->duration} + leg.minutes;
            driving += leg.minutes;
            distance = SaturatingAdd(distance, leg.distance);
        }
    }
    route.distance = distance;
    // The clock is not advanced after the last position, so the end time is the start of service
    // there, without that stop's own duration.
    route.endTime = Saturate(clock);
    route.driving = Saturate(driving);
    route.waiting = 0;
    route.days = 0;
    return status::kOk;
}

// Works like Evaluate but waits for windows to open and breaks the drive at the end of each
// working day. The working day must have a positive length, which PrepareTimeWindows checks;
// without it the loop that adds nights could not catch up with the clock.
int32_t EvaluateWithWindows(Route& route, const DayWindow& day, const DistanceProvider& legs,
                            size_t first) noexcept {
    std::vector<RouteEntry>& e = route.entries;
    // The minutes from the end of one working day to the start of the next: a day of 480 to 1020
    // gives 900.
    const int64_t night = int64_t{day.start} - day.end + kMinutesPerDay;
    int64_t workEnd = day.end;
    int64_t clock = day.start;
    int32_t distance = 0;
    int64_t driving = 0;
    int64_t waiting = 0;
    int64_t days = 0;
    Leg leg;
    if (first > 0) {
        const RouteEntry& before = e[first - 1];
        if (const int32_t rc = LegBetween(legs, before, e[first], leg); rc < 0) {
            return rc;
        }
        clock = before.time;
        days = clock / kMinutesPerDay;
        clock += int64_t{before.stop->duration} + leg.minutes;
        driving = leg.minutes;
        distance = SaturatingAdd(before.distance, leg.distance);
    }
    int64_t carry = 0;
    for (size_t p = first; p < e.size(); ++p) {
        const Stop& stop = *e[p].stop;
        int64_t w0 = stop.windowStartMinute;
        int64_t w1 = stop.windowEndMinute;
        // A missed window is taken to open again at the same hours on later days. Arriving at 2000
        // with a window of 480 to 600 gives a shift of 1 and a window of 1920 to 2040, so no wait
        // is needed. The shift applies to local copies, not to the stop.
        if (clock > w1) {
            // Whole days until the window end is not before the clock.
            const int64_t shift = (clock - w1 + kMinutesPerDay - 1) / kMinutesPerDay;
            w0 += shift * kMinutesPerDay;
            w1 += shift * kMinutesPerDay;
        }
        const int64_t wait = std::max<int64_t>(w0 - clock, 0);
        // The entry's waiting joins the nights spent on the way here with the wait for the window.
        // The nights are already in the route's total, so only the wait is added to that below.
        e[p].waiting = Saturate(carry + wait);
        clock += wait;
        waiting += wait;
        // Waiting for a window can carry the clock into a later working day. The wait already
        // spans the night, so only the day's end and the day count move on. From 900, waiting for
        // 1920 puts the end of work at 2460 and adds one day.
        while (clock > workEnd) {
            workEnd += kMinutesPerDay;
            ++days;
        }
        e[p].time = Saturate(clock);
        e[p].distance = distance;
        if (p + 1 < e.size()) {
            if (const int32_t rc = LegBetween(legs, e[p], e[p + 1], leg); rc < 0) {
                return rc;
            }
            clock += int64_t{stop.duration} + leg.minutes;
            driving += leg.minutes;
            distance = SaturatingAdd(distance, leg.distance);
            carry = 0;
            // Work left over at the end of the day continues the next morning. With a day of 480
            // to 1020, an arrival at 1100 is 80 minutes over, so the clock goes to 2000, which is
            // 80 minutes after the next start at 1920. A long leg can pass through this loop
            // several times.
            while (clock > workEnd) {
                workEnd += kMinutesPerDay;
                clock += night;
                carry += night;
                waiting += night;
                ++days;
            }
        }
    }
    route.distance = distance;
    route.endTime = Saturate(clock);
    route.driving = Saturate(driving);
    route.waiting = Saturate(waiting);
    route.days = static_cast<int16_t>(std::clamp<int64_t>(days, 0, 32767));
    return status::kOk;
}

// Rebuilds the totals from the entries' times and waiting, so they cover the whole route even
// after a resumed evaluation. Distance, end time, days and cost are left alone.
void RecomputeTotals(Route& route) noexcept {
    const std::vector<RouteEntry>& e = route.entries;
    int64_t waiting = 0;
    int64_t driving = 0;
    int32_t unreachable = 0;
    for (const RouteEntry& entry : e) {
        waiting += entry.waiting;
    }
    for (size_t p = 0; p + 1 < e.size(); ++p) {
        // Driving is the gap between two services less the duration and the waiting before the
        // second. Times 500 and 600 with a duration of 20 and a waiting of 30 leave 50 minutes.
        // This works because an entry's waiting includes its nights.
        const int64_t minutes =
            int64_t{e[p + 1].time} - (int64_t{e[p].time} + e[p].stop->duration + e[p + 1].waiting);
        // An unreachable leg is recognised by its penalty minutes alone, as entries do not store
        // the status of a leg.
        if (minutes == kUnreachableMinutes) {
            ++unreachable;
        }
        driving += minutes;
    }
    route.waiting = Saturate(waiting);
    route.driving = Saturate(driving);
    route.unreachable = static_cast<int16_t>(std::min(unreachable, 32767));
}

// Reads the route's stored totals, so the route must be evaluated first. Unreachable legs have no
// term of their own and count through their penalty distance and driving.
int32_t RouteCost(const Route& route, const CostValues& weights) noexcept {
    int64_t cost = 0;
    const auto term = [&cost](int32_t weight, int32_t value) {
        if (weight != 0) {
            cost += int64_t{weight} * value;
        }
    };
    term(weights.distance, route.distance);
    term(weights.driving, route.driving);
    term(weights.waiting, route.waiting);
    term(weights.days, route.days);
    return Saturate(cost);
}

namespace {

// The position of every real stop id on the route (positions 1 .. size - 2).
std::unordered_map<int32_t, size_t> PositionsById(const Route& route) {
    std::unordered_map<int32_t, size_t> positions;
    for (size_t p = 1; p + 1 < route.entries.size(); ++p) {
        // If an id occurs twice, the first position is kept.
        positions.emplace(route.entries[p].stop->id, p);
    }
    return positions;
}

// Kind 1 wants the partner later and kind 2 wants it earlier. With the stop at 3 and its partner
// at 5, kind 1 passes and kind 2 fails. A partner that is not on the route, for instance a dropped
// one, breaks no rule.
bool PairOk(const Stop& stop, size_t p, size_t partner, bool partnerOnRoute) {
    if (!partnerOnRoute) {
        return true;
    }
    if (stop.pairKind == 1) {
        return partner >= p;
    }
    if (stop.pairKind == 2) {
        return partner <= p;
    }
    return true;
}

} // namespace

bool RoutePassesPairTest(const Route& route) {
    const auto positions = PositionsById(route);
    for (size_t p = 1; p + 1 < route.entries.size(); ++p) {
        const Stop& stop = *route.entries[p].stop;
        if (stop.pairKind != 1 && stop.pairKind != 2) {
            continue;
        }
        const auto found = positions.find(stop.partnerId);
        // The 0 for a missing partner is only a filler, since PairOk looks at the flag before the
        // position.
        if (!PairOk(stop, p, found == positions.end() ? 0 : found->second,
                    found != positions.end())) {
            return false;
        }
    }
    return true;
}

// Scans the entries instead of building a map, and checks each position that holds the partner's
// id. Only the rule of the stop at j is tested; the partner's own rule needs a call for its
// position. The dummy ends and positions beyond the route pass.
bool PairOkAt(const Route& route, size_t j) noexcept {
    const std::vector<RouteEntry>& e = route.entries;
    if (j == 0 || j + 1 >= e.size()) {
        return true;
    }
    const Stop& stop = *e[j].stop;
    if (stop.pairKind != 1 && stop.pairKind != 2) {
        return true;
    }
    for (size_t p = 1; p + 1 < e.size(); ++p) {
        if (p != j && e[p].stop->id == stop.partnerId) {
            if (!PairOk(stop, j, p, true)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace tourvy
