/*
 * Builds a sample map with its address index once and runs town-level searches against it, mostly
 * through a run that copies a source task and then sets the parameters, in the order the factory
 * uses. A multi-field search owns a town search, a postcode search and a street filter, and the
 * tests look at these members as well as at the combined hits. In intersection mode the postcode
 * narrows the towns, while in union mode the postcode hits go to the town search as extra hits.
 * Further tests cover the street filter, the postcode search and the word frequency task on their
 * own.
 */
#include "kernel/locating/search/MultifieldTownLevelSearchTask.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/MultiwordFrequencyTask.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/StreetHitFilter.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/IndexedMapSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"

namespace {

// The sample map with the address index the builder makes of it: its town-level entries by
// name and by postcode.
struct SampleTowns {
    // The order of the members matters: the manager's path lies in the tree and the database keeps
    // a pointer to the manager, so they are built in this order and destroyed in the reverse one.
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    std::unique_ptr<CAddressDatabase> database;
    std::map<std::string, addressindex::IndexedName> byName;     // "Region.Town.SN"
    std::map<std::string, addressindex::IndexedName> byPostcode; // "Region.TownPostcode.SN"

    SampleTowns() {
        // Each step needs the one before: the map's files must exist before the index can be built
        // from them, and the index before the database can open it.
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        for (const auto& name : addressindex::BuildAddressIndex(tree.Root(), "deu", manager,
                                                                RelationFilesOf(manager))) {
            if (name.relation == "Region.Town.SN") {
                byName[name.mapName] = name;
            } else if (name.relation == "Region.TownPostcode.SN") {
                byPostcode[name.mapName] = name;
            }
        }
        database = std::make_unique<CAddressDatabase>(&manager);
        database->SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString::FromUtf8("deu"));
        if (database->Open(0) != 0) {
            // A constructor cannot use ASSERT, as that returns from the function, so the failure
            // is only recorded here and construction goes on.
            ADD_FAILURE() << "the sample index does not open";
        }
    }
    // The region is taken as the parent of Berlin's entry. If the index has no such entry, at()
    // throws, which fails the calling test instead of searching under a wrong handle.
    int32_t Region() const { return static_cast<int32_t>(byName.at("Berlin").parent); }
    uint32_t Berlin() const { return byName.at("Berlin").handleId; }
};

// Built at the first call and shared by all tests of the program, since building the map and index
// anew for each would be wasted work. Tests must therefore leave it unchanged.
SampleTowns& Sample() {
    static SampleTowns sample;
    return sample;
}

// As sets, two hit lists compare equal whatever their order and however often a handle occurs in
// them.
std::set<uint32_t> Handles(const IndexHitSet& hits) {
    std::set<uint32_t> handles;
    for (const IndexHit& hit : hits) {
        handles.insert(hit.HandleId);
    }
    return handles;
}

// A town field as the search input prepares it, with the database's preprocessor.
CTownField Field(const char* town, const char* postcode) {
    CTownField field;
    field.Set(Utf8String(town), Utf8String(town), 48);
    CPreprocessor* preprocessor = &Sample().database->Preprocessor();
    field.Preprocess(preprocessor, 0x63);
    // The postcode goes through the same preprocessor as the town, so that both texts take the
    // form the database's own index expects. An empty argument leaves that part of the input out.
    CPostcodeField code;
    code.SetText(preprocessor, Utf8String(postcode));
    field.SetPostcode(code);
    return field;
}

// The words keep the given order, since other data such as word states and frequency records
// refers to a word by its position.
WordList Words(const std::vector<std::pair<std::string, AddressFieldSet>>& words) {
    WordList list;
    for (const auto& [text, fields] : words) {
        WordRecord word;
        word.text = Utf8String(text.c_str());
        word.fields = fields;
        list.Append(word);
    }
    return list;
}

// A multi-field search prepared as the factory prepares it: copied from a task of the search,
// then given its parameters.
struct MultifieldRun {
    // The tasks are given the address of these settings, so the settings stand first: they are
    // built before the tasks and destroyed after them.
    CSearchSettings settings;
    ProbeTask source{ttRegionSearch, true};
    MultifieldTownLevelSearchTask task;

