#include "sequencing/Calendar.h"

#include <ctime>

namespace tourvy {

// The records come from the caller and none of their fields is range-checked, so the sums
// are formed in 64 bits and wrapped to the 32-bit result: a field far outside its range gives
// a meaningless number instead of a signed overflow. Values of real dates are unchanged.
int32_t CalendarDayNumber(const CalendarRecord& date) noexcept {
    // The integer formula of Fliegel and Van Flandern, each term divided before it is added.
    const int64_t d = date.dayOfMonth;
    const int64_t m = int64_t{date.month} + 1;
    const int64_t y = int64_t{date.yearsSince1900} + 1900;
    const int64_t a = (m - 14) / 12;
    return static_cast<int32_t>(1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 -
                                3 * ((y + 4900 + a) / 100) / 4 + d - 32075);
}

int32_t MinutesOfDay(const CalendarRecord& time) noexcept {
    return static_cast<int32_t>(int64_t{time.hours} * 60 + time.minutes);
}

int32_t DayDifference(const CalendarRecord& first, const CalendarRecord& second) noexcept {
    return static_cast<int32_t>(int64_t{CalendarDayNumber(second)} - CalendarDayNumber(first));
}

CalendarRecord& CalendarAfterMinutes(CalendarRecord& out, const CalendarRecord& base,
                                     int32_t minutes) noexcept {
    std::tm t{};
    // Noon keeps a daylight-saving change from moving the date during normalisation.
    t.tm_hour = 12;
    t.tm_year = base.yearsSince1900;
    t.tm_mon = base.month;
    t.tm_mday = static_cast<int>(int64_t{base.dayOfMonth} + minutes / kMinutesPerDay);
    t.tm_isdst = 0;
    (void)std::mktime(&t);
    const int32_t ofDay = minutes % kMinutesPerDay;
    out.seconds = 0;
    out.minutes = ofDay % 60;
    out.hours = ofDay / 60;
    out.dayOfMonth = t.tm_mday;
    out.month = t.tm_mon;
    out.yearsSince1900 = t.tm_year;
    out.weekday = t.tm_wday;
    out.dayOfYear = t.tm_yday;
    out.daylightSaving = t.tm_isdst;
    return out;
}

} // namespace tourvy
