/*
 * Checks the evaluation of time domains against a broken-down time: single terms through
 * MatchTerm, the weekday and week helpers, whole domains through Evaluate, and ReferenceTime with
 * an offset. The fixture pins the zone before each test body runs, so the times built by At are
 * the same on every machine. Daily makes the intervals that the later tests combine by kind. Terms
 * store year, hour, minute and second one higher than std::tm does, while the calendar helpers
 * take std::tm's own month and year numbers.
 */
#include "kernel/network/TimeDomain.h"

#include "kernel/network/LayerError.h"
#include "kernel/network/LayerVocabulary.h"
#include "platform/base/Environment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

using namespace layer;

namespace {

// Pins the process's time zone to UTC for the test and restores it afterwards.
class TimeDomainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the next line overwrites it; TearDown has no other source for the old value.
        m_previous = platform::base::ReadEnvironment("TZ");
        // UTC0 is the POSIX form for a zone named UTC with offset 0 and no daylight saving. The C
        // library keeps its own zone state, so tzset has to follow the change.
        platform::base::SetEnvironment("TZ", "UTC0");
        tzset();
    }
    void TearDown() override {
        if (m_previous) {
            platform::base::SetEnvironment("TZ", *m_previous);
        } else {
            // An empty optional means TZ was not set at all, which differs from being set to an
            // empty text, so the variable is removed.
            platform::base::ClearEnvironment("TZ");
        }
        tzset();
    }

    // A normalised local time.
    static std::tm At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        // A negative value lets mktime decide about daylight saving. The call also derives the
        // weekday and the day of the year, which are still zero here.
        t.tm_isdst = -1;
        std::mktime(&t);
        return t;
    }

    // A daily interval from hh:mm of the given length.
    static TimeDomainTerm Daily(int hour, int minute, uint32_t seconds) {
        TimeDomainTerm term;
        // Stored one higher than the clock shows: 08:30 becomes hour 9, minute 31, and second 1
        // stands for :00. Year, month and day keep their defaults, so the interval recurs daily.
        term.hour = static_cast<uint8_t>(hour + 1);
        term.minute = static_cast<uint8_t>(minute + 1);
        term.second = 1;
        term.hasDuration = 1;
        term.duration = seconds;
        return term;
    }

    static int32_t Evaluate(int32_t kind, std::vector<TimeDomainTerm> terms, const std::tm& at,
                            std::vector<int32_t> tokens = {}) {
        TimeDomain domain{kind, std::move(terms), std::move(tokens)};
        return EvaluateTimeDomain(domain, at);
    }

private:
    std::optional<std::string> m_previous;
};

constexpr int32_t kHolds = 0;
// "Does not hold" is a result code like the errors, so a test can tell it from NoTerms or
// TooFewTerms.
constexpr int32_t kNot = layererr::NoValue;

} // namespace

TEST_F(TimeDomainTest, AnIntervalExcludesItsEnd) {
    const TimeDomainTerm term = Daily(8, 0, 3600);
    const struct {
        int hour, minute, second;
        bool holds;
    } cases[] = {{7, 59, 59, false}, {8, 0, 0, true}, {8, 59, 59, true}, {9, 0, 0, false}};
    // Two different dates show that a term without a date gives the same answer on both. 08:00
    // plus 3600 seconds ends at 09:00:00, the first second outside.
    for (const int day : {3, 17}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(day) + " " + std::to_string(c.hour) + ":" +
                         std::to_string(c.minute) + ":" + std::to_string(c.second));
            EXPECT_EQ(MatchTerm(term, At(2026, 12, day, c.hour, c.minute, c.second)), c.holds);
        }
    }
}

TEST_F(TimeDomainTest, ATermWithoutDurationHoldsFromItsStartOn) {
    // hasDuration keeps its default, so the term has a start and no end: it still holds in 2030
    // and fails only one second before 1 July 2012.
    TimeDomainTerm term;
    term.year = 113; // 2012
    term.month = 7;
    term.day = 1;
    term.dayKind = 1;
    term.hour = term.minute = term.second = 1;
    EXPECT_TRUE(MatchTerm(term, At(2012, 7, 1)));
    EXPECT_TRUE(MatchTerm(term, At(2030, 1, 1)));
    EXPECT_FALSE(MatchTerm(term, At(2012, 6, 30, 23, 59, 59)));
}

TEST_F(TimeDomainTest, NthWeekdaysOfAMonth) {
    // December 2026 begins on a Tuesday; its Mondays are the 7th, 14th, 21st and 28th.
    uint8_t day = 0;
    // The arguments are occurrence, weekday (1 = Monday), zero-based month, years since 1900, and
    // whether to count from the month's end.
    ASSERT_TRUE(NthWeekdayOfMonth(2, 1, 11, 126, false, day));
    EXPECT_EQ(day, 14);
    // A fifth Monday that the month lacks is still reported, as a day past its end: 28 + 7 = 35,
    // and 35 - 31 gives 4 January.
    ASSERT_TRUE(NthWeekdayOfMonth(5, 1, 11, 126, false, day));
    EXPECT_EQ(day, 35); // runs into January
    // 29 February 2000 is a Tuesday: 2000 is a leap year by the Gregorian rule.
    ASSERT_TRUE(NthWeekdayOfMonth(1, 2, 1, 100, true, day));
    EXPECT_EQ(day, 29);
    ASSERT_TRUE(NthWeekdayOfMonth(1, 2, 1, 200, true, day)); // 2100 is no leap year
    EXPECT_EQ(day, 23);
    // Weekdays 7 and -1 lie just outside the 0 to 6 range and are refused in both counting
    // directions.
    EXPECT_FALSE(NthWeekdayOfMonth(1, 7, 1, 100, false, day));
    EXPECT_FALSE(NthWeekdayOfMonth(1, -1, 1, 100, true, day));
}

