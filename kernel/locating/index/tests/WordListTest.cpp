/*
 * Checks the word list that address input is split into: splitting at blanks, cutting affixes off
 * words, editing, ordering and text output. Each word carries its text with a weight, a field set
 * and an affix mark, and the tests follow these through each operation, since they have to stay
 * with their word when words are moved or cut. A list holds at most 32 words. Positions and
 * lengths inside words are counted in characters, not bytes.
 */
#include "kernel/locating/index/WordList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const WordList& list) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list.Count(); ++i) {
        texts.emplace_back(list[i].text.CStr());
    }
    return texts;
}

WordList Words(const char* text) {
    WordList list;
    list.SplitInto(Utf8String::FromUtf8(text), AddressFieldSet::All());
    return list;
}

// Eight words more than a list can hold; it serves to test both the cut-off while splitting and
// the behaviour of a full list.
std::string FortyWords() {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "W" + std::to_string(i) + " ";
    }
    return text;
}

} // namespace

TEST(WordList, SplitsAtBlanksOnly) {
    const std::string forty = FortyWords();
    std::vector<std::string> firstThirtyTwo;
    for (int i = 0; i < 32; ++i) {
        firstThirtyTwo.push_back("W" + std::to_string(i));
    }
    // Runs of blanks, also at either end, yield no empty words. Of the forty words the first 32
    // are kept and the rest are dropped without an error.
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"  A  B ", {"A", "B"}},
        {"12a 345", {"12a", "345"}},
        {"A\tB \xC3\x9C"
         "BER",
         {"A\tB", "\xC3\x9C"
                  "BER"}}, // tabs are word characters
        {"", {}},
        {"   ", {}},
        {forty, firstThirtyTwo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const WordList list = Words(c.text.c_str());
        EXPECT_EQ(Texts(list), c.words);
        for (int32_t i = 0; i < list.Count(); ++i) {
            // The defaults of a freshly split word, on which the later tests build.
            EXPECT_EQ(list[i].weight, 100);
            EXPECT_EQ(list[i].span, 1);
            EXPECT_FALSE(list[i].affix);
        }
    }
    // A word is numeric only if it has nothing but digits: 345 is, 12a is not.
    const WordList numbers = Words("12a 345");
    EXPECT_FALSE(numbers[0].numeric);
    EXPECT_TRUE(numbers[1].numeric);
}

TEST(WordList, SplitIfNotEmptyAppendsAndSplitIntoReplaces) {
    WordList list = Words("A B");
    // Empty text leaves the list as it was here, whereas SplitInto with empty text, below, clears
    // it.
    list.SplitIfNotEmpty(Utf8String(), AddressFieldSet::S());
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "B"}));
    list.SplitIfNotEmpty(Utf8String("C"), AddressFieldSet::S());
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "B", "C"}));
    // The given fields go to the appended word.
    EXPECT_EQ(list[2].fields, AddressFieldSet::S());
    list.SplitInto(Utf8String(), AddressFieldSet::All());
    EXPECT_TRUE(list.IsEmpty());
}

TEST(WordList, SplitAffixCutsOneWordIntoAffixAndRest) {
    WordList list = Words("X HAUPTSTRASSE");
    list[1].weight = 80;
    list[1].fields = AddressFieldSet::S();
    // Cuts word 1 after 5 characters. The third argument says whether the affix is the front part;
    // with false it is the rear one. The affix gets the new weight 30, the rest keeps 80, and the
    // affix inherits the fields of the word it came from. In the checked calls the return value
    // equals the index passed in.
    EXPECT_EQ(list.SplitAffix(1, 5, false, 30), 1);
    ASSERT_EQ(Texts(list), (std::vector<std::string>{"X", "HAUPT", "STRASSE"}));
    EXPECT_FALSE(list[1].affix);
    EXPECT_EQ(list[1].weight, 80);
    EXPECT_TRUE(list[2].affix);
    EXPECT_EQ(list[2].weight, 30);
    EXPECT_EQ(list[2].fields, AddressFieldSet::S());

    // The affix first, counted in characters.
    WordList umlaut = Words("\xC3\x9C"
                            "BERWEG");
    // Four characters are five bytes here, because Ü takes two; a cut counted in bytes would leave
    // R with the second word. The weight may be negative.
    umlaut.SplitAffix(0, 4, true, -5);
    EXPECT_EQ(Texts(umlaut), (std::vector<std::string>{"\xC3\x9C"
                                                       "BER",
                                                       "WEG"}));
    EXPECT_TRUE(umlaut[0].affix);
    EXPECT_EQ(umlaut[0].weight, -5);

    // At 0 or the whole length only the weight changes.
    for (int32_t at : {0, 12}) {
        WordList whole = Words("HAUPTSTRASSE");
        EXPECT_EQ(whole.SplitAffix(0, at, true, 30), 0);
        EXPECT_EQ(Texts(whole), std::vector<std::string>{"HAUPTSTRASSE"});
        EXPECT_EQ(whole[0].weight, 30);
        EXPECT_FALSE(whole[0].affix);
    }
    // Past the end and on a full list nothing happens.
    WordList full = Words(FortyWords().c_str());
    // A cut needs room for one more word, which 32 words do not leave, so even the weight stays at
    // 100.
    EXPECT_EQ(full.SplitAffix(0, 1, true, 30), 0);
    EXPECT_EQ(full.Count(), 32);
    EXPECT_EQ(full[0].weight, 100);
    WordList one = Words("AB");
    // Index 1 is just past the only word.
    EXPECT_EQ(one.SplitAffix(1, 1, true, 30), 1);
    EXPECT_EQ(one.Count(), 1);
}

