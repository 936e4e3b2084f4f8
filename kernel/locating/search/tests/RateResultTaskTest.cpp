/*
 * Rates found addresses against search input and checks the scores, word states and pass-on
 * decisions that result. Input turns named text fields into a prepared SearchInput. Rating then
 * ties that input, the settings, the shared sample database, a street hit and one address to a
 * RateResultTask. A test adjusts the settings or the result chain first, calls Execute, and
 * afterwards reads the scores from the address and the pass-on from the count of Hits. The
 * ResultComparisons tests call the comparison functions directly, without a task. The sample index
 * with its preprocessor is shared by the tests, while inputs, settings and addresses are built
 * anew.
 */
#include "kernel/locating/search/RateResultTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/SampleIndexSupport.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"

using namespace resultfields;

namespace {

Utf8String U(const char* text) {
    return Utf8String::FromUtf8(text);
}

// The input of a search in separate fields, prepared with the sample map's preprocessor.
struct Input {
    AddressInputObject object;
    SearchInput search;

    // An empty list is allowed: the whole-address tests pass one and then fill search.Words
    // themselves with SplitInto.
    explicit Input(const std::vector<std::pair<std::string, std::string>>& fields) {
        CPreprocessor& preprocessor = SharedSampleIndex().database->Preprocessor();
        for (const auto& [name, value] : fields) {
            object.SetString(name, U(value.c_str()));
        }
        InputTransferOptions options;
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function with a
        // value and so does not compile in a constructor. A failed transfer is therefore reported,
        // but the test runs on.
        EXPECT_EQ(search.TransferInput(inputmode::kFields, object, preprocessor, options), 0);
    }
};

// Hauptstraße in Berlin as GetData leaves it, found by a street search.
std::unique_ptr<ResultAddress> BerlinAddress() {
    auto address = std::make_unique<ResultAddress>();
    // The matched name and the name shown are separate fields. Both are set, here and for the
    // street, so that the address looks the same whichever of them is read.
    MatchedCityName(*address) = CityName(*address) = U("Berlin");
    MatchedStreetName(*address) = StreetName(*address) = U("Hauptstraße");
    PostalCode(*address) = U("10115");
    StateName(*address) = U("Berlin");
    MatchedCityLanguage(*address) = MatchedStreetLanguage(*address) = 0;
    address->ParentCityName = U("Berlin");
    address->DetailLevel = dlStreet;
    address->FoundByCity = 1;
    address->FoundByStreet = 1;
    // Comes back as PostcodeMatch.method after a rating, which the first test checks.
    address->FoundByPostcode = 8;
    return address;
}

// Weights are shares of the fields that count, not percentages. City, postcode and street add up
// to 100 here, so a search without a house number reads directly: town and street matched with no
// postcode give 30 + 50 of 100, that is 80. The weight at index 1 keeps its default.
CSearchSettings Weighted() {
    CSearchSettings settings;
    settings.FieldWeights[0] = 30; // city
    settings.FieldWeights[2] = 20; // postcode
    settings.FieldWeights[3] = 50; // street
    settings.FieldWeights[4] = 10; // house number
    settings.MinFieldScore = 70;
    settings.MinPostcodeScore = 70;
    settings.PenaltyMaxDynamic = 50;
    return settings;
}

// A rating of the address against the input, with a street hit of the given score in its
// chain.
struct Rating {
    // The task gets the address of these settings, so a test may still change them between
    // construction and Execute. Since the task also points at the street hit beside it, a Rating
    // must stay where it was built: a copied or moved one would hold a task that points into the
    // old object.
    CSearchSettings settings = Weighted();
    IndexHit street;
    RateResultTask task{false};

    // The input is held by pointer and must outlive the rating. The address is handed over to the
    // task, so from here on it is reached through Address().
    Rating(Input& input, std::unique_ptr<ResultAddress> address, int32_t streetScore = 100) {
        street.Language = 0;
        street.Match.Score = streetScore;
        street.Match.FoundBy = 1;
        task.SetSettings(&settings);
        task.SetDatabase(SharedSampleIndex().database.get());
        task.SetAddress(std::move(address));
        task.AttachInput(&input.search);
        task.Result().Street = &street;
    }
    // Also usable after a candidate was dropped: tests read the scores of addresses for which Hits
    // is empty.
    ResultAddress& Address() { return *task.Address(); }
};

} // namespace

