#pragma once
// The caller's stops in memory, the stop list that owns them, the dummy stop that stands at
// the open ends of a tour, and the candidate value of the orienteering solver.

#include "sequencing/Calendar.h"
#include "sequencing/TourRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tourvy {

// Location index markers of a stop.
constexpr int32_t kLocationUnmapped = -1;
constexpr int32_t kLocationDummy = -2;

// 1 January 2001, 00:00:00.
CalendarRecord DefaultCalendarRecord() noexcept;

// A stop's time window in minutes of the day: each end's time of day cut to 16 bits, an end
// of 0 counting as 1440.
int32_t WindowStartMinute(const CalendarRecord& begin) noexcept;
int32_t WindowEndMinute(const CalendarRecord& end) noexcept;

class Stop {
public:
    Stop() noexcept;
    virtual ~Stop() = default;
    Stop(const Stop&) = default;
    Stop& operator=(const Stop&) = default;

    // Copies the record's fields; index, location index and window minutes become -1.
    void CopyFrom(const StopRecord& record) noexcept;
    // Turns the stop into the open end of a tour: no location, window 0..1440, all else 0.
    void MakeDummy() noexcept;
    // Window end not before window start (times of day only) and duration not negative.
    bool IsValid() const noexcept;

    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t duration = 0;
    CalendarRecord windowBegin;
    CalendarRecord windowEnd;
    int32_t partnerId = 0;
    int32_t pairKind = 0;
    int16_t index = -1;
    int32_t locationIndex = kLocationUnmapped;
    int32_t windowStartMinute = -1;
    int32_t windowEndMinute = -1;
};

// Owns the stops, in input order.
class StopList {
public:
    StopList() = default;
    virtual ~StopList() = default;

    // Sizes the list to n default stops; false when the storage cannot be had.
    bool Resize(size_t n) noexcept;
    // Copies records[0 .. Size()) into the stops, each remembering its index. Ends at the
    // first invalid stop with kInvalidStop (that stop and those before it hold their copies,
    // the later ones keep their values); 0 otherwise.
    int16_t CopyFrom(const StopRecord* records) noexcept;

    size_t Size() const noexcept { return m_stops.size(); }
    Stop& operator[](size_t i) { return m_stops[i]; }
    const Stop& operator[](size_t i) const { return m_stops[i]; }
    std::vector<Stop>::iterator begin() { return m_stops.begin(); }
    std::vector<Stop>::iterator end() { return m_stops.end(); }

private:
    std::vector<Stop> m_stops;
};

// The best place found for a dropped stop.
class InsertionCandidate {
public:
    InsertionCandidate() = default;
    InsertionCandidate(int32_t costValue, int32_t positionValue) noexcept
        : cost(costValue), position(positionValue) {}
    virtual ~InsertionCandidate() = default;
    InsertionCandidate(const InsertionCandidate&) = default;
    InsertionCandidate& operator=(const InsertionCandidate&) = default;

    int32_t cost = 0;
    int32_t position = 0;
};

// True when the file exists; any failure (missing, bad path, no access) gives false.
bool SettingsFileExists(const std::string& path) noexcept;

} // namespace tourvy
