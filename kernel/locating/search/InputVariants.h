#pragma once
// The readings of one input that a search tries besides the input as typed, each with the
// penalty a result found through it carries: City/City2 pairs (swapped, and with their words
// split between the two fields), postcode candidates (cut and padded forms), street and
// house-number combinations (the number split off the street, a house-number range, the two
// streets of a crossing) and the search units the first region searches start with. They are
// stored in the search input, rebuilt by every search and deleted at its end.
//
// The tools are borrowed for the call; one search, one thread.

#include <cstdint>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/WordList.h"

class CPreprocessor;
class FuzzyMatcher;
class SearchInput;
class WordMatcher;
struct CSearchSettings;

// What the variants are made with.
struct VariantTools {
    CPreprocessor* Preprocessor = nullptr;
    WordMatcher* Scorer = nullptr;
    FuzzyMatcher* Matcher = nullptr;
};

// The street and house-number texts of the input and the options that split them.
struct StreetVariantInput {
    Utf8String Street;
    Utf8String HouseNumber;
    bool SplitHouseNumber = false;    // "Street.SplitHNr"
    int32_t HouseNumberPosition = -1; // "Street.HNrPosition"
    bool DetectRanges = false;        // "HNr.DetectRanges"
};

// A country text the first region searches look for, with the word classification they use.
struct SearchUnit {
    Utf8String RegionText;
    WordList Words;
};

// The combination kinds.
namespace combination {
inline constexpr int32_t kAsEntered = 1;
inline constexpr int32_t kHouseNumberSplit = 2;
inline constexpr int32_t kFirstStreet = 4;
inline constexpr int32_t kSecondStreet = 8;
inline constexpr int32_t kFirstStreetHouseNumberSplit = 16;
inline constexpr int32_t kRangeFirst = 32;
inline constexpr int32_t kRangeSecond = 64;
} // namespace combination

// Replaces the input's City/City2 pairs: the fields as entered and, by "SwapAndSplitMode",
// swapped (bit 0) and with the words of a lone field split between both (bit 1). Nothing in
// town mode. Each distinct pair is made once.
void BuildSwapAndSplitVariants(SearchInput& input, const CSearchSettings& settings,
                               const VariantTools& tools);
// Replaces the input's postcode candidates. In the single-field modes only when exactly one
// word may be a postcode (it is then taken with its typed form); else from the postcode field.
void BuildPostcodeCandidates(SearchInput& input, const CSearchSettings& settings,
                             const VariantTools& tools, bool singleField);
// Fills the input's street and house-number combinations (nothing in the single-field modes)
// and prepares their fields. Sets the settings' crossing flag for this search; the penalty of
// the combination as entered is chosen with the flag as this search sets it. 0.
int32_t BuildStreetHouseNumberVariants(SearchInput& input, CSearchSettings& settings,
                                       const VariantTools& tools, const StreetVariantInput& text,
                                       bool singleField);
// The units of the first region searches: in the single-field modes one per word that may be
// a country (that word as country only) and one without country unless a word can only be a
// country; else one with the Country field's text.
std::vector<SearchUnit> BuildSearchUnits(SearchInput& input, int32_t inputMode);
// Deletes the pairs, candidates and combinations.
void DeleteInputVariants(SearchInput& input);
