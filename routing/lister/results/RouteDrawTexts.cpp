#include "routing/lister/results/RouteDrawTexts.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace rtg {

namespace {

constexpr double kMilesPerKilometre = 0.6215;
constexpr double kSecondsPerDay = 86400.0;
// A little under a hundredth of a second, so that a time a rounding error short of a full
// minute shows that minute.
constexpr double kDateRounding = 1.1574e-7;
constexpr int64_t kOleEpochToCivilDays = 693899; // days from 0000-03-01 to 1899-12-30
// The days an OLE date names: 1 January 100 to 31 December 9999.
constexpr double kFirstOleDay = -657434.0;
constexpr double kEndOfOleDays = 2958466.0;

struct CivilTime {
    int64_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
};

// The calendar date and time of an OLE date (days since 1899-12-30, proleptic Gregorian).
CivilTime CivilOf(double date) {
    const double whole = std::floor(date);
    const auto minutes = static_cast<int32_t>(std::floor((date - whole) * 24 * 60));
    // Days since 0000-03-01, then the era arithmetic of the Gregorian cycle of 400 years.
    const int64_t days = static_cast<int64_t>(whole) + kOleEpochToCivilDays;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int32_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<int32_t>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, minutes / 60, minutes % 60};
}

std::string FormatDistance(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string TwoDigits(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

void Append(std::u16string& out, const std::string& ascii) {
    out.append(ascii.begin(), ascii.end());
}

void AppendClock(std::u16string& out, const std::u16string& format, const CivilTime& t) {
    for (const char16_t c : format) {
        switch (c) {
        case u'D':
            Append(out, std::to_string(t.day));
            break;
        case u'M':
            Append(out, std::to_string(t.month));
            break;
        case u'Y':
            Append(out, std::to_string(t.year));
            break;
        case u'y':
            Append(out, std::to_string(t.year % 100));
            break;
        case u'H':
            Append(out, std::to_string(t.hour));
            break;
        case u'm':
            Append(out, TwoDigits(t.minute));
            break;
        case u'@':
            break;
        default:
            out += c;
            break;
        }
    }
}

} // namespace

ExtBSTR QuickInfoText(const ExtBSTR& pattern, int32_t metres, int32_t seconds, double startDate,
                      bool metric) {
    const std::u16string text = pattern.Get() != nullptr
                                    ? std::u16string(pattern.Get(), SysStringLen(pattern.Get()))
                                    : std::u16string();
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'@') {
            out += text[i++];
            continue;
        }
        ++i; // the "@"
        if (i >= text.size()) {
            break;
        }
        const char16_t selector = text[i++];
        if (selector == u'1') {
            const double km = metres / 1000.0;
            Append(out, FormatDistance(metric ? km : km * kMilesPerKilometre));
        } else if (selector == u'2') {
            Append(out, std::to_string(seconds / 3600) + ":" + TwoDigits((seconds % 3600) / 60));
        } else if (selector == u'3') {
            const double date = startDate + seconds / kSecondsPerDay + kDateRounding;
            // A date beyond the calendar (the host's start date is taken as given) has no
            // clock time to show.
            if (date >= kFirstOleDay && date < kEndOfOleDays) {
                AppendClock(out, text.substr(i), CivilOf(date));
            }
            break;
        }
    }
    return ExtBSTR(out.c_str());
}

} // namespace rtg