TEST(WordList, TextsOfFieldSetsListsAndDumps) {
    // The names are joined without a separator: 12 = 4 + 8 gives PT, 48 = 16 + 32 gives SH, and
    // 127 sets all seven bits.
    const struct {
        uint16_t bits;
        const char* text;
    } sets[] = {{0, "(none)"}, {48, "SH"}, {12, "PT"}, {127, "CStatePTSHA"}};
    for (const auto& s : sets) {
        EXPECT_STREQ(AddressFieldSet(s.bits).ToText().CStr(), s.text);
    }
    EXPECT_STREQ(Words("A B").Join().CStr(), "A B");
    EXPECT_STREQ(Words("").Join().CStr(), "");

    WordList list = Words("HAUPT STR");
    list[1].affix = true;
    list[1].weight = 30;
    list[1].fields = AddressFieldSet::SH();
    // The number is the indent in blanks, put before the prefix. Each value is followed by a
    // blank, also the last one before a comma, so an empty list shows no blank after its colons.
    EXPECT_STREQ(list.DumpText(Utf8String("Input "), 2).CStr(),
                 "  Input WordStr:HAUPT STR , Weights:100 30 , Affix:false true , "
                 "Fields:CStatePTSHA SH ");
    EXPECT_STREQ(WordList().DumpText(Utf8String(), 0).CStr(),
                 "WordStr:, Weights:, Affix:, Fields:");
}

TEST(WordList, EditingOperations) {
    WordList list = Words("LONGEST A MIDDLE");
    list[1].affix = true;
    list[1].fields = AddressFieldSet::P();
    EXPECT_FALSE(list.AllAffixes());
    // Holds for an empty list because no word contradicts it; a caller that needs an actual affix
    // has to test for emptiness too.
    EXPECT_TRUE(WordList().AllAffixes());
    // A word counts as soon as it shares one field with the set: A, limited to P, is counted for
    // PTA but not for C.
    EXPECT_EQ(list.CountInFields(AddressFieldSet::PTA()), 3);
    EXPECT_EQ(list.CountInFields(AddressFieldSet::C()), 2);
    // Longest first. The marks move along with the words, so RemoveAffixes still removes A from
    // its new place.
    list.SortByLength();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"LONGEST", "MIDDLE", "A"}));
    list.RemoveAffixes();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"LONGEST", "MIDDLE"}));
    list.AppendAllWithFields(Words("X Y"), AddressFieldSet::H());
    EXPECT_EQ(list[3].fields, AddressFieldSet::H());
    // The end is exclusive: from LONGEST, MIDDLE, X, Y the words 1 and 2 go.
    list.Erase(1, 3);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"LONGEST", "Y"}));
    // The added word gets the same weight and fields as a freshly split one.
    list.Resize(3);
    EXPECT_EQ(list[2].weight, 100);
    EXPECT_EQ(list[2].fields, AddressFieldSet::All());
}

TEST(WordList, OrderIsByWordTextsWithPrefixListsFirst) {
    EXPECT_TRUE(Words("A B") < Words("A C"));
    EXPECT_TRUE(Words("A") < Words("A B"));
    EXPECT_FALSE(Words("A B") < Words("A"));
    // Equal lists are not less than one another, as sorting and ordered containers require.
    EXPECT_FALSE(Words("A B") < Words("A B"));
    EXPECT_TRUE(Words("AB") < Words("B"));
}

TEST(WordList, RemoveCommonAffixesDropsAffixesFoundInOrder) {
    WordList input = Words("AM HAUPT WEG X");
    input[0].affix = true;
    input[2].affix = true;
    input[3].affix = true; // not in the entry: kept
    // The entry's words carry no affix marks; those of the input decide. AM and WEG are found one
    // after the other and leave both sides, and the remaining words are joined without blanks.
    const WordList entry = Words("AM WEG HAUPT Z");
    Utf8String inputRest;
    Utf8String entryRest;
    input.RemoveCommonAffixes(entry, inputRest, entryRest);
    EXPECT_STREQ(inputRest.CStr(), "HAUPTX");
    EXPECT_STREQ(entryRest.CStr(), "HAUPTZ");
}
