/*
 * Checks the builders that turn one address input into the alternatives a search tries: town and
 * town-part pairs, street and house number combinations, search units per country word, and
 * postcode candidates. A fixture owns the input, the settings and the tools that most of the
 * builders take. Those builders leave their results in the input, while the search units are
 * returned. Pairs and combinations are written out as strings, so one comparison covers content,
 * kind, penalty and order.
 */
#include "kernel/locating/search/InputVariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

// A text may hold a null pointer, from which a std::string must not be built, so null is shown as
// an empty string.
std::string Text(const Utf8String& text) {
    return text.CStr() == nullptr ? std::string() : std::string(text.CStr());
}

// The tools point at the preprocessor inside the same object, so a copy of the fixture would go on
// using the preprocessor of its source.
struct VariantFixture {
    CPreprocessor preprocessor;
    SearchInput input;
    CSearchSettings settings;
    VariantTools tools;

    VariantFixture() {
        tools.Preprocessor = &preprocessor;
        // The penalties all differ, so an expected number shows which of them were applied. A pair
        // that is split and swapped costs 2 + 3 = 5.
        settings.PenaltySwapAndSplitSwap = 2;
        settings.PenaltySwapAndSplitSplit = 3;
        settings.PenaltyStreetHNrCombinationSplitHNr = 4;
        settings.PenaltyStreetHNrCombinationStreet1AddOn = 5;
        settings.PenaltyStreetHNrCombinationStreet2AddOn = 6;
        settings.PenaltyStreetHNrCombinationUseCompleteInput = 7;
        // The bytes C2 A4 are the UTF-8 form of the currency sign, which closes each separator in
        // the list. The separators are thus "/" and " at " with its blanks.
        preprocessor.SetIntersectionSeparators(Utf8String::FromUtf8("/\xC2\xA4 at \xC2\xA4"));
    }
    void Fields(const char* city, const char* city2) {
        AddressInputObject address;
        address.SetString("City", Utf8String(city));
        address.SetString("City2", Utf8String(city2));
        input.TransferInput(inputmode::kFields, address, preprocessor, InputTransferOptions());
    }
    // City, City2, kind and penalty of every pair.
    std::vector<std::string> Pairs() const {
        std::vector<std::string> pairs;
        for (const auto& pair : input.TownVariants) {
            pairs.push_back("(" + Text(pair->Town.ProcessedText()) + "|" +
                            Text(pair->TownPart.ProcessedText()) + ") " +
                            std::to_string(pair->SwapAndSplitMode) + " " +
                            std::to_string(pair->ExtraPenalty));
        }
        return pairs;
    }
    // Kind, street and house number of every combination.
    std::vector<std::string> Combinations() {
        std::vector<std::string> combinations;
        // The position of this walk is kept in the list itself, so the loop body must not start
        // another walk over the same list.
        for (StreetInputField* field = input.StreetFields.First(); field != nullptr;
             field = input.StreetFields.Next()) {
            Utf8String number;
            field->HouseNumber.GetUnprocessedText(number);
            combinations.push_back(std::to_string(field->CombinationMode) + " " +
                                   Text(field->Street.ProcessedText()) + "|" + Text(number) + " " +
                                   std::to_string(field->ExtraPenalty));
        }
        return combinations;
    }
};

} // namespace

TEST(SwapAndSplit, ALoneCityIsSwappedAndSplit) {
    VariantFixture f;
    // Mode 3 does what modes 1 and 2 do separately in the tests below, swapping and splitting. The
    // kinds in the result are 0 for the input as entered, 1 for swapped, 2 for split and 3 for
    // both.
    f.settings.SwapAndSplitMode = 3;
    f.Fields("Berlin Mitte", "");
    BuildSwapAndSplitVariants(f.input, f.settings, f.tools);
    EXPECT_EQ(f.Pairs(), (std::vector<std::string>{"(berlin mitte|) 0 0", "(|berlin mitte) 1 2",
                                                   "(berlin|mitte) 2 3", "(mitte|berlin) 3 5"}));
}

TEST(SwapAndSplit, TwoFilledFieldsAreOnlySwapped) {
    VariantFixture f;
    f.settings.SwapAndSplitMode = 1;
    f.Fields("Berlin", "Mitte");
    BuildSwapAndSplitVariants(f.input, f.settings, f.tools);
    EXPECT_EQ(f.Pairs(), (std::vector<std::string>{"(berlin|mitte) 0 0", "(mitte|berlin) 1 2"}));
    // The second build runs on the input that still holds two pairs, so the empty list shows that
    // old pairs are dropped even when no new ones are made.
    f.settings.TownMode = true;
    BuildSwapAndSplitVariants(f.input, f.settings, f.tools);
    EXPECT_TRUE(f.Pairs().empty()) << "town mode";
}

TEST(SwapAndSplit, SplitsOverTheFirstTenWordsAndMakesRepeatedPairsOnce) {
    VariantFixture f;
    f.settings.SwapAndSplitMode = 2;
    f.Fields("a b c d e f g h i j k l", "");
    BuildSwapAndSplitVariants(f.input, f.settings, f.tools);
    const auto pairs = f.Pairs();
    // Ten words leave nine places to cut, and the uncut text comes first, which makes 1 + 9 = 10
    // pairs. The last pair cuts after the first word.
    ASSERT_EQ(pairs.size(), 10u);
    EXPECT_EQ(pairs[0], "(a b c d e f g h i j|) 0 0") << "words 11 and 12 are left out";
    EXPECT_EQ(pairs[9], "(a|b c d e f g h i j) 2 3");

    VariantFixture unsplit;
    unsplit.settings.SwapAndSplitMode = 1;
    unsplit.Fields("Berlin Mitte", "");
    BuildSwapAndSplitVariants(unsplit.input, unsplit.settings, unsplit.tools);
    EXPECT_EQ(unsplit.Pairs(),
              (std::vector<std::string>{"(berlin mitte|) 0 0", "(|berlin mitte) 1 2"}));
}

