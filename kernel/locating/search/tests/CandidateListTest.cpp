/*
 * Checks the list of index hits that a search of several words collects, where a candidate holds
 * one match state per input word and a lower state is the better match. MergeByHandle brings
 * together what different words found out about the same entry, and ParetoFilter then drops
 * candidates that another one beats. The remaining tests cover narrowing the list to the last
 * word, removing the markers of words without a hit, conversion to a hit set and lookup by
 * bisection. The helpers build candidates from plain state vectors and read them back in list
 * order.
 */
#include "kernel/locating/search/CandidateList.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

using States = std::vector<int32_t>;

// Init sizes the candidate for as many words as there are states, and the states are then
// overwritten. A handle of 0 makes the marker for a word that found nothing in the candidate's
// language.
Candidate WithStates(const States& states, uint32_t handle = 1, int32_t wordIndex = 0) {
    Candidate candidate;
    candidate.Init(wordIndex, static_cast<int32_t>(states.size()));
    candidate.WordStates = states;
    candidate.Hit.HandleId = handle;
    return candidate;
}

// Keeps the list's order, so a comparison with the result checks positions as well as contents.
std::vector<States> StatesOf(const CandidateList& list) {
    std::vector<States> states;
    for (const Candidate& candidate : list) {
        states.push_back(candidate.WordStates);
    }
    return states;
}

// Gives all words the same field set, because the tests use it just to choose between the town and
// the street flags.
WordList Words(int32_t count, AddressFieldSet fields) {
    WordList words;
    for (int32_t i = 0; i < count; ++i) {
        WordRecord word;
        word.text = Utf8String("w");
        word.fields = fields;
        words.Append(word);
    }
    return words;
}

} // namespace

