#include "common/time/OleDate.h"

#include <cmath>

namespace {

constexpr double kDaysTo1970 = 25569.0;
constexpr int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool IsLeap(int64_t year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// Whole seconds since 1970 of an OLE-style day count: the fraction is the time of day, taken
// positive also for dates before 1899-12-30.
int64_t SecondsOf(double days) {
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    return static_cast<int64_t>(whole - kDaysTo1970) * 86400 +
           static_cast<int64_t>(std::llround(fraction * 86400.0));
}

} // namespace

bool OleDateFromTm(const struct tm& time, DATE& date) {
    const int64_t y = time.tm_year;
    if (y < 0) {
        return false;
    }
    const int64_t year = y + 1900;
    const int64_t leapDays =
        ((y + 1899) / 4 - 475) - ((y + 1899) / 100 - 19) + ((y + 1899) / 400 - 4);
    const int month = time.tm_mon < 0 ? 0 : time.tm_mon > 11 ? 11 : time.tm_mon;
    const int64_t wholeDays = 365 * y + 1 + leapDays + kMonthStart[month] +
                              (month >= 2 && IsLeap(year) ? 1 : 0) + time.tm_mday;
    double days = static_cast<double>(wholeDays);
    days += time.tm_hour / 24.0 + time.tm_min / 1440.0 + time.tm_sec / 86400.0;
    date = days;
    return true;
}

bool OleDateToSecondsChecked(double value, bool isOleDate, int32_t& seconds) {
    if (std::isnan(value)) {
        return false;
    }
    if (isOleDate) {
        if (value < kDaysTo1970) {
            seconds = 0;
            return true;
        }
    } else {
        value += kDaysTo1970;
    }
    if (std::fabs(value) > 4.0e6) {
        return false;
    }
    const int64_t total = SecondsOf(value);
    if (total > INT32_MAX || total < INT32_MIN) {
        return false;
    }
    seconds = static_cast<int32_t>(total);
    return true;
}

int32_t OleDateToSeconds(double value, bool isOleDate) {
    if (std::isnan(value)) {
        return 0;
    }
    if (isOleDate && value < kDaysTo1970) {
        return 0;
    }
    const double days = isOleDate ? value : value + kDaysTo1970;
    if (std::fabs(days) > 4.0e6) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(SecondsOf(days))));
}

DATE OleDateFromSecondsUtc(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm broken {};
    gmtime_r(&t, &broken);
    DATE date = 0.0;
    OleDateFromTm(broken, date);
    return date;
}
