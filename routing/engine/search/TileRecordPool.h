#pragma once
// TileRecordPool: the tile records a search has read, shared by its cursors. A search walks
// over the same tiles again and again from different cursors (a node's tile when it is
// reached, when its continuations are looked at and when it is expanded), and each read of a
// record costs a lookup in the tile set and a lock in the file cache. While a Scope of the pool
// is open, the route search's tile cursors (RouterCursors.h) whose search context names the pool
// take a record that the pool holds instead of reading it again, and give the pool every record
// they read.
//
// A kept record is a copy of the tile's network record: the file cache's buffer is unlocked
// as soon as the bytes are copied, so the pool pins no cache pages however many records it
// holds; a tile that the map data set keeps decoded (TileAdjacency) is not read from the file
// at all, its record taken from the set's copy while the pool keeps the country's data in
// use. The pool owns its records until the last scope ends and hands them out by plain
// pointer; a record also remembers the records of the neighbouring tiles that the pool held
// when it was taken or that cursors stepped to from it, so a step between tiles of the pool
// costs no lookup. Once the records and their copies reach kMaxBytes the pool is full: cursors
// read further tiles into their own records, which bounds the pool's memory on a map larger
// than a search should copy.
//
// Cursors that stand on a record of the pool hold it (Hold/Release): records whose scope ended
// while a cursor still stood on one of them are kept until the last such cursor has let go,
// so a cursor may outlive the scope its record was read in. A pool, its scopes and the cursors
// on it are used by one thread at a time (the router that owns it).
//
// A scope opened with the store of decoded tiles that its cursors read (a router's search)
// leaves the records for the pool's next scope when every record lies on a block of that store
// and together they stay within kKeptBytes: a router's next search on the same map data set
// then finds the tiles it meets already made, with their steps between them. Records are never
// read between scopes, and the next scope keeps them only while the store still has the same
// blocks (TileAdjacencyStore::Identity: a set closed, opened again or on other files, or a
// router initialised on another set, changes it or the store); any other scope begins empty.
// The records hold nothing of the map data between scopes: the countries are used again, and
// the store read again, when the next scope keeps them.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgRecordCursor.h"
#include "kernel/network/SearchMemoryBudget.h"
#include "kernel/network/TileAdjacency.h"
#include "platform/base/Check.h"
#include "routing/base/TileGrid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace rtg {

// A tile's record as read from the file for a pool's record of a tile without decoded block:
// the checked view of the pool's copy and where the record was read (the cursor keeps the
// country's data in use and the tile's position to step to neighbours from, but holds no lock
// in the file cache). Owned by the pool.
struct TileRecordCopy {
    NetworkTileRecord record;
    RtgRecordCursor records;
};

// One tile's network record as a search reads it: the decoded block that the map data set
// keeps of the tile, or a copy out of the file cache. Its bytes never change once made; what a
// search keeps of the tile lies in the search, found by the record's slot. A record on a block
// reads everything from the block, so it is two cache lines, which the pool makes for every
// tile a search meets.
struct alignas(64) SharedTileRecord {
    // What a cursor reads whenever it steps onto the record: a search meets most records only
    // a few times, and each cache line of a record met is a miss.

    // Set when a cursor found the record damaged: it is no longer handed out.
    mutable bool forgotten = false;
    bool loaded = false;
    // The tile's country index and tile number, set when the pool takes the record.
    uint16_t country = 0;
    uint32_t tile = 0;
    // The nodes and links of the tile's decoded block (no nodes and no links without one),
    // kept here so that a cursor on the record reads the block's bytes without its header.
    TileAdjacencyView kept;
    // The low 32 bits of the pool's count of Clear calls when it took the record: steps are
    // remembered only between records of one such generation, which are let go together
    // (records of generations 2^32 apart are never alive together).
    uint32_t scope = 0;
    // The record's place among the records of the pool met in the current scope (0 for the
    // first), set when the pool takes it and again when a search of a later scope first asks
    // for it (TileRecordPool::Stamp): a search keeps its own state of the tile at that index.
    // The low 32 bits of the pool's count of opened scopes when the slot was given: a slot of
    // another stamp is not the current scope's.
    mutable uint32_t slot = 0;
    mutable uint32_t stamp = 0;
    // The tile's nodes and links as the map data set keeps them decoded (null when the set
    // keeps none for the tile): owned by the set, which outlives the search.
    const TileAdjacency* adjacency = nullptr;
    // The pool's records of the tiles one step away (forward 0, backward 1; step code 1 to 3
    // at 0 to 2), filled as cursors step there: owned by the same pool, null until known.
    mutable std::array<std::array<const SharedTileRecord*, 3>, 2> steps{};
    // The record as read from the file, for a tile read there (null for a record on a block
    // alone): owned by the same pool.
    TileRecordCopy* copy = nullptr;
    // The bytes of the record's copy (the pool's or the block's): counted when the pool takes
    // the record, so it lies behind what the cursors read.
    uint32_t size = 0;

