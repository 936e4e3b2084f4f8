#pragma once
// How often one input word occurs in an index, and what the multi-word searches make of it:
// the two counts of the index's count operation (the first never exceeds the second) and the
// word's class. A value; the search input keeps one per input word.

#include <cstdint>

struct WordFrequency {
    // Word classes of the union search.
    static constexpr int32_t kSkip = 0;      // too frequent: the word is not searched
    static constexpr int32_t kExactOnly = 1; // searched, only its exact hits kept
    static constexpr int32_t kSearch = 2;    // searched normally

    int32_t Class = kSearch;
    uint32_t FirstCount = 0;  // index words the word comparison accepts
    uint32_t SecondCount = 0; // index words the word selects in the index's order
};
