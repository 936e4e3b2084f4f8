/*
 * Finds tiles by searching for computed tile numbers and reports a miss as the end position, so a
 * position must be below EndPosition() before its tile number means anything. The rectangle walk
 * relies on FindTile giving a lower bound: it reads entry by entry inside a column and searches
 * again once it leaves the row range. A data lock borrows its handle, which borrows the table, so
 * both must outlive it.
 */
#include "kernel/geoaccess/tiles/TileWalk.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/UniqueEdge.h"

namespace {} // namespace

// The 0 for a missing entry or a failed read is also the number of column 0, row 0, so check the
// position first.
uint32_t TileSetBase::TileNumberAt(int32_t position) {
    TileEntry entry;
    if (position < 0 || position >= m_nUsed || ReadEntry(position, entry) != 0) {
        return 0;
    }
    return entry.tile;
}

int32_t TileSetBase::NextElement(int32_t& position) {
    if (!IsOpen() || position < 0 || position >= m_nUsed) {
        return geoerr::NoSuchElement;
    }
    ++position;
    if (position < m_nUsed) {
        // Locks the window of the next entry now, also when it lies on the next page.
        TileEntry entry;
        if (ReadEntry(position, entry) != 0) {
            return geoerr::NoSuchElement;
        }
    }
    return 0;
}

int32_t TileSetBase::UnlockTileData(CachePointer& pointer) {
    pointer.Unlock();
    pointer.Uninitialize();
    return 0;
}

bool StepToNeighbour(TileSetBase& table, int32_t& position, int64_t delta) {
    const int32_t end = table.EndPosition();
    if (position < 0 || position >= end) {
        position = end;
        return false;
    }
    // The sum is 64 bits wide so that it can't wrap: tile 0 with delta -1 gives -1, which is
    // refused below.
    const int64_t target = int64_t{table.TileNumberAt(position)} + delta;
    if (target < 0 || target > 0xFFFFFFFFLL) {
        position = end;
        return false;
    }
    const int32_t found = table.FindTile(static_cast<uint32_t>(target));
    position = found < 0 ? end : found;
    return position < end && table.TileNumberAt(position) == static_cast<uint32_t>(target);
}

TileRangeWalk::TileRangeWalk(TileSetBase* table, uint16_t minColumn, uint16_t maxRow,
                             uint16_t maxColumn, uint16_t minRow)
    : m_pTable(table), m_nMinColumn(minColumn), m_nMaxRow(maxRow), m_nMaxColumn(maxColumn),
      m_nMinRow(minRow) {}

bool TileRangeWalk::Load() {
    if (m_pTable == nullptr || m_nPosition < 0 || m_nPosition >= m_pTable->EndPosition()) {
        m_nPosition = m_pTable != nullptr ? m_pTable->EndPosition() : -1;
        return false;
    }
    m_nTile = m_pTable->TileNumberAt(m_nPosition);
    // Tiles are ordered by column first, so a tile past the last column ends the walk.
    if ((m_nTile >> 16) > m_nMaxColumn) {
        m_nPosition = m_pTable->EndPosition();
        return false;
    }
    return true;
}

// Each new key is greater than the tile just found, so the loop moves forward and ends. With
// columns 2 to 4 and rows 10 to 20, a hit on column 2, row 25 searches from column 3, row 10; if
// that finds column 4, row 5, the next key is column 4, row 10.
bool TileRangeWalk::Settle(uint32_t key) {
    for (;;) {
        if (m_pTable == nullptr || !m_pTable->IsOpen()) {
            return false;
        }
        m_nPosition = m_pTable->FindTile(key);
        if (!Load()) {
            return false;
        }
        const uint32_t row = m_nTile & 0xFFFF;
        const uint32_t column = m_nTile >> 16;
        if (row >= m_nMinRow && row <= m_nMaxRow) {
            return true;
        }
        if (row > m_nMaxRow) {
            // Column 65535 gives 65536 here, which exceeds any maximum, so the shift below never
            // loses a bit.
            if (column + 1 > m_nMaxColumn) {
                m_nPosition = m_pTable->EndPosition();
                return false;
            }
            key = (column + 1) << 16 | m_nMinRow;
        } else {
            key = column << 16 | m_nMinRow;
        }
    }
}

bool TileRangeWalk::First() {
    if (m_nMinColumn > m_nMaxColumn || m_nMinRow > m_nMaxRow) {
        m_nPosition = m_pTable != nullptr ? m_pTable->EndPosition() : -1;
        return false;
    }
    return Settle(m_nMinColumn << 16 | m_nMinRow);
}

