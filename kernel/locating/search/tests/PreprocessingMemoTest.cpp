/*
 * Holds a memo of preprocessing results to two promises: a remembered result equals what a direct
 * run gives, and work is done once per distinct key and redone when part of the key differs.
 * Counters make the work visible: CountingPreprocessor counts abbreviation steps, and the
 * callbacks that make ratings and comparisons count themselves. A counter that stays put across a
 * call means a remembered result. The fixture supplies a dictionary, because results made without
 * one are not stored. Variant tables alter one thing at a time, so that a part missing from the
 * key shows up by name.
 */
#include "kernel/locating/search/PreprocessingMemo.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "testing/DictionaryTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

constexpr uint32_t kFieldSteps = 0xF16F; // lower case ... abbreviations, whole-word affixes

// Counts the abbreviation steps it runs; otherwise the plain preprocessor.
class CountingPreprocessor : public CPreprocessor {
public:
    // Overrides the virtual step, so the count rises even when the caller knows only the base
    // class. The base version still does the work, which keeps the results those of a plain
    // preprocessor.
    int32_t ProcessAbbreviations(WordList& words, uint16_t language, int32_t fieldType) override {
        ++abbreviationRuns;
        return CPreprocessor::ProcessAbbreviations(words, language, fieldType);
    }
    // It is never reset, so tests with several cases note its value first and check the
    // difference.
    int abbreviationRuns = 0;
};

// Keeps just the texts. Fields, affix and other attributes are lost, so a test that depends on
// those has to compare them word by word.
std::vector<std::string> Texts(const WordList& words) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < words.Count(); ++i) {
        texts.emplace_back(words[i].text.CStr());
    }
    return texts;
}

// Position and weight are the same for every term, so only id and text tell two terms apart.
FakeTerm Term(uint32_t id, const char* text) {
    FakeTerm term;
    term.id = id;
    term.text = text;
    term.position = 3;
    term.weight = 40;
    return term;
}

// "Straße" abbreviated "str" in town names.
struct Abbreviating : ::testing::Test {
    // The literal is split after \x9F because a hexadecimal escape takes in every hex digit that
    // follows, and the "e" would become part of it. The pair {1, 2} links the long form to its
    // abbreviation. The base is declared before the preprocessor, which is given a pointer to its
    // db, and is therefore destroyed after it.
    Database base{{Term(1, "Stra\xC3\x9F"
                           "e"),
                   Term(2, "str")},
                  {{1, 2}}};
    CountingPreprocessor preprocessor;
    PreprocessingMemo memo;

    // The dictionary has to be set before the memo is used, or the results would not be kept.
    Abbreviating() { preprocessor.SetDictionaryDb(&base.db); }
};

// Attributes not set here keep their defaults, which the variants further down then change one at
// a time.
WordRecord Word(const char* text) {
    WordRecord word;
    word.text = Utf8String::FromUtf8(text);
    word.fields = AddressFieldSet::S();
    return word;
}

} // namespace

