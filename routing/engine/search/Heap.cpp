#include "routing/engine/search/Heap.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"

#include <memory>
#include <new>

namespace rtg {

namespace {
constexpr const char* kChannel = "Router";
constexpr const char* kNoMemory = "Not enough memory to create dynamic array m_pElements.";
constexpr std::align_val_t kLine{64};
} // namespace

void Heap::FreeElements::operator()(PriorityQueueElement* elements) const noexcept {
    ::operator delete[](elements, kLine);
}

Heap::Elements Heap::AllocateElements(size_t slots) {
    if (slots > SIZE_MAX / sizeof(PriorityQueueElement)) {
        throw std::bad_alloc();
    }
    void* raw = ::operator new[](slots * sizeof(PriorityQueueElement), kLine);
    auto* elements = static_cast<PriorityQueueElement*>(raw);
    std::uninitialized_value_construct_n(elements, slots);
    return Elements(elements);
}

int32_t Heap::AllocateFailed() {
    m_pElements.reset();
    m_pKeys.reset();
    m_nSize = 0;
    LogText(kChannel, loglevel::Error, kNoMemory);
    return routererr::OutOfMemory;
}

int32_t Heap::Init(int32_t capacity) {
    m_pElements.reset();
    m_pKeys.reset();
    m_nSize = 0;
    m_nCapacity = capacity < 0 ? 0 : capacity;
    try {
        m_pElements = AllocateElements(static_cast<size_t>(m_nCapacity) + 1);
        m_pKeys = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(m_nCapacity) + 1);
    } catch (const std::bad_alloc&) {
        return AllocateFailed();
    }
    return routererr::Ok;
}

int32_t Heap::Grow(const Heap& other) {
    const int64_t grown = static_cast<int64_t>(m_nCapacity) + other.m_nCapacity;
    Elements elements;
    std::unique_ptr<int32_t[]> keys;
    try {
        if (grown > INT32_MAX - 1) {
            throw std::bad_alloc();
        }
        elements = AllocateElements(static_cast<size_t>(grown) + 1);
        keys = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(grown) + 1);
    } catch (const std::bad_alloc&) {
        m_nCapacity = static_cast<int32_t>(grown > INT32_MAX ? INT32_MAX : grown);
        return AllocateFailed();
    }
    if (m_pElements) {
        for (uint32_t i = 1; i <= m_nSize; ++i) {
            elements[i] = m_pElements[i];
            keys[i] = m_pKeys[i];
        }
    }
    m_nCapacity = static_cast<int32_t>(grown);
    m_pElements = std::move(elements);
    m_pKeys = std::move(keys);
    return routererr::Ok;
}

int32_t Heap::Push(const PriorityQueueElement& element) {
    if (!m_pElements || m_nSize >= static_cast<uint32_t>(m_nCapacity)) {
        // A heap that was never initialised grows from nothing to one slot.
        const int32_t code = m_nCapacity == 0 ? Init(1) : Grow(*this);
        if (code != routererr::Ok) {
            return code;
        }
    }
    PriorityQueueElement* const e = m_pElements.get();
    int32_t* const keys = m_pKeys.get();
    uint32_t i = ++m_nSize;
    while (i > 1 && element.key < keys[i / 2]) {
        e[i] = e[i / 2];
        keys[i] = keys[i / 2];
        i /= 2;
    }
    e[i] = element;
    keys[i] = element.key;
    return routererr::Ok;
}

int32_t Heap::PopMin(PriorityQueueElement& out) {
    if (m_nSize == 0) {
        return routererr::EmptyQueue;
    }
    PriorityQueueElement* const e = m_pElements.get();
    int32_t* const keys = m_pKeys.get();
    out = e[1];
    const PriorityQueueElement last = e[m_nSize];
    const uint32_t size = --m_nSize;
    // The hole at the top goes down the path of smaller children to the bottom, and the last
    // element then rises from there to its place: it mostly belongs near the bottom, so this
    // compares once a level where moving it down at once compares twice and leaves the path at
    // a level nobody can foretell. Both give the same array. The right child is taken when it
    // is strictly smaller, without a branch, as that choice is a coin toss. The path is found
    // in the small array of keys alone; the elements follow it.
    uint32_t i = 1;
    for (uint32_t c = 2; c < size; c = 2 * i) {
        c += static_cast<uint32_t>(keys[c + 1] < keys[c]);
        e[i] = e[c];
        keys[i] = keys[c];
        i = c;
    }
    if (2 * i == size) {
        e[i] = e[size];
        keys[i] = keys[size];
        i = size;
    }
    // The elements the hole passed that are not smaller than last go back down, and last takes
    // the place of the highest of them.
    while (i > 1 && keys[i / 2] >= last.key) {
        e[i] = e[i / 2];
        keys[i] = keys[i / 2];
        i /= 2;
    }
    e[i] = last;
    keys[i] = last.key;
    return routererr::Ok;
}

int32_t Heap::Clear() {
    m_pElements.reset();
    m_pKeys.reset();
    m_nCapacity = 0;
    m_nSize = 0;
    return routererr::Ok;
}

} // namespace rtg
