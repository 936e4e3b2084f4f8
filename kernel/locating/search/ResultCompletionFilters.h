#pragma once
// Five filters of the result list chain that deal with no duplicates: the exact postcode
// preference, the first-word preference among town results, the conversion of the output
// coordinates to geodecimal degrees times 100000, the total score from the classifications, and
// the completion of the matching postcode digits and the house-number directory flag.
//
// The filters that compare names preprocess with the search's word preprocessor, borrowed at
// construction (null: the texts are compared as they stand), working with the preprocessing
// data of each entry's own database while they look at the entry. One search thread.

#include <cstdint>
#include <set>

#include "common/text/Utf8String.h"
#include "kernel/locating/search/ResultFilter.h"

class CPreprocessor;

// With "Postcode.Exact": when an entry's postcode, without blanks, equals the typed postcode
// without blanks, the entries whose postcode does not are dropped. Without a typed postcode
// nothing is dropped.
class ExactPostcodeFilter : public ResultListFilter {
public:
    explicit ExactPostcodeFilter(CPreprocessor* preprocessor) : m_pPreprocessor(preprocessor) {}
    int32_t Reset() override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;

private:
    bool Matches(const ResultAddress& entry) const;
    bool Active() const;

    CPreprocessor* m_pPreprocessor; // borrowed
    bool m_bFound = false;
    Utf8String m_inputPostcode;
};

// With "PreferFirstWordMatches": when a town result (level below 5) has a typed town word as
// the first word of its name (affixes before it count too), the other town results are
// dropped.
class FirstWordFilter : public ResultListFilter {
public:
    explicit FirstWordFilter(CPreprocessor* preprocessor) : m_pPreprocessor(preprocessor) {}
    int32_t Reset() override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;

private:
    bool Active(const ResultAddress& entry) const;

    CPreprocessor* m_pPreprocessor; // borrowed
    std::set<uint32_t> m_preferred; // serial numbers
};

// Converts the position (map units times 256), the admin point and the street point of every
// entry from the map grid (scale 10) to geodecimal degrees times 100000. A pair of -1 (no
// position) stays -1.
class CoordinateOutputFilter : public ResultListFilter {
public:
    int32_t Collect(ResultAddress& entry) override;

private:
    int32_t m_nScale = 10;
};

// The total score of every entry from its postcode, town and street classifications, one more
// when its town's first word is the first typed town word.
class ClassificationScoreFilter : public ResultListFilter {
public:
    explicit ClassificationScoreFilter(CPreprocessor* preprocessor)
        : m_pPreprocessor(preprocessor) {}
    int32_t Collect(ResultAddress& entry) override;

private:
    CPreprocessor* m_pPreprocessor; // borrowed
};

// Fills MatchingPostalCodeDigits (the leading characters the entry's postcode shares with the
// typed one, blanks left out, ASCII case ignored) and the house-number directory flag
// (HouseNrMode: 0 town results, 1 a street without house numbers, 2 a street with them and
// every finer result).
class FieldCompletionFilter : public ResultListFilter {
public:
    int32_t Judge(ResultAddress& entry) override;
};

// Points of a classification for the classification score: -1 for "No Input".
int32_t ClassificationPoints(int32_t classification) noexcept;
