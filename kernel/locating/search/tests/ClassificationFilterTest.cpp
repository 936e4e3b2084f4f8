/*
 * Checks how results are graded against the typed input, first for single fields and then for
 * whole addresses. Found builds a result with full field scores, and Classification ties together
 * a preprocessor, the typed input, the settings and a filter, whose Run grades a list in place.
 * The classes are then read back from the entries. Later tests cover what must not leak between
 * judgements: the data of a result's database, the town score of a neighbouring entry, and the
 * state left by an exception.
 */
#include "kernel/locating/search/ClassificationFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"
#include "kernel/locating/search/tests/SampleIndexSupport.h"

namespace {

Utf8String U(const char* text) {
    return Utf8String::FromUtf8(text);
}

// Berlin, Hauptstraße 12 as the search found it, all fields scored full.
ResultAddress Found(int32_t score, const char* city, const char* street, const char* number) {
    // The street is written both as matched and as shown name, since tests vary it and the two
    // must agree. Tests that need a weaker match lower a field score afterwards.
    ResultAddress r = ScoredResult(score, city, street);
    r.MatchedNames[niCity] = U(city);
    r.MatchedNames[niStreet] = U(street);
    r.Names[niStreet] = U(street);
    r.Names[niHouseNr] = U(number);
    r.MatchedNameLanguages = {0, 0, 0, 0, 0};
    r.TownMatch.score = r.StreetMatch.score = r.HouseNrMatch.score = 100;
    r.DetailLevel = dlHNrLink;
    return r;
}

struct Classification {
    CPreprocessor preprocessor;
    AddressInputObject object;
    SearchInput input;
    CResultProcessingSettings settings;
    // Built from the address of the preprocessor, which is declared first and therefore exists
    // before the filter and outlives it.
    ClassificationFilter filter{&preprocessor};

    explicit Classification(std::vector<std::pair<std::string, std::string>> fields) {
        for (const auto& [name, value] : fields) {
            object.SetString(name, U(value.c_str()));
        }
        input.TransferInput(inputmode::kFields, object, preprocessor, {});
    }
    // The filter and the input keep pointers to the preprocessor.
    Classification(const Classification&) = delete;
    Classification& operator=(const Classification&) = delete;
    // May be called again with another list on the same input; settings and input are handed over
    // anew and the filter is reset before each pass.
    void Run(CResultList& list) {
        filter.SetSettings(&settings);
        filter.SetInput(&input);
        filter.Reset();
        filter.Apply(list);
    }
};

std::vector<int32_t> AddressClasses(CResultList& list) {
    std::vector<int32_t> out;
    ResultAddress* entry = nullptr;
    // First and Next return 0 as long as they deliver an entry, so an empty list gives an empty
    // vector.
    for (int32_t code = list.First(entry); code == 0; code = list.Next(entry)) {
        out.push_back(entry->AddressClassification);
    }
    return out;
}

} // namespace

// An empty typed text gives class 2 and an empty field in the result class 1, while an exact match
// gives 7. For house numbers, blanks count as empty, and 12a against 12 still reaches 6 because
// the number itself agrees.
TEST(FieldClassifiers, EmptyInputsAndEmptyResults) {
    CPreprocessor preprocessor;
    ResultAddress r = Found(0, "Berlin", "Hauptstraße", "12");
    StreetClassifier street(&preprocessor);
    street.Classify(U(""), r);
    EXPECT_EQ(r.StreetClassification, 2);
    street.Classify(U("Hauptstraße"), r);
    EXPECT_EQ(r.StreetClassification, 7);
    EXPECT_TRUE(r.Characteristics[cgStreet][0]) << "the flags go with the class";
    ResultAddress noStreet = Found(0, "Berlin", "", "");
    street.Classify(U("Hauptstraße"), noStreet);
    EXPECT_EQ(noStreet.StreetClassification, 1);

    HouseNumberClassifier number(&preprocessor);
    const std::pair<const char*, int32_t> numbers[] = {
        {"   ", 2}, {"12", 7}, {"12a", 6}, {"13", 3}};
    for (const auto& [typed, cls] : numbers) {
        r.HouseNrMatch.score = 90; // a high score never makes it 5
        number.Classify(U(typed), r);
        EXPECT_EQ(r.HouseNrClassification, cls) << typed;
    }
}

