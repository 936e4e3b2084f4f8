/*
 * Checks the steps that bring address text into a comparable form: trimming, separators, lower
 * case, transliteration, abbreviations, phonemes and splitting into words. A bit mask selects the
 * steps, and those that need dictionaries work on a database handed over as a pointer, so the
 * tests create the database before the preprocessor. Further tests cover the cutting of house
 * numbers, ranges and intersections out of a text. The last one carries a field preprocessed for
 * one language and step set over to another.
 */
#include "kernel/locating/index/Preprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/LocatingError.h"
#include "testing/DictionaryTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// Result code of the house number splitters when the input can't be divided as asked. It doesn't
// mean that the number output is empty: the text 12 in mode 1 gives this code and still delivers
// 12.
constexpr int32_t kNoHouseNumber = -4900;

WordList Words(const char* text) {
    WordList words;
    words.Split(Utf8String::FromUtf8(text));
    return words;
}

std::vector<std::string> Texts(const WordList& words) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < words.Count(); ++i) {
        texts.emplace_back(words[i].text.CStr());
    }
    return texts;
}

std::string Std(const Utf8String& text) {
    return text.CStr();
}

// Sets the four values the tests vary; whatever else a FakeTerm holds keeps its default.
FakeTerm Term(uint32_t id, const char* text, uint8_t position, int8_t weight) {
    FakeTerm term;
    term.id = id;
    term.text = text;
    term.position = position;
    term.weight = weight;
    return term;
}

} // namespace

// ProcessWords handles separators and leaves case and outer spaces alone, while Preprocess also
// trims and lowers. Both change the text in place and return 0, even for empty input. A run of
// separators becomes one space. Trimming comes before the separators are replaced, so the hyphens
// around a in -a- leave spaces at both ends that nothing removes afterwards.
TEST(Preprocessor, TextSteps) {
    CPreprocessor pre;
    // Literals with \x9F are cut before the following e, since a hex escape takes in all hex
    // digits that come after it and e is one of them. Joining the pieces would change the
    // character.
    struct Case {
        const char* input;
        const char* words;
        const char* full;
    } cases[] = {
        {"a--b  c", "a b c", "a b c"},
        {"-a-", " a ", " a "}, // trimmed before the separators
        {"  Main-Street ", " Main Street ", "main street"},
        {"\xC3\x84PFEL/Stra\xC3\x9F"
         "e",
         "\xC3\x84PFEL Stra\xC3\x9F"
         "e",
         "\xC3\xA4pfel stra\xC3\x9F"
         "e"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Utf8String words = Utf8String::FromUtf8(c.input);
        EXPECT_EQ(pre.ProcessWords(words), 0);
        EXPECT_EQ(Std(words), c.words);
        Utf8String full = Utf8String::FromUtf8(c.input);
        EXPECT_EQ(pre.Preprocess(full), 0);
        EXPECT_EQ(Std(full), c.full);
    }
    // Another separator set replaces the default one.
    ASSERT_EQ(pre.SetWordSeparators("#"), 0);
    // The hyphen now stays because the new set replaces the default instead of adding to it, and
    // the double # still becomes a single space.
    Utf8String text = "a-b##c";
    pre.ProcessWords(text);
    EXPECT_EQ(Std(text), "a-b c");
}

// The word list is filled only if ppsSPLITWORDS is requested and the list comes in empty. A list
// that already holds words is left as it is, so a caller that reuses one gets the old words back
// together with the new text and a result of 0.
TEST(Preprocessor, PreprocessTextSplitsOnlyForWordSteps) {
    CPreprocessor pre;
    Utf8String out;
    WordList words = Words("kept");
    EXPECT_EQ(pre.PreprocessText("  Two Words ", 0x23, 57, aftTOWN, out, words), 0);
    EXPECT_EQ(Std(out), "two words");
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"kept"}));

    EXPECT_EQ(pre.PreprocessText("two words", ppsSPLITWORDS, 57, aftTOWN, out, words), 0);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"kept"}));

    WordList empty;
    EXPECT_EQ(pre.PreprocessText("two words", ppsSPLITWORDS, 57, aftTOWN, out, empty), 0);
    EXPECT_EQ(Texts(empty), (std::vector<std::string>{"two", "words"}));
}

