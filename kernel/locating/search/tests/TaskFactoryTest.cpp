#include "kernel/locating/search/TaskFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/AddToResultListTask.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/GetCityHandleTask.h"
#include "kernel/locating/search/GetDataTask.h"
#include "kernel/locating/search/InputVariants.h"
#include "kernel/locating/search/LevelSearchTasks.h"
#include "kernel/locating/search/MultifieldTownLevelSearchTask.h"
#include "kernel/locating/search/RegionSearchTask.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/SetCombinerTask.h"
#include "kernel/locating/search/tests/SchedulerTestSupport.h"
#include "testing/DictionaryTestSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/SampleMap.h"

namespace {

// Every step open at a penalty of 1, all three search methods.
CSearchSettings OpenSettings() {
    CSearchSettings s;
    for (int32_t* penalty : {&s.PenaltyBinaryCitySearch,
                             &s.PenaltyBinaryGlobalCity2Search,
                             &s.PenaltyBinaryGlobalPostcodeSearch,
                             &s.PenaltyBinaryPostcodeSearch,
                             &s.PenaltyBinaryCity2Search,
                             &s.PenaltyBinaryStreetSearch,
                             &s.PenaltyHouseNumberSearch,
                             &s.PenaltyAddCityToResultList,
                             &s.PenaltyAddCity2ToResultList,
                             &s.PenaltyAddStreetToResultList,
                             &s.PenaltyAddPostcodeToResultList,
                             &s.PenaltyAddHouseNrToResultList,
                             &s.PenaltyFuzzyStreetSearch,
                             &s.PenaltyFuzzyCity2Search,
                             &s.PenaltyFuzzyGlobalCity2Search,
                             &s.PenaltyFuzzyCitySearch,
                             &s.PenaltyFuzzyPostcodeSearch,
                             &s.PenaltyPhoneticCitySearch,
                             &s.PenaltyPhoneticGlobalCity2Search,
                             &s.PenaltyPhoneticCity2Search,
                             &s.PenaltyPhoneticStreetSearch,
                             &s.PenaltyMaxDynamic,
                             &s.PenaltyAddTownToResultList,
                             &s.PenaltyPostcodeCuttingBase,
                             &s.PenaltyPostcodeCuttingIncrement,
                             &s.PenaltyGlobalPostcodeCuttingBase,
                             &s.PenaltyGlobalPostcodeCuttingIncrement,
                             &s.PenaltyPostcodeAddMissing0Base,
                             &s.PenaltyPostcodeAddMissing0Increment,
                             &s.PenaltyGlobalPostcodeAddMissing0Base,
                             &s.PenaltyGlobalPostcodeAddMissing0Increment}) {
        *penalty = 1;
    }
    s.PenaltyAsteriskResult = 0;
    s.PenaltyTownAsteriskResult = 0;
    s.PenaltyStreetAsteriskResult = 0;
    s.SearchMethods = 7;
    return s;
}

struct FactoryFixture {
    CPreprocessor preprocessor;
    SearchInput input;
    CSearchSettings settings = OpenSettings();
    CResultList results;
    CLocatingTaskFactory factory;
    std::vector<std::unique_ptr<CTask>> list;

    FactoryFixture() { factory.Bind(&input, &settings, &results, nullptr); }

    void Address(const char* city, const char* postcode, const char* street,
                 const char* houseNumber, const char* state = "") {
        AddressInputObject address;
        address.SetString("State", Utf8String(state));
        address.SetString("City", Utf8String(city));
        address.SetString("PostalCode", Utf8String(postcode));
        address.SetString("Street", Utf8String(street));
        address.SetString("HouseNr", Utf8String(houseNumber));
        input.TransferInput(inputmode::kFields, address, preprocessor, InputTransferOptions());
        const VariantTools tools{&preprocessor, nullptr, nullptr};
        BuildSwapAndSplitVariants(input, settings, tools);
        BuildPostcodeCandidates(input, settings, tools, false);
        StreetVariantInput text;
        text.Street = Utf8String(street);
        text.HouseNumber = Utf8String(houseNumber);
        BuildStreetHouseNumberVariants(input, settings, tools, text, false);
    }
    int32_t FollowUps(CTask& task) { return factory.CreateFollowUpTasks(task, list); }
    // The type of every new task, in creation order.
    std::vector<int32_t> Types() const {
        std::vector<int32_t> types;
        for (const auto& task : list) {
            types.push_back(task->GetTaskType());
        }
        return types;
    }
    size_t Count(int32_t type) const {
        size_t n = 0;
        for (const auto& task : list) {
            n += task->GetTaskType() == type ? 1 : 0;
        }
        return n;
    }
};

constexpr int32_t kTownField = 128;

IndexHit Hit(uint32_t handle, int32_t fieldType, int32_t score = 100) {
    IndexHit hit;
    hit.HandleId = handle;
    hit.FieldType = fieldType;
    hit.Match.Score = score;
    hit.Match.Exact = 1;
    hit.Match.FoundBy = 1;
    return hit;
}

template <typename Task> std::unique_ptr<Task> Finished(std::vector<IndexHit> hits) {
    auto task = std::make_unique<Task>();
    task->SetPriority(20);
    task->SetDynamicPenalty(0);
    for (const IndexHit& hit : hits) {
        task->Hits().Hits().Insert(hit);
    }
    return task;
}

} // namespace

