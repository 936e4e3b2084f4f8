/*
 * Checks how a region search finds countries and how a state check passes or rejects a candidate,
 * each set up by hand, executed and then judged by its hit set. The tests draw on three sources of
 * data: an index built from the sample map and shared between tests, a small region level written
 * to a temporary directory, and a list of names held in memory. The list replaces the record
 * lookup, so a test can see which code types were asked for and in what order. The searches take
 * their code type as an argument, while the state checks read it from the settings, which
 * therefore have to be filled in before Execute.
 */
#include "kernel/locating/search/RegionSearchTask.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/search/PrioQueue.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/IndexedMapSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"

namespace {

// The sample map with the address index the builder makes of it, opened.
struct RegionSample {
    // Declaration order matters here: the manager's path is made from the tree, and the database
    // holds the manager's address. Destruction runs in reverse, so the database goes first and the
    // directory last.
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabase database{&manager};

    RegionSample() {
        // The steps build on each other: the map files have to exist before the index is made from
        // them, and the index before the database is pointed at the directory and opened.
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
        database.SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString::FromUtf8("deu"));
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // failure is only recorded and the tests go on with a database that did not open.
        if (database.Open(0) != 0) {
            ADD_FAILURE() << "the sample index does not open";
        }
    }
};

RegionSample& Sample() {
    // Built on the first call and kept until the program ends, so the costly map and index are
    // made once. Tests share this object and have to leave it as they found it.
    static RegionSample sample;
    return sample;
}

WordList Words(const char* text, AddressFieldSet fields) {
    WordList words;
    words.SplitInto(Utf8String(text), fields);
    return words;
}

