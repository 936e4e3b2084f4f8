#include "sequencing/Calendar.h"

#include <ctime>

namespace tourvy {

int32_t CalendarDayNumber(const CalendarRecord& date) noexcept {
    // The integer formula of Fliegel and Van Flandern, each term divided before it is added.
    const int32_t d = date.dayOfMonth;
    const int32_t m = date.month + 1;
    const int32_t y = date.yearsSince1900 + 1900;
    const int32_t a = (m - 14) / 12;
    return 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 -
           3 * ((y + 4900 + a) / 100) / 4 + d - 32075;
}

int32_t MinutesOfDay(const CalendarRecord& time) noexcept {
    return time.hours * 60 + time.minutes;
}

int32_t DayDifference(const CalendarRecord& first, const CalendarRecord& second) noexcept {
    return CalendarDayNumber(second) - CalendarDayNumber(first);
}

CalendarRecord& CalendarAfterMinutes(CalendarRecord& out, const CalendarRecord& base,
                                     int32_t minutes) noexcept {
    std::tm t{};
    // Noon keeps a daylight-saving change from moving the date during normalisation.
    t.tm_hour = 12;
    t.tm_year = base.yearsSince1900;
    t.tm_mon = base.month;
    t.tm_mday = base.dayOfMonth + minutes / kMinutesPerDay;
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
