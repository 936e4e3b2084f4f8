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
    // expansion memo (MatrixExpansionMemo::ElementWord); 0: nothing.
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
        const Entry entry{element.key, entries[i].slot};
        m_pElements[entry.slot] = element;
        while (i > 1 && entry.key < entries[i / 2].key) {
            entries[i] = entries[i / 2];
            i /= 2;
        }
        entries[i] = entry;
        return routererr::Ok;
    }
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
    // A heap position: the element's key and the slot of m_pElements that holds it.
    struct Entry {
        int32_t key;
        uint32_t slot;
    };
    // An entry as one word, so that choosing between two takes no branch.
    static uint64_t Bits(const Entry& entry) noexcept { return std::bit_cast<uint64_t>(entry); }
    static int32_t KeyOf(uint64_t bits) noexcept { return std::bit_cast<Entry>(bits).key; }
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
    // capacity + 2 entries (one spare for the pop to read); entry 0 is never used. Entries 1 to the
    // size are the heap; the entries above it name the free slots, so that a push takes the slot of
    // the last pop. The array begins on a cache line, so that the two children of a position (2i
    // and 2i + 1) share one line: a pop finds its way and moves through these alone.
    Aligned<Entry> m_pEntries;
    // capacity slots (one at least), each on its own half of a cache line.
    Aligned<PriorityQueueElement> m_pElements;
};

} // namespace rtg
