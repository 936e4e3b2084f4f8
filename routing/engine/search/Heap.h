#pragma once
// Heap: the binary min-heap of the label-setting searches, 1-based over a growable array of
// (key, slot) entries ordered by their signed key; each slot holds the PriorityQueueElement
// pushed with it, which stays where it was put until it is popped. There is no decrease-key:
// a node whose cost improves is pushed again and the search recognises the stale element
// through the calc field it names.
//
// Init and Push return 0 or -3201 (no memory, logged on channel "Router"); PopMin returns 0 or
// -3221 on an empty heap, leaving its output untouched. A heap that failed to grow holds no
// elements any more. One heap belongs to one search on one thread.

#include "routing/engine/RouterError.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace rtg {

// Where a node's tile lies: its tile number and, when the node's cursor stood on a record of
// the tile record pool, that record with the low 32 bits of the pool's scope serial of the
// time, so that a cursor goes back onto the record without a lookup while the scope lasts
// (null: look the tile up). An element lives within one search, far shorter than 2^32 scopes.
// Without a record, a push replayed from a search's record of expansions keeps the tile's
// number in that record plus 1 in place of the scope (0: not known).
struct TileReference {
    const void* record = nullptr;
    uint32_t scope = 0;
    int32_t position32 = -1;
    uint32_t MemoTile() const { return record == nullptr ? scope : 0; }
};

// 32 bytes; the heap moves its entries, not the elements, at every push and pop.
struct PriorityQueueElement {
    TileReference tile;
    int32_t key = 0;
    uint32_t calcFieldIndex = 0;
    uint16_t nodeIndex = 0;
    // Within a matrix calculation, what the pushing search knew of the node in the matrix's
    // expansion memo (ExpansionMemo::ElementWord); 0: nothing.
    uint32_t memo = 0;
};
static_assert(sizeof(PriorityQueueElement) <= 32);

// Asks the processor to bring an element's tile record (its first two cache lines, where a
// cursor's reads begin) and its calc field into its caches; neither is read, so either may be
// null or gone.
inline void PrefetchElement(const PriorityQueueElement& element, const void* field) noexcept {
    const auto* record = static_cast<const char*>(element.tile.record);
    if (record != nullptr) {
        __builtin_prefetch(record);
        __builtin_prefetch(record + 64);
    }
    if (field != nullptr) {
        __builtin_prefetch(field);
    }
}

class Heap {
public:
    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // Makes room for capacity elements and empties the heap.
    int32_t Init(int32_t capacity);
    // Empties the heap, keeping its room when it has room for capacity elements exactly (the
    // pop order does not depend on which slots the elements take), else as Init does.
    int32_t Empty(int32_t capacity);
    // Inline: every relaxation that improves a label pushes.
    int32_t Push(const PriorityQueueElement& element) {
        if (!m_pEntries || m_nSize >= static_cast<uint32_t>(m_nCapacity)) [[unlikely]] {
            if (const int32_t code = GrowToPush(); code != routererr::Ok) {
                return code;
            }
        }
        Entry* const entries = m_pEntries.get();
        uint32_t i = ++m_nSize;
        // The entry just above the heap names a free slot.
        const Entry entry{Order(element.key), entries[i].slot};
        m_pElements[entry.slot] = element;
        // Entry 0 holds order 0, which no order is less than: the rise stops at the top.
        while (entry.key < entries[i / 2].key) {
            entries[i] = entries[i / 2];
            i /= 2;
        }
        entries[i] = entry;
        return routererr::Ok;
    }
    // Inline (below): every iteration of a search pops.
    int32_t PopMin(PriorityQueueElement& out);
    // Adds the capacity of other to this heap's capacity (Push passes the heap itself).
    int32_t Grow(const Heap& other);
    // Frees the array; capacity and size become 0.
    int32_t Clear();

