#pragma once
// Word comparison of the address search: exact (byte order), as a prefix (the input 'BERL'
// finds the entry 'BERLIN'), and fuzzy (an edit distance in tenths of an edit against a
// threshold in per cent); the word matchers that pick one of them; and the multi-word
// comparison that aligns two word lists (methods of WordMatcher, in MultiWordMatcher.cpp).
//
// Lengths, prefixes and distances count characters. The comparisons never throw (apart from
// std::bad_alloc) and log their two misuses (an index outside the list, a word of more than 63
// characters).
//
// Threads: the fuzzy comparison keeps its distance matrix and its last-pair cache per thread,
// so comparisons on different threads never meet; a matcher object itself belongs to one thread
// at a time. Constructing or resetting a FuzzyMatcher re-initialises the calling thread's
// matrix.

#include <cstdint>
#include <set>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/WordList.h"

// How a comparison result was found.
enum EWordCompareMethod : int32_t {
    wcmNone = 0,
    wcmBinary = 1,   // exact or prefix
    wcmPhonetic = 2, // binary comparison of phonetic keys
    wcmFuzzy = 4,
};

struct WordCompareResult {
    // Non-zero when the comparison counts as a match; the multi-word evaluation stores the
    // number of matched words here.
    int32_t match = 0;
    int32_t score = 0;          // similarity in per cent
    bool inputIsPrefix = false; // the first word is the beginning (or the whole) of the second
    bool exact = false;
    bool entryIsPrefix = false; // the second word is the beginning (or the whole) of the first
    int32_t method = wcmNone;

    void Clear() noexcept { *this = WordCompareResult(); }
    // A full score that is not an equality.
    bool IsPrefixMatch() const noexcept { return score == 100 && !exact; }
};

// Byte-order comparison; 0 means a match. Without prefix the words must be equal. With prefix
// the first word may be the beginning of the second; a first word longer than the second
// never matches (value 1). Score 100 for a match, else 0; method binary. The result may be
// null. Its time goes to the statistics' "Binary Compare".
int32_t CompareWords(const Utf8String& first, const Utf8String& second, bool prefix,
                     WordCompareResult* result);
// CompareWords with method phonetic.
int32_t CompareWordsPhonetic(const Utf8String& first, const Utf8String& second, bool prefix,
                             WordCompareResult* result);
// CompareWords of word `index` of the first list and the first word of the second (the empty
// word when it has none). An index outside the first list is logged (level 20) and gives 42
// with the result untouched. Time to "Single word compare".
int32_t CompareSingleWord(const WordList& first, const WordList& second, uint32_t index,
                          bool prefix, WordCompareResult* result);
// True when every character of a equals the character of b at its position.
bool IsCharPrefix(const Utf8String& a, const Utf8String& b);
// True when every word of p is a character prefix of a different word of q, each word of p
// (longest first) taking the first free word of q that it begins.
bool AllWordsArePrefixes(const WordList& p, const WordList& q);

// One cell of the multi-word comparison: the comparison's return value (-1: not compared) and
// its result.
struct MatchCell {
    int32_t value = -1;
    WordCompareResult result;
};

// Per-word match states of the classifications.
enum EWordMatchState : int32_t {
    wmsExact = 0,
    wmsExactEntryIncomplete = 1,
    wmsPrefix = 2,
    wmsPrefixEntryIncomplete = 3,
    wmsFuzzy = 4,
    wmsNotMatched = 6,
};

// A word of a preprocessed address text with the number of the input token it came from.
struct GroupedWord {
    int32_t group = 0;
    WordRecord word;
};

// The base matcher: its Compare does nothing; its multi-word operations compare through the
// virtual Compare of the derived matcher.
class WordMatcher {
public:
    static constexpr int32_t kFieldResults = 5; // postcode, town, street, house number, additional

    WordMatcher() = default;
    virtual ~WordMatcher() = default;
    WordMatcher(const WordMatcher&) = default;
    WordMatcher& operator=(const WordMatcher&) = default;

