/*
 * Peek and Step are a pair: Peek checks the target and copies its section, Step then moves the
 * index without a check of its own.
 */
#include "kernel/map/view/NavigationHistory.h"

#include <algorithm>

namespace maps {

void NavigationHistory::Add(const RECT& section) {
    if (m_capacity <= 0) {
        return;
    }
    // An index of -1 resizes to 0, so the first Add works on an empty list.
    m_entries.resize(static_cast<size_t>(m_index) + 1);
    if (Count() >= m_capacity) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + (Count() - m_capacity + 1));
    }
    m_entries.push_back(section);
    m_index = Count() - 1;
}

bool NavigationHistory::Peek(int32_t steps, RECT& section) const {
    if (m_index < 0) {
        return false;
    }
    // Added in 64 bits, so an extreme steps cannot overflow.
    const int64_t target = static_cast<int64_t>(m_index) + steps;
    if (target < 0 || target >= Count()) {
        return false;
    }
    section = m_entries[static_cast<size_t>(target)];
    return true;
}

void NavigationHistory::Resize(int32_t capacity) {
    m_capacity = std::clamp(capacity, 0, kMaxCapacity);
    if (Count() > m_capacity) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + (Count() - m_capacity));
    }
    m_index = std::max(std::min(m_index, m_capacity - 1), -1);
}

} // namespace maps
