/*
 * Checks how StreetHitFilter turns town candidates into street candidates. Run takes each town,
 * picks the words still to be searched, calls the virtual SearchStreets under the town's street
 * parent and merges every street found with the town. RecordingFilter replaces that search with a
 * fixed street list and records each call, so the tests see both the words asked for and the
 * merged output. In the word states used here, 6 marks a word that a candidate left unused.
 */
#include "kernel/locating/search/StreetHitFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/search/tests/TownLevelTestSupport.h"

namespace {

// Built on first use and shared by all tests of the file, so no test may change it.
TownHierarchy& Towns() {
    static TownHierarchy towns;
    return towns;
}

// A filter whose street searches are answered from a list of streets and recorded.
class RecordingFilter : public StreetHitFilter {
public:
    struct Search {
        int32_t parent;
        std::vector<std::string> words;
    };
    std::vector<Search> searches;
    std::vector<uint32_t> streets; // found in every town, one candidate each
    bool numeric = false;

protected:
    // Stands in for the index search that Run calls. The states 0, 2, 4 and so on differ by word
    // position, so a merge that puts a state on the wrong word shows up in the output.
    void SearchStreets(int32_t parent, const WordList& words, CandidateList& found) override {
        Search search{parent, {}};
        for (int32_t i = 0; i < words.Count(); ++i) {
            search.words.emplace_back(words[i].text.CStr());
        }
        searches.push_back(search);
        for (const uint32_t street : streets) {
            Candidate candidate;
            candidate.Init(0, words.Count());
            candidate.Hit.HandleId = street;
            candidate.Hit.Language = 3;
            for (int32_t i = 0; i < words.Count(); ++i) {
                candidate.WordStates[static_cast<size_t>(i)] = 2 * i;
            }
            found.PushBack(candidate);
        }
        // Each search writes the flag, whatever it held before.
        found.SetOnlyNumericWordsFound(numeric);
    }
};

WordList Words(const std::vector<std::string>& texts, AddressFieldSet fields) {
    WordList words;
    for (const std::string& text : texts) {
        WordRecord word;
        word.text = Utf8String(text.c_str());
        word.fields = fields;
        words.Append(word);
    }
    return words;
}

// A candidate of the town through a hit on another entry that stands for it.
Candidate TownCandidate(uint32_t handle, const std::vector<int32_t>& states) {
    // The word index 1 differs from the 0 of the street candidates, so the output shows which side
    // it came from. Handle 12 is not the town: a filter that read the hit instead of AltHandle
    // would search under the wrong parent.
    Candidate candidate;
    candidate.Init(1, static_cast<int32_t>(states.size()));
    candidate.Hit.HandleId = 12;
    candidate.AltHandle = static_cast<int32_t>(handle);
    candidate.WordStates = states;
    return candidate;
}

} // namespace

TEST(StreetHitFilter, TownsThatUsedEveryStreetWordGiveNothing) {
    RecordingFilter filter;
    filter.SetDatabase(Towns().database.get());
    filter.SetWords(Words({"a", "b"}, AddressFieldSet(24)));
    filter.streets = {100};
    CandidateList input;
    // The states 0 and 2 mark both words as used, and neither text repeats, so no word is left to
    // search.
    input.PushBack(TownCandidate(TownHierarchy::kB, {0, 2}));
    CandidateList output;
    // Set beforehand because no search runs that could write it; true must survive Run.
    output.SetOnlyNumericWordsFound(true);
    filter.Run(input, output);
    EXPECT_TRUE(output.IsEmpty());
    EXPECT_TRUE(filter.searches.empty());
    EXPECT_TRUE(output.OnlyNumericWordsFound()) << "the flag keeps its value";
}