TEST_F(Abbreviating, EachFormIsThePreprocessorsOwnAndMadeOnce) {
    const Utf8String text = Utf8String::FromUtf8("  Haupt-Stra\xC3\x9F"
                                                 "e ");
    struct Case {
        const char* name;
        // Asks the memo, while direct gets the same result from the preprocessor without it. Both
        // are reduced to strings, so that results of different types fit one table.
        std::function<std::vector<std::string>()> remembered;
        std::function<std::vector<std::string>()> direct;
    };
    const Case cases[] = {
        {"text",
         [&] { return std::vector<std::string>{memo.Preprocessed(preprocessor, text).CStr()}; },
         [&] {
             Utf8String copy = text;
             preprocessor.Preprocess(copy);
             return std::vector<std::string>{copy.CStr()};
         }},
        {"text words",
         [&] {
             return Texts(
                 memo.PreprocessedWords(preprocessor, text, kFieldSteps, kTestGerman, aftTOWN));
         },
         [&] {
             Utf8String out;
             WordList words;
             preprocessor.PreprocessText(text, kFieldSteps, kTestGerman, aftTOWN, out, words);
             return Texts(words);
         }},
        {"one word",
         [&] {
             return Texts(memo.ProcessedWord(preprocessor,
                                             Word("stra\xC3\x9F"
                                                  "e"),
                                             ppsABBREVIATIONS, kTestGerman, aftTOWN));
         },
         [&] {
             WordList words;
             words.Append(Word("stra\xC3\x9F"
                               "e"));
             preprocessor.ProcessWordList(ppsABBREVIATIONS, kTestGerman, aftTOWN, words);
             return Texts(words);
         }},
        {"town words",
         [&] { return Texts(memo.TownWords(preprocessor, text, 0xF17F, kTestGerman, aftTOWN)); },
         [&] {
             WordList words;
             // Town words are preprocessed both before and after the processing steps; the town
             // name words below only after them. The memo has to keep the two sequences apart.
             words.SplitInto(text, AddressFieldSet::T());
             preprocessor.PreprocessWordList(words);
             preprocessor.ProcessWordList(0xF17F, kTestGerman, aftTOWN, words);
             preprocessor.PreprocessWordList(words);
             return Texts(words);
         }},
        {"town name words",
         [&] {
             return Texts(memo.TownNameWords(preprocessor, text, Utf8String("Mitte"), 0xF17F,
                                             kTestGerman, aftTOWN));
         },
         [&] {
             // Both texts go into one list, the town text first, and are processed together.
             WordList words;
             words.SplitIfNotEmpty(text, AddressFieldSet::T());
             words.SplitIfNotEmpty(Utf8String("Mitte"), AddressFieldSet::T());
             preprocessor.ProcessWordList(0xF17F, kTestGerman, aftTOWN, words);
             preprocessor.PreprocessWordList(words);
             return Texts(words);
         }},
        {"street request",
         [&] {
             // One call has to do what takes two below: make the request for the street field
             // type, then preprocess it with the further steps 0x9C.
             const CAddressStringField& request =
                 memo.StreetRequest(&preprocessor, text, kTestGerman, 0xF17F, 0x9C);
             std::vector<std::string> texts = Texts(request.StandardWords());
             texts.emplace_back(request.ProcessedText().CStr());
             // The first word of the language entry is added as well, since the standard words and
             // the processed text do not show what that entry holds.
             texts.push_back(Texts(*request.FindLanguageEntry(false, kTestGerman)).at(0));
             return texts;
         },
         [&] {
             CAddressStringField request =
                 MakeRequest(&preprocessor, text, kTestGerman, 0xF17F, aftSTREET);
             request.Preprocess(&preprocessor, 0x9C);
             std::vector<std::string> texts = Texts(request.StandardWords());
             texts.emplace_back(request.ProcessedText().CStr());
             texts.push_back(Texts(*request.FindLanguageEntry(false, kTestGerman)).at(0));
             return texts;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> expected = c.direct();
        // Noted after the direct run, whose own abbreviation steps must not count against the
        // memo.
        const int runs = preprocessor.abbreviationRuns;
        EXPECT_EQ(c.remembered(), expected);
        // The first call may run any number of steps, even none; what matters is that the second
        // adds nothing to it.
        const int made = preprocessor.abbreviationRuns - runs;
        EXPECT_EQ(c.remembered(), expected);
        EXPECT_EQ(preprocessor.abbreviationRuns - runs, made) << "the second call is remembered";
    }
    // Agreement alone could also come from two empty lists, so one result is spelled out: blanks
    // trimmed, letters lowered, words parted at the hyphen and the long form replaced by "str".
    EXPECT_EQ(Texts(memo.PreprocessedWords(preprocessor, text, kFieldSteps, kTestGerman, aftTOWN)),
              (std::vector<std::string>{"haupt", "str"}));
}

TEST_F(Abbreviating, WhatTheOutcomeDependsOnIsPartOfTheKey) {
    const Utf8String text = Utf8String::FromUtf8("Haupt-Stra\xC3\x9F"
                                                 "e");
    CountingPreprocessor other;
    other.SetDictionaryDb(&base.db);
    // It shares the dictionary, but only a blank parts words here, so "haupt-str" stays whole.
    other.SetWordSeparators(Utf8String(" "));
    struct Case {
        const char* name;
        CountingPreprocessor* with;
        uint32_t steps;
        uint16_t language;
        int32_t fieldType;
        // Left empty where no fixed outcome is stated; such a case is still compared with the
        // direct run.
        std::vector<std::string> expected;
    };
    // Each case differs from the first in one thing, so none may be answered from the memo
    // (the street field type takes the link dictionaries, which know no abbreviation).
    const Case cases[] = {
        {"first", &preprocessor, kFieldSteps, kTestGerman, aftTOWN, {"haupt", "str"}},
        {"other steps",
         &preprocessor,
         kFieldSteps & ~ppsSEPARATORS,
         kTestGerman,
         aftTOWN,
         {"haupt-str"}},
        {"other language", &preprocessor, kFieldSteps, kTestDutch, aftTOWN, {}},
        {"other field type",
         &preprocessor,
         kFieldSteps,
         kTestGerman,
         aftSTREET,
         {"haupt", "strasse"}},
        {"other preprocessor", &other, kFieldSteps, kTestGerman, aftTOWN, {"haupt-str"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8String out;
        WordList direct;
        c.with->PreprocessText(text, c.steps, c.language, c.fieldType, out, direct);
        // Taken after the direct run, so the rise by 1 belongs to the memo's call alone. No rise
        // would mean an answer stored under another case's key.
        const int runs = c.with->abbreviationRuns;
        EXPECT_EQ(Texts(memo.PreprocessedWords(*c.with, text, c.steps, c.language, c.fieldType)),
                  Texts(direct));
        EXPECT_EQ(c.with->abbreviationRuns, runs + 1) << "made anew";
        if (!c.expected.empty()) {
            EXPECT_EQ(Texts(direct), c.expected);
        }
    }
    // The same preprocessor once its separators changed: the hyphen no longer parts words.
    preprocessor.SetWordSeparators(Utf8String(" "));
    EXPECT_EQ(Texts(memo.PreprocessedWords(preprocessor, text, kFieldSteps, kTestGerman, aftTOWN)),
              (std::vector<std::string>{"haupt-str"}));
    // A candidate's second town text, and a street request's further steps.
    const Utf8String berlin("Berlin");
    EXPECT_EQ(Texts(memo.TownNameWords(preprocessor, berlin, Utf8String("Mitte"), 0xF17F,
                                       kTestGerman, aftTOWN)),
              (std::vector<std::string>{"berlin", "mitte"}));
    // An empty second text adds no word, and the entry made with "Mitte" must not answer for it.
    EXPECT_EQ(
        Texts(memo.TownNameWords(preprocessor, berlin, Utf8String(), 0xF17F, kTestGerman, aftTOWN)),
        (std::vector<std::string>{"berlin"}));
    // Text, language and first steps are equal in both requests; only the further steps differ, 0
    // here and ppsPHONEMES next. The argument true looks up the phonetic entry, which is null if
    // that step has not run.
    EXPECT_EQ(memo.StreetRequest(&preprocessor, berlin, kTestGerman, 0xF17F, 0)
                  .FindLanguageEntry(true, kTestGerman),
              nullptr);
    EXPECT_NE(memo.StreetRequest(&preprocessor, berlin, kTestGerman, 0xF17F, ppsPHONEMES)
                  .FindLanguageEntry(true, kTestGerman),
              nullptr)
        << "the phoneme step makes the phonetic entry";
    // A word with other attributes.
    WordRecord affix = Word("stra\xC3\x9F"
                            "e");
    memo.ProcessedWord(preprocessor, affix, ppsABBREVIATIONS, kTestGerman, aftTOWN);
    // The call above has stored the word without the affix mark. Its text and the steps stay
    // equal, so one more run shows that the mark is part of the key.
    affix.affix = true;
    const int runs = preprocessor.abbreviationRuns;
    memo.ProcessedWord(preprocessor, affix, ppsABBREVIATIONS, kTestGerman, aftTOWN);
    EXPECT_EQ(preprocessor.abbreviationRuns, runs + 1);
}

TEST(PreprocessingMemo, APreprocessorWithoutDictionariesRunsAndLogsEveryCall) {
    LogCapture log;
    CountingPreprocessor preprocessor;
    PreprocessingMemo memo;
    const Utf8String text("Hauptweg");
    // The counter must keep pace with the calls and the memo must stay empty: a remembered result
    // would swallow the second warning.
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(
            Texts(memo.PreprocessedWords(preprocessor, text, kFieldSteps, kTestGerman, aftTOWN)),
            (std::vector<std::string>{"hauptweg"}));
        EXPECT_EQ(preprocessor.abbreviationRuns, call);
    }
    EXPECT_EQ(memo.Size(), 0u);
    // The log is searched only if the capture is active; words and counts are checked either way.
    if (log.Active()) {
        const std::string logged = log.Text();
        const std::string warning = "CPreprocessor::ProcessAbbreviations DictionaryDb not";
        const size_t first = logged.find(warning);
        ASSERT_NE(first, std::string::npos);
        // Searching on from one character behind the first find requires a second, separate
        // warning.
        EXPECT_NE(logged.find(warning, first + 1), std::string::npos) << "logged by both calls";
    }
}

TEST_F(Abbreviating, AFullMemoStillAnswersAndClearForgets) {
    // The numbers give distinct texts, one entry each. This preprocessing runs no abbreviation
    // step, so the counter is still 0 when the calls below begin.
    for (size_t i = 0; i < PreprocessingMemo::kMaxEntries; ++i) {
        memo.Preprocessed(preprocessor, Utf8String(static_cast<uint32_t>(i)));
    }
    ASSERT_EQ(memo.Size(), PreprocessingMemo::kMaxEntries);
    const Utf8String text = Utf8String::FromUtf8("Stra\xC3\x9F"
                                                 "e");
    // A full memo takes in no new entry. It still returns the right words, at the price of making
    // them on each call.
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(
            Texts(memo.PreprocessedWords(preprocessor, text, kFieldSteps, kTestGerman, aftTOWN)),
            (std::vector<std::string>{"str"}));
        EXPECT_EQ(preprocessor.abbreviationRuns, call) << "made, not remembered";
    }
    EXPECT_EQ(memo.Size(), PreprocessingMemo::kMaxEntries);
    memo.Clear();
    EXPECT_EQ(memo.Size(), 0u);
    memo.PreprocessedWords(preprocessor, text, kFieldSteps, kTestGerman, aftTOWN);
    memo.PreprocessedWords(preprocessor, text, kFieldSteps, kTestGerman, aftTOWN);
    // Two runs with the full memo plus one after clearing make 3; the last call adds none because
    // its result is remembered.
    EXPECT_EQ(preprocessor.abbreviationRuns, 3);
    EXPECT_EQ(memo.Size(), 1u);
}

// A candidate's single-field rating is made once for the same two lists, and made again when
// anything it depends on differs: an attribute of any word, where the input ends, the steps, the
// language, the field type, the minimum score. Without dictionaries it is made every time.
TEST_F(Abbreviating, ARatingOfTheSameListsIsMadeOnce) {
    WordList input;
    input.Append(Word("haupt"));
    input.Append(Word("weg"));
    WordList names;
    names.Append(Word("hauptweg"));
    int made = 0;
    // Takes the place of a real rating. The score is the running number of the making, so a
    // returned rating tells which call produced it.
    const auto rate = [&](PreprocessingMemo::ListRating& rating) {
        ++made;
        rating.score = made;
        rating.states = {made};
    };
    struct Variant {
        const char* name;
        // Gets the input, the names, the steps, the language, the field type and the minimum
        // score, in that order, and alters what the row names.
        std::function<void(WordList&, WordList&, uint32_t&, uint16_t&, int32_t&, int32_t&)> change;
    };
    const Variant variants[] = {
        {"as first rated", [](WordList&, WordList&, uint32_t&, uint16_t&, int32_t&, int32_t&) {}},
        {"text", [](WordList& i, WordList&, auto&, auto&, auto&, auto&) { i[1].text = "wg"; }},
        {"weight", [](WordList&, WordList& n, auto&, auto&, auto&, auto&) { n[0].weight = 50; }},
        {"affix", [](WordList& i, WordList&, auto&, auto&, auto&, auto&) { i[0].affix = true; }},
        {"numeric",
         [](WordList& i, WordList&, auto&, auto&, auto&, auto&) { i[0].numeric = true; }},
        {"fields", [](WordList& i, WordList&, auto&, auto&, auto&,
                      auto&) { i[0].fields = AddressFieldSet::T(); }},
        {"span", [](WordList&, WordList& n, auto&, auto&, auto&, auto&) { n[0].span = 2; }},
        {"where the input ends",
         [](WordList& i, WordList& n, auto&, auto&, auto&, auto&) {
             // The three words keep their sequence and only the boundary moves: the input "haupt",
             // "weg" becomes "haupt", and the names "hauptweg" become "weg", "hauptweg". A key
             // that ran both lists together would not notice. The new lists are built before
             // either is assigned, because i[1] and n[0] are read from the lists being replaced.
             WordList moved;
             moved.Append(i[1]);
             moved.Append(n[0]);
             WordList first;
             first.Append(i[0]);
             i = first;
             n = moved;
         }},
        {"steps", [](WordList&, WordList&, uint32_t& s, auto&, auto&, auto&) { s = 0xF16F; }},
        {"language", [](WordList&, WordList&, auto&, uint16_t& l, auto&, auto&) { l = 50; }},
        {"field type", [](WordList&, WordList&, auto&, auto&, int32_t& f, auto&) { f = 4; }},
        {"minimum score", [](WordList&, WordList&, auto&, auto&, auto&, int32_t& m) { m = 60; }},
    };
    int expected = 0;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // Fresh copies keep one variant's change from reaching the next, so each row differs from
        // the first in its own point alone.
        WordList i = input;
        WordList n = names;
        uint32_t steps = 0xF17F;
        uint16_t language = kTestGerman;
        int32_t fieldType = 32;
        int32_t minimum = 40;
        variant.change(i, n, steps, language, fieldType, minimum);
        // Each variant must cost exactly one rating. Entries of earlier variants stay in the memo,
        // so a part missing from the key would bring back an older, lower score.
        ++expected;
        for (int call = 0; call < 2; ++call) {
            const PreprocessingMemo::ListRating& rating =
                memo.RatedLists(preprocessor, i, n, steps, language, fieldType, minimum, rate);
            EXPECT_EQ(rating.score, expected);
            EXPECT_EQ(rating.states, std::vector<int32_t>{expected});
        }
        EXPECT_EQ(made, expected);
    }

    // This preprocessor has no dictionary. The twelve variants have left made at 12, so two calls
    // with equal arguments bring it to 13 and 14.
    CountingPreprocessor plain;
    PreprocessingMemo fresh;
    for (int call = 1; call <= 2; ++call) {
        fresh.RatedLists(plain, input, names, 0xF17F, kTestGerman, 32, 40, rate);
        EXPECT_EQ(made, expected + call);
    }
    EXPECT_EQ(fresh.Size(), 0u);
}

// A candidate's rating is made once for the same input and names as the candidate carries them,
// and again when any text, its place, the street's part or a setting of the key differs.
TEST_F(Abbreviating, ACandidateWithTheSameNamesIsRatedOnce) {
    WordList input;
    input.Append(Word("haupt"));
    input.Append(Word("12"));
    using Names = std::array<Utf8String, 5>;
    // The places have fixed roles: the variants change the first as the postcode and the last as
    // the street. The empty fourth text is there to be swapped with the third.
    const Names names = {"10115", "Berlin", "Mitte", "",
                         "Hauptstra\xC3\x9F"
                         "e"};
    int made = 0;
    // One object serves every making. It lives outside the callback because rate returns a
    // reference, which must stay valid after the callback ends.
    PreprocessingMemo::ListRating madeRating;
    const auto rate = [&]() -> const PreprocessingMemo::ListRating& {
        ++made;
        madeRating.score = made;
        madeRating.states = {made};
        return madeRating;
    };
    struct Variant {
        const char* name;
        std::function<void(WordList&, Names&, bool&, uint16_t&, int32_t&)> change;
    };
    // Swapping the third and fourth text leaves the non-empty texts in the same order, so a key
    // that merely joined them would match. It has to record on which side of "Mitte" the empty
    // place is.
    const Variant variants[] = {
        {"as first rated", [](WordList&, Names&, bool&, uint16_t&, int32_t&) {}},
        {"input", [](WordList& i, Names&, bool&, auto&, auto&) { i[1].text = "13"; }},
        {"input fields",
         [](WordList& i, Names&, bool&, auto&, auto&) { i[0].fields = AddressFieldSet::T(); }},
        {"postcode", [](WordList&, Names& n, bool&, auto&, auto&) { n[0] = "10117"; }},
        {"a text in another place",
         [](WordList&, Names& n, bool&, auto&, auto&) { std::swap(n[2], n[3]); }},
        {"street", [](WordList&, Names& n, bool&, auto&, auto&) { n[4] = "Hauptweg"; }},
        {"without the street", [](WordList&, Names&, bool& w, auto&, auto&) { w = false; }},
        {"language", [](WordList&, Names&, bool&, uint16_t& l, auto&) { l = 50; }},
        {"field type", [](WordList&, Names&, bool&, auto&, int32_t& f) { f = 4; }},
    };
    int expected = 0;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        WordList i = input;
        Names n = names;
        bool withStreet = true;
        uint16_t language = kTestGerman;
        int32_t fieldType = 32;
        variant.change(i, n, withStreet, language, fieldType);
        ++expected;
        for (int call = 0; call < 2; ++call) {
            const PreprocessingMemo::ListRating& rating = memo.RatedCandidate(
                preprocessor, i, n, withStreet, 0xF17F, language, fieldType, 40, rate);
            EXPECT_EQ(rating.score, expected);
            EXPECT_EQ(rating.states, std::vector<int32_t>{expected});
        }
        EXPECT_EQ(made, expected);
    }
    // The minimum score is not among the things a variant can alter, so 60 in place of 40 is tried
    // here on the unaltered arguments. After nine variants this is the tenth rating.
    EXPECT_EQ(
        memo.RatedCandidate(preprocessor, input, names, true, 0xF17F, kTestGerman, 32, 60, rate)
            .score,
        expected + 1)
        << "another minimum score";

    CountingPreprocessor plain;
    PreprocessingMemo fresh;
    // The count goes on from 10, nine variants and the other minimum, so the two calls without a
    // dictionary make it 11 and 12.
    for (int call = 1; call <= 2; ++call) {
        fresh.RatedCandidate(plain, input, names, true, 0xF17F, kTestGerman, 32, 40, rate);
        EXPECT_EQ(made, expected + 1 + call);
    }
    EXPECT_EQ(fresh.Size(), 0u);
}