    uint32_t Size() const noexcept { return m_nSize; }
    // The element PopMin hands out next, or null when the heap is empty.
    const PriorityQueueElement* Top() const noexcept {
        return m_nSize > 0 ? &m_pElements[m_pEntries[1].slot] : nullptr;
    }
    int32_t Capacity() const noexcept { return m_nCapacity; }

private:
    // A heap position: the element's key as an unsigned number of the same order (so that a
    // comparison's carry is the choice of a child) and the slot of m_pElements that holds it.
    struct Entry {
        uint32_t key;
        uint32_t slot;
    };
    static uint32_t Order(int32_t key) noexcept { return static_cast<uint32_t>(key) ^ 0x80000000U; }
    // An entry as one word, so that choosing between two takes no branch.
    static uint64_t Bits(const Entry& entry) noexcept { return std::bit_cast<uint64_t>(entry); }
    static uint32_t KeyOf(uint64_t bits) noexcept { return std::bit_cast<Entry>(bits).key; }
    struct FreeAligned {
        void operator()(Entry* entries) const noexcept;
        void operator()(PriorityQueueElement* elements) const noexcept;
    };
    template <typename T> using Aligned = std::unique_ptr<T[], FreeAligned>;
    int32_t AllocateFailed();
    // Room for one more element: a heap that was never initialised grows from nothing to one
    // slot, any other by its own capacity.
    [[gnu::noinline]] int32_t GrowToPush();

    int32_t m_nCapacity = 0;
    uint32_t m_nSize = 0;
    // capacity + 2 entries (one spare for the pop to read). Entry 0 holds no element and keeps
    // the order 0 it is made with. Entries 1 to the size are the heap; the entries above it name
    // the free slots, so that a push takes the slot of the last pop. The array begins on a cache
    // line, so that the two children of a position (2i and 2i + 1) share one line: a pop finds
    // its way and moves through these alone.
    Aligned<Entry> m_pEntries;
    // capacity slots (one at least), each on its own half of a cache line.
    Aligned<PriorityQueueElement> m_pElements;
};

inline int32_t Heap::PopMin(PriorityQueueElement& out) {
    if (m_nSize == 0) {
        return routererr::EmptyQueue;
    }
    Entry* const entries = m_pEntries.get();
    const uint32_t freed = entries[1].slot;
    out = m_pElements[freed];
    const Entry last = entries[m_nSize];
    const uint32_t size = --m_nSize;
    // The path's positions as wide as an address, so that one register holds the size.
    const size_t end = size;
    // The hole at the top goes down the path of smaller children to the bottom, and the last
    // entry then rises from there to its place: it mostly belongs near the bottom, so this
    // compares once a level where moving it down at once compares twice and leaves the path at
    // a level nobody can foretell. Both give the same array. The right child is taken when it
    // is strictly smaller, without a branch, as that choice is a coin toss. The four entries
    // below the two children (one half cache line) are read before that choice is made, so
    // that a level waits for one read and not for a read after a comparison.
    size_t i = 1;
    if (end > 2) {
        uint64_t left = Bits(entries[2]);
        uint64_t right = Bits(entries[3]);
        // c is the left one of the two children of i, the hole.
        for (size_t c = 2;;) {
            const bool takeRight = KeyOf(right) < KeyOf(left);
            const uint64_t chosen = takeRight ? right : left;
            std::memcpy(&entries[i], &chosen, sizeof chosen);
            i = c + static_cast<size_t>(takeRight);
            // A test, not a clamped address: the clamp would lengthen the chain from this
            // level's choice to the next level's reads.
            if (2 * c >= end) {
                break;
            }
            const Entry* const below = entries + 2 * c;
            const uint64_t l0 = Bits(below[0]);
            const uint64_t r0 = Bits(below[1]);
            const uint64_t l1 = Bits(below[2]);
            const uint64_t r1 = Bits(below[3]);
            c = 2 * i;
            if (c >= end) {
                break;
            }
            // i is odd where the right child was taken.
            const bool rightPair = (i & 1) != 0;
            left = rightPair ? l1 : l0;
            right = rightPair ? r1 : r0;
        }
    }
    if (2 * i == end) {
        entries[i] = entries[end];
        i = end;
    }
    // The entries the hole passed that are not smaller than last go back down, and last takes
    // the place of the highest of them.
    while (i > 1 && entries[i / 2].key >= last.key) {
        entries[i] = entries[i / 2];
        i /= 2;
    }
    entries[i] = last;
    // The entry just above the heap now names the popped element's slot, the next push's.
    entries[size + 1].slot = freed;
    // One of the top's children mostly becomes the top at the next pop: their elements come
    // into the caches while the popped one is expanded.
    if (size >= 3) {
        __builtin_prefetch(&m_pElements[entries[2].slot]);
        __builtin_prefetch(&m_pElements[entries[3].slot]);
    }
    return routererr::Ok;
}

} // namespace rtg
