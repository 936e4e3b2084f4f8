/*
 * Runs the search tasks for single address levels, such as towns, streets, postcodes and house
 * numbers, mostly against a sample index. A task is given a database, a field with the text and
 * the handle to search under; executing it fills its hit set and returns 0 or a negative code. The
 * tests check that code together with what is left in the hit set, since some failures clear it
 * and others do not. The query built from a field, the thinning of hits and the hand-over to a
 * task factory are checked without executing a search.
 */
#include "kernel/locating/search/LevelSearchTasks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/search/RegionSearchTask.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/SampleIndexSupport.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/IndexedMapSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"

// Like its siblings below, this operation creates no tasks. It notes a name and the task, and
// returns what Note gives back. The names must match the strings expected in the last test.
int32_t RecordingFactory::CreateCityFollowUps(CitySearchTask& task) {
    return Note("City", &task);
}
int32_t RecordingFactory::CreateCityCrossingStreetFollowUps(CrossingStreetSearchTask& task) {
    return Note("CityCrossingStreet", &task);
}
int32_t RecordingFactory::CreateTasks(IndexSearchTask& task) {
    return Note("CreateTasks", &task);
}
int32_t RecordingFactory::CreateStreetFollowUps(IndexSearchTask& task) {
    return Note("Street", &task);
}
int32_t RecordingFactory::CreateGlobalFollowUps(IndexSearchTask& task) {
    return Note("Global", &task);
}
int32_t RecordingFactory::CreateStateFollowUps(CheckStateTask& task) {
    return Note("State", &task);
}
int32_t RecordingFactory::VisitRegionSearch(RegionSearchTask& task) {
    return Note("Region", &task);
}

namespace {

SampleIndex& Sample() {
    return SharedSampleIndex();
}

SampleIndex& SampleWithoutMultiWord() {
    // Built on the first call and kept for later ones. The argument false leaves out the
    // multi-word data, which the test using this sample confirms before it relies on it.
    static SampleIndex sample(false);
    return sample;
}

// A set holds a handle once even when several hits carry it, so the tests compare which entries
// were found and not how many hits there were.
std::set<uint32_t> Handles(const IndexHitSet& hits) {
    std::set<uint32_t> handles;
    for (const IndexHit& hit : hits) {
        handles.insert(hit.HandleId);
    }
    return handles;
}

// A city search under the region with the most towns for the given text.
struct CityRun {
    // The task is handed the addresses of the field and the settings beside it, so all three have
    // to live together and a run should not be copied.
    CAddressCityField field;
    CitySearchTask task;
    CSearchSettings settings;

    CityRun(const std::string& text, int32_t searchType, bool fallback) {
        field.Set(Utf8String::FromUtf8(text.c_str()), Utf8String(), 48);
        task.SetDatabase(Sample().database.get());
        task.SetSettings(&settings);
        // The region's handle limits the search to the towns below it, and the fallback flag
        // decides whether they are all listed when the text finds nothing.
        task.SetSearchInput(static_cast<int32_t>(Sample().Region()), &field, fallback, 0, nullptr,
                            1, nullptr, nullptr);
        task.SetSearchType(searchType);
    }
};

// A level search of the common form over the city index, to see the count before the search.
constexpr LevelSearchKind kCommonCity{ttPostcodeSearch, true,    false,   "Region.City.SN",
                                      nullptr,          nullptr, nullptr, lcTaskPostcodeSearch};

// Built straight from a kind description, this search takes the common form where CitySearchTask
// takes the name form. The two differ in when they clear their hits, which the time limit test
// relies on.
class CommonCitySearch : public LevelSearchTask {
public:
    CommonCitySearch() : LevelSearchTask(kCommonCity) {}
    int32_t Accept(CTaskFactory& factory) override { return factory.CreateTasks(*this); }
};

} // namespace

TEST(LevelSearchTask, FindsATownByItsNameUnderItsRegion) {
    const auto& town = Sample().ATown();
    CityRun run(town.mapName, searchtype::kBinary, false);
    ASSERT_EQ(run.task.Execute(), 0);
    EXPECT_EQ(Handles(run.task.Hits().Hits()).count(town.handleId), 1u) << town.mapName;
    EXPECT_EQ(run.task.GetHits()->GetCount(), static_cast<int32_t>(run.task.Hits().Hits().Size()));
}