// Without a dictionary database the steps must report NotInitialized and leave the words as they
// were, so a caller can't mistake the result for a processed one.
TEST(Preprocessor, DictionaryStepsWithoutDatabase) {
    CPreprocessor pre;
    const struct {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. The four steps take
        // different arguments, and the wrapper brings them to one signature for the loop.
        int32_t (*run)(CPreprocessor&, WordList&);
    } steps[] = {
        {"affixes",
         [](CPreprocessor& p, WordList& w) { return p.ProcessAffixes(w, 7, aftSTREET, false); }},
        {"abbreviations",
         [](CPreprocessor& p, WordList& w) { return p.ProcessAbbreviations(w, 7, aftTOWN); }},
        {"special characters",
         [](CPreprocessor& p, WordList& w) { return p.ProcessSpecialCharacters(w, 7); }},
        {"phonemes", [](CPreprocessor& p, WordList& w) { return p.ProcessPhonemes(w, 7); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // (no doubled letters: the phoneme step removes them even without dictionaries)
        WordList words = Words("hauptweg");
        EXPECT_EQ(step.run(pre, words), locerr::NotInitialized);
        EXPECT_EQ(Texts(words), (std::vector<std::string>{"hauptweg"}));
    }
    Utf8String text = "x";
    EXPECT_EQ(pre.ProcessSpecialCharacters(text, 7), locerr::NotInitialized);
    WordList words = Words("x");
    EXPECT_EQ(pre.ProcessWordList(0x19C, 7, aftTOWN, words), locerr::NotInitialized);
    EXPECT_EQ(pre.InitPherexProcessor(""), locerr::FileOpen);
}

// A missing language is written to the log but isn't a failure: the call returns 0 and still
// shortens doubled letters. The scan goes on after each shortened pair, so aaa becomes aa and not
// a. Digits are left alone, which keeps 11 a different number from 1.
TEST(Preprocessor, PhonemesOfAnUndefinedLanguageStillLoseDoubledLetters) {
    LogCapture log;
    // Declared before the preprocessor and so destroyed after it, which keeps the pointer passed
    // to SetDictionaryDb valid for the preprocessor's whole life.
    Database base({}, {});
    CPreprocessor pre;
    pre.SetDictionaryDb(&base.db);
    WordList words = Words("aa aaa 11 abba");
    EXPECT_EQ(pre.ProcessPhonemes(words, 57), 0);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"a", "aa", "11", "aba"}));
    if (log.Active()) {
        EXPECT_TRUE(log.Contains(
            "ERROR: Phoneme processing is not possible if the language is not defined."));
    }
}

// Full word, upper case with SS, abbreviation, and abbreviation with a full stop must all end as
// hauptstr, or a search with one spelling would miss an entry stored with another. The pair {1, 2}
// ties the full term to its abbreviation. The term stands at the end of a compound here, and the
// result stays one word.
TEST(Preprocessor, HauptstrasseSpellingsMeet) {
    FakeTerm full = Term(1,
                         "Stra\xC3\x9F"
                         "e",
                         3, 40);
    FakeTerm abbreviation = Term(2, "str", 3, 0);
    Database base({full, abbreviation}, {{1, 2}});
    CPreprocessor pre;
    pre.SetDictionaryDb(&base.db);
    const char* inputs[] = {("Hauptstra\xC3\x9F"
                             "e"),
                            "HAUPTSTRASSE", "Hauptstr", "hauptstr."};
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        // Both outputs are new for each spelling. A word list kept from the previous round would
        // not be filled again, and the check would then compare old words.
        Utf8String out;
        WordList words;
        EXPECT_EQ(pre.PreprocessText(Utf8String::FromUtf8(input), 0x2F | ppsSPLITWORDS, kTestGerman,
                                     aftTOWN, out, words),
                  0);
        EXPECT_EQ(Texts(words), (std::vector<std::string>{"hauptstr"}));
    }
}