    MultifieldRun(const char* town, const char* postcode, bool unionMode, bool singleField = false,
                  const WordList& words = WordList()) {
        settings.SingleFieldInput = singleField;
        settings.MinFieldScore = 0;
        source.SetSettings(&settings);
        source.SetDatabase(Sample().database.get());
        // The words must be in the source before CopyFrom, because the task gets them through the
        // copy and not through SetParameters.
        source.Words() = words;
        task.CopyFrom(source);
        task.SetParameters(Sample().Region(), Field(town, postcode), nullptr, unionMode);
    }
    IndexHitSet Run() {
        // EXPECT lets the function go on and return the hits, so a failed search also shows up in
        // the caller's own checks.
        EXPECT_EQ(task.Execute(), 0);
        return task.Hits().Hits();
    }
};

} // namespace

TEST(MultifieldTownLevelSearchTask, IntersectionWithoutPostcodeGivesTheTownSearchsHits) {
    MultifieldRun run("Berlin", "", false);
    const IndexHitSet hits = run.Run();
    // With no postcode there is nothing to intersect with, so the town search's hits pass through
    // unchanged.
    EXPECT_EQ(Handles(hits), Handles(run.task.TownSearch().Hits().Hits()));
    EXPECT_EQ(Handles(hits).count(Sample().Berlin()), 1u);
    EXPECT_TRUE(run.task.AcceptsAsteriskPenalty());
}

// An empty town turns the intersection into a plain postcode search, and with the postcode empty
// too the search succeeds with no hits.
TEST(MultifieldTownLevelSearchTask, WithoutTownOnlyThePostcodeSearchRuns) {
    MultifieldRun postcodeOnly("", "10115", false);
    const IndexHitSet hits = postcodeOnly.Run();
    EXPECT_EQ(Handles(hits), Handles(postcodeOnly.task.PostcodeSearch().Hits().Hits()));
    EXPECT_EQ(Handles(hits).count(Sample().byPostcode.at("10115").handleId), 1u);
    // The asterisk penalty is accepted by the run with a town alone, but not by one that searches
    // by postcode only.
    EXPECT_FALSE(postcodeOnly.task.AcceptsAsteriskPenalty());

    MultifieldRun nothing("", "", false);
    EXPECT_TRUE(nothing.Run().IsEmpty());
}

TEST(MultifieldTownLevelSearchTask, UnionModeTakesThePostcodeHitsAsExtraHits) {
    MultifieldRun run("Berlin", "10115", true);
    EXPECT_TRUE(run.task.IsUnionMode());
    EXPECT_TRUE(run.task.Result().TownLevelByUnion);
    const IndexHitSet hits = run.Run();
    // The postcode search's hits become the town search's extra hits one for one. The next check
    // rules out that both are equal merely because both are empty.
    EXPECT_EQ(Handles(run.task.TownSearch().ExtraHits().Hits()),
              Handles(run.task.PostcodeSearch().Hits().Hits()));
    EXPECT_FALSE(run.task.TownSearch().ExtraHits().Hits().IsEmpty());
    EXPECT_EQ(Handles(hits).count(Sample().Berlin()), 1u);
    EXPECT_FALSE(run.task.AcceptsAsteriskPenalty());
}

TEST(MultifieldTownLevelSearchTask, APostcodeOfARejectedTownIsFoundThroughItsMainEntry) {
    MultifieldRun run("Berlin", "10115", false);
    const IndexHitSet hits = run.Run();
    const uint32_t postcode = Sample().byPostcode.at("10115").handleId;
    // The postcode's entry names Berlin's town entry as its alternative handle. This link lets the
    // intersection keep the postcode although the town itself is not among the hits.
    EXPECT_EQ(run.task.TownSearch().AlternativeHandle(postcode), Sample().Berlin());
    // The result is the postcode entry alone: the town served only to find it and is not returned
    // beside it.
    ASSERT_EQ(Handles(hits), std::set<uint32_t>{postcode});
    EXPECT_EQ(hits.begin()->Match.FoundBy, 1) << "found by the task's own method";
}