// The best class depends on the whole list: an exact address gets 5 when it is the sole one and 4
// when a second entry is just as exact. An entry with number 14 for a typed 12 falls to 1 and does
// not disturb the uniqueness of the other.
TEST(ClassificationFilter, OneExactResultIsUnique) {
    Classification run({{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"HouseNr", "12"}});
    CResultList one;
    one.AddResult(Found(10, "Berlin", "Hauptstraße", "12"), 0);
    one.AddResult(Found(20, "Berlin", "Hauptstraße", "14"), 0);
    run.Run(one);
    EXPECT_EQ(AddressClasses(one), (std::vector<int32_t>{5, 1})) << "another number is Low";

    CResultList two;
    two.AddResult(Found(10, "Berlin", "Hauptstraße", "12"), 0);
    two.AddResult(Found(20, "Berlin", "Hauptstraße", "12"), 0);
    run.Run(two);
    EXPECT_EQ(AddressClasses(two), (std::vector<int32_t>{4, 4}));
}

TEST(ClassificationFilter, UnmatchedWordsOfAOneLineAddress) {
    Classification run({});
    run.settings.SingleFieldInput = true;
    // No field was typed, so the words are put straight into the input, each open to both town and
    // street. Berlin and Hauptstraße find their fields in the result, which leaves one word over.
    run.input.Words.SplitInto(U("Berlin Wolke Hauptstraße"), AddressFieldSet(24));
    CResultList list;
    list.AddResult(Found(10, "Berlin", "Hauptstraße", ""), 0);
    run.Run(list);
    ResultAddress* entry = nullptr;
    ASSERT_EQ(list.First(entry), 0);
    EXPECT_EQ(entry->NumberOfUnmatchedWords, 1);
    EXPECT_EQ(entry->UnmatchedWords, U("Wolke")) << "as typed";
    EXPECT_EQ(run.filter.FieldTexts()[2], U("Berlin"));
    EXPECT_EQ(run.filter.FieldTexts()[5], U("Hauptstraße"));
    EXPECT_EQ(entry->Classification, 5) << "every field exact but one word unmatched";
}

// A result is classified with the preprocessing data of the database it came from: there the
// German "ß" of a German name reads as the "ss" typed for it, so the typed street is its exact
// match, as the search took it; without a database nothing is transliterated.
TEST(ClassificationFilter, AResultIsJudgedWithItsDatabasesSpecialCharacters) {
    const std::optional<int16_t> german =
        SharedSampleIndex().database->Languages().LanguageId(Utf8String("GER"));
    ASSERT_TRUE(german.has_value());
    // Entries hold a plain pointer to this object, so it has to live across the whole loop.
    const AddressResultDatabase source(SharedSampleIndex().database.get());
    const struct {
        const ResultDatabase* database;
        int32_t streetClass;
    } cases[] = {{&source, 7}, {nullptr, 5}};
    for (const auto& c : cases) {
        Classification run({{"City", "Berlin"}, {"Street", "Hauptstrasse"}});
        ResultAddress found = Found(10, "Berlin", "Hauptstraße", "");
        found.MatchedNameLanguages[2] = *german;
        found.Database = c.database;
        CResultList list;
        list.AddResult(found, 0);
        run.Run(list);
        ResultAddress* entry = nullptr;
        ASSERT_EQ(list.First(entry), 0);
        EXPECT_EQ(entry->StreetClassification, c.streetClass)
            << (c.database != nullptr ? "with" : "without") << " its database";
        // Judging with the database's data must not leave that data in the filter's own
        // preprocessor, or the next entry without a database would be read with it.
        EXPECT_EQ(run.preprocessor.GetDictionaryDb(), nullptr) << "the filter's own data is kept";
    }
}

