#include "routing/engine/ContractionHierarchiesTools/SearchSpace.h"

#include <memory>

namespace chtools {

void SearchSpace::Prepare(uint32_t nodes) {
    if (labels == nullptr || count != nodes) {
        // Only the costs are set: the rest is read only where the search has written it.
        labels = std::make_unique_for_overwrite<Label[]>(nodes);
        for (uint32_t x = 0; x < nodes; ++x) {
            labels[x].cost = kUnreached;
        }
        count = nodes;
        distance = std::make_unique_for_overwrite<int64_t[]>(nodes);
        time = std::make_unique_for_overwrite<int64_t[]>(nodes);
    } else {
        for (const uint32_t x : touched) {
            labels[x].cost = kUnreached;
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
