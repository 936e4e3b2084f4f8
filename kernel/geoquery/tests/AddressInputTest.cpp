/*
 * Builds address records from named text fields and checks the result field by field, then runs
 * the parsers beneath on their own. Most record tests go through Built, which starts from a fresh
 * record, while the parser tests pass a cursor into a text and also check where the cursor stops.
 * Tests of conflicting values use a fixture that opens the gate of a process-wide recording log,
 * so that the message can be checked together with the value that was kept.
 */
#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/AddressParsers.h"

#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoquery {
namespace {

// The pointer exists so that its initialiser registers the environment before main runs the tests.
// GoogleTest takes ownership and deletes the environment, so nothing here may delete it.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// A message may be recorded with arguments or as a bare format. The first argument is the text to
// compare in the one case and the format itself in the other, so callers need not know which way
// was used.
std::string LastText(const FakeLogRecord& record) {
    return record.hadArguments ? record.firstArgument : record.format;
}

// The recording log's gate open for one test and closed after it, so that later tests' log
// calls never reach the stand-in.
class AddressLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = fixtures::FreshLogRecord();
        // A fatal failure here skips the test body but not TearDown, which is why TearDown tests
        // the pointer again.
        ASSERT_NE(record, nullptr);
        record->gate = 1;
    }
    void TearDown() override {
        if (record != nullptr) {
            record->gate = 0;
        }
    }
    FakeLogRecord* record = nullptr;
};

// Differs from kNear only in the bits 0x0180. A TOWN given with this value comes out with
// m_townExact set to 1.
constexpr uint16_t kExact = 0x040F;
constexpr uint16_t kNear = 0x058F;

// Build's own result is not looked at, so tests judge by the fields alone. The default code type
// makes a COUNTRYSHORTCUT read as a vehicle code unless a COUNTRYLIST field says otherwise.
CAddressInput Built(const std::vector<TextCondition>& fields, int32_t codeType = cctVehicle) {
    CAddressInput input;
    input.Build(fields, codeType);
    return input;
}

TEST(AddressInput, FreshRecordAndFieldPasses) {
    const CAddressInput fresh;
    EXPECT_EQ(fresh.m_houseNumberFrom, 0);
    EXPECT_EQ(fresh.m_houseNumberTo, 9999);
    EXPECT_EQ(fresh.m_options, 0);

    // STREET (pass 2) sees the TOWN (pass 1) listed after it.
    const CAddressInput town = Built({{u"Hauptstra\u00DFe 12", "STREET", 0, kNear},
                                      {u"Berlin", "TOWN", 0, kExact},
                                      {u"x", "UNKNOWN", 0, kExact}});
    // The field named UNKNOWN is there to show that an unrecognised name does not disturb the
    // fields around it.
    EXPECT_EQ(town.m_town, u"Berlin");
    EXPECT_EQ(town.m_townExact, 1);
    EXPECT_EQ(town.m_street, u"Hauptstra\u00DFe");
    EXPECT_EQ(town.m_houseNumberFrom, 12);
    EXPECT_EQ(town.m_houseNumberForm, 6);

    // COUNTRYLIST given last still decides how COUNTRYSHORTCUT is read.
    const CAddressInput iso =
        Built({{u"DE", "COUNTRYSHORTCUT", 0, kExact}, {u"ISO2", "COUNTRYLIST", 0, kExact}});
    EXPECT_EQ(iso.m_codeType, cctIso2);
    EXPECT_EQ(iso.m_country, 49);
    const CAddressInput vehicle = Built({{u"DE", "COUNTRYSHORTCUT", 0, kExact}});
    EXPECT_EQ(vehicle.m_country, 100); // Delaware's vehicle code
    // DE is read as a state here: CountryTablesTest expects code 110 for it in column 0, and the
    // record holds that as country 100 and region 10.
    EXPECT_EQ(vehicle.m_region, 10);

    // Values are cut; 0xFFFF reads as 0 (exact, no options).
    const CAddressInput cut = Built({{u"123456789012", "POSTCODE", 0, 0xFFFF},
                                     {std::u16string(50, u'x'), "STREETNAME", 0, 0xFFFF}});
    // Twelve characters are cut to ten, and below, fifty to forty.
    EXPECT_EQ(cut.m_postcode, u"1234567890");
    EXPECT_EQ(cut.m_postcodeExact, 1);
    EXPECT_EQ(cut.m_street.size(), 40U);
    EXPECT_EQ(cut.m_options & 0x04AC, 0); // street bits cleared, no NEAR
}