// Needs two steps in a row: the capital umlaut becomes a small one, and that becomes ae. The
// transliteration works although the database has neither terms nor pairs.
TEST(Preprocessor, UpperCaseUmlautIsLoweredThenTransliterated) {
    Database base({}, {});
    CPreprocessor pre;
    pre.SetDictionaryDb(&base.db);
    Utf8String out;
    WordList words;
    EXPECT_EQ(pre.PreprocessText(Utf8String::FromUtf8("\xC3\x84PFEL"), 0x27, kTestGerman, aftTOWN,
                                 out, words),
              0);
    EXPECT_EQ(Std(out), "aepfel");
}

// One preprocessor serves German, Dutch and German again. Dutch keeps the umlaut where German
// writes ae, and the repeated German row shows that nothing of the Dutch run is carried over into
// the next call.
TEST(Preprocessor, SameTextForTwoLanguages) {
    Database base({}, {});
    CPreprocessor pre;
    pre.SetDictionaryDb(&base.db);
    const Utf8String input = Utf8String::FromUtf8("B\xC3\xA4"
                                                  "cker");
    const struct {
        uint16_t language;
        const char* expected;
    } cases[] = {{kTestGerman, "baecker"},
                 {kTestDutch, "b\xC3\xA4"
                              "cker"},
                 {kTestGerman, "baecker"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Utf8String out;
        WordList words;
        pre.PreprocessText(input, 0x67, c.language, aftTOWN, out, words);
        EXPECT_EQ(Std(out), c.expected);
        EXPECT_EQ(Texts(words), (std::vector<std::string>{c.expected}));
    }
}

// Mode 1 looks for the number at the front, mode 2 at the end; mode 3 also finds one at the end. A
// single letter after the digits is dropped, so 12a gives 12, while in 12abc the letters go to the
// street. The space next to the number stays in the street text. A text without any number is a
// success in mode 1, which returns it whole as the street, but gives kNoHouseNumber in mode 2.
TEST(Preprocessor, SplitHouseNumber) {
    CPreprocessor pre;
    struct Case {
        const char* input;
        int32_t mode;
        int32_t result;
        const char* street;
        const char* number;
    } cases[] = {
        {"12", 1, kNoHouseNumber, "", "12"},
        {"", 1, kNoHouseNumber, "", ""},
        {"Main Street", 1, 0, "Main Street", ""},
        {"Main Street", 2, kNoHouseNumber, "Main Street", ""},
        {"12a Main Street", 1, 0, " Main Street", "12"},
        {"12abc Street", 1, 0, "abc Street", "12"},
        {"Main Street 12a", 2, 0, "Main Street ", "12"},
        {"Main Street 12", 3, 0, "Main Street ", "12"},
        {"12", 2, kNoHouseNumber, "12", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " mode " + std::to_string(c.mode));
        Utf8String street;
        Utf8String number;
        EXPECT_EQ(pre.SplitHouseNumber(c.input, c.mode, street, number), c.result);
        EXPECT_EQ(Std(number), c.number);
        // The street text is compared on success and in mode 1. For a failed split in mode 2 the
        // test makes no statement about it, so the street column of those rows has no effect.
        if (c.result == 0 || c.mode == 1) {
            EXPECT_EQ(Std(street), c.street);
        }
    }
}

// The range is taken from the number text if there is one, and from the end of the street text
// otherwise; the last argument tells the caller which it was. A single number such as 12 is no
// range and gives kNoHouseNumber.
TEST(Preprocessor, SplitHouseNumberRange) {
    CPreprocessor pre;
    // The separators come as one text in which the currency sign, the bytes C2 A4, closes an
    // entry.
    pre.SetRangeSeparators(Utf8String::FromUtf8("-\xC2\xA4"));
    Utf8String street;
    Utf8String first;
    Utf8String second;
    // Starts as true so that the first check proves the call really wrote false.
    bool fromStreet = true;
    EXPECT_EQ(
        pre.SplitHouseNumberRange("Main Street", "10 - 12", street, first, second, fromStreet), 0);
    EXPECT_EQ(Std(first), "10");
    EXPECT_EQ(Std(second), "12");
    EXPECT_EQ(Std(street), "Main Street");
    EXPECT_FALSE(fromStreet);

    EXPECT_EQ(pre.SplitHouseNumberRange("Main Street 10-12", "", street, first, second, fromStreet),
              0);
    EXPECT_EQ(Std(first), "10");
    EXPECT_EQ(Std(second), "12");
    EXPECT_TRUE(fromStreet);

    EXPECT_EQ(pre.SplitHouseNumberRange("Main Street 12", "", street, first, second, fromStreet),
              kNoHouseNumber);
    // A new preprocessor has no range separators, so even 10 - 12 isn't recognised until some are
    // set.
    CPreprocessor none;
    EXPECT_EQ(
        none.SplitHouseNumberRange("Main Street", "10 - 12", street, first, second, fromStreet),
        kNoHouseNumber);
}

// Cuts one or two letters at the end, along with a space before them. Three letters are taken as a
// word and the text is kept whole. Digits aren't required, so ab is cut down to nothing. Outer
// spaces go even if there is no suffix, as with 15.
TEST(Preprocessor, CutHouseNumberSuffix) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {{"12a", "12"},      {"12ab", "12"},       {"12 b", "12"}, {"12 bc", "12"},
                 {"12abc", "12abc"}, {"12 bcd", "12 bcd"}, {"abc", "abc"}, {"ab", ""},
                 {"7", "7"},         {" 15 ", "15"},       {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Std(CPreprocessor::CutHouseNumberSuffix(c.input)), c.expected);
    }
}

