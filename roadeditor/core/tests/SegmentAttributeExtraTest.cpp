/*
 * Checks when a SegmentAttributeExtra is active and when two of them count as the same schedule.
 * The fixture pins the time zone before any local date is converted, then each test builds its
 * periods by setting fields directly. Dates go through Local and recurring periods through
 * Recurrent, so the expected results hold whatever zone the machine uses.
 */
#include "roadeditor/core/SegmentAttributeExtra.h"

#include "platform/base/Environment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// The periods are read in the local time of the process: the tests fix it to a zone with
// summer time.
class SegmentAttributeExtraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // tzset makes the C library take up the changed TZ; it has to come before the first mktime
        // in Local.
        platform::base::SetEnvironment("TZ", "Europe/Berlin");
        tzset();
    }
    // The noon default keeps a date clear of midnight and of the night hours when summer time
    // changes.
    static time_t Local(int year, int month, int day, int hour = 12) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        // -1 lets mktime decide whether summer time applies on that date; a fixed 0 would shift
        // summer dates by an hour.
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }
};

struct ActiveCase {
    const char* name;
    SegmentAttributeExtra period;
    time_t t;
    bool active;
};

SegmentAttributeExtra Recurrent(int8_t frequence, int32_t duration, int32_t reference) {
    SegmentAttributeExtra p;
    p.IsRecurrent = 1;
    p.Frequence = frequence;
    p.Duration = duration;
    p.Reference = reference;
    return p;
}

} // namespace

TEST_F(SegmentAttributeExtraTest, ActiveAtTheTabledTimes) {
    SegmentAttributeExtra once;
    once.Begin = 1000;
    // Reference sets the phase of the weekly window, not its start: the table expects r - 7 *
    // 86400 to be active too. The window includes its last second, r + 3600.
    const int32_t r = static_cast<int32_t>(Local(2024, 3, 4, 8));
    const SegmentAttributeExtra weekly = Recurrent(7, 3600, r);
    SegmentAttributeExtra lastDay = Recurrent(SegmentAttributeExtra::kMonthly, 0, 0);
    // -1 counts from the end of the month, so the day moves between 29 February, 30 April and 31
    // December. Duration 0 still covers noon of that day.
    lastDay.BeginDay = -1;
    SegmentAttributeExtra winter = Recurrent(SegmentAttributeExtra::kYearly, 5 * 86400, 0);
    // 15 November plus 3 months is 15 February, and 5 more days reach 20 February. That day is
    // expected active at noon and the 21st is not, so the span crosses the new year.
    winter.BeginMonth = 11;
    winter.BeginDay = 15;
    winter.Months = 3;
    const SegmentAttributeExtra never = Recurrent(0, 0, 0);
    const SegmentAttributeExtra always;

    const ActiveCase cases[] = {
        {"open, any time", always, 123456, true},
        {"before begin", once, 999, false},
        {"at begin", once, 1000, true},
        {"weekly at R", weekly, r, true},
        {"weekly at R+3600", weekly, r + 3600, true},
        {"weekly next week", weekly, r + 7 * 86400 + 10, true},
        {"weekly week before", weekly, r - 7 * 86400, true},
        {"weekly after window", weekly, r + 3601, false},
        {"monthly 30 April", lastDay, Local(2024, 4, 30), true},
        {"monthly 31 December", lastDay, Local(2024, 12, 31), true},
        {"monthly 30 May", lastDay, Local(2024, 5, 30), false},
        {"monthly 29 Feb leap", lastDay, Local(2024, 2, 29), true},
        {"yearly 14 November", winter, Local(2024, 11, 14), false},
        {"yearly 15 November", winter, Local(2024, 11, 15), true},
        {"yearly 1 January", winter, Local(2025, 1, 1), true},
        {"yearly 20 February", winter, Local(2025, 2, 20), true},
        {"yearly 21 February", winter, Local(2025, 2, 21), false},
        {"frequence 0", never, Local(2024, 6, 1), false},
        {"frequence 0 at 0", never, 0, false},
    };
    // The trace puts the case name into a failure message, as the loop shares one EXPECT line.
    for (const ActiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.period.IsActive(c.t), c.active);
    }
}

TEST_F(SegmentAttributeExtraTest, EqualityComparesTheSchedule) {
    const int32_t r = static_cast<int32_t>(Local(2024, 3, 4, 8));
    SegmentAttributeExtra a = Recurrent(7, 3600, r);
    // A Reference exactly one week later gives the same weekly windows, and ID is no part of the
    // schedule; a shift of one day below changes the weekday and breaks equality.
    SegmentAttributeExtra b = Recurrent(7, 3600, r + 7 * 86400);
    b.ID = 5;
    EXPECT_TRUE(a == b);
    b.Reference = r + 86400;
    EXPECT_TRUE(a != b);

    SegmentAttributeExtra m1 = Recurrent(SegmentAttributeExtra::kMonthly, 0, 0);
    SegmentAttributeExtra m2 = m1;
    m1.BeginDay = 3;
    m2.BeginDay = 3;
    // Reference has no bearing on a monthly period placed by BeginDay, so it must not affect the
    // comparison.
    m2.Reference = 77;
    EXPECT_TRUE(m1 == m2);
    m2.BeginDay = 4;
    EXPECT_FALSE(m1 == m2);

    SegmentAttributeExtra plain1;
    SegmentAttributeExtra plain2;
    // Duration is ignored while IsRecurrent is unset, whereas End still counts.
    plain2.Duration = 99;
    EXPECT_TRUE(plain1 == plain2);
    plain2.End = 5;
    EXPECT_FALSE(plain1 == plain2);
}
