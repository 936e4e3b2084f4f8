/*
 * Checks the comparison of input words with index entries: exact and prefix comparison, the fuzzy
 * matcher based on edit distance, and the combined matcher that tries the exact way first. The
 * fuzzy value is ten times the number of edits, and the score is the percentage of the longer word
 * left unedited. The fuzzy matcher strips the common suffix, stops early when the threshold is out
 * of reach, and reuses matrix rows and earlier answers. Many tests therefore compare its results
 * with those of a fresh matcher, since stale state would show up only as a wrong number.
 */
#include "kernel/locating/index/WordMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/LocatingTestSupport.h"

namespace {

Utf8String U(const char* utf8) {
    return Utf8String::FromUtf8(utf8);
}

WordList Words(const char* text) {
    WordList list;
    list.SplitInto(U(text), AddressFieldSet::All());
    return list;
}

} // namespace

TEST(CompareWords, ExactAndPrefixComparison) {
    // The first word is the input and the second the entry. In prefix mode the input may be
    // shorter than the entry but not the reverse: BERLIN/BERL sets entryIsPrefix and still does
    // not match. Without prefix mode BERL/BERLIN sets no flag at all.
    const struct {
        const char* first;
        const char* second;
        bool prefix;
        bool zero; // the value is 0
        int32_t score;
        bool inputIsPrefix, exact, entryIsPrefix;
    } cases[] = {
        {"BERL", "BERLIN", true, true, 100, true, false, false},
        {"BERLIN", "BERL", true, false, 0, false, false, true},
        {"BERLIN", "BERLIN", true, true, 100, true, true, true},
        {"BERLIN", "BERLIN", false, true, 100, true, true, true},
        {"BERL", "BERLIN", false, false, 0, false, false, false},
        {"BONN", "BERLIN", true, false, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second + (c.prefix ? " prefix" : ""));
        WordCompareResult r;
        const int32_t value = CompareWords(U(c.first), U(c.second), c.prefix, &r);
        EXPECT_EQ(value == 0, c.zero);
        EXPECT_EQ(r.match != 0, c.zero);
        EXPECT_EQ(r.score, c.score);
        EXPECT_EQ(r.inputIsPrefix, c.inputIsPrefix);
        EXPECT_EQ(r.exact, c.exact);
        EXPECT_EQ(r.entryIsPrefix, c.entryIsPrefix);
        EXPECT_EQ(r.method, wcmBinary);
    }
    // The result may be left out with a null pointer; the return value alone then tells the
    // outcome.
    EXPECT_EQ(CompareWords(U("BERLIN"), U("BERL"), true, nullptr), 1);
    WordCompareResult phonetic;
    CompareWordsPhonetic(U("A"), U("A"), false, &phonetic);
    EXPECT_EQ(phonetic.method, wcmPhonetic);
    EXPECT_TRUE(phonetic.IsPrefixMatch() == false && phonetic.exact);
}

TEST(CompareWords, SingleWordOfAListAndItsIndexCheck) {
    LogCapture log;
    WordCompareResult r;
    // The index counts in the first list: BERL at 1 meets BERLIN, which stands at 0 of the second.
    EXPECT_EQ(CompareSingleWord(Words("A BERL"), Words("BERLIN X"), 1, true, &r), 0);
    EXPECT_TRUE(r.inputIsPrefix);
    r.score = 7;
    // An index past the input's last word returns 42 and leaves the result alone, so a reused
    // result still holds its old values.
    EXPECT_EQ(CompareSingleWord(Words("A"), Words("A"), 1, true, &r), 42);
    EXPECT_EQ(r.score, 7); // untouched
    EXPECT_NE(CompareSingleWord(Words("A"), WordList(), 0, false, &r), 0);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error: Invalid index passed to CompareSingleWord. Index: 1"));
    }
}