TEST(StreetHitFilter, SearchesUnusedAndRepeatedWordsInsideTheTown) {
    RecordingFilter filter;
    filter.SetDatabase(Towns().database.get());
    // Words 0 and 2 share a text; the town used words 1 and 2.
    filter.SetWords(Words({"main", "west", "main"}, AddressFieldSet(24)));
    // Only the later occurrence of a text counts as repeated, so word 0 stays false.
    EXPECT_EQ(filter.RepeatedWords(), (std::vector<bool>{false, false, true}));
    filter.streets = {100, 101};
    CandidateList input;
    // Word 0 is unused and word 2 is used but repeated, so both are searched; "west" is used and
    // unique, so it is left out.
    input.PushBack(TownCandidate(TownHierarchy::kB, {6, 0, 0}));
    CandidateList output;
    filter.Run(input, output);
    ASSERT_EQ(filter.searches.size(), 1u);
    // The search goes below the street parent of the town, not below the town handle itself.
    EXPECT_EQ(filter.searches[0].parent, static_cast<int32_t>(TownHierarchy::kStreetParentOfB));
    EXPECT_EQ(filter.searches[0].words, (std::vector<std::string>{"main", "main"}));

    // One candidate per street, the town's word index and substitute kept.
    ASSERT_EQ(output.Size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(output[i].WordIndex, 1);
        EXPECT_EQ(output[i].AltHandle, static_cast<int32_t>(TownHierarchy::kB));
        EXPECT_EQ(output[i].AltHandle2, static_cast<int32_t>(100 + i));
        // The language comes from the street's hit; the town candidate sets none.
        EXPECT_EQ(output[i].Hit.Language, 3);
        // The searched words take the street's states in order; the used word is not concerned.
        EXPECT_EQ(output[i].WordStates, (std::vector<int32_t>{0, 6, 2}));
    }
}

TEST(StreetHitFilter, OnlyNumericFlagOfTheLastTownSearched) {
    RecordingFilter filter;
    filter.SetDatabase(Towns().database.get());
    filter.SetWords(Words({"12", "main"}, AddressFieldSet::S()));
    filter.streets = {100};
    CandidateList input;
    input.PushBack(TownCandidate(TownHierarchy::kA, {6, 6}));
    input.PushBack(TownCandidate(TownHierarchy::kB, {6, 6}));
    for (const bool numeric : {true, false}) {
        filter.numeric = numeric;
        CandidateList output;
        // Starts at the opposite value, so the check passes only if Run really wrote the flag.
        output.SetOnlyNumericWordsFound(!numeric);
        filter.Run(input, output);
        EXPECT_EQ(output.Size(), 2u);
        EXPECT_EQ(output.OnlyNumericWordsFound(), numeric);
    }
}

// Towns that used different words: each town's candidates take the street states for its own
// unused words, not for those of the town before it.
TEST(StreetHitFilter, EachTownMergesTheWordsItLeftUnused) {
    RecordingFilter filter;
    filter.SetDatabase(Towns().database.get());
    filter.SetWords(Words({"a", "b", "c"}, AddressFieldSet(24)));
    filter.streets = {100, 101};
    CandidateList input;
    input.PushBack(TownCandidate(TownHierarchy::kA, {6, 0, 6}));
    input.PushBack(TownCandidate(TownHierarchy::kB, {0, 6, 6}));
    CandidateList output;
    filter.Run(input, output);
    ASSERT_EQ(filter.searches.size(), 2u);
    EXPECT_EQ(filter.searches[0].words, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(filter.searches[1].words, (std::vector<std::string>{"b", "c"}));
    ASSERT_EQ(output.Size(), 4u);
    // Town A leaves words 0 and 2, which take the street states 0 and 2, giving {0, 6, 2}. Town B
    // leaves words 1 and 2, giving {6, 0, 2}. Each appears twice because both streets are found in
    // each town, and the output stays grouped by town.
    const std::vector<int32_t> states[] = {{0, 6, 2}, {0, 6, 2}, {6, 0, 2}, {6, 0, 2}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(output[i].AltHandle,
                  static_cast<int32_t>(i < 2 ? TownHierarchy::kA : TownHierarchy::kB));
        EXPECT_EQ(output[i].AltHandle2, static_cast<int32_t>(100 + i % 2));
        EXPECT_EQ(output[i].WordStates, states[i]);
    }
}
