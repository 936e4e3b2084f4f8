#include "routing/engine/search/Heap.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"

#include <bit>
#include <memory>
#include <new>

namespace rtg {

namespace {
constexpr const char* kChannel = "Router";
constexpr const char* kNoMemory = "Not enough memory to create dynamic array m_pElements.";
constexpr std::align_val_t kLine{64};
// The pop reads the four entries below a position's two children before it knows whether the
// path goes on there; of a full heap's array these may reach one entry beyond the capacity.
constexpr size_t kEntriesBeyond = 1;

// count value-initialised items on a cache line boundary; throws std::bad_alloc.
template <typename T> T* AllocateAligned(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) {
        throw std::bad_alloc();
    }
    void* raw = ::operator new[](count * sizeof(T), kLine);
    auto* items = static_cast<T*>(raw);
    std::uninitialized_value_construct_n(items, count);
    return items;
}
} // namespace

void Heap::FreeAligned::operator()(Entry* entries) const noexcept {
    ::operator delete[](entries, kLine);
}

void Heap::FreeAligned::operator()(PriorityQueueElement* elements) const noexcept {
    ::operator delete[](elements, kLine);
}

int32_t Heap::AllocateFailed() {
    m_pEntries.reset();
    m_pElements.reset();
    m_nSize = 0;
    LogText(kChannel, loglevel::Error, kNoMemory);
    return routererr::OutOfMemory;
}

int32_t Heap::Init(int32_t capacity) {
    m_pEntries.reset();
    m_pElements.reset();
    m_nSize = 0;
    m_nCapacity = capacity < 0 ? 0 : capacity;
    const auto slots = static_cast<size_t>(m_nCapacity);
    try {
        m_pEntries.reset(AllocateAligned<Entry>(slots + 1 + kEntriesBeyond));
        m_pElements.reset(AllocateAligned<PriorityQueueElement>(slots > 0 ? slots : 1));
    } catch (const std::bad_alloc&) {
        return AllocateFailed();
    }
    for (uint32_t i = 1; i <= slots; ++i) {
        m_pEntries[i].slot = i - 1;
    }
    return routererr::Ok;
}

int32_t Heap::Empty(int32_t capacity) {
    if (m_pEntries && m_pElements && capacity >= 0 && m_nCapacity == capacity) {
        // The entries above the heap name every slot, the free ones of an empty heap.
        m_nSize = 0;
        return routererr::Ok;
    }
    return Init(capacity);
}

int32_t Heap::Grow(const Heap& other) {
    const int64_t grown = static_cast<int64_t>(m_nCapacity) + other.m_nCapacity;
    Aligned<Entry> entries;
    Aligned<PriorityQueueElement> elements;
    try {
        if (grown > INT32_MAX - 1) {
            throw std::bad_alloc();
        }
        entries.reset(AllocateAligned<Entry>(static_cast<size_t>(grown) + 1 + kEntriesBeyond));
        elements.reset(
            AllocateAligned<PriorityQueueElement>(grown > 0 ? static_cast<size_t>(grown) : 1));
    } catch (const std::bad_alloc&) {
        m_nCapacity = static_cast<int32_t>(grown > INT32_MAX ? INT32_MAX : grown);
        return AllocateFailed();
    }
    // The slots keep their numbers; the new ones are free.
    uint32_t old = 0;
    if (m_pEntries) {
        old = static_cast<uint32_t>(m_nCapacity);
        for (uint32_t i = 1; i <= old; ++i) {
            entries[i] = m_pEntries[i];
        }
        for (uint32_t s = 0; s < old; ++s) {
            elements[s] = m_pElements[s];
        }
    } else {
        m_nSize = 0;
    }
    for (uint32_t i = old + 1; i <= static_cast<uint32_t>(grown); ++i) {
        entries[i].slot = i - 1;
    }
    m_nCapacity = static_cast<int32_t>(grown);
    m_pEntries = std::move(entries);
    m_pElements = std::move(elements);
    return routererr::Ok;
}

int32_t Heap::GrowToPush() {
    return m_nCapacity == 0 ? Init(1) : Grow(*this);
}

int32_t Heap::Clear() {
    m_pEntries.reset();
    m_pElements.reset();
    m_nCapacity = 0;
    m_nSize = 0;
    return routererr::Ok;
}

} // namespace rtg