TEST(StreetCombinations, TheHouseNumberIsSplitOffTheStreet) {
    VariantFixture f;
    StreetVariantInput text;
    // The literal is broken before the "e" because a hex escape takes in every hex digit that
    // follows. Written in one piece, \x9F and the "e" would be read as a single number that does
    // not fit a char.
    text.Street = Utf8String::FromUtf8("Hauptstra\xC3\x9F"
                                       "e 5");
    text.SplitHouseNumber = true;
    EXPECT_EQ(BuildStreetHouseNumberVariants(f.input, f.settings, f.tools, text, false), 0);
    // The whole text is kept as kind 1 without a penalty, and the split form follows as kind 2
    // with number 5 and penalty 4.
    EXPECT_EQ(f.Combinations(), (std::vector<std::string>{"1 hauptstra\xC3\x9F"
                                                          "e 5| 0",
                                                          "2 hauptstra\xC3\x9F"
                                                          "e|5 4"}));
    EXPECT_FALSE(f.settings.StreetHoldsIntersection);
}

TEST(StreetCombinations, TwoStreetsOfACrossing) {
    VariantFixture f;
    f.settings.IntersectionsEnable = true;
    StreetVariantInput text;
    // Kind 1 keeps both streets in one text, where the slash is gone after processing, and costs
    // 7. Kinds 4 and 8 hold the first and the second street alone and cost 5 and 6.
    text.Street = Utf8String("Hauptstrasse / Friedrichstrasse");
    BuildStreetHouseNumberVariants(f.input, f.settings, f.tools, text, false);
    EXPECT_TRUE(f.settings.StreetHoldsIntersection);
    EXPECT_EQ(f.Combinations(),
              (std::vector<std::string>{"1 hauptstrasse friedrichstrasse| 7", "4 hauptstrasse| 5",
                                        "8 friedrichstrasse| 6"}));
    // The penalty of the input as entered follows this search's flag, not the last one's.
    VariantFixture g;
    g.settings.IntersectionsEnable = true;
    // The flag is set beforehand as if an earlier search had met a crossing. If the builder did
    // not reset it, the plain street would cost 7 instead of 0.
    g.settings.StreetHoldsIntersection = true;
    text.Street = Utf8String("Hauptstrasse");
    BuildStreetHouseNumberVariants(g.input, g.settings, g.tools, text, false);
    EXPECT_EQ(g.Combinations(), (std::vector<std::string>{"1 hauptstrasse| 0"}));
    EXPECT_FALSE(g.settings.StreetHoldsIntersection);

    VariantFixture single;
    EXPECT_EQ(
        BuildStreetHouseNumberVariants(single.input, single.settings, single.tools, text, true), 0);
    EXPECT_TRUE(single.Combinations().empty());
}

TEST(SearchUnits, OneUnitPerCountryWordAndOneWithoutUnlessAWordCanOnlyBeACountry) {
    SearchInput input;
    WordRecord country;
    country.text = Utf8String("de");
    country.fields = AddressFieldSet::C();
    WordRecord town;
    town.text = Utf8String("berlin");
    town.fields = AddressFieldSet(AddressFieldSet::bitCountry | AddressFieldSet::bitTown);
    input.Words.Append(town);
    input.Words.Append(country);
    // Both words can be a country, so each gets a unit. There is no third unit without a country,
    // because "de" has no other role to fall back on.
    auto units = BuildSearchUnits(input, inputmode::kSingleLine);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(Text(units[0].RegionText), "berlin");
    EXPECT_EQ(units[0].Words[0].fields.Bits(), 1) << "the unit's word as country only";
    EXPECT_EQ(units[0].Words[1].fields.Bits(), 0) << "the other loses its country role";
    EXPECT_EQ(Text(units[1].RegionText), "de");

    // Only "berlin" is left. It can be a country or a town, so one unit takes it as the country
    // and a second, with no region text, keeps it as a town word.
    input.Words.Erase(1, 2);
    units = BuildSearchUnits(input, inputmode::kSingleLine);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_TRUE(units[1].RegionText.IsEmpty());
    EXPECT_EQ(units[1].Words[0].fields.Bits(), AddressFieldSet::bitTown);

    // Without a country role on any word, only the unit with the empty region text remains.
    input.Words[0].fields = AddressFieldSet::T();
    units = BuildSearchUnits(input, inputmode::kSeparatedLine);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_TRUE(units[0].RegionText.IsEmpty());
}

TEST(PostcodeCandidates, TwoPostcodeWordsInASingleFieldModeGiveNone) {
    VariantFixture f;
    WordRecord word;
    word.text = Utf8String("10115");
    word.fields = AddressFieldSet::P();
    f.input.Words.Append(word);
    BuildPostcodeCandidates(f.input, f.settings, f.tools, true);
    const size_t one = f.input.PostcodeAlternatives.size();
    EXPECT_GT(one, 0u);
    EXPECT_EQ(Text(f.input.PostcodeAlternatives.front()->Postcode.ProcessedText()), "10115")
        << "the word is taken as typed first";
    f.input.Words.Append(word);
    // The first call has filled this list, so it is emptied by hand. Anything found in it
    // afterwards would come from the call with two postcode words.
    f.input.PostcodeAlternatives.clear();
    BuildPostcodeCandidates(f.input, f.settings, f.tools, true);
    EXPECT_TRUE(f.input.PostcodeAlternatives.empty());
}
