/*
 * Decides whether a validity period holds at a moment and whether two periods describe the same
 * schedule. IsActive tries the date range with the n-day repetition first, then the monthly and
 * yearly calendar windows, and returns at the first match. Comparing two n-day repetitions also
 * goes through IsActive, so a change to its window test changes equality too.
 */
#include "roadeditor/core/SegmentAttributeExtra.h"

namespace {
constexpr int64_t kSecondsPerDay = 86400;
constexpr int32_t kMaxMonthLength = 31;
constexpr int kMonthsPerYear = 12;

// The number of days of the local month that holds t.
int32_t LocalMonthLength(const std::tm& local) {
    std::tm next{};
    next.tm_year = local.tm_year;
    // mktime carries a tm_mon of 12 over to January of the next year. One second before 1 April is
    // 31 March, so March gives 31.
    next.tm_mon = local.tm_mon + 1;
    next.tm_mday = 1;
    next.tm_isdst = -1;
    const time_t firstOfNext = std::mktime(&next);
    if (firstOfNext == static_cast<time_t>(-1)) {
        return kMaxMonthLength;
    }
    const time_t lastSecond = firstOfNext - 1;
    std::tm last{};
    if (localtime_r(&lastSecond, &last) == nullptr) {
        return kMaxMonthLength;
    }
    return last.tm_mday;
}
} // namespace

bool SegmentAttributeExtra::IsActive(time_t t) const {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return false;
    }
    const int m = local.tm_mon + 1;
    const int d = local.tm_mday;
    const int64_t days = Duration / kSecondsPerDay;
    const int endMonth = BeginMonth + Months;
    const bool monthly = IsRecurrent != 0 && Frequence == kMonthly;
    const bool yearly = IsRecurrent != 0 && Frequence == kYearly;

    if ((Begin == 0 || Begin <= t) && (End == 0 || End >= t)) {
        if (IsRecurrent == 0) {
            return true;
        }
        if (Frequence > 0) {
            // Before Reference the distance is mirrored and shifted by Duration. With n = 1 and
            // Duration 10, five seconds into the window one day before Reference gives 10 + 86395
            // = 86405, and 86405 % 86400 = 5 lies inside.
            const int64_t x = t > Reference ? static_cast<int64_t>(t) - Reference
                                            : int64_t{Duration} + Reference - t;
            if (x % (Frequence * kSecondsPerDay) <= Duration) {
                return true;
            }
        }
    }
    if (monthly) {
        const int32_t monthLength = m <= 11 ? LocalMonthLength(local) : kMaxMonthLength;
        const int b = BeginDay;
        if (b > 0 && b <= d && d <= b + days) {
            return true;
        }
        // BeginDay -1 in a month of 31 days gives -1 + 31 + 1 = 31, the last day.
        const int s = b + monthLength + 1;
        if (b < 0 && s <= d && d <= s + days) {
            return true;
        }
    }
    if (yearly && endMonth <= kMonthsPerYear) {
        if ((m > BeginMonth || (m == BeginMonth && d >= BeginDay)) &&
            (m < endMonth || (m == endMonth && d <= BeginDay + days))) {
            return true;
        }
    }
    if (endMonth > kMonthsPerYear) {
        if (m > BeginMonth || (m == BeginMonth && d >= BeginDay)) {
            return true;
        }
    }
    // A window that starts in month 11 with Months 3 has endMonth 14 and runs on into month 2.
    // Without a wrap the value is 0 or less and no month matches.
    const int wrappedEnd = endMonth - kMonthsPerYear;
    return m < wrappedEnd || (m == wrappedEnd && d <= BeginDay + days);
}

bool SegmentAttributeExtra::operator==(const SegmentAttributeExtra& other) const {
    if (Begin != other.Begin || End != other.End || IsRecurrent != other.IsRecurrent) {
        return false;
    }
    if (IsRecurrent == 0) {
        return true;
    }
    if (Frequence != other.Frequence || Duration != other.Duration) {
        return false;
    }
    if (Frequence > 0) {
        // The copy drops the range, which would otherwise reject a Reference that lies outside it.
        SegmentAttributeExtra open = other;
        open.Begin = 0;
        open.End = 0;
        return open.IsActive(Reference);
    }
    if (Frequence == kMonthly) {
        return BeginDay == other.BeginDay;
    }
    if (Frequence == kYearly) {
        return BeginDay == other.BeginDay && BeginMonth == other.BeginMonth &&
               Months == other.Months;
    }
    return false;
}