TEST(RateResultTask, AnAddressThatMatchesEveryFieldScoresFull) {
    Input input({{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"PostalCode", "10115"}});
    Rating rating(input, BerlinAddress());
    ASSERT_EQ(rating.task.Execute(), 0);
    const ResultAddress& address = rating.Address();
    EXPECT_EQ(address.TownMatch.score, 100);
    EXPECT_EQ(address.PostcodeMatch.score, 100);
    EXPECT_EQ(address.PostcodeMatch.method, 8) << "the postcode's found-by value";
    EXPECT_EQ(address.StreetMatch.score, 100);
    // 30 for the town, 20 for the postcode and 50 for the street out of 100. The house number's
    // weight of 10 does not lower the score, as the input gives no house number.
    EXPECT_EQ(address.TotalScore, 100);
    // Indexed like FieldWeights: city at 0, postcode at 2, street at 3 and house number at 4, the
    // last being 0 because none was given.
    EXPECT_EQ(address.GivenFlags, (std::array<uint8_t, 5>{1, 0, 1, 1, 0}));
    EXPECT_EQ(rating.task.GetDynamicPenalty(), 0);
    EXPECT_EQ(rating.task.Hits().GetCount(), 1) << "passes on";
    // One state per input word, the town, the postcode and the street word matched.
    EXPECT_EQ(address.WordStates.size(), 3u);
    EXPECT_EQ(address.WordClasses.size(), address.WordStates.size());
}

TEST(RateResultTask, FieldsAreComparedWithTheInput) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> input;
        // An exact score is expected from values of 0 and up. A postcode of -1 means only "below
        // 100", a street of -1 means "from the minimum of 70 up to 99".
        int32_t town;
        int32_t postcode;
        int32_t street;
        // Only a street that was given and missed stops a candidate here. A town score of 0 still
        // passes, and so does a street score of 0 when the input names no street, as in the
        // postcode case.
        bool passes;
    };
    const Case cases[] = {
        {"another town", {{"City", "Potsdam"}, {"Street", "Hauptstraße"}}, 0, 0, 100, true},
        {"a misspelt street keeps a fuzzy score",
         {{"City", "Berlin"}, {"Street", "Hauptstrase"}},
         100,
         0,
         -1,
         true},
        {"a street that is none of the input's stops the candidate",
         {{"City", "Berlin"}, {"Street", "Lindenweg"}},
         100,
         0,
         0,
         false},
        {"another postcode", {{"City", "Berlin"}, {"PostalCode", "14467"}}, 100, -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input input(c.input);
        // The maluses belong to the input's postcode and not to the settings, so each case sets
        // them on its own input before the rating runs.
        input.search.Postcode.SetMaluses(10, 10, 10, 10, 10);
        // The hit's score of 50 differs on purpose from what is expected: the street scores 100,
        // or at least 70 when misspelt, so StreetMatch comes from comparing the names and is not
        // taken over from the hit.
        Rating rating(input, BerlinAddress(), 50);
        ASSERT_EQ(rating.task.Execute(), 0);
        const ResultAddress& address = rating.Address();
        EXPECT_EQ(address.TownMatch.score, c.town);
        if (c.postcode >= 0) {
            EXPECT_EQ(address.PostcodeMatch.score, c.postcode);
        } else {
            EXPECT_LT(address.PostcodeMatch.score, 100);
        }
        if (c.street >= 0) {
            EXPECT_EQ(address.StreetMatch.score, c.street);
        } else {
            EXPECT_GE(address.StreetMatch.score, 70);
            EXPECT_LT(address.StreetMatch.score, 100);
        }
        EXPECT_LT(address.TotalScore, 100);
        EXPECT_EQ(rating.task.Hits().GetCount(), c.passes ? 1 : 0);
    }
}