TEST(CLocatingTaskFactory, AHouseNumberSearchWithoutHandlesCreatesNothing) {
    FactoryFixture f;
    auto task = Finished<HNrSearchTask>({Hit(0, 64), Hit(0, 64, 80)});
    EXPECT_EQ(f.FollowUps(*task), 0);
    EXPECT_TRUE(f.list.empty());

    auto found = Finished<HNrSearchTask>({Hit(7, 64, 90)});
    EXPECT_EQ(f.FollowUps(*found), 0);
    ASSERT_EQ(f.Types(), std::vector<int32_t>{ttGetData});
    // Parent 20, dynamic penalty MaxDynamic 1 plus step 1: 20 + 20 - 3.
    EXPECT_EQ(f.list[0]->GetPriority(), 37);
    EXPECT_EQ(f.list[0]->TaskId(), 0);
}

TEST(CLocatingTaskFactory, ASwitchedOffResultStepMakesNoCityResult) {
    FactoryFixture f;
    f.Address("Berlin", "", "Hauptstrasse", "");
    f.settings.PenaltyAddCityToResultList = -1;
    auto city = Finished<CitySearchTask>({Hit(3, 4)});
    EXPECT_EQ(f.FollowUps(*city), 0);
    EXPECT_EQ(f.Count(ttGetData), 0u);
    EXPECT_EQ(f.Count(ttStreetSearch), 3u) << "one street search per method";
    GetDataTask* data = nullptr;
    EXPECT_EQ(f.factory.Create(*city, -1, 3, data, true), -4504);
    EXPECT_EQ(data, nullptr);
}

TEST(CLocatingTaskFactory, OnlyPhoneticSearchesMakeNoPostcodeSearchFromTheField) {
    FactoryFixture f;
    f.settings.SearchMethods = 2;
    f.Address("Berlin", "10115", "", "");
    const size_t candidates = f.input.PostcodeAlternatives.size();
    ASSERT_GT(candidates, 0u);
    auto city = Finished<CitySearchTask>({Hit(3, 4)});
    f.FollowUps(*city);
    EXPECT_EQ(f.Count(ttPostcodeSearch), candidates) << "one per candidate, none from the field";

    f.settings.SearchMethods = 1;
    f.FollowUps(*city);
    EXPECT_EQ(f.Count(ttPostcodeSearch), candidates + 1);
}

TEST(CLocatingTaskFactory, StreetHitsLeadToResultsAndHouseNumbers) {
    FactoryFixture f;
    f.Address("Berlin", "", "Hauptstrasse", "12");
    StreetInputField* entered = f.input.StreetFields.Find(1);
    ASSERT_NE(entered, nullptr);
    auto street = Finished<StreetSearchTask>({Hit(9, 32), Hit(11, 32)});
    street->SetModes(0, nullptr, 1, entered, nullptr);
    f.FollowUps(*street);
    EXPECT_EQ(f.Types(), (std::vector<int32_t>{ttGetData, ttGetData, ttHNrSearch, ttHNrSearch}));

    // A town hit never starts a house-number search of its own.
    auto town = Finished<StreetSearchTask>({Hit(5, 128)});
    town->SetModes(0, nullptr, 1, entered, nullptr);
    f.FollowUps(*town);
    ASSERT_EQ(f.Count(ttHNrSearch), 1u);
    EXPECT_EQ(f.list.back()->GetPriority(), -1);
}

// The first street of a crossing leads to searches of the second street in the town where the
// first was found, one per method switched on and street hit; the second street's own search
// leads to no further crossing.
TEST(CLocatingTaskFactory, OnlyTheFirstStreetOfACrossingSearchesTheSecond) {
    FactoryFixture f;
    f.preprocessor.SetIntersectionSeparators(Utf8String::FromUtf8(" / \xC2\xA4"));
    f.settings.PenaltyBinaryIntersectionStreetSearch = 1;
    f.settings.PenaltyFuzzyIntersectionStreetSearch = 1;
    f.settings.PenaltyPhoneticIntersectionStreetSearch = 1;
    f.settings.IntersectionsEnable = true;
    f.settings.PenaltyStreetHNrCombinationStreet1AddOn = 0;
    f.settings.PenaltyStreetHNrCombinationStreet2AddOn = 0;
    f.Address("Berlin", "", "Hauptstrasse / Friedrichstrasse", "");
    ASSERT_TRUE(f.settings.StreetHoldsIntersection);
    StreetInputField* first = f.input.StreetFields.Find(4);
    StreetInputField* second = f.input.StreetFields.Find(8);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    IndexHit city = Hit(3, 4);
    // Only the search methods switched on search the second street.
    const struct {
        int32_t kind;
        StreetInputField* field;
        uint8_t methods;
        size_t crossings;
    } cases[] = {{4, first, 7, 6}, {8, second, 7, 0}, {4, first, 1, 2}, {4, first, 6, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", methods " << int{c.methods});
        f.settings.SearchMethods = c.methods;
        auto street = Finished<StreetSearchTask>({Hit(9, 32), Hit(11, 32)});
        street->SetModes(0, nullptr, c.kind, c.field, nullptr);
        street->Result().City = &city;
        f.FollowUps(*street);
        EXPECT_EQ(f.Count(ttCrossingStreetSearch), c.crossings);
        for (const auto& task : f.list) {
            if (task->GetTaskType() == ttCrossingStreetSearch) {
                // Searched under the town, not under the first street's hit.
                EXPECT_EQ(static_cast<LevelSearchTask&>(*task).GetHandle(), 3);
            }
        }
    }
}

