#pragma once
// TileGrid: a search's table from tiles to what it keeps per tile, laid out as the tiles lie
// on the map. A region of kSide x kSide tiles of one country, aligned on multiples of the
// side, holds a cell per tile, and an open-addressing table finds a region by its key. A
// search steps from tile to neighbouring tile, so the region it asks for next is mostly the
// one it asked for last (remembered: no lookup then), and the regions of its frontier stay in
// the processor's caches however many tiles it has met; a tile of no region is answered by a
// missing region. A grid of Recent = 4 remembers the region asked for last in each class of
// column and row parity, so that a front that spans the corner of four regions finds each of
// them without the table.
//
// Region is the caller's type: a default-constructed one is empty, and it holds the region's
// cells (CellIndex numbers a tile's cell, 0 to kCells - 1) and whatever else the caller keeps
// per region. The table is a power of two, at most half used, doubled when a new region would
// fill it more; it finds a region through a multiplicative hash of its key, so the regions of
// one row or column of the map spread over it. Regions are not removed one by one: Clear
// empties the grid for the next search and keeps the storage of its first regions and a
// table of its first size.
//
// FindOrMake throws std::bad_alloc and leaves the grid as it was; Find never fails. A region
// stays where it is (its reference valid) until Clear or Release. One thread.
//
// The concurrent store of decoded tiles (kernel/network/TileAdjacency.h) finds its regions
// through a table of its own: readers there find tiles while another thread adds regions.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

