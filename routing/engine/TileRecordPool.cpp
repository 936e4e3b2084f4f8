/*
 * Hands out tile records already read on this thread, through a thread-local pool that can be
 * reached while at least one scope is open. A lookup tries the current generation first and then
 * the older one, and a hit in the older one is moved forward through Keep. Generations turn over
 * inside Keep, so a lookup can age the pool just as storing a new record can.
 */
#include "routing/engine/TileRecordPool.h"

#include <utility>

namespace rtg {

namespace {
thread_local TileRecordPool t_Pool;
thread_local uint32_t t_nScopes = 0;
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

std::shared_ptr<const SharedTileRecord> TileRecordPool::Find(uint64_t key) {
    if (std::shared_ptr<const SharedTileRecord>* slot = m_Current.Find(key); slot != nullptr) {
        return *slot;
    }
    std::shared_ptr<const SharedTileRecord>* older = m_Older.Find(key);
    if (older == nullptr) {
        return nullptr;
    }
    // A record met again comes into the current generation, so it outlives the older one.
    std::shared_ptr<const SharedTileRecord> record = *older;
    // The shared_ptr copy above has to come first: Drop empties the slot, and Keep may then clear
    // the whole table that older points into.
    m_Older.Drop(*older);
    Keep(key, record);
    return record;
}

void TileRecordPool::Keep(uint64_t key, const std::shared_ptr<const SharedTileRecord>& record) {
    if (m_Current.Used() >= kGeneration || m_Current.Bytes() >= kGenerationBytes) {
        // After the swap m_Current holds the former older generation, so clearing it forgets those
        // records while the generation just filled lives on in m_Older.
        std::swap(m_Current, m_Older);
        m_Current.Clear();
    }
    m_Current.Insert(key, record);
}

void TileRecordPool::Forget(uint64_t key) {
    for (Generation* generation : {&m_Current, &m_Older}) {
        if (std::shared_ptr<const SharedTileRecord>* slot = generation->Find(key);
            slot != nullptr) {
            generation->Drop(*slot);
        }
    }
}

void TileRecordPool::Clear() {
    m_Current.Clear();
    m_Older.Clear();
}

std::shared_ptr<const SharedTileRecord>* TileRecordPool::Generation::Find(uint64_t key) {
    if (m_Slots.empty()) {
        return nullptr;
    }
    const uint32_t mask = (uint32_t{1} << kBits) - 1;
    for (uint32_t i = Home(key);; i = (i + 1) & mask) {
        Slot& slot = m_Slots[i];
        if (!slot.used) {
            return nullptr;
        }
        // A dropped slot still matches its key but has no record. The probe goes on past it,
        // because the key may have been inserted again further along.
        if (slot.key == key && slot.record) {
            return &slot.record;
        }
    }
}

void TileRecordPool::Generation::Insert(uint64_t key,
                                        std::shared_ptr<const SharedTileRecord> record) {
    if (m_Slots.empty()) {
        m_Slots.resize(size_t{1} << kBits);
        m_Used.reserve(kGeneration);
    }
    const uint32_t mask = (uint32_t{1} << kBits) - 1;
    uint32_t i = Home(key);
    // Keep turns the generation over at kGeneration used slots, dropped ones included, so at most
    // 32768 of the 65536 slots are taken and a free one ends this probe.
    while (m_Slots[i].used) {
        i = (i + 1) & mask;
    }
    m_nBytes += record != nullptr ? record->size : 0;
    m_Slots[i] = Slot{key, true, std::move(record)};
    m_Used.push_back(i);
    ++m_nLive;
}

void TileRecordPool::Generation::Drop(std::shared_ptr<const SharedTileRecord>& slot) {
    // The slot stays in m_Used and its bytes stay in m_nBytes, so dropped records go on counting
    // towards both limits until Clear.
    slot.reset();
    --m_nLive;
}

void TileRecordPool::Generation::Clear() {
    for (const uint32_t i : m_Used) {
        m_Slots[i] = Slot{};
    }
    m_Used.clear();
    m_nLive = 0;
    m_nBytes = 0;
}

} // namespace rtg
