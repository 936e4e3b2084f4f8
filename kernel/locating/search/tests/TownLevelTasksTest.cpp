/*
 * Exercises the searches on the town level against one small hierarchy of towns, parts and
 * secondary entries. The children walk is run for real on that database, once with a failure
 * injected, while the word search takes its hits from a table so that the handling after the
 * lookup can be tested alone. Results are mostly compared as sets of handles. Two entries that
 * refer to each other, X and Y, appear in several tests because a walk that did not remember where
 * it had been would never end on them.
 */
#include "kernel/locating/search/TownLevelTasks.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kernel/locating/search/MultifieldTownLevelSearchTask.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/TownLevelTestSupport.h"

namespace {

// Created on the first call and then shared by all tests of this program, so a test must not
// change its database.
TownHierarchy& Towns() {
    static TownHierarchy towns;
    return towns;
}

// A set hides an entry that was hit twice; where that matters the test also checks the size of the
// hit set.
std::set<uint32_t> Handles(const IndexHitSet& hits) {
    std::set<uint32_t> handles;
    for (const IndexHit& hit : hits) {
        handles.insert(hit.HandleId);
    }
    return handles;
}

IndexHit TownHit(uint32_t handle) {
    IndexHit hit;
    hit.HandleId = handle;
    // 128 is the code of the Town level.
    hit.FieldType = 128;
    return hit;
}

struct ChildrenRun {
    TownChildrenSearchTask task;

    explicit ChildrenRun(uint32_t root) {
        // The first argument is the handle whose children are listed. There is no text to look
        // for, hence the type that lists everything, and the language set last is the one the hits
        // must carry.
        task.SetDatabase(Towns().database.get());
        task.SetSearchInput(static_cast<int32_t>(root), nullptr, false, 0, nullptr, 1, nullptr,
                            nullptr);
        task.SetSearchType(searchtype::kListAll);
        task.SetResultLanguage(9);
    }
};

// A children walk whose listing of one level fails after listing it.
class FailingLevel : public TownChildrenSearchTask {
public:
    uint32_t failAt = 0;

protected:
    int32_t ListLevel(IndexHitSet& hits) override {
        // The base class runs first, so the level's hits are already in the set when the code is
        // replaced. GetHandle gives the entry being listed at the moment, which lets failAt pick
        // one level of the walk.
        const int32_t code = TownChildrenSearchTask::ListLevel(hits);
        return static_cast<uint32_t>(GetHandle()) == failAt ? -4150 : code;
    }
};

// A town word search answered from a table of hits per word.
class TableTownSearch : public TownSearchTask {
public:
    std::map<std::string, std::vector<IndexHit>> hits;
    int32_t RunLevelSearch(IndexHitSet& out) override {
        IndexSearchQuery query;
        BuildQuery(query);
        out = IndexHitSet();
        // Hits are looked up by the text of the query, so a test has to use the same spelling for
        // the word and for the table key. A word without an entry gives no hits and still
        // succeeds.
        for (const IndexHit& hit : hits[query.GetText().CStr()]) {
            out.Insert(hit);
        }
        return 0;
    }
};

// A town field prepared with the town map's preprocessor.
CTownField TownField(const char* text) {
    CTownField field;
    field.Set(Utf8String(text), Utf8String(text), 48);
    // The text is prepared by the same database whose entry names it will be compared with.
    field.Preprocess(&Towns().database->Preprocessor(), 0x63);
    return field;
}

} // namespace

