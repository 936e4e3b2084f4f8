#pragma once
// TileAdjacency: a routing tile's network record as the route searches read it once a search
// has met the tile: a copy of the record, kept with the map data, with its checked view and
// the tile's position in front of it, in one run of memory. Every node's byte, list and
// teleporter run and every link's record and length were read through the checked lookups
// when the block was made, so the searches read nodes and links from it directly (the same
// values the lookups give) and take its record instead of reading the tile from the file.
//
// Only a record that reads without a finding gets a block: a record in which any node's list
// or teleporter run, or any link's record or length, does not read is left to the file, so a
// damaged tile keeps being read (and refused) from its record, node by node, as before.
//
// TileAdjacencyStore: the decoded tiles of one routing map data set, kept from the first search
// that meets a tile until the set is closed or opened again (RtgMapData owns it and clears it
// then). Any thread may find and offer tiles at once: a tile's block is decoded outside the
// lock, published once under it (the first one offered wins) and never changed afterwards, so
// a block found is read without a lock until Clear; finding a tile takes no lock either.
// The one part of a block that changes after it is published is its link summaries (below):
// each is one byte that readers load and store relaxed, written only with the value that any
// thread works out alike from the map data, so a reader sees either unknown or that value
// (and a mark set before publication is never overwritten). Clear runs only while no search
// reads the set. The store holds at most kMaxBytes of blocks (with their summaries) and
// kMaxRegions regions of its tile grid; tiles offered past that stay without a block.
//
// The words of the route search's tile stores, here and in the routing engine:
// - block: a tile's decoded record, a TileAdjacency, made once per map data set and read by
//   every search (a "kept" view or record is one read from a block);
// - region: a square of tiles of one country, aligned on multiples of its side, through which
//   a grid of tiles finds a tile's cell (this store's regions, and the searches' TileGrid);
// - run: the contiguous label fields that one side of a search allocates for a tile's nodes
//   (BucketCalcFieldAgency).

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgTileAccess.h"
#include "kernel/network/SearchMemoryBudget.h"
#include "platform/base/Check.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

// What the searches read of a block's nodes and links, small enough to travel with a search's
// own record of the tile: the counts and where the node table, link starts, references and
// link table lie in the copy of the record (TileAdjacency::Bytes()). A default view has no
// nodes and no links.
struct TileAdjacencyView {
    uint16_t nodeCount = 0;
    uint16_t linkCount = 0;
    uint16_t nodeTable = 0;
    uint16_t linkStarts = 0;
    uint16_t references = 0;
    uint16_t linkTable = 0;

    // Node and link indexes below the counts, over the copy's bytes; the answers are the
    // record's lookups', read without their checks, which every node and link passed when the
    // block was made.
    uint8_t NodeFlags(const uint8_t* bytes, uint16_t node) const {
        return bytes[nodeTable + size_t{node}];
    }
    NodeLinkList LinkList(const uint8_t* bytes, uint16_t node) const {
        const uint8_t* starts = bytes + linkStarts + 2 * size_t{node};
        const auto first = static_cast<uint16_t>(starts[0] | starts[1] << 8);
        const auto count = static_cast<uint8_t>(starts[2] - starts[0]);
        return NodeLinkList{count, first,
                            count > 0 ? bytes + references + 2 * size_t{first} : nullptr};
    }
    NetLink LinkAt(const uint8_t* bytes, uint16_t link) const {
        const uint8_t* at = bytes + linkTable + netrecord::kLinkSize * size_t{link};
        NetLink out;
        out.w0 = static_cast<uint16_t>(at[0] | at[1] << 8);
        out.w1 = static_cast<uint16_t>(at[2] | at[3] << 8);
        out.b4 = at[4];
        out.w2 = static_cast<uint16_t>(at[5] | at[6] << 8);
        return out;
    }
};

