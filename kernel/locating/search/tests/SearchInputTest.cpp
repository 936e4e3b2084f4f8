/*
 * Runs the transfer of an address into search words, from the raw text fields to word lists with a
 * bit mask of the fields each word may belong to. The Transfer fixture holds one input object, one
 * preprocessor and one SearchInput, so a test sets strings on the input, calls Run with a mode and
 * then reads the words, the derived house numbers and the flags left on the input. The template
 * parser and the separator split are also tested directly. In the expected masks 1 stands for
 * country, 2 for state, 4 for postal code, 8 for city, 16 for street and 32 for house number.
 */
#include "kernel/locating/search/SearchInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "testing/LocatingTestSupport.h"

namespace {

// The three closing tildes are literals like any other: an address line has to end with them too,
// or the parse fails although each named field may already have been cut out.
constexpr const char* kBuiltInFormat =
    "%Country%~%PostalCode%~%City%~%City2%~%Street%~%HouseNr%~~~";

struct Word {
    std::string text;
    uint16_t fields;
    bool operator==(const Word& other) const = default;
};

// Flattens the list into plain values so that one comparison covers texts, masks, count and order
// together. Order matters: a test fails when the same words come out in another sequence.
std::vector<Word> WordsOf(const WordList& words) {
    std::vector<Word> out;
    for (int32_t i = 0; i < words.Count(); ++i) {
        out.push_back({words[i].text.CStr(), words[i].fields.Bits()});
    }
    return out;
}

// The code returned by GetString is dropped here, so a caller that has to tell a stored empty
// value from a missing field must ask HasString as well.
std::string Value(const AddressInputObject& input, const char* name) {
    Utf8String value;
    input.GetString(name, value);
    return value.CStr();
}

// Everything one transfer needs, made anew for each use so that no words or flags carry over from
// an earlier run. The separators serve the separated-line mode and the format serves the template
// mode; both are set up front, so a test picks its path by the mode alone.
struct Transfer {
    AddressInputObject input;
    CPreprocessor preprocessor;
    SearchInput search;
    InputTransferOptions options;

    Transfer() {
        options.Separators = Utf8String(";");
        options.AddressFormat = Utf8String(kBuiltInFormat);
    }
    int32_t Run(int32_t mode) { return search.TransferInput(mode, input, preprocessor, options); }
};

} // namespace