// Results in towns of one name are classified each by its own town score: a typed town that is
// not the town's name is good, fair or low by that score, whichever result came first.
TEST(ClassificationFilter, TownsOfOneNameAreEachClassifiedByTheirOwnScore) {
    const std::pair<const char*, int32_t> streets[] = {
        {"Hauptstraße", 90}, {"Nebenstraße", 75}, {"Ringstraße", 60}};
    const auto townClasses = [](CResultList& list) {
        std::vector<int32_t> out;
        ResultAddress* entry = nullptr;
        for (int32_t code = list.First(entry); code == 0; code = list.Next(entry)) {
            out.push_back(entry->TownClassification);
        }
        return out;
    };
    // Reference classes, each taken from a list with a single entry, where no neighbour can
    // influence the result.
    std::vector<int32_t> alone;
    for (const auto& [street, score] : streets) {
        Classification run(std::vector<std::pair<std::string, std::string>>{{"City", "Berlim"}});
        CResultList list;
        ResultAddress found = Found(10, "Berlin", street, "");
        found.TownMatch.score = score;
        list.AddResult(found, 0);
        run.Run(list);
        alone.push_back(townClasses(list).at(0));
    }
    // The three classes must differ, otherwise a class carried over from one entry to the next
    // would go unnoticed below.
    EXPECT_EQ(std::set<int32_t>(alone.begin(), alone.end()).size(), 3u) << "three classes";
    for (const bool reversed : {false, true}) {
        Classification run(std::vector<std::pair<std::string, std::string>>{{"City", "Berlim"}});
        CResultList list;
        for (size_t i = 0; i < std::size(streets); ++i) {
            // Reversed, index 0 takes the last street with score 60. The list scores 10, 11 and 12
            // rise in the order of adding, so the classes are read back in that same order.
            const auto& [street, score] = streets[reversed ? std::size(streets) - 1 - i : i];
            ResultAddress found = Found(10 + static_cast<int32_t>(i), "Berlin", street, "");
            found.TownMatch.score = score;
            list.AddResult(found, 0);
        }
        run.Run(list);
        std::vector<int32_t> expected = alone;
        if (reversed) {
            std::reverse(expected.begin(), expected.end());
        }
        EXPECT_EQ(townClasses(list), expected) << (reversed ? "low score first" : "good first");
    }
}

// A preprocessor whose dictionary steps fail by throwing, as an allocation that fails may.
struct ThrowingPreprocessor : CPreprocessor {
    int32_t ProcessAffixes(WordList&, uint16_t, int32_t, bool) override { Fail(); }
    int32_t ProcessAbbreviations(WordList&, uint16_t, int32_t) override { Fail(); }
    int32_t ProcessPhonemes(WordList&, uint16_t) override { Fail(); }
    // Marked noreturn so that the overrides above may end without returning a value.
    [[noreturn]] static void Fail() { throw std::runtime_error("preprocessing failed"); }
};

// The filter judges each entry with its own preprocessor; when that one throws, the exception
// passes and nothing of it stays behind: a filter with a working preprocessor on the same
// thread and input judges the same entry as exact.
TEST(ClassificationFilter, AThrowingJudgementLeavesNothingForTheNextOne) {
    Classification run({{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"HouseNr", "12"}});
    ThrowingPreprocessor throwing;
    // Shares settings and input with run but has its own preprocessor. The input was already
    // prepared by the working one, so the exception first arises in Apply.
    ClassificationFilter filter(&throwing);
    filter.SetSettings(&run.settings);
    filter.SetInput(&run.input);
    filter.Reset();
    CResultList list;
    list.AddResult(Found(10, "Berlin", "Hauptstraße", "12"), 0);
    EXPECT_THROW(filter.Apply(list), std::runtime_error);
    // A fresh list, so that the verdict does not depend on an entry whose judgement was broken
    // off.
    CResultList again;
    again.AddResult(Found(10, "Berlin", "Hauptstraße", "12"), 0);
    run.Run(again);
    EXPECT_EQ(AddressClasses(again), (std::vector<int32_t>{5}));
}