// What the pass-through test needs of the link that one entry of a node's link list names, as
// seen from that node, kept per entry of the block's reference array: unknown, a link that does
// not read, or a link that reads with its access nibble (the top four bits of its access word)
// and whether leaving the node drives along its stored direction. None of it depends on the
// search's parameters. Every entry is unknown until a search reads its link and keeps what it
// read (LinkSummaryOf). An entry that several nodes' lists hold (a damaged record) has no one
// summary: it is marked never kept when the block is made, and its link is read each time.
namespace linksummary {
inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kNeverKept = 0x20;
inline constexpr uint8_t kNoLink = 0x80;
inline constexpr uint8_t kReads = 0x40;
inline constexpr uint8_t kAlong = 0x10;
inline constexpr uint8_t kAccessNibble = 0x0F;
} // namespace linksummary

// The summary of a link that reads.
constexpr uint8_t LinkSummaryOf(const NetLink& link, bool along) {
    return static_cast<uint8_t>(linksummary::kReads | (along ? linksummary::kAlong : 0) |
                                (link.w1 >> 12));
}

class TileAdjacency {
public:
    // The tile the block was made for.
    uint16_t CountryIndex() const { return m_nCountry; }
    uint32_t Tile() const { return m_nTile; }
    // Where the record was read in its country's tile set (its data are the set's, in use
    // while the set is open).
    const RtgTileAccessor& Accessor() const { return m_Accessor; }
    // The checked view of the block's copy of the record, attached.
    const NetworkTileRecord& Record() const { return m_Record; }
    // The copy of the record: the store keeps it right behind the block, so its place is
    // known without reading the block.
    const uint8_t* Bytes() const;
    // The nodes and links of the copy.
    TileAdjacencyView View() const { return ViewOf(m_Record); }
    uint16_t NodeCount() const { return m_Record.m_nNodeCount; }
    uint16_t LinkCount() const { return m_Record.m_nLinkCount; }
    uint8_t NodeFlags(uint16_t node) const { return View().NodeFlags(Bytes(), node); }
    NodeLinkList LinkList(uint16_t node) const { return View().LinkList(Bytes(), node); }
    NetLink LinkAt(uint16_t link) const { return View().LinkAt(Bytes(), link); }
    // The summary of the link that entry `entry` of the reference array names (a node's list
    // holds the entries first .. first + count - 1 of NodeLinkList); entries of the nodes'
    // lists only.
    std::atomic<uint8_t>& LinkSummary(uint32_t entry) const {
        return LinkSummaryIn(Bytes(), entry);
    }
    // The same from the block's copy of the record alone: the store keeps the summaries right
    // behind the copy (at the next multiple of 8 bytes), near the lists, and says where in the
    // block's last bytes, right in front of the copy, so a caller finds them without reading
    // the block's first line or knowing the copy's size.
    static std::atomic<uint8_t>& LinkSummaryIn(const uint8_t* bytes, uint32_t entry);
    // Where the summaries begin, counted from the block's copy of the record: the one place
    // that says so, for the store that lays a block out and the searches that read it.
    static constexpr size_t SummariesOffset(size_t recordSize) {
        return (recordSize + 7) & ~size_t{7};
    }
    // The entries that have a summary: every entry that a node's list holds.
    size_t SummaryCount() const { return m_nSummaries; }

private:
    friend class TileAdjacencyStore;
    // The nodes and links of an attached record, over its bytes.
    static TileAdjacencyView ViewOf(const NetworkTileRecord& record) {
        return TileAdjacencyView{record.m_nNodeCount,  record.m_nLinkCount,  record.m_nNodeTable,
                                 record.m_nLinkStarts, record.m_nReferences, record.m_nLinkTable};
    }
    // Takes the attached view of a record whose bytes were copied to `bytes`: the view of the
    // copy, without reading the copy (Attach would read back the header just written).
    void ViewCopy(const NetworkTileRecord& record, const uint8_t* bytes) {
        m_Record = record;
        m_Record.m_pBegin = bytes;
        m_Record.m_pEnd = bytes + (record.m_pEnd - record.m_pBegin);
    }
    // Over the copy of the record that follows the block in the store's storage.
    NetworkTileRecord m_Record;
    RtgTileAccessor m_Accessor;
    size_t m_nSummaries = 0;
    uint32_t m_nTile = 0;
    uint16_t m_nCountry = 0;
    // SummariesOffset of the copy's size, or 0 when that does not fit in 16 bits (the copy's
    // size is read then). The block's last member, so that it lies right in front of the copy,
    // on the line of the copy's header that the searches read.
    uint16_t m_nSummariesAt = 0;
};