    // Compares two words; threshold in per cent; result must not be null. The base returns 0
    // and leaves the result as it is.
    virtual int32_t Compare(const Utf8String& first, const Utf8String& second, bool prefix,
                            int32_t threshold, WordCompareResult* result, bool noFuzzy);

    void SetRetryWithoutCommonAffixes(bool on) noexcept { m_retryWithoutCommonAffixes = on; }
    void SetMergePostcodeWords(bool on) noexcept { m_mergePostcodeWords = on; }
    void SetOrderWeight(int32_t weight) noexcept { m_orderWeight = weight; }
    void SetUnmatchedWeightPercent(uint8_t percent) noexcept { m_unmatchedWeightPercent = percent; }

    // Compares the input list p (rows) with the entry list q (columns): every pair with a
    // common address field, the best one-to-one assignment, and its weighted score with a bonus
    // for words in the entry's order. Returns the sum of the matched cells' values, or -1 when
    // no cell matched. Time to "Multi-word compare".
    int32_t CompareMultiWord(const WordList& p, const WordList& q, bool prefix, int32_t threshold,
                             WordCompareResult* result, bool fuzzyForPostcodes);
    // Scores per field (postcode, town, street, house number, additional text) into
    // results[0..4] without order bonus or unmatched weight; wordColumns receives the entry
    // word of each input word, -1 where it did not match. Returns the number of unmatched
    // input words.
    int32_t CompareMultiWordPerField(const WordList& p, const WordList& q, int32_t threshold,
                                     WordCompareResult* results, std::vector<int32_t>& wordColumns);
    // CompareMultiWord, then one EWordMatchState per input word appended to states.
    int32_t CompareAndClassify(const WordList& p, const WordList& q, bool prefix, int32_t threshold,
                               WordCompareResult* result, std::vector<int32_t>& states);
    // Compares the words of the two token sequences and appends one state per input token.
    void ClassifyGroupedWords(const std::vector<GroupedWord>& input,
                              const std::vector<GroupedWord>& entry,
                              const std::set<Utf8String>& ignorableWords, int32_t threshold,
                              WordCompareResult* result, std::vector<int32_t>& states,
                              bool useIgnorableWords);

    // The steps, usable by themselves.
    void BuildScoreMatrix(WordList& p, WordList& q, bool prefix, int32_t threshold,
                          bool fuzzyForPostcodes);
    int32_t EvaluateAssignment(const WordList& p, const WordList& q,
                               const std::vector<int32_t>& assignment, int32_t threshold,
                               AddressFieldSet fields, WordCompareResult* result);
    // Input words with the street bit and equal texts end up on the best entry word found for
    // any of them.
    void AlignEqualStreetWords(const std::vector<GroupedWord>& input);
    // A postcode split over several input words ('D 12 345' against '12345') becomes one code:
    // the words taken get the code's text, the postcode field only and a span of their number.
    void MergePostcodeWords(WordList& p, WordList& q);
    // Solves the assignment of the current weight matrix into Assignment().
    void SolveCurrentAssignment();

    int32_t Dimension() const noexcept { return m_dimension; }
    const MatchCell& Cell(int32_t row, int32_t column) const {
        return m_cells[static_cast<size_t>(row * m_dimension + column)];
    }
    int32_t Weight(int32_t row, int32_t column) const {
        return m_weights[static_cast<size_t>(row * m_weightDimension + column)];
    }
    const std::vector<int32_t>& Assignment() const noexcept { return m_assignment; }
    bool EntryHasUnmatchedWords() const noexcept { return m_entryHasUnmatchedWords; }

private:
    uint8_t m_unmatchedWeightPercent = 100;
    int32_t m_dimension = 0;
    std::vector<MatchCell> m_cells;
    int32_t m_weightDimension = 0;
    std::vector<int32_t> m_weights;
    std::vector<int32_t> m_assignment;
    bool m_entryHasUnmatchedWords = false;
    bool m_retryWithoutCommonAffixes = true;
    bool m_mergePostcodeWords = false;
    int32_t m_orderWeight = 20;
};

