/*
 * Checks the conversions between OLE dates (days counted from 1899-12-30), the fields of std::tm
 * and Unix seconds. The first tests expect fixed results and set no time zone. The local time test
 * needs a known zone, so its fixture switches TZ to Berlin before the test and puts the former
 * value back afterwards.
 */
#include "routing/lister/country/CountryCalendar.h"

#include "platform/base/Environment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

namespace {

struct CalendarCase {
    double date;
    int year;
    int month; // 1..12
    int day;
    int hour;
    int minute;
    // Counted from Sunday = 0, as in tm_wday.
    int weekday;
};

TEST(CountryCalendar, OleDatesAndCalendarFieldsAgree) {
    const CalendarCase cases[] = {
        {25569.0, 1970, 1, 1, 0, 0, 4},    // the Unix epoch, a Thursday
        {40603.5, 2011, 3, 1, 12, 0, 2},   // a Tuesday at noon
        {36585.0, 2000, 2, 29, 0, 0, 2},   // leap day of a 400-year
        {36586.0, 2000, 3, 1, 0, 0, 3},    // the day after it
        {1.0, 1899, 12, 31, 0, 0, 0},      // the day after the OLE origin
        {43890.0, 2020, 2, 29, 0, 0, 6},   // leap day
        {401768.25, 2999, 12, 31, 6, 0, 2} // far ahead
    };
    for (const CalendarCase& c : cases) {
        std::tm fields{};
        rtg::OleDateToCalendar(c.date, fields);
        // std::tm counts years from 1900 and months from 0, so March 2011 is stored as 111 and 2.
        EXPECT_EQ(fields.tm_year, c.year - 1900) << c.date;
        EXPECT_EQ(fields.tm_mon, c.month - 1) << c.date;
        EXPECT_EQ(fields.tm_mday, c.day) << c.date;
        EXPECT_EQ(fields.tm_hour, c.hour) << c.date;
        EXPECT_EQ(fields.tm_min, c.minute) << c.date;
        EXPECT_EQ(fields.tm_wday, c.weekday) << c.date;
        // A value of -1 lets mktime work out whether summer time applies; 0 would claim winter
        // time for a July date too.
        EXPECT_EQ(fields.tm_isdst, -1);
        double back = 0.0;
        // Years before 1900 have a negative year field, which the way back refuses.
        ASSERT_EQ(rtg::CalendarToOleDate(fields, back), c.year >= 1900) << c.date;
        if (c.year >= 1900) {
            EXPECT_DOUBLE_EQ(back, c.date) << "round trip of " << c.date;
        }
    }
}

TEST(CountryCalendar, LeapYearsAndNegativeYears) {
    EXPECT_TRUE(rtg::IsLeapYear(2000));
    EXPECT_TRUE(rtg::IsLeapYear(2012));
    EXPECT_FALSE(rtg::IsLeapYear(1900));
    EXPECT_FALSE(rtg::IsLeapYear(2011));

    std::tm fields{};
    fields.tm_year = -1;
    // Day 0 would be out of range as well; with day 1 the negative year is the reason for the
    // refusal.
    fields.tm_mday = 1;
    double date = 7.0;
    EXPECT_FALSE(rtg::CalendarToOleDate(fields, date));
    // A refused conversion must leave the output as it was.
    EXPECT_EQ(date, 7.0);
}

TEST(CountryCalendar, UnixTimeReadsTheDateAsUtc) {
    EXPECT_EQ(rtg::OleDateToUnixTime(25569.0, true), 0U);
    EXPECT_EQ(rtg::OleDateToUnixTime(25569.5, true), 43200U);
    // With false the value already counts from 1970, so one day gives 86400 without taking off
    // 25569.
    EXPECT_EQ(rtg::OleDateToUnixTime(1.0, false), 86400U) << "days since 1970";
    EXPECT_EQ(rtg::OleDateToUnixTime(25568.0, true), 0U) << "before 1970";
    // 40603 - 25569 = 15034 days are 1298937600 seconds, and eight hours add 28800.
    EXPECT_EQ(rtg::OleDateToUnixTime(40603.0 + 8.0 / 24.0, true), 1298966400U);
}

class LocalCalendar : public ::testing::Test {
protected:
    void SetUp() override {
        // The optional keeps an unset TZ apart from an empty one, so that TearDown can restore
        // either state.
        m_saved = platform::base::ReadEnvironment("TZ");
        platform::base::SetEnvironment("TZ", "Europe/Berlin");
        // The C library keeps its own copy of the zone; tzset makes it read the changed TZ.
        tzset();
    }
    void TearDown() override {
        if (m_saved) {
            platform::base::SetEnvironment("TZ", *m_saved);
        } else {
            platform::base::ClearEnvironment("TZ");
        }
        // Without this call later tests of the same process could still compute in Berlin time.
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

TEST_F(LocalCalendar, LocalTimeConversionsReadTheZone) {
    // 2011-03-01 08:00 in Berlin (winter time) is 07:00 UTC.
    EXPECT_EQ(rtg::ToLocalTimeT(40603.0 + 8.0 / 24.0), 1298962800);
    // 2011-07-01 08:00 in Berlin (summer time) is 06:00 UTC.
    EXPECT_EQ(rtg::ToLocalTimeT(40725.0 + 8.0 / 24.0), 1309500000);
    EXPECT_DOUBLE_EQ(rtg::TimeTToOleDate(1298962800), 40603.0 + 8.0 / 24.0);
}

} // namespace