TEST(TownChildrenSearchTask, CollectsTheEntriesBelowATown) {
    struct Case {
        const char* name;
        uint32_t root;
        bool secondary;
        bool main;
        std::set<uint32_t> found;
    };
    using H = TownHierarchy;
    // Below A (1) lie B (2), an entry named like A (4) and a secondary entry (5); C (3) lies below
    // B. With main entries off, B is refused and therefore not entered, so C is missing as well.
    // From X the walk lists Y, whose child is X again: the root is not reported and the walk ends.
    const Case cases[] = {
        {"every level, never a secondary entry named like its parent",
         H::kA,
         true,
         true,
         {H::kB, H::kC, H::kSecondary}},
        {"no secondary entries", H::kA, false, true, {H::kB, H::kC}},
        {"no main entries: nor what lies below them", H::kA, true, false, {H::kSecondary}},
        {"a town without entries below it", H::kC, true, true, {}},
        {"two entries below each other: each once", H::kX, true, true, {H::kY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildrenRun run(c.root);
        run.task.SetAcceptSecondaryEntries(c.secondary);
        run.task.SetAcceptMainEntries(c.main);
        EXPECT_EQ(run.task.Execute(), 0);
        EXPECT_EQ(Handles(run.task.Hits().Hits()), c.found);
        for (const IndexHit& hit : run.task.Hits().Hits()) {
            EXPECT_EQ(hit.Language, 9);
        }
    }
}

// Hits the set holds before the walk: an entry found there (any language but 0, or 0 without
// alias) is neither added again nor walked below; one of language 0 with an alias is not.
TEST(TownChildrenSearchTask, EntriesTheSetHoldsAreNotWalkedAgain) {
    using H = TownHierarchy;
    // With B held, the walk adds only the secondary entry, 2 hits in all, and C is not reached. In
    // the last case B is added a second time and entered: B twice, C and the secondary entry make
    // 4 hits but only 3 handles.
    struct Case {
        const char* name;
        uint16_t language;
        int32_t alias;
        std::set<uint32_t> found;
        size_t hits;
    } cases[] = {
        {"held in its language", 57, -1, {H::kB, H::kSecondary}, 2},
        {"held in language 0 without alias", 0, -1, {H::kB, H::kSecondary}, 2},
        {"held in language 0 with an alias", 0, 3, {H::kB, H::kC, H::kSecondary}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildrenRun run(H::kA);
        run.task.SetAcceptSecondaryEntries(true);
        run.task.SetAcceptMainEntries(true);
        IndexHitSet hits;
        IndexHit held = TownHit(H::kB);
        held.Language = c.language;
        held.AliasId = c.alias;
        hits.Insert(held);
        // Called directly rather than through Execute, because the walk has to start from the
        // prepared set.
        EXPECT_EQ(run.task.RunLevelSearch(hits), 0);
        EXPECT_EQ(Handles(hits), c.found);
        EXPECT_EQ(hits.Size(), c.hits);
    }
}

TEST(TownChildrenSearchTask, AFailingLevelKeepsItsHitsAndEndsTheWalk) {
    FailingLevel task;
    task.SetDatabase(Towns().database.get());
    task.SetSearchInput(TownHierarchy::kA, nullptr, false, 0, nullptr, 1, nullptr, nullptr);
    task.SetSearchType(searchtype::kListAll);
    // The root's own level fails: B and the secondary entry, listed by then, stay, while C is
    // missing because B is no longer entered.
    task.failAt = TownHierarchy::kA;
    IndexHitSet hits;
    EXPECT_EQ(task.RunLevelSearch(hits), -4150);
    EXPECT_EQ(Handles(hits), (std::set<uint32_t>{TownHierarchy::kB, TownHierarchy::kSecondary}));
}

TEST(TownSearchTask, AcceptsWordHitsByTheEntriesNames) {
    TownSearchTask task;
    task.SetDatabase(Towns().database.get());
    struct Case {
        const char* name;
        const char* field;
        std::vector<uint32_t> hits;
        bool accepted;
        std::set<uint32_t> kept;
    };
    using H = TownHierarchy;
    // The answer is true only when the input begins an entry's name. An entry whose name begins
    // the input is kept, but the answer stays false. Hits are removed from the passed set itself,
    // so the test checks both the answer and what is left.
    const Case cases[] = {
        // "alp" begins "alpha"; "beta" and "alp" do not begin each other.
        {"input is a prefix: only that hit", "alp", {H::kA, H::kB}, true, {H::kA}},
        // Both entries are named "alpha", which begins "alphabeta".
        {"every entry is a prefix: all stay",
         "alphabeta",
         {H::kA, H::kSecondary},
         false,
         {H::kA, H::kSecondary}},
        // "alpha" begins "alphax"; "gamma" and "alphax" do not: the stop mark keeps it out.
        {"entry is a prefix, then neither", "alphax", {H::kA, H::kC}, false, {H::kA}},
        {"an empty field", "", {H::kA, H::kB}, false, {H::kA, H::kB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task.SetParameters(0, TownField(c.field), false, 128, nullptr, 1, nullptr, nullptr);
        IndexHitSet hits;
        for (const uint32_t handle : c.hits) {
            hits.Insert(TownHit(handle));
        }
        EXPECT_EQ(task.AcceptsWordHits(hits), c.accepted);
        EXPECT_EQ(Handles(hits), c.kept);
    }
}

TEST(TownSearchTask, FollowsMainEntriesOnceEach) {
    TableTownSearch task;
    CSearchSettings settings;
    task.SetSettings(&settings);
    task.SetDatabase(Towns().database.get());
    EXPECT_EQ(task.AlternativeHandle(TownHierarchy::kSecondary), TownHierarchy::kA);
    // 0 means that the entry has no main entry; handles start at 1.
    EXPECT_EQ(task.AlternativeHandle(TownHierarchy::kA), 0u);

    // Union mode follows the chain of main entries from a hit; X and Y name each other, and the
    // walk ends where it began. A candidate reached through a main entry still stands for the
    // entry that was hit.
    task.SetParameters(0, TownField("xray"), false, 128, nullptr, 1, nullptr, nullptr);
    task.SetIntersectionMode(false);
    WordRecord word;
    word.text = Utf8String("xray");
    word.fields = AddressFieldSet::T();
    task.Words().Append(word);
    task.hits["xray"] = {TownHit(TownHierarchy::kX)};
    task.hits["xray"].front().Match.Exact = 1;
    EXPECT_EQ(task.Execute(), 0);
    EXPECT_EQ(Handles(task.Hits().Hits()), std::set<uint32_t>{TownHierarchy::kX});
}

TEST(TownPostcodeSearchTask, CountsAndTheCountBeforeTheSearch) {
    TownPostcodeSearchTask task;
    CSearchSettings settings;
    task.SetSettings(&settings);
    task.SetDatabase(Towns().database.get());
    CTownField field;
    task.SetParameters(1, field, true, 128, nullptr, 1, nullptr, nullptr);
    // The entries' secondary names are "alpha" and "10115", so nothing matches 99999 and the count
    // made before the search below is 0.
    task.SetInputText(Utf8String("99999"));
    // Starting at 7 proves that CountMatches writes both counts and does not just leave them
    // alone.
    uint32_t first = 7;
    uint32_t second = 7;
    task.CountMatches(Utf8String(), first, second);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(task.GetInputText(), Utf8String("99999")) << "an empty text leaves the field";

    // Counted 0 times: no search and no fallback listing, although the fallback is set.
    task.SetCountBeforeSearch(true);
    EXPECT_EQ(task.Execute(), 0);
    EXPECT_TRUE(task.Hits().Hits().IsEmpty());
    EXPECT_FALSE(task.AcceptsAsteriskPenalty());
}

TEST(MultifieldTownLevelSearchTask, MainEntryWalkFindsTheTownOfAnEntryOnce) {
    // The combiner runs no search here; it needs the database only so that main entries can be
    // looked up.
    TownSearchTask combiner;
    combiner.SetDatabase(Towns().database.get());
    using H = TownHierarchy;
    struct Case {
        const char* name;
        std::vector<uint32_t> towns;
        uint32_t entry;
        uint32_t found; // 0: none
    };
    // The entry itself is tried before its main entries. From the secondary entry the chain is 5,
    // 1 and then ends, so B is not found. From X it is 6, 7 and back to 6: Y is found after one
    // step, and with only A among the towns the return to X ends the walk without a result.
    const Case cases[] = {
        {"the entry itself", {H::kSecondary}, H::kSecondary, H::kSecondary},
        {"a secondary entry's main entry", {H::kA}, H::kSecondary, H::kA},
        {"no town of the chain", {H::kB}, H::kSecondary, 0},
        {"main entries in a circle, one of them a town", {H::kY}, H::kX, H::kY},
        {"main entries in a circle, no town: the walk ends", {H::kA}, H::kX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexHitSet towns;
        for (const uint32_t handle : c.towns) {
            towns.Insert(TownHit(handle));
        }
        const auto found = FindTownOfEntry(towns, c.entry, combiner);
        EXPECT_EQ(found == towns.end() ? 0u : found->HandleId, c.found);
    }
}
