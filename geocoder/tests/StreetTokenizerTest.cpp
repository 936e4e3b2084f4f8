#include "geocoder/StreetTokenizer.h"

#include "geocoder/GeoText.h"

#include <gtest/gtest.h>

#include <string>

using namespace geocoder;

namespace {

std::string Narrow(ExtBSTR text) {
    return text.ToNarrow();
}

struct SplitCase {
    const char16_t* text;
    const char* street;
    const char* houseNo;
    int32_t position;
};

class SplitStreetHouseNoTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStreetHouseNoTest, SplitsStreetAndHouseNumber) {
    const SplitCase& c = GetParam();
    ExtBSTR street(u"unchanged");
    ExtBSTR houseNo(u"unchanged");
    int32_t position = -1;
    SplitStreetHouseNo(ExtBSTR(c.text), &street, &houseNo, &position);
    EXPECT_EQ(Narrow(street), c.street);
    EXPECT_EQ(Narrow(houseNo), c.houseNo);
    EXPECT_EQ(position, c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStreetHouseNoTest,
    ::testing::Values(
        // The full stop is a separator and is not kept.
        SplitCase{u"HAUPTSTR. 12", "HAUPTSTR", "12", hnpAfterStreet},
        SplitCase{u"12 MAIN STREET", "MAIN STREET", "12", hnpBeforeStreet},
        // Ordinals stay in the street.
        SplitCase{u"5TH AVENUE", "5TH AVENUE", "", hnpNone},
        SplitCase{u"21ST STREET", "21ST STREET", "", hnpNone},
        // A numbered name keeps its full stop.
        SplitCase{u"17. JUNI 5", "17. JUNI", "5", hnpAfterStreet},
        // Ranges are taken whole.
        SplitCase{u"HAUPTSTR 12-14", "HAUPTSTR", "12-14", hnpAfterStreet},
        SplitCase{u"RUE DE LA PAIX 12 BIS 14", "RUE DE LA PAIX", "12 BIS 14", hnpAfterStreet},
        SplitCase{u"RUE DE LA PAIX 12 \u00C0 14", "RUE DE LA PAIX", "12 \u00C0 14", hnpAfterStreet},
        // Additions stay with the number.
        SplitCase{u"HAUPTSTR 12A", "HAUPTSTR", "12A", hnpAfterStreet},
        SplitCase{u"HAUPTSTR 12/3", "HAUPTSTR", "12/3", hnpAfterStreet},
        SplitCase{u"RUE VERTE 12 BIS", "RUE VERTE", "12 BIS", hnpAfterStreet},
        // Two numbers apart are no house number: the first stays in the street.
        SplitCase{u"ALLEE 12 14", "ALLEE 12", "14", hnpAfterStreet},
        // A trailing hyphen leaves the whole text as the street.
        SplitCase{u"HAUPTSTR 12-", "HAUPTSTR 12-", "", hnpNone},
        // Trailing separators are not part of the number.
        SplitCase{u"HAUPTSTR 12;", "HAUPTSTR", "12", hnpAfterStreet},
        SplitCase{u"HAUPTSTR 12:", "HAUPTSTR", "12", hnpAfterStreet},
        // Commas never remain in the street.
        SplitCase{u"HAUPTSTR, 12", "HAUPTSTR", "12", hnpAfterStreet},
        SplitCase{u"12, HAUPTSTR", "HAUPTSTR", "12", hnpBeforeStreet},
        SplitCase{u"HAUPTSTR,12", "HAUPTSTR", "12", hnpAfterStreet},
        // A number glued to the street is found at the end.
        SplitCase{u"HAUPTSTR12", "HAUPTSTR", "12", hnpAfterStreet},
        // Blanks are trimmed and collapsed; blanks only give empty outputs.
        SplitCase{u"  MAIN   STREET   7  ", "MAIN STREET", "7", hnpAfterStreet},
        SplitCase{u"   ", "", "", hnpNone},
        // A number before the street takes connectors and whole numbers behind it, never a
        // second digit run; with a comma it runs to the comma, and what is no house number
        // there is dropped.
        SplitCase{u"12 A MAIN", "MAIN", "12 A", hnpBeforeStreet},
        SplitCase{u"12 14 MAIN", "14 MAIN", "12", hnpBeforeStreet},
        SplitCase{u"12 A, MAIN", "MAIN", "12 A", hnpBeforeStreet},
        SplitCase{u"12 MAIN, BERLIN", "MAIN BERLIN", "", hnpNone},
        SplitCase{u"5TH,2ND 3", "", "3", hnpAfterStreet},
        // A number in the street keeps the full stop behind it when a name follows.
        SplitCase{u"STR 3. OG 5", "STR 3. OG", "5", hnpAfterStreet},
        SplitCase{u"HAUPTSTR12-14", "HAUPTSTR", "12-14", hnpAfterStreet}));

TEST(SplitStreetHouseNo, EmptyInputLeavesTheOutputs) {
    ExtBSTR street(u"s");
    ExtBSTR houseNo(u"h");
    int32_t position = 9;
    SplitStreetHouseNo(ExtBSTR(u""), &street, &houseNo, &position);
    SplitStreetHouseNo(ExtBSTR(), &street, &houseNo, &position);
    EXPECT_EQ(Narrow(street), "s");
    EXPECT_EQ(Narrow(houseNo), "h");
    EXPECT_EQ(position, 9);
    // Outputs not given are not written.
    SplitStreetHouseNo(ExtBSTR(u"MAIN 5"), nullptr, nullptr, nullptr);
}

struct HouseNumberCase {
    const char16_t* text;
    bool isHouseNumber;
    int32_t trailing;
    const char* addition1;
    const char* addition2;
};

class IsHouseNumberTest : public ::testing::TestWithParam<HouseNumberCase> {};

TEST_P(IsHouseNumberTest, FollowsTheGrammar) {
    const HouseNumberCase& c = GetParam();
    int32_t trailing = -1;
    ExtBSTR addition1;
    ExtBSTR addition2;
    EXPECT_EQ(IsHouseNumber(ExtBSTR(c.text), &trailing, &addition1, &addition2), c.isHouseNumber);
    EXPECT_EQ(trailing, c.trailing);
    if (c.isHouseNumber) {
        EXPECT_EQ(Narrow(addition1), c.addition1);
        EXPECT_EQ(Narrow(addition2), c.addition2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsHouseNumberTest,
    ::testing::Values(
        HouseNumberCase{u"12", true, 0, "", ""}, HouseNumberCase{u"12B", true, 0, "B", ""},
        HouseNumberCase{u"12/3", true, 0, "/3", ""}, HouseNumberCase{u"12 BIS", true, 0, "BIS", ""},
        HouseNumberCase{u"12-14", true, 0, "", ""}, HouseNumberCase{u"12B-14C", true, 0, "B", "C"},
        HouseNumberCase{u"12 BIS 14", true, 0, "", ""}, HouseNumberCase{u"12-B", true, 0, "B", ""},
        HouseNumberCase{u"12-14-C", true, 0, "", "C"}, HouseNumberCase{u"12 ;", true, 2, "", ""},
        HouseNumberCase{u"12-", false, 0, "", ""}, HouseNumberCase{u"12 14", false, 0, "", ""},
        HouseNumberCase{u"12B-", false, 0, "", ""}, HouseNumberCase{u"12#", false, 0, "", ""},
        HouseNumberCase{u"A12", false, 0, "", ""}, HouseNumberCase{u"", false, 0, "", ""},
        HouseNumberCase{u"12 A-14", true, 0, "A", ""}, HouseNumberCase{u"12BIS14", true, 0, "", ""},
        HouseNumberCase{u"12.", true, 1, "", ""}));

struct RangeCase {
    const char16_t* text;
    int32_t first;
    int32_t last;
    const char* addition1;
    const char* addition2;
};

class ParseHouseNoRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ParseHouseNoRangeTest, GivesBothEnds) {
    const RangeCase& c = GetParam();
    int32_t first = 0;
    int32_t last = 0;
    ExtBSTR addition1(u"x");
    ExtBSTR addition2(u"x");
    ParseHouseNoRange(ExtBSTR(c.text), &first, &last, &addition1, &addition2);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(Narrow(addition1), c.addition1);
    EXPECT_EQ(Narrow(addition2), c.addition2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHouseNoRangeTest,
    ::testing::Values(RangeCase{u"12-14", 12, 14, "", ""}, RangeCase{u"12A", 12, 12, "A", "A"},
                      RangeCase{u"12B-14C", 12, 14, "B", "C"}, RangeCase{u"MAIN", -1, -1, "", ""},
                      RangeCase{u"", -1, -1, "", ""}, RangeCase{u"12 BIS 14", 12, 14, "", ""},
                      RangeCase{u"12/3", 12, 12, "/3", "/3"}));

TEST(SplitLeadingConnector, KeepsTheHeadAsWritten) {
    ExtBSTR head;
    ExtBSTR rest;
    EXPECT_TRUE(SplitLeadingConnector(ExtBSTR(u"bis14"), head, rest));
    EXPECT_EQ(Narrow(head), "bis");
    EXPECT_EQ(Narrow(rest), "14");
    EXPECT_TRUE(SplitLeadingConnector(ExtBSTR(u"\u00E014"), head, rest));
    EXPECT_EQ(Narrow(rest), "14");
    EXPECT_FALSE(SplitLeadingConnector(ExtBSTR(u"14"), head, rest));
    EXPECT_EQ(head.Length(), 0);
    EXPECT_FALSE(SplitLeadingDigits(ExtBSTR(u"B12"), head, rest));
    EXPECT_TRUE(SplitLeadingDigits(ExtBSTR(u"12B"), head, rest));
    EXPECT_EQ(Narrow(head), "12");
    EXPECT_EQ(Narrow(rest), "B");
}

TEST(SplitPostCode, SeparatesTheCountryPrefix) {
    ExtBSTR country;
    ExtBSTR postcode;
    SplitPostCode(ExtBSTR(u"D-12345"), 0, &country, &postcode);
    EXPECT_EQ(Narrow(country), "D");
    EXPECT_EQ(Narrow(postcode), "12345");
}

TEST(GeoText, UpperCaseAndDigitsAreUnicodes) {
    EXPECT_EQ(Upper(u"stra\u00DFe \u00E0"), u"STRA\u00DFE \u00C0");
    EXPECT_TRUE(IsDigit(u'\u0663')); // ARABIC-INDIC DIGIT THREE
    EXPECT_FALSE(IsDigit(u'x'));
}

} // namespace