// A street the union of the street words found, without a house-number field: every number
// among the words is looked for; a street found otherwise looks for the field alone.
TEST(CLocatingTaskFactory, AUnionStreetLooksForEveryNumberAmongTheWords) {
    FactoryFixture f;
    f.Address("Berlin", "", "Hauptstrasse", "");
    for (const char* text : {"12", "14"}) {
        CHouseNumberField number;
        number.SetFromText(Utf8String(text));
        f.input.HouseNumberInputs.push_back(number);
    }
    StreetInputField* entered = f.input.StreetFields.Find(1);
    ASSERT_NE(entered, nullptr);
    auto street = Finished<StreetSearchTask>({Hit(9, 32), Hit(11, 32)});
    street->SetModes(0, nullptr, 1, entered, nullptr);
    f.FollowUps(*street);
    EXPECT_EQ(f.Count(ttHNrSearch), 0u) << "no number in the field";

    street->Result().StreetByUnion = true;
    f.FollowUps(*street);
    EXPECT_EQ(f.Count(ttHNrSearch), 4u) << "two numbers for each of two streets";
}

TEST(CLocatingTaskFactory, RegionFollowUpsWithAndWithoutStateCheck) {
    FactoryFixture f;
    f.settings.SearchMethods = 1;
    f.Address("Berlin", "10115", "", "");
    auto region = Finished<RegionSearchTask>({Hit(1, 2), Hit(2, 2)});
    f.FollowUps(*region);
    const std::vector<int32_t> unchecked = f.Types();
    EXPECT_EQ(f.Count(ttCitySearch), 2u);
    EXPECT_EQ(f.Count(ttGlobalPostcodeSearch), 2u * (1 + f.input.PostcodeAlternatives.size()));

    auto state = Finished<CheckStateTask>({Hit(1, 2), Hit(2, 2)});
    f.FollowUps(*state);
    EXPECT_EQ(f.Types(), unchecked) << "check state off: the state check's follow-ups";

    // Checked without a state: the same tasks at the extra penalty.
    f.settings.RegionCheckState = true;
    f.FollowUps(*region);
    ASSERT_EQ(f.Types(), unchecked);
    EXPECT_GE(f.list.front()->GetPriority(), 500000000);

    // A region search that found nothing has no follow-ups, with or without the state check.
    auto nothing = Finished<RegionSearchTask>({});
    for (const bool checked : {false, true}) {
        f.settings.RegionCheckState = checked;
        f.FollowUps(*nothing);
        EXPECT_TRUE(f.list.empty()) << (checked ? "checked" : "unchecked");
    }

    // A switched-off step makes none of its tasks.
    f.settings.RegionCheckState = false;
    f.settings.PenaltyBinaryCitySearch = -1;
    f.FollowUps(*region);
    EXPECT_EQ(f.Count(ttCitySearch), 0u);
}

// Single-line input with a word that can only be a state: each distinct region hit gets one
// state check for it, and no follow-ups are made at the penalty of an input without state.
// With the state word also a possible town, the input may be without state as well.
TEST(CLocatingTaskFactory, AStateOnlyWordChecksEachRegionOnce) {
    for (const bool alsoTown : {false, true}) {
        SCOPED_TRACE(alsoTown);
        FactoryFixture f;
        f.settings.SearchMethods = 1;
        f.settings.SingleFieldInput = true;
        f.settings.RegionCheckState = true;
        f.Address("Berlin", "", "", "");
        auto region = Finished<RegionSearchTask>({Hit(1, 2), Hit(2, 2)});
        const AddressFieldSet state = AddressFieldSet::State();
        region->Words().SplitIfNotEmpty(Utf8String("bayern"),
                                        alsoTown ? AddressFieldSet(static_cast<uint16_t>(
                                                       state.Bits() | AddressFieldSet::T().Bits()))
                                                 : state);
        region->Words().SplitIfNotEmpty(Utf8String("berlin"), AddressFieldSet::T());
        EXPECT_EQ(f.FollowUps(*region), 0);
        EXPECT_EQ(f.Count(ttCheckState), 2u);
        size_t withoutState = 0;
        for (const auto& task : f.list) {
            withoutState += task->GetPriority() >= 500000000 ? 1 : 0;
        }
        if (alsoTown) {
            EXPECT_GT(withoutState, 0u);
        } else {
            EXPECT_EQ(withoutState, 0u);
            EXPECT_EQ(f.list.size(), 2u);
        }
    }
}

