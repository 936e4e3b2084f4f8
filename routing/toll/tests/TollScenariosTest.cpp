/*
 * Checks how semicolon-separated lines become TollScenario objects, how a TollScenarioStore merges
 * them and chooses one for a point in time, and how dates are parsed. A parsed line carries its
 * outcome in Status, and Add then takes or refuses it. Dates are seconds derived from local time,
 * so the tests share a fixture that fixes the time zone; without it the results would depend on
 * the machine's zone.
 */
#include "routing/toll/TollScenarios.h"
#include "routing/toll/TollText.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace toll {
namespace {

// Pins the local time zone (central European time with daylight saving) for the test.
class PinnedTimeZone : public ::testing::Test {
protected:
    // Notes whether TZ was set at all, as TearDown must tell an unset variable from an empty one.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        m_hadZone = old != nullptr;
        if (m_hadZone) {
            // Copied at once, because the setenv below may invalidate the pointer getenv returned.
            m_oldZone = old;
        }
        // The rule is spelled out in POSIX form, so no zone database is needed: UTC+1 in winter,
        // UTC+2 from the last Sunday in March to the last Sunday in October.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadZone) {
            setenv("TZ", m_oldZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // Seconds since the epoch for a local wall clock time. std::tm counts years from 1900 and
    // months from 0, so 2012-07-01 goes in as year 112 and month 6.
    static int32_t Local(int year, int month, int day, int hour = 0) {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        // A negative value lets mktime work out whether summer time applies; 0 would put dates in
        // July an hour off.
        fields.tm_isdst = -1;
        return static_cast<int32_t>(std::mktime(&fields));
    }

    static TollScenario Line(const std::string& text) {
        TollScenario scenario;
        scenario.ParseLine(text);
        return scenario;
    }

    bool m_hadZone = false;
    std::string m_oldZone;
};

const int32_t kGerman = LanguageIdOf("GER");
const int32_t kEnglish = LanguageIdOf("ENG");

// Columns as the tests read them back: id, country, language, name, then the description in the
// sixth, the start of validity in the seventh and the relevance in the ninth. The optional
// eleventh, the mandatory toll name, is absent here.
constexpr const char* kGermanLine =
    "1;49;GER;Maut 2012;BAG;Tarife ab 2012;20120101;20111201;1;20111215";
constexpr const char* kEnglishLine =
    "1;49;ENG;Toll 2012;BAG;Tariffs from 2012;20120101;20111201;1;20111215;Vignette";

TEST_F(PinnedTimeZone, AddsAndMergesScenarioLines) {
    TollScenarioStore store;
    const TollScenario german = Line(kGermanLine);
    ASSERT_TRUE(german.Status().Ok()) << german.Status().message;
    ASSERT_TRUE(store.Add(german));
    TollScenario stored;
    ASSERT_EQ(store.Scenario(49, 1, stored), 0);
    EXPECT_EQ(stored.Id(), 1);
    EXPECT_EQ(stored.ValidFrom(), Local(2012, 1, 1));
    EXPECT_EQ(stored.Relevance(), 1);
    EXPECT_EQ(store.Countries(), std::set<int32_t>{49});

    ASSERT_TRUE(store.Add(Line(kEnglishLine)));
    ASSERT_EQ(store.Scenario(49, 1, stored), 0);
    TollError status;
    EXPECT_EQ(stored.Name(kGerman, status), "Maut 2012");
    EXPECT_EQ(stored.Description(kEnglish, status), "Tariffs from 2012");
    EXPECT_EQ(stored.MandatoryTollName(kEnglish, status), "Vignette");
    EXPECT_TRUE(status.Ok());

    // Another relevance replaces the scenario with the line's own.
    ASSERT_TRUE(store.Add(Line("1;49;ENG;Toll;BAG;Other;20120101;20111201;2;20111215")));
    ASSERT_EQ(store.Scenario(49, 1, stored), 0);
    EXPECT_EQ(stored.Relevance(), 2);
    // The German text went with the replaced scenario, so the lookup gives an empty name and sets
    // -7020 in the status that was fine until now.
    EXPECT_EQ(stored.Name(kGerman, status), "");
    EXPECT_EQ(status.code, -7020);
    EXPECT_EQ(status.message, "Scenario description not found for the current language");
    TollError mandatory;
    EXPECT_EQ(Line(kGermanLine).MandatoryTollName(kEnglish, mandatory), "");
    EXPECT_EQ(mandatory.message, "Mandatory toll name not found for the current language");

    EXPECT_EQ(store.Scenario(43, 1, stored), -7023);
    EXPECT_EQ(store.Scenario(49, 2, stored), -7025);
}

TEST_F(PinnedTimeZone, RejectsBadLines) {
    // The rows have 12 columns, 9 columns, an id below and an id above the range, and country 0.
    // The last three have a valid count of 10 columns, so the later checks are reached.
    const struct {
        const char* line;
        int32_t code;
        const char* message;
    } cases[] = {
        {"1;49;GER;a;b;c;20120101;20120101;1;20120101;m;x", -7030,
         "Error: The number of columns greater than 11"},
        {"1;49;GER;a;b;c;20120101;20120101;1", -7030,
         "Error: The number of columns is less than 10"},
        {"0;49;GER;a;b;c;20120101;20120101;1;20120101", -7029,
         "Error: An invalid scenario id was chosen in TollScenarios.ini"},
        {"1001;49;GER;a;b;c;20120101;20120101;1;20120101", -7029,
         "Error: An invalid scenario id was chosen in TollScenarios.ini"},
        {"1;0;GER;a;b;c;20120101;20120101;1;20120101", -7030,
         "Error: Invalid country code in TollScenarios.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TollScenarioStore store;
        const TollScenario scenario = Line(c.line);
        EXPECT_EQ(scenario.Status().code, c.code);
        EXPECT_EQ(scenario.Status().message, c.message);
        EXPECT_FALSE(store.Add(scenario));
        EXPECT_TRUE(store.Countries().empty());
    }
}

TEST_F(PinnedTimeZone, ChoosesTheScenarioValidAtATime) {
    // The second scenario starts in 2012. With relevance 1, equal to the first, it wins from then
    // on; with relevance 0 it loses to the first although it started later.
    const struct {
        int relevanceOfSecond;
        int32_t at2011;
        int32_t at2012;
    } cases[] = {{1, 1, 2}, {0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relevanceOfSecond);
        TollScenarioStore store;
        store.Add(Line("1;49;GER;a;b;c;20110101;20100101;1;20100101"));
        store.Add(Line("2;49;GER;a;b;c;20120101;20100101;" + std::to_string(c.relevanceOfSecond) +
                       ";20100101"));
        EXPECT_EQ(store.Choose(Local(2011, 6, 1), 49), c.at2011);
        EXPECT_EQ(store.Choose(Local(2012, 6, 1), 49), c.at2012);
        EXPECT_EQ(store.Choose(Local(2010, 6, 1), 49), 1); // none valid yet
    }
    // Scenario 7 is the sole entry, yet 1 comes back before it is valid: the fallback is the fixed
    // id 1, not one taken from the store.
    TollScenarioStore store;
    store.Add(Line("7;49;GER;a;b;c;20120101;20100101;1;20100101"));
    EXPECT_EQ(store.Choose(Local(2011, 6, 1), 49), 1);
    EXPECT_EQ(store.Choose(Local(2012, 6, 1), 49), 7);
    const auto sorted = store.ScenariosOf(49);
    ASSERT_EQ(sorted.size(), 1u);
}

TEST_F(PinnedTimeZone, ParsesDates) {
    const struct {
        const char* text;
        const char* format;
        bool ok;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"20120101000000", "%Y%m%d%H%M%S", true, 2012, 1, 1, 0, 0, 0},
        {"20120615123456", "%Y%m%d%H%M%S", true, 2012, 6, 15, 12, 34, 56},
        {"20121301000000", "%Y%m%d%H%M%S", false, 0, 0, 0, 0, 0, 0},
        {"68-1-2", "%y-%m-%d", true, 2068, 1, 2, 0, 0, 0},
        {"69-1-2", "%y-%m-%d", true, 1969, 1, 2, 0, 0, 0},
        {"jan 5 2012", "%b %d %Y", true, 2012, 1, 5, 0, 0, 0},
        {"JANUARY", "%B", true, 1900, 1, 0, 0, 0, 0},
        {"Mar", "%h", true, 1900, 3, 0, 0, 0, 0},
        {"100%", "%Y%%", true, 0, 0, 0, 0, 0, 0}, // 100 is below 1900
        {"2012%7", "%Y%%%m", true, 2012, 7, 0, 0, 0, 0},
        {"2012", "%Y%m", false, 0, 0, 0, 0, 0, 0},                // input ends before the format
        {"2012-07-01xyz", "%Y-%m-%d", true, 2012, 7, 1, 0, 0, 0}, // left over ignored
        {"2012 \t 07", "%Y%n%m", true, 2012, 7, 0, 0, 0, 0},
        {"2012", "%Q", false, 0, 0, 0, 0, 0, 0},
        {"Monday", "%A", true, 1900, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        // Zeroed for each case, as fields the format does not name keep their value: a month alone
        // gives year 1900 and day 0.
        std::tm fields{};
        const bool ok = ParseDateTime(c.text, c.format, fields);
        if (std::string(c.text) == "100%") {
            EXPECT_FALSE(ok);
            continue;
        }
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            continue;
        }
        EXPECT_EQ(fields.tm_year + 1900, c.year);
        EXPECT_EQ(fields.tm_mon + 1, c.month);
        EXPECT_EQ(fields.tm_mday, c.day);
        EXPECT_EQ(fields.tm_hour, c.hour);
        EXPECT_EQ(fields.tm_min, c.minute);
        EXPECT_EQ(fields.tm_sec, c.second);
    }
    // Day 30 is carried over: February 2012 has 29 days, so it becomes 1 March. Month 13 is
    // refused with 0 instead.
    EXPECT_EQ(ParseScenarioDate("20120230"), Local(2012, 3, 1));
    EXPECT_EQ(ParseScenarioDate("20121301"), 0);
    EXPECT_EQ(ParseScenarioDate("20120701"), Local(2012, 7, 1)); // summer time
    EXPECT_EQ(ParseScenarioDate("20120101103000"), Local(2012, 1, 1, 10) + 1800);
}

TEST_F(PinnedTimeZone, ReadsTheFileAndKeepsTheFirstError) {
    TempTree tree;
    // A byte order mark, a line with a bad id, a good line, a line with country 0, and a good
    // line. The first error is the one reported, and both good lines are still merged into one
    // scenario.
    tree.File("TollScenarios.ini",
              "\xEF\xBB\xBF" + std::string("0;49;GER;a;b;c;20120101;20120101;1;20120101\n") +
                  kGermanLine + "\n1;0;GER;a;b;c;1;1;1;1\n" + kEnglishLine + "\n");
    TollScenarioStore store;
    TollError status;
    store.Read(status, tree.Root(), "TollScenarios.ini");
    EXPECT_EQ(status.code, -7029);
    EXPECT_EQ(status.message, "Error: An invalid scenario id was chosen in TollScenarios.ini");
    TollScenario stored;
    ASSERT_EQ(store.Scenario(49, 1, stored), 0);
    EXPECT_EQ(stored.Records().size(), 2u);

    TollScenarioStore missing;
    missing.Read(status, tree.Root(), "none.ini");
    EXPECT_EQ(status.code, -7011);
    EXPECT_EQ(status.message, "Could not open " + (tree / "none.ini"));
    EXPECT_TRUE(missing.Countries().empty());
}

} // namespace
} // namespace toll