TEST_F(AddressLogTest, ASecondExactTownWinsAfterAMessage) {
    const CAddressInput input =
        Built({{u"Berlin", "TOWN", 0, kExact}, {u"Potsdam", "TOWN", 0, kExact}});
    // Of two exact towns the later one is stored, so the log is the only trace of the conflict.
    EXPECT_EQ(input.m_town, u"Potsdam");
    EXPECT_EQ(record->channel, "CVN.KE");
    EXPECT_EQ(record->level, 20);
    EXPECT_EQ(LastText(*record),
              "Exakte Ortsangabe 'Potsdam' widerspricht bereits vorhandener Angabe 'Berlin'");
}

TEST_F(AddressLogTest, CountryConflicts) {
    CAddressInput input;
    EXPECT_TRUE(input.SetCountry(49, true, 0, false));
    EXPECT_EQ(input.m_country, 49);
    EXPECT_EQ(record->writes, 0);
    // An inexact country against an exact one is refused quietly: the result is false, 49 stays
    // and nothing is logged.
    EXPECT_FALSE(input.SetCountry(43, false, 0, false));
    EXPECT_EQ(input.m_country, 49);
    EXPECT_EQ(record->writes, 0);
    // False reports the conflict, not a refusal: with both values exact, 43 is stored all the same
    // and one message is written.
    EXPECT_FALSE(input.SetCountry(43, true, 0, false));
    EXPECT_EQ(input.m_country, 43);
    EXPECT_EQ(record->writes, 1);
    // The message is expected in UTF-8. The literal is split after \xBC because the b that follows
    // is a hex digit and would be taken into the escape.
    EXPECT_EQ(LastText(*record), "Neue L\xC3\xA4nderangabe (Ctry 'A'(43) + Prov ''(0)) \xC3\xBC"
                                 "berschreibt bereits vorhandene Angabe (Ctry 'D'(49) + Prov "
                                 "''(0)) ");
}

TEST_F(AddressLogTest, PostcodeConflicts) {
    CAddressInput input;
    EXPECT_TRUE(input.SetPostcode(u"10115", true, false, 1));
    // Repeating the same exact postcode is no conflict, so nothing is logged.
    EXPECT_TRUE(input.SetPostcode(u"10115", true, false, 1));
    EXPECT_EQ(record->writes, 0);
    // An exact first postcode stands against a fuzzy second.
    EXPECT_TRUE(input.SetPostcode(u"20095", false, false, 1));
    // The call returned true although its value was dropped, unlike SetCountry, which returns
    // false in the same situation.
    EXPECT_EQ(input.m_postcode, u"10115");
    EXPECT_EQ(record->writes, 0);
    EXPECT_FALSE(input.SetPostcode(u"20095", true, false, 1));
    EXPECT_EQ(input.m_postcode, u"20095");
    EXPECT_EQ(LastText(*record),
              "Neue Postcode-Angabe '20095' widerspricht bereits vorhandener Angabe '10115'");
}

// One parser run. The country is set before the parse and chooses the formats tried, with 0 for
// any; cursorAt counts characters from the start of the text. A failed read expects an empty
// postcode, format 0 and an unmoved cursor.
struct PostcodeCase {
    const char* name;
    uint16_t country;
    const char16_t* text;
    bool read;
    const char16_t* postcode;
    int32_t format;
    size_t cursorAt;
};

