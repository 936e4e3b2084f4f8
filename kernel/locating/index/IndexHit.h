#pragma once
// Index hits and hit sets: one hit per accepted index entry (which record, for which address
// field kind, in which language, through which alias, how well it matched), collected in
// ordered sets that keep the better of two hits with the same key, and the search cache that
// answers a repeated request on a string-field index from the hits it produced before.
//
// Values only; one thread per object.

#include <cstdint>
#include <map>
#include <vector>

#include "common/text/Utf8String.h"

// The outcome of comparing an input with one candidate.
struct FieldMatch {
    uint8_t Matched = 0;
    int32_t Score = 0; // 0 to 100
    uint8_t InputIsPrefix = 0;
    uint8_t Exact = 0;
    uint8_t CandidateIsPrefix = 0;
    int32_t FoundBy = 0; // 1 direct, 2 phonetic, 4 fuzzy, 64 taken over, 1024 transports

    void Clear() { *this = FieldMatch(); }
};

struct IndexHit {
    static constexpr uint16_t kUnknownLanguage = 57;

    FieldMatch Match;
    uint32_t HandleId = 0;
    int32_t FieldType = 0;
    uint16_t Language = kUnknownLanguage;
    int32_t AliasId = -1;

    void SetSource(int32_t fieldType, uint32_t handleId, uint16_t language) {
        FieldType = fieldType;
        HandleId = handleId;
        Language = language;
    }
    static IndexHit WithLanguage(uint16_t language) {
        IndexHit hit;
        hit.Language = language;
        return hit;
    }
    bool HasAlias() const { return AliasId != -1; }
    // A higher score wins; on equal scores an exact hit beats a non-exact one; else the stored
    // hit stays.
    bool IsBetterThan(const IndexHit& stored) const;
};

// One element of a range listing of an index.
struct IndexEntryHit {
    int32_t HandleId = 0;
    uint8_t EntryFlag = 0;
    uint16_t Language = 0;
    FieldMatch Match;
    int32_t Extra = 0;
};

// FieldType (signed), HandleId, Language, AliasId (unsigned: -1 after every alias).
struct IndexHitOrder {
    bool operator()(const IndexHit& a, const IndexHit& b) const;
};

// A flat set: the hits lie sorted in one array. A hit that does not go at the end waits in a
// short list of its own (no stored hit has its key) until the set is read, or until that list
// grows beyond about the square root of the set's size; then the list is sorted and merged in.
// So hits arriving in runs or in any order cost a binary search and a short scan each, never a
// shift of the array per hit. Reading (begin, end, Find) merges first: an iterator stays valid
// until the next Insert, Erase or EraseIf of its set.
class IndexHitSet {
public:
    using Container = std::vector<IndexHit>;
    using const_iterator = Container::const_iterator;

    const_iterator begin() const {
        Settle();
        return m_hits.begin();
    }
    const_iterator end() const {
        Settle();
        return m_hits.end();
    }
    bool IsEmpty() const { return m_hits.empty() && m_waiting.empty(); }
    size_t Size() const { return m_hits.size() + m_waiting.size(); }
    // Removes the hit; returns the position of the one after it.
    const_iterator Erase(const_iterator position) { return m_hits.erase(position); }
    // Removes every hit for which drop(hit) is true; drop sees each hit once, in order.
    template <typename Drop> void EraseIf(Drop&& drop) {
        Settle();
        auto kept = m_hits.begin();
        for (auto it = m_hits.begin(); it != m_hits.end(); ++it) {
            if (!drop(static_cast<const IndexHit&>(*it))) {
                if (kept != it) {
                    *kept = *it;
                }
                ++kept;
            }
        }
        m_hits.erase(kept, m_hits.end());
    }
    void Swap(IndexHitSet& other) {
        m_hits.swap(other.m_hits);
        m_waiting.swap(other.m_waiting);
    }

    // Adds the hit, or replaces the stored hit of its key when the new one is better; true
    // only when a stored hit was replaced.
    bool Insert(const IndexHit& hit);
    // The hit at the lower bound of (fieldType, handleId, 0, -1) when it has that field type
    // and handle; end() otherwise.
    const_iterator Find(int32_t fieldType, uint32_t handleId) const;
    int CountExact() const;
    void KeepExactOnly();

private:
    // The cache merges the waiting hits of a set it keeps, so reading a cached set changes
    // nothing in it.
    friend class IndexSearchCache;

    void Settle() const {
        if (!m_waiting.empty()) {
            MergeWaiting();
        }
    }
    void MergeWaiting() const;

    // Sorted, one hit per key. Both are mutable: merging the waiting hits in changes no
    // content, only where it lies.
    mutable Container m_hits;
    // Keys that neither m_hits nor another waiting hit has, in the order they came.
    mutable Container m_waiting;
};

// The identity of one search request on one index.
struct IndexSearchKey {
    uint32_t FirstEntry = 0;
    uint32_t LastEntry = 0;
    int32_t Method = 0;
    uint16_t Language = 0;
    Utf8String Text;
    bool Flag = false;
    // A fuzzy search's threshold and variant (which algorithm); 0 for the other searches, whose
    // hits do not depend on them.
    int32_t FuzzyThreshold = 0;
    int32_t FuzzyVariant = 0;

    bool operator<(const IndexSearchKey& other) const;
};

class IndexSearchCache {
public:
    // Copies the cached set into result (nothing when it is that set); false when absent.
    bool Lookup(const IndexSearchKey& key, IndexHitSet& result) const;
    // The set stored under the key; null when absent.
    const IndexHitSet* Find(const IndexSearchKey& key) const;
    // Keeps the first set stored under a key.
    void Store(const IndexSearchKey& key, const IndexHitSet& hits);
    // Store without the copy: takes hits (left empty) when the key has no set yet and returns
    // the stored set; returns hits themselves, untouched, when it has one.
    const IndexHitSet& Take(const IndexSearchKey& key, IndexHitSet& hits);
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }

private:
    std::map<IndexSearchKey, IndexHitSet> m_entries;
};

// Field types whose index searches use the cache: town (128) and street (32).
inline bool IsStringFieldType(int32_t fieldType) {
    return fieldType == 128 || fieldType == 32;
}

// How an index search uses its cache: for a string field the request is answered from the
// cache when it is there, otherwise search(localSet) runs and, when it succeeded, its hits are
// stored under the key (a failed search stores nothing, so a repeated request searches again
// instead of answering "no hits"); every hit then goes into result through Insert. Returns the
// search's code, 0 for an answer from the cache.
template <typename Search>
int32_t CachedIndexSearch(IndexSearchCache& cache, int32_t fieldType, const IndexSearchKey& key,
                          IndexHitSet& result, Search&& search) {
    const bool cached = IsStringFieldType(fieldType);
    const IndexHitSet* found = cached ? cache.Find(key) : nullptr;
    IndexHitSet local;
    int32_t code = 0;
    if (found == nullptr) {
        code = search(local);
        found = cached && code == 0 ? &cache.Take(key, local) : &local;
    }
    if (result.IsEmpty()) {
        // Every hit goes into an empty set: the set itself, or a copy of the cached one.
        if (found == &local) {
            result.Swap(local);
        } else if (found != &result) {
            result = *found;
        }
        return code;
    }
    for (const IndexHit& hit : *found) {
        result.Insert(hit);
    }
    return code;
}