TEST(CompareWords, CharacterPrefixesCountCodePoints) {
    const struct {
        const char* a;
        const char* b;
        bool prefix;
    } cases[] = {
        {"M\xC3\x9C", "M\xC3\x9CLLER", true},
        {"M\xC3\x9CLLER", "M\xC3\x9C", false},
        {"M\xC3\x9C", "MU", false},
        {"", "X", true},
        {"\xC3\x9C\xC3\x9C", "\xC3\x9C\xC3\x9C", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        EXPECT_EQ(IsCharPrefix(U(c.a), U(c.b)), c.prefix);
    }
    // Words are not paired by position, as AB does not begin AX. A has to take AX so that ABC is
    // left for AB; taking the first fitting word for A would fail.
    EXPECT_TRUE(AllWordsArePrefixes(Words("A AB"), Words("ABC AX")));
    // Both input words begin ABC, but one entry word does not suffice for two.
    EXPECT_FALSE(AllWordsArePrefixes(Words("A AB"), Words("ABC")));
    EXPECT_FALSE(AllWordsArePrefixes(Words("A B"), Words("AX CX")));
    EXPECT_TRUE(AllWordsArePrefixes(WordList(), Words("A")));
}

namespace {

// One expected outcome: value is ten times the distance, score the whole percentage rounded down,
// and match tells whether the score reaches the threshold. For MAIER/MEIER one edit in 5
// characters gives 10 and 80.
struct FuzzyCase {
    const char* first;
    const char* second;
    int32_t threshold;
    int32_t value;
    int32_t score;
    bool match;
};

void ExpectFuzzy(FuzzyMatcher& matcher, const FuzzyCase& c) {
    SCOPED_TRACE(std::string(c.first) + "/" + c.second + " T " + std::to_string(c.threshold));
    WordCompareResult r;
    EXPECT_EQ(matcher.Compare(U(c.first), U(c.second), false, c.threshold, &r, false), c.value);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.match != 0, c.match);
    EXPECT_EQ(r.method, wcmFuzzy);
}

} // namespace

TEST(FuzzyMatcher, DistancesScoresAndEarlyStop) {
    // At threshold 75 a word of 3 characters may have 0.75 edits, so none: ABC/ABD is stopped and
    // its value is the full length, 3 edits, with score 0. At 50 it may have 1.5, so one, and the
    // score is 66. ABCDZZZZ/ABDCZZZZ is stopped with 4 characters left after the strip, which
    // gives 40, while the score still counts all 8: 100 - 400 / 8 = 50.
    const FuzzyCase cases[] = {
        {"MAIER", "MEIER", 75, 10, 80, true},
        {"ABC", "ABD", 75, 30, 0, false}, // stopped at row 3
        {"ABC", "ABD", 50, 10, 66, true}, // one edit allowed
        {"BERLIN", "BERLIN", 75, 0, 100, true},
        // An umlaut is one character: one substitution, not a substitution and a deletion.
        {"M\xC3\x9CLLER", "MULLER", 75, 10, 83, true},
        // The common suffix goes first, so the stop counts the lengths that are left.
        {"ABCDZZZZ", "ABDCZZZZ", 100, 40, 50, false},
    };
    for (const FuzzyCase& c : cases) {
        FuzzyMatcher fresh; // each case on a fresh matrix
        ExpectFuzzy(fresh, c);
    }
}

TEST(FuzzyMatcher, PrefixFlagsAfterTheSuffixStrip) {
    FuzzyMatcher matcher;
    WordCompareResult r;
    // Equal words have nothing left after the strip, yet all the flags must be set.
    EXPECT_EQ(matcher.Compare(U("BERLIN"), U("BERLIN"), false, 75, &r, false), 0);
    EXPECT_TRUE(r.exact && r.inputIsPrefix && r.entryIsPrefix);
    // Stripping CD leaves AB and AX; the flags must not be taken from the shared ending.
    EXPECT_EQ(matcher.Compare(U("ABCD"), U("AXCD"), false, 50, &r, false), 10);
    EXPECT_FALSE(r.exact || r.inputIsPrefix || r.entryIsPrefix);
}

TEST(FuzzyMatcher, EmptyAndOverlongWords) {
    FuzzyMatcher matcher;
    WordCompareResult r;
    r.score = 80;
    // With an empty word nothing is compared: the value is 0 and the score already in the result
    // is kept. A caller has to clear a reused result first, or an old score of 80 counts as a
    // match, as here.
    EXPECT_EQ(matcher.Compare(U(""), U("ABC"), false, 75, &r, false), 0);
    EXPECT_EQ(r.match, 1); // the previous score against the threshold
    r.Clear();
    EXPECT_EQ(matcher.Compare(U("ABC"), U(""), false, 75, &r, false), 0);
    EXPECT_EQ(r.match, 0);
    // Stray continuation bytes hold no character: an empty word too.
    EXPECT_EQ(matcher.Compare(U("\x9C"), U("ABC"), false, 75, &r, false), 0);
    EXPECT_EQ(r.score, 0);

    LogCapture log;
    // The limit is 63 characters. The 64-character word is 66 bytes long, as each Ü takes two.
    const std::string long63(63, 'A');
    const std::string long64 = std::string(62, 'A') + "\xC3\x9C\xC3\x9C"; // 64 characters
    r.Clear();
    // 62 times A followed by B against 63 times A is one substitution: 100 - 100 / 63, rounded
    // down, is 98.
    EXPECT_EQ(matcher.Compare(U(long63.c_str()), U((long63.substr(1) + "B").c_str()), false, 75, &r,
                              false),
              10);
    EXPECT_EQ(r.score, 98);
    r.Clear();
    r.score = 90;
    EXPECT_EQ(matcher.Compare(U("A"), U(long64.c_str()), false, 75, &r, false), -1);
    EXPECT_EQ(r.score, 90); // unchanged apart from the match flag
    EXPECT_EQ(r.match, 1);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Max word length exceeded: " + long64));
    }
    // A second comparison of the same words is answered from the cache the same way.
    r.Clear();
    // The result was cleared before this call, so the score 90 can only come from the kept answer.
    EXPECT_EQ(matcher.Compare(U("A"), U(long64.c_str()), false, 75, &r, false), -1);
    EXPECT_EQ(r.score, 90);
}