// Structured input with a state: each distinct region hit gets one check of the typed
// state, and nothing is started at the penalty of an input without state.
TEST(CLocatingTaskFactory, ATypedStateIsCheckedOncePerRegion) {
    FactoryFixture f;
    f.settings.SearchMethods = 1;
    f.settings.RegionCheckState = true;
    f.Address("Berlin", "10115", "", "", "Bayern");
    auto region = Finished<RegionSearchTask>({Hit(1, 2), Hit(2, 2), Hit(0, 2)});
    EXPECT_EQ(f.FollowUps(*region), 0);
    EXPECT_EQ(f.Types(), (std::vector<int32_t>{ttCheckState, ttCheckState}));
    for (const auto& task : f.list) {
        EXPECT_LT(task->GetPriority(), 500000000);
    }
}

// Single-line input: every region hit first has the input words counted, one frequency task
// per hit that runs ahead of the region's other follow-ups; structured input makes none.
TEST(CLocatingTaskFactory, SingleLineRegionHitsCountTheWordsFirst) {
    for (const bool singleField : {false, true}) {
        FactoryFixture f;
        f.settings.SearchMethods = 1;
        f.settings.SingleFieldInput = singleField;
        f.Address("Berlin", "10115", "", "");
        auto region = Finished<RegionSearchTask>({Hit(1, 2), Hit(2, 2)});
        f.FollowUps(*region);
        ASSERT_GT(f.list.size(), 2u);
        EXPECT_EQ(f.Count(ttDetermineMultiwordFrequency), singleField ? 2u : 0u);
        if (!singleField) {
            continue;
        }
        for (size_t i = 0; i < f.list.size(); ++i) {
            EXPECT_EQ(f.list[i]->GetTaskType() == ttDetermineMultiwordFrequency, i < 2) << i;
            if (i >= 2) {
                EXPECT_LT(f.list[0]->GetPriority(), f.list[i]->GetPriority()) << i;
            }
        }
    }
}

// A region task whose time is up still has its words counted (that loop does not watch the
// time), but starts none of the searches of the loops that do.
TEST(CLocatingTaskFactory, ATimedOutRegionTaskMakesOnlyTheFollowUpsThatDoNotWatchTheTime) {
    FactoryFixture f;
    f.settings.SearchMethods = 7;
    f.settings.SingleFieldInput = true;
    f.Address("Berlin", "10115", "Hauptstrasse", "");
    SearchTimer timer;
    timer.SetCityTimeout(0);
    timer.SetStreetTimeout(0);
    timer.Start();
    auto region = Finished<RegionSearchTask>({Hit(1, 2), Hit(2, 2)});
    region->SetTimer(&timer);
    ASSERT_TRUE(region->IsTimedOut());
    EXPECT_EQ(f.FollowUps(*region), 0);
    EXPECT_EQ(f.Types(),
              (std::vector<int32_t>{ttDetermineMultiwordFrequency, ttDetermineMultiwordFrequency}));
}

TEST(CLocatingTaskFactory, GlobalHitsFindTheirCityFirst) {
    FactoryFixture f;
    auto global = Finished<GlobalPostcodeSearchTask>({Hit(4, 16), Hit(0, 16)});
    f.FollowUps(*global);
    ASSERT_EQ(f.Types(), std::vector<int32_t>{ttGetCityHandle});
    EXPECT_EQ(static_cast<GetCityHandleTask&>(*f.list[0]).SourceTaskType(), ttGlobalPostcodeSearch);
    EXPECT_EQ(f.list[0]->GetPriority(), 20) << "no penalty, no bonus";
}

// A city handle task refuses any source but the global postcode and town-part searches, so one
// without an accepted source still gets its street searches, then the step reports the type.
TEST(CLocatingTaskFactory, ACityHandleOfAnotherSourceTypeIsRefusedAfterItsStreetSearches) {
    LogCapture log;
    FactoryFixture f;
    f.Address("Berlin", "", "Hauptstraße", "");
    f.settings.SearchMethods = 1;
    auto handle = Finished<GetCityHandleTask>({Hit(3, 4)});
    EXPECT_EQ(handle->SetSource(3, 5), -4502);
    EXPECT_EQ(f.FollowUps(*handle), -4502);
    EXPECT_GE(f.Count(ttStreetSearch), 1u);
    EXPECT_EQ(f.Count(ttGetData), 0u);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("tasktype 0 not allowed as input for GetCityHandleTask"));
    }
}

