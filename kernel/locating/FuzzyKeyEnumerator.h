#pragma once
// Enumerates, for a sorted run of index keys, the smallest text not below a given key that
// lies within a number of differing positions of the search text, so a fuzzy search can jump
// over keys that cannot match instead of comparing each. Texts are compared as UTF-16 code
// units (surrogates are ordinary units), each padded with an endless run of unit 0; in prefix
// mode positions beyond the end of the search text never count.
//
// Touches no file; allocates only. One thread per object.

#include <cstdint>
#include <string>

#include "common/text/Utf8String.h"

class FuzzyKeyEnumerator {
public:
    FuzzyKeyEnumerator(const Utf8String& searchText, uint32_t maxErrors, bool prefixMode,
                       uint16_t minChar, uint16_t maxChar);

    // Makes the candidate the smallest admissible text not below key; false (and an empty
    // candidate) when there is none.
    bool NextCandidate(const Utf8String& key);
    Utf8String GetCandidate() const { return m_candidate; }

    // The names the single-word index uses.
    bool NextAtLeast(const Utf8String& key) { return NextCandidate(key); }
    Utf8String Current() const { return m_candidate; }

private:
    std::u16string m_searchText;
    uint32_t m_nMaxErrors;
    bool m_bPrefixMode;
    Utf8String m_candidate;
    uint16_t m_nMinChar;
    uint16_t m_nMaxChar;
};

using CandidateEnumerator = FuzzyKeyEnumerator;