// Entries are trimmed, and an empty entry ends the list: after x come two currency signs in a row,
// so y is never taken in. On a match both sides are returned without the spaces around the
// separator. Without one the outputs aren't touched, so a caller has to set them beforehand.
TEST(Preprocessor, IntersectionSeparators) {
    CPreprocessor pre;
    pre.SetIntersectionSeparators(
        Utf8String::FromUtf8(" / \xC2\xA4 x \xC2\xA4\xC2\xA4 y \xC2\xA4"));
    EXPECT_EQ(pre.GetIntersectionSeparatorSet(), (std::set<Utf8String>{"/", "x"}));
    Utf8String first = "unchanged";
    Utf8String second = "unchanged";
    EXPECT_EQ(pre.SplitIntersection("Main Street x High Street", first, second), 0);
    EXPECT_EQ(Std(first), "Main Street");
    EXPECT_EQ(Std(second), "High Street");
    first = "unchanged";
    pre.SplitIntersection("Main Street", first, second);
    EXPECT_EQ(Std(first), "unchanged");
}

// Work already done on a field can be reused for another request if its steps are an initial run
// of the requested ones. Here 0x73 adds only the bit 0x10 to the finished 0x63, and the change
// from German to Dutch doesn't prevent it. The returned state names the requested steps and
// language, not those of the source.
TEST(Preprocessor, ContinuePreprocessing) {
    // Supplies strasse as a known term, which is what lets Hauptstrasse come apart into haupt and
    // strasse in both halves of the test.
    Database base({Term(1, "strasse", 3, 40)}, {});
    CPreprocessor pre;
    pre.SetDictionaryDb(&base.db);

    CAddressStringField source;
    source.Set("Hauptstrasse", "", kTestGerman);
    ASSERT_EQ(source.Preprocess(&pre, 0x63), 0);
    CAddressStringField target;
    const PreprocessingState requested{kTestDutch, 0x73};
    ASSERT_TRUE(source.CanContinue(requested));
    const PreprocessingState state = pre.ContinuePreprocessing(source, requested, target);
    EXPECT_EQ(state.steps, 0x73U);
    EXPECT_EQ(state.language, kTestDutch);
    EXPECT_EQ(Texts(target.StandardWords()), (std::vector<std::string>{"haupt", "strasse"}));

    // Done steps that are no initial run: the source's text is preprocessed afresh.
    CAddressStringField odd;
    odd.Set("Hauptstrasse", "", kTestGerman);
    ASSERT_EQ(odd.Preprocess(&pre, 0x61 | ppsAFFIXES), 0);
    const PreprocessingState other{kTestDutch, 0x7F};
    ASSERT_FALSE(odd.CanContinue(other));
    CAddressStringField fresh;
    // The call is allowed even though CanContinue said no. The target then gets the full step set
    // 0x7F, and the words come out the same as by the shorter way.
    pre.ContinuePreprocessing(odd, other, fresh);
    EXPECT_EQ(Texts(fresh.StandardWords()), (std::vector<std::string>{"haupt", "strasse"}));
    EXPECT_EQ(fresh.State().steps, 0x7FU);
}
