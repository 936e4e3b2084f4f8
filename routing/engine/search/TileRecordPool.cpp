#include "routing/engine/search/TileRecordPool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace rtg {

void TileRecordPool::ForgetRetired() {
    // Records first: their copies live in the copy chunks.
    m_Retired.clear();
    m_RetiredChunks.clear();
    m_RetiredCopies.clear();
    m_RetiredFileRecords.clear();
    m_RetiredCountries.clear();
    m_RetiredReadings.clear();
}

const SharedTileRecord* TileRecordPool::Find(uint64_t key) const {
    const SharedTileRecord* const* cell = CellOf(key);
    if (cell == nullptr || *cell == nullptr || (*cell)->forgotten) {
        return nullptr;
    }
    return *cell;
}

const SharedTileRecord* TileRecordPool::FindOrDecoded(uint64_t key, const TileAdjacencyStore* store,
                                                      const TileAdjacency*& decoded) {
    Region& own = RegionOf(key);
    const auto tile = static_cast<uint32_t>(key);
    const TileAdjacencyStore::Region* region = nullptr;
    if (store != nullptr) {
        if (own.store != store || own.decoded == nullptr) {
            Reads(*store);
            own.store = store;
            own.decoded = store->FindRegion(static_cast<uint16_t>(key >> 32), tile);
        }
        region = own.decoded;
        if (region != nullptr) {
            // Wanted at a tile's first meeting, right after the pool's own cell.
            TileAdjacencyStore::PrefetchIn(*region, tile);
        }
    }
    const SharedTileRecord* record = own.cells[Cell(key)];
    if (record != nullptr && !record->forgotten) {
        decoded = nullptr;
        return record;
    }
    decoded = region != nullptr ? TileAdjacencyStore::FindIn(*region, tile) : nullptr;
    return nullptr;
}

SharedTileRecord* TileRecordPool::Make() {
    if (m_nChunkUsed == kChunkRecords) {
        // A chunk kept from an earlier scope is taken before a new one is made.
        m_nChunk = m_Chunks.empty() ? 0 : m_nChunk + 1;
        if (m_nChunk == m_Chunks.size()) {
            m_Chunks.push_back(std::make_unique_for_overwrite<RecordSlot[]>(kChunkRecords));
        }
        m_nChunkUsed = 0;
    }
    SharedTileRecord* made = std::construct_at(SlotOf(m_nChunk, m_nChunkUsed++));
    // Records are made one after the other, far apart in time: the next one is asked into the
    // processor's caches now, so that filling it does not wait for memory.
    if (m_nChunkUsed < kChunkRecords) {
        const auto* next = reinterpret_cast<const char*>(made + 1);
        for (size_t byte = 0; byte < sizeof(SharedTileRecord); byte += 64) {
            __builtin_prefetch(next + byte, 1);
        }
    }
    return made;
}

uint8_t* TileRecordPool::CopyStorage(size_t size) {
    if (size > kChunkBytes / 4) {
        // A large record takes storage of its own, so chunks are not left half empty.
        m_LargeCopies.push_back(std::make_unique_for_overwrite<uint8_t[]>(size));
        return m_LargeCopies.back().get();
    }
    if (size > m_nCopyLeft) {
        m_nCopyChunk = m_pCopyFree == nullptr ? 0 : m_nCopyChunk + 1;
        if (m_nCopyChunk == m_Copies.size()) {
            m_Copies.push_back(std::make_unique_for_overwrite<uint8_t[]>(kChunkBytes));
        }
        m_pCopyFree = m_Copies[m_nCopyChunk].get();
        m_nCopyLeft = kChunkBytes;
    }
    uint8_t* copy = m_pCopyFree;
    m_pCopyFree += size;
    m_nCopyLeft -= size;
    // As with records: the storage of the next copies is asked for now.
    for (size_t byte = 0; byte < kCopyBytesAhead && byte < m_nCopyLeft; byte += 64) {
        __builtin_prefetch(m_pCopyFree + byte, 1);
    }
    return copy;
}

RtgRecordCursor& TileRecordPool::Reader() {
    if (m_pReader == nullptr) {
        m_pReader = std::make_unique<RtgRecordCursor>();
        // Every record it reads is attached by the pool's read (RouterTileCursor::ReadPooled).
        m_pReader->SetUserAttaches(true);
    }
    return *m_pReader;
}

TileRecordCopy* TileRecordPool::MakeCopy(SharedTileRecord* made) {
    m_FileRecords.push_back(std::make_unique<TileRecordCopy>());
    made->copy = m_FileRecords.back().get();
    return made->copy;
}

