#pragma once
// The navigation history of a map view: up to a capacity of sections, and the index of the one
// shown. Adding after stepping back drops the sections after the index; a full history drops
// its oldest section. Not locked: the view uses it on its own thread.

#include "platform/base/Rect.h"

#include <cstdint>
#include <vector>

namespace maps {

class NavigationHistory {
public:
    static constexpr int32_t kDefaultCapacity = 16;
    static constexpr int32_t kMaxCapacity = 1000;

    int32_t Capacity() const noexcept { return m_capacity; }
    // -1 while empty.
    int32_t Index() const noexcept { return m_index; }
    int32_t Count() const noexcept { return static_cast<int32_t>(m_entries.size()); }
    bool Empty() const noexcept { return m_entries.empty(); }

    // Nothing with a capacity of 0.
    void Add(const RECT& section);
    // The section steps away from the index; false when that leaves the history.
    bool Peek(int32_t steps, RECT& section) const;
    void Step(int32_t steps) noexcept { m_index += steps; }
    // Keeps the newest entries that fit; capacity is clamped to 0 .. kMaxCapacity.
    void Resize(int32_t capacity);

private:
    int32_t m_capacity = kDefaultCapacity;
    int32_t m_index = -1;
    std::vector<RECT> m_entries;
};

} // namespace maps