TEST(FuzzyMatcher, SamePairAndThresholdComeFromTheCache) {
    FuzzyMatcher matcher;
    WordCompareResult r;
    matcher.Compare(U("MAIER"), U("MEIER"), false, 75, &r, false);
    // The counter keeps growing across comparisons, so it is read after the first one; an
    // unchanged count proves that the second computed no cells.
    const uint64_t cells = FuzzyCellsComputed();
    WordCompareResult again;
    EXPECT_EQ(matcher.Compare(U("MAIER"), U("MEIER"), false, 75, &again, false), 10);
    EXPECT_EQ(FuzzyCellsComputed(), cells);
    EXPECT_EQ(again.score, 80);
    EXPECT_EQ(again.match, 1);

    // The early stop depends on the threshold: the same pair with another one is compared
    // anew, and ABC/ABD stopped at T 75 still matches at T 50.
    ExpectFuzzy(matcher, {"ABC", "ABD", 75, 30, 0, false});
    ExpectFuzzy(matcher, {"ABC", "ABD", 50, 10, 66, true});
    ExpectFuzzy(matcher, {"ABC", "ABD", 75, 30, 0, false});
}

TEST(FuzzyMatcher, StoredAnswersAreThoseOfAFreshComparison) {
    // More pairs than the thread keeps answers for, asked again by matchers made later on the
    // thread (the rating of a search makes one a candidate). ABC/ABD is stopped early under 75
    // and not under 50, so an answer kept under the other threshold would be wrong.
    struct Pair {
        std::string first;
        std::string second;
        int32_t threshold;
    };
    std::vector<Pair> pairs = {{"ABC", "ABD", 75}, {"ABC", "ABD", 50},     {"ABCX", "ABDX", 75},
                               {"ABC", "ABD", 75}, {"MAIER", "MEIER", 75}, {"ABC", "ABD", 50}};
    for (int32_t i = 0; i < 1500; ++i) {
        // 7 and 1500 have no common factor, so the second words are all different; i = 215 gives
        // 1505 % 1500, that is SRT5.
        pairs.push_back({"STR" + std::to_string(i), "SRT" + std::to_string(i * 7 % 1500),
                         i % 3 == 0 ? 50 : 75});
    }
    const auto compare = [](FuzzyMatcher& matcher, const Pair& pair, WordCompareResult& r) {
        return matcher.Compare(U(pair.first.c_str()), U(pair.second.c_str()), false, pair.threshold,
                               &r, false);
    };
    std::vector<std::pair<int32_t, WordCompareResult>> expected;
    FuzzyMatcher fresh;
    for (const Pair& pair : pairs) {
        // Reset before each pair keeps rows and answers of the previous pairs out of the expected
        // values.
        fresh.Reset();
        WordCompareResult r;
        const int32_t value = compare(fresh, pair, r);
        expected.emplace_back(value, r);
    }
    // Guards the test itself: if both thresholds gave the same score, an answer kept under the
    // wrong one would go unnoticed.
    EXPECT_NE(expected[0].second.score, expected[1].second.score);
    // Each pass makes a new matcher, so the second can meet answers that the first one left on the
    // thread.
    for (int32_t pass = 0; pass < 2; ++pass) {
        FuzzyMatcher later;
        later.SetKeepAnswers(true);
        int32_t wrong = 0;
        for (size_t k = 0; k < pairs.size(); ++k) {
            WordCompareResult r;
            const int32_t value = compare(later, pairs[k], r);
            const auto& [value0, r0] = expected[k];
            if (value != value0 || r.score != r0.score || r.match != r0.match ||
                r.exact != r0.exact || r.inputIsPrefix != r0.inputIsPrefix ||
                r.entryIsPrefix != r0.entryIsPrefix || r.method != r0.method) {
                ADD_FAILURE() << "pass " << pass << ": " << pairs[k].first << "/" << pairs[k].second
                              << " T " << pairs[k].threshold << " gives " << value << " score "
                              << r.score << ", fresh " << value0 << " score " << r0.score;
                // Ends the test after five wrong answers, to keep the output short if the cache is
                // broken altogether.
                if (++wrong == 5) {
                    return;
                }
            }
        }
    }
}

