#pragma once
// Calendar records to whole days and minutes, and back. None of these checks ranges.

#include "sequencing/TourRecords.h"

#include <cstdint>

namespace tourvy {

constexpr int32_t kMinutesPerDay = 1440;

// The Julian day number of the record's date (day, month, years since 1900).
int32_t CalendarDayNumber(const CalendarRecord& date) noexcept;
// hours × 60 + minutes; seconds are not read.
int32_t MinutesOfDay(const CalendarRecord& time) noexcept;
// Days from `first` to `second` (negative when second is earlier).
int32_t DayDifference(const CalendarRecord& first, const CalendarRecord& second) noexcept;
// The date of `base` plus `minutes`, normalised as local time (weekday, day of year and
// daylight flag filled), with the time of day taken from the minutes. Fills and returns
// `out`.
CalendarRecord& CalendarAfterMinutes(CalendarRecord& out, const CalendarRecord& base,
                                     int32_t minutes) noexcept;

} // namespace tourvy