// A rating asks whether the result list entry of its candidate would be pruned on arrival; the
// entry a factory without the queue makes of it, pushed into that queue, never comes up exactly
// then, whether a result taken set the bounds or a result still waiting fixes how high they can
// end up. A factory bound to the queue does not make such an entry, but counts its id.
TEST(CLocatingTaskFactory, ARatingsEntryIsPrunedOnArrivalExactlyWhenTheQueueSaysSo) {
    int32_t pruned = 0;
    int32_t kept = 0;
    for (const bool waiting : {false, true}) {
        for (const int32_t priority : {990, 1000, 1004}) {
            for (const int32_t penalty : {0, 1, 2, 3, 8}) {
                SCOPED_TRACE(std::to_string(waiting) + ": " + std::to_string(priority) + " + " +
                             std::to_string(penalty));
                FactoryFixture bound;
                FactoryFixture unbound;
                PrioQueue queue;
                bound.factory.Bind(&bound.input, &bound.settings, &bound.results, nullptr, &queue);
                // A street result in the bracket of 1020, taken (both bounds there) or waiting.
                auto first = std::make_unique<AddToResultListTask>(false);
                first->SetPriority(1015);
                first->SetTaskId(0);
                queue.Push(std::move(first));
                if (!waiting) {
                    ASSERT_NE(queue.TakeNext(), nullptr);
                }
                RateResultTask rating(false);
                rating.SetPriority(priority);
                rating.SetDynamicPenalty(penalty);
                rating.Hits().Hits().Insert(IndexHit());
                const bool expected = bound.factory.EntryPrunedOnArrival(rating);
                ASSERT_EQ(bound.FollowUps(rating), 0);
                EXPECT_EQ(bound.list.empty(), expected);
                EXPECT_EQ(bound.factory.NextTaskId(), 1) << "the entry's id, made or not";
                ASSERT_EQ(unbound.FollowUps(rating), 0);
                ASSERT_EQ(unbound.Types(), std::vector<int32_t>{ttAddToResultList});
                unbound.list.front()->SetTaskId(1);
                queue.Push(std::move(unbound.list.front()));
                bool cameUp = false;
                while (auto next = queue.TakeNext()) {
                    cameUp = cameUp || next->TaskId() == 1;
                }
                EXPECT_EQ(!cameUp, expected);
                (expected ? pruned : kept) += 1;
            }
        }
    }
    EXPECT_GT(pruned, 0);
    EXPECT_GT(kept, 0);
    // Without the queue nothing is called pruned.
    FactoryFixture unbound;
    RateResultTask rating(false);
    rating.SetPriority(5000);
    EXPECT_FALSE(unbound.factory.EntryPrunedOnArrival(rating));
}

TEST(CLocatingTaskFactory, ResetStartsTheIdsAgainAndFreesTheHits) {
    FactoryFixture f;
    auto task = Finished<HNrSearchTask>({Hit(7, 64), Hit(8, 64)});
    f.FollowUps(*task);
    EXPECT_EQ(f.factory.NextTaskId(), 2);
    EXPECT_EQ(f.factory.StoredHits(), 2u);
    f.list.clear();
    f.factory.Reset();
    EXPECT_EQ(f.factory.NextTaskId(), 0);
    EXPECT_EQ(f.factory.StoredHits(), 0u);
}

TEST(MergePostcodeWords, JoinsTheNumbersAndDropsThePostcodeRoleElsewhere) {
    WordList words;
    const auto add = [&](const char* text, uint16_t bits) {
        WordRecord word;
        word.text = Utf8String(text);
        word.fields = AddressFieldSet(bits);
        word.numeric = text[0] >= '0' && text[0] <= '9';
        words.Append(word);
    };
    add("wuppertal", 4 | 8);
    add("42", 4 | 32);
    add("103", 4 | 32);
    EXPECT_EQ(MergePostcodeWords(words), 1);
    ASSERT_EQ(words.Count(), 2);
    EXPECT_EQ(words[0].fields.Bits(), 8) << "the town name loses the postcode role";
    EXPECT_EQ(std::string(words[1].text.CStr()), "42 103");
    EXPECT_EQ(words[1].fields.Bits(), 4);
    EXPECT_TRUE(words[1].numeric);

    WordList none;
    WordRecord town;
    town.text = Utf8String("berlin");
    town.fields = AddressFieldSet(4 | 8);
    none.Append(town);
    EXPECT_EQ(MergePostcodeWords(none), 1) << "no word qualifies: the end";
    EXPECT_TRUE(IsShortOrHasDigit(Utf8String("ab")));
    EXPECT_TRUE(IsShortOrHasDigit(Utf8String("d-1")));
    EXPECT_FALSE(IsShortOrHasDigit(Utf8String("abc")));
}

TEST(CLocatingTaskFactory, RegionHitsStartTownLevelSearchesAlsoInUnionMode) {
    FactoryFixture f;
    f.settings.SearchMethods = 1;
    f.Address("Berlin", "10115", "", "");
    auto region = Finished<RegionSearchTask>({Hit(1, 2), Hit(2, 2)});
    f.FollowUps(*region);
    EXPECT_EQ(f.Count(ttMultifieldTownLevelSearch), 0u) << "their penalties are switched off";

    f.settings.PenaltyBinarySearch = 1;
    f.FollowUps(*region);
    // The typed postcode and its 11 alternatives (4 cut, 7 padded forms), for each hit.
    EXPECT_EQ(f.Count(ttMultifieldTownLevelSearch), 2u * 12u);
    f.settings.PenaltyUnionSearch = 1;
    f.settings.PenaltyPostcodeOnlySearch = 1;
    f.FollowUps(*region);
    EXPECT_EQ(f.Count(ttMultifieldTownLevelSearch), 8u * 12u)
        << "town and postcode only, each twice";
}

