// Calendar times, OLE dates and seconds since 1970.

#include "common/time/OleDate.h"

#include <gtest/gtest.h>

namespace {

struct tm Tm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(OleDate, FromCalendarTime) {
    const struct {
        struct tm time;
        double date;
    } cases[] = {
        {Tm(1900, 1, 1), 2.0},
        {Tm(1970, 1, 1), 25569.0},
        {Tm(2000, 1, 1, 12), 36526.5},
        {Tm(2000, 3, 1), 36586.0},
        {Tm(2100, 3, 1), 73110.0},
        {Tm(2024, 2, 29, 6), 45351.25},
        {Tm(2038, 1, 19, 3, 14, 7), 50424.134803240741},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        DATE date = -1.0;
        ASSERT_TRUE(OleDateFromTm(c.time, date));
        EXPECT_NEAR(date, c.date, 1e-9);
    }
    DATE untouched = 7.0;
    EXPECT_FALSE(OleDateFromTm(Tm(1899, 1, 1), untouched));
    EXPECT_EQ(untouched, 7.0);
}

TEST(OleDate, ToSeconds) {
    EXPECT_EQ(OleDateToSeconds(36526.5, true), 946728000);
    EXPECT_EQ(OleDateToSeconds(25568.9, true), 0);
    EXPECT_EQ(OleDateToSeconds(1.5, false), 129600);
    int32_t seconds = 0;
    EXPECT_TRUE(OleDateToSecondsChecked(50424.134803240741, true, seconds));
    EXPECT_EQ(seconds, 2147483647);
    EXPECT_FALSE(OleDateToSecondsChecked(50424.134803240741 + 2.0 / 86400, true, seconds));
    EXPECT_EQ(seconds, 2147483647);
    EXPECT_NEAR(OleDateFromSecondsUtc(946728000), 36526.5, 1e-9);
}

} // namespace