bool TileRecordPool::UseNewCountry(const RtgTileAccessor& accessor, uint16_t countryIndex) {
    if (accessor.Data() == nullptr || !accessor.HasEntry() || accessor.TileNumber() == 0) {
        return false;
    }
    if (countryIndex >= m_Countries.size()) {
        m_Countries.resize(size_t{countryIndex} + 1);
    }
    std::unique_ptr<RtgRecordCursor>& use = m_Countries[countryIndex];
    if (use != nullptr) {
        // The country's data held are others (records of them may still be the pool's).
        return false;
    }
    use = std::make_unique<RtgRecordCursor>();
    use->PlaceAt(accessor, countryIndex);
    if (use->CountryData() != accessor.Data()) {
        use.reset();
        return false;
    }
    return true;
}

void TileRecordPool::ReadsAnother(const TileAdjacencyStore& store) {
    for (const std::unique_ptr<TileAdjacencyStore::Reading>& reading : m_Readings) {
        if (&reading->Store() == &store) {
            return;
        }
    }
    m_Readings.push_back(std::make_unique<TileAdjacencyStore::Reading>(store));
}

void TileRecordPool::Unmake(SharedTileRecord* made) {
    if (made->copy != nullptr && !m_FileRecords.empty() &&
        m_FileRecords.back().get() == made->copy) {
        m_FileRecords.pop_back();
    }
    std::destroy_at(made);
    std::construct_at(made);
    if (m_nChunkUsed > 0 && made == SlotOf(m_nChunk, m_nChunkUsed - 1)) {
        --m_nChunkUsed;
    }
}

const SharedTileRecord* TileRecordPool::Keep(uint64_t key, SharedTileRecord* made) {
    return Take(key, made);
}

const SharedTileRecord* TileRecordPool::Keep(uint64_t key,
                                             std::unique_ptr<SharedTileRecord> record) {
    m_Owned.push_back(std::move(record));
    return Take(key, m_Owned.back().get());
}

const SharedTileRecord* TileRecordPool::Take(uint64_t key, SharedTileRecord* record) {
    // A tile keeps its cell: a record read again after it was forgotten takes it over.
    Region& region = RegionOf(key);
    const SharedTileRecord*& cell = region.cells[Cell(key)];
    if (cell == nullptr || cell->forgotten) {
        ++m_nLive;
    }
    m_nBytes += sizeof(SharedTileRecord) + record->size +
                (record->copy != nullptr ? sizeof(TileRecordCopy) : 0);
    record->scope = static_cast<uint32_t>(m_nScope);
    record->stamp = m_nStamp;
    record->slot = m_nTaken++;
    record->country = static_cast<uint16_t>(key >> 32);
    record->tile = static_cast<uint32_t>(key);
    cell = record;
    LinkNeighbours(region, key, *record, m_pStore);
    return record;
}

void TileRecordPool::LinkNeighbours(const Region& region, uint64_t key, SharedTileRecord& record,
                                    const TileAdjacencyStore* store) {
    const auto tile = static_cast<uint32_t>(key);
    const uint32_t column = (tile >> 16) & kRegionMask;
    const uint32_t row = tile & kRegionMask;
    const uint32_t at = Cell(key);
    // A neighbour in the region is a cell away: a column is kRegionSide cells. A forgotten one
    // is linked too: cursors pass over it as over any forgotten step.
    // A neighbour that the pool does not hold yet but the map data set keeps decoded is mostly
    // the search's next step from this tile: its block's header and first line are asked into
    // the processor's caches now, so that taking it later does not wait for memory. Only the
    // scope's store is looked in: its regions live as long as the scope.
    const TileAdjacencyStore::Region* decoded =
        store != nullptr && region.store == store ? region.decoded : nullptr;
    const auto link = [&](bool inside, uint32_t cell, uint32_t neighbourTile, size_t backward,
                          size_t code) {
        if (!inside) {
            return;
        }
        if (const SharedTileRecord* neighbour = region.cells[cell]; neighbour != nullptr) {
            record.steps[backward][code] = neighbour;
            neighbour->steps[1 - backward][code] = &record;
        } else if (decoded != nullptr) {
            if (const TileAdjacency* block = TileAdjacencyStore::FindIn(*decoded, neighbourTile);
                block != nullptr) {
                __builtin_prefetch(block);
                __builtin_prefetch(block->Bytes());
            }
        }
    };
    const bool right = column < kRegionMask;
    const bool up = row < kRegionMask;
    const bool left = column > 0;
    const bool down = row > 0;
    // Forward steps (code 1 column + 1, 2 column and row + 1, 3 row + 1), then backward ones.
    link(right, at + kRegionSide, tile + 0x10000U, 0, 0);
    link(right && up, at + kRegionSide + 1, tile + 0x10001U, 0, 1);
    link(up, at + 1, tile + 1, 0, 2);
    link(left, at - kRegionSide, tile - 0x10000U, 1, 0);
    link(left && down, at - kRegionSide - 1, tile - 0x10001U, 1, 1);
    link(down, at - 1, tile - 1, 1, 2);
}

void TileRecordPool::Forget(uint64_t key) {
    const SharedTileRecord* record = Find(key);
    if (record != nullptr) {
        record->forgotten = true;
        --m_nLive;
    }
}

