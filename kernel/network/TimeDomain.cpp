/*
 * Decides whether a time domain holds at a point in local time. EvaluateTimeDomain checks that
 * enough terms are present and combines the answers of MatchTerm by kind, while a COMPLEX domain
 * with several terms runs through a small stack machine. MatchTerm builds a start from the term,
 * fills the fields left at 0 from the point, and compares both as mktime seconds. ReferenceTime
 * supplies the point: Set keeps a local time, and Evaluate shifts a copy of it. A negative mktime
 * result counts as failure, so a point before 1970 matches no term.
 */
#include "kernel/network/TimeDomain.h"

#include "kernel/network/LayerError.h"
#include "kernel/network/LayerVocabulary.h"

#include <array>
#include <climits>

namespace layer {

namespace {

constexpr int kNoon = 12;
constexpr int kDaysPerWeek = 7;
constexpr int kFebruary = 1;
constexpr std::array<int, 12> kDaysPerMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Operator bytes of a COMPLEX expression.
constexpr int8_t kOperatorAndNot = -4; // 252
constexpr int8_t kOperatorAnd = -3;    // 253
constexpr int8_t kOperatorOr = -2;     // 254
constexpr int8_t kTrue = -1;
constexpr int8_t kFalse = 0;

// Takes the full year, not tm_year: 2000 is a leap year, 2100 is not.
bool IsLeapYear(int calendarYear) {
    return (calendarYear % 4 == 0 && calendarYear % 100 != 0) || calendarYear % 400 == 0;
}

// A date at 12:00, normalised; false when mktime rejects it.
bool NoonOf(int day, int month, int year, std::tm& out) {
    // The date arguments are copies, so a caller may pass fields of out itself, as the weekday
    // loops do, although out is cleared here. Noon keeps a one-hour daylight-saving shift from
    // moving the result to another day.
    out = std::tm{};
    out.tm_mday = day;
    out.tm_mon = month;
    out.tm_year = year;
    out.tm_hour = kNoon;
    out.tm_isdst = -1;
    return std::mktime(&out) >= 0;
}

// The start of the term for the point, as a broken-down time (not yet normalised).
std::tm TermStart(const TimeDomainTerm& term, const std::tm& point) {
    std::tm start{};
    // Stored values are one above the tm value so that 0 can mean unset: year 126 gives tm_year
    // 125, which is 2025.
    start.tm_year = term.year != 0 ? term.year - 1 : point.tm_year;
    start.tm_mon = term.month != 0 ? term.month - 1 : point.tm_mon;
    start.tm_mday = point.tm_mday;
    if (term.day != 0) {
        switch (term.dayKind) {
        case 1:
            start.tm_mday = term.day;
            break;
        case 2: {
            int week = term.week;
            if (week == 0 && !WeekOfDate(point.tm_mday, start.tm_mon, start.tm_year, week)) {
                break;
            }
            // January day 7 * week is normalised to learn its weekday, then moved by the
            // difference to the term's day. For week 10 and day 3 in 2025, January 70 is Tuesday
            // 11 March; 3 - 2 adds one day and gives Wednesday 12 March.
            std::tm january{};
            if (!NoonOf(kDaysPerWeek * week, 0, start.tm_year, january)) {
                break;
            }
            january.tm_mday += term.day - january.tm_wday;
            january.tm_isdst = -1;
            if (std::mktime(&january) < 0) {
                break;
            }
            // Year and month are taken over too, because the date can leave both: a computed week
            // of 0 starts from 31 December of the year before.
            start.tm_year = january.tm_year;
            start.tm_mon = january.tm_mon;
            start.tm_mday = january.tm_mday;
            break;
        }
        case 3:
        case 4: {
            uint8_t day = 0;
            if (NthWeekdayOfMonth(term.occurrence, term.day, start.tm_mon, start.tm_year,
                                  term.dayKind == 4, day)) {
                start.tm_mday = day;
            }
            break;
        }
        default:
            start.tm_mday = 0;
            break;
        }
    }
    start.tm_hour = term.hour != 0 ? term.hour - 1 : point.tm_hour;
    start.tm_min = term.minute != 0 ? term.minute - 1 : point.tm_min;
    start.tm_sec = term.second != 0 ? term.second - 1 : point.tm_sec;
    start.tm_wday = 0;
    start.tm_yday = 0;
    start.tm_isdst = point.tm_isdst;
    return start;
}

// mktime of the term start for the point; negative when it cannot be computed.
std::time_t StartSeconds(const TimeDomainTerm& term, const std::tm& point) {
    std::tm start = TermStart(term, point);
    return std::mktime(&start);
}

// Evaluates the postfix expression of a COMPLEX domain with two or more terms.
bool EvaluateExpression(const TimeDomain& domain, const std::tm& point) {
    const size_t termCount = domain.terms.size();
    // Each operator is binary, so n operands need n - 1 operators, 2n - 1 tokens in all. Terms 1
    // and 2 joined by AND are the three tokens 1, 2, 253.
    if (2 * termCount != domain.tokens.size() + 1) {
        return false;
    }
    // Entries above 0 are term numbers not yet evaluated, others results.
    std::vector<int8_t> stack;
    stack.reserve(domain.tokens.size());
    const auto resolve = [&](int8_t entry) {
        if (entry > 0) {
            return MatchTerm(domain.terms[static_cast<size_t>(entry) - 1], point);
        }
        return entry != kFalse;
    };
    for (const int32_t token : domain.tokens) {
        // The low byte is read as signed: 253 becomes -3, an operator, and 255 becomes -1, the
        // literal true. Term numbers therefore end at 127.
        const auto b = static_cast<int8_t>(static_cast<uint8_t>(token & 0xFF));
        if (b >= kTrue) {
            if (b > 0 && static_cast<size_t>(b) > termCount) {
                return false; // a term that the domain does not have
            }
            stack.push_back(b);
            continue;
        }
        if (stack.size() < 2) {
            return false; // an operator without its two operands
        }
        // The operand pushed last comes off first. This matters for AND NOT: the tokens 1, 2, 252
        // mean term 1 without term 2.
        const bool x = resolve(stack.back());
        stack.pop_back();
        const bool y = resolve(stack.back());
        stack.pop_back();
        bool result = false;
        if (b == kOperatorAndNot) {
            result = y && !x;
        } else if (b == kOperatorAnd) {
            result = x && y;
        } else if (b == kOperatorOr) {
            result = x || y;
        }
        stack.push_back(result ? kTrue : kFalse);
    }
    return !stack.empty() && resolve(stack.back());
}

// The least number of terms per kind, which lets EvaluateTimeDomain index them without further
// checks. An unknown kind needs 0.
size_t TermsNeeded(int32_t kind) {
    switch (kind) {
    case domainComplex:
    case domainSingleton:
        return 1;
    case domainUnion:
    case domainSubtraction:
    case domainIntersection:
        return 2;
    case domainInterUnion:
    case domainDoubleInter:
        return 3;
    case domain3U2I:
        return 6;
    case domain2U2I:
        return 5;
    case domainU2I:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool WeekOfDate(int day, int month, int year, int& week) {
    std::tm january{};
    std::tm date{};
    if (!NoonOf(1, 0, year, january) || !NoonOf(day, month, year, date)) {
        return false;
    }
    // Adding the weekday of 1 January aligns the count to Sundays. 2025 begins on a Wednesday (3),
    // so Saturday 4 January gives (3 + 3) / 7 = 0 and Sunday 5 January gives (4 + 3) / 7 = 1.
    week = (date.tm_yday + january.tm_wday) / kDaysPerWeek;
    return true;
}

// Walks day by day from the first or last day of the month to the nearest matching weekday, at
// most six steps, then jumps whole weeks. The out value is written only on success.
bool NthWeekdayOfMonth(int n, int weekday, int month, int year, bool fromEnd, uint8_t& day) {
    if (weekday < 0 || weekday >= kDaysPerWeek) {
        return false;
    }
    std::tm first{};
    if (!NoonOf(1, month, year, first)) {
        return false;
    }
    // The month and year after normalisation, so a month outside 0..11 names a real month.
    const int realMonth = first.tm_mon;
    const int realYear = first.tm_year;
    int result = 0;
    if (!fromEnd) {
        std::tm probe = first;
        for (int step = 0; step < kDaysPerWeek && probe.tm_wday != weekday; ++step) {
            if (!NoonOf(probe.tm_mday + 1, realMonth, realYear, probe)) {
                return false;
            }
        }
        // The second Tuesday of March 2025: the 1st is a Saturday, the walk stops at the 4th, and
        // 4 + 7 gives 11. The result may pass the month's end; a fifth Tuesday gives 32, which
        // mktime later rolls to 1 April.
        result = probe.tm_mday + kDaysPerWeek * (n - 1);
    } else {
        int last = kDaysPerMonth[static_cast<size_t>(realMonth)];
        if (realMonth == kFebruary && IsLeapYear(realYear + 1900)) {
            last = 29;
        }
        std::tm probe{};
        if (!NoonOf(last, realMonth, realYear, probe)) {
            return false;
        }
        for (int step = 0; step < kDaysPerWeek && probe.tm_wday != weekday; ++step) {
            if (!NoonOf(probe.tm_mday - 1, realMonth, realYear, probe)) {
                return false;
            }
        }
        // Counting back, the second last Friday of March 2025 is 28 - 7 = 21.
        result = probe.tm_mday - kDaysPerWeek * (n - 1);
    }
    day = static_cast<uint8_t>(result & 0xFF);
    return true;
}

bool MatchTerm(const TimeDomainTerm& term, const std::tm& point) {
    // mktime normalises its argument in place, so it works on a copy of the point.
    std::tm at = point;
    const std::time_t t = std::mktime(&at);
    if (t < 0) {
        return false;
    }
    std::tm start = TermStart(term, point);
    const std::time_t s = std::mktime(&start);
    if (s < 0) {
        return false;
    }
    // Without a duration the term is open-ended and holds from its start onwards. A term with all
    // fields 0 starts at the point itself and so holds.
    if (term.hasDuration == 0) {
        return t >= s;
    }
    // Summed in 64 bits because duration can exceed the int that tm_sec holds; mktime then carries
    // the seconds into minutes, hours and days.
    const int64_t endSecond = static_cast<int64_t>(start.tm_sec) + term.duration;
    if (endSecond > INT_MAX) {
        return false;
    }
    start.tm_sec = static_cast<int>(endSecond);
    const std::time_t e = std::mktime(&start);
    if (e < 0) {
        return false;
    }
    // The end is exclusive. A start at 08:00:00 with duration 7200 holds at 09:59:59 but not at
    // 10:00:00.
    return s <= t && t < e;
}

int32_t EvaluateTimeDomain(const TimeDomain& domain, const std::tm& point) {
    const auto& terms = domain.terms;
    if (terms.empty()) {
        return layererr::NoTerms;
    }
    const size_t needed = TermsNeeded(domain.kind);
    if (terms.size() < needed) {
        return layererr::TooFewTerms;
    }
    const auto m = [&](size_t i) { return MatchTerm(terms[i], point); };
    bool holds = false;
    switch (domain.kind) {
    case domainComplex:
        holds = terms.size() == 1 ? m(0) : EvaluateExpression(domain, point);
        break;
    case domainSingleton:
        holds = m(0);
        break;
    case domainUnion:
        for (size_t i = 0; i < terms.size(); ++i) {
            holds = m(i) || holds; // every term is tested
        }
        break;
    case domainSubtraction: {
        const bool first = m(0);
        const bool second = m(1);
        holds = first && !second;
        // Two open-ended terms act as a from-to pair that may wrap. With starts at 22:00 and 06:00
        // of the same day the domain holds at 23:00 (both match) and at 05:00 (neither does), but
        // not at 12:00, where only the second matches.
        if (terms[0].hasDuration == 0 && terms[1].hasDuration == 0) {
            const std::time_t s0 = StartSeconds(terms[0], point);
            const std::time_t s1 = StartSeconds(terms[1], point);
            if (s0 >= 0 && s1 >= 0 && s1 < s0) {
                holds = !(second && !first);
            }
        }
        break;
    }
    case domainIntersection:
        holds = true;
        for (size_t i = 0; i < terms.size(); ++i) {
            holds = m(i) && holds;
        }
        break;
    case domainInterUnion:
    case domainDoubleInter:
        holds = m(0) && m(1) && m(2);
        break;
    case domain3U2I:
        holds = m(0) && m(5) && (m(1) || m(2) || m(3) || m(4));
        break;
    case domain2U2I:
        holds = m(0) && m(4) && (m(1) || m(2) || m(3));
        break;
    case domainU2I:
        holds = m(0) && m(1) && (m(2) || m(3));
        break;
    default:
        // An unknown kind with at least one term holds.
        holds = true;
        break;
    }
    return holds ? 0 : layererr::NoValue;
}

int32_t ReferenceTime::Set(int64_t seconds) {
    const auto calendar = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&calendar, &local) == nullptr) {
        return layererr::BadTime;
    }
    if (std::mktime(&local) < 0) {
        return layererr::BadTime;
    }
    // Assigned only after both conversions succeed, so a failed Set leaves an earlier time and its
    // validity in place.
    m_time = local;
    m_bValid = true;
    return 0;
}

int32_t ReferenceTime::Evaluate(const TimeDomain& domain, uint32_t seconds, bool add) const {
    std::tm at = m_time;
    // Widened before the sign is applied, since the unsigned offset could not go negative. Going
    // back 3600 from second 30 gives -3570, which mktime borrows from the hour.
    const int64_t second =
        static_cast<int64_t>(at.tm_sec) + (add ? 1 : -1) * static_cast<int64_t>(seconds);
    if (second > INT_MAX || second < INT_MIN) {
        return layererr::BadTime;
    }
    at.tm_sec = static_cast<int>(second);
    if (std::mktime(&at) < 0) {
        return layererr::BadTime;
    }
    return EvaluateTimeDomain(domain, at);
}

} // namespace layer