// Every postcode alternative of the input (here the typed "1467" with the zeros it may have
// lost, 5 penalty points and one more per zero) gets the town-level searches of the postcode,
// with and without the town, at the alternative's penalty on top; in a single-line input the
// postcode among the task's words, with its typed form, gets the postcode-only search.
TEST(CLocatingTaskFactory, PostcodeAlternativesGetTheirOwnTownLevelSearches) {
    const auto postcodes = [](const FactoryFixture& f) {
        std::vector<std::pair<std::string, int32_t>> found;
        for (const auto& created : f.list) {
            if (auto* town = dynamic_cast<MultifieldTownLevelSearchTask*>(created.get())) {
                found.emplace_back(std::string(town->GetInputText().CStr()), town->GetPriority());
            }
        }
        return found;
    };
    using Found = std::vector<std::pair<std::string, int32_t>>;
    {
        FactoryFixture f;
        f.settings.SearchMethods = 1;
        f.settings.PenaltyBinarySearch = 1;
        f.settings.PenaltyPostcodeOnlySearch = 2;
        f.settings.PenaltyPostcodeAddMissing0Base = 5;
        f.settings.PenaltyGlobalPostcodeAddMissing0Base = 5;
        f.settings.PenaltyPostcodeAddMissing0Increment = 1;
        f.settings.PenaltyGlobalPostcodeAddMissing0Increment = 1;
        f.settings.PenaltyPostcodeCuttingBase = -1;
        f.settings.PenaltyGlobalPostcodeCuttingBase = -1;
        f.Address("", "1467", "", "");
        auto region = Finished<RegionSearchTask>({Hit(1, 2)});
        f.FollowUps(*region);
        const Found found = postcodes(f);
        ASSERT_EQ(found.size(), 2u + 2u * 8u) << "the typed form and 8 padded forms";
        // Priority 20 is already a bracket: + 10 x the penalty.
        EXPECT_EQ(found[0], (std::pair<std::string, int32_t>{"1467", 30}));
        EXPECT_EQ(found[1], (std::pair<std::string, int32_t>{"1467", 40}));
        EXPECT_EQ(found[2], (std::pair<std::string, int32_t>{"01467", 80}));
        EXPECT_EQ(found[3], (std::pair<std::string, int32_t>{"01467", 90}));
        EXPECT_EQ(found[4], (std::pair<std::string, int32_t>{"001467", 90}));
        EXPECT_EQ(found.back(), (std::pair<std::string, int32_t>{"000000001467", 160}));
    }
    {
        FactoryFixture f;
        f.settings.SearchMethods = 1;
        f.settings.SingleFieldInput = true;
        f.settings.PenaltyBinarySearch = 1;
        f.settings.PenaltyUnionSearch = 0;
        f.settings.PenaltyGlobalPostcodeAddMissing0Base = 5;
        f.settings.PenaltyGlobalPostcodeAddMissing0Increment = 1;
        f.settings.PenaltyGlobalPostcodeCuttingBase = -1;
        AddressInputObject address;
        address.SetString("Address", Utf8String("1467"));
        f.input.TransferInput(inputmode::kSingleLine, address, f.preprocessor,
                              InputTransferOptions());
        ASSERT_EQ(f.input.Words.Count(), 1);
        auto region = Finished<RegionSearchTask>({Hit(1, 2)});
        region->Words() = f.input.Words;
        f.FollowUps(*region);
        const Found found = postcodes(f);
        Found padded;
        for (const auto& entry : found) {
            if (!entry.first.empty()) {
                padded.push_back(entry);
            }
        }
        ASSERT_EQ(padded.size(), 9u) << "the typed form and 8 padded forms, union mode only";
        EXPECT_EQ(padded[0], (std::pair<std::string, int32_t>{"1467", 80}));
        EXPECT_EQ(padded[1], (std::pair<std::string, int32_t>{"01467", 80}));
        EXPECT_EQ(padded[2], (std::pair<std::string, int32_t>{"001467", 90}));
    }
}

