#include "kernel/network/TileAdjacency.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// Storage for the blocks comes in chunks of 64 KB, each twice the one before up to 1 MB, so
// that a map whose searches meet a few tiles takes little.
constexpr size_t kFirstChunkBytes = size_t{64} << 10;
constexpr size_t kChunkBytes = size_t{1} << 20;

size_t Aligned(size_t bytes) {
    return (bytes + 7) & ~size_t{7};
}

// The bytes ahead of the free storage that are asked into the caches for the next block: about
// a block of the generated networks (header, record and summaries).
constexpr size_t kBytesAhead = 256;

// Adds to a count that only the holder of the store's lock changes (readers load it relaxed):
// no locked instruction, which would wait for the block's stores still on their way to memory.
void AddLocked(std::atomic<size_t>& count, size_t bytes) {
    count.store(count.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

// True when every node's byte, list and teleporter runs and every link's record and length
// read without a finding; entries: the reference entries that the nodes' lists reach (the block
// keeps a summary per entry); ordered: each node's list lies behind the lists before it, so no
// two share an entry. view: the record's nodes and links (TileAdjacency::ViewOf).
//
// The attached header puts every node byte, every node's link starts and every link record
// inside the record, so these always read for a node or link below the counts: they are taken
// from the view, and of a node's list only its references are checked to lie inside, as the
// list's lookup checks them. A link's length reads through the lookup only where it is not the
// link's own field (a long link's, from the record's block of long lengths): a length of the
// field always reads.
bool ReadsWhole(const NetworkTileRecord& record, const TileAdjacencyView& view, size_t& entries,
                bool& ordered) {
    entries = 0;
    ordered = true;
    const uint8_t* bytes = record.Begin();
    const auto size = static_cast<size_t>(record.End() - bytes);
    for (uint16_t n = 0; n < view.nodeCount; ++n) {
        const uint8_t flags = view.NodeFlags(bytes, n);
        const NodeLinkList list = view.LinkList(bytes, n);
        NodeExtraData teleporters;
        if (size_t{view.references} + 2 * (size_t{list.first} + list.count) > size) {
            return false;
        }
        if (list.count > 0) {
            ordered = ordered && list.first >= entries;
            entries = std::max(entries, size_t{list.first} + list.count);
        }
        if ((flags & netrecord::kNodeTeleporters) != 0 &&
            (record.FindNodeTeleporters(n, netrecord::tagFreeTeleporter, teleporters) != 0 ||
             record.FindNodeTeleporters(n, netrecord::tagChargedTeleporter, teleporters) != 0)) {
            return false;
        }
    }
    for (uint16_t l = 0; l < view.linkCount; ++l) {
        uint16_t length = 0;
        if (view.LinkAt(bytes, l).LengthField() >= netrecord::kLongLength &&
            record.LinkLength(l, length) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// Marks the entries that more than one node's list holds (only a damaged record has such):
// their summaries are never kept.
void TileAdjacencyStore::MarkSharedEntries(const TileAdjacency& block) {
    std::vector<uint8_t> holders(block.SummaryCount(), 0);
    for (uint16_t n = 0; n < block.NodeCount(); ++n) {
        const NodeLinkList list = block.LinkList(n);
        for (uint8_t k = 0; k < list.count; ++k) {
            const uint32_t entry = uint32_t{list.first} + k;
            if (holders[entry] < 2 && ++holders[entry] == 2) {
                block.LinkSummary(entry).store(linksummary::kNeverKept, std::memory_order_relaxed);
            }
        }
    }
}

const TileAdjacency TileAdjacencyStore::kRefused;

namespace {

// The next identity a store's blocks take (TileAdjacencyStore::Identity): one count for the
// whole process.
uint64_t NextIdentity() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

TileAdjacencyStore::TileAdjacencyStore() : m_nIdentity(NextIdentity()) {}

TileAdjacencyStore::~TileAdjacencyStore() {
    CARTAVION_CHECK(m_Readers.None());
}

const TileAdjacencyStore::Region* TileAdjacencyStore::FindRegionByKey(uint64_t key) const {
    const Table* table = m_pTable.load(std::memory_order_acquire);
    if (table == nullptr) {
        return nullptr;
    }
    for (uint32_t i = Home(key, table->mask);; i = (i + 1) & table->mask) {
        const Slot& slot = table->slots[i];
        const uint64_t found = slot.key.load(std::memory_order_acquire);
        if (found == 0) {
            return nullptr;
        }
        if (found == key) {
            return slot.region.load(std::memory_order_acquire);
        }
    }
}

const TileAdjacencyStore::Cell* TileAdjacencyStore::FindCell(uint64_t key, uint32_t tile) const {
    const Region* region = FindRegionByKey(key);
    return region != nullptr ? &region->cells[CellIndex(tile)] : nullptr;
}

const TileAdjacencyStore::Region* TileAdjacencyStore::FindRegion(uint16_t countryIndex,
                                                                 uint32_t tile) const {
    return FindRegionByKey(RegionKey(countryIndex, tile));
}

const TileAdjacency* TileAdjacencyStore::Find(uint16_t countryIndex, uint32_t tile) const {
    const Cell* cell = FindCell(RegionKey(countryIndex, tile), tile);
    const TileAdjacency* found = cell != nullptr ? cell->load(std::memory_order_acquire) : nullptr;
    return found == &kRefused ? nullptr : found;
}

TileAdjacencyStore::Cell* TileAdjacencyStore::MakeCell(uint64_t key, uint32_t tile) {
    if (const Cell* found = FindCell(key, tile); found != nullptr) {
        return const_cast<Cell*>(found);
    }
    if (m_Regions.size() >= kMaxRegions) {
        return nullptr;
    }
    const Table* table = m_pTable.load(std::memory_order_relaxed);
    const size_t size = table != nullptr ? size_t{table->mask} + 1 : 0;
    if (2 * (m_Regions.size() + 1) > size) {
        Rebuild(static_cast<uint32_t>(std::max<size_t>(kFirstSlots, 2 * size)));
        table = m_pTable.load(std::memory_order_relaxed);
    }
    m_Regions.push_back(std::make_unique<Region>());
    Region* region = m_Regions.back().get();
    region->key = key;
    AddLocked(m_nBytes, sizeof(Region));
    uint32_t i = Home(key, table->mask);
    while (table->slots[i].key.load(std::memory_order_relaxed) != 0) {
        i = (i + 1) & table->mask;
    }
    Slot& slot = table->slots[i];
    slot.region.store(region, std::memory_order_release);
    slot.key.store(key, std::memory_order_release);
    return &region->cells[CellIndex(tile)];
}

void TileAdjacencyStore::Rebuild(uint32_t size) {
    auto table = std::make_unique<Table>(std::min(size, kSlots));
    for (const std::unique_ptr<Region>& region : m_Regions) {
        uint32_t i = Home(region->key, table->mask);
        while (table->slots[i].key.load(std::memory_order_relaxed) != 0) {
            i = (i + 1) & table->mask;
        }
        table->slots[i].region.store(region.get(), std::memory_order_relaxed);
        table->slots[i].key.store(region->key, std::memory_order_relaxed);
    }
    AddLocked(m_nTableBytes, (size_t{table->mask} + 1) * sizeof(Slot));
    m_Tables.push_back(std::move(table));
    m_pTable.store(m_Tables.back().get(), std::memory_order_release);
}

uint8_t* TileAdjacencyStore::Allocate(size_t bytes) {
    bytes = Aligned(bytes);
    if (bytes > kChunkBytes / 4) {
        m_Chunks.push_back(std::make_unique_for_overwrite<uint64_t[]>(bytes / 8));
        AddLocked(m_nBytes, bytes);
        return reinterpret_cast<uint8_t*>(m_Chunks.back().get());
    }
    if (bytes > m_nFree) {
        const size_t chunk =
            std::min(kChunkBytes, kFirstChunkBytes << std::min<size_t>(m_Chunks.size(), 4));
        const size_t made = std::max(chunk, bytes);
        m_Chunks.push_back(std::make_unique_for_overwrite<uint64_t[]>(made / 8));
        AddLocked(m_nBytes, made);
        m_pFree = reinterpret_cast<uint8_t*>(m_Chunks.back().get());
        m_nFree = made;
    }
    uint8_t* at = m_pFree;
    m_pFree += bytes;
    m_nFree -= bytes;
    return at;
}

const TileAdjacency* TileAdjacencyStore::Offer(uint16_t countryIndex, uint32_t tile,
                                               const RtgTileAccessor& accessor,
                                               const NetworkTileRecord& record) {
    const uint64_t key = RegionKey(countryIndex, tile);
    // A region stays until Clear: a cell found here is the tile's under the lock as well.
    const Cell* early = FindCell(key, tile);
    if (early != nullptr) {
        if (const TileAdjacency* found = early->load(std::memory_order_acquire); found != nullptr) {
            return found == &kRefused ? nullptr : found;
        }
    }
    if (!record.IsAttached() || m_nBytes.load(std::memory_order_relaxed) >= kMaxBytes) {
        return nullptr;
    }
    size_t references = 0;
    bool ordered = true;
    const bool readable = ReadsWhole(record, TileAdjacency::ViewOf(record), references, ordered);
    const std::lock_guard<std::mutex> guard(m_Lock);
    Cell* cell = early != nullptr ? const_cast<Cell*>(early) : MakeCell(key, tile);
    if (cell == nullptr) {
        return nullptr;
    }
    // Another thread may have published the tile meanwhile: its block stays.
    if (const TileAdjacency* found = cell->load(std::memory_order_relaxed); found != nullptr) {
        return found == &kRefused ? nullptr : found;
    }
    if (!readable) {
        cell->store(&kRefused, std::memory_order_release);
        return nullptr;
    }
    if (m_nBytes.load(std::memory_order_relaxed) >= kMaxBytes) {
        return nullptr;
    }
    // The block, the record's bytes and the link summaries in one run, so that a search that
    // reaches the tile touches a few neighbouring cache lines.
    const size_t headerBytes = kTileAdjacencyBytesOffset;
    const auto recordSize = static_cast<size_t>(record.End() - record.Begin());
    const size_t summaryBytes = Aligned(references);
    uint8_t* storage =
        Allocate(headerBytes + TileAdjacency::SummariesOffset(recordSize) + summaryBytes);
    uint8_t* bytes = storage + headerBytes;
    std::memcpy(bytes, record.Begin(), recordSize);
    uint8_t* summaries = bytes + TileAdjacency::SummariesOffset(recordSize);
    for (size_t i = 0; i < summaryBytes; ++i) {
        std::construct_at(reinterpret_cast<std::atomic<uint8_t>*>(summaries + i),
                          linksummary::kUnknown);
    }
    // The chunks are freed as bytes, without running destructors: a block must not need one.
    static_assert(std::is_trivially_destructible_v<TileAdjacency>);
    TileAdjacency* made = std::construct_at(reinterpret_cast<TileAdjacency*>(storage));
    // The copy's view is the record's: the same bytes attach alike.
    made->ViewCopy(record, bytes);
    made->m_Accessor = accessor;
    made->m_nTile = tile;
    made->m_nCountry = countryIndex;
    made->m_nSummaries = references;
    const size_t summariesAt = TileAdjacency::SummariesOffset(recordSize);
    made->m_nSummariesAt = summariesAt <= UINT16_MAX ? static_cast<uint16_t>(summariesAt) : 0;
    if (!ordered) {
        MarkSharedEntries(*made);
    }
    AddLocked(m_nTiles, 1);
    cell->store(made, std::memory_order_release);
    // The next block is written where this one ends, mostly by the search's next new tile and
    // a while after: its lines are asked for now, so that its copy does not wait on memory.
    const size_t ahead = std::min(m_nFree, kBytesAhead);
    for (size_t byte = 0; byte < ahead; byte += 64) {
        __builtin_prefetch(m_pFree + byte, 1);
    }
    return made;
}

void TileAdjacencyStore::Clear() {
    CARTAVION_CHECK(m_Readers.None());
    const std::lock_guard<std::mutex> guard(m_Lock);
    m_pTable.store(nullptr, std::memory_order_release);
    m_Tables.clear();
    m_nTableBytes.store(0, std::memory_order_relaxed);
    m_Regions.clear();
    m_Chunks.clear();
    m_pFree = nullptr;
    m_nFree = 0;
    m_nTiles.store(0, std::memory_order_relaxed);
    m_nBytes.store(0, std::memory_order_relaxed);
    m_nIdentity.store(NextIdentity(), std::memory_order_release);
}

size_t TileAdjacencyStore::Tiles() const {
    return m_nTiles.load(std::memory_order_relaxed);
}

size_t TileAdjacencyStore::Bytes() const {
    return m_nBytes.load(std::memory_order_relaxed) + m_nTableBytes.load(std::memory_order_relaxed);
}
