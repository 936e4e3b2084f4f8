#pragma once
// Seeded instances for the tour sequencing tests and benchmarks: a depot and stops on a
// 50 km square (metres), time windows of one to three hours inside an 08:00-18:00 day,
// optionally paired stops, and the matrix of their points (straight distance in metres, time
// at 50 km/h in ten-second units).

#include "sequencing/TourRecords.h"

#include <cstdint>
#include <vector>

namespace seqfixture {

struct SequencingInstanceOptions {
    int32_t stops = 10; // besides the depot
    uint32_t seed = 1;
    bool timeWindows = true; // else every window is the whole day
    bool pairs = false;      // stops 1-2, 3-4, ... become pickup and delivery pairs
    int32_t duration = 10;   // service minutes of every stop
};

struct SequencingInstance {
    // The depot is record 0 (window 08:00-18:00, no service), then the stops; ids from 1.
    std::vector<tourvy::StopRecord> stops;
    std::vector<tourvy::CoordinatePair> locations; // one per record, same order
    std::vector<tourvy::MatrixCell> cells;         // locations × locations, row-major
    tourvy::CalendarRecord dayStart;               // 3 March 2025, 08:00
    tourvy::CalendarRecord dayEnd;                 // 18:00
};

SequencingInstance MakeSequencingInstance(const SequencingInstanceOptions& options);

// A calendar record of a date and time of day.
tourvy::CalendarRecord CalendarAt(int year, int month, int day, int hours, int minutes);

} // namespace seqfixture
