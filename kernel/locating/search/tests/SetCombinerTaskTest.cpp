/*
 * Runs the street and crossing combiner tasks on small tables of hits and checks how the hits of
 * several words become one result. A test fills the tables per word, sets the words and calls
 * Execute or RunWordCombination; the task then asks for each search through RunLevelSearch, which
 * the test classes answer from the tables instead of an index. What comes out is read from the
 * task's hits, from the candidate list, or from what a modifier or factory recorded. Tasks
 * intersect the words' hits unless SetIntersectionMode(false) makes them unite them. Settings and
 * modifiers are handed over by address, so they have to stay alive while the task runs.
 */
#include "kernel/locating/search/SetCombinerTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// Field type 32 is the same for every hit, so a different kind in a result was put there by the
// task. Handle, exactness, score and language are all that sets two hits apart; the defaults of
// 100 and 57 reappear in the expected values.
IndexHit Hit(uint32_t handle, bool exact, int32_t score = 100, uint16_t language = 57) {
    IndexHit hit;
    hit.HandleId = handle;
    hit.FieldType = 32;
    hit.Language = language;
    hit.Match.Matched = 1;
    hit.Match.Score = score;
    hit.Match.Exact = exact ? 1 : 0;
    hit.Match.InputIsPrefix = 1;
    return hit;
}

// A single-word search answered from a table of hits per word; every query it gets is kept. It
// leaves out the hits the query does not want, as an index may.
struct WordIndex {
    struct Query {
        std::string text;
        bool affixesOff; // the first pass searches without affixes
        IndexSearchQuery query;
    };
    // What the words find in the first pass, with affixes off. A test that fills only this table
    // gets nothing from a pass with affixes.
    std::map<std::string, std::vector<IndexHit>> hits;
    // What the words find when searched with their affixes.
    std::map<std::string, std::vector<IndexHit>> affixHits;
    // Kept in the order of the searches, so with two words a second pass starts at index 2.
    std::vector<Query> queries;

    // A nonzero override flag picks the table without affixes, zero the one with them. The query
    // is recorded before any filtering, so searches that find nothing count too.
    int32_t Search(const IndexSearchQuery& query, IndexHitSet& out) {
        // Clears what the caller's set held, so hits of an earlier word cannot leak into this
        // answer.
        out = IndexHitSet();
        const bool affixesOff = query.GetOverrideFlag() != 0;
        queries.push_back({query.GetText().CStr(), affixesOff, query});
        // Looking up a word that is not in the table adds an empty entry, so an unknown word
        // simply finds nothing.
        for (const IndexHit& hit : (affixesOff ? hits : affixHits)[query.GetText().CStr()]) {
            const std::vector<uint32_t>* wanted = query.GetWantedHandles();
            // No list of wanted handles means no restriction. The list must be sorted in ascending
            // order for the binary search. A hit with handle 0 names no entry that could be in the
            // list, so it passes here and only its language can exclude it.
            if (wanted != nullptr && hit.HandleId != 0 &&
                !std::binary_search(wanted->begin(), wanted->end(), hit.HandleId)) {
                continue;
            }
            if (!query.IsLanguageExcluded(hit.Language)) {
                out.Insert(hit);
            }
        }
        return 0;
    }
};

// Replaces only the index access of a combiner; building the query, pairing and filtering remain
// those of Base, which is what the tests are after.
template <typename Base> class TableCombiner : public Base {
public:
    WordIndex index;
    int32_t RunLevelSearch(IndexHitSet& hits) override {
        IndexSearchQuery query;
        // Base is a template parameter, so its member is found only through this->.
        this->BuildQuery(query);
        return index.Search(query, hits);
    }
};

using TableStreetSearch = TableCombiner<TownStreetSearchTask>;
using TableCrossingSearch = TableCombiner<CrossingStreetCombinerTask>;

// Gives all words the same fields. A test that needs a word in another field changes the record
// afterwards, as the classification test does.
WordList Words(const std::vector<std::string>& texts,
               AddressFieldSet fields = AddressFieldSet::S()) {
    WordList words;
    for (const std::string& text : texts) {
        WordRecord word;
        word.text = Utf8String(text.c_str());
        word.fields = fields;
        words.Append(word);
    }
    return words;
}