// Where a block's copy of the record begins, counted from the block.
inline constexpr size_t kTileAdjacencyBytesOffset = (sizeof(TileAdjacency) + 7) & ~size_t{7};

inline const uint8_t* TileAdjacency::Bytes() const {
    return reinterpret_cast<const uint8_t*>(this) + kTileAdjacencyBytesOffset;
}

inline std::atomic<uint8_t>& TileAdjacency::LinkSummaryIn(const uint8_t* bytes, uint32_t entry) {
    const auto* block = reinterpret_cast<const TileAdjacency*>(bytes - kTileAdjacencyBytesOffset);
    size_t offset = block->m_nSummariesAt;
    if (offset == 0) [[unlikely]] {
        offset = SummariesOffset(static_cast<size_t>(block->m_Record.End() - bytes));
    }
    // The summaries are the one part of a block that searches fill in after publication.
    auto* summaries = reinterpret_cast<std::atomic<uint8_t>*>(const_cast<uint8_t*>(bytes) + offset);
    return summaries[entry];
}

class TileAdjacencyStore {
public:
    static constexpr size_t kMaxBytes = searchmemory::kDecodedTiles;
    static constexpr size_t kMaxRegions = 4096;

    TileAdjacencyStore();
    ~TileAdjacencyStore();
    TileAdjacencyStore(const TileAdjacencyStore&) = delete;
    TileAdjacencyStore& operator=(const TileAdjacencyStore&) = delete;

    // The tile's block, or null when the store has none (yet).
    const TileAdjacency* Find(uint16_t countryIndex, uint32_t tile) const;

    // The cells of kRegionSide x kRegionSide tiles of one country, aligned on multiples of the
    // side: a caller that finds many tiles of a region keeps the region and finds them in it
    // without the table's lookup. A region once made stays until Clear.
    static constexpr uint32_t kRegionBits = 5;
    struct Region;
    // The region that holds the tile, or null when the store has none for it (yet).
    const Region* FindRegion(uint16_t countryIndex, uint32_t tile) const;
    // The tile's block in the region that holds it (Find without the table's lookup).
    static const TileAdjacency* FindIn(const Region& region, uint32_t tile);
    // Asks the processor for the tile's cell in the region that holds it, ahead of FindIn.
    static void PrefetchIn(const Region& region, uint32_t tile);
    // The tile's block, made from its attached record (read where the accessor stands) the
    // first time the tile is offered; null for a record that does not read without a finding
    // and once the store is full. Owned by the store until Clear.
    const TileAdjacency* Offer(uint16_t countryIndex, uint32_t tile,
                               const RtgTileAccessor& accessor, const NetworkTileRecord& record);
    // Forgets every block; no block handed out may be read afterwards, so no Reading may be
    // open (checked where checks are compiled).
    void Clear();
    // A number that names the store's blocks as they are now: another at every Clear, and no
    // two stores of the process ever have the same one, so a holder of blocks that remembers it
    // knows whether they are still the store's (a store made at a freed one's address too).
    uint64_t Identity() const { return m_nIdentity.load(std::memory_order_acquire); }
    // A reader of the store's blocks: while one is open, Clear must not run. Counted only where
    // checks are compiled (platform/base/Check.h); elsewhere it is nothing. Any thread; it
    // must not outlive the store.
    class Reading {
    public:
        explicit Reading(const TileAdjacencyStore& store) : m_pStore(&store) {
            m_pStore->m_Readers.Open();
        }
        ~Reading() { m_pStore->m_Readers.Close(); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        const TileAdjacencyStore& Store() const { return *m_pStore; }

    private:
        const TileAdjacencyStore* m_pStore;
    };
    // The tiles decoded and the memory the store takes for them (blocks and grid).
    size_t Tiles() const;
    size_t Bytes() const;

private:
    // Tiles are found through a grid of regions of 32 x 32 tiles of one country, each a cell
    // per tile, the regions found through an open-addressing table; a search steps from tile
    // to neighbouring tile, so the regions of its frontier stay in the caches. The table starts
    // small and is made anew at twice the size when half full (up to kSlots); the tables it
    // outgrew stay until Clear, so a reader that loaded one still reads valid slots (a region
    // it lacks is found under the lock when the tile is offered). Readers find regions while
    // the lock's holder adds them, so the store keeps this table of its own rather than the
    // single-threaded TileGrid of the searches (routing/base/TileGrid.h).
    static constexpr uint32_t kRegionSide = 1U << kRegionBits;
    static constexpr uint32_t kSlots = 2 * kMaxRegions;
    static constexpr uint32_t kFirstSlots = 64;
    // The cell of a tile that was offered and got no block.
    static const TileAdjacency kRefused;
    // A cell: null until the tile is offered; kRefused for a tile without block.
    using Cell = std::atomic<const TileAdjacency*>;
    struct Slot {
        std::atomic<uint64_t> key{0}; // region key + 1; 0: empty
        std::atomic<Region*> region{nullptr};
    };
    struct Table {
        explicit Table(uint32_t size) : mask(size - 1), slots(std::make_unique<Slot[]>(size)) {}
        uint32_t mask;
        std::unique_ptr<Slot[]> slots;
    };
    static uint64_t RegionKey(uint16_t countryIndex, uint32_t tile) {
        return (uint64_t{countryIndex} << 32 | uint64_t{(tile >> 16) >> kRegionBits} << 16 |
                ((tile & 0xFFFF) >> kRegionBits)) +
               1;
    }
    static uint32_t CellIndex(uint32_t tile) {
        return ((tile >> 16) & (kRegionSide - 1)) << kRegionBits | (tile & (kRegionSide - 1));
    }
    static uint32_t Home(uint64_t key, uint32_t mask) {
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    }
    const Region* FindRegionByKey(uint64_t key) const;
    const Cell* FindCell(uint64_t key, uint32_t tile) const;
    // Under m_Lock: the tile's cell, its region made when missing; null when the grid is full.
    Cell* MakeCell(uint64_t key, uint32_t tile);
    // Under m_Lock: a table of size slots holding every region, published for the readers.
    void Rebuild(uint32_t size);
    // Under m_Lock: storage for a block's arrays, 8-byte aligned.
    uint8_t* Allocate(size_t bytes);
    // Under m_Lock, for a new block whose lists are not in node order.
    static void MarkSharedEntries(const TileAdjacency& block);