// A field is stored once the literal after it has been found, and a later failure does not take it
// back. With "%City%, %Street%!" and "Berlin, Haupt" the comma closes City, which stays stored,
// while the missing "!" leaves Street absent and gives -4022. A placeholder without its closing
// percent sign fails in the same way.
TEST(AddressInputObject, ParseAddressTemplateCutsTheLineAtTheTemplatesLiterals) {
    struct Case {
        const char* format;
        const char* address;
        int32_t result;
        std::vector<std::pair<const char*, const char*>> values; // expected stored values
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases = {
        {"%City%, %Street%",
         "Berlin, Hauptstraße 12",
         0,
         {{"City", "Berlin"}, {"Street", "Hauptstraße 12"}},
         {}},
        {"%City%, %Street%", "Berlin Hauptstraße 12", -4022, {}, {"City", "Street"}},
        {"%City%!", "Berlin", -4022, {}, {"City"}},
        {"%City%, %Street%!", "Berlin, Haupt", -4022, {{"City", "Berlin"}}, {"Street"}},
        {"%City", "Berlin", -4022, {}, {"City"}},
        {kBuiltInFormat,
         "D~10115~Berlin~~Hauptstraße~12~~~",
         0,
         {{"Country", "D"},
          {"PostalCode", "10115"},
          {"City", "Berlin"},
          {"City2", ""},
          {"Street", "Hauptstraße"},
          {"HouseNr", "12"}},
         {}},
        {kBuiltInFormat,
         "D~10115~Berlin~~Hauptstraße~12",
         -4022,
         {{"Street", "Hauptstraße"}},
         {"HouseNr"}},
        {kBuiltInFormat, "D~10115~Berlin~~Hauptstraße~12~~", -4022, {{"HouseNr", "12"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.address);
        AddressInputObject input;
        // Two blanks are put before each address; the expected values hold none, so leading blanks
        // must not reach the first field.
        input.SetString("Address", Utf8String::FromUtf8((std::string("  ") + c.address).c_str()));
        EXPECT_EQ(input.ParseAddressTemplate(Utf8String::FromUtf8(c.format)), c.result);
        for (const auto& [name, value] : c.values) {
            // Presence is checked before the value, because an empty City2 between two tildes
            // counts as stored.
            EXPECT_TRUE(input.HasString(name)) << name;
            EXPECT_EQ(Value(input, name), value) << name;
        }
        for (const char* name : c.absent) {
            EXPECT_FALSE(input.HasString(name)) << name;
        }
    }
}

TEST(SearchInput, ModeOneFillsTheFieldsTheTemplateParsedOrFailsWithItsCode) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    Transfer fits;
    // The line starts with a tilde, so the country piece is empty and adds no word.
    fits.input.SetString("Address", Utf8String::FromUtf8("~10115~Berlin~Mitte~Haupt Strasse~7~~~"));
    ASSERT_EQ(fits.Run(inputmode::kTemplate), 0);
    EXPECT_EQ(fits.search.City.ProcessedText(), Utf8String("berlin"));
    EXPECT_EQ(fits.search.City2.ProcessedText(), Utf8String("mitte"));
    EXPECT_EQ(fits.search.Postcode.ProcessedText(), Utf8String("10115"));
    EXPECT_EQ(fits.search.HouseNumber.NumberFrom(), 7);
    // The words follow the transfer's own field order, not the line's: both city fields come
    // before the postal code although 10115 stands first in the text. Street words carry 48,
    // street plus house number, because a number may be written into the street field; the house
    // number field gives a plain 32.
    const std::vector<Word> expected = {{"berlin", 8}, {"mitte", 8},    {"10115", 4},
                                        {"haupt", 48}, {"strasse", 48}, {"7", 32}};
    EXPECT_EQ(WordsOf(fits.search.Words), expected);

    Transfer misfit;
    misfit.input.SetString("Address", Utf8String("Berlin"));
    // The parser's code comes through unchanged, and the word list stays empty instead of holding
    // a partly read address.
    EXPECT_EQ(misfit.Run(inputmode::kTemplate), -4022);
    EXPECT_TRUE(log.Contains("AddressField is not valid"));
    EXPECT_TRUE(misfit.search.Words.IsEmpty());
}

TEST(SearchInput, ModeZeroTakesEachFieldWithItsOwnBits) {
    Transfer t;
    // The blanks and the capital are there to be normalised away: the expected word is "d".
    t.input.SetString("Country", Utf8String(" D "));
    t.input.SetString("City", Utf8String("Berlin"));
    t.input.SetString("PostalCode", Utf8String("10115"));
    t.input.SetString("Street", Utf8String("Hauptstrasse 12a"));
    ASSERT_EQ(t.Run(inputmode::kFields), 0);
    const std::vector<Word> expected = {
        {"d", 1}, {"berlin", 8}, {"10115", 4}, {"hauptstrasse", 48}, {"12a", 48}};
    EXPECT_EQ(WordsOf(t.search.Words), expected);
    EXPECT_EQ(t.search.Town.ProcessedText(), Utf8String("berlin"));
    // The street's number word gives a house number input of its digits, no digit word.
    ASSERT_EQ(t.search.HouseNumberInputs.size(), 1u);
    EXPECT_EQ(t.search.HouseNumberInputs[0].NumberFrom(), 12);
    EXPECT_TRUE(t.search.DigitWords.empty());
    EXPECT_FALSE(t.input.HasFlag("City")) << "only the single-field modes flag the fields";
}

// Three pieces have fixed roles: town, street, house number. The town words get 76 | 3 = 79, where
// the 3 adds country and state; with two words, each is the first or the last, so both get it. The
// street piece gives 80 and the number piece 32.
TEST(SearchInput, ModeThreeCutsTownStreetAndNumberPieces) {
    Transfer t;
    t.input.SetString("Address", Utf8String("10115 Berlin;Haupt Strasse;7"));
    ASSERT_EQ(t.Run(inputmode::kSeparatedLine), 0);
    const std::vector<Word> expected = {
        {"10115", 76 | 3}, {"berlin", 76 | 3}, {"haupt", 80}, {"strasse", 80}, {"7", 32}};
    EXPECT_EQ(WordsOf(t.search.Words), expected);
    // Only the 7 of the number piece becomes a digit word; 10115 is all digits too, but it stands
    // in the town piece and is not collected.
    ASSERT_EQ(t.search.DigitWords.size(), 1u);
    EXPECT_EQ(t.search.DigitWords[0], Utf8String("7"));
    ASSERT_EQ(t.search.HouseNumberInputs.size(), 1u);
    EXPECT_EQ(t.search.HouseNumberInputs[0].NumberFrom(), 7);
    ASSERT_EQ(t.search.WordStates.size(), 1u);
    EXPECT_EQ(t.search.WordStates[0].size(), 5u);
    EXPECT_EQ(t.search.WordStates[0][0].State, 2);
    EXPECT_TRUE(t.input.HasFlag("Street"));
    EXPECT_TRUE(t.input.HasFlag("HouseNr"));

    // A town of three words: only the first and the last may be country or state; a filled
    // country field gives its own word and takes the country bit off the town words.
    Transfer three;
    three.input.SetString("Address", Utf8String("Frankfurt am Main"));
    three.input.SetString("Country", Utf8String("D"));
    ASSERT_EQ(three.Run(inputmode::kSeparatedLine), 0);
    const std::vector<Word> town = {{"d", 1}, {"frankfurt", 78}, {"am", 76}, {"main", 78}};
    EXPECT_EQ(WordsOf(three.search.Words), town);
}

TEST(SearchInput, ModeThreeWithTwoPiecesLetsTheSecondHoldStreetAndNumber) {
    Transfer t;
    t.input.SetString("Address", Utf8String("Berlin;Hauptstrasse 12a"));
    ASSERT_EQ(t.Run(inputmode::kSeparatedLine), 0);
    // Without a third piece the second one takes over the number's bit: 80 | 32 = 112 on both of
    // its words.
    const std::vector<Word> expected = {{"berlin", 79}, {"hauptstrasse", 112}, {"12a", 112}};
    EXPECT_EQ(WordsOf(t.search.Words), expected);
    // 12a: a house number input of its digits, no digit word; a word that begins with a
    // letter gives neither.
    EXPECT_TRUE(t.search.DigitWords.empty());
    ASSERT_EQ(t.search.HouseNumberInputs.size(), 1u);
    EXPECT_EQ(t.search.HouseNumberInputs[0].NumberFrom(), 12);
}

// With no Address set, the City text takes the place of the line and its words get the wide mask
// 124, which covers postal code, city, street and house number. The filled State field gives a
// word of its own with bit 2, and neither city word carries that bit. "berlin" therefore appears
// twice with different masks: equal texts are not merged.
TEST(SearchInput, ModeTwoTakesTheCityFieldWhenTheLineIsEmpty) {
    Transfer t;
    t.input.SetString("City", Utf8String("Berlin Mitte"));
    t.input.SetString("State", Utf8String("Berlin"));
    ASSERT_EQ(t.Run(inputmode::kSingleLine), 0);
    const std::vector<Word> expected = {{"berlin", 2}, {"berlin", 124 | 1}, {"mitte", 124}};
    EXPECT_EQ(WordsOf(t.search.Words), expected);
    // One frequency record per word, every count 0 until the frequency tasks count.
    ASSERT_EQ(t.search.WordFrequencies.size(), expected.size());
    for (const WordFrequency& record : t.search.WordFrequencies) {
        EXPECT_EQ(record.FirstCount + record.SecondCount, 0u);
    }
}

TEST(SearchInput, AnUnknownModeIsRefused) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    Transfer t;
    // One mode past the highest known one and one below zero, so both ends of the range are
    // covered.
    EXPECT_EQ(t.Run(4), -4021);
    EXPECT_EQ(t.Run(-1), -4021);
    EXPECT_TRUE(log.Contains("Address input mode 4 is not supported"));
}

TEST(SplitBySeparators, KeepsEmptyPiecesAndTheRestAfterTheLastSeparator) {
    const auto texts = [](const std::vector<Utf8String>& pieces) {
        std::vector<std::string> out;
        for (const auto& p : pieces) {
            out.emplace_back(p.CStr());
        }
        return out;
    };
    // Each character of the second argument separates on its own. The four separators in "a;;b,c;"
    // give five pieces: the doubled semicolon leaves an empty one in the middle and the closing
    // one an empty one at the end, so positions stay usable as roles.
    EXPECT_EQ(texts(SplitBySeparators(Utf8String("a;;b,c;"), Utf8String(";,"))),
              (std::vector<std::string>{"a", "", "b", "c", ""}));
    EXPECT_EQ(texts(SplitBySeparators(Utf8String("abc"), Utf8String(";"))),
              (std::vector<std::string>{"abc"}));
    EXPECT_EQ(texts(SplitBySeparators(Utf8String(""), Utf8String(";"))),
              (std::vector<std::string>{""}));
}