TEST(FuzzyMatcher, ReusedRowsGiveTheAnswersOfAFreshMatrix) {
    // Consecutive entries of a sorted index share their beginnings; a stopped comparison
    // leaves its last row behind for the next one.
    const FuzzyCase sequence[] = {
        {"ABC", "ABD", 75, 30, 0, false},         {"ABCX", "ABDX", 75, 10, 75, true},
        {"BERLIN", "BERLINER", 75, 20, 75, true}, {"BERLIN", "BERLINGEN", 75, 30, 66, false},
        {"BERNAU", "BERNBURG", 50, 30, 62, true}, {"BERNAU", "BERNE", 50, 20, 66, true},
    };
    FuzzyMatcher reusing;
    const uint64_t start = FuzzyCellsComputed();
    for (const FuzzyCase& c : sequence) {
        ExpectFuzzy(reusing, c);
    }
    // Differences are taken because the counter also includes what earlier comparisons computed.
    const uint64_t reusedCells = FuzzyCellsComputed() - start;
    FuzzyMatcher fresh;
    const uint64_t before = FuzzyCellsComputed();
    for (const FuzzyCase& c : sequence) {
        fresh.Reset();
        ExpectFuzzy(fresh, c);
    }
    // Equal results alone would not show any reuse; the count has to be strictly smaller.
    EXPECT_LT(reusedCells, FuzzyCellsComputed() - before);
}

TEST(WordMatchers, BinaryFuzzyAndCombined) {
    BinaryWordMatcher binary;
    CombinedWordMatcher combined;
    WordMatcher base;
    WordCompareResult r;
    // The value 0 does not mean a match here: BERL is shorter than the input, and only the score 0
    // tells. The base matcher likewise returns 0 with score 0, even for equal words.
    EXPECT_EQ(binary.Compare(U("BERLIN"), U("BERL"), true, 75, &r, false), 0);
    EXPECT_EQ(r.score, 0);
    r.Clear();
    EXPECT_EQ(base.Compare(U("A"), U("A"), false, 75, &r, false), 0);
    EXPECT_EQ(r.score, 0);

    r.Clear();
    EXPECT_EQ(combined.Compare(U("BERL"), U("BERLIN"), true, 75, &r, false), 0);
    // The exact comparison already matched as a prefix, so the fuzzy one does not replace its
    // result.
    EXPECT_EQ(r.method, wcmBinary);
    r.Clear();
    EXPECT_EQ(combined.Compare(U("MAIER"), U("MEIER"), false, 75, &r, false), 10);
    EXPECT_EQ(r.method, wcmFuzzy);
    EXPECT_EQ(r.score, 80);
    r.Clear();
    // With the last argument true the fuzzy step is left out, and the pair that matched above
    // fails as a plain exact comparison.
    EXPECT_NE(combined.Compare(U("MAIER"), U("MEIER"), false, 75, &r, true), 0);
    EXPECT_EQ(r.method, wcmBinary);
    EXPECT_EQ(r.score, 0);
}

TEST(FuzzyMatcher, AnOverlongPairLeavesNoCellsToReuse) {
    FuzzyMatcher matcher;
    WordCompareResult r;
    EXPECT_EQ(matcher.Compare(U("ABCD"), U("ABCE"), false, 50, &r, false), 10);
    // 3 + 61 = 64 characters, one over the limit, so the comparison returns before it fills the
    // matrix.
    const std::string overlong = "XYZ" + std::string(61, 'A');
    EXPECT_EQ(matcher.Compare(U(overlong.c_str()), U("XYQ"), false, 50, &r, false), -1);
    // The cells still hold ABCD/ABCE, whatever words the cache remembers.
    ExpectFuzzy(matcher, {"XYZW", "XYQW", 50, 10, 75, true});
}
