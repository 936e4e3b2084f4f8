#pragma once
// Enumerates, for a sorted run of index keys, the smallest text not below a given key that
// lies within a number of differing positions of the search text, so a fuzzy search can jump
// over keys that cannot match instead of comparing each. Texts are compared as UTF-16 code
// units (surrogates are ordinary units), each padded with an endless run of unit 0; in prefix
// mode positions beyond the end of the search text never count.
//
// Touches no file; allocates only. One thread per object.

#include <cstdint>
#include <cstring>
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

// The leapfrog of a fuzzy search over the sorted keys of the positions [first, last]:
// keyAt(p) gives the key at p, lowerBound(x, from) the first position of [from, last] whose key
// is not below x (last + 1 when none), hit(p, key) takes an admissible entry. Only the first
// position, the one after each hit and the positions a jump lands on are read. A key that is
// not valid UTF-8 decodes to replacement characters that no candidate reaches in byte order:
// it cannot match, and the walk moves past it, so the walk ends on any data.
template <typename KeyAt, typename LowerBound, typename Hit>
void FuzzyLeapfrog(FuzzyKeyEnumerator& enumerator, int64_t first, int64_t last, KeyAt&& keyAt,
                   LowerBound&& lowerBound, Hit&& hit) {
    if (last < first) {
        return;
    }
    int64_t cur = first;
    Utf8String s = keyAt(cur);
    if (!enumerator.NextCandidate(s)) {
        return;
    }
    while (true) {
        const Utf8String x = enumerator.GetCandidate();
        const int c = std::strcmp(x.CStr(), s.CStr());
        if (c == 0) {
            hit(cur, s);
            if (++cur > last) {
                return;
            }
            s = keyAt(cur);
        } else if (c > 0) {
            cur = lowerBound(x, cur);
            if (cur > last) {
                return;
            }
            s = keyAt(cur);
        } else {
            if (!enumerator.NextCandidate(s)) {
                return;
            }
            if (std::strcmp(enumerator.GetCandidate().CStr(), s.CStr()) < 0) {
                if (++cur > last) {
                    return;
                }
                s = keyAt(cur);
            }
        }
    }
}