// The towns of a multi-field town-level search on the sample map: Berlin's entries (1 to 3)
// list their streets under City record 1, Potsdam's (4 and 5) under record 2.
TEST(CLocatingTaskFactory, TownHitsBecomeResultsAndStreetSearchesPerStreetParent) {
    SampleDatabases& map = SharedSampleDatabases();
    const struct {
        int32_t unionPenalty;
        bool singleField;
        std::vector<int32_t> handles; // of the street searches, in creation order
    } cases[] = {{1, false, {1, 2, 1, 2}}, {-1, false, {1, 2}}, {1, true, {}}};
    for (const auto& c : cases) {
        FactoryFixture f;
        f.Address("Berlin", "", "Hauptstraße", "");
        f.settings.SearchMethods = 1;
        f.settings.PenaltyStreetUnionSearch = c.unionPenalty;
        f.settings.SingleFieldInput = c.singleField;
        auto task = Finished<MultifieldTownLevelSearchTask>(
            {Hit(5, kTownField), Hit(1, kTownField), Hit(2, kTownField)});
        task->SetDatabase(&map.list.EntryDatabase(0));
        EXPECT_EQ(f.FollowUps(*task), 0);
        EXPECT_EQ(f.Count(ttGetData), 3u) << "each town a result";
        std::vector<int32_t> handles;
        std::vector<bool> intersection;
        for (const auto& created : f.list) {
            if (const auto* street = dynamic_cast<TownStreetSearchTask*>(created.get())) {
                handles.push_back(street->GetHandle());
                intersection.push_back(street->IntersectionMode());
                EXPECT_FALSE(street->Result().Entries.empty());
            }
        }
        EXPECT_EQ(handles, c.handles) << c.unionPenalty << c.singleField;
        if (handles.size() == 4) {
            EXPECT_EQ(intersection, (std::vector<bool>{true, true, false, false}));
        }
    }
}

// The sample map with Potsdam written without a postcode: its town record lists nothing
// below it.
struct TownWithoutPostcodeMap {
    TempTree tree;
    std::vector<addressindex::IndexedName> names;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabase database{&manager};

    TownWithoutPostcodeMap() {
        std::string sketch = mapfixture::SampleMapSketch();
        const std::string postcode = " postcodes=14467";
        sketch.erase(sketch.find(postcode), postcode.size());
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        names = addressindex::BuildAddressIndex(tree.Root(), "deu", manager,
                                                addressindex::RelationFilesOf(manager));
        EXPECT_EQ(database.SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString(u"deu")),
                  0);
        EXPECT_EQ(database.Open(0), 0);
    }
    ~TownWithoutPostcodeMap() { database.Close(); }
    TownWithoutPostcodeMap(const TownWithoutPostcodeMap&) = delete;
    TownWithoutPostcodeMap& operator=(const TownWithoutPostcodeMap&) = delete;

    const addressindex::IndexedName& Name(const char* relation, const char* mapName) const {
        for (const addressindex::IndexedName& name : names) {
            if (name.relation == relation && name.mapName == mapName) {
                return name;
            }
        }
        throw std::runtime_error(std::string("not indexed: ") + mapName);
    }
};

// The street searches of a town-level search: one per street parent of what each town lists
// below it, so a town without postcode or district starts none of its own; the towns of the
// typed postcode itself are searched with that postcode as their only entry.
TEST(CLocatingTaskFactory, TownStreetSearchesGoBelowTheTownsAndToTheTypedPostcode) {
    TownWithoutPostcodeMap map;
    const uint32_t berlin = map.Name("Region.Town.SN", "Berlin").handleId;
    const uint32_t potsdam = map.Name("Region.Town.SN", "Potsdam").handleId;
    const int32_t country = static_cast<int32_t>(map.Name("Region.Town.SN", "Berlin").parent);
    const int32_t berlinStreets = map.database.Town().GetExtraValue(berlin);
    const struct {
        const char* postcode;
        std::vector<uint32_t> towns;
        std::vector<int32_t> handles; // of the street searches of the street field
        bool typedEntry;              // Berlin's search has the typed postcode as its entry
    } cases[] = {
        {"", {potsdam}, {}, false},
        {"", {potsdam, berlin}, {berlinStreets}, false},
        {"10115", {potsdam}, {berlinStreets}, true},
        {"99999", {potsdam}, {}, false},
    };
    for (const auto& c : cases) {
        FactoryFixture f;
        f.Address("", "", "Hauptstraße", "");
        f.settings.SearchMethods = 1;
        f.settings.PenaltyStreetUnionSearch = -1;
        std::vector<IndexHit> hits;
        for (const uint32_t town : c.towns) {
            hits.push_back(Hit(town, kTownField));
        }
        auto task = Finished<MultifieldTownLevelSearchTask>(hits);
        task->SetDatabase(&map.database);
        task->SetHandle(country);
        task->PostcodeSearch().SetInputText(Utf8String(c.postcode));
        EXPECT_EQ(f.FollowUps(*task), 0);
        std::vector<int32_t> handles;
        for (const auto& created : f.list) {
            if (const auto* street = dynamic_cast<TownStreetSearchTask*>(created.get())) {
                handles.push_back(street->GetHandle());
                const std::vector<TemporaryEntry>& entries = street->Result().Entries;
                ASSERT_EQ(entries.size(), 1u) << c.postcode;
                EXPECT_EQ(entries.front().Postcode == Utf8String("10115") &&
                              entries.front().Names.IsEmpty(),
                          c.typedEntry)
                    << c.postcode;
            }
        }
        EXPECT_EQ(handles, c.handles) << c.postcode << " " << c.towns.size();
    }
}

