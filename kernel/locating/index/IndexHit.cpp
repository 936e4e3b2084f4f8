/*
 * Sorts search hits by key, settles which of two hits with one key survives, and keeps finished
 * hit sets per search request. Insert either appends, improves a stored hit in place or parks the
 * new one, and MergeWaiting later folds the parked hits into the sorted array. Find and the
 * storing methods of the cache settle a set first, while counting and filtering work on both
 * arrays as they lie. The comparison of search keys decides which requests share one cached set.
 */
#include "kernel/locating/index/IndexHit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>

bool IndexHit::IsBetterThan(const IndexHit& stored) const {
    if (Match.Score != stored.Match.Score) {
        return Match.Score > stored.Match.Score;
    }
    return Match.Exact != stored.Match.Exact && Match.Exact != 0;
}

bool IndexHitOrder::operator()(const IndexHit& a, const IndexHit& b) const {
    return std::make_tuple(a.FieldType, a.HandleId, a.Language, static_cast<uint32_t>(a.AliasId)) <
           std::make_tuple(b.FieldType, b.HandleId, b.Language, static_cast<uint32_t>(b.AliasId));
}

namespace {

bool SameKey(const IndexHit& a, const IndexHit& b) {
    return a.FieldType == b.FieldType && a.HandleId == b.HandleId && a.Language == b.Language &&
           a.AliasId == b.AliasId;
}

// The stored hit of a key takes the new one when that is better; the key stays.
bool Replace(IndexHit& stored, const IndexHit& hit) {
    if (!hit.IsBetterThan(stored)) {
        return false;
    }
    // Only Match changes, and the sort order ignores it, so replacing in place cannot disturb the
    // sorting.
    stored.Match = hit.Match;
    return true;
}

// Waiting hits are merged in once there are this many and their square reaches the set's size.
constexpr size_t kMinWaiting = 16;

} // namespace

bool IndexHitSet::Insert(const IndexHit& hit) {
    const IndexHitOrder less;
    // The shortcut needs an empty waiting list: a hit beyond the last sorted one could still share
    // its key with a waiting hit, and the key would then be stored twice.
    if (m_waiting.empty() && (m_hits.empty() || less(m_hits.back(), hit))) {
        m_hits.push_back(hit);
        return false;
    }
    const auto position = std::lower_bound(m_hits.begin(), m_hits.end(), hit, less);
    // The lower bound is not less than the hit; if the hit is not less than it either, the keys
    // are equal.
    if (position != m_hits.end() && !less(hit, *position)) {
        return Replace(*position, hit);
    }
    for (IndexHit& waiting : m_waiting) {
        if (SameKey(waiting, hit)) {
            return Replace(waiting, hit);
        }
    }
    m_waiting.push_back(hit);
    // With 16 waiting hits a set of up to 256 is merged (16 * 16); one of 10000 waits for 100.
    if (m_waiting.size() >= kMinWaiting && m_waiting.size() * m_waiting.size() >= m_hits.size()) {
        MergeWaiting();
    }
    return false;
}

void IndexHitSet::MergeWaiting() const {
    const IndexHitOrder less;
    std::sort(m_waiting.begin(), m_waiting.end(), less);
    // Kept as an index, since the insert below may reallocate and invalidate iterators. Both
    // halves must be sorted for the merge.
    const auto middle = static_cast<std::ptrdiff_t>(m_hits.size());
    m_hits.insert(m_hits.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    std::inplace_merge(m_hits.begin(), m_hits.begin() + middle, m_hits.end(), less);
}

IndexHitSet::const_iterator IndexHitSet::Find(int32_t fieldType, uint32_t handleId) const {
    IndexHit key;
    key.FieldType = fieldType;
    key.HandleId = handleId;
    key.Language = 0;
    // Alias -1 compares as the largest unsigned value. With hits in languages 5 and 9 for one
    // handle, the search lands on language 5.
    key.AliasId = -1;
    Settle();
    const auto found = std::lower_bound(m_hits.begin(), m_hits.end(), key, IndexHitOrder());
    if (found != m_hits.end() && found->FieldType == fieldType && found->HandleId == handleId) {
        return found;
    }
    return m_hits.end();
}

int IndexHitSet::CountExact() const {
    int count = 0;
    for (const Container* hits : {&m_hits, &m_waiting}) {
        for (const IndexHit& hit : *hits) {
            count += hit.Match.Exact != 0 ? 1 : 0;
        }
    }
    return count;
}

void IndexHitSet::KeepExactOnly() {
    const auto inexact = [](const IndexHit& hit) { return hit.Match.Exact == 0; };
    // Erasing keeps the order of the rest, so the array stays sorted without a merge.
    std::erase_if(m_hits, inexact);
    std::erase_if(m_waiting, inexact);
}

// Two requests share a cache entry only when all eight fields agree; the text is compared only
// after the four numbers before it tie.
bool IndexSearchKey::operator<(const IndexSearchKey& other) const {
    if (FirstEntry != other.FirstEntry) {
        return FirstEntry < other.FirstEntry;
    }
    if (LastEntry != other.LastEntry) {
        return LastEntry < other.LastEntry;
    }
    if (Method != other.Method) {
        return Method < other.Method;
    }
    if (Language != other.Language) {
        return Language < other.Language;
    }
    const int text = std::strcmp(Text.CStr(), other.Text.CStr());
    if (text != 0) {
        return text < 0;
    }
    if (Flag != other.Flag) {
        return !Flag;
    }
    if (FuzzyThreshold != other.FuzzyThreshold) {
        return FuzzyThreshold < other.FuzzyThreshold;
    }
    return FuzzyVariant < other.FuzzyVariant;
}

bool IndexSearchCache::Lookup(const IndexSearchKey& key, IndexHitSet& result) const {
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return false;
    }
    if (&found->second != &result) {
        result = found->second;
    }
    return true;
}

const IndexHitSet* IndexSearchCache::Find(const IndexSearchKey& key) const {
    const auto found = m_entries.find(key);
    // The pointer leads into a map node, so storing other keys leaves it valid; Clear ends it.
    return found != m_entries.end() ? &found->second : nullptr;
}

void IndexSearchCache::Store(const IndexSearchKey& key, const IndexHitSet& hits) {
    hits.Settle();
    m_entries.emplace(key, hits);
}

const IndexHitSet& IndexSearchCache::Take(const IndexSearchKey& key, IndexHitSet& hits) {
    const auto [entry, added] = m_entries.try_emplace(key);
    if (!added) {
        return hits;
    }
    // The new entry is empty, so the swap moves the arrays without copying hits. Callers must read
    // on through the returned reference.
    entry->second.Swap(hits);
    entry->second.Settle();
    return entry->second;
}