// One candidate dominates another when none of its states is higher and at least one is lower. In
// the last case {0,1,0} beats {2,1,0} by its first state, but against {1,0,1} it is better in two
// words and worse in one, so those two both stay, the later one in front. Equal candidates do not
// beat each other and both remain.
TEST(CandidateList, ParetoFilterKeepsTheUndominatedInItsOrder) {
    struct Case {
        const char* name;
        std::vector<States> input;
        std::vector<States> kept;
    };
    const Case cases[] = {
        {"one dominates both", {{0, 2}, {2, 0}, {0, 0}}, {{0, 0}}},
        {"incomparable: the later in front", {{0, 2}, {2, 0}}, {{2, 0}, {0, 2}}},
        {"equal: the later behind", {{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}},
        {"dominated later candidate dropped", {{0, 0}, {0, 1}}, {{0, 0}}},
        {"different lengths never compare", {{0}, {1, 1}}, {{1, 1}, {0}}},
        {"lower only in the last word", {{1, 1, 1}, {1, 1, 0}}, {{1, 1, 0}}},
        {"lower first, higher last", {{0, 1, 1}, {1, 1, 0}}, {{1, 1, 0}, {0, 1, 1}}},
        {"higher only in the last word", {{1, 1, 0}, {1, 1, 1}}, {{1, 1, 0}}},
        {"more states than held inside: the seventh decides",
         {{1, 1, 1, 1, 1, 1, 2}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}},
         {{1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}}},
        {"a dominating candidate passes an incomparable one",
         {{2, 1, 0}, {1, 0, 1}, {0, 1, 0}},
         {{0, 1, 0}, {1, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CandidateList list;
        for (const States& states : c.input) {
            list.PushBack(WithStates(states));
        }
        // Empty flags switch the remapping off, so the states are compared as given. The word
        // count of 2 need not match the cases with 1, 3 or 7 states: surplus states take the town
        // flags, which are empty too.
        list.ParetoFilter({}, {}, Words(2, AddressFieldSet::T()));
        EXPECT_EQ(StatesOf(list), c.kept);
    }
}

// Flags turn a state into a better one before the comparison: with the first three set, state 3
// becomes 0, while the second alone takes wmASTERISK to wmADDITIONALWORDS. The word's field set
// picks the town or the street flags, and the town flags win for a word that may be both.
TEST(CandidateList, ParetoFilterRemapsByTheWordsFieldGroup) {
    ParetoFlags all{true, true, true, true};
    struct Case {
        const char* name;
        ParetoFlags town;
        ParetoFlags street;
        AddressFieldSet fields;
        int32_t state;
        int32_t remapped;
    };
    const Case cases[] = {
        {"the fourth flag is never applied", all, all, AddressFieldSet::T(), wmNOHIT, wmNOHIT},
        {"three town flags take 3 to 0",
         all,
         {},
         AddressFieldSet::T(),
         wmASTERISKADDITIONAL,
         wmEXACT},
        {"a street word uses the street flags",
         all,
         {},
         AddressFieldSet::S(),
         wmASTERISKADDITIONAL,
         wmASTERISKADDITIONAL},
        {"a street and town word uses the town flags",
         {},
         all,
         AddressFieldSet(24),
         wmASTERISK,
         wmASTERISK},
        {"only the second flag",
         {false, true, false, false},
         {},
         AddressFieldSet::T(),
         wmASTERISK,
         wmADDITIONALWORDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CandidateList list;
        // With a single candidate nothing can be dominated, so a changed state comes from the
        // remapping alone.
        list.PushBack(WithStates({c.state}));
        list.ParetoFilter(c.town, c.street, Words(1, c.fields));
        ASSERT_EQ(list.Size(), 1u);
        EXPECT_EQ(list[0].WordStates[0], c.remapped);
    }
}

// A candidate may hold more states than there are words: those states take the town flags.
TEST(CandidateList, ParetoFilterRemapsStatesBeyondTheWordsAsTownWords) {
    const ParetoFlags all{true, true, true, true};
    CandidateList list;
    list.PushBack(WithStates({wmASTERISKADDITIONAL, wmASTERISKADDITIONAL, wmASTERISKADDITIONAL}));
    // The one word is a street word and the street flags are empty, so the first state stays; the
    // second and third have no word and fall under the town flags.
    list.ParetoFilter(all, {}, Words(1, AddressFieldSet::S()));
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].WordStates, States({wmASTERISKADDITIONAL, wmEXACT, wmEXACT}));
}

// Merging does not shrink the list: both candidates of entry 4 remain and each ends with {0, 2}, 0
// from the exact hit of word 0 and 2 from the prefix hit of word 1. Both insertion orders must
// give the same.
TEST(CandidateList, MergeByHandleGathersEveryWordOfAnEntry) {
    for (const bool exactFirst : {true, false}) {
        SCOPED_TRACE(exactFirst ? "exact first" : "prefix first");
        Candidate exact = WithStates({0, 6}, 4, 0);
        exact.Hit.Match.Exact = 1;
        Candidate prefix = WithStates({6, 2}, 4, 1);
        prefix.Hit.Match.InputIsPrefix = 1;
        CandidateList list;
        list.PushBack(exactFirst ? exact : prefix);
        list.PushBack(exactFirst ? prefix : exact);
        list.MergeByHandle();
        EXPECT_EQ(StatesOf(list), (std::vector<States>{{0, 2}, {0, 2}}));
    }
}

// The exchange runs one way. The substitute takes over word 0's exact hit on the entry itself and
// ends with {0, 0}, but the direct candidate does not gain word 1's hit, which was made through
// entry 9, and carries 5 for that word instead.
TEST(CandidateList, MergeByHandleKeepsSubstituteStatesApart) {
    // Entry 4 hit directly by word 0 and, as the main entry of entry 9, by word 1.
    Candidate direct = WithStates({6, 6}, 4, 0);
    direct.Hit.Match.Exact = 1;
    Candidate substitute = WithStates({6, 6}, 4, 1);
    substitute.AltHandle = 9;
    substitute.Hit.Match.Exact = 1;
    // Word 1 found nothing in language 57: the found entries of that language count it as 5.
    Candidate unfound = WithStates({6, 6}, 0, 1);
    CandidateList list;
    list.PushBack(substitute);
    list.PushBack(direct);
    list.PushBack(unfound);
    list.MergeByHandle();
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list[0].Hit.HandleId, 0u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(list[i].WordStates, list[i].AltHandle != 0 ? States({0, 0}) : States({0, 5}));
    }
}

// The merged list is ordered by handle and, for equal handles, by word, so entry 5 appears three
// times with words 0, 1 and 2. Entry 2 shows all three outcomes in {0, 6, 5}: hit by word 0, not
// hit by word 1, and word 2 without any hit in its language 7. Entry 9 has language 57, so its
// third state stays 6.
TEST(CandidateList, MergeByHandleOrdersTheWordsRunsStably) {
    // Three words' candidates, each word's run in hit order; word 2 found nothing in
    // language 7, which the entries of that language then carry.
    struct Entry {
        uint32_t handle;
        int32_t word;
        uint16_t language;
    };
    const Entry input[] = {{2, 0, 7},  {5, 0, 57}, {9, 0, 57}, {1, 1, 57},
                           {5, 1, 57}, {0, 2, 7},  {5, 2, 57}, {7, 2, 57}};
    CandidateList list;
    for (const Entry& e : input) {
        Candidate candidate = WithStates({6, 6, 6}, e.handle, e.word);
        candidate.Hit.Language = e.language;
        candidate.Hit.Match.Exact = 1;
        list.PushBack(candidate);
    }
    list.MergeByHandle();
    struct Merged {
        uint32_t handle;
        int32_t word;
        States states;
    };
    const Merged expected[] = {{0, 2, {6, 6, 5}}, {1, 1, {6, 0, 6}}, {2, 0, {0, 6, 5}},
                               {5, 0, {0, 0, 0}}, {5, 1, {0, 0, 0}}, {5, 2, {0, 0, 0}},
                               {7, 2, {6, 6, 0}}, {9, 0, {0, 6, 6}}};
    ASSERT_EQ(list.Size(), std::size(expected));
    for (size_t i = 0; i < list.Size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].Hit.HandleId, expected[i].handle);
        EXPECT_EQ(list[i].WordIndex, expected[i].word);
        EXPECT_EQ(list[i].WordStates, expected[i].states);
    }
}

