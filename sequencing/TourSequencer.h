#pragma once
// The one object behind the exports of the tour sequencing library: the stops, the legs, the
// working route with its dummy ends, the tour settings and the weights. Each operation
// returns a status code (TourRecords.h) and never throws. Not shared by threads: callers must
// not overlap their calls.
//
// A SetStops that fails part way (an invalid stop, no storage) leaves the stops copied so far
// but a route of no positions, so the next run answers "no stops" until a SetStops succeeds:
// a route of positions that point to no stop would have a run read stops that are not there.

#include "sequencing/DistanceProvider.h"
#include "sequencing/Route.h"
#include "sequencing/Stop.h"
#include "sequencing/TourRecords.h"

#include <string>

struct HINSTANCE__;

namespace tourvy {

class TourSequencer {
public:
    // `settingsFile` is read by orienteering at every run.
    explicit TourSequencer(std::string settingsFile);
    TourSequencer(const TourSequencer&) = delete;
    TourSequencer& operator=(const TourSequencer&) = delete;

    int32_t SetStops(int32_t n, const StopRecord* stops, int32_t mode) noexcept;
    int32_t CalcMatDistlib(HINSTANCE__* module, int32_t parameter) noexcept;
    int32_t SetMat(int32_t n, const CoordinatePair* pairs, const MatrixCell* cells,
                   int32_t mode) noexcept;
    void SetCostValues(const CostValues& values) noexcept { m_weights = values; }
    // Writes at most `count` results (none when `results` is null).
    int32_t DoSequencing(const SequencingTour& tour, int32_t count, StopResult* results) noexcept;
    int32_t DoOrienteering(const OrienteeringTour& tour, int32_t* visited, int32_t count,
                           StopResult* results) noexcept;

    const std::string& SettingsFile() const noexcept { return m_settingsFile; }
    const Route& CurrentRoute() const noexcept { return m_route; }

private:
    int32_t MapStops() noexcept;
    int32_t EvaluateRoute(Route& route) const noexcept;
    struct SolverSettings Settings() const noexcept;
    void WriteResult(const RouteEntry& entry, StopResult& result) const noexcept;
    int32_t Sequence(const SequencingTour& tour, int32_t count, StopResult* results);
    int32_t Orienteer(const OrienteeringTour& tour, int32_t* visited, int32_t count,
                      StopResult* results);

    StopList m_stops;
    DistanceProvider m_legs;
    Route m_route;
    Stop m_dummy;
    uint8_t m_timeWindows = 1;
    uint8_t m_pairedStops = 0;
    uint8_t m_straightLine = 1;
    int32_t m_first = -1;
    int32_t m_last = -1;
    int32_t m_budget = 2147483647;
    CalendarRecord m_tourStart;
    CalendarRecord m_tourEnd;
    DayWindow m_day;
    int32_t m_constructionMode = 0;
    int32_t m_improvementMode = 0;
    int32_t m_orienteeringMode = 0;
    CostValues m_weights;
    std::string m_settingsFile;
};

} // namespace tourvy