void TileRecordPool::Open(const TileAdjacencyStore* store) {
    m_nTaken = 0;
    const uint64_t identity = store != nullptr ? store->Identity() : 0;
    bool keep = store != nullptr && store == m_pStore && identity == m_nIdentity;
    // A kept record's stamp names the scope that last gave it a slot: once the count comes round
    // to it again, the records are let go instead.
    if (++m_nStamp == 0) {
        m_nStamp = 1;
        keep = false;
    }
    if (keep) {
        // The countries of the kept records are used again, as when the records were made.
        for (const auto& [index, accessor] : m_RestingCountries) {
            if (!UseNewCountry(accessor, index)) {
                keep = false;
                break;
            }
        }
        m_RestingCountries.clear();
    }
    if (!keep) {
        // The grid's regions remember the store's regions too, whether or not they hold records.
        Clear();
    }
    m_pStore = store;
    m_nIdentity = identity;
    if (store != nullptr) {
        Reads(*store);
    }
}

bool TileRecordPool::MayKeep() const {
    return m_pStore != nullptr && m_nBytes <= kKeptBytes && m_FileRecords.empty() &&
           m_Owned.empty() && m_LargeCopies.empty();
}

void TileRecordPool::Close() {
    if (!MayKeep()) {
        // Emptied for the next scope, which keeps nothing then (on the same store, no Clear).
        Clear();
        return;
    }
    if (m_nHolders == 0) {
        Rest();
    }
}

void TileRecordPool::Rest() {
    for (size_t index = 0; index < m_Countries.size(); ++index) {
        if (m_Countries[index] != nullptr) {
            m_RestingCountries.emplace_back(static_cast<uint16_t>(index),
                                            m_Countries[index]->Accessor());
        }
    }
    m_Countries.clear();
    m_Readings.clear();
    if (m_pReader != nullptr) {
        m_pReader->ReleaseRecord();
        m_pReader->DetachCountryData();
    }
}

void TileRecordPool::Clear() {
    if (m_nHolders > 0) {
        for (std::unique_ptr<SharedTileRecord>& record : m_Owned) {
            m_Retired.push_back(std::move(record));
        }
        for (std::unique_ptr<RecordSlot[]>& chunk : m_Chunks) {
            m_RetiredChunks.push_back(std::move(chunk));
        }
        for (std::unique_ptr<uint8_t[]>& copies : m_Copies) {
            m_RetiredCopies.push_back(std::move(copies));
        }
        for (std::unique_ptr<uint8_t[]>& copy : m_LargeCopies) {
            m_RetiredCopies.push_back(std::move(copy));
        }
        for (std::unique_ptr<TileRecordCopy>& file : m_FileRecords) {
            m_RetiredFileRecords.push_back(std::move(file));
        }
        for (std::unique_ptr<RtgRecordCursor>& use : m_Countries) {
            if (use != nullptr) {
                m_RetiredCountries.push_back(std::move(use));
            }
        }
        for (std::unique_ptr<TileAdjacencyStore::Reading>& reading : m_Readings) {
            m_RetiredReadings.push_back(std::move(reading));
        }
    }
    m_Readings.clear();
    m_RestingCountries.clear();
    m_Owned.clear();
    if (m_pReader != nullptr) {
        m_pReader->ReleaseRecord();
        m_pReader->DetachCountryData();
    }
    m_FileRecords.clear();
    m_Countries.clear();
    // The first chunks stay for the next scope, whose records are made afresh in them, so that
    // a search allocates little of what the last one had; those past the bound are freed.
    std::vector<std::unique_ptr<RecordSlot[]>> chunks;
    for (std::unique_ptr<RecordSlot[]>& chunk : m_Chunks) {
        if (chunk != nullptr && chunks.size() < kKeptChunks) {
            chunks.push_back(std::move(chunk));
        }
    }
    std::vector<std::unique_ptr<uint8_t[]>> copies;
    for (std::unique_ptr<uint8_t[]>& copy : m_Copies) {
        if (copy != nullptr && copies.size() < kKeptCopyChunks) {
            copies.push_back(std::move(copy));
        }
    }
    m_Chunks = std::move(chunks);
    m_Copies = std::move(copies);
    m_LargeCopies.clear();
    // The first Make and CopyStorage start at the first kept chunk (or make one).
    m_nChunk = 0;
    m_nChunkUsed = m_Chunks.empty() ? kChunkRecords : 0;
    m_nCopyChunk = 0;
    m_pCopyFree = m_Copies.empty() ? nullptr : m_Copies.front().get();
    m_nCopyLeft = m_Copies.empty() ? 0 : kChunkBytes;
    ++m_nScope;
    // The regions in use are emptied for the next scope; those beyond the first few are freed.
    m_Grid.Clear();
    m_nLive = 0;
    m_nBytes = 0;
    m_nTaken = 0;
}

} // namespace rtg