TEST_F(TimeDomainTest, WeekdayTermsFindTheirDays) {
    // The second Monday of every month, all day.
    TimeDomainTerm second;
    second.day = 1;
    // Kind 3 counts weekdays from the start of the month, so day is a weekday here and no date;
    // kind 4 below counts from the end.
    second.dayKind = 3;
    second.occurrence = 2;
    second.hour = second.minute = second.second = 1;
    second.hasDuration = 1;
    second.duration = 86400;
    EXPECT_TRUE(MatchTerm(second, At(2026, 12, 14, 10)));
    EXPECT_FALSE(MatchTerm(second, At(2026, 12, 7, 10)));
    EXPECT_TRUE(MatchTerm(second, At(2027, 1, 11, 23, 59, 59)));

    // The fifth Monday of December 2026 is 4 January 2027.
    TimeDomainTerm fifth = second;
    // 127 is 2026 and month 12 is December, yet the match falls in January 2027: the term's month
    // says where counting starts, not where the day must lie.
    fifth.year = 127;
    fifth.month = 12;
    fifth.occurrence = 5;
    EXPECT_TRUE(MatchTerm(fifth, At(2027, 1, 4, 10)));
    EXPECT_FALSE(MatchTerm(fifth, At(2026, 12, 28, 10)));

    // The last Tuesday of February 2000.
    TimeDomainTerm last = second;
    last.year = 101;
    last.month = 2;
    last.day = 2;
    last.dayKind = 4;
    last.occurrence = 1;
    EXPECT_TRUE(MatchTerm(last, At(2000, 2, 29, 12)));
    EXPECT_FALSE(MatchTerm(last, At(2000, 2, 22, 12)));

    // Wednesday of week 10 of 2026: 1 January 2026 is a Thursday, so week 10 runs from
    // Sunday 8 March; its Wednesday is 11 March.
    TimeDomainTerm weekly = second;
    weekly.year = 127;
    weekly.dayKind = 2;
    // Week 1 begins on the year's first Sunday, 4 January; nine weeks later is 8 March.
    weekly.week = 10;
    weekly.day = 3;
    // The copied term still carries occurrence 2, which a week-based day does not use.
    weekly.occurrence = 0;
    EXPECT_TRUE(MatchTerm(weekly, At(2026, 3, 11, 6)));
    EXPECT_FALSE(MatchTerm(weekly, At(2026, 3, 12, 6)));
    int week = 0;
    ASSERT_TRUE(WeekOfDate(11, 2, 126, week));
    EXPECT_EQ(week, 10);
}

