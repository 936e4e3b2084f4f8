/*
 * Checks, mostly through tables of sample texts, how house numbers are recognised, split from the
 * street and written back in normal form. The table tests run each row under SCOPED_TRACE, so a
 * failure names its text, and use EXPECT checks, so the rows after a failed one still run. The
 * tests share no state and move from the number grammar, over the scanner and separator helpers,
 * to whole addresses.
 */
#include "kernel/geoquery/StreetAddress.h"
#include "kernel/geoquery/HouseNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace geoquery {
namespace {

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// A single number fills both ends of the range, suffix included: "12 a" gives 12 to 12 with "a"
// twice. Digits too large for 32 bits are held at 2147483647. The list narrows the separators:
// with "-", "12-14" passes and "12+14" is refused.
TEST(HouseNumber, GrammarAndRange) {
    struct Case {
        const char16_t* text;
        const char16_t* list;
        bool accepted;
        int32_t first;
        int32_t last;
        const char16_t* firstSuffix;
        const char16_t* secondSuffix;
    } const cases[] = {
        {u"12a-14b", u"", true, 12, 14, u"a", u"b"},
        {u"12 bis 14", u"", true, 12, 14, u"", u""},
        {u"12 E 14", u"", true, 12, 14, u"", u""},
        {u"12 a", u"", true, 12, 12, u"a", u"a"},
        {u"12/1", u"", true, 12, 12, u"/1", u"/1"},
        // The digits of a slash suffix are not a second number, also after a blank.
        {u"12 /13", u"", true, 12, 12, u"/13", u"/13"},
        // Nor is the number inside a slash suffix the second number of the range after it.
        {u"12 /1 - 14", u"", true, 12, 14, u"/1", u""},
        {u"12 /1 -14", u"", true, 12, 14, u"/1", u""},
        {u"12-14", u"", true, 12, 14, u"", u""},
        {u"12+14", u"", true, 12, 14, u"", u""},
        {u"12 \u00E0 14", u"", true, 12, 14, u"", u""},
        {u"12bis14", u"", true, 12, 14, u"", u""},
        {u"12-A", u"", true, 12, 12, u"", u""},
        {u"12 14", u"", false, -1, -1, u"", u""},
        {u"12-", u"", false, -1, -1, u"", u""},
        {u"12-14-", u"", false, -1, -1, u"", u""},
        {u"12ab", u"", false, -1, -1, u"", u""},
        {u"12+14", u"-", false, -1, -1, u"", u""},
        {u"12-14", u"-", true, 12, 14, u"", u""},
        {u"A12", u"", false, -1, -1, u"", u""},
        {u"", u"", false, -1, -1, u"", u""},
        {u"99999999999", u"", true, 2147483647, 2147483647, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " list " + Narrow(c.list));
        EXPECT_EQ(IsHouseNumber(c.text, nullptr, nullptr, nullptr, c.list), c.accepted);
        // Both start at 0, a value that no row expects, so a refused text passes only if
        // HouseNumberRange itself writes -1.
        int32_t first = 0;
        int32_t last = 0;
        std::u16string low;
        std::u16string high;
        HouseNumberRange(c.text, &first, &last, c.list, &low, &high);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        if (c.accepted) {
            EXPECT_EQ(low, c.firstSuffix);
            EXPECT_EQ(high, c.secondSuffix);
        }
    }
}

// The trailing count covers what follows the number, blanks included: "12a." gives 1 and "12a. "
// gives 2. SplitLeadingSeparator needs the separator at the very start, so "14-" is refused.
TEST(HouseNumber, StatesAndTrailingFields) {
    int32_t state = hnsStart;
    std::u16string first;
    std::u16string second;
    ScanHouseNumberPart(state, u"12-A", u"", first, second);
    EXPECT_EQ(state, hnsSymbolLetter);
    int32_t trailing = -1;
    EXPECT_TRUE(IsHouseNumber(u"12a.", &trailing));
    EXPECT_EQ(trailing, 1);
    EXPECT_TRUE(IsHouseNumber(u"12a. ", &trailing));
    EXPECT_EQ(trailing, 2);
    EXPECT_TRUE(IsHouseNumber(u"12a", &trailing));
    EXPECT_EQ(trailing, 0);
    std::u16string separator;
    std::u16string rest;
    EXPECT_TRUE(SplitLeadingSeparator(u"bis14", separator, rest, u""));
    EXPECT_EQ(separator, u"bis");
    EXPECT_EQ(rest, u"14");
    EXPECT_FALSE(SplitLeadingSeparator(u"14-", separator, rest, u""));
}

// Only one number is taken off: "Main Street 5 12" keeps the 5 in the street. An ordinal such as
// "42ND" stays whole, while "12Main Street" is split. Commas between the parts and surplus blanks
// are dropped.
TEST(StreetAddress, SplitsTheNumberFromTheStreet) {
    struct Case {
        const char16_t* text;
        const char16_t* street;
        const char16_t* number;
        int32_t position;
    } const cases[] = {
        {u"12-14 Main Street", u"Main Street", u"12-14", hnpInFront},
        {u"Hauptstra\u00DFe 12a", u"Hauptstra\u00DFe", u"12a", hnpBehind},
        {u"Hauptstr12", u"Hauptstr", u"12", hnpBehind},
        {u"N7-12", u"N", u"7-12", hnpBehind},
        {u"42ND STREET", u"42ND STREET", u"", hnpNone},
        {u"5TH AVENUE", u"5TH AVENUE", u"", hnpNone},
        {u"17. Juni 5", u"17. Juni", u"5", hnpBehind},
        {u"Main Street, 5", u"Main Street", u"5", hnpBehind},
        {u"12,Main Street", u"Main Street", u"12", hnpInFront},
        {u"Main Street 5 12", u"Main Street 5", u"12", hnpBehind},
        {u"  Main   Street  7 ", u"Main Street", u"7", hnpBehind},
        {u"12 bis 14 Main Street", u"Main Street", u"12 bis 14", hnpInFront},
        {u"12Main Street", u"Main Street", u"12", hnpInFront},
        {u"Main Street", u"Main Street", u"", hnpNone},
        {u"", u"", u"", hnpNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        std::u16string street;
        std::u16string number;
        int32_t position = -1;
        SplitStreetAndHouseNumber(c.text, &street, &number, &position);
        EXPECT_EQ(Narrow(street), Narrow(c.street));
        EXPECT_EQ(Narrow(number), Narrow(c.number));
        EXPECT_EQ(position, c.position);
    }
}

// A number in front is followed by a comma, one behind the street only by a blank before it.
// Letter suffixes go and a range gets blanks around its hyphen, so "12a-14b" becomes "12 - 14".
TEST(StreetAddress, NormalisedWithPlainNumbers) {
    struct Case {
        const char16_t* text;
        const char16_t* normalised;
    } const cases[] = {
        {u"12a-14b Main Street", u"12 - 14, Main Street"},
        {u"Main Street 7", u"Main Street 7"},
        {u"7b Main Street", u"7, Main Street"},
        {u"Main Street 7-9", u"Main Street 7 - 9"},
        {u"Main Street", u"Main Street"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // The function rewrites its argument, so each row works on its own copy.
        std::u16string text = c.text;
        NormaliseStreetAddress(text);
        EXPECT_EQ(Narrow(text), Narrow(c.normalised));
    }
}

} // namespace
} // namespace geoquery
