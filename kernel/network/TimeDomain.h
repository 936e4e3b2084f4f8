#pragma once
// Time domains of dynamic layer features: calendar terms, the matching of a term against a
// point in local time, the ten ways terms combine, and the reference time from which a link's
// time is reached after a travel-time offset.
//
// Every calendar computation works on the C library's broken-down local time, each
// intermediate date normalised by mktime, so out-of-range days, hours or seconds roll into the
// neighbouring month, day or minute. The time zone is the process's (TZ).
//
// Results: 0 the domain holds; layererr::NoValue (-8000) it does not; NoTerms (-8501) a domain
// without terms; TooFewTerms (-8502) fewer terms than the kind needs; BadTime (-8500) a
// reference time that cannot be converted. A COMPLEX expression that names a term the domain
// does not have, or that runs out of operands, is invalid data and does not hold. A term
// number left on top of the stack at the end is evaluated like an operand (the expression
// holds when its term does); counting any entry other than 0 as true would let an unevaluated
// term hold whatever the time.
//
// Threads: the functions are re-entrant (localtime_r); a ReferenceTime is set once and then
// only read.

#include <cstdint>
#include <ctime>
#include <vector>

namespace layer {

struct TimeDomainTerm {
    uint8_t year = 0;       // years since 1900 plus 1; 0 = from the point tested
    uint8_t month = 0;      // 1..12; 0 = from the point tested
    uint8_t week = 0;       // week of the year for day kind 2; 0 = the week of the point
    uint8_t day = 0;        // day value; 0 = the day of month of the point
    uint8_t occurrence = 0; // n for day kinds 3 and 4
    uint32_t dayKind = 0;   // 1 day of month, 2 weekday in a week, 3 n-th, 4 n-th last weekday
    uint8_t hour = 0;       // hour plus 1; 0 = from the point tested
    uint8_t minute = 0;     // minute plus 1
    uint8_t second = 0;     // second plus 1
    uint8_t hasDuration = 0;
    uint32_t duration = 0; // seconds
};

struct TimeDomain {
    int32_t kind = 0; // a TimeDomainKind
    std::vector<TimeDomainTerm> terms;
    std::vector<int32_t> tokens; // postfix expression of COMPLEX; the low byte counts
};

// Whether the term holds at the point (a normalised broken-down local time).
bool MatchTerm(const TimeDomainTerm& term, const std::tm& point);
// 0, NoValue, NoTerms or TooFewTerms (see the header's comment).
int32_t EvaluateTimeDomain(const TimeDomain& domain, const std::tm& point);
// The week of the year of a date (weeks begin on Sunday; the days before the first Sunday are
// week 0); false when the date cannot be normalised. month is 0-based, year since 1900.
bool WeekOfDate(int day, int month, int year, int& week);
// The day of the n-th weekday w (0 Sunday) of the month, from its start or its end, reduced to
// 8 bits as stored; false for a weekday outside 0..6 or a date that cannot be normalised.
bool NthWeekdayOfMonth(int n, int weekday, int month, int year, bool fromEnd, uint8_t& day);

class ReferenceTime {
public:
    // Converts the calendar seconds to local time and keeps it; 0 or BadTime (stays unset).
    int32_t Set(int64_t seconds);
    bool IsValid() const { return m_bValid; }
    const std::tm& Time() const { return m_time; }
    // The domain at the reference time moved by the seconds (forward when add): 0, NoValue,
    // NoTerms, TooFewTerms or BadTime.
    int32_t Evaluate(const TimeDomain& domain, uint32_t seconds, bool add) const;

private:
    bool m_bValid = false;
    std::tm m_time{};
};

} // namespace layer
