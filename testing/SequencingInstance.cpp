/*
 * Builds a repeatable sequencing problem from a seed: one loop draws the depot and stops, then a
 * second fills the matrix from their points. Stops and locations grow together, so one index
 * serves both and the matrix. The order of the random draws is part of the result, and a change to
 * it gives other instances for the same seed.
 */
#include "testing/SequencingInstance.h"

#include <cmath>
#include <random>

namespace seqfixture {

namespace {
constexpr int32_t kSquareMetres = 50000;
constexpr int kDayStartHour = 8;
constexpr int kDayEndHour = 18;
constexpr double kSecondsPerMetre = 3.6 / 50.0; // 50 km/h
} // namespace

tourvy::CalendarRecord CalendarAt(int year, int month, int day, int hours, int minutes) {
    tourvy::CalendarRecord record;
    // Years count from 1900 and months from 0, so 3 March 2025 is stored as 125, 2, 3.
    record.yearsSince1900 = year - 1900;
    record.month = month - 1;
    record.dayOfMonth = day;
    record.hours = hours;
    record.minutes = minutes;
    return record;
}

SequencingInstance MakeSequencingInstance(const SequencingInstanceOptions& options) {
    std::mt19937 random(options.seed);
    std::uniform_int_distribution<int32_t> coordinate(0, kSquareMetres);
    std::uniform_int_distribution<int32_t> length(60, 180);
    SequencingInstance instance;
    instance.dayStart = CalendarAt(2025, 3, 3, kDayStartHour, 0);
    instance.dayEnd = CalendarAt(2025, 3, 3, kDayEndHour, 0);

    const int32_t count = options.stops + 1;
    for (int32_t i = 0; i < count; ++i) {
        tourvy::StopRecord stop;
        stop.id = i + 1;
        stop.x = coordinate(random);
        stop.y = coordinate(random);
        stop.windowBegin = instance.dayStart;
        stop.windowEnd = instance.dayEnd;
        stop.duration = i == 0 ? 0 : options.duration;
        if (i > 0 && options.timeWindows) {
            // These two extra draws shift the sequence: with the same seed, switching time windows
            // off changes the coordinates from the second stop on.
            const int32_t minutes = length(random);
            // The latest begin leaves room for the whole window: 180 minutes start at 900 (15:00)
            // at the latest and end by 18:00.
            std::uniform_int_distribution<int32_t> begin(kDayStartHour * 60,
                                                         kDayEndHour * 60 - minutes);
            const int32_t from = begin(random);
            const int32_t to = from + minutes;
            stop.windowBegin = CalendarAt(2025, 3, 3, from / 60, from % 60);
            stop.windowEnd = CalendarAt(2025, 3, 3, to / 60, to % 60);
        }
        // A last odd stop stays unpaired: with 5 stops, i = 5 needs i = 6, which is not below
        // count 6.
        if (options.pairs && i > 0 && i + (i % 2 == 1 ? 1 : 0) < count) {
            const bool pickup = i % 2 == 1;
            stop.pairKind = pickup ? 1 : 2;
            stop.partnerId = pickup ? stop.id + 1 : stop.id - 1;
        }
        instance.stops.push_back(stop);
        instance.locations.push_back(tourvy::CoordinatePair{stop.x, stop.y});
    }
    for (const tourvy::CoordinatePair& from : instance.locations) {
        for (const tourvy::CoordinatePair& to : instance.locations) {
            const double metres = std::hypot(double(from.x - to.x), double(from.y - to.y));
            const auto distance = static_cast<int32_t>(std::lround(metres));
            // Taken from the unrounded metres: 10000 m take 720 s, so 72 units, while 69 m round
            // to 0.
            const auto units = static_cast<int32_t>(std::lround(metres * kSecondsPerMetre / 10));
            instance.cells.push_back(tourvy::MatrixCell{distance, units});
        }
    }
    return instance;
}

} // namespace seqfixture