// Keeps the set's iteration order and any repeated handle, so comparisons with an expected vector
// check order and count as well.
std::vector<uint32_t> Handles(const IndexHitSet& hits) {
    std::vector<uint32_t> handles;
    for (const IndexHit& hit : hits) {
        handles.push_back(hit.HandleId);
    }
    return handles;
}

// A modifier that hands on one street candidate of its own.
class OneStreet : public CandidateModifier {
public:
    // The candidate is a copy that keeps its own handle and gains 77 as second substitute, so one
    // candidate can lead to two hits. Empty input gives empty output.
    void Run(CandidateList& input, CandidateList& output) override {
        output.Clear();
        if (!input.IsEmpty()) {
            Candidate street = input[0];
            street.AltHandle2 = 77;
            output.PushBack(street);
        }
    }
};

// Records each pass of the union's modifier: its search type and how many candidates it saw.
class RecordingModifier : public CandidateModifier {
public:
    // Search type and input size of each Run, in call order.
    std::vector<std::pair<int32_t, size_t>> passes;
    // When true, Run hands on its first candidate, which the task sees as streets found; this
    // needs a non-empty input.
    bool answer = false;
    bool numeric = false;

    // Has to be called before Run, since Run records the type set last.
    void SetSearchType(int32_t type) override { m_type = type; }
    void Run(CandidateList& input, CandidateList& output) override {
        passes.emplace_back(m_type, input.Size());
        output.Clear();
        if (answer) {
            output.PushBack(input[0]);
        }
        output.SetOnlyNumericWordsFound(numeric);
    }

private:
    int32_t m_type = 0;
};

} // namespace