template <typename Region, uint32_t Bits, uint32_t Recent = 1> class TileGrid {
    static_assert(Recent == 1 || Recent == 4);

public:
    static constexpr uint32_t kBits = Bits;
    static constexpr uint32_t kSide = 1U << Bits;
    static constexpr uint32_t kCells = kSide * kSide;

    // firstSlots: the table's size once it holds a region (rounded up to a power of two, at
    // least 2); keptRegions: the regions whose storage Clear keeps for the next search.
    // Constant: an object holding a grid (a thread's tile-record pool) stays constant-initialised,
    // so reaching it costs no initialisation check.
    constexpr TileGrid(size_t firstSlots, size_t keptRegions) noexcept
        : m_nFirstSlots(FirstSize(firstSlots)), m_nKeptRegions(keptRegions) {}
    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;

    // The key of the region that holds a tile (country << 32 | column region << 16 | row
    // region), from the tile's country and tile number (column << 16 | row).
    static uint64_t RegionKey(uint16_t country, uint32_t tile) noexcept {
        return uint64_t{country} << 32 | uint64_t{(tile >> 16) >> Bits} << 16 |
               ((tile & 0xFFFF) >> Bits);
    }
    // The tile's cell in its region: column within the region << Bits | row within it.
    static uint32_t CellIndex(uint32_t tile) noexcept {
        constexpr uint32_t mask = kSide - 1;
        return ((tile >> 16) & mask) << Bits | (tile & mask);
    }

    // The region of the key, or null when the grid has none. A region asked for last (in its
    // class) is answered here; the table is looked up out of line.
    Region* Find(uint64_t key) const noexcept {
        if (const Last& last = m_Last[ClassOf(key)]; last.region != nullptr && last.key == key) {
            return last.region;
        }
        return FindInTable(key);
    }

    // The region of the key, made empty when the grid has none.
    Region& FindOrMake(uint64_t key) {
        if (const Last& last = m_Last[ClassOf(key)]; last.region != nullptr && last.key == key) {
            return *last.region;
        }
        return FindOrMakeInTable(key);
    }

    // Empties every region in use; the storage of the first keptRegions stays, and the table
    // goes back to its first size (or stays, emptied, when it has not grown past it).
    void Clear() {
        for (size_t r = 0; r < m_nRegions; ++r) {
            *m_Regions[r] = Region{};
        }
        if (m_Regions.size() > m_nKeptRegions) {
            m_Regions.resize(m_nKeptRegions);
        }
        m_nRegions = 0;
        ForgetLast();
        if (m_Table.size() > m_nFirstSlots) {
            m_Table.assign(m_nFirstSlots, Slot{});
            m_Table.shrink_to_fit();
        } else if (++m_nStamp == 0) {
            // The stamps have run round: every slot is emptied once.
            std::fill(m_Table.begin(), m_Table.end(), Slot{});
            m_nStamp = 1;
        }
    }

    // Frees the table and sets its first size for the regions to come; the grid is empty.
    void SetFirstSlots(size_t firstSlots) {
        decltype(m_Table)().swap(m_Table);
        m_nFirstSlots = FirstSize(firstSlots);
        Clear();
    }

    // Frees every region and the table.
    void Release() noexcept {
        decltype(m_Table)().swap(m_Table);
        decltype(m_Regions)().swap(m_Regions);
        m_nRegions = 0;
        ForgetLast();
    }

    // The regions in use.
    size_t RegionCount() const noexcept { return m_nRegions; }
    // The bytes the grid holds: the table and every region's storage.
    size_t Bytes() const noexcept {
        return m_Table.capacity() * sizeof(Slot) + m_Regions.capacity() * sizeof(m_Regions[0]) +
               m_Regions.size() * sizeof(Region);
    }

private:
    // A slot is in use while it carries the grid's stamp, which Clear changes: the table is
    // emptied without a write to it.
    struct Slot {
        uint64_t key = 0;
        uint32_t region = 0; // the region's number + 1
        uint32_t stamp = 0;
    };
    bool InUse(const Slot& slot) const noexcept { return slot.stamp == m_nStamp; }

    // A power of two of at least two slots: a table at most half used always has an empty
    // slot, at which every probe for a missing key ends.
    static constexpr size_t FirstSize(size_t slots) noexcept {
        return std::bit_ceil(std::max<size_t>(slots, 2));
    }

    static uint32_t Home(uint64_t key, uint32_t mask) noexcept {
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    }

    [[gnu::noinline]] Region* FindInTable(uint64_t key) const noexcept {
        if (m_Table.empty()) {
            return nullptr;
        }
        const auto mask = static_cast<uint32_t>(m_Table.size() - 1);
        for (uint32_t i = Home(key, mask);; i = (i + 1) & mask) {
            const Slot& slot = m_Table[i];
            if (!InUse(slot)) {
                return nullptr;
            }
            if (slot.key == key) {
                Region* region = m_Regions[slot.region - 1].get();
                m_Last[ClassOf(key)] = {key, region};
                return region;
            }
        }
    }

    [[gnu::noinline]] Region& FindOrMakeInTable(uint64_t key) {
        if (2 * (m_nRegions + 1) > m_Table.size()) {
            Grow();
        }
        const auto mask = static_cast<uint32_t>(m_Table.size() - 1);
        uint32_t i = Home(key, mask);
        while (InUse(m_Table[i]) && m_Table[i].key != key) {
            i = (i + 1) & mask;
        }
        Slot& slot = m_Table[i];
        if (!InUse(slot)) {
            if (m_nRegions == m_Regions.size()) {
                m_Regions.push_back(std::make_unique<Region>());
            }
            slot = Slot{key, static_cast<uint32_t>(++m_nRegions), m_nStamp};
        }
        Region* region = m_Regions[slot.region - 1].get();
        m_Last[ClassOf(key)] = {key, region};
        return *region;
    }

    // The class of a region's key: its row parity, and its column parity beside it.
    static uint32_t ClassOf(uint64_t key) noexcept {
        if constexpr (Recent == 1) {
            return 0;
        } else {
            return static_cast<uint32_t>((key >> 15 & 2) | (key & 1));
        }
    }

    void ForgetLast() noexcept {
        for (Last& last : m_Last) {
            last = Last{};
        }
    }

    // Doubles the table (or makes it at its first size); the old one stays until the new one
    // is filled, so a failed allocation leaves the grid as it was.
    void Grow() {
        std::vector<Slot> grown(m_Table.empty() ? m_nFirstSlots : m_Table.size() * 2);
        const auto mask = static_cast<uint32_t>(grown.size() - 1);
        for (const Slot& slot : m_Table) {
            if (!InUse(slot)) {
                continue;
            }
            uint32_t i = Home(slot.key, mask);
            while (InUse(grown[i])) {
                i = (i + 1) & mask;
            }
            grown[i] = slot;
        }
        m_Table.swap(grown);
    }

    std::vector<Slot> m_Table;
    std::vector<std::unique_ptr<Region>> m_Regions; // the first m_nRegions are in use
    size_t m_nRegions = 0;
    size_t m_nFirstSlots;
    size_t m_nKeptRegions;
    // The stamp of the slots in use (never 0, a new slot's).
    uint32_t m_nStamp = 1;
    // The region asked for last in each class (its key is valid while the pointer is set).
    struct Last {
        uint64_t key = 0;
        Region* region = nullptr;
    };
    mutable Last m_Last[Recent] = {};
};

} // namespace rtg