// Exact or prefix comparison (CompareWords); threshold and noFuzzy are ignored.
class BinaryWordMatcher : public WordMatcher {
public:
    int32_t Compare(const Utf8String& first, const Utf8String& second, bool prefix,
                    int32_t threshold, WordCompareResult* result, bool noFuzzy) override;
};

// The edit distance in tenths of an edit (substitution, insertion and deletion each 10) of
// words of at most 63 characters, with an early stop once no cell of a row stays within the
// edits the threshold allows. Returns the distance (0 for equal words), 0 when a word is empty
// (result untouched), -1 when a word is longer than 63 characters (logged at level 30, result
// untouched). Whatever the path, the result's match becomes score >= threshold. prefix and
// noFuzzy are ignored.
//
// Consecutive comparisons reuse the rows and columns of the words' common beginnings, and the
// same pair with the same threshold is answered from a one-entry cache. A matcher set to keep
// answers also looks a pair up in the calling thread's store of earlier answers and keeps its
// own there (1024 pairs, a newer pair taking an older one's place; not the answers of too long
// words): worth it where the same pairs recur, as in the rating of a search's candidates, and
// not in a scan of distinct index words. Both key on the threshold as well as on the two words:
// the early stop depends on it, so a distance cut short under one threshold would be a wrong
// answer under a lower one. Time to "Fuzzy Compare".
class FuzzyMatcher : public WordMatcher {
public:
    static constexpr int32_t kMaxWordLength = 63;

    // Re-initialises the calling thread's matrix and its one-entry cache; the thread's stored
    // answers stay, since an answer depends on the two words and the threshold alone.
    FuzzyMatcher();
    int32_t Compare(const Utf8String& first, const Utf8String& second, bool prefix,
                    int32_t threshold, WordCompareResult* result, bool noFuzzy) override;
    // Re-initialises the calling thread's matrix: no rows to reuse, no cached pair, no stored
    // answers.
    virtual void Reset();
    // Whether this matcher uses the thread's store of answers; a new matcher does not.
    void SetKeepAnswers(bool keep) noexcept { m_keepAnswers = keep; }

protected:
    int32_t CompareFuzzy(const Utf8String& first, const Utf8String& second, int32_t threshold,
                         WordCompareResult* result);

private:
    bool m_keepAnswers = false;
};

// CompareWords first; when its score is not 100 and noFuzzy is false, the fuzzy comparison of
// the same words into the same result. Returns the value of the last comparison run.
class CombinedWordMatcher : public FuzzyMatcher {
public:
    int32_t Compare(const Utf8String& first, const Utf8String& second, bool prefix,
                    int32_t threshold, WordCompareResult* result, bool noFuzzy) override;
};

// How many matrix cells the calling thread's fuzzy comparisons have computed; the cache and
// the reuse of common beginnings show in it. For tests and benchmarks.
uint64_t FuzzyCellsComputed() noexcept;

// The maximum-weight perfect matching of the n x n matrix (row-major) by the Hungarian method:
// element i is the column of row i. Throws std::invalid_argument("expected quadratic matrix")
// when the matrix does not hold n x n weights.
std::vector<int32_t> SolveAssignment(const std::vector<int32_t>& weights, int32_t n);

// Score vectors of the result rating, compared element by element.
class ScoreVector {
public:
    ScoreVector() = default;
    explicit ScoreVector(std::vector<int32_t> values) : m_values(std::move(values)) {}

    // True when both have the same length, every element of a is at most that of b and one
    // is smaller.
    static bool ParetoLess(const ScoreVector& a, const ScoreVector& b) noexcept;
    bool operator==(const ScoreVector& other) const noexcept { return m_values == other.m_values; }
    // Element index := value when value is smaller; an index outside the vector is ignored.
    void SetMin(size_t index, int32_t value) noexcept;

    std::vector<int32_t>& Values() noexcept { return m_values; }
    const std::vector<int32_t>& Values() const noexcept { return m_values; }

private:
    std::vector<int32_t> m_values;
};

// Resizes to n states; new ones are wmsNotMatched.
void ResizeWordStates(std::vector<int32_t>& states, size_t n);