// A processed list is what ProcessWordList makes of it, made once for the same words, steps,
// language and field type, and again when any of them differs.
TEST_F(Abbreviating, AProcessedListIsTheProcessorsOwnAndMadeOnce) {
    WordList words;
    words.Append(Word("haupt"));
    words.Append(Word("stra\xC3\x9F"
                      "e"));
    struct Variant {
        const char* name;
        std::function<void(WordList&, uint32_t&, uint16_t&, int32_t&)> change;
    };
    // The steps row replaces 0xF17F by 0xF16F, which differs in the single bit 0x10, so the key
    // has to hold the whole mask.
    const Variant variants[] = {
        {"as first processed", [](WordList&, uint32_t&, uint16_t&, int32_t&) {}},
        {"text", [](WordList& w, auto&, auto&, auto&) { w[0].text = "neben"; }},
        {"fields", [](WordList& w, auto&, auto&, auto&) { w[1].fields = AddressFieldSet::T(); }},
        {"steps", [](WordList&, uint32_t& s, auto&, auto&) { s = kFieldSteps; }},
        {"language", [](WordList&, auto&, uint16_t& l, auto&) { l = 50; }},
        {"field type", [](WordList&, auto&, auto&, int32_t& f) { f = 4; }},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        WordList w = words;
        uint32_t steps = 0xF17F;
        uint16_t language = kTestGerman;
        int32_t fieldType = 32;
        variant.change(w, steps, language, fieldType);
        // ProcessWordList works in place and so gets a copy; w must keep the unprocessed words
        // that the memo is asked about.
        WordList direct = w;
        preprocessor.ProcessWordList(steps, language, fieldType, direct);
        const int runs = preprocessor.abbreviationRuns;
        for (int call = 0; call < 2; ++call) {
            const WordList& processed =
                memo.ProcessedList(preprocessor, w, steps, language, fieldType);
            EXPECT_EQ(Texts(processed), Texts(direct));
            // Ends the test on a difference, since the loop below indexes both lists up to the
            // count of the direct one.
            ASSERT_EQ(processed.Count(), direct.Count());
            for (int32_t i = 0; i < direct.Count(); ++i) {
                // Texts leaves these attributes out, yet a remembered list has to carry them just
                // as a direct run sets them.
                EXPECT_EQ(processed[i].fields, direct[i].fields);
                EXPECT_EQ(processed[i].affix, direct[i].affix);
            }
        }
        // One run for the two calls together; the direct run came before the count was noted.
        EXPECT_EQ(preprocessor.abbreviationRuns, runs + 1);
    }

    CountingPreprocessor plain;
    PreprocessingMemo fresh;
    // Without a dictionary two equal calls run the step twice, and nothing is stored.
    for (int call = 1; call <= 2; ++call) {
        fresh.ProcessedList(plain, words, 0xF17F, kTestGerman, 32);
        EXPECT_EQ(plain.abbreviationRuns, call);
    }
    EXPECT_EQ(fresh.Size(), 0u);
}

