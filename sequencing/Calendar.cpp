#include "sequencing/Calendar.h"

#include <ctime>

namespace tourvy {

int32_t CalendarDayNumber(const CalendarRecord& date) noexcept {
    // The integer formula of Fliegel and Van Flandern, each term divided before it is added.
    // The caller's fields are not range-checked: the sums are taken in 64 bits and the result
    // wraps to 32 bits, so that a far-out date gives some day number rather than an overflow.
    const int64_t d = date.dayOfMonth;
    const int64_t m = int64_t{date.month} + 1;
    const int64_t y = int64_t{date.yearsSince1900} + 1900;
    const int64_t a = (m - 14) / 12;
    return static_cast<int32_t>(1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 -
                                3 * ((y + 4900 + a) / 100) / 4 + d - 32075);
}

int32_t MinutesOfDay(const CalendarRecord& time) noexcept {
    // Wraps to 32 bits on hours no day has, instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(time.hours) * 60U +
                                static_cast<uint32_t>(time.minutes));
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
    t.tm_mday = static_cast<int>(static_cast<uint32_t>(base.dayOfMonth) +
                                 static_cast<uint32_t>(minutes / kMinutesPerDay));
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