TEST(AddressParsers, Postcodes) {
    // Blanks behind a postcode are consumed: "10 115 Berlin" stops at 7, on the B. A tail that
    // does not fit is left unread: "12345-67" lacks a four-digit extension, so 12345 is taken as
    // format 1 and the cursor stays on the dash at 5.
    const PostcodeCase cases[] = {
        {"zip+4", 100, u"12345-6789", true, u"12345-6789", 3, 10},
        {"zip short extension", 100, u"12345-67", true, u"12345", 1, 5},
        {"dutch", 31, u"1234 AB", true, u"1234 AB", 5, 7},
        {"dutch three letters", 31, u"1234 ABC", true, u"1234", 1, 5},
        {"canadian", 200, u"A1A 1A1", true, u"A1A 1A1", 4, 7},
        {"canadian short", 200, u"A1", true, u"A1", 4, 2},
        {"british", 44, u"SW1A 1AA", true, u"SW1A 1AA", 2, 8},
        {"british glued", 44, u"SW1A1AA", true, u"SW1A1AA", 2, 7},
        {"british cut", 44, u"SW1A1A", true, u"SW", 2, 2},
        {"british area alone", 44, u"SW London", true, u"SW", 2, 3},
        {"polish", 48, u"12-345", true, u"12-345", 6, 6},
        {"polish without dash", 48, u"12345", true, u"12", 1, 2},
        {"maltese", 56, u"VLT 123", true, u"VLT 123", 4, 7},
        {"portuguese", 51, u"1234-567 Lisboa", true, u"1234-567", 3, 9},
        {"numeric", 49, u"10 115 Berlin", true, u"10 115", 1, 7},
        {"any: US wins", 0, u"10115 Berlin", true, u"10115", 1, 6},
        {"any: A1 is too short for Canada", 0, u"A1", false, u"", 0, 0},
        {"blank at cursor", 49, u" 10115", false, u"", 0, 0},
        {"blank at cursor, any", 0, u" 10115", false, u"", 0, 0},
    };
    for (const PostcodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAddressInput input;
        input.m_country = c.country;
        AddressCursor cursor = c.text;
        EXPECT_EQ(ParsePostcode(input, cursor, kExact), c.read);
        EXPECT_EQ(input.m_postcode, c.postcode);
        EXPECT_EQ(input.m_postcodeFormat, c.format);
        EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.cursorAt);
    }
}

TEST(AddressParsers, CombinedPostcodesAndPrefixes) {
    CAddressInput input;
    const std::u16string text = u"D-12345";
    // The cursor points into the string's buffer, so the string has to stay alive and unchanged
    // while the cursor is used.
    AddressCursor cursor = text.c_str();
    ASSERT_TRUE(ParseCombinedPostcode(input, cursor, kExact, true));
    EXPECT_EQ(input.m_country, 49);
    EXPECT_EQ(input.m_postcode, u"12345");
    EXPECT_EQ(input.m_postcodeFormat, 1);
    EXPECT_EQ(*cursor, 0);

    const std::u16string trailing = u"D-12345 Berlin";
    CAddressInput whole;
    cursor = trailing.c_str();
    // With bit 0x800 the whole text must be used up, so the leftover "Berlin" makes the parse
    // fail. Without it, the same text is accepted and the cursor is left on the town, past the
    // blank.
    EXPECT_FALSE(ParseCombinedPostcode(whole, cursor, kExact | 0x800, false));
    CAddressInput partial;
    cursor = trailing.c_str();
    EXPECT_TRUE(ParseCombinedPostcode(partial, cursor, kExact, false));
    EXPECT_EQ(partial.m_postcode, u"12345");
    EXPECT_EQ(std::u16string(cursor), u"Berlin");

    std::u16string country;
    std::u16string postcode;
    // Splits the text only: the dash is dropped and no address record is involved.
    SplitCombinedPostcode(u"CH-8001", cctVehicle, &country, &postcode);
    EXPECT_EQ(country, u"CH");
    EXPECT_EQ(postcode, u"8001");

    std::u16string prefix;
    std::u16string rest;
    // Four letters are too many for a prefix, while the blanks before "DE" in the next call are
    // skipped. ParseCountryPrefix below refuses four letters too.
    EXPECT_FALSE(SplitLetterPrefix(u"DEUT 12345", prefix, rest));
    EXPECT_TRUE(SplitLetterPrefix(u"  DE 12345", prefix, rest));
    EXPECT_EQ(prefix, u"DE");
    EXPECT_EQ(rest, u"12345");
    CAddressInput four;
    const std::u16string word = u"DEUT";
    cursor = word.c_str();
    EXPECT_FALSE(ParseCountryPrefix(four, cursor, kExact));
}