TEST(LevelSearchTask, TheFallbackListsEveryEntryUnderTheHandle) {
    const std::set<uint32_t>& all = Sample().towns.at(Sample().Region());
    // With an empty region, a search that lists everything and one that finds nothing would look
    // the same, and the cases below would prove nothing.
    ASSERT_FALSE(all.empty());
    struct Case {
        const char* text;
        int32_t searchType;
        bool fallback;
        bool listsAll;
    };
    // With a binary search an empty text and an unknown one behave alike: the fallback flag alone
    // decides between all towns and none. Listing everything as the search type needs no fallback.
    const Case cases[] = {
        {"", searchtype::kBinary, true, true},
        {"", searchtype::kPhonetic, true, true}, // listed from the standard index
        {"", searchtype::kBinary, false, false},
        {"qqqxxzz", searchtype::kBinary, true, true},
        {"qqqxxzz", searchtype::kBinary, false, false},
        {"qqqxxzz", searchtype::kListAll, false, true}, // the text is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.searchType));
        CityRun run(c.text, c.searchType, c.fallback);
        // Finding nothing is not an error, so the code is 0 in every case.
        EXPECT_EQ(run.task.Execute(), 0);
        if (c.listsAll) {
            EXPECT_EQ(Handles(run.task.Hits().Hits()), all);
        } else {
            EXPECT_TRUE(run.task.Hits().Hits().IsEmpty());
        }
    }
}

TEST(LevelSearchTask, AMultiWordSearchWithoutMultiWordDataFailsWithoutHits) {
    CAddressDatabase& database = *SampleWithoutMultiWord().database;
    ASSERT_EQ(database.SearchDataFlags()[6], 0) << "no multi-word data";
    CStreetField street;
    street.Set(Utf8String("haupt strasse"), Utf8String(), 48);
    StreetSearchTask task;
    task.SetDatabase(&database);
    // The fallback is switched on here, yet it does not rescue the search: missing multi-word data
    // gives an error and not a list of all streets.
    task.SetSearchInput(1, &street, true, 128, nullptr, 1, nullptr, nullptr);
    task.SetUseMultiwordIndex(true);
    // A hit is put in beforehand, so the empty set after the failure shows that the task cleared
    // it and not merely that it added nothing.
    task.Hits().Hits().Insert(IndexHit());
    EXPECT_EQ(task.Execute(), -4403);
    EXPECT_TRUE(task.Hits().Hits().IsEmpty());
    // The single-word street index is there.
    task.SetUseMultiwordIndex(false);
    EXPECT_EQ(task.Execute(), 0);
}

TEST(LevelSearchTask, ACountOfNoMatchEndsTheRunBeforeTheFallback) {
    CAddressCityField field;
    field.Set(Utf8String("qqqxxzz"), Utf8String(), 48);
    // The text matches nothing and the fallback is on in both rounds. Without the count the
    // fallback fills the hits; with it the run stops at the count of zero, so the hits are empty
    // exactly when count is true.
    for (bool count : {false, true}) {
        CommonCitySearch task;
        task.SetDatabase(Sample().database.get());
        task.SetSearchInput(static_cast<int32_t>(Sample().Region()), &field, true, 0, nullptr, 1,
                            nullptr, nullptr);
        task.SetCountBeforeSearch(count);
        EXPECT_EQ(task.Execute(), 0);
        EXPECT_EQ(task.Hits().Hits().IsEmpty(), count) << "count before search " << count;
    }
}

