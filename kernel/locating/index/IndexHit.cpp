#include "kernel/locating/index/IndexHit.h"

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

bool IndexHitSet::Insert(const IndexHit& hit) {
    const auto position = m_hits.insert(m_hits.end(), hit);
    if (!hit.IsBetterThan(*position)) {
        return false;
    }
    // The key fields are equal, so the order stays intact; only Match changes.
    auto node = m_hits.extract(position);
    node.value() = hit;
    m_hits.insert(std::move(node));
    return true;
}

IndexHitSet::const_iterator IndexHitSet::Find(int32_t fieldType, uint32_t handleId) const {
    IndexHit key;
    key.FieldType = fieldType;
    key.HandleId = handleId;
    key.Language = 0;
    key.AliasId = -1;
    const auto found = m_hits.lower_bound(key);
    if (found != m_hits.end() && found->FieldType == fieldType && found->HandleId == handleId) {
        return found;
    }
    return m_hits.end();
}

int IndexHitSet::CountExact() const {
    int count = 0;
    for (const IndexHit& hit : m_hits) {
        count += hit.Match.Exact != 0 ? 1 : 0;
    }
    return count;
}

void IndexHitSet::KeepExactOnly() {
    std::erase_if(m_hits, [](const IndexHit& hit) { return hit.Match.Exact == 0; });
}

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
    return !Flag && other.Flag;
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
    return found != m_entries.end() ? &found->second : nullptr;
}

void IndexSearchCache::Store(const IndexSearchKey& key, const IndexHitSet& hits) {
    m_entries.emplace(key, hits);
}

const IndexHitSet& IndexSearchCache::Take(const IndexSearchKey& key, IndexHitSet& hits) {
    const auto [entry, added] = m_entries.try_emplace(key);
    if (!added) {
        return hits;
    }
    entry->second.Swap(hits);
    return entry->second;
}
