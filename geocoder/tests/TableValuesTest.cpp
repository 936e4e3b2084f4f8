// The values table geocoding writes back: values by column type with the cut of long texts,
// template expansion (also with a stray "%"), identifier quoting and the protocol counters.

#include "geocoder/TableValues.h"

#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace geocoder;

// Initialising this pointer registers the environment before main runs the tests; GoogleTest takes
// ownership and deletes it.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Returns a fresh result per call, so a test can change its copy freely. In the templates below,
// %2% reads x, and %5% to %9% read post code, location, district, street and house number.
ResultItem Berlin() {
    ResultItemValues v;
    v.x = 100;
    v.y = 200;
    v.postCode = ExtBSTR(u"10115");
    v.location = ExtBSTR(u"Berlin");
    v.district = ExtBSTR(u"Mitte");
    v.street = ExtBSTR(u"Hauptstraße");
    v.houseNo = ExtBSTR(u"12");
    return ResultItem(v);
}

TEST(TableValues, ValuesFollowTheColumnType) {
    struct Case {
        int32_t type;
        int32_t maxLength;
        std::u16string text;
        ValueKind kind;
        std::u16string value;
    };
    // The type selects the kind and the length matters for text: type 202 with maximum 5 cuts the
    // six characters of "Berlin" to "Berli". The last two types give an empty value although their
    // input has text.
    const Case cases[] = {
        {202, 5, u"Berlin", ValueKind::Text, u"Berli"},
        {130, 10, u"Berlin", ValueKind::Text, u"Berlin"},
        // A length the schema does not give (SQLite's TEXT, PostgreSQL's text) cuts nothing.
        {129, 0, u"Berlin", ValueKind::Text, u"Berlin"},
        {3, 0, u"10115", ValueKind::AsWritten, u"10115"},
        {5, 0, u"52.5", ValueKind::AsWritten, u"52.5"},
        {131, 0, u"7", ValueKind::AsWritten, u"7"},
        {7, 0, u"2026-12-17", ValueKind::Empty, u""},
        {11, 0, u"1", ValueKind::Empty, u""},
    };
    for (const Case& c : cases) {
        const PreparedValue value = PrepareValue({true, u"T", u"C", c.type, c.maxLength}, c.text);
        EXPECT_EQ(value.kind, c.kind) << c.type;
        EXPECT_EQ(value.text, c.value) << c.type;
    }
}

TEST(TableValues, ACutValueIsLoggedWithItsColumnAndMaximum) {
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    // The message quotes the whole text, not the cut "Ber", so the log shows what was lost.
    PrepareValue({true, u"T", u"TOWN", 200, 3}, u"Berlin");
    EXPECT_EQ(record->format, "data 'Berlin' to long in field 'TOWN', max length = 3");
    EXPECT_EQ(record->level, 300);
    record->gate = 0;
}

TEST(TableValues, TemplatesTakeTheResultsColumnTexts) {
    const ResultItem result = Berlin();
    struct Case {
        std::u16string pattern;
        std::u16string expanded;
    };
    // A placeholder is a number directly between two percent signs; "% 6 %" stays as it is. A
    // stray sign before a placeholder keeps it from expanding, as in "100% %6%", while one after
    // it does no harm.
    const Case cases[] = {
        {u"%6% %7%", u"Berlin Mitte"},
        {u"%5%-%6%, %8% %9%", u"10115-Berlin, Hauptstraße 12"},
        {u"%2%", u"100"},
        {u"fixed text", u"fixed text"},
        {u"% 6 %", u"% 6 %"},
        {u"100% %6%", u"100% %6%"},
        {u"%6% is 100%", u"Berlin is 100%"},
        {u"%%", u"%%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandTemplate(c.pattern, result), c.expanded)
            << std::string(c.pattern.begin(), c.pattern.end());
    }
    // A value is written as it is: a "%" in it opens no placeholder, so a name that holds one
    // is neither expanded again nor expanded for ever.
    struct ValueCase {
        const char16_t* location;
        std::u16string pattern;
        std::u16string expanded;
    };
    // With location "%7%", the pattern "%6% %8%" gives "%7% Hauptstraße", not "Mitte Hauptstraße".
    // In the last row the sign inside "100% Bio" does not pair with the one opening %7%, so the
    // district is still filled in.
    const ValueCase values[] = {
        {u"%6%", u"%6%", u"%6%"},
        {u"%7%", u"%6% %8%", u"%7% Hauptstraße"},
        {u"x%6%", u"%6%", u"x%6%"},
        {u"100% Bio", u"%6% %7%", u"100% Bio Mitte"},
    };
    for (const ValueCase& c : values) {
        ResultItem named = Berlin();
        named.m_strLocation = ExtBSTR(c.location);
        EXPECT_EQ(ExpandTemplate(c.pattern, named), c.expanded)
            << std::string(c.pattern.begin(), c.pattern.end());
    }
}

// Just the closing delimiter needs doubling, since it alone could end the name early.
TEST(TableValues, NamesAreQuotedWithTheClosingDelimiterDoubled) {
    EXPECT_EQ(QuoteBracketed(u"TOWN"), u"[TOWN]");
    EXPECT_EQ(QuoteBracketed(u"NAME]X"), u"[NAME]]X]");
    EXPECT_EQ(QuoteDoubleQuoted(u"A\"B"), u"\"A\"\"B\"");
}

// Each result raises one counter, and the exact house number flag is decisive over the ignored
// street. Without that flag, an ignored street or an empty street text counts as town, which makes
// two; the unchanged result counts as street even though it carries house number "12".
TEST(TableValues, AnExactHouseNumberCountsAsSuchEvenOnATownLevelResult) {
    ExactCounters counters;
    ResultItem both = Berlin();
    both.m_lSearchFlags = GCF_HNREXACT | GCF_STREETIGNORED;
    CountFound(both, counters);
    ResultItem townLevel = Berlin();
    townLevel.m_lSearchFlags = GCF_STREETIGNORED;
    CountFound(townLevel, counters);
    ResultItem street = Berlin();
    CountFound(street, counters);
    ResultItem town = Berlin();
    town.m_strStreet = ExtBSTR(u"");
    CountFound(town, counters);
    EXPECT_EQ(counters.houseNumber, 1);
    EXPECT_EQ(counters.street, 1);
    EXPECT_EQ(counters.town, 2);
}

} // namespace