// Inputs of a few words and of more words than a candidate holds inside itself: merging and
// filtering copy and move the states, which must stay each candidate's own.
TEST(CandidateList, StatesOfFewAndManyWordsSurviveMergeAndFilter) {
    for (const int32_t words : {3, 6, 7, 12}) {
        SCOPED_TRACE(words);
        const auto n = static_cast<size_t>(words);
        CandidateList list;
        // Entry 1 is found exactly by every word, entry 2 by the first word alone.
        for (int32_t w = 0; w < words; ++w) {
            Candidate candidate = WithStates(States(n, wmNOTCONCERNED), 1, w);
            candidate.Hit.Match.Exact = 1;
            list.PushBack(candidate);
        }
        Candidate other = WithStates(States(n, wmNOTCONCERNED), 2, 0);
        other.Hit.Match.Exact = 1;
        const Candidate copy = other;
        // Changed after the copy was taken; if the two shared their storage, the copy would show
        // wmNOMATCH as well.
        other.WordStates[0] = wmNOMATCH;
        EXPECT_EQ(copy.WordStates, States(n, wmNOTCONCERNED)) << "a copy has its own states";
        list.PushBack(copy);
        list.MergeByHandle();
        ASSERT_EQ(list.Size(), n + 1);
        States second(n, wmNOTCONCERNED);
        second[0] = wmEXACT;
        // Handle 2 sorts behind the n candidates of handle 1, so entry 2 stands at index n.
        EXPECT_EQ(list[n].WordStates, second);
        list.ParetoFilter({}, {}, Words(words, AddressFieldSet::T()));
        ASSERT_EQ(list.Size(), n) << "entry 2 is dominated";
        for (const Candidate& kept : list) {
            EXPECT_EQ(kept.Hit.HandleId, 1u);
            EXPECT_EQ(kept.WordStates, States(n, wmEXACT));
        }
    }
}

