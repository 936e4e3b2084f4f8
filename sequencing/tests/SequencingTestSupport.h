#pragma once
// Stops, routes and matrices for the sequencing tests, built from the exported records.

#include "sequencing/DistanceProvider.h"
#include "sequencing/Route.h"
#include "sequencing/SolverBase.h"
#include "sequencing/Stop.h"
#include "sequencing/TourRecords.h"
#include "testing/SequencingInstance.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace seqtest {

using tourvy::CalendarRecord;
using tourvy::MatrixCell;
using tourvy::StopRecord;

// A time of day on 3 March 2025 (or another day of that month).
inline CalendarRecord At(int hours, int minutes, int day = 3) {
    return seqfixture::CalendarAt(2025, 3, day, hours, minutes);
}

inline StopRecord Record(int32_t id, int32_t x, int32_t y, CalendarRecord begin = At(0, 0),
                         CalendarRecord end = At(0, 0), int32_t duration = 0, int32_t partnerId = 0,
                         int32_t pairKind = 0) {
    StopRecord record;
    record.id = id;
    record.x = x;
    record.y = y;
    record.windowBegin = begin;
    record.windowEnd = end;
    record.duration = duration;
    record.partnerId = partnerId;
    record.pairKind = pairKind;
    return record;
}

// The fake distance library's cells: distance |dx| + |dy|, time distance / 10 (ten-second
// units).
inline MatrixCell ManhattanCell(const tourvy::CoordinatePair& a, const tourvy::CoordinatePair& b) {
    const int32_t distance = std::abs(a.x - b.x) + std::abs(a.y - b.y);
    return MatrixCell{distance, distance / 10};
}

// Stops, the dummy ends, the route in input order and the legs over a matrix of the stops'
// own points.
struct TourFixture {
    using CellFunction =
        std::function<MatrixCell(const tourvy::CoordinatePair&, const tourvy::CoordinatePair&)>;

    explicit TourFixture(const std::vector<StopRecord>& records,
                         const CellFunction& cell = ManhattanCell) {
        stops.Resize(records.size());
        (void)stops.CopyFrom(records.data());
        dummy.MakeDummy();
        route.entries.resize(records.size() + 2);
        route.entries.front().stop = &dummy;
        route.entries.back().stop = &dummy;
        for (size_t i = 0; i < records.size(); ++i) {
            route.entries[i + 1].stop = &stops[i];
        }
        std::vector<tourvy::CoordinatePair> points;
        for (const StopRecord& r : records) {
            points.push_back({r.x, r.y});
        }
        std::vector<MatrixCell> cells;
        for (const auto& a : points) {
            for (const auto& b : points) {
                cells.push_back(cell(a, b));
            }
        }
        legs.SetStraightLine(false);
        (void)legs.SetMat(static_cast<int32_t>(points.size()), points.data(), cells.data(), 0);
        (void)legs.MapStops(stops);
    }

    tourvy::SolverSettings Settings(int32_t first = 1, int32_t last = 0,
                                    uint8_t timeWindows = 0) const {
        tourvy::SolverSettings settings;
        settings.first = first;
        settings.last = last == 0 ? static_cast<int32_t>(stops.Size()) : last;
        settings.weights.distance = 1;
        settings.timeWindows = timeWindows;
        settings.legs = &legs;
        return settings;
    }

    tourvy::StopList stops;
    tourvy::Stop dummy;
    tourvy::Route route;
    tourvy::DistanceProvider legs;
};

// The stop ids of a route's real positions.
inline std::vector<int32_t> Ids(const tourvy::Route& route) {
    std::vector<int32_t> ids;
    for (size_t p = 1; p + 1 < route.entries.size(); ++p) {
        ids.push_back(route.entries[p].stop->id);
    }
    return ids;
}

} // namespace seqtest