TEST(AddressParsers, AddressLines) {
    // Postcode first: the town-first reading fails on the digit.
    const CAddressInput berlin =
        Built({{u"10115 Berlin, Hauptstra\u00DFe 12", "ADDRESS", 0, kNear}});
    EXPECT_EQ(berlin.m_postcode, u"10115");
    EXPECT_EQ(berlin.m_town, u"Berlin");
    EXPECT_EQ(berlin.m_street, u"Hauptstra\u00DFe");
    EXPECT_EQ(berlin.m_houseNumberFrom, 12);

    // Town first with a state and ZIP: its reading has a country and wins.
    const CAddressInput springfield =
        Built({{u"Springfield, IL 62701, Main Street 5", "ADDRESS", 0, kNear}});
    EXPECT_EQ(springfield.m_country, 100);
    // No country field is given; the country and region both come from "IL" in the line.
    EXPECT_EQ(springfield.m_region, 17);
    EXPECT_EQ(springfield.m_town, u"Springfield");
    EXPECT_EQ(springfield.m_postcode, u"62701");
    EXPECT_EQ(springfield.m_street, u"Main Street");
    EXPECT_EQ(springfield.m_houseNumberFrom, 5);

    // An exact TOWN field stays.
    const CAddressInput exact = Built({{u"10115 Berlin, Hauptstra\u00DFe 12", "ADDRESS", 0, kNear},
                                       {u"Mitte", "TOWN", 0, kExact}});
    // Mitte stands although ADDRESS is listed first and names Berlin.
    EXPECT_EQ(exact.m_town, u"Mitte");

    // A street without number: its own-field form and the whole range.
    const CAddressInput street = Built({{u"Hauptstra\u00DFe", "STREET", 0, kNear}});
    EXPECT_EQ(street.m_houseNumberForm, 1);
    EXPECT_EQ(street.m_houseNumberFrom, 0);
    EXPECT_EQ(street.m_houseNumberTo, 9999);

    const CAddressInput numbers = Built({{u"12a-14b", "HOUSENUMBERS", 0, kExact}});
    // The text splits at the dash, and each side then splits into number and letter: 12 with a, 14
    // with b.
    EXPECT_EQ(numbers.m_houseNumberFrom, 12);
    EXPECT_EQ(numbers.m_houseNumberFromSuffix, u"a");
    EXPECT_EQ(numbers.m_houseNumberTo, 14);
    EXPECT_EQ(numbers.m_houseNumberToSuffix, u"b");
}

TEST(AddressParsers, UnicodeClassesIndependentOfTheLocale) {
    EXPECT_TRUE(IsAddressLetter(u'\u00DF'));
    EXPECT_TRUE(IsAddressLetter(u'\u0416'));
    EXPECT_FALSE(IsAddressLetter(u'1'));
    // U+00D7 is the multiplication sign, which sits among the accented Latin-1 letters, so a plain
    // range test would wrongly accept it.
    EXPECT_FALSE(IsAddressLetter(u'\u00D7'));
    // The no-break space counts as a blank like the ordinary ones.
    EXPECT_TRUE(IsAddressBlank(u'\u00A0'));
    EXPECT_TRUE(IsAddressBlank(u'\t'));
    EXPECT_FALSE(IsAddressBlank(u'-'));
}

} // namespace
} // namespace geoquery
