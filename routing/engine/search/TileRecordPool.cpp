#include "routing/engine/search/TileRecordPool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace rtg {

namespace {
thread_local TileRecordPool t_Pool;
thread_local uint32_t t_nScopes = 0;
thread_local uint64_t t_nHolders = 0;
constexpr size_t kFirstSlots = 1024;
} // namespace

TileRecordPool::Scope::Scope() {
    ++t_nScopes;
}

TileRecordPool::Scope::~Scope() {
    if (--t_nScopes == 0) {
        t_Pool.Clear();
    }
}

TileRecordPool* TileRecordPool::Active() {
    return t_nScopes > 0 ? &t_Pool : nullptr;
}

void TileRecordPool::Hold() {
    ++t_nHolders;
}

void TileRecordPool::Release() {
    if (--t_nHolders == 0) {
        // Records first: their copies live in the copy chunks.
        t_Pool.m_Retired.clear();
        t_Pool.m_RetiredChunks.clear();
        t_Pool.m_RetiredCopies.clear();
    }
}

void TileRecordPool::RememberRecent(uint64_t key, const SharedTileRecord* record) const {
    if (!Cacheable(key)) {
        return;
    }
    if (m_pRecent == nullptr) {
        try {
            m_pRecent = std::make_unique<Recent[]>(size_t{1} << kRecentBits);
        } catch (const std::bad_alloc&) {
            return; // the table alone answers
        }
    }
    m_pRecent[RecentSlot(key)] = Recent{RecentTag(key), record};
}

const SharedTileRecord* TileRecordPool::Find(uint64_t key) const {
    if (m_Slots.empty()) {
        return nullptr;
    }
    if (m_pRecent != nullptr && Cacheable(key)) {
        const Recent& recent = m_pRecent[RecentSlot(key)];
        if (recent.tag == RecentTag(key)) {
            return recent.record->forgotten ? nullptr : recent.record;
        }
    }
    const auto mask = static_cast<uint32_t>(m_Slots.size() - 1);
    for (uint32_t i = Home(key, mask);; i = (i + 1) & mask) {
        const Slot& slot = m_Slots[i];
        if (slot.record == nullptr) {
            return nullptr;
        }
        if (slot.key == key) {
            if (slot.record->forgotten) {
                return nullptr;
            }
            RememberRecent(key, slot.record);
            return slot.record;
        }
    }
}

void TileRecordPool::Grow() {
    std::vector<Slot> old = std::move(m_Slots);
    m_Slots.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    const auto mask = static_cast<uint32_t>(m_Slots.size() - 1);
    for (const Slot& slot : old) {
        if (slot.record == nullptr) {
            continue;
        }
        uint32_t i = Home(slot.key, mask);
        while (m_Slots[i].record != nullptr) {
            i = (i + 1) & mask;
        }
        m_Slots[i] = slot;
    }
}

SharedTileRecord* TileRecordPool::Make() {
    if (m_nChunkUsed == kChunkRecords) {
        m_Chunks.push_back(std::make_unique<SharedTileRecord[]>(kChunkRecords));
        m_nChunkUsed = 0;
    }
    return &m_Chunks.back()[m_nChunkUsed++];
}

uint8_t* TileRecordPool::CopyStorage(size_t size) {
    if (size > kChunkBytes / 4) {
        // A large record takes storage of its own, so chunks are not left half empty.
        m_LargeCopies.push_back(std::make_unique_for_overwrite<uint8_t[]>(size));
        return m_LargeCopies.back().get();
    }
    if (size > m_nCopyLeft) {
        m_Copies.push_back(std::make_unique_for_overwrite<uint8_t[]>(kChunkBytes));
        m_pCopyFree = m_Copies.back().get();
        m_nCopyLeft = kChunkBytes;
    }
    uint8_t* copy = m_pCopyFree;
    m_pCopyFree += size;
    m_nCopyLeft -= size;
    return copy;
}

void TileRecordPool::Unmake(SharedTileRecord* made) {
    std::destroy_at(made);
    std::construct_at(made);
    if (m_nChunkUsed > 0 && made == &m_Chunks.back()[m_nChunkUsed - 1]) {
        --m_nChunkUsed;
    }
}

