#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Walking the tiles of a tile table: neighbour steps, the walk over the tiles of a rectangle
// of columns and rows, a handle that stands on one tile, and the lock of that tile's data.
//
// Positions are those of TileSetBase (entry indexes; the end position stands for "no
// entry"). A tile number holds the column in its high and the row in its low 16 bits, so
// tiles run column by column and, inside a column, by ascending row (row + 1 is north).
//
// Each object belongs to one thread; the table's lazy locking of its windows is serialised by
// the table's own lock.

#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"

#include <algorithm>
#include <cstdint>

namespace tilestep {
inline constexpr int64_t kWest = -0x10000;
inline constexpr int64_t kSouthWest = -0x10001;
inline constexpr int64_t kSouthEast = 0xFFFF;
inline constexpr int64_t kEast = 0x10000;
inline constexpr int64_t kNorthEast = 0x10001;
inline constexpr int64_t kNorthWest = -0xFFFF;
inline constexpr int64_t kSouth = -1;
inline constexpr int64_t kNorth = 1;
} // namespace tilestep

// A column or row number clamped to the 16 bits a tile number gives it.
inline uint16_t ClampTile(int64_t value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

// Moves the position to the lower bound of (its tile number + delta); true when a tile with
// exactly that number exists. A position without entry, or a target outside the 32-bit tile
// numbers, gives false with the end position.
bool StepToNeighbour(TileSetBase& table, int32_t& position, int64_t delta);

// The tiles of columns [minColumn, maxColumn] and rows [minRow, maxRow] that exist.
class TileRangeWalk {
public:
    TileRangeWalk(TileSetBase* table, uint16_t minColumn, uint16_t maxRow, uint16_t maxColumn,
                  uint16_t minRow);
    // True while the walk stands on a tile of the range; false at its end.
    bool First();
    bool Next();
    int32_t Position() const { return m_nPosition; }
    uint32_t Tile() const { return m_nTile; }

private:
    // Looks up the tile and settles on the next tile inside the range.
    bool Settle(uint32_t key);
    bool Load();

    TileSetBase* m_pTable; // borrowed
    int32_t m_nPosition = -1;
    uint32_t m_nTile = 0;
    uint32_t m_nMinColumn;
    uint32_t m_nMaxRow;
    uint32_t m_nMaxColumn;
    uint32_t m_nMinRow;
};

// A position on one tile of a table.
class TileHandle {
public:
    // Without a table, or for a tile the table does not hold, the handle has no entry.
    TileHandle(TileSetBase* table, uint32_t tile);
    virtual ~TileHandle() = default;
    TileHandle(const TileHandle&) = default;
    TileHandle& operator=(const TileHandle&) = default;

    // Keeps the position found; true when it holds exactly that tile.
    bool MoveToTile(uint32_t tile);
    bool StepNorth() { return Step(tilestep::kNorth); }
    bool StepSouth() { return Step(tilestep::kSouth); }
    bool Step(int64_t delta);
    bool HasEntry() const;
    int32_t Position() const { return m_nPosition; }
    TileSetBase* Table() const { return m_pTable; }
    // The tile's data block; 0 or the table's code (geoerr::Unknown without an entry).
    int32_t LockData(CachePointer& pointer, const uint8_t*& begin, const uint8_t*& end);

private:
    TileSetBase* m_pTable; // borrowed
    int32_t m_nPosition = -1;
};

// The locked data block of a handle's tile.
class TileDataLock {
public:
    explicit TileDataLock(TileHandle& handle) : m_handle(handle) {}
    ~TileDataLock() = default; // the cache pointer unlocks
    TileDataLock(const TileDataLock&) = delete;
    TileDataLock& operator=(const TileDataLock&) = delete;

    // Locks the tile's block (an earlier lock is given back first).
    int32_t Lock();
    // 0, or geoerr::CachePointerNotLocked when not locked.
    int32_t Unlock();
    const uint8_t* Begin() const { return m_pBegin; }
    const uint8_t* End() const { return m_pEnd; }

private:
    TileHandle& m_handle;
    const uint8_t* m_pBegin = nullptr;
    const uint8_t* m_pEnd = nullptr;
    CachePointer m_pointer;
};

struct TilePoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Tile-relative points to grid points: column * 254 + x, row * 254 + y.
void TileCoordsToAbsolute(uint32_t tile, const TilePoint* source, TilePoint* destination,
                          int32_t count);

// Entry `index` of a block that starts with a table of uint16 end offsets (`count` entries):
// entry 0 starts at byte 2 * count - 2, entry i at the end offset stored for entry i - 1.
// Null for an index outside 0..count-1 or an offset outside the block.
const uint8_t* GetSubRecord(const uint8_t* block, const uint8_t* blockEnd, int32_t index,
                            int32_t count);
