#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The tile table of a map data file: a tile list section (reader kind 2) of 8-byte entries
// {tile number (uint32, x in the upper and y in the lower 16 bits), data offset (int32,
// relative to the tile data section)} in ascending tile-number order, followed by one
// terminator entry with tile number 0 whose offset is the end of the used tile data; and the
// tile data section (reader kind 3) with each tile's record running from its offset to the
// next entry's offset. The list holds size / 8 - 1 tiles at most (count). A list read from a
// file whose tile numbers do not ascend, whose offsets fall or leave the tile data, or that
// holds tiles without a tile data section is refused when the first use period builds the
// page table (geoerr::BadTileSetFormat).
//
// The list is read through the FileCache in windows that follow the cache's page boundaries
// (TileStructPage); an entry cut by a boundary is assembled once into its window's copy, so
// no entry is read across two pages. Positions are entry indexes; the end position is the
// terminator's index (the used count).
//
// Length-prefixed records: a 16-bit length L then L bytes; the length 0xFFFF is followed by a
// 32-bit length (lengths of 65535 and more). Record bounds read from the file are checked
// against the tile data section before anything is locked (geoerr::BadTileSetFormat).
//
// Results: 0 or a code: geoerr::Unknown no entry to remove, geoerr::NotOpen not open,
// geoerr::NoSuchSection a list section that does not exist, geoerr::SectionTooSmall bad bounds or
// no room, geoerr::TileTooLarge a tile over 65536 bytes, geoerr::BadTileSetFormat a record outside
// the tile data, geoerr::NoSuchTile no such tile, geoerr::NoSpaceForTile the list is full,
// geoerr::TileExists the tile exists, geoerr::AlreadyOpen already open, geoerr::NoMemoryGiven no
// list section, geoerr::OutOfMemory out of memory, geoerr::SectionNotUsed a kind not served,
// geoerr::CannotReadBuffer the cache cannot lock. A failed insert, delete or replace leaves list
// and data as they were. The cache is borrowed. Access/Unaccess and the lazy locking of windows are
// serialised by the AccessLock; changing the table needs it exclusively.

#include "kernel/geoaccess/AccessLock.h"
#include "kernel/geoaccess/cache/CachePointer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CPreloadJob;
class FileCache;
struct SectionSizes;
struct SCreateParams;

struct TileEntry {
    uint32_t tile = 0;
    int32_t offset = 0;
};

// What a preload asks for: circles of tiles (kind 0) and lists of tile numbers (kind 1).
struct SPreloadEntry {
    int32_t kind = 0;
    uint16_t x = 0; // kind 0: centre and radius in tiles, and the level
    uint16_t y = 0;
    uint16_t radius = 0;
    uint8_t level = 0;
    const uint32_t* tiles = nullptr; // kind 1: borrowed tile numbers
    int32_t count = 0;
};

struct SPreloadRequest {
    static constexpr int32_t kMaxEntries = 20;
    SPreloadEntry entries[kMaxEntries];
    int32_t used = 0;
    int32_t rect[4] = {}; // x min, y max, x max, y min
    uint8_t area = 0;
    uint8_t list = 0;
};

class TileSetBase;

// The last few tiles one reader looked up, by table: a reader that asks for the tiles of a few
// tables in turn, and for the same tile again and again (a record's tile found to test it and
// found again to read it), keeps one and passes it to FindTile. An answer taken from it is
// proved against the list before it is given, so a table changed, closed or replaced at the
// same address since gives no wrong answer, only a search. Belongs to one reader on one thread.
struct TileLookupMemo {
    struct Found {
        const TileSetBase* table = nullptr;
        uint32_t tile = 0;
        int32_t position = -1;
    };
    static constexpr size_t kCount = 4;
    Found entries[kCount];
    size_t next = 0;
};

class TileSetBase {
public:
    // Preload flags: the whole tile list, and the used tile data with the requested tiles.
    static constexpr uint32_t kPreloadTileList = 0x08;
    static constexpr uint32_t kPreloadTileData = 0x01;

    static constexpr int32_t kEntrySize = 8;
    static constexpr int32_t kMaxTileBytes = 65536;
    static constexpr int32_t kRecordLock = 4096;
    static constexpr uint16_t kLongLength = 0xFFFF;

