/*
 * Splits day counts into calendar fields, and builds them again, by integer arithmetic over the
 * 400-, 100-, 4- and 1-year cycles of the Gregorian calendar. Conversions to time_t or Unix time
 * first run OleDateToCalendar and leave the time zone to mktime or timegm. The way back feeds the
 * fields of localtime_r to CalendarToOleDate.
 */
#include "routing/lister/country/CountryCalendar.h"

#include <array>
#include <cmath>
#include <limits>

namespace rtg {

namespace {

// Days before each month of a common year, and the year's length at the end.
constexpr std::array<int32_t, 13> kMonthDays = {0,   31,  59,  90,  120, 151, 181,
                                                212, 243, 273, 304, 334, 365};
// Days from 0000-01-00 to the OLE date 0.
constexpr int64_t kOleEpochDays = 693959;
constexpr double kUnixEpochDate = 25569.0;

} // namespace

void OleDateToCalendar(double date, std::tm& fields) {
    fields = std::tm{};
    // The fraction comes from the absolute value because an OLE date below zero still counts its
    // time forwards: -1.25 is day -1 at 06:00. Seconds are cut off, not rounded.
    const double whole = std::fabs(date);
    const auto secondsOfDay = static_cast<int32_t>((whole - std::floor(whole)) * 86400.0);
    fields.tm_sec = secondsOfDay % 60;
    fields.tm_min = (secondsOfDay / 60) % 60;
    fields.tm_hour = secondsOfDay / 3600;

    const auto dayNumber = static_cast<int64_t>(date);
    fields.tm_wday = static_cast<int>((((dayNumber + 693958) % 7) + 7) % 7);

    int64_t days = dayNumber + kOleEpochDays;
    const int64_t cycles400 = days / 146097;
    days %= 146097;
    // The first century of a 400-year cycle has 36525 days, the others 36524; subtracting one
    // keeps day 36524 in the first.
    const int64_t centuries = (days - 1) / 36524;
    bool leapCycle = true;
    int64_t cycles4 = 0;
    int64_t dayOfCycle = 0;
    if (centuries != 0) {
        days = (days - 1) % 36524;
        cycles4 = (days + 1) / 1461;
        if (cycles4 != 0) {
            dayOfCycle = (days + 1) % 1461;
        } else {
            // Centuries 1 to 3 open with a common year, so their first four years have only 1460
            // days.
            leapCycle = false;
            dayOfCycle = days;
        }
    } else {
        cycles4 = days / 1461;
        dayOfCycle = days % 1461;
    }
    int64_t yearOfCycle = 0;
    if (leapCycle) {
        yearOfCycle = (dayOfCycle - 1) / 365;
        if (yearOfCycle != 0) {
            dayOfCycle = (dayOfCycle - 1) % 365;
        }
    } else {
        yearOfCycle = dayOfCycle / 365;
        dayOfCycle %= 365;
    }
    fields.tm_yday = static_cast<int>(dayOfCycle);
    fields.tm_year =
        static_cast<int>(cycles400 * 400 + centuries * 100 + cycles4 * 4 + yearOfCycle) - 1900;
    fields.tm_isdst = -1;

    // The month table is for common years, so 29 February is answered directly and later days of a
    // leap year move back by one.
    if (yearOfCycle == 0 && leapCycle) {
        if (dayOfCycle == 59) { // 29 February
            fields.tm_mon = 1;
            fields.tm_mday = 29;
            return;
        }
        if (dayOfCycle >= 60) {
            --dayOfCycle;
        }
    }
    ++dayOfCycle;
    // A month has at most 31 days, so dividing by 32 never starts too late. Day 60 starts at 2,
    // exceeds 59, moves to 3 and gives 1 March.
    size_t month = static_cast<size_t>(dayOfCycle >> 5) + 1;
    while (month < kMonthDays.size() - 1 && dayOfCycle > kMonthDays[month]) {
        ++month;
    }
    fields.tm_mon = static_cast<int>(month) - 1;
    fields.tm_mday = static_cast<int>(dayOfCycle - kMonthDays[month - 1]);
}

bool IsLeapYear(int32_t year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

std::time_t ToLocalTimeT(double date) {
    std::tm fields{};
    OleDateToCalendar(date, fields);
    return std::mktime(&fields);
}

bool CalendarToOleDate(const std::tm& fields, double& date) {
    if (fields.tm_year < 0) {
        return false;
    }
    const int64_t year = fields.tm_year;
    // Whole days before the year, with the leap days since 1900. For 2000: 36500 + 1 + 24 - 0 + 0
    // = 36525, so 1 January becomes 36526.
    int64_t days = year * 365 + 1 + ((year + 1899) / 4 - 475) - ((year + 1899) / 100 - 19) +
                   ((year + 1899) / 400 - 4);
    if (fields.tm_mon > 0 && fields.tm_mon < 12) {
        days += kMonthDays[static_cast<size_t>(fields.tm_mon)];
        if (fields.tm_mon >= 2 && IsLeapYear(static_cast<int32_t>(year + 1900))) {
            ++days;
        }
    }
    days += fields.tm_mday;
    date = static_cast<double>(days) + fields.tm_hour / 24.0 + fields.tm_min / 1440.0 +
           fields.tm_sec / 86400.0;
    return true;
}

double TimeTToOleDate(std::time_t time) {
    std::tm fields{};
    if (localtime_r(&time, &fields) == nullptr) {
        return 0.0;
    }
    double date = 0.0;
    return CalendarToOleDate(fields, date) ? date : 0.0;
}

uint32_t OleDateToUnixTime(double date, bool isOleDate) {
    if (!isOleDate) {
        date += kUnixEpochDate;
    } else if (date < kUnixEpochDate) {
        return 0;
    }
    // NaN passes the comparison above, so it is stopped here before the conversion to an integer.
    if (!std::isfinite(date) || date < kUnixEpochDate) {
        return 0;
    }
    std::tm fields{};
    OleDateToCalendar(date, fields);
    const std::time_t seconds = timegm(&fields);
    if (seconds < 0 || seconds > std::numeric_limits<uint32_t>::max()) {
        return 0;
    }
    return static_cast<uint32_t>(seconds);
}

} // namespace rtg