TEST_F(TimeDomainTest, KindsCombineTheirTerms) {
    const TimeDomainTerm morning = Daily(8, 0, 3600);  // 08:00 to 09:00
    const TimeDomainTerm later = Daily(8, 30, 5400);   // 08:30 to 10:00
    const TimeDomainTerm evening = Daily(18, 0, 3600); // 18:00 to 19:00
    const std::tm at0815 = At(2026, 12, 17, 8, 15);
    const std::tm at0845 = At(2026, 12, 17, 8, 45);
    const std::tm at1830 = At(2026, 12, 17, 18, 30);
    EXPECT_EQ(Evaluate(domainSingleton, {morning}, at0815), kHolds);
    EXPECT_EQ(Evaluate(domainUnion, {morning, evening}, at1830), kHolds);
    // At 08:15 only morning holds, at 08:45 both do, so these two times separate intersection from
    // subtraction.
    EXPECT_EQ(Evaluate(domainIntersection, {morning, later}, at0815), kNot);
    EXPECT_EQ(Evaluate(domainIntersection, {morning, later}, at0845), kHolds);
    EXPECT_EQ(Evaluate(domainSubtraction, {morning, later}, at0815), kHolds);
    EXPECT_EQ(Evaluate(domainSubtraction, {morning, later}, at0845), kNot);
    // Two open-ended terms, the second starting earlier: the domain holds unless only the
    // second has begun.
    TimeDomainTerm fromTen = Daily(10, 0, 0);
    fromTen.hasDuration = 0;
    TimeDomainTerm fromEight = Daily(8, 0, 0);
    fromEight.hasDuration = 0;
    EXPECT_EQ(Evaluate(domainSubtraction, {fromTen, fromEight}, at0845), kNot);
    EXPECT_EQ(Evaluate(domainSubtraction, {fromTen, fromEight}, at1830), kHolds);
    EXPECT_EQ(Evaluate(domainSubtraction, {fromTen, fromEight}, At(2026, 12, 17, 7)), kHolds);
    // The order matters: with the earlier start first, the domain no longer holds once the second
    // term has begun at 10:00.
    EXPECT_EQ(Evaluate(domainSubtraction, {fromEight, fromTen}, at1830), kNot);
    // The unions of the first two and the last two terms are intersected. The next case proves it:
    // at 08:45 morning and later both hold, but neither evening term does, so the second union
    // fails.
    EXPECT_EQ(Evaluate(domainU2I, {morning, later, evening, later}, at0845), kHolds);
    EXPECT_EQ(Evaluate(domainU2I, {morning, later, evening, evening}, at0845), kNot);
    // COMPLEX: 253 and, 252 and not, and 2c = n + 1 or nothing holds.
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0845, {1, 2, 253}), kHolds);
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0815, {1, 2, 253}), kNot);
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0815, {1, 2, 252}), kHolds);
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0845, {1, 2, 252}), kNot);
    // c is the number of terms in the domain and n the number of tokens: here 2 * 2 is not 2 + 1,
    // so nothing holds although both terms do.
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0845, {1, 2}), kNot);
    // Only the low byte of a token counts: these read as 1, 2 and 254, and 254 is "or".
    EXPECT_EQ(Evaluate(domainComplex, {morning, evening}, at1830, {0x101, 0x7702, 0xFE}), kHolds);
    // With a single term the tokens play no part: 7 names no term, yet the result is that of
    // morning.
    EXPECT_EQ(Evaluate(domainComplex, {morning}, at0815, {7, 7, 7}), kHolds);
    // A term number left on top holds only when its term does.
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0815, {1, 1, 2}), kNot);
    // Two terms and three tokens satisfy the count rule without any operator; term 2, the last one
    // pushed, decides.
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0845, {1, 1, 2}), kHolds);
    // Unknown operator bytes give false.
    EXPECT_EQ(Evaluate(domainComplex, {morning, later}, at0845, {1, 2, 200}), kNot);
}

TEST_F(TimeDomainTest, InvalidExpressionsDoNotHold) {
    // Covers the whole day, so every term holds at noon and a failure can come only from the
    // expression.
    const TimeDomainTerm always = Daily(0, 0, 86400);
    const std::tm at = At(2026, 12, 17, 12);
    // Term 3 of a domain with two terms, a term number beyond the byte range, an operator
    // before its operands.
    EXPECT_EQ(Evaluate(domainComplex, {always, always}, at, {1, 3, 254}), kNot);
    EXPECT_EQ(Evaluate(domainComplex, {always, always}, at, {1, 127, 254}), kNot);
    // The count fits and term 2 would end on top, so the early operator must spoil the whole
    // expression.
    EXPECT_EQ(Evaluate(domainComplex, {always, always}, at, {254, 1, 2}), kNot);
    EXPECT_EQ(Evaluate(domainComplex, {always, always, always}, at, {1, 254, 2, 3, 254}), kNot);
}

TEST_F(TimeDomainTest, MissingTermsAreReported) {
    const TimeDomainTerm term = Daily(8, 0, 3600);
    const std::tm at = At(2026, 12, 17, 12);
    EXPECT_EQ(Evaluate(domainUnion, {}, at), layererr::NoTerms);
    // The check for an empty term list comes before the kind is looked at.
    EXPECT_EQ(Evaluate(domainNone, {}, at), layererr::NoTerms);
    EXPECT_EQ(Evaluate(domainIntersection, {term}, at), layererr::TooFewTerms);
    EXPECT_EQ(Evaluate(domain3U2I, {term, term, term, term, term}, at), layererr::TooFewTerms);
    // At noon the term itself does not hold, so an unknown kind and domainNone hold whatever their
    // terms say.
    EXPECT_EQ(Evaluate(12, {term}, at), kHolds);
    EXPECT_EQ(Evaluate(domainNone, {term}, at), kHolds);
}

TEST_F(TimeDomainTest, ReferenceTimeMovesByTheOffset) {
    ReferenceTime reference;
    EXPECT_FALSE(reference.IsValid());
    // 17 December 2026 07:30:00 UTC.
    ASSERT_EQ(reference.Set(1797492600), 0);
    ASSERT_TRUE(reference.IsValid());
    EXPECT_EQ(reference.Time().tm_hour, 7);
    const TimeDomain domain{domainSingleton, {Daily(8, 0, 3600)}, {}};
    EXPECT_EQ(reference.Evaluate(domain, 0, true), kNot);
    // The last argument chooses adding or subtracting the seconds: 07:30 plus 1800 is 08:00, the
    // included start, while minus 1800 is 07:00.
    EXPECT_EQ(reference.Evaluate(domain, 1800, true), kHolds);
    EXPECT_EQ(reference.Evaluate(domain, 1800, false), kNot);
    EXPECT_EQ(reference.Evaluate(domain, 23 * 3600, false), kHolds); // 08:30 the day before
}