// A state check whose state records are a list of (code type, name) pairs; records the code
// types it was asked for.
class ListedStates : public CheckStateTask {
public:
    std::vector<std::pair<int32_t, std::string>> states;
    std::vector<int32_t> tried;

protected:
    bool MatchesStateName(int32_t codeType) override {
        // Recorded before the comparison, so that code types that miss show up in the list as
        // well.
        tried.push_back(codeType);
        for (const auto& [type, name] : states) {
            if (type == codeType && Utf8String(name.c_str()) == RegionInput()) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

// The queue hands out the smallest priority number first. The tasks go in as 1000000000,
// 999999999, 1 and come out in the opposite order.
TEST(RegionSearchTask, AnInputWithoutTextRunsOnlyWhenNothingLowerIsLeft) {
    CSearchSettings settings;
    PrioQueue queue;
    auto withoutText =
        CreateRegionSearchTask(&Sample().database, nullptr, &settings, Utf8String(), 3, WordList());
    EXPECT_EQ(withoutText->GetPriority(), 1000000000);
    EXPECT_EQ(withoutText->GetDynamicPenalty(), 0);
    EXPECT_EQ(withoutText->RegionType(), 3);
    auto country = CreateRegionSearchTask(&Sample().database, nullptr, &settings,
                                          Utf8String("deutschland"), 3, WordList());
    EXPECT_EQ(country->GetPriority(), 1);
    EXPECT_EQ(country->TaskId(), -1);
    queue.Push(std::move(withoutText));
    auto later = std::make_unique<ListedStates>();
    // One below the priority of the task without text, the closest value that still has to be
    // taken before it.
    later->SetPriority(999999999);
    queue.Push(std::move(later));
    queue.Push(std::move(country));
    EXPECT_EQ(queue.TakeNext()->GetPriority(), 1);
    EXPECT_EQ(queue.TakeNext()->GetPriority(), 999999999);
    auto last = queue.TakeNext();
    // Stops the test before a null task is dereferenced below.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetTaskType(), ttRegionSearch);
    EXPECT_EQ(last->GetPriority(), 1000000000);
}

TEST(RegionSearchTask, ARegionNotFoundLeavesAnEmptySetAndIsStillVisited) {
    CSearchSettings settings;
    auto task = CreateRegionSearchTask(&Sample().database, nullptr, &settings,
                                       Utf8String("qqqxxzz"), 3, WordList());
    // A hit left from before: the set can only be empty afterwards if Execute clears old hits, not
    // merely adds none.
    task->Hits().Hits().Insert(IndexHit());
    EXPECT_EQ(task->Execute(), 0);
    EXPECT_TRUE(task->Hits().Hits().IsEmpty());
    EXPECT_EQ(task->GetHits()->GetCount(), 0);
    RecordingFactory factory;
    EXPECT_EQ(task->Accept(factory), 0);
    EXPECT_EQ(factory.calls, std::vector<std::string>{"Region"});
    EXPECT_TRUE(task->IsTownLevel());
    EXPECT_TRUE(task->AcceptsAsteriskPenalty());

    // Without a database the search reports an error code, unlike a name that is not found, which
    // returns 0 with an empty set.
    RegionSearchTask unbound;
    EXPECT_EQ(unbound.Execute(), -4403) << "no database";
}

// The index files the country under the type the region search asks for and its states under
// the type the state check asks for, by name and, with an empty text, as the whole type.
TEST(RegionSearchTask, TheSampleCountryAndItsStatesAreFoundUnderTheirTypes) {
    CSearchSettings settings;
    // The country is found under each of its codes by the code type that names it: ISO2,
    // ISO3, vehicle code, dialling code, and its name under type 5 and the language's name.
    const struct {
        const char* text;
        int32_t codeType;
        size_t hits;
    } countries[] = {{"de", 1, 1},      {"deu", 2, 1},     {"d", 3, 1}, {"49", 4, 1},
                     {"germany", 5, 1}, {"germany", 0, 1}, {"", 3, 1},  {"de", 3, 0},
                     {"germany", 3, 0}, {"dk", 1, 0}};
    // The text has to fit the code type asked for: "de" hits under type 1 but misses under type 3,
    // where "d" is the code. The empty text under type 3 returns the one country filed there.
    for (const auto& c : countries) {
        auto task = CreateRegionSearchTask(&Sample().database, nullptr, &settings,
                                           Utf8String(c.text), c.codeType, WordList());
        ASSERT_EQ(task->Execute(), 0) << c.text;
        ASSERT_EQ(task->Hits().Hits().Size(), c.hits) << c.text << " type " << c.codeType;
        // Rows that expect no hit have an empty set, whose begin() must not be dereferenced.
        if (c.hits != 0) {
            EXPECT_EQ(task->Hits().Hits().begin()->HandleId, 1u) << "the country is record 1";
        }
    }
    auto state = CreateRegionSearchTask(&Sample().database, nullptr, &settings,
                                        Utf8String("brandenburg"), 3, WordList());
    EXPECT_EQ(state->Execute(), 0);
    EXPECT_TRUE(state->Hits().Hits().IsEmpty()) << "a state is no country";

    // A state is checked by its code under code type 3, by its name or its code under 6 (any).
    const struct {
        const char* state;
        int32_t codeType;
        size_t hits;
    } cases[] = {{"be", 3, 1},     {"bb", 3, 1},          {"berlin", 3, 0}, {"berlin", 6, 1},
                 {"be", 6, 1},     {"brandenburg", 6, 1}, {"mitte", 6, 0},  {"germany", 6, 0},
                 {"berlin", 0, 1}, {"be", 0, 0}};
    for (const auto& c : cases) {
        // The check reads its code type from the settings, so the shared object is changed before
        // each run.
        settings.RegionCodeType = c.codeType;
        // A new check for each row keeps the hits of one row out of the next.
        CheckStateTask check;
        check.SetDatabase(&Sample().database);
        check.SetSettings(&settings);
        check.SetStateInput(1, Utf8String(c.state), 4, WordList());
        EXPECT_EQ(check.Execute(), 0);
        EXPECT_EQ(check.Hits().Hits().Size(), c.hits) << c.state << " type " << c.codeType;
    }
}

TEST(RegionSearchTask, DumpShowsTheWordsOnlyInTheSingleFieldModes) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    // Both passes write to one log, so each has its own texts: "spanien" with "wordtwo" when the
    // mode is off, "frankreich" with "wordone" when it is on.
    for (bool singleField : {false, true}) {
        CSearchSettings settings;
        settings.SingleFieldInput = singleField;
        auto task = CreateRegionSearchTask(
            nullptr, nullptr, &settings, Utf8String(singleField ? "frankreich" : "spanien"), 3,
            Words(singleField ? "wordone" : "wordtwo", AddressFieldSet::All()));
        task->Dump(1);
    }
    EXPECT_TRUE(log.Contains(" RegionType:3 RegionInput:spanien"));
    EXPECT_TRUE(log.Contains(" RegionType:3 RegionInput:frankreich"));
    EXPECT_TRUE(log.Contains("TaskType:RegionSearch, Priority:1"));
    EXPECT_TRUE(log.Contains(" SearchType:1, Handle:0"));
    EXPECT_TRUE(log.Contains("wordone"));
    EXPECT_FALSE(log.Contains("wordtwo"));
}

TEST(CheckStateTask, AnEmptyStatePassesWithoutAskingTheIndex) {
    CSearchSettings settings;
    ListedStates task;
    task.SetSettings(&settings);
    const WordList words = Words("berlin", AddressFieldSet(8 | 4 | 2));
    task.SetStateInput(17, Utf8String(), 3, words);
    EXPECT_EQ(task.Execute(), 0);
    // The list of states is empty, so a lookup could only have failed. The hit below comes from
    // the empty input alone.
    EXPECT_TRUE(task.tried.empty());
    ASSERT_EQ(task.Hits().Hits().Size(), 1u);
    const IndexHit& pass = *task.Hits().Hits().begin();
    // The number given to SetStateInput comes back as the handle of the hit.
    EXPECT_EQ(pass.HandleId, 17u);
    EXPECT_EQ(pass.FieldType, 2);
    EXPECT_EQ(pass.Match.Score, 100);
    EXPECT_EQ(pass.Match.Exact, 1);
    EXPECT_EQ(pass.Match.InputIsPrefix, 1);
    EXPECT_EQ(pass.Match.CandidateIsPrefix, 1);
    EXPECT_EQ(pass.Match.FoundBy, 256);
    EXPECT_EQ(task.Words()[0].fields.Bits(), 8 | 4 | 2) << "no word changed";
    RecordingFactory factory;
    task.Accept(factory);
    EXPECT_EQ(factory.calls, std::vector<std::string>{"State"});
    EXPECT_EQ(task.GetTaskType(), ttCheckState);
}

TEST(CheckStateTask, CodeTypeSixTriesTypesZeroToFourThenFive) {
    CSearchSettings settings;
    settings.RegionCodeType = 6;
    ListedStates task;
    task.SetSettings(&settings);
    // "by" is listed under type 5 only, the last one tried, and "Bayern" under type 0 does not
    // equal it. So the check has to go through all six types before it passes.
    task.states = {{5, "by"}, {0, "Bayern"}};
    WordList words = Words("by", AddressFieldSet(8 | 4 | 2));
    words.Append(WordRecord{Utf8String("haupt"), 100, false, false, AddressFieldSet::S(), 1});
    task.SetStateInput(4, Utf8String("by"), 3, words);
    EXPECT_EQ(task.Execute(), 0);
    EXPECT_EQ(task.tried, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(task.Hits().Hits().Size(), 1u);
    // The word started with 8 + 4 + 2 = 14; the passed check leaves only bit 2. The second word is
    // not part of the state text and keeps its 16.
    EXPECT_EQ(task.Words()[0].fields.Bits(), 2) << "the state word is only the state now";
    EXPECT_EQ(task.Words()[1].fields.Bits(), 16);
}

TEST(CheckStateTask, AnotherCodeTypeIsTriedAloneAndAMissLeavesNoHit) {
    CSearchSettings settings;
    settings.RegionCodeType = 3;
    ListedStates task;
    task.SetSettings(&settings);
    // The name exists under type 0 only, so a check that fell back from type 3 to other types
    // would find it and fail this test.
    task.states = {{0, "Bayern"}};
    task.SetStateInput(4, Utf8String("Bayern"), 3, Words("bayern", AddressFieldSet(10)));
    EXPECT_EQ(task.Execute(), 0);
    EXPECT_EQ(task.tried, std::vector<int32_t>{3});
    EXPECT_TRUE(task.Hits().Hits().IsEmpty());
    EXPECT_EQ(task.Words()[0].fields.Bits(), 10) << "a failed check changes no word";
}

namespace {

// A region level of two states of region type 3, their names under code type 0 and their
// short codes under code type 5 only.
struct StateLevel {
    TempTree tree;
    TempTree mapTree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((mapTree / "none.ini").c_str())};
    GeoAccessSource source{&manager};
    // Declared last and so destroyed first, while the source and the manager it was opened with
    // still exist.
    RegionPrimaryDataAccess level;

    StateLevel() {
        addressindex::LevelLayout layout;
        layout.level = "Region";
        for (const auto& [name, code] : {std::pair{"Bayern", "BY"}, std::pair{"Hessen", "HE"}}) {
            addressindex::LevelEntry entry;
            // Counted before the entry is added, so Bayern gets handle 1 and Hessen handle 2, the
            // two records given region type 3 below.
            entry.handle = layout.entries.size() + 1;
            entry.names.push_back({57, name, "", 0});
            // Slot 4 answers code type 5: the slots count from zero, and type 0 reads the ordinary
            // names instead.
            entry.regionNames[4] = code;
            layout.entries.push_back(entry);
        }
        addressindex::WriteLevel(tree.Root() + "/", layout);
        level.SetDirectory(tree.Root() + "/");
        std::array<uint8_t, 8> flags{1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
        if (level.Open(&source, true, false, flags, 0) != 0) {
            ADD_FAILURE() << "the region level does not open";
        }
        level.SetRegionTypeRange(3, 1, 2);
    }
};

// The state check over a region level of its own.
class StateCheck : public CheckStateTask {
public:
    // The level is borrowed and has to outlive the check. Setting it here lets the inherited name
    // lookup run without a database.
    explicit StateCheck(RegionPrimaryDataAccess& level) { m_pRegionLevel = &level; }
};

} // namespace

TEST(CheckStateTask, ComparesTheStateRecordsNamesExactly) {
    StateLevel states;
    struct Case {
        int32_t codeType;
        const char* state;
        bool passes;
    };
    // Case and length both count: "hessen" and "Hesse" miss "Hessen", and "by" misses "BY" even
    // under type 6. "HE" misses under type 1 but passes under type 6, which reaches type 5 at the
    // end.
    const Case cases[] = {
        {0, "Hessen", true}, {0, "hessen", false}, {0, "Hesse", false}, {1, "HE", false},
        {5, "HE", true},     {6, "HE", true},      {6, "Bayern", true}, {6, "by", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " code type " + std::to_string(c.codeType));
        CSearchSettings settings;
        settings.RegionCodeType = c.codeType;
        StateCheck task(states.level);
        task.SetSettings(&settings);
        // The number stays 1 for every row, yet both Hessen and Bayern pass, so the text decides
        // and not this handle.
        task.SetStateInput(1, Utf8String(c.state), 3, WordList());
        EXPECT_EQ(task.Execute(), 0);
        EXPECT_EQ(task.Hits().Hits().Size(), c.passes ? 1u : 0u);
    }
}