    // The checked view of the record: the block's, or the copy's.
    const NetworkTileRecord& Record() const {
        return adjacency != nullptr ? adjacency->Record() : copy->record;
    }
};
static_assert(sizeof(SharedTileRecord) == 128, "a pool record is two cache lines");
static_assert(offsetof(SharedTileRecord, steps) == 40,
              "a record's forward steps lie in its first cache line, with what a cursor reads");

class TileRecordPool {
public:
    // The bytes of records and their copies that the pool keeps at most.
    static constexpr size_t kMaxBytes = searchmemory::kTileRecords;

    // The bytes of records that the pool keeps at most from one scope for the next.
    static constexpr size_t kKeptBytes = searchmemory::kKeptTileRecords;

    // Makes the pool active while any of its scopes is open; the pool forgets its records
    // when the last one ends, unless the first scope named the store of decoded tiles its
    // cursors read (see above). Scopes may end in any order.
    class Scope {
    public:
        explicit Scope(TileRecordPool& pool, const TileAdjacencyStore* store = nullptr)
            : m_Pool(pool) {
            if (pool.m_nScopes++ == 0) {
                pool.Open(store);
            }
        }
        ~Scope() {
            if (--m_Pool.m_nScopes == 0) {
                m_Pool.Close();
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TileRecordPool& m_Pool;
    };

    TileRecordPool() = default;
    TileRecordPool(const TileRecordPool&) = delete;
    TileRecordPool& operator=(const TileRecordPool&) = delete;

    // True while a scope of the pool is open: cursors then share its records.
    bool Active() const { return m_nScopes > 0; }
    // A cursor starts or stops standing on a record of the pool.
    void Hold() { ++m_nHolders; }
    void Release() {
        if (--m_nHolders == 0) {
            ForgetRetired();
            if (m_nScopes == 0) {
                Rest();
            }
        }
    }
    // How many cursors stand on records of the pool: while any does, the records of ended
    // scopes are kept.
    uint64_t Holders() const { return m_nHolders; }

    static uint64_t Key(uint16_t countryIndex, uint32_t tile) {
        return uint64_t{countryIndex} << 32 | tile;
    }
    // The record of the tile, or null when the pool does not hold it; owned by the pool.
    const SharedTileRecord* Find(uint64_t key) const;
    // The same, and when the pool does not hold the record, the tile's block that the store
    // keeps in decoded (null when it keeps none). The pool remembers the store's region of
    // each of its regions of tiles, so a tile met for the first time costs no lookup in the
    // store's table, and its cell there is asked for together with the pool's.
    const SharedTileRecord* FindOrDecoded(uint64_t key, const TileAdjacencyStore* store,
                                          const TileAdjacency*& decoded);
    // Takes a loaded record of a tile that the pool does not hold (or forgot); the record
    // handed back is owned by the pool.
    const SharedTileRecord* Keep(uint64_t key, std::unique_ptr<SharedTileRecord> record);
    // Forgets the record of a tile (one found damaged), so the tile is read again; cursors
    // that stand on it keep it.
    void Forget(uint64_t key);
    // A fresh record in the pool's storage, for a read that Keep or Unmake concludes; the pool
    // owns it until it forgets every record. Records and copies are made in chunks, so a search
    // that reads a tile at nearly every node does not allocate at every one.
    SharedTileRecord* Make();
    // Storage for the copy of a record just made, owned by the pool as the record.
    uint8_t* CopyStorage(size_t size);
    // The cursor that reads a tile from the file for a record about to be made; it holds the
    // record it read until the next read or the end of the scope. It leaves the record's attach,
    // and telling its file of one that does not attach, to the read that made the record.
    RtgRecordCursor& Reader();
    // The file's record for the record just made (its copy field), owned by the pool as the
    // record; Unmake gives it back.
    TileRecordCopy* MakeCopy(SharedTileRecord* made);
    // Keeps the data of the country whose tile set the accessor stands in in use while the
    // pool holds records of it that have no TileRecordCopy; false (nothing held) when the
    // accessor stands on no tile or the data are not available.
    bool UseCountry(const RtgTileAccessor& accessor, uint16_t countryIndex) {
        if (countryIndex < m_Countries.size() && m_Countries[countryIndex] != nullptr &&
            accessor.Data() != nullptr &&
            m_Countries[countryIndex]->CountryData() == accessor.Data()) {
            return accessor.HasEntry() && accessor.TileNumber() != 0;
        }
        return UseNewCountry(accessor, countryIndex);
    }
    // Takes the record just made, loaded, for a tile that the pool does not hold (or forgot).
    const SharedTileRecord* Keep(uint64_t key, SharedTileRecord* made);
    // Gives back the record just made (a tile that is missing or damaged): it holds nothing
    // more and is made again next.
    void Unmake(SharedTileRecord* made);
    // The records held.
    size_t Size() const { return m_nLive; }
    // The bytes of the records and copies held.
    size_t Bytes() const { return m_nBytes; }
    bool Full() const { return m_nBytes >= kMaxBytes; }
    // Forgets every record; records that cursors stand on live until they let go.
    void Clear();
    // The pool's records read blocks of the store: where checks are compiled, the pool holds a
    // Reading of it until its records are let go (so that the store is not cleared under
    // them); elsewhere nothing.
    void Reads(const TileAdjacencyStore& store) {
        if constexpr (platform::base::kChecks) {
            if (m_Readings.empty() || &m_Readings.back()->Store() != &store) {
                ReadsAnother(store);
            }
        }
    }
    // Counts the Clear calls: a record whose scope field equals it is the pool's own now.
    uint64_t ScopeSerial() const { return m_nScope; }
    // The low 32 bits of the count of opened scopes: a record whose stamp equals it has its
    // slot in the current scope.
    uint32_t Stamp() const { return m_nStamp; }
    // Gives a record of the pool (one kept from an earlier scope) the next slot of the current
    // scope.
    void Stamp(const SharedTileRecord& record) {
        record.stamp = m_nStamp;
        record.slot = m_nTaken++;
    }

private:
    // The records are found through a grid of tiles (routing/base/TileGrid.h): a region of
    // 16 x 16 tiles of one country holds a pointer per tile. A tile the pool does not hold is
    // answered by an empty cell there too.
    static constexpr uint32_t kRegionBits = 4;
    static constexpr uint32_t kRegionSide = 1U << kRegionBits;
    static constexpr uint32_t kRegionMask = kRegionSide - 1;
    struct Region {
        std::array<const SharedTileRecord*, size_t{kRegionSide} * kRegionSide> cells{};
        // The store's region that holds the region's tiles (it lies in one), once the store has
        // one, and the store it was found in.
        const TileAdjacencyStore* store = nullptr;
        const TileAdjacencyStore::Region* decoded = nullptr;
    };
    static_assert(TileAdjacencyStore::kRegionBits >= kRegionBits,
                  "a region lies in one of the store's");
    using Grid = TileGrid<Region, kRegionBits>;
    static uint64_t RegionKey(uint64_t key) {
        return Grid::RegionKey(static_cast<uint16_t>(key >> 32), static_cast<uint32_t>(key));
    }
    static uint32_t Cell(uint64_t key) { return Grid::CellIndex(static_cast<uint32_t>(key)); }
    // The region of the tile, made when the pool has none for it.
    Region& RegionOf(uint64_t key) { return m_Grid.FindOrMake(RegionKey(key)); }
    // The cell of the tile in its region, or null when the pool has no region for it.
    const SharedTileRecord* const* CellOf(uint64_t key) const {
        const Region* region = m_Grid.Find(RegionKey(key));
        return region != nullptr ? &region->cells[Cell(key)] : nullptr;
    }
    const SharedTileRecord* Take(uint64_t key, SharedTileRecord* record);
    // Remembers the steps between the record just taken into its region and the region's
    // records of the tiles one step away, both ways (those in other regions are found when a
    // cursor first steps there), and asks for the blocks of those the pool does not hold yet
    // that the scope's store keeps.
    static void LinkNeighbours(const Region& region, uint64_t key, SharedTileRecord& record,
                               const TileAdjacencyStore* store);
    bool UseNewCountry(const RtgTileAccessor& accessor, uint16_t countryIndex);
    // The first scope opens: the records kept from the last scope stay when they are the store's
    // blocks as they are now, their countries used again; otherwise the pool is emptied.
    void Open(const TileAdjacencyStore* store);
    // The last scope ended: the records stay for the next one when they may (above), else Clear.
    void Close();
    // Records kept between scopes hold nothing of the map data: once no cursor stands on one,
    // the countries and the store are let go (the countries remembered for the next scope).
    void Rest();
    // Whether the records may stay for the next scope: all on blocks of the scope's store, and
    // within kKeptBytes.
    bool MayKeep() const;
    // Frees the records of ended scopes once no cursor stands on them.
    void ForgetRetired();
    uint32_t m_nScopes = 0;
    // The records taken or stamped since the scope began: the next record's slot.
    uint32_t m_nTaken = 0;
    uint32_t m_nStamp = 0;
    // The store the current scope's cursors read (null: not named, the records are not kept),
    // and its identity when the first scope opened.
    const TileAdjacencyStore* m_pStore = nullptr;
    uint64_t m_nIdentity = 0;
    // The countries whose data the pool let go at rest while it kept records of them, each with
    // where one of its tiles lies, to use again when the next scope keeps the records.
    std::vector<std::pair<uint16_t, RtgTileAccessor>> m_RestingCountries;
    uint64_t m_nHolders = 0;
    void ReadsAnother(const TileAdjacencyStore& store);
    // Where checks are compiled: a Reading of each store whose blocks the records read.
    std::vector<std::unique_ptr<TileAdjacencyStore::Reading>> m_Readings;
    static constexpr size_t kChunkRecords = 1024;
    static constexpr size_t kChunkBytes = size_t{256} << 10;
    // The bytes past the last copy whose cache lines are asked for ahead of the next copy.
    static constexpr size_t kCopyBytesAhead = 256;
    // The chunks of records and of copies that Clear keeps for the next scope, made afresh:
    // a search that follows another over the same map allocates little of its storage.
    // As many record chunks again as the records kept for the next scope may fill, so that a
    // search after kept records makes its own in storage used before too.
    static constexpr size_t kKeptChunks =
        16 + kKeptBytes / (kChunkRecords * sizeof(SharedTileRecord));
    static constexpr size_t kKeptCopyChunks = 32;
    // Where the record chunks and copy chunks stand: the chunk records are made in and its
    // first unused record, the chunk copies are made in and its unused bytes. Chunks after
    // these are kept from an earlier scope and still unused.
    size_t m_nChunk = 0;
    size_t m_nChunkUsed = kChunkRecords;
    size_t m_nCopyChunk = 0;
    uint8_t* m_pCopyFree = nullptr;
    size_t m_nCopyLeft = 0;

    // The regions whose storage Clear keeps for the next scope, in a table of 64 slots.
    Grid m_Grid{64, 64};
    size_t m_nLive = 0;
    size_t m_nBytes = 0;
    uint64_t m_nScope = 0;
    std::vector<std::unique_ptr<SharedTileRecord>> m_Owned;
    // Storage for one record of a chunk: a chunk's storage is not written when it is allocated,
    // each record is made in its slot when it is taken (Make), so its lines are written once.
    struct alignas(SharedTileRecord) RecordSlot {
        std::byte bytes[sizeof(SharedTileRecord)];
    };
    static_assert(std::is_trivially_destructible_v<SharedTileRecord>,
                  "records in chunks are let go without being destroyed");
    SharedTileRecord* SlotOf(size_t chunk, size_t slot) const {
        return reinterpret_cast<SharedTileRecord*>(&m_Chunks[chunk][slot]);
    }
    std::vector<std::unique_ptr<RecordSlot[]>> m_Chunks;
    std::vector<std::unique_ptr<uint8_t[]>> m_Copies;      // chunks of kChunkBytes
    std::vector<std::unique_ptr<uint8_t[]>> m_LargeCopies; // copies too large for a chunk
    std::vector<std::unique_ptr<TileRecordCopy>> m_FileRecords;
    // Made at the first read.
    std::unique_ptr<RtgRecordCursor> m_pReader;
    // By country index: a cursor that keeps the country's data in use (UseCountry).
    std::vector<std::unique_ptr<RtgRecordCursor>> m_Countries;
    // Records of ended scopes that cursors still stood on, with their storage.
    std::vector<std::unique_ptr<SharedTileRecord>> m_Retired;
    std::vector<std::unique_ptr<RecordSlot[]>> m_RetiredChunks;
    std::vector<std::unique_ptr<uint8_t[]>> m_RetiredCopies;
    std::vector<std::unique_ptr<TileRecordCopy>> m_RetiredFileRecords;
    std::vector<std::unique_ptr<RtgRecordCursor>> m_RetiredCountries;
    std::vector<std::unique_ptr<TileAdjacencyStore::Reading>> m_RetiredReadings;
};

} // namespace rtg