TEST(LevelSearchTask, AHouseNumberSearchRefusesAnotherFieldAndLeavesItsHits) {
    CStreetField street;
    // The text itself would do as a house number, so the refusal comes from the kind of field. The
    // same text in a house number field is accepted further down.
    street.Set(Utf8String("7"), Utf8String(), 48);
    HNrSearchTask task;
    task.SetDatabase(Sample().database.get());
    task.SetSearchInput(1, &street, false, 128, nullptr, 1, nullptr, nullptr);
    IndexHit kept;
    kept.HandleId = 3;
    task.Hits().Hits().Insert(kept);
    EXPECT_EQ(task.Execute(), -4022);
    // The field is refused before the hits are touched, unlike the missing multi-word data above,
    // which leaves the set empty.
    EXPECT_EQ(Handles(task.Hits().Hits()), std::set<uint32_t>{3});

    CHouseNumberField number;
    number.SetFromText(Utf8String("7"));
    task.SetSearchInput(1, &number, false, 128, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(task.Execute(), 0);
    EXPECT_EQ(task.Text(), Utf8String("7"));
}

TEST(LevelSearchTask, ATimedOutSearchReportsTheTimeLimit) {
    FakeSearchClock clock;
    SearchTimer timer;
    timer.SetCityTimeout(5);
    timer.Start();
    // The clock moves on by 10 against a limit of 5 before any search begins, so the time is
    // already up at the first look and the test need not wait.
    FakeSearchClock::Advance(10);
    CityRun run(Sample().ATown().mapName, searchtype::kBinary, true);
    run.task.SetTimer(&timer);
    // Both forms start with this one earlier hit and return the same code, so only what becomes of
    // the hit tells them apart.
    IndexHit earlier;
    earlier.HandleId = 3;
    run.task.Hits().Hits().Insert(earlier);
    EXPECT_EQ(run.task.Execute(), -4150);
    // The name form looks at the clock before it clears its hits, the common form after.
    EXPECT_EQ(Handles(run.task.Hits().Hits()), std::set<uint32_t>{3});

    CAddressCityField field;
    field.Set(Utf8String::FromUtf8(Sample().ATown().mapName.c_str()), Utf8String(), 48);
    CommonCitySearch common;
    common.SetDatabase(Sample().database.get());
    common.SetSearchInput(static_cast<int32_t>(Sample().Region()), &field, true, 0, nullptr, 1,
                          nullptr, nullptr);
    common.SetTimer(&timer);
    common.Hits().Hits().Insert(earlier);
    EXPECT_EQ(common.Execute(), -4150);
    EXPECT_TRUE(common.Hits().Hits().IsEmpty());
}

TEST(LevelSearchTask, BuildQueryTakesTheNormalisedTextAndTheScoreOfTheFieldKind) {
    CSearchSettings settings;
    // The two limits differ, so the number found in the query shows which was used: 70 for the
    // town and 90 for the postcode.
    settings.MinFieldScore = 70;
    settings.MinPostcodeScore = 90;
    settings.EnableNewFuzzy = true;
    CAddressCityField city;
    city.Set(Utf8String("  Bad-Homburg "), Utf8String(), 48);
    CitySearchTask task;
    task.SetDatabase(Sample().database.get());
    task.SetSettings(&settings);
    task.SetSearchInput(4, &city, false, 0, nullptr, 1, nullptr, nullptr);
    task.SetSearchType(searchtype::kFuzzy);
    IndexSearchQuery query;
    task.BuildQuery(query);
    // The outer blanks are gone, the hyphen has become a blank and the letters are lower case.
    EXPECT_EQ(query.GetText(), Utf8String("bad homburg"));
    EXPECT_EQ(query.GetSelector(), 4);
    // This 4 stands for the fuzzy search type. The 4 in the selector is the handle passed with the
    // search input, and the two are equal only by chance.
    EXPECT_EQ(query.GetSearchMode(), 4);
    EXPECT_EQ(query.GetFuzzyParameter(), 70);
    EXPECT_EQ(query.GetFuzzyVariant(), 1);

    CPostcodeField postcode;
    postcode.SetText(nullptr, Utf8String("10115"));
    PostcodeSearchTask postcodes;
    postcodes.SetSettings(&settings);
    postcodes.SetSearchInput(4, &postcode, false, 0, nullptr, 1, nullptr, nullptr);
    postcodes.BuildQuery(query);
    EXPECT_EQ(query.GetFuzzyParameter(), 90);
    EXPECT_FALSE(postcodes.AcceptsAsteriskPenalty());
    EXPECT_TRUE(task.AcceptsAsteriskPenalty());

    // A task without field or settings still writes the query. The object last held the postcode
    // and 90, so an empty text and 0 show that old values do not linger.
    PostcodeSearchTask bare;
    bare.BuildQuery(query);
    EXPECT_TRUE(query.GetText().IsEmpty());
    EXPECT_EQ(query.GetFuzzyParameter(), 0);
}

TEST(ThinLevelHits, KeepsTheExactHitsOfAGroupUnlessAllAreFullScoreInexact) {
    // Score and exactness are set separately, because a full score of 100 does not make a hit
    // exact. The language tells the hits of one handle apart.
    const auto hit = [](uint32_t handle, uint16_t language, int32_t score, uint8_t exact) {
        IndexHit h;
        h.HandleId = handle;
        h.FieldType = 128;
        h.Language = language;
        h.Match.Score = score;
        h.Match.Exact = exact;
        return h;
    };
    IndexHitSet hits;
    hits.Insert(hit(1, 1, 100, 1)); // handle 1: one exact, one full-score inexact
    hits.Insert(hit(1, 2, 100, 0));
    hits.Insert(hit(2, 1, 100, 0)); // handle 2: full-score inexact only
    hits.Insert(hit(2, 2, 100, 0));
    hits.Insert(hit(3, 1, 80, 0)); // handle 3: a lower score is kept beside an inexact one
    hits.Insert(hit(3, 2, 100, 0));
    ThinLevelHits(hits);
    // A multiset is used so that a hit kept twice would show up as a difference.
    std::multiset<std::pair<uint32_t, uint16_t>> kept;
    for (const IndexHit& h : hits) {
        kept.insert({h.HandleId, h.Language});
    }
    // Handle 1 keeps its exact hit and loses the other. Handle 2 has nothing but inexact hits at
    // 100, so both stay. Handle 3 also has one at 80, so it is not kept whole: the 80 stays and
    // the 100 goes.
    const std::multiset<std::pair<uint32_t, uint16_t>> expected = {{1, 1}, {2, 1}, {2, 2}, {3, 1}};
    EXPECT_EQ(kept, expected);
}

TEST(LevelSearchTask, AcceptCallsTheFollowUpOperationOfItsKind) {
    RecordingFactory factory;
    // The value only has to differ from a usual result such as 0. Getting -7 back from Accept
    // shows that the factory's answer is passed on unchanged.
    factory.answer = -7;
    std::vector<std::pair<std::unique_ptr<LevelSearchTask>, std::string>> tasks;
    tasks.emplace_back(std::make_unique<HNrSearchTask>(), "CreateTasks");
    tasks.emplace_back(std::make_unique<PostcodeSearchTask>(), "CreateTasks");
    tasks.emplace_back(std::make_unique<City2SearchTask>(), "CreateTasks");
    tasks.emplace_back(std::make_unique<CitySearchTask>(), "City");
    tasks.emplace_back(std::make_unique<StreetSearchTask>(), "Street");
    tasks.emplace_back(std::make_unique<CrossingStreetSearchTask>(), "CityCrossingStreet");
    tasks.emplace_back(std::make_unique<GlobalPostcodeSearchTask>(), "Global");
    tasks.emplace_back(std::make_unique<GlobalCity2SearchTask>(), "Global");
    for (auto& [task, expected] : tasks) {
        // The calls are cleared for each task, so the comparison below also catches a second
        // follow-up call and not just a wrong one.
        factory.calls.clear();
        EXPECT_EQ(task->Accept(factory), -7);
        ASSERT_EQ(factory.calls, std::vector<std::string>{expected}) << task->GetTaskType();
        EXPECT_EQ(factory.last, task.get());
    }
    // Types, levels and the statistics each kind keeps.
    const int32_t types[] = {1, 5, 8, 6, 7, 14, 3, 4};
    const bool town[] = {false, true, true, true, false, false, true, true};
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].first->GetTaskType(), types[i]);
        EXPECT_EQ(tasks[i].first->IsTownLevel(), town[i]) << types[i];
    }
}