// A candidate survives here when the last word found it and an earlier word did too. With three
// words the last has index 2: handle 1 goes because it came from word 0, and handle 3 goes
// although its last state 0 beats the 2 of handle 2, since no other word matched it.
TEST(CandidateList, KeepLastWordCandidates) {
    CandidateList first;
    first.PushBack(WithStates({0, 6, 6}, 1, 0));
    first.PushBack(WithStates({2, 6, 6}, 2, 0));
    first.KeepLastWordCandidates();
    EXPECT_EQ(first.Size(), 2u) << "nothing from the last word: the list stays";

    CandidateList mixed;
    mixed.PushBack(WithStates({0, 6, 6}, 1, 0));
    mixed.PushBack(WithStates({0, 6, 2}, 2, 2));
    mixed.PushBack(WithStates({6, 6, 0}, 3, 2));
    mixed.KeepLastWordCandidates();
    ASSERT_EQ(mixed.Size(), 1u);
    EXPECT_EQ(mixed[0].Hit.HandleId, 2u);
}

// Markers with handle 0 leave the list, and their languages go into the query's set unless some
// candidate was found in that language. Language 10 has the entry with handle 3, so 20 alone is
// named. With the filter at 1 a language outside the set counts as excluded, hence 10 and 99 are.
// The return value tells whether a marker was dropped.
TEST(CandidateList, DropUnfoundNamesTheLanguagesNoWordFoundAnythingIn) {
    CandidateList list;
    Candidate found = WithStates({0, 6}, 3);
    found.Hit.Language = 10;
    Candidate sameLanguage = WithStates({6, 5}, 0, 1);
    sameLanguage.Hit.Language = 10;
    Candidate otherLanguage = WithStates({6, 5}, 0, 1);
    otherLanguage.Hit.Language = 20;
    list.PushBack(sameLanguage);
    list.PushBack(found);
    list.PushBack(otherLanguage);
    IndexSearchQuery query;
    query.AddLanguage(99);
    query.SetLanguageFilter(1);
    EXPECT_TRUE(list.DropUnfound(query));
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].Hit.HandleId, 3u);
    EXPECT_FALSE(query.IsLanguageExcluded(20));
    EXPECT_TRUE(query.IsLanguageExcluded(10));
    EXPECT_TRUE(query.IsLanguageExcluded(99)) << "the set was cleared first";

    CandidateList onlyFound;
    onlyFound.PushBack(found);
    EXPECT_FALSE(onlyFound.DropUnfound(query));
}

// The resulting handle is AltHandle2 when set, otherwise AltHandle, so two candidates with the
// same HandleId 3 become hits 7 and 5. The second argument changes the kind of the hit that comes
// from AltHandle, 128 instead of 32, and leaves the other alone.
TEST(CandidateList, ToHitSetUsesResultHandlesAndKinds) {
    CandidateList list;
    Candidate second = WithStates({0}, 3);
    second.AltHandle = 5;
    second.AltHandle2 = 7;
    Candidate first = WithStates({0}, 3);
    first.AltHandle = 5;
    list.PushBack(second);
    list.PushBack(first);
    IndexHitSet hits;
    // A hit left from earlier use; the size of 2 afterwards shows that the set is replaced, not
    // extended.
    hits.Insert(IndexHit());
    list.ToHitSet(hits, true);
    ASSERT_EQ(hits.Size(), 2u);
    EXPECT_NE(hits.Find(32, 7), hits.end());
    EXPECT_NE(hits.Find(128, 5), hits.end());

    list.ToHitSet(hits, false);
    ASSERT_EQ(hits.Size(), 2u);
    EXPECT_NE(hits.Find(32, 7), hits.end());
    EXPECT_NE(hits.Find(32, 5), hits.end());
}

TEST(CandidateList, ContainsHitBisectsTheSortedList) {
    CandidateList list;
    for (const uint32_t handle : {9u, 2u, 5u}) {
        list.PushBack(WithStates({0}, handle));
    }
    // The lookup bisects, so the list has to be in hit order first. The language is part of a
    // hit's identity: handle 5 in another language is not found.
    list.SortByHitOrder();
    EXPECT_EQ(list[0].Hit.HandleId, 2u);
    EXPECT_TRUE(list.ContainsHit(WithStates({0}, 5)));
    EXPECT_FALSE(list.ContainsHit(WithStates({0}, 6)));
    Candidate otherLanguage = WithStates({0}, 5);
    otherLanguage.Hit.Language = 3;
    EXPECT_FALSE(list.ContainsHit(otherLanguage));
}