TEST(MultifieldTownLevelSearchTask, SingleFieldInputFindsThePostcodeAmongTheWords) {
    const AddressFieldSet p = AddressFieldSet::P();
    const AddressFieldSet t = AddressFieldSet::T();
    // Here searched is the text the postcode search must end up with after walking through the
    // words.
    struct Case {
        const char* name;
        WordList words;
        const char* searched;
    };
    // The walk looks only at words that may be a postcode (p). In the first case "berlin" is a
    // town word only, "10" begins some postcodes and so takes "115" along, giving "10 115". In the
    // second, "99" is found nowhere and the walk moves on to "10115". In the third, "10115" is
    // found and "14467" is not looked at any more. In the last, "berlin" is marked p but is no
    // postcode.
    const Case cases[] = {
        {"a prefix of postcodes joins the next postcode word",
         Words({{"berlin", t}, {"10", p}, {"115", p}}), "10 115"},
        {"a word counted nowhere lets the walk go on", Words({{"99", p}, {"10115", p}}), "10115"},
        {"a counted word ends the walk", Words({{"10115", p}, {"14467", p}}), "10115"},
        {"words that are no postcodes are passed over", Words({{"berlin", p}, {"10117", p}}),
         "10117"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Town and postcode field are both empty and the input is a single field, so the postcode
        // can come only from the words.
        MultifieldRun run("", "", true, true, c.words);
        run.Run();
        EXPECT_EQ(run.task.GetInputText(), Utf8String(c.searched));
        EXPECT_FALSE(run.task.TownSearch().ExtraHits().Hits().IsEmpty());
    }
}

TEST(MultifieldTownLevelSearchTask, FindsTheDistrictsTownOfTheSampleMap) {
    const AddressFieldSet t = AddressFieldSet::T();
    // Union mode without a postcode: the town search has no extra hits to lean on and must find
    // Berlin from its two words.
    MultifieldRun run("Berlin Mitte", "", true, false, Words({{"berlin", t}, {"mitte", t}}));
    EXPECT_EQ(Handles(run.Run()).count(Sample().Berlin()), 1u);
}

// The members are set up when first needed, after the factory has derived the task's priority
// and the parameters have changed its modes and union flag: they still take over the task as
// its source left it, and the task keeps its own.
TEST(MultifieldTownLevelSearchTask, TheMembersTakeOverTheSourceNotTheQueuedTask) {
    CSearchSettings settings;
    ProbeTask source{ttRegionSearch, true};
    source.SetSettings(&settings);
    source.SetDatabase(Sample().database.get());
    // The value 37 marks the source as it is at the copy. The task's own priority becomes 70 and
    // the source's 99 further down, so a member that shows 37 can only have it from the copied
    // state.
    source.SetPriority(37);
    CTownField townInput;
    // The modes 5 and 4 and the town input are also there to be told apart later from the values
    // that SetParameters puts in the task.
    source.SetModes(5, nullptr, 4, nullptr, &townInput);
    source.Words() = Words({{"berlin", AddressFieldSet::T()}});
    MultifieldTownLevelSearchTask task;
    task.CopyFrom(source);
    task.SetParameters(Sample().Region(), Field("Berlin", "10115"), nullptr, true);
    task.DerivePriority(3, 0);
    source.SetPriority(99); // the factory goes on with the source for the next hit
    // Emptying the source's words shows that the members take them from what was kept at the copy,
    // not from the source as it is now.
    source.Words() = WordList();

    // These calls are the first to ask for the members, so the members are set up here, after
    // every change made above.
    for (CSearchTask* member : std::initializer_list<CSearchTask*>{
             &task.TownSearch(), &task.PostcodeSearch(), &task.StreetFilter().StreetSearch()}) {
        EXPECT_EQ(member->GetPriority(), 37);
        EXPECT_EQ(member->GetDatabase(), Sample().database.get());
        // The task itself is in union mode, but that flag came with the parameters, after the
        // copy, and must not reach the members.
        EXPECT_FALSE(member->Result().TownLevelByUnion);
        ASSERT_EQ(member->Words().Count(), 1);
        EXPECT_EQ(member->Words()[0].text, Utf8String("berlin"));
    }
    // The parameters reach the town and postcode searches; the street search keeps the modes.
    EXPECT_EQ(task.TownSearch().StreetHNrCombinationMode(), 1);
    EXPECT_EQ(task.TownSearch().GetHandle(), Sample().Region());
    EXPECT_EQ(task.PostcodeSearch().GetInputText(), Utf8String("10115"));
    EXPECT_FALSE(task.TownSearch().Field().IsEmpty());
    EXPECT_EQ(task.StreetFilter().StreetSearch().StreetHNrCombinationMode(), 4);
    // The street search is given no parameters, so it still points to the source's town input,
    // while the task's own is null by now.
    EXPECT_EQ(task.StreetFilter().StreetSearch().TownInput(), &townInput);

    // The task keeps the priority it derived for itself: setting up the members must not write the
    // source's 37 back into it.
    EXPECT_EQ(task.GetPriority(), 70);
    EXPECT_EQ(task.StreetHNrCombinationMode(), 1);
    EXPECT_EQ(task.SwapAndSplitMode(), 5);
    EXPECT_EQ(task.TownInput(), nullptr);
    EXPECT_TRUE(task.Result().TownLevelByUnion);
}

// Parameters given before a copy are the members' before the copy, as the factory's order
// would have it: the copy takes over the modes, and the fields stay.
TEST(MultifieldTownLevelSearchTask, ParametersBeforeACopyKeepTheirOrder) {
    CSearchSettings settings;
    ProbeTask source{ttRegionSearch, true};
    source.SetSettings(&settings);
    source.SetModes(9, nullptr, 2, nullptr, nullptr);
    MultifieldTownLevelSearchTask task;
    task.SetParameters(Sample().Region(), Field("Berlin", "10115"), nullptr, false);
    task.CopyFrom(source);
    // The copy comes last here, so its modes 2 and 9 win over those SetParameters had set, while
    // the postcode text, which a copy does not carry, stays.
    EXPECT_EQ(task.TownSearch().StreetHNrCombinationMode(), 2);
    EXPECT_EQ(task.TownSearch().SwapAndSplitMode(), 9);
    EXPECT_EQ(task.PostcodeSearch().GetInputText(), Utf8String("10115"));
    EXPECT_EQ(task.GetInputText(), Utf8String("10115"));
}

// The statistics count a search's three members once: those of a search made by hand when they
// are made, those of a search counted with the others the factory made (CountMembers) then,
// whether it runs, is only looked at or is pruned unseen.
TEST(MultifieldTownLevelSearchTask, TheStatisticsCountTheMembersOfEverySearchOnce) {
    // The counters are shared by the whole program and other tests have raised them already, so
    // only differences between two readings are compared.
    CLocatingStatistics& statistics = GetLocatingStatistics();
    const auto counts = [&] {
        // The order is that of the expected vectors below: total, level searches, town, postcode
        // and street searches.
        return std::vector<int32_t>{
            statistics.Get(lcTaskTotalNumber), statistics.Get(lcTaskLevelSearch),
            statistics.Get(lcTaskTownSearch), statistics.Get(lcTaskTownPostcodeSearch),
            statistics.Get(lcTaskStreetSearchCreated)};
    };
    const auto made = [&](const std::vector<int32_t>& before) {
        std::vector<int32_t> difference = counts();
        for (size_t i = 0; i < difference.size(); ++i) {
            difference[i] -= before[i];
        }
        return difference;
    };
    std::vector<int32_t> before = counts();
    {
        MultifieldRun run("Berlin", "10115", false);
        run.Run();
        MultifieldRun seen("Berlin", "", true);
        // Asking for one member is enough to have all three made and counted, even though this
        // search never runs.
        seen.task.TownSearch();
        // No member of this search is asked for, so it adds only itself to the counters.
        MultifieldTownLevelSearchTask unseen;
    }
    // Three searches in the total and among the level searches, the three members of the two
    // that made theirs there too, one of each member kind each, and the runs' two sources in
    // the total.
    EXPECT_EQ(made(before), (std::vector<int32_t>{3 + 6 + 2, 3 + 6, 2, 2, 2}));

    // The same three searches again, but with their members counted ahead, as for searches made by
    // the factory.
    before = counts();
    {
        MultifieldRun run("Berlin", "10115", false);
        MultifieldRun seen("Berlin", "", true);
        MultifieldTownLevelSearchTask unseen;
        for (MultifieldTownLevelSearchTask* task : {&run.task, &seen.task, &unseen}) {
            // The mark must be set before the members are made, or they would count themselves and
            // then be counted again by CountMembers.
            task->MarkMembersCounted();
        }
        // One call counts the members of three searches: 9 in the total and among the level
        // searches, and 3 of each kind.
        MultifieldTownLevelSearchTask::CountMembers(3);
        run.Run();
        seen.task.TownSearch();
    }
    // Total 3 + 9 + 2 = 14 and level searches 3 + 9 = 12. The search that is never looked at now
    // counts its members too, and running the first adds nothing more.
    EXPECT_EQ(made(before), (std::vector<int32_t>{3 + 9 + 2, 3 + 9, 3, 3, 3}));
}

TEST(StreetHitFilter, FindsTheStreetsOfATownOfTheSampleMap) {
    const AddressFieldSet t = AddressFieldSet::T();
    const AddressFieldSet ts(AddressFieldSet::T().Bits() | AddressFieldSet::S().Bits());
    CSearchSettings settings;
    settings.MinFieldScore = 0;
    ProbeTask source{ttRegionSearch, true};
    source.SetSettings(&settings);
    source.SetDatabase(Sample().database.get());
    source.Words() = Words({{"berlin", t}, {"", ts}});
    // The street word is set afterwards because it holds a non-ASCII letter and so goes through
    // FromUtf8, which the helper does not use.
    source.Words()[1].text = Utf8String::FromUtf8("hauptstraße");
    StreetHitFilter filter;
    filter.SetDatabase(Sample().database.get());
    filter.CopyFrom(source);
    filter.SetSearchType(searchtype::kBinary);
    // Berlin's own Town record; the town used its word and left the street word.
    Candidate town;
    town.Init(0, 2);
    town.Hit.HandleId = Sample().Berlin();
    // One state for each word, in the order of the word list: 0 for "berlin", which the town has
    // matched, and 6 for the street word, which is still unused.
    town.WordStates = {0, 6};
    CandidateList input;
    input.PushBack(town);
    CandidateList output;
    filter.Run(input, output);
    ASSERT_EQ(output.Size(), 1u);
    EXPECT_NE(output[0].AltHandle2, 0) << "the street found in Berlin";
    // The output carries the states of the street match, so they are turned round against the
    // input: "berlin" is unused (6) and the street word has a state below 6.
    EXPECT_EQ(output[0].WordStates[0], 6) << "the town's own word is not the street's";
    EXPECT_LT(output[0].WordStates[1], 6);
}

TEST(MultifieldTownLevelSearchTask, AcceptAndDump) {
    MultifieldRun run("Berlin", "", false);
    RecordingFactory factory;
    run.task.Accept(factory);
    EXPECT_EQ(factory.calls, std::vector<std::string>{"MultifieldTownLevel"});
    EXPECT_EQ(run.task.GetTaskType(), 18);

    MultifieldTownLevelSearchTask orphan;
    // A task that was given no database must fail with its own code before it touches an index.
    EXPECT_EQ(orphan.Execute(), -4112) << "no database";

    LogCapture log;
    if (!log.Active()) {
        // The skip comes after the checks that need no log, so those still run where logging is
        // not built in.
        GTEST_SKIP() << "no logging library";
    }
    run.task.Dump(2);
    const std::string text = log.Text();
    const auto town = text.find("------------------- TownSearch");
    const auto postcode = text.find("----------- TownPostcodeSearch");
    ASSERT_NE(town, std::string::npos);
    ASSERT_NE(postcode, std::string::npos);
    EXPECT_LT(town, postcode);
    // Searching from the town heading onwards makes sure that the line belongs to a member's
    // section and not to something printed before it.
    EXPECT_NE(text.find("IntersectionSearch", town), std::string::npos);
    EXPECT_NE(text.find("  fReturnSetIntersection:1", postcode), std::string::npos);
}

TEST(TownPostcodeSearchTask, ATextCountedNowhereIsNotSearchedEvenWithTheFallback) {
    CSearchSettings settings;
    // Nothing in the sample has the postcode "99999", so the two rounds differ only in whether the
    // text is counted first: with the count the search stops empty, without it the fallback brings
    // hits.
    for (const bool count : {false, true}) {
        SCOPED_TRACE(count ? "counted first" : "not counted");
        TownPostcodeSearchTask task;
        task.SetSettings(&settings);
        task.SetDatabase(Sample().database.get());
        task.SetParameters(Sample().Region(), Field("", "99999"), true, 128, nullptr, 1, nullptr,
                           nullptr);
        task.SetCountBeforeSearch(count);
        EXPECT_EQ(task.Execute(), 0);
        // Without the count the fallback lists every postcode entry of the region.
        EXPECT_EQ(task.Hits().Hits().IsEmpty(), count);
    }
    TownPostcodeSearchTask task;
    task.SetSettings(&settings);
    task.SetDatabase(Sample().database.get());
    task.SetParameters(Sample().Region(), Field("", "99999"), false, 128, nullptr, 1, nullptr,
                       nullptr);
    // Both start at 7, so a sum of 0 proves that the call writes them even for an empty text.
    uint32_t first = 7;
    uint32_t second = 7;
    task.CountMatches(Utf8String(), first, second);
    EXPECT_EQ(first + second, 0u);
    EXPECT_EQ(task.GetInputText(), Utf8String("99999")) << "an empty text leaves the field";
    task.CountMatches(Utf8String("10115"), first, second);
    // The sample holds "10115" once, and both counts see it.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 1u);
}

namespace {

// A frequency index that counts 3 (first) and 4 (second) of a word in country 1 and 5 and 6 in
// any other, and nothing of a word it does not hold.
class CountingIndex : public IndexDatabase {
public:
    // The base class needs an index to be built with, but the counts come from the override below
    // and not from this empty one.
    CountingIndex() : IndexDatabase(std::make_unique<EntryIndex>(aftSTRING, false)) {}
    int32_t CountChildren(const IndexSearchQuery& query, int32_t& first, int32_t& second) override {
        const bool known = query.GetText() == Utf8String("berlin");
        first = !known ? 0 : query.GetSelector() == 1 ? 3 : 5;
        second = !known ? 0 : query.GetSelector() == 1 ? 4 : 6;
        return 0;
    }
};

} // namespace

TEST(DetermineMultiwordFrequencyTask, AddsTheCountsOfEveryCountry) {
    CountingIndex index;
    SearchInput input;
    ProbeTask source;
    source.Words() = Words({{"berlin", AddressFieldSet::T()}, {"nowhere", AddressFieldSet::T()}});
    // The table must have its records before the tasks run, one for each word and in the same
    // order, because a task adds to existing records and makes no new ones.
    input.WordFrequencies.resize(2);
    // One task for each country adds to the same table: "berlin" gets 3 + 5 = 8 and 4 + 6 = 10,
    // and "nowhere" stays at 0.
    for (const int32_t country : {1, 2}) {
        DetermineMultiwordFrequencyTask task;
        task.SetSourceTask(source);
        task.SetFrequencyIndex(&index);
        task.SetCountryHandle(country);
        task.SetSearchInput(&input);
        EXPECT_EQ(task.Execute(), 0);
    }
    EXPECT_EQ(input.WordFrequencies[0].FirstCount, 8u);
    EXPECT_EQ(input.WordFrequencies[0].SecondCount, 10u);
    EXPECT_EQ(input.WordFrequencies[1].FirstCount, 0u);
    EXPECT_EQ(input.WordFrequencies[1].SecondCount, 0u);

    // No words: the table stays; a table shorter than the words: no record beyond it.
    for (const size_t size : {size_t{2}, size_t{0}}) {
        ProbeTask empty;
        if (size == 0) {
            empty.Words() = source.Words();
        }
        SearchInput table;
        table.WordFrequencies.resize(size);
        DetermineMultiwordFrequencyTask task;
        task.SetSourceTask(empty);
        task.SetFrequencyIndex(&index);
        task.SetSearchInput(&table);
        task.Execute();
        EXPECT_EQ(table.WordFrequencies.size(), size);
        for (const WordFrequency& record : table.WordFrequencies) {
            EXPECT_EQ(record.FirstCount, 0u);
        }
    }
    RecordingFactory factory;
    DetermineMultiwordFrequencyTask task;
    // Accept succeeds without calling the factory, and the task has no hits to offer: its result
    // is what it wrote to the table.
    EXPECT_EQ(task.Accept(factory), 0);
    EXPECT_TRUE(factory.calls.empty());
    EXPECT_EQ(task.GetHits()->GetCount(), 0);
}
