/*
 * Checks the calendar arithmetic behind the tour times: day numbers, day differences, minutes of
 * the day and the step from a base date plus minutes to a full record. The plain tests need no
 * set-up, while the fixture pins the time zone for the test that compares normalised dates.
 */
#include "sequencing/Calendar.h"

#include "platform/base/Environment.h"
#include "sequencing/tests/SequencingTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <optional>

using namespace tourvy;
using seqfixture::CalendarAt;

namespace {

// Pins the local time zone for the normalisation of CalendarAfterMinutes.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The optional keeps an unset TZ apart from an empty one, so that TearDown can remove the
        // variable or put its old value back.
        m_old = platform::base::ReadEnvironment("TZ");
        // The rule is spelled out in POSIX form, so it needs no time zone database: one hour ahead
        // of UTC, with summer time from the last Sunday of March to the last Sunday of October.
        platform::base::SetEnvironment("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }
    void TearDown() override {
        if (m_old) {
            platform::base::SetEnvironment("TZ", *m_old);
        } else {
            platform::base::ClearEnvironment("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(Calendar, DayNumbersAreJulianDays) {
    EXPECT_EQ(CalendarDayNumber(CalendarAt(2000, 1, 1, 0, 0)), 2451545);
    // 2000 was a leap year, so the next 1 January is 366 days on.
    EXPECT_EQ(CalendarDayNumber(CalendarAt(2001, 1, 1, 0, 0)), 2451545 + 366);
    EXPECT_EQ(CalendarDayNumber(CalendarAt(2004, 3, 1, 0, 0)),
              CalendarDayNumber(CalendarAt(2004, 2, 29, 0, 0)) + 1);
}

TEST(Calendar, DayDifferenceChangesSignWithTheArguments) {
    struct Case {
        CalendarRecord from, to;
        int32_t days;
    };
    // February ends after 28 days in 2003 and 29 in 2004, which gives 1 and 2. The last case
    // differs only in its time of day, which must not count.
    const Case cases[] = {
        {CalendarAt(2003, 2, 28, 0, 0), CalendarAt(2003, 3, 1, 0, 0), 1},
        {CalendarAt(2004, 2, 28, 0, 0), CalendarAt(2004, 3, 1, 0, 0), 2},
        {CalendarAt(2004, 2, 28, 10, 0), CalendarAt(2004, 2, 28, 23, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayDifference(c.from, c.to), c.days);
        EXPECT_EQ(DayDifference(c.to, c.from), -c.days);
    }
}

TEST(Calendar, FieldsFarOutsideTheirRangesWrapWithoutOverflow) {
    // A caller's record is not range-checked; the results wrap to 32 bits.
    CalendarRecord t;
    t.hours = std::numeric_limits<int32_t>::max();
    // The largest hour is 2^31 - 1; times 60 that is 30 * 2^32 - 60, which wraps to -60.
    EXPECT_EQ(MinutesOfDay(t), -60);
    CalendarRecord date = CalendarAt(2000, 1, 1, 0, 0);
    date.yearsSince1900 = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(CalendarDayNumber(date), -1624304208);
    CalendarRecord early = date;
    early.yearsSince1900 = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(CalendarDayNumber(early), 1629133884);
    // -1624304208 - 1629133884 is -3253438092; adding 2^32 gives 1041529204.
    EXPECT_EQ(DayDifference(early, date), 1041529204);
    CalendarRecord out;
    date.dayOfMonth = std::numeric_limits<int32_t>::max();
    (void)CalendarAfterMinutes(out, date, 1440);
    // 1440 minutes are one whole day, so the hour is 0; the date itself is not compared.
    EXPECT_EQ(out.hours, 0);
}

TEST(Calendar, MinutesOfDayIgnoreSeconds) {
    CalendarRecord t = CalendarAt(2004, 1, 1, 8, 30);
    t.seconds = 59;
    EXPECT_EQ(MinutesOfDay(t), 510);
    EXPECT_EQ(MinutesOfDay(CalendarAt(2004, 1, 1, 0, 0)), 0);
    EXPECT_EQ(MinutesOfDay(CalendarAt(2004, 1, 1, 23, 59)), 1439);
}

TEST_F(CalendarTest, AfterMinutesCarriesIntoMonthAndYear) {
    struct Case {
        CalendarRecord base;
        int32_t minutes;
        int day, month, year, hours, mins;
    };
    CalendarRecord noonBase = CalendarAt(2004, 1, 31, 15, 45); // the base's time is not read
    noonBase.seconds = 30;
    // Months count from 0 and years from 1900. 1500 minutes are one day and 60 minutes, so 31
    // January becomes 1 February, 01:00; 2880 are two days.
    const Case cases[] = {
        {noonBase, 1500, 1, 1, 104, 1, 0},
        {noonBase, 0, 31, 0, 104, 0, 0},
        {noonBase, 2880, 2, 1, 104, 0, 0},
        {CalendarAt(2003, 12, 31, 0, 0), 1440, 1, 0, 104, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        CalendarRecord out;
        // The odd value shows that the seconds are really set to 0, neither left alone nor taken
        // from the base's 30.
        out.seconds = 77;
        EXPECT_EQ(&CalendarAfterMinutes(out, c.base, c.minutes), &out);
        EXPECT_EQ(out.dayOfMonth, c.day);
        EXPECT_EQ(out.month, c.month);
        EXPECT_EQ(out.yearsSince1900, c.year);
        EXPECT_EQ(out.hours, c.hours);
        EXPECT_EQ(out.minutes, c.mins);
        EXPECT_EQ(out.seconds, 0);
    }
    CalendarRecord out;
    CalendarAfterMinutes(out, noonBase, 1500);
    EXPECT_EQ(out.weekday, 0);    // 1 February 2004 was a Sunday
    EXPECT_EQ(out.dayOfYear, 31); // counted from 0
    EXPECT_EQ(out.daylightSaving, 0);
}

} // namespace
