#include "routing/engine/TileRecordPool.h"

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
        t_Pool.m_Records.clear();
    }
}

TileRecordPool* TileRecordPool::Active() {
    return t_nScopes > 0 ? &t_Pool : nullptr;
}

std::shared_ptr<const SharedTileRecord> TileRecordPool::Find(uint64_t key) const {
    const auto found = m_Records.find(key);
    return found != m_Records.end() ? found->second : nullptr;
}

void TileRecordPool::Keep(uint64_t key, const std::shared_ptr<const SharedTileRecord>& record) {
    if (m_Records.size() >= kCapacity) {
        m_Records.clear();
    }
    m_Records.emplace(key, record);
}

} // namespace rtg