const SharedTileRecord* TileRecordPool::Keep(uint64_t key, SharedTileRecord* made) {
    return Take(key, made);
}

const SharedTileRecord* TileRecordPool::Keep(uint64_t key,
                                             std::unique_ptr<SharedTileRecord> record) {
    m_Owned.push_back(std::move(record));
    return Take(key, m_Owned.back().get());
}

const SharedTileRecord* TileRecordPool::Take(uint64_t key, SharedTileRecord* record) {
    if (2 * (m_nUsed + 1) > m_Slots.size()) {
        Grow();
    }
    const auto mask = static_cast<uint32_t>(m_Slots.size() - 1);
    uint32_t i = Home(key, mask);
    // A tile keeps its slot: a record read again after it was forgotten takes it over.
    while (m_Slots[i].record != nullptr && m_Slots[i].key != key) {
        i = (i + 1) & mask;
    }
    Slot& slot = m_Slots[i];
    if (slot.record == nullptr) {
        ++m_nUsed;
        ++m_nLive;
    } else if (slot.record->forgotten) {
        ++m_nLive;
    }
    m_nBytes += sizeof(SharedTileRecord) + record->size;
    record->scope = m_nScope;
    slot = Slot{key, record};
    RememberRecent(key, slot.record);
    return slot.record;
}

void TileRecordPool::Forget(uint64_t key) {
    const SharedTileRecord* record = Find(key);
    if (record != nullptr) {
        record->forgotten = true;
        --m_nLive;
    }
}

void TileRecordPool::Clear() {
    if (t_nHolders > 0) {
        for (std::unique_ptr<SharedTileRecord>& record : m_Owned) {
            m_Retired.push_back(std::move(record));
        }
        for (std::unique_ptr<SharedTileRecord[]>& chunk : m_Chunks) {
            m_RetiredChunks.push_back(std::move(chunk));
        }
        for (std::unique_ptr<uint8_t[]>& copies : m_Copies) {
            m_RetiredCopies.push_back(std::move(copies));
        }
        for (std::unique_ptr<uint8_t[]>& copy : m_LargeCopies) {
            m_RetiredCopies.push_back(std::move(copy));
        }
    }
    m_Owned.clear();
    // The first chunks stay for the next scope, their records made afresh: a search of a few
    // tiles allocates none.
    std::unique_ptr<SharedTileRecord[]> firstChunk;
    std::unique_ptr<uint8_t[]> firstCopies;
    if (!m_Chunks.empty() && m_Chunks.front() != nullptr) {
        const size_t used = m_Chunks.size() == 1 ? m_nChunkUsed : kChunkRecords;
        for (size_t i = 0; i < used; ++i) {
            std::destroy_at(&m_Chunks.front()[i]);
            std::construct_at(&m_Chunks.front()[i]);
        }
        firstChunk = std::move(m_Chunks.front());
    }
    if (!m_Copies.empty() && m_Copies.front() != nullptr) {
        firstCopies = std::move(m_Copies.front());
    }
    m_Chunks.clear();
    m_Copies.clear();
    m_LargeCopies.clear();
    m_nChunkUsed = kChunkRecords;
    m_pCopyFree = nullptr;
    m_nCopyLeft = 0;
    if (firstChunk != nullptr) {
        m_Chunks.push_back(std::move(firstChunk));
        m_nChunkUsed = 0;
    }
    if (firstCopies != nullptr) {
        m_pCopyFree = firstCopies.get();
        m_nCopyLeft = kChunkBytes;
        m_Copies.push_back(std::move(firstCopies));
    }
    ++m_nScope;
    if (++m_nRecentGeneration == 0) {
        // After the generations ran round, no old entry may pass for a current one.
        if (m_pRecent != nullptr) {
            std::fill_n(m_pRecent.get(), size_t{1} << kRecentBits, Recent{});
        }
        m_nRecentGeneration = 1;
    }
    m_Slots.clear();
    m_nUsed = 0;
    m_nLive = 0;
    m_nBytes = 0;
}

} // namespace rtg