    std::atomic<const Table*> m_pTable{nullptr};
    std::mutex m_Lock;
    // Guarded by m_Lock.
    std::vector<std::unique_ptr<Table>> m_Tables;
    std::vector<std::unique_ptr<Region>> m_Regions;
    std::vector<std::unique_ptr<uint64_t[]>> m_Chunks;
    uint8_t* m_pFree = nullptr;
    size_t m_nFree = 0;
    std::atomic<size_t> m_nTiles{0};
    std::atomic<size_t> m_nBytes{0};
    std::atomic<size_t> m_nTableBytes{0};
    std::atomic<uint64_t> m_nIdentity;
    // The open Readings, counted where checks are compiled.
    struct ReaderCount {
        std::atomic<uint32_t> open{0};
        void Open() { open.fetch_add(1, std::memory_order_relaxed); }
        void Close() { open.fetch_sub(1, std::memory_order_relaxed); }
        bool None() const { return open.load(std::memory_order_relaxed) == 0; }
    };
    struct NoCount {
        void Open() {}
        void Close() {}
        bool None() const { return true; }
    };
    [[no_unique_address]] mutable std::conditional_t<platform::base::kChecks, ReaderCount, NoCount>
        m_Readers;
};

struct TileAdjacencyStore::Region {
    std::array<Cell, size_t{kRegionSide} * kRegionSide> cells{};
    uint64_t key = 0;
};

inline const TileAdjacency* TileAdjacencyStore::FindIn(const Region& region, uint32_t tile) {
    const TileAdjacency* found = region.cells[CellIndex(tile)].load(std::memory_order_acquire);
    return found == &kRefused ? nullptr : found;
}

inline void TileAdjacencyStore::PrefetchIn(const Region& region, uint32_t tile) {
    __builtin_prefetch(&region.cells[CellIndex(tile)]);
}