// With the check on, the differing state sets the total to 0 and nothing is passed on. With it
// off, the state has no influence: the town is the only weighted field left and yields 30 of 30.
TEST(RateResultTask, AStateOtherThanTheInputsDropsTheCandidateWhenChecked) {
    Input input({{"City", "Berlin"}, {"State", "Brandenburg"}});
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "checked" : "not checked");
        Rating rating(input, BerlinAddress());
        rating.settings.FieldWeights[2] = 0; // no postcode weight without a postcode
        rating.settings.RegionCheckState = check;
        ASSERT_EQ(rating.task.Execute(), 0);
        EXPECT_EQ(rating.Address().TotalScore, check ? 0 : 100);
        EXPECT_EQ(rating.task.Hits().GetCount(), check ? 0 : 1);
    }
    // The state differs from the address only in case, which must not count as another state.
    Input same({{"City", "Berlin"}, {"State", "berlin"}});
    Rating rating(same, BerlinAddress());
    rating.settings.FieldWeights[2] = 0;
    rating.settings.RegionCheckState = true;
    rating.task.Execute();
    EXPECT_EQ(rating.Address().TotalScore, 100) << "compared as the input field holds it";
}

// The street names differ, which for an ordinary street hit gives 0 and stops the candidate. Found
// as a crossing, the candidate keeps a full total although both its street score and its hit's
// score are 0, so that 0 must not be weighed in as a failed street.
TEST(RateResultTask, ACrossingRatesItsStreetWithoutComparing) {
    Input input({{"City", "Berlin"}, {"Street", "Lindenweg"}});
    auto address = BerlinAddress();
    address->FoundByStreet = 512;
    Rating rating(input, std::move(address), 0);
    rating.settings.FieldWeights[2] = 0;
    ASSERT_EQ(rating.task.Execute(), 0);
    EXPECT_EQ(rating.Address().StreetMatch.score, 0) << "not compared";
    EXPECT_EQ(rating.street.Match.Score, 0);
    EXPECT_EQ(rating.Address().TotalScore, 100);
}

// Rates each candidate twice, once with an input of its own and once with an input that lives
// through the whole loop, and expects equal results. Town and street are misspelt so that the
// names have to be matched fuzzily and not just found equal.
TEST(RateResultTask, OneInputRatesEachCandidateAsAFreshInputWould) {
    // The rating keeps what the preprocessor made of the input and of the names it met for the
    // rest of the search; candidates of other towns and streets in between change nothing.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"City", "Berln"}, {"Street", "Hauptstrase"}, {"PostalCode", "10115"}};
    // Changes names and language only; the postcode stays 10115 even for Potsdam.
    const auto candidate = [](const char* town, const char* street, int16_t language) {
        auto address = BerlinAddress();
        MatchedCityName(*address) = CityName(*address) = address->ParentCityName = U(town);
        MatchedStreetName(*address) = StreetName(*address) = U(street);
        MatchedCityLanguage(*address) = MatchedStreetLanguage(*address) = language;
        return address;
    };
    // The order matters. The fourth entry repeats the first one's names under another language, so
    // remembered results must not be mixed up between languages. The fifth is the first again, now
    // rated from what the shared input has remembered.
    const struct {
        const char* town;
        const char* street;
        int16_t language;
    } candidates[] = {{"Berlin", "Hauptstraße", 0},
                      {"Potsdam", "Lindenweg", 0},
                      {"Berlin", "Friedrichstraße", 0},
                      {"Berlin", "Hauptstraße", 7},
                      {"Berlin", "Hauptstraße", 0}};
    Input shared(fields);
    for (const auto& c : candidates) {
        SCOPED_TRACE(std::string(c.town) + " " + c.street + " " + std::to_string(c.language));
        Input fresh(fields);
        Rating once(fresh, candidate(c.town, c.street, c.language), 80);
        Rating again(shared, candidate(c.town, c.street, c.language), 80);
        ASSERT_EQ(once.task.Execute(), 0);
        ASSERT_EQ(again.task.Execute(), 0);
        const ResultAddress& expected = once.Address();
        const ResultAddress& actual = again.Address();
        EXPECT_EQ(actual.TownMatch.score, expected.TownMatch.score);
        EXPECT_EQ(actual.TownMatch.match, expected.TownMatch.match);
        EXPECT_EQ(actual.StreetMatch.score, expected.StreetMatch.score);
        EXPECT_EQ(actual.TotalScore, expected.TotalScore);
        EXPECT_EQ(actual.WordStates, expected.WordStates);
        EXPECT_EQ(actual.WordClasses, expected.WordClasses);
        EXPECT_EQ(again.task.GetDynamicPenalty(), once.task.GetDynamicPenalty());
    }
    // Without this the comparisons above would also hold if nothing had ever been remembered.
    EXPECT_GT(shared.search.RatingMemo.Size(), 0u);
}