// A street comparison is made once for one input field, name, language and minimum score, and
// again for another of any of them; without a preprocessor every time.
TEST_F(Abbreviating, AStreetComparisonOfTheSameFieldAndNameIsMadeOnce) {
    // Both fields are newly made and alike, so a separate comparison for the second shows that the
    // key goes by which field it is and not by what it holds.
    CAddressStringField field;
    CAddressStringField other;
    int made = 0;
    const auto compare = [&] {
        WordCompareResult result;
        // The score numbers the comparisons, so a repeated number means a remembered result.
        result.score = ++made;
        return result;
    };
    const Utf8String name("hauptweg");
    struct Case {
        const char* what;
        const CAddressStringField* field;
        const char* name;
        int16_t language;
        int32_t minimum;
    };
    const Case cases[] = {
        {"as first compared", &field, "hauptweg", kTestGerman, 40},
        {"another field", &other, "hauptweg", kTestGerman, 40},
        {"another name", &field, "hauptstr", kTestGerman, 40},
        {"another language", &field, "hauptweg", 50, 40},
        {"another minimum", &field, "hauptweg", kTestGerman, 60},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++expected;
        for (int call = 0; call < 2; ++call) {
            // The name is built anew for every call, so a hit has to come from its text and not
            // from the string object.
            EXPECT_EQ(memo.StreetComparison(&preprocessor, *c.field, Utf8String(c.name), c.language,
                                            c.minimum, compare)
                          .score,
                      expected);
        }
        EXPECT_EQ(made, expected);
    }
    // The same field, name, language and minimum gave 1 in the first case. With a null
    // preprocessor that entry is not used and the comparison is made again, so after five cases
    // the scores are 6 and 7.
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(memo.StreetComparison(nullptr, field, name, kTestGerman, 40, compare).score,
                  expected + call);
    }
}