// Method value 1 gives a single pass of type 1, and value 5 allows a further pass of type 4. That
// second pass runs when the first hands on nothing or reports only numeric words, even if it
// handed on a candidate.
TEST(SetCombinerTask, UnionModifierPasses) {
    struct Case {
        const char* name;
        bool fuzzy;
        bool mode3;
        bool answer;
        bool numeric;
        std::vector<std::pair<int32_t, size_t>> passes;
    };
    // Entry 1 matches both words, entry 2 only the first: filtering leaves one candidate of
    // entry 1 per word, unfiltered the modifier sees all three.
    const Case cases[] = {
        {"binary only", false, false, false, false, {{1, 3}}},
        {"nothing found: a fuzzy pass follows", true, false, false, false, {{1, 3}, {4, 3}}},
        {"streets found: no fuzzy pass", true, false, true, false, {{1, 3}}},
        {"only numeric words found: a fuzzy pass", true, false, true, true, {{1, 3}, {4, 3}}},
        {"mode 3 filters before the modifier", false, true, false, false, {{1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSearchSettings settings;
        settings.SearchMethods = c.fuzzy ? 5 : 1;
        settings.SingleFieldInputMode3 = c.mode3;
        // A new task per case keeps recorded queries and results of one case out of the next.
        TableStreetSearch task;
        task.SetSettings(&settings);
        task.SetIntersectionMode(false);
        RecordingModifier modifier;
        modifier.answer = c.answer;
        modifier.numeric = c.numeric;
        task.SetModifier(&modifier);
        // Word x finds entries 1 and 2, word y entry 1: three candidates. With filtering, entry 2
        // is beaten and the two candidates of entry 1 remain, hence the size 2 in the mode 3 case.
        task.index.hits["x"] = {Hit(1, true), Hit(2, true)};
        task.index.hits["y"] = {Hit(1, true)};
        task.Words() = Words({"x", "y"});
        task.Execute();
        EXPECT_EQ(modifier.passes, c.passes);
    }
}

TEST(SetCombinerTask, IntersectionNeedsEveryWord) {
    CSearchSettings settings;
    TableStreetSearch task;
    task.SetSettings(&settings);
    task.index.hits["long"] = {Hit(5, true), Hit(6, true)};
    task.index.hits["x"] = {};
    task.Words() = Words({"long", "x"});
    EXPECT_EQ(task.Execute(), 0);
    EXPECT_TRUE(task.Hits().Hits().IsEmpty()) << "one word without hits empties the result";

    // Runs the same task again with a changed table, so Execute must not carry over the empty
    // result. Entry 5 is exact with 100 for one word and inexact with 90 for the other; entry 6 is
    // missing from the second word and drops out.
    task.index.hits["x"] = {Hit(5, false, 90)};
    EXPECT_EQ(task.Execute(), 0);
    ASSERT_EQ(Handles(task.Hits().Hits()), std::vector<uint32_t>{5});
    const IndexHit& hit = *task.Hits().Hits().begin();
    EXPECT_EQ(hit.Match.Exact, 0) << "the weaker of the two words' results";
    EXPECT_EQ(hit.Match.Score, 90);
    EXPECT_EQ(hit.FieldType, 32);
}

// The words' hits pair by handle: the same handle in any language until a hit of the earlier list
// is found in the later one too, in its own language from then on; a hit whose alternative
// handle is the other's, which stands for the pair, either way round; a hit without handle with
// every hit of its language, which stands for the pair.
TEST(SetCombinerTask, IntersectionPairsByHandleLanguageAndAlternative) {
    // Handles 10 and 20 stand for each other one way, 40 for 50 the other way.
    struct LinkedStreets : TableStreetSearch {
        // Returns 0 for a handle without an alternative. Handle 10 is in the first list and points
        // to 20 in the second, while 50 is in the second and points to 40 in the first, so both
        // directions are covered.
        uint32_t AlternativeHandle(uint32_t handle) override {
            return handle == 10 ? 20 : handle == 50 ? 40 : 0;
        }
        bool HasAlternativeHandles() const override { return true; }
    };
    struct Case {
        const char* name;
        std::vector<IndexHit> first;
        std::vector<IndexHit> second;
        std::vector<std::pair<uint32_t, uint16_t>> found; // handle, language
    };
    // In the last case the hit without handle has language 3 and so meets entry 9. Entries 7 and 8
    // have no partner in the second list and vanish, and the result carries handle 9, not 0.
    const Case cases[] = {
        {"one handle, two languages, neither hit in both lists",
         {Hit(5, true, 100, 1)},
         {Hit(5, true, 100, 2)},
         {{5, 1}, {5, 2}}},
        {"one handle, a hit in both lists: only its own language pairs",
         {Hit(5, true, 100, 1), Hit(5, true, 100, 2)},
         {Hit(5, true, 100, 2)},
         {{5, 2}}},
        {"alternative handles either way round",
         {Hit(10, true, 100, 1), Hit(40, true, 100, 1)},
         {Hit(20, true, 100, 1), Hit(50, true, 100, 1)},
         {{10, 1}, {50, 1}}},
        {"a hit without handle pairs within its language",
         {Hit(0, true, 100, 3), Hit(7, true, 100, 3), Hit(8, true, 100, 4)},
         {Hit(9, true, 100, 3)},
         {{9, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSearchSettings settings;
        LinkedStreets task;
        task.SetSettings(&settings);
        task.index.hits["a"] = c.first;
        task.index.hits["b"] = c.second;
        task.Words() = Words({"a", "b"});
        EXPECT_EQ(task.Execute(), 0);
        // The language is compared too, because the handle alone could not tell which of the two
        // hits of entry 5 survived.
        std::vector<std::pair<uint32_t, uint16_t>> found;
        for (const IndexHit& hit : task.Hits().Hits()) {
            found.emplace_back(hit.HandleId, hit.Language);
        }
        EXPECT_EQ(found, c.found);
    }
}

TEST(SetCombinerTask, StreetIntersectionFiltersOnlyAboveFiftyCandidates) {
    CSearchSettings settings;
    // The two sides of the limit: 50 candidates stay as they are, 51 are filtered down to entry 1.
    for (const uint32_t count : {50u, 51u}) {
        SCOPED_TRACE(count);
        TableStreetSearch task;
        task.SetSettings(&settings);
        for (uint32_t h = 1; h <= count; ++h) {
            // One exact hit dominates all the prefix hits once the list is filtered.
            task.index.hits["a"].push_back(Hit(h, h == 1));
        }
        task.Words() = Words({"a"});
        // The counters also hold what earlier tasks added, so only the difference across Execute
        // is checked.
        const int32_t unfiltered = GetLocatingStatistics().Get(lcTaskUnfiltered);
        const int32_t filtered = GetLocatingStatistics().Get(lcTaskParetoFiltered);
        task.Execute();
        EXPECT_EQ(GetLocatingStatistics().Get(lcTaskUnfiltered) - unfiltered, count == 50 ? 1 : 0);
        EXPECT_EQ(GetLocatingStatistics().Get(lcTaskParetoFiltered) - filtered,
                  count == 51 ? 1 : 0);
        EXPECT_EQ(task.Hits().Hits().Size(), count == 50 ? 50u : 1u);
    }
}

TEST(SetCombinerTask, HitKindsOfTheStreetKinds) {
    CSearchSettings settings;
    TableStreetSearch street;
    TableCrossingSearch crossing;
    // The loop sees the tasks through their common base, which has no table; the tables are
    // therefore filled one by one below.
    for (SetCombinerTask* task : std::initializer_list<SetCombinerTask*>{&street, &crossing}) {
        task->SetSettings(&settings);
        task->Words() = Words({"a"});
    }
    street.index.hits["a"] = {Hit(5, true)};
    crossing.index.hits["a"] = {Hit(5, true)};
    street.Execute();
    crossing.Execute();
    EXPECT_NE(street.Hits().Hits().Find(32, 5), street.Hits().Hits().end());
    // The table's hit had kind 32, so 128 comes from the crossing task itself.
    EXPECT_NE(crossing.Hits().Hits().Find(128, 5), crossing.Hits().Hits().end());

    // A second substitute (a street inside a town) goes on with kind 32.
    OneStreet modifier;
    crossing.SetModifier(&modifier);
    // The modifier has its effect in the union, so the mode changes before the second run.
    crossing.SetIntersectionMode(false);
    crossing.Execute();
    // Both handles of the one candidate arrive: substitute 77 with kind 32 and the original 5 with
    // the crossing kind 128.
    EXPECT_NE(crossing.Hits().Hits().Find(32, 77), crossing.Hits().Hits().end());
    EXPECT_NE(crossing.Hits().Hits().Find(128, 5), crossing.Hits().Hits().end());

    // One factory takes both calls, so the order is checked along with the operation each task
    // picks.
    RecordingFactory factory;
    street.Accept(factory);
    crossing.Accept(factory);
    EXPECT_EQ(factory.calls, (std::vector<std::string>{"Street", "TownCrossingStreet"}));
}

TEST(SetCombinerTask, UnionWithTheDefaultModifierKeepsTheParetoBest) {
    CSearchSettings settings;
    TableStreetSearch task;
    task.SetSettings(&settings);
    task.SetIntersectionMode(false);
    // Holds before Execute, so it reflects the mode and not a search result.
    EXPECT_TRUE(task.Result().StreetByUnion);
    // Entry 1 matches both words exactly, entry 2 only the first: entry 1 dominates.
    task.index.hits["x"] = {Hit(1, true), Hit(2, true)};
    task.index.hits["y"] = {Hit(1, true)};
    task.Words() = Words({"x", "y"});
    task.Execute();
    EXPECT_EQ(Handles(task.Hits().Hits()), std::vector<uint32_t>{1});

    // Entries that no other entry beats in every word all stay.
    task.index.hits["y"] = {Hit(3, true)};
    task.Execute();
    // Entries 1 and 2 tie on x and both miss y, while 3 has only y, so none is beaten.
    EXPECT_EQ(Handles(task.Hits().Hits()), (std::vector<uint32_t>{1, 2, 3}));
}

// In the first case no word has a hit in language 20, so both words are searched again with
// affixes, language 10 excluded. In the second, word x already has entry 1 in language 10, so the
// empty answer for y does not trigger another pass.
TEST(SetCombinerTask, AffixPassOnlyForLanguagesWithoutAnyHit) {
    CSearchSettings settings;
    struct Case {
        const char* name;
        uint16_t unfoundLanguage; // the language in which word y found nothing
        bool secondPass;
    };
    const Case cases[] = {{"nothing at all in language 20", 20, true},
                          {"language 10 has hits of another word", 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableStreetSearch task;
        task.SetSettings(&settings);
        task.SetIntersectionMode(false);
        // Carries a language and no match: it tells the task that the word was searched in this
        // language without success.
        IndexHit none;
        none.Language = c.unfoundLanguage;
        task.index.hits["x"] = {Hit(1, true, 100, 10)};
        task.index.hits["y"] = {none};
        task.index.affixHits["x"] = {Hit(4, true, 100, 20)};
        // Entry 3 is in language 10, which the second pass excludes; it would show up in the
        // result if the exclusion were lost.
        task.index.affixHits["y"] = {Hit(2, true, 100, 20), Hit(3, true, 100, 10)};
        CandidateList output;
        task.RunWordCombination(Words({"x", "y"}), output);
        std::vector<uint32_t> handles;
        for (const Candidate& candidate : output) {
            handles.push_back(candidate.Hit.HandleId);
        }
        if (!c.secondPass) {
            EXPECT_EQ(task.index.queries.size(), 2u);
            EXPECT_EQ(handles, std::vector<uint32_t>{1});
            continue;
        }
        // Must stop the test on failure, because the loop below reads queries 2 and 3.
        ASSERT_EQ(task.index.queries.size(), 4u);
        for (size_t i = 2; i < 4; ++i) {
            EXPECT_FALSE(task.index.queries[i].affixesOff);
            EXPECT_TRUE(task.index.queries[i].query.IsLanguageExcluded(10));
            EXPECT_FALSE(task.index.queries[i].query.IsLanguageExcluded(20));
        }
        EXPECT_EQ(handles, (std::vector<uint32_t>{1, 2, 4})) << "only language 20's entries";
    }
}

TEST(SetCombinerTask, DumpNamesTheMode) {
    LogCapture log;
    if (!log.Active()) {
        GTEST_SKIP() << "no logging library";
    }
    TableStreetSearch task;
    task.SetIntersectionMode(false);
    task.Dump(0);
    std::string text = log.Text();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // Without a line break rfind gives npos, and adding 1 wraps to 0, so the whole text counts as
    // the last line.
    const std::string last = text.substr(text.rfind('\n') + 1);
    EXPECT_EQ(last.substr(last.size() - std::string(" UnionSearch").size()), " UnionSearch");
}

TEST(SetCombinerTask, ClassifiesWordsByTheirCounts) {
    struct Case {
        const char* name;
        uint32_t first0, second0, first1, second1;
        int32_t class0, class1;
    };
    // Second counts 100 and 3000 clamp to 120 and 2500: threshold (3 * 1310) / 2 = 1965.
    const Case cases[] = {
        {"a frequent word keeps its exact hits", 50, 100, 1000, 3000, 2, 1},
        {"a word accepted too often is skipped", 50, 100, 2000, 3000, 2, 0},
        {"no counts leave the classes", 0, 0, 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entry i belongs to word i, so the vector must be as long as the word list.
        std::vector<WordFrequency> classes(2);
        classes[0].FirstCount = c.first0;
        classes[0].SecondCount = c.second0;
        classes[1].FirstCount = c.first1;
        classes[1].SecondCount = c.second1;
        SetCombinerTask::ClassifyWords(classes, Words({"a", "b"}), AddressFieldSet::S());
        EXPECT_EQ(classes[0].Class, c.class0);
        EXPECT_EQ(classes[1].Class, c.class1);
    }
    std::vector<WordFrequency> classes(2);
    classes[0].SecondCount = 10;
    classes[1].SecondCount = 10;
    WordList words = Words({"a", "b"});
    // Both words have the same counts, so only the differing field can account for class 0.
    words[1].fields = AddressFieldSet::T();
    SetCombinerTask::ClassifyWords(classes, words, AddressFieldSet::S());
    EXPECT_EQ(classes[1].Class, 0) << "a word outside the field is not searched";
}

namespace {

// A street combiner whose entries may stand for others.
class SubstitutingStreetSearch : public TableStreetSearch {
public:
    std::map<uint32_t, uint32_t> substitutes;
    uint32_t AlternativeHandle(uint32_t handleId) override {
        const auto found = substitutes.find(handleId);
        return found != substitutes.end() ? found->second : 0;
    }
    // True even with an empty map, so the cases without substitutes also run with alternatives
    // switched on.
    bool HasAlternativeHandles() const override { return true; }
};

} // namespace

TEST(SetCombinerTask, IntersectionMeetsEntriesLanguagesAndSubstitutes) {
    struct Case {
        const char* name;
        std::vector<IndexHit> longWord;  // searched first
        std::vector<IndexHit> shortWord; // searched second
        std::map<uint32_t, uint32_t> substitutes;
        // An entry found by both words appears once per word, so {5, 57} is listed twice. A pair
        // made through a substitute or a hit without handle leaves a single candidate.
        std::vector<std::pair<uint32_t, uint16_t>> candidates; // handle, language
    };
    // Includes 5 and 260, the entries of the word before it; the other 298 must not reach the
    // output.
    std::vector<IndexHit> frequent;
    for (uint32_t h = 1; h <= 300; ++h) {
        frequent.push_back(Hit(h, false, 90));
    }
    IndexHit any;
    any.Language = 10;
    // Entry 5 loses language 20 in the second case because language 10 matches in both lists; in
    // the third no language matches, so 10 and 30 both stay. In the last two, {7, 5} makes 7 stand
    // for 5, and 7 is the result whichever list holds it, while 4 and 8 find no partner.
    const Case cases[] = {
        {"a frequent word keeps the entries of the words before it",
         {Hit(5, true), Hit(260, true)},
         frequent,
         {},
         {{5, 57}, {5, 57}, {260, 57}, {260, 57}}},
        {"an entry in two languages stays in the one both words found",
         {Hit(5, true, 100, 10), Hit(5, true, 100, 20)},
         {Hit(5, true, 100, 10), Hit(6, true, 100, 10)},
         {},
         {{5, 10}, {5, 10}}},
        {"an entry the later word finds in another language only",
         {Hit(5, true, 100, 10), Hit(6, true, 100, 20)},
         {Hit(5, true, 100, 30), Hit(6, true, 100, 20)},
         {},
         {{5, 10}, {5, 30}, {6, 20}, {6, 20}}},
        {"an ANY hit meets the entries of its language",
         {any},
         {Hit(3, true, 100, 10), Hit(4, true, 100, 20)},
         {},
         {{3, 10}}},
        {"a later entry standing for an earlier one",
         {Hit(5, true)},
         {Hit(4, true), Hit(7, true)},
         {{7, 5}},
         {{7, 57}}},
        {"an earlier entry standing for a later one",
         {Hit(7, true)},
         {Hit(5, true), Hit(8, true)},
         {{7, 5}},
         {{7, 57}}},
    };
    CSearchSettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubstitutingStreetSearch task;
        task.SetSettings(&settings);
        task.substitutes = c.substitutes;
        task.index.hits["long"] = c.longWord;
        task.index.hits["x"] = c.shortWord;
        CandidateList output;
        // The words are given in the opposite order to the one they are searched in, so the search
        // order is the task's own choice.
        task.RunWordCombination(Words({"x", "long"}), output);
        std::vector<std::pair<uint32_t, uint16_t>> candidates;
        for (const Candidate& candidate : output) {
            candidates.emplace_back(candidate.Hit.HandleId, candidate.Hit.Language);
            // Applies to the single candidate of a substitute pair as well: it must carry the
            // match of both words, not just that of the list it came from.
            EXPECT_NE(candidate.WordStates[0], wmNOTCONCERNED) << "both words are in its states";
            EXPECT_NE(candidate.WordStates[1], wmNOTCONCERNED);
        }
        EXPECT_EQ(candidates, c.candidates);
    }
}
