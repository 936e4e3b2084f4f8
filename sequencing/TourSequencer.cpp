/*
 * Turns a caller's stops, distances and weights into an ordered, timed route. SetStops fills the
 * stop list and links a route between two dummy ends. Sequence and Orienteer then store the tour's
 * settings in members, map the stops to the legs, prepare time windows and hand a settings
 * snapshot with the route to a solver. The solver's route replaces the member route, so later runs
 * build on earlier ones, and the results are written from it.
 */
#include "sequencing/TourSequencer.h"

#include "sequencing/Calendar.h"
#include "sequencing/Improvers.h"
#include "sequencing/InsertionConstructor.h"
#include "sequencing/OrienteeringSolver.h"
#include "sequencing/SolverBase.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace tourvy {

namespace {

// Every record of pair kind above 0 needs a partner that names it back with the other kind.
bool PairsComplete(const StopRecord* stops, size_t n) {
    // Ids may repeat, so a multimap keeps all records of an id; a plain map could hide a valid
    // partner behind another record of the same id.
    std::unordered_multimap<int32_t, size_t> byId;
    for (size_t i = 0; i < n; ++i) {
        byId.emplace(stops[i].id, i);
    }
    for (size_t i = 0; i < n; ++i) {
        const StopRecord& stop = stops[i];
        if (stop.pairKind <= 0) {
            continue;
        }
        bool found = false;
        const auto [from, to] = byId.equal_range(stop.partnerId);
        for (auto it = from; it != to && !found; ++it) {
            const StopRecord& partner = stops[it->second];
            // The partner must be a different record, so a stop that names itself does not count.
            // The kinds must be 1 and 2 in either order; a kind of 3 finds no partner and fails
            // the check. Stop 7 of kind 1 with partner 8 needs a stop 8 of kind 2 with partner 7.
            found = it->second != i && partner.partnerId == stop.id &&
                    ((stop.pairKind == 1 && partner.pairKind == 2) ||
                     (stop.pairKind == 2 && partner.pairKind == 1));
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

} // namespace

TourSequencer::TourSequencer(std::string settingsFile)
    : m_tourStart(DefaultCalendarRecord()), m_tourEnd(DefaultCalendarRecord()),
      m_settingsFile(std::move(settingsFile)) {
    m_dummy.MakeDummy();
    m_day = TourDayWindow(m_tourStart, m_tourEnd);
}

// Count, mode and pairing are checked before any member changes, so a call refused for one of them
// leaves the previous stops and route usable. Past the mapping reset the old route is gone,
// whatever the outcome.
int32_t TourSequencer::SetStops(int32_t n, const StopRecord* stops, int32_t mode) noexcept {
    if (n < 1 || stops == nullptr) {
        return status::kStopCount;
    }
    if (mode != 0 && mode != 1) {
        return status::kCoordinateMode;
    }
    const auto count = static_cast<size_t>(n);
    try {
        if (!PairsComplete(stops, count)) {
            return status::kPairOrder;
        }
    } catch (...) {
        return status::kStorage;
    }
    m_legs.ResetMapping();
    // Until the stops are all copied the route links none of them, so that no run works on
    // positions without a stop.
    m_route = Route{};
    if (!m_stops.Resize(count)) {
        return status::kStorage;
    }
    if (const int16_t rc = m_stops.CopyFrom(stops); rc < 0) {
        return rc;
    }
    // The conversion works on the copies, so the caller's records keep their coordinates.
    for (Stop& stop : m_stops) {
        CoordinatePair pair{stop.x, stop.y};
        ConvertCoordinates(pair, mode);
        stop.x = pair.x;
        stop.y = pair.y;
    }
    try {
        // Two extra entries hold the dummy ends: 3 stops give 5 entries, with the stops at
        // positions 1 to 3. The entries point into m_stops, so that list must have its final size
        // before they are linked.
        m_route.entries.resize(count + 2);
    } catch (...) {
        return status::kStorage;
    }
    m_route.entries.front().stop = &m_dummy;
    m_route.entries.back().stop = &m_dummy;
    for (size_t i = 0; i < count; ++i) {
        m_route.entries[i + 1].stop = &m_stops[i];
    }
    return status::kOk;
}

int32_t TourSequencer::CalcMatDistlib(HINSTANCE__* module, int32_t parameter) noexcept {
    return m_legs.CalcMatDistlib(m_stops, module, parameter);
}

int32_t TourSequencer::SetMat(int32_t n, const CoordinatePair* pairs, const MatrixCell* cells,
                              int32_t mode) noexcept {
    return m_legs.SetMat(n, pairs, cells, mode);
}

// Stops need a matrix location only when straight-line distances are off. This reads
// m_straightLine, so a run must store its settings first. A mapping that failed before is answered
// from the kept state, without another attempt.
int32_t TourSequencer::MapStops() noexcept {
    if (m_straightLine != 0) {
        return status::kOk;
    }
    switch (m_legs.MappingState()) {
    case DistanceProvider::Mapping::kMapped:
        return status::kOk;
    case DistanceProvider::Mapping::kFailed:
        return status::kStopNotInMatrix;
    case DistanceProvider::Mapping::kNotMapped:
        break;
    }
    return m_legs.MapStops(m_stops);
}

// The values are copied but the legs are passed by pointer. A member changed later does not reach
// a solver that already has its settings, so call this once the tour's fields and m_day are set.
SolverSettings TourSequencer::Settings() const noexcept {
    SolverSettings settings;
    settings.first = m_first;
    settings.last = m_last;
    settings.weights = m_weights;
    settings.timeWindows = m_timeWindows;
    settings.day = m_day;
    settings.legs = &m_legs;
    settings.pairedStops = m_pairedStops != 0;
    return settings;
}

// Only the value 1 selects the evaluation with windows. The cost comes last because it is computed
// from the route just evaluated.
int32_t TourSequencer::EvaluateRoute(Route& route) const noexcept {
    const int32_t rc = m_timeWindows == 1 ? EvaluateWithWindows(route, m_day, m_legs)
                                          : Evaluate(route, m_day, m_legs);
    if (rc < 0) {
        return rc;
    }
    route.cost = RouteCost(route, m_weights);
    return status::kOk;
}

void TourSequencer::WriteResult(const RouteEntry& entry, StopResult& result) const noexcept {
    result.id = entry.stop->id;
    // The entry's time counts minutes from midnight of the tour's start day, not from the start
    // time: 510 gives 08:30 on that day and 1500 gives 01:00 on the next.
    CalendarAfterMinutes(result.serviceStart, m_tourStart, entry.time);
    result.distance = entry.distance;
    result.waiting = entry.waiting;
}

int32_t TourSequencer::DoSequencing(const SequencingTour& tour, int32_t count,
                                    StopResult* results) noexcept {
    try {
        // Sequence may throw, for instance when memory runs out, and an exception leaving this
        // noexcept method would end the process.
        return Sequence(tour, count, results);
    } catch (...) {
        return status::kStorage;
    }
}

int32_t TourSequencer::Sequence(const SequencingTour& tour, int32_t count, StopResult* results) {
    const int32_t n = m_route.StopCount();
    m_constructionMode = tour.constructionMode;
    m_improvementMode = tour.improvementMode;
    // A 0 stands for the end of the full range: with 5 stops, first 0 and last 0 become 1 and 5.
    // Other values are passed on unchanged.
    m_first = tour.first == 0 ? 1 : tour.first;
    m_last = tour.last == 0 ? n : tour.last;
    m_tourStart = tour.tourStart;
    m_tourEnd = tour.tourEnd;
    m_day = TourDayWindow(m_tourStart, m_tourEnd);
    m_timeWindows = tour.timeWindows;
    m_straightLine = tour.straightLine;
    m_pairedStops = tour.pairedStops;
    m_legs.SetStraightLine(m_straightLine != 0);
    if (n < 1) {
        return status::kStopCount;
    }
    if (const int32_t rc = MapStops(); rc < 0) {
        return rc;
    }
    if (m_timeWindows != 0) {
        if (const int32_t rc = PrepareTimeWindows(m_stops, m_tourStart, m_tourEnd); rc < 0) {
            return rc;
        }
    }

    const SolverSettings settings = Settings();
    // Construction mode 0 keeps the present order, unless paired stops are requested and that
    // order fails the pair test; the constructor then runs just as it does for mode 1.
    const bool keepOrder =
        m_constructionMode == 0 && (m_pairedStops == 0 || RoutePassesPairTest(m_route));
    if (!keepOrder) {
        if (m_constructionMode != 0 && m_constructionMode != 1) {
            return status::kConstructionMode;
        }
        InsertionConstructor constructor(settings, m_route);
        if (const int32_t rc = constructor.Validate(); rc < 0) {
            return rc;
        }
        const int32_t rc = constructor.Run();
        // The route is taken over before the status is checked, so a failed Run also replaces the
        // order that the next run begins with.
        m_route = constructor.Result();
        if (rc < 0) {
            return rc;
        }
    }
    if (const int32_t rc = EvaluateRoute(m_route); rc < 0) {
        return rc;
    }
    // The unreachable-leg count below must describe this route, whatever the modes.
    RecomputeTotals(m_route);

    if (m_improvementMode != 0) {
        // The improver starts from the evaluated route. A mode without an improver is noticed only
        // here, when m_route may already hold a newly constructed order.
        const std::unique_ptr<ImproverBase> improver =
            MakeImprover(m_improvementMode, settings, m_route);
        if (!improver) {
            return status::kImprovementMode;
        }
        if (const int32_t rc = improver->Validate(); rc < 0) {
            return rc;
        }
        improver->Run();
        if (improver->Status() < 0) {
            return improver->Status();
        }
        // An improver that fails has returned above, which leaves the evaluated route in place.
        m_route = improver->Result();
    }

    if (results != nullptr) {
        // Position 0 is the opening dummy, hence the offset of 1 below. With count 3 and 5 stops,
        // positions 1 to 3 are written; a negative count writes nothing.
        const int32_t written = std::min(count, n);
        for (int32_t i = 0; i < written; ++i) {
            WriteResult(m_route.entries[static_cast<size_t>(i) + 1], results[i]);
        }
    }
    // The results are already written at this point, so the caller has the order even when a leg
    // is unreachable.
    return m_route.unreachable > 0 ? status::kUnreachableLeg : status::kOk;
}

int32_t TourSequencer::DoOrienteering(const OrienteeringTour& tour, int32_t* visited, int32_t count,
                                      StopResult* results) noexcept {
    try {
        return Orienteer(tour, visited, count, results);
    } catch (...) {
        return status::kStorage;
    }
}

int32_t TourSequencer::Orienteer(const OrienteeringTour& tour, int32_t* visited, int32_t count,
                                 StopResult* results) {
    const int32_t n = m_route.StopCount();
    m_first = tour.first == 0 ? 1 : tour.first;
    m_last = tour.last == 0 ? n : tour.last;
    m_tourStart = tour.tourStart;
    m_tourEnd = tour.tourEnd;
    m_day = TourDayWindow(m_tourStart, m_tourEnd);
    m_timeWindows = tour.timeWindows;
    m_straightLine = tour.straightLine;
    m_budget = tour.budget;
    m_orienteeringMode = tour.orienteeringMode;
    m_legs.SetStraightLine(m_straightLine != 0);
    if (n < 1) {
        return status::kStopCount;
    }
    if (const int32_t rc = MapStops(); rc < 0) {
        return rc;
    }
    // Unlike in Sequence, the windows are prepared whatever m_timeWindows holds.
    if (const int32_t rc = PrepareTimeWindows(m_stops, m_tourStart, m_tourEnd); rc < 0) {
        return rc;
    }
    if (m_orienteeringMode != 0) {
        return status::kOrienteeringMode;
    }
    OrienteeringSolver solver(Settings(), m_route, m_budget, m_settingsFile);
    if (const int32_t rc = solver.Validate(); rc < 0) {
        return rc;
    }
    if (const int32_t rc = solver.Run(); rc < 0) {
        return rc;
    }
    // The solver's route holds the opening dummy, the visited stops, the closing dummy and then
    // the dropped stops. With 5 stops of which 3 are visited, positions 1 to 3 are the tour, 4 is
    // the dummy, and 5 and 6 are dropped.
    m_route = solver.Result();
    const int32_t inTour = solver.VisitedStops();
    if (visited != nullptr) {
        *visited = inTour;
    }
    if (results != nullptr) {
        // Visited stops are written first, so a small count cuts off dropped stops before visited
        // ones.
        const int32_t limit = std::min(count, n);
        int32_t written = 0;
        const std::vector<RouteEntry>& e = m_route.entries;
        for (size_t p = 1; p <= static_cast<size_t>(inTour) && written < limit; ++p) {
            WriteResult(e[p], results[written++]);
        }
        for (size_t p = static_cast<size_t>(inTour) + 2; p < e.size() && written < limit; ++p) {
            // A dropped stop has no schedule and gets the tour's start and zeros; the caller
            // recognises it by its place behind the visited ones.
            StopResult& result = results[written++];
            result.id = e[p].stop->id;
            result.serviceStart = m_tourStart;
            result.distance = 0;
            result.waiting = 0;
        }
    }
    // The next run starts from this order, the tour and then the dropped stops, but over
    // positions 1 .. n that hold stops only: the tour's closing dummy moves behind the dropped
    // stops. Left between them, it would be scheduled and reported as a stop of id 0, and the
    // last dropped stop, at the closing position, would be reported by no run.
    std::rotate(m_route.entries.begin() + inTour + 1, m_route.entries.begin() + inTour + 2,
                m_route.entries.end());
    return m_route.unreachable > 0 ? status::kUnreachableLeg : status::kOk;
}

} // namespace tourvy