// A split town pair whose part is nothing but affixes costs the single-affix penalty, checked
// in the languages of the town's postcode entries; an unsplit pair or a part with a name word
// costs nothing.
TEST(SingleAffixPenalty, APartOfAffixesOnlyCostsExtraWhenThePairIsSplit) {
    TempTree tree;
    const std::vector<addressindex::IndexedName> names =
        addressindex::BuildSampleMapWithAddressIndex(tree.Root());
    uint32_t berlin = 0;
    for (const addressindex::IndexedName& name : names) {
        if (name.relation == "City.City2.SN" && name.mapName == "Berlin") {
            berlin = name.parent;
        }
    }
    ASSERT_NE(berlin, 0u);
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabase database{&manager};
    ASSERT_EQ(database.SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString(u"deu")), 0);
    ASSERT_EQ(database.Open(0), 0);
    FakeTerm affix;
    affix.id = 1;
    affix.text = "nord";
    affix.position = 3;
    affix.weight = 40;
    Database dictionaries({affix}, {});
    CPreprocessor preprocessor;
    preprocessor.SetDictionaryDb(&dictionaries.db);
    IndexHitSet hits;
    IndexHit hit;
    hit.HandleId = berlin;
    hits.Insert(hit);
    IndexDatabase* relation = database.FindIndex("City.City2.SN");
    const auto penalty = [&](const char* part, int32_t kind) {
        CAddressStringField field;
        field.Set(part, "", 57);
        EXPECT_EQ(field.Preprocess(&preprocessor, 0x63), 0);
        return SingleAffixPenalty(field, kind, relation, preprocessor, hits, 7);
    };
    EXPECT_EQ(penalty("Nord", 2), 7);
    EXPECT_EQ(penalty("Nord", 3), 7);
    EXPECT_EQ(penalty("Nord", 1), 0) << "not split";
    EXPECT_EQ(penalty("Mitte", 2), 0) << "a name word";
    IndexHitSet none;
    EXPECT_EQ(SingleAffixPenalty(CAddressStringField(), 2, relation, preprocessor, none, 7), 0);
    database.Close();
}

// The result of a chain that searched one of the town input's variants refers to that variant,
// so that the filters after the rating judge it against the town words it was found by.
TEST(CLocatingTaskFactory, AResultRefersToTheTownVariantItsChainSearched) {
    FactoryFixture f;
    f.settings.SwapAndSplitMode = 3; // swap and split
    f.Address("Berlin Wedding", "", "", "");
    ASSERT_GE(f.input.TownVariants.size(), 2u);
    for (size_t position = 0; position < f.input.TownVariants.size(); ++position) {
        const TownInputVariant* variant = f.input.TownVariants[position].get();
        GetDataTask data(false);
        data.SetSettings(&f.settings);
        data.SetModes(variant->SwapAndSplitMode, variant, 1, nullptr, nullptr);
        data.SetDynamicPenalty(0);
        data.Hits().Hits().Insert(IndexHit());
        f.list.clear();
        f.FollowUps(data);
        ASSERT_EQ(f.Types(), std::vector<int32_t>{ttRateResult});
        auto& rating = static_cast<RateResultTask&>(*f.list[0]);
        ASSERT_NE(rating.Address(), nullptr);
        EXPECT_EQ(rating.Address()->InputVariantPosition, static_cast<int32_t>(position));
    }
    // A chain without a variant searched the input's own town fields.
    GetDataTask data(false);
    data.SetSettings(&f.settings);
    data.SetDynamicPenalty(0);
    data.Hits().Hits().Insert(IndexHit());
    f.list.clear();
    f.FollowUps(data);
    ASSERT_EQ(f.list.size(), 1u);
    EXPECT_EQ(static_cast<RateResultTask&>(*f.list[0]).Address()->InputVariantPosition, -1);
}

// The result of a chain that started from a postcode alternative refers to that alternative,
// so that its postcode is compared with the form it was found by.
TEST(CLocatingTaskFactory, AResultRefersToThePostcodeAlternativeItWasFoundBy) {
    FactoryFixture f;
    f.Address("Berlin", "10118", "", "");
    ASSERT_GE(f.input.PostcodeAlternatives.size(), 2u);
    const auto positionOf = [&](CAddressField* townInput) {
        GetDataTask data(false);
        data.SetSettings(&f.settings);
        data.SetModes(CSearchTask::kNoSwapAndSplitMode, nullptr, 1, nullptr, townInput);
        data.SetDynamicPenalty(0);
        data.Hits().Hits().Insert(IndexHit());
        f.list.clear();
        f.FollowUps(data);
        EXPECT_EQ(f.Types(), std::vector<int32_t>{ttRateResult});
        const auto* rating = f.list.empty() ? nullptr : static_cast<RateResultTask*>(&*f.list[0]);
        return rating != nullptr && rating->Address() != nullptr
                   ? rating->Address()->PostcodeAlternativePosition
                   : -2;
    };
    for (size_t position = 0; position < f.input.PostcodeAlternatives.size(); ++position) {
        EXPECT_EQ(positionOf(&f.input.PostcodeAlternatives[position]->Postcode),
                  static_cast<int32_t>(position));
    }
    // A chain of the input's own postcode, or of none, refers to no alternative.
    EXPECT_EQ(positionOf(&f.input.Postcode), -1);
    EXPECT_EQ(positionOf(nullptr), -1);
}