    // withTilePrefix: the tile data of ".lv1" files reserve 4 bytes per tile in new files.
    TileSetBase(FileCache* cache, bool withTilePrefix);
    ~TileSetBase();
    TileSetBase(const TileSetBase&) = delete;
    TileSetBase& operator=(const TileSetBase&) = delete;

    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) const;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) const;
    int32_t GetUsedSizes(SectionSizes& sizes) const;
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
        return AssignSection(kind, fileId, begin, end);
    }
    // A new, zeroed table: open and empty.
    int32_t InitNew();
    int32_t Finalize();
    // The first use period builds the page table. With keepLock the first use period answers
    // geoerr::AccessNeedsOpen and keeps the AccessLock held so that a derived table can go on
    // loading under it; the caller ends that with EndFirstAccess.
    int32_t Access(bool keepLock = false);
    void EndFirstAccess() { m_lock.EndFirst(); }
    int32_t Unaccess() { return Unaccess(false); }
    // With keepWindows the last use period leaves the windows locked for the next one; Reset
    // unlocks them.
    int32_t Unaccess(bool keepWindows);
    // Unlocks the windows when no use period is open.
    int32_t Reset();
    // Not open, windows unlocked, page table freed.
    int32_t Release();
    bool IsOpen() const { return m_nUsed >= 0; }
    // The check of a file opened for reading: one use period reads the list, so a damaged list
    // (or tile data without a list) is refused at the open, not met as missing tiles later.
    // 0 for a sound list and for a file with neither list nor data.
    int32_t CheckReadList();

    int32_t Count() const { return m_nCount; }
    int32_t UsedCount() const { return m_nUsed; }
    int32_t EndOfData() const { return m_nDataEndOffset; }
    uint32_t FirstKey() const { return m_nFirstKey; }
    uint32_t LastUsedKey() const { return m_nLastKey; }
    uint32_t Smallest() const { return m_nSmallest; }
    uint32_t Largest() const { return m_nLargest; }
    size_t PageCount() const { return m_pages.size(); }

    // Index < 0 counts as 0; index >= the used count gives the end position.
    int32_t GetTileEntry(int32_t index) const;
    int32_t EndPosition() const { return m_nUsed; }
    // The entry at a position (the terminator at the end position); geoerr::NotOpen when not open,
    // geoerr::CannotReadBuffer when its window cannot be locked, geoerr::Unknown for a position
    // past the end.
    int32_t ReadEntry(int32_t position, TileEntry& entry);
    // The entries from position first on into `entries`, as ReadEntry reads them one by one
    // but with each window found and locked once: `read` of them are read, and the code is
    // ReadEntry's for the next one when that is fewer than asked for.
    int32_t ReadEntries(int32_t first, std::span<TileEntry> entries, size_t& read);
    // The position of the first entry whose tile number is >= tile (the end position when
    // none is), or a negative code. The second form answers a lookup the reader made before
    // from its memo, and remembers the answer of a search there.
    int32_t FindTile(uint32_t tile);
    int32_t FindTile(uint32_t tile, TileLookupMemo& memo);
    // Locks the tile's record [data begin + offset, data begin + next offset).
    int32_t LockTileData(int32_t position, CachePointer& pointer, const uint8_t*& begin,
                         const uint8_t*& end);
    // Stepping through the table (TileWalk.cpp). The tile number at a position, 0 for one
    // without entry; the following position (the end position after the last tile), or
    // geoerr::NoSuchElement for a position without entry; the unlock of LockTileData (0).
    uint32_t TileNumberAt(int32_t position);
    int32_t NextElement(int32_t& position);
    int32_t UnlockTileData(CachePointer& pointer);
    // The payload of the length-prefixed record at the position's offset.
    int32_t ReadSizedRecord(int32_t position, CachePointer& pointer, const uint8_t*& begin,
                            const uint8_t*& end);
    // The same at the offset of an entry the caller read already (ReadEntry's at a position).
    int32_t ReadSizedRecordOf(const TileEntry& entry, CachePointer& pointer, const uint8_t*& begin,
                              const uint8_t*& end);
    static std::vector<uint8_t> EncodeSizedRecord(const uint8_t* payload, size_t length);

    int32_t InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                       int32_t* position = nullptr);
    int32_t DeleteTile(uint32_t tile);
    int32_t ReplaceTileData(int32_t position, const uint8_t* bytes, int32_t length);
    // Registers the table's byte ranges with the job and marks the record start of every tile
    // that the request covers. 0.
    int32_t Preload(CPreloadJob& job, const SPreloadRequest& request, uint32_t flags);
    // Smallest x, largest y, largest x, smallest y; 65535, 0, 0, 65535 unless accessed.
    void TileBounds(uint16_t& minX, uint16_t& maxY, uint16_t& maxX, uint16_t& minY);

protected:
    // For tables that keep their records in another order (TileSetCategorySorted).
    struct TileStructPage {
        int32_t start = 0;  // absolute offset of the window
        int32_t length = 0; // bytes of the window
        int32_t firstElement = 0;
        int32_t usable = 0;
        int32_t inWindow = 0; // a cut entry counts in the window where it starts
        uint8_t copy[8] = {};
        bool cut = false;
        CachePointer pointer;
        const uint8_t* data = nullptr; // while locked
    };
    int32_t TileStructPagesInit(bool creating);
    void UnlockWindows();
    bool LockWindow(TileStructPage& page);
    int32_t InsertEntry(int32_t position, uint32_t tile, int32_t offset);
    int32_t RemoveEntry(int32_t position);
    int32_t ShiftOffsets(int32_t from, int32_t oldBegin, int32_t oldEnd, int32_t newBegin,
                         int32_t newEnd, int32_t changed);
    int32_t WriteEntry(int32_t position, const TileEntry& entry);
    void UpdateBounds();
    int32_t Rebuild();

    FileCache* m_pCache; // borrowed
    bool m_bWithTilePrefix;
    // The records follow the list's order in the tile data (false for TileSetCategorySorted),
    // so a read list's offsets never fall.
    bool m_bRecordsInListOrder = true;
    int32_t m_nFileId = -1;
    int32_t m_nTableBegin = -1;
    int32_t m_nTableEnd = -1;
    int32_t m_nDataBegin = -1;
    int32_t m_nDataEnd = -1;
    int32_t m_nCount = -1;
    int32_t m_nUsed = -1;
    std::vector<std::unique_ptr<TileStructPage>> m_pages;
    int32_t m_nDataEndOffset = 0;
    uint32_t m_nFirstKey = 0;
    uint32_t m_nLastKey = 0;
    uint32_t m_nSmallest = 0;
    uint32_t m_nLargest = 0;
    AccessLock m_lock;
};

// A cursor that stands on one tile of a table.
class TileIterator {
public:
    TileIterator(TileSetBase* table, uint32_t tile);
    // True when the table has an entry with exactly that number (number 0: when there is
    // no entry at all).
    bool MoveTo(uint32_t tile);
    bool IsValid() const { return m_nPosition >= 0; }
    int32_t Position() const { return m_nPosition; }

private:
    TileSetBase* m_pTable; // borrowed
    int32_t m_nPosition = -1;
};
