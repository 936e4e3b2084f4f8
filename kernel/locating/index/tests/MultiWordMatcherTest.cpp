/*
 * Checks word-list comparison from the single cell up to the final verdict, with expected scores
 * worked out by hand. A matcher first fills a matrix of cells and weights for input words against
 * entry words, then solves a one-to-one assignment and sums it into a score; the classification
 * tests turn that into one state per word or group. The matcher keeps matrix, assignment and
 * settings between calls, so the order of calls within a test matters. The assignment solver is
 * also run alone against an exhaustive search.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "kernel/locating/index/WordMatcher.h"

namespace {

Utf8String U(const char* utf8) {
    return Utf8String::FromUtf8(utf8);
}

// Gives every word of the text the same field set. Lists with mixed fields are built by appending
// further parts with SplitIfNotEmpty.
WordList Words(const char* text, AddressFieldSet fields = AddressFieldSet::All()) {
    WordList list;
    list.SplitInto(U(text), fields);
    return list;
}

} // namespace

TEST(MultiWord, ScoresWeightsAndWordOrder) {
    const struct {
        const char* input;
        const char* entry;
        uint8_t unmatchedPercent;
        int32_t score;
        int32_t matched;
    } cases[] = {
        // 100 + 100 + 20 x (2 - 1) = 220 against 100 x 100 + 100 x 100 + 20 x 1 x 100.
        {"HAUPT STR", "HAUPT STR", 100, 100, 2},
        {"STR HAUPT", "HAUPT STR", 100, 90, 2},     // no pair in order: 20 000 / 220
        {"HAUPT", "HAUPT STR", 100, 100, 1},        // one word: no order term
        {"HAUPT STR XYZ", "HAUPT STR", 100, 68, 2}, // 22 000 / 320
        {"HAUPT STR XYZ", "HAUPT STR", 0, 100, 2},  // the extra word weighs nothing
        {"XYZ", "HAUPT", 100, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + "/" + c.entry);
        BinaryWordMatcher matcher;
        matcher.SetRetryWithoutCommonAffixes(false);
        matcher.SetUnmatchedWeightPercent(c.unmatchedPercent);
        WordCompareResult r;
        const int32_t value =
            matcher.CompareMultiWord(Words(c.input), Words(c.entry), false, 75, &r, false);
        EXPECT_EQ(r.score, c.score);
        EXPECT_EQ(r.match, c.matched);
        EXPECT_EQ(value, c.matched == 0 ? -1 : 0);
    }
}

// Goes through the steps one by one: the matrix must be built before the assignment is solved, and
// the assignment solved before it is evaluated. "STR" is a prefix of "STRASSE", so with prefixes
// allowed the pair still scores 100, but the result is marked as an input prefix and not as exact.
TEST(MultiWord, EvaluationSumsAndFlags) {
    BinaryWordMatcher matcher;
    WordList p = Words("HAUPT STR");
    WordList q = Words("HAUPT STRASSE");
    matcher.BuildScoreMatrix(p, q, true, 75, false);
    matcher.SolveCurrentAssignment();
    WordCompareResult r;
    EXPECT_EQ(
        matcher.EvaluateAssignment(p, q, matcher.Assignment(), 75, AddressFieldSet::All(), &r), 0);
    EXPECT_EQ(r.score, 100);
    EXPECT_FALSE(r.exact);
    EXPECT_TRUE(r.inputIsPrefix);
    EXPECT_FALSE(r.entryIsPrefix);
    EXPECT_EQ(r.method, wcmBinary);
    EXPECT_FALSE(matcher.EntryHasUnmatchedWords());
    EXPECT_EQ(matcher.Weight(1, 1), 100 * 100);
    EXPECT_EQ(matcher.Cell(0, 1).value, 0); // compared: the binary matcher returns 0
    EXPECT_EQ(matcher.Cell(0, 1).result.score, 0);
    // A field filter skips the words outside it.
    WordCompareResult none;
    EXPECT_EQ(matcher.EvaluateAssignment(p, q, matcher.Assignment(), 75, AddressFieldSet(0), &none),
              -1);
    EXPECT_EQ(none.score, 0);
}

// A cell value of -1 means the pair was skipped because its field sets do not overlap. It differs
// from the 0 of a pair that was compared without a match, although both end up with weight 0.
TEST(MultiWord, PairsWithoutACommonFieldAreNotCompared) {
    BinaryWordMatcher matcher;
    WordList p = Words("12345", AddressFieldSet::P());
    WordList q = Words("12345", AddressFieldSet::S());
    matcher.BuildScoreMatrix(p, q, false, 75, false);
    EXPECT_EQ(matcher.Cell(0, 0).value, -1);
    EXPECT_EQ(matcher.Weight(0, 0), 0);
}

// The first comparison reaches 100 only through the second attempt, which leaves out "AM", the
// word that both lists share and the input marks as an affix. With the retry off the same lists
// stay below 100, which shows that the gain comes from the retry alone.
TEST(MultiWord, RetryWithoutCommonAffixesTakesOnlyABetterScore) {
    CombinedWordMatcher matcher;
    WordList p = Words("AM HAUPTWEG");
    p[0].affix = true;
    WordList q = Words("AM HAUPT WEG");
    WordCompareResult r;
    matcher.CompareMultiWord(p, q, false, 75, &r, false);
    EXPECT_EQ(r.score, 100); // "HAUPTWEG" against "HAUPTWEG"
    EXPECT_FALSE(r.exact);
    matcher.SetRetryWithoutCommonAffixes(false);
    matcher.CompareMultiWord(p, q, false, 75, &r, false);
    EXPECT_LT(r.score, 100);
}

TEST(MultiWord, MergedPostcodeCellsCountAgainstThresholdOverSpan) {
    CombinedWordMatcher matcher;
    matcher.SetMergePostcodeWords(true);
    WordList p = Words("D 12 345", AddressFieldSet::PTA());
    WordList q = Words("12345", AddressFieldSet::P());
    // Building the matrix rewrites p in place: "12" and "345" together spell the entry's code, so
    // both words take the full text, a span of 2 and only the postcode field. "D" is not part of
    // the run and keeps its text.
    matcher.BuildScoreMatrix(p, q, false, 75, true);
    EXPECT_STREQ(p[1].text.CStr(), "12345");
    EXPECT_STREQ(p[2].text.CStr(), "12345");
    EXPECT_EQ(p[1].span, 2);
    EXPECT_EQ(p[1].fields, AddressFieldSet::P());
    EXPECT_STREQ(p[0].text.CStr(), "D");
    // Score 100 / span 2 = 50: below T 75, but not below T / span = 37.
    const MatchCell& cell = matcher.Cell(1, 0);
    EXPECT_EQ(cell.result.score, 50);
    EXPECT_EQ(matcher.Weight(1, 0), 100 * 50);
    // Row 1 takes the only real entry word; columns 1 and 2 lie beyond the entry, so rows 0 and 2
    // stay unmatched. The match count is therefore 1, although two input words carry the merged
    // text.
    const std::vector<int32_t> assignment = {1, 0, 2};
    WordCompareResult r;
    EXPECT_EQ(matcher.EvaluateAssignment(p, q, assignment, 75, AddressFieldSet::All(), &r), 0);
    EXPECT_EQ(r.match, 1);

    // A run that does not spell the code merges nothing.
    WordList other = Words("12 346", AddressFieldSet::P());
    WordList code = Words("12345", AddressFieldSet::P());
    matcher.MergePostcodeWords(other, code);
    EXPECT_STREQ(other[0].text.CStr(), "12");
    EXPECT_EQ(other[0].span, 1);
}

TEST(MultiWord, EqualStreetWordsEndOnTheSameEntryWord) {
    CombinedWordMatcher matcher;
    std::vector<GroupedWord> input;
    for (const char* text : {"MAIN", "MAIN"}) {
        GroupedWord word;
        word.group = static_cast<int32_t>(input.size());
        word.word.text = U(text);
        word.word.fields = AddressFieldSet::S();
        input.push_back(word);
    }
    WordList p;
    p.Append(input[0].word);
    p.Append(input[1].word);
    WordCompareResult r;
    // The comparison has to run first, because the alignment changes the assignment it leaves in
    // the matcher. One-to-one matching forces the second "MAIN" onto another column, and the
    // alignment then lets both share column 0.
    matcher.CompareMultiWord(p, Words("MAIN X", AddressFieldSet::S()), false, 75, &r, false);
    ASSERT_NE(matcher.Assignment()[0], matcher.Assignment()[1]);
    matcher.AlignEqualStreetWords(input);
    EXPECT_EQ(matcher.Assignment()[0], 0);
    EXPECT_EQ(matcher.Assignment()[1], 0);
}

TEST(MultiWord, ClassificationStates) {
    CombinedWordMatcher matcher;
    // The 9 is there to show that classification appends its states and keeps what the vector
    // already holds.
    std::vector<int32_t> states = {9};
    WordCompareResult r;
    matcher.CompareAndClassify(Words("BERL X"), Words("BERLIN"), true, 75, &r, states);
    EXPECT_EQ(states, (std::vector<int32_t>{9, wmsPrefix, wmsNotMatched}));
    states.clear();
    matcher.CompareAndClassify(Words("BERLIN"), Words("BERLIN MITTE"), true, 75, &r, states);
    EXPECT_EQ(states, std::vector<int32_t>{wmsExactEntryIncomplete});

    // Tokens: "AM" and "MAINWEG" form one token, "ZZ" is ignorable, the town is incomplete.
    const auto grouped = [](std::vector<std::pair<const char*, int32_t>> words,
                            AddressFieldSet fields) {
        std::vector<GroupedWord> list;
        for (const auto& [text, group] : words) {
            GroupedWord word;
            word.group = group;
            word.word.text = Utf8String::FromUtf8(text);
            word.word.fields = fields;
            list.push_back(word);
        }
        return list;
    };
    std::vector<GroupedWord> input =
        grouped({{"AM", 0}, {"MAINWEG", 0}, {"ZZ", 1}}, AddressFieldSet::S());
    std::vector<GroupedWord> entry = grouped({{"AM", 0}, {"MAINWEG", 1}}, AddressFieldSet::S());
    std::vector<GroupedWord> town = grouped({{"BERLIN", 2}}, AddressFieldSet::T());
    // The town goes in front of the street words although its group number is 2. The states follow
    // the order in which groups appear in the input, so the town's state comes first, then the one
    // shared by "AM" and "MAINWEG", then that of "ZZ".
    input.insert(input.begin(), town.begin(), town.end());
    std::vector<GroupedWord> entryTown =
        grouped({{"BERLIN", 0}, {"MITTE", 1}}, AddressFieldSet::T());
    entry.insert(entry.end(), entryTown.begin(), entryTown.end());
    states.clear();
    matcher.ClassifyGroupedWords(input, entry, {U("ZZ")}, 75, &r, states, true);
    EXPECT_EQ(states, (std::vector<int32_t>{wmsExactEntryIncomplete, wmsExact, wmsExact}));
    states.clear();
    // Only the last argument changes: without it the ignorable "ZZ" is reported as not matched
    // instead of exact.
    matcher.ClassifyGroupedWords(input, entry, {U("ZZ")}, 75, &r, states, false);
    EXPECT_EQ(states.back(), wmsNotMatched);
}

TEST(MultiWord, PerFieldScoresAndUnmatchedWords) {
    CombinedWordMatcher matcher;
    WordList p = Words("12345", AddressFieldSet::P());
    p.SplitIfNotEmpty(U("BERLIN"), AddressFieldSet::T());
    p.SplitIfNotEmpty(U("QQQ"), AddressFieldSet::S());
    WordList q = Words("12345", AddressFieldSet::P());
    q.SplitIfNotEmpty(U("BERLIN"), AddressFieldSet::T());
    q.SplitIfNotEmpty(U("HAUPTSTR"), AddressFieldSet::S());
    WordCompareResult results[WordMatcher::kFieldResults];
    std::vector<int32_t> columns;
    EXPECT_EQ(matcher.CompareMultiWordPerField(p, q, 75, results, columns), 1);
    EXPECT_EQ(columns, (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(results[0].score, 100);
    EXPECT_EQ(results[1].score, 100);
    EXPECT_EQ(results[2].score, 0); // the street word matched nothing
    EXPECT_EQ(results[3].score, 0);
    // The order weight and the unmatched percentage are back for the next comparison.
    WordCompareResult whole;
    matcher.SetRetryWithoutCommonAffixes(false);
    matcher.CompareMultiWord(Words("HAUPT STR X"), Words("HAUPT STR"), false, 75, &whole, false);
    // 68 proves both settings were restored: with the unmatched percentage left at 0 the score
    // would be 100, and without the order term it would be 20 000 / 300 = 66.
    EXPECT_EQ(whole.score, 68);
}

namespace {

int64_t TotalWeight(const std::vector<int32_t>& weights, int32_t n,
                    const std::vector<int32_t>& assignment) {
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        total += weights[static_cast<size_t>(i * n + assignment[static_cast<size_t>(i)])];
    }
    return total;
}

// Tries all n! column orders. The start must be the ascending order, since next_permutation stops
// after the last one and would miss those before its start. Weights can be negative, so the best
// total starts at the smallest int64 and not at 0.
int64_t BruteForceBest(const std::vector<int32_t>& weights, int32_t n) {
    std::vector<int32_t> perm(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        perm[static_cast<size_t>(i)] = i;
    }
    int64_t best = INT64_MIN;
    do {
        best = std::max(best, TotalWeight(weights, n, perm));
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

} // namespace

TEST(SolveAssignment, MatchesBruteForceOnSeededRandomMatrices) {
    std::mt19937 random(4711);
    for (int round = 0; round < 300; ++round) {
        // Size and kind of matrix are tied to the round: odd rounds, the ones with many ties, have
        // an even n, and the rounds that allow negative weights have n = 1 or 4. At most 6! = 720
        // orders are tried per matrix.
        const int32_t n = 1 + round % 6;
        std::uniform_int_distribution<int32_t> value(round % 3 == 0 ? -3000 : 0, 10000);
        std::vector<int32_t> weights(static_cast<size_t>(n * n));
        for (int32_t& w : weights) {
            w = round % 2 == 0 ? value(random) : value(random) % 4 * 2500; // many ties
        }
        SCOPED_TRACE(round);
        const std::vector<int32_t> assignment = SolveAssignment(weights, n);
        std::vector<int32_t> sorted = assignment;
        std::sort(sorted.begin(), sorted.end());
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(sorted[static_cast<size_t>(i)], i); // a perfect matching
        }
        // Totals are compared, not assignments, because with ties several assignments can be
        // equally good.
        EXPECT_EQ(TotalWeight(weights, n, assignment), BruteForceBest(weights, n));
    }
    EXPECT_TRUE(SolveAssignment({}, 0).empty());
}

TEST(SolveAssignment, RefusesAMatrixThatIsNotSquare) {
    try {
        SolveAssignment({1, 2, 3}, 2);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "expected quadratic matrix");
    }
}

// One vector is less only if both have the same length, no component is larger and at least one is
// smaller; {0,5} and {1,4} are therefore not ordered. SetMin only lowers a value, so 9 leaves the
// 5 alone, and index 7 past the end is ignored without growing the vector. Resizing the states
// keeps the existing 0 and fills the new places with 6.
TEST(ScoreVector, ParetoOrderEqualityAndMinimum) {
    const struct {
        std::vector<int32_t> a, b;
        bool less;
    } cases[] = {
        {{1, 2}, {1, 3}, true},  {{1, 3}, {1, 2}, false}, {{1, 2}, {1, 2}, false},
        {{0, 5}, {1, 4}, false}, {{1}, {1, 2}, false},    {{1, 2}, {2}, false},
        {{}, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScoreVector::ParetoLess(ScoreVector(c.a), ScoreVector(c.b)), c.less);
    }
    EXPECT_TRUE(ScoreVector({1, 2}) == ScoreVector({1, 2}));
    EXPECT_FALSE(ScoreVector({1, 2}) == ScoreVector({1}));
    ScoreVector v({5, 5});
    v.SetMin(0, 3);
    v.SetMin(1, 9);
    v.SetMin(7, 0);
    EXPECT_EQ(v.Values(), (std::vector<int32_t>{3, 5}));
    std::vector<int32_t> states = {0};
    ResizeWordStates(states, 3);
    EXPECT_EQ(states, (std::vector<int32_t>{0, 6, 6}));
}