// Inside the row range a step costs no search. Before First the position is -1, which NextElement
// refuses.
bool TileRangeWalk::Next() {
    if (m_pTable == nullptr || m_pTable->NextElement(m_nPosition) != 0 || !Load()) {
        return false;
    }
    const uint32_t row = m_nTile & 0xFFFF;
    if (row >= m_nMinRow && row <= m_nMaxRow) {
        return true;
    }
    const uint32_t column = m_nTile >> 16;
    if (row < m_nMinRow) {
        return Settle(column << 16 | m_nMinRow);
    }
    if (column + 1 > m_nMaxColumn) {
        m_nPosition = m_pTable->EndPosition();
        return false;
    }
    return Settle((column + 1) << 16 | m_nMinRow);
}

TileHandle::TileHandle(TileSetBase* table, uint32_t tile) : m_pTable(table) {
    if (m_pTable != nullptr && m_pTable->IsOpen()) {
        MoveToTile(tile);
        // MoveToTile keeps a lower bound, which may be another tile; a new handle must not stand
        // on that.
        if (!HasEntry() || m_pTable->TileNumberAt(m_nPosition) != tile) {
            m_nPosition = m_pTable->EndPosition();
        }
    }
}

bool TileHandle::HasEntry() const {
    return m_pTable != nullptr && m_nPosition >= 0 && m_nPosition < m_pTable->EndPosition();
}

bool TileHandle::MoveToTile(uint32_t tile) {
    if (m_pTable == nullptr || !m_pTable->IsOpen()) {
        return false;
    }
    const int32_t found = m_pTable->FindTile(tile);
    m_nPosition = found < 0 ? m_pTable->EndPosition() : found;
    return HasEntry() && m_pTable->TileNumberAt(m_nPosition) == tile;
}

bool TileHandle::Step(int64_t delta) {
    return m_pTable != nullptr && StepToNeighbour(*m_pTable, m_nPosition, delta);
}

int32_t TileHandle::LockData(CachePointer& pointer, const uint8_t*& begin, const uint8_t*& end) {
    begin = end = nullptr;
    if (!HasEntry()) {
        return geoerr::Unknown;
    }
    return m_pTable->LockTileData(m_nPosition, pointer, begin, end);
}

int32_t TileDataLock::Lock() {
    if (m_pBegin != nullptr) {
        Unlock();
    }
    const int32_t result = m_handle.LockData(m_pointer, m_pBegin, m_pEnd);
    // A non-null m_pBegin marks the lock as held, so a failure has to clear it.
    if (result != 0) {
        m_pBegin = m_pEnd = nullptr;
        m_pointer.Uninitialize();
    }
    return result;
}

int32_t TileDataLock::Unlock() {
    if (m_pBegin == nullptr) {
        return geoerr::CachePointerNotLocked;
    }
    m_pBegin = m_pEnd = nullptr;
    if (m_handle.Table() != nullptr) {
        return m_handle.Table()->UnlockTileData(m_pointer);
    }
    m_pointer.Uninitialize();
    return 0;
}

// Tile 0x00020003 is column 2, row 3, so point (10, 20) becomes (518, 782). Source and destination
// may be the same array.
void TileCoordsToAbsolute(uint32_t tile, const TilePoint* source, TilePoint* destination,
                          int32_t count) {
    const int32_t column = static_cast<int32_t>(tile >> 16);
    const int32_t row = static_cast<int32_t>(tile & 0xFFFF);
    for (int32_t i = 0; i < count; ++i) {
        destination[i].x = column * kTileGridSize + source[i].x;
        destination[i].y = row * kTileGridSize + source[i].y;
    }
}

const uint8_t* GetSubRecord(const uint8_t* block, const uint8_t* blockEnd, int32_t index,
                            int32_t count) {
    if (block == nullptr || index < 0 || index >= count || blockEnd < block) {
        return nullptr;
    }
    const int64_t size = blockEnd - block;
    // With count 3 the table takes 4 bytes, so entry 0 starts at byte 4. The stored offsets are
    // read low byte first: 0x34, 0x12 is 0x1234.
    int64_t offset = 2 * int64_t{count} - 2;
    if (index > 0) {
        const int64_t slot = 2 * int64_t{index - 1};
        if (slot + 2 > size) {
            return nullptr;
        }
        offset = block[slot] | block[slot + 1] << 8;
    }
    // An offset equal to the size passes: it is an empty record at the block's end, and its
    // pointer must not be read.
    return offset <= size ? block + offset : nullptr;
}
