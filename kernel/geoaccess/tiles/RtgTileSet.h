#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The tile set of a routing data file: the category-sorted tile table (sections 9 and 8,
// TileSetCategorySorted.h) with two vectors beside it, both indexed by a tile's running index
// (its position in tile-entry order):
//
// - the tile links (section 10): one int32 per tile and one spare, no header; capacity =
//   section bytes / 4 - 1. A new file has every value 0.
// - the description vector (section 12) over the description data (section 11):
//     0  uint32 not used (kept)   4  uint32 description count   8  uint32 categories D
//     12 uint32 header value H (kept)   16  D x uint32 category bounds of the description data
//     16 + 4D  int32 entries: the offset of tile i's description record in section 11, or a
//              negative value (no record; its complement is the category)
//   Description records are a 16-bit length and that many bytes.
//
// Both vectors are read in pages cut at the cache's page boundaries; an entry that straddles
// a boundary belongs to the page where it starts and is kept whole in that page's copy, which
// also serves every page's last entry. Pages are locked on first use and stay locked until the
// last user gives the set back.
//
// Use: SetMemory for kinds 2, 3, 6, 7 and 8, then Create or Initialize, then Access/Unaccess
// around reading (two Access and two Unaccess leave the pages unlocked), Close at the end.
// Access answers geoerr::NoMemoryGiven ("Please give the TileSet some memory using SetMemory()")
// when the link section holds fewer values than there are tiles, leaving the set unaccessed.
//
// Results: 0; geoerr::CannotModify read-only; geoerr::NoSuchSection/geoerr::SectionTooSmall bad
// section bounds; geoerr::BadTileSetFormat a header count that does not fit its section;
// geoerr::AlreadyOpen SetMemory while open; geoerr::NoMemoryGiven a section missing or too small;
// geoerr::OutOfMemory out of memory; geoerr::CannotReadBuffer the cache cannot lock; and the codes
// of the tile table. The cache is borrowed. Readers may run in parallel once the set is accessed;
// create, initialise and close run on one thread while nobody holds the set. The lock is the tile
// table's, taken only in the multi-thread mode.

#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/tiles/TileSetCategorySorted.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AccessLock;

// A run of int32 entries in a file, read page by page through the cache.
class PagedInt32Vector {
public:
    // Cuts [begin, end) at the cache's page boundaries; at most `maximum` entries. Loading
    // copies each page's last entry; creating zeroes the bytes first. geoerr::OutOfMemory (logged
    // with the message) when the pages cannot be allocated, geoerr::CannotReadBuffer when the bytes
    // cannot be read.
    int32_t Init(FileCache* cache, int32_t fileId, int32_t begin, int32_t end, bool load,
                 int64_t maximum, const char* memoryMessage);
    // The entry at an index below Size(); locks its page on demand under the lock.
    int32_t Get(int32_t index, int32_t& value, AccessLock& lock);
    void Unlock();
    void Free();
    bool Exists() const { return m_bExists; }
    int32_t Size() const { return m_nSize; }
    size_t PageCount() const { return m_pages.size(); }

private:
    struct Page {
        int32_t count = 0;
        int32_t first = 0;
        int32_t begin = 0;
        int32_t end = 0;
        CachePointer pointer;
        std::atomic<const uint8_t*> data{nullptr}; // while locked; set under the lock
        uint8_t last[4] = {};
    };
    std::vector<std::unique_ptr<Page>> m_pages;
    int32_t m_nSize = 0;
    bool m_bExists = false;
};

class RtgTileSet : public TileSetCategorySorted {
public:
    // Reader kinds of the sections beside the tile table.
    static constexpr int32_t kTileLinks = 6;
    static constexpr int32_t kDescVector = 7;
    static constexpr int32_t kDescData = 8;
    static constexpr int32_t kDescHeaderSize = 16;
    static constexpr int32_t kFirstAccess = geoerr::AccessNeedsOpen;

    RtgTileSet(bool readOnly, FileCache* cache);
    ~RtgTileSet();

    int32_t SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    int32_t Create(const int32_t* params);
    int32_t Initialize();
    // keep: the first access answers geoerr::AccessNeedsOpen still holding the lock; the caller
    // completes it with CompleteFirstAccess.
    int32_t Access(bool keep = false);
    void CompleteFirstAccess();
    int32_t Unaccess();
    int32_t UnlockPages(bool keep);
    int32_t Close();

    // The file offset of the payload of tile index's description record; 0 outside
    // [0, description count). A value below the description data's begin + 2 means no record.
    int64_t DescRecordOffset(int32_t index);
    // The link value of a running index below LinkCount().
    int32_t GetTileLink(int32_t index, int32_t& value);

    bool IsDescOpen() const { return m_nDescCount >= 0; }
    int32_t DescCount() const { return m_nDescCount; }
    // The file of the description sections and the description data's bounds (-1 before
    // SetMemory).
    int32_t DescFileId() const { return m_nDescFileId; }
    int32_t DescDataBegin() const { return m_nDescDataBegin; }
    int32_t DescDataEnd() const { return m_nDescDataEnd; }
    int32_t DescCapacity() const { return m_nDescCapacity; }
    int32_t DescCategories() const { return m_nDescCategories; }
    const std::vector<uint32_t>& DescBounds() const { return m_descBounds; }
    uint32_t DescHeaderValue() const { return m_nDescHeaderValue; }
    const TileSetSortHelper& DescSortHelper() const { return m_descSort; }
    int32_t LinkCount() const { return m_nLinkCount; }
    int32_t LinkCapacity() const { return m_nLinkCapacity; }
    size_t LinkPageCount() const { return m_links.PageCount(); }
    size_t DescPageCount() const { return m_descPages.PageCount(); }

private:
    int32_t TileLinkPagesInit(bool load);
    int32_t DescVecPagesInit(int32_t begin, int32_t end, bool load, int64_t maximum);
    int32_t CreateDDV(const int32_t* params);
    int32_t InitializeDDV();
    int32_t FillDescSortHelper();
    int32_t CloseDDV();
    int32_t DescEntry(int32_t index, int32_t& value);

    // Tile links.
    int32_t m_nLinkCount = 0;
    int32_t m_nLinkCapacity = -1;
    int32_t m_nLinkFileId = -1;
    int32_t m_nLinkBegin = -1;
    int32_t m_nLinkEnd = -1;
    PagedInt32Vector m_links;
    // Description vector.
    PagedInt32Vector m_descPages;
    int32_t m_nDescCount = -1;
    int32_t m_nDescCapacity = -1;
    int32_t m_nDescBegin = -1;
    int32_t m_nDescFirstEntry = -1;
    int32_t m_nDescEnd = -1;
    int32_t m_nDescDataBegin = -1;
    int32_t m_nDescDataEnd = -1;
    int32_t m_nDescFileId = -1;
    uint32_t m_nDescHeaderValue = 0;
    int32_t m_nDescCategories = 0;
    std::vector<uint32_t> m_descBounds;
    TileSetSortHelper m_descSort;
};
