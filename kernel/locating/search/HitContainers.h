#pragma once
// The hit containers through which every search task hands on its findings: the common base
// the task factory reads, the index hit container of the level searches and the crossing
// container of the crossing search. Values owned by their task; one thread.

#include <cstdint>
#include <set>

#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/search/TemporaryResultAddress.h"

class HitContainer {
public:
    HitContainer() = default;
    virtual ~HitContainer() = default;
    HitContainer(const HitContainer&) = default;
    HitContainer& operator=(const HitContainer&) = default;

    // 1 for a container of crossings, 0 for one of index hits.
    virtual int32_t HoldsCrossings() const = 0;
    virtual int32_t GetCount() const { return 0; }
};

class IndexHitContainer : public HitContainer {
public:
    int32_t HoldsCrossings() const override { return 0; }
    int32_t GetCount() const override { return static_cast<int32_t>(m_hits.Size()); }

    IndexHitSet& Hits() noexcept { return m_hits; }
    const IndexHitSet& Hits() const noexcept { return m_hits; }
    void Clear() { m_hits = IndexHitSet(); }

private:
    IndexHitSet m_hits;
};

// Crossings by their second value, then their first, both compared unsigned.
struct CrossingKeyOrder {
    bool operator()(const CrossingKey& a, const CrossingKey& b) const noexcept {
        const auto a2 = static_cast<uint32_t>(a.Second);
        const auto b2 = static_cast<uint32_t>(b.Second);
        if (a2 != b2) {
            return a2 < b2;
        }
        return static_cast<uint32_t>(a.First) < static_cast<uint32_t>(b.First);
    }
};

class CrossingHitContainer : public HitContainer {
public:
    using Set = std::set<CrossingKey, CrossingKeyOrder>;

    int32_t HoldsCrossings() const override { return 1; }
    int32_t GetCount() const override { return static_cast<int32_t>(m_crossings.size()); }

    // A key already held is kept once.
    void Insert(const CrossingKey& key) { m_crossings.insert(key); }
    const Set& Crossings() const noexcept { return m_crossings; }

private:
    Set m_crossings;
};