// Answers as told and counts the questions.
struct FixedOutlook final : ResultEntryOutlook {
    bool pruned = false;
    // Mutable because the question is asked through a const method.
    mutable int asked = 0;
    bool EntryPrunedOnArrival(const RateResultTask& /*rating*/) const override {
        ++asked;
        return pruned;
    }
};

// The words' states and classes are for the result list alone: a rating leaves them out where
// its candidate's entry would be pruned on arrival or where it does not pass on, and scores
// the same either way; whole-address input takes its score from them.
TEST(RateResultTask, LeavesTheWordStatesOutOnlyWhereNoResultListEntryReadsThem) {
    struct Case {
        const char* name;
        bool singleField;
        int32_t houseNrHitScore; // -1 none; below the minimum of 70 it does not pass on
        // Whether the task is given the outlook at all. In "no outlook" the value of pruned is
        // therefore never asked for, and the states are built.
        bool outlook;
        bool pruned;
        bool states;
        // Questions asked in one rating. It stays 0 where the answer could change nothing: the
        // candidate does not pass on, there is no outlook, or the whole-address score needs the
        // states anyway.
        int asked;
    };
    const Case cases[] = {
        {"entry kept", false, -1, true, false, true, 1},
        {"entry pruned", false, -1, true, true, false, 1},
        {"does not pass on", false, 40, true, false, false, 0},
        {"no outlook", false, -1, false, true, true, 0},
        {"whole address, entry pruned", true, -1, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives outside the lambda because the ratings returned from it keep a pointer to this
        // hit. It is linked only when the case gives a score, so the -1 never reaches a task.
        IndexHit houseNr;
        houseNr.Match.Score = c.houseNrHitScore;
        // Returns the rating on the heap, so that handing it out moves a pointer and leaves in
        // place the object its task points into.
        const auto run = [&](Input& input, const FixedOutlook* outlook) {
            auto rating = std::make_unique<Rating>(input, BerlinAddress());
            if (c.houseNrHitScore != -1) {
                rating->task.Result().HouseNr = &houseNr;
            }
            rating->settings.SingleFieldInput = c.singleField;
            if (c.singleField) {
                rating->task.Words() = input.search.Words;
            }
            rating->task.SetEntryOutlook(outlook);
            EXPECT_EQ(rating->task.Execute(), 0);
            return rating;
        };
        // Builds a new input on each call. The plain and the asked run must not share one, or the
        // second could draw on what the first left in the rating memo.
        const auto input = [&] {
            if (!c.singleField) {
                return std::make_unique<Input>(std::vector<std::pair<std::string, std::string>>{
                    {"City", "Berlin"}, {"Street", "Hauptstrase"}, {"PostalCode", "10115"}});
            }
            auto whole =
                std::make_unique<Input>(std::vector<std::pair<std::string, std::string>>{});
            whole->search.Words.SplitInto(U("10115 berlin hauptstrase"), AddressFieldSet(28));
            return whole;
        };
        auto plainInput = input();
        auto askedInput = input();
        FixedOutlook outlook;
        outlook.pruned = c.pruned;
        const auto plain = run(*plainInput, nullptr);
        const auto asked = run(*askedInput, c.outlook ? &outlook : nullptr);
        const ResultAddress& expected = plain->Address();
        const ResultAddress& actual = asked->Address();
        EXPECT_EQ(outlook.asked, c.asked);
        EXPECT_EQ(actual.TotalScore, expected.TotalScore);
        EXPECT_EQ(asked->task.GetDynamicPenalty(), plain->task.GetDynamicPenalty());
        EXPECT_EQ(asked->task.Hits().GetCount(), plain->task.Hits().GetCount());
        // The plain run has no outlook and builds the states even for a candidate that does not
        // pass on. Were they empty here, the checks below would prove nothing.
        ASSERT_FALSE(expected.WordStates.empty());
        if (c.states) {
            EXPECT_EQ(actual.WordStates, expected.WordStates);
            EXPECT_EQ(actual.WordClasses, expected.WordClasses);
        } else {
            EXPECT_TRUE(actual.WordStates.empty());
            EXPECT_TRUE(actual.WordClasses.empty());
        }
    }
}

TEST(RateResultTask, WholeAddressInputTakesTheScoreOfAllWordsTogether) {
    Input input(std::vector<std::pair<std::string, std::string>>{});
    input.search.Words.SplitInto(U("10115 berlin hauptstraße"), AddressFieldSet(28));
    Rating rating(input, BerlinAddress());
    rating.settings.SingleFieldInput = true;
    // The task works on a word list of its own, which whole-address rating needs filled before
    // Execute.
    rating.task.Words() = input.search.Words;
    ASSERT_EQ(rating.task.Execute(), 0);
    EXPECT_EQ(rating.Address().TotalScore, 100);
    EXPECT_EQ(rating.Address().WordStates, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(rating.task.Hits().GetCount(), 1) << "passes on whatever its score";

    // A misspelt word matches fuzzily and the whole scores below 100.
    Input typo(std::vector<std::pair<std::string, std::string>>{});
    typo.search.Words.SplitInto(U("10115 berlin hauptstrase"), AddressFieldSet(28));
    Rating fuzzy(typo, BerlinAddress());
    fuzzy.settings.SingleFieldInput = true;
    fuzzy.task.Words() = typo.search.Words;
    ASSERT_EQ(fuzzy.task.Execute(), 0);
    EXPECT_LT(fuzzy.Address().TotalScore, 100);
    // States follow the order of the input words: postcode and town matched, the street word
    // fuzzy.
    EXPECT_EQ(fuzzy.Address().WordStates, (std::vector<int32_t>{0, 0, wmsFuzzy}));
    // Classes follow the states: with "no match as asterisk with additional words" a fuzzy
    // street word becomes 3.
    EXPECT_EQ(fuzzy.Address().WordClasses, (std::vector<int32_t>{0, 0, 4}));
    Rating classed(typo, BerlinAddress());
    classed.settings.SingleFieldInput = true;
    // Switch 7 alone leaves the class at 4; only together with switch 3 below does it become 3.
    classed.settings.ParetoFilter[7] = true;
    classed.task.Words() = typo.search.Words;
    classed.task.Execute();
    EXPECT_EQ(classed.Address().WordClasses, (std::vector<int32_t>{0, 0, 4}))
        << "the word may stand for the town too: the town switches apply";
    classed.settings.ParetoFilter[3] = true;
    // Runs the same task again: the classes are replaced and not appended, so there are still
    // three.
    classed.task.Execute();
    EXPECT_EQ(classed.Address().WordClasses, (std::vector<int32_t>{0, 0, 3}));
}

// The ceiling the search prunes by, taken before the candidate's data is read, is never below
// the rating the candidate then gets, and a candidate that matches every name reaches it.
TEST(RateResultTask, NoCandidateOfAChainRatesAboveItsScoreCeiling) {
    const auto named = [](const char* town, const char* street, const char* postcode) {
        auto address = BerlinAddress();
        MatchedCityName(*address) = CityName(*address) = address->ParentCityName = U(town);
        MatchedStreetName(*address) = StreetName(*address) = U(street);
        PostalCode(*address) = U(postcode);
        return address;
    };
    const struct {
        const char* town;
        const char* street;
        const char* postcode;
    } candidates[] = {{"Berlin", "Hauptstraße", "10115"},
                      {"Potsdam", "Hauptstraße", "14467"},
                      {"Berlin", "Lindenweg", "10115"},
                      {"Berlin", "Hauptstrasse", "10117"},
                      // What a data read that found nothing leaves: no names, no postcode.
                      {"", "", ""}};
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> input;
        bool townByUnion;
        bool streetByUnion;
        // Worked out from the weights of the fields that count. Without a postcode, 30 + 50 of 100
        // give 80. With the town found by union the postcode's 20 leave the divisor too, so 80 of
        // 80 give 100. Without a town its 30 drop out, and 50 of 70 give 71.
        int32_t ceiling;
        bool reached; // by the candidate that matches every name
    };
    // Weights 30 town, 20 postcode, 50 street: without a postcode its 20 count for nothing.
    const Case cases[] = {
        {"every field given",
         {{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"PostalCode", "10115"}},
         false,
         false,
         100,
         true},
        {"no postcode", {{"City", "Berlin"}, {"Street", "Hauptstraße"}}, false, false, 80, true},
        {"no postcode, town by union",
         {{"City", "Berlin"}, {"Street", "Hauptstraße"}},
         true,
         false,
         100,
         true},
        {"no postcode, a misspelt street found by union",
         {{"City", "Berlin"}, {"Street", "Hauptstrase"}},
         false,
         true,
         80,
         true},
        {"a misspelt town and street",
         {{"City", "Berln"}, {"Street", "Hauptstrase"}},
         false,
         false,
         80,
         false},
        {"no town", {{"Street", "Hauptstraße"}}, false, false, 71, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input input(c.input);
        int32_t best = -1;
        for (const auto& candidate : candidates) {
            SCOPED_TRACE(std::string(candidate.town) + " " + candidate.street);
            const bool unread = *candidate.town == '\0';
            auto address = named(candidate.town, candidate.street, candidate.postcode);
            // Replaces the named address with a bare one that has only a detail level and a street
            // found-by value, as the ceiling must hold for a candidate without data too.
            if (unread) {
                address = std::make_unique<ResultAddress>();
                address->DetailLevel = dlHNrLink;
                address->FoundByStreet = 1;
            }
            Rating rating(input, std::move(address), unread ? 100 : 80);
            rating.task.Result().TownLevelByUnion = c.townByUnion;
            rating.task.Result().StreetByUnion = c.streetByUnion;
            // Taken before Execute, as the search does it. The same value is expected for every
            // candidate of a case, so the ceiling must not depend on the candidate's names or
            // postcode.
            const int32_t ceiling =
                rating::ScoreCeiling(rating.task, input.search, rating.settings);
            EXPECT_EQ(ceiling, c.ceiling);
            ASSERT_EQ(rating.task.Execute(), 0);
            EXPECT_LE(rating.Address().TotalScore, ceiling);
            best = std::max(best, rating.Address().TotalScore);
        }
        // Keeps the ceiling tight: a function that always answered 100 would pass the upper-bound
        // check above. The misspelt town and street show the other side, where no candidate gets
        // as far as 80.
        if (c.reached) {
            EXPECT_EQ(best, c.ceiling);
        } else {
            EXPECT_LT(best, c.ceiling);
        }
    }
    // Whole-address input and a negative weight prove no ceiling below 100.
    Input input({{"City", "Berlin"}, {"Street", "Hauptstraße"}});
    Rating rating(input, BerlinAddress());
    rating.settings.SingleFieldInput = true;
    EXPECT_EQ(rating::ScoreCeiling(rating.task, input.search, rating.settings), 100);
    // Switched off again so that the next expectation rests on the negative weight alone. With a
    // postcode weight of 20 the same input has a ceiling of 80.
    rating.settings.SingleFieldInput = false;
    rating.settings.FieldWeights[2] = -20;
    EXPECT_EQ(rating::ScoreCeiling(rating.task, input.search, rating.settings), 100);
}

// "same" requires both names to have the same words, while "all" requires only that each input
// word is found. "Berlin" against "Berlin Mitte" is thus all but not same, and the reverse is
// neither. The method follows the found-by value and not the text: equal names found by 2 still
// report phonetic.
TEST(ResultComparisons, CityComparisonCountsTheWords) {
    CPreprocessor* preprocessor = &SharedSampleIndex().database->Preprocessor();
    struct Case {
        const char* input;
        const char* name;
        int32_t foundBy;
        bool same;
        bool all;
        int32_t method;
    };
    const Case cases[] = {
        {"Berlin", "Berlin", 1, true, true, wcmBinary},
        {"Berlin", "Berlin Mitte", 1, false, true, wcmBinary},
        {"Berlin Mitte", "Berlin", 4, false, false, wcmFuzzy},
        {"Berlin", "Berlin", 2, true, true, wcmPhonetic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + c.name);
        CAddressCityField field;
        field.Set(U(c.input), U(c.input), 48);
        field.Preprocess(preprocessor, 0x63);
        ResultAddress address;
        MatchedCityName(address) = U(c.name);
        MatchedCityLanguage(address) = 0;
        address.FoundByCity = c.foundBy;
        // Both start as the opposite of what is expected, so a flag the comparison failed to write
        // would show.
        bool same = !c.same;
        bool all = !c.all;
        const WordCompareResult result =
            CompareCityWithField(preprocessor, address, field, same, all, 0);
        EXPECT_EQ(same, c.same);
        EXPECT_EQ(all, c.all);
        EXPECT_EQ(result.method, c.method);
        // A district found in the map data is compared by the district's method.
        address.FoundByCity = 32;
        address.FoundByCity2 = c.foundBy;
        EXPECT_EQ(CompareCityWithField(preprocessor, address, field, same, all, 0).method,
                  c.method);
    }
}

TEST(ResultComparisons, PostcodeComparisonOfTheResultsPostcodeOrFallback) {
    Input input(std::vector<std::pair<std::string, std::string>>{{"PostalCode", "10115"}});
    ResultAddress address;
    PostalCode(address) = U("10115");
    ComparePostcode(input.search.Preprocessor, address, input.search, 70);
    EXPECT_EQ(address.PostcodeMatch.score, 100);
    // The same address is compared again, so the 100 from the first call has to be overwritten. A
    // score under the minimum of 70 is stored as 0 and not as the low value itself.
    PostalCode(address) = U("99999");
    ComparePostcode(input.search.Preprocessor, address, input.search, 70);
    EXPECT_EQ(address.PostcodeMatch.score, 0) << "below the minimum";
}

TEST(ResultComparisons, ResultWordListByLevel) {
    CPreprocessor& preprocessor = SharedSampleIndex().database->Preprocessor();
    // Copies the address, because the temporary pointer that owns the original is gone at the end
    // of this statement.
    ResultAddress address = *BerlinAddress();
    CountryWords(address) = U("Germany");
    HouseNr(address) = U("12");
    // Set from the start but expected only in the transport list below; at street level it must
    // not add a sixth word.
    AdditionalText(address) = U("Fehmarnbelt");
    WordList words;
    BuildResultWordList(address, preprocessor, words);
    std::vector<std::pair<std::string, uint16_t>> got;
    for (int32_t i = 0; i < words.Count(); ++i) {
        got.emplace_back(words[i].text.CStr(), words[i].fields.Bits());
    }
    // Fatal on purpose, as the lines below index the list up to its fifth entry. The order is
    // country, postcode, town, street, house number, with the text in lower case. The state, also
    // "Berlin", adds no word of its own.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], (std::pair<std::string, uint16_t>{"germany", AddressFieldSet::C().Bits()}));
    EXPECT_EQ(got[1], (std::pair<std::string, uint16_t>{"10115", AddressFieldSet::P().Bits()}));
    EXPECT_EQ(got[2], (std::pair<std::string, uint16_t>{"berlin", AddressFieldSet::T().Bits()}));
    EXPECT_EQ(got[3].second, AddressFieldSet::S().Bits());
    EXPECT_EQ(got[4], (std::pair<std::string, uint16_t>{"12", AddressFieldSet::H().Bits()}));

    // At this level the same address yields two words only: postcode, street and house number no
    // longer all have a place, and the additional text comes second.
    address.DetailLevel = dlCombinedTransport;
    WordList transport;
    BuildResultWordList(address, preprocessor, transport);
    ASSERT_EQ(transport.Count(), 2);
    EXPECT_EQ(transport[1].text, U("fehmarnbelt"));
    EXPECT_EQ(transport[1].fields.Bits(), AddressFieldSet::A().Bits());
}
