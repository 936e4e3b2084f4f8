#include "routing/engine/ContractionHierarchiesTools/SearchSpace.h"

#include <memory>

namespace chtools {

void SearchSpace::Prepare(uint32_t count) {
    if (cost.size() != count) {
        // Left uninitialised: read only where the search has written them.
        cost.assign(count, kUnreached);
        parent = std::make_unique_for_overwrite<uint32_t[]>(count);
        edge = std::make_unique_for_overwrite<uint32_t[]>(count);
        distance = std::make_unique_for_overwrite<int64_t[]>(count);
        time = std::make_unique_for_overwrite<int64_t[]>(count);
    } else {
        for (const uint32_t x : touched) {
            cost[x] = kUnreached;
        }
    }
    touched.clear();
    settled.clear();
    heap.clear();
}

void Buckets::Prepare(uint32_t count) {
    if (m_slot.size() != count) {
        m_slot.assign(count, kNone);
    } else {
        for (const uint32_t x : m_nodes) {
            m_slot[x] = kNone;
        }
    }
    m_nodes.clear();
    m_first.clear();
    m_entries.clear();
}

void Buckets::Count(uint32_t node) {
    uint32_t& slot = m_slot[node];
    if (slot == kNone) {
        slot = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back(node);
        m_first.push_back(0);
    }
    ++m_first[slot];
}

void Buckets::Arrange() {
    // Counts become first positions; one more entry marks the end of the last slot.
    uint32_t total = 0;
    for (uint32_t& first : m_first) {
        const uint32_t count = first;
        first = total;
        total += count;
    }
    m_first.push_back(total);
    m_entries.resize(total);
    // Placing moves each slot's position on; m_fill keeps where each slot begins.
    m_fill.assign(m_first.begin(), m_first.end() - 1);
}

void Buckets::Place(uint32_t node, const BucketEntry& entry) {
    m_entries[m_fill[m_slot[node]]++] = entry;
}

} // namespace chtools
